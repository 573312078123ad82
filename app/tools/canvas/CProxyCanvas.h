#pragma once
// CProxyCanvas: a small preview canvas of its own, for panes that show a sample of
// painting. It keeps no undo and answers only the messages its pane forwards to it; the
// tool picker's proxy (flag 1) follows the current tool and paints a short
// demonstration stroke with it into layer 0.

#include <cstdint>

#include "app/paint/canvas/CCanvas.h"
#include "app/tools/base/CStrokeSample.h"

class CToolBase;
struct CPaintTarget;

// The cell every preview starts from.
constexpr CPixel kPreviewTemplateColour = 0xFF6070A0;
// The palette knife's property that chooses its preview's paint.
constexpr uint32_t kKnifePreviewStringId = 0xB2D05F63;
// The proxy flag: a tool preview follows the backbone's current tool (the constructor's
// choice); a paper preview keeps to its own crayon whatever tool is picked.
constexpr int32_t kProxyToolPreview = 1;
constexpr int32_t kProxyPaperPreview = 2;

class CProxyCanvas : public CCanvas {
public:
    CProxyCanvas();

    // 0xFF000002 sets up the document; 0xFF000034 / 0xFF000035 follow or drop the
    // backbone's current tool while the proxy flag is 1; 0xFF001001 renders in full.
    // Other ids: 0, nothing passed on.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // A preview keeps no undo.
    void SaveUndoArea(CPaintTarget* target, const zCRect& rect) override;

    // Sets the document up at the view's size (a failure does not stop it), takes the
    // view's draw requests, renders in full when it can and invalidates the view.
    // kBadParameter without a view; a render failure.
    [[nodiscard]] zResult SetView(CCanvasPort* port) override;
    // The view's draw request: the display image laid over the target through the
    // view's own image as the shape mask. Without a display image the view draws
    // itself; kOutOfMemory when one of the three images offers no pixels.
    [[nodiscard]] zResult DrawProxyView(const zCRect& rect, CImage* target, int32_t flag);
    int32_t Draw(const zCRect& area, CImage* target, int32_t flag) override { return DrawProxyView(area, target, flag); }
    // A preview takes no pointer input: every event stays with its view.
    int32_t OnLeftMouseDown(intptr_t*, zCPoint*) override { return 0; }
    int32_t OnRightMouseDown(intptr_t*, zCPoint*) override { return 0; }
    int32_t OnMouseMove(intptr_t*, zCPoint*) override { return 0; }
    int32_t OnWheel(intptr_t*, zCPoint*, zCPoint*) override { return 0; }

    // Renders the dirty area and invalidates the rectangle grown by one at its right and
    // bottom.
    zResult RenderAndInvalidate(const zCRect& rect);
    // Empties layer 0 and lays the paint the current tool's preview starts from.
    zResult PreparePreviewLayer();
    // Paints the demonstration stroke with the current tool; the tool's state and the
    // application's colour are the same afterwards whatever the outcome.
    zResult DrawToolPreview(int32_t flag);
    // The demonstration stroke with a crayon of its own from `start` in `colour`; the
    // rendered preview is copied into the overlapping top-left area of `target`.
    zResult DrawCrayonPreview(const zCFPoint& start, CImage* target, CPixel colour);
    // The pressure a demonstration sample feeds the tool: p through the tablet curve of
    // the tool response `response` under the application's pressure bias.
    static float PreviewPressure(float p, float response, float bias);

    // The demonstration stroke from (x0, y0) along (dx, dy) with base pressure q; a size
    // above 1.0 runs it on past t = 100. The first failing call's code.
    zResult RunDemonstration(CToolBase& tool, CPaintTarget& target, float x0, float y0, float dx, float dy,
                             float q, float response, int32_t knifeStart, float size);
};
