#pragma once
// What the paint engine asks of the application's undo service. The application core
// keeps the undo steps; the engine only says what is about to change, before it changes
// (an added layer right after its insertion). The core installs its service in
// gPaintUndo; while none is installed nothing is recorded.

#include <cstdint>

#include "app/paint/layer/CLayerBase.h"
#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"

class CLayer;
class CLayerManager;
class zCProgress;
struct CLayerTransform;
struct CPaintTarget;

// Two layer indices passed by address: the stack operations clamp and rewrite them, and
// the undo step receives the rewritten pair.
struct CLayerIndexPair {
    int32_t first = 0;
    int32_t second = 0;
};

// The record operations answer the service's result code. A stroke goes on whatever it
// is; the layer commands that can be refused as a whole (merge, flatten, a transform's
// commit) are refused when their step cannot be recorded.
class CPaintUndo {
public:
    virtual ~CPaintUndo() = default;

    // Opens a paint step for the layer, closing an open one first.
    virtual void BeginPaintStep(int32_t kind, int32_t layerIndex) = 0;
    // Stores the open paint step when it saved anything and forgets the saved blocks;
    // the service's answer.
    virtual zResult EndPaintStep() = 0;
    // Saves the 16 x 16 blocks of the rectangle not yet saved in the open step.
    virtual void SavePaintRect(const zCRect& rect, CPaintTarget* target) = 0;

    // Kind 0: a paint layer added at the index; 1 and 2: a group start marker; 3 nothing.
    virtual zResult RecordLayerAdded(int32_t index, int32_t kind) = 0;
    // The layer with its content, as added at the index.
    virtual zResult RecordLayerCommitted(CLayerBase* layer, int32_t index) = 0;
    // The layer with its content, before it is deleted.
    virtual zResult RecordLayerDeleted(int32_t index, CLayerBase* layer, zCProgress* progress) = 0;
    virtual zResult RecordLayerMoved(const CLayerIndexPair& pair, zCProgress* progress) = 0;
    virtual zResult RecordLayersMerged(const CLayerIndexPair& pair, CLayer* upper, CLayer* lower,
                                    zCProgress* progress) = 0;
    virtual zResult RecordLayerDuplicated(const CLayerIndexPair& pair, zCProgress* progress) = 0;
    virtual zResult RecordFlatten(zCArray<CLayerBase*>& layers, zCProgress* progress) = 0;
    // pair: {start marker, end marker}.
    virtual zResult RecordGroupMerged(const CLayerIndexPair& pair, zCArray<CLayerBase*>& layers,
                                   zCProgress* progress) = 0;
    virtual zResult RecordGroupTransform(zCArray<CLayerBase*>& layers, int32_t start, const CLayerTransform& transform,
                                      zCProgress* progress) = 0;
    virtual zResult RecordGroupDeleted(int32_t start, int32_t end, zCArray<CLayerBase*>& layers,
                                    zCProgress* progress) = 0;
    virtual zResult RecordAllTransform(zCArray<CLayerBase*>& layers, const CLayerTransform& transform,
                                    zCProgress* progress) = 0;
    // Every layer, before the canvas takes the new size; `size` is the request as the
    // canvas got it.
    virtual zResult RecordCanvasResize(CLayerManager* manager, const CLayerResize& size, zCProgress* progress) = 0;
    // The settings of the layer at the index (clamped), or of every layer for -1.
    virtual zResult RecordLayerSettings(int32_t index, zCArray<CLayerBase*>& layers) = 0;
    // A pending settings step for a visibility change of the layer (or of all for -1).
    virtual zResult RecordVisibility(int32_t index, zCArray<CLayerBase*>& layers) = 0;
    // The step recorded last goes unapplied, leaving nothing to redo: an edit that failed
    // before it changed anything leaves no step behind.
    virtual void WithdrawLastStep() {}
};

// The service in use, or null.
extern zCServiceSlot<CPaintUndo> gPaintUndo;
inline CPaintUndo* GetPaintUndo() { return gPaintUndo.Get(); }
