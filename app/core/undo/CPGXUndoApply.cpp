// Applying one record of the history: undo walks back over the record before the
// position, redo forward over the one after it.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/file/PaintingPictures.h"
#include "app/core/stencil/CStencilHandle.h"
#include "app/core/undo/CPGXUndoManager.h"
#include "app/core/undo/CUndoRecordType.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/resample/PaintCellResample.h"
#include "framework/core/app/zCProgress.h"
#include "framework/imaging/draw/CRegion.h"

namespace {

// A changed area this large shows a progress while it is drawn.
constexpr int64_t kProgressArea = 360000;

// The rectangles joined into runs along each row of blocks, then runs of equal extent
// in successive rows into one; the same area.
std::vector<zCRect> JoinBlockRects(std::vector<zCRect>& rects) {
    auto byRow = [](const zCRect& a, const zCRect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    };
    std::sort(rects.begin(), rects.end(), byRow);
    std::vector<zCRect> runs;
    for (const zCRect& r : rects) {
        if (!runs.empty() && runs.back().top == r.top && runs.back().bottom == r.bottom &&
            runs.back().right >= r.left) {
            runs.back().right = std::max(runs.back().right, r.right);
        } else {
            runs.push_back(r);
        }
    }
    auto byColumn = [](const zCRect& a, const zCRect& b) {
        if (a.left != b.left) return a.left < b.left;
        if (a.right != b.right) return a.right < b.right;
        return a.top < b.top;
    };
    std::sort(runs.begin(), runs.end(), byColumn);
    std::vector<zCRect> joined;
    for (const zCRect& r : runs) {
        if (!joined.empty() && joined.back().left == r.left && joined.back().right == r.right &&
            joined.back().bottom == r.top) {
            joined.back().bottom = r.bottom;
        } else {
            joined.push_back(r);
        }
    }
    return joined;
}

// Reads a value; false when the stream cannot give it.
bool ReadWord(zCStream* stream, int32_t& value) { return stream->ReadI32(&value) == kSuccess; }

}  // namespace

zResult CPGXUndoManager::ApplyStep(int32_t backwards) {
    // Nothing to apply changes nothing: 2, so that no one marks the painting or tells it.
    if (!canvas) return kHandledResult;
    // A pending step that cannot be written stays pending and is this step's answer: the
    // record before it is not applied in its place.
    if (zResult flushed = FlushPending()) {
        SendHistoryChanged();
        return flushed;
    }
    CLayerManager& manager = canvas->layerManager;
    if ((backwards ? !CanUndo() : !CanRedo()) || manager.CountAll() == 0) return kHandledResult;
    if (manager.currentIndex >= manager.CountAll()) manager.currentIndex = 0;
    Send(MsgTo::kBackbone, kMsgUndoStarting, this, 0);
    CProjectInfo* project = nullptr;
    Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project);

    historyCut_ = false;
    const int32_t keptFile = fileIndex;
    const int64_t keptPosition = position;
    uint8_t* header = nullptr;
    zCStream* stream = nullptr;
    // A record that cannot be read may have cut the history short: the arrows show that.
    zResult read = ReadStep(header, stream, backwards);
    if (read == kSuccess && (!header || !stream)) read = kHandledResult;
    if (read) {
        // The history was cut short before the damage: the step recorded last, and what
        // was set aside to redo behind it, are no more.
        StepStood();
        SendHistoryChanged();
        return read;
    }
    int32_t words[3];
    std::memcpy(words, header, sizeof words);
    const CUndoRecordType* type = UndoRecordType(words[0]);
    // The layer records show a progress while they apply.
    std::optional<zCProgress> progress;
    if (type && !HasOwnProgress(words[0])) progress.emplace(100, zCString(), 0);
    CUndoStep step{*this, stream, header, words[1], backwards, project, progress ? &*progress : nullptr};

    if (type) {
        // First the whole payload is read without changing anything: a damaged record is
        // refused before any of it is applied, and the history stays where it was.
        const int64_t payload = stream->Tell();
        checkedWork_ = 0;
        zResult checked = type->Check(step);
        if (checked == kSuccess && stream->Seek(payload)) checked = kStreamError;
        if (checked) {
            ReturnTo(keptFile, keptPosition);
            SendHistoryChanged();
            return checked;
        }
    }
    const zResult result = !type ? kSuccess : backwards ? type->Undo(step) : type->Redo(step);
    if (result) {
        // The history as it was, with what was set aside to redo, unless it was cut short
        // before a record that could not be put back whole.
        if (!historyCut_) ReturnTo(keptFile, keptPosition);
    } else {
        StepStood();
        // Where the next record begins; a file that cannot be reached fails the next step.
        if (!backwards) (void)SeekCurrent();
    }
    SendHistoryChanged();
    if (canvas->viewPort) canvas->viewPort->Present();
    return result;
}

bool CPGXUndoManager::HasOwnProgress(int32_t type) {
    return type == kUndoCells || type == kUndoCanvasResized || type == kUndoLayerProperties || type == kUndoStencils ||
           type == kUndoStencilsWithImages;
}

void CPGXUndoManager::ReturnTo(int32_t index, int64_t at) {
    // A step file that cannot be opened again leaves the history where it ended up.
    if (index != fileIndex && OpenStepFile(index) != kSuccess) return;
    position = at;
    (void)SeekCurrent();
}

// ---- cells ----

zResult CPGXUndoManager::ApplyCells(uint8_t* header, int32_t backwards) {
    CLayerManager& manager = canvas->layerManager;
    int32_t words[3];
    std::memcpy(words, header, sizeof words);
    words[1] = std::min(words[1], manager.CountAll() - 1);
    std::memcpy(header + 4, &words[1], 4);
    CLayerBase* base = manager.GetLayer(words[1]);
    CLayer* layer = base && base->GetKind() == kLayerKindPaint ? static_cast<CLayer*>(base) : nullptr;
    if (!layer || !layer->cells.sized || layer->GetWidth() != canvas->width ||
        layer->GetHeight() != canvas->height) {
        // Left unapplied; redo moves past it so that it cannot stop the way forward.
        if (!backwards) position += 2 * kHeaderBytes + int64_t{static_cast<uint32_t>(words[2])} * kBlockBytes;
        fill = 0;
        return kSuccess;
    }
    CPaintCellNav cells(&layer->cells);
    CRegion region;
    if (zResult result = ApplyCellRecord(region, cells, backwards)) return result;
    std::unique_ptr<zCProgress> progress;
    const zCRect& box = region.bounds;
    if (int64_t{box.right - box.left} * (box.bottom - box.top) > kProgressArea)
        progress = std::make_unique<zCProgress>(region.rects.size + 1, zCString(), 0);
    for (int32_t i = 0; i < region.rects.size; ++i) {
        zCRect r = region.rects.data[i];
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, cells.width);
        r.bottom = std::min(r.bottom, cells.height);
        if (r.left >= r.right || r.top >= r.bottom) continue;
        canvas->ClearDirtyRegion();
        zCRect shown(r.left, r.top, std::min(r.right, canvas->width) - 1, std::min(r.bottom, canvas->height) - 1);
        canvas->WidenDirtyArea(shown.left, shown.top, shown.right, shown.bottom);
        const int32_t current = manager.currentIndex;
        manager.currentIndex = words[1];
        // The cells are back either way; an area that cannot be drawn now is drawn by a later render.
        (void)canvas->RenderDirty(shown, 0);
        manager.currentIndex = current;
        if (progress) (void)progress->Advance(1);  // the progress display is best effort
    }
    Send(MsgTo::kBackbone, kMsgLayerCellsRestored, canvas, words[1]);
    if (progress) (void)progress->Advance(1);
    return kSuccess;
}

zResult CPGXUndoManager::ApplyCellRecord(CRegion& region, CPaintCellNav& cells, int32_t backwards) {
    region.MakeEmpty();
    int32_t count = 0;
    std::memcpy(&count, recordBuffer.data + 8, 4);
    const int64_t size = 2 * kHeaderBytes + int64_t{static_cast<uint32_t>(count)} * kBlockBytes;
    std::vector<zCRect> rects;
    for (int64_t i = 0; i < static_cast<uint32_t>(count); ++i) {
        const zCRect r = SwapBlock(recordBuffer.data + kHeaderBytes + i * kBlockBytes, cells);
        if (!r.IsEmpty()) rects.push_back(r);
    }
    // Blocks side by side join first, so the region takes a few long rectangles rather
    // than one per block (its union costs grow with the number of rectangles).
    for (const zCRect& r : JoinBlockRects(rects)) (void)region.Add(r);  // no memory: the entry is left out
    fill = 0;
    // The record now holds the cells the layer had: written back, it serves the other way.
    if (file.Seek(position) || WriteAllBytes(&file, recordBuffer.data, size)) {
        // Not written back, the record still holds the other cells: the layer takes its
        // own again (a swap undoes itself), so the step is not half made.
        for (int64_t i = 0; i < static_cast<uint32_t>(count); ++i)
            (void)SwapBlock(recordBuffer.data + kHeaderBytes + i * kBlockBytes, cells);
        region.MakeEmpty();
        // Written back in part, the record would give the layer's own cells for some
        // blocks: it is put back as it was stored, or the history ends before it.
        const bool restored = !file.Seek(position) && !WriteAllBytes(&file, recordBuffer.data, size);
        if (!restored && !StoredAs(position, recordBuffer.data, size)) CutHistoryAt(position);
        return kStreamError;
    }
    if (!backwards) position = file.Tell();
    return kSuccess;
}

bool CPGXUndoManager::StoredAs(int64_t at, const uint8_t* bytes, int64_t count) {
    uint8_t chunk[16384];
    for (int64_t done = 0; done < count;) {
        const auto piece = static_cast<int32_t>(std::min<int64_t>(count - done, sizeof chunk));
        if (file.Seek(at + done) || file.ReadBytes(chunk, piece) || std::memcmp(chunk, bytes + done, piece) != 0)
            return false;
        done += piece;
    }
    return true;
}

void CPGXUndoManager::CutHistoryAt(int64_t at) {
    DeleteStepFilesAfter(fileIndex);
    endOffsets.data[fileIndex] = at;
    position = at;
    (void)SeekCurrent();  // a file that cannot be reached fails the next step
    StepStood();
    historyCut_ = true;
}

zCRect CPGXUndoManager::SwapBlock(uint8_t* block, CPaintCellNav& cells) {
    int32_t bx = 0, by = 0;
    std::memcpy(&bx, block, 4);
    std::memcpy(&by, block + 4, 4);
    const int64_t left = std::max<int64_t>(int64_t{bx} * kBlockSide, 0);
    const int64_t top = std::max<int64_t>(int64_t{by} * kBlockSide, 0);
    const int64_t right = std::min<int64_t>(int64_t{bx} * kBlockSide + kBlockSide, cells.width);
    const int64_t bottom = std::min<int64_t>(int64_t{by} * kBlockSide + kBlockSide, cells.height);
    if (left >= right || top >= bottom) return zCRect();
    const zCRect rect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                      static_cast<int32_t>(bottom));
    uint8_t* stored = block + 8;
    const int32_t width = rect.right - rect.left;
    const size_t rowBytes = sizeof(CPaintCell) * static_cast<size_t>(width);
    CPaintCell row[kBlockSide];
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        cells.MoveTo(rect.left, y);
        if (width <= kBlockSide && cells.SpanInTile() >= width) {
            // The row lies inside one tile row. A missing tile is made only for stored
            // paint; where the tile is, every cell is exchanged.
            bool empty = true;
            std::memcpy(row, stored, rowBytes);
            for (int32_t x = 0; x < width && empty; ++x) empty = row[x].IsEmpty();
            if (CPaintCell* span = cells.NextSpan(width, empty ? 1 : 0)) {
                std::memcpy(stored, span, rowBytes);
                std::memcpy(span, row, rowBytes);
            }
            stored += rowBytes;
            continue;
        }
        for (int32_t x = rect.left; x < rect.right; ++x, stored += sizeof(CPaintCell)) {
            CPaintCell kept;
            std::memcpy(&kept, stored, sizeof kept);
            CPaintCell* cell = cells.Next(kept.IsEmpty() ? 1 : 0);
            if (!cell) continue;
            std::memcpy(stored, cell, sizeof kept);
            *cell = kept;
        }
    }
    return rect;
}

// ---- layers ----

void CPGXUndoManager::Refresh() { Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 1); }

void CPGXUndoManager::SelectNearest() { canvas->layerManager.GetNearestPaintLayer(canvas->layerManager.currentIndex); }

zResult CPGXUndoManager::ReadLayerAt(int32_t index, zCStream* stream, zCProgress* progress) {
    CLayerManager& manager = canvas->layerManager;
    const int32_t kind = PeekLayerKind(stream);
    if (kind < 0) return kStreamError;
    index = std::clamp(index, 0, manager.CountAll());
    if (zResult result = manager.InsertLayer(index, kind)) return result;
    return ReadLayerChunk(manager.GetLayer(index), stream, progress);
}

// ---- checking a record before it is applied ----

zResult CPGXUndoManager::CheckLayerChunk(zCStream* stream, int32_t width, int32_t height, zCPoint* grain) {
    if (grain) *grain = zCPoint(0, 0);
    const int32_t kind = PeekLayerKind(stream);
    if (kind < 0) return kStreamError;
    std::unique_ptr<CLayerBase> scratch(kind == kLayerKindPaint ? new CLayer() : new CLayerBase());
    if (!scratch) return kOutOfMemory;
    if (zResult result = scratch->SetSize(width, height)) return result;
    scratch->SetKind(kind);
    // A grain picture is weighed from its header with the step, and decoded only as the
    // step is applied.
    auto* paint = kind == kLayerKindPaint ? static_cast<CLayer*>(scratch.get()) : nullptr;
    if (paint) paint->grainRead = CLayer::GrainRead::kWeighed;
    if (zResult result = ReadLayerChunk(scratch.get(), stream, nullptr)) return result;
    if (!paint) return kSuccess;
    checkedWork_ = std::max(checkedWork_, paint->weighedWork);
    if (grain) {
        if (paint->weighedGrain.x > 0)
            *grain = paint->weighedGrain;
        else if (const CImage8* held = paint->GetGrainImage())
            *grain = zCPoint(held->width, held->height);
    }
    return kSuccess;
}

zResult CPGXUndoManager::AdmitGrains(const std::vector<CLayerGrain>& replaced, const zCArray<zCPoint>* added) {
    const int64_t work = checkedWork_;
    checkedWork_ = 0;
    if (replaced.empty() && (!added || added->size == 0)) return kSuccess;
    CPaintingChange change;
    change.decodeWork = work;
    change.replacedGrains = replaced.data();
    change.replacedCount = static_cast<int32_t>(replaced.size());
    if (added) {
        change.grains = added->data;
        change.grainCount = added->size;
    }
    return canvas->layerManager.AdmitChange(change);
}

zResult CPGXUndoManager::AdmitSavedStencils(const CPaintingPictures& weighed) {
    CPaintingChange change;
    change.saved = &weighed;
    return canvas->layerManager.AdmitChange(change);
}

void CPGXUndoManager::WeighSavedStencil(CMemBlock& form, CPaintingPictures& weighed) {
    const int64_t size = static_cast<int64_t>(form.count) - kChunkHeaderSize;
    if (size <= 0) return;
    zCMemFile view(&form);
    // Past the budget on their own, the pictures are refused with the painting's.
    (void)weighed.Weigh(view, kTagStencilRecord, kChunkHeaderSize, size);
}

zResult CPGXUndoManager::CheckResize(zCStream* stream, int32_t backwards) {
    uint32_t oldSize[2] = {0, 0};
    CLayerResize request;
    if (stream->ReadBytes(oldSize, sizeof oldSize) || stream->ReadBytes(&request, sizeof request)) return kStreamError;
    CLayerManager& manager = canvas->layerManager;
    if (!backwards) return manager.CountAll() == 0 || SizeAllowed(request.width, request.height) ? kSuccess : kStreamError;
    int32_t layers = 0;
    if (!ReadWord(stream, layers)) return kStreamError;
    const int32_t width = static_cast<int32_t>(oldSize[0]), height = static_cast<int32_t>(oldSize[1]);
    if (!SizeAllowed(width, height)) return kStreamError;
    layers = std::min(layers, manager.CountAll());
    // Each layer is replaced by one read back with the grain it held before.
    std::vector<CLayerGrain> replaced;
    for (int32_t i = 0; i < layers; ++i) {
        CLayerGrain layer{manager.GetLayer(i), zCPoint(0, 0)};
        if (zResult result = CheckLayerChunk(stream, width, height, &layer.grain)) return result;
        replaced.push_back(layer);
    }
    // A record without its stencil list gives the size and the layers back all the same.
    uint32_t stencils = 0;
    if (stream->ReadU32(&stencils) == kSuccess)
        if (zResult result = CheckStencilForms(stream, std::min<int64_t>(stencils, StencilCount()))) return result;
    return AdmitGrains(replaced);
}

zResult CPGXUndoManager::CheckStencilForms(zCStream* stream, int64_t count, CPaintingPictures* weighed) {
    for (int64_t i = 0; i < count; ++i) {
        int32_t id = 0;
        CMemBlock form;
        if (!ReadWord(stream, id)) return kStreamError;
        if (zResult result = ReadSavedStencil(stream, form)) return result;
        if (weighed) WeighSavedStencil(form, *weighed);
    }
    return kSuccess;
}

zResult CPGXUndoManager::CheckStencilList(zCStream* stream, int32_t use) {
    uint32_t count = 0;
    int32_t id = 0;
    if (stream->ReadU32(&count) || !ReadWord(stream, id)) return kStreamError;
    const int64_t present = StencilCount();
    // The stencils put back with their shapes are weighed with the painting first.
    CPaintingPictures back;
    if (id != -1) {
        if (use == 2) return kSuccess;
        CMemBlock form;
        if (zResult result = ReadSavedStencil(stream, form)) return result;
        if (use != 0) return kSuccess;
        WeighSavedStencil(form, back);
        return AdmitSavedStencils(back);
    }
    if (use != 0) return CheckStencilForms(stream, std::min<int64_t>(count, present));
    // Put back only into a painting that has none.
    if (present != 0) return kSuccess;
    if (zResult result = CheckStencilForms(stream, count, &back)) return result;
    return AdmitSavedStencils(back);
}

zResult CPGXUndoManager::CheckPropertySwap(zCStream* stream) {
    CLayerManager& manager = canvas->layerManager;
    uint32_t count = 0, index = 0;
    if (stream->ReadU32(&count) || stream->ReadU32(&index)) return kStreamError;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, manager.CountAll()));
    // The grains the stored states give back, weighed in place of the layers' own.
    std::vector<CLayerGrain> replaced;
    // Each stored state as long as the layer's own, read into a scratch layer of its kind.
    auto check = [&](CLayerBase* layer) -> zResult {
        zCMemFile state;
        if (layer->WriteState(&state)) return kStreamError;
        CMemBlock bytes;
        if (zResult result = ReadBounded(stream, state.GetSize(), bytes)) return result;
        const int32_t kind = layer->GetKind();
        std::unique_ptr<CLayerBase> scratch(kind == kLayerKindPaint ? new CLayer() : new CLayerBase());
        if (zResult result = scratch->SetSize(layer->GetWidth(), layer->GetHeight())) return result;
        scratch->SetKind(kind);
        zCMemFile stored(&bytes);
        if (zResult result = scratch->ReadChunks(&stored, static_cast<int64_t>(bytes.count), nullptr)) return result;
        // A state that names no grain the program holds leaves the layer's own.
        if (kind == kLayerKindPaint)
            if (const CImage8* grain = static_cast<CLayer*>(scratch.get())->GetGrainImage())
                replaced.push_back(CLayerGrain{layer, zCPoint(grain->width, grain->height)});
        return kSuccess;
    };
    if (static_cast<int32_t>(index) == -1) {
        for (int32_t i = 0; i < n; ++i)
            if (zResult result = check(manager.GetLayer(i))) return result;
    } else if (n > 0) {
        if (zResult result = check(manager.GetLayer(std::min(static_cast<int64_t>(index), int64_t{n - 1}))))
            return result;
    }
    return AdmitGrains(replaced);
}

// ---- canvas size, layer properties ----

zResult CPGXUndoManager::ApplyResizeForward(zCStream* stream, CProjectInfo* project) {
    uint32_t oldSize[2] = {0, 0};
    CLayerResize request;
    if (stream->ReadBytes(oldSize, sizeof oldSize) || stream->ReadBytes(&request, sizeof request)) return kStreamError;
    if (canvas->layerManager.CountAll() == 0) return kSuccess;
    if (!SizeAllowed(request.width, request.height)) return kStreamError;
    // A size memory cannot hold now is refused before anything changes.
    if (zResult result = canvas->CheckDocumentSize(request.width, request.height)) return result;
    const int32_t widthBefore = canvas->width, heightBefore = canvas->height;
    if (zResult result = ResizeBlockMaps(request.width, request.height)) return result;
    const int32_t projectWidth = project ? project->width : 0, projectHeight = project ? project->height : 0;
    if (project) {
        project->width = request.width;
        project->height = request.height;
    }
    // A resize cut short leaves the painting as it was, and the step stays to be redone.
    if (zResult result = canvas->Resize(request, 0)) {
        if (project) {
            project->width = projectWidth;
            project->height = projectHeight;
        }
        (void)ResizeBlockMaps(widthBefore, heightBefore);  // the maps only bound what a stroke's step saves
        return result;
    }
    Send(MsgTo::kRoot, kMsgDocumentSetup, this, project);
    Send(MsgTo::kRoot, kMsgRefreshStencil, this, nullptr);
    return kSuccess;
}

zResult CPGXUndoManager::ApplyResizeBack(zCStream* stream, CProjectInfo* project) {
    CLayerManager& manager = canvas->layerManager;
    uint32_t oldSize[2] = {0, 0};
    CLayerResize request;
    int32_t layers = 0;
    if (stream->ReadBytes(oldSize, sizeof oldSize) || stream->ReadBytes(&request, sizeof request) ||
        !ReadWord(stream, layers)) {
        return kStreamError;
    }
    const int32_t width = static_cast<int32_t>(oldSize[0]), height = static_cast<int32_t>(oldSize[1]);
    if (!SizeAllowed(width, height)) return kStreamError;
    layers = std::min(layers, manager.CountAll());
    zCProgress progress(100, zCString(), 0);
    // The layers are read back aside and take their places only once all are read, the
    // canvas and the maps at the old size: a step cut short leaves the painting as it was.
    std::vector<std::unique_ptr<CLayerBase>> restored;
    restored.reserve(static_cast<size_t>(layers));
    for (int32_t i = 0; i < layers; ++i) {
        const int32_t kind = manager.GetLayer(i)->GetKind();
        std::unique_ptr<CLayerBase> layer(kind == kLayerKindPaint ? new CLayer() : new CLayerBase());
        if (!layer) return kOutOfMemory;
        layer->SetKind(kind);
        if (zResult result = layer->SetSize(width, height)) return result;
        if (zResult result = ReadLayerChunk(layer.get(), stream, &progress)) return result;
        restored.push_back(std::move(layer));
    }
    const int32_t widthNow = canvas->width, heightNow = canvas->height;
    if (zResult result = ResizeBlockMaps(width, height)) return result;
    if (zResult result = canvas->SetSize(width, height)) {
        (void)ResizeBlockMaps(widthNow, heightNow);  // the maps only bound what a stroke's step saves
        return result;
    }
    for (int32_t i = 0; i < layers; ++i) {
        delete manager.layers.data[i];
        manager.layers.data[i] = restored[static_cast<size_t>(i)].release();
    }
    manager.UpdateGroupStates();
    if (project) {
        project->width = width;
        project->height = height;
    }
    Send(MsgTo::kRoot, kMsgDocumentSetup, this, project);
    Refresh();
    // The size is restored whatever the scratch layer gives; the stencils below come back too.
    (void)manager.PrepareScratchLayer(width, height);
    uint32_t stencils = 0;
    if (stream->ReadU32(&stencils)) return kSuccess;
    const int32_t n = std::min<int64_t>(stencils, StencilCount());
    for (int32_t i = 0; i < n; ++i) {
        int32_t id = 0;
        if (!ReadWord(stream, id)) return kStreamError;
        // The state replaced is not kept: the resize record holds the stencils only one way.
        zCMemFile swap;
        (void)swap.WriteI32(id);
        if (zResult result = RestoreStencil(id, stream, swap)) return result;
    }
    return kSuccess;
}

zResult CPGXUndoManager::ApplyPropertySwap(uint8_t* header, zCStream* stream) {
    CLayerManager& manager = canvas->layerManager;
    uint32_t count = 0, index = 0;
    if (stream->ReadU32(&count) || stream->ReadU32(&index)) return kStreamError;
    zCProgress progress(100, zCString(), 0);
    zCMemFile swap;
    const int64_t start = stream->Tell();
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, manager.CountAll()));
    auto swapLayer = [&](CLayerBase* layer) -> zResult {
        const int64_t before = swap.GetSize();
        if (layer->WriteState(&swap)) return kStreamError;
        CMemBlock bytes;
        if (zResult result = ReadBounded(stream, swap.GetSize() - before, bytes)) return result;
        zCMemFile stored(&bytes);
        return layer->ReadChunks(&stored, static_cast<int64_t>(bytes.count), nullptr);
    };
    zResult result = kSuccess;
    if (static_cast<int32_t>(index) == -1) {
        for (int32_t i = 0; i < n && result == kSuccess; ++i) result = swapLayer(manager.GetLayer(i));
    } else if (n > 0) {
        result = swapLayer(manager.GetLayer(std::min(static_cast<int64_t>(index), int64_t{n - 1})));
    }
    if (result == kSuccess) result = WriteBackSwap(header, stream, start, swap);
    manager.UpdateGroupStates();
    Refresh();
    return result;
}

zResult CPGXUndoManager::WriteBackSwap(const uint8_t* header, zCStream* stream, int64_t start, zCMemFile& swap) {
    uint32_t length = 0;
    std::memcpy(&length, header + 8, 4);
    // A replaced state of another length would not fit the record: it keeps its content.
    if (int64_t{length} - 8 != swap.GetSize()) return kSuccess;
    if (stream->Seek(start)) return kStreamError;
    return WriteAllBytes(stream, swap.GetBlock()->data, swap.GetSize());
}

// ---- stencils ----

int32_t CPGXUndoManager::StencilCount() {
    int32_t count = 0;
    Query(MsgTo::kRoot, kMsgStencilCount, this, &count);
    return std::max(count, 0);
}

CStencilHandle* CPGXUndoManager::FindStencil(int32_t id) {
    CStencilQuery query;
    query.key = id;
    Query(MsgTo::kRoot, kMsgStencilById, this, &query);
    return query.stencil;
}

void CPGXUndoManager::RemoveStencil(int32_t id) {
    if (CStencilHandle* stencil = FindStencil(id)) stencil->RemoveWithCompanion();
}

// A saved form at the stream (tag, u64 length, payload) read whole into bytes.
zResult CPGXUndoManager::ReadSavedStencil(zCStream* stream, CMemBlock& bytes) {
    const int64_t at = stream->Tell();
    uint32_t tag = 0;
    uint64_t length = 0;
    if (stream->ReadU32(&tag) || tag != kTagStencil || stream->ReadU64(&length)) return kStreamError;
    if (length > static_cast<uint64_t>(INT64_MAX - 12)) return kStreamError;
    if (stream->Seek(at)) return kStreamError;
    return ReadBounded(stream, static_cast<int64_t>(length) + 12, bytes);
}

zResult CPGXUndoManager::RestoreStencil(int32_t id, zCStream* stream, zCMemFile& swap) {
    // The stored form is read first, so that the stream is past it whether or not the
    // stencil is still there.
    CMemBlock stored;
    if (zResult result = ReadSavedStencil(stream, stored)) return result;
    CStencilHandle* stencil = FindStencil(id);
    if (!stencil) return kSuccess;
    if (zResult result = stencil->Save(&swap, 0)) return result;
    stencil->SetVisible(0, 0);
    Send(MsgTo::kRoot, kMsgRefreshStencil, this, stencil);
    zCMemFile view(&stored);
    // A stored form the stencil cannot take is reported once the stencil is shown again.
    const zResult loaded = stencil->Load(&view, static_cast<int64_t>(stored.count));
    if (stencil->GetShownOnce()) {
        stencil->SetVisible(1, 0);
    } else {
        stencil->SetShownOnce(1);
    }
    (void)stencil->Rebuild(0);  // the stencil shows its previous shape until the next rebuild
    if (!stencil->IsVisible()) {
        stencil->HideCompanion(1);
    } else {
        stencil->StartFadeOut();
    }
    Send(MsgTo::kRoot, kMsgRefreshStencil, this, stencil);
    return loaded;
}

zResult CPGXUndoManager::ReadStencilBack(zCStream* stream) {
    CMemBlock stored;
    if (zResult result = ReadSavedStencil(stream, stored)) return result;
    zCMemFile view(&stored);
    if (view.Seek(12)) return kStreamError;
    CStencilLoadRequest request;
    request.stream = &view;
    request.length = static_cast<int64_t>(stored.count) - 12;
    if (request.length <= 0) return kStreamError;
    return Send(MsgTo::kRoot, kMsgLoadStencil, this, &request);
}

zResult CPGXUndoManager::ApplyStencilSwap(uint8_t* header, zCStream* stream) {
    uint32_t count = 0;
    int32_t id = 0;
    if (stream->ReadU32(&count) || !ReadWord(stream, id)) return kStreamError;
    zCMemFile swap;
    const int64_t start = stream->Tell();
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, StencilCount()));
    if (id == -1) {
        for (int32_t i = 0; i < n; ++i) {
            int32_t each = 0;
            if (!ReadWord(stream, each)) return kStreamError;
            if (zResult result = swap.WriteI32(each)) return result;
            if (zResult result = RestoreStencil(each, stream, swap)) return result;
        }
    } else if (zResult result = RestoreStencil(id, stream, swap)) {
        return result;
    }
    return WriteBackSwap(header, stream, start, swap);
}

void CPGXUndoManager::NameStencilAt(int32_t index, int32_t id) {
    CStencilQuery query;
    query.key = index;
    Query(MsgTo::kRoot, kMsgStencilAt, this, &query);
    if (query.stencil) query.stencil->SetId(id);
}

zResult CPGXUndoManager::ApplyStencilsBack(zCStream* stream) {
    uint32_t count = 0;
    int32_t id = 0;
    if (stream->ReadU32(&count) || !ReadWord(stream, id)) return kStreamError;
    const int32_t before = StencilCount();
    if (id != -1) {
        if (zResult result = ReadStencilBack(stream)) return result;
        NameStencilAt(before, id);
        return kSuccess;
    }
    if (before != 0) return kSuccess;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t each = 0;
        if (!ReadWord(stream, each)) return kStreamError;
        if (zResult result = ReadStencilBack(stream)) return result;
        NameStencilAt(static_cast<int32_t>(i), each);
    }
    return kSuccess;
}

zResult CPGXUndoManager::ApplyStencilsAway(zCStream* stream) {
    uint32_t count = 0;
    int32_t id = 0;
    if (stream->ReadU32(&count) || !ReadWord(stream, id)) return kStreamError;
    if (id != -1) {
        RemoveStencil(id);
        return kSuccess;
    }
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, StencilCount()));
    for (int32_t i = 0; i < n; ++i) {
        int32_t each = 0;
        CMemBlock skipped;
        if (!ReadWord(stream, each)) return kStreamError;
        if (zResult result = ReadSavedStencil(stream, skipped)) return result;
        RemoveStencil(each);
    }
    return kSuccess;
}
