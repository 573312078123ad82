// Commands and undo steps cut short by a failed allocation or a full disk: the painting
// and its history stay as they were, with what there was to redo, and the failure is
// told, or the command is whole and one step takes it back; either way the menu bar's
// undo and redo arrows show the history as it is.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/paint/layer/CSystemLayerClipboard.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeClipboard.h"
#include "framework/imaging/image/CImNav.h"
#include "tests/app/core/undo/UndoFixture.h"
#include "tests/support/DiskFull.h"
#include "tests/support/FailingAlloc.h"

namespace {

using undotest::GroupStart;
using undotest::UndoFixture;

// Layers 0 paint, 1 group end, 2 paint, 3 group start, 4 paint.
void Group(UndoFixture& f) {
    ASSERT_EQ(f.Layers().InsertLayer(1, kLayerKindGroupEnd), kSuccess);
    ASSERT_EQ(f.Layers().InsertLayer(3, kLayerKindGroupOpen), kSuccess);
}

// A transform pending on the target, as the transform panel leaves it.
void Pending(UndoFixture& f, int32_t target) {
    CLayerTransform turn;
    turn.rotation = 0.25f;
    turn.offset = zCFPoint(3, 2);
    f.h.renderer->SetTransform(turn);
    f.h.renderer->transformTarget = target;
    f.h.renderer->transformTargetFlag = 0;
}

// The picture the paste takes in, made by the set-up: before any allocation may fail.
std::unique_ptr<CImage> gPicture;

void Picture(UndoFixture&) {
    gPicture = std::make_unique<CImage>(20, 10);
    CImNav(gPicture.get(), nullptr).Fill(0xFF3060A0);
}

// The clipboard a layer is pasted from, holding a layer's own bytes.
std::unique_ptr<host::FakeClipboard> gClipboard;

void LayerOnTheClipboard(UndoFixture& f) {
    // The one before goes first: each puts back the clipboard it replaced.
    gClipboard.reset();
    gClipboard = std::make_unique<host::FakeClipboard>();
    zCMemFile stream;
    ASSERT_EQ(f.Layers().GetLayer(1)->Write(&stream, 1, nullptr), kSuccess);
    gClipboard->Hold(kLayerClipboardType, std::vector<uint8_t>(stream.GetBlock()->data,
                                                               stream.GetBlock()->data + stream.GetSize()));
}

zResult Done(UndoFixture&) { return kSuccess; }

// The copy as the layer menu asks for it; a failure is told by the copy itself.
zResult Duplicate(CLayerIndexPair& pair) {
    (void)Send(MsgTo::kBackbone, kMsgDuplicateLayer, nullptr, &pair);
    return kSuccess;
}

// The command made and undone, so that its redo is next.
std::function<void(UndoFixture&)> Undone(const std::function<void(UndoFixture&)>& command) {
    return [command](UndoFixture& f) {
        command(f);
        ASSERT_EQ(f.undo.ApplyStep(1), kSuccess);
    };
}

zResult Redo(UndoFixture& f) { return f.undo.ApplyStep(0); }

struct Row {
    const char* name;
    std::function<void(UndoFixture&)> setUp;
    // The command; its answer.
    std::function<zResult(UndoFixture&)> command;
    // What takes the whole command back: 1 undo, 0 redo.
    int32_t back;
    // An undo or a redo answers its failure, and whoever asked for it tells it; the
    // commands tell their own.
    bool answers;
};

const Row kRows[] = {
    {"merge down", nullptr,
     [](UndoFixture& f) {
         CLayerIndexPair pair{2, 1};
         (void)f.Layers().MergeLayers(pair, 1);  // a merge that failed was told
         return Done(f);
     },
     1, false},
    {"group merge", Group,
     [](UndoFixture& f) {
         (void)f.Layers().MergeGroup(GroupStart(f.Layers()), 1);  // one that failed was told
         return Done(f);
     },
     1, false},
    {"flatten", nullptr,
     [](UndoFixture& f) {
         (void)f.Layers().Flatten(1);  // one that failed was told
         return Done(f);
     },
     1, false},
    {"transform of a paint layer", [](UndoFixture& f) { Pending(f, 2); },
     [](UndoFixture& f) {
         f.Layers().FinishLayerTransform(1);
         return Done(f);
     },
     1, false},
    {"transform of a group",
     [](UndoFixture& f) {
         Group(f);
         Pending(f, GroupStart(f.Layers()));
     },
     [](UndoFixture& f) {
         f.Layers().FinishLayerTransform(1);
         return Done(f);
     },
     1, false},
    {"transform of every layer", [](UndoFixture& f) { Pending(f, -1); },
     [](UndoFixture& f) {
         f.Layers().FinishLayerTransform(1);
         return Done(f);
     },
     1, false},
    {"paste, then the transform applied", Picture,
     [](UndoFixture& f) {
         // The canvas answers what it could not make of the picture, and the paste that
         // brought it tells it.
         const zResult opened = f.h.canvas.OpenPastedLayerTransform(gPicture.release());
         if (opened == kSuccess) f.Layers().FinishLayerTransform(1);
         TellPasteFailed(opened);
         return Done(f);
     },
     1, false},
    {"paste of a layer, then the transform applied", LayerOnTheClipboard,
     [](UndoFixture& f) {
         CSystemLayerClipboard clipboard;
         // Told by the paste itself when it leaves nothing.
         if (clipboard.PasteLayer(f.Layers()) == kSuccess) f.Layers().FinishLayerTransform(1);
         return Done(f);
     },
     1, false},
    {"duplicate of a paint layer", nullptr,
     [](UndoFixture&) {
         CLayerIndexPair pair{1, 2};
         return Duplicate(pair);
     },
     1, false},
    {"duplicate of a group", Group,
     [](UndoFixture& f) {
         CLayerIndexPair pair{GroupStart(f.Layers()), GroupStart(f.Layers()) + 1};
         return Duplicate(pair);
     },
     1, false},
    {"undo of a resize", undotest::ResizeTo80x40, [](UndoFixture& f) { return f.undo.ApplyStep(1); }, 0, true},
    {"redo of a resize",
     [](UndoFixture& f) {
         undotest::ResizeTo80x40(f);
         ASSERT_EQ(f.undo.ApplyStep(1), kSuccess);
     },
     [](UndoFixture& f) { return f.undo.ApplyStep(0); }, 1, true},
    {"redo of a merge down", Undone([](UndoFixture& f) {
         CLayerIndexPair pair{2, 1};
         ASSERT_EQ(f.Layers().MergeLayers(pair, 1), kSuccess);
     }),
     Redo, 1, true},
    {"redo of a group merge", Undone([](UndoFixture& f) {
         Group(f);
         ASSERT_EQ(f.Layers().MergeGroup(GroupStart(f.Layers()), 1), kSuccess);
     }),
     Redo, 1, true},
    {"redo of a flatten", Undone([](UndoFixture& f) { ASSERT_EQ(f.Layers().Flatten(1), kSuccess); }), Redo, 1,
     true},
};

// What the menu bar's undo and redo arrows show: the history as its last change told
// left it.
class Arrows {
public:
    explicit Arrows(UndoFixture& f) : f_(f), inner_(f.h.root.onMessage) {
        Read();
        f.h.root.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgUndoHistoryChanged) Read();
            return inner_(id, param);
        };
    }
    ~Arrows() { f_.h.root.onMessage = inner_; }
    Arrows(const Arrows&) = delete;
    Arrows& operator=(const Arrows&) = delete;

    void Check(const std::string& where) const {
        EXPECT_EQ(undo_, f_.undo.CanUndo()) << where << ": the undo arrow";
        EXPECT_EQ(redo_, f_.undo.CanRedo()) << where << ": the redo arrow";
    }

private:
    void Read() {
        undo_ = f_.undo.CanUndo();
        redo_ = f_.undo.CanRedo();
    }
    UndoFixture& f_;
    std::function<int32_t(uint32_t, int64_t)> inner_;
    int32_t undo_ = 0;
    int32_t redo_ = 0;
};

// The painting and its history as the command found them.
struct Before {
    explicit Before(UndoFixture& f)
        : painting(f.Snapshot()),
          canUndo(f.undo.CanUndo()),
          canRedo(f.undo.CanRedo()),
          file(f.undo.fileIndex),
          position(f.undo.position) {}
    std::string painting;
    int32_t canUndo;
    int32_t canRedo;
    int32_t file;
    int64_t position;
};

// A fixture as the row's command finds it: a step before it (a layer moved) that its
// own must not disturb, with or without a step after it undone (to redo), then the row's
// set-up.
void Prepare(UndoFixture& f, const Row& row, bool redo) {
    CLayerIndexPair moved{0, 1};
    f.Layers().MoveLayer(moved, 1);
    if (redo) {
        CLayerIndexPair again{0, 1};
        f.Layers().MoveLayer(again, 1);
        ASSERT_EQ(f.undo.ApplyStep(1), kSuccess);
        ASSERT_EQ(f.undo.CanRedo(), 1);
    }
    if (row.setUp) row.setUp(f);
}

// After the command: as before and told (true), or whole and taken back by one step.
bool CheckOutcome(const Row& row, UndoFixture& f, const Before& before, const std::string& whole, zResult answer,
                  const host::FakeAlert& alerts, const std::string& where) {
    const std::string painting = f.Snapshot();
    if (painting == before.painting) {
        if (row.answers) {
            EXPECT_NE(answer, kSuccess) << where << ": the failure is the answer";
            // Told once: by the step itself when it answers that it was told, else by
            // whoever asked for it.
            EXPECT_EQ(alerts.shown.size(), answer == kHandledResult ? 1u : 0u) << where << ": told once";
        } else {
            EXPECT_FALSE(alerts.shown.empty()) << where << ": the failure is told";
        }
        EXPECT_EQ(f.undo.CanUndo(), before.canUndo) << where;
        EXPECT_EQ(f.undo.CanRedo(), before.canRedo) << where;
        EXPECT_EQ(f.undo.fileIndex, before.file) << where;
        EXPECT_EQ(f.undo.position, before.position) << where << ": no step recorded or applied";
        return true;
    }
    EXPECT_EQ(painting, whole) << where << ": cut short";
    EXPECT_EQ(answer, kSuccess) << where;
    EXPECT_TRUE(alerts.shown.empty()) << where << ": nothing to tell";
    EXPECT_EQ(f.undo.ApplyStep(row.back), kSuccess) << where;
    EXPECT_EQ(f.Snapshot(), before.painting) << where << ": its step takes it back";
    return false;
}

TEST(FailedCommand, LeavesThePaintingAndItsHistoryAsTheyWereAndSaysSo) {
    for (const bool redo : {false, true})
    for (const Row& row : kRows) {
        const std::string name = std::string(row.name) + (redo ? ", with a step to redo" : "");
        std::string whole;
        {
            UndoFixture f;
            Prepare(f, row, redo);
            const std::string before = f.Snapshot();
            ASSERT_EQ(row.command(f), kSuccess) << name;
            whole = f.Snapshot();
            ASSERT_NE(whole, before) << name;
        }
        // One allocation failing at each point in turn, then every one from there on.
        for (const int failures : {1, -1}) {
            int failed = 0;
            for (int successes = 0; successes < 20000; ++successes) {
                UndoFixture f;
                Prepare(f, row, redo);
                const Before before(f);
                const Arrows arrows(f);
                host::FakeAlert alerts;
                zResult answer = kSuccess;
                int calls = 0;
                {
                    FailingAlloc failing(successes, failures);
                    answer = row.command(f);
                    calls = FailingAlloc::Calls();
                }
                if (calls <= successes) break;  // the failure came after the command
                const std::string where = name + ", allocation " + std::to_string(successes) +
                                          (failures < 0 ? " on" : "");
                arrows.Check(where);
                if (CheckOutcome(row, f, before, whole, answer, alerts, where)) ++failed;
            }
            EXPECT_GT(failed, 0) << name;
        }
        // The step file takes no more.
        UndoFixture f;
        Prepare(f, row, redo);
        const Before before(f);
        const Arrows arrows(f);
        host::FakeAlert alerts;
        zResult answer = kSuccess;
        {
            DiskFull full(static_cast<rlim_t>(f.undo.position));
            answer = row.command(f);
        }
        arrows.Check(name + ", the disk full");
        (void)CheckOutcome(row, f, before, whole, answer, alerts, name + ", the disk full");
    }
    gClipboard.reset();
}

// The layer commands as the menus, the layer panes and the transform panel send them.
struct MarkRow {
    const char* name;
    std::function<void(UndoFixture&)> setUp;
    std::function<void(UndoFixture&)> command;
};

void Pair(MsgId<CLayerIndexPair*> msg, int32_t first, int32_t second) {
    CLayerIndexPair pair{first, second};
    (void)Send(MsgTo::kBackbone, msg, nullptr, &pair);  // a failure is told by the command
}

void Commit() { (void)Send(MsgTo::kBackbone, kMsgFinishTransform, nullptr, 1); }  // told by the transform

// The picture pasted, then the transform panel closed with `commit`.
void PastePicture(int32_t commit) {
    const zResult opened = Send(MsgTo::kBackbone, kMsgPasteAsTransform, nullptr, gPicture.release());
    if (opened == kSuccess) (void)Send(MsgTo::kBackbone, kMsgFinishTransform, nullptr, commit);
    TellPasteFailed(opened);
}

const MarkRow kMarkRows[] = {
    {"new layer", nullptr, [](UndoFixture&) { (void)Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0); }},
    {"new group", nullptr,
     [](UndoFixture&) { (void)Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, kLayerKindGroupClosed); }},
    {"delete", nullptr, [](UndoFixture&) { (void)Send(MsgTo::kBackbone, kMsgDeleteLayer, nullptr, 1); }},
    {"clear", nullptr, [](UndoFixture&) { (void)Send(MsgTo::kBackbone, kMsgClearLayer, nullptr, 1); }},
    {"merge down", nullptr, [](UndoFixture&) { Pair(kMsgMergeLayers, 2, 1); }},
    {"move", nullptr, [](UndoFixture&) { Pair(kMsgMoveLayer, 0, 2); }},
    {"duplicate of a paint layer", nullptr, [](UndoFixture&) { Pair(kMsgDuplicateLayer, 1, 2); }},
    {"duplicate of a group", Group,
     [](UndoFixture& f) { Pair(kMsgDuplicateLayer, GroupStart(f.Layers()), GroupStart(f.Layers()) + 1); }},
    {"flatten", nullptr, [](UndoFixture&) { (void)Send(MsgTo::kBackbone, kMsgFlatten, nullptr); }},
    {"group merge", Group,
     [](UndoFixture& f) { (void)Send(MsgTo::kBackbone, kMsgMergeGroup, nullptr, GroupStart(f.Layers())); }},
    {"transform of a paint layer", [](UndoFixture& f) { Pending(f, 2); }, [](UndoFixture&) { Commit(); }},
    {"transform of a group",
     [](UndoFixture& f) {
         Group(f);
         Pending(f, GroupStart(f.Layers()));
     },
     [](UndoFixture&) { Commit(); }},
    {"transform of every layer", [](UndoFixture& f) { Pending(f, -1); }, [](UndoFixture&) { Commit(); }},
    {"import of a picture, the transform applied", Picture, [](UndoFixture&) { PastePicture(1); }},
    {"import of a picture, the transform cancelled", Picture, [](UndoFixture&) { PastePicture(0); }},
    {"paste of a layer, the transform applied", LayerOnTheClipboard,
     [](UndoFixture& f) {
         CSystemLayerClipboard clipboard;
         // Told by the paste itself when it leaves nothing.
         if (clipboard.PasteLayer(f.Layers()) == kSuccess) Commit();
     }},
};

// A layer command marks the painting modified once it has changed it: one that failed,
// wherever an allocation fails, and left the painting as it was leaves the mark as it was.
TEST(FailedCommand, MarksThePaintingOnlyOnceTheCommandHasChangedIt) {
    for (const MarkRow& row : kMarkRows) {
        for (const int failures : {1, -1}) {
            for (int successes = 0; successes < 20000; ++successes) {
                UndoFixture f;
                if (row.setUp) row.setUp(f);
                const std::string before = f.Snapshot();
                f.backbone.marks = 0;
                host::FakeAlert alerts;
                int calls = 0;
                {
                    FailingAlloc failing(successes, failures);
                    row.command(f);
                    calls = FailingAlloc::Calls();
                }
                const bool changed = f.Snapshot() != before;
                EXPECT_EQ(f.backbone.marks > 0, changed)
                    << row.name << ", allocation " << successes << (failures < 0 ? " on" : "")
                    << (changed ? ": changed, not marked" : ": as it was, marked");
                if (calls <= successes) break;  // the command ran whole
            }
        }
    }
    gClipboard.reset();
}

// An undo that finds the record before it broken cuts the history short there; the
// arrows show what is left.
TEST(FailedCommand, AnUndoOfABrokenRecordShowsTheHistoryLeft) {
    UndoFixture f;
    for (int32_t i = 0; i < 2; ++i) {
        CLayerIndexPair moved{0, 1};
        f.Layers().MoveLayer(moved, 1);
    }
    {
        // The last record's trailer no longer says what its header says.
        std::fstream step(f.undo.folder.Path() + "/" + f.undo.fileNames.data[0].ToUTF8(),
                          std::ios::in | std::ios::out | std::ios::binary);
        step.seekp(static_cast<std::streamoff>(f.undo.position - CPGXUndoManager::kHeaderBytes));
        const int32_t type = 77;
        step.write(reinterpret_cast<const char*>(&type), sizeof type);
        ASSERT_TRUE(step.good());
    }
    const Arrows arrows(f);
    (void)f.undo.ApplyStep(1);
    arrows.Check("after the broken undo");
}

}  // namespace
