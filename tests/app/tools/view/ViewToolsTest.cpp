/*
 * Checks that tools keep their settings through a save and a load, and that their numbered
 * properties reach the right values. The sampler test writes its two flags to a memory file, reads
 * other values back and sets them by property id. The move, rotate and zoom tools share one global
 * layer number instead, so a value set through one is read through another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/tools/view/CViewTools.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/base/zCValueRestore.h"

namespace {

// Copies the written bytes into a vector, because the memory file that holds them ends with this
// function. A tool that writes nothing gives an empty vector.
std::vector<uint8_t> Block(CToolBase& tool) {
    zCMemFile out;
    EXPECT_EQ(tool.WriteToolSettings(&out), 0);
    const auto* data = out.GetBlock()->data;
    return std::vector<uint8_t>(data, data + out.GetSize());
}

TEST(SampleTool, FlagsAreStoredAsTwoWords) {
    CSampleTool tool;
    EXPECT_EQ(tool.GetToolId(), kToolSampler);
    tool.currentLayerOnly = 1;
    tool.withLighting = 0;
    // Each flag takes four bytes, low byte first, and currentLayerOnly comes before withLighting.
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Block(tool), expected);

    // Both values are the opposite of what the tool holds now, so a read that changed nothing
    // would be noticed. Reading has to begin at the start, hence the rewind.
    zCMemFile in;
    EXPECT_EQ(kSuccess, in.WriteBool(0));
    EXPECT_EQ(kSuccess, in.WriteBool(1));
    EXPECT_EQ(kSuccess, in.Rewind());
    ASSERT_EQ(tool.ReadToolSettings(&in, 8), 0);
    EXPECT_EQ(tool.currentLayerOnly, 0);
    EXPECT_EQ(tool.withLighting, 1);

    // A block of length 0 keeps both flags.
    tool.currentLayerOnly = 1;
    tool.withLighting = 0;
    zCMemFile none;
    ASSERT_EQ(tool.ReadToolSettings(&none, 0), 0);
    EXPECT_EQ(tool.currentLayerOnly, 1);
    EXPECT_EQ(tool.withLighting, 0);
    // Holds one of the two flags although the caller announces 8 bytes, so the read has to report
    // an error.
    zCMemFile shortBlock;
    EXPECT_EQ(kSuccess, shortBlock.WriteBool(1));
    EXPECT_EQ(kSuccess, shortBlock.Rewind());
    EXPECT_NE(tool.ReadToolSettings(&shortBlock, 8), 0);
}

TEST(SampleTool, Properties) {
    // Each case sets a value and reads it back from a fresh tool. 0.4 comes back as 1, so a
    // fraction switches the flag on instead of being cut to 0. Id 3000000168 accepts a value but
    // still reads 0.
    const struct {
        uint32_t id;
        float value;
        float read;
    } cases[] = {
        {3000000171u, 1.0f, 1.0f}, {3000000171u, 0.0f, 0.0f}, {3000000172u, 0.4f, 1.0f},
        {3000000172u, 0.0f, 0.0f}, {3000000168u, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        CSampleTool tool;
        EXPECT_EQ(tool.SetProperty(c.id, c.value), 0);
        EXPECT_FLOAT_EQ(tool.GetProperty(c.id), c.read) << c.id << " " << c.value;
    }
    CSampleTool tool;
    zCArray<CToolProperty> list;
    ASSERT_EQ(tool.GetPropertyList(&list), 0);
    ASSERT_EQ(list.size, 3);
    EXPECT_EQ(list.data[0].kind, ToolPropertyKind::kCheckBox);
    EXPECT_EQ(list.data[1].stringId, 3000000172u);
    EXPECT_EQ(list.data[2].kind, ToolPropertyKind::kButton);
    // Both flags start opposite to what the reset gives, so a reset that did nothing would fail.
    tool.currentLayerOnly = 1;
    tool.withLighting = 0;
    tool.ResetSettings();
    EXPECT_EQ(tool.currentLayerOnly, 0);
    EXPECT_EQ(tool.withLighting, 1);
}

TEST(ViewTools, ShareTheLayerUnderTransform) {
    zCValueRestore<int32_t> keep(&gLayerUnderTransform, -2);
    CMoveTool move;
    CRotateTool rotate;
    CZoomTool zoom;
    EXPECT_EQ(move.GetToolId(), kToolMove);
    EXPECT_EQ(rotate.GetToolId(), kToolRotate);
    EXPECT_EQ(zoom.GetToolId(), kToolZoom);

    // 2.5 comes back as 3 through another tool: the value is rounded, not cut off, on its way into
    // the whole-number global.
    EXPECT_EQ(move.SetProperty(3000000354u, 2.5f), 0);
    EXPECT_FLOAT_EQ(zoom.GetProperty(3000000354u), 3.0f);
    ASSERT_EQ(move.SetProperty(3000000354u, -1.0f), kSuccess);
    EXPECT_FLOAT_EQ(rotate.GetProperty(3000000354u), -1.0f);
    // This id belongs to the sampler. The move tool reports success for it but must leave the
    // layer at -1 from the step before.
    ASSERT_EQ(move.SetProperty(3000000171u, 7.0f), kSuccess);
    EXPECT_EQ(gLayerUnderTransform, -1);
    // After a reset of the rotate tool the move tool moves the view again.
    rotate.ResetSettings();
    EXPECT_FLOAT_EQ(move.GetProperty(3000000354u), -2.0f);

    zCArray<CToolProperty> list;
    ASSERT_EQ(move.GetPropertyList(&list), 0);
    EXPECT_EQ(list.size, 0);
    EXPECT_TRUE(Block(move).empty());
}

}  // namespace
