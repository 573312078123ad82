/*
 * Turns each undo request into a Step and appends it to `steps`, changing no layer and saving no
 * pixels. The overrides differ only in which arguments they put in which field; MakeStep fills the
 * Step, and Record stores it, runs `onStep` and reports success. Progress objects and transforms
 * are dropped, so a test cannot check them here.
 */
#pragma once
// An undo service that records the steps the paint engine asks for. Installs itself for
// its lifetime and puts the previous service back. `onStep` runs inside each call, so a
// test can look at the layers as they were when the step was recorded.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/paint/undo/CPaintUndo.h"

class RecordingPaintUndo : public CPaintUndo {
public:
    // The pointers serve as identities: nothing is kept alive, and a layer or array may be gone
    // once the call returns. Look inside them from `onStep`, and afterwards only compare
    // addresses.
    struct Step {
        std::string name;
        // BeginPaintStep fills the pair the other way round from RecordLayerAdded: the kind is
        // here and the layer index in `b`. RecordCanvasResize puts width and height in the two.
        int32_t a = 0;  // the first index (or the pair's first word)
        int32_t b = 0;  // the second index, the pair's second word or the kind
        const void* layer = nullptr;
        const void* other = nullptr;
        zCRect rect;
    };

    // The fake keeps what it can record; the tests read the steps.
    void BeginPaintStep(int32_t kind, int32_t layerIndex) override { (void)Record(MakeStep("BeginPaintStep", kind, layerIndex)); }
    // Carries no arguments, so its numbers stay 0 and its pointers null; it is matched to its
    // BeginPaintStep by position in `steps`.
    zResult EndPaintStep() override { return Record(MakeStep("EndPaintStep")); }
    // The one step that fills `rect`; in the others it stays a default rectangle. The target goes
    // into `layer`.
    void SavePaintRect(const zCRect& rect, CPaintTarget* target) override {
        (void)Record(MakeStep("SavePaintRect", 0, 0, target, nullptr, rect));
    }
    zResult RecordLayerAdded(int32_t index, int32_t kind) override {
        return Record(MakeStep("RecordLayerAdded", index, kind));
    }
    // The index goes to `a` although it is the second argument, so that it sits where the other
    // layer steps have it.
    zResult RecordLayerCommitted(CLayerBase* layer, int32_t index) override {
        return Record(MakeStep("RecordLayerCommitted", index, 0, layer));
    }
    zResult RecordLayerDeleted(int32_t index, CLayerBase* layer, zCProgress*) override {
        return Record(MakeStep("RecordLayerDeleted", index, 0, layer));
    }
    zResult RecordLayerMoved(const CLayerIndexPair& pair, zCProgress*) override {
        return Record(MakeStep("RecordLayerMoved", pair.first, pair.second));
    }
    // The upper layer goes to `layer` and the lower one to `other`; no other step sets `other`.
    zResult RecordLayersMerged(const CLayerIndexPair& pair, CLayer* upper, CLayer* lower, zCProgress*) override {
        return Record(MakeStep("RecordLayersMerged", pair.first, pair.second, upper, lower));
    }
    zResult RecordLayerDuplicated(const CLayerIndexPair& pair, zCProgress*) override {
        return Record(MakeStep("RecordLayerDuplicated", pair.first, pair.second));
    }
    // `a` is the number of layers at the time of the call, and `layer` is the address of the array
    // itself, not of a layer in it.
    zResult RecordFlatten(zCArray<CLayerBase*>& layers, zCProgress*) override {
        return Record(MakeStep("RecordFlatten", layers.size, 0, &layers));
    }
    zResult RecordGroupMerged(const CLayerIndexPair& pair, zCArray<CLayerBase*>& layers, zCProgress*) override {
        return Record(MakeStep("RecordGroupMerged", pair.first, pair.second, &layers));
    }
    // Only the start index and the array are kept; the end of the group has no field here.
    zResult RecordGroupTransform(zCArray<CLayerBase*>& layers, int32_t start, const CLayerTransform&,
                              zCProgress*) override {
        return Record(MakeStep("RecordGroupTransform", start, 0, &layers));
    }
    zResult RecordGroupDeleted(int32_t start, int32_t end, zCArray<CLayerBase*>& layers, zCProgress*) override {
        return Record(MakeStep("RecordGroupDeleted", start, end, &layers));
    }
    zResult RecordAllTransform(zCArray<CLayerBase*>& layers, const CLayerTransform&, zCProgress*) override {
        return Record(MakeStep("RecordAllTransform", 0, 0, &layers));
    }
    // `layer` holds the manager's address, as there is no single layer to name.
    zResult RecordCanvasResize(CLayerManager* manager, const CLayerResize& size, zCProgress*) override {
        return Record(MakeStep("RecordCanvasResize", size.width, size.height, manager));
    }
    zResult RecordLayerSettings(int32_t index, zCArray<CLayerBase*>& layers) override {
        return Record(MakeStep("RecordLayerSettings", index, 0, &layers));
    }
    zResult RecordVisibility(int32_t index, zCArray<CLayerBase*>& layers) override {
        return Record(MakeStep("RecordVisibility", index, 0, &layers));
    }

    std::vector<Step> steps;
    std::function<void(const Step&)> onStep;

private:
    // Defaults let each caller name only what it has; whatever it leaves out reads as 0, null or a
    // default rectangle.
    static Step MakeStep(const char* name, int32_t a = 0, int32_t b = 0, const void* layer = nullptr,
                         const void* other = nullptr, const zCRect& rect = zCRect()) {
        Step step;
        step.name = name;
        step.a = a;
        step.b = b;
        step.layer = layer;
        step.other = other;
        step.rect = rect;
        return step;
    }

    zResult Record(const Step& step) {
        // Stored before the callback, so `onStep` already finds this step at the end of `steps`.
        // The callback gets the caller's Step rather than the stored copy, so the reference stays
        // valid even if further steps make the vector reallocate.
        steps.push_back(step);
        if (onStep) onStep(step);
        // The undo service never fails here, so a caller's handling of a failed step is not
        // exercised by this fake.
        return kSuccess;
    }

    // Last member, so the previous service is back before `steps` and `onStep` are destroyed.
    zCServiceScope<CPaintUndo> installed_{gPaintUndo, this};
};
