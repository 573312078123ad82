/*
 * Lays out and runs the toolbox bar: three view tool buttons, a separator and three captioned
 * groups whose buttons rise under the mouse. Setup places the pieces from left to right, sets the
 * bar's width from their sum, centres it and then paints the background to that width. Released
 * buttons and chosen menu items arrive in OnMessage, which passes them on as messages or as calls
 * to the main backdrop. The lift relies on a time step and a resting top that Setup stores on the
 * group buttons and the heartbeat reads. Code that moves the bar sideways has to copy its new left
 * edge into both placement positions.
 */
#include "app/panes/toolbox/CKV3Toolbox.h"

#include <algorithm>
#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/base/CToolBase.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

// The view tools of the buttons 51726-51728.
constexpr uint32_t kViewTools[3] = {kToolMove, kToolZoom, kToolRotate};

zCString CaptionText(uint32_t id) {
    return PaneText(id, 0, u"%");
}

// Null for a missing button and for a user object of another type, which lets the heartbeat skip a
// button without a lift.
CTimeStep* LiftStep(CWidget* button) { return dynamic_cast<CTimeStep*>(button ? button->GetUserObject(0) : nullptr); }

}  // namespace

CKV3Toolbox::CKV3Toolbox() {
    rootResourceId = kToolboxId;
    rootKind = kPaneKindImage;
    handleId = kToolboxHandleId;
    // The x values here last until Setup has centred the bar and KeepPositionsAtLeft overwrites
    // them; the y values stay.
    expandedPosition = zCFPoint(0.0f, -3.0f);
    collapsedPosition = zCFPoint(0.0f, -48.0f);
    modal = 0;
}

// Both arrays hold plain pointers that this pane owns, so the objects are deleted before the
// arrays are emptied. The time steps are not freed here, because Setup hands them to the buttons
// as user objects.
CKV3Toolbox::~CKV3Toolbox() {
    for (int32_t i = 0; i < buttons.size; ++i) delete buttons.data[i];
    buttons.RemoveAll();
    for (int32_t i = 0; i < liftBindings_.size; ++i) delete liftBindings_.data[i];
    liftBindings_.RemoveAll();
}

bool CKV3Toolbox::AddButton(CWidget* widget) {
    if (!AttachControl<CKV2Button>(widget, this, buttons)) return false;
    return true;
}

// Builds the bar once its root widget exists. The running x is the left edge of the next piece,
// and pieces that are not found take up no room.
zResult CKV3Toolbox::Setup() {
    if (!rootWidget) return kResourceNotFound;
    if (handle) {
        // The bar's own press in place of the base's: it also drags sideways.
        handleBinding_.Release();
        toolboxHandle_.Attach(handle);
        toolboxHandle_.Bind<kCallbackLeftDown>(OnHandlePressed, reinterpret_cast<uintptr_t>(this));
    }
    const int32_t height = rootWidget->GetHeight();
    int32_t x = kToolboxGap;
    for (uint32_t i = 0; i < 3; ++i) {
        CWidget* frame = rootWidget->FindById(kToolboxFirstFrameId + i);
        CWidget* button = rootWidget->FindById(kToolboxFirstViewButtonId + i);
        if (frame) {
            // Frames stand on a common line, kToolboxButtonBottom above the bar's lower edge,
            // whatever their heights.
            const int32_t y = height - frame->GetHeight() - kToolboxButtonBottom;
            (void)frame->SetPosition(x, y, 0);
            // The button gets the same corner as its frame; without a frame it stays where the
            // layout put it and does not advance x.
            if (button) {
                (void)button->SetPosition(x, y, 0);
                (void)AddButton(button);
            }
            x += frame->GetWidth() + kToolboxGap;
        } else if (button) {
            (void)AddButton(button);
        }
    }
    if (CWidget* separator = rootWidget->FindById(kToolboxSeparatorId)) {
        (void)separator->SetX(x, 0);
        x += separator->GetWidth();
    }
    x += kToolboxGroupGap;
    const bool lowText = InterfaceLanguageId() == kLowTextLanguageId;
    // One id leads to the parts of a group: it names the box, it selects the caption's text, and
    // three more than it names the button.
    for (uint32_t group = kToolboxFirstGroupId; group < kToolboxFirstGroupId + 3; ++group) {
        CWidget* box = rootWidget->FindById(group);
        if (!box) continue;
        (void)box->SetX(x, 0);
        if (auto* caption = dynamic_cast<CTxWidget*>(box->FindById(kToolboxCaptionId))) {
            const zCString text = CaptionText(group);
            // A group without a usable text hides its caption and keeps its box's width.
            if (IsEmptyOrMissingText(text)) {
                (void)caption->SetVisible(0, 1);
            } else {
                // Size and position are adjusted before the text is set, so that the width read
                // afterwards belongs to the caption as it will be shown.
                if (lowText) {
                    (void)caption->SetPointSize(kToolboxLowCaptionSize, 0, 0);
                    (void)caption->SetY(caption->bounds.top + kToolboxLowCaptionY, 0);
                }
                (void)caption->SetText(text, 1, 1);
                // The box follows its caption plus some room but does not go below
                // kToolboxMinGroupWidth.
                const int32_t width = std::max(caption->GetWidth() + kToolboxCaptionRoom, kToolboxMinGroupWidth);
                if (width != box->GetWidth()) (void)box->SetWidth(width, 0);
            }
        }
        if (CWidget* button = box->FindById(group + 3)) {
            // The lift reads and writes the button's top, so its y is switched from the far edge
            // to the near one before the top is read.
            CWidgetLayoutSpec* spec = button->GetLayoutSpec();
            spec->yFromFarEdge = 0;
            spec->yAnchoredFar = 0;
            if (AddButton(button)) {
                const auto top = static_cast<float>(button->bounds.top);
                // Start and target are both the resting top, so the button stands still until the
                // heartbeat gives the step a new target.
                auto* step = new CTimeStep(top, top, kToolboxLiftInterval, 1.0f, 1);
                auto* binding = new CWidgetBinding();
                // The binding goes into the owning list before anything is hooked to the button.
                // If that fails, the button has not been changed and both new objects can simply
                // be deleted.
                if (step && binding && liftBindings_.Add(binding) == kSuccess) {
                    step->easing = kEaseBias;
                    step->easingParameter = 0.75f;
                    // The new step takes the slot before the old object is deleted, so the button
                    // does not hold a pointer to freed memory in between.
                    zCCmdTarget* previous = button->GetUserObject(0);
                    button->SetUserObject(0, step);
                    delete previous;
                    binding->Attach(button);
                    binding->Bind<kCallbackHeartbeat>(OnButtonHeartbeat, reinterpret_cast<uintptr_t>(this));
                    button->EnableEvents(kEventHeartbeat, 1);
                    (void)button->SetUserValue(0, static_cast<uint32_t>(button->bounds.top));
                } else {
                    delete step;
                    delete binding;
                }
            }
        }
        // Read after the caption may have widened the box, so the next group starts clear of it.
        x += box->GetWidth();
    }
    (void)rootWidget->SetWidth(x + kToolboxGap, 0);
    // Centring needs the final width set just above: a bar of 500 in a parent of 1200 starts at
    // 600 - 250 = 350.
    if (CWidget* parent = rootWidget->parent) {
        (void)rootWidget->SetX(parent->GetWidth() / 2 - rootWidget->GetWidth() / 2, 0);
        KeepPositionsAtLeft();
    }
    // Comes last because the background is painted into an image of the bar's final size.
    return PaintBackground();
}

// Gives both placements the bar's present left edge, so that collapsing and expanding change its
// height on the screen but not its x.
void CKV3Toolbox::KeepPositionsAtLeft() {
    const auto left = static_cast<float>(rootWidget->bounds.left);
    expandedPosition.x = left;
    collapsedPosition.x = left;
}

// Composes the bar's image from a left cap, a right cap and a middle piece repeated between them,
// with the pieces standing on the lower edge.
zResult CKV3Toolbox::PaintBackground() {
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    if (!face) return kResourceNotFound;
    CImage* left = CImage::FindOrCreateFromRes(kToolboxLeftCapId, nullptr, nullptr);
    CImage* right = CImage::FindOrCreateFromRes(kToolboxRightCapId, nullptr, nullptr);
    CImage* middle = CImage::FindOrCreateFromRes(kToolboxMiddleId, nullptr, nullptr);
    if (!left || !right || !middle) return kResourceNotFound;
    if (const zResult r = face->SizeImageToWidget()) return r;
    CImage* image = face->GetImage();
    if (!image) return kCreateObjectError;
    // Pixels are written directly below, which needs the image uncompressed.
    if (image->IsCompressed() && image->Decompress() != kSuccess) return kCreateObjectError;
    const int32_t w = image->width;
    const int32_t h = image->height;
    {
        // Clears the whole image first, because pieces lower than the bar leave the rows above
        // them untouched. The block ends the navigator before the copying starts.
        CImNav all(image, nullptr);
        if (!all.valid || !all.First()) return kCreateObjectError;
        for (int32_t y = 0; y < h; ++y) std::fill_n(all.Row(y), w, CPixel{0});
    }
    if (!CopyPanePixels(image, 0, h - left->height, left, zCRect(0, 0, left->width, left->height)))
        return kCreateObjectError;
    if (!CopyPanePixels(image, w - right->width, h - right->height, right,
                        zCRect(0, 0, right->width, right->height)))
        return kCreateObjectError;
    // A middle piece of width 0 would keep the loop below from advancing.
    if (middle->width > 0) {
        for (int32_t x = left->width; x < w - right->width; x += middle->width) {
            // The last piece is cut to fit. With a width of 500, caps of 20 and a middle of 100,
            // pieces start at 20, 120, 220, 320 and 420, and the last one is 60 wide.
            const int32_t piece = std::min(middle->width, w - right->width - x);
            if (!CopyPanePixels(image, x, h - middle->height, middle, zCRect(0, 0, piece, middle->height)))
                return kCreateObjectError;
        }
    }
    (void)face->RefreshEffects(0);
    (void)face->InvalidateBounds(0);
    return kSuccess;
}

int32_t CKV3Toolbox::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    switch (id) {
        case kMsgControlReleased.id: {
            auto* control = dynamic_cast<CKV2Control*>(sender);
            if (!control || !control->widget) return 0;
            const uint32_t widgetId = control->widget->resourceId;
            // The released button is not lit here. It only announces the tool; the highlight
            // changes when kMsgToolChanged arrives with set, in the case further down.
            if (widgetId >= kToolboxFirstViewButtonId && widgetId < kToolboxFirstViewButtonId + 3)
                return Send(MsgTo::kBackbone, kMsgToolChanged, this,
                            static_cast<int32_t>(kViewTools[widgetId - kToolboxFirstViewButtonId]));
            CPGXBackdrop* main = MainBackdrop();
            if (!main) return 0;
            if (widgetId == kToolboxStencilButtonId) {
                (void)main->ToggleStencilPicker();
            } else if (widgetId == kToolboxTracingButtonId) {
                // Stays null when nobody answers the query. Without a tracing image the button
                // goes straight to choosing one; with an image it opens the menu.
                CImage* tracing = nullptr;
                (void)Query(MsgTo::kBackbone, kMsgTracingImage, this, &tracing);
                if (!tracing)
                    (void)main->ChooseTracingImage();
                else
                    (void)ShowTracingMenu(control->widget);
            } else if (widgetId == kToolboxReferenceButtonId) {
                (void)main->OpenReferenceImage(nullptr);
            }
            return 0;
        }
        case kMsgPopupItemChosen.id: {
            auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
            // Choices from other menus are ignored, so their item ids cannot be mistaken for
            // tracing items.
            if (!menu || menu->descriptionId != kToolboxTracingMenuId) return 0;
            return OnTracingItem(static_cast<uint32_t>(param));
        }
        case kMsgToolChanged.id:
            if (set) (void)SelectToolButton(static_cast<uint32_t>(kMsgToolChanged.Arg(param)), 1);
            return 0;
        default: return 0;
    }
}

// Lights the view button of the given tool and clears the highlight of the other buttons,
// including those of the groups.
zResult CKV3Toolbox::SelectToolButton(uint32_t toolId, int32_t redraw) {
    // Remains 0 for a tool that has no view button, and then no button is lit. The test against 0
    // in the loop keeps a widget whose id is 0 from matching.
    uint32_t lit = 0;
    for (uint32_t i = 0; i < 3; ++i)
        if (kViewTools[i] == toolId) lit = kToolboxFirstViewButtonId + i;
    for (int32_t i = 0; i < buttons.size; ++i) {
        CKV2Control* button = buttons.data[i];
        if (button->widget && button->widget->resourceId == lit && lit != 0)
            (void)button->SetHighlighted(1, redraw ? 0 : 1, 0);
        else
            (void)button->ClearHighlight();
    }
    if (redraw && rootWidget) (void)rootWidget->Present();
    return kSuccess;
}

zResult CKV3Toolbox::ShowTracingMenu(CWidget* button) {
    if (!button) return kBadParameter;
    // The menu is placed at the button's centre, converted to window coordinates.
    zCPoint at(button->GetWidth() / 2, button->GetHeight() / 2);
    button->PointToWindow(at);
    zCArray<int32_t> disabled;
    zCArray<int32_t> checked;
    CImage* tracing = nullptr;
    (void)Query(MsgTo::kBackbone, kMsgTracingImage, this, &tracing);
    // Without an image the five items that need one are greyed, while the item for choosing an
    // image stays available.
    if (!tracing)
        for (uint32_t item :
             {kTracingClearItem, kTracingShowItem, kTracingColourPickItem, kTracingControlsItem, kTracingToLayerItem})
            (void)disabled.Add(static_cast<int32_t>(item));
    // Both flags start at 0, so a query that gets no answer leaves the item without a tick.
    int32_t flag = 0;
    (void)Query(MsgTo::kBackbone, kMsgTracingColourPick, this, &flag);
    int32_t shown = 0;
    (void)Query(MsgTo::kBackbone, kMsgShowTracingImage, this, &shown);
    // A greyed item carries no tick, and colours come from the tracing image only while
    // it is shown.
    if (tracing && shown) (void)checked.Add(static_cast<int32_t>(kTracingShowItem));
    if (tracing && shown && flag) (void)checked.Add(static_cast<int32_t>(kTracingColourPickItem));
    auto* popups = MainPopupManager();
    if (!popups) return kResourceNotFound;
    return popups->ShowPopup(this, kToolboxTracingMenuId, 0, at, 2, disabled.data, disabled.size, checked.data,
                             checked.size);
}

// Carries out one item of the tracing menu. An answer of 0 is returned as 2, so the result is
// nonzero whichever item was chosen.
int32_t CKV3Toolbox::OnTracingItem(uint32_t item) {
    CPGXBackdrop* main = MainBackdrop();
    int32_t answer = 0;
    switch (item) {
        case kTracingChooseItem:
            if (main) (void)main->ChooseTracingImage();
            break;
        case kTracingClearItem: answer = Send(MsgTo::kBackbone, kMsgClearTracingImage, this); break;
        case kTracingShowItem: answer = Send(MsgTo::kBackbone, kMsgShowTracingImage, this, 2); break;
        case kTracingColourPickItem: {
            int32_t flag = 0;
            // A query with a nonzero result ends here, before the toggle, so the setting is not
            // changed on the strength of an unknown value.
            if (const int32_t r = Query(MsgTo::kBackbone, kMsgTracingColourPick, this, &flag)) return r;
            flag = flag ? 0 : 1;
            answer = Send(MsgTo::kBackbone, kMsgTracingColourPick, this, &flag);
            break;
        }
        case kTracingControlsItem: {
            CBackdropPane* controls = main ? main->Pane(CPaneKind::kTraceControls) : nullptr;
            // A missing pane is treated like one that fails to show: both end in the error report
            // below.
            const zResult r = controls ? controls->Show(1, 1, 0, 0, nullptr) : kResourceNotFound;
            if (r != kSuccess) ReportAppError(r, kTracingControlsErrorId);
            break;
        }
        case kTracingToLayerItem: answer = Send(MsgTo::kBackbone, kMsgTracingToLayer, this); break;
        default: break;
    }
    return answer != 0 ? answer : 2;
}

// Runs on a group button's heartbeat and moves it towards its raised or resting place. With a
// resting top of 40, the target is 40 while the mouse is elsewhere and 40 - kToolboxLift while it
// is over the button.
int32_t CKV3Toolbox::OnButtonHeartbeat(uintptr_t, CWidget* button) {
    CTimeStep* step = LiftStep(button);
    if (!step) return 0;
    const auto resting = static_cast<int32_t>(button->GetUserValue(0));
    CBackdrop* backdrop = BackdropOf(button);
    const bool over = backdrop && backdrop->GetRolloverWidget() == button;
    const auto target = static_cast<float>(over ? resting - kToolboxLift : resting);
    // The step gets a new target only when the mouse enters or leaves; doing so at each beat would
    // keep restarting the motion.
    if (step->target != target) RetargetStep(step, target);
    const float now = step->running ? step->StepValue() : step->current;
    const auto top = static_cast<int32_t>(std::lround(now));
    // The step moves in fractions, so the widget is touched only when the rounded top differs from
    // the present one.
    if (top != button->bounds.top) (void)button->SetY(top, 1);
    return 0;
}

// A neighbour that does not exist counts as 0 wide, so the bar's limits then fall back to the
// window's edge.
int32_t CKV3Toolbox::NeighbourWidth(int32_t kind) {
    CPGXBackdrop* main = MainBackdrop();
    CBackdropPane* pane = main ? main->Pane(static_cast<CPaneKind>(kind)) : nullptr;
    CWidget* root = pane ? pane->GetRootWidget() : nullptr;
    return root ? root->GetWidth() : 0;
}

int32_t CKV3Toolbox::OnHandlePressed(uintptr_t data, CWidget* handle, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(handle);
    auto* pane = reinterpret_cast<CKV3Toolbox*>(data);
    CWidget* root = pane->rootWidget;
    if (!root || !root->parent) return 0;
    // A drag may push the bar kToolboxOverlap over either neighbour. In a window of 1200 with
    // neighbours of 200 and 250 and a bar of 500, the left edge can go from 200 - kToolboxOverlap
    // to 450 + kToolboxOverlap.
    const int32_t lowest = NeighbourWidth(static_cast<int32_t>(CPaneKind::kToolPicker)) - kToolboxOverlap;
    const int32_t highest = root->parent->GetWidth() - NeighbourWidth(static_cast<int32_t>(CPaneKind::kColourPicker)) -
                            root->GetWidth() + kToolboxOverlap;
    return DragOrToggleHandle(pane, handle, pane->life_, true, kToolboxDragSlack, [&](int32_t delta) {
        // The lower limit is applied last, so it decides when the bar does not fit between its
        // neighbours.
        const int32_t left = std::max(std::min(root->bounds.left + delta, highest), lowest);
        if (left != root->bounds.left) (void)root->SetX(left, 1);
        pane->KeepPositionsAtLeft();
    });
}

// Keeps the bar's centre at the same fraction of the window's width. From 300 to 700 in a window
// of 1000 the fraction is 0.5; at 1400 the centre goes to 700 and the left edge to 500.
zResult CKV3Toolbox::OnWindowResized(const zCPoint& previousSize, int32_t redraw) {
    if (!rootWidget || !rootWidget->parent || previousSize.x <= 0) return kSuccess;
    const int32_t width = rootWidget->parent->GetWidth();
    const int32_t own = rootWidget->GetWidth();
    const double fraction =
        static_cast<double>((rootWidget->bounds.left + rootWidget->bounds.right) / 2) / previousSize.x;
    int32_t left = static_cast<int32_t>(std::lround(fraction * width)) - own / 2;
    // No overlap is allowed here, unlike in a drag, so a bar that had been pushed over a neighbour
    // is moved clear of it if there is room. If there is not, the tool picker's side wins.
    left = std::min(left, width - NeighbourWidth(static_cast<int32_t>(CPaneKind::kColourPicker)) - own);
    left = std::max(left, NeighbourWidth(static_cast<int32_t>(CPaneKind::kToolPicker)));
    const zResult r = rootWidget->SetX(left, redraw);
    // Has to follow SetX, since it reads the left edge from the widget.
    KeepPositionsAtLeft();
    return r;
}
