/*
 * Chooses the layer and paper grain for a stroke and bundles them into a paint target whose raw
 * pointers refer to navigators owned by the same object. StrokeLayer may move the current index,
 * and MakeStrokeTarget starts its grain search from that index, so the layer is chosen first.
 */
#include "app/paint/stroke/CStrokeTarget.h"

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/GrainSample.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImage8.h"

CLayer* StrokeLayer(CCanvas& canvas) {
    CLayerManager& layers = canvas.layerManager;
    CLayerBase* layer = layers.GetLayer(layers.currentIndex);
    if (layer && layer->GetKind() != kLayerKindPaint) layer = layers.GetNearestPaintLayer(layers.currentIndex);
    // Checked again because the search can also come back without a paint layer, and the cast is
    // valid only for one.
    return layer && layer->GetKind() == kLayerKindPaint ? static_cast<CLayer*>(layer) : nullptr;
}

CImage8* StrokeGrainImage(CCanvas& canvas, int32_t index) {
    // With index 3, a grainless paint layer there and a group marker at 2, the grain of paint
    // layer 1 is used; a negative index goes straight to the default.
    for (int32_t i = index; i >= 0; --i) {
        CLayerBase* layer = canvas.layerManager.GetLayer(i);
        if (!layer || layer->GetKind() != kLayerKindPaint) continue;
        if (CImage8* grain = static_cast<CLayer*>(layer)->GetGrainImage()) return grain;
    }
    return &canvas.defaultGrain;
}

zResult MakeStrokeTarget(CCanvas& canvas, CLayer& layer, std::unique_ptr<CStrokeTarget>& out) {
    CImage8* grainImage = StrokeGrainImage(canvas, canvas.layerManager.currentIndex);
    if (!grainImage->pixels || !canvas.stencilMask || !canvas.stencilMask->pixels) return kOutOfMemory;
    auto made = std::make_unique<CStrokeTarget>();
    made->cells = std::make_unique<CPaintCellNav>(layer.GetCells());
    if (canvas.stencilMaskPresent && canvas.layerManager.scratchLayer)
        made->scratch = std::make_unique<CPaintCellNav>(canvas.layerManager.scratchLayer->GetCells());
    made->grain = std::make_unique<CImNav8>(grainImage, nullptr);
    made->mask = std::make_unique<CImNav8>(canvas.stencilMask, nullptr);
    CPaintTarget& target = made->target;
    target.cells = made->cells.get();
    target.scratchCells = made->scratch.get();
    target.grain = made->grain.get();
    target.stencilMask = canvas.stencilMaskPresent ? made->mask.get() : nullptr;
    // Depth 0.5 gives 256, and a negative depth keeps its sign.
    target.grainStrength = RoundHalfAway(layer.GetGrainDepth() * 512.0f);
    target.grainStep = static_cast<int32_t>(GrainStep(layer.GetGrainScale()));
    // Only the owning pointer moves, so the target's pointers stay valid; a failure above leaves
    // out untouched.
    out = std::move(made);
    return kSuccess;
}
