#pragma once
// The painting's undo history, kept on disk in step files so that it is limited by free
// disk space rather than memory. Every change that can be undone is one record: a
// 12-byte header {type, parameter, count or payload length}, the payload, and the
// header again as trailer, so the history can be walked both ways from the position
// that separates the undoable records (before it) from the redoable ones (after it).
//
// Paint-cell changes are blocks of 16 x 16 cells saved before the change; layer
// operations hold the layers they touch in their serialised form (chunk tag 19);
// stencil changes hold the stencils' saved forms. Cell records and the layer-property
// and stencil-property records swap their content with the painting each time they are
// applied, so one record serves undo and redo. The engine reaches the manager through
// CPaintUndo.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/paint/undo/CPaintUndo.h"
#include "framework/FileIO/zCPrivateTempFolder.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"

class CCanvas;
class CPaintingPictures;
struct CLayerGrain;
class CPaintCellNav;
class CProjectInfo;
class CRegion;
class CStencilHandle;
class zCProgress;
class zCStream;

// Record types.
enum : int32_t {
    kUndoCells = 0,
    kUndoLayerAdded = 1,
    kUndoLayerAddedWithContent = 2,
    kUndoLayerDeleted = 3,
    kUndoLayerMoved = 4,
    kUndoLayersMerged = 5,
    kUndoLayerDuplicated = 6,
    kUndoFlatten = 7,
    kUndoCanvasResized = 8,
    kUndoGroupMerged = 9,
    kUndoGroupTransformed = 10,
    kUndoAllLayersTransformed = 11,
    kUndoLayerProperties = 12,
    kUndoGroupAdded = 13,
    kUndoGroupDeleted = 14,
    kUndoStencils = 15,
    kUndoStencilsWithImages = 16,
    kUndoStencilAdded = 17,
    kUndoStencilFromLayer = 18,
};

class CPGXUndoManager : public zCCmdTarget, public CPaintUndo {
public:
    static constexpr int32_t kBlockSide = 16;
    // x, y and 16 x 16 cells of 10 bytes.
    static constexpr int64_t kBlockBytes = 2568;
    static constexpr int64_t kHeaderBytes = 12;
    // A step file is closed and the next one opened once the position passes this.
    static constexpr int64_t kFileLimit = 20971520;
    static constexpr int32_t kLayerChunkTag = 19;
    // The largest record buffer a CMemBlock can hold.
    static constexpr int64_t kMaxBufferBytes = UINT32_MAX;
    // The start of the name of the private folder that holds the step files, and the
    // start and end of each step file's name.
    static constexpr char kFolderPrefix[] = "KVU";
    static constexpr char kStepFileStem[] = "KVU";
    static constexpr char kStepFileSuffix[] = ".tmp";

    // Removes the histories that programs killed or crashed left in the temporary folder
    // (a whole history can take hundreds of megabytes); those of a program that runs stay.
    static void RemoveStaleHistories();

    CPGXUndoManager();
    // Resets (deleting the step files); the private folder goes.
    ~CPGXUndoManager() override;
    CPGXUndoManager(const CPGXUndoManager&) = delete;
    CPGXUndoManager& operator=(const CPGXUndoManager&) = delete;

    // ---- history ----
    // Keeps the canvas, resets, and sizes the block map for the painting; a block map
    // that cannot be made leaves the history and the map as they were: 5.
    zResult Init(int32_t width, int32_t height, CCanvas* canvas);
    // A zeroed block map of one byte per block and a record buffer limit of
    // blocks x 2568 + 24 bytes; a side below 1 gives empty maps. 5 out of memory, the
    // map as it was. Going back to a size the map held before never fails.
    zResult ResizeBlockMaps(int32_t width, int32_t height);
    // Deletes every step file and forgets the history.
    void Reset();
    int32_t CanUndo() const;
    int32_t CanRedo() const;

    // ---- cell records ----
    // Commits a pending record and opens a record of the type in the buffer. A pending
    // record that cannot be written is lost alone: the new one goes on, and its
    // EndCellRecord answers the lost one's failure.
    void BeginCellRecord(int32_t type, int32_t param);
    // Saves every block under rect (right and bottom exclusive) not yet saved in the
    // open record.
    void RecordRegion(const zCRect& rect, CPaintTarget* source);
    // Writes the open record when it saved any block, then forgets the saved blocks. The
    // failure of a pending record lost when this one began comes first. A step lost is
    // told (LoseStep).
    zResult EndCellRecord();
    // One block's cells as they are now (moved toward the scratch cells under the
    // stencil mask), appended to the open record; left out when the buffer cannot hold it.
    void SaveBlock(int32_t blockX, int32_t blockY, CPaintTarget* source);

    // ---- framed records ----
    // Commits a pending record, sets the redoable records aside (SetRedoAside), writes
    // the header at the position: the stream to write the payload into, or null. A
    // pending record that cannot be written is lost alone, and EndRecord answers its
    // failure.
    zCStream* BeginRecord(int32_t type, int32_t param);
    // Completes the record begun last with its length and trailer. 16 when its length
    // does not fit 32 bits (the record is dropped) or without an open file; the failure
    // of a pending record lost when this one began comes first. A step lost is told
    // (LoseStep).
    zResult EndRecord();

    zResult RecordLayerAdded(int32_t index, int32_t kind) override;
    zResult RecordLayerAddedWithContent(CLayerBase* layer, int32_t index);
    zResult RecordLayerDeleted(int32_t index, CLayerBase* layer, zCProgress* progress) override;
    zResult RecordLayerMoved(const CLayerIndexPair& pair, zCProgress* progress) override;
    zResult RecordLayersMerged(const CLayerIndexPair& pair, CLayer* first, CLayer* second,
                               zCProgress* progress) override;
    zResult RecordLayerDuplicated(const CLayerIndexPair& pair, zCProgress* progress) override;
    zResult RecordFlatten(zCArray<CLayerBase*>& layers, zCProgress* progress) override;
    zResult RecordGroupMerged(const CLayerIndexPair& pair, zCArray<CLayerBase*>& layers,
                              zCProgress* progress) override;
    zResult RecordGroupTransformed(zCArray<CLayerBase*>& layers, int32_t index, const CLayerTransform& transform,
                                   zCProgress* progress);
    zResult RecordGroupDeleted(int32_t higher, int32_t lower, zCArray<CLayerBase*>& layers,
                               zCProgress* progress) override;
    zResult RecordCanvasResized(zCArray<CLayerBase*>& layers, const CLayerResize& request, zCProgress* progress);
    zResult RecordAllLayersTransformed(zCArray<CLayerBase*>& layers, const CLayerTransform& transform,
                                       zCProgress* progress);
    zResult RecordLayerProperties(int32_t index, zCArray<CLayerBase*>& layers);
    // Kept in memory until the next record, undo or redo; the same index again
    // discards it. Commits the pending record of another index: its failure to be
    // written comes first (it is lost, and this one kept).
    zResult RecordLayerPropertiesPending(int32_t index, zCArray<CLayerBase*>& layers);
    zResult RecordStencils(CStencilHandle* stencil, int32_t withImages);
    zResult RecordStencilFromLayer(CStencilHandle* stencil, int32_t layerIndex);
    zResult RecordStencilAdded(CStencilHandle* stencil);

    // ---- applying ----
    // Undoes the record before the position (backwards non-zero) or redoes the one
    // after it. 2 when there is nothing to apply (nothing changed); a failure of writing
    // the pending record first (which stays pending), of reading the record or of
    // applying it. What was set aside to redo goes only once a step was applied.
    zResult ApplyStep(int32_t backwards);
    // Reads the record next to the position: header points at its 12 header bytes in
    // the record buffer (a cell record whole), stream stands at its payload. 2 when
    // there is none or it is damaged.
    zResult ReadStep(uint8_t*& header, zCStream*& stream, int32_t backwards);
    // Swaps every block of the buffered cell record with the layer's cells, adding
    // their rectangles to the region, and writes the record back. 16 on a failed write.
    zResult ApplyCellRecord(CRegion& region, CPaintCellNav& cells, int32_t backwards);
    // Whether the step file holds the bytes at the offset.
    bool StoredAs(int64_t at, const uint8_t* bytes, int64_t count);
    // The history ends at the offset of the step file: a record there that is not whole
    // is never applied; the steps before it stay.
    void CutHistoryAt(int64_t at);
    bool historyCut_ = false;  // set by CutHistoryAt while a step applies
    // Swaps one stored block with the cells; the block's rectangle inside the cells.
    zCRect SwapBlock(uint8_t* block, CPaintCellNav& cells);
    zResult SeekCurrent();

    // ---- serialised layers and stencils ----
    zResult WriteLayerChunk(CLayerBase* layer, zCStream* stream, zCProgress* progress);
    // 16 unless the chunk is a layer chunk read to exactly its end.
    zResult ReadLayerChunk(CLayerBase* layer, zCStream* stream, zCProgress* progress);
    // 0 paint layer, 2 group marker, -1 not a layer chunk; the stream does not move.
    int32_t PeekLayerKind(zCStream* stream);
    // The stencil with the id takes the saved form at the stream; its state before
    // goes into swap.
    zResult RestoreStencil(int32_t id, zCStream* stream, zCMemFile& swap);

    // Writes the pending record as a record of its own; one that cannot be written stays
    // pending, and the failure is answered.
    zResult FlushPending();
    // The records after the position go: there is nothing to redo.
    void DropRedo();
    // The step recorded last is taken out of the history unapplied, with nothing after
    // it to redo; for an edit that failed before it changed anything. Nothing when the
    // last thing the history saw was not a new step.
    void WithdrawLastStep() override;
    zResult OpenStepFile(int32_t index);
    zResult TrimRedo();

    // ---- CPaintUndo ----
    void BeginPaintStep(int32_t kind, int32_t layerIndex) override { BeginCellRecord(kind, layerIndex); }
    // The tool wants no answer: the step records its own failure.
    zResult EndPaintStep() override { return EndCellRecord(); }
    // The engine's rectangle includes its right and bottom edges.
    void SavePaintRect(const zCRect& rect, CPaintTarget* target) override {
        RecordRegion(zCRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), target);
    }
    zResult RecordLayerCommitted(CLayerBase* layer, int32_t index) override {
        return RecordLayerAddedWithContent(layer, index);
    }
    zResult RecordGroupTransform(zCArray<CLayerBase*>& layers, int32_t start, const CLayerTransform& transform,
                                 zCProgress* progress) override {
        return RecordGroupTransformed(layers, start, transform, progress);
    }
    zResult RecordAllTransform(zCArray<CLayerBase*>& layers, const CLayerTransform& transform,
                               zCProgress* progress) override {
        return RecordAllLayersTransformed(layers, transform, progress);
    }
    zResult RecordCanvasResize(CLayerManager* manager, const CLayerResize& size, zCProgress* progress) override;
    zResult RecordLayerSettings(int32_t index, zCArray<CLayerBase*>& layers) override {
        return RecordLayerProperties(index, layers);
    }
    zResult RecordVisibility(int32_t index, zCArray<CLayerBase*>& layers) override {
        return RecordLayerPropertiesPending(index, layers);
    }

    // ---- state ----
    CMemBlock blockMap;  // one byte per block, 1 = saved in the open record
    int32_t blocksX = 0;
    int32_t blocksY = 0;
    CMemBlock recordBuffer;
    int64_t bufferLimit = 24;  // bytes the record buffer may grow to
    int64_t fill = 0;
    int32_t fileIndex = -1;
    int64_t position = 0;
    zCPrivateTempFolder folder{kFolderPrefix};
    zCFile file;
    zCArray<zCString> fileNames;
    zCArray<int64_t> endOffsets;
    CCanvas* canvas = nullptr;  // not owned
    std::unique_ptr<zCMemFile> pending;  // the pending layer-properties record
    int32_t pendingIndex = -2;
    // The largest side a resize record may give the canvas back.
    int32_t maxCanvasSide = 32000;

private:
    // Deletes every step file and forgets the history; the block map stays.
    void ForgetHistory();
    // The record's header words in the buffer.
    int32_t* HeaderWords() { return reinterpret_cast<int32_t*>(recordBuffer.data); }
    // The header and, for a cell record, the whole record fit the buffer.
    bool ReserveBuffer(int64_t bytes);
    int32_t SendHistoryChanged();
    // BeginRecord, the payload, EndRecord: the payload's failure, else EndRecord's. A
    // record whose payload failed part-way goes: one not written whole is never applied.
    template <typename F>
    zResult Framed(int32_t type, int32_t param, F&& payload);
    static zResult WritePair(zCStream* stream, const CLayerIndexPair& pair);
    // i32 count, then the chunks of the layers from..to upwards, or from..to downwards.
    zResult WriteLayers(zCStream* stream, zCArray<CLayerBase*>& layers, int32_t from, int32_t to,
                        zCProgress* progress);
    zResult WriteLayersDown(zCStream* stream, zCArray<CLayerBase*>& layers, int32_t from, int32_t to,
                            zCProgress* progress);
    // Streams take 32-bit counts; records may be larger.
    static zResult WriteAllBytes(zCStream* stream, const uint8_t* data, int64_t count);
    static zResult ReadAllBytes(zCStream* stream, uint8_t* data, int64_t count);
    int32_t recordOpen_ = 0;
    // EndRecord's own part, without a lost pending record's failure.
    zResult EndOwnRecord();
    // A pending record committed as a new record began could not be written: its failure
    // is kept (the first of them) for the new record's answer.
    void NotePendingFailure(zResult flushed);
    // Before a new record: the pending one is written first, or lost alone (its failure kept).
    void CommitPendingBeforeRecord();
    // The kept failure, cleared, else the record's own answer.
    zResult TakePendingFailure(zResult own);
    zResult pendingFailure_ = kSuccess;
    // A step that could not be written, so that its change cannot be undone, is told once
    // with the system's reason (steps written before stay undoable), and again only after
    // a step was written since or the history began anew: 2, told, the first time, else
    // the code. A failure for want of memory, or while reports are held, is the caller's
    // to tell.
    zResult LoseStep(zResult code);
    bool lossTold_ = false;
    // Where the step written last begins; file -1 when undo, redo or a reset came since.
    int32_t lastStepFile_ = -1;
    int64_t lastStepStart_ = 0;
    void NoteStepWritten(int32_t index, int64_t start);
    // The record being written goes: the file and the step's end back at its start.
    void DropOpenRecord();
    // The property records of the layer at min(index, count - 1), or of all for -1,
    // after u32 count and u32 index.
    zResult WriteProperties(zCStream* stream, int32_t index, zCArray<CLayerBase*>& layers);
    // u32 count (and i32 -1 with withId), then per stencil i32 id and its saved form.
    zResult WriteStencilList(zCStream* stream, int32_t withImages, int32_t withId);
    void DeleteStepFilesAfter(int32_t index);
    // Where the payload of the record being applied ends; reads stay before it.
    int64_t payloadEnd_ = 0;
    // Reading a saved layer or stencil: `length` bytes from the stream into memory,
    // refused when they would pass the record's payload.
    zResult ReadBounded(zCStream* stream, int64_t length, CMemBlock& bytes);

    // The layer records' types show a progress of their own making; the others make their own.
    static bool HasOwnProgress(int32_t type);
    // Back to a position of a step file, after a step that could not be made.
    void ReturnTo(int32_t index, int64_t at);
    // What there is to redo when a step begins stays until the step stands: the steps
    // after the position in its file are moved to a step file of their own, the next one
    // (the files after it are kept), and the step is written at the position. The step
    // stands when the next one begins or a step is applied; when it fails, the history
    // goes back to where it began with all there was to redo.
    zResult SetRedoAside();
    // The bytes from..to of the step file into another file.
    zResult CopyBytes(int64_t from, int64_t to, zCFile& into);
    // The step stood: what there was to redo goes.
    void DropRedoSetAside();
    // A step was applied: the one recorded last stands, and what it set aside to redo goes.
    void StepStood();
    // The step failed: back to where it began, with what there was to redo. False when
    // nothing was set aside.
    bool PutRedoBack();
    // The step file and position where the step with redo set aside began; file -1: none.
    int32_t asideFile_ = -1;
    int64_t asideAt_ = 0;

public:
    // ---- applying, the record types' pieces (CPGXUndoApply.cpp, CUndoRecordType.cpp) ----
    zResult ApplyCells(uint8_t* header, int32_t backwards);
    zResult ApplyResizeBack(zCStream* stream, CProjectInfo* project);
    zResult ApplyResizeForward(zCStream* stream, CProjectInfo* project);
    zResult ApplyPropertySwap(uint8_t* header, zCStream* stream);
    zResult ApplyStencilSwap(uint8_t* header, zCStream* stream);
    zResult ApplyStencilsBack(zCStream* stream);
    zResult ApplyStencilsAway(zCStream* stream);
    // Inserts a layer of the chunk's kind at the index and reads the chunk into it.
    zResult ReadLayerAt(int32_t index, zCStream* stream, zCProgress* progress);
    // A new stencil from the saved form at the stream (tag, length, payload).
    zResult ReadStencilBack(zCStream* stream);
    void RemoveStencil(int32_t id);
    // The stencil at the index takes the id.
    void NameStencilAt(int32_t index, int32_t id);
    CStencilHandle* FindStencil(int32_t id);
    zResult ReadSavedStencil(zCStream* stream, CMemBlock& bytes);
    // Overwrites the record's payload after its first 8 bytes with swap, when the
    // lengths agree; a failed write is returned.
    zResult WriteBackSwap(const uint8_t* header, zCStream* stream, int64_t start, zCMemFile& swap);
    // A canvas size a resize record may restore.
    bool SizeAllowed(int32_t width, int32_t height) const {
        return width >= 1 && height >= 1 && width <= maxCanvasSide && height <= maxCanvasSide;
    }
    // Reading a record through without applying it; each 0 when all of it is there.
    // The layer chunk at the stream, read into a scratch layer of the size; `grain`
    // (when given) takes the size of the grain a paint layer read holds, 0 x 0 for none.
    // A grain picture is not decoded: its size comes from its header, and its decoder's
    // work is kept for AdmitGrains.
    zResult CheckLayerChunk(zCStream* stream, int32_t width, int32_t height, zCPoint* grain = nullptr);
    // A resize record the direction reads: the sizes, the layers, the stencils.
    zResult CheckResize(zCStream* stream, int32_t backwards);
    // A stencil list record: `use` 0 put back (undo of a removal), 1 swapped, 2 taken away.
    zResult CheckStencilList(zCStream* stream, int32_t use);
    // `count` stencils as {i32 id, saved form}, each weighed into `weighed` when given.
    zResult CheckStencilForms(zCStream* stream, int64_t count, CPaintingPictures* weighed = nullptr);
    // A layer-properties record: each stored state read into a scratch layer.
    zResult CheckPropertySwap(zCStream* stream);
    // The painting's rule asked about the layers' grains a step replaces and the paint
    // layers it adds; kHandledResult, told, when it refuses them.
    zResult AdmitGrains(const std::vector<CLayerGrain>& replaced, const zCArray<zCPoint>* added = nullptr);
    // The most the decoder of a grain picture the step's check met holds beside its
    // pixels: weighed by AdmitGrains, before the step's apply decodes the grain.
    int64_t checkedWork_ = 0;
    // The same for stencils a step puts back, weighed from their saved forms.
    zResult AdmitSavedStencils(const CPaintingPictures& weighed);
    // Adds a saved stencil's form (tag, length, payload) as the painting's reader weighs it.
    static void WeighSavedStencil(CMemBlock& form, CPaintingPictures& weighed);
    int32_t StencilCount();
    void Refresh();
    void SelectNearest();
};
