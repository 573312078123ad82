#pragma once
// The debugging panel the backdrop's inspector opens over a window. The panel is built
// by the text layer above this one, which installs its maker; without a maker the
// inspector reports that the panel cannot be created.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"
#include "framework/imaging/pixel/CPixel.h"

class CWidget;

// '_Db_' and the name that mark an open panel in a window's tree.
constexpr uint32_t kDebugPanelId = 0x5F44625F;
constexpr const char* kDebugPanelName = "CBackdrop Info Widget for Debugging.";

class CInspectorPanelMaker {
public:
    virtual ~CInspectorPanelMaker() = default;
    // A new panel with its own look, not yet sized or added; null when it cannot be made.
    virtual CWidget* CreatePanel() = 0;
    // Fills the panel's background with the colour, presenting.
    [[nodiscard]] virtual zResult SetFillColour(CWidget* panel, CPixel colour) = 0;
    // Builds the panel's controls and shows the widget; non-zero when that failed.
    [[nodiscard]] virtual zResult BuildControls(CWidget* panel, CWidget* widget) = 0;
};

// The installed maker, or null.
extern zCServiceSlot<CInspectorPanelMaker> gInspectorPanelMaker;
inline CInspectorPanelMaker* GetInspectorPanelMaker() { return gInspectorPanelMaker.Get(); }
