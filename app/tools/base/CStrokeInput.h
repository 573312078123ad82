#pragma once
// One brush stroke of a press-and-drag on the canvas: the press begins the tool's stroke
// with the first pen sample, each sample while the button is held continues it, the
// release ends it. Around the tool it keeps the canvas's side of the stroke: the paint
// target, the stroke-active flag, the last pressure and one undo step. Its driver
// picks the tool, maps the pen's samples into canvas coordinates and runs the held
// loop (RunWhileHeld), giving the application its idle pass between samples.
//
//   CStrokeInput input(canvas);
//   zResult r = input.Press(tool, first);
//   if (r == kSuccess) r = RunWhileHeld(held, idle, stillThere, [&] { return input.Drag(Next()); });
//   if (r == kSuccess) r = input.Release(last);

#include <cstdint>
#include <memory>

#include "app/paint/stroke/CStrokeTarget.h"
#include "app/tools/base/CStrokeSample.h"
#include "framework/core/base/zResult.h"

class CCanvas;
class CToolBase;
struct CPaintTarget;

class CStrokeInput {
public:
    explicit CStrokeInput(CCanvas& canvas) : canvas_(canvas) {}
    // A stroke still open is closed without ending the tool's stroke.
    ~CStrokeInput() { Close(); }
    CStrokeInput(const CStrokeInput&) = delete;
    CStrokeInput& operator=(const CStrokeInput&) = delete;

    // Begins the tool's stroke on the canvas's stroke layer (StrokeLayer) through a
    // target made for it. 6 without a tool, with a stroke already open or without a
    // paint layer; MakeStrokeTarget's failure; else the tool's.
    [[nodiscard]] zResult Press(CToolBase* tool, const CStrokeSample& first);
    // The same through a target the caller made, which must outlive the stroke.
    [[nodiscard]] zResult Press(CToolBase* tool, CPaintTarget& target, const CStrokeSample& first);
    // Continues the stroke with a sample held down. 6 without an open stroke; else the
    // tool's result.
    [[nodiscard]] zResult Drag(const CStrokeSample& sample);
    // Ends the stroke with the release sample and tells the backbone a stroke ended.
    // 6 without an open stroke; else the tool's result.
    [[nodiscard]] zResult Release(const CStrokeSample& sample);

    // Non-zero from a successful press until the release or the first failure, which
    // closes the undo step and clears the canvas's stroke-active flag.
    int32_t IsOpen() const { return tool_ != nullptr; }
    // The target of the stroke begun last, or null before a press; its navigators live
    // until the next press or this object's end.
    CPaintTarget* Target() const { return target_; }

    // 1 lets the tool drop a sample that comes too soon after the one before, as the
    // pen's samples may; 0 forces every sample in.
    int32_t throttle = 1;

private:
    void Close();

    CCanvas& canvas_;
    CToolBase* tool_ = nullptr;  // of the open stroke
    CPaintTarget* target_ = nullptr;
    std::unique_ptr<CStrokeTarget> made_;
};
