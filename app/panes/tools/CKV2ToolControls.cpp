/*
 * Builds a column of controls from the property list of the current tool and keeps both sides in
 * step. A tool change either keeps the controls, when the same tool still lists the same
 * properties, or rebuilds them: the old ones are retired, new ones are created and stacked, the
 * pane is fitted around them and its background is painted. A control's change goes out to the
 * backbone as a property value, and values set elsewhere come back through OnMessage to the
 * control with that id. Retired controls are held until no press is under way, because a rebuild
 * can start inside a control's own callback.
 */
#include "app/panes/tools/CKV2ToolControls.h"

#include <algorithm>
#include <cmath>

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/dials/CKV2RadialControl.h"
#include "app/panes/dials/CKV3RadSelectorControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2Checkbox.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/tools/RetiredControls.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

// Whether the widget is a push button's (its user value 0 holds its property's kind).
bool IsPushButton(CWidget* widget) {
    // Relies on CreatePropertyControl storing the property's kind in user value 0 of each widget
    // it makes.
    return widget && widget->GetUserValue(0) == static_cast<uint32_t>(ToolPropertyKind::kButton);
}

}  // namespace

CKV2ToolControls::CKV2ToolControls() {
    rootResourceId = kToolControlsId;
    rootKind = kPaneKindImage;
    handleId = kToolControlsHandleId;
    expandedPosition = zCFPoint(-6.0f, 0.0f);
    // This x is only a starting value; FitToControls computes it again from the width of the pane.
    collapsedPosition = zCFPoint(-29.0f, 0.0f);
}

CKV2ToolControls::~CKV2ToolControls() {
    DeleteControls(controls);
    // Controls still waiting are dropped at once, as no later heartbeat of this pane can do it.
    retired_.Drop();
}

zResult CKV2ToolControls::Setup() {
    topCap = CImage::FindOrCreateFromRes(kToolControlsTopCapId, nullptr, nullptr);
    bottomCap = CImage::FindOrCreateFromRes(kToolControlsBottomCapId, nullptr, nullptr);
    if (!topCap || !bottomCap) return kCreateObjectError;
    if (handle) {
        // The pane's own press in place of the base's: it also drags.
        handleBinding_.Release();
        controlsHandle_.Attach(handle);
        controlsHandle_.Bind<kCallbackLeftDown>(OnHandlePressed, reinterpret_cast<uintptr_t>(this));
    }
    rootBinding_.Bind<kCallbackHeartbeat>(OnControlsHeartbeat, reinterpret_cast<uintptr_t>(this));
    if (CWidget* parent = rootWidget->parent) {
        // Centres the pane vertically but never above the top: a parent of 800 and a pane of 300
        // give 250, while a parent of 200 gives -50, raised to 0.
        const int32_t top = std::max(parent->GetHeight() / 2 - rootWidget->GetHeight() / 2, 0);
        (void)rootWidget->SetY(top, 0);
    }
    return kSuccess;
}

int32_t CKV2ToolControls::OnControlsHeartbeat(uintptr_t data, CWidget* root) {
    auto* pane = reinterpret_cast<CKV2ToolControls*>(data);
    // No press holds the mouse: no callback of a retired control can still be running.
    CBackdrop* backdrop = BackdropOf(root);
    pane->retired_.DropWhenFree(backdrop);
    // The slide runs from this same heartbeat and would stop if this call were left out.
    return OnSlideHeartbeat(data, root);
}

int32_t CKV2ToolControls::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    // Null when the sender is not a control, so the cases that use it test it before the lookup.
    auto* control = dynamic_cast<CKV2Control*>(sender);
    const auto fromOwnControl = [&] {
        for (int32_t i = 0; i < controls.size; ++i)
            if (controls.data[i] == control) return true;
        return false;
    };
    switch (id) {
        case kMsgControlValueChanged: {
            const float* value = kMsgControlValueChanged.Arg(param);
            if (!control || !value || !fromOwnControl()) return 0;
            // A control's id is the string id of its property, set when it was attached, so no
            // separate table is needed.
            CToolPropertyValue change{static_cast<uint32_t>(control->id), *value};
            // The stepped message follows only a property change that went through; an error is
            // returned without it.
            if (const int32_t r = Send(MsgTo::kBackbone, kMsgToolProperty, this, &change)) return r;
            return Send(MsgTo::kBackbone, kMsgToolPropertyStepped, this);
        }
        case kMsgControlReleased: {
            if (!control || !fromOwnControl()) return 0;
            // The id is read before the reset is sent. If the reset comes back here as a set
            // message, Rebuild retires this very control, so nothing below uses it again.
            if (static_cast<uint32_t>(control->id) == kToolResetPropertyId)
                (void)Send(MsgTo::kBackbone, kMsgToolReset, this);
            (void)Send(MsgTo::kBackbone, kMsgToolPropertyStepped, this);
            return 0;
        }
        case kMsgToolProperty: {
            const CToolPropertyValue* change = kMsgToolProperty.Arg(param);
            // Skips the echo of the pane's own change, which the control already shows, and
            // queries, which come with set at 0.
            if (sender == this || !change || !set) return 0;
            SyncControl(change->stringId, change->value);
            return 0;
        }
        case kMsgToolChanged:
            // KeepControls runs only when the tool is the one already shown, and it also refreshes
            // the values. Another tool leads straight to a rebuild, even if its property ids
            // happen to match.
            if (set && (kMsgToolChanged.Arg(param) != shownTool_ || !KeepControls())) (void)Rebuild();
            if (set) shownTool_ = kMsgToolChanged.Arg(param);
            return 0;
        case kMsgToolReset:
            // Rebuilding asks for each value anew, so the controls show what the reset left.
            if (set) (void)Rebuild();
            return 0;
        default: return 0;
    }
}

// The loop does not stop at the first match: controls that share a property id all get the value.
// Each gets its own copy, as the message passes a pointer.
void CKV2ToolControls::SyncControl(uint32_t propertyId, float value) {
    for (int32_t i = 0; i < controls.size; ++i) {
        CKV2Control* control = controls.data[i];
        if (static_cast<uint32_t>(control->id) != propertyId) continue;
        float shown = value;
        (void)Send(*control, kMsgControlSetValue, this, &shown);
    }
}

// Compares the ids of the properties that can have a control, in order, with the controls in
// place. Controls A, B match a list of A, an unsupported kind, B; a list of B, A fails at its
// first entry. Only ids are compared, so a new range or kind under an old id goes unnoticed.
bool CKV2ToolControls::KeepControls() {
    zCArray<CToolProperty> properties;
    if (Query(MsgTo::kBackbone, kMsgToolPropertyList, this, &properties)) return false;
    int32_t shown = 0;
    for (int32_t i = 0; i < properties.size; ++i) {
        const CToolProperty& property = properties.data[i];
        const ToolPropertyKind kind = property.kind;
        if (kind != ToolPropertyKind::kValue && kind != ToolPropertyKind::kChoice &&
            kind != ToolPropertyKind::kCheckBox && kind != ToolPropertyKind::kButton)
            continue;
        if (shown >= controls.size || static_cast<uint32_t>(controls.data[shown]->id) != property.stringId) return false;
        ++shown;
    }
    // Catches controls left over after a shorter list. An empty match is refused too, so that
    // Rebuild decides whether the pane is visible.
    if (shown != controls.size || shown == 0) return false;
    for (int32_t i = 0; i < controls.size; ++i) {
        CToolPropertyValue current{static_cast<uint32_t>(controls.data[i]->id), 0.0f};
        // Push buttons carry no value to refresh.
        if (IsPushButton(controls.data[i]->widget)) continue;
        if (Query(MsgTo::kBackbone, kMsgToolProperty, this, &current) == 0) SyncControl(current.stringId, current.value);
    }
    return true;
}

// Hands the controls over for later deletion, since one of them may be the source of the running
// call. An error does not stop the loop: each control is passed on, the array is emptied and the
// first error is returned.
zResult CKV2ToolControls::RemoveControls() {
    zResult first = kSuccess;
    for (int32_t i = 0; i < controls.size; ++i) {
        const zResult r = retired_.Retire(controls.data[i]);
        if (first == kSuccess) first = r;
    }
    controls.RemoveAll();
    return first;
}

zResult CKV2ToolControls::Rebuild() {
    if (!rootWidget) return kResourceNotFound;
    // Errors here and in the query below are reported but do not end the rebuild; if the list
    // stays empty, the pane is hidden.
    if (const zResult r = RemoveControls()) ReportAppError(r, kToolControlsErrorId);
    zCArray<CToolProperty> properties;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgToolPropertyList, this, &properties))
        ReportAppError(r, kToolControlsErrorId);
    if (properties.size == 0) {
        (void)rootWidget->SetVisible(0, 0);
        return kSuccess;
    }
    CPGXBackdrop* main = MainBackdrop();
    // While the panes are hidden as a group this one must not appear alone, so the backdrop is
    // told to remember it instead.
    if (main && main->PanesHidden())
        (void)main->RememberHiddenPane(this);
    else
        (void)rootWidget->SetVisible(1, 0);

    int32_t y = kToolControlsTop;
    int32_t widest = 0;
    for (int32_t i = 0; i < properties.size; ++i) {
        CWidget* widget = CreatePropertyControl(properties.data[i]);
        if (!widget) continue;
        const bool button = properties.data[i].kind == ToolPropertyKind::kButton;
        if (button) y += kToolButtonDrop;
        (void)widget->SetY(y, 0);
        y += widget->GetHeight() + kToolControlsGap;
        // A button counts with kToolButtonNarrower added because the next loop takes it off again.
        // The width it gets there is thus at least the width it has now.
        widest = std::max(widest, widget->GetWidth() + (button ? kToolButtonNarrower : 0));
    }
    // Widths need a second pass, as the widest control is known only once all have been made.
    // Controls are widened here, not narrowed.
    for (int32_t i = 0; i < controls.size; ++i) {
        CKV2Control* control = controls.data[i];
        CWidget* widget = control->widget;
        if (!widget) continue;
        const bool push = IsPushButton(widget);
        const int32_t width = push ? widest - kToolButtonNarrower : widest;
        const bool grow = widget->GetWidth() < width;
        if (grow) (void)widget->SetWidth(width, 0);
        // A push button drew its face before it stood in the pane, at the width it had
        // then; its face is drawn again at the width it has here.
        if (grow || push) (void)control->Relayout(0);
    }
    properties.RemoveAll();
    // Fitting comes first because it sizes the image that PaintBackground fills.
    FitToControls();
    return PaintBackground();
}

// Returns null for a kind without a control and for any failure, and Rebuild then leaves no gap
// for it. On success the widget is a child of the root and the control is in the array, both under
// the property's string id.
CWidget* CKV2ToolControls::CreatePropertyControl(const CToolProperty& property) {
    const int32_t kind = static_cast<int32_t>(property.kind);
    const bool button = property.kind == ToolPropertyKind::kButton;
    uint32_t record = 0;
    switch (property.kind) {
        case ToolPropertyKind::kValue:
        case ToolPropertyKind::kChoice: record = kToolDialRecordId; break;
        case ToolPropertyKind::kCheckBox: record = kToolToggleRecordId; break;
        case ToolPropertyKind::kButton: record = kToolButtonRecordId; break;
        default: return nullptr;
    }
    // A push button draws its own face and so needs a widget with an image; the other kinds use a
    // plain one.
    CWidget* widget = button ? CImWidget::CreateFromRes(record, nullptr, nullptr)
                             : CWidget::CreateFromRes(record, nullptr, nullptr);
    if (!widget) return nullptr;
    CWidgetLayoutSpec* spec = widget->GetLayoutSpec();
    spec->x = button ? kToolButtonInset : kToolControlInset;
    spec->xRelative = 0;
    spec->xCentred = 0;
    // Positions count from the far edge, so the controls keep their distance to it when
    // FitToControls changes the width of the pane.
    spec->xFromFarEdge = 1;
    spec->xAnchoredFar = 1;
    if (button) {
        (void)widget->SetWidth(kToolButtonNarrower, 0);
        widget->resourceId = property.stringId;
    }
    (void)widget->SetUserValue(0, static_cast<uint32_t>(kind));

    CKV2Control* control = nullptr;
    switch (property.kind) {
        case ToolPropertyKind::kValue: control = new CKV2RadialControl(); break;
        case ToolPropertyKind::kCheckBox: control = new CKV2ToggleControl(); break;
        case ToolPropertyKind::kButton: control = new CKV2FreeButton(); break;
        // Only kChoice gets here, as the first switch has already turned away unsupported kinds.
        default: control = new CKV3RadSelectorControl(); break;
    }
    if (!control) {
        delete widget;
        return nullptr;
    }
    uint32_t labelId = property.stringId;
    // The argument of Attach depends on the kind: a choice gets the whole property, a dial or
    // check box its label id, a button nothing. The label id lives only for this call and the
    // property only until Rebuild ends, so neither pointer may be kept.
    void* arg = nullptr;
    if (property.kind == ToolPropertyKind::kChoice)
        arg = const_cast<CToolProperty*>(&property);
    else if (!button)
        arg = &labelId;
    // Until AddChild succeeds, the widget belongs to this method and is deleted by hand. After
    // that it belongs to the root, so the last failure removes it through DeleteChild.
    if (control->Attach(widget, this, arg, static_cast<int32_t>(property.stringId)) != kSuccess) {
        delete control;
        delete widget;
        return nullptr;
    }
    if (rootWidget->AddChild(widget, 0) != kSuccess) {
        delete control;
        delete widget;
        return nullptr;
    }
    if (controls.Add(control) != kSuccess) {
        (void)rootWidget->DeleteChild(widget, 0);
        delete control;
        return nullptr;
    }
    if (!button) {
        CToolPropertyValue current{property.stringId, 0.0f};
        // When the query fails, the control stays as Attach left it.
        if (Query(MsgTo::kBackbone, kMsgToolProperty, this, &current) == 0) {
            float value = current.value;
            (void)Send(*control, kMsgControlSetValue, this, &value);
        }
    }
    return widget;
}

// Gives 0 without a main backdrop, picker or root widget; callers then let the pane use the full
// height of the parent.
int32_t CKV2ToolControls::ToolPickerHeight() {
    CPGXBackdrop* main = MainBackdrop();
    CBackdropPane* picker = main ? main->Pane(CPaneKind::kToolPicker) : nullptr;
    CWidget* root = picker ? picker->GetRootWidget() : nullptr;
    return root ? root->GetHeight() : 0;
}

void CKV2ToolControls::FitToControls() {
    if (!rootWidget) return;
    int32_t width = kToolControlsMinWidth;
    int32_t height = kToolControlsMinHeight;
    // The last control with a widget is enough: the stack grows downward, so its bottom is the
    // lowest, and Rebuild has given the controls one common width. For a button the difference is
    // added back.
    for (int32_t i = controls.size - 1; i >= 0; --i) {
        CWidget* widget = controls.data[i]->widget;
        if (!widget) continue;
        height = widget->bounds.bottom + kToolControlsBottomRoom;
        width = widget->GetWidth() + kToolControlsRightRoom + (IsPushButton(widget) ? kToolButtonNarrower : 0);
        break;
    }
    (void)rootWidget->SetSize(std::max(width, kToolControlsMinWidth), std::max(height, kToolControlsMinHeight), 0);
    if (auto* face = dynamic_cast<CImWidget*>(rootWidget)) (void)face->SizeImageToWidget();
    // Puts the right edge of the collapsed pane kToolControlsCollapsedShows pixels inside the
    // window, whatever the new width is.
    collapsedPosition.x = static_cast<float>(-(rootWidget->GetWidth() - kToolControlsCollapsedShows));
    collapsedPosition.y = 0.0f;
    if (placement == 1) {
        // A collapsed pane has to follow its new width. The slide's step jumps along with the
        // widget, so the two agree on where the pane is.
        if (auto* track = dynamic_cast<CTimeStep*>(rootWidget->GetUserObject(0))) JumpStepTo(track, collapsedPosition.x);
        (void)rootWidget->SetX(static_cast<int32_t>(std::lround(collapsedPosition.x)), 0);
    }
    CWidget* parent = rootWidget->parent;
    if (!parent) return;
    const int32_t limit = parent->GetHeight() - ToolPickerHeight();
    // Keeps the pane above the tool picker: with a parent of 900 and a picker of 200 the limit is
    // 700, and a pane 300 high ending at 750 moves up to 400. Without enough room it stops at 0.
    if (rootWidget->bounds.bottom > limit) (void)rootWidget->SetY(std::max(limit - rootWidget->GetHeight(), 0), 0);
}

zResult CKV2ToolControls::PaintBackground() {
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    if (!face || !topCap || !bottomCap) return kResourceNotFound;
    CImage* image = face->GetImage();
    if (!image) return kResourceNotFound;
    if (image->IsCompressed() && image->Decompress() != kSuccess) return kCreateObjectError;
    const int32_t w = image->width;
    const int32_t h = image->height;
    {
        CImNav all(image, nullptr);
        if (!all.valid || !all.First()) return kCreateObjectError;
        // The image may still hold an earlier picture, so it is cleared before the pieces are
        // copied in.
        for (int32_t y = 0; y < h; ++y) std::fill_n(all.Row(y), w, CPixel{0});
    }
    const int32_t topW = topCap->width;
    const int32_t topH = topCap->height;
    const int32_t botW = bottomCap->width;
    const int32_t botH = bottomCap->height;
    // Both caps stand against the right edge, the top one in the first row and the bottom one
    // ending in the last.
    if (!CopyPanePixels(image, w - topW, 0, topCap, zCRect(0, 0, topW, topH))) return kCreateObjectError;
    if (!CopyPanePixels(image, w - botW, h - botH, bottomCap, zCRect(0, 0, botW, botH))) return kCreateObjectError;
    // The gap between the caps repeats the bottom cap's first row.
    for (int32_t y = topH; y < h - botH; ++y)
        if (!CopyPanePixels(image, w - botW, y, bottomCap, zCRect(0, 0, botW, 1))) return kCreateObjectError;
    // Left of the caps, their leftmost column is repeated.
    if (w > topW) {
        // One number serves as both count and source: with an image 120 wide and a cap of 100,
        // columns 0 to 19 take the pixel of column 20. This must come after the copies, which fill
        // that column.
        const int32_t column = w - topW;
        CImNav all(image, nullptr);
        if (!all.valid || !all.First()) return kCreateObjectError;
        for (int32_t y = 0; y < h; ++y) {
            CPixel* row = all.Row(y);
            std::fill_n(row, column, row[column]);
        }
    }
    (void)face->RefreshEffects(0);
    (void)face->InvalidateBounds(0);
    return kSuccess;
}

zResult CKV2ToolControls::OnWindowResized(const zCPoint& previousSize, int32_t redraw) {
    // Also guards the division below against a previous height of 0.
    if (!rootWidget || previousSize.y <= 0) return kSuccess;
    CWidget* parent = rootWidget->parent;
    if (!parent) return kSuccess;
    const int32_t height = rootWidget->GetHeight();
    // Keeps the pane's centre at the same share of the height: a centre at 400 of 800 is 0.5, so
    // in a parent of 1000 a pane 200 high gets its top at 400.
    const double fraction =
        static_cast<double>((rootWidget->bounds.top + rootWidget->bounds.bottom) / 2) / previousSize.y;
    int32_t top = static_cast<int32_t>(std::lround(fraction * parent->GetHeight())) - height / 2;
    top = std::min(top, parent->GetHeight() - ToolPickerHeight() - height);
    // The top edge is applied after the picker's limit and wins when there is no room for both.
    top = std::max(top, 0);
    return rootWidget->SetY(top, redraw);
}

int32_t CKV2ToolControls::OnHandlePressed(uintptr_t data, CWidget* handle, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(handle);
    auto* pane = reinterpret_cast<CKV2ToolControls*>(data);
    CWidget* root = pane->rootWidget;
    if (!root) return 0;
    // Measured once, before the press is followed, and used for the whole drag.
    const int32_t pickerHeight = ToolPickerHeight();
    return DragOrToggleHandle(pane, handle, pane->life_, false, kToolControlsDragSlack, [&](int32_t delta) {
        const int32_t parentHeight = root->parent ? root->parent->GetHeight() : 0;
        // The delta is added to the top the pane has now, so each call carries on from the one
        // before. The limits match those of OnWindowResized.
        int32_t top = root->bounds.top + delta;
        top = std::min(top, parentHeight - pickerHeight - root->GetHeight());
        top = std::max(top, 0);
        (void)root->SetY(top, 1);
    });
}
