/*
 * Checks which ids MakeTool turns into a tool and which give null, then that MakeTools fills its
 * list in a fixed order and hands the canvas its eraser.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/tools/factory/ToolFactory.h"
#include "tests/support/FakeAppServices.h"

namespace {

TEST(ToolFactory, EachToolIdMakesItsOwnToolAndOtherIdsNone) {
    // The ids 4899 and 4916 lie just outside the run from 4900 to 4915, so a range check that is
    // off by one fails here.
    struct Case {
        int32_t id;
        bool made;
    } cases[] = {
        {4899, false},
        {kToolOilBrush, true},
        {kToolPencil, true},
        {kToolCrayon, true},
        {kToolChalk, true},
        {kToolInkPen, true},
        {kToolPaletteKnife, true},
        {kToolEraser, true},
        {kToolSmudge, false},
        {kToolPaintTube, true},
        {kToolSampler, true},
        {kToolMove, true},
        {kToolRotate, true},
        {kToolZoom, true},
        {kToolGlitter, true},
        {kToolAirbrush, true},
        {kToolPaintRoller, true},
        {4916, false},
        {-1, false},
    };
    FakeAppServices app;
    for (const Case& c : cases) {
        const std::unique_ptr<CToolBase> tool = MakeTool(c.id);
        ASSERT_EQ(tool != nullptr, c.made) << c.id;
        if (tool) {
            EXPECT_EQ(tool->GetToolId(), c.id);
        }
    }
}

TEST(ToolFactory, MakesTheApplicationsToolsInItsOrderAndHandsTheEraserToTheCanvas) {
    FakeAppServices app;
    CCanvas canvas;
    std::vector<std::unique_ptr<CToolBase>> tools;
    MakeTools(canvas, tools);
    std::vector<int32_t> ids;
    for (const auto& tool : tools) ids.push_back(tool->GetToolId());
    // The order is not numeric: 4913 comes before 4908, 4909 comes after 4912, and 4907 is absent.
    EXPECT_EQ(ids, (std::vector<int32_t>{4900, 4901, 4902, 4903, 4904, 4905, 4906, 4913, 4908, 4910, 4911, 4912, 4909,
                                         4914, 4915}));
    ASSERT_EQ(tools.size(), ids.size());
    // Compares addresses: the canvas must point at the listed eraser itself, 4906 at index 6, not
    // at a second one.
    EXPECT_EQ(canvas.eraserTool, tools[6].get());
}

}  // namespace
