/*
 * Drives a real backbone through its message calls and checks the answers, the stored state and
 * what goes on to the root widget, the canvas and the update service. The fixture creates a
 * canvas, opens a painting and picks a tool, then empties the root's record so that a test sees
 * just its own traffic. A set goes in through Send or SendToBackbone and a query through Query or
 * QueryBackbone, and much of the checking rests on that difference. Values travel either in the
 * parameter itself or behind an address the backbone reads and writes. The resize failure test and
 * the forwarding test build their own backbones.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/paint/PaintMessages.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/canvas/CToolCanvas.h"
#include "framework/platform/CAppBase.h"
#include "tests/app/core/backbone/BackboneFixture.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/RecordingUpdateService.h"

using backbonetest::Address;
using backbonetest::Installed;

// A backbone with its canvas, a painting of 64 x 48 and the pencil current.
struct BackboneMessages : ::testing::Test {
    // The canvas comes before the document, and the document before the tool. These steps send
    // messages to the root themselves, so its record is emptied last. A failed assertion here
    // makes gtest skip the test body.
    void SetUp() override {
        ASSERT_EQ(t.backbone.CreateCanvas(), kSuccess);
        ASSERT_EQ(t.NewDocument(64, 48), kSuccess);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4901), kSuccess);
        t.root.messages.clear();
    }
    // gtest builds a new fixture object for each test, so the project, undo steps and alerts kept
    // by these objects start fresh.
    Installed t;
};

// Sends each id in the direction its row names and looks for it in the root's record.
TEST_F(BackboneMessages, TheRootHearsOnlySetsTheBackboneDoesNotKeep) {
    struct Row {
        const char* name;
        uint32_t id;
        // 1 goes through SendToBackbone, 0 through QueryBackbone.
        int32_t set;
        bool reachesRoot;
    };
    // No query row expects to reach the root. The unknown id stands in both directions to show
    // that the direction alone can decide. Some sets with rows of their own, such as the menu
    // switch and the units, are still passed on.
    const Row rows[] = {
        {"unknown set", 0xFF00ABCD, 1, true},
        {"unknown query", 0xFF00ABCD, 0, false},
        {"modified set", kMsgSetModified, 1, false},
        {"modified query", kMsgSetModified, 0, false},
        {"modified flag set", kMsgProjectModified, 1, false},
        {"modified flag query", kMsgProjectModified, 0, false},
        {"project info set", kMsgProjectInfo, 1, false},
        {"project info query", kMsgProjectInfo, 0, false},
        {"tools set", kMsgToolList, 1, false},
        {"option offer set", kMsgToolHasOptionFlag, 1, false},
        {"menu switch set", kMsgMenuBarSwitch, 1, true},
        {"menu switch query", kMsgMenuBarSwitch, 0, false},
        {"colour query", kMsgColourQuery, 0, false},
        {"auto update set", kMsgAutoUpdateCheck, 1, true},
        {"recent count query", kMsgRecentFileCount, 0, false},
        {"recent clear", kMsgClearRecentFiles, 1, true},
        {"units set", kMsgProjectUnits, 1, true},
    };
    for (const Row& row : rows) {
        t.root.messages.clear();
        // Rows may read or write through this address, so it has to be real memory. It is rebuilt
        // for each row, so that what one message writes is not input for the next.
        int64_t scratch[2] = {1, 0};
        const int32_t answer = row.set ? SendToBackbone(row.id, nullptr, Address(scratch))
                                       : QueryBackbone(row.id, nullptr, Address(scratch));
        // The answer is 0 for known and unknown ids alike, so it cannot show whether a message was
        // passed on; the root's record does.
        EXPECT_EQ(answer, 0) << row.name;
        EXPECT_EQ(t.RootGot(row.id), row.reachesRoot) << row.name;
    }
}

TEST_F(BackboneMessages, NothingGoesOnWhileTheApplicationQuits) {
    // The quitting state is set on an application object that is never handed to the backbone, so
    // it has to stay alive while the messages are sent.
    CAppBase app;
    app.Quit();
    EXPECT_EQ(SendToBackbone(0xFF00ABCD, nullptr, 0), 0);
    int32_t value = 0;
    // Outside quitting this set reaches the root, as the table above shows. Here the value is
    // still taken but the forwarding stops.
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgMenuBarSwitch, nullptr, &value), 0);
    EXPECT_EQ(t.backbone.GetMenuSwitch(), 0) << "the backbone's own rows still run";
    EXPECT_TRUE(t.root.messages.empty());
}

// Two messages touch the flag: one marks the project and carries no value, the other reads or
// writes the flag through an address.
TEST_F(BackboneMessages, TheModifiedFlagIsSetOnlyBySets) {
    EXPECT_EQ(t.backbone.GetProject().modified, 0);
    Query(MsgTo::kBackbone, kMsgSetModified, nullptr);
    EXPECT_EQ(t.backbone.GetProject().modified, 0);
    // Asking for the tracing image's placement, as its controls do to draw, is no change.
    int32_t mode = 0;
    Query(MsgTo::kBackbone, kMsgTracingFitMode, nullptr, &mode);
    EXPECT_EQ(t.backbone.GetProject().modified, 0);
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    EXPECT_EQ(t.backbone.GetProject().modified, 1);
    // 7 is neither state of the flag, so a query that wrote nothing would show.
    int32_t flag = 7;
    Query(MsgTo::kBackbone, kMsgProjectModified, nullptr, &flag);
    EXPECT_EQ(flag, 1);
    // The same message clears the flag when sent as a set with 0 behind the address.
    flag = 0;
    Send(MsgTo::kBackbone, kMsgProjectModified, nullptr, &flag);
    EXPECT_EQ(t.backbone.GetProject().modified, 0);
    // Changes of the painting mark it.
    Send(MsgTo::kBackbone, kMsgStrokeEnded, nullptr, -1);
    EXPECT_EQ(t.backbone.GetProject().modified, 1);
}

// The fixture leaves nothing to undo or redo. Both messages still count as handled, and neither
// the modified flag nor an alert may come from them.
TEST_F(BackboneMessages, UndoAndRedoWithNothingToApplyLeaveThePaintingUnmarked) {
    for (const auto id : {kMsgUndo, kMsgRedo}) {
        EXPECT_EQ(Send(MsgTo::kBackbone, id, nullptr), kHandledResult);
        EXPECT_EQ(t.backbone.GetProject().modified, 0) << std::hex << id.id;
    }
    EXPECT_TRUE(t.alert.shown.empty());
}

// The limits are written back into the record that was sent, so the sender sees what was really
// opened: width 40000 becomes 32000 and resolution 5 becomes 10, while height 10 stays.
TEST_F(BackboneMessages, ANewDocumentIsClampedInTheSendersRecord) {
    CProjectInfo info(40000, 10, zCString(u"wide"), zCString(u""), 0);
    info.resolution = 5.0f;
    info.units = 2;
    // The old painting is marked first, so that the 0 checked below proves that opening a document
    // clears the flag.
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info), kSuccess);
    EXPECT_EQ(info.width, 32000);
    EXPECT_EQ(info.resolution, 10.0f);
    const CProjectInfo& project = t.backbone.GetProject();
    EXPECT_EQ(project.width, 32000);
    EXPECT_EQ(project.height, 10);
    EXPECT_EQ(project.resolution, 10.0f);
    EXPECT_EQ(project.units, 2);
    EXPECT_EQ(project.modified, 0);
    EXPECT_EQ(t.backbone.GetCanvas()->width, 32000);
    // A document that opens is announced under all of these ids, the setup message itself
    // included. The casts give the list a single element type.
    for (uint32_t id : {uint32_t(kMsgProjectResolution), uint32_t(kMsgProjectUnits), uint32_t(kMsgNewDocument),
                        uint32_t(kMsgDocumentChanged), uint32_t(kMsgDocumentSetup)})
        EXPECT_TRUE(t.RootGot(id)) << std::hex << id;
}

// A width of 32000 passes the clamp, but 32000 x 32000 is 1,024,000,000 pixels. The failure must
// come before the project or the canvas is touched, or the user would lose the open painting.
TEST_F(BackboneMessages, ASizeTheCanvasCannotHoldLeavesTheOpenPaintingWhole) {
    CProjectInfo before(120, 90, zCString(u"kept"), zCString(u""), 0);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &before), kSuccess);
    // Marked so that a refused setup that still reset the flag would be noticed.
    Send(MsgTo::kBackbone, kMsgSetModified, nullptr);
    t.root.messages.clear();
    CProjectInfo huge(32000, 32000, zCString(u"huge"), zCString(u""), 0);
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &huge), kOutOfMemory);
    const CProjectInfo& project = t.backbone.GetProject();
    EXPECT_EQ(project.width, 120);
    EXPECT_EQ(project.height, 90);
    EXPECT_EQ(project.name.ToUTF8(), "kept");
    EXPECT_EQ(project.modified, 1);
    EXPECT_EQ(t.backbone.GetCanvas()->width, 120);
    // Unlike a setup that succeeds, a failed one is not passed on, so the root does not act on a
    // document that was not opened.
    EXPECT_FALSE(t.RootGot(kMsgDocumentSetup));
}

// The stored range is 10 to 6000: 9000 reads back as 6000, and -1 as 10. Values on or inside the
// limits stay as they are.
TEST_F(BackboneMessages, ResolutionSetsAreClamped) {
    const struct {
        float in;
        float stored;
    } rows[] = {{5.0f, 10.0f}, {10.0f, 10.0f}, {300.0f, 300.0f}, {9000.0f, 6000.0f}, {-1.0f, 10.0f}};
    for (const auto& row : rows) {
        float value = row.in;
        Send(MsgTo::kBackbone, kMsgProjectResolution, nullptr, &value);
        float read = 0;
        Query(MsgTo::kBackbone, kMsgProjectResolution, nullptr, &read);
        EXPECT_EQ(read, row.stored) << row.in;
    }
}

// The pencil was current before, so a failed pick does not keep the old tool: the backbone is left
// with none, and the root is not told of a change.
TEST_F(BackboneMessages, SelectingAToolThatIsMissingIsReportedAndAnswered0) {
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4907), 0);
    EXPECT_EQ(t.backbone.GetCurrentTool(), nullptr);
    ASSERT_EQ(t.alert.shown.size(), 1u);
    EXPECT_NE(t.alert.shown[0].text.find("Backbone failed to pick up the requested tool."), std::string::npos);
    EXPECT_FALSE(t.RootGot(kMsgToolChanged));
    // Starts at -1 to show that the query really writes 0 when there is no current tool.
    int32_t id = -1;
    Query(MsgTo::kBackbone, kMsgCurrentToolId, nullptr, &id);
    EXPECT_EQ(id, 0);
}

TEST_F(BackboneMessages, ANewToolTakesTheLastSampleWithoutItsFlag) {
    CToolBase* pencil = t.backbone.GetCurrentTool();
    ASSERT_NE(pencil, nullptr);
    // The last argument is the tablet flag. It is set here so that the 0 found in the next tool
    // shows it was left behind while position, pressure and altitude were carried over.
    pencil->lastSample = CStrokeSample(12.0f, 34.0f, 0.6f, 0.8f, 0.2f, 1);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4902), kSuccess);
    CToolBase* crayon = t.backbone.GetCurrentTool();
    ASSERT_NE(crayon, nullptr);
    EXPECT_EQ(crayon->GetToolId(), 4902);
    EXPECT_EQ(crayon->lastSample.x, 12.0f);
    EXPECT_EQ(crayon->lastSample.y, 34.0f);
    EXPECT_EQ(crayon->lastSample.pressure, 0.6f);
    EXPECT_EQ(crayon->lastSample.altitude, 0.8f);
    EXPECT_EQ(crayon->lastSample.tablet, 0);
    EXPECT_TRUE(t.RootGot(kMsgToolChanged));
    // The canvas follows the backbone's current tool.
    EXPECT_EQ(t.backbone.GetCanvas()->currentTool, crayon);

    // Having no tool is a valid state, so callers of GetCurrentTool must expect null.
    Send(MsgTo::kBackbone, kMsgNoTool, nullptr);
    EXPECT_EQ(t.backbone.GetCurrentTool(), nullptr);
}

TEST_F(BackboneMessages, ColourAndToolRowsReadAndWriteTheirValues) {
    // The colour travels in the parameter itself; the float and flag rows below pass an address
    // instead.
    Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, 0xFF112233u);
    uint32_t colour = 0;
    Query(MsgTo::kBackbone, kMsgColourQuery, nullptr, &colour);
    EXPECT_EQ(colour, 0xFF112233u);

    float sheen = 0.4f;
    Send(MsgTo::kBackbone, kMsgSheen, nullptr, &sheen);
    EXPECT_EQ(t.backbone.GetColourParam(), 0.4f);

    float bias = 3.0f;
    Send(MsgTo::kBackbone, kMsgPressureCurveBias, nullptr, &bias);
    // Cleared so that the 1.0 below can come only from the query. The 3.0 that was sent has been
    // limited to 1.0.
    bias = 0;
    Query(MsgTo::kBackbone, kMsgPressureCurveBias, nullptr, &bias);
    EXPECT_EQ(bias, 1.0f);
    // The bias is set through a free function and not through the fixture's backbone, so it could
    // outlast this test. 0.5 keeps later tests from running with 1.0.
    SetPressureCurveBias(0.5f);

    int32_t offers = -1;
    Query(MsgTo::kBackbone, kMsgToolHasOptionFlag, nullptr, &offers);
    EXPECT_EQ(offers, 0) << "the pencil";
    Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4900);
    Query(MsgTo::kBackbone, kMsgToolHasOptionFlag, nullptr, &offers);
    EXPECT_EQ(offers, 1) << "the oil brush";

    // The oil brush is current by now and offers the option, so the set lands in that tool.
    int32_t flag = 0;
    Send(MsgTo::kBackbone, kMsgToolOptionFlag, nullptr, &flag);
    EXPECT_EQ(t.backbone.GetCurrentTool()->GetOptionFlag(), 0);

    // The array is filled with plain pointers in the backbone's own order. The backbone goes on
    // owning the tools, so the receiver must not delete them.
    zCArray<CToolBase*> tools;
    Query(MsgTo::kBackbone, kMsgToolList, nullptr, &tools);
    ASSERT_EQ(tools.size, 15);
    for (int32_t i = 0; i < tools.size; ++i) EXPECT_EQ(tools.data[i], t.backbone.GetTools()[i].get()) << i;
}

TEST_F(BackboneMessages, APaperRecordGoesToTheNamedLayerWithItsUndoStep) {
    CCanvasInfo record;
    // The painting has no layer 5. The request is answered 0 and no undo step is recorded for it.
    CLayerPaperRequest missing{&record, 5};
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &missing), 0);
    EXPECT_EQ(t.backbone.GetUndoManager().CanUndo(), 0);
    EXPECT_FALSE(t.RootGot(kMsgLayerPaper));

    // -1 picks the current layer. The same request is used for the query and the set, so the undo
    // step can come only from the direction.
    CLayerPaperRequest current{&record, -1};
    EXPECT_EQ(Query(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &current), 0);
    EXPECT_EQ(t.backbone.GetUndoManager().CanUndo(), 0) << "a query records nothing";
    Send(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &current);
    EXPECT_EQ(t.backbone.GetUndoManager().CanUndo(), 1);
    EXPECT_FALSE(t.RootGot(kMsgLayerPaper));
}

// One request changes the size, resolution and units together, marks the project as modified and
// leaves something to undo.
TEST_F(BackboneMessages, ACanvasResizeTakesTheRequestsSizeResolutionAndUnits) {
    CCanvasResizeRequest request;
    request.width = 80;
    request.height = 40;
    request.resolution = 300.0f;
    request.unit = 1;
    request.scale = 1;
    request.filter = 1;
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgResizeCanvas, nullptr, &request), kSuccess);
    const CProjectInfo& project = t.backbone.GetProject();
    EXPECT_EQ(project.width, 80);
    EXPECT_EQ(project.height, 40);
    EXPECT_EQ(project.resolution, 300.0f);
    EXPECT_EQ(project.units, 1);
    EXPECT_EQ(project.modified, 1);
    EXPECT_EQ(t.backbone.GetCanvas()->width, 80);
    EXPECT_EQ(t.backbone.GetUndoManager().CanUndo(), 1);
    EXPECT_TRUE(t.RootGot(kMsgRefreshStencil));
}

// A resize is refused where a new document would be clamped: 40000 opens as 32000 in a setup, but
// here it returns kBadParameter, as 0 and negative widths do. The refusal comes before an undo
// step is recorded.
TEST_F(BackboneMessages, AResizeNoCanvasMayTakeIsRefusedUnchanged) {
    for (int32_t width : {0, -5, 40000}) {
        CCanvasResizeRequest request;
        request.width = width;
        request.height = 40;
        request.resolution = 72.0f;
        EXPECT_EQ(Send(MsgTo::kBackbone, kMsgResizeCanvas, nullptr, &request), kBadParameter) << width;
        EXPECT_EQ(t.backbone.GetProject().width, 64) << width;
        EXPECT_EQ(t.backbone.GetUndoManager().CanUndo(), 0) << width;
    }
}

// ---- the online update ----

TEST_F(BackboneMessages, TheUpdateQueryJoinsTheServerTextAndTheVersionData) {
    // Declaring the recorder is enough to put it in place, since nothing hands it to the backbone.
    // It must therefore live as long as the messages are sent.
    RecordingUpdateService update;
    EXPECT_EQ(kSuccess, t.app.stringTable.AddString(kUpdateServerStringId, zCString(u"updates.example.org|/check.php?"), zCString()));
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgSendUpdateQuery, nullptr), kSuccess);
    // The version data is appended as name=value pairs. The server text ends in a question mark,
    // so the first pair follows directly and the others start with an ampersand.
    EXPECT_EQ(update.query,
              "updates.example.org|/check.php?lang=en&version=2.1&buildtype=Linux&buildstring=b7&platform=x64");
    EXPECT_EQ(t.backbone.IsUpdateRunning(), 1);

    // While a query waits for its answer nothing is sent.
    update.state = CUpdateService::kWaitingForAnswer;
    // Drops the calls of the first query, so the empty list below speaks for the second attempt
    // alone. Sending nothing is still answered with kSuccess.
    update.calls.clear();
    EXPECT_EQ(t.backbone.BuildUpdateQuery(), kSuccess);
    EXPECT_TRUE(update.calls.empty());
}

TEST_F(BackboneMessages, TheUpdateServerSettingReplacesTheStringTableText) {
    RecordingUpdateService update;
    EXPECT_EQ(kSuccess, t.app.stringTable.AddString(kUpdateServerStringId, zCString(u"updates.example.org|/check.php?"), zCString()));
    EXPECT_EQ(t.backbone.IsUpdateServerChanged(), 0);
    EXPECT_EQ(t.backbone.GetUpdateServer().ToUTF8(), "updates.example.org|/check.php?");

    // The setting replaces the whole text, server and path together, so it needs the same shape:
    // server, bar, path and question mark.
    t.backbone.SetUpdateServer(zCString(u"127.0.0.1:8080|/news?"));
    EXPECT_EQ(t.backbone.IsUpdateServerChanged(), 1);
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgSendUpdateQuery, nullptr), kSuccess);
    EXPECT_EQ(update.query, "127.0.0.1:8080|/news?lang=en&version=2.1&buildtype=Linux&buildstring=b7&platform=x64");

    // An empty setting returns to the string table's server.
    t.backbone.SetUpdateServer(zCString());
    EXPECT_EQ(t.backbone.IsUpdateServerChanged(), 0);
    EXPECT_EQ(t.backbone.GetUpdateServer().ToUTF8(), "updates.example.org|/check.php?");
}

TEST_F(BackboneMessages, TheUpdateIdleStepRunsTheTransferManagersIdle) {
    RecordingUpdateService update;
    // One idle step makes exactly one call on the service.
    EXPECT_EQ(t.backbone.RunUpdateIdle(), kSuccess);
    EXPECT_EQ(update.calls, (std::vector<std::string>{"Idle"}));
}

TEST_F(BackboneMessages, TheUpdateKeyIsBuiltInUntilChanged) {
    EXPECT_EQ(t.backbone.GetUpdateKey().ToUTF8(), zCString(kDefaultUpdateKey).ToUTF8());
    EXPECT_EQ(t.backbone.IsUpdateKeyChanged(), 0);
    t.backbone.SetUpdateKey(zCString(u"other"));
    EXPECT_EQ(t.backbone.GetUpdateKey().ToUTF8(), "other");
    EXPECT_EQ(t.backbone.IsUpdateKeyChanged(), 1);
    // An empty string withdraws the change, as it does for the server setting.
    t.backbone.SetUpdateKey(zCString());
    EXPECT_EQ(t.backbone.IsUpdateKeyChanged(), 0);
}

TEST_F(BackboneMessages, TheUpdateQueryPercentEncodesItsValues) {
    RecordingUpdateService update;
    // Unencoded, the ampersand in this version would end the value and add a parameter named x.
    // The space becomes %20, the ampersand %26 and the equals sign %3D.
    update.version = zCString(u"2.1 beta&x=1");
    // The accented letter is encoded byte by byte from its UTF-8 form, so the single character
    // U+00E9 gives %C3%A9. The slash becomes %2F.
    update.platform = zCString(u"linux/x64\u00e9");
    EXPECT_EQ(kSuccess, t.app.stringTable.AddString(kUpdateServerStringId, zCString(u"updates.example.org|/check.php?"), zCString()));
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgSendUpdateQuery, nullptr), kSuccess);
    EXPECT_EQ(update.query, "updates.example.org|/check.php?lang=en&version=2.1%20beta%26x%3D1&buildtype=Linux"
                            "&buildstring=b7&platform=linux%2Fx64%C3%A9");
}

TEST_F(BackboneMessages, TheUpdateRowsCallTheTransferManagerAndReturnItsFailure) {
    RecordingUpdateService update;
    update.state = CUpdateService::kWaitingForAnswer;
    // The recorder returns this from its calls, so finding 28 as the message's answer shows that
    // the service's result comes back unchanged.
    update.answer = 28;
    const struct {
        uint32_t id;
        int64_t param;
        const char* call;
    } rows[] = {
        {kMsgStopUpdateQuery, 0, "Stop"},
        {kMsgRequestUpdateInfo, 0, "RequestUpdateInfo"},
        {kMsgRunUpdateScript, 1, "RunUpdateScript"},
        {kMsgUpdateCancel, 0, "CancelTransfer"},
    };
    for (const auto& row : rows) {
        update.calls.clear();
        t.root.messages.clear();
        EXPECT_EQ(SendToBackbone(row.id, nullptr, row.param), 28) << row.call;
        EXPECT_EQ(update.calls, (std::vector<std::string>{row.call}));
        EXPECT_FALSE(t.RootGot(row.id)) << row.call;
    }
    // The 1 is the parameter of the script row, which the backbone handed on to the service.
    EXPECT_EQ(update.quitFlag, 1);
    Send(MsgTo::kBackbone, kMsgUpdateDone, nullptr, 4);
    EXPECT_EQ(t.backbone.IsUpdateRunning(), 0);
}

TEST_F(BackboneMessages, AnUpdateQueryThatCannotBeSentEndsAsAFailure) {
    RecordingUpdateService update;
    update.answer = 17;  // no version data, or a request that cannot start
    // No transfer is under way that could report its end, so the backbone sends the done message
    // itself and clears the running state.
    EXPECT_EQ(SendToBackbone(kMsgSendUpdateQuery, nullptr, 0), 17);
    EXPECT_EQ(t.backbone.IsUpdateRunning(), 0);
    EXPECT_TRUE(t.RootGot(kMsgUpdateDone));
}

// No update service is declared here, so the rows must cope with its absence: they answer 0, and
// even the send row does not count as running.
TEST_F(BackboneMessages, WithoutATransferManagerTheUpdateRowsDoNothing) {
    for (uint32_t id : {uint32_t(kMsgSendUpdateQuery), uint32_t(kMsgStopUpdateQuery), uint32_t(kMsgRequestUpdateInfo),
                        uint32_t(kMsgRunUpdateScript), uint32_t(kMsgUpdateCancel)}) {
        EXPECT_EQ(SendToBackbone(id, nullptr, 0), 0) << std::hex << id;
        EXPECT_EQ(t.backbone.IsUpdateRunning(), 0) << std::hex << id;
    }
}

// One allocation failing at each point of a resize in turn: a failure after the resize
// recorded its step is reported once, leaving the painting at its old size and nothing
// announced that is not taken back.
TEST(BackboneResize, AFailedResizeIsRolledBack) {
    // Counts the rounds that really reached a rollback. Without it the test would pass even if
    // every round were skipped.
    int rolledBack = 0;
    // The number of allocations let through before the failing one. It grows by one each round
    // until the resize finishes before the failure is due; 4000 merely bounds the loop.
    for (int successes = 0; successes < 4000; ++successes) {
        // Each round starts from a new painting, so nothing left by the previous failure can
        // affect it.
        Installed t;
        ASSERT_EQ(t.backbone.CreateCanvas(), kSuccess);
        ASSERT_EQ(t.NewDocument(64, 48), kSuccess);
        t.root.messages.clear();
        CCanvasResizeRequest request;
        request.width = 80;
        request.height = 40;
        request.resolution = 72.0f;
        request.scale = 1;
        request.filter = 1;
        zResult r;
        int calls = 0;
        {
            // The block keeps the failure to the resize alone, and the count is read before the
            // object goes away.
            FailingAlloc failing(successes, 1);
            r = Send(MsgTo::kBackbone, kMsgResizeCanvas, nullptr, &request);
            calls = FailingAlloc::Calls();
        }
        // If the resize needs 50 allocations, the round with 50 successes sees 50 calls and stops
        // here. With 3 successes the fourth call fails, so the count is above 3 and the round goes
        // on.
        if (calls <= successes) break;  // the failure came after the resize
        // Refused before it began (the size check's own allocation failed): nothing to roll back.
        if (r == kSuccess || !t.RootGot(kMsgLayerOpStart)) continue;
        // The root had heard the operation start before these rounds failed. Rounds in which the
        // resize succeeded in spite of the failed allocation were skipped.
        ++rolledBack;
        // The layer has a width of its own, so it is checked apart from the project and the
        // canvas; all three must agree on 64.
        CLayerBase* layer = t.backbone.GetCanvas()->layerManager.GetLayer(0);
        ASSERT_NE(layer, nullptr) << successes;
        EXPECT_EQ(t.backbone.GetProject().width, 64) << successes;
        EXPECT_EQ(t.backbone.GetCanvas()->width, 64) << successes;
        EXPECT_EQ(layer->GetWidth(), 64) << successes;
        EXPECT_EQ(t.alert.shown.size(), 1u) << successes;
        // What was announced is taken back: every bracket opened is closed, and the
        // resize itself is never told.
        std::vector<int64_t> brackets;
        // The parameter tells the two ends apart: 0 opens and 1 closes. A lone 0 would leave the
        // root inside an operation that has ended.
        for (const RecordingTarget::Message& m : t.root.messages)
            if (m.id == kMsgOperationBracket.id) brackets.push_back(m.param);
        EXPECT_TRUE(brackets.empty() || brackets == (std::vector<int64_t>{0, 1})) << successes;
        EXPECT_FALSE(t.RootGot(kMsgCanvasResized)) << successes;
        // The step recorded before the failure must be gone, or undoing it later would act on a
        // resize that did not happen.
        EXPECT_EQ(t.backbone.GetUndoManager().CanUndo(), 0) << successes;
        EXPECT_EQ(t.backbone.GetUndoManager().CanRedo(), 0) << successes << ": the failed resize is not redone";
    }
    EXPECT_GT(rolledBack, 0);
}

// A canvas that records the messages the backbone passes on to it.
class BackboneRecordingCanvas : public CToolCanvas {
public:
    // Notes the id and then lets the real canvas handle the message, so its behaviour stays the
    // same. Sets and queries are recorded alike.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        heard.push_back(id);
        return CToolCanvas::HandleMessage(id, sender, param, set);
    }
    std::vector<uint32_t> heard;
};

// CreateCanvas gets its canvas from this factory method, which is what makes the cast to the
// recording type in the test below valid.
class BackboneWithRecordingCanvas : public CPGXBackbone {
protected:
    CCanvas* NewCanvas() override { return new BackboneRecordingCanvas; }
};

TEST(BackboneForwarding, AnIdTheBackboneDoesNotKeepReachesTheCanvasBothWaysAndTheRootOnlyAsASet) {
    FakeAppServices app;
    host::FakePrint print;
    RecordingTarget root;
    BackboneWithRecordingCanvas backbone;
    // The scopes are declared after the objects they install, so they end first and the globals do
    // not outlive their targets.
    zCServiceScope<zCCmdTarget> installed{gBackbone, &backbone};
    zCServiceScope<zCCmdTarget> rootInstalled{gRootWidget, &root};
    ASSERT_EQ(backbone.CreateCanvas(), kSuccess);
    auto* canvas = static_cast<BackboneRecordingCanvas*>(backbone.GetCanvas());
    const uint32_t unknown = 0xFF00ABCD;
    // The records are not cleared between steps, so the counts add up: the canvas goes from 1 to
    // 2, the root from 0 to 1.
    const auto count = [](const std::vector<uint32_t>& ids, uint32_t id) {
        return std::count(ids.begin(), ids.end(), id);
    };
    EXPECT_EQ(QueryBackbone(unknown, nullptr, 0), 0);
    EXPECT_EQ(count(canvas->heard, unknown), 1);
    EXPECT_EQ(count(root.Ids(), unknown), 0);
    EXPECT_EQ(SendToBackbone(unknown, nullptr, 0), 0);
    EXPECT_EQ(count(canvas->heard, unknown), 2);
    EXPECT_EQ(count(root.Ids(), unknown), 1);
    // The rows that end the dispatch reach neither.
    SendToBackbone(kMsgSetModified, nullptr, 0);
    EXPECT_EQ(count(canvas->heard, kMsgSetModified), 0);
}
