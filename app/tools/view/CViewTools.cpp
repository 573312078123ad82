#include "app/tools/view/CViewTools.h"

#include "framework/core/math/zMath.h"
#include "framework/core/stream/zCStream.h"

int32_t gLayerUnderTransform = -2;

CSampleTool::CSampleTool() { toolId = kToolSampler; }

void CSampleTool::ResetSettings() {
    currentLayerOnly = 0;
    withLighting = 1;
    CToolBase::ResetSettings();
}

zResult CSampleTool::WriteToolSettings(zCStream* stream) {
    const zResult r = stream->WriteBool(currentLayerOnly);
    if (r != kSuccess) return r;
    return stream->WriteBool(withLighting);
}

zResult CSampleTool::ReadToolSettings(zCStream* stream, int32_t length) {
    if (length <= 0) return kSuccess;
    zResult r = stream->ReadBool(&currentLayerOnly);
    if (r != kSuccess) return r;
    return stream->ReadBool(&withLighting);
}

zResult CSampleTool::GetPropertyList(zCArray<CToolProperty*>* list) {
    AddProperty(list, kSamplerCurrentLayerProperty, 2);
    AddProperty(list, kSamplerLightingProperty, 2);
    AddProperty(list, kSamplerResetProperty, 3);
    return kSuccess;
}

zResult CSampleTool::SetProperty(uint32_t stringId, float value) {
    if (stringId == kSamplerCurrentLayerProperty) currentLayerOnly = value != 0 ? 1 : 0;
    if (stringId == kSamplerLightingProperty) withLighting = value != 0 ? 1 : 0;
    return kSuccess;
}

float CSampleTool::GetProperty(uint32_t stringId) {
    if (stringId == kSamplerCurrentLayerProperty) return currentLayerOnly != 0 ? 1.0f : 0.0f;
    if (stringId == kSamplerLightingProperty) return withLighting != 0 ? 1.0f : 0.0f;
    return 0.0f;
}

void CTransToolBase::ResetSettings() {
    gLayerUnderTransform = -2;
    CToolBase::ResetSettings();
}

zResult CTransToolBase::SetProperty(uint32_t stringId, float value) {
    if (stringId == kLayerUnderTransformProperty) gLayerUnderTransform = RoundHalfAway(value);
    return kSuccess;
}

float CTransToolBase::GetProperty(uint32_t stringId) {
    return stringId == kLayerUnderTransformProperty ? static_cast<float>(gLayerUnderTransform) : 0.0f;
}
