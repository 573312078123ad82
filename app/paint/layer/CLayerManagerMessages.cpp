// The layer manager's message handler: the layer panes, the menus and the layers
// themselves drive the list through it.


#include <string_view>

#include "app/paint/layer/CLayerManager.h"
#include "app/paint/resample/ImageGrid.h"
#include "framework/imaging/image/CImage8.h"

namespace {

// Modes run from 0 to 26. The last one, 26, is pass-through and has an id of its own, so the ids
// counted up from kBlendModeIdBase stop at mode 25.
constexpr int32_t kBlendModeCount = 27;
// Modes 0 to 2, whose ids follow one another from kHeightCombineIdBase with no exception among
// them.
constexpr int32_t kHeightCombineCount = 3;

void MarkModified(zCCmdTarget* sender) { Send(MsgTo::kBackbone, kMsgSetModified, sender); }

// A command marks the painting once it has changed it: one that failed left the painting,
// and so its mark, as they were.
zResult MarkDone(zCCmdTarget* sender, zResult result) {
    // kHandledResult is not success either, so a change refused with an alert leaves the mark
    // alone. The result is passed on as it came, which lets a case wrap its return in this call.
    if (result == kSuccess) MarkModified(sender);
    return result;
}

// A merge marks the painting once it has merged: one with nothing to merge succeeds and
// leaves as many entries as it found, one that merged fewer.
void MarkMerged(zCCmdTarget* sender, int32_t before, int32_t after, zResult result) {
    // Success alone proves nothing here: merging two neighbours takes a list from 5 entries to 4
    // and marks it, while a pair that cannot be merged also succeeds but leaves 5.
    if (result == kSuccess && after < before) MarkModified(sender);
}

// A setting set to the value it holds records no step and marks nothing.
bool SameText(const zCString& a, const zCString& b) {
    // A string without a buffer is read as empty, so it equals an empty one and a null pointer
    // never reaches the view.
    const auto text = [](const zCString& s) {
        return std::u16string_view(s.Data() ? s.Data() : u"", static_cast<size_t>(s.Data() ? s.Length() : 0));
    };
    return text(a) == text(b);
}

}  // namespace

int32_t BlendModeFromId(uint32_t id) {
    // Searching through BlendModeId keeps both directions in step, the separate pass-through id
    // included. An id that matches no mode gives mode 0.
    for (int32_t mode = 0; mode < kBlendModeCount; ++mode) {
        if (BlendModeId(mode) == id) return mode;
    }
    return 0;
}

uint32_t BlendModeId(int32_t mode) {
    // This has to come before the range test: 26 is within the range too and would otherwise get
    // kBlendModeIdBase + 26.
    if (mode == kBlendModeCount - 1) return kPassThroughModeId;
    // A mode out of range gets the id of mode 0, the same fallback BlendModeFromId uses for an
    // unknown id.
    return mode >= 0 && mode < kBlendModeCount ? kBlendModeIdBase + static_cast<uint32_t>(mode) : kBlendModeIdBase;
}

int32_t HeightCombineModeFromId(uint32_t id) {
    // The lower bound is tested first, so the unsigned subtraction cannot wrap. Base + 2 gives
    // mode 2; base + 3 is past the end and gives 0.
    return id >= kHeightCombineIdBase && id < kHeightCombineIdBase + kHeightCombineCount
               ? static_cast<int32_t>(id - kHeightCombineIdBase)
               : 0;
}

uint32_t HeightCombineModeId(int32_t mode) {
    return mode >= 0 && mode < kHeightCombineCount ? kHeightCombineIdBase + static_cast<uint32_t>(mode)
                                                   : kHeightCombineIdBase;
}

// Follows a changed setting with a redraw. A paint layer is handed to the canvas, whose result
// becomes the answer, or success when there is no canvas; any other entry has no paint of its own
// to pass on, so a general refresh is asked for.
zResult CLayerManager::SettingChanged(CLayerBase* layer) {
    if (layer->GetKind() == kLayerKindPaint) return canvas ? canvas->LayerChanged(static_cast<CLayer*>(layer)) : kSuccess;
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 0);
    return kSuccess;
}

// Reads or writes one setting of one layer. A query fills the caller's record. A set of opacity,
// visibility, a mode or the name first compares with the present value, then records undo while
// the layer still holds the old one, and then marks and changes it. Keep that order, or the step
// would be recorded from the new value.
int32_t CLayerManager::HandleLayerSetting(uint32_t id, int64_t param, int32_t set) {
    // Every setting's record starts with the layer's index; the name's goes on with a
    // string where the others hold a value.
    CLayerValue* record = kMsgLayerOpacity.Arg(param);
    // An empty list has to be turned away before the clamp, since no index into it is valid.
    if (!record || layers.size == 0) return 0;
    const int32_t index = Clamp(record->index);
    CLayerBase* layer = layers.data[index];
    if (!layer) return 0;
    CPaintUndo* undo = GetPaintUndo();
    switch (id) {
        case kMsgLayerOpacity:
            if (!set) {
                record->f = layer->GetOpacity();
                return 0;
            }
            if (record->f == layer->GetOpacity()) return 0;
            RecordSettingsUndo(index);
            MarkModified(this);
            layer->SetOpacity(record->f);
            // Group states are brought up to date before SettingChanged asks for the redraw, so
            // the redraw does not start from the old ones.
            UpdateGroupStates();
            return SettingChanged(layer);
        case kMsgLayerVisibility:
            if (!set) {
                record->f = layer->GetVisible() ? 1.0f : 0.0f;
                return 0;
            }
            // The value is a float with three meanings: 0 hides, -1 asks for solo, anything else
            // shows. Solo has to be tested first, because -1 is not zero and would pass for "show"
            // below.
            if (record->f == -1.0f) {
                // Solo: hide every other layer, or show them all when they are all hidden.
                int32_t othersVisible = 0;
                int32_t others = 0;
                for (int32_t i = 0; i < layers.size; ++i) {
                    if (i == index || !layers.data[i]) continue;
                    ++others;
                    if (layers.data[i]->GetVisible()) othersVisible = 1;
                }
                // With no other entry there is nothing to toggle, so this leaves before marking or
                // recording.
                if (others == 0) return 0;
                MarkModified(this);
                // One step covers the whole toggle, so -1 goes in where a single layer's index
                // would. It is recorded before the loop below changes any entry.
                if (undo) (void)undo->RecordVisibility(-1, layers);  // an edit is not refused for want of its undo step
                for (int32_t i = 0; i < layers.size; ++i) {
                    // With three others of which one is visible, the first request hides all
                    // three; the next finds none visible and shows all three. The layer itself is
                    // not touched, so a hidden one stays hidden.
                    if (i != index && layers.data[i]) layers.data[i]->SetVisible(othersVisible ? 0 : 1);
                }
                UpdateGroupStates();
                Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 0);
                return 0;
            }
            // The float is reduced to 0 or 1 before comparing, so 0.5 counts as visible and
            // changes nothing on a visible layer.
            if ((record->f != 0.0f ? 1 : 0) == layer->GetVisible()) return 0;
            MarkModified(this);
            if (undo) (void)undo->RecordVisibility(index, layers);  // an edit is not refused for want of its undo step
            layer->SetVisible(record->f != 0.0f ? 1 : 0);
            UpdateGroupStates();
            return SettingChanged(layer);
        case kMsgLayerBlendMode:
        case kMsgLayerHeightCombine: {
            const bool blend = id == kMsgLayerBlendMode;
            if (!set) {
                // The record carries ids, not mode numbers, so both directions go through the
                // conversion functions.
                record->id = blend ? BlendModeId(layer->GetBlendMode()) : HeightCombineModeId(layer->GetHeightCombineMode());
                return 0;
            }
            // An id that is not recognised becomes mode 0, so it sets that mode and is not
            // refused.
            const int32_t mode = blend ? BlendModeFromId(record->id) : HeightCombineModeFromId(record->id);
            if (mode == (blend ? layer->GetBlendMode() : layer->GetHeightCombineMode())) return 0;
            RecordSettingsUndo(index);
            MarkModified(this);
            if (blend) {
                layer->SetBlendMode(mode);
            } else {
                layer->SetHeightCombineMode(mode);
            }
            return SettingChanged(layer);
        }
        case kMsgLayerName: {
            zCString* name = kMsgLayerName.Arg(param)->name;
            if (!name) return 0;
            if (!set) {
                *name = layer->GetName();
                return 0;
            }
            if (SameText(*name, layer->GetName())) return 0;
            RecordSettingsUndo(index);
            MarkModified(this);
            // Unlike opacity, visibility and the modes, a new name asks for no canvas refresh.
            layer->SetName(*name);
            return 0;
        }
        case kMsgGroupOpenState:
            if (!IsGroupStart(layer)) return 0;
            if (!set) {
                // The answer is the kind itself, whereas a set reads 1 as open and every other
                // value as closed.
                record->i = layer->GetKind();
                return 0;
            }
            // Opening or closing a group records no undo step and leaves the painting unmarked.
            layer->SetKind(record->i == 1 ? kLayerKindGroupOpen : kLayerKindGroupClosed);
            UpdateGroupStates();
            return 0;
        default:
            return 0;
    }
}

// Dispatches on the id. Depending on the message, param is a pointer to a record or a plain value,
// which Arg decodes, and set tells a write from a query. Unknown ids answer 0; kHandledResult
// means the user has already been told.
int32_t CLayerManager::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    switch (id) {
        case kMsgLayerOpacity:
        case kMsgLayerVisibility:
        case kMsgLayerBlendMode:
        case kMsgLayerHeightCombine:
        case kMsgLayerName:
        case kMsgGroupOpenState:
            return HandleLayerSetting(id, param, set);
        case kMsgHasOtherPaintLayer:
            // Answered for an empty list too (0).
            if (CLayerValue* record = kMsgHasOtherPaintLayer.Arg(param)) record->i = HasOtherPaintLayer(record->index);
            return 0;
        case kMsgPlaceImage:
            if (!set || !param) return 0;
            MarkModified(this);
            return PlaceImage(kMsgPlaceImage.Arg(param), kPlaceStretch, 1);
        case kMsgRefreshCanvas:
            // Receiving the refresh message draws nothing here; it just clears the flag.
            gLayersChanged = 0;
            return 0;
        case kMsgLayerCount:
            if (int32_t* count = kMsgLayerCount.Arg(param)) *count = layers.size;
            return 0;
        case kMsgCountLayers:
            if (CLayerCountQuery* query = kMsgCountLayers.Arg(param)) CountLayers(*query);
            return 0;
        case kMsgSelectLayer:
            if (int32_t* index = kMsgSelectLayer.Arg(param)) {
                if (set) {
                    SelectLayer(*index);
                } else {
                    *index = currentIndex;
                }
            }
            return 0;
        case kMsgDryLayers:
        case kMsgWetLayers:
            return MarkDone(this, id == kMsgDryLayers ? DryLayers(kMsgDryLayers.Arg(param))
                                                      : WetLayers(kMsgWetLayers.Arg(param)));
        case kMsgGetGrainImage: {
            if (set || !sender || layers.size == 0) return 0;
            // A negative param means the current layer. The image goes back in a separate call to
            // the sender, which is why a sender is required, and an entry that is not a paint
            // layer gets no answer at all.
            const int32_t index = param < 0 ? currentIndex : kMsgGetGrainImage.Arg(param);
            CLayerBase* layer = layers.data[Clamp(index)];
            if (layer && layer->GetKind() == kLayerKindPaint) {
                AnswerGrainImage(sender, static_cast<CLayer*>(layer)->GetGrainImage());
            }
            return 0;
        }
        case kMsgGetGroupState: {
            CLayerGroupState* record = kMsgGetGroupState.Arg(param);
            if (set || !record || layers.size == 0) return 0;
            if (CLayerBase* layer = layers.data[Clamp(record->layerIndex)]) layer->GetGroupState(*record);
            return 0;
        }
        case kMsgNewLayer: {
            // A refusal is told by its alert: the callers have nothing more to report.
            if ((param == kLayerKindGroupOpen || param == kLayerKindGroupClosed) &&
                RefuseDeeperGroups(id, CLayerIndexPair{}))
                return kHandledResult;
            // Both refusals come before kMsgLayerOpStart and before the list is touched. The
            // current index is passed because the new layer goes in just above it and shares the
            // grain of the nearest paint layer at or below it.
            if (param == kLayerKindPaint && RefusesNewPaintLayer(currentIndex)) return kHandledResult;
            Send(MsgTo::kRoot, kMsgLayerOpStart, this);
            zResult result = kSuccess;
            if (param == kLayerKindPaint) {
                result = AddLayer(1, 1, kLayerKindPaint, currentIndex + 1);
                // The new layer is read back through currentIndex, so this relies on AddLayer
                // having made it the current one.
                CLayerBase* added = GetLayer(currentIndex);
                if (result == kSuccess && added && added->GetKind() == kLayerKindPaint &&
                    static_cast<CLayer*>(added)->GetPaperAmount() > 0.0f) {
                    Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 1);
                } else if (result == kSuccess) {
                    Send(MsgTo::kRoot, kMsgRefreshCanvas, this, 1);
                    gLayersChanged = 0;
                }
            } else if (param == kLayerKindGroupOpen || param == kLayerKindGroupClosed) {
                // An empty group above the current layer: its end marker, then its start,
                // where their depth was weighed.
                const CNewGroupPlaces places = NewGroupPlaces();
                // The places are worked out once, so both insertions use the same pair. With entry
                // 2 current in a list of five, the end marker goes in at 3 and the start at 4, and
                // the old entries 3 and 4 end up at 5 and 6.
                result = AddLayer(0, 0, kLayerKindGroupEnd, places.end);
                if (result == kSuccess) {
                    result = AddLayer(0, 1, kMsgNewLayer.Arg(param), places.start);
                    // An end marker without its start would be a group of its own.
                    if (result != kSuccess) RemoveLayerAt(places.end);
                }
                if (result == kSuccess) Send(MsgTo::kRoot, kMsgRefreshCanvas, this, 1);
            }
            // Done after a failure as well, since a marker may have gone in and come out again.
            UpdateGroupStates();
            return MarkDone(this, result);
        }
        case kMsgDeleteLayer:
            // A request that would leave the list without another paint layer is dropped with 0
            // and no alert.
            if (layers.size > 1 && HasOtherPaintLayer(kMsgDeleteLayer.Arg(param)))
                return MarkDone(this, DeleteLayer(kMsgDeleteLayer.Arg(param)));
            return 0;
        case kMsgClearLayer: {
            // A layer with nothing on it is left as it is, unmarked.
            bool cleared = false;
            // The result alone cannot tell a cleared layer from one that was already empty, so the
            // flag decides whether the painting may be marked.
            const zResult result = ClearLayer(kMsgClearLayer.Arg(param), &cleared);
            return cleared ? MarkDone(this, result) : result;
        }
        case kMsgMergeLayers:
        case kMsgMoveLayer:
        case kMsgDuplicateLayer: {
            // The three messages share this record. The operations write back into it: a merge
            // asked for as 4 and 3 comes back as 3 and 4, and a move's destination comes back
            // clamped.
            CLayerIndexPair* pair = kMsgMergeLayers.Arg(param);
            if (!pair) return 0;
            // Merging adds no group level, so only the move and the copy are weighed, before
            // either changes the list.
            if (id != kMsgMergeLayers && RefuseDeeperGroups(id, *pair)) return kHandledResult;
            // A copy refused or not made whole was told where it failed; a merge that
            // failed was told and answers nothing.
            if (id == kMsgDuplicateLayer) return MarkDone(this, DuplicateLayer(*pair, 1));
            if (id == kMsgMoveLayer) {
                // A destination may be clamped back to the start: a group of three entries with
                // its start marker at 2, sent to 0, has to stay at 2, so nothing moved and nothing
                // is marked.
                if (MoveLayer(*pair, 1)) MarkModified(this);
            } else {
                const int32_t before = layers.size;
                const zResult merged = MergeLayers(*pair, 1);
                MarkMerged(this, before, layers.size, merged);
            }
            return 0;
        }
        case kMsgFlatten: {
            const int32_t before = layers.size;
            // A list of four becomes one entry and is marked; a list of one succeeds untouched and
            // is not.
            const zResult flattened = Flatten(1);  // a flatten that failed was told
            MarkMerged(this, before, layers.size, flattened);
            return 0;
        }
        case kMsgMergeGroup: {
            const int32_t before = layers.size;
            // An empty group counts as merged too: its two markers give way to one empty layer,
            // one entry fewer. An index that is not a group start succeeds and changes nothing.
            const zResult merged = MergeGroup(kMsgMergeGroup.Arg(param), 1);  // one that failed was told
            MarkMerged(this, before, layers.size, merged);
            return 0;
        }
        case kMsgCopyLayer:
            return CopyLayerToClipboard(kMsgCopyLayer.Arg(param));
        case kMsgPasteLayer:
            return PasteLayer();
        case kMsgFinishTransform:
            FinishLayerTransform(param != 0 ? 1 : 0);
            return 0;
        case kMsgCanPasteLayer:
            if (int32_t* answer = kMsgCanPasteLayer.Arg(param)) *answer = CanPasteLayer();
            return 0;
        case kMsgRevealLayer: {
            if (!set || layers.size == 0) return 0;
            const CLayerBase* layer = layers.data[Clamp(kMsgRevealLayer.Arg(param))];
            // Starts at the group around the layer and works outwards. For a layer in a group
            // starting at 4, itself inside one starting at 7, it opens 4, then 7, and stops at -1.
            int32_t group = layer ? layer->GetGroupStart() : -1;
            // Bounded, so that a damaged group chain cannot loop.
            for (int32_t steps = 0; group >= 0 && steps <= layers.size; ++steps) {
                CLayerBase* start = layers.data[Clamp(group)];
                if (!IsGroupStart(start)) break;
                if (start->GetKind() == kLayerKindGroupClosed) start->SetKind(kLayerKindGroupOpen);
                group = start->GetGroupStart();
            }
            UpdateGroupStates();
            return 0;
        }
        case kMsgGrainImageTaken:
            // An image the registry cannot take stays owned by the layer that announced it.
            (void)RegisterGrainImage(kMsgGrainImageTaken.Arg(param));
            return 0;
        case kMsgGrainImageKnown:
            if (param) AnswerGrainImageKnown(sender, IsKnownImage(kMsgGrainImageKnown.Arg(param)));
            return 0;
        case kMsgPreviewSize: {
            zCPoint* size = kMsgPreviewSize.Arg(param);
            if (!size) return 0;
            if (set) return SetPreviewSizeAll(*size);
            *size = gLayerPreviewSize;
            return 0;
        }
        case kMsgLayerThumbnail: {
            CLayerThumbnail* thumbnail = kMsgLayerThumbnail.Arg(param);
            if (!thumbnail) return 0;
            // Exactly -1 means the current layer. Other values go to GetLayer unclamped, so a
            // wrong index is not redirected to a neighbouring layer.
            const int32_t index = thumbnail->layerIndex == -1 ? currentIndex : static_cast<int32_t>(thumbnail->layerIndex);
            CLayerBase* layer = GetLayer(index);
            if (!layer || layer->GetKind() != kLayerKindPaint) return 0;
            // The index is compared after -1 has been resolved, so naming the current layer
            // outright works the same. Other layers get neither the scratch layer nor the mask.
            if (index == currentIndex && canvas && canvas->GetStencilMask()) {
                // The thumbnail then shows the stroke as the stencil lets it through.
                thumbnail->secondLayer = scratchLayer;
                thumbnail->mask = canvas->GetStencilMask();
            }
            return static_cast<CLayer*>(layer)->RefreshThumbnail(thumbnail, zCPoint(CanvasWidth(), CanvasHeight()));
        }
        case kMsgLayerPreviewImage: {
            if (!sender) return 0;
            CLayerBase* layer = GetLayer(kMsgLayerPreviewImage.Arg(param));
            // A missing entry or a group marker is answered with null, so the sender hears back in
            // every case, unlike with the grain image.
            AnswerLayerPreviewImage(sender, layer && layer->GetKind() == kLayerKindPaint
                                                ? static_cast<CLayer*>(layer)->GetPreview()
                                                : nullptr);
            return 0;
        }
        default:
            return 0;
    }
}
