/*
 * Turns presses, moves and wheel turns on the canvas into strokes, view changes, layer transforms
 * and colour picks. A left press is handled modally: OnLeftMouseDown picks the gesture and stays
 * in its loop until the button rises, running the application's idle work between passes. Strokes
 * read pen samples in window coordinates, map them to canvas cells and feed them to a
 * CStrokeInput; the move, rotate and zoom tools share RunTransformDrag and act on the layer under
 * transform, or on the view when there is none. The flags pointerInteraction, viewDrag and
 * strokeActive keep gestures from starting inside each other, and lastPressure carries a stroke's
 * pressure to its release.
 */
#include "app/tools/canvas/CToolCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/paint/canvas/CCanvasHost.h"
#include "app/paint/cell/CPaintCell.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerServices.h"
#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/stroke/CStrokeTarget.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CStrokeInput.h"
#include "app/tools/base/CStrokeSample.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/base/ToolHost.h"
#include "app/tools/view/CViewTools.h"
#include "framework/core/app/RunWhileHeld.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/core/math/zMath.h"
#include "framework/core/time/CTimer.h"
#include "framework/host/trace.h"
#include "framework/imaging/image/CImage.h"

namespace {

constexpr int32_t kSpaceKey = 143;
constexpr int32_t kShiftKey = 129;
constexpr int32_t kOptionKey = 131;
constexpr int32_t kPressCursor = 34;
constexpr int32_t kAlternativePressCursor = 41;
constexpr double kTwoPi = 6.28318530717958647692;
// A right press that moves no farther is a click.
constexpr int32_t kClickSlop = 3;
// The pen's way still to go at the release is walked in steps of at most this many
// window pixels, and in no more steps than this.
constexpr float kCatchUpStep = 8.0f;
// Together with the step length this covers 2048 window pixels; a longer way is still walked to
// its end, in longer steps.
constexpr int32_t kCatchUpSteps = 256;
// The stroke machinery's own clocks: a sample is taken again once its input timer has
// run this long, a continuous tool steps to a sample once its step timer has, and a
// pass that dabbed this long leaves the rest to the next.
constexpr int64_t kSampleIntervalMs = 18;
constexpr int64_t kStepIntervalMs = 4;
constexpr uint64_t kDabSliceMs = 31;
// The heartbeat's pace, which a wait for the pen never outlasts.
constexpr int64_t kHeartbeatMs = 10;

// Callers compare the result with the current zoom, so pushing further against a limit sends no
// zoom message.
float ClampGestureZoom(float z) {
    if (z <= CCanvas::kMinZoom) return CCanvas::kMinZoom;
    if (z >= CCanvas::kMaxZoom) return CCanvas::kMaxZoom;
    return z;
}

// The angle is in radians from -pi to pi. Window y grows downwards, so it grows clockwise on the
// screen. Where it wraps it jumps by one full turn, which as a rotation is the same position.
double Angle(const zCPoint& p, const zCFPoint& pivot) {
    return std::atan2(static_cast<double>(p.y) - pivot.y, static_cast<double>(p.x) - pivot.x);
}

// The view delta turned against the view's rotation and unzoomed.
zCFPoint Unturned(const zCFPoint& delta, float rotation, float zoom) {
    // For distances, not points: scroll and origin play no part. Rotation is counted in turns,
    // hence the factor of two pi. In an unrotated view at zoom 2, a delta of (100, 0) becomes (50,
    // 0).
    zCFPoint d = delta;
    d.Rotate(static_cast<float>(-kTwoPi) * rotation);
    d.x /= zoom;
    d.y /= zoom;
    return d;
}

bool InsidePainting(const zCFPoint& c, int32_t width, int32_t height) {
    // The far limits stop one short of the size, so the cell to the right and the one below still
    // exist: with a width of 100, x = 98.9 is inside and 99 is not.
    return !(c.x < 0 || c.y < 0 || c.x >= static_cast<float>(width - 1) || c.y >= static_cast<float>(height - 1));
}

// How long the stroke loop may wait for the pen's next move before the stroke has
// something due without one: the same sample taken again, a step to a sample, or dabs
// left over from a pass cut short. Until then a pass without a move would do nothing.
int32_t StrokeIdleMs(CToolBase& tool, uint64_t passMs) {
    // A pass that used up its slice may have left dabs over, so the next one starts without a
    // wait.
    if (passMs >= kDabSliceMs) return 0;
    // With 5 ms on the input timer 13 ms remain, which the heartbeat cuts to 10; a continuous tool
    // whose step timer shows 1 ms waits just 3. The subtraction is signed so that an overdue timer
    // goes negative and is clamped to 0 instead of wrapping.
    int64_t due = kSampleIntervalMs - static_cast<int64_t>(tool.inputTimer.ElapsedMs());
    if (tool.IsContinuous() == 1)
        due = std::min(due, kStepIntervalMs - static_cast<int64_t>(tool.stepTimer.ElapsedMs()));
    return static_cast<int32_t>(std::clamp<int64_t>(due, 0, kHeartbeatMs));
}

}  // namespace

// The bias is the result for m = 0.5: a bias of 0.25 turns 0.5 into 0.25, while 0 and 1 stay where
// they are. At 0.5 the curve is a straight line.
float CToolCanvas::BiasedPressure(float bias, float m) {
    // A bias of 0 would divide by zero; the smallest positive bias stands for it.
    if (!(bias > 0.0f)) bias = 1e-6f;
    return m / ((1.0f / bias - 2.0f) * (1.0f - m) + 1.0f);
}

// Each law is two straight pieces that meet at t = 0.5: at 0.75 for the oil brush, 0.975 for the
// pencil and 1.0 for the rest. The rest climb steeply after that and reach the cap of 1.224 near t
// = 0.54. Whether the sample is the first matters for them alone, and below 0.5: at t = 0 it gives
// 0.05 instead of 0.02.
float CToolCanvas::MousePressureLaw(int32_t toolId, float t, bool firstSample) {
    if (toolId == kToolOilBrush) return t < 0.5f ? 1.4f * t + 0.05f : std::min(1.0f, (2 * t - 1) * 0.25f + 0.75f);
    if (toolId == kToolPencil) return t < 0.5f ? 1.8f * t + 0.075f : std::min(1.224f, (2 * t - 1) * 0.274f + 0.975f);
    if (t >= 0.5f) return std::min(1.224f, (2 * t - 1) * 2.74f + 1.0f);
    return firstSample ? 1.9f * t + 0.05f : 1.96f * t + 0.02f;
}

void CToolCanvas::NameView(intptr_t* handled) {
    // The caller learns which view took the event by the view's address; a caller that does not
    // ask may pass null.
    if (handled) *handled = reinterpret_cast<intptr_t>(viewPort);
}

void CToolCanvas::ReadSample(CToolHost& host, CStrokeSample& sample, SampleUse use, int32_t toolId, bool map) {
    sample = CStrokeSample();
    // A pen's samples come in window coordinates, the mouse's as a screen point: the
    // view's screen-to-window offset brings the mouse's to the window too, so both reach
    // ViewToCanvas as the same point wherever the window and the view lie.
    const int32_t mouse = host.GetPressureSample(sample);
    // Taking off the view's rotation gives the pen's direction relative to the turned canvas.
    sample.azimuth -= rotation;
    if (mouse) {
        if (viewPort) {
            const zCPoint offset = viewPort->ScreenToWindowOffset();
            sample.x += static_cast<float>(offset.x);
            sample.y += static_cast<float>(offset.y);
        }
        const float t = BiasedPressure(host.GetPressureBias(), host.GetMousePressure());
        // A mouse has no pressure of its own, so its use decides: a law during the stroke, the
        // stroke's last pressure at the release so that the end does not jump, and 0 while merely
        // hovering.
        switch (use) {
            case SampleUse::kFirst: sample.pressure = MousePressureLaw(toolId, t, true); break;
            case SampleUse::kLoop: sample.pressure = MousePressureLaw(toolId, t, false); break;
            case SampleUse::kRelease: sample.pressure = lastPressure; break;
            case SampleUse::kTracking: sample.pressure = 0; break;
        }
    } else if (use == SampleUse::kRelease && toolId == kToolPencil) {
        // A pencil's release also keeps the last pressure of the stroke, in place of what the pen
        // reports as it leaves the tablet.
        sample.pressure = lastPressure;
    }
    // The stroke loop asks for the unmapped point, because it passes window coordinates to the
    // root and measures the catch-up distance in window pixels.
    if (map) {
        zCFPoint p(sample.x, sample.y);
        ViewToCanvas(p);
        sample.x = p.x;
        sample.y = p.y;
    }
}

// Gives the place the tool has really painted up to, which can trail the pen, in the coordinates
// unmapped samples use.
zCFPoint CToolCanvas::StrokeReachInWindow(const CToolBase& tool) const {
    zCFPoint p = tool.lastSample.Position();
    CanvasToView(p);
    if (viewPort) {
        // CanvasToView answers relative to the view, so the view's origin in the window is added
        // before the point can be compared with a pen sample.
        const zCPoint origin = viewPort->WindowOrigin();
        p.x += static_cast<float>(origin.x);
        p.y += static_cast<float>(origin.y);
    }
    return p;
}

// Runs the whole gesture before it returns. The order of the checks sets the priority: a running
// overlay swallows the press, then the space key, then the option key, then the view and sampler
// tools, and only then a stroke.
int32_t CToolCanvas::OnLeftMouseDown(intptr_t* handled, zCPoint* point) {
    lastPressure = 0;
    NameView(handled);
    CToolHost* host = GetToolHost();
    if (!host) return kSuccess;
    if (host->IsOverlayRunning()) {
        host->StopOverlay();
        return kSuccess;
    }
    host->SetStockCursor(host->CursorFlag() ? kAlternativePressCursor : kPressCursor);
    // Cleared while the press runs, so the canvas's own right press cannot start a
    // second gesture inside it; 1 again on every way out.
    zCValueRestore<int32_t> interaction(&pointerInteraction, 0, 1);
    if (host->IsKeyDown(kSpaceKey)) {
        // OnRightMouseDown refuses to start while pointerInteraction is 0, so the flag has to be
        // back at 1 before the press is handed over.
        interaction.Restore();
        return OnRightMouseDown(handled, point);
    }
    if (host->IsKeyDown(kOptionKey)) return SampleColour();

    CToolBase* tool = currentTool;
    if (tool) {
        switch (tool->GetToolId()) {
            case kToolMove: return DragMoveTool(tool);
            case kToolRotate: return DragRotateTool(tool);
            case kToolZoom: return DragZoomTool(tool);
            case kToolSampler: return SampleColour();
            default: break;
        }
        // The eraser end swaps the tool for this press alone; currentTool is untouched. It comes
        // after the switch, so the move, rotate, zoom and sampler tools still act when the pen is
        // turned over.
        if (host->IsEraserEnd() && eraserTool) tool = eraserTool;
        // For a mouse the tool's pressure setting stands in for the pen. It must be stored before
        // the first ReadSample, which fetches it back from the host.
        const float pressure = tool->GetPressure();
        host->SetMousePressure(pressure <= 0.0f ? 0.0f : (pressure >= 1.0f ? 1.0f : pressure));
    }

    if (layerManager.CountAll() == 0) return kOutOfMemory;
    if (!layerManager.GetLayer(layerManager.currentIndex)) return kSuccess;
    CLayer* layer = StrokeLayer(*this);
    if (!layer) {
        host->ReportError(kBadParameter, kNoPaintLayerStringId);
        return kSuccess;
    }
    // A hidden layer is never painted on: the root is told, and its answer becomes the result of
    // the press.
    if (!layer->GetEffectiveVisibility()) return Send(MsgTo::kRoot, kMsgHiddenLayer, this);

    CPaintCellMap* map = layer->GetCells();
    // The display image and the cell map must both have exactly the canvas's size, since a stroke
    // addresses them with the same coordinates. If anything is absent or differs, the press does
    // nothing.
    if (!layerManager.scratchLayer || !displayImage || !displayImage->pixels || !map || !map->sized ||
        displayImage->width != width || displayImage->height != height || map->Width() != width ||
        map->Height() != height)
        return kSuccess;

    // Declared before the stroke input that is given its target, so it is destroyed after it.
    std::unique_ptr<CStrokeTarget> made;
    if (zResult r = MakeStrokeTarget(*this, *layer, made)) return r;

    // Always 0: it only picks up a colour when the tracing image shows one there.
    (void)PickTracingColour(point ? *point : zCPoint(0, 0));

    host->SetTrackingPress(1);
    const int32_t toolId = tool ? tool->GetToolId() : 0;
    CStrokeSample first;
    ReadSample(*host, first, SampleUse::kFirst, toolId, true);
    // The check comes this late so that a press without a tool can still pick up a tracing colour.
    if (!tool) return kSuccess;

    // Any non-zero answer vetoes the stroke and is handed back to the caller.
    if (int32_t refused = Send(MsgTo::kRoot, kMsgStrokeStarting, this)) return refused;
    if (host::PenTraceOn()) {
        // Where cell (0, 0) lies in the window, and the zoom: the trace's canvas frame.
        const zCPoint origin = viewPort ? viewPort->WindowOrigin() : zCPoint(0, 0);
        host::PenTraceMark("view", 'w', origin.x + viewRect.left, origin.y + viewRect.top, zoom, rotation);
        // And where the window's content lies on the screen.
        const zCPoint offset = viewPort ? viewPort->ScreenToWindowOffset() : zCPoint(0, 0);
        host::PenTraceMark("window", 's', -offset.x, -offset.y, -offset.x, -offset.y);
    }
    CStrokeInput input(*this);
    if (zResult r = input.Press(tool, made->target, first)) return r;

    // One pass per pen sample, then one idle pass of the application; the first pass
    // runs whether or not the button is still down.
    const auto drag = [&](CStrokeSample sample) -> zResult {
        // The root sees the sample in window coordinates; x and y are mapped only after the
        // message returns. The sample is a copy, so the caller's stays unmapped.
        Send(MsgTo::kRoot, kMsgStrokeSample, this, &sample);
        zCFPoint p(sample.x, sample.y);
        ViewToCanvas(p);
        sample.x = p.x;
        sample.y = p.y;
        return input.Drag(sample);
    };
    const auto pass = [&]() -> zResult {
        CStrokeSample sample;
        ReadSample(*host, sample, SampleUse::kLoop, toolId, false);
        host::PenTraceMark("read", 'w', sample.x, sample.y, sample.x, sample.y);
        // The timer covers the painting alone, not the idle pass after it, because StrokeIdleMs
        // uses it to tell whether the pass was cut short.
        const CTimer took;
        if (zResult r = drag(sample)) return r;
        host->IdlePassAfterInput(StrokeIdleMs(*tool, took.ElapsedMs()));
        return kSuccess;
    };
    // This first pass gives even a quick tap one drag sample. After it the loop goes on while the
    // button is down and the stroke is still open.
    zResult r = pass();
    if (r == kSuccess)
        r = RunWhileHeld([&] { return host->IsLeftButtonDown() != 0; }, [] {}, [&] { return input.IsOpen() != 0; },
                         pass);
    if (r != kSuccess) return r;
    // The idle pass that saw the button rise may also have moved the pen: its last
    // moves came with the release. And a mouse sample takes the stroke only half way
    // to the pen, so a pen let go while moving is well ahead of the stroke even when
    // its last place was read. The stroke still goes where the pen was let go, with
    // the pressure it last had, through samples as close as a moving pen gives them,
    // so that the tool paints the way as its body rather than as the tapering end it
    // makes of what is left at the release; none of them may be dropped.
    if (input.IsOpen()) {
        CStrokeSample moved;
        ReadSample(*host, moved, SampleUse::kLoop, toolId, false);
        const zCFPoint from = StrokeReachInWindow(*tool);
        const float dx = moved.x - from.x;
        const float dy = moved.y - from.y;
        // Comparing squares avoids a root for the common case of a pen at rest; within 8 pixels
        // the release alone closes the gap.
        if (dx * dx + dy * dy > kCatchUpStep * kCatchUpStep) {
            // A pen that has just been lifted no longer reports the pressure it painted with, so
            // the last one is used; a mouse keeps its loop pressure.
            if (moved.tablet) moved.pressure = lastPressure;
            input.throttle = 0;
            const float length = std::sqrt(dx * dx + dy * dy);
            // A gap of 100 pixels gives 13 steps of about 7.7 pixels each.
            const int32_t steps = std::clamp(static_cast<int32_t>(std::ceil(length / kCatchUpStep)), 1, kCatchUpSteps);
            for (int32_t i = 1; i <= steps; ++i) {
                CStrokeSample step = moved;
                const float t = static_cast<float>(i) / static_cast<float>(steps);
                // The last step takes the pen's place itself, not the interpolated one, so
                // rounding cannot leave the stroke short of it.
                step.x = i == steps ? moved.x : from.x + dx * t;
                step.y = i == steps ? moved.y : from.y + dy * t;
                if (zResult moveResult = drag(step)) return moveResult;
            }
        }
    }

    // The release sample is read before lastPressure is overwritten, because for a mouse or a
    // pencil it takes its pressure from there.
    CStrokeSample release;
    ReadSample(*host, release, SampleUse::kRelease, toolId, true);
    lastPressure = release.pressure;
    host->FlushMouseEvents();
    const zResult released = input.Release(release);
    host::PenTraceFlush();
    return released;
}

int32_t CToolCanvas::OnMouseMove(intptr_t*, zCPoint*) {
    CToolHost* host = GetToolHost();
    // During a stroke the press loop reads the pen itself, so moves that arrive through an idle
    // pass are ignored here.
    if (strokeActive || !currentTool || !host) return kSuccess;
    CStrokeSample sample;
    ReadSample(*host, sample, SampleUse::kTracking, currentTool->GetToolId(), true);
    return currentTool->TrackPointer(this, sample);
}

// The step is proportional to the zoom, a thousandth per wheel unit: at zoom 2 a delta of 100
// gives 1.8 and -100 gives 2.2. A null delta counts as 0 and changes nothing.
int32_t CToolCanvas::OnWheel(intptr_t* handled, zCPoint*, zCPoint* delta) {
    NameView(handled);
    UpdateShadow(0);
    const float dy = delta ? static_cast<float>(delta->y) : 0.0f;
    float z = ClampGestureZoom(zoom - 0.001f * zoom * dy);
    if (z == zoom) return kSuccess;
    // Presenting is held while the zoom is applied, so the screen changes once, with the Present
    // at the end. The earlier hold state is put back, not simply cleared.
    const int32_t held = viewPort ? viewPort->SetPresentHeld(1) : 0;
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
    Send(MsgTo::kBackbone, kMsgSetZoom, this, &z);
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
    if (viewPort) {
        viewPort->SetPresentHeld(held);
        viewPort->Present();
    }
    return kSuccess;
}

// Normally the centre of the page in window coordinates. If the window is less than ten ninths of
// the page in either direction, the window's centre is used where allowed: a page 900 wide needs a
// window at least 1000 wide to keep its own centre.
zCFPoint CToolCanvas::RotationPivot(bool windowCentreAllowed) {
    const zCPoint origin = viewPort ? viewPort->WindowOrigin() : zCPoint(0, 0);
    zCFPoint pivot(static_cast<float>(origin.x) + static_cast<float>(viewRect.left + viewRect.right) / 2.0f,
                   static_cast<float>(origin.y) + static_cast<float>(viewRect.top + viewRect.bottom) / 2.0f);
    if (windowCentreAllowed && viewPort) {
        const zCPoint root = viewPort->WindowSize();
        const int32_t vw = viewRect.right - viewRect.left;
        const int32_t vh = viewRect.bottom - viewRect.top;
        if (root.x < (vw * 10) / 9 || root.y < (vh * 10) / 9)
            pivot = zCFPoint(static_cast<float>(root.x) / 2.0f, static_cast<float>(root.y) / 2.0f);
    }
    return pivot;
}

void CToolCanvas::DragZoom(const zCPoint& last, const zCPoint& p) {
    UpdateShadow(0);
    // Each pixel to the right adds 0.4 percent of the current zoom, so 50 pixels at zoom 1 give
    // 1.2. Vertical movement has no effect.
    float z = ClampGestureZoom(static_cast<float>(p.x - last.x) * 0.004f * zoom + zoom);
    if (z != zoom) Send(MsgTo::kBackbone, kMsgSetZoom, this, &z);
}

// Scrolls, zooms or rotates the view for as long as the press lasts. The keys are read anew in
// each pass, so the user can change the action mid-drag; a press that never leaves the click range
// is reported as a click instead.
int32_t CToolCanvas::OnRightMouseDown(intptr_t* handled, zCPoint*) {
    if (!pointerInteraction) return kSuccess;
    NameView(handled);
    CToolHost* host = GetToolHost();
    if (!host) return kSuccess;
    // Set before the cursor is refreshed, so the cursor can be chosen with the drag already under
    // way.
    zCValueRestore<int32_t> drag(&viewDrag, 1);
    host->RefreshCursor();
    const zCPoint start = host->GetMousePosition();
    zCPoint last = start;
    host->CapturePointer(1);
    // Fixed for the whole gesture: scrolling and rotating change viewRect, and a pivot worked out
    // afresh would wander under the pointer.
    const zCFPoint pivot = RotationPivot(true);
    const auto startAngle = static_cast<float>(Angle(start, pivot));
    const float startRotation = rotation;
    int32_t moved = 0;

    const auto held = [&] {
        // Covers both ways in: the secondary button, or the left button with the space key, where
        // letting go of either one ends the drag.
        return host->IsSecondaryButtonDown() || (host->IsLeftButtonDown() && host->IsKeyDown(kSpaceKey));
    };
    const auto pass = [&]() -> zResult {
        const zCPoint p = host->GetMousePosition();
        // Moving 4 pixels on either axis makes it a drag for good, even if the pointer comes back.
        // The operation bracket opens only now, so a plain click never opens one.
        if (!moved && (std::abs(p.x - start.x) > kClickSlop || std::abs(p.y - start.y) > kClickSlop)) {
            Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
            moved = 1;
        }
        // On the pass that crosses the limit `last` is still the start, so the first few pixels
        // are not lost.
        if (moved && p != last) {
            if (host->IsKeyDown(kOptionKey)) {
                UpdateShadow(0);
                // Rotation is measured from the start of the press, while zooming and scrolling
                // add up the movement since the last pass.
                SetRotation(static_cast<float>((Angle(p, pivot) - startAngle) / kTwoPi) + startRotation, 1);
            } else if (host->IsKeyDown(kShiftKey)) {
                DragZoom(last, p);
            } else {
                ScrollView(zCPoint(viewRect.left + p.x - last.x, viewRect.top + p.y - last.y));
            }
            last = p;
        }
        host->IdlePass();
        return kSuccess;
    };
    // the hold ends by itself; its answer is only whether it ran
    (void)RunWhileHeld(held, [] {}, [] { return true; }, pass);

    // Closes the bracket opened at the first real movement, so the two messages stay paired.
    if (moved) {
        UpdateShadow(1);
        Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
    }
    host->CapturePointer(0);
    if (!moved && host->IsRolloverOnView()) Send(MsgTo::kRoot, kMsgViewClick, this);
    return kSuccess;
}

template <class Step>
zResult CToolCanvas::RunTransformDrag(CToolHost& host, zCPoint& start, Step&& step) {
    // The shared frame of the move, rotate and zoom tools. `start` is filled in here, after the
    // caller has built its step, so a step must capture it by reference and read it only when it
    // runs.
    zCValueRestore<int32_t> drag(&viewDrag, 1);
    host.RefreshCursor();
    start = host.GetMousePosition();
    zCPoint last = start;
    host.SetTrackingPress(1);
    host.CapturePointer(1);
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
    const zResult r = RunWhileHeld([&] { return host.IsLeftButtonDown() != 0; }, [] {}, [] { return true; },
                                   [&]() -> zResult {
                                       const zCPoint p = host.GetMousePosition();
                                       // The step runs only when the pointer has moved, so a press
                                       // without movement changes nothing.
                                       if (p != last) {
                                           if (zResult failed = step(p, last)) return failed;
                                           last = p;
                                       }
                                       host.IdlePass();
                                       return kSuccess;
                                   });
    // A failed step ends the loop but not the function: the bracket is closed, the pointer
    // released and the shadow updated before the failure is returned.
    Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
    host.CapturePointer(0);
    UpdateShadow(1);
    return r;
}

zResult CToolCanvas::DragMoveTool(CToolBase* tool) {
    CToolHost* host = GetToolHost();
    if (!host || !tool) return kSuccess;
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    // The value -2 stands for no layer under transform; the drag then moves the view instead.
    const int32_t target = tool->GetToolId() == kToolMove && preview ? gLayerUnderTransform : -2;
    // Taken before the drag, because the layer's offset is always this value plus the whole
    // movement since the press, so rounding does not build up from pass to pass.
    const zCFPoint startOffset = preview ? preview->GetTransform().offset : zCFPoint();
    zCPoint start;
    return RunTransformDrag(*host, start, [&](const zCPoint& p, const zCPoint& last) -> zResult {
        if (target == -2) {
            ScrollView(zCPoint(viewRect.left + p.x - last.x, viewRect.top + p.y - last.y));
            return kSuccess;
        }
        zCFPoint d(static_cast<float>(p.x - start.x), static_cast<float>(p.y - start.y));
        // The lock works along the screen's axes, before the movement is turned into the canvas's.
        // The key is read in each pass, and equal movements keep the horizontal one.
        if (host->IsKeyDown(kShiftKey)) {
            // Along one axis only: the larger movement wins.
            if (std::fabs(d.x) < std::fabs(d.y))
                d.x = 0;
            else
                d.y = 0;
        }
        return PreviewLayerOffset(target, startOffset, d);
    });
}

zResult CToolCanvas::DragRotateTool(CToolBase* tool) {
    CToolHost* host = GetToolHost();
    if (!host || !tool) return kSuccess;
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    const int32_t target = tool->GetToolId() == kToolRotate && preview ? gLayerUnderTransform : -2;
    const CLayerTransform startTransform = preview ? preview->GetTransform() : CLayerTransform();
    const bool previewing = preview && preview->GetTransformTarget() != -2;
    // While a transform is being previewed the page's centre is kept as the pivot, whatever the
    // window's size, so that the pending offset can be added to it.
    zCFPoint pivot = RotationPivot(!previewing);
    if (previewing) {
        // The page centre moved by the pending offset, as the preview shows it.
        zCFPoint o(startTransform.offset.x * zoom, startTransform.offset.y * zoom);
        o.Rotate(static_cast<float>(kTwoPi) * rotation);
        pivot.x += o.x;
        pivot.y += o.y;
    }
    const float startRotation = rotation;
    float startAngle = 0;
    bool first = true;
    zCPoint start;
    return RunTransformDrag(*host, start, [&](const zCPoint& p, const zCPoint&) -> zResult {
        // The start angle has to wait for the first step, as RunTransformDrag sets `start` only
        // once the drag begins.
        if (first) {
            startAngle = static_cast<float>(Angle(start, pivot));
            first = false;
        }
        const double a = Angle(p, pivot);
        if (target == -2) {
            UpdateShadow(0);
            SetRotation(static_cast<float>((a - startAngle) / kTwoPi) + startRotation, 1);
            return kSuccess;
        }
        // The layer's rotation counts the other way from the view's, so the pointer's turn is
        // subtracted here and added above.
        float r = startTransform.rotation - static_cast<float>((a - startAngle) / kTwoPi);
        // With shift the angle snaps to 24ths of a turn, 15 degrees each: 0.1 turns becomes 2/24,
        // or 30 degrees.
        if (host->IsKeyDown(kShiftKey)) r = static_cast<float>(RoundHalfAway(r * 24.0f)) / 24.0f;
        return PreviewLayerRotation(target, r);
    });
}

zResult CToolCanvas::DragZoomTool(CToolBase* tool) {
    CToolHost* host = GetToolHost();
    if (!host || !tool) return kSuccess;
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    const int32_t target = tool->GetToolId() == kToolZoom && preview ? gLayerUnderTransform : -2;
    const float startScale = preview ? preview->GetTransform().scale : 1.0f;
    zCPoint start;
    return RunTransformDrag(*host, start, [&](const zCPoint& p, const zCPoint& last) -> zResult {
        if (target == -2) {
            DragZoom(last, p);
            return kSuccess;
        }
        // The scale is worked out from the start scale and the whole movement; the view's zoom
        // above grows from pass to pass.
        return PreviewLayerScale(target, startScale,
                                 zCFPoint(static_cast<float>(p.x - start.x), static_cast<float>(p.y - start.y)));
    });
}

zResult CToolCanvas::RenderTransformPreview(int32_t target) {
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    if (!preview) return kSuccess;
    zCRect whole(0, 0, width, height);
    if (zResult r = preview->RenderLayers(displayImage, this, whole, target, preview->GetTransformTargetFlag()))
        return r;
    // A transform can move paint anywhere on the page, so the whole page is invalidated at its
    // zoomed size: 1000 cells at zoom 0.5 make 500 view pixels.
    InvalidateViewRect(zCRect(0, 0, RoundHalfAway(static_cast<float>(width) * zoom),
                              RoundHalfAway(static_cast<float>(height) * zoom)),
                       1);
    return kSuccess;
}

zResult CToolCanvas::PreviewLayerRotation(int32_t target, float turns) {
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    if (!preview) return kSuccess;
    // The transform is read, changed in one part and written back, so the pending offset and scale
    // survive a rotation.
    CLayerTransform t = preview->GetTransform();
    t.rotation = turns;
    preview->SetTransform(t);
    return RenderTransformPreview(target);
}

zResult CToolCanvas::PreviewLayerScale(int32_t target, float startScale, const zCFPoint& delta) {
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    if (!preview) return kSuccess;
    const zCFPoint d = Unturned(delta, rotation, zoom);
    // A thousand canvas cells along the canvas's x axis add 1.0. Dragging 200 pixels right at zoom
    // 2, unrotated, is 100 cells and takes a scale of 1.0 to 1.1. The limits keep it between 0.05
    // and 20.
    float scale = startScale + d.x / 1000.0f;
    if (scale <= 0.05f) scale = 0.05f;
    if (scale >= 20.0f) scale = 20.0f;
    CLayerTransform t = preview->GetTransform();
    t.scale = scale;
    preview->SetTransform(t);
    return RenderTransformPreview(target);
}

zResult CToolCanvas::PreviewLayerOffset(int32_t target, const zCFPoint& startOffset, const zCFPoint& delta) {
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    if (!preview) return kSuccess;
    const zCFPoint d = Unturned(delta, rotation, zoom);
    CLayerTransform t = preview->GetTransform();
    // The delta is the movement since the press, so it is added to the offset from the start, not
    // to the one the preview holds now.
    t.offset = zCFPoint(startOffset.x + d.x, startOffset.y + d.y);
    preview->SetTransform(t);
    return RenderTransformPreview(target);
}

zResult CToolCanvas::PickTracingColour(const zCPoint& viewPoint) {
    zCPoint window = viewPoint;
    if (viewPort) viewPort->ToWindow(window);
    const uint32_t colour = GetTracingColourAt(window);
    // A top byte of 0 means there is no tracing colour at that point, and the current colour
    // stays.
    if (colour >> 24) Send(MsgTo::kBackbone, kMsgCurrentColour, this, colour);
    return kSuccess;
}

zResult CToolCanvas::SampleColour() {
    CToolHost* host = GetToolHost();
    if (!host) return kSuccess;
    const zCPoint press = host->GetMousePosition();
    zCFPoint c(press);
    ViewToCanvas(c);
    // A press beside the painting picks the view's background colour once and returns; no drag
    // follows. The reserved colour is still set but also reported, compared without its alpha.
    if (!InsidePainting(c, width, height)) {
        CCanvasHost* canvasHost = GetCanvasHost();
        const CPixel background = canvasHost ? canvasHost->GetViewBackground().colour : 0xFF000000;
        Send(MsgTo::kBackbone, kMsgCurrentColour, this, background);
        if (viewPort) viewPort->Invalidate();
        if ((background & 0x00FFFFFF) == kReservedBackgroundRGB) host->ReportError(kReservedBackgroundResult, 0);
        return kSuccess;
    }

    host->SetTrackingPress(1);
    // A place the pointer will hardly be at, so the first pass sees a movement and samples at
    // once.
    zCPoint last(-1, -1);
    // These stand when the tool list has no sampler: every layer counts and the lighting is
    // included. Otherwise the first sampler found decides, even if the press came through the
    // option key and another tool is current.
    int32_t currentLayerOnly = 0;
    int32_t withLighting = 1;
    zCArray<CToolBase*> tools;
    if (Query(MsgTo::kBackbone, kMsgToolList, this, &tools) == kSuccess) {
        for (int32_t i = 0; i < tools.size; ++i) {
            CToolBase* sampler = tools.data[i];
            if (!sampler || sampler->GetToolId() != kToolSampler) continue;
            currentLayerOnly = sampler->GetProperty(kSamplerCurrentLayerProperty) != 0.0f;
            withLighting = sampler->GetProperty(kSamplerLightingProperty) != 0.0f;
            break;
        }
    }
    host->CapturePointer(1);
    const auto pass = [&]() -> zResult {
        const zCPoint p = host->GetMousePosition();
        host->CursorFollowStep();
        if (p != last) {
            zCFPoint at(p);
            ViewToCanvas(at);
            CCanvasRenderer* renderer = GetRenderer();
            // Both tests are needed: a point can fall within the painting's area while another
            // widget covers it. In that case, or outside the painting, the pixel shown on the
            // screen is taken.
            if (InsidePainting(at, width, height) && host->IsViewAt(p)) {
                if (renderer) {
                    const CPaintCell cell = renderer->SampleCell(displayImage, this, at, currentLayerOnly, withLighting);
                    // Empty cells leave the current colour alone. Others are made fully opaque, so
                    // thin paint still gives a solid colour.
                    if (cell.colour >> 24) {
                        Send(MsgTo::kBackbone, kMsgCurrentColour, this, cell.colour | 0xFF000000u);
                        // The sheen is taken over only with the unlit colour, scaled from 0..255
                        // to 0..1: a cell value of 51 gives 0.2.
                        if (!withLighting) {
                            float sheen = static_cast<float>(cell.sheen) / 255.0f;
                            Send(MsgTo::kBackbone, kMsgSheen, this, &sheen);
                        }
                    }
                }
            } else {
                Send(MsgTo::kBackbone, kMsgCurrentColour, this, host->ShownPixelAt(p));
            }
            last = p;
        }
        host->IdlePass();
        return kSuccess;
    };
    // A pass reports its own failures; the held loop only repeats it.
    (void)pass();
    (void)RunWhileHeld([&] { return host->IsLeftButtonDown() != 0; }, [] {}, [] { return true; }, pass);
    host->CapturePointer(0);
    return kSuccess;
}
