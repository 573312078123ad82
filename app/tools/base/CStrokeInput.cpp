/*
 * Drives one tool stroke from press to release and brackets it with the canvas's undo step and
 * active flag. A non-null tool_ marks the stroke as open; Press sets it, and Release or any
 * failing tool call clears it through Close.
 */
#include "app/tools/base/CStrokeInput.h"

#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/tools/base/CToolBase.h"

zResult CStrokeInput::Press(CToolBase* tool, const CStrokeSample& first) {
    if (!tool || IsOpen()) return kBadParameter;
    CLayer* layer = StrokeLayer(canvas_);
    if (!layer) return kBadParameter;
    if (zResult r = MakeStrokeTarget(canvas_, *layer, made_)) return r;
    return Press(tool, made_->target, first);
}

zResult CStrokeInput::Press(CToolBase* tool, CPaintTarget& target, const CStrokeSample& first) {
    if (!tool || IsOpen()) return kBadParameter;
    // The other overload passes made_'s own target, which must survive here; only a caller's
    // different target makes the old one disposable.
    if (made_ && &made_->target != &target) made_.reset();
    target_ = &target;
    tool_ = tool;
    canvas_.strokeActive = 1;
    if (tool->GetToolId() == kToolPencil) tool->SetOptionFlag(0);
    canvas_.BeginLayerUndo();
    canvas_.lastPressure = first.pressure;
    CStrokeSample sample = first;
    const zResult r = tool->BeginStroke(&canvas_, target_, sample);
    if (r != kSuccess) Close();
    return r;
}

zResult CStrokeInput::Drag(const CStrokeSample& sample) {
    if (!IsOpen()) return kBadParameter;
    canvas_.lastPressure = sample.pressure;
    CStrokeSample moved = sample;
    const zResult r = tool_->ContinueStroke(&canvas_, target_, moved, throttle);
    if (r != kSuccess) Close();
    return r;
}

zResult CStrokeInput::Release(const CStrokeSample& sample) {
    if (!IsOpen()) return kBadParameter;
    CStrokeSample release = sample;
    const zResult r = tool_->EndStroke(&canvas_, target_, release);
    Close();
    // Sent after Close, so the undo step has ended and strokeActive is 0 when the backbone hears
    // of it.
    if (r == kSuccess) Send(MsgTo::kBackbone, kMsgStrokeEnded, &canvas_, -1);
    return r;
}

void CStrokeInput::Close() {
    if (!IsOpen()) return;
    // Cleared first, so a further Close, such as the destructor's, does nothing.
    tool_ = nullptr;
    canvas_.EndUndo();
    canvas_.strokeActive = 0;
}
