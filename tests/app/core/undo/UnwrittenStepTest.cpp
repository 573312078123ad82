// Steps the history cannot write: the change stays, the loss is told once with the
// system's reason, the steps written before stay undoable, and a record not written
// whole is never applied.

#include <gtest/gtest.h>

#include <string>

#include "framework/host/fake/FakeAlert.h"
#include "tests/app/core/undo/UndoFixture.h"
#include "tests/support/DiskFull.h"
#include "tests/support/FailingAlloc.h"

namespace {

using undotest::UndoFixture;

// The alert's texts, short, and the reason a file too large for its place gives, in the
// harness's string table.
void AlertTexts(UndoFixture& f) {
    const std::pair<uint32_t, const char16_t*> texts[] = {
        {0xB2D06430, u"Not undoable."}, {0xB2D06431, u"Steps not written: ^1"}, {0xB2D06320, u"too large."}};
    for (const auto& [id, text] : texts) (void)f.h.app.stringTable.AddString(id, zCString(text), zCString(u"test"));
}

// A short pencil stroke across the painting at the height.
void Stroke(UndoFixture& f, float y) {
    ASSERT_EQ(f.h.Stroke(paintharness::Line(6, y, 56, y + 2, 12, 0.8f, 1.0f)), kSuccess);
}

TEST(UnwrittenStep, IsToldOnceAndAgainOnlyAfterAStepWasWritten) {
    UndoFixture f;
    AlertTexts(f);
    host::FakeAlert alerts;
    ASSERT_TRUE(f.h.SelectTool(kToolPencil));
    f.h.SetToolSize(0.3f);
    f.h.SetColour(0xFF2040C0);
    const uint64_t blank = f.h.MapHash();
    Stroke(f, 4);
    Stroke(f, 40);
    const uint64_t second = f.h.MapHash();
    uint64_t painted = 0;
    {
        // The step file takes no more: the strokes go on, told once.
        DiskFull full(static_cast<rlim_t>(f.undo.position));
        Stroke(f, 20);
        Stroke(f, 28);
        painted = f.h.MapHash();
    }
    EXPECT_NE(painted, second) << "the strokes are kept";
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Not undoable.");
    EXPECT_EQ(alerts.shown[0].text, "Steps not written: too large.");
    // A step written again, then one lost again: told again.
    Stroke(f, 12);
    EXPECT_EQ(alerts.shown.size(), 1u);
    {
        DiskFull full(static_cast<rlim_t>(f.undo.position));
        Stroke(f, 34);
        Stroke(f, 36);
    }
    EXPECT_EQ(alerts.shown.size(), 2u) << "told again after a step was written";
    // The steps written stay undoable: the stroke at 12, then the first two.
    const uint64_t now = f.h.MapHash();
    EXPECT_EQ(f.undo.ApplyStep(1), kSuccess);
    EXPECT_NE(f.h.MapHash(), now);
    EXPECT_EQ(f.undo.ApplyStep(1), kSuccess);
    EXPECT_EQ(f.undo.ApplyStep(1), kSuccess);
    EXPECT_EQ(f.undo.CanUndo(), 0);
    EXPECT_NE(f.h.MapHash(), blank) << "the strokes not written stay";
    // Redone, the written steps give back what they took.
    EXPECT_EQ(f.undo.ApplyStep(0), kSuccess);
    EXPECT_EQ(f.undo.ApplyStep(0), kSuccess);
    EXPECT_EQ(alerts.shown.size(), 2u);
}

// An undo whose cell record is written back only in part (the file size limit falls in
// its second block) leaves the painting as it was and the record as it was stored: the
// next undo gives the cells back whole.
TEST(UnwrittenStep, ACellRecordWrittenBackInPartIsPutBackAsStored) {
    UndoFixture f;
    ASSERT_TRUE(f.h.SelectTool(kToolPencil));
    f.h.SetToolSize(0.3f);
    f.h.SetColour(0xFF2040C0);
    const uint64_t blank = f.h.MapHash();
    Stroke(f, 4);
    const uint64_t painted = f.h.MapHash();
    ASSERT_GT(undotest::Words(f.StepFile(0), 8, 1)[0], 1) << "the stroke's record holds several blocks";
    {
        DiskFull full(static_cast<rlim_t>(CPGXUndoManager::kHeaderBytes + CPGXUndoManager::kBlockBytes + 100));
        EXPECT_NE(f.undo.ApplyStep(1), kSuccess);
    }
    EXPECT_EQ(f.h.MapHash(), painted);
    EXPECT_EQ(f.undo.ApplyStep(1), kSuccess);
    EXPECT_EQ(f.h.MapHash(), blank);
}

// A layer deletion whose record fails part-way, at each allocation in turn: the record
// goes whole, and undo takes back the step before it (a layer moved) instead.
TEST(UnwrittenStep, ARecordWrittenInPartIsNeverApplied) {
    int cut = 0;
    for (int successes = 0; successes < 400; ++successes) {
        UndoFixture f;
        ASSERT_EQ(f.undo.RecordLayerMoved(CLayerIndexPair{0, 2}, nullptr), kSuccess);
        const int64_t position = f.undo.position;
        zResult answer = kSuccess;
        int calls = 0;
        {
            FailingAlloc failing(successes, 1);
            answer = f.undo.RecordLayerDeleted(1, f.Layers().GetLayer(1), nullptr);
            calls = FailingAlloc::Calls();
        }
        if (calls <= successes) break;  // the record made no more allocations
        if (answer == kSuccess) continue;
        ++cut;
        const std::string where = "allocation " + std::to_string(successes);
        EXPECT_EQ(f.undo.position, position) << where;
        EXPECT_EQ(f.undo.endOffsets.data[f.undo.fileIndex], position) << where;
        uint8_t* header = nullptr;
        zCStream* stream = nullptr;
        ASSERT_EQ(f.undo.ReadStep(header, stream, 1), kSuccess) << where;
        EXPECT_EQ(undotest::Words(std::vector<uint8_t>(header, header + 12), 0, 1)[0], kUndoLayerMoved) << where;
    }
    EXPECT_GT(cut, 0);
}

}  // namespace
