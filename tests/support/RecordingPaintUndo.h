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
    struct Step {
        std::string name;
        int32_t a = 0;  // the first index (or the pair's first word)
        int32_t b = 0;  // the second index, the pair's second word or the kind
        const void* layer = nullptr;
        const void* other = nullptr;
        zCRect rect;
    };

    void BeginPaintStep(int32_t kind, int32_t layerIndex) override { Record(MakeStep("BeginPaintStep", kind, layerIndex)); }
    void EndPaintStep() override { Record(MakeStep("EndPaintStep")); }
    void SavePaintRect(const zCRect& rect, CPaintTarget* target) override {
        Record(MakeStep("SavePaintRect", 0, 0, target, nullptr, rect));
    }
    void RecordLayerAdded(int32_t index, int32_t kind) override { Record(MakeStep("RecordLayerAdded", index, kind)); }
    void RecordLayerCommitted(CLayerBase* layer, int32_t index) override {
        Record(MakeStep("RecordLayerCommitted", index, 0, layer));
    }
    void RecordLayerDeleted(int32_t index, CLayerBase* layer, zCProgress*) override {
        Record(MakeStep("RecordLayerDeleted", index, 0, layer));
    }
    void RecordLayerMoved(const CLayerIndexPair& pair, zCProgress*) override {
        Record(MakeStep("RecordLayerMoved", pair.first, pair.second));
    }
    void RecordLayersMerged(const CLayerIndexPair& pair, CLayer* upper, CLayer* lower, zCProgress*) override {
        Record(MakeStep("RecordLayersMerged", pair.first, pair.second, upper, lower));
    }
    void RecordLayerDuplicated(const CLayerIndexPair& pair, zCProgress*) override {
        Record(MakeStep("RecordLayerDuplicated", pair.first, pair.second));
    }
    void RecordFlatten(zCArray<CLayerBase*>& layers, zCProgress*) override {
        Record(MakeStep("RecordFlatten", layers.size, 0, &layers));
    }
    void RecordGroupMerged(const CLayerIndexPair& pair, zCArray<CLayerBase*>& layers, zCProgress*) override {
        Record(MakeStep("RecordGroupMerged", pair.first, pair.second, &layers));
    }
    void RecordGroupTransform(zCArray<CLayerBase*>& layers, int32_t start, const CLayerTransform&,
                              zCProgress*) override {
        Record(MakeStep("RecordGroupTransform", start, 0, &layers));
    }
    void RecordGroupDeleted(int32_t start, int32_t end, zCArray<CLayerBase*>& layers, zCProgress*) override {
        Record(MakeStep("RecordGroupDeleted", start, end, &layers));
    }
    void RecordAllTransform(zCArray<CLayerBase*>& layers, const CLayerTransform&, zCProgress*) override {
        Record(MakeStep("RecordAllTransform", 0, 0, &layers));
    }
    void RecordCanvasResize(CLayerManager* manager, const zCPoint& size, zCProgress*) override {
        Record(MakeStep("RecordCanvasResize", size.x, size.y, manager));
    }
    void RecordLayerSettings(int32_t index, zCArray<CLayerBase*>& layers) override {
        Record(MakeStep("RecordLayerSettings", index, 0, &layers));
    }
    void RecordVisibility(int32_t index, zCArray<CLayerBase*>& layers) override {
        Record(MakeStep("RecordVisibility", index, 0, &layers));
    }

    std::vector<Step> steps;
    std::function<void(const Step&)> onStep;

private:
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

    void Record(const Step& step) {
        steps.push_back(step);
        if (onStep) onStep(step);
    }

    zCServiceScope<CPaintUndo> installed_{gPaintUndo, this};
};
