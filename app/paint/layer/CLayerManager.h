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

#include "app/paint/PaintMessages.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerServices.h"
#include "app/paint/undo/CPaintUndo.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/text/zCString.h"

class CCanvasInfo;
class CImage;
class CImage8;
struct CPaintingChange;

// The value record of the layer messages: the layer's index and a float, an int, a
// string id or a zCString pointer, as the message says.
struct CLayerValue {
    int32_t index = 0;
    union {
        float f;
        int32_t i;
        uint32_t id;
    };
    CLayerValue() : i(0) {}
};


// The value record of kMsgLayerName: the layer's index and the text to set or fill.
struct CLayerNameValue {
    int32_t index = 0;
    zCString* name = nullptr;
};

// Blend modes and height-combine modes travel to the panes as the string ids of their
// names: blend modes 0..25 are kBlendModeIdBase + mode, 26 (pass-through) its own id.
constexpr uint32_t kBlendModeIdBase = 0xB2D05ECC;
constexpr uint32_t kPassThroughModeId = 0xB2D05F6B;
constexpr uint32_t kHeightCombineIdBase = 0xB2D05F6D;
// The mode named by an id; an unknown id gives 0.
int32_t BlendModeFromId(uint32_t id);
int32_t HeightCombineModeFromId(uint32_t id);
// The id of a mode; a mode outside the table answers the id of mode 0.
uint32_t BlendModeId(int32_t mode);
uint32_t HeightCombineModeId(int32_t mode);

// ExportLayerMaps' request: a layer and four images the export sizes and fills, the
// colour as 32-bit pixels and relief, gloss and sheen one byte per pixel. fullPaper
// non-zero takes the paper at full amount.
struct CLayerMapsRequest {
    int32_t layerIndex = 0;
    CImage* colour = nullptr;
    CImage8* relief = nullptr;
    CImage8* gloss = nullptr;
    CImage8* sheen = nullptr;
    int32_t fullPaper = 0;
};

// String ids of the texts the manager uses.
constexpr uint32_t kGroupBaseNameStringId = 53047;
constexpr uint32_t kCopyWordStringId = 0xB2D05F6A;
constexpr uint32_t kMergeLayersTitleStringId = 0xB2D05EC4;
constexpr uint32_t kFlattenTitleStringId = 0xB2D05EC5;
constexpr uint32_t kMergeGroupTitleStringId = 0xB2D05F8B;
constexpr uint32_t kGroupsTooDeepStringId = 0xB2D06190;
constexpr uint32_t kGroupsTooDeepTitleStringId = 0xB2D06191;
constexpr uint32_t kMergeFailedStringId = 0xB2D06200;
constexpr uint32_t kTransformFailedStringId = 0xB2D06201;
constexpr uint32_t kDuplicateFailedStringId = 0xB2D06205;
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
    // After a layer's paint or settings changed: the canvas redraws what it shows of it.
    [[nodiscard]] virtual zResult LayerChanged(CLayer* layer) = 0;
    // The 8-bit grain of a layer without a grain image of its own.
    virtual CImage8* GetCanvasGrain() = 0;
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

// The indices a new group's end and start markers go in at, the end marker first.
struct CNewGroupPlaces {
    int32_t end = 0;
    int32_t start = 0;
};

class CLayerManager : public zCCmdTarget {
public:
    CLayerManager() = default;
    // Deletes every layer, the scratch layer and every registered image.
    ~CLayerManager() override;
    CLayerManager(const CLayerManager&) = delete;
    CLayerManager& operator=(const CLayerManager&) = delete;

    // The layer panes' messages (ids above). A message needing a record does nothing
    // for a parameter of 0; indices are clamped; operation failures are returned, and
    // every other message answers 0.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // ---- the list ----
    // A new layer of the kind (0 paint, 1/2 group start, 3 group end) of the canvas size
    // at index (at or above the count appends). kOutOfMemory when it cannot be made or
    // inserted.
    [[nodiscard]] zResult InsertLayer(int32_t index, int32_t kind);
    // InsertLayer at the clamped index (0..count), then naming and, for a paint layer,
    // the paper of the paint layer below; the undo step when asked, selection when asked.
    [[nodiscard]] zResult AddLayer(int32_t select, int32_t recordUndo, int32_t kind, int32_t index);
    // Deletes the layer at the clamped index (a start marker: its whole group); no undo
    // step, no refresh.
    void RemoveLayerAt(int32_t index);
    // Deletes the group whose start marker is at the clamped index; no undo, no refresh.
    void RemoveGroupAt(int32_t index);
    // The user's delete: kBadParameter when it would leave no paint layer (or for an end
    // marker), else the undo step, the removal and a refresh; 0.
    [[nodiscard]] zResult DeleteLayer(int32_t index);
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

    // A file reader's run of additions: while one is open, an added layer costs no walk
    // of the whole list (the group states wait, a new group keeps the plain base name,
    // which the file's own name replaces), so that reading n layers takes time in n;
    // the group states are brought up to date when the last run closes.
    class CReadBatch {
    public:
        explicit CReadBatch(CLayerManager& manager) : manager_(manager) { ++manager_.readBatches; }
        ~CReadBatch() {
            if (--manager_.readBatches == 0 && manager_.layers.size > 0) manager_.UpdateGroupStates();
        }
        CReadBatch(const CReadBatch&) = delete;
        CReadBatch& operator=(const CReadBatch&) = delete;

    private:
        CLayerManager& manager_;
    };
    // The layer at the index; null outside the list.
    CLayerBase* GetLayer(int32_t index) const;
    int32_t CountAll() const { return layers.size; }

    // ---- document ----
    // Makes the scratch layer an empty paint layer of that size.
    [[nodiscard]] zResult PrepareScratchLayer(int32_t width, int32_t height);
    // Every layer and the scratch layer take the size, or, on a failure (returned), every
    // layer stays as it was.
    [[nodiscard]] zResult SetSizeAll(const CLayerResize& size);
    // One empty paint layer of the size with the preset's paper (a default preset when
    // null), a new scratch layer, an empty registry.
    [[nodiscard]] zResult ResetForDocument(int32_t width, int32_t height, const CCanvasInfo* preset);
    // The size of the grain ResetForDocument gives a painting without a preset (an opened
    // file's first layer until the file gives it one); 0 x 0 when there is none.
    static zCPoint DefaultGrainSize();
    // Asks the painting's one rule (kMsgAdmitPaintingChange) whether the painting as the
    // layers stand, with what the change adds beside them, may be kept: kSuccess, or
    // kHandledResult once it is refused and the user told.
    [[nodiscard]] zResult AdmitChange(const CPaintingChange& change) const;
    // The layer just placed at `index` (inserted, its grain given) is weighed where it
    // stands: refused, it is taken out again and deleted, the current index as it was,
    // and the answer is kHandledResult (told); kSuccess keeps it.
    [[nodiscard]] zResult AdmitPlacedLayer(int32_t index);
    // While a painting file is read into the layers (its pictures were weighed whole,
    // from the file, before the read began).
    bool Reading() const { return readBatches > 0; }
    // Whether paint layers about to be added, holding grains of these sizes, would be
    // refused by the painting's rule (told by it). A new paint layer above `index` holds
    // the grain below it; the copies of the layer or group at `index` hold the grains of
    // what they copy.
    bool RefusesGrains(const zCArray<zCPoint>& grains) const;
    bool RefusesNewPaintLayer(int32_t index) const;
    bool RefusesCopiesOf(int32_t index) const;
    // The painted cells' alpha of the paint layer at the index as a new 8-bit image
    // owned by the caller; null for any other index or kind.
    CImage8* CreateLayerAlphaMask(int32_t index, int32_t margin, zCPoint& originOut);
    // The undo step of a layer's settings (index limited to the last layer).
    void RecordSettingsUndo(int32_t index);
    // The user's paper for the layer at `index` (negative: the current one): its grain is
    // made and put to the painting's rule before anything changes; refused (kHandledResult,
    // told), there is no undo step and the layer keeps its paper. Otherwise the layer's
    // settings are recorded for undo and the record applied (CLayer::PaperSettings). A
    // group marker answers as its own handler does.
    [[nodiscard]] zResult SetLayerPaper(int32_t index, CCanvasInfo* record);
    // Every paint layer's preview takes the size (the process-wide one too) and is
    // redrawn; the first failure is returned.
    [[nodiscard]] zResult SetPreviewSizeAll(const zCPoint& size);

    // ---- grain image registry ----
    // Takes ownership of an image a layer announced; kBadParameter for null.
    [[nodiscard]] zResult RegisterGrainImage(CImage8* image);
    // 1 when the image is registered here or is one of the application's images.
    int32_t IsKnownImage(const CImage8* image) const;

    // ---- content operations (each a result code) ----
    // Empties a paint layer with an undo step and a refresh; kBadParameter for a marker.
    // A layer with nothing painted on it is left alone, without a step; *cleared, when
    // given, tells whether paint was taken away.
    [[nodiscard]] zResult ClearLayer(int32_t index, bool* cleared = nullptr);
    // Dries (wets the painted cells of) the paint layer at the clamped index, or of
    // every paint layer for -1; a marker gives 0. No refresh.
    [[nodiscard]] zResult DryLayers(int32_t index);
    [[nodiscard]] zResult WetLayers(int32_t index);
    // The current paint layer's cells become the image placed by mode (0 stretch, 1 fit,
    // 2 fill, 3 centred 1:1, 4 tiled from the centre), primed for painting when asked.
    // kBadParameter for a marker, kOutOfMemory for an image without pixels; no image or
    // an unsized layer: 0.
    [[nodiscard]] zResult PlaceImage(CImage* image, int32_t mode, int32_t prime);
    // A new paint layer of the image's size above the current one, holding the image 1:1;
    // an image not held elsewhere is deleted. kBadParameter without an image or pixels.
    [[nodiscard]] zResult AddLayerFromImage(CImage* image);
    // The same with a layer of the given size, the image centred on it 1:1 and cut to it.
    [[nodiscard]] zResult AddLayerFromImage(CImage* image, const zCPoint& layerSize);
    // Paints the image over the current paint layer as wet paint, placed by mode with
    // the scale setting (0..1) and offset of modes 3 and 4.
    [[nodiscard]] zResult ApplyTracingImage(CImage* image, int32_t mode, float scale, const zCPoint& offset);
    // Bakes the renderer's pending transform into its target layers and consumes it; the
    // painting is marked modified once a layer took it.
    [[nodiscard]] zResult ApplyLayerTransform();
    // Commits (non-zero) or cancels the pending transform, with its undo step.
    void FinishLayerTransform(int32_t commit);
    // Fills the request's four images from the paint layer at its clamped index.
    [[nodiscard]] zResult ExportLayerMaps(CLayerMapsRequest& request);

    // ---- clipboard (through the installed layer clipboard; none installed: 0) ----
    [[nodiscard]] zResult CopyLayerToClipboard(int32_t index);
    [[nodiscard]] zResult PasteLayer();
    int32_t CanPasteLayer();

    // ---- stack operations (each ends with a refresh) ----
    // Copies a layer or a group: first = source, second = where the copy goes.
    [[nodiscard]] zResult DuplicateLayer(CLayerIndexPair& pair, int32_t recordUndo);
    // Moves a layer or a group: first = the layer or start marker, second = its index
    // after the move, clamped to where the layer or the whole group fits. Answers whether
    // the list changed: one put back at its own place records no step.
    bool MoveLayer(CLayerIndexPair& pair, int32_t recordUndo);
    // Merges the upper of two neighbouring paint layers' pair into one: the upper one
    // receives the composite and the lower one goes. A merge, group merge or flatten
    // that fails, or cannot record its step, leaves the layers and the history as they
    // were, says so and answers its code; a redo's (recordUndo 0) answers it untold, for
    // the redo to be refused. One with nothing to merge answers 0.
    [[nodiscard]] zResult MergeLayers(CLayerIndexPair& pair, int32_t recordUndo);
    // Bakes the group whose start marker is at index into one paint layer.
    [[nodiscard]] zResult MergeGroup(int32_t index, int32_t recordUndo);
    // Bakes the whole list into one paint layer.
    [[nodiscard]] zResult Flatten(int32_t recordUndo);
    // Whether the change would leave groups nested deeper than kMaxGroupDepth, which no
    // painting file may bring back: for kMsgNewLayer a new group with its markers where
    // NewGroupPlaces puts them (the pair unused), for kMsgMoveLayer and
    // kMsgDuplicateLayer the group whose start marker is at pair.first placed as
    // MoveLayer and DuplicateLayer would place it. A paint layer nests no group deeper.
    bool NestsTooDeep(uint32_t id, const CLayerIndexPair& pair) const;
    // Where kMsgNewLayer puts a new group's markers: side by side right above the current
    // layer, both places taken before the end marker goes in, which moves the selection
    // off a current marker. So the group is empty, nests as deep as weighed, and its undo,
    // which takes the group away, takes no other layer with it.
    CNewGroupPlaces NewGroupPlaces() const;

    zCArray<CLayerBase*> layers;
    CLayer* scratchLayer = nullptr;
    int32_t currentIndex = 0;
    // Open CReadBatch runs.
    int32_t readBatches = 0;
    CLayerCanvas* canvas = nullptr;
    CResourcePool images;

private:
    // When NestsTooDeep: the alert that says so, and true.
    bool RefuseDeeperGroups(uint32_t id, const CLayerIndexPair& pair) const;
    // The message handler's rows that read or write a layer's settings.
    int32_t HandleLayerSetting(uint32_t id, int64_t param, int32_t set);
    // The handler's rows that change the list or its content.
    int32_t HandleListMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, int32_t& handled);
    // Tells the canvas that a paint layer changed, or has the backbone refresh for a
    // marker; the canvas's answer.
    [[nodiscard]] zResult SettingChanged(CLayerBase* layer);
    // Records the cells of the layer at the index under rect as one paint step; the undo
    // service's answer.
    [[nodiscard]] zResult RecordPaintStep(int32_t index, CLayer* layer, const zCRect& rect);
    // ApplyLayerTransform without the mark: `baked` tells whether a layer took the
    // transform.
    [[nodiscard]] zResult BakeLayerTransform(bool& baked);
    // Records the step of the pending transform and bakes it in; a bake that fails takes
    // its step back. The first failure is answered; the painting is marked modified only
    // once the whole commit is done, so that a layer made for the transform (a paste)
    // marks it only once it stays.
    [[nodiscard]] zResult CommitLayerTransform(int32_t target, int32_t targetMade);
    // The current layer as a paint layer with a sized map, or the content operations'
    // early result in `early` (0 or 6) and null.
    CLayer* CurrentPaintLayer(zResult& early);

    int32_t Clamp(int32_t index) const;
    int32_t CanvasWidth() const;
    int32_t CanvasHeight() const;
    // The end marker below the start marker at `start` (scanning down); -1 when none.
    int32_t FindGroupEndBelow(int32_t start) const;
    // Deletes the layer object and removes its entry.
    void DeleteEntry(int32_t index);
    // Merges the layers from..to into the paint layer at `at`; a merge cut short leaves
    // every layer as it was, that one given back by a copy taken first.
    [[nodiscard]] zResult MergeWhole(int32_t at, int32_t from, int32_t to, zCProgress* progress);
    void Refresh(int32_t listChanged);
    void DeleteAllLayers();
};

inline bool IsPaintLayer(const CLayerBase* layer) { return layer && layer->GetKind() == kLayerKindPaint; }

// 1 for group start markers (kinds 1 and 2).
inline int32_t IsGroupStart(const CLayerBase* layer) {
    return layer && (layer->GetKind() == kLayerKindGroupOpen || layer->GetKind() == kLayerKindGroupClosed);
}

// The deepest group nesting a file may bring: a stack deeper than this is refused when it
// is read, so that the rows, renders and heartbeats of a painting stay bounded, and no
// change of the list nests groups deeper, so that every painting saved opens again.
constexpr int32_t kMaxGroupDepth = 100;
// The deepest nesting of a list of layer kinds (index 0 the bottom) as UpdateGroupStates
// counts it: the number of groups around the most enclosed layer.
int32_t GroupNestingDepth(const int8_t* kinds, int32_t count);
