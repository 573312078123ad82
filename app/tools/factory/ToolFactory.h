#pragma once
// The tools by id: the one place that knows which class each tool id names and the
// order in which the application makes its set of tools.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/tools/base/CToolBase.h"

class CCanvas;

// Tool ids in the order the application creates its tools; the smudge tool has no
// entry, being the palette knife's third mode.
inline constexpr int32_t kToolCreationOrder[] = {
    kToolOilBrush,     kToolPencil, kToolCrayon,  kToolChalk,     kToolInkPen,
    kToolPaletteKnife, kToolEraser, kToolGlitter, kToolPaintTube, kToolMove,
    kToolRotate,       kToolZoom,   kToolSampler, kToolAirbrush,  kToolPaintRoller,
};

// A new, activated tool of the class for the id; null for the smudge tool and any id
// outside the tool ids.
std::unique_ptr<CToolBase> MakeTool(int32_t id);

// Appends one tool per id of kToolCreationOrder to `tools`, handing the eraser to the
// canvas as it is made.
void MakeTools(CCanvas& canvas, std::vector<std::unique_ptr<CToolBase>>& tools);
