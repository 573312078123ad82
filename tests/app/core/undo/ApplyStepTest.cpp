// Undo and redo of every kind of record on a painting played by the paint harness.

#include <gtest/gtest.h>

#include <functional>

#include "app/paint/resample/PaintCellResample.h"
#include "tests/app/core/undo/UndoFixture.h"

namespace {

using undotest::UndoFixture;

// The index of the first group start marker, or -1.
int32_t GroupStart(CLayerManager& layers) {
    for (int32_t i = 0; i < layers.CountAll(); ++i)
        if (IsGroupStart(layers.GetLayer(i))) return i;
    return -1;
}

TEST(ApplyStep, UndoRedoUndoOfToolStrokesGivesTheCellsBack) {
    struct Case {
        const char* name;
        int32_t tool;
        float size;
    };
    const Case cases[] = {
        {"pencil", kToolPencil, 0.3f},
        {"oil brush", kToolOilBrush, 0.5f},
        {"eraser", kToolEraser, 0.6f},
    };
    for (const Case& c : cases) {
        UndoFixture f;
        ASSERT_TRUE(f.h.SelectTool(c.tool)) << c.name;
        f.h.SetToolSize(c.size);
        f.h.SetColour(0xFF2040C0);
        const uint64_t before = f.h.MapHash();
        ASSERT_EQ(f.h.Stroke(paintharness::Wave(5, 60, 24, 12, 1.5f, 40, 0.3f, 1.0f)), kSuccess) << c.name;
        const uint64_t after = f.h.MapHash();
        ASSERT_NE(before, after) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        EXPECT_EQ(f.h.MapHash(), before) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(0), kSuccess) << c.name;
        EXPECT_EQ(f.h.MapHash(), after) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        EXPECT_EQ(f.h.MapHash(), before) << c.name;
        EXPECT_EQ(f.undo.CanUndo(), 0) << c.name;
    }
}

TEST(ApplyStep, EveryLayerOperationIsUndoneAndRedone) {
    struct Case {
        const char* name;
        std::function<void(UndoFixture&)> setUp;
        std::function<void(UndoFixture&)> change;
    };
    // Layers 0 paint, 1 group end, 2 paint, 3 group start, 4 paint.
    auto group = [](UndoFixture& f) {
        ASSERT_EQ(f.Layers().InsertLayer(1, kLayerKindGroupEnd), kSuccess);
        ASSERT_EQ(f.Layers().InsertLayer(3, kLayerKindGroupOpen), kSuccess);
    };
    CLayerTransform turn;
    turn.rotation = 0.25f;
    turn.offset = zCFPoint(3, 2);
    const Case cases[] = {
        {"1 paint layer added", nullptr,
         [](UndoFixture& f) { ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindPaint, 2), kSuccess); }},
        {"2 layer added with content", nullptr,
         [](UndoFixture& f) {
             ASSERT_EQ(f.Layers().InsertLayer(1, kLayerKindPaint), kSuccess);
             f.h.Fill(1, zCRect(0, 0, 30, 30), [](int32_t x, int32_t y) { return undotest::PaintAt(7, x, y); });
             f.undo.RecordLayerCommitted(f.Layers().GetLayer(1), 1);
         }},
        {"3 layer deleted", nullptr, [](UndoFixture& f) { ASSERT_EQ(f.Layers().DeleteLayer(1), kSuccess); }},
        {"4 layer moved", nullptr,
         [](UndoFixture& f) {
             CLayerIndexPair pair{0, 2};
             f.Layers().MoveLayer(pair, 1);
         }},
        {"5 layers merged", nullptr,
         [](UndoFixture& f) {
             CLayerIndexPair pair{2, 1};
             f.Layers().MergeLayers(pair, 1);
         }},
        {"6 layer duplicated", nullptr,
         [](UndoFixture& f) {
             CLayerIndexPair pair{1, 2};
             f.Layers().DuplicateLayer(pair, 1);
         }},
        {"7 flatten", nullptr, [](UndoFixture& f) { f.Layers().Flatten(1); }},
        {"8 canvas resized", nullptr,
         [](UndoFixture& f) {
             CLayerResize size;
             size.width = 80;
             size.height = 40;
             size.scale = 1;
             size.filter = 1;
             ASSERT_EQ(f.h.canvas.Resize(size, 1), kSuccess);
         }},
        {"9 group merged", group, [](UndoFixture& f) { f.Layers().MergeGroup(GroupStart(f.Layers()), 1); }},
        {"10 group transformed", group,
         [turn](UndoFixture& f) {
             const int32_t start = GroupStart(f.Layers());
             f.undo.RecordGroupTransform(f.Layers().layers, start, turn, nullptr);
             f.h.Layer(start - 1) ? (void)f.h.Layer(start - 1)->TransformCells(turn, zCPoint(64, 48)) : (void)0;
         }},
        {"11 all layers transformed", nullptr,
         [turn](UndoFixture& f) {
             f.undo.RecordAllTransform(f.Layers().layers, turn, nullptr);
             for (int32_t i = 0; i < f.Layers().CountAll(); ++i)
                 if (CLayer* layer = f.h.Layer(i)) {
                     ASSERT_EQ(layer->TransformCells(turn, zCPoint(64, 48)), kSuccess);
                 }
         }},
        {"12 layer properties", nullptr,
         [](UndoFixture& f) {
             f.Layers().RecordSettingsUndo(1);
             f.Layers().GetLayer(1)->SetOpacity(0.25f);
             f.Layers().GetLayer(1)->SetBlendMode(5);
         }},
        {"13 group added", nullptr,
         [](UndoFixture& f) {
             // As the layer pane makes a group: its end marker, then the recorded start.
             ASSERT_EQ(f.Layers().AddLayer(0, 0, kLayerKindGroupEnd, 2), kSuccess);
             ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindGroupOpen, 3), kSuccess);
         }},
        {"14 group deleted", group,
         [](UndoFixture& f) { ASSERT_EQ(f.Layers().DeleteLayer(GroupStart(f.Layers())), kSuccess); }},
    };
    for (const Case& c : cases) {
        UndoFixture f;
        ASSERT_EQ(f.initResult, kSuccess);
        if (c.setUp) c.setUp(f);
        const std::string before = f.Snapshot();
        c.change(f);
        const std::string after = f.Snapshot();
        ASSERT_NE(before, after) << c.name;
        ASSERT_EQ(f.undo.CanUndo(), 1) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        EXPECT_EQ(f.Snapshot(), before) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(0), kSuccess) << c.name;
        EXPECT_EQ(f.Snapshot(), after) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        EXPECT_EQ(f.Snapshot(), before) << c.name << " (second undo)";
    }
}

TEST(ApplyStep, ARecordAfterTwoUndosEndsRedo) {
    UndoFixture f;
    ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindPaint, 3), kSuccess);
    ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindPaint, 4), kSuccess);
    f.undo.ApplyStep(1);
    f.undo.ApplyStep(1);
    EXPECT_EQ(f.undo.CanRedo(), 1);
    ASSERT_EQ(f.Layers().DeleteLayer(0), kSuccess);
    EXPECT_EQ(f.undo.CanRedo(), 0);
    const std::string now = f.Snapshot();
    EXPECT_EQ(f.undo.ApplyStep(0), kSuccess);
    EXPECT_EQ(f.Snapshot(), now);
    EXPECT_EQ(f.undo.ApplyStep(1), kSuccess);
    EXPECT_EQ(f.Layers().CountAll(), 3);
    EXPECT_EQ(f.undo.CanUndo(), 0);
}

TEST(ApplyStep, AnUnknownTypeOnlyMovesThePosition) {
    for (int32_t type : {19, 40, -3}) {
        UndoFixture f;
        zCStream* stream = f.undo.BeginRecord(type, 5);
        ASSERT_NE(stream, nullptr);
        stream->WriteU32(0xDEADBEEF);
        ASSERT_EQ(f.undo.EndRecord(), kSuccess);
        const std::string before = f.Snapshot();
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << type;
        EXPECT_EQ(f.undo.position, 0) << type;
        EXPECT_EQ(f.Snapshot(), before) << type;
        EXPECT_EQ(f.undo.ApplyStep(0), kSuccess) << type;
        EXPECT_EQ(f.undo.position, 28) << type;
        EXPECT_EQ(f.Snapshot(), before) << type;
    }
}

TEST(ApplyStep, ACellRecordForALayerThatIsNoLongerPaintIsPassedOnRedo) {
    UndoFixture f;
    ASSERT_TRUE(f.h.SelectTool(kToolPencil));
    f.h.SelectLayer(0);
    ASSERT_EQ(f.h.Stroke(paintharness::Line(5, 5, 40, 30, 20, 0.5f, 1.0f)), kSuccess);
    ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindGroupOpen, 0), kSuccess);  // layer 0 is now a group end
    f.undo.ApplyStep(1);                                // the group goes
    f.undo.ApplyStep(1);                                // the stroke goes
    ASSERT_EQ(f.Layers().InsertLayer(0, kLayerKindGroupEnd), kSuccess);  // unrecorded: the index names a marker
    ASSERT_EQ(f.undo.CanRedo(), 1);
    EXPECT_EQ(f.undo.ApplyStep(0), kSuccess);
    EXPECT_EQ(f.undo.ApplyStep(0), kSuccess);  // the group again
    EXPECT_EQ(f.undo.CanRedo(), 0) << "redo is not stuck on the unappliable record";
}

TEST(ApplyStep, PropertiesSwapEachWay) {
    UndoFixture f;
    f.Layers().GetLayer(2)->SetOpacity(0.5f);
    f.undo.RecordVisibility(2, f.Layers().layers);
    f.Layers().GetLayer(2)->SetVisible(0);
    f.undo.ApplyStep(1);
    EXPECT_EQ(f.Layers().GetLayer(2)->GetVisible(), 1);
    EXPECT_FLOAT_EQ(f.Layers().GetLayer(2)->GetOpacity(), 0.5f);
    f.undo.ApplyStep(0);
    EXPECT_EQ(f.Layers().GetLayer(2)->GetVisible(), 0);
}

TEST(ApplyStep, StencilRecordsPassThroughTheStencilManager) {
    struct Case {
        const char* name;
        std::function<void(UndoFixture&)> change;
    };
    const Case cases[] = {
        {"15 one stencil's state",
         [](UndoFixture& f) {
             f.undo.RecordStencils(f.stencils.stencils[1].get(), 0);
             f.stencils.stencils[1]->state = "moved";
         }},
        {"15 every stencil's state",
         [](UndoFixture& f) {
             f.undo.RecordStencils(nullptr, 0);
             f.stencils.stencils[0]->state = "turned";
             f.stencils.stencils[1]->state = "rule2";  // a swapped state keeps its length
         }},
        {"16 every stencil removed",
         [](UndoFixture& f) {
             f.undo.RecordStencils(nullptr, 1);
             f.stencils.stencils.clear();
         }},
        {"16 one stencil removed",
         [](UndoFixture& f) {
             f.undo.RecordStencils(f.stencils.stencils[1].get(), 1);
             f.stencils.stencils.pop_back();
         }},
        {"17 stencil added",
         [](UndoFixture& f) {
             FakeStencil* added = f.stencils.Add("new", "pixels");
             f.undo.RecordStencilAdded(added);
         }},
        {"18 stencil from a layer",
         [](UndoFixture& f) {
             FakeStencil* made = f.stencils.Add("from layer 1");
             f.undo.RecordStencilFromLayer(made, 1);
         }},
    };
    for (const Case& c : cases) {
        UndoFixture f;
        f.stencils.Add("circle", "disc");
        f.stencils.Add("ruler", "bar");
        const std::vector<std::string> before = f.stencils.States();
        c.change(f);
        const std::vector<std::string> after = f.stencils.States();
        ASSERT_NE(before, after) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        EXPECT_EQ(f.stencils.States(), before) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(0), kSuccess) << c.name;
        EXPECT_EQ(f.stencils.States().size(), after.size()) << c.name;
        if (c.name[1] == '5') {
            EXPECT_EQ(f.stencils.States(), after) << c.name;
        }
    }
}

TEST(ApplyStep, UndoOfAResizeRestoresTheStencils) {
    UndoFixture f;
    f.stencils.Add("circle", "disc");
    CLayerResize size;
    size.width = 32;
    size.height = 32;
    ASSERT_EQ(f.h.canvas.Resize(size, 1), kSuccess);
    f.stencils.stencils[0]->state = "moved by the resize";
    f.undo.ApplyStep(1);
    EXPECT_EQ(f.stencils.stencils[0]->state, "circle");
    EXPECT_EQ(f.h.project.width, UndoFixture::kWidth);
    EXPECT_EQ(f.undo.blocksX, 4);
}

}  // namespace
