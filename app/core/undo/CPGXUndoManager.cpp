/*
 * Keeps the undo history as records in a chain of temporary step files, with fixed-size words
 * before and after a record's payload so that it can be read from either end. Cell records gather
 * 16-pixel blocks in memory and reach the file when they are ended, while the other kinds stream
 * their payload straight into the open step file. A property change may first wait in memory and
 * is committed before a newer record begins. The pair of file index and position marks the
 * present: undo reads back from it, redo reads on. Writing a new step sets the redoable steps
 * aside, so that they can return if the step fails or is withdrawn.
 */
#include "app/core/undo/CPGXUndoManager.h"

#include <algorithm>
#include <cstring>

#include "app/core/CoreMessages.h"
#include "app/core/file/FileReports.h"
#include "app/core/stencil/CStencilHandle.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/resample/PaintCellResample.h"
#include "app/paint/stroke/CPaintTarget.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/zError.h"
#include "framework/imaging/image/CImNav8.h"

// Both structs go into records as raw memory with WriteBytes(&value, sizeof value). A changed size
// would shift whatever follows them in the payload, so it has to fail the build.
static_assert(sizeof(CLayerTransform) == 24, "a layer transform is recorded as 24 bytes");
static_assert(sizeof(CLayerResize) == 32, "a resize request is recorded as 32 bytes");

namespace {

// WriteBytes and ReadBytes are given 32-bit counts, so longer runs are cut into pieces of at most
// 2^30 bytes.
constexpr int32_t kChunkPiece = 1 << 30;
// The alert of a step that could not be written: its title, and its text (^1 why).
constexpr uint32_t kStepLostTitleId = 0xB2D06430;
constexpr uint32_t kStepLostTextId = 0xB2D06431;

}  // namespace

// The loop splits a 64-bit count: 2.5 GiB goes out as 1, 1 and 0.5 GiB. The first failing piece
// ends it with that piece's result, and the earlier pieces stay written, so the caller has to drop
// a partial record. A count of zero or less writes nothing and succeeds.
zResult CPGXUndoManager::WriteAllBytes(zCStream* stream, const uint8_t* data, int64_t count) {
    while (count > 0) {
        const int32_t piece = static_cast<int32_t>(std::min<int64_t>(count, kChunkPiece));
        if (zResult result = stream->WriteBytes(data, piece)) return result;
        data += piece;
        count -= piece;
    }
    return kSuccess;
}

zResult CPGXUndoManager::ReadAllBytes(zCStream* stream, uint8_t* data, int64_t count) {
    while (count > 0) {
        const int32_t piece = static_cast<int32_t>(std::min<int64_t>(count, kChunkPiece));
        if (zResult result = stream->ReadBytes(data, piece)) return result;
        data += piece;
        count -= piece;
    }
    return kSuccess;
}

// The 24 bytes hold one header and one trailer of three 32-bit words. An empty record and the
// header copy made by ReadStep therefore fit before any block has been saved.
CPGXUndoManager::CPGXUndoManager() : pending(std::make_unique<zCMemFile>()) { recordBuffer.Resize(24, 1); }

CPGXUndoManager::~CPGXUndoManager() {
    Reset();
    folder.Remove();
}

// Matches leftovers by the prefix, stem and suffix constants. OpenStepFile and SetRedoAside name
// their files with the same stem and suffix, so these must stay in step.
void CPGXUndoManager::RemoveStaleHistories() {
    zCPrivateTempFolder::RemoveStale(kFolderPrefix, kStepFileStem, kStepFileSuffix);
}

// ---- history ----

zResult CPGXUndoManager::Init(int32_t width, int32_t height, CCanvas* target) {
    // The block map is made before the history goes: a history that cannot start again
    // for want of memory leaves the one there is.
    if (zResult r = ResizeBlockMaps(width, height)) return r;
    canvas = target;
    ForgetHistory();
    return kSuccess;
}

// Sizes the map that holds one byte per 16 by 16 block, set once the block is saved in the open
// cell record. Partial blocks at the edges count whole: 1000 by 600 pixels gives (1000 + 15) / 16
// = 63 by 38, or 2394 blocks. A width or height below 1 gives no blocks. The sums are 64-bit so
// that adding 15 to a large size cannot overflow.
zResult CPGXUndoManager::ResizeBlockMaps(int32_t width, int32_t height) {
    const int64_t bx = width < 1 || height < 1 ? 0 : (int64_t{width} + 15) / 16;
    const int64_t by = width < 1 || height < 1 ? 0 : (int64_t{height} + 15) / 16;
    if (bx * by > UINT32_MAX) return kOutOfMemory;
    // The block only grows: a map that cannot grow leaves the one there is, and the size
    // before a resize is taken back without asking memory for anything.
    if (bx * by > blockMap.count && !blockMap.Resize(static_cast<uint32_t>(bx * by), 0)) return kOutOfMemory;
    blockMap.Clear();
    blocksX = static_cast<int32_t>(bx);
    blocksY = static_cast<int32_t>(by);
    // The buffer grows as blocks are saved, up to a record covering the whole canvas.
    bufferLimit = bx * by > 0 ? std::min(bx * by * kBlockBytes + 2 * kHeaderBytes, kMaxBufferBytes) : 2 * kHeaderBytes;
    return kSuccess;
}

// With the block counts at zero, RecordRegion clamps whatever rectangle it gets to an empty range,
// so no block is saved until Init sizes the map again.
void CPGXUndoManager::Reset() {
    blockMap.Resize(0, 0);
    blocksX = 0;
    blocksY = 0;
    ForgetHistory();
}

// Closes the open step file before deleting by name, since that file is among the names. The names
// must still be in the array while the loop runs, so the arrays are emptied after it. An
// unfinished record and a pending property change are dropped too.
void CPGXUndoManager::ForgetHistory() {
    (void)file.Close();  // closing after use: the work it ends is already done or reported
    for (int32_t i = 0; i < fileNames.size; ++i) folder.DeleteFile(fileNames.data[i]);
    (void)fileNames.SetSize(0);  // shrinking cannot fail
    (void)endOffsets.SetSize(0);
    folder.Remove();
    fill = 0;
    recordOpen_ = 0;
    position = 0;
    fileIndex = -1;
    // The value -2 means that nothing is pending. It cannot be -1, because that index stands for a
    // change to all layers in WriteProperties.
    pendingIndex = -2;
    pending = std::make_unique<zCMemFile>();
    pendingFailure_ = kSuccess;
    lastStepFile_ = -1;
    asideFile_ = -1;
    lossTold_ = false;
    SendHistoryChanged();
}

// A position of 0 in the first file means the start of the history; in a later file there are
// still earlier files to step back into. A pending change counts as a step although it is not in a
// file yet.
int32_t CPGXUndoManager::CanUndo() const { return position > 0 || fileIndex > 0 || pendingIndex != -2 ? 1 : 0; }

// Steps set aside are not offered, since a newer step has taken their place, and neither is
// anything while a property change is pending. Otherwise there is something to redo in a later
// file, or in this one between the position and its end offset.
int32_t CPGXUndoManager::CanRedo() const {
    if (asideFile_ >= 0 || pendingIndex != -2 || fileIndex < 0 || fileIndex >= endOffsets.size) return 0;
    return fileIndex < fileNames.size - 1 || position < endOffsets.data[fileIndex] ? 1 : 0;
}

int32_t CPGXUndoManager::SendHistoryChanged() { return Send(MsgTo::kRoot, kMsgUndoHistoryChanged, this); }

// Grows the record buffer on demand and refuses sizes above the canvas's limit. A bare header and
// trailer are let through whatever the limit is. The buffer may move when it grows, so pointers
// into it must be fetched again after a call.
bool CPGXUndoManager::ReserveBuffer(int64_t bytes) {
    if (bytes > bufferLimit && bytes > 2 * kHeaderBytes) return false;
    if (bytes <= recordBuffer.count) return true;
    return recordBuffer.Lengthen(static_cast<uint32_t>(bytes)) != 0;
}

// ---- cell records ----

void CPGXUndoManager::BeginCellRecord(int32_t type, int32_t param) {
    // The system's reason of a failure is this step's own, not one left from before.
    ClearFileWriteError();
    // Has to come before the header words are filled in: committing a pending change runs
    // BeginRecord, which writes its own header into the same words and resets the fill.
    CommitPendingBeforeRecord();
    // The commit above may have noted its own step as the last one. Clearing it keeps
    // WithdrawLastStep from taking that older step back if the new record is never written.
    lastStepFile_ = -1;
    int32_t* words = HeaderWords();
    words[0] = type;
    words[1] = param;
    words[2] = 0;
    fill = kHeaderBytes;
}

// Saves the blocks that the rectangle touches, the first time they are touched within a record.
// Later calls skip them, because their cells may have been changed by then and the record must
// keep the first state. Rows 20 to 40 give block rows 20 >> 4 = 1 up to, but not including, (40 +
// 15) >> 4 = 3. Parts outside the canvas are clamped away.
void CPGXUndoManager::RecordRegion(const zCRect& rect, CPaintTarget* source) {
    if (fill < kHeaderBytes || !blockMap.data) return;
    const int32_t top = std::max(rect.top >> 4, 0);
    const int32_t bottom = std::min((rect.bottom + 15) >> 4, blocksY);
    const int32_t left = std::max(rect.left >> 4, 0);
    const int32_t right = std::min((rect.right + 15) >> 4, blocksX);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            uint8_t& saved = blockMap.data[static_cast<int64_t>(y) * blocksX + x];
            if (saved) continue;
            SaveBlock(x, y, source);
            saved = 1;
        }
    }
}

// Appends one block to the record: its two block coordinates, then its cells row by row. When the
// source has both scratch cells and a stencil mask, the cells stored are the layer's blended
// towards the scratch ones by the mask's amount; otherwise they are the layer's own.
void CPGXUndoManager::SaveBlock(int32_t blockX, int32_t blockY, CPaintTarget* source) {
    if (!source || !source->cells || !source->cells->map) return;
    // The extra header's worth of bytes keeps room for the trailer, which EndCellRecord copies in
    // behind the last block without checking the size again.
    if (!ReserveBuffer(fill + kBlockBytes + kHeaderBytes)) return;
    uint8_t* out = recordBuffer.data + fill;
    std::memcpy(out, &blockX, 4);
    std::memcpy(out + 4, &blockY, 4);
    out += 8;
    // Navigators of our own, so that the stroke's stay where its rasteriser left them.
    CPaintCellNav cells(source->cells->map, &source->cells->rect);
    const zCRect block(blockX * kBlockSide, blockY * kBlockSide, (blockX + 1) * kBlockSide,
                       (blockY + 1) * kBlockSide);
    // A block at the edge stores only the cells inside the map, packed without gaps. With a map
    // 100 wide, block column 6 covers 96 to 111 but stores 4 cells a row, so a reader has to clip
    // in the same way to find the rows.
    const int32_t left = std::max(block.left, 0), top = std::max(block.top, 0);
    const int32_t right = std::min(block.right, cells.width), bottom = std::min(block.bottom, cells.height);
    CImNav8* mask = source->stencilMask;
    std::unique_ptr<CPaintCellNav> scratch;
    if (source->scratchCells && source->scratchCells->map && mask)
        scratch = std::make_unique<CPaintCellNav>(source->scratchCells->map, &source->scratchCells->rect);
    const CPaintCell empty{};
    const int32_t width = std::max(right - left, 0);
    for (int32_t y = top; y < bottom; ++y) {
        cells.MoveTo(left, y);
        if (scratch) {
            scratch->MoveTo(left, y);
        } else if (cells.SpanInTile() >= width) {
            // A block row lies inside one tile row: copied whole, or empty for no tile.
            const CPaintCell* span = cells.NextSpan(width, 1);
            if (span) {
                std::memcpy(out, span, sizeof(CPaintCell) * static_cast<size_t>(width));
            } else {
                std::memset(out, 0, sizeof(CPaintCell) * static_cast<size_t>(width));
            }
            out += sizeof(CPaintCell) * static_cast<size_t>(width);
            continue;
        }
        for (int32_t x = left; x < right; ++x) {
            const CPaintCell* layerCell = cells.Next(1);
            CPaintCell cell = layerCell ? *layerCell : empty;
            if (scratch) {
                // The scratch navigator moves on even where the mask gives 0, so that it stays on
                // the same column as the layer's.
                const CPaintCell* other = scratch->Next(1);
                // Points outside the mask count as 0 and keep the layer's cell as it is.
                const uint8_t amount = mask->first && x < mask->width && y < mask->height ? mask->At(x, y) : 0;
                if (amount) cell.LerpTo(other ? *other : empty, amount);
            }
            std::memcpy(out, &cell, sizeof cell);
            out += sizeof cell;
        }
    }
    // The block keeps its whole size; the part the clipped rows leave is written as zeros,
    // not as whatever the buffer held before.
    uint8_t* const blockEnd = recordBuffer.data + fill + kBlockBytes;
    if (out < blockEnd) std::memset(out, 0, static_cast<size_t>(blockEnd - out));
    // The header words are fetched anew because ReserveBuffer may have moved the buffer. Count and
    // fill advance together, and only once the block is complete.
    HeaderWords()[2] += 1;
    fill += kBlockBytes;
}

// Closes the buffered record with a copy of its header and writes it at the current position in
// one go. The position and the end offset move only after the write succeeded, so a failed one
// leaves the history where it was. A failure left by an earlier pending change is handed over here
// as well, even if this step was written.
zResult CPGXUndoManager::EndCellRecord() {
    if (fill < kHeaderBytes) return LoseStep(TakePendingFailure(kSuccess));
    int32_t* words = HeaderWords();
    // A stroke that saved no block leaves no step. Other types may be empty: RecordLayerAdded
    // writes just header and trailer, 24 bytes.
    if (words[0] == kUndoCells && words[2] < 1) return LoseStep(TakePendingFailure(kSuccess));
    // The blocks saved go with the record, written or not: the next record saves its own.
    auto lost = [this](zResult code) {
        fill = 0;
        std::fill_n(blockMap.data, blockMap.count, uint8_t{0});
        return LoseStep(TakePendingFailure(code));
    };
    // What there is to redo could not be kept aside (it stays), or no step file could be
    // had: this step is lost.
    if (const zResult trimmed = TrimRedo()) return lost(trimmed);
    std::memcpy(recordBuffer.data + fill, words, kHeaderBytes);
    const int64_t total = fill + kHeaderBytes;
    zResult result = file.Seek(position);
    if (result == kSuccess) result = WriteAllBytes(&file, recordBuffer.data, total);
    if (result) {
        // Written in part, the record lies past the step file's end: it is never read.
        (void)PutRedoBack();
        return lost(result);
    }
    // Must run before the position moves, since the old position is the start of this step and the
    // place WithdrawLastStep goes back to.
    NoteStepWritten(fileIndex, position);
    position = file.Tell();
    endOffsets.data[fileIndex] = position;
    fill = 0;
    std::fill_n(blockMap.data, blockMap.count, uint8_t{0});
    // The menus' answer is no failure of a step.
    const zResult answer = SendHistoryChanged();
    const zResult lostBefore = TakePendingFailure(kSuccess);
    return lostBefore ? LoseStep(lostBefore) : answer;
}

// ---- framed records ----

zCStream* CPGXUndoManager::BeginRecord(int32_t type, int32_t param) {
    // The system's reason of a failure is this step's own, not one left from before.
    ClearFileWriteError();
    CommitPendingBeforeRecord();
    lastStepFile_ = -1;
    recordOpen_ = 0;
    if (TrimRedo() != kSuccess || !file.IsOpen()) return nullptr;
    int32_t* words = HeaderWords();
    words[0] = type;
    words[1] = param;
    // The length is not known yet; EndOwnRecord comes back and fills it in.
    words[2] = 0;
    const int64_t offset = file.Tell();
    zResult started = kSuccess;
    // Setting redo aside reads the step file up to its old end, which leaves the file pointer past
    // the place where the new record belongs.
    if (offset > position) {
        started = file.Seek(position);
    } else if (offset < position) {
        position = offset;
    }
    if (started == kSuccess) started = file.WriteBytes(words, kHeaderBytes);
    if (started) {
        (void)PutRedoBack();
        return nullptr;
    }
    fill = 0;
    recordOpen_ = 1;
    return &file;
}

// Adds the alert and any failure kept from a pending change. FlushPending calls EndOwnRecord
// instead, so that it can hand its result to its caller without an alert.
zResult CPGXUndoManager::EndRecord() { return LoseStep(TakePendingFailure(EndOwnRecord())); }

// Completes the open record by measuring the payload, patching the length into the header and
// appending the same words as a trailer. With the record at 1000 and an 8-byte payload, the file
// stands at 1020: the length is 1020 - 1000 - 12 = 8, it goes to 1008, the trailer goes to 1020,
// and the new position is 1032.
zResult CPGXUndoManager::EndOwnRecord() {
    if (!file.IsOpen() || !recordOpen_) {
        (void)PutRedoBack();
        return kStreamError;
    }
    recordOpen_ = 0;
    const int64_t end = file.Tell();
    const int64_t length = end - position - kHeaderBytes;
    fill = 0;
    if (length < 0 || length > UINT32_MAX) {
        // The length field cannot say it: the record is dropped.
        DropOpenRecord();
        return kStreamError;
    }
    int32_t* words = HeaderWords();
    words[2] = static_cast<int32_t>(static_cast<uint32_t>(length));
    zResult result = file.Seek(position + 8);
    if (result == kSuccess) result = file.WriteU32(static_cast<uint32_t>(length));
    if (result == kSuccess) result = file.Seek(end);
    if (result == kSuccess) result = file.WriteBytes(words, kHeaderBytes);
    if (result) {
        DropOpenRecord();
        return result;
    }
    NoteStepWritten(fileIndex, position);
    position = file.Tell();
    endOffsets.data[fileIndex] = position;
    SendHistoryChanged();
    return kSuccess;
}

// Undoes a started record. If redo was set aside for it, PutRedoBack restores the position as
// well; otherwise the end offset is cut to the record's start, and the bytes behind it are out of
// reach for ReadStep.
void CPGXUndoManager::DropOpenRecord() {
    if (PutRedoBack()) return;
    (void)file.Seek(position);  // back to a position already read from
    endOffsets.data[fileIndex] = position;
}

void CPGXUndoManager::NoteStepWritten(int32_t index, int64_t start) {
    lastStepFile_ = index;
    lastStepStart_ = start;
    // A step was written, so the next loss is worth a new alert.
    lossTold_ = false;
}

// Turns a failed write into one alert and returns kHandledResult in place of the code. Success,
// results already handled, lack of memory and object creation errors pass through unchanged, and
// so does a further loss before another step has been written. A disk that stays full thus brings
// one message, not one for each stroke.
zResult CPGXUndoManager::LoseStep(zResult code) {
    if (code == kSuccess || code == kHandledResult || code == kOutOfMemory || code == kCreateObjectError ||
        lossTold_ || ReportsHeld())
        return code;
    lossTold_ = true;
    // The write's own reason; else the step file's making's.
    const int error = LastFileWriteError() != 0 ? LastFileWriteError() : folder.LastError();
    zCString text = PresetStringField(kStepLostTextId);
    text.Replace(zCString(u"^1"), WriteErrorReason(error));
    ReportProblem(PresetStringField(kStepLostTitleId), text);
    return kHandledResult;
}

// Makes the present the end of the history: later step files are deleted and the current one ends
// at the position.
void CPGXUndoManager::DropRedo() {
    if (fileIndex < 0 || fileIndex >= endOffsets.size) return;
    DeleteStepFilesAfter(fileIndex);
    endOffsets.data[fileIndex] = position;
    SendHistoryChanged();
}

// Takes back the step written last, for instance when its command failed after recording. It works
// once per step, and only until StepStood is called or another record begins.
void CPGXUndoManager::WithdrawLastStep() {
    if (lastStepFile_ < 0) return;
    const int32_t index = lastStepFile_;
    lastStepFile_ = -1;
    // The step went where what there was to redo stood: that comes back.
    if (PutRedoBack()) return;
    ReturnTo(index, lastStepStart_);
    // A step file that cannot be opened again keeps the step.
    if (fileIndex == index && position == lastStepStart_) DropRedo();
}

template <typename F>
zResult CPGXUndoManager::Framed(int32_t type, int32_t param, F&& payload) {
    zCStream* stream = BeginRecord(type, param);
    // Without a stream the payload is skipped and EndRecord is still called: it finds no open
    // record and reports the step as lost.
    const zResult written = stream ? payload(stream) : kSuccess;
    if (written == kSuccess) return EndRecord();
    // A payload that failed part-way leaves a record that would give back only part of
    // what it stands for: the record goes.
    if (recordOpen_) {
        recordOpen_ = 0;
        fill = 0;
        DropOpenRecord();
    }
    return LoseStep(TakePendingFailure(written));
}

// A new paint layer has no content to keep, so its index in the header is enough. A group marker
// also stores its index and kind, and any other kind records nothing and succeeds.
zResult CPGXUndoManager::RecordLayerAdded(int32_t index, int32_t kind) {
    if (kind == kLayerKindPaint) {
        BeginCellRecord(kUndoLayerAdded, index);
        return EndCellRecord();
    }
    if (kind != kLayerKindGroupOpen && kind != kLayerKindGroupClosed) return kSuccess;
    return Framed(kUndoGroupAdded, index, [&](zCStream* s) {
        zResult result = s->WriteI32(index);
        return result ? result : s->WriteI32(kind);
    });
}

zResult CPGXUndoManager::RecordLayerAddedWithContent(CLayerBase* layer, int32_t index) {
    zCProgress progress(100, zCString(), 0);
    return Framed(kUndoLayerAddedWithContent, index,
                  [&](zCStream* s) { return WriteLayerChunk(layer, s, &progress); });
}

zResult CPGXUndoManager::RecordLayerDeleted(int32_t index, CLayerBase* layer, zCProgress* progress) {
    return Framed(kUndoLayerDeleted, index, [&](zCStream* s) { return WriteLayerChunk(layer, s, progress); });
}

zResult CPGXUndoManager::RecordLayerMoved(const CLayerIndexPair& pair, zCProgress*) {
    return Framed(kUndoLayerMoved, pair.first, [&](zCStream* s) { return WritePair(s, pair); });
}

zResult CPGXUndoManager::RecordLayersMerged(const CLayerIndexPair& pair, CLayer* first, CLayer* second,
                                            zCProgress* progress) {
    return Framed(kUndoLayersMerged, pair.first, [&](zCStream* s) {
        zResult result = WritePair(s, pair);
        if (result == kSuccess) result = WriteLayerChunk(first, s, progress);
        if (result == kSuccess) result = WriteLayerChunk(second, s, progress);
        return result;
    });
}

zResult CPGXUndoManager::RecordLayerDuplicated(const CLayerIndexPair& pair, zCProgress*) {
    return Framed(kUndoLayerDuplicated, pair.first, [&](zCStream* s) { return WritePair(s, pair); });
}

zResult CPGXUndoManager::RecordFlatten(zCArray<CLayerBase*>& layers, zCProgress* progress) {
    return Framed(kUndoFlatten, 0, [&](zCStream* s) { return WriteLayers(s, layers, 0, layers.size - 1, progress); });
}

// The pair is put in order, higher first, before it is stored. The layers follow from the lower
// index upwards, while the other group records store theirs from the top down.
zResult CPGXUndoManager::RecordGroupMerged(const CLayerIndexPair& pair, zCArray<CLayerBase*>& layers,
                                           zCProgress* progress) {
    const int32_t higher = std::max(pair.first, pair.second);
    const int32_t lower = std::min(pair.first, pair.second);
    return Framed(kUndoGroupMerged, higher, [&](zCStream* s) {
        zResult result = WritePair(s, CLayerIndexPair{higher, lower});
        return result ? result : WriteLayers(s, layers, lower, higher, progress);
    });
}

zResult CPGXUndoManager::RecordGroupTransformed(zCArray<CLayerBase*>& layers, int32_t index,
                                                const CLayerTransform& transform, zCProgress* progress) {
    // The group's end marker: the first end below the start that no inner group claims.
    int32_t end = 0;
    // Walks down from the group's start and counts inner groups. With starts at 5 and 3 and ends
    // at 2 and 1, index 3 raises the depth to 1, the end at 2 lowers it to 0, and the end at 1 is
    // the group's own; layers 5 to 1 are then written. If no end is found, everything down to
    // layer 0 is taken.
    for (int32_t k = index - 1, depth = 0; k >= 0 && k < layers.size; --k) {
        const int32_t kind = layers.data[k]->GetKind();
        if (kind == kLayerKindGroupEnd) {
            if (depth == 0) {
                end = k;
                break;
            }
            --depth;
        } else if (kind == kLayerKindGroupOpen || kind == kLayerKindGroupClosed) {
            ++depth;
        }
    }
    return Framed(kUndoGroupTransformed, index, [&](zCStream* s) {
        zResult result = s->WriteBytes(&transform, sizeof transform);
        return result ? result : WriteLayersDown(s, layers, index, end, progress);
    });
}

zResult CPGXUndoManager::RecordGroupDeleted(int32_t higher, int32_t lower, zCArray<CLayerBase*>& layers,
                                            zCProgress* progress) {
    if (higher < lower) std::swap(higher, lower);
    CLayerBase* top = higher >= 0 && higher < layers.size ? layers.data[higher] : nullptr;
    return Framed(kUndoGroupDeleted, higher, [&](zCStream* s) {
        zResult result = s->WriteI32(lower);
        // The top layer's kind is stored by itself, because PeekLayerKind gives the closed kind
        // for any group marker.
        if (result == kSuccess) result = s->WriteI32(top ? top->GetKind() : -1);
        return result ? result : WriteLayersDown(s, layers, higher, lower, progress);
    });
}

zResult CPGXUndoManager::RecordCanvasResize(CLayerManager* manager, const CLayerResize& size, zCProgress* progress) {
    return manager ? RecordCanvasResized(manager->layers, size, progress) : kBadParameter;
}

// Stores the size taken from the first layer, or 0 by 0 without layers, then the request, the
// layers, and the stencils without their images. It has to run before the resize, as it reads the
// size and content the layers have now.
zResult CPGXUndoManager::RecordCanvasResized(zCArray<CLayerBase*>& layers, const CLayerResize& request,
                                             zCProgress* progress) {
    CLayerBase* first = layers.size > 0 ? layers.data[0] : nullptr;
    return Framed(kUndoCanvasResized, 0, [&](zCStream* s) {
        zResult result = s->WriteU32(static_cast<uint32_t>(first ? first->GetWidth() : 0));
        if (result == kSuccess) result = s->WriteU32(static_cast<uint32_t>(first ? first->GetHeight() : 0));
        if (result == kSuccess) result = s->WriteBytes(&request, sizeof request);
        if (result == kSuccess) result = WriteLayers(s, layers, 0, layers.size - 1, progress);
        if (result == kSuccess) result = WriteStencilList(s, 0, 0);
        return result;
    });
}

zResult CPGXUndoManager::RecordAllLayersTransformed(zCArray<CLayerBase*>& layers, const CLayerTransform& transform,
                                                    zCProgress* progress) {
    return Framed(kUndoAllLayersTransformed, 0, [&](zCStream* s) {
        zResult result = s->WriteBytes(&transform, sizeof transform);
        return result ? result : WriteLayers(s, layers, 0, layers.size - 1, progress);
    });
}

zResult CPGXUndoManager::RecordLayerProperties(int32_t index, zCArray<CLayerBase*>& layers) {
    return Framed(kUndoLayerProperties, 0, [&](zCStream* s) { return WriteProperties(s, index, layers); });
}

// Holds the property record in memory rather than writing it at once, so that the same layer's
// change can cancel it. A change to a different layer first writes out the one waiting.
zResult CPGXUndoManager::RecordLayerPropertiesPending(int32_t index, zCArray<CLayerBase*>& layers) {
    if (layers.size == 0) return kSuccess;
    if (pendingIndex == index) {
        // Twice for one layer: the second change takes the first back.
        pendingIndex = -2;
        pending = std::make_unique<zCMemFile>();
        SendHistoryChanged();
        return kSuccess;
    }
    const zResult lost = FlushPending();
    // If the flush failed, it put the older change back as pending. That change is overwritten
    // here, so its loss is what gets reported.
    pendingIndex = index;
    pending = std::make_unique<zCMemFile>();
    const zResult written = WriteProperties(pending.get(), index, layers);
    return lost ? LoseStep(lost) : written;
}

// Keeps the first failure until a record's end takes it; later ones do not replace it.
void CPGXUndoManager::NotePendingFailure(zResult flushed) {
    if (flushed && !pendingFailure_) pendingFailure_ = flushed;
}

// The older failure wins over the caller's own result, and it is cleared so that it is reported
// once.
zResult CPGXUndoManager::TakePendingFailure(zResult own) {
    const zResult lost = pendingFailure_;
    pendingFailure_ = kSuccess;
    return lost ? lost : own;
}

// Moves the pending change from memory into a step file. Nothing pending counts as success. The
// result goes to the caller without an alert, since the caller decides whether the step is lost
// for good.
zResult CPGXUndoManager::FlushPending() {
    if (pendingIndex == -2) return kSuccess;
    // Out of the way while it is written, so that beginning its record commits nothing.
    std::unique_ptr<zCMemFile> record = std::move(pending);
    const int32_t index = pendingIndex;
    pending = std::make_unique<zCMemFile>();
    // Besides ending the recursion through BeginRecord, this lets CanRedo see the steps ahead
    // again, so that TrimRedo sets them aside instead of deleting them.
    pendingIndex = -2;
    zCStream* stream = BeginRecord(kUndoLayerProperties, 0);
    zResult result = stream ? WriteAllBytes(stream, record->GetBlock()->data, record->GetSize()) : kStreamError;
    if (result == kSuccess) {
        result = EndOwnRecord();
    } else if (recordOpen_) {
        // Written in part: the record goes, as one whose end could not be written.
        recordOpen_ = 0;
        fill = 0;
        DropOpenRecord();
    }
    if (result) {
        // Not written, the step stays pending: a later commit may still write it.
        pending = std::move(record);
        pendingIndex = index;
    }
    return result;
}

void CPGXUndoManager::CommitPendingBeforeRecord() {
    const zResult flushed = FlushPending();
    if (flushed) {
        // A newer record follows: the older step cannot come after it, and goes.
        pendingIndex = -2;
        pending = std::make_unique<zCMemFile>();
    }
    NotePendingFailure(flushed);
}

// The payload starts with a count and an id. For one stencil these are 1 and its own id, followed
// by its data; with no stencil given, they are the number of stencils and -1, followed by an id
// and data for each.
zResult CPGXUndoManager::RecordStencils(CStencilHandle* stencil, int32_t withImages) {
    const int32_t type = withImages ? kUndoStencilsWithImages : kUndoStencils;
    return Framed(type, 0, [&](zCStream* s) {
        if (!stencil) return WriteStencilList(s, withImages, 1);
        zResult result = s->WriteU32(1);
        if (result == kSuccess) result = s->WriteI32(stencil->GetId());
        return result ? result : stencil->Save(s, withImages);
    });
}

zResult CPGXUndoManager::RecordStencilFromLayer(CStencilHandle* stencil, int32_t layerIndex) {
    return Framed(kUndoStencilFromLayer, layerIndex,
                  [&](zCStream* s) { return s->WriteI32(stencil ? stencil->GetId() : -1); });
}

zResult CPGXUndoManager::RecordStencilAdded(CStencilHandle* stencil) {
    return Framed(kUndoStencilAdded, 0, [&](zCStream* s) {
        zResult result = s->WriteU32(1);
        if (result == kSuccess) result = s->WriteI32(stencil ? stencil->GetId() : -1);
        if (result == kSuccess && stencil) result = stencil->Save(s, 1);
        return result;
    });
}

// ---- payload pieces ----

zResult CPGXUndoManager::WritePair(zCStream* stream, const CLayerIndexPair& pair) {
    zResult result = stream->WriteI32(pair.first);
    return result ? result : stream->WriteI32(pair.second);
}

// Writes the number of chunks and then the layers in rising order. The range is clamped to the
// array first, so the count matches what follows; an empty array or a reversed range gives a count
// of 0.
zResult CPGXUndoManager::WriteLayers(zCStream* stream, zCArray<CLayerBase*>& layers, int32_t from, int32_t to,
                                     zCProgress* progress) {
    from = std::max(from, 0);
    to = std::min(to, layers.size - 1);
    if (zResult result = stream->WriteI32(std::max(to - from + 1, 0))) return result;
    for (int32_t i = from; i <= to; ++i) {
        if (zResult result = WriteLayerChunk(layers.data[i], stream, progress)) return result;
    }
    return kSuccess;
}

// The same layout as WriteLayers in falling order: from 5 to 1 writes a count of 5 and then layers
// 5, 4, 3, 2 and 1.
zResult CPGXUndoManager::WriteLayersDown(zCStream* stream, zCArray<CLayerBase*>& layers, int32_t from, int32_t to,
                                         zCProgress* progress) {
    from = std::min(from, layers.size - 1);
    to = std::max(to, 0);
    if (zResult result = stream->WriteI32(std::max(from - to + 1, 0))) return result;
    for (int32_t i = from; i >= to; --i) {
        if (zResult result = WriteLayerChunk(layers.data[i], stream, progress)) return result;
    }
    return kSuccess;
}

// The first word is the number of layers in the stack, not of the property records that follow:
// index -1 is followed by one for every layer, any other index by a single one. An index outside
// the stack is clamped to the nearest layer.
zResult CPGXUndoManager::WriteProperties(zCStream* stream, int32_t index, zCArray<CLayerBase*>& layers) {
    const int32_t count = layers.size;
    zResult result = stream->WriteU32(static_cast<uint32_t>(count));
    if (result == kSuccess) result = stream->WriteU32(static_cast<uint32_t>(index));
    if (result || count == 0) return result;
    // A layer's property record is made in memory, as the swap on undo makes it, so
    // that both take the same length.
    auto write = [stream](CLayerBase* layer) {
        zCMemFile state;
        zResult written = layer->WriteState(&state);
        return written ? written : WriteAllBytes(stream, state.GetBlock()->data, state.GetSize());
    };
    if (index == -1) {
        for (int32_t i = 0; i < count && result == kSuccess; ++i) result = write(layers.data[i]);
        return result;
    }
    return write(layers.data[std::clamp(index, 0, count - 1)]);
}

zResult CPGXUndoManager::WriteStencilList(zCStream* stream, int32_t withImages, int32_t withId) {
    const int32_t count = StencilCount();
    zResult result = stream->WriteU32(static_cast<uint32_t>(count));
    if (result == kSuccess && withId) result = stream->WriteI32(-1);
    for (int32_t i = 0; i < count && result == kSuccess; ++i) {
        CStencilQuery query;
        query.key = i;
        Query(MsgTo::kRoot, kMsgStencilAt, this, &query);
        // The count is already written, so a missing stencil cannot just be skipped. The failure
        // makes Framed drop the record.
        if (!query.stencil) return kBadParameter;
        result = stream->WriteI32(query.stencil->GetId());
        if (result == kSuccess) result = query.stencil->Save(stream, withImages);
    }
    return result;
}

// Writes a tag, a 64-bit length and the layer's data. The length is patched in afterwards, so the
// stream must be able to seek: with the length field at 104 and 50 bytes of data, the end is 162
// and the length 162 - 104 - 8 = 50. The patch is made even if the layer failed, but the layer's
// failure is the one returned.
zResult CPGXUndoManager::WriteLayerChunk(CLayerBase* layer, zCStream* stream, zCProgress* progress) {
    if (!layer || !stream) return kBadParameter;
    if (zResult result = stream->WriteI32(kLayerChunkTag)) return result;
    const int64_t lengthAt = stream->Tell();
    if (zResult result = stream->WriteU64(0)) return result;
    const zResult written = layer->Write(stream, 1, progress);
    const int64_t end = stream->Tell();
    zResult result = stream->Seek(lengthAt);
    if (result == kSuccess) result = stream->WriteU64(static_cast<uint64_t>(end - lengthAt - 8));
    if (result == kSuccess) result = stream->Seek(end);
    return written ? written : result;
}

// Reads a block whose length comes from the stream itself, so the length is checked against what
// is left before memory is asked for. In the step file the limit is the end of the current
// payload, set by ReadStep, since the trailer and other records lie behind it. Comparing with end
// - at avoids the overflow that at + length could have.
zResult CPGXUndoManager::ReadBounded(zCStream* stream, int64_t length, CMemBlock& bytes) {
    const int64_t at = stream->Tell();
    const int64_t end = stream == &file ? payloadEnd_ : stream->GetLength64();
    if (length < 0 || at < 0 || length > end - at || length > UINT32_MAX) return kStreamError;
    if (!bytes.Resize(static_cast<uint32_t>(length), 0) || (length > 0 && !bytes.data)) return kOutOfMemory;
    return ReadAllBytes(stream, bytes.data, length) ? kStreamError : kSuccess;
}

// Rebuilds a layer from a chunk made by WriteLayerChunk. The layer must use up exactly the bytes
// the chunk claims; leftovers count as damage. Once the bytes are read, the outer stream stands
// behind the chunk even if the layer rejects them.
zResult CPGXUndoManager::ReadLayerChunk(CLayerBase* layer, zCStream* stream, zCProgress* progress) {
    if (!layer || !stream) return kBadParameter;
    int32_t tag = 0;
    uint64_t length = 0;
    if (stream->ReadI32(&tag) || tag != kLayerChunkTag) return kStreamError;
    if (stream->ReadU64(&length) || length > INT64_MAX) return kStreamError;
    // The layer reads from its own bytes, so a damaged chunk never reaches the next one.
    CMemBlock bytes;
    if (zResult result = ReadBounded(stream, static_cast<int64_t>(length), bytes)) return result;
    zCMemFile view(&bytes);
    if (zResult result = layer->ReadChunks(&view, static_cast<int64_t>(length), progress)) return result;
    return view.Tell() == static_cast<int64_t>(length) ? kSuccess : kStreamError;
}

// Tells what layer object a chunk needs before it is read, by looking at the first tag inside it.
// The stream goes back to the chunk's start, so ReadLayerChunk can follow. Unreadable or unknown
// content gives -1.
int32_t CPGXUndoManager::PeekLayerKind(zCStream* stream) {
    if (!stream) return -1;
    const int64_t at = stream->Tell();
    int32_t tag = 0;
    uint64_t length = 0;
    uint32_t first = 0;
    const bool read = !stream->ReadI32(&tag) && !stream->ReadU64(&length) && !stream->ReadU32(&first);
    (void)stream->Seek(at);  // back to a position already read from
    if (!read || tag != kLayerChunkTag) return -1;
    if (first == kTagLayerHeaderPaint || first == kTagLayerData) return kLayerKindPaint;
    if (first == kTagLayerHeaderMarker) return kLayerKindGroupClosed;
    return -1;
}

// ---- step files ----

void CPGXUndoManager::DeleteStepFilesAfter(int32_t index) {
    const int32_t keep = std::max(index + 1, 0);
    for (int32_t i = keep; i < fileNames.size; ++i) folder.DeleteFile(fileNames.data[i]);
    if (fileNames.size > keep) (void)fileNames.SetSize(keep);  // shrinking cannot fail
    if (endOffsets.size > keep) (void)endOffsets.SetSize(keep);
}

// Makes the step file ready for a new record at the position. Redo kept for the previous step is
// given up first, as only one set can be held aside. A new file is begun when none is open or the
// current one has passed the size limit; as this is checked only between records, a file may
// exceed the limit by its last record.
zResult CPGXUndoManager::TrimRedo() {
    DropRedoSetAside();
    // Until the step is recorded and its command done, what there is to redo stays.
    if (file.IsOpen() && CanRedo()) return SetRedoAside();
    DeleteStepFilesAfter(fileIndex);
    if (!file.IsOpen()) return OpenStepFile(fileIndex + 1);
    if (position > kFileLimit) {
        (void)file.Close();  // closing after use: the work it ends is already done or reported
        return OpenStepFile(fileIndex + 1);
    }
    return kSuccess;
}

// Moves the steps ahead out of the way without losing them. With the position at 500 and the end
// at 800, the 300 bytes go to a new file at the next index with end offset 300, and the current
// file ends at 500. If the position is already at the end, the steps ahead are in later files and
// nothing is copied.
zResult CPGXUndoManager::SetRedoAside() {
    const int64_t end = endOffsets.data[fileIndex];
    if (position < end) {
        // The steps after the position move to a step file of their own, the next one,
        // so that the new step may be written where they were.
        zCString name;
        zCFile tail;
        zResult result = folder.CreateFile(kStepFileStem, kStepFileSuffix, tail, name);
        if (result) return result;
        result = CopyBytes(position, end, tail);
        if (tail.Close() != kSuccess && result == kSuccess) result = kStreamError;
        if (result == kSuccess) result = fileNames.InsertAt(fileIndex + 1, name);
        if (result == kSuccess) {
            result = endOffsets.InsertAt(fileIndex + 1, end - position);
            // The two arrays must stay the same length, so the name goes again if its offset could
            // not be added.
            if (result) fileNames.RemoveAt(fileIndex + 1, 1);
        }
        if (result) {
            folder.DeleteFile(name);
            return result;
        }
        endOffsets.data[fileIndex] = position;
    }
    // Set only once the copy is complete. From here CanRedo answers no, and PutRedoBack knows
    // where to return to.
    asideFile_ = fileIndex;
    asideAt_ = position;
    return kSuccess;
}

zResult CPGXUndoManager::CopyBytes(int64_t from, int64_t to, zCFile& into) {
    uint8_t chunk[16384];
    for (int64_t at = from; at < to;) {
        const auto count = static_cast<int32_t>(std::min<int64_t>(to - at, sizeof chunk));
        // Seeks for each piece, so the copy does not depend on where the file pointer stood. It is
        // left behind the last byte read, and the caller has to seek before writing.
        zResult result = file.Seek(at);
        if (result == kSuccess) result = file.ReadBytes(chunk, count);
        if (result == kSuccess) result = into.WriteBytes(chunk, count);
        if (result) return result;
        at += count;
    }
    return kSuccess;
}

void CPGXUndoManager::DropRedoSetAside() {
    if (asideFile_ < 0) return;
    const int32_t index = asideFile_;
    asideFile_ = -1;
    DeleteStepFilesAfter(index);
}

// To be called once the recorded command has succeeded: the steps set aside are deleted, and
// WithdrawLastStep can no longer take the step back.
void CPGXUndoManager::StepStood() {
    DropRedoSetAside();
    lastStepFile_ = -1;
}

// Returns whether there was anything to put back, which callers use to choose between this and
// cutting the file themselves. The marks are cleared first, so a second call does nothing.
bool CPGXUndoManager::PutRedoBack() {
    if (asideFile_ < 0) return false;
    const int32_t index = asideFile_;
    asideFile_ = -1;
    lastStepFile_ = -1;
    // The steps to redo go on from where the new one began, in the files after it.
    ReturnTo(index, asideAt_);
    if (fileIndex == index) endOffsets.data[index] = asideAt_;
    SendHistoryChanged();
    return true;
}

// Makes a step file the current one, creating it if the index lies past the known ones. The file
// open before is closed in any case, but the index changes only on success. Both arrays are grown
// before the file is made, and shrunk again if that fails, so no entry is left without a file.
zResult CPGXUndoManager::OpenStepFile(int32_t index) {
    (void)file.Close();  // closing after use: the work it ends is already done or reported
    position = 0;
    if (index < 0) return kBadParameter;
    if (index >= fileNames.size) {
        const int32_t known = fileNames.size;
        if (zResult result = fileNames.SetSize(index + 1)) return result;
        if (endOffsets.SetSize(index + 1)) {
            (void)fileNames.SetSize(known);  // shrinking cannot fail
            return kOutOfMemory;
        }
        endOffsets.data[index] = 0;
        zCString name;
        if (zResult result = folder.CreateFile(kStepFileStem, kStepFileSuffix, file, name)) {
            (void)fileNames.SetSize(known);  // shrinking cannot fail
            (void)endOffsets.SetSize(known);
            return result;
        }
        fileNames.data[index] = name;
    } else if (zResult result = folder.OpenFile(fileNames.data[index], file)) {
        return result;
    }
    fileIndex = index;
    // Starts at the end of the file's steps, which is right for stepping back into it. ReadStep
    // sets the position to 0 itself when it goes forward.
    position = endOffsets.data[index];
    return kSuccess;
}

zResult CPGXUndoManager::SeekCurrent() { return file.IsOpen() ? file.Seek(position) : kStreamError; }

// Finds the step before or after the position and checks it. On success the header points to the
// record's words and the stream to the step file. Cell records are read whole into the buffer; for
// others the stream stands at the payload. When no step can be had, kHandledResult is returned and
// both pointers stay null.
zResult CPGXUndoManager::ReadStep(uint8_t*& header, zCStream*& stream, int32_t backwards) {
    header = nullptr;
    stream = nullptr;
    if (backwards ? !CanUndo() : !CanRedo()) return kHandledResult;
    int32_t words[3] = {0, 0, 0};
    auto readWords = [&](int64_t at, int32_t* out) {
        return file.IsOpen() && !file.Seek(at) && !file.ReadBytes(out, kHeaderBytes);
    };
    auto recordSize = [&](const int32_t* w) {
        // The third word counts blocks in a cell record and bytes in the others. It is read as
        // unsigned, since EndOwnRecord allows payloads up to UINT32_MAX.
        const int64_t n = static_cast<uint32_t>(w[2]);
        return w[0] == kUndoCells ? 2 * kHeaderBytes + n * kBlockBytes : 2 * kHeaderBytes + n;
    };
    if (backwards) {
        // Fewer than 24 bytes cannot hold a record, so the search goes on from the end of the file
        // before.
        while (position < 2 * kHeaderBytes) {
            if (fileIndex <= 0) {
                position = 0;
                return kHandledResult;
            }
            if (OpenStepFile(fileIndex - 1)) {
                fileIndex = 0;
                position = 0;
                return kHandledResult;
            }
        }
        if (!readWords(position - kHeaderBytes, words)) {
            position = 0;
            return kHandledResult;
        }
        // The trailer just before the position tells where the record starts. At position 1032
        // with a length of 8, the size is 24 + 8 = 32 and the start 1000; the payload is then read
        // from 1012 and ends at 1020.
        const int64_t size = recordSize(words);
        const int64_t start = position - size;
        const bool cells = words[0] == kUndoCells;
        bool whole = size <= position;
        if (cells) whole = whole && words[2] > 0 && ReserveBuffer(size);
        // The header must say what its trailer says.
        int32_t head[3] = {0, 0, 0};
        if (whole) whole = readWords(start, head) && std::memcmp(head, words, kHeaderBytes) == 0;
        if (whole && cells) whole = !file.Seek(start) && !ReadAllBytes(&file, recordBuffer.data, size);
        if (!whole) {
            // Going back, a record is found only through the trailer behind it, so a damaged one
            // hides those before it. The file is treated as empty from now on.
            endOffsets.data[fileIndex] = 0;
            position = 0;
            return kHandledResult;
        }
        if (!cells) {
            std::memcpy(recordBuffer.data, words, kHeaderBytes);
            (void)file.Seek(start + kHeaderBytes);  // back to a position already read from
        }
        position = start;
        payloadEnd_ = start + size - kHeaderBytes;
        header = recordBuffer.data;
        stream = &file;
        return kSuccess;
    }
    // When no header fits before the end offset, the next step is at the start of the following
    // file. The end offset counts here, not the file's length, because dropped records may leave
    // bytes behind it.
    while (position + kHeaderBytes > endOffsets.data[fileIndex]) {
        if (fileIndex >= fileNames.size - 1) {
            position = endOffsets.data[fileIndex];
            return kHandledResult;
        }
        if (OpenStepFile(fileIndex + 1)) {
            fileIndex = fileNames.size - 1;
            position = endOffsets.data[fileIndex];
            return kHandledResult;
        }
        position = 0;
    }
    if (!readWords(position, words)) {
        position = 0;
        return kHandledResult;
    }
    const int64_t end = endOffsets.data[fileIndex];
    const int64_t size = recordSize(words);
    const bool cells = words[0] == kUndoCells;
    bool whole = size <= end - position;
    if (cells) whole = whole && words[2] > 0 && ReserveBuffer(size);
    int32_t trailer[3] = {0, 0, 0};
    if (whole) whole = readWords(position + size - kHeaderBytes, trailer) && std::memcmp(trailer, words, kHeaderBytes) == 0;
    if (whole && cells) whole = !file.Seek(position) && !ReadAllBytes(&file, recordBuffer.data, size);
    if (!whole) {
        // The next record's start depends on this one's size, so the rest of the file cannot be
        // followed and is passed over.
        position = end;
        return kHandledResult;
    }
    payloadEnd_ = position + size - kHeaderBytes;
    if (!cells) {
        std::memcpy(recordBuffer.data, words, kHeaderBytes);
        (void)file.Seek(position + kHeaderBytes);  // back to a position already read from
        // Only streamed records move the position past themselves here. After a cell record it
        // still stands at the record's start.
        position += size;
    }
    header = recordBuffer.data;
    stream = &file;
    return kSuccess;
}
