// A resize that fails, refused for its size or cut short by memory part-way: the painting,
// its undo and its redo are as they were, and the painting saved afterwards opens again
// as it was.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/stroke/CStrokeTarget.h"
#include "tests/app/core/file/PaintingFileFixture.h"
#include "tests/support/FailingAlloc.h"

namespace {

using paintingfiletest::Cells;
using paintingfiletest::SameCells;

// A painting file holds sides of 50 pixels and more.
constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 80;

// A painting of 96 x 80 with one stroke, its undo step recorded as a tool records it;
// with `redoable`, a second stroke undone again, so that there is a step to redo.
struct StrokedPainting {
    explicit StrokedPainting(bool redoable) {
        (void)t.app.stringTable.AddString(kResizeTooLargeStringId, zCString(u"resize ^1 x ^2 too large"),
                                    zCString(u"resize refused"));
        EXPECT_EQ(t.NewDocument(kWidth, kHeight), kSuccess);
        blank = Cells(Layer());
        Stroke(zCRect(8, 8, 40, 30), CPixel(0xFF2040C0), 900);
        stroked = Cells(Layer());
        if (redoable) {
            Stroke(zCRect(20, 4, 60, 44), CPixel(0xFFC04020), 500);
            EXPECT_EQ(Send(MsgTo::kBackbone, kMsgUndo, nullptr), kSuccess);
        }
        EXPECT_TRUE(SameCells(Cells(Layer()), stroked));
        t.alert.shown.clear();
    }
    CLayerBase* Layer() { return t.Canvas().layerManager.GetLayer(0); }
    CPGXUndoManager& Undo() { return t.backbone->GetUndoManager(); }
    void Stroke(const zCRect& area, CPixel colour, uint16_t amount) {
        std::unique_ptr<CStrokeTarget> target;
        ASSERT_EQ(MakeStrokeTarget(t.Canvas(), *static_cast<CLayer*>(Layer()), target), kSuccess);
        Undo().BeginCellRecord(kUndoCells, 0);
        Undo().RecordRegion(area, &target->target);
        paintingfiletest::PaintBlock(Layer(), area.left, area.top, area.right, area.bottom, colour, amount);
        EXPECT_EQ(Undo().EndCellRecord(), kSuccess);
    }
    zResult Resize(int32_t width, int32_t height, int32_t scale) {
        CCanvasResizeRequest request;
        request.width = width;
        request.height = height;
        request.resolution = 72.0f;
        request.scale = scale;
        request.filter = 1;
        return Send(MsgTo::kBackbone, kMsgResizeCanvas, nullptr, &request);
    }

    // What a failed resize must leave: the size, the stroke, the undo and redo as they
    // were; the painting saved and opened again as it was; redo then undo as before.
    void ExpectUnchanged(const std::string& name, bool redoable) {
        SCOPED_TRACE(name);
        EXPECT_EQ(t.backbone->GetProject().width, kWidth);
        EXPECT_EQ(t.backbone->GetProject().height, kHeight);
        EXPECT_EQ(t.Canvas().width, kWidth);
        EXPECT_EQ(Layer()->GetWidth(), kWidth);
        EXPECT_EQ(Layer()->GetHeight(), kHeight);
        EXPECT_TRUE(SameCells(Cells(Layer()), stroked)) << "the stroke as it was";
        EXPECT_EQ(Undo().CanUndo(), 1);
        EXPECT_EQ(Undo().CanRedo(), redoable ? 1 : 0);

        const std::string path = t.folder.File("after.paint");
        ASSERT_EQ(t.Save(path), kSuccess);
        if (!redoable) {
            // Redo has nothing to bring back: the stroke stays, then undo takes it away.
            (void)Send(MsgTo::kBackbone, kMsgRedo, nullptr);  // nothing to redo answers either way
            EXPECT_EQ(t.Canvas().width, kWidth);
            EXPECT_TRUE(SameCells(Cells(Layer()), stroked)) << "redo changed the painting";
            EXPECT_EQ(Send(MsgTo::kBackbone, kMsgUndo, nullptr), kSuccess);
            EXPECT_TRUE(SameCells(Cells(Layer()), blank)) << "undo takes the stroke back";
        }
        t.Fresh();
        ASSERT_EQ(t.Open(path), kSuccess);
        EXPECT_EQ(t.Canvas().width, kWidth);
        EXPECT_EQ(t.Canvas().height, kHeight);
        EXPECT_TRUE(SameCells(Cells(Layer()), stroked)) << "the saved painting";
    }

    paintingfiletest::Installed t;
    std::vector<CPaintCell> blank;
    std::vector<CPaintCell> stroked;
};

TEST(BackboneResizeFailure, ASizeMemoryCannotHoldChangesNothingAndSaysSo) {
    const struct {
        const char* name;
        int32_t scale;  // 1 Image Size, 0 Canvas Size
        bool redoable;
    } rows[] = {
        {"image size", 1, false},
        {"image size with a step to redo", 1, true},
        {"canvas size", 0, false},
        {"canvas size with a step to redo", 0, true},
    };
    for (const auto& row : rows) {
        StrokedPainting p(row.redoable);
        EXPECT_EQ(p.Resize(32000, 24000, row.scale), kOutOfMemory) << row.name;
        ASSERT_EQ(p.t.alert.shown.size(), 1u) << row.name;
        EXPECT_NE(p.t.alert.shown[0].text.find("resize 32000 x 24000 too large"), std::string::npos)
            << row.name << ": " << p.t.alert.shown[0].text;
        p.ExpectUnchanged(row.name, row.redoable);
    }
}

// One allocation failing at each point of an image size in turn: wherever the resize
// stops, after its step was recorded too, the painting is put back and nothing is left
// to redo.
TEST(BackboneResizeFailure, AnAllocationFailingPartWayLeavesThePaintingAndNothingToRedo) {
    int failed = 0;
    for (int successes = 0; successes < 4000; ++successes) {
        StrokedPainting p(false);
        zResult r;
        int calls = 0;
        {
            FailingAlloc failing(successes, 1);
            r = p.Resize(kWidth + 16, kHeight - 8, 1);
            calls = FailingAlloc::Calls();
        }
        if (calls <= successes) break;  // the failure came after the resize
        if (r == kSuccess) continue;
        ++failed;
        p.ExpectUnchanged("allocation " + std::to_string(successes) + " fails", false);
    }
    EXPECT_GT(failed, 0);
}

}  // namespace
