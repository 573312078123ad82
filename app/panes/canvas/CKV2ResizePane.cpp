/*
 * Lets the user change a painting's size, either by scaling the picture or by altering the canvas
 * around it, and sends the result when the pane closes through OK. Entries, menus and buttons all
 * lead to UpdateSizeEntries, which keeps newSize, percentSize and the shown texts in step. In
 * canvas mode the anchor shares say where the old picture sits in the new canvas, and a small
 * frame shows it to scale. OnShowing must load the project's size before the rest can work, since
 * percentages and proportions are taken from oldSize.
 */
#include "app/panes/canvas/CKV2ResizePane.h"

#include <algorithm>
#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/preset/CKV3SizePreset.h"
#include "app/core/sound/CPGXSound.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/canvas/CNewFile.h"
#include "app/panes/canvas/PaintingSize.h"
#include "app/panes/canvas/SizeEntries.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2Checkbox.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/math/zMath.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kOpenSound = 2;
constexpr int32_t kClickSound = 0;
constexpr uint32_t kButtonLabelId = 4123;
constexpr uint32_t kSizeMenuMaskId = 51509;
// The anchor button's mark keeps this far inside the button's edges.
constexpr int32_t kAnchorMarkInsetX = 4;
constexpr int32_t kAnchorMarkInsetY = 2;
constexpr int32_t kEntryFontSize = 12;
constexpr int32_t kPercentFontSize = 10;
constexpr int32_t kUnitButtonWidth = 42;
constexpr int32_t kFrameRoom = 20;
constexpr int32_t kFrameHeight = 100;
constexpr int32_t kPreviewWidth = 400;

// The order matters: EntryField and Setup pair these ids with arrays of entries by index, and
// OnEntryKeyDown hands the same list over for cycling.
constexpr uint32_t kEntryIds[5] = {kResizeWidthId, kResizeHeightId, kResizeWidthPercentId, kResizeHeightPercentId,
                                   kResizeResolutionId};
// Labels whose text the string table gives by the widget's id.
constexpr uint32_t kTableLabelIds[] = {kResizeWidthLabelId,       kResizeHeightLabelId,       kResizeResolutionLabelId,
                                       kResizeResolutionUnitId,   kResizeHeightPercentLabelId, kResizeWidthPercentLabelId,
                                       kResizeLowLabelIds[0],     kResizeLowLabelIds[1],       kResizeTooWideId};

// The field picks one of the strings under an id. SetMode passes the mode for the title, and the
// unit labels pass 0 to 2 for the forms of a unit's name.
zCString TableText(uint32_t id, int32_t field) {
    return PaneText(id, field, u"%%String Table Error");
}

// Half away from zero, for values that fit.
int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// A pixel side kept within 50..32000, judged before it becomes a whole number.
int32_t LimitSide(double v) {
    // Infinity counts as not finite and so gives the lower limit, not the upper one.
    if (!std::isfinite(v) || v <= kMinPaintingPixels) return kMinPaintingPixels;
    if (v >= kMaxPaintingPixels) return kMaxPaintingPixels;
    return LimitPixelCount(Round(v));
}

zCString WholeNumber(int32_t v) {
    zCString text;
    text.FromInt(v);
    return text;
}

void SetLabelFontSize(CWidget* label, int32_t size) {
    if (auto* text = dynamic_cast<CTxWidget*>(label)) (void)text->SetPixelSize(size, 1, 0);
}

// The label size of the window-size and tracing-size buttons (first) and of the size
// menu button (second) for the interface language; 0 keeps the resource's.
std::pair<int32_t, int32_t> ButtonLabelSizes(uint32_t language) {
    // A zero leaves that label's size untouched, so Spanish changes just the size menu button's
    // label.
    switch (language) {
        case kLanguageItalian: return {12, 12};
        case kLanguageSpanish: return {0, 12};
        case kLanguageJapanese: return {11, 11};
        case kLanguageRussian: return {12, 11};
        default: return {0, 0};
    }
}

// The top window point of a widget's top-right corner.
zCPoint TopRightInWindow(CWidget* widget) {
    zCPoint at(widget->GetWidth(), 0);
    widget->PointToWindow(at);
    return at;
}

}  // namespace

CKV2ResizePane::CKV2ResizePane() {
    rootResourceId = kResizePaneId;
    rootKind = kPaneKindImage;
    modal = 1;
}

CKV2ResizePane::~CKV2ResizePane() {
    // The entry members point to controls held in this array, so they need no delete of their own.
    DeleteControls(controls);
    delete previewImage;
}

CKV2Control* CKV2ResizePane::ControlById(uint32_t id) { return FindControlByWidgetId(controls, id); }

CTxEdWidget* CKV2ResizePane::EntryField(uint32_t entryId) {
    CKV2TextEdit* entries[5] = {widthEntry, heightEntry, widthPercentEntry, heightPercentEntry, resolutionEntry};
    for (int32_t i = 0; i < 5; ++i)
        if (kEntryIds[i] == entryId) return entries[i] ? entries[i]->GetEditWidget() : nullptr;
    // An id that belongs to no entry gives null, as does an entry that is not set.
    return nullptr;
}

zCString CKV2ResizePane::EntryText(uint32_t entryId) { return FieldText(EntryField(entryId)); }

zResult CKV2ResizePane::SetEntryText(uint32_t entryId, const zCString& text, int32_t redraw) {
    return SetFieldText(EntryField(entryId), text, redraw);
}

// ---- set-up ----

zResult CKV2ResizePane::Setup() {
    const auto self = reinterpret_cast<uintptr_t>(this);
    rootBinding_.Bind<kCallbackKeyDown>(OnKeyDown, self);
    // Word that an entry lost the focus reaches the root as a command. Typed values are committed
    // there, not at each key.
    rootBinding_.Bind<kCallbackCommand>(OnFocusLost, self);
    rootWidget->EnableEvents(kEventKeys | kEventCommands, 1);

    // OK and Cancel share both handlers, which tell them apart by resource id.
    if (const zResult r = SetUpPromptButton(this, rootWidget->FindById(kResizeOkId), okBinding_, OnButtonHeartbeat,
                                            OnButtonDown))
        return r;
    if (const zResult r = SetUpPromptButton(this, rootWidget->FindById(kResizeCancelId), cancelBinding_,
                                            OnButtonHeartbeat, OnButtonDown))
        return r;

    CWidget* boxWidget = rootWidget->FindById(kResizeProportionsId);
    if (!boxWidget) return kResourceNotFound;
    auto* box = AttachControl<CKV2Checkbox>(boxWidget, this, controls);
    if (!box) return kCreateObjectError;
    (void)box->FitWidth(0);

    const uint32_t language = InterfaceLanguageId();
    // These labels are moved by 5 for the Japanese interface alone.
    if (language == kLanguageJapanese)
        for (uint32_t id : kResizeLowLabelIds)
            if (CWidget* label = rootWidget->FindById(id)) (void)label->MoveBy(0, 5, 0);
    for (uint32_t id : kTableLabelIds) {
        zCString text;
        if (auto* label = dynamic_cast<CTxWidget*>(rootWidget->FindById(id)))
            if (PaneLabelText(id, &text)) (void)label->SetText(text, 1, 0);
    }

    anchorFrame = rootWidget->FindById(kResizeAnchorFrameId);
    anchorImage = rootWidget->FindById(kResizeAnchorImageId);
    // The frame and the image are required: the handlers bound below place and drag them.
    if (!anchorFrame || !anchorImage) return kResourceNotFound;
    frameBinding_.Attach(anchorFrame);
    frameBinding_.Bind<kCallbackRightDown>(OnAnchorFrameRightDown, self);
    anchorFrame->EnableEvents(kEventRightButton, 1);
    imageBinding_.Attach(anchorImage);
    imageBinding_.Bind<kCallbackLeftDown>(OnAnchorImageDown, self);
    anchorImage->EnableEvents(kEventLeftButton, 1);

    CWidget* band = rootWidget->FindById(kResizeAnchorBandId);
    CWidget* anchorButton = rootWidget->FindById(kResizeAnchorButtonId);
    // The anchor button is moved against the band's right edge and made a control only when both
    // widgets exist.
    if (band && anchorButton) {
        (void)anchorButton->SetX(band->bounds.right, 0);
        if (!AttachControl<CKV2Button>(anchorButton, this, controls)) return kCreateObjectError;
    }

    // Pointers to the members, in the order of kEntryIds, let one loop create and store all five
    // entries.
    CKV2TextEdit** entries[5] = {&widthEntry, &heightEntry, &widthPercentEntry, &heightPercentEntry,
                                 &resolutionEntry};
    for (int32_t i = 0; i < 5; ++i) {
        CWidget* widget = rootWidget->FindById(kEntryIds[i]);
        if (!widget) return kResourceNotFound;
        auto* entry = new CKV2TextEdit();
        if (!entry) return kOutOfMemory;
        // An entry that fails to attach or to enter the array has no other owner yet and is
        // deleted here. Once added, it is freed by the destructor.
        if (const zResult r = entry->Attach(widget, this, nullptr, -1)) {
            delete entry;
            return r;
        }
        if (controls.Add(entry) != kSuccess) {
            delete entry;
            return kCreateObjectError;
        }
        CTxEdWidget* field = entry->GetEditWidget();
        if (!field) return kResourceNotFound;
        entryBindings_[i].Attach(field);
        entryBindings_[i].Bind<kCallbackKeyDown>(OnEntryKeyDown, self);
        entryBindings_[i].Bind<kCallbackLeftDown>(OnEntryMouseDown, self);
        field->SetCanFocus(0);
        entry->SetInputFlags(1, 1);
        *entries[i] = entry;
    }
    // All five entries have to exist by now, because labels and buttons are lined up by their
    // edges.
    LayoutEntries();

    const auto [plainSize, menuSize] = ButtonLabelSizes(language);
    CKV2Control* buttons[3] = {};
    const uint32_t buttonIds[3] = {kResizeWindowSizeId, kResizeTracingSizeId, kResizeSizeMenuButtonId};
    for (int32_t i = 0; i < 3; ++i) {
        CWidget* widget = rootWidget->FindById(buttonIds[i]);
        if (!widget) continue;
        if (CWidget* label = widget->FindById(kButtonLabelId)) {
            zCString text;
            if (auto* shown = dynamic_cast<CTxWidget*>(label))
                if (PaneLabelText(buttonIds[i], &text)) (void)shown->SetText(text, 1, 0);
            const int32_t size = buttonIds[i] == kResizeSizeMenuButtonId ? menuSize : plainSize;
            if (size > 0) SetLabelFontSize(label, size);
            (void)label->MoveBy(0, 1, 0);
        }
        // The mask is added only if the button lacks one, and deleted if the button does not take
        // it as a child.
        if (buttonIds[i] == kResizeSizeMenuButtonId && !widget->FindById(kSizeMenuMaskId))
            if (CWidget* mask = CWidget::CreateFromRes(kSizeMenuMaskId, nullptr, nullptr))
                if (widget->AddChild(mask, 0) != kSuccess) delete mask;
        auto* button = AttachControl<CKV2FreeButton>(widget, this, controls);
        // A missing button does not stop Setup, but then the three are not brought to one width
        // below.
        if (!button) continue;
        buttons[i] = button;
    }
    if (buttons[0] && buttons[1] && buttons[2]) {
        int32_t widest = 0;
        // Widths of 90, 110 and 100 would make all three 110, and a label 60 wide would then start
        // at (110 - 60) / 2 = 25.
        for (CKV2Control* button : buttons) widest = std::max(widest, button->widget->GetWidth());
        for (CKV2Control* button : buttons) {
            (void)button->widget->SetSize(widest, button->widget->GetHeight(), 0);
            (void)button->Relayout(0);
            // Each label in its button's middle, the widest's too: its button grew to
            // the label after the label had been placed.
            if (CWidget* label = button->widget->FindById(kButtonLabelId))
                (void)label->SetX((widest - label->GetWidth()) / 2, 0);
            (void)button->widget->SetX(rootWidget->GetWidth() / 2 + 26, 0);
        }
    }
    return kSuccess;
}

void CKV2ResizePane::LayoutEntries() {
    // The right edges of the three entries meet 72 left of the centre. In a pane 400 wide, an
    // entry of 60 starts at 200 - 60 - 72 = 68 and ends at 128.
    const int32_t centre = rootWidget->GetWidth() / 2;
    for (CKV2TextEdit* entry : {widthEntry, heightEntry, resolutionEntry}) {
        if (!entry || !entry->widget) continue;
        (void)entry->widget->SetX(centre - entry->widget->GetWidth() - 72, 0);
        if (CTxEdWidget* field = entry->GetEditWidget()) (void)field->SetPixelSize(kEntryFontSize, 0, 0);
    }
    // The rest is measured from these entries, so it is skipped when one is missing.
    if (!widthEntry || !heightEntry || !resolutionEntry) return;
    const zCRect& w = widthEntry->widget->bounds;
    // The labels end 4 before the width entry's left edge, whatever the length of their text.
    for (uint32_t id : {kResizeWidthLabelId, kResizeHeightLabelId, kResizeResolutionLabelId})
        if (CWidget* label = rootWidget->FindById(id)) (void)label->SetX(w.left - label->GetWidth() - 4, 0);
    if (CWidget* label = rootWidget->FindById(kResizeResolutionUnitId))
        (void)label->SetX(resolutionEntry->widget->bounds.right + 5, 0);

    // The percent entries follow the width entry directly, or the unit button if that is visible.
    int32_t percentX = w.right;
    if (CWidget* unitButton = rootWidget->FindById(kResizeUnitButtonId)) {
        if (InterfaceLanguageId() == kLanguageJapanese)
            if (CWidget* label = unitButton->FindById(kResizeHeightUnitId)) (void)label->SetY(-10, 0);
        // Looking the control up first keeps a repeated layout from attaching a second one to the
        // same button. A button that cannot be attached is hidden, and the percent entries then
        // close the gap.
        CKV2Control* control = ControlById(kResizeUnitButtonId);
        if (!control) {
            if (!AttachControl<CKV2Button>(unitButton, this, controls)) {
                (void)unitButton->SetVisible(0, 0);
            }
        }
        (void)unitButton->SetPosition(w.right, w.top, 0);
        (void)unitButton->SetSize(kUnitButtonWidth, heightEntry->widget->bounds.bottom - w.top, 0);
        if (unitButton->IsVisible()) percentX = unitButton->bounds.right;
    }
    for (CKV2TextEdit* entry : {widthPercentEntry, heightPercentEntry}) {
        if (!entry || !entry->widget) continue;
        (void)entry->widget->SetX(percentX, 0);
        if (CTxEdWidget* field = entry->GetEditWidget()) (void)field->SetPixelSize(kPercentFontSize, 0, 0);
    }
    // Each percent label goes 4 to the right of its own entry, so it has to be placed after the
    // entries have moved.
    const std::pair<uint32_t, CKV2TextEdit*> percentLabels[2] = {{kResizeWidthPercentLabelId, widthPercentEntry},
                                                                 {kResizeHeightPercentLabelId, heightPercentEntry}};
    for (const auto& [id, entry] : percentLabels)
        if (CWidget* label = rootWidget->FindById(id))
            if (entry && entry->widget) (void)label->SetX(entry->widget->bounds.right + 4, 0);
}

zResult CKV2ResizePane::LayoutSkin() {
    // The face is drawn for the pane's present size, so SetMode calls here again after changing
    // the height.
    const zResult r =
        DrawPromptFace(rootWidget, rootWidget->FindById(kResizeOkId), rootWidget->FindById(kResizeCancelId));
    (void)rootWidget->InvalidateBounds(0);
    return r;
}

void CKV2ResizePane::ResetButtonHighlights() {
    ResetPromptGlows(rootWidget, rootWidget->FindById(kResizeOkId), rootWidget->FindById(kResizeCancelId));
}

// ---- opening and closing ----

zResult CKV2ResizePane::OnShowing(int32_t, int32_t, intptr_t arg, intptr_t) {
    (void)Send(MsgTo::kRoot, kMsgPlaySound, this, kOpenSound);
    // The choice to keep proportions lives in the pane, not in the box, so the box is set from it
    // at each showing.
    if (auto* box = dynamic_cast<CKV2Checkbox*>(ControlById(kResizeProportionsId))) (void)box->SetChecked(keepProportions, 1);
    CImage* tracing = nullptr;
    const bool traced = Query(MsgTo::kBackbone, kMsgTracingImage, this, &tracing) == kSuccess && tracing;
    // Without a tracing image there is no size to take, so the button is disabled.
    if (CKV2Control* button = ControlById(kResizeTracingSizeId)) (void)button->SetEnabled(traced ? 1 : 0, 0, 0);
    ResetButtonHighlights();

    CProjectInfo* project = nullptr;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project)) return r;
    // A side below 1 is refused because the preview height and the percentages divide by the old
    // size.
    if (!project || project->width < 1 || project->height < 1) return kCreateObjectError;
    oldSize = zCPoint(project->width, project->height);
    // Zero matches no valid size, so the UpdateSizeEntries call below sees both sides as changed
    // and fills in the pixels and 100 percent.
    newSize = zCPoint(0, 0);
    percentSize = zCPoint(0, 0);
    resolution = project->resolution;
    unit = project->units;
    if (const zResult r = UpdateSizeEntries(1, oldSize, 0)) return r;

    delete previewImage;
    previewImage = nullptr;
    // The preview is 400 wide in the painting's proportions: 1600 x 1200 gives 1200 / 4 = 300. A
    // very wide painting still gets a height of 1.
    const int32_t previewHeight = std::max(1, Round(oldSize.y / (oldSize.x / static_cast<double>(kPreviewWidth))));
    previewImage = new CImage(kPreviewWidth, previewHeight);
    if (!previewImage->valid) {
        delete previewImage;
        previewImage = nullptr;
        return kCreateObjectError;
    }
    (void)Query(MsgTo::kBackbone, kMsgScaleDisplayInto, this, previewImage);
    // The preview is made first because canvas mode draws the anchor image from it. An argument of
    // 0 means scaling the picture; other values mean changing the canvas.
    return SetMode(arg != 0 ? 1 : 0);
}

zResult CKV2ResizePane::OnShown() {
    if (CTxEdWidget* field = EntryField(kResizeWidthId)) field->TakeFocus(1);
    return kSuccess;
}

CResizeInfo CKV2ResizePane::BuildRequest() {
    // Sides are limited once more here, so the request keeps to the pixel limits whichever entry
    // or menu set them.
    newSize = zCPoint(LimitPixelCount(newSize.x), LimitPixelCount(newSize.y));
    CResizeInfo request;
    request.width = newSize.x;
    request.height = newSize.y;
    request.resolution = resolution;
    request.unit = unit;
    request.scale = mode == 0 ? 1 : 0;
    // The offset is the anchor's share of the added room. Going from 1000 to 1400 wide with a
    // share of 0.5 gives 200; going down to 600 gives -200. In scaling mode the request keeps its
    // initial offsets.
    if (mode == 1) {
        request.offsetX = Round(static_cast<double>(anchorShareX) * (newSize.x - oldSize.x));
        request.offsetY = Round(static_cast<double>(anchorShareY) * (newSize.y - oldSize.y));
    }
    request.filter = 1;
    return request;
}

zResult CKV2ResizePane::OnHidden(int32_t reason, int32_t) {
    // The focus goes back to the backdrop, so it does not stay with an entry of a hidden pane.
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) backdrop->TakeFocus(1);
    // The OK button's id doubles as the hide reason for applying. Any other reason drops the
    // entries.
    if (reason == static_cast<int32_t>(kResizeOkId)) {
        CProjectInfo* project = nullptr;
        (void)Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project);
        // With the pixel size unchanged the canvas needs no resizing. Resolution and unit are then
        // sent on their own, each only if it differs.
        if (project && project->width == newSize.x && project->height == newSize.y) {
            if (!(resolution == project->resolution)) {
                float sent = resolution;
                (void)Send(MsgTo::kBackbone, kMsgProjectResolution, this, &sent);
            }
            if (unit != project->units) {
                int32_t sent = unit;
                (void)Send(MsgTo::kBackbone, kMsgProjectUnits, this, &sent);
            }
        } else {
            CResizeInfo request = BuildRequest();
            (void)Send(MsgTo::kBackbone, kMsgResizeCanvas, this, &request);
            if (CBackdrop* backdrop = BackdropOf(rootWidget)) (void)backdrop->InvalidateBounds(1);
        }
    }
    // The preview belongs to one showing, and OnShowing makes a new one from the painting as it is
    // then.
    delete previewImage;
    previewImage = nullptr;
    return kSuccess;
}

zResult CKV2ResizePane::SetMode(int32_t newMode) {
    mode = newMode;
    if (auto* title = dynamic_cast<CTxWidget*>(rootWidget->FindById(kResizeTitleId))) {
        const zCString text = TableText(kResizeTitleId, mode);
        // If the string table has no title for the mode, the resource's text stays.
        if (!IsEmptyOrMissingText(text)) (void)title->SetText(text, 1, 1);
    }
    const int32_t height = mode == 0 ? kResizeImageModeHeight : kResizeCanvasModeHeight;
    // Layout and face depend on the height, so both are redone only when it changes.
    if (rootWidget->GetHeight() != height) {
        (void)rootWidget->SetHeight(height, 0);
        (void)rootWidget->UpdateLayout(0);
        (void)LayoutSkin();
    }
    for (uint32_t id : {kResizeAnchorBandId, kResizeAnchorFrameId, kResizeAnchorButtonId})
        if (CWidget* widget = rootWidget->FindById(id)) (void)widget->SetVisible(mode == 1 ? 1 : 0, 0);
    // The anchor and its frame matter in canvas mode alone.
    if (mode == 0) return kSuccess;
    // The painting fills the frame while the size is unchanged; a first change of size
    // keeps it centred until another anchor is chosen.
    anchorShareX = 0.5f;
    anchorShareY = 0.5f;
    // UpdateAnchorFrame places the mark only when the picture fits the frame, so the mark is set
    // here in any case.
    PlaceAnchorMark();
    return UpdateAnchorFrame(0);
}

// ---- the entries ----

zResult CKV2ResizePane::UpdateSizeEntries(int32_t pixelMode, const zCPoint& size, int32_t redraw) {
    for (CKV2TextEdit* entry : {widthEntry, heightEntry})
        if (entry) entry->SetInputFlags(1, unit == kUnitPixels ? 1 : 0);
    (void)SetEntryText(kResizeResolutionId, ResolutionText(resolution), 0);

    // The pixels and percent members are references into newSize and percentSize. Writing to them
    // in the loop changes the pane's state, and one body serves both axes.
    const struct {
        int32_t requested;
        int32_t old;
        int32_t& pixels;
        int32_t& percent;
        uint32_t entry;
        uint32_t percentEntry;
    } sides[2] = {{size.x, oldSize.x, newSize.x, percentSize.x, kResizeWidthId, kResizeWidthPercentId},
                  {size.y, oldSize.y, newSize.y, percentSize.y, kResizeHeightId, kResizeHeightPercentId}};
    for (const auto& side : sides) {
        // The size argument holds pixels when pixelMode is set and whole percentages otherwise.
        // The entry for the given kind is always rewritten, since unit or resolution may have
        // changed while the number did not.
        if (pixelMode) {
            (void)SetEntryText(side.entry, SizeText(side.requested, resolution, unit), 0);
            // The percentage is worked out again only when the pixels changed. For an old width of
            // 3000, asking for 1000 shows 33 percent.
            if (side.requested != side.pixels) {
                const int32_t p = side.old > 0 ? Round(static_cast<double>(side.requested) / side.old * 100.0) : 100;
                (void)SetEntryText(side.percentEntry, WholeNumber(p), 0);
                side.pixels = side.requested;
                side.percent = p;
            }
        } else {
            (void)SetEntryText(side.percentEntry, WholeNumber(side.requested), 0);
            // An unchanged percentage leaves the pixels alone. A changed one is rounded half away
            // from zero: 50 percent of 2001 is 1000.5 and gives 1001.
            if (side.requested != side.percent) {
                const int32_t w = Round(side.requested / 100.0 * side.old);
                (void)SetEntryText(side.entry, SizeText(w, resolution, unit), 0);
                side.percent = side.requested;
                side.pixels = w;
            }
        }
    }

    const uint32_t nameId = UnitNameStringId(unit);
    const std::pair<uint32_t, int32_t> labels[2] = {{kResizeWidthUnitId, newSize.x}, {kResizeHeightUnitId, newSize.y}};
    for (const auto& [id, pixels] : labels) {
        auto* label = dynamic_cast<CTxWidget*>(rootWidget->FindById(id));
        if (!label || !label->parent || nameId == 0) continue;
        const float v = CCanvas::ConvertPixelsToUnits(pixels, resolution, unit);
        // The text may reach from the label's left edge to the right edge of its parent.
        const int32_t room = label->parent->GetWidth() - label->bounds.left;
        // Form 0 is tried when the value is exactly 1 and form 1 otherwise, then form 2 if the
        // first does not fit. When neither fits, the label keeps its text.
        for (int32_t field : {v == 1.0f ? 0 : 1, 2}) {
            zCString text = TableText(nameId, field);
            // A name without its other forms stands for all of them.
            if (IsEmptyOrMissingText(text)) text = TableText(nameId, 0);
            if (IsEmptyOrMissingText(text) || label->GetRenderer()->GetTextWidth(text.Data()) > room) continue;
            (void)label->SetText(text, 0, 0);
            break;
        }
    }
    CWidget* mark = rootWidget->FindById(kResizeUnitMarkId);
    CWidget* heightLabel = rootWidget->FindById(kResizeHeightUnitId);
    if (mark && heightLabel && mark->parent && heightLabel->parent) {
        // Mark and label may have different parents, so the label's bounds pass through window
        // coordinates before the mark is centred on them.
        zCRect r = heightLabel->bounds;
        heightLabel->parent->RectToWindow(r);
        mark->parent->RectFromWindow(r);
        (void)mark->SetX((r.left + r.right) / 2 - mark->GetWidth() / 2, 0);
    }
    // The anchor frame is drawn from newSize, so it is refreshed after the sides have been stored.
    if (mode == 1) (void)UpdateAnchorFrame(0);
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return kSuccess;
}

zResult CKV2ResizePane::CommitSizeEntry(float value, int32_t widthSide, int32_t redraw) {
    const int32_t px = LimitedPixels(value, resolution, unit);
    double size[2] = {static_cast<double>(newSize.x), static_cast<double>(newSize.y)};
    const int32_t self = widthSide ? 0 : 1;
    const int32_t other = 1 - self;
    const double old[2] = {static_cast<double>(oldSize.x), static_cast<double>(oldSize.y)};
    size[self] = px;
    // The other side comes from the old proportions, not from the last new size, so rounding does
    // not build up over several edits. From 2000 x 1000, a width of 3000 gives a height of 1500.
    if (keepProportions && old[self] > 0.0) size[other] = std::round(old[other] / old[self] * px);
    // Each side is limited by itself, which can bend the proportions at the limits: from 4000 x
    // 1000, a width of 100 asks for a height of 25 and gets 50.
    return UpdateSizeEntries(1, zCPoint(LimitSide(size[0]), LimitSide(size[1])), redraw);
}

zResult CKV2ResizePane::CommitPercentEntry(float value, int32_t widthSide, int32_t redraw) {
    const int32_t current = widthSide ? percentSize.x : percentSize.y;
    // Leaving the entry without a change must not recompute the pixels from a rounded percentage.
    // Otherwise 1000 of 3000, shown as 33, would turn into 990.
    if (value == static_cast<float>(current)) return kSuccess;
    const int32_t old = widthSide ? oldSize.x : oldSize.y;
    // Text that gives no number, zero or less ends at 1 percent.
    double v = std::isnan(value) || value < 1.0f ? 1.0 : static_cast<double>(value);
    // Judged as a float: a percentage too large for a whole number still ends at the limit.
    if (old > 0 && std::round(old * v / 100.0) > kMaxPaintingPixels) v = static_cast<double>(kMaxPaintingPixels) / old * 100.0;
    const int32_t p = Round(v);
    zCPoint pair = percentSize;
    // With proportions kept, both axes take the same percentage.
    if (widthSide || keepProportions) pair.x = p;
    if (!widthSide || keepProportions) pair.y = p;
    return UpdateSizeEntries(0, pair, redraw);
}

zResult CKV2ResizePane::CommitResolutionEntry(int32_t redraw) {
    const zCString text = EntryText(kResizeResolutionId);
    resolution = ResolutionFromText(text);
    // The entry is rewritten when its whole number differs from the resolution that was accepted.
    if (static_cast<float>(text.ToInt()) != resolution) (void)SetEntryText(kResizeResolutionId, ResolutionText(resolution), redraw);
    // Pixel sizes do not depend on the resolution. In other units the entered measure stays and
    // the pixels follow: a length that makes 720 pixels at 72 makes 3000 at 300.
    if (unit == kUnitPixels) return kSuccess;
    const zCPoint size(LimitedPixels(EntryText(kResizeWidthId).ToFloat(), resolution, unit),
                       LimitedPixels(EntryText(kResizeHeightId).ToFloat(), resolution, unit));
    return UpdateSizeEntries(1, size, redraw);
}

// ---- the anchor ----

zResult CKV2ResizePane::UpdateAnchorFrame(int32_t redraw) {
    // The test for a side below 1 also protects the division by newSize.y.
    if (!anchorFrame || !anchorImage || newSize.x < 1 || newSize.y < 1) return kSuccess;
    // The frame shows the new canvas at most 100 high and never enlarged. A canvas of 1600 x 800
    // gets the scale 0.125 and a frame of 200 x 100.
    const int32_t fh = newSize.y >= kFrameHeight ? kFrameHeight : newSize.y;
    const float s = static_cast<float>(fh) / static_cast<float>(newSize.y);
    const int32_t fw = Round(newSize.x * s);
    const int32_t room = rootWidget->GetWidth() - kFrameRoom;
    // When the frame would be wider than the pane allows, it is cut to the room there is, the
    // picture is hidden and the notice appears in its place.
    const bool shown = fw <= room;
    if (CWidget* tooWide = rootWidget->FindById(kResizeTooWideId)) (void)tooWide->SetVisible(shown ? 0 : 1, 0);
    (void)anchorImage->SetVisible(shown ? 1 : 0, 0);
    (void)anchorFrame->SetSize(std::min(room, fw), fh, 0);
    (void)anchorFrame->SetX((rootWidget->GetWidth() - anchorFrame->GetWidth()) / 2, 0);
    (void)rootWidget->UpdateLayout(0);
    if (shown) {
        // The old painting takes the same scale as the frame, so the two compare truly: 800 x 800
        // beside that canvas of 1600 x 800 is drawn 100 x 100.
        const float s1 = std::min(s, 1.0f);
        const int32_t w = Round(oldSize.x * s1);
        const int32_t h = Round(oldSize.y * s1);
        (void)anchorImage->SetSize(std::max(1, w), std::max(1, h), 0);
        (void)anchorImage->UpdateLayout(0);
        auto* face = dynamic_cast<CImWidget*>(anchorImage);
        if (previewImage && face && face->SizeImageToWidget() == kSuccess && face->GetImage())
            (void)ScaleImage(face->GetImage(), previewImage, 1);
        (void)anchorImage->Invalidate(0);
        // The new sizes change the room to move in, so the position is derived again from the
        // shares.
        PlaceAnchorImage();
    }
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return kSuccess;
}

bool CKV2ResizePane::PlaceAnchor(uint32_t item, int32_t redraw) {
    // The nine anchor items have consecutive ids; an id outside them changes nothing and gives
    // false.
    if (item < kResizeAnchorFirstItem || item > kResizeAnchorFirstItem + 8 || !anchorFrame || !anchorImage) return false;
    const int32_t index = static_cast<int32_t>(item - kResizeAnchorFirstItem);
    constexpr float kShares[3] = {0.0f, 0.5f, 1.0f};
    // Items run row by row. Index 5 gives column 5 % 3 = 2 and row 5 / 3 = 1, which is the middle
    // of the right edge with shares 1.0 and 0.5.
    anchorShareX = kShares[index % 3];
    anchorShareY = kShares[index / 3];
    PlaceAnchorImage();
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return true;
}

void CKV2ResizePane::PlaceAnchorImage() {
    if (!anchorFrame || !anchorImage) return;
    // Halves taken apart and truncated, so that a centred picture sits where the
    // frame's own centre line puts it.
    const auto at = [](float share, int32_t room, int32_t size) {
        // In a frame of 101 a picture of 50 goes to 50 - 25 = 25, where rounding half of the 51
        // left over would give 26.
        if (share == 0.5f) return room / 2 - size / 2;
        return Round(static_cast<double>(share) * (room - size));
    };
    (void)anchorImage->SetPosition(at(anchorShareX, anchorFrame->GetWidth(), anchorImage->GetWidth()),
                                   at(anchorShareY, anchorFrame->GetHeight(), anchorImage->GetHeight()), 0);
    (void)anchorImage->UpdateLayout(0);
    PlaceAnchorMark();
}

void CKV2ResizePane::PlaceAnchorMark() {
    // The button stands for the new canvas and its mark for where the painting goes in it.
    CWidget* button = rootWidget->FindById(kResizeAnchorButtonId);
    CWidget* mark = button ? button->FindById(kSizeMenuMaskId) : nullptr;
    if (!mark) return;
    // The mark moves in what the insets and its own width leave. A button 40 wide with a mark of
    // 12 leaves 40 - 8 - 12 = 20, so a share of 1 puts the mark at 4 + 20 = 24.
    const int32_t roomX = button->GetWidth() - 2 * kAnchorMarkInsetX - mark->GetWidth();
    const int32_t roomY = button->GetHeight() - 2 * kAnchorMarkInsetY - mark->GetHeight();
    (void)mark->SetPosition(kAnchorMarkInsetX + Round(static_cast<double>(anchorShareX) * roomX),
                            kAnchorMarkInsetY + Round(static_cast<double>(anchorShareY) * roomY), 0);
    (void)button->Invalidate(0);
}

int32_t CKV2ResizePane::AnchorItem() const {
    // This reverses PlaceAnchor. The exact comparison holds because 0, 0.5 and 1 are stored
    // unrounded; a share left by dragging is mostly none of these and gives -1.
    const auto step = [](float share) { return share == 0.0f ? 0 : share == 0.5f ? 1 : share == 1.0f ? 2 : -1; };
    const int32_t column = step(anchorShareX);
    const int32_t row = step(anchorShareY);
    return column < 0 || row < 0 ? -1 : row * 3 + column;
}

zResult CKV2ResizePane::ShowAnchorMenu(const zCPoint& at) {
    CKV2PopupManager* manager = MainPopupManager();
    if (!manager) return kSuccess;
    const int32_t item = AnchorItem();
    // For an anchor between the nine places this is no real item, and the count of 0 passed below
    // keeps the menu from marking it.
    const int32_t marked = static_cast<int32_t>(kResizeAnchorFirstItem) + item;
    return manager->ShowPopup(this, static_cast<int32_t>(kResizeAnchorMenuId), 0, at, 1, nullptr, 0, &marked,
                              item < 0 ? 0 : 1);
}

void CKV2ResizePane::TakeAnchorFromImage() {
    if (!anchorFrame || !anchorImage) return;
    // An axis without room to move keeps its share: the picture cannot show another.
    const int32_t roomX = anchorFrame->GetWidth() - anchorImage->GetWidth();
    const int32_t roomY = anchorFrame->GetHeight() - anchorImage->GetHeight();
    if (roomX != 0) anchorShareX = std::clamp(static_cast<float>(anchorImage->bounds.left) / roomX, 0.0f, 1.0f);
    if (roomY != 0) anchorShareY = std::clamp(static_cast<float>(anchorImage->bounds.top) / roomY, 0.0f, 1.0f);
    PlaceAnchorMark();
}

// ---- messages ----

int32_t CKV2ResizePane::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    switch (id) {
        case kMsgControlReleased.id: (void)OnControlReleased(dynamic_cast<CKV2Control*>(sender)); return 0;
        case kMsgPopupItemChosen.id:
            if (auto* menu = dynamic_cast<CKV2PopupMenu*>(sender))
                (void)OnPopupChosen(menu->descriptionId, kMsgPopupItemChosen.Arg(param));
            return 0;
        case kMsgCheckBoxReleased.id:
            // The handler does the flipping: it takes the opposite of what the box shows and
            // writes that back, so box and pane agree.
            if (auto* box = dynamic_cast<CKV2Checkbox*>(sender)) {
                keepProportions = box->IsChecked() ? 0 : 1;
                (void)box->SetChecked(keepProportions, 1);
            }
            return 0;
        default: return 0;
    }
}

zResult CKV2ResizePane::OnControlReleased(CKV2Control* control) {
    if (!control || !control->widget) return kSuccess;
    CKV2PopupManager* manager = MainPopupManager();
    switch (control->widget->resourceId) {
        case kResizeWindowSizeId: {
            zCPoint size;
            (void)StandardSizeFor(kSizeItemWindow, rootWidget, &size);
            return UpdateSizeEntries(1, size, 1);
        }
        case kResizeTracingSizeId: {
            CImage* tracing = nullptr;
            // The image is asked for again at the click, so its present size counts and a tracing
            // removed since the opening does nothing.
            if (Query(MsgTo::kBackbone, kMsgTracingImage, this, &tracing) != kSuccess || !tracing) return kSuccess;
            return UpdateSizeEntries(1, zCPoint(tracing->width, tracing->height), 1);
        }
        case kResizeAnchorButtonId: return ShowAnchorMenu(TopRightInWindow(control->widget));
        case kResizeSizeMenuButtonId:
            // The menu is built anew at each opening, before the popup manager is asked to show
            // it.
            if (BuildSizeMenu() != kSuccess || !manager) return kSuccess;
            return manager->ShowPopup(this, static_cast<int32_t>(kResizeSizeMenuId), 0, TopRightInWindow(control->widget),
                                      1, nullptr, 0, nullptr, 0);
        case kResizeUnitButtonId: {
            if (!manager) return kSuccess;
            zCPoint at(control->widget->GetWidth() / 2, control->widget->GetHeight() / 2);
            control->widget->PointToWindow(at);
            // The string id of a unit's name serves as its menu item, so the current unit can be
            // marked directly.
            const auto marked = static_cast<int32_t>(UnitNameStringId(unit));
            return manager->ShowPopup(this, static_cast<int32_t>(kResizeUnitMenuId), 0, at, 1, nullptr, 0, &marked, 1);
        }
        default: return kSuccess;
    }
}

zResult CKV2ResizePane::OnPopupChosen(int32_t menuId, int32_t item) {
    const auto id = static_cast<uint32_t>(item);
    // An anchor changes neither size nor unit, so it returns before the common update below.
    if (menuId == static_cast<int32_t>(kResizeAnchorMenuId)) {
        (void)PlaceAnchor(id, 1);
        return kSuccess;
    }
    if (menuId == static_cast<int32_t>(kResizeUnitMenuId)) {
        const int32_t chosen = UnitOfMenuItem(id);
        // A negative answer means the item stands for no unit, and the current one stays.
        if (chosen >= 0) unit = chosen;
    } else if (menuId == static_cast<int32_t>(kResizeSizeMenuId)) {
        // Items outside the standard range and the save item are taken as the index of a user
        // preset. ApplyUserSize ignores an index without a preset.
        if (id >= kSizeItemWindow && id <= kSizeItem1024)
            (void)ApplyStandardSize(id);
        else if (id == kSizeItemSavePreset)
            (void)SaveSizePreset();
        else
            (void)ApplyUserSize(item);
    } else {
        return kSuccess;
    }
    // The unit is kept on the backdrop as well, beyond the life of this pane.
    if (CPGXBackdrop* backdrop = MainBackdrop()) backdrop->sizeUnit = unit;
    // After a plain change of unit nothing has redrawn the entries yet. Passing the unchanged
    // newSize rewrites the texts and unit labels and leaves the percentages alone.
    return UpdateSizeEntries(1, newSize, 1);
}

// ---- the size menu ----

zResult CKV2ResizePane::BuildSizeMenu() { return sizeMenu.Build(kResizeSizeMenuId); }

zResult CKV2ResizePane::ApplyStandardSize(uint32_t item) {
    zCPoint size;
    if (!StandardSizeFor(item, rootWidget, &size)) return kSuccess;
    // Resolution and unit are set first, because UpdateSizeEntries writes the entries with them.
    resolution = 72.0f;
    unit = kUnitPixels;
    return UpdateSizeEntries(1, size, 1);
}

zResult CKV2ResizePane::ApplyUserSize(int32_t index) {
    const CKV3SizePreset* preset = sizeMenu.Preset(index);
    if (!preset) return kSuccess;
    // A damaged resolution (below 10, not a number) would divide by zero in the units.
    resolution = LimitedResolution(preset->resolution);
    // A unit without a name is not known here, so pixels are used. The preset's sides are
    // converted with this unit and resolution, which is why both are settled before the update.
    unit = UnitNameStringId(preset->units) != 0 ? preset->units : kUnitPixels;
    return UpdateSizeEntries(
        1, zCPoint(LimitedPixels(preset->width, resolution, unit), LimitedPixels(preset->height, resolution, unit)), 1);
}

zResult CKV2ResizePane::SaveSizePreset() {
    const bool pixels = unit == kUnitPixels;
    // In pixels the exact size in newSize is saved. In other units the entry's text is read, which
    // saves the measure the user sees instead of one converted back from whole pixels.
    SaveSizePresetOf(rootWidget, pixels ? static_cast<float>(newSize.x) : EntryText(kResizeWidthId).ToFloat(),
                     pixels ? static_cast<float>(newSize.y) : EntryText(kResizeHeightId).ToFloat(), resolution, unit);
    return kSuccess;
}

// ---- callbacks ----

int32_t CKV2ResizePane::OnKeyDown(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* pane = reinterpret_cast<CKV2ResizePane*>(data);
    // Return closes with the OK button's id as the reason, which makes OnHidden apply the size.
    // Escape closes with 0 and leaves the painting alone.
    if (key == kKeyReturn) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        return pane->Hide(1, 1, static_cast<int32_t>(kResizeOkId), 0);
    }
    if (key == kKeyEscape) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        return pane->Hide(1, 1, 0, 0);
    }
    return 0;
}

int32_t CKV2ResizePane::OnFocusLost(uintptr_t data, CWidget*, uint32_t id, intptr_t p1, intptr_t) {
    auto* pane = reinterpret_cast<CKV2ResizePane*>(data);
    if (id != kCmdWidget0001) return 0;
    auto* field = reinterpret_cast<CWidget*>(p1);
    // The command carries the edit field, whose parent is the entry widget with the id known to
    // this pane.
    CWidget* entry = field ? field->parent : nullptr;
    if (!entry) return 0;
    const float value = pane->EntryText(entry->resourceId).ToFloat();
    switch (entry->resourceId) {
        case kResizeWidthId: (void)pane->CommitSizeEntry(value, 1, 1); break;
        case kResizeHeightId: (void)pane->CommitSizeEntry(value, 0, 1); break;
        case kResizeWidthPercentId: (void)pane->CommitPercentEntry(value, 1, 1); break;
        case kResizeHeightPercentId: (void)pane->CommitPercentEntry(value, 0, 1); break;
        case kResizeResolutionId: (void)pane->CommitResolutionEntry(1); break;
        default: break;
    }
    return 0;
}

int32_t CKV2ResizePane::OnButtonHeartbeat(uintptr_t, CWidget* button) {
    // The glow number tells the two buttons apart: 1 for OK and 2 for Cancel.
    StepPromptGlow(button, button->resourceId == kResizeOkId ? 1 : 2);
    return 0;
}

int32_t CKV2ResizePane::OnButtonDown(uintptr_t data, CWidget* button, zHandledCell* handled, zCPoint*) {
    auto* pane = reinterpret_cast<CKV2ResizePane*>(data);
    *handled = reinterpret_cast<zHandledCell>(button);
    // Tracking the press can outlast the pane. The local watch is asked before the pane is used
    // again.
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, button, pane->life_) || !lives.Alive()) return 0;
    (void)Send(MsgTo::kRoot, kMsgPlaySound, pane, kClickSound);
    // The click moved the focus off an entry being edited: it is committed first.
    pane->rootWidget->TakeFocus(1);
    // The pressed button's id is the hide reason, so OnHidden applies the size for OK and for no
    // other button.
    return pane->Hide(1, 1, static_cast<int32_t>(button->resourceId), 0);
}

int32_t CKV2ResizePane::OnEntryKeyDown(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* pane = reinterpret_cast<CKV2ResizePane*>(data);
    // Cycling follows kEntryIds: width, height, the two percentages, then resolution.
    return OnCycledEntryKey(pane->rootWidget, widget, handled, key, kEntryIds, 5);
}

int32_t CKV2ResizePane::OnEntryMouseDown(uintptr_t, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    return OnEntryPress(widget, handled, point);
}

int32_t CKV2ResizePane::OnAnchorFrameRightDown(uintptr_t data, CWidget* frame, zHandledCell* handled, zCPoint*) {
    auto* pane = reinterpret_cast<CKV2ResizePane*>(data);
    *handled = reinterpret_cast<zHandledCell>(frame);
    // If the pane went away during the press, frame and pane must not be touched any more.
    if (FollowHeldPress(frame, pane->life_, [] { return true; }, {.right = true}) == HeldPressEnd::kGone) return 0;
    zCPoint at = PaneMouseGlobal();
    frame->PointFromGlobal(at);
    // Letting go outside the frame calls the menu off.
    if (at.x < 0 || at.y < 0 || at.x >= frame->GetWidth() || at.y >= frame->GetHeight()) return 0;
    // The point is local to the frame for the test above and has to be in window coordinates for
    // the popup.
    frame->PointToWindow(at);
    (void)pane->ShowAnchorMenu(at);
    return 0;
}

int32_t CKV2ResizePane::OnAnchorImageDown(uintptr_t data, CWidget* image, zHandledCell* handled, zCPoint* point) {
    auto* pane = reinterpret_cast<CKV2ResizePane*>(data);
    *handled = reinterpret_cast<zHandledCell>(image);
    CWidget* frame = pane->anchorFrame;
    if (!frame) return 0;
    // The grab point keeps the picture under the cursor at the spot where it was taken hold of.
    const zCPoint grab = point ? *point : zCPoint(0, 0);
    const int32_t spanX = frame->GetWidth() - image->GetWidth();
    const int32_t spanY = frame->GetHeight() - image->GetHeight();
    // A picture smaller than the canvas moves between 0 and the free span. A larger one has a
    // negative span, so the ends change places: a frame of 100 with a picture of 150 allows -50 to
    // 0.
    const int32_t loX = pane->oldSize.x > pane->newSize.x ? spanX : 0;
    const int32_t hiX = pane->oldSize.x > pane->newSize.x ? 0 : spanX;
    const int32_t loY = pane->oldSize.y > pane->newSize.y ? spanY : 0;
    const int32_t hiY = pane->oldSize.y > pane->newSize.y ? 0 : spanY;
    // A position far off the screen makes sure the first pass is not taken for an unmoved mouse.
    zCPoint last(-1000000, -1000000);
    (void)FollowHeldPress(image, pane->life_, [&] {
        zCPoint at = PaneMouseGlobal();
        frame->PointFromGlobal(at);
        // Without movement there is nothing to place or redraw, but the press is still followed.
        if (at == last) return true;
        last = at;
        const int32_t x = std::min(std::max(at.x - grab.x, loX), hiX);
        const int32_t y = std::min(std::max(at.y - grab.y, loY), hiY);
        (void)image->SetPosition(x, y, 0);
        (void)image->UpdateLayout(0);
        // The shares are taken over during the drag, so the button's mark moves along and the
        // request has the final place without a step at release.
        pane->TakeAnchorFromImage();
        (void)frame->InvalidateBounds(1);
        return true;
    });
    return 0;
}
