/*
 * Holds the state layers have in common and folds group markers into a row-by-row composite. When
 * a row's walk reaches a group's end marker, the row pointer or the multiplier is changed for the
 * layers that follow; the start marker, reached later in the same walk, puts it back. What is
 * saved in between lives in the start marker, so the end marker must run first.
 */
#include "app/paint/layer/CLayerBase.h"

#include "app/paint/layer/BlendSpan.h"
#include "app/paint/layer/LayerBlend.h"

int32_t gLayersChanged = 0;

CLayerBase::CLayerBase() { name = zCString(u""); }

CLayerBase::~CLayerBase() = default;

int32_t CLayerBase::HandleMessage(uint32_t /*id*/, zCCmdTarget* /*sender*/, int64_t /*param*/,
                                  int32_t /*set*/) {
    return 0;
}

zResult CLayerBase::Resize(const CLayerResize& size) { return SetSize(size.width, size.height); }

void CLayerBase::GetGroupState(CLayerGroupState& record) const {
    record.kind = kind;
    record.depth = depth;
    record.groupStart = groupStart;
    record.effectiveOpacity = effectiveOpacity;
    record.listed = listed;
    record.effectiveVisibility = effectiveVisibility;
}

// The record's kind is not written back: restoring group state never turns a layer into another
// kind.
void CLayerBase::SetGroupState(const CLayerGroupState& record) {
    depth = record.depth;
    groupStart = record.groupStart;
    effectiveOpacity = record.effectiveOpacity;
    listed = record.listed;
    effectiveVisibility = record.effectiveVisibility;
}

void CLayerBase::SetOpacity(float value) {
    opacity = value;
    gLayersChanged = 1;
}

void CLayerBase::SetVisible(int32_t value) {
    visible = value;
    gLayersChanged = 1;
}

zResult CLayerBase::SetSize(int32_t width, int32_t newHeight) {
    height = newHeight;
    // Refused before the cast, which would turn -1 into a width of 4294967295.
    if (width < 0) return kBadParameter;
    if (!rowBuffer.Resize(static_cast<uint32_t>(width), 1)) return kOutOfMemory;
    return kSuccess;
}

zResult CLayerBase::SetPreviewSize(int32_t /*width*/, int32_t /*newHeight*/) { return kSuccess; }

zResult CLayerBase::CopyFrom(CLayerBase* other) {
    if (!other || other->GetKind() != GetKind()) return kBadParameter;
    // Sized first, so a failure here leaves opacity, visibility and modes untouched.
    if (zResult result = SetSize(other->GetWidth(), other->GetHeight())) return result;
    opacity = other->opacity;
    visible = other->visible;
    blendMode = other->blendMode;
    heightCombineMode = other->heightCombineMode;
    return kSuccess;
}

void CLayerBase::CompositeGroupRow(zCArray<CLayerBase*>& layers, int32_t layerIndex, int32_t row,
                                   CPixel*& destRow, float& multiplier) {
    const int32_t ownKind = GetKind();
    if (ownKind == kLayerKindGroupEnd) {
        CLayerBase* start = layers.GetAt(groupStart);
        if (!start) return;
        const int32_t startKind = start->GetKind();
        if (startKind != kLayerKindGroupOpen && startKind != kLayerKindGroupClosed) return;
        if (start->GetBlendMode() == kLayerBlendPassThrough) {
            // With a multiplier of 0.8 and a group opacity of 0.5, the layers inside get 0.4. The
            // start marker restores the stored 0.8 rather than dividing, which opacity 0 would
            // make impossible.
            start->SetSavedMultiplier(multiplier);
            multiplier *= start->GetOpacity();
            return;
        }
        start->SetSavedOuterRow(destRow);
        destRow = start->GetRowBuffer();
        // The buffer still holds the group's previous row, which would show through wherever the
        // layers inside leave pixels untouched.
        start->rowBuffer.Clear();
        return;
    }
    if (ownKind != kLayerKindGroupOpen && ownKind != kLayerKindGroupClosed) return;

    const int32_t width = GetWidth();
    const uint32_t seedRow = DissolveSeedRow(width, row, layerIndex);
    const LayerBlendSelection selection = SelectLayerBlend(blendMode, kOverBaseFull);
    if (blendMode == kLayerBlendPassThrough) {
        multiplier = savedMultiplier;
        return;
    }
    // A start marker whose end marker has not run in this pass has no outer row: the
    // current row stays, and nothing is drawn.
    CPixel* outer = savedOuterRow;
    if (!outer) return;
    // Restored before the opacity and visibility test: a hidden group must still hand the outer
    // row back, or the layers below it would be drawn into its buffer.
    destRow = outer;
    // Used once: in a later row without its end marker the row is no longer there.
    savedOuterRow = nullptr;
    const int32_t op = LayerAlphaScale(opacity, multiplier);
    if (op == 0 || !visible) return;
    BlendSpan(outer, rowBuffer.data, width, seedRow, SpanBlend{op, selection, false});
}
