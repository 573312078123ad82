#include "app/core/undo/CUndoRecordType.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/file/PaintingPictures.h"
#include "app/core/stencil/CStencilHandle.h"
#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/resample/PaintCellResample.h"
#include "framework/core/app/zCProgress.h"
#include "framework/imaging/image/CImage8.h"

namespace {

zResult ReadWord(zCStream* stream, int32_t& value) { return stream->ReadI32(&value) ? kStreamError : kSuccess; }

zResult ReadPair(zCStream* stream, CLayerIndexPair& pair) {
    if (zResult result = ReadWord(stream, pair.first)) return result;
    return ReadWord(stream, pair.second);
}

CLayerManager& Layers(CUndoStep& step) { return step.undo.canvas->layerManager; }

// Saved layers at the stream, each parsed into a scratch layer of the canvas's size. The
// grains they bring back are then put to the painting's rule beside what it holds now,
// less the layer the step takes away (kHandledResult, told, when it refuses them), before
// anything of the step is applied.
zResult CheckLayers(CUndoStep& step, int64_t count, const CLayerBase* removed = nullptr) {
    CCanvas& canvas = *step.undo.canvas;
    zCArray<zCPoint> grains;
    for (int64_t i = 0; i < count; ++i) {
        zCPoint grain;
        if (zResult result = step.undo.CheckLayerChunk(step.stream, canvas.width, canvas.height, &grain))
            return result;
        if (grain.x > 0 && grain.y > 0 && grains.Add(grain) != kSuccess) return kOutOfMemory;
    }
    std::vector<CLayerGrain> replaced;
    if (removed) replaced.push_back(CLayerGrain{removed, zCPoint(0, 0), true});
    return step.undo.AdmitGrains(replaced, &grains);
}

// The records whose payload is a pair of layer indexes, read both ways.
class PairRecord : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override {
        CLayerIndexPair pair;
        return ReadPair(step.stream, pair);
    }
};

// ---- layers ----

// Undo takes the layer at the parameter away; redo makes an empty paint layer there again.
class LayerAdded : public CUndoRecordType {
public:
    zResult Undo(CUndoStep& step) const override {
        RemoveAndSelect(step, step.param);
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        CLayerManager& manager = Layers(step);
        const int32_t current = manager.currentIndex;
        manager.currentIndex = std::clamp(step.param - 1, 0, manager.CountAll() - 1);
        if (zResult result = manager.AddLayer(0, 0, kLayerKindPaint, step.param)) {
            manager.currentIndex = current;
            return result;
        }
        step.undo.Refresh();
        return kSuccess;
    }

    static void RemoveAndSelect(CUndoStep& step, int32_t index) {
        CLayerManager& manager = Layers(step);
        if (manager.CountAll() == 0) return;
        manager.RemoveLayerAt(index);
        step.undo.SelectNearest();
        step.undo.Refresh();
    }
};

// A paint layer and its saved form: `restoring` is the direction that puts it back.
class LayerWithContent : public CUndoRecordType {
public:
    explicit LayerWithContent(int32_t restoring) : restoring_(restoring) {}
    zResult Check(CUndoStep& step) const override {
        if (step.backwards != restoring_) return kSuccess;
        // A saved group marker leaves the new layer empty; what is no saved layer is damage.
        const int32_t kind = step.undo.PeekLayerKind(step.stream);
        if (kind < 0) return kStreamError;
        return kind == kLayerKindPaint ? CheckLayers(step, 1) : kSuccess;
    }
    zResult Undo(CUndoStep& step) const override { return restoring_ ? Restore(step) : Take(step); }
    zResult Redo(CUndoStep& step) const override { return restoring_ ? Take(step) : Restore(step); }

private:
    static zResult Take(CUndoStep& step) {
        LayerAdded::RemoveAndSelect(step, step.param);
        return kSuccess;
    }
    static zResult Restore(CUndoStep& step) {
        CLayerManager& manager = Layers(step);
        const int32_t at = std::clamp(step.param, 0, manager.CountAll());
        if (zResult result = manager.InsertLayer(at, kLayerKindPaint)) return result;
        if (step.undo.PeekLayerKind(step.stream) == kLayerKindPaint) {
            if (zResult result = step.undo.ReadLayerChunk(manager.GetLayer(at), step.stream, step.progress)) {
                manager.RemoveLayerAt(at);
                return result;
            }
        }
        step.undo.Refresh();
        return kSuccess;
    }
    int32_t restoring_;
};

class LayerMoved : public PairRecord {
public:
    zResult Undo(CUndoStep& step) const override { return Move(step); }
    zResult Redo(CUndoStep& step) const override { return Move(step); }

private:
    static zResult Move(CUndoStep& step) {
        CLayerIndexPair pair;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        if (step.backwards) std::swap(pair.first, pair.second);
        Layers(step).MoveLayer(pair, 0);
        return kSuccess;
    }
};

// Undo puts the two merged layers back from their saved forms; redo merges them again.
class LayersMerged : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override {
        CLayerIndexPair pair;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        if (!step.backwards) return kSuccess;
        // The merged layer takes the upper layer's saved form; the lower comes in beside it.
        CCanvas& canvas = *step.undo.canvas;
        CLayerGrain upper{Layers(step).GetLayer(pair.first), zCPoint(0, 0)};
        zCPoint lower;
        if (zResult result = step.undo.CheckLayerChunk(step.stream, canvas.width, canvas.height, &upper.grain))
            return result;
        if (zResult result = step.undo.CheckLayerChunk(step.stream, canvas.width, canvas.height, &lower))
            return result;
        std::vector<CLayerGrain> replaced;
        if (upper.layer && upper.grain.x > 0 && upper.grain.y > 0) replaced.push_back(upper);
        zCArray<zCPoint> added;
        if (lower.x > 0 && lower.y > 0 && added.Add(lower) != kSuccess) return kOutOfMemory;
        return step.undo.AdmitGrains(replaced, &added);
    }
    zResult Undo(CUndoStep& step) const override {
        CLayerManager& manager = Layers(step);
        CLayerIndexPair pair;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        if (zResult result = manager.InsertLayer(std::clamp(pair.first, 0, manager.CountAll()), kLayerKindPaint))
            return result;
        CLayerBase* first = manager.GetLayer(pair.first);
        CLayerBase* second = manager.GetLayer(pair.second);
        if (!first || !second) return kSuccess;
        if (zResult result = step.undo.ReadLayerChunk(second, step.stream, step.progress)) return result;
        if (zResult result = step.undo.ReadLayerChunk(first, step.stream, step.progress)) return result;
        step.undo.Refresh();
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        CLayerIndexPair pair;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        if (Layers(step).CountAll() == 0) return kSuccess;
        // One that fails left the layers as they were and answers why, untold: the redo is refused.
        if (zResult result = Layers(step).MergeLayers(pair, 0)) return result;
        step.undo.Refresh();
        return kSuccess;
    }
};

class LayerDuplicated : public PairRecord {
public:
    zResult Undo(CUndoStep& step) const override {
        CLayerIndexPair pair;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        if (Layers(step).CountAll() == 0) return kSuccess;
        Layers(step).RemoveLayerAt(pair.second);
        step.undo.Refresh();
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        CLayerIndexPair pair;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        return Layers(step).DuplicateLayer(pair, 0);
    }
};

// Undo takes the flattened layer away and reads the saved layers back in its place.
class Flatten : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override {
        if (!step.backwards) return kSuccess;
        int32_t layers = 0;
        if (zResult result = ReadWord(step.stream, layers)) return result;
        return CheckLayers(step, layers, Layers(step).GetLayer(0));
    }
    zResult Undo(CUndoStep& step) const override {
        CLayerManager& manager = Layers(step);
        int32_t layers = 0;
        if (zResult result = ReadWord(step.stream, layers)) return result;
        manager.RemoveLayerAt(0);
        for (int32_t i = 0; i < layers; ++i) {
            if (zResult result = step.undo.ReadLayerAt(i, step.stream, step.progress)) return result;
            (void)step.progress->Advance(1);  // the progress display is best effort
        }
        manager.UpdateGroupStates();
        step.undo.Refresh();
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        if (Layers(step).CountAll() <= 1) return kSuccess;
        // One that fails left the layers as they were and answers why, untold: the redo is refused.
        if (zResult result = Layers(step).Flatten(0)) return result;
        step.undo.Refresh();
        return kSuccess;
    }
};

class CanvasResized : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override { return step.undo.CheckResize(step.stream, step.backwards); }
    zResult Undo(CUndoStep& step) const override { return step.undo.ApplyResizeBack(step.stream, step.project); }
    zResult Redo(CUndoStep& step) const override { return step.undo.ApplyResizeForward(step.stream, step.project); }
};

// Undo reads the group's saved layers back in place of the merged layer.
class GroupMerged : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override {
        if (!step.backwards) return kSuccess;
        CLayerIndexPair pair;
        int32_t layers = 0;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        if (zResult result = ReadWord(step.stream, layers)) return result;
        const int64_t span = int64_t{pair.first} - pair.second + 1;
        const CLayerBase* merged = Layers(step).GetLayer(std::clamp(pair.second, 0, Layers(step).CountAll() - 1));
        return CheckLayers(step, std::clamp<int64_t>(span, 0, std::max(layers, 0)), merged);
    }
    zResult Undo(CUndoStep& step) const override {
        CLayerManager& manager = Layers(step);
        CLayerIndexPair pair;
        int32_t layers = 0;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        if (zResult result = ReadWord(step.stream, layers)) return result;
        manager.RemoveLayerAt(std::clamp(pair.second, 0, manager.CountAll() - 1));
        for (int32_t i = pair.second; i <= pair.first && i - pair.second < layers; ++i)
            if (zResult result = step.undo.ReadLayerAt(i, step.stream, step.progress)) return result;
        manager.UpdateGroupStates();
        step.undo.Refresh();
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        if (Layers(step).CountAll() == 0) return kSuccess;
        // One that fails left the layers as they were and answers why, untold: the redo is refused.
        if (zResult result = Layers(step).MergeGroup(step.param, 0)) return result;
        step.undo.Refresh();
        return kSuccess;
    }
};

// A transform of the group below the parameter or of every layer: undo reads the saved
// layers back, redo transforms them again.
class LayersTransformed : public CUndoRecordType {
public:
    explicit LayersTransformed(bool all) : all_(all) {}
    zResult Check(CUndoStep& step) const override {
        CLayerTransform transform;
        int32_t layers = 0;
        if (zResult result = ReadHead(step, transform, layers)) return result;
        CCanvas& canvas = *step.undo.canvas;
        if (!step.backwards) {
            // A transform a layer cannot take is refused before any layer is touched.
            const zCPoint size(canvas.width, canvas.height);
            const int32_t count = all_ ? Layers(step).CountAll() : Reached(step, layers);
            for (int32_t k = 0; k < count; ++k) {
                const CLayerBase* layer = Layer(step, k);
                if (layer->GetKind() != kLayerKindPaint) continue;
                const zCPoint cells(layer->GetWidth(), layer->GetHeight());
                if (zResult result = CheckPaintCellTransform(transform, cells, size)) return result;
            }
            return kSuccess;
        }
        // The saved layers are read into the layers they were: their grains in place.
        std::vector<CLayerGrain> replaced;
        for (int32_t k = 0; k < Reached(step, layers); ++k) {
            CLayerGrain layer{Layer(step, k), zCPoint(0, 0)};
            if (zResult result = step.undo.CheckLayerChunk(step.stream, canvas.width, canvas.height, &layer.grain))
                return result;
            // A saved layer without a grain leaves the layer's own.
            if (layer.grain.x > 0 && layer.grain.y > 0) replaced.push_back(layer);
        }
        return step.undo.AdmitGrains(replaced);
    }
    zResult Undo(CUndoStep& step) const override {
        CLayerTransform transform;
        int32_t layers = 0;
        if (zResult result = ReadHead(step, transform, layers)) return result;
        for (int32_t k = 0; k < Reached(step, layers); ++k)
            if (zResult result = step.undo.ReadLayerChunk(Layer(step, k), step.stream, step.progress)) return result;
        step.undo.Refresh();
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        CLayerManager& manager = Layers(step);
        CLayerTransform transform;
        int32_t layers = 0;
        if (zResult result = ReadHead(step, transform, layers)) return result;
        const zCPoint size(step.undo.canvas->width, step.undo.canvas->height);
        const int32_t count = all_ ? manager.CountAll() : Reached(step, layers);
        for (int32_t k = 0; k < count; ++k) {
            CLayerBase* layer = Layer(step, k);
            // A layer that cannot be transformed again keeps its cells; the others still are.
            if (layer->GetKind() == kLayerKindPaint) (void)static_cast<CLayer*>(layer)->TransformCells(transform, size);
            if (all_) (void)step.progress->SetStep(k + 1, count);  // the progress display is best effort
        }
        step.undo.Refresh();
        return kSuccess;
    }

private:
    // The transform and, except in redoing all layers, the count of saved layers (at
    // most the number of layers).
    zResult ReadHead(CUndoStep& step, CLayerTransform& transform, int32_t& layers) const {
        if (step.stream->ReadBytes(&transform, sizeof transform)) return kStreamError;
        if (all_ && !step.backwards) return kSuccess;
        if (zResult result = ReadWord(step.stream, layers)) return result;
        layers = std::min(layers, Layers(step).CountAll());
        return kSuccess;
    }
    // The k-th layer the record covers: upwards from 0 for all, downwards from the parameter.
    CLayerBase* Layer(CUndoStep& step, int32_t k) const { return Layers(step).GetLayer(all_ ? k : step.param - k); }
    // How many of the count the layer list holds, in the record's order.
    int32_t Reached(CUndoStep& step, int32_t layers) const {
        int32_t k = 0;
        while (k < layers && Layer(step, k)) ++k;
        return k;
    }
    bool all_;
};

class LayerProperties : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override { return step.undo.CheckPropertySwap(step.stream); }
    zResult Undo(CUndoStep& step) const override { return step.undo.ApplyPropertySwap(step.header, step.stream); }
    zResult Redo(CUndoStep& step) const override { return step.undo.ApplyPropertySwap(step.header, step.stream); }
};

// Undo takes the group's markers away; redo makes them again where they were.
class GroupAdded : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override {
        CLayerIndexPair pair;
        return step.backwards ? kSuccess : ReadPair(step.stream, pair);
    }
    zResult Undo(CUndoStep& step) const override {
        CLayerManager& manager = Layers(step);
        if (manager.CountAll() == 0) return kSuccess;
        manager.RemoveGroupAt(step.param);
        step.undo.SelectNearest();
        step.undo.Refresh();
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        CLayerManager& manager = Layers(step);
        CLayerIndexPair pair;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        // The parameter is where the start marker was added, above its end marker: both
        // go back where they were, as the undo's RemoveGroupAt takes them.
        manager.currentIndex = std::clamp(step.param - 1, 0, manager.CountAll() - 1);
        if (zResult result = manager.AddLayer(0, 0, kLayerKindGroupEnd, step.param - 1)) return result;
        const int32_t start = pair.second == kLayerKindGroupClosed ? kLayerKindGroupClosed : kLayerKindGroupOpen;
        if (zResult result = manager.AddLayer(0, 0, start, step.param)) {
            // Half a group is no group: the end marker goes again.
            manager.RemoveLayerAt(std::clamp(step.param - 1, 0, manager.CountAll() - 1));
            return result;
        }
        step.undo.Refresh();
        return kSuccess;
    }
};

// Undo reads the group's saved layers back; redo takes the group away again.
class GroupDeleted : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override {
        if (!step.backwards) return kSuccess;
        CLayerIndexPair pair;
        int32_t layers = 0;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        if (zResult result = ReadWord(step.stream, layers)) return result;
        return CheckLayers(step, layers);
    }
    zResult Undo(CUndoStep& step) const override {
        CLayerManager& manager = Layers(step);
        CLayerIndexPair pair;
        int32_t layers = 0;
        if (zResult result = ReadPair(step.stream, pair)) return result;
        if (zResult result = ReadWord(step.stream, layers)) return result;
        for (int32_t i = 0; i < layers; ++i)
            if (zResult result = step.undo.ReadLayerAt(pair.first, step.stream, step.progress)) return result;
        manager.UpdateGroupStates();
        step.undo.SelectNearest();
        step.undo.Refresh();
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        if (Layers(step).CountAll() == 0) return kSuccess;
        Layers(step).RemoveGroupAt(step.param);
        step.undo.Refresh();
        return kSuccess;
    }
};

// ---- stencils ----

class StencilSwap : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override { return step.undo.CheckStencilList(step.stream, 1); }
    zResult Undo(CUndoStep& step) const override { return step.undo.ApplyStencilSwap(step.header, step.stream); }
    zResult Redo(CUndoStep& step) const override { return step.undo.ApplyStencilSwap(step.header, step.stream); }
};

class StencilsWithImages : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override {
        return step.undo.CheckStencilList(step.stream, step.backwards ? 0 : 2);
    }
    zResult Undo(CUndoStep& step) const override { return step.undo.ApplyStencilsBack(step.stream); }
    zResult Redo(CUndoStep& step) const override { return step.undo.ApplyStencilsAway(step.stream); }
};

// Undo removes the added stencil; redo makes it again from its saved form.
class StencilAdded : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override {
        int32_t stencils = 0, id = 0;
        if (zResult result = ReadWord(step.stream, stencils)) return result;
        if (zResult result = ReadWord(step.stream, id)) return result;
        if (step.backwards) return kSuccess;
        CMemBlock stored;
        if (zResult result = step.undo.ReadSavedStencil(step.stream, stored)) return result;
        // Made again with its shape, the stencil is weighed with the painting first.
        CPaintingPictures again;
        CPGXUndoManager::WeighSavedStencil(stored, again);
        return step.undo.AdmitSavedStencils(again);
    }
    zResult Undo(CUndoStep& step) const override {
        int32_t stencils = 0, id = 0;
        if (zResult result = ReadWord(step.stream, stencils)) return result;
        if (zResult result = ReadWord(step.stream, id)) return result;
        step.undo.RemoveStencil(id);
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        int32_t stencils = 0, id = 0;
        if (zResult result = ReadWord(step.stream, stencils)) return result;
        if (zResult result = ReadWord(step.stream, id)) return result;
        const int32_t before = step.undo.StencilCount();
        if (zResult result = step.undo.ReadStencilBack(step.stream)) return result;
        step.undo.NameStencilAt(before, id);
        return kSuccess;
    }
};

// Undo removes the stencil made from a layer; redo makes it from the layer again.
class StencilFromLayer : public CUndoRecordType {
public:
    zResult Check(CUndoStep& step) const override {
        int32_t id = 0;
        if (zResult result = ReadWord(step.stream, id)) return result;
        if (step.backwards) return kSuccess;
        // The stencil made again takes the layer's shape as it is now: weighed first, as
        // the stencil's maker would only refuse it once the history had moved on.
        zCPoint origin;
        std::unique_ptr<CImage8> shape(Layers(step).CreateLayerAlphaMask(step.param, 30, origin));
        if (!shape) return kSuccess;
        CPaintingChange change;
        change.addsStencil = true;
        change.stencilWidth = shape->width;
        change.stencilHeight = shape->height;
        return Layers(step).AdmitChange(change);
    }
    zResult Undo(CUndoStep& step) const override {
        int32_t id = 0;
        if (zResult result = ReadWord(step.stream, id)) return result;
        step.undo.RemoveStencil(id);
        return kSuccess;
    }
    zResult Redo(CUndoStep& step) const override {
        int32_t id = 0;
        if (zResult result = ReadWord(step.stream, id)) return result;
        CStencilFromLayerRequest request;
        request.layerIndex = step.param;
        if (zResult result = Send(MsgTo::kBackbone, kMsgStencilFromLayer, &step.undo, &request)) return result;
        if (request.result) request.result->SetId(id);
        return kSuccess;
    }
};

// ---- cells ----

// The record's blocks swap with the layer's cells, so one record serves both ways.
class Cells : public CUndoRecordType {
public:
    zResult Undo(CUndoStep& step) const override { return step.undo.ApplyCells(step.header, 1); }
    zResult Redo(CUndoStep& step) const override { return step.undo.ApplyCells(step.header, 0); }
};

}  // namespace

zResult CUndoRecordType::Check(CUndoStep&) const { return kSuccess; }

const CUndoRecordType* UndoRecordType(int32_t type) {
    static const Cells cells;
    static const LayerAdded layerAdded;
    static const LayerWithContent addedWithContent(0);
    static const LayerWithContent deleted(1);
    static const LayerMoved moved;
    static const LayersMerged merged;
    static const LayerDuplicated duplicated;
    static const Flatten flatten;
    static const CanvasResized resized;
    static const GroupMerged groupMerged;
    static const LayersTransformed groupTransformed(false);
    static const LayersTransformed allTransformed(true);
    static const LayerProperties properties;
    static const GroupAdded groupAdded;
    static const GroupDeleted groupDeleted;
    static const StencilSwap stencils;
    static const StencilsWithImages stencilsWithImages;
    static const StencilAdded stencilAdded;
    static const StencilFromLayer stencilFromLayer;
    // Indexed by the record type of the header's first word.
    static const CUndoRecordType* const kTypes[] = {
        &cells,      &layerAdded,  &addedWithContent, &deleted,          &moved,
        &merged,     &duplicated,  &flatten,          &resized,          &groupMerged,
        &groupTransformed, &allTransformed, &properties, &groupAdded,    &groupDeleted,
        &stencils,   &stencilsWithImages, &stencilAdded, &stencilFromLayer,
    };
    static_assert(sizeof kTypes / sizeof kTypes[0] == kUndoStencilFromLayer + 1, "one class per record type");
    if (type < 0 || type > kUndoStencilFromLayer) return nullptr;
    return kTypes[type];
}
