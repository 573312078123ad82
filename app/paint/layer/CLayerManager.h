#pragma once
// A painting's layer list: paint layers and group markers (index 0 the bottom), the
// current layer, a scratch paint layer of the canvas size kept outside the list, and
// the grain images registered with the painting. It creates, names, orders and deletes
// layers, keeps the group structure consistent and computes every layer's group state.
//
// Every operation that changes the list tells the root widget first
// (kMsgLayerOpStart), records its undo step before the change (an added layer right
// after its insertion), and ends with UpdateGroupStates and a refresh to the backbone.

#include <cstdint>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/undo/CPaintUndo.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/text/zCString.h"

class CCanvasInfo;
class CImage8;

// Sent to the root widget before the list or a layer changes; no receiver needs answer.
constexpr uint32_t kMsgLayerOpStart = 0xFF001089;
// Selection: to the backbone with a pointer to the index (set); the manager selects.
constexpr uint32_t kMsgSelectLayer = 0xFF001004;
// To the root widget after the selection changed; parameter the new current index.
constexpr uint32_t kMsgCurrentLayerChanged = 0xFF001005;

// String ids of the texts the manager uses.
constexpr uint32_t kGroupBaseNameStringId = 53047;
constexpr uint32_t kCopyWordStringId = 0xB2D05F6A;
constexpr uint32_t kMergeLayersTitleStringId = 0xB2D05EC4;
constexpr uint32_t kFlattenTitleStringId = 0xB2D05EC5;
constexpr uint32_t kMergeGroupTitleStringId = 0xB2D05F8B;
// The 8-bit image resource that grains a document without a grain of its own.
constexpr uint32_t kDefaultGrainImageId = 80;

// What the manager reads of the canvas that owns it. The canvas implements it.
class CLayerCanvas {
public:
    virtual ~CLayerCanvas() = default;
    // The painting's size in pixels.
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    // Non-zero for a preview canvas, whose grain images the main document never registers.
    virtual int32_t IsProxy() = 0;
    // The stencil mask (one 8-bit pixel per canvas pixel), or null.
    virtual CImage8* GetStencilMask() = 0;
};

// CountLayers' record: group -1 for the whole list, else a start marker's index;
// paintOnly counts paint layers only; directOnly counts only layers whose innermost
// group is `group`. count is the answer.
struct CLayerCountQuery {
    int32_t group = -1;
    int32_t paintOnly = 0;
    int32_t directOnly = 0;
    int32_t count = 0;
};

class CLayerManager : public zCCmdTarget {
public:
    CLayerManager() = default;
    // Deletes every layer, the scratch layer and every registered image.
    ~CLayerManager() override;
    CLayerManager(const CLayerManager&) = delete;
    CLayerManager& operator=(const CLayerManager&) = delete;

    // kMsgSelectLayer (set, parameter a pointer to the index): SelectLayer.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // ---- the list ----
    // A new layer of the kind (0 paint, 1/2 group start, 3 group end) of the canvas size
    // at index (at or above the count appends). 5 when it cannot be made or inserted.
    zResult InsertLayer(int32_t index, int32_t kind);
    // InsertLayer at the clamped index (0..count), then naming and, for a paint layer,
    // the paper of the paint layer below; the undo step when asked, selection when asked.
    zResult AddLayer(int32_t select, int32_t recordUndo, int32_t kind, int32_t index);
    // Deletes the layer at the clamped index (a start marker: its whole group); no undo
    // step, no refresh.
    void RemoveLayerAt(int32_t index);
    // Deletes the group whose start marker is at the clamped index; no undo, no refresh.
    void RemoveGroupAt(int32_t index);
    // The user's delete: 6 when it would leave no paint layer (or for an end marker),
    // else the undo step, the removal and a refresh; 0.
    zResult DeleteLayer(int32_t index);
    // Makes the layer at the clamped index current and tells the root widget.
    void SelectLayer(int32_t index);
    // The paint layer at the clamped index, or the nearest below it, or above it; a
    // layer other than the one at the index is selected through the backbone. Null when
    // there is no paint layer.
    CLayerBase* GetNearestPaintLayer(int32_t index);
    // 1 when removing the layer or group at the index leaves a paint layer.
    int32_t HasOtherPaintLayer(int32_t index);
    void CountLayers(CLayerCountQuery& query);
    // Every layer's group state from the top down, then the nearest paint layer selected.
    void UpdateGroupStates();
    // A name no layer has (ignoring case and surrounding blanks): base trimmed, in copy
    // mode with the copy word, then a counter. An empty base stays empty.
    zCString MakeUniqueLayerName(const zCString& base, int32_t copyMode);
    // The layer at the index; null outside the list.
    CLayerBase* GetLayer(int32_t index) const;
    int32_t CountAll() const { return layers.size; }

    // ---- document ----
    // Makes the scratch layer an empty paint layer of that size.
    zResult PrepareScratchLayer(int32_t width, int32_t height);
    // Resize on every layer in list order (the first failure returned), then the scratch layer.
    zResult SetSizeAll(const CLayerResize& size);
    // One empty paint layer of the size with the preset's paper (a default preset when
    // null), a new scratch layer, an empty registry.
    zResult ResetForDocument(int32_t width, int32_t height, const CCanvasInfo* preset);
    // The painted cells' alpha of the paint layer at the index as a new 8-bit image
    // owned by the caller; null for any other index or kind.
    CImage8* CreateLayerAlphaMask(int32_t index, int32_t margin, zCPoint& originOut);
    // The undo step of a layer's settings (index limited to the last layer).
    void RecordSettingsUndo(int32_t index);
    // Every paint layer's preview takes the size (the process-wide one too) and is
    // redrawn; the first failure is returned.
    zResult SetPreviewSizeAll(const zCPoint& size);

    // ---- grain image registry ----
    // Takes ownership of an image a layer announced; kBadParameter for null.
    zResult RegisterGrainImage(CImage8* image);
    // 1 when the image is registered here or is one of the application's images.
    int32_t IsKnownImage(const CImage8* image) const;

    // ---- stack operations (failures are not reported; each ends with a refresh) ----
    // Copies a layer or a group: first = source, second = where the copy goes.
    void DuplicateLayer(CLayerIndexPair& pair, int32_t recordUndo);
    // Moves a layer or a group: first = the layer or start marker, second = its index
    // after the move, clamped to where the layer or the whole group fits.
    void MoveLayer(CLayerIndexPair& pair, int32_t recordUndo);
    // Merges the upper of two neighbouring paint layers' pair into one: the upper one
    // receives the composite and the lower one goes.
    void MergeLayers(CLayerIndexPair& pair, int32_t recordUndo);
    // Bakes the group whose start marker is at index into one paint layer.
    void MergeGroup(int32_t index, int32_t recordUndo);
    // Bakes the whole list into one paint layer.
    void Flatten(int32_t recordUndo);

    zCArray<CLayerBase*> layers;
    CLayer* scratchLayer = nullptr;
    int32_t currentIndex = 0;
    CLayerCanvas* canvas = nullptr;
    CResourcePool images;

private:
    int32_t Clamp(int32_t index) const;
    int32_t CanvasWidth() const;
    int32_t CanvasHeight() const;
    // The end marker below the start marker at `start` (scanning down); -1 when none.
    int32_t FindGroupEndBelow(int32_t start) const;
    // Deletes the layer object and removes its entry.
    void DeleteEntry(int32_t index);
    void Refresh(int32_t listChanged);
    void DeleteAllLayers();
};

// 1 for group start markers (kinds 1 and 2).
inline int32_t IsGroupStart(const CLayerBase* layer) {
    return layer && (layer->GetKind() == kLayerKindGroupOpen || layer->GetKind() == kLayerKindGroupClosed);
}
