// Applying one record of the history: undo walks back over the record before the
// position, redo forward over the one after it.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/stencil/CStencilHandle.h"
#include "app/core/undo/CPGXUndoManager.h"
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
    if (!canvas) return kSuccess;
    FlushPending();
    CLayerManager& manager = canvas->layerManager;
    if ((backwards ? !CanUndo() : !CanRedo()) || manager.CountAll() == 0) return kSuccess;
    if (manager.currentIndex >= manager.CountAll()) manager.currentIndex = 0;
    Send(MsgTo::kBackbone, kMsgNotify1064, this, 0);
    CProjectInfo* project = nullptr;
    Query(MsgTo::kBackbone, kMsgNotify0005, this, &project);

    uint8_t* header = nullptr;
    zCStream* stream = nullptr;
    if (zResult result = ReadStep(header, stream, backwards)) return result;
    if (!header || !stream) return kHandledResult;
    int32_t words[3];
    std::memcpy(words, header, sizeof words);

    zResult result = kSuccess;
    switch (words[0]) {
        case kUndoCells: result = ApplyCells(header, backwards); break;
        case kUndoCanvasResized:
            result = backwards ? ApplyResizeBack(stream, project) : ApplyResizeForward(stream, project);
            break;
        case kUndoLayerProperties: result = ApplyPropertySwap(header, stream); break;
        case kUndoStencils: result = ApplyStencilSwap(header, stream); break;
        case kUndoStencilsWithImages: result = backwards ? ApplyStencilsBack(stream) : ApplyStencilsAway(stream); break;
        default:
            if (words[0] >= kUndoLayerAdded && words[0] <= kUndoStencilFromLayer)
                result = ApplyLayerRecord(words[0], words[1], stream, backwards);
            break;
    }
    if (!backwards) SeekCurrent();
    SendHistoryChanged();
    if (canvas->viewPort) canvas->viewPort->Present();
    return result;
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
    if (!layer || layer->cells.tiles.count == 0 || layer->GetWidth() != canvas->width ||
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
        if (progress) progress->Advance(1);
    }
    Send(MsgTo::kBackbone, kMsgPane1063, canvas, words[1]);
    if (progress) progress->Advance(1);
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
    for (const zCRect& r : JoinBlockRects(rects)) region.Add(r);
    fill = 0;
    // The record now holds the cells the layer had: written back, it serves the other way.
    if (file.Seek(position) || WriteAllBytes(&file, recordBuffer.data, size)) return kStreamError;
    if (!backwards) position = file.Tell();
    return kSuccess;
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

zResult CPGXUndoManager::ApplyLayerRecord(int32_t type, int32_t param, zCStream* stream, int32_t backwards) {
    CLayerManager& manager = canvas->layerManager;
    const int32_t count = manager.CountAll();
    const int32_t at = std::clamp(param, 0, count);
    zCProgress progress(100, zCString(), 0);
    CLayerIndexPair pair;
    auto readPair = [&] { return ReadWord(stream, pair.first) && ReadWord(stream, pair.second); };
    auto removeAndSelect = [&](int32_t index) {
        if (manager.CountAll() == 0) return;
        manager.RemoveLayerAt(index);
        SelectNearest();
        Refresh();
    };
    switch (type) {
        case kUndoLayerAdded:
            if (backwards) {
                removeAndSelect(param);
            } else {
                manager.currentIndex = std::clamp(param - 1, 0, count - 1);
                // A layer that cannot be made again leaves the list as it is; the refresh shows that.
                (void)manager.AddLayer(0, 0, kLayerKindPaint, param);
                Refresh();
            }
            return kSuccess;
        case kUndoLayerAddedWithContent:
            if (backwards) {
                removeAndSelect(param);
                return kSuccess;
            }
            if (manager.InsertLayer(at, kLayerKindPaint) == kSuccess && PeekLayerKind(stream) == kLayerKindPaint) {
                ReadLayerChunk(manager.GetLayer(at), stream, &progress);
            }
            Refresh();
            return kSuccess;
        case kUndoLayerDeleted:
            if (!backwards) {
                removeAndSelect(param);
                return kSuccess;
            }
            if (zResult result = manager.InsertLayer(at, kLayerKindPaint)) return result;
            if (PeekLayerKind(stream) == kLayerKindPaint) ReadLayerChunk(manager.GetLayer(at), stream, &progress);
            Refresh();
            return kSuccess;
        case kUndoLayerMoved:
            if (!readPair()) return kStreamError;
            if (backwards) std::swap(pair.first, pair.second);
            manager.MoveLayer(pair, 0);
            return kSuccess;
        case kUndoLayersMerged: {
            if (!readPair()) return kStreamError;
            if (!backwards) {
                if (count) {
                    manager.MergeLayers(pair, 0);
                    Refresh();
                }
                return kSuccess;
            }
            if (zResult result = manager.InsertLayer(std::clamp(pair.first, 0, count), kLayerKindPaint)) return result;
            CLayerBase* first = manager.GetLayer(pair.first);
            CLayerBase* second = manager.GetLayer(pair.second);
            if (first && second) {
                if (ReadLayerChunk(second, stream, &progress) == kSuccess) ReadLayerChunk(first, stream, &progress);
                Refresh();
            }
            return kSuccess;
        }
        case kUndoLayerDuplicated:
            if (!readPair()) return kStreamError;
            if (backwards) {
                if (count) {
                    manager.RemoveLayerAt(pair.second);
                    Refresh();
                }
            } else {
                manager.DuplicateLayer(pair, 0);
            }
            return kSuccess;
        case kUndoFlatten: {
            if (!backwards) {
                if (count > 1) {
                    manager.Flatten(0);
                    Refresh();
                }
                return kSuccess;
            }
            int32_t layers = 0;
            if (!ReadWord(stream, layers)) return kStreamError;
            manager.RemoveLayerAt(0);
            for (int32_t i = 0; i < layers; ++i) {
                if (ReadLayerAt(i, stream, &progress)) break;
                progress.Advance(1);
            }
            manager.UpdateGroupStates();
            Refresh();
            return kSuccess;
        }
        case kUndoGroupMerged: {
            if (!backwards) {
                if (count) {
                    manager.MergeGroup(param, 0);
                    Refresh();
                }
                return kSuccess;
            }
            int32_t layers = 0;
            if (!readPair() || !ReadWord(stream, layers)) return kStreamError;
            manager.RemoveLayerAt(std::clamp(pair.second, 0, count - 1));
            for (int32_t i = pair.second; i <= pair.first && i - pair.second < layers; ++i) {
                if (ReadLayerAt(i, stream, &progress)) break;
            }
            manager.UpdateGroupStates();
            Refresh();
            return kSuccess;
        }
        case kUndoGroupTransformed:
        case kUndoAllLayersTransformed: {
            CLayerTransform transform;
            int32_t layers = 0;
            if (stream->ReadBytes(&transform, sizeof transform)) return kStreamError;
            const bool all = type == kUndoAllLayersTransformed;
            if (!all || backwards) {
                if (!ReadWord(stream, layers)) return kStreamError;
                layers = std::min(layers, count);
            }
            const zCPoint size(canvas->width, canvas->height);
            if (!backwards && all) {
                for (int32_t i = 0; i < count; ++i) {
                    CLayerBase* layer = manager.GetLayer(i);
                    // A layer that cannot be transformed again keeps its cells; the others still are.
                    if (layer->GetKind() == kLayerKindPaint)
                        (void)static_cast<CLayer*>(layer)->TransformCells(transform, size);
                    progress.SetStep(i + 1, count);
                }
                Refresh();
                return kSuccess;
            }
            for (int32_t k = 0; k < layers; ++k) {
                CLayerBase* layer = manager.GetLayer(all ? k : param - k);
                if (!layer) break;
                if (backwards) {
                    if (ReadLayerChunk(layer, stream, &progress)) break;
                } else if (layer->GetKind() == kLayerKindPaint) {
                    // As above: a layer that cannot be transformed again keeps its cells.
                    (void)static_cast<CLayer*>(layer)->TransformCells(transform, size);
                }
            }
            Refresh();
            return kSuccess;
        }
        case kUndoGroupAdded: {
            if (backwards) {
                if (count) {
                    manager.RemoveGroupAt(param);
                    SelectNearest();
                    Refresh();
                }
                return kSuccess;
            }
            if (!readPair()) return kStreamError;
            // The parameter is where the start marker was added, above its end marker:
            // both go back where they were, as the undo's RemoveGroupAt takes them.
            manager.currentIndex = std::clamp(param - 1, 0, count - 1);
            // As for a layer: markers that cannot be made again leave the list as it is.
            (void)manager.AddLayer(0, 0, kLayerKindGroupEnd, param - 1);
            (void)manager.AddLayer(
                0, 0, pair.second == kLayerKindGroupClosed ? kLayerKindGroupClosed : kLayerKindGroupOpen, param);
            Refresh();
            return kSuccess;
        }
        case kUndoGroupDeleted: {
            if (!backwards) {
                if (count) {
                    manager.RemoveGroupAt(param);
                    Refresh();
                }
                return kSuccess;
            }
            int32_t layers = 0;
            if (!readPair() || !ReadWord(stream, layers)) return kStreamError;
            for (int32_t i = 0; i < layers; ++i) {
                if (ReadLayerAt(pair.first, stream, &progress)) break;
            }
            manager.UpdateGroupStates();
            SelectNearest();
            Refresh();
            return kSuccess;
        }
        case kUndoStencilAdded: {
            int32_t stencils = 0, id = 0;
            if (!ReadWord(stream, stencils) || !ReadWord(stream, id)) return kStreamError;
            if (backwards) {
                RemoveStencil(id);
                return kSuccess;
            }
            const int32_t before = StencilCount();
            if (zResult result = ReadStencilBack(stream)) return result;
            CStencilQuery query;
            query.key = before;
            Query(MsgTo::kRoot, kMsgNotify1084, this, &query);
            if (query.stencil) query.stencil->SetId(id);
            return kSuccess;
        }
        case kUndoStencilFromLayer: {
            int32_t id = 0;
            if (!ReadWord(stream, id)) return kStreamError;
            if (backwards) {
                RemoveStencil(id);
                return kSuccess;
            }
            CStencilFromLayerRequest request;
            request.layerIndex = param;
            Send(MsgTo::kBackbone, kMsgPane107E, this, &request);
            if (request.result) request.result->SetId(id);
            return kSuccess;
        }
        default: return kSuccess;
    }
}

zResult CPGXUndoManager::ApplyResizeForward(zCStream* stream, CProjectInfo* project) {
    uint32_t oldSize[2] = {0, 0};
    CLayerResize request;
    if (stream->ReadBytes(oldSize, sizeof oldSize) || stream->ReadBytes(&request, sizeof request)) return kStreamError;
    if (canvas->layerManager.CountAll() == 0) return kSuccess;
    if (!SizeAllowed(request.width, request.height)) return kStreamError;
    if (project) {
        project->width = request.width;
        project->height = request.height;
    }
    zResult result = canvas->Resize(request, 0);
    ResizeBlockMaps(request.width, request.height);
    Send(MsgTo::kRoot, kMsgDocumentSetup, this, project);
    Send(MsgTo::kRoot, kMsgNotify1086, this, nullptr);
    return result;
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
    if (canvas->SetSize(width, height) == kSuccess) {
        CLayerResize back;
        back.width = width;
        back.height = height;
        for (int32_t i = 0; i < layers; ++i) {
            CLayerBase* layer = manager.GetLayer(i);
            if (layer->Resize(back) == kSuccess && ReadLayerChunk(layer, stream, &progress)) break;
        }
    }
    if (project) {
        project->width = width;
        project->height = height;
    }
    ResizeBlockMaps(width, height);
    Send(MsgTo::kRoot, kMsgDocumentSetup, this, project);
    Refresh();
    // The size is restored whatever the scratch layer gives; the stencils below come back too.
    (void)manager.PrepareScratchLayer(width, height);
    uint32_t stencils = 0;
    if (stream->ReadU32(&stencils)) return kSuccess;
    const int32_t n = std::min<int64_t>(stencils, StencilCount());
    for (int32_t i = 0; i < n; ++i) {
        int32_t id = 0;
        if (!ReadWord(stream, id)) break;
        zCMemFile swap;
        swap.WriteI32(id);
        if (RestoreStencil(id, stream, swap)) break;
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
    if (static_cast<int32_t>(index) == -1) {
        for (int32_t i = 0; i < n; ++i) {
            if (swapLayer(manager.GetLayer(i))) break;
        }
    } else if (n > 0) {
        swapLayer(manager.GetLayer(std::min(static_cast<int64_t>(index), int64_t{n - 1})));
    }
    WriteBackSwap(header, stream, start, swap);
    manager.UpdateGroupStates();
    Refresh();
    return kSuccess;
}

void CPGXUndoManager::WriteBackSwap(const uint8_t* header, zCStream* stream, int64_t start, zCMemFile& swap) {
    uint32_t length = 0;
    std::memcpy(&length, header + 8, 4);
    // A replaced state of another length would not fit the record: it keeps its content.
    if (int64_t{length} - 8 != swap.GetSize()) return;
    if (stream->Seek(start)) return;
    WriteAllBytes(stream, swap.GetBlock()->data, swap.GetSize());
}

// ---- stencils ----

int32_t CPGXUndoManager::StencilCount() {
    int32_t count = 0;
    Query(MsgTo::kRoot, kMsgNotify1083, this, &count);
    return std::max(count, 0);
}

CStencilHandle* CPGXUndoManager::FindStencil(int32_t id) {
    CStencilQuery query;
    query.key = id;
    Query(MsgTo::kRoot, kMsgNotify1085, this, &query);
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
    Send(MsgTo::kRoot, kMsgNotify1086, this, stencil);
    zCMemFile view(&stored);
    stencil->Load(&view, static_cast<int64_t>(stored.count));
    if (stencil->GetShownOnce()) {
        stencil->SetVisible(1, 0);
    } else {
        stencil->SetShownOnce(1);
    }
    stencil->Rebuild(0);
    if (!stencil->IsVisible()) {
        stencil->HideCompanion(1);
    } else {
        stencil->StartFadeOut();
    }
    Send(MsgTo::kRoot, kMsgNotify1086, this, stencil);
    return kSuccess;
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
    return Send(MsgTo::kRoot, kMsgNotify1088, this, &request);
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
            if (!ReadWord(stream, each)) break;
            swap.WriteI32(each);
            if (RestoreStencil(each, stream, swap)) break;
        }
    } else {
        RestoreStencil(id, stream, swap);
    }
    WriteBackSwap(header, stream, start, swap);
    return kSuccess;
}

zResult CPGXUndoManager::ApplyStencilsBack(zCStream* stream) {
    uint32_t count = 0;
    int32_t id = 0;
    if (stream->ReadU32(&count) || !ReadWord(stream, id)) return kStreamError;
    const int32_t before = StencilCount();
    if (id != -1) {
        if (zResult result = ReadStencilBack(stream)) return result;
        CStencilQuery query;
        query.key = before;
        Query(MsgTo::kRoot, kMsgNotify1084, this, &query);
        if (query.stencil) query.stencil->SetId(id);
        return kSuccess;
    }
    if (before != 0) return kSuccess;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t each = 0;
        if (!ReadWord(stream, each) || ReadStencilBack(stream)) break;
        CStencilQuery query;
        query.key = static_cast<int32_t>(i);
        Query(MsgTo::kRoot, kMsgNotify1084, this, &query);
        if (query.stencil) query.stencil->SetId(each);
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
        if (!ReadWord(stream, each) || ReadSavedStencil(stream, skipped)) break;
        RemoveStencil(each);
    }
    return kSuccess;
}
