/*
 * Lets the user choose the size, resolution, unit, paper and optional source image of a new
 * painting, and asks the backbone to make it. Setup builds the sections and controls, and
 * OnShowing fills them from the open project before the pane is revealed. From then on pixelSize
 * holds the size in whole pixels: UpdateSizeEntries writes it into the entries in the current
 * unit, and the two commit methods read an edited entry back. Released controls and popup choices
 * come in through OnMessage. The pane is left by CreatePainting or Dismiss, which the confirm bar
 * and the Return and Escape keys share.
 */
#include "app/panes/canvas/CNewFile.h"

#include <cmath>
#include <memory>
#include <optional>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/file/PaintingFile.h"
#include "app/core/file/FileReports.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/preset/CKV3SizePreset.h"
#include "app/core/sound/CPGXSound.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/canvas/PaintingSize.h"
#include "app/panes/canvas/SizeEntries.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/tools/canvas/CProxyCanvas.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/math/zMath.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kCloseSound = 3;
constexpr uint32_t kPaneSkinId = 4151;
constexpr uint32_t kButtonLabelId = 4123;
constexpr uint32_t kSizeMenuMaskId = 51509;
constexpr int32_t kSectionGap = 10;
constexpr int32_t kEntryFontSize = 12;
// From about this many pixels a new painting takes long enough to make (its images are
// cleared and drawn whole) that the busy ring tells the user the program is at work.
constexpr int64_t kBusyPaintingPixels = 4'000'000;

// The order matters: SetupSizeSection pairs these ids by index with the entry pointers, start
// texts and labels, and OnEntryKeyDown hands the same list to the key handler the entries share.
constexpr uint32_t kEntryIds[3] = {kNewFileWidthId, kNewFileHeightId, kNewFileResolutionId};

zCString TableText(uint32_t id, int32_t field) {
    return PaneText(id, field, u"%%String Table Error");
}

// Gives null both for a missing parent and for a child that is no text widget, so callers need a
// single check.
CTxWidget* LabelIn(CWidget* parent, uint32_t id) {
    return parent ? dynamic_cast<CTxWidget*>(parent->FindById(id)) : nullptr;
}

void SetLabelFontSize(CWidget* label, int32_t size) {
    if (auto* text = dynamic_cast<CTxWidget*>(label)) (void)text->SetPixelSize(size, 1, 0);
}

}  // namespace

// The string ids double as item ids of the unit menu, so this is also how the current unit is
// marked there. An unknown unit gives 0, on which UpdateSizeEntries leaves the unit label as it
// is.
uint32_t UnitNameStringId(int32_t unit) {
    switch (unit) {
        case kUnitPixels: return kUnitPixelsStringId;
        case kUnitInches: return kUnitInchesStringId;
        case kUnitMillimetres: return kUnitMillimetresStringId;
        case kUnitCentimetres: return kUnitCentimetresStringId;
        default: return 0;
    }
}

// The reverse of UnitNameStringId. It gives -1 for an item that is no unit, and OnPopupChosen then
// keeps the unit it has.
int32_t UnitOfMenuItem(uint32_t item) {
    switch (item) {
        case kUnitPixelsStringId: return kUnitPixels;
        case kUnitInchesStringId: return kUnitInches;
        case kUnitCentimetresStringId: return kUnitCentimetres;
        case kUnitMillimetresStringId: return kUnitMillimetres;
        default: return -1;
    }
}

CNewFile::CNewFile() {
    rootResourceId = kNewFileId;
    rootKind = kPaneKindImage;
    modal = 1;
}

// The pane owns the three entries from the moment SetupSizeSection stores them. After a set-up
// that stopped early some are still null, which delete accepts.
CNewFile::~CNewFile() {
    delete widthEntry;
    delete heightEntry;
    delete resolutionEntry;
    delete sourceImage;
}

// An id other than width or height gives the resolution field, so pass only the three entry ids.
// The result is null while the entry has not been made.
CTxEdWidget* CNewFile::EntryField(uint32_t entryId) {
    CKV2TextEdit* entry = entryId == kNewFileWidthId    ? widthEntry
                          : entryId == kNewFileHeightId ? heightEntry
                                                        : resolutionEntry;
    return entry ? entry->GetEditWidget() : nullptr;
}

zCString CNewFile::EntryText(uint32_t entryId) { return FieldText(EntryField(entryId)); }

zResult CNewFile::SetEntryText(uint32_t entryId, const zCString& text, int32_t redraw) {
    return SetFieldText(EntryField(entryId), text, redraw);
}

// ---- set-up ----

zResult CNewFile::Setup() {
    const auto self = reinterpret_cast<uintptr_t>(this);
    rootBinding_.Bind<kCallbackKeyDown>(OnKeyDown, self);
    rootBinding_.Bind<kCallbackCommand>(OnFocusLost, self);
    rootWidget->EnableEvents(kEventKeys, 1);
    paper = new CCanvasInfo();
    if (!paper) return kOutOfMemory;
    paper->grainName = zCString(kDefaultGrainName);
    // Without the pane frame the sections keep their plain faces.
    CImage* skin = CImage::FindOrCreateFromRes(kPaneSkinId, nullptr, nullptr);

    // Each set-up step that fails ends Setup with its own error, so the later steps can count on
    // what the earlier ones made.
    if (const zResult r = SetupConfirmBar(skin)) return r;

    presetSection = rootWidget->FindById(kNewFilePresetSectionId);
    paperSection = rootWidget->FindById(kNewFilePaperSectionId);
    sizeSection = rootWidget->FindById(kNewFileSizeSectionId);
    sourceSection = rootWidget->FindById(kNewFileSourceSectionId);
    // All four sections are required, because the set-up steps and LayOut use these pointers
    // without testing them again.
    if (!presetSection || !paperSection || !sizeSection || !sourceSection) return kResourceNotFound;
    (void)presetSection->SetHeight(kNewFilePresetSectionHeight, 0);
    // The preset section has been given its height just above, before the skin is stretched over
    // it; a later change of height would need a new stretch.
    for (CWidget* section : {presetSection, paperSection, sizeSection, sourceSection})
        if (skin)
            if (const zResult r = StretchSkin(section, skin)) return r;
    previewWidget = presetSection->FindById(kNewFilePreviewId);

    if (const zResult r = SetupPaperControls()) return r;
    if (const zResult r = SetupSizeSection()) return r;
    if (const zResult r = SetupSourceButtons()) return r;
    return SetupPageButtons();
}

// The positions build on each other: the entries are placed from the section's centre, the labels
// from the entries, and the unit button from the entries' final bounds. Moving a step ahead of the
// one it reads from would place it by old bounds.
zResult CNewFile::SetupSizeSection() {
    const auto self = reinterpret_cast<uintptr_t>(this);
    // Everything is measured from this centre. In a section 400 wide it is 200: an entry 60 wide
    // starts at 200 - 60 - 51 = 89 and ends at 149, the unit button fills the 51 pixels from 149
    // to 200, and the size buttons start at 210.
    const int32_t centre = sizeSection->GetWidth() / 2;
    // Start values only: the window's size and the default resolution. OnShowing writes over them
    // when the backbone answers with a project.
    const zCString initial[3] = {ResolutionText(static_cast<float>(rootWidget->GetWidth())),
                                 ResolutionText(static_cast<float>(rootWidget->GetHeight())),
                                 ResolutionText(resolution)};
    CKV2TextEdit** entries[3] = {&widthEntry, &heightEntry, &resolutionEntry};
    for (int32_t i = 0; i < 3; ++i) {
        CWidget* widget = sizeSection->FindById(kEntryIds[i]);
        if (!widget) return kResourceNotFound;
        auto* entry = new CKV2TextEdit();
        if (!entry) return kOutOfMemory;
        // Until Attach succeeds nothing else holds the entry, so it is deleted here on failure.
        // After that it is stored in its member and the destructor frees it.
        if (const zResult r = entry->Attach(widget, this, nullptr, -1)) {
            delete entry;
            return r;
        }
        *entries[i] = entry;
        entry->SetInputFlags(1, 1);
        CTxEdWidget* field = entry->GetEditWidget();
        if (!field) return kResourceNotFound;
        entryBindings_[i].Attach(field);
        entryBindings_[i].Bind<kCallbackLeftDown>(OnEntryMouseDown, self);
        entryBindings_[i].Bind<kCallbackKeyDown>(OnEntryKeyDown, self);
        field->SetCanFocus(0);
        (void)field->SetPixelSize(kEntryFontSize, 0, 0);
        (void)field->SetText(initial[i], 1, 0);
        (void)widget->SetPosition(centre - widget->GetWidth() - 51, widget->bounds.top, 0);
    }
    const uint32_t leftLabels[3] = {2110, 2111, 51504};
    for (int32_t i = 0; i < 3; ++i)
        if (CWidget* label = sizeSection->FindById(leftLabels[i])) {
            // The entry cannot be null here, as the loop above returns when one is missing or
            // fails. The label's right edge ends 10 pixels left of the entry.
            CWidget* entry = (*entries[i])->widget;
            (void)label->SetPosition(entry->bounds.left - 10 - label->GetWidth(), label->bounds.top, 0);
        }
    if (CWidget* label = sizeSection->FindById(51505))
        (void)label->SetPosition(resolutionEntry->widget->bounds.right + 5, label->bounds.top, 0);

    const uint32_t language = InterfaceLanguageId();
    CKV2Control* buttons[3] = {};
    // Two passes are needed: the first attaches the buttons and finds the widest, the second gives
    // that width to each. Widths of 80, 95 and 70 all become 95. A button that is missing or
    // cannot be attached keeps a null slot and is passed over.
    int32_t widest = 0;
    const uint32_t buttonIds[3] = {kNewFileWindowSizeId, kNewFileImageSizeId, kNewFileSizeMenuButtonId};
    for (int32_t i = 0; i < 3; ++i) {
        CWidget* widget = sizeSection->FindById(buttonIds[i]);
        if (!widget) continue;
        if (language == kLanguageJapanese || language == kLanguageRussian ||
            (buttonIds[i] == kNewFileSizeMenuButtonId && language == kLanguageSpanish))
            if (CWidget* label = widget->FindById(kButtonLabelId)) {
                SetLabelFontSize(label, 12);
                (void)label->MoveBy(0, 1, 0);
            }
        auto* button = AttachControl<CKV2FreeButton>(widget, this, controls);
        if (!button) continue;
        buttons[i] = button;
        if (widget->GetWidth() > widest) widest = widget->GetWidth();
    }
    for (CKV2Control* button : buttons) {
        if (!button) continue;
        (void)button->widget->SetSize(widest, button->widget->GetHeight(), 0);
        (void)button->Relayout(0);
        int32_t x = centre + 10;
        if (language == kLanguageItalian) x -= 15;
        (void)button->widget->SetPosition(x, button->widget->bounds.top, 0);
    }
    // The mask is added only when the button's resource does not already hold it. If AddChild
    // refuses it, it still belongs to this code and is deleted.
    if (CWidget* menuButton = sizeSection->FindById(kNewFileSizeMenuButtonId))
        if (!menuButton->FindById(kSizeMenuMaskId))
            if (CWidget* mask = CWidget::CreateFromRes(kSizeMenuMaskId, nullptr, nullptr))
                if (menuButton->AddChild(mask, 0) != kSuccess) delete mask;

    CWidget* unitButton = sizeSection->FindById(kNewFileUnitButtonId);
    if (!unitButton) return kSuccess;
    if (language == kLanguageJapanese)
        if (CWidget* label = unitButton->FindById(kNewFileHeightUnitId)) (void)label->SetPosition(label->bounds.left, -10, 0);
    // A unit button that cannot be attached is hidden and set-up still succeeds; the pane then
    // works on in the unit OnShowing gave it.
    if (!AttachControl<CKV2Button>(unitButton, this, controls)) {
        (void)unitButton->SetVisible(0, 0);
        return kSuccess;
    }
    // One button serves both unit labels, so it reaches from the top of the width entry to the
    // bottom of the height entry. These are references to live bounds, read after the entries were
    // moved.
    const zCRect& w = widthEntry->widget->bounds;
    const zCRect& h = heightEntry->widget->bounds;
    (void)unitButton->SetPosition(w.right, w.top, 0);
    (void)unitButton->SetSize(centre - w.right, h.bottom - w.top, 0);
    return kSuccess;
}

// ---- opening and closing ----

zResult CNewFile::OnShowing(int32_t, int32_t redraw, intptr_t, intptr_t) {
    CPGXBackdrop* backdrop = MainBackdrop();
    int32_t modified = 0;
    (void)Query(MsgTo::kBackbone, kMsgProjectModified, this, &modified);
    // The modified state is kept for Dismiss, which hands it back to the backbone when the user
    // cancels. It stays 0 if the backbone gives no answer. The backdrop gets a copy too, and
    // Dismiss prefers that one.
    savedModified = modified;
    if (backdrop) backdrop->SetModifiedAnswer(modified);
    if (!paper) paper = new CCanvasInfo();
    CLayerPaperRequest request{paper, -1};
    if (Query(MsgTo::kBackbone, kMsgLayerPaper, this, &request) != kSuccess) return kBadParameter;
    // Set after the query, so the default grain and full amount hold whatever the answer wrote
    // into paper.
    paper->grainName = zCString(kDefaultGrainName);
    paper->paperAmount = 255;
    // Each showing starts without a source image. The pointer must be cleared as well, since
    // CreatePainting and the source button both decide by whether it is null.
    delete sourceImage;
    sourceImage = nullptr;
    sourceImageSize = zCPoint(-1, -1);

    // The unit last chosen on the backdrop is only a fallback; a project's own unit replaces it
    // below.
    if (backdrop) unit = backdrop->sizeUnit;
    CProjectInfo* project = nullptr;
    if (Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project) == kSuccess && project) {
        // Resolution and unit have to be set before UpdateSizeEntries, which converts pixelSize
        // with both of them.
        resolution = LimitedResolution(project->resolution);
        unit = project->units;
        pixelSize = zCPoint(project->width, project->height);
        if (const zResult r = UpdateSizeEntries(0)) return r;
        (void)SetEntryText(kNewFileResolutionId, ResolutionText(resolution), 0);
    }
    if (const zResult r = MakePreviewCanvases()) return r;
    ResetConfirmBar();
    if (!CImage::FindOrCreateFromRes(kPaneSkinId, nullptr, nullptr)) return kCreateObjectError;
    (void)DrawBackground();
    LayOut();

    if (const zResult r = UpdateSourceImage(1)) return r;
    if (const zResult r = SyncPaperControls(1)) return r;
    if (const zResult r = UpdateGrainSwatch(0)) return r;
    (void)LoadPaperPresets();
    if (const zResult r = BuildPresetSlots()) return r;
    (void)ShowPresetPage(0);

    RevealOverWindow();
    // Focus goes to the width entry once the pane has been revealed, so the user can type a size
    // at once.
    if (CTxEdWidget* field = EntryField(kNewFileWidthId)) field->TakeFocus(1);
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return kHandledResult;
}

void CNewFile::LayOut() {
    const int32_t width = rootWidget->GetWidth();
    const int32_t height = rootWidget->GetHeight();
    const bool presetsShown = height > kNewFilePresetMinHeight;
    (void)presetSection->SetVisible(presetsShown ? 1 : 0, 0);
    // The 30 is the three gaps of 10 between the four sections that are always shown; the preset
    // section adds its height and a fourth gap only when the window is tall enough for it.
    int32_t total = paperSection->GetHeight() + confirmBar->GetHeight() + sourceSection->GetHeight() +
                    sizeSection->GetHeight() + 30;
    if (presetsShown) total += presetSection->GetHeight() + kSectionGap;
    // Centres the stack. Without presets, heights of 100, 60, 120 and 40 give a total of 350; in a
    // window 500 high the sections start at 75, 185, 255 and 385, and the last ends at 425,
    // leaving 75 below as above.
    int32_t y = height / 2 - total / 2;
    // Places a section centred across the window and moves y past it, so the order of the calls
    // below is the order from top to bottom. A hidden preset section is not placed and leaves no
    // gap. Since each goes to the back in turn, later ones lie behind earlier ones.
    const auto place = [&](CWidget* section) {
        (void)section->SetPosition(width / 2 - section->GetWidth() / 2, y, 0);
        section->SendToBack(0);
        y += section->GetHeight() + kSectionGap;
    };
    place(sizeSection);
    place(sourceSection);
    if (presetsShown) place(presetSection);
    place(paperSection);
    place(confirmBar);
    (void)rootWidget->UpdateLayout(0);
}

// The way out without a new painting. The backbone gets its modified state back first; if it
// answers with anything but zero, the pane stays open and that answer is returned. Only after that
// are the pending action cleared and the pane hidden.
zResult CNewFile::Dismiss() {
    CPGXBackdrop* backdrop = MainBackdrop();
    int32_t modified = backdrop ? backdrop->ModifiedAnswer() : savedModified;
    if (const int32_t r = Send(MsgTo::kBackbone, kMsgProjectModified, this, &modified)) return r;
    if (backdrop) backdrop->SetPendingAction(0);
    (void)Send(MsgTo::kRoot, kMsgPlaySound, this, kCloseSound);
    return Hide(0, 1, kPaneReasonCancel, 0);
}

zResult CNewFile::CreatePainting() {
    if (!paper) return kSuccess;
    // The size is read from the entries and not from pixelSize, because Return or the confirm bar
    // can come before an edited entry has lost the focus and been committed.
    const float r = EntryText(kNewFileResolutionId).ToFloat();
    const int32_t width = LimitedPixels(EntryText(kNewFileWidthId).ToFloat(), r, unit);
    const int32_t height = LimitedPixels(EntryText(kNewFileHeightId).ToFloat(), r, unit);
    const zCString source = sourceImage ? sourceImage->GetPathString() : zCString(u"");
    // The source image becomes the painting's tracing image: one past the pictures' budget
    // is refused, and told, before the painting is touched, as the tracing menu refuses it.
    // It is weighed with its decoder's work; a header that cannot be read is the loader's
    // to refuse. A painting, or a source, that takes a while is made under the busy ring.
    std::optional<zCProgress> busy;
    if (sourceImage) {
        CPGXBackdrop* main = MainBackdrop();
        zCFile stream;
        // Without a main backdrop, or when the file cannot be opened here, the weighing is skipped
        // and creation goes on. A refusal returns kSuccess with the pane still open, so the user
        // can choose another source.
        if (main && OpenFileAtPath(stream, *sourceImage, zCFile::kReadOnly) == kSuccess) {
            if (main->RefusesPictureAt(PaintingPicture::kTracing, stream, false, sourceImage)) return kSuccess;
            CPGXBackdrop::ShowBusyFor(stream, PaintingPicture::kTracing, busy);
        }
    }
    // One factor is widened before multiplying because a product of two 32-bit sizes can overflow:
    // 50000 by 50000 is 2,500,000,000. A size of 2000 by 2000 just reaches the limit and shows the
    // ring, 1999 by 2000 does not. A ring already started for the source is kept.
    if (!busy && static_cast<int64_t>(width) * height >= kBusyPaintingPixels) busy.emplace(0, zCString(), 1);
    // Optional, so that the guard can end before the method does: ahead of a report on failure,
    // and after the pane is hidden on success.
    std::optional<CBackdropStateGuard> hold;
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) hold.emplace(backdrop);
    paper->quiet = 0;
    CProjectInfo info(width, height, TableText(kNewFileTitleStringId, 0), source, 0);
    info.paper = paper;
    info.resolution = r;
    info.units = unit;
    // It captures info by reference, so it must have run before this method returns. The root
    // hears that a painting is opening before the backbone is asked to set it up.
    const auto make = [&]() -> zResult {
        (void)Send(MsgTo::kRoot, kMsgOpeningPainting, this);
        return Send(MsgTo::kBackbone, kMsgDocumentSetup, this, &info);
    };
    // The open painting gives way only to a new one made whole, as to a painting opened:
    // it is set aside first and put back as it was when the new one cannot be made. A
    // size memory cannot hold is refused before it is set aside.
    auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get());
    CCanvas* canvas = backbone ? backbone->GetCanvas() : nullptr;
    // Without a canvas there is no size to check and no painting to set aside, so the answer
    // starts as success and make is called directly.
    zResult answer = canvas ? canvas->CheckDocumentSize(width, height) : kSuccess;
    if (answer == kSuccess) answer = canvas ? ReplacePainting(*backbone, zCFRef(), make) : make();
    if (answer != kSuccess) {
        // The guard and the busy ring both end before a problem is reported, so the report does
        // not appear under them.
        hold.reset();
        busy.reset();
        // Nothing changed, or the put-back that did not come whole was told: the pane
        // stays for another size.
        if (answer == kOutOfMemory || answer == kCreateObjectError) {
            ReportPaintingSizeProblem(width, height);
            return kSuccess;
        }
        // kHandledResult means the user has already been told, so a second report is held back. On
        // every failure the pane stays open with its entries as typed, and the method still
        // returns kSuccess.
        if (answer != kHandledResult) ReportAppError(answer, kNewFileCreateFailedStringId);
        return kSuccess;
    }
    (void)Hide(0, 0, kPaneReasonOk, 0);
    // The pane is hidden while the guard holds; the backdrop is redrawn whole only after the guard
    // has ended.
    hold.reset();
    if (CPGXBackdrop* backdrop = MainBackdrop()) backdrop->SetPendingAction(0);
    (void)Send(MsgTo::kRoot, kMsgPlaySound, this, kCloseSound);
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) (void)backdrop->InvalidateBounds(1);
    return kSuccess;
}

// ---- the size entries ----

zResult CNewFile::UpdateSizeEntries(int32_t redraw) {
    // pixelSize is only read here, so showing the size in another unit does not change the size
    // itself. Call this after setting pixelSize, unit or resolution from code.
    const int32_t values[2] = {pixelSize.x, pixelSize.y};
    const uint32_t entries[2] = {kNewFileWidthId, kNewFileHeightId};
    const uint32_t labels[2] = {kNewFileWidthUnitId, kNewFileHeightUnitId};
    CKV2TextEdit* controlsOf[2] = {widthEntry, heightEntry};
    for (int32_t i = 0; i < 2; ++i) {
        const float v = CCanvas::ConvertPixelsToUnits(values[i], resolution, unit);
        // The second flag follows the unit, 1 for pixels and 0 for physical lengths, and so has to
        // be set again on each change of unit.
        if (controlsOf[i]) controlsOf[i]->SetInputFlags(1, unit == kUnitPixels ? 1 : 0);
        (void)SetEntryText(entries[i], SizeText(values[i], resolution, unit), 0);
        CTxWidget* label = LabelIn(sizeSection, labels[i]);
        const uint32_t nameId = UnitNameStringId(unit);
        if (!label || !label->parent || nameId == 0) continue;
        const int32_t room = label->parent->GetWidth() - label->bounds.left;
        // Picks the first form of the unit's name that exists and fits between the label's left
        // edge and its parent's right edge. A value of exactly 1 tries fields 0, 1 and 2; a value
        // such as 2.5 starts at 1. When none fits, the label keeps its former text.
        for (int32_t field = v == 1.0f ? 0 : 1; field <= 2; ++field) {
            const zCString text = TableText(nameId, field);
            if (IsEmptyOrMissingText(text)) continue;
            if (label->GetRenderer()->GetTextWidth(text.Data()) > room) continue;
            (void)label->SetText(text, 0, 0);
            break;
        }
    }
    CWidget* mark = sizeSection ? sizeSection->FindById(kNewFileUnitMarkId) : nullptr;
    CWidget* heightLabel = sizeSection ? sizeSection->FindById(kNewFileHeightUnitId) : nullptr;
    if (mark && heightLabel) {
        // The label and the mark may have different parents, so the bounds go through window
        // coordinates. If the label then spans 20 to 60, its middle is 40 and a mark 10 wide is
        // put at 35; its height in the pane does not change.
        zCRect r = heightLabel->bounds;
        heightLabel->parent->RectToWindow(r);
        mark->parent->RectFromWindow(r);
        (void)mark->SetPosition((r.left + r.right) / 2 - mark->GetWidth() / 2, mark->bounds.top, 0);
    }
    // The steps above change texts and places without drawing, and one repaint shows them
    // together.
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return kSuccess;
}

// Turns the typed text into a pixel count within the limits, writes back what was accepted and
// stores the count. The resolution must be current, as the conversion uses it.
zResult CNewFile::CommitSizeEntry(uint32_t entryId, int32_t redraw) {
    const float typed = EntryText(entryId).ToFloat();
    const int32_t p = LimitedPixels(typed, resolution, unit);
    // A length in a physical unit keeps what was typed (to two decimals) while it needs
    // no limit, so that it survives a change of resolution unrounded.
    zCString shown = SizeText(p, resolution, unit);
    // With 72 pixels to the inch, 1.23 inches is 88.56 pixels. The painting gets a whole count,
    // yet the entry still reads 1.23 and not the length of that count. At or beyond either limit
    // the entry shows the limited size instead.
    if (unit != kUnitPixels && p == LimitPixelCount(CCanvas::ConvertUnitsToPixels(typed, resolution, unit)) &&
        p > kMinPaintingPixels && p < kMaxPaintingPixels)
        (void)shown.FromFloatDecimals(typed, 2);
    (void)SetEntryText(entryId, shown, redraw);
    // Only the edited side is stored; width and height are not tied to each other here.
    if (entryId == kNewFileWidthId)
        pixelSize.x = p;
    else
        pixelSize.y = p;
    return kSuccess;
}

zResult CNewFile::CommitResolutionEntry(int32_t redraw) {
    const zCString text = EntryText(kNewFileResolutionId);
    resolution = ResolutionFromText(text);
    // Rewrites the entry only when its text does not already read as the accepted whole number: an
    // accepted 300 is left alone, while text that was limited or has a fraction is written anew.
    if (static_cast<float>(text.ToInt()) != resolution) {
        zCString shown;
        (void)shown.FromFloatDecimals(resolution, -1);
        (void)SetEntryText(kNewFileResolutionId, shown, redraw);
    }
    // A size in pixels does not depend on the resolution. A physical length stays as typed and its
    // pixel count is worked out again: 2 inches going from 72 to 144 pixels per inch goes from 144
    // to 288 pixels. The new resolution must therefore be stored first.
    if (unit == kUnitPixels) return kSuccess;
    (void)CommitSizeEntry(kNewFileWidthId, redraw);
    return CommitSizeEntry(kNewFileHeightId, redraw);
}

// ---- messages ----

int32_t CNewFile::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    int32_t answer = 0;
    // The paper controls see each message first; one they take never reaches the switch, and their
    // answer is returned.
    if (OnPaperMessage(id, sender, param, &answer)) return answer;
    switch (id) {
        case kMsgControlReleased.id: (void)OnControlReleased(dynamic_cast<CKV2Control*>(sender)); return 0;
        case kMsgPopupItemChosen.id: {
            auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
            if (!menu) return 0;
            // The menu bar index travels on as userValue, which OnPopupChosen reads only when a
            // paper preset is to be deleted. It is -1 when there is no popup manager.
            CKV2PopupManager* manager = nullptr;
            if (CPGXBackdrop* backdrop = MainBackdrop())
                manager = PaneIn<CKV2PopupManager>(backdrop);
            (void)OnPopupChosen(menu->descriptionId, kMsgPopupItemChosen.Arg(param),
                                manager ? manager->GetMenuBarIndex() : -1);
            return 0;
        }
        default: return 0;
    }
}

zResult CNewFile::OnControlReleased(CKV2Control* control) {
    if (!paper || !control || !control->widget) return kSuccess;
    switch (control->widget->resourceId) {
        case kNewFileWindowSizeId:
            pixelSize = zCPoint(rootWidget->GetWidth(), rootWidget->GetHeight());
            return UpdateSizeEntries(1);
        case kNewFileImageSizeId: return UseSourceImageSize();
        case kNewFileSizeMenuButtonId: {
            // The list is built anew on each press because OnPopupChosen clears the loaded presets
            // after a choice. The popup opens at the button's top right corner.
            if (BuildSizeMenu() != kSuccess) return kSuccess;
            CPGXBackdrop* backdrop = MainBackdrop();
            auto* manager = PaneIn<CKV2PopupManager>(backdrop);
            if (!manager) return kSuccess;
            zCPoint at(control->widget->GetWidth(), 0);
            control->widget->PointToWindow(at);
            return manager->ShowPopup(this, static_cast<int32_t>(kSizeMenuListId), 0, at, 1, nullptr, 0, nullptr, 0);
        }
        case kNewFileUnitButtonId: {
            CPGXBackdrop* backdrop = MainBackdrop();
            auto* manager = PaneIn<CKV2PopupManager>(backdrop);
            if (!manager) return kSuccess;
            zCPoint at(control->widget->GetWidth() / 2, control->widget->GetHeight() / 2);
            control->widget->PointToWindow(at);
            const int32_t marked = static_cast<int32_t>(UnitNameStringId(unit));
            return manager->ShowPopup(this, static_cast<int32_t>(kNewFileUnitMenuId), 0, at, 1, nullptr, 0, &marked, 1);
        }
        // The same button does both jobs: it drops the source image if there is one, and otherwise
        // asks for one.
        case kNewFileSourceButtonId: return sourceImage ? ForgetSourceImage() : ChooseSourceImage();
        default: (void)OnPaperControlReleased(control); return kSuccess;
    }
}

zResult CNewFile::OnPopupChosen(int32_t menuId, int32_t item, int32_t userValue) {
    if (menuId == static_cast<int32_t>(kNewFileUnitMenuId)) {
        // The chosen unit is also kept on the backdrop, where the next showing finds it if no
        // project answers. Only the texts change: at 72 pixels per inch, 144 pixels now reads as 2
        // inches.
        const int32_t chosen = UnitOfMenuItem(static_cast<uint32_t>(item));
        if (chosen >= 0) unit = chosen;
        if (CPGXBackdrop* backdrop = MainBackdrop()) backdrop->sizeUnit = unit;
        return UpdateSizeEntries(1);
    }
    if (menuId == static_cast<int32_t>(kSizeMenuListId)) {
        const auto id = static_cast<uint32_t>(item);
        zResult result = kSuccess;
        // Standard sizes are recognised by one unbroken range of ids. Any item outside it, other
        // than the save item, is taken as an index into the user's presets, so a new standard size
        // needs an id inside the range.
        if (id >= kSizeItemWindow && id <= kSizeItem1024)
            result = ApplyStandardSize(id);
        else if (id == kSizeItemSavePreset)
            result = SaveSizePreset();
        else
            result = ApplyUserSize(item);
        // Cleared only now, because a user size is chosen by its index and has to be applied while
        // the presets are still loaded.
        sizeMenu.ClearPresets();
        return result;
    }
    if (menuId == static_cast<int32_t>(kNewFilePresetMenuId) && static_cast<uint32_t>(item) == kNewFileDeletePresetItem)
        return DeletePaperPreset(userValue);
    return kSuccess;
}

// ---- keys, focus and the confirm bar ----

int32_t CNewFile::OnKeyDown(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* pane = reinterpret_cast<CNewFile*>(data);
    // The key is marked as handled before the action runs, so it counts as used even when the
    // painting is refused and the pane stays open.
    if (key == kKeyReturn) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        (void)pane->CreatePainting();
    } else if (key == kKeyEscape) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        (void)pane->Dismiss();
    }
    return 0;
}

int32_t CNewFile::OnFocusLost(uintptr_t data, CWidget*, uint32_t id, intptr_t p1, intptr_t) {
    auto* pane = reinterpret_cast<CNewFile*>(data);
    // The binding receives other commands as well, which are passed over. A hidden pane commits
    // nothing, so closing it does not rewrite the entries.
    if (id != kCmdWidget0001 || !pane->rootWidget->IsVisible()) return 0;
    auto* field = reinterpret_cast<CWidget*>(p1);
    // The event carries the inner edit field, whereas the entry's id belongs to the widget around
    // it, hence the step to the parent.
    CWidget* entry = field ? field->parent : nullptr;
    if (!entry) return 0;
    if (entry->resourceId == kNewFileWidthId || entry->resourceId == kNewFileHeightId)
        (void)pane->CommitSizeEntry(entry->resourceId, 1);
    else if (entry->resourceId == kNewFileResolutionId)
        (void)pane->CommitResolutionEntry(1);
    return 0;
}

int32_t CNewFile::OnEntryMouseDown(uintptr_t, CWidget* widget, zHandledCell* handled, zCPoint* point) {
    return OnEntryPress(widget, handled, point);
}

int32_t CNewFile::OnEntryKeyDown(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* pane = reinterpret_cast<CNewFile*>(data);
    // The shared handler runs first, so the text checked below is what it left in the entry.
    const int32_t result = OnCycledEntryKey(pane->rootWidget, widget, handled, key, kEntryIds, 3);
    // Return and Escape have committed the entry and created the painting or closed the pane.
    if (key == kKeyReturn || key == kKeyEscape) return result;
    // A size typed past the largest painting shows the largest at once, so what the
    // entry holds is what Create makes.
    CWidget* entry = widget ? widget->parent : nullptr;
    // Only width and height are limited while typing; the resolution waits until its entry loses
    // the focus. pixelSize is not touched here either and follows with the commit.
    if (entry && (entry->resourceId == kNewFileWidthId || entry->resourceId == kNewFileHeightId)) {
        const uint32_t id = entry->resourceId;
        const zCString text = pane->EntryText(id);
        const zCString largest = SizeText(kMaxPaintingPixels, pane->resolution, pane->unit);
        // The text is compared as well, so an entry that already shows the largest size is not
        // rewritten at each key.
        if (LimitedPixels(text.ToFloat(), pane->resolution, pane->unit) == kMaxPaintingPixels && text.CompareNoCase(largest) != 0)
            (void)pane->SetEntryText(id, largest, 1);
    }
    return result;
}

zResult CNewFile::OnConfirmBarChoice(bool confirm) { return confirm ? CreatePainting() : Dismiss(); }
