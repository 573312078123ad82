#pragma once
// CToolCanvas: the canvas the application creates, with the pointer input that needs
// the tools. A left press runs its whole gesture inside the call: a brush stroke, a
// sampler drag, a view drag, or a drag of the move, rotate or zoom tool, each looping
// with one idle pass of the application per iteration until the button rises. A right
// press drags the view; mouse moves let the current tool track the pointer; the wheel
// zooms. The pen, keys, pointer and cursors come through the tool host.
//
// Points handed in by the view are the view's own; samples and mouse positions from the
// host are window (root) coordinates, which ViewToCanvas takes.

#include <cstdint>

#include "app/paint/canvas/CCanvas.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"

class CToolBase;
class CToolHost;
struct CStrokeSample;

// Shown with result 6 when a press finds no paint layer to paint on.
constexpr uint32_t kNoPaintLayerStringId = 3000000063u;
// The result reported when the sampler picks the view background's reserved colour.
constexpr zResult kReservedBackgroundResult = 26;
constexpr uint32_t kReservedBackgroundRGB = 0xFF07FE;

class CToolCanvas : public CCanvas {
public:
    // Each returns a result code and names the view as the widget that took the press.
    int32_t OnLeftMouseDown(intptr_t* handled, zCPoint* point) override;
    int32_t OnRightMouseDown(intptr_t* handled, zCPoint* point) override;
    int32_t OnMouseMove(intptr_t* handled, zCPoint* point) override;
    int32_t OnWheel(intptr_t* handled, zCPoint* point, zCPoint* delta) override;

    // The sampler drag: the colour under the pointer becomes the current colour.
    [[nodiscard]] zResult SampleColour();
    // The tracing image's colour under the view point, when it has any alpha, becomes
    // the current colour; 0.
    [[nodiscard]] zResult PickTracingColour(const zCPoint& viewPoint);
    // The drags of the move, rotate and zoom tools: the view, or the layer under
    // transform when the tool is the one for it.
    [[nodiscard]] zResult DragMoveTool(CToolBase* tool);
    [[nodiscard]] zResult DragRotateTool(CToolBase* tool);
    [[nodiscard]] zResult DragZoomTool(CToolBase* tool);
    // The pending layer transform takes the value and the layers are drawn with it.
    [[nodiscard]] zResult PreviewLayerRotation(int32_t target, float turns);
    // scale := start + (the view delta turned against the view, unzoomed).x / 1000,
    // kept within 0.05 .. 20.
    [[nodiscard]] zResult PreviewLayerScale(int32_t target, float startScale, const zCFPoint& delta);
    // offset := start + the view delta turned against the view, unzoomed.
    [[nodiscard]] zResult PreviewLayerOffset(int32_t target, const zCFPoint& startOffset, const zCFPoint& delta);

    // The pressure that stands for a mouse sample: the tool's law over the biased mouse
    // pressure t; the first sample of a stroke uses other constants for most tools.
    static float MousePressureLaw(int32_t toolId, float t, bool firstSample);
    // t = m / ((1 / bias - 2) (1 - m) + 1), the mouse pressure m curved by the bias.
    static float BiasedPressure(float bias, float m);

private:
    enum class SampleUse { kFirst, kLoop, kRelease, kTracking };
    // One sample from the pen, made relative to the view's rotation, the pressure of a
    // mouse sample taken by its use, then mapped into canvas coordinates unless `map`
    // is false.
    void ReadSample(CToolHost& host, CStrokeSample& sample, SampleUse use, int32_t toolId, bool map);
    // The common frame of the transform-tool drags; step runs for every new position.
    template <class Step>
    [[nodiscard]] zResult RunTransformDrag(CToolHost& host, zCPoint& start, Step&& step);
    // The rotation pivot in root coordinates: the page centre, or the window's centre
    // when the window is not roomy around the page and `windowCentreAllowed`.
    zCFPoint RotationPivot(bool windowCentreAllowed);
    [[nodiscard]] zResult RenderTransformPreview(int32_t target);
    // The zoom a horizontal drag from `last` to `p` asks for, kept within the gesture
    // range; sent to the backbone when it differs.
    void DragZoom(const zCPoint& last, const zCPoint& p);
    void NameView(intptr_t* handled);
    // The stroke's last taken sample in window coordinates: as far as its body reaches.
    zCFPoint StrokeReachInWindow(const CToolBase& tool) const;
};
