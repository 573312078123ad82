/*
 * Lays out and runs a horizontal strip with undo, redo, zoom and window buttons, and passes menu
 * choices on as commands. Setup depends on its order: the pictures come first because layout and
 * background read their sizes, then the strip's width, the buttons, the composed background and
 * the position. Afterwards OnMessage receives button, menu, zoom and undo messages, while
 * callbacks serve the zoom field and the strip's handle. The zoom field is modal: BeginZoomEntry
 * takes the capture and EndZoomEntry gives it back, paired through zoomEntryOpen_.
 */
#include "app/panes/menubar/CKV2MenuBar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/menu/COSMenuManager.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "framework/core/text/CTextList.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageTile.h"
#include "framework/shell/CAppMac.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

constexpr int32_t kKeyTab = 9;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyEscape = 27;
// The pressed level of the zoom buttons.
constexpr float kZoomButtonPressedLevel = 64.0f;
// The zoom field's text size, in points, for the language whose texts sit lower.
constexpr float kZoomFieldCompactSize = 8.0f;

int32_t RoundHalfAway(double v) { return static_cast<int32_t>(std::lround(v)); }

// The pointer in the current window's coordinates.
zCPoint MouseInWindow() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return zCPoint(0, 0);
    return shell->GetMouseGlobal() - shell->GetWindowContentOrigin(shell->GetCurrentWindow());
}

// The percentage of the zoom, rounded half away from zero.
zCString ZoomPercent(float zoom) {
    // 1.125 gives 112.5 and so 113. The percent sign is left to ShowZoom, because the zoom field
    // is filled from here too and ParseNumber refuses the sign.
    return zCString(std::to_string(RoundHalfAway(static_cast<double>(zoom) * 100.0)).c_str());
}

// A widget's rectangle in its parent's coordinates, in window coordinates.
zCRect WindowRectOf(CWidget* widget) {
    zCRect r = widget->bounds;
    if (widget->parent) {
        zCPoint topLeft(r.left, r.top);
        zCPoint bottomRight(r.right, r.bottom);
        widget->parent->PointToWindow(topLeft);
        widget->parent->PointToWindow(bottomRight);
        r = zCRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    return r;
}

// A whole decimal or integer text (sign, digits, one point); the value.
bool ParseNumber(const zCString& text, double* value) {
    // strtod reads more than is wanted here. Trailing text as in 12% fails the end check, infinity
    // and NaN fail isfinite, and the character loop refuses forms such as 1e3 or 0x10 that strtod
    // takes whole. On failure value is left untouched.
    std::string s;
    for (int32_t i = 0; i < text.Length(); ++i) {
        const char16_t c = text[i];
        if (c > 0x7F) return false;
        s.push_back(static_cast<char>(c));
    }
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return false;
    *value = v;
    return true;
}

}  // namespace

// The two positions differ by 23 in height, -6 against -29, which is how far the strip slides up
// when collapsed. Their x of 0 is only a start: PlaceStripX writes the real one.
CKV2MenuBar::CKV2MenuBar() {
    rootResourceId = kMenuBarId;
    rootKind = kPaneKindImage;
    handleId = kMenuBarHandleId;
    expandedPosition = zCFPoint(0.0f, -6.0f);
    collapsedPosition = zCFPoint(0.0f, -29.0f);
    modal = 0;
}

CKV2MenuBar::~CKV2MenuBar() {
    // Released first, because its callbacks carry this bar's address and must not run while the
    // members go.
    zoomFieldBinding_.Release();
    delete menuDescription;
    for (int32_t i = 0; i < titles.size; ++i) delete titles.data[i];
    titles.RemoveAll();
    for (int32_t i = 0; i < buttons.size; ++i) delete buttons.data[i];
    buttons.RemoveAll();
    delete platformMenus;
}

zResult CKV2MenuBar::Setup() {
    if (InterfaceLanguageId() == kBaseTextsLanguageId) ApplyLanguageTexts();
    if (!leftImage) leftImage = CImage::FindOrCreateFromRes(kMenuBarLeftImageId, nullptr, nullptr);
    if (!rightImage) rightImage = CImage::FindOrCreateFromRes(kMenuBarRightImageId, nullptr, nullptr);
    if (!centreImage) centreImage = CImage::FindOrCreateFromRes(kMenuBarCentreImageId, nullptr, nullptr);
    if (!leftImage || !rightImage || !centreImage) return kCreateObjectError;
    EditMenuDescriptions();
    if (const zResult result = BuildPlatformMenuBar()) return result;
    // The width comes before the separators and buttons, which are placed from it: at 250 the
    // second separator stands at 238.
    if (const zResult result = rootWidget->SetWidth(250, 0)) return result;
    if (const zResult result = AddSeparator(10)) return result;
    if (const zResult result = AddSeparator(rootWidget->GetWidth() - 12)) return result;
    // BuildButtons finds zoomLabel, so the zoom can be shown only after it.
    if (const zResult result = BuildButtons()) return result;
    (void)ShowZoom(0, kMenuBarAskZoom);
    if (const zResult result = ComposeBackground()) return result;
    handleBinding_.Bind<kCallbackLeftDown>(OnStripHandlePress, reinterpret_cast<uintptr_t>(this));
    CWidget* parent = rootWidget->parent;
    const int32_t parentWidth = parent ? parent->GetWidth() : 0;
    PlaceStripX(parentWidth / 2 - rootWidget->GetWidth() / 2, 0);
    // The titles are an addition of ours beside the strip: without their resources the
    // strip still works.
    (void)BuildTitles();
    return kSuccess;
}

// Both resting positions take the new x, so that expanding or collapsing after a move does not
// carry the strip back sideways. They read it from the bounds after SetX, not from the argument.
void CKV2MenuBar::PlaceStripX(int32_t x, int32_t redraw) {
    (void)rootWidget->SetX(x, redraw);
    expandedPosition.x = static_cast<float>(rootWidget->bounds.left);
    collapsedPosition.x = static_cast<float>(rootWidget->bounds.left);
}

int32_t CKV2MenuBar::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    switch (id) {
        case kMsgDocumentSetup:
            (void)ShowZoom(0, kMenuBarAskZoom);
            return 0;
        case kMsgControlPressed: return OpenTitleMenu(dynamic_cast<CKV2Control*>(sender));
        case kMsgControlReleased: return OnButtonReleased(dynamic_cast<CKV2Control*>(sender));
        case kMsgPopupItemChosen: {
            ResetTitles();
            auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
            if (!menu) return 0;
            return ExecuteMenuItem(static_cast<uint32_t>(menu->descriptionId), static_cast<uint32_t>(param));
        }
        case kMsgMenuCommand:
            return ExecuteMenuItem(MenuCommandListId(sender), static_cast<uint32_t>(param));
        case kMsgMenuUpdate: (void)UpdatePlatformMenu(static_cast<uint32_t>(param)); return 0;
        case kMsgSetZoom:
            // Only the backbone's broadcast of a changed zoom; a query is not ours.
            if (set && param) (void)ShowZoom(1, *kMsgSetZoom.Arg(param));
            return 0;
        case kMsgUndoHistoryChanged: (void)UpdateUndoButtons(1); return 0;
        default: return 0;
    }
}

// ---- the strip ----

int32_t CKV2MenuBar::FindMenuAt(const zCPoint& point) {
    // The edges count as inside, so on an edge shared by two titles the one earlier in the array
    // wins. Titles without a widget are passed over; -1 means no title was hit.
    for (int32_t i = 0; i < titles.size; ++i) {
        CKV2Control* title = titles.data[i];
        if (!title || !title->widget) continue;
        const zCRect r = WindowRectOf(title->widget);
        if (point.x >= r.left && point.x <= r.right && point.y >= r.top && point.y <= r.bottom) return title->id;
    }
    return -1;
}

zResult CKV2MenuBar::AddSeparator(int32_t x) {
    CWidget* separator = CCoWidget::CreateFromRes(kMenuBarSeparatorId, nullptr, nullptr);
    if (!separator) return kCreateObjectError;
    if (rootWidget->AddChild(separator, 0) != kSuccess) {
        delete separator;
        return kCreateObjectError;
    }
    separator->SendToBack(0);
    (void)separator->SetX(x, 0);
    return kSuccess;
}

zResult CKV2MenuBar::BuildButtons() {
    const int32_t width = rootWidget->GetWidth();
    int32_t rightLimit = width - centreImage->width - 24;
    int32_t offset = 12;

    CWidget* lastHolder = nullptr;
    // Placed from the right edge inwards, in this order. With holders 20 wide in a strip of 250
    // the first starts at 218, offset grows from 12 to 34 and the second starts at 196, which
    // leaves a gap of 2 at 216 for the separator.
    for (const uint32_t holderId : {kMenuBarQuitHolderId, kMenuBarWindowHolderId, kMenuBarMinimiseHolderId}) {
        CWidget* holder = rootWidget->FindById(holderId);
        if (!holder) return kCreateObjectError;
        (void)holder->SetX(width - (holder->GetWidth() + offset), 0);
        offset += holder->GetWidth() + 2;
        if (!AttachControl<CKV2Button>(holder->GetChildAt(0), this, buttons)) return kCreateObjectError;
        if (const zResult result = AddSeparator(holder->bounds.left - 2)) return result;
        lastHolder = holder;
    }
    // The last holder is the leftmost one, so its left edge bounds the space for the undo group.
    // It cannot be null here, since a missing holder has already returned.
    rightLimit = lastHolder->bounds.left - 2;

    CWidget* zoomGroup = rootWidget->FindById(kMenuBarZoomGroupId);
    if (!zoomGroup) return kCreateObjectError;
    (void)zoomGroup->SetX(12, 0);
    for (const uint32_t id : {kMenuBarZoomOutId, kMenuBarZoomInId}) {
        CWidget* widget = zoomGroup->FindById(id);
        if (!widget) return kCreateObjectError;
        CKV2Button* button = AttachControl<CKV2Button>(widget, this, buttons);
        if (!button) return kCreateObjectError;
        button->litOpacity = kZoomButtonPressedLevel;
    }
    if (const zResult result = AddSeparator(zoomGroup->bounds.right)) return result;

    CWidget* zoomButton = zoomGroup->FindById(kMenuBarZoomId);
    if (!zoomButton) return kCreateObjectError;
    if (!AttachControl<CKV2Button>(zoomButton, this, buttons)) return kCreateObjectError;
    // zoomLabel may stay null, which ShowZoom accepts; the field is required because the lines
    // below use it.
    zoomLabel = dynamic_cast<CTxWidget*>(zoomButton->GetChildAt(0));
    zoomField = dynamic_cast<CTxEdWidget*>(zoomGroup->FindById(kMenuBarZoomFieldId));
    if (!zoomField) return kCreateObjectError;
    zoomField->SetNumeric(1, 0);
    (void)zoomField->SetJustification(2, 0, 0);
    // In this language the field's text takes a size in points instead of its pixels.
    if (InterfaceLanguageId() == kLowTextLanguageId) (void)zoomField->SetPointSize(kZoomFieldCompactSize, 0, 0);
    zoomFieldBinding_.Attach(zoomField);
    zoomFieldBinding_.Bind<kCallbackKeyDown>(OnZoomFieldKey, reinterpret_cast<uintptr_t>(this));
    zoomFieldBinding_.Bind<kCallbackCommand>(OnZoomFieldMessage, reinterpret_cast<uintptr_t>(this));

    // The undo group is centred in the room between the zoom group and the right hand holders:
    // with limits 100 and 160 and a width of 40 it starts at 100 + 30 - 20 = 110.
    const int32_t leftLimit = zoomGroup->bounds.right + 2;
    CWidget* undoGroup = rootWidget->FindById(kMenuBarUndoGroupId);
    if (!undoGroup) return kCreateObjectError;
    (void)undoGroup->SetX(leftLimit + (rightLimit - leftLimit) / 2 - undoGroup->GetWidth() / 2, 0);
    for (const uint32_t holderId : {kMenuBarUndoHolderId, kMenuBarRedoHolderId}) {
        CWidget* holder = undoGroup->FindById(holderId);
        if (!holder) return kCreateObjectError;
        if (!AttachControl<CKV2Button>(holder->GetChildAt(0), this, buttons)) return kCreateObjectError;
    }
    if (const zResult result = AddSeparator(undoGroup->bounds.left - 2)) return result;
    if (const zResult result = AddSeparator(undoGroup->bounds.right)) return result;
    if (const zResult result = AddSeparator(undoGroup->bounds.left + 20)) return result;
    return UpdateUndoButtons(0);
}

zResult CKV2MenuBar::ComposeBackground() {
    auto* root = dynamic_cast<CImWidget*>(rootWidget);
    if (!root) return kCreateObjectError;
    for (CImage* piece : {leftImage, rightImage, centreImage})
        if (piece->IsCompressed() && piece->Decompress() != kSuccess) return kCreateObjectError;
    const int32_t w1 = leftImage->width, h1 = leftImage->height;
    const int32_t w2 = rightImage->width, h2 = rightImage->height;
    const int32_t w3 = centreImage->width, h3 = centreImage->height;
    const int32_t width = rootWidget->GetWidth();
    // The centre picture starts at 12, so its middle is (w3 + 24) / 2: at a width of 100 that is
    // 62, and a 30 wide handle goes to 47.
    if (handle) (void)handle->SetX((w3 + 24) / 2 - handle->GetWidth() / 2, 0);

    if (!root->image || root->image->width != width || root->image->height != rootWidget->GetHeight()) {
        if (root->SizeImageToWidget() != kSuccess || !root->image) return kCreateObjectError;
    }
    CImage* target = root->image;
    if (target->IsCompressed() && target->Decompress() != kSuccess) return kCreateObjectError;
    {
        // The steps below may not cover the full height, so pixels of an earlier composition would
        // remain without the clearing. The navigator ends with this block, before others are
        // opened on the same image.
        CImNav clear(target, nullptr);
        if (!clear.valid) return kCreateObjectError;
        clear.Fill(CPixel());
    }
    struct Step {
        zCRect to;
        CImage* source;
        zCRect from;
        bool tile;
    };
    // Each end picture is split in half: the outer half is copied as a cap and the inner half
    // tiled towards the centre. With widths 10, 20 and 100 for left, right and centre in a strip
    // of 250, the centre covers 12 to 112, the left cap 0 to 5 and its tiles 5 to 12, the right
    // cap 240 to 250 and its tiles 112 to 240.
    const Step steps[] = {
        {zCRect(12, 0, 12 + w3, h3), centreImage, zCRect(0, 0, w3, h3), false},
        {zCRect(0, 0, w1 / 2, h1), leftImage, zCRect(0, 0, w1 / 2, h1), false},
        {zCRect(w1 / 2, 0, 12, h1), leftImage, zCRect(w1 / 2, 0, w1, h1), true},
        {zCRect(width - w2 / 2, 0, width, h2), rightImage, zCRect(w2 / 2, 0, w2, h2), false},
        {zCRect(12 + w3, 0, width - w2 / 2, h2), rightImage, zCRect(0, 0, w2 / 2, h2), true},
    };
    for (const Step& step : steps) {
        CImNav to(target, &step.to);
        CImNav from(step.source, &step.from);
        if (!to.valid || !from.valid || to.width <= 0 || to.height <= 0 || from.width <= 0 || from.height <= 0)
            return kCreateObjectError;
        const zResult result = step.tile ? TileNav(&to, &from, 0) : CopyNav(&to, &from);
        if (result) return result;
    }
    (void)root->RefreshEffects(0);
    return rootWidget->InvalidateBounds(0);
}

zResult CKV2MenuBar::ShowZoom(int32_t redraw, float zoom) {
    // kMenuBarAskZoom is a marker, not a zoom: the query replaces it with the current value. A
    // failed query leaves the label's text as it was.
    if (zoom == kMenuBarAskZoom) {
        if (const int32_t result = Query(MsgTo::kBackbone, kMsgSetZoom, this, &zoom)) return result;
    }
    if (!zoomLabel) return kSuccess;
    zCString text = ZoomPercent(zoom);
    text += zCString(u"%");
    (void)zoomLabel->SetText(text, 0, 0);
    if (redraw) {
        (void)zoomLabel->InvalidateBounds(0);
        (void)zoomLabel->Present();
    }
    return kSuccess;
}

zResult CKV2MenuBar::UpdateUndoButtons(int32_t redraw) {
    int32_t answer = 0;
    for (int32_t i = 0; i < buttons.size; ++i) {
        CKV2Control* button = buttons.data[i];
        if (!button || !button->widget) continue;
        if (button->id == static_cast<int32_t>(kMenuBarUndoId)) {
            (void)Query(MsgTo::kBackbone, kMsgCanUndo, this, &answer);
        } else if (button->id == static_cast<int32_t>(kMenuBarRedoId)) {
            (void)Query(MsgTo::kBackbone, kMsgCanRedo, this, &answer);
        } else {
            continue;
        }
        (void)button->SetEnabled(answer ? 1 : 0, 0, 0);
        // An unavailable button is greyed through its opacity as well as disabled, and ResetLook
        // restores it once it can be used again.
        if (answer)
            (void)button->ResetLook();
        else
            (void)button->widget->SetOpacity(kMenuBarGreyOpacity, 0);
    }
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

int32_t CKV2MenuBar::OnButtonReleased(CKV2Control* control) {
    if (!control) return 0;
    auto* app = dynamic_cast<CAppMac*>(gApplication.Get());
    switch (static_cast<uint32_t>(control->id)) {
        case kMenuBarQuitId:
            if (app) app->Quit();
            return 0;
        case kMenuBarWindowModeId:
            if (CPGXBackdrop* backdrop = MainBackdrop()) return backdrop->ToggleWindowMode();
            return 0;
        case kMenuBarMinimiseId: return app ? app->MinimizeWindow() : zResult(kSuccess);
        case kMenuBarZoomOutId: return Send(MsgTo::kBackbone, kMsgZoomOut, this);
        case kMenuBarZoomInId: return Send(MsgTo::kBackbone, kMsgZoomIn, this);
        case kMenuBarZoomId: return BeginZoomEntry();
        // Told there, as from the keys.
        case kMenuBarUndoId: return (void)CPGXBackdrop::StepHistory(this, 1), 0;
        // The second argument gives the direction, 1 for undo and 0 for redo; the comma drops the
        // result, so both answer 0.
        case kMenuBarRedoId: return (void)CPGXBackdrop::StepHistory(this, 0), 0;
        default: return 0;
    }
}

// ---- the zoom entry ----

zResult CKV2MenuBar::BeginZoomEntry() {
    // A second opening would push the capture again, while EndZoomEntry pops it once.
    if (!zoomField || zoomEntryOpen_) return kSuccess;
    // Stands when the query fails, so the field then starts at 100.
    float zoom = 1.0f;
    (void)Query(MsgTo::kBackbone, kMsgSetZoom, this, &zoom);
    (void)zoomField->SetText(ZoomPercent(zoom), 1, 0);
    CPGXBackdrop* backdrop = MainBackdrop();
    ModalPaneOpened(backdrop);
    zoomEntryOpen_ = 1;
    (void)zoomField->SetVisible(1, 0);
    zoomField->BringToFront(0);
    (void)zoomField->SetVisible(1, 1);
    if (CBackdrop* capture = BackdropOf(zoomField)) (void)capture->PushCaptureModal(zoomField);
    zoomField->RequestFocus(1);
    (void)zoomField->SelectAll(1);
    return kSuccess;
}

zResult CKV2MenuBar::EndZoomEntry(int32_t apply) {
    if (!zoomEntryOpen_ || !zoomField) return kSuccess;
    // Cleared before anything else, because hiding the field or moving the focus may bring a
    // message to OnZoomFieldMessage, which calls back here; the check above then ends that call.
    zoomEntryOpen_ = 0;
    ModalPaneClosed(MainBackdrop());
    double value = 0.0;
    float zoom = 1.0f;
    // Text that is no number turns the entry into a cancel. Otherwise 250 becomes 2.5 and is held
    // between kMenuBarMinZoom and kMenuBarMaxZoom.
    if (!ParseNumber(zoomField->GetText(), &value)) {
        apply = 0;
    } else {
        zoom = std::clamp(static_cast<float>(value / 100.0), kMenuBarMinZoom, kMenuBarMaxZoom);
    }
    CBackdrop* backdrop = BackdropOf(zoomField);
    {
        CBackdropStateGuard guard(backdrop);
        if (backdrop) backdrop->PopCapture();
        (void)zoomField->SetVisible(0, 0);
        if (backdrop) backdrop->RequestFocus(1);
        // The zoom is sent between two bracket messages, 0 before and 1 after, once the capture
        // has been given back. The label is not written here; it follows through the kMsgSetZoom
        // case of OnMessage.
        if (apply) {
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
            (void)Send(MsgTo::kBackbone, kMsgSetZoom, this, &zoom);
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
        }
    }
    (void)rootWidget->InvalidateBounds(0);
    (void)rootWidget->Present();
    return kSuccess;
}

int32_t CKV2MenuBar::OnZoomFieldKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* bar = reinterpret_cast<CKV2MenuBar*>(data);
    if (key == kKeyEnter || key == kKeyTab) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        (void)bar->EndZoomEntry(1);
    } else if (key == kKeyEscape) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        (void)bar->EndZoomEntry(0);
    } else {
        // The callback stands in for the field's own handling: the digits are typed there.
        return widget->OnKeyDown(handled, key);
    }
    return 0;
}

int32_t CKV2MenuBar::OnZoomFieldMessage(uintptr_t data, CWidget* widget, uint32_t id, intptr_t, intptr_t) {
    auto* bar = reinterpret_cast<CKV2MenuBar*>(data);
    // These messages close the entry without applying it. After Return has applied the text,
    // zoomEntryOpen_ is already 0 and the call changes nothing.
    if (widget == bar->zoomField && (id == kCmdWidget0005 || id == kCmdWidget0006 || id == kCmdWidget0007))
        (void)bar->EndZoomEntry(0);
    return 0;
}

// ---- the handle ----

int32_t CKV2MenuBar::OnStripHandlePress(uintptr_t data, CWidget* handle, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(handle);
    reinterpret_cast<CKV2MenuBar*>(data)->TrackHandle(MouseInWindow());
    return 0;
}

void CKV2MenuBar::TrackHandle(const zCPoint& start) {
    if (!handle) return;
    SetPressedPosition();
    zCPoint anchor = start;
    bool dragging = false;
    // One press serves as click or drag. Within kPaneHandleSlack of the start it stays a click;
    // once past, the anchor moves to the pointer so the strip does not leap by the slack. If the
    // slack were 4 and the press began at 100, reaching 105 moves nothing and going on to 108
    // moves the strip by 3.
    const HeldPressEnd end = FollowHeldPress(handle, life_, [&] {
        const zCPoint p = MouseInWindow();
        if (!dragging) {
            if (p.x >= anchor.x - kPaneHandleSlack && p.x <= anchor.x + kPaneHandleSlack) return true;
            anchor = p;
            dragging = true;
            return true;
        }
        if (p.x == anchor.x) return true;
        const int32_t dx = p.x - anchor.x;
        const int32_t parentWidth = rootWidget->parent ? rootWidget->parent->GetWidth() : 0;
        int32_t x = rootWidget->bounds.left + dx;
        // Only the side moved towards is limited: from a left of 5, a step of -8 gives -3 and is
        // held at 0.
        if (dx < 0) x = std::max(x, 0);
        if (dx > 0) x = std::min(x, parentWidth - rootWidget->GetWidth());
        PlaceStripX(x, 1);
        anchor = p;
        return true;
    });
    // Left at once without touching a member, as the pane may have gone during the press.
    if (end == HeldPressEnd::kGone) return;
    if (dragging) {
        SetRestingPosition();
        return;
    }
    // No drag, so this was a click. The pointer is converted because the handle's bounds are in
    // its parent's coordinates. A release on the handle switches the placement, one away from it
    // only returns the strip to rest.
    zCPoint mouse = MouseInWindow();
    if (handle->parent) handle->parent->PointFromWindow(mouse);
    const zCRect& b = handle->bounds;
    const bool inside = mouse.x >= b.left - kPaneHandleSlack && mouse.x <= b.right + kPaneHandleSlack &&
                        mouse.y >= b.top - kPaneHandleSlack && mouse.y <= b.bottom + kPaneHandleSlack;
    if (inside) {
        (void)SetPlacement(placement == 1 ? 0 : 1, 1);
        return;
    }
    SetRestingPosition();
}

zResult CKV2MenuBar::OnWindowResized(const zCPoint& previousSize, int32_t redraw) {
    if (!rootWidget) return kSuccess;
    CWidget* parent = rootWidget->parent;
    const int32_t current = parent ? parent->GetWidth() : 0;
    // The strip's centre keeps its share of the width: centred at 500 in 1000 it has the ratio
    // 0.5, so in 800 the centre goes to 400 and a 250 wide strip starts at 275. Without a previous
    // width it is centred.
    const int32_t cx = (rootWidget->bounds.left + rootWidget->bounds.right) >> 1;
    const float ratio = previousSize.x != 0 ? static_cast<float>(cx) / static_cast<float>(previousSize.x) : 0.5f;
    const int32_t newCx = RoundHalfAway(static_cast<double>(ratio) * current);
    int32_t x = newCx - rootWidget->GetWidth() / 2;
    // The lower limit is applied last, so a strip wider than its parent starts at 0: at 250 in a
    // width of 200 the upper limit alone would give -50.
    x = std::max(std::min(x, current - rootWidget->GetWidth()), 0);
    PlaceStripX(x, redraw);
    return kSuccess;
}
