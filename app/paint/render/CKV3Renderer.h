#pragma once
// CKV3Renderer: the application's renderer (CKV3 and CKV2 mark the application's own
// classes, as CPGX marks its project-level objects). It composites a canvas's layer
// stack into display pixels, row by row over the dirty area (or the whole canvas), with
// the layers' blend modes, opacities, groups and paper. With lighting on it also builds
// a relief height field from the paint amounts and the paper grain, in a ring of three
// rows, and lights each pixel from its slope; it draws a checkerboard under transparent
// pixels and previews soft stencil edges on the layer being painted by mixing in the
// state before the stroke.
//
// One renderer exists; only the event-loop thread renders (a pass keeps its group rows
// on the group markers of the layer list).

#include <cstdint>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/cell/CPaintCell.h"
#include "app/paint/layer/CLayerServices.h"
#include "app/paint/resample/PaintCellResample.h"
#include "app/paint/shading/ReliefShading.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/CLightSetup.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/image/CImage8.h"

class CImage;
class CKV3Renderer;

// The owner's renderer set-up: a new renderer with the default lighting replaces
// `renderer` (deleted) as the canvas renderer and the layer transform preview, and the
// backbone is asked for a refresh. The lighting's failure is returned; the new renderer is kept either way.
[[nodiscard]] zResult SetUpRenderer(CKV3Renderer*& renderer);
// The owner's answer to kMsgLighting: the flag for a query; for a set 1 when taken,
// 0 when ignored.
int32_t HandleLightingMessage(CKV3Renderer& renderer, int64_t param, int32_t set);
// The installed canvas renderer when it is this renderer (the transform tools and the
// layer manager reach its transform state through it), else null.
CKV3Renderer* GetInstalledRenderer();

class CKV3Renderer : public zCCmdTarget, public CCanvasRenderer, public CLayerTransformPreview {
public:
    static constexpr CPixel kCheckerDark = 0xFFE0E0E0u;
    static constexpr CPixel kCheckerLight = 0xFFF0F0F0u;

    CKV3Renderer() = default;
    // Deletes the light map when owned.
    ~CKV3Renderer() override;
    CKV3Renderer(const CKV3Renderer&) = delete;
    CKV3Renderer& operator=(const CKV3Renderer&) = delete;

    // The two default lights and the shared light-map resource (not owned; none when
    // the resource is missing). An append failure is returned at once.
    [[nodiscard]] zResult SetDefaultLighting();
    // Stores the image (deleting an owned previous one); 0.
    [[nodiscard]] zResult SetLightMap(CImage8* image, int32_t owned);

    // full: the whole canvas, else its dirty area. layerIndex -1: every layer over the
    // checkerboard; any other value outside the layers: every layer without it; a layer
    // index: that layer alone (copied), the layers below it adding relief, sheen and
    // group routing when withLayersBelow is set. outCell, with lighting off, gets the
    // colour and sheen at each drawn row's first span column. kOutOfMemory when a needed
    // image, the scratch layer or a grain image has no pixels.
    [[nodiscard]] zResult Render(CImage* display, CCanvas* canvas, int32_t full, int32_t layerIndex,
                                 CPaintCell* outCell, int32_t withLayersBelow) override;
    // Lit, a dirty render shades the ring of cells around the dirty area anew: their
    // normals read the cells that changed.
    int32_t DirtyMargin() override { return lighting ? 1 : 0; }

    // The displayed value at a canvas point, leaving the display's pixels as they were:
    // rendered (lit or not) from every layer or the current one only; without lighting
    // and current layer only, the current layer's own cell. The zero cell when the
    // display cannot be read.
    CPaintCell SampleCell(CImage* display, CCanvas* canvas, const zCFPoint& point, int32_t currentLayerOnly,
                          int32_t withLighting) override;
    // Lit under the lights with gloss 255 and no light map; the highlight is not kept.
    CPixel ShadeOutlinePixel(const CVector3& n, CPixel c) override;

    // ---- layer transform preview ----
    // No transform: rotation 0, scale 1, offset (0, 0), no mirror, no target (-2).
    void ResetTransform() override;
    // Rotation, scale, offset and mirrors from the record; the target is kept.
    void SetTransform(const CLayerTransform& transform) override;
    CLayerTransform GetTransform() const override;
    int32_t GetTransformTarget() override { return transformTarget; }
    int32_t GetTransformTargetFlag() override { return transformTargetFlag; }
    // Records the target (layer index: -1 every paint layer, a group's start index all
    // its members, a paint layer's index that layer; targetFlag 1 pivots on the target's
    // map centre, 0 on the display's) and redraws rect of the display flat (no relief,
    // light, stencil or glow) with the target drawn through the transform. rect is
    // clipped to the display in place; 0 for an empty one, kOutOfMemory when the display
    // has no pixels. Pixels outside rect are left alone.
    [[nodiscard]] zResult RenderLayers(CImage* display, CCanvas* canvas, zCRect& rect, int32_t layerIndex,
                                       int32_t targetFlag) override;

    int32_t suspended = 0;
    int32_t lighting = 1;
    zCArray<CLightSetup> lights;
    int32_t lightMapOwned = 1;
    CImage8* lightMap = nullptr;
    // Three rows of the relief ring each (paint heights, grain heights), and the
    // gloss-and-sheen row ((gloss << 16) | sheen); reliefWidth pixels per row.
    CMemBlockT<int32_t> paintRelief;
    CMemBlockT<int32_t> grainRelief;
    CMemBlockT<uint32_t> sheenRow;
    int32_t reliefWidth = 0;

    // Layer transform state for the transform preview.
    float transformRotation = 0.0f;
    float transformScale = 1.0f;
    zCFPoint transformOffset;
    int32_t transformMirrorH = 0;
    int32_t transformMirrorV = 0;
    int32_t transformTarget = -2;
    int32_t transformTargetFlag = 0;

private:
    // Widths of the rows group buffers stand in for, per group start layer.
    CMemBlockT<int32_t> outerWidths_;
    // A lit dirty render's spans per display row: the dirty spans grown by the margin.
    CMemBlockT<int32_t> litFirst_;
    CMemBlockT<int32_t> litLast_;
    // The row the transform preview composites before its columns reach the display.
    CMemBlockT<CPixel> previewRow_;
};

// Lays the checkerboard under columns first..last of display row y, seen through its
// transparent pixels: 8-pixel cells anchored at the centre of a width x height canvas.
void PutCheckerboard(CPixel* display, int32_t y, int32_t first, int32_t last, int32_t width, int32_t height);

// Lights one pixel with the renderer's lights (the tool outlines light their bands so).
inline CPixel ShadePixel(const CKV3Renderer& renderer, const CVector3& n, CPixel c, const CImNav8* lightMap,
                         uint32_t gloss, uint32_t weight, CPixel* highlight) {
    return ShadePixel(renderer.lights, n, c, lightMap, gloss, weight, highlight);
}
