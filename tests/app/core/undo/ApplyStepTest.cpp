// Undo and redo of every kind of record on a painting played by the paint harness.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <limits>

#include "app/paint/resample/PaintCellResample.h"
#include "tests/app/core/undo/UndoFixture.h"
#include "tests/support/FailingAlloc.h"

namespace {

using undotest::GroupStart;
using undotest::ResizeTo80x40;
using undotest::UndoFixture;

// Each tool gets a fresh fixture and draws one stroke. The cell map's hash is then followed
// through undo, redo and a second undo, which shows that a redo leaves the record fit to be undone
// again.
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
        // The hash is taken after the tool, size and colour are chosen, so the stroke alone lies
        // between it and the next one.
        const uint64_t before = f.h.MapHash();
        ASSERT_EQ(f.h.Stroke(paintharness::Wave(5, 60, 24, 12, 1.5f, 40, 0.3f, 1.0f)), kSuccess) << c.name;
        const uint64_t after = f.h.MapHash();
        // A stroke that left no mark would let every later comparison hold without testing
        // anything, so the case stops here.
        ASSERT_NE(before, after) << c.name;
        // ApplyStep takes the direction: 1 undoes the step before the position, 0 redoes the step
        // after it.
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        EXPECT_EQ(f.h.MapHash(), before) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(0), kSuccess) << c.name;
        EXPECT_EQ(f.h.MapHash(), after) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        EXPECT_EQ(f.h.MapHash(), before) << c.name;
        // One undo has to empty the history. A stroke split over two records would still leave
        // something to undo here.
        EXPECT_EQ(f.undo.CanUndo(), 0) << c.name;
    }
}

// New Group as the layer panes ask for it, with the layer at `current` current.
void NewGroupAbove(UndoFixture& f, int32_t current) {
    // The new markers go in relative to the current layer, the end marker at current + 1 and the
    // start at current + 2, with nothing between them. In the group layout paint, end, paint,
    // start, paint, a current of 1 puts them at 2 and 3, inside the old group; a current of 3 puts
    // them at 4 and 5, between the old start and the top paint layer.
    f.Layers().currentIndex = current;
    ASSERT_EQ(f.Layers().HandleMessage(kMsgNewLayer.id, nullptr, kLayerKindGroupOpen, 1), kSuccess);
    ASSERT_EQ(f.Layers().GetLayer(current + 1)->GetKind(), kLayerKindGroupEnd);
    ASSERT_EQ(f.Layers().GetLayer(current + 2)->GetKind(), kLayerKindGroupOpen);
}

// Runs one table of commands through the same cycle of undo, redo, undo, comparing whole
// snapshots. A row has to leave exactly the change that one step takes back, so whatever it needs
// beforehand belongs in setUp, ahead of the first snapshot.
TEST(ApplyStep, EveryLayerOperationIsUndoneAndRedone) {
    struct Case {
        const char* name;
        std::function<void(UndoFixture&)> setUp;
        std::function<void(UndoFixture&)> change;
    };
    // Layers 0 paint, 1 group end, 2 paint, 3 group start, 4 paint.
    auto group = [](UndoFixture& f) {
        // InsertLayer records nothing, so the group is part of the starting state and not a step.
        // The order matters: the fixture's three paint layers become paint, end, paint, paint, and
        // the start marker at index 3 then closes the group over the one at 2.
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
             // The fill makes no step of its own, so the layer is filled before it is recorded:
             // the redo has to bring these cells back from this one record.
             f.h.Fill(1, zCRect(0, 0, 30, 30), [](int32_t x, int32_t y) { return undotest::PaintAt(7, x, y); });
             EXPECT_EQ(kSuccess, f.undo.RecordLayerCommitted(f.Layers().GetLayer(1), 1));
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
             ASSERT_EQ(f.Layers().MergeLayers(pair, 1), kSuccess);
         }},
        {"6 layer duplicated", nullptr,
         [](UndoFixture& f) {
             CLayerIndexPair pair{1, 2};
             EXPECT_EQ(f.Layers().DuplicateLayer(pair, 1), kSuccess);
         }},
        {"7 flatten", nullptr, [](UndoFixture& f) { ASSERT_EQ(f.Layers().Flatten(1), kSuccess); }},
        {"8 canvas resized", nullptr, ResizeTo80x40},
        {"9 group merged", group,
         [](UndoFixture& f) { ASSERT_EQ(f.Layers().MergeGroup(GroupStart(f.Layers()), 1), kSuccess); }},
        {"10 group transformed", group,
         [turn](UndoFixture& f) {
             // Recording a transform does not carry it out, so the row turns the cells itself.
             // With the start marker at 3, the group's one paint layer is at 2, which is start -
             // 1. The arguments have to match what a redo uses, or the snapshot after the redo
             // would differ from this one.
             const int32_t start = GroupStart(f.Layers());
             EXPECT_EQ(kSuccess, f.undo.RecordGroupTransform(f.Layers().layers, start, turn, nullptr));
             f.h.Layer(start - 1) ? (void)f.h.Layer(start - 1)->TransformCells(turn, zCPoint(64, 48)) : (void)0;
         }},
        {"11 all layers transformed", nullptr,
         [turn](UndoFixture& f) {
             EXPECT_EQ(kSuccess, f.undo.RecordAllTransform(f.Layers().layers, turn, nullptr));
             // Layer(i) can give null, and such an index is passed over, so the loop may run over
             // the whole list whatever kinds it holds.
             for (int32_t i = 0; i < f.Layers().CountAll(); ++i)
                 if (CLayer* layer = f.h.Layer(i)) {
                     ASSERT_EQ(layer->TransformCells(turn, zCPoint(64, 48)), kSuccess);
                 }
         }},
        {"12 layer properties", nullptr,
         [](UndoFixture& f) {
             // The settings are recorded before they change, as the record has to hold the old
             // opacity and blend mode. The new ones are set later, so a redo can know them only if
             // the undo puts them aside.
             f.Layers().RecordSettingsUndo(1);
             f.Layers().GetLayer(1)->SetOpacity(0.25f);
             f.Layers().GetLayer(1)->SetBlendMode(5);
         }},
        {"13 group added", nullptr,
         [](UndoFixture& f) {
             // As the layer pane makes a group: its end marker, then the recorded start.
             ASSERT_EQ(f.Layers().AddLayer(0, 0, kLayerKindGroupEnd, 2), kSuccess);
             // Two layers are added here, yet the check below allows a single undo: the step of
             // the start marker has to take the end marker away too.
             ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindGroupOpen, 3), kSuccess);
         }},
        {"14 group deleted", group,
         [](UndoFixture& f) { ASSERT_EQ(f.Layers().DeleteLayer(GroupStart(f.Layers())), kSuccess); }},
        // New Group with a marker current: the new group is empty, right above the
        // marker, and its undo takes no other layer away.
        {"15 group added above an end marker", group, [](UndoFixture& f) { NewGroupAbove(f, 1); }},
        {"16 group added above a start marker", group, [](UndoFixture& f) { NewGroupAbove(f, 3); }},
    };
    for (const Case& c : cases) {
        UndoFixture f;
        ASSERT_EQ(f.initResult, kSuccess);
        // Many rows have no set-up, and calling an empty std::function throws.
        if (c.setUp) c.setUp(f);
        const std::string before = f.Snapshot();
        // An ASSERT that fails inside the row's function leaves only that function, not the test.
        // The checks that follow are what stop a row whose command did nothing.
        c.change(f);
        const std::string after = f.Snapshot();
        ASSERT_NE(before, after) << c.name;
        ASSERT_EQ(f.undo.CanUndo(), 1) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        EXPECT_EQ(f.Snapshot(), before) << c.name;
        EXPECT_EQ(f.undo.ApplyStep(0), kSuccess) << c.name;
        EXPECT_EQ(f.Snapshot(), after) << c.name;
        // The second undo reads the record after an undo and a redo have both used it, so anything
        // either of them wrote into it wrongly shows up here.
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        EXPECT_EQ(f.Snapshot(), before) << c.name << " (second undo)";
    }
}

// Two steps are undone and a new one is recorded in their place. The new record has to end the
// redo history, though both undone steps were still waiting.
TEST(ApplyStep, ARecordAfterTwoUndosEndsRedo) {
    UndoFixture f;
    ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindPaint, 3), kSuccess);
    ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindPaint, 4), kSuccess);
    EXPECT_EQ(kSuccess, f.undo.ApplyStep(1));
    EXPECT_EQ(kSuccess, f.undo.ApplyStep(1));
    EXPECT_EQ(f.undo.CanRedo(), 1);
    ASSERT_EQ(f.Layers().DeleteLayer(0), kSuccess);
    EXPECT_EQ(f.undo.CanRedo(), 0);
    const std::string now = f.Snapshot();
    // A redo with nothing ahead answers kHandledResult rather than kSuccess, and the snapshot
    // below confirms that it left the painting alone.
    EXPECT_EQ(f.undo.ApplyStep(0), kHandledResult) << "nothing to redo";
    EXPECT_EQ(f.Snapshot(), now);
    EXPECT_EQ(f.undo.ApplyStep(1), kSuccess);
    // The count runs 3 at the start, 5 after the two additions, 3 after the two undos, 2 after the
    // deletion and 3 again now. The deletion was the one record left, so nothing remains to undo.
    EXPECT_EQ(f.Layers().CountAll(), 3);
    EXPECT_EQ(f.undo.CanUndo(), 0);
}

// Undo or redo with no step to apply changes nothing and answers 2: what a new step set
// aside to redo stays, and comes back when that step is withdrawn.
TEST(ApplyStep, NothingToApplyKeepsWhatWasSetAsideToRedo) {
    UndoFixture f;
    EXPECT_EQ(f.undo.ApplyStep(1), kHandledResult) << "no history";
    ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindPaint, 3), kSuccess);
    ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindPaint, 4), kSuccess);
    ASSERT_EQ(f.undo.ApplyStep(1), kSuccess);
    // This state has four layers, with the second addition waiting to be redone. It must survive
    // both the refused redo and the withdrawal.
    const std::string undone = f.Snapshot();
    // A command records its step, then fails before it changes anything.
    ASSERT_EQ(f.undo.RecordLayerMoved(CLayerIndexPair{0, 2}, nullptr), kSuccess);
    EXPECT_EQ(f.undo.ApplyStep(0), kHandledResult) << "nothing to redo past the new step";
    // The move was recorded but never made, so its record has to be withdrawn and not undone: an
    // undo would move a layer back that had never moved.
    f.undo.WithdrawLastStep();
    EXPECT_EQ(f.Snapshot(), undone);
    ASSERT_EQ(f.undo.CanRedo(), 1) << "what there was to redo is back";
    EXPECT_EQ(f.undo.ApplyStep(0), kSuccess);
    // Five layers show that the redo brought back the second addition, not the withdrawn move: 3 +
    // 2 = 5.
    EXPECT_EQ(f.Layers().CountAll(), 5);
}

// Records of types that ApplyStep has no handling for must not block the history. They are stepped
// over in both directions with success, and the painting does not change.
TEST(ApplyStep, AnUnknownTypeOnlyMovesThePosition) {
    for (int32_t type : {19, 40, -3}) {
        UndoFixture f;
        zCStream* stream = f.undo.BeginRecord(type, 5);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(kSuccess, stream->WriteU32(0xDEADBEEF));
        ASSERT_EQ(f.undo.EndRecord(), kSuccess);
        const std::string before = f.Snapshot();
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << type;
        EXPECT_EQ(f.undo.position, 0) << type;
        EXPECT_EQ(f.Snapshot(), before) << type;
        EXPECT_EQ(f.undo.ApplyStep(0), kSuccess) << type;
        // The whole record is passed: 4 bytes of payload and 24 of framing, of which the trailer
        // is 12, make 28. A change to the record's framing changes this number.
        EXPECT_EQ(f.undo.position, 28) << type;
        EXPECT_EQ(f.Snapshot(), before) << type;
    }
}

// A stroke's record names its layer by index. The test makes that index name a group marker before
// the redo, which then has to step past the record with success, or the steps behind it could
// never be reached.
TEST(ApplyStep, ACellRecordForALayerThatIsNoLongerPaintIsPassedOnRedo) {
    UndoFixture f;
    ASSERT_TRUE(f.h.SelectTool(kToolPencil));
    f.h.SelectLayer(0);
    // The stroke is drawn on layer 0 and recorded first, so it is the last to be undone and the
    // first to be redone.
    ASSERT_EQ(f.h.Stroke(paintharness::Line(5, 5, 40, 30, 20, 0.5f, 1.0f)), kSuccess);
    ASSERT_EQ(f.Layers().AddLayer(1, 1, kLayerKindGroupOpen, 0), kSuccess);  // layer 0 is now a group end
    EXPECT_EQ(kSuccess, f.undo.ApplyStep(1));                                // the group goes
    EXPECT_EQ(kSuccess, f.undo.ApplyStep(1));                                // the stroke goes
    // The insertion pushes the painted layer up to index 1 without telling the history, whose next
    // redo still names index 0.
    ASSERT_EQ(f.Layers().InsertLayer(0, kLayerKindGroupEnd), kSuccess);  // unrecorded: the index names a marker
    ASSERT_EQ(f.undo.CanRedo(), 1);
    EXPECT_EQ(f.undo.ApplyStep(0), kSuccess);
    EXPECT_EQ(f.undo.ApplyStep(0), kSuccess);  // the group again
    EXPECT_EQ(f.undo.CanRedo(), 0) << "redo is not stuck on the unappliable record";
}

// One record serves both directions: applying it exchanges the values it holds with those of the
// layer.
TEST(ApplyStep, PropertiesSwapEachWay) {
    UndoFixture f;
    f.Layers().GetLayer(2)->SetOpacity(0.5f);
    // The record is made while the layer is visible. It is hidden only afterwards, so the redo
    // below can hide it again only with the value that the undo stored.
    EXPECT_EQ(kSuccess, f.undo.RecordVisibility(2, f.Layers().layers));
    f.Layers().GetLayer(2)->SetVisible(0);
    EXPECT_EQ(kSuccess, f.undo.ApplyStep(1));
    EXPECT_EQ(f.Layers().GetLayer(2)->GetVisible(), 1);
    // The opacity was set before the record was made, so undoing the visibility must leave it at
    // 0.5.
    EXPECT_FLOAT_EQ(f.Layers().GetLayer(2)->GetOpacity(), 0.5f);
    EXPECT_EQ(kSuccess, f.undo.ApplyStep(0));
    EXPECT_EQ(f.Layers().GetLayer(2)->GetVisible(), 0);
}

// Follows each kind of stencil record through undo and redo, comparing the stencils' states
// instead of the painting. RecordStencils takes one stencil, or null for all of them, and a flag
// that is 0 for a change of state and 1 for a removal.
TEST(ApplyStep, StencilRecordsPassThroughTheStencilManager) {
    struct Case {
        const char* name;
        std::function<void(UndoFixture&)> change;
    };
    const Case cases[] = {
        {"15 one stencil's state",
         [](UndoFixture& f) {
             EXPECT_EQ(kSuccess, f.undo.RecordStencils(f.stencils.stencils[1].get(), 0));
             // The new text has to be as long as the old, since the states are exchanged inside
             // the record: "moved" and "ruler" both have five letters, "turned" and "circle" six.
             f.stencils.stencils[1]->state = "moved";
         }},
        {"15 every stencil's state",
         [](UndoFixture& f) {
             EXPECT_EQ(kSuccess, f.undo.RecordStencils(nullptr, 0));
             f.stencils.stencils[0]->state = "turned";
             f.stencils.stencils[1]->state = "rule2";  // a swapped state keeps its length
         }},
        {"16 every stencil removed",
         [](UndoFixture& f) {
             EXPECT_EQ(kSuccess, f.undo.RecordStencils(nullptr, 1));
             // Removal comes after the record, which needs the stencils still there to save their
             // states.
             f.stencils.stencils.clear();
         }},
        {"16 one stencil removed",
         [](UndoFixture& f) {
             EXPECT_EQ(kSuccess, f.undo.RecordStencils(f.stencils.stencils[1].get(), 1));
             // The last stencil is index 1, the same one that was just recorded. Removing another
             // would make the undo bring back the wrong one.
             f.stencils.stencils.pop_back();
         }},
        {"17 stencil added",
         [](UndoFixture& f) {
             // An addition is recorded the other way round from a removal: the stencil has to
             // exist before the record can refer to it.
             FakeStencil* added = f.stencils.Add("new", "pixels");
             EXPECT_EQ(kSuccess, f.undo.RecordStencilAdded(added));
         }},
        {"18 stencil from a layer",
         [](UndoFixture& f) {
             FakeStencil* made = f.stencils.Add("from layer 1");
             EXPECT_EQ(kSuccess, f.undo.RecordStencilFromLayer(made, 1));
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
        // The second character of the name picks the two "15" rows, whose redo must give the exact
        // states. The other rows are held to the number of stencils alone.
        if (c.name[1] == '5') {
            EXPECT_EQ(f.stencils.States(), after) << c.name;
        }
    }
}

// A resize record also carries the stencils as they were when the resize was made, so its undo
// restores them along with the canvas.
TEST(ApplyStep, UndoOfAResizeRestoresTheStencils) {
    UndoFixture f;
    f.stencils.Add("circle", "disc");
    CLayerResize size;
    size.width = 32;
    size.height = 32;
    ASSERT_EQ(f.h.canvas.Resize(size, 1), kSuccess);
    // The state is changed by hand after the resize is recorded, standing for stencils that moved
    // with the canvas.
    f.stencils.stencils[0]->state = "moved by the resize";
    EXPECT_EQ(kSuccess, f.undo.ApplyStep(1));
    EXPECT_EQ(f.stencils.stencils[0]->state, "circle");
    EXPECT_EQ(f.h.project.width, UndoFixture::kWidth);
    // The undo manager keeps a block count of its own, which has to return together with the
    // project's width.
    EXPECT_EQ(f.undo.blocksX, 4);
}

// A record whose framing is whole but whose payload is damaged (a saved layer's or
// stencil's tag or length, as a fuzzer finds them) is refused with its code before any
// of it is applied: the painting, the stencils, the position and the step file stay as
// they were. Each case damages a saved piece after the first, where a half-made step
// would already have changed the painting.
TEST(ApplyStep, ADamagedRecordIsRefusedWholeAndKeepsTheHistory) {
    struct Case {
        const char* name;
        std::function<void(UndoFixture&)> setUp;
        std::function<void(UndoFixture&)> change;
        int32_t redo;      // the damaged piece is read by redo (after an undo) rather than undo
        int64_t prefix;    // payload bytes before the first saved piece
        int32_t piece;     // which saved piece: 0 the first
        bool length;       // its length word rather than its tag
    };
    auto group = [](UndoFixture& f) {
        ASSERT_EQ(f.Layers().InsertLayer(1, kLayerKindGroupEnd), kSuccess);
        ASSERT_EQ(f.Layers().InsertLayer(3, kLayerKindGroupOpen), kSuccess);
    };
    auto stencils = [](UndoFixture& f) {
        f.stencils.Add("circle", "disc");
        f.stencils.Add("ruler", "bar");
    };
    CLayerTransform turn;
    turn.rotation = 0.25f;
    const Case cases[] = {
        {"2 layer added with content, redo", nullptr,
         [](UndoFixture& f) {
             ASSERT_EQ(f.Layers().InsertLayer(1, kLayerKindPaint), kSuccess);
             EXPECT_EQ(kSuccess, f.undo.RecordLayerCommitted(f.Layers().GetLayer(1), 1));
         },
         1, 0, 0, true},
        {"3 layer deleted", nullptr, [](UndoFixture& f) { ASSERT_EQ(f.Layers().DeleteLayer(1), kSuccess); }, 0, 0, 0,
         false},
        {"5 layers merged", nullptr,
         [](UndoFixture& f) {
             CLayerIndexPair pair{2, 1};
             ASSERT_EQ(f.Layers().MergeLayers(pair, 1), kSuccess);
         },
         0, 8, 1, true},
        {"7 flatten", nullptr, [](UndoFixture& f) { ASSERT_EQ(f.Layers().Flatten(1), kSuccess); }, 0, 4, 2, false},
        {"8 canvas resized", stencils,
         [](UndoFixture& f) {
             CLayerResize size;
             size.width = 80;
             size.height = 40;
             size.scale = 1;
             ASSERT_EQ(f.h.canvas.Resize(size, 1), kSuccess);
         },
         0, 44, 1, true},
        {"9 group merged", group,
         [](UndoFixture& f) { ASSERT_EQ(f.Layers().MergeGroup(GroupStart(f.Layers()), 1), kSuccess); }, 0, 12, 1,
         false},
        {"10 group transformed", group,
         [turn](UndoFixture& f) {
             // The transform is recorded but not applied: the undo is to be refused, so the
             // record's bytes are all this row needs.
             EXPECT_EQ(kSuccess, f.undo.RecordGroupTransform(f.Layers().layers, GroupStart(f.Layers()), turn, nullptr));
         },
         0, 28, 1, false},
        {"11 all layers transformed", nullptr,
         [turn](UndoFixture& f) { EXPECT_EQ(kSuccess, f.undo.RecordAllTransform(f.Layers().layers, turn, nullptr)); }, 0, 28, 2, true},
        {"14 group deleted", group,
         [](UndoFixture& f) { ASSERT_EQ(f.Layers().DeleteLayer(GroupStart(f.Layers())), kSuccess); }, 0, 12, 1,
         false},
        {"15 every stencil's state", stencils,
         [](UndoFixture& f) {
             EXPECT_EQ(kSuccess, f.undo.RecordStencils(nullptr, 0));
             f.stencils.stencils[0]->state = "turned";
         },
         0, 12, 1, false},
        {"16 every stencil removed", stencils,
         [](UndoFixture& f) {
             EXPECT_EQ(kSuccess, f.undo.RecordStencils(nullptr, 1));
             f.stencils.stencils.clear();
         },
         0, 12, 1, true},
        {"16 every stencil removed, redo", stencils,
         [](UndoFixture& f) {
             EXPECT_EQ(kSuccess, f.undo.RecordStencils(nullptr, 1));
             f.stencils.stencils.clear();
         },
         1, 12, 1, false},
        {"17 stencil added, redo", stencils,
         [](UndoFixture& f) { EXPECT_EQ(kSuccess, f.undo.RecordStencilAdded(f.stencils.Add("new", "pixels"))); }, 1, 8, 0, true},
    };
    for (const Case& c : cases) {
        UndoFixture f;
        ASSERT_EQ(f.initResult, kSuccess);
        if (c.setUp) c.setUp(f);
        c.change(f);
        // The undo runs before the damage is done. It has to succeed, so that the redo is next and
        // is the one to meet the damaged piece.
        if (c.redo) {
            ASSERT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        }

        // The record is the last one written: its payload follows its header.
        std::vector<uint8_t> bytes = f.StepFile(0);
        // The file has to end where the manager says its last record ends, since the trailer is
        // looked for in the final 12 bytes.
        ASSERT_EQ(static_cast<int64_t>(bytes.size()), f.undo.endOffsets.data[0]) << c.name;
        const std::vector<int32_t> trailer = undotest::Words(bytes, bytes.size() - 12, 3);
        ASSERT_EQ(trailer.size(), 3u) << c.name;
        // The trailer's third word is the payload's length, so stepping back over trailer and
        // payload finds the payload's start. In a file of 124 bytes with a payload of 100, that is
        // 124 - 12 - 100 = 12, and a prefix of 8 gives 20.
        size_t at = bytes.size() - 12 - static_cast<uint32_t>(trailer[2]) + static_cast<size_t>(c.prefix);
        // A saved piece is a tag of 4 bytes, a length of 8 and then its data, so the next piece is
        // 12 + length further on. The stencil rows "15" and "16" add 4 for the id before the next
        // piece; the first id is already counted in their prefix of 12.
        for (int32_t k = 0; k < c.piece; ++k) {
            int64_t length = 0;
            ASSERT_LE(at + 12, bytes.size()) << c.name;
            std::memcpy(&length, bytes.data() + at + 4, 8);
            // Saved stencils of a list are each led by their id.
            at += 12 + static_cast<size_t>(length) + (c.name[1] == '5' || c.name[1] == '6' ? 4 : 0);
        }
        ASSERT_LE(at + 12, bytes.size()) << c.name;
        // The tag comes first, so the length word starts 4 bytes in. Four junk bytes replace the
        // whole tag, or half of the length.
        const size_t damaged = at + (c.length ? 4 : 0);
        const uint8_t junk[4] = {0xEF, 0xBE, 0xAD, 0x7E};
        const std::string path = f.undo.folder.Path() + "/" + f.undo.fileNames.data[0].ToUTF8();
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, junk, 4, static_cast<off_t>(damaged)), 4);
        ::close(fd);
        // The file is read again with the junk in it, so the later comparison shows that the
        // refused step wrote nothing.
        bytes = f.StepFile(0);

        // The state to keep is the one just before the refused step, after the row's change and,
        // for a redo row, its undo.
        const std::string painting = f.Snapshot();
        const std::vector<std::string> kept = f.stencils.States();
        const int64_t position = f.undo.position;
        EXPECT_EQ(f.undo.ApplyStep(c.redo ? 0 : 1), kStreamError) << c.name;
        EXPECT_EQ(f.Snapshot(), painting) << c.name;
        EXPECT_EQ(f.stencils.States(), kept) << c.name;
        EXPECT_EQ(f.undo.position, position) << c.name;
        EXPECT_EQ(f.StepFile(0), bytes) << c.name;
        EXPECT_EQ(c.redo ? f.undo.CanRedo() : f.undo.CanUndo(), 1) << c.name << ": the step can be tried again";
    }
}

// A transform record whose transform the layers cannot take (its fixed-point steps
// would overflow) is refused on redo before any layer is touched: the painting and the
// position stay, and the step stays to be redone.
TEST(ApplyStep, ARedoneTransformThatCannotBeHeldIsRefusedAndKeepsTheHistory) {
    CLayerTransform far;
    far.rotation = 0.1f;
    // The offset is still a finite float, below the type's limit of about 3.4e38, so a test for
    // infinity alone would let it through. The infinite turn below covers the other case.
    far.offset = zCFPoint(0, -1.7e38f);
    CLayerTransform wild;
    wild.rotation = std::numeric_limits<float>::infinity();
    const struct Case {
        const char* name;
        CLayerTransform transform;
        bool all;
    } cases[] = {
        {"group, offset far beyond", far, false},
        {"all layers, offset far beyond", far, true},
        {"all layers, turn infinite", wild, true},
    };
    for (const Case& c : cases) {
        UndoFixture f;
        ASSERT_EQ(f.initResult, kSuccess);
        ASSERT_EQ(f.Layers().InsertLayer(1, kLayerKindGroupEnd), kSuccess);
        ASSERT_EQ(f.Layers().InsertLayer(3, kLayerKindGroupOpen), kSuccess);
        // Recording accepts a transform that the layers cannot take, which is how such a record
        // gets into the history here. The layers themselves are not transformed.
        ASSERT_EQ(kSuccess, c.all ? f.undo.RecordAllTransform(f.Layers().layers, c.transform, nullptr)
                                  : f.undo.RecordGroupTransform(f.Layers().layers, GroupStart(f.Layers()),
                                                                c.transform, nullptr))
            << c.name;
        // The undo succeeds even for these transforms. The redo is the direction that has to apply
        // the transform, and so the one that can refuse it.
        ASSERT_EQ(f.undo.ApplyStep(1), kSuccess) << c.name;
        const std::string painting = f.Snapshot();
        const int64_t position = f.undo.position;
        EXPECT_EQ(f.undo.ApplyStep(0), kBadParameter) << c.name;
        EXPECT_EQ(f.Snapshot(), painting) << c.name;
        EXPECT_EQ(f.undo.position, position) << c.name;
        EXPECT_EQ(f.undo.CanRedo(), 1) << c.name;
    }
}

}  // namespace

namespace {

// One allocation failing at each point of a redone resize in turn: a resize cut short
// puts the painting back as it was before the redo, and stays to be redone.
TEST(ApplyStep, ARedoneResizeCutShortPutsThePaintingBack) {
    int failed = 0;
    // Each pass lets one more allocation through before the failure. The loop normally ends at the
    // break below, and 4000 is only an upper bound.
    for (int successes = 0; successes < 4000; ++successes) {
        UndoFixture f;
        ResizeTo80x40(f);
        const std::string resized = f.Snapshot();
        ASSERT_EQ(f.undo.ApplyStep(1), kSuccess);
        const std::string before = f.Snapshot();
        zResult redone = kSuccess;
        int calls = 0;
        {
            // The failure is confined to this block, as the snapshots and messages that follow
            // allocate too. The call count is read before the block ends for the same reason it is
            // kept outside: it is needed afterwards.
            FailingAlloc failing(successes, 1);
            redone = f.undo.ApplyStep(0);
            calls = FailingAlloc::Calls();
        }
        // With 10 allocations let through and 10 or fewer asked for, the failing one was never
        // reached, so longer runs would test nothing new.
        if (calls <= successes) break;  // the failure came after the redo
        // A redo may get over a failed allocation and still answer success. Such a pass is not
        // counted as a failure.
        if (redone == kSuccess) continue;
        ++failed;
        EXPECT_EQ(f.Snapshot(), before) << "allocation " << successes;
        EXPECT_EQ(f.undo.CanRedo(), 1) << "allocation " << successes;
        EXPECT_EQ(f.undo.ApplyStep(0), kSuccess) << "allocation " << successes;
        // The retry has to reach the same painting as the first resize, which shows that the
        // failed attempt left the record usable.
        EXPECT_EQ(f.Snapshot(), resized) << "allocation " << successes << ": redone once memory allows";
    }
    // At least one failure must have cut the redo short, or the checks inside the loop never ran.
    EXPECT_GT(failed, 0);
}

}  // namespace
