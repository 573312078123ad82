/*
 * Describes the settings of the sampler and the view tools as property rows. The sampler's rows
 * point at fields of the tool itself, while the layer row goes through a global shared by the view
 * tools, so resetting any one of them changes the layer for the others too.
 */
#include "app/tools/view/CViewTools.h"

#include "app/tools/base/ToolPropertyRows.h"

int32_t gLayerUnderTransform = -2;

CSampleTool::CSampleTool() { toolId = kToolSampler; }

void CSampleTool::ResetSettings() {
    currentLayerOnly = 0;
    withLighting = 1;
    CToolBase::ResetSettings();
}

CToolPropertyTable CSampleTool::GetPropertyTable() {
    using namespace toolprop;
    static constexpr CToolPropertyRow kRows[] = {
        CheckBox(kSamplerCurrentLayerProperty, &CSampleTool::currentLayerOnly).Saved(0),
        CheckBox(kSamplerLightingProperty, &CSampleTool::withLighting).Saved(1),
        Button(kSamplerResetProperty),
    };
    return kRows;
}

void CTransToolBase::ResetSettings() {
    gLayerUnderTransform = -2;
    CToolBase::ResetSettings();
}

CToolPropertyTable CTransToolBase::GetPropertyTable() {
    // -2 the view itself up to the largest index a float holds exactly.
    constexpr auto kLayerIndex = [] {
        CToolPropertyRow r = toolprop::Row(kLayerUnderTransformProperty, ToolPropertyKind::kChoice).Unlisted();
        // The value is no member of the tool, so both accessors ignore the object they are given.
        r.get = [](CToolBase&) { return static_cast<float>(gLayerUnderTransform); };
        // The cast drops a fraction: 2.7 selects layer 2.
        r.set = [](CToolBase&, float index) { gLayerUnderTransform = static_cast<int32_t>(index); };
        r.lo = -2;
        r.hi = 16777216;
        return r;
    };
    static constexpr CToolPropertyRow kRows[] = {kLayerIndex()};
    return kRows;
}
