// The layer manager's operations on the list as a whole: duplicate, move, merge two
// layers, merge a group, flatten; and the refusal of a change that would nest groups
// deeper than a painting file may bring back.

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "app/paint/layer/CLayerManager.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/zError.h"
#include "framework/imaging/image/CImage8.h"

namespace {

const char16_t kNameBlanks[] = u"\t \n\r";

// Read in place: a name is never taken for blank for want of memory.
bool HasName(const CLayerBase* layer) {
    const zCString& name = layer->GetName();
    for (int32_t i = 0; i < name.Length(); ++i)
        if (std::u16string_view(kNameBlanks).find(name[i]) == std::u16string_view::npos) return true;
    return false;
}

// A merge that failed, or could not record its step, left the layers as they were: the
// step it recorded goes, so that undo does not take back a merge that never happened,
// and the alert says so; `recorded` false when it failed before recording any. A redo
// answers its failure to whoever asked for it, who tells it.
void RefuseMerge(zResult code, int32_t recordUndo, bool recorded = true) {
    if (!recordUndo) return;
    if (CPaintUndo* undo = recorded ? GetPaintUndo() : nullptr) undo->WithdrawLastStep();
    ReportError(code, PresetStringField(kMergeFailedStringId).ToSystemCString());
}

// A copy that could not be made whole, or could not record its step, leaves the layers
// as they were: its step goes and the alert says so. A redo answers its failure to
// whoever asked for it.
zResult RefuseDuplicate(zResult code, int32_t recordUndo, CPaintUndo* undo) {
    if (!recordUndo) return code;
    if (undo) undo->WithdrawLastStep();
    ReportError(code, PresetStringField(kDuplicateFailedStringId).ToSystemCString());
    return kHandledResult;
}

// Names a layer's copy: a name lost for want of memory would leave it unnamed.
zResult NameCopy(CLayerBase& copy, const CLayerBase& source, const zCString& name) {
    copy.SetName(name);
    return HasName(&source) && !HasName(&copy) ? kOutOfMemory : kSuccess;
}

// Where DuplicateLayer puts the copy of a group of n entries whose start marker is at
// `first` in a list of `count`: the index the copy's bottom goes in at; `second` becomes
// the index of the copy's top.
int32_t DuplicatePlace(int32_t first, int32_t& second, int32_t n, int32_t count) {
    const int32_t limit = count + n - 1;
    auto limitSecond = [&]() {
        if (second < 0) second = 0;
        if (second > limit) second = limit;
    };
    limitSecond();
    int32_t at = 0;
    if (second >= first) {
        at = second - n + 1 > first + 1 ? second - n + 1 : first + 1;
    } else {
        at = first - n + 1 < second ? first - n + 1 : second;
        if (at <= 0) at = 0;
    }
    second = at + n - 1;
    limitSecond();
    return at;
}

}  // namespace

bool CLayerManager::NestsTooDeep(uint32_t id, const CLayerIndexPair& pair) const {
    std::vector<int8_t> kinds(static_cast<size_t>(layers.size));
    for (int32_t i = 0; i < layers.size; ++i)
        kinds[static_cast<size_t>(i)] =
            static_cast<int8_t>(layers.data[i] ? layers.data[i]->GetKind() : kLayerKindPaint);
    const auto tooDeep = [&] {
        return GroupNestingDepth(kinds.data(), static_cast<int32_t>(kinds.size())) > kMaxGroupDepth;
    };
    if (id == kMsgNewLayer.id) {
        const CNewGroupPlaces places = NewGroupPlaces();
        kinds.insert(kinds.begin() + places.end, static_cast<int8_t>(kLayerKindGroupEnd));
        kinds.insert(kinds.begin() + places.start, static_cast<int8_t>(kLayerKindGroupClosed));
        return tooDeep();
    }
    if (layers.size == 0 || (id != kMsgMoveLayer.id && id != kMsgDuplicateLayer.id)) return false;
    const int32_t first = Clamp(pair.first);
    // A paint layer moved or copied anywhere nests no group deeper.
    if (!IsGroupStart(layers.data[first])) return false;
    const int32_t end = FindGroupEndBelow(first);
    const int32_t n = end >= 0 ? first - end + 1 : first + 1;
    const auto bottom = kinds.begin() + (first - n + 1);
    const std::vector<int8_t> group(bottom, bottom + n);
    int32_t second = pair.second;
    if (id == kMsgDuplicateLayer.id) {
        const int32_t at = DuplicatePlace(first, second, n, layers.size);
        kinds.insert(kinds.begin() + at, group.begin(), group.end());
        return tooDeep();
    }
    // A move puts the group's start marker at the clamped second index.
    second = std::clamp(second, n - 1, layers.size - 1);
    kinds.erase(bottom, bottom + n);
    kinds.insert(kinds.begin() + (second - n + 1), group.begin(), group.end());
    return tooDeep();
}

CNewGroupPlaces CLayerManager::NewGroupPlaces() const {
    CNewGroupPlaces places;
    places.end = std::clamp(currentIndex + 1, 0, layers.size);
    places.start = places.end + 1;
    return places;
}

bool CLayerManager::RefuseDeeperGroups(uint32_t id, const CLayerIndexPair& pair) const {
    if (!NestsTooDeep(id, pair)) return false;
    zCString text = PresetStringField(kGroupsTooDeepStringId);
    zCString limit;
    limit.FromInt(kMaxGroupDepth);
    text.Replace(zCString(u"^1"), limit);
    ReportProblem(PresetStringField(kGroupsTooDeepTitleStringId), text);
    return true;
}

zResult CLayerManager::AdmitChange(const CPaintingChange& change) const {
    const int32_t r = Send(MsgTo::kRoot, kMsgAdmitPaintingChange, const_cast<CLayerManager*>(this), &change);
    return r == kSuccess ? kSuccess : kHandledResult;
}

zResult CLayerManager::AdmitPlacedLayer(int32_t index) {
    if (index < 0 || index >= layers.size) return kSuccess;
    CPaintingChange placed;
    placed.addsLayers = true;
    if (AdmitChange(placed) == kSuccess) return kSuccess;
    const int32_t current = currentIndex;
    DeleteEntry(index);
    currentIndex = Clamp(current);
    if (layers.size > 0) UpdateGroupStates();
    return kHandledResult;
}

zResult CLayerManager::SetLayerPaper(int32_t index, CCanvasInfo* record) {
    if (index < 0) index = currentIndex;
    CLayerBase* entry = GetLayer(index);
    if (!entry || !record) return kSuccess;
    if (entry->GetKind() != kLayerKindPaint) {
        RecordSettingsUndo(index);
        return entry->HandleMessage(kMsgPaperSettings, this, static_cast<int64_t>(reinterpret_cast<intptr_t>(record)), 1);
    }
    auto* layer = static_cast<CLayer*>(entry);
    CImage8* image = nullptr;
    if (zResult result = layer->MakePaperGrain(record, zCPoint(0, 0), image)) return result;
    if (image && image != layer->GetGrainImage()) {
        CPaintingChange change;
        change.grainLayer = static_cast<const CLayerBase*>(layer);
        change.grainWidth = image->width;
        change.grainHeight = image->height;
        if (AdmitChange(change) != kSuccess) {
            delete image;
            return kHandledResult;
        }
    }
    RecordSettingsUndo(index);
    if (zResult result = layer->TakePaperRecord(record, image)) return result;
    // A preview that cannot be drawn only leaves the thumbnail stale.
    (void)layer->UpdatePreview(layer->GetSize());
    return Send(MsgTo::kBackbone, kMsgRefreshCanvas, layer, 0);
}

bool CLayerManager::RefusesGrains(const zCArray<zCPoint>& grains) const {
    if (grains.size == 0) return false;
    CPaintingChange change;
    change.grains = grains.data;
    change.grainCount = grains.size;
    change.addsLayers = true;
    return AdmitChange(change) != kSuccess;
}

bool CLayerManager::RefusesNewPaintLayer(int32_t index) const {
    // The new layer shares the grain of the paint layer below it, and writes it as its own.
    zCArray<zCPoint> grains;
    for (int32_t i = std::min(index, layers.size - 1); i >= 0; --i) {
        CLayerBase* below = layers.data[i];
        if (!below || below->GetKind() != kLayerKindPaint) continue;
        if (const CImage8* grain = static_cast<CLayer*>(below)->GetGrainImage())
            (void)grains.Add(zCPoint(grain->width, grain->height));
        break;
    }
    return RefusesGrains(grains);
}

bool CLayerManager::RefusesCopiesOf(int32_t index) const {
    if (layers.size == 0) return false;
    index = Clamp(index);
    CLayerBase* source = layers.data[index];
    const int32_t end = IsGroupStart(source) ? FindGroupEndBelow(index) : index;
    zCArray<zCPoint> grains;
    for (int32_t i = index; i >= (end >= 0 ? end : 0); --i) {
        CLayerBase* layer = layers.data[i];
        if (!layer || layer->GetKind() != kLayerKindPaint) continue;
        if (const CImage8* grain = static_cast<CLayer*>(layer)->GetGrainImage())
            (void)grains.Add(zCPoint(grain->width, grain->height));
    }
    return RefusesGrains(grains);
}

zResult CLayerManager::DuplicateLayer(CLayerIndexPair& pair, int32_t recordUndo) {
    // The copies write the grains of what they copy as their own.
    if (RefusesCopiesOf(pair.first)) return kHandledResult;
    zCProgress progress(100, zCString(u""), 1);
    pair.first = Clamp(pair.first);
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    CLayerBase* source = GetLayer(pair.first);
    CPaintUndo* undo = recordUndo ? GetPaintUndo() : nullptr;
    const int32_t count = layers.size;
    // The list is shown as it stands after a refusal too.
    const auto refuse = [&](zResult code) {
        UpdateGroupStates();
        Refresh(1);
        return RefuseDuplicate(code, recordUndo, undo);
    };

    if (source && source->GetKind() == kLayerKindPaint) {
        if (pair.second < 0) pair.second = 0;
        if (pair.second > count) pair.second = count;
        if (undo)
            if (zResult recorded = undo->RecordLayerDuplicated(pair, &progress))
                return refuse(recorded);
        auto* copy = new CLayer();
        zResult made = copy ? layers.InsertAt(pair.second, copy) : kOutOfMemory;
        if (made == kSuccess) {
            // A copy without the source's paint or name would pass for a duplicate.
            made = copy->CopyFrom(source);
            if (made == kSuccess)
                made = NameCopy(*copy, *source,
                                HasName(source) ? MakeUniqueLayerName(source->GetName(), 1) : zCString(u""));
            if (made != kSuccess) layers.RemoveAt(pair.second, 1);
        }
        if (made != kSuccess) {
            delete copy;
            return refuse(made);
        }
        currentIndex = pair.second;
        static_cast<CLayer*>(source)->ExtendContentRect(zCRect(0, 0, source->GetWidth(), source->GetHeight()));
    } else if (IsGroupStart(source)) {
        const int32_t end = FindGroupEndBelow(pair.first);
        const int32_t n = end >= 0 ? pair.first - end + 1 : pair.first + 1;
        const int32_t at = DuplicatePlace(pair.first, pair.second, n, count);
        if (undo)
            if (zResult recorded = undo->RecordLayerDuplicated(pair, &progress))
                return refuse(recorded);

        // Every copy goes in at the same index, so each pushes the earlier ones up and the
        // copy keeps the group's order.
        const int32_t first = pair.first;
        int32_t inserted = 0;
        zResult made = kSuccess;
        for (int32_t k = 0; k < n && made == kSuccess; ++k) {
            CLayerBase* layer = GetLayer(first - k + (at < first ? inserted : 0));
            if (!layer) continue;
            const int32_t kind = layer->GetKind();
            CLayerBase* copy = kind == kLayerKindPaint ? new CLayer() : new CLayerBase();
            made = copy ? layers.InsertAt(at, copy) : kOutOfMemory;
            if (made != kSuccess) {
                delete copy;
                break;
            }
            ++inserted;
            if (kind != kLayerKindPaint) copy->SetKind(kind);
            made = copy->CopyFrom(layer);
            if (made != kSuccess) break;
            zCString name(u"");
            if (HasName(layer)) {
                if (kind == kLayerKindGroupEnd) {
                    name = layer->GetName();
                } else {
                    name = MakeUniqueLayerName(layer->GetName(), kind != kLayerKindPaint && k == 0 ? 1 : 0);
                }
            }
            made = NameCopy(*copy, *layer, name);
        }
        if (made != kSuccess) {
            // A group copied in part would pass for a duplicate: every copy made goes.
            for (int32_t k = 0; k < inserted; ++k) {
                CLayerBase* copy = GetLayer(at);
                layers.RemoveAt(at, 1);
                delete copy;
            }
            return refuse(made);
        }
        if (at < first) pair.first = first + inserted;
    }

    UpdateGroupStates();
    Refresh(1);
    return kSuccess;
}

bool CLayerManager::MoveLayer(CLayerIndexPair& pair, int32_t recordUndo) {
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    zCProgress progress(100, zCString(u""), 1);
    bool moved = false;
    if (layers.size > 0) {
        pair.first = Clamp(pair.first);
        CLayerBase* layer = layers.data[pair.first];
        // The destination is where the layer, or the whole group, fits.
        int32_t n = 1;
        int32_t end = pair.first;
        if (IsGroupStart(layer)) {
            end = FindGroupEndBelow(pair.first);
            if (end < 0) end = 0;
            n = pair.first - end + 1;
        }
        if (pair.second > layers.size - 1) pair.second = layers.size - 1;
        if (pair.second < n - 1) pair.second = n - 1;
        // Every other destination puts the layer, or the group's start, elsewhere.
        moved = pair.second != pair.first;
        if (moved && recordUndo) {
            // an edit is not refused for want of its undo step
            if (CPaintUndo* undo = GetPaintUndo()) (void)undo->RecordLayerMoved(pair, &progress);
        }

        const int32_t start = pair.first;
        const int32_t target = pair.second;
        const bool down = target < start;
        int32_t d = down ? target - (start - end) : target;
        int32_t i = start;
        for (int32_t entries = 0; moved && entries < n && i >= 0; ++entries) {
            CLayerBase* entry = layers.data[i];
            layers.RemoveAt(i, 1);
            // The entry came out of the list, so its slot is there for the insertion.
            (void)layers.InsertAt(d, entry);
            if (!down) {
                --d;
                --i;
            }
        }
    }
    UpdateGroupStates();
    Refresh(1);
    return moved;
}

zResult CLayerManager::MergeWhole(int32_t at, int32_t from, int32_t to, zCProgress* progress) {
    auto* target = static_cast<CLayer*>(layers.data[at]);
    // A copy of the layer takes its place when the merge is cut short after it began.
    std::unique_ptr<CLayer> kept(new CLayer());
    if (!kept) return kOutOfMemory;
    if (zResult result = kept->CopyFrom(target)) return result;
    kept->SetName(target->GetName());
    kept->SetGrainName(target->GetGrainName());
    const zResult result = target->MergeLayers(layers, from, to, progress);
    if (result == kSuccess) return kSuccess;
    layers.data[at] = kept.release();
    delete target;
    return result;
}

zResult CLayerManager::MergeLayers(CLayerIndexPair& pair, int32_t recordUndo) {
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    if (layers.size == 0) return kSuccess;
    pair.first = Clamp(pair.first);
    pair.second = Clamp(pair.second);
    if (pair.first == pair.second) return kSuccess;
    if (pair.first > pair.second) {
        const int32_t t = pair.first;
        pair.first = pair.second;
        pair.second = t;
    }
    // Only neighbours: merging across other layers would draw the ones between twice.
    if (pair.second - pair.first != 1) return kSuccess;
    CLayerBase* upper = layers.data[pair.second];
    CLayerBase* lower = layers.data[pair.first];
    if (!upper || !lower || upper->GetKind() != kLayerKindPaint || lower->GetKind() != kLayerKindPaint) return kSuccess;

    zCProgress progress(lower->GetHeight() * 11 / 10, PresetStringField(kMergeLayersTitleStringId), 0);
    zResult result = kSuccess;
    if (recordUndo) {
        if (CPaintUndo* undo = GetPaintUndo())
            result = undo->RecordLayersMerged(pair, static_cast<CLayer*>(upper), static_cast<CLayer*>(lower), &progress);
    }
    if (result == kSuccess) result = MergeWhole(pair.second, pair.second, pair.first, &progress);
    if (result == kSuccess) {
        DeleteEntry(pair.first);
        currentIndex = pair.second - 1;
    } else {
        RefuseMerge(result, recordUndo);
    }
    (void)progress.Advance(1);  // the progress display is best effort
    UpdateGroupStates();
    Refresh(1);
    return result;
}

zResult CLayerManager::MergeGroup(int32_t index, int32_t recordUndo) {
    if (layers.size < 2) return kSuccess;
    const int32_t start = Clamp(index);
    CLayerBase* marker = layers.data[start];
    if (!IsGroupStart(marker)) return kSuccess;
    int32_t end = -1;
    for (int32_t i = 0; i < start && end < 0; ++i) {
        const CLayerBase* l = layers.data[i];
        if (l && l->GetKind() == kLayerKindGroupEnd && l->GetGroupStart() == start) end = i;
    }
    if (end < 0) return kSuccess;

    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    zCProgress progress(CanvasHeight() * 11 / 10, PresetStringField(kMergeGroupTitleStringId), 0);
    zResult result = kSuccess;
    if (recordUndo) {
        if (CPaintUndo* undo = GetPaintUndo()) result = undo->RecordGroupMerged(CLayerIndexPair{start, end}, layers, &progress);
        if (result) {
            RefuseMerge(result, recordUndo);
            return result;
        }
    }
    // The group is baked as if fully shown; the result takes the group's settings.
    const int32_t heightCombine = marker->GetHeightCombineMode();
    const int32_t visible = marker->GetVisible();
    const float opacity = marker->GetOpacity();
    marker->SetVisible(1);
    marker->SetOpacity(1.0f);

    int32_t at = -1;
    for (int32_t i = end + 1; i < start && at < 0; ++i) {
        if (layers.data[i] && layers.data[i]->GetKind() == kLayerKindPaint) at = i;
    }
    if (at >= 0) {
        result = MergeWhole(at, end, start, &progress);
        auto* paint = static_cast<CLayer*>(layers.data[at]);
        if (result == kSuccess) {
            for (int32_t i = start; i >= end; --i) {
                if (layers.data[i] != paint) DeleteEntry(i);
            }
            currentIndex = end;
            paint->SetHeightCombineMode(heightCombine);
            paint->SetVisible(visible);
            paint->SetOpacity(opacity);
        } else {
            marker->SetVisible(visible);
            marker->SetOpacity(opacity);
            RefuseMerge(result, recordUndo);
        }
    } else {
        // The empty layer that takes the group's place is made first, above it: without
        // it the group stays.
        result = InsertLayer(start + 1, kLayerKindPaint);
        if (result == kSuccess) {
            for (int32_t i = start; i >= end; --i) DeleteEntry(i);
            currentIndex = end;
        } else {
            marker->SetVisible(visible);
            marker->SetOpacity(opacity);
            RefuseMerge(result, recordUndo);
        }
    }
    (void)progress.Advance(1);  // the progress display is best effort
    UpdateGroupStates();
    Refresh(1);
    return result;
}

zResult CLayerManager::Flatten(int32_t recordUndo) {
    if (layers.size < 2) return kSuccess;
    CLayer* flat = new CLayer();
    const zResult made = flat ? flat->SetSize(CanvasWidth(), CanvasHeight()) : kOutOfMemory;
    if (made != kSuccess) {
        delete flat;
        RefuseMerge(made, recordUndo, false);
        return made;
    }
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    zCProgress progress(CanvasHeight() * 11 / 10, PresetStringField(kFlattenTitleStringId), 0);
    zResult result = kSuccess;
    if (recordUndo) {
        if (CPaintUndo* undo = GetPaintUndo()) result = undo->RecordFlatten(layers, &progress);
    }
    if (result == kSuccess) result = flat->MergeLayers(layers, 0, layers.size - 1, &progress);
    if (result == kSuccess) {
        for (int32_t i = 0; i < layers.size; ++i) delete layers.data[i];
        // Shrinking keeps the list's memory, so the one entry needs none.
        (void)layers.SetSize(1);  // shrinking cannot fail
        layers.data[0] = flat;
        currentIndex = 0;
        (void)progress.Advance(1);  // the progress display is best effort
    } else {
        delete flat;
        RefuseMerge(result, recordUndo);
    }
    (void)progress.Advance(1);  // the progress display is best effort
    UpdateGroupStates();
    Refresh(1);
    return result;
}
