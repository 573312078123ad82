#include "app/paint/layer/CLayerManager.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/paint/paper/CCanvasInfo.h"
#include "framework/FileIO/zCFRelative.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/stream/zCFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/CPixel.h"

namespace {

const char16_t kNameBlanks[] = u"\t \n\r";

// A grain load whose failure its caller answers (with the next grain tried, its own code,
// or no size) tells nothing of its own: the framework's reports are held meanwhile.
template <class Load>
auto Quietly(Load load) {
    const zCHeldReports held;
    return load();
}

zCString TrimmedName(const zCString& name) { return name.Trimmed(zCString(kNameBlanks)); }

// Equal ignoring case; an empty name equals nothing.
bool SameName(const zCString& a, const zCString& b) {
    return a.Length() > 0 && a.Length() == b.Length() && a.CompareNoCase(b) == 0;
}

// Digits with an optional leading '-', within 32 bits.
bool ParseDecimal(const zCString& word, int64_t& value) {
    int32_t i = 0;
    bool negative = false;
    if (word.Length() > 0 && word[0] == u'-') {
        negative = true;
        i = 1;
    }
    if (i >= word.Length() || word.Length() - i > 10) return false;
    int64_t v = 0;
    for (; i < word.Length(); ++i) {
        if (word[i] < u'0' || word[i] > u'9') return false;
        v = v * 10 + (word[i] - u'0');
    }
    v = negative ? -v : v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = v;
    return true;
}

// An 8-bit image read from the file at a relative path (base 0), or null.
CImage8* LoadRelativeImage8(const zCString& relativePath) {
    const zCFRelative relative(relativePath, 0);
    if (!relative.Exists()) return nullptr;
    zCFile file;
    if (file.Open(relative, zCFile::kReadOnly) != kSuccess) return nullptr;
    CImage8* image = new CImage8();
    if (!image) return nullptr;
    if (LoadImage8FromStream(&file, image) != kSuccess || !image->pixels) {
        delete image;
        return nullptr;
    }
    return image;
}

}  // namespace

CLayerManager::~CLayerManager() {
    DeleteAllLayers();
    delete scratchLayer;
    scratchLayer = nullptr;
    images.DeleteAll();
}

int32_t CLayerManager::Clamp(int32_t index) const {
    if (index > layers.size - 1) index = layers.size - 1;
    return index < 0 ? 0 : index;
}

int32_t CLayerManager::CanvasWidth() const { return canvas ? canvas->GetWidth() : 0; }
int32_t CLayerManager::CanvasHeight() const { return canvas ? canvas->GetHeight() : 0; }

int32_t CLayerManager::FindGroupEndBelow(int32_t start) const {
    for (int32_t i = start - 1; i >= 0; --i) {
        const CLayerBase* layer = layers.data[i];
        if (layer && layer->GetKind() == kLayerKindGroupEnd && layer->GetGroupStart() == start) return i;
    }
    return -1;
}

void CLayerManager::DeleteEntry(int32_t index) {
    delete layers.data[index];
    layers.RemoveAt(index, 1);
}

void CLayerManager::DeleteAllLayers() {
    for (int32_t i = 0; i < layers.size; ++i) delete layers.data[i];
    layers.RemoveAll();
}

void CLayerManager::Refresh(int32_t listChanged) { Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, listChanged); }

CLayerBase* CLayerManager::GetLayer(int32_t index) const {
    return index >= 0 && index < layers.size ? layers.data[index] : nullptr;
}

// ---- the list ----

zResult CLayerManager::InsertLayer(int32_t index, int32_t kind) {
    CLayerBase* layer = kind == kLayerKindPaint ? new CLayer() : new CLayerBase();
    if (!layer) return kOutOfMemory;
    if (zResult result = layer->SetSize(CanvasWidth(), CanvasHeight())) {
        delete layer;
        return result;
    }
    if (kind == kLayerKindGroupEnd) layer->SetName(zCString(u"</Layer group>"));
    if (kind == kLayerKindGroupOpen || kind == kLayerKindGroupClosed) layer->SetBlendMode(26);
    const zResult inserted = index >= layers.size ? layers.Add(layer) : layers.InsertAt(index, layer);
    if (inserted != kSuccess) {
        delete layer;
        return kOutOfMemory;
    }
    layer->SetKind(kind);
    if (readBatches == 0) UpdateGroupStates();
    return kSuccess;
}

zResult CLayerManager::AddLayer(int32_t select, int32_t recordUndo, int32_t kind, int32_t index) {
    if (index < 0) index = 0;
    if (index > layers.size) index = layers.size;
    if (zResult result = InsertLayer(index, kind)) return result;
    CLayerBase* added = layers.data[index];

    if (kind == kLayerKindPaint) {
        CLayer* layer = static_cast<CLayer*>(added);
        layer->SetName(zCString(u""));
        CLayer* below = nullptr;
        for (int32_t i = index - 1; i >= 0 && !below; --i) {
            if (layers.data[i] && layers.data[i]->GetKind() == kLayerKindPaint) below = static_cast<CLayer*>(layers.data[i]);
        }
        if (below && below->GetGrainImage()) {
            // The layer below holds the image already, so sharing it cannot fail.
            (void)layer->SetGrainImage(below->GetGrainImage());
            layer->SetPaperColour(below->GetPaperColour());
            layer->SetPaperGloss(below->GetPaperGloss());
            layer->SetPaperSheen(below->GetPaperSheen());
            layer->SetGrainDepth(below->GetGrainDepth());
            layer->SetGrainScale(below->GetGrainScale());
            layer->SetPaperExtra(below->GetPaperExtra());
            layer->SetPaperFlag(below->GetPaperFlag());
            layer->SetPaperAmount(below->GetPaperAmount());
        }
        // Only the first layer of a painting shows its paper. The new layer's preview
        // is made and drawn when it is first shown, so that layers nobody looks at (a
        // file of many being read) cost none.
        if (layers.size > 1) layer->SetPaperAmount(0.0f);
        // It writes the grain it shares as its own.
        if (zResult result = AdmitPlacedLayer(index)) return result;
    } else if (kind == kLayerKindGroupOpen || kind == kLayerKindGroupClosed) {
        const zCString base = PresetStringField(kGroupBaseNameStringId);
        added->SetName(readBatches == 0 ? MakeUniqueLayerName(base, 0) : TrimmedName(base));
    }

    if (recordUndo) {
        // an edit is not refused for want of its undo step
        if (CPaintUndo* undo = GetPaintUndo()) (void)undo->RecordLayerAdded(index, kind);
    }
    if (select) currentIndex = index;
    return kSuccess;
}

void CLayerManager::RemoveLayerAt(int32_t index) {
    if (layers.size == 0) return;
    index = Clamp(index);
    if (IsGroupStart(layers.data[index])) {
        RemoveGroupAt(index);
        return;
    }
    DeleteEntry(index);
    if (index <= currentIndex) currentIndex = currentIndex - 1 < 0 ? 0 : currentIndex - 1;
    currentIndex = Clamp(currentIndex);
    if (layers.size > 0) UpdateGroupStates();
}

void CLayerManager::RemoveGroupAt(int32_t index) {
    if (layers.size == 0) return;
    const int32_t start = Clamp(index);
    if (!IsGroupStart(layers.data[start])) return;

    // Deleting from the top down leaves the indices below the deleted entry unchanged.
    for (int32_t i = start; i >= 0; --i) {
        const CLayerBase* layer = layers.data[i];
        const bool end = layer && layer->GetKind() == kLayerKindGroupEnd && layer->GetGroupStart() == start;
        DeleteEntry(i);
        if (i <= currentIndex) --currentIndex;
        if (end) break;
    }
    // A start without its end marker takes every entry below it.
    if (layers.size == 0) {
        currentIndex = 0;
        return;
    }

    currentIndex = Clamp(currentIndex);
    int32_t found = -1;
    for (int32_t i = currentIndex; i >= 0; --i) {
        if (layers.data[i] && layers.data[i]->GetKind() == kLayerKindPaint) found = i;
    }
    if (found < 0) {
        for (int32_t i = currentIndex + 1; i < layers.size; ++i) {
            if (layers.data[i] && layers.data[i]->GetKind() == kLayerKindPaint) found = i;
        }
    }
    currentIndex = found < 0 ? 0 : found;
    if (layers.size > 0) UpdateGroupStates();
}

zResult CLayerManager::DeleteLayer(int32_t index) {
    if (!HasOtherPaintLayer(index)) return kBadParameter;
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    index = Clamp(index);
    CLayerBase* layer = GetLayer(index);
    if (!layer) return kSuccess;

    zCProgress progress(100, zCString(u""), 1);
    CPaintUndo* undo = GetPaintUndo();
    if (layer->GetKind() == kLayerKindPaint) {
        // an edit is not refused for want of its undo step
        if (undo) (void)undo->RecordLayerDeleted(index, layer, &progress);
        RemoveLayerAt(index);
    } else if (IsGroupStart(layer)) {
        int32_t end = index;
        for (int32_t i = 0; i < index; ++i) {
            const CLayerBase* l = layers.data[i];
            if (l && l->GetKind() == kLayerKindGroupEnd && l->GetGroupStart() == index) {
                end = i;
                break;
            }
        }
        // an edit is not refused for want of its undo step
        if (undo) (void)undo->RecordGroupDeleted(index, end, layers, &progress);
        RemoveGroupAt(index);
    }
    Refresh(1);
    return kSuccess;
}

void CLayerManager::SelectLayer(int32_t index) {
    if (index == currentIndex) return;
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    currentIndex = index < layers.size - 1 ? index : layers.size - 1;
    if (currentIndex <= 0) currentIndex = 0;
    CLayerBase* layer = GetLayer(currentIndex);
    if (layer && layer->GetKind() == kLayerKindPaint) {
        static_cast<CLayer*>(layer)->ExtendContentRect(zCRect(0, 0, layer->GetWidth(), layer->GetHeight()));
    }
    Send(MsgTo::kRoot, kMsgCurrentLayerChanged, this, currentIndex);
}

CLayerBase* CLayerManager::GetNearestPaintLayer(int32_t index) {
    if (layers.size == 0) return nullptr;
    index = Clamp(index);
    if (layers.data[index] && layers.data[index]->GetKind() == kLayerKindPaint) return layers.data[index];
    int32_t found = -1;
    for (int32_t i = index - 1; i >= 0 && found < 0; --i) {
        if (layers.data[i] && layers.data[i]->GetKind() == kLayerKindPaint) found = i;
    }
    for (int32_t i = index + 1; i < layers.size && found < 0; ++i) {
        if (layers.data[i] && layers.data[i]->GetKind() == kLayerKindPaint) found = i;
    }
    if (found < 0) return nullptr;
    CLayerBase* layer = layers.data[found];
    // The selection goes round the whole message chain so that every listener hears it.
    int32_t selected = found;
    Send(MsgTo::kBackbone, kMsgSelectLayer, this, &selected);
    return layer;
}

int32_t CLayerManager::HasOtherPaintLayer(int32_t index) {
    if (layers.size == 0) return 0;
    index = Clamp(index);
    const CLayerBase* layer = layers.data[index];
    if (!layer) return 0;
    auto isPaint = [this](int32_t i) { return layers.data[i] && layers.data[i]->GetKind() == kLayerKindPaint; };
    if (layer->GetKind() == kLayerKindPaint) {
        for (int32_t i = 0; i < layers.size; ++i) {
            if (i != index && isPaint(i)) return 1;
        }
        return 0;
    }
    if (IsGroupStart(layer)) {
        for (int32_t i = index + 1; i < layers.size; ++i) {
            if (isPaint(i)) return 1;
        }
        const int32_t end = FindGroupEndBelow(index);
        for (int32_t i = end - 1; i >= 0; --i) {
            if (isPaint(i)) return 1;
        }
    }
    return 0;
}

void CLayerManager::CountLayers(CLayerCountQuery& query) {
    query.count = 0;
    int32_t group = -1;
    int32_t from = layers.size - 1;
    if (query.group != -1) {
        if (layers.size == 0) return;
        group = Clamp(query.group);
        if (!IsGroupStart(layers.data[group])) return;
        from = group - 1;
    }
    for (int32_t i = from; i >= 0; --i) {
        const CLayerBase* layer = layers.data[i];
        if (!layer) continue;
        if (layer->GetKind() == kLayerKindGroupEnd && layer->GetGroupStart() == group) break;
        if (query.directOnly && layer->GetGroupStart() != group) continue;
        if (query.paintOnly && layer->GetKind() != kLayerKindPaint) continue;
        ++query.count;
    }
}

void CLayerManager::UpdateGroupStates() {
    CLayerGroupState state;
    state.depth = 0;
    state.groupStart = -1;
    state.effectiveOpacity = 1.0f;
    state.listed = 1;
    state.effectiveVisibility = 1;
    zCArray<CLayerGroupState> stack;

    for (int32_t i = layers.size - 1; i >= 0; --i) {
        CLayerBase* layer = layers.data[i];
        if (!layer) continue;
        CLayerGroupState own = state;
        own.effectiveOpacity = state.effectiveOpacity * layer->GetOpacity();
        own.effectiveVisibility = layer->GetVisible() ? state.effectiveVisibility : 0;
        layer->SetGroupState(own);

        if (layer->GetKind() == kLayerKindGroupEnd) {
            if (stack.size > 0) {
                state = stack.data[stack.size - 1];
                stack.RemoveAt(stack.size - 1, 1);
            } else {
                state = CLayerGroupState{0, 0, 0, 0, 0.0f, 0, 0};
            }
            // An end marker is listed like its group's start marker.
            own.listed = state.listed;
            layer->SetGroupState(own);
        } else if (IsGroupStart(layer)) {
            (void)stack.Add(state);  // no memory: the entry is left out
            state.effectiveOpacity = own.effectiveOpacity;
            state.effectiveVisibility = own.effectiveVisibility;
            state.depth += 1;
            state.groupStart = i;
            if (layer->GetKind() == kLayerKindGroupClosed) state.listed = 0;
        }
    }
    GetNearestPaintLayer(currentIndex);
}

zCString CLayerManager::MakeUniqueLayerName(const zCString& base, int32_t copyMode) {
    zCString name = TrimmedName(base);
    if (name.Length() == 0) return name;
    int64_t counter = 0;

    if (copyMode) {
        const zCString word = PresetStringField(kCopyWordStringId);
        zCArray<zCString> pieces;
        name.Split(pieces, u' ');
        zCArray<zCString> words;
        for (int32_t i = 0; i < pieces.size; ++i) {
            if (pieces.data[i].Length() > 0) (void)words.Add(pieces.data[i]);  // no memory: the entry is left out
        }
        auto appendWord = [&]() {
            name += u" ";
            name += word;
            counter = 0;
        };
        if (words.size <= 1) {
            if (!SameUnits(name, word)) appendWord();
        } else {
            const zCString& last = words.data[words.size - 1];
            const zCString& secondLast = words.data[words.size - 2];
            int64_t k = 0;
            if (SameName(last, word)) {
                counter = 1;
            } else if (SameName(secondLast, word) && ParseDecimal(last, k)) {
                const int32_t cut = name.FindLast(last);
                name = name.Left(cut).TrimmedRight(zCString(kNameBlanks));
                counter = k + 1;
            } else {
                appendWord();
            }
        }
    }

    zCString candidate = name;
    if (counter != 0) {
        candidate += u" ";
        candidate += zCString(static_cast<int32_t>(counter));
    }
    ++counter;
    for (bool clash = true; clash;) {
        clash = false;
        for (int32_t i = 0; i < layers.size && !clash; ++i) {
            if (layers.data[i] && SameName(TrimmedName(layers.data[i]->GetName()), candidate)) clash = true;
        }
        if (clash) {
            candidate = name;
            candidate += u" ";
            candidate += zCString(static_cast<int32_t>(counter));
            ++counter;
        }
    }
    return candidate;
}

// ---- document ----

zResult CLayerManager::PrepareScratchLayer(int32_t width, int32_t height) {
    if (scratchLayer && scratchLayer->GetWidth() == width && scratchLayer->GetHeight() == height) {
        scratchLayer->GetCells()->ClearTiles();
        return kSuccess;
    }
    delete scratchLayer;
    scratchLayer = new CLayer();
    if (!scratchLayer) return kOutOfMemory;
    return scratchLayer->SetSize(width, height);
}

zResult CLayerManager::SetSizeAll(const CLayerResize& size) {
    // Every paint layer's cells are resized aside and put in place only once all are
    // made, so that a resize cut short leaves every layer as it was.
    std::vector<CPaintCellMap> resized(static_cast<size_t>(layers.size));
    std::vector<char> moves(static_cast<size_t>(layers.size), 0);
    for (int32_t i = 0; i < layers.size; ++i) {
        if (!IsPaintLayer(layers.data[i])) continue;
        CPaintCellMap* cells = static_cast<CLayer*>(layers.data[i])->GetCells();
        // A map of that size already stays as it is.
        if (cells->sized && cells->Width() == size.width && cells->Height() == size.height) continue;
        if (zResult result = cells->ResizeInto(resized[static_cast<size_t>(i)], size)) return result;
        moves[static_cast<size_t>(i)] = 1;
    }
    const int32_t oldWidth = scratchLayer ? scratchLayer->GetWidth() : 0;
    const int32_t oldHeight = scratchLayer ? scratchLayer->GetHeight() : 0;
    if (zResult result = PrepareScratchLayer(size.width, size.height)) {
        (void)PrepareScratchLayer(oldWidth, oldHeight);  // strokes need one; without memory none is made
        return result;
    }
    // The markers keep only a row buffer of the width.
    for (int32_t i = 0; i < layers.size; ++i) {
        CLayerBase* layer = layers.data[i];
        if (!layer || IsPaintLayer(layer)) continue;
        const int32_t width = layer->GetWidth(), height = layer->GetHeight();
        if (zResult result = layer->Resize(size)) {
            // A buffer that cannot be made again only leaves a marker without one.
            for (int32_t k = 0; k <= i; ++k)
                if (layers.data[k] && !IsPaintLayer(layers.data[k])) (void)layers.data[k]->SetSize(width, height);
            (void)PrepareScratchLayer(oldWidth, oldHeight);  // strokes need one; without memory none is made
            return result;
        }
    }
    for (int32_t i = 0; i < layers.size; ++i)
        if (moves[static_cast<size_t>(i)]) static_cast<CLayer*>(layers.data[i])->GetCells()->TakeTilesFrom(resized[static_cast<size_t>(i)]);
    return kSuccess;
}

zResult CLayerManager::ResetForDocument(int32_t width, int32_t height, const CCanvasInfo* preset) {
    // Layers let go of their grain images before the registry deletes what it owns.
    DeleteAllLayers();
    images.DeleteAll();
    currentIndex = 0;
    CLayer* layer = new CLayer();
    if (!layer) return kOutOfMemory;
    if (layers.Add(layer) != kSuccess) {
        delete layer;
        return kOutOfMemory;
    }
    if (zResult result = layer->SetSize(width, height)) return result;
    layer->SetName(zCString(u""));
    layer->SetKind(kLayerKindPaint);

    delete scratchLayer;
    scratchLayer = nullptr;
    if (zResult result = PrepareScratchLayer(width, height)) return result;

    const CCanvasInfo defaults;
    const CCanvasInfo& paper = preset ? *preset : defaults;
    layer->SetPaperColour(CPixel(paper.paperColour));
    layer->SetPaperGloss(paper.paperGloss);
    layer->SetPaperSheen(paper.paperSheen);
    layer->SetGrainDepth(paper.grainDepth);
    layer->SetGrainScale(paper.grainScale);
    layer->SetPaperExtra(paper.paperExtra);
    layer->SetPaperAmount(static_cast<float>(paper.paperAmount) / 255.0f);
    layer->SetGrainName(paper.grainName);

    CImage8* grain = nullptr;
    if (paper.grainName.Length() > 0) {
        // A grain larger than the painting's layers take would be dropped when the
        // painting is opened again: the painting gets the default one instead.
        bool tooLarge = false;
        grain = Quietly([&] { return paper.CreateGrainImage8(zCPoint(width, height), &tooLarge); });
        if (tooLarge) ReportGrainTooLarge();
        if (!grain && !tooLarge) {
            zCString path(u"Canvases:");
            path += paper.grainName;
            grain = Quietly([&] { return LoadRelativeImage8(path); });
        }
    }
    if (!grain) {
        // A painting set up without its grain would differ from the same painting set up
        // with memory to spare: a grain the resources hold but that cannot be loaded now
        // fails the set-up. Without resources, or without the grain in them, the paper
        // stays plain.
        auto* fallback = new CImage8;
        if (!fallback) return kOutOfMemory;
        const zResult loaded = Quietly([&] { return fallback->GetFromRes(kDefaultGrainImageId, nullptr, nullptr); });
        if (loaded == kSuccess) {
            grain = fallback;
        } else {
            delete fallback;
            zCResourceDirectory* resources = gApplication ? gApplication->GetSystemResourceDirectory() : nullptr;
            if (resources && resources->FindOffsetById(kDefaultGrainImageId) >= 0) return loaded;
        }
    }
    if (grain) {
        // A preview canvas's grain stays its own: the main document must not register it.
        // The registry's hold, taken while the layer takes the image, is kept.
        const bool proxyCanvas = canvas && canvas->IsProxy();
        const int32_t held = grain->held;
        if (proxyCanvas) grain->held = 1;
        const zResult taken = layer->SetGrainImage(grain);
        if (proxyCanvas) grain->held = held;
        if (taken != kSuccess && grain->held == 0) delete grain;
    }
    // A preview that cannot be drawn only leaves the thumbnail stale.
    (void)layer->UpdatePreview(layer->GetSize());
    return kSuccess;
}

zCPoint CLayerManager::DefaultGrainSize() {
    // A grain that cannot be had measures nothing; the weighing goes on without it.
    std::unique_ptr<CImage8> grain(Quietly([] { return CImage8::CreateFromRes(kDefaultGrainImageId, nullptr, nullptr); }));
    return grain && grain->valid ? zCPoint(grain->width, grain->height) : zCPoint(0, 0);
}

CImage8* CLayerManager::CreateLayerAlphaMask(int32_t index, int32_t margin, zCPoint& originOut) {
    CLayerBase* layer = GetLayer(index);
    if (!layer || layer->GetKind() != kLayerKindPaint) return nullptr;
    return static_cast<CLayer*>(layer)->MakeAlphaMask(margin, originOut);
}

void CLayerManager::RecordSettingsUndo(int32_t index) {
    if (layers.size == 0) return;
    // an edit is not refused for want of its undo step
    if (CPaintUndo* undo = GetPaintUndo()) (void)undo->RecordLayerSettings(index < layers.size - 1 ? index : layers.size - 1, layers);
}

zResult CLayerManager::SetPreviewSizeAll(const zCPoint& size) {
    gLayerPreviewSize = size;
    for (int32_t i = 0; i < layers.size; ++i) {
        CLayerBase* layer = layers.data[i];
        if (!layer || layer->GetKind() != kLayerKindPaint) continue;
        if (zResult result = layer->SetPreviewSize(size.x, size.y)) return result;
        if (zResult result = static_cast<CLayer*>(layer)->UpdatePreview(layer->GetSize())) return result;
    }
    gLayersChanged = 0;
    return kSuccess;
}

// ---- grain image registry ----

zResult CLayerManager::RegisterGrainImage(CImage8* image) {
    if (!image) return kBadParameter;
    if (images.IndexOf(image) >= 0) return kSuccess;
    return images.Add(image);
}

int32_t CLayerManager::IsKnownImage(const CImage8* image) const {
    if (!image) return 0;
    if (images.IndexOf(image) >= 0) return 1;
    if (gApplication) {
        if (CResourcePool* pool = gApplication->GetResourcePool(1)) return pool->IndexOf(image) >= 0 ? 1 : 0;
    }
    return 0;
}

int32_t GroupNestingDepth(const int8_t* kinds, int32_t count) {
    int32_t depth = 0;
    int32_t deepest = 0;
    for (int32_t i = count - 1; i >= 0; --i) {
        const int32_t kind = kinds[i];
        if (kind == kLayerKindGroupOpen || kind == kLayerKindGroupClosed) {
            deepest = std::max(deepest, ++depth);
        } else if (kind == kLayerKindGroupEnd && depth > 0) {
            --depth;
        }
    }
    return deepest;
}
