#pragma once
// Tools that do not paint: the colour sampler and the move, rotate and zoom tools. The
// canvas runs their drags itself and reads their settings through GetProperty; the
// objects hold the settings and answer the painting operations harmlessly.

#include <cstdint>

#include "app/tools/base/CToolBase.h"

constexpr uint32_t kSamplerCurrentLayerProperty = 3000000171u;
constexpr uint32_t kSamplerLightingProperty = 3000000172u;
constexpr uint32_t kSamplerResetProperty = 3000000168u;
constexpr uint32_t kLayerUnderTransformProperty = 3000000354u;

// The layer the view tools move, turn or zoom: -2 the view itself, -1 all layers, 0 or
// more one layer. Shared by the three view tools for the life of the process.
extern int32_t gLayerUnderTransform;

class CSampleTool : public CToolBase {
public:
    CSampleTool();
    ~CSampleTool() override = default;

    void ResetSettings() override;
    void DeriveSettings() override {}
    float GetMinSize() override { return 1.0f; }
    float GetMaxSize() override { return 1.0f; }
    float GetSpacingForSize(float) override { return 1.0f; }
    void ApplyToCell(CPaintCell*, int32_t, zCFPoint*, float, int32_t) override {}
    CToolPropertyTable GetPropertyTable() override;

    int32_t currentLayerOnly = 0;  // sample the current layer, not the displayed painting
    int32_t withLighting = 1;      // sample the displayed value with its lighting
};

class CTransToolBase : public CToolBase {
public:
    CTransToolBase() = default;
    ~CTransToolBase() override = default;

    // Also sends the layer under transform back to the view itself.
    void ResetSettings() override;
    void DeriveSettings() override {}
    float GetMinSize() override { return 1.0f; }
    float GetMaxSize() override { return 1.0f; }
    float GetSpacingForSize(float) override { return 1.0f; }
    void ApplyToCell(CPaintCell*, int32_t, zCFPoint*, float, int32_t) override {}
    // The layer under transform, answered by id but not listed or stored.
    CToolPropertyTable GetPropertyTable() override;
};

class CMoveTool : public CTransToolBase {
public:
    CMoveTool() { toolId = kToolMove; }
};

class CRotateTool : public CTransToolBase {
public:
    CRotateTool() { toolId = kToolRotate; }
};

class CZoomTool : public CTransToolBase {
public:
    CZoomTool() { toolId = kToolZoom; }
};
