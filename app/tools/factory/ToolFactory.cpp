/*
 * Turns a tool id into an object of the matching class, activates it, and can fill a list with the
 * application's whole set. Both public functions go through NewTool, so a new tool class needs a
 * case there, and an entry in kToolCreationOrder as well if the set is to contain it.
 */
#include "app/tools/factory/ToolFactory.h"

#include "app/paint/canvas/CCanvas.h"
#include "app/tools/airbrush/CAirBrushNew.h"
#include "app/tools/crayon/CCrayonNew.h"
#include "app/tools/eraser/CEraserNew.h"
#include "app/tools/glitter/CGlitterGun.h"
#include "app/tools/oil/COilPaintNew.h"
#include "app/tools/pen/CPenNew.h"
#include "app/tools/pencil/CPencilNew.h"
#include "app/tools/roller/CPaintRoller.h"
#include "app/tools/smudge/CPaletteKnifeNew.h"
#include "app/tools/tube/CTubeNew.h"
#include "app/tools/view/CViewTools.h"

namespace {

std::unique_ptr<CToolBase> NewTool(int32_t id) {
    switch (id) {
        case kToolOilBrush: return std::make_unique<COilPaintNew>();
        case kToolPencil: return std::make_unique<CPencilNew>();
        case kToolCrayon: return std::make_unique<CCrayonNew>();
        case kToolChalk: return std::make_unique<CChalkNew>();
        case kToolInkPen: return std::make_unique<CPenNew>();
        case kToolPaletteKnife: return std::make_unique<CPaletteKnifeNew>();
        case kToolEraser: return std::make_unique<CEraserNew>();
        case kToolPaintTube: return std::make_unique<CTubeNew>();
        case kToolSampler: return std::make_unique<CSampleTool>();
        case kToolMove: return std::make_unique<CMoveTool>();
        case kToolRotate: return std::make_unique<CRotateTool>();
        case kToolZoom: return std::make_unique<CZoomTool>();
        case kToolGlitter: return std::make_unique<CGlitterGun>();
        case kToolAirbrush: return std::make_unique<CAirBrushNew>();
        case kToolPaintRoller: return std::make_unique<CPaintRoller>();
        // An id without a case ends here, so callers have to test the result for null before using
        // it.
        default: return nullptr;
    }
}

}  // namespace

std::unique_ptr<CToolBase> MakeTool(int32_t id) {
    std::unique_ptr<CToolBase> tool = NewTool(id);
    if (tool) tool->Activate();
    return tool;
}

void MakeTools(CCanvas& canvas, std::vector<std::unique_ptr<CToolBase>>& tools) {
    for (int32_t id : kToolCreationOrder) {
        std::unique_ptr<CToolBase> tool = MakeTool(id);
        if (!tool) continue;
        // The canvas gets a plain pointer while the list keeps ownership. Moving the unique_ptr
        // leaves the tool's address unchanged, so the pointer holds for as long as the list keeps
        // the eraser.
        if (id == kToolEraser) canvas.SetEraserTool(tool.get());
        tools.push_back(std::move(tool));
    }
}
