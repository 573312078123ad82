/*
 * Checks what the backdrop's HandleMessage does with a message: which ids it answers itself, which
 * it passes on, and in what order the panes and the stencils hear them. Recording receivers write
 * what reaches them into the shared list heard; Heard turns that list back into receiver names for
 * one id, and BroadcastOrder builds the list to compare with. Other tests follow the save prompt's
 * answers through to dialogs, backbone messages and quitting, or drive OnHeartbeat to see which
 * cursor is shown. heard and factory.log grow during a test, so several steps clear them first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/cursor/CBackdropCursorRoot.h"
#include "app/paint/PaintMessages.h"
#include "app/tools/cursor/CursorRoot.h"
#include "tests/app/core/backdrop/BackdropHandlersFixture.h"
#include "tests/support/BackdropProbe.h"

namespace startuptest {

namespace {

// The panes the broadcast must never reach.
constexpr CPaneKind kLeftOut[] = {CPaneKind::kBusy,         CPaneKind::kProgress,     CPaneKind::kStringPrompt,
                                  CPaneKind::kNumericEntry, CPaneKind::kGrainPicker,  CPaneKind::kPaperControls,
                                  CPaneKind::kSavePrompt,   CPaneKind::kAbout,        CPaneKind::kCustomColour,
                                  CPaneKind::kResize,       CPaneKind::kFloatingColour, CPaneKind::kNumericColourPicker};

// Builds the name from the number of the enum value, so renumbering CPaneKind changes the strings.
// The result has to equal the name a recording pane writes to heard and to the factory log, as the
// comparisons are made on plain text.
std::string PaneName(CPaneKind kind) { return "pane" + std::to_string(static_cast<int32_t>(kind)); }

}  // namespace

// Adds to the handlers fixture the helpers that compare the receivers of a broadcast by name. The
// order is written out by hand in BroadcastOrder, so a receiver added to or moved in the broadcast
// has to be changed there too.
class BackdropMessagesTest : public BackdropHandlersTest {
protected:
    // Makes the panes that are made on first use, so that every receiver exists.
    void MakeEveryPane() {
        // A failed ASSERT leaves this helper but not the test that called it, so a test may run on
        // with some panes missing and then fail at its order comparison.
        ASSERT_EQ(backdrop->ToggleStencilPicker(), kSuccess);
        ASSERT_EQ(backdrop->ShowLayerTransformPanel(0), kSuccess);
        ASSERT_EQ(backdrop->ShowLayerInfo(0, nullptr, zCPoint(0, 0)), kSuccess);
        ASSERT_EQ(backdrop->ShowSecondLayerInfo(0, nullptr, zCPoint(0, 0)), kSuccess);
        ASSERT_EQ(backdrop->CreateUpdatePanes(), kSuccess);
        ASSERT_EQ(backdrop->ShowAboutPane(), kSuccess);
        ASSERT_EQ(backdrop->ShowCustomColourPane(), kSuccess);
        ASSERT_EQ(backdrop->ShowResizePane(0), kSuccess);
        // Making and showing panes may itself send messages, so the list is emptied to let the
        // test start from its own first message.
        heard.clear();
    }
    // The order the broadcast reaches the receivers that exist now.
    std::vector<std::string> BroadcastOrder(bool withReferences) {
        // The stencils are no pane and have no CPaneKind, which is why their entry below is a
        // literal. The layer info kind stands there twice, once for ShowLayerInfo and once for
        // ShowSecondLayerInfo.
        const auto name = [](CPaneKind kind) { return PaneName(kind); };
        std::vector<std::string> order = {name(CPaneKind::kCleanBrush), name(CPaneKind::kLayerStack),
                                          name(CPaneKind::kSwatchFloater), name(CPaneKind::kToolbox), "stencils",
                                          name(CPaneKind::kStencilPicker), name(CPaneKind::kLayerTransform),
                                          name(CPaneKind::kColourPicker), name(CPaneKind::kPopupManager),
                                          name(CPaneKind::kMenuBar), name(CPaneKind::kTraceControls),
                                          name(CPaneKind::kToolPicker), name(CPaneKind::kToolControls),
                                          name(CPaneKind::kNewFile), name(CPaneKind::kLayerInfo),
                                          name(CPaneKind::kLayerInfo)};
        // The two names must match those the test hands to AddReference, in the order in which it
        // adds them.
        if (withReferences) {
            order.push_back("reference0");
            order.push_back("reference1");
        }
        // The auto-update pane is expected only if it exists, and its place is after the second
        // layer info pane and before the references. With references the list holds 18 names here,
        // so end minus 2 inserts at index 16, just ahead of reference0; without them the insertion
        // is at the end.
        if (backdrop->Pane(CPaneKind::kAutoUpdate)) order.insert(order.end() - (withReferences ? 2 : 0), name(CPaneKind::kAutoUpdate));
        order.push_back(name(CPaneKind::kUpdate));
        order.push_back(name(CPaneKind::kDownload));
        return order;
    }
    // The receivers that heard the id, in order.
    std::vector<std::string> Heard(uint32_t id) const {
        // A line in heard is the receiver's name, a space and the id in hex. Matching on that
        // ending and cutting it off leaves the name: "stencils" plus the suffix gives back
        // "stencils". The size is compared first because the subtraction is unsigned and would
        // wrap for a line shorter than the suffix.
        std::vector<std::string> names;
        const std::string suffix = " " + RecordingPane::Hex(id);
        for (const std::string& line : heard)
            if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(line.substr(0, line.size() - suffix.size()));
        return names;
    }
    // Adds a recording reference pane and returns a plain pointer to it. KeepReference has to take
    // the pane out of kept; if it left it there, kept would delete the pane on return and the
    // pointer would dangle. The check is an EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    RecordingPane* AddReference(const std::string& name) {
        auto* pane = new RecordingPane(factory.log, name);
        pane->heard = &heard;
        std::unique_ptr<CBackdropPane> kept(pane);
        EXPECT_EQ(backdrop->Panes().KeepReference(kept), kSuccess);
        return pane;
    }
};

TEST_F(BackdropMessagesTest, TheBroadcastReachesEveryReceiverInItsOrderWithTheArgumentsUnchanged) {
    MakeEveryPane();
    AddReference("reference0");
    AddReference("reference1");
    RecordingTarget sender;
    // One receiver in the middle of the order answers with something other than 0. The full order
    // and the result 0 below show that this neither ends the broadcast nor becomes its result.
    PaneOf(CPaneKind::kToolbox)->messageAnswer = 9;
    EXPECT_EQ(backdrop->HandleMessage(0xFF00ABCD, &sender, 1234, 1), 0) << "answers are ignored";
    // Both references exist by now, yet the expected order is the one without them, because this
    // id is not the cursor query.
    EXPECT_EQ(Heard(0xFF00ABCD), BroadcastOrder(false));
    // A pane that was not made counts as -1, the same as a pane whose lastSet no message has
    // changed, so the loop works whichever of these panes exist.
    for (CPaneKind kind : kLeftOut) EXPECT_EQ(PaneOf(kind) ? PaneOf(kind)->lastSet : -1, -1) << PaneName(kind);
    RecordingPane* toolbox = PaneOf(CPaneKind::kToolbox);
    EXPECT_EQ(toolbox->lastSender, &sender);
    EXPECT_EQ(toolbox->lastParam, 1234);
    EXPECT_EQ(toolbox->lastSet, 1);
    EXPECT_EQ(stencils->lastSender, &sender);
    EXPECT_EQ(stencils->lastParam, 1234);

    // A query carries the address of a 32-bit word as its parameter and 0 as set. The list need
    // not be cleared before this second message, since Heard picks out lines by id.
    int32_t cursor = -1;
    EXPECT_EQ(backdrop->HandleMessage(kMsgCursorQuery, &sender, reinterpret_cast<intptr_t>(&cursor), 0), 0);
    EXPECT_EQ(Heard(kMsgCursorQuery), BroadcastOrder(true)) << "the reference panes hear the cursor query only";
}

// Sends one message per row and checks whether it went on to the receivers. The result is 0 in
// both cases, so the return value does not tell a caller whether the message was stopped.
TEST_F(BackdropMessagesTest, OwnIdsStopOrGoOnAsTheirRowsSay) {
    struct Row {
        const char* name;
        uint32_t id;
        int64_t param;
        int32_t set;
        bool goesOn;
    };
    // The rows that need an address share this word. Its value is not checked here, only whether
    // the message travels on.
    int32_t word = 1;
    const int64_t wordParam = reinterpret_cast<intptr_t>(&word);
    const Row rows[] = {
        {"cancel answer", kMsgSavePromptCancel, 1, 1, false},
        {"help document", kMsgOpenHelpDocument, 0, 1, false},
        {"web page", kMsgOpenWebPage, 0, 1, false},
        {"second document", kMsgOpenSecondDocument, 0, 1, false},
        {"a sound", kMsgPlaySound, 0, 1, false},
        {"stepping aside as a set", kMsgStepPanesAside, wordParam, 1, false},
        {"stepping aside as a query", kMsgStepPanesAside, wordParam, 0, true},
        {"hide every pane", kMsgHideAllPanes, 0, 1, true},
        {"panes back", kMsgRestorePanes, 0, 1, true},
        {"window title", kMsgDocumentChanged, 0, 1, true},
        {"transient count", kMsgTransientPaneCount, wordParam, 0, true},
        {"stroke starts", kMsgStrokeStarting, 0, 1, true},
        {"stroke ends", kMsgStrokeEnded, -1, 1, true},
        {"cursor query", kMsgCursorQuery, wordParam, 0, true},
        {"another id", 0xFF00ABCD, 0, 1, true},
    };
    // The rows run against the same backdrop in table order, so a state left by one row is still
    // there for the next; just the list of heard messages starts afresh.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        heard.clear();
        EXPECT_EQ(backdrop->HandleMessage(row.id, nullptr, row.param, row.set), 0);
        // One receiver is enough to count as going on; the full order is the matter of the
        // broadcast test.
        EXPECT_EQ(!Heard(row.id).empty(), row.goesOn);
    }
}

TEST_F(BackdropMessagesTest, SteppedAsideIsAnsweredAsAQuery) {
    // Starts at 7, which is neither of the expected answers, so the 0 below proves that the query
    // wrote the word even with no pane aside.
    int32_t answer = 7;
    backdrop->HandleMessage(kMsgStepPanesAside, nullptr, reinterpret_cast<intptr_t>(&answer), 0);
    EXPECT_EQ(answer, 0);
    RecordingPane aside(factory.log, "aside");
    ASSERT_EQ(BackdropProbe(backdrop).steppedAside.Add(&aside), kSuccess);
    backdrop->HandleMessage(kMsgStepPanesAside, nullptr, reinterpret_cast<intptr_t>(&answer), 0);
    EXPECT_EQ(answer, 1);
    // The list holds the address of aside, a local that ends with this test body, while the
    // backdrop lives on until the fixture is torn down. The entry therefore has to go first.
    BackdropProbe(backdrop).steppedAside.RemoveAll();
}

TEST_F(BackdropMessagesTest, TheTransientPaneAtAnIndexLeavesThePaneWordAloneOutside) {
    RecordingPane* first = AddReference("reference0");
    int32_t count = -1;
    backdrop->HandleMessage(kMsgTransientPaneCount, nullptr, reinterpret_cast<intptr_t>(&count), 0);
    EXPECT_EQ(count, 1);
    // This pane is never handed to the backdrop. Its address serves as a value the query could not
    // produce by itself, so finding it again means the record was left alone.
    RecordingPane marker(factory.log, "marker");
    // With one reference pane the valid index is 0 alone: -1 lies below the range, 1 is the first
    // index past the end and 5 is well beyond it.
    for (int32_t index : {-1, 1, 5}) {
        CBackdropPaneQuery query{index, &marker};
        backdrop->HandleMessage(kMsgTransientPaneAt, nullptr, reinterpret_cast<intptr_t>(&query), 0);
        EXPECT_EQ(query.pane, &marker) << index;
    }
    CBackdropPaneQuery query{0, nullptr};
    backdrop->HandleMessage(kMsgTransientPaneAt, nullptr, reinterpret_cast<intptr_t>(&query), 0);
    EXPECT_EQ(query.pane, first);
    // A parameter of 0 means there is no record to fill in; the handler must answer 0 without
    // reading through it.
    EXPECT_EQ(backdrop->HandleMessage(kMsgTransientPaneAt, nullptr, 0, 0), 0) << "no record";
}

TEST_F(BackdropMessagesTest, TheSavePromptOpensWithTheAction) {
    factory.log.clear();
    EXPECT_EQ(backdrop->HandleMessage(kMsgShowSavePrompt, nullptr, 3, 1), 0);
    // The last number in the log line is the action, the 3 sent as the message's parameter.
    // Searching the whole log allows for other entries around it.
    const std::string shown = PaneName(CPaneKind::kSavePrompt) + " show 11 3";
    EXPECT_NE(std::find(factory.log.begin(), factory.log.end(), shown), factory.log.end());
    EXPECT_TRUE(Heard(kMsgShowSavePrompt).empty());
}

class BackdropWithoutPromptTest : public BackdropMessagesTest {
protected:
    // The kind is marked missing before the base SetUp runs, so that panes made during that call
    // are already made without a save prompt. Swapping the two lines would come too late for them.
    void SetUp() override {
        factory.missing.insert(CPaneKind::kSavePrompt);
        BackdropMessagesTest::SetUp();
    }
};

TEST_F(BackdropWithoutPromptTest, WithoutASavePromptTheAnswerIsTwo) {
    // Even with nothing to show the message counts as dealt with: it answers kHandledResult
    // instead of 0 and is not passed on to the panes.
    EXPECT_EQ(backdrop->HandleMessage(kMsgShowSavePrompt, nullptr, 0, 1), kHandledResult);
    EXPECT_TRUE(Heard(kMsgShowSavePrompt).empty());
}

// The parameter names the action the prompt was opened for. Cancelling action 1 leaves the pending
// action at 1, and cancelling action 2, the new painting, sets it back to 0.
TEST_F(BackdropMessagesTest, TheCancelAnswerClearsThePendingActionOnlyForANewPainting) {
    backdrop->SetPendingAction(1);
    EXPECT_EQ(backdrop->HandleMessage(kMsgSavePromptCancel, nullptr, 1, 1), 0);
    EXPECT_EQ(BackdropProbe(backdrop).pendingAction, 1);
    EXPECT_EQ(backdrop->HandleMessage(kMsgSavePromptCancel, nullptr, 2, 1), 0);
    EXPECT_EQ(BackdropProbe(backdrop).pendingAction, 0);
}

TEST_F(BackdropMessagesTest, DoNotSaveRunsEachAction) {
    // 2: a new painting without asking again.
    factory.log.clear();
    backdrop->SetPendingAction(1);
    EXPECT_EQ(backdrop->HandleMessage(kMsgSavePromptDontSave, nullptr, 2, 1), 0);
    const std::string shown = PaneName(CPaneKind::kNewFile) + " show";
    bool newShown = false;
    // rfind with position 0 is a starts-with test, so the arguments logged after "show" do not
    // matter here.
    for (const std::string& line : factory.log) newShown = newShown || line.rfind(shown, 0) == 0;
    EXPECT_TRUE(newShown);

    // 1 and 3: the open dialogs, without the save prompt.
    EXPECT_EQ(backdrop->HandleMessage(kMsgSavePromptDontSave, nullptr, 1, 1), 0);
    EXPECT_EQ(backdrop->HandleMessage(kMsgSavePromptDontSave, nullptr, 3, 1), 0);
    // One open for action 1 and one for action 3. The count covers the whole test, so it also
    // shows that action 2 above opened no dialog.
    EXPECT_EQ(dialogs.opens.size(), 2u);

    // 4: the download pane hears of the quit, the painting counts as saved, the program quits.
    ASSERT_EQ(backdrop->CreateUpdatePanes(), kSuccess);
    backdrop->SetPendingAction(1);
    heard.clear();
    int32_t savedFlag = -1;
    // The hook takes the value while the message is being delivered, as the parameter is an
    // address. It looks at the last recorded message to see that this is a set, since a query uses
    // the same id. Returning 0 lets the handler carry on.
    backbone.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgProjectModified && backbone.messages.back().set) savedFlag = *reinterpret_cast<int32_t*>(param);
        return 0;
    };
    EXPECT_EQ(backdrop->HandleMessage(kMsgSavePromptDontSave, nullptr, 4, 1), 0);
    EXPECT_EQ(savedFlag, 0);
    const std::vector<std::string> told = Heard(kMsgQuittingAfterDownload);
    EXPECT_NE(std::find(told.begin(), told.end(), PaneName(CPaneKind::kDownload)), told.end());
    EXPECT_TRUE(app.IsQuitting());
}

TEST_F(BackdropMessagesTest, DoNotSaveBeforeQuittingMarksThePaintingSaved) {
    int32_t savedFlag = -1;
    backbone.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgProjectModified && backbone.messages.back().set) savedFlag = *reinterpret_cast<int32_t*>(param);
        return 0;
    };
    EXPECT_EQ(backdrop->HandleMessage(kMsgSavePromptDontSave, nullptr, 0, 1), 0);
    EXPECT_EQ(savedFlag, 0);
    EXPECT_TRUE(app.IsQuitting());
}

TEST_F(BackdropMessagesTest, DoNotSaveStopsWhenTheBackboneRefuses) {
    // The backbone answers 16 to the message that marks the painting as saved. That answer comes
    // back from HandleMessage and the program does not quit, so the marking has to come before the
    // quitting and its result has to be checked.
    backbone.onMessage = [&](uint32_t id, int64_t) { return id == kMsgProjectModified ? 16 : 0; };
    EXPECT_EQ(backdrop->HandleMessage(kMsgSavePromptDontSave, nullptr, 0, 1), 16);
    EXPECT_FALSE(app.IsQuitting());
}

TEST_F(BackdropMessagesTest, TheHeartbeatTakesTheCanvasViewWhenTheStencilsAnswerZero) {
    ASSERT_NE(stencils, nullptr);
    backdrop->OnHeartbeat();
    // The heartbeat asks as a query, with set at 0, and names the widget under the pointer as
    // sender.
    EXPECT_EQ(stencils->lastSet, 0);
    EXPECT_EQ(stencils->lastSender, backdrop->GetRolloverWidget());
    EXPECT_TRUE(Heard(kMsgCursorQuery).size() == 1) << "only the stencils were asked";

    // Answered 0, the canvas view is the pointer's widget: the cursor manager asks the
    // backdrop's receivers about it.
    stencils->cursorAnswer = 0;
    CBackdropCursorRoot cursorRoot(backdrop);
    // Installs the cursor root for the rest of this test. It is declared after cursorRoot and so
    // is destroyed before it, which keeps the global from outliving the object it points to.
    zCServiceScope<CCursorRoot> rootInstalled(gCursorRoot, &cursorRoot);
    heard.clear();
    backdrop->OnHeartbeat();
    EXPECT_GT(Heard(kMsgCursorQuery).size(), 1u);
}

TEST_F(BackdropMessagesTest, TheHeartbeatShowsTheCursorAnsweredForTheWidgetUnderThePointer) {
    CBackdropCursorRoot cursorRoot(backdrop);
    zCServiceScope<CCursorRoot> rootInstalled(gCursorRoot, &cursorRoot);
    // Four plain widgets whose addresses matter and nothing else: the recording panes compare the
    // sender with cursorFor to decide whether to answer.
    CWidget preview;
    CWidget image;
    CWidget stencil;
    CWidget plain;
    RecordingPane* picker = PaneOf(CPaneKind::kToolPicker);
    ASSERT_NE(picker, nullptr);
    picker->cursorFor = &preview;
    picker->cursorAnswer = 31;
    RecordingPane* reference = AddReference("reference0");
    reference->cursorFor = &image;
    reference->cursorAnswer = 33;
    struct Case {
        const char* name;
        CWidget* under;
        int32_t stencilAnswer;  // -100: the stencils leave the query alone
        int32_t shown;          // -1: the system arrow
    };
    const Case cases[] = {
        {"the tool picker's preview", &preview, -100, 31},
        {"a reference image's corner", &image, -100, 33},
        {"a stencil", &stencil, 40, 40},
        {"a widget nobody answers for", &plain, -100, -1},
        {"the preview again", &preview, -100, 31},
        {"outside the window", nullptr, -100, -1},
    };
    // The cases build on each other, as the cursor of one is still in place when the next begins.
    // The preview comes back after the arrow for this reason, and the last case also leaves
    // rolloverWidget null before the local widgets go away.
    for (const Case& c : cases) {
        backdrop->rolloverWidget = c.under;
        stencils->cursorAnswer = c.stencilAnswer;
        backdrop->OnHeartbeat();
        EXPECT_EQ(backdrop->cursorManager.currentId, c.shown) << c.name;
        if (c.shown > 0) {
            ASSERT_NE(backdrop->GetCursorWidget(), nullptr) << c.name;
            EXPECT_EQ(backdrop->GetCursorWidget()->resourceId, static_cast<uint32_t>(c.shown)) << c.name;
            // The shipped picture is what the window system shows, the arrow hidden.
            EXPECT_EQ(input.cursorPicture.width, 24) << c.name;
            EXPECT_FALSE(input.cursorVisible) << c.name;
        } else {
            // Dropped, or hidden when the pointer left the window.
            CWidget* cursor = backdrop->GetCursorWidget();
            EXPECT_TRUE(!cursor || !cursor->IsVisible()) << c.name;
            EXPECT_TRUE(input.cursorPicture.pixels.empty()) << c.name;
            EXPECT_TRUE(input.cursorVisible) << c.name;
        }
    }
    // The reference pane stays with the backdrop after this body ends, while image is a local, so
    // its address is taken out of the pane.
    reference->cursorFor = nullptr;
}

}  // namespace startuptest
