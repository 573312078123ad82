/*
 * Fills the tool picker pane and keeps it in step with the backbone, which holds the current tool
 * and its size. Presses and releases reach OnMessage from the pane's controls and become requests
 * to the backbone; the pane's own look changes when the backbone's messages come back through the
 * same method. Setup has to run before that, since it finds the widgets, builds the buttons and
 * connects the proxy canvas to the preview through previewPort_. Size drags and held step buttons
 * run in nested loops that send sizes while the mouse button stays down.
 */
#include "app/panes/tools/CKV2ToolPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/base/CToolProperty.h"
#include "app/tools/canvas/CProxyCanvas.h"
#include "app/core/CoreMessages.h"
#include "framework/core/time/CTimeTrack.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/text/widgets/CTxWidget.h"

namespace {

// The tools of the buttons 100731-100742, in widget order.
constexpr uint32_t kPickerTools[kToolPickerButtonCount] = {
    kToolOilBrush, kToolPencil, kToolPaletteKnife, kToolAirbrush, kToolChalk, kToolGlitter,
    kToolPaintRoller, kToolPaintTube, kToolSampler, kToolInkPen, kToolCrayon, kToolEraser,
};

// Percent of a size, rounded half away from zero (in float, as sizes are kept).
int32_t RoundPercent(float size) { return static_cast<int32_t>(std::lround(size * 100.0f)); }

// The whole number a typed text holds, or false when it holds none.
bool ParseWholeNumber(const zCString& text, int64_t* value) {
    // Reads leading spaces, one optional sign and then digits, and ignores whatever follows the
    // digits. So "35%" gives 35, " -4" gives -4 and "12.7" gives 12.
    const std::string utf8 = text.ToUTF8();
    size_t at = 0;
    while (at < utf8.size() && utf8[at] == ' ') ++at;
    bool negative = false;
    if (at < utf8.size() && (utf8[at] == '-' || utf8[at] == '+')) negative = utf8[at++] == '-';
    const size_t digits = at;
    int64_t n = 0;
    while (at < utf8.size() && utf8[at] >= '0' && utf8[at] <= '9') {
        // The cap is applied after every digit, so n * 10 stays far inside 64 bits however many
        // digits are typed.
        n = std::min<int64_t>(n * 10 + (utf8[at] - '0'), 1'000'000'000);
        ++at;
    }
    // A lone sign, a blank text or one starting with a letter leaves the position at the first
    // digit's place: no number, and *value stays untouched.
    if (at == digits) return false;
    *value = negative ? -n : n;
    return true;
}

}  // namespace

uint32_t ToolOfPickerButton(int32_t index) {
    // 0 stands for an index outside the table.
    return index >= 0 && index < kToolPickerButtonCount ? kPickerTools[index] : 0;
}

int32_t PickerButtonOfTool(uint32_t toolId) {
    for (int32_t i = 0; i < kToolPickerButtonCount; ++i)
        if (kPickerTools[i] == toolId) return i;
    return -1;
}

static zCString Utf8Text(const std::string& text) {
    zCString made;
    made.AssignUTF8(text);
    return made;
}

zCString SizeReadoutText(float size) {
    // The floor affects the text alone: a size of 0 reads "1%" while the backbone still holds 0.
    const int32_t percent = std::max(RoundPercent(size), 1);
    return Utf8Text(std::to_string(percent) + "%");
}

// ---- the preview's port ----

CImage* CPreviewViewPort::OwnImage() {
    // Null when the preview widget is not an image widget, or before SetPreviewWidget has been
    // called.
    auto* image = dynamic_cast<CImWidget*>(preview_);
    return image ? image->GetImage() : nullptr;
}

int32_t CPreviewViewPort::DrawOwn(const zCRect& area, CImage* target, int32_t flag) {
    return preview_ ? preview_->Draw(area, target, flag) : zResult(kSuccess);
}

// ---- the pane ----

CKV2ToolPicker::CKV2ToolPicker() {
    rootResourceId = kToolPickerId;
    rootKind = kPaneKindWidget;
    handleId = kToolPickerHandleId;
    expandedPosition = zCFPoint(-3.0f, -3.0f);
    collapsedPosition = zCFPoint(-133.0f, -133.0f);
}

CKV2ToolPicker::~CKV2ToolPicker() {
    // The controls are deleted by hand because the arrays hold plain pointers. The canvas goes in
    // this body too, while previewPort_, the view it was given in Setup, still exists; members are
    // destroyed after the body.
    for (int32_t i = 0; i < buttons.size; ++i) delete buttons.data[i];
    for (int32_t i = 0; i < previewControls.size; ++i) delete previewControls.data[i];
    buttons.RemoveAll();
    previewControls.RemoveAll();
    delete previewCanvas;
    previewCanvas = nullptr;
}

// On null, *result tells Setup why: a missing widget or a failed allocation ends the set-up, while
// another code from Attach lets it go on without that button. The caller owns the returned button.
CKV2Control* CKV2ToolPicker::MakeButton(uint32_t widgetId, zResult* result) {
    CWidget* widget = rootWidget->FindById(widgetId);
    if (!widget) {
        *result = kResourceNotFound;
        return nullptr;
    }
    auto* button = new CKV2Button();
    if (!button) {
        *result = kCreateObjectError;
        return nullptr;
    }
    *result = button->Attach(widget, this, nullptr, -1);
    if (*result != kSuccess) {
        delete button;
        return nullptr;
    }
    return button;
}

zResult CKV2ToolPicker::Setup() {
    if (!rootWidget) return kResourceNotFound;
    zResult result = kSuccess;
    for (int32_t i = 0; i < kToolPickerButtonCount; ++i) {
        CKV2Control* button = MakeButton(kToolPickerFirstButtonId + static_cast<uint32_t>(i), &result);
        if (result == kResourceNotFound || result == kCreateObjectError) return result;
        // A button that cannot be attached is left out.
        if (button && buttons.Add(button) != kSuccess) {
            delete button;
            return kCreateObjectError;
        }
    }
    // The preview and the readout are required, unlike a single tool button that fails to attach.
    previewWidget = rootWidget->FindById(kToolPickerPreviewId);
    sizeReadout = dynamic_cast<CTxWidget*>(rootWidget->FindById(kToolPickerReadoutId));
    if (!previewWidget || !sizeReadout) return kResourceNotFound;
    // The proxy canvas draws the preview; it takes no input, so the preview's button,
    // attached after it, keeps the presses.
    delete previewCanvas;
    previewCanvas = new CProxyCanvas();
    if (!previewCanvas) return kCreateObjectError;
    // Init comes first, then the port learns its widget, and SetView hands over the port last,
    // when it can already answer for the preview.
    if (const zResult r = previewCanvas->Init()) return r;
    previewPort_.SetPreviewWidget(previewWidget, BackdropOf(rootWidget));
    if (const zResult r = previewCanvas->SetView(&previewPort_)) return r;
    CKV2Control* preview = MakeButton(kToolPickerPreviewId, &result);
    if (!preview) return result;
    if (previewControls.Add(preview) != kSuccess) {
        delete preview;
        return kCreateObjectError;
    }

    // The step buttons join the same array behind the tool buttons. They are found by id and not
    // by index, because a tool button left out above would shift them.
    for (uint32_t id : {kToolPickerStepUpId, kToolPickerStepDownId}) {
        CKV2Control* button = MakeButton(id, &result);
        if (result == kResourceNotFound || result == kCreateObjectError) return result;
        if (button && buttons.Add(button) != kSuccess) {
            delete button;
            return kCreateObjectError;
        }
    }
    return kSuccess;
}

CKV2Control* CKV2ToolPicker::ButtonWithId(int32_t id) {
    for (int32_t i = 0; i < buttons.size; ++i)
        if (buttons.data[i]->id == id) return buttons.data[i];
    return nullptr;
}

int32_t CKV2ToolPicker::SendSize(float size) { return Send(MsgTo::kBackbone, kMsgToolSize, this, &size); }

int32_t CKV2ToolPicker::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    auto* control = dynamic_cast<CKV2Control*>(sender);
    switch (id) {
        case kMsgControlPressed: {
            // A sender that is not a control gives null from the cast and is ignored.
            if (!control) return 0;
            // The preview's button is compared by pointer, as it lives in its own array. Tool
            // buttons match none of these cases on a press and act on release.
            if (previewControls.size > 0 && control == previewControls.data[0]) {
                (void)OnPreviewPressed();
                return 2;
            }
            if (control->id == static_cast<int32_t>(kToolPickerStepUpId)) {
                (void)StepSizeWhileHeld(control->widget, kSizeStep);
                return 2;
            }
            if (control->id == static_cast<int32_t>(kToolPickerStepDownId)) {
                (void)StepSizeWhileHeld(control->widget, -kSizeStep);
                return 2;
            }
            return 0;
        }
        case kMsgControlReleased: {
            if (!control) return 0;
            // Turns the widget id into a table index: 100733 gives 2, the palette knife. The step
            // buttons give 44 and 45 and fail the range test, so their release picks no tool.
            const int32_t index = control->id - static_cast<int32_t>(kToolPickerFirstButtonId);
            if (index < 0 || index >= kToolPickerButtonCount) return 0;
            // The new button is not lit here. That happens when kMsgToolChanged arrives, so a tool
            // picked elsewhere lights its button by the same path.
            return Send(MsgTo::kBackbone, kMsgToolChanged, this, static_cast<int32_t>(ToolOfPickerButton(index)));
        }
        case kMsgCursorQuery: {
            int32_t* answer = kMsgCursorQuery.Arg(param);
            if (answer && previewWidget && sender == previewWidget) *answer = kToolPickerPreviewCursor;
            return 0;
        }
        case kMsgTextPromptDone: {
            const zCString* text = kMsgTextPromptDone.Arg(param);
            int64_t n = 0;
            if (!text || !ParseWholeNumber(*text, &n)) return 0;
            // Clamped as an integer before the division, so "900" becomes 500 and is sent as 5.0,
            // and a negative number becomes 0. Typed sizes may thus pass 1.0, the upper limit of
            // the drag and the step buttons.
            n = std::clamp<int64_t>(n, 0, kTypedSizeMaxPercent);
            (void)SendSize(static_cast<float>(n) / 100.0f);
            return 0;
        }
        case kMsgToolSize: {
            const float* size = kMsgToolSize.Arg(param);
            // Reacts to a size being set; a query passing through with the same id has set at 0
            // and must not redraw.
            if (!set || !size) return 0;
            (void)RedrawPreview(1);
            (void)ShowSize(*size, 1);
            return 0;
        }
        case kMsgToolChanged: {
            // The canvas has to hear of the tool before RedrawPreview, or the stroke would be
            // drawn with the previous one. The redraws here hold back their output, and
            // SelectToolButton presents the whole pane once at the end.
            if (previewCanvas) (void)previewCanvas->HandleMessage(id, sender, param, set);
            (void)RedrawPreview(0);
            (void)UpdateSizeControls();
            (void)ShowSize(-1.0f, 0);
            (void)SelectToolButton(static_cast<uint32_t>(kMsgToolChanged.Arg(param)), 1);
            return 0;
        }
        case kMsgPressureCurveBias:
        case kMsgToolAuxiliaryValue:
        case kMsgToolPropertyStepped:
        case kMsgLighting:
            if (set) (void)RedrawPreview(1);
            return 0;
        default: return 0;
    }
}

zResult CKV2ToolPicker::RedrawPreview(int32_t present) {
    if (!previewCanvas || !previewWidget) return kResourceNotFound;
    const CBackdropStateGuard held(BackdropOf(previewWidget));
    const zResult result = previewCanvas->DrawToolPreview(present);
    if (result == kSuccess && present) (void)previewWidget->Present();
    return result;
}

zResult CKV2ToolPicker::ShowSize(float size, int32_t redraw) {
    // -1.0 is a marker and not a size, so the exact comparison is meant. The query then overwrites
    // it with the current tool's size.
    if (size == -1.0f) {
        if (const int32_t r = Query(MsgTo::kBackbone, kMsgToolSize, this, &size)) return r;
    }
    if (!sizeReadout) return kResourceNotFound;
    return sizeReadout->SetText(SizeReadoutText(size), 1, redraw);
}

zResult CKV2ToolPicker::UpdateSizeControls() {
    zCArray<CToolProperty> properties;
    (void)Query(MsgTo::kBackbone, kMsgToolPropertyList, this, &properties);
    // The list is fetched just for its length: a tool without properties hides the readout and
    // disables both step buttons.
    const int32_t enable = properties.size > 0 ? 1 : 0;
    properties.RemoveAll();
    if (sizeReadout) (void)sizeReadout->SetVisible(enable, 0);
    for (uint32_t stepId : {kToolPickerStepUpId, kToolPickerStepDownId})
        if (CKV2Control* step = ButtonWithId(static_cast<int32_t>(stepId))) (void)step->SetEnabled(enable, 0, 1);
    return kSuccess;
}

zResult CKV2ToolPicker::SelectToolButton(uint32_t toolId, int32_t redraw) {
    // For a tool without a button this is -1, which matches no index, so the loop clears all
    // highlights.
    const int32_t lit = PickerButtonOfTool(toolId);
    for (int32_t i = 0; i < buttons.size; ++i) {
        CKV2Control* button = buttons.data[i];
        // The step buttons are in this array as well; their indexes 44 and 45 lie beyond the tool
        // range, so they are never lit.
        const int32_t index = button->id - static_cast<int32_t>(kToolPickerFirstButtonId);
        if (index == lit)
            (void)button->SetHighlighted(1, redraw ? 0 : 1, 0);
        else
            (void)button->ClearHighlight();
    }
    if (redraw && rootWidget) (void)rootWidget->Present();
    return kSuccess;
}

zResult CKV2ToolPicker::OnPreviewPressed() {
    float start = 0.0f;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgToolSize, this, &start)) return r;
    CWidget* preview = previewWidget;
    if (!preview) return kResourceNotFound;
    // The pointer is read in the preview's own coordinates, afresh at each pass.
    const auto local = [preview] {
        zCPoint point = PaneMouseGlobal();
        preview->PointFromGlobal(point);
        return point;
    };
    zCPoint reference = local();
    zCPoint dragStart = reference;
    bool dragging = false;
    int32_t answer = 0;
    const HeldPressEnd end = FollowHeldPress(preview, life_, [&] {
        const zCPoint at = local();
        if (!dragging) {
            // With a slack of 2, movements of 1 or 2 pixels still count as a click and the third
            // pixel starts the drag. Vertical movement plays no part.
            if (std::abs(at.x - reference.x) <= kSizeDragSlack) return true;
            dragging = true;
            // Measuring restarts where the slack was left, so the size does not jump by the pixels
            // already travelled.
            dragStart = at;
            reference = at;
            return true;
        }
        if (at.x == reference.x) return true;
        // Computed from the size at the press, not from the last one sent, so nothing accumulates.
        // The integer division drops an odd pixel: 5 pixels right of dragStart is 2 steps, so 0.30
        // becomes 0.38, and 1 pixel changes nothing.
        const float size = std::clamp(start + static_cast<float>((at.x - dragStart.x) / 2) * kSizeDragStep, 0.0f, 1.0f);
        reference = at;
        answer = SendSize(size);
        return answer == 0;
    });
    // After kGone the pane may have been deleted, so no member may be touched from here.
    if (end == HeldPressEnd::kGone) return kSuccess;
    // A drag ends here with the last answer; what remains is a plain click.
    if (dragging || answer != 0) return answer;

    CPGXBackdrop* main = MainBackdrop();
    auto* prompt = PaneIn<CStringPrompt>(main);
    if (!prompt) return kResourceNotFound;
    zCPoint centre(preview->GetWidth() / 2, preview->GetHeight() / 2);
    preview->PointToWindow(centre);
    // The setup lives on this stack frame, so its address is valid only until Show returns. The
    // typed text is handled under kMsgTextPromptDone in OnMessage.
    const CStringPrompt::CStringPromptSetup setup(kToolSizePromptTitleId, centre,
                                                  Utf8Text(std::to_string(RoundPercent(start))), 1,
                                                  zCString());
    return prompt->Show(1, 1, reinterpret_cast<intptr_t>(&setup), 0, this);
}

zResult CKV2ToolPicker::StepSizeWhileHeld(CWidget* button, float direction) {
    float size = 0.0f;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgToolSize, this, &size)) return r;
    if (!button) return kResourceNotFound;
    // Serves as a timer: its value reaches 1 when the delay in duration has passed, which is what
    // the loop waits for.
    CTimeTrack repeat(0.0f, 1.0f, kSizeStepFirstDelay, 0.0f, CTimeTrack::kOnce, 0);
    // The delay before the next repeat; 0 repeats at every pass.
    float delay = kSizeStepFirstDelay;
    float interval = kSizeStepInterval;
    bool first = true;
    (void)FollowHeldPress(button, life_, [&] {
        // The first pass steps without waiting, so a short click changes the size by one percent,
        // and starts the clock for the first repeat.
        if (first) {
            first = false;
            size = std::clamp(size + direction, 0.0f, 1.0f);
            (void)SendSize(size);
            repeat.clock.Start();
            repeat.running = 1;
            return true;
        }
        if (delay > 0.0f && repeat.GetValue() < 1.0f) return true;
        size = std::clamp(size + direction, 0.0f, 1.0f);
        if (SendSize(size) != 0) return true;
        // 260 is a multiple of 20, so the interval lands exactly on 0 after 13 repeats and the
        // test keeps it from going below.
        if (interval >= kSizeStepSpeedUp) interval -= kSizeStepSpeedUp;
        delay = interval;
        // The track keeps a duration of at least 1 even when delay is 0; the delay test above then
        // skips the clock altogether.
        repeat.duration = std::max(interval, 1.0f);
        repeat.clock.Start();
        repeat.running = 1;
        return true;
    });
    return kSuccess;
}
