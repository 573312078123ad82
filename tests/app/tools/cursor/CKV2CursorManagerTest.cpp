/*
 * Checks the cursor manager from both ends: which cursor it answers when asked, and which pixels
 * its outline invalidates and paints. UpdateCursor asks the cursor root, whose recording subclass
 * passes the query back to the manager's HandleMessage, and the id that comes out decides which
 * root calls follow. RenderOutline turns the tool's size and sample into a record and invalidates
 * view rectangles, and Draw paints that record into an image, so a test renders first and draws
 * second. The tests steer all this through shared fixture state: the host's button and keys, the
 * tool's fields, and the canvas's zoom, rotation and current tool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/tools/base/CToolBase.h"
#include "app/tools/canvas/CToolCanvas.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "app/tools/cursor/CursorRoot.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/InstalledRenderer.h"
#include "tests/support/RecordingBackbone.h"
#include "tests/support/RecordingCanvasView.h"

namespace cursormanager {

// A tool whose size, tap length and spray angle the test sets.
class ScriptedTool : public CToolBase {
public:
    explicit ScriptedTool(int32_t id) { toolId = id; }
    int32_t GetToolId() override { return toolId; }
    float GetBrushSize(float) override { return brushSize; }
    float GetTapLength() override { return tapLength; }
    // The property id is ignored, so whatever property is asked for comes back as sprayAngle. A
    // test that needs two properties with different values has to branch on the id here first.
    float GetProperty(uint32_t) override { return sprayAngle; }
    void DeriveSettings() override {}
    float GetMinSize() override { return 1.0f; }
    float GetMaxSize() override { return 100.0f; }
    float GetSpacingForSize(float s) override { return s; }
    void ApplyToCell(CPaintCell*, int32_t, zCFPoint*, float, int32_t) override {}
    float brushSize = 40.0f;  // radius 20 at zoom 1
    float tapLength = 0.5f;
    float sprayAngle = 0.0f;
};

// The canvas view as a widget: the query's sender is the view itself.
class CursorView : public RecordingView, public zCCmdTarget {};

// The root and the application's cursors, recording each call; the root's query reaches
// the manager as the backdrop passes it on.
class RecordingCursorRoot : public CCursorRoot {
public:
    // The sources answer in order, later ones over earlier ones. An entry in answers is written
    // first; a non-zero otherAnswer replaces it and ends the query; otherwise the manager may
    // still write its own id. A stencil's 35 survives that last step because the manager leaves
    // the id alone for a widget other than its canvas view.
    void QueryCursor(zCCmdTarget* view, int32_t* id) override {
        calls.push_back("query");
        if (auto found = answers.find(view); found != answers.end()) *id = found->second;
        if (otherAnswer != 0) {
            *id = otherAnswer;
            return;
        }
        // The address of the caller's id travels as a 64-bit integer, and the final 0 marks a
        // question rather than a setting. The manager writes its answer straight through that
        // address.
        if (manager) manager->HandleMessage(kMsgCursorQuery, view,
                                            reinterpret_cast<int64_t>(id), 0);
    }
    int32_t IsCapturedByOther(zCCmdTarget*) override { return capturedByOther; }
    void SelectCursorById(int32_t id) override { calls.push_back("select " + std::to_string(id)); }
    void ShowCursor() override { calls.push_back("show"); }
    void HideCursor() override { calls.push_back("hide"); }
    void DropCursorWidget() override { calls.push_back("drop"); }
    // The shown flags are real state, not just a log: hiding or showing a cursor changes what the
    // manager reads at its next question. A test can also set them beforehand, as the one for
    // leaving the view does.
    int32_t IsWidgetCursorShown() override { return widgetShown; }
    void HideWidgetCursor() override {
        widgetShown = 0;
        calls.push_back("app hide widget");
    }
    int32_t IsSystemCursorShown() override { return systemShown; }
    void ShowSystemCursor() override {
        systemShown = 1;
        calls.push_back("app show system");
    }
    void HideSystemCursor() override {
        systemShown = 0;
        calls.push_back("app hide system");
    }

    // Borrowed from the fixture and null until SetUp connects it. While it is null, a query gets
    // just the answers held in this class.
    CKV2CursorManager* manager = nullptr;
    int32_t otherAnswer = 0;  // non-zero: another receiver answers this
    std::map<zCCmdTarget*, int32_t> answers;  // what other receivers answer for their widgets
    int32_t capturedByOther = 0;
    int32_t widgetShown = 0;
    // Starts as shown, so the first outline has a system cursor to hide.
    int32_t systemShown = 1;
    std::vector<std::string> calls;

private:
    // Puts this object into gCursorRoot, where the manager looks for its root. Declared last, it
    // is constructed after the members the overrides use and destroyed before them.
    zCServiceScope<CCursorRoot> installed_{gCursorRoot, this};
};

// Wires one canvas, its view, a current tool and an eraser to a manager. GoogleTest builds a new
// fixture for each test, so flags, records and call logs don't leak between tests; within one test
// they do carry over, and loops over cases have to reset what they changed.
class CursorManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas.viewPort = &view;
        canvas.currentTool = &tool;
        canvas.eraserTool = &eraser;
        view.size = zCPoint(200, 150);
        // The final 1 makes this a setting. The manager holds on to the canvas itself, not a
        // snapshot: tests later change its zoom, rotation or tool without sending the message
        // again and expect the next call to follow.
        manager.HandleMessage(kMsgCurrentCanvas, nullptr, reinterpret_cast<int64_t>(&canvas), 1);
        root.manager = &manager;
        // This sample is the place used whenever RenderOutline or UpdateCursor is given a null
        // sample. At zoom 1 without rotation it puts the outline's centre at (60, 50) in the view.
        tool.currentTrack.sample = CStrokeSample(60, 50, 0.5f, 1.0f, 0.0f, 0);
        tool.currentTrack.direction = zCFPoint(1, 0);
        // Both followed the pointer over this canvas.
        tool.trackCanvas = &canvas;
        eraser.trackCanvas = &canvas;
    }
    void Use(int32_t id) { tool.toolId = id; }
    // Asks the manager directly, past the root, so nothing is logged and currentId is not
    // involved. The id starts at -1, so a result of -1 means that the manager did not write an
    // answer.
    int32_t Query() {
        int32_t id = -1;
        manager.HandleMessage(kMsgCursorQuery, &view, reinterpret_cast<int64_t>(&id), 0);
        return id;
    }
    // Takes the full route with the canvas view under the pointer: the manager asks the root, the
    // root hands the query back, and currentId and the root's call log change as a result.
    void Update(float x = 60, float y = 50) {
        CStrokeSample s(x, y, 0.5f, 1.0f, 0.0f, 0);
        manager.UpdateCursor(&view, &s, 0);
    }
    // Every view pixel inside an invalidated rectangle.
    std::vector<uint8_t> InvalidatedMask() const {
        // One byte per view pixel, row by row, so (60, 50) is entry 50 * 200 + 60 = 10060. Right
        // and bottom edges are exclusive, and rectangles reaching past the view are clipped before
        // they index the vector.
        std::vector<uint8_t> mask(200 * 150, 0);
        for (const zCRect& r : view.invalidated)
            for (int32_t y = std::max(0, r.top); y < std::min(150, r.bottom); ++y)
                for (int32_t x = std::max(0, r.left); x < std::min(200, r.right); ++x) mask[y * 200 + x] = 1;
        return mask;
    }

    // Members are destroyed in reverse order, so the manager declared last goes first, while the
    // canvas, tools, view and root it refers to still exist. Keep that order when adding members.
    FakeToolHost host;
    RecordingCursorRoot root;
    CursorView view;
    CToolCanvas canvas;
    ScriptedTool tool{4902};
    ScriptedTool eraser{4906};
    CKV2CursorManager manager;
};

inline CPixel PixelOf(CImage& image, int32_t x, int32_t y) {
    CImNav nav(&image, nullptr);
    return nav.At(x, y);
}

}  // namespace cursormanager

using cursormanager::CursorManagerTest;
using cursormanager::PixelOf;

// In the expected column, -2 means the manager draws the outline itself, a positive number is a
// stock cursor's id, 0 means no cursor at all, and -1 means the caller's value was left as it was.
TEST_F(CursorManagerTest, CursorQueryFollowsToolButtonsAndKeys) {
    struct Case {
        const char* name;
        int32_t tool;
        int32_t button;
        int32_t control;
        int32_t option;
        int32_t hidden;
        int32_t alt;
        int32_t captured;
        int32_t displayMode;
        int32_t expected;
    };
    const Case cases[] = {
        {"ring tool draws the outline", 4902, 0, 0, 0, 0, 0, 0, 0, -2},
        {"oil brush while painting", 4900, 1, 0, 0, 0, 0, 0, 0, -2},
        {"outline hidden", 4902, 0, 0, 0, 1, 0, 0, 0, 34},
        {"outline hidden, alternative", 4900, 0, 0, 0, 1, 1, 0, 0, 41},
        {"pencil", 4901, 0, 0, 0, 0, 0, 0, 0, 34},
        {"sampler, alternative", 4909, 0, 0, 0, 0, 1, 0, 0, 41},
        {"move tool", 4910, 0, 0, 0, 0, 0, 0, 0, 36},
        {"move tool dragging", 4910, 1, 0, 0, 0, 0, 0, 0, 0},
        {"rotate tool", 4911, 0, 0, 0, 0, 0, 0, 0, 37},
        {"zoom tool", 4912, 0, 0, 0, 0, 0, 0, 0, 38},
        {"glitter gun idle", 4913, 0, 0, 0, 0, 0, 0, 0, -2},
        {"glitter gun spraying", 4913, 1, 0, 0, 0, 0, 0, 0, 34},
        {"airbrush spraying", 4914, 1, 0, 0, 0, 0, 0, 0, 34},
        {"option held", 4902, 0, 0, 1, 0, 0, 0, 0, 34},
        {"option during a control drag", 4902, 1, 1, 1, 0, 0, 0, 0, 37},
        {"control drag", 4902, 1, 1, 0, 0, 0, 0, 0, 0},
        {"move tool control drag", 4910, 1, 1, 0, 0, 0, 0, 0, 0},
        {"captured by another widget", 4902, 0, 0, 0, 0, 0, 1, 0, 34},
        {"captured, move tool keeps the caller's answer", 4910, 0, 0, 0, 0, 0, 1, 0, -1},
        {"display mode", 4900, 0, 0, 0, 0, 0, 0, 2, 34},
    };
    for (const Case& c : cases) {
        Use(c.tool);
        host.buttonDown = c.button;
        // Keys are cleared for each row because the set would otherwise keep those of the row
        // before. Below, 130 plays the control key and 131 the option key.
        host.keysDown.clear();
        if (c.control) host.keysDown.insert(130);
        if (c.option) host.keysDown.insert(131);
        manager.SetOutlineHidden(c.hidden);
        manager.SetAltCursor(c.alt);
        root.capturedByOther = c.captured;
        host.displayMode = c.displayMode;
        // Chooses what the id holds before the query. For a captured or display mode row it starts
        // at -2, so the expected 34 has to replace an outline answer; tool 4910 starts at -1 and
        // must come back as -1, which shows that the manager wrote nothing. The remaining rows
        // start at -1.
        int32_t id = c.captured || c.displayMode ? (c.tool == 4910 ? -1 : -2) : -1;
        manager.HandleMessage(kMsgCursorQuery, &view, reinterpret_cast<int64_t>(&id), 0);
        EXPECT_EQ(id, c.expected) << c.name;
    }
}

// Runs each listed tool through both routes: the direct query must give 34, or 41 with the
// alternative flag, and a full update must then settle on 34. Tools whose usual answer is -2, such
// as 4902, have to give it up here.
TEST_F(CursorManagerTest, WithTheOutlineHiddenEveryPaintingToolShowsTheStockCursor) {
    manager.SetOutlineHidden(1);
    for (int32_t id : {4900, 4901, 4902, 4903, 4904, 4905, 4906, 4908, 4913, 4914, 4915}) {
        Use(id);
        for (int32_t alt : {0, 1}) {
            manager.SetAltCursor(alt);
            EXPECT_EQ(Query(), alt ? 41 : 34) << id;
        }
        // The inner loop ends with the flag at 1, which would make the update below choose 41
        // instead of 34.
        manager.SetAltCursor(0);
        Update();
        EXPECT_EQ(manager.currentId, 34) << id;
    }
}

TEST_F(CursorManagerTest, CursorQueryAnswersOnlyForTheCanvasView) {
    cursormanager::CursorView other;
    int32_t id = -1;
    // A view the manager doesn't serve gets a return of 0 and an untouched id, which leaves room
    // for another receiver's answer.
    EXPECT_EQ(manager.HandleMessage(kMsgCursorQuery, &other, reinterpret_cast<int64_t>(&id), 0), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(Query(), -2);
    // The eraser end of the pen asks with the eraser.
    Use(4910);
    // The current tool is now 4910, which by itself would answer 36. Getting -2 shows that the
    // query switched to the canvas's eraserTool, number 4906.
    host.eraserEnd = 1;
    EXPECT_EQ(Query(), -2);
}

// Both flags share one protocol: a final argument of 1 stores the pointed-to value, 0 reads the
// flag back through the same pointer, and the handler returns 0 either way.
TEST_F(CursorManagerTest, FlagMessagesSetAndQuery) {
    for (uint32_t msg : {kMsgCursorOutlineHidden, kMsgCursorAlternative}) {
        int32_t value = 1;
        EXPECT_EQ(manager.HandleMessage(msg, nullptr, reinterpret_cast<int64_t>(&value), 1), 0);
        // Overwritten with 7 so that reading 1 afterwards can come only from the manager's stored
        // flag, not from the value sent.
        value = 7;
        EXPECT_EQ(manager.HandleMessage(msg, nullptr, reinterpret_cast<int64_t>(&value), 0), 0);
        EXPECT_EQ(value, 1) << std::hex << msg;
    }
    EXPECT_EQ(manager.outlineHidden, 1);
    EXPECT_EQ(manager.altCursor, 1);
}

// The steps form one sequence, and each starts from the cursor the step before left behind. An
// unchanged id costs just the query, and a changed one adds the root calls for its kind of cursor,
// so reordering the rows changes the expected lists.
TEST_F(CursorManagerTest, UpdateCursorTransitionsMakeTheirRootCalls) {
    using Calls = std::vector<std::string>;
    struct Step {
        const char* name;
        int32_t tool;
        float brushSize;
        int32_t button;
        int32_t alt;
        int32_t expectedId;
        Calls expectedCalls;
    };
    // A brush size of 10 is a radius of 5 at zoom 1, too small for an outline, which is why tool
    // 4902 falls back to 34 in the third step. The second entry into the outline comes from id 0,
    // after a hide has already been made, and expects no further one.
    const Step steps[] = {
        {"outline appears", 4902, 40, 0, 0, -2, {"query", "app hide widget", "app hide system", "hide"}},
        {"outline stays", 4902, 40, 0, 0, -2, {"query"}},
        {"small brush gives the stock cursor", 4902, 10, 0, 0, 34, {"query", "select 34", "show"}},
        {"stock cursor stays", 4902, 10, 0, 0, 34, {"query"}},
        {"alternative stock cursor", 4902, 10, 0, 1, 41, {"query", "select 41", "show"}},
        {"move tool", 4910, 40, 0, 0, 36, {"query", "select 36", "show"}},
        {"move tool dragging hides the cursor", 4910, 40, 1, 0, 0, {"query", "hide"}},
        {"outline again, cursors already hidden", 4902, 40, 0, 0, -2, {"query", "app hide widget", "app hide system"}},
        {"airbrush spraying", 4914, 40, 1, 0, 34, {"query", "select 34", "show"}},
    };
    for (const Step& s : steps) {
        Use(s.tool);
        tool.brushSize = s.brushSize;
        host.buttonDown = s.button;
        manager.SetAltCursor(s.alt);
        // Cleared after the settings are made and right before the update, so the log holds this
        // step's calls alone.
        root.calls.clear();
        Update();
        EXPECT_EQ(manager.currentId, s.expectedId) << s.name;
        EXPECT_EQ(root.calls, s.expectedCalls) << s.name;
    }
}

// An outline is put up first and then another receiver answers -1, which the root returns before
// the manager is reached. The manager must take that as no cursor: drop the widget, invalidate the
// old outline and set the record's erase flag.
TEST_F(CursorManagerTest, NobodyAnsweringDropsTheCursorWidget) {
    Update();
    ASSERT_EQ(manager.currentId, -2);
    root.otherAnswer = -1;
    root.calls.clear();
    view.invalidated.clear();
    Update();
    EXPECT_EQ(manager.currentId, -1);
    EXPECT_EQ(root.calls, (std::vector<std::string>{"query", "drop"}));
    EXPECT_FALSE(view.invalidated.empty());  // the outline was erased
    EXPECT_EQ(manager.record.extra[kOutlineErase], 1);
}

// Moves the pointer from widget to widget while the sample stays at (60, 50), so a change of
// cursor comes from the widget alone. The stencil has an entry in the root's answers, and the pane
// has none, so its id stays at -1.
TEST_F(CursorManagerTest, TheWidgetUnderThePointerShowsWhatItsReceiverAnswers) {
    zCCmdTarget stencil;
    zCCmdTarget pane;
    root.answers[&stencil] = 35;
    struct Step {
        const char* name;
        zCCmdTarget* under;
        int32_t expectedId;
        std::vector<std::string> expectedCalls;
    };
    // Returning to the view from the stencil's cursor expects no final hide, unlike the first
    // entry, which starts with no cursor chosen. Staying on the stencil repeats neither select nor
    // show.
    const Step steps[] = {
        {"the view draws the outline", &view, -2, {"query", "app hide widget", "app hide system", "hide"}},
        {"a stencil's own cursor", &stencil, 35, {"query", "select 35", "show"}},
        {"a pane nobody answers for: the system arrow", &pane, -1, {"query", "drop"}},
        {"the stencil again", &stencil, 35, {"query", "select 35", "show"}},
        {"the stencil still", &stencil, 35, {"query"}},
        {"back over the view", &view, -2, {"query", "app hide widget", "app hide system"}},
    };
    for (const Step& s : steps) {
        root.calls.clear();
        view.invalidated.clear();
        // Read before the update, since the check below depends on whether the outline was
        // standing when the step began.
        const int32_t before = manager.currentId;
        CStrokeSample sample(60, 50, 0.5f, 1.0f, 0.0f, 0);
        manager.UpdateCursor(s.under, &sample, 0);
        EXPECT_EQ(manager.currentId, s.expectedId) << s.name;
        EXPECT_EQ(root.calls, s.expectedCalls) << s.name;
        // Leaving the outline for another widget's cursor erases it.
        if (before == -2 && s.expectedId != -2) {
            EXPECT_FALSE(view.invalidated.empty()) << s.name;
        }
    }
}

// A null widget means the pointer is over nothing of the program's. The root isn't asked at all,
// so no query appears in the log; the manager goes straight to hiding the widget cursor, showing
// the system one and setting currentId to -1.
TEST_F(CursorManagerTest, LeavingTheViewErasesTheOutlineAndShowsTheSystemCursor) {
    Update();
    ASSERT_EQ(manager.currentId, -2);
    EXPECT_EQ(root.systemShown, 0);
    view.invalidated.clear();
    root.calls.clear();
    // Gives the manager a widget cursor to put away. The system cursor is already hidden, because
    // the first update switched to the outline.
    root.widgetShown = 1;
    CStrokeSample s(60, 50, 0.5f, 1.0f, 0.0f, 0);
    manager.UpdateCursor(nullptr, &s, 0);
    EXPECT_EQ(manager.currentId, -1);
    EXPECT_EQ(root.calls, (std::vector<std::string>{"app hide widget", "app show system"}));
    EXPECT_FALSE(view.invalidated.empty());
    EXPECT_GE(view.presents, 1);  // forced to the screen
    // The erased outline is not drawn again.
    CImage image(200, 150);
    manager.Draw(zCRect(0, 0, 200, 150), &image);
    EXPECT_EQ(manager.drawn, 0);
}

TEST_F(CursorManagerTest, WithoutARootNothingChanges) {
    // Puts null over the fixture's root for the rest of this test. The update must then return
    // with currentId still at -1 and without touching the view.
    zCServiceScope<CCursorRoot> noRoot{gCursorRoot, nullptr};
    Update();
    EXPECT_EQ(manager.currentId, -1);
    EXPECT_TRUE(view.invalidated.empty());
}

// Follows the numbers from tool to record. Brush size 40 gives radius 20, and tap length 0.5 makes
// the second radius 10. Zoom 2 doubles the radius to 40 and moves the sample's x from 60 to 120,
// since the record is kept in view pixels. The sample's corner field carries the tool's id.
TEST_F(CursorManagerTest, RecordFollowsZoomRotationAndTheSample) {
    Use(4900);
    tool.tapLength = 0.5f;
    canvas.zoom = 1.0f;
    EXPECT_EQ(manager.RenderOutline(nullptr, 0), 0);
    const float r1 = manager.Word(kOutlineRadius);
    const float theta1 = manager.Word(kOutlineAngle);
    EXPECT_FLOAT_EQ(r1, 20.0f);
    EXPECT_FLOAT_EQ(manager.Word(kOutlineRadius2), 10.0f);
    EXPECT_EQ(manager.record.sample.corner, 4900);
    EXPECT_FLOAT_EQ(manager.record.sample.x, 60.0f);

    canvas.zoom = 2.0f;
    manager.RenderOutline(nullptr, 0);
    EXPECT_FLOAT_EQ(manager.Word(kOutlineRadius), 2 * r1);
    EXPECT_FLOAT_EQ(manager.Word(kOutlineZoom), 2.0f);
    EXPECT_FLOAT_EQ(manager.record.sample.x, 120.0f);

    canvas.zoom = 1.0f;
    canvas.rotation = 0.25f;
    manager.RenderOutline(nullptr, 0);
    float turned = theta1 - manager.Word(kOutlineAngle);
    // Brings the difference back into one turn. If the angle went from 0 to a stored three quarter
    // turns, the subtraction gives -4.71, and adding a full turn makes it 1.57, the quarter turn
    // expected.
    if (turned < 0) turned += 6.2831853f;
    EXPECT_NEAR(turned, 3.14159265f / 2, 1e-4f);
    // The ellipse's corners turned about its centre by the same quarter turn.
    const zCFPoint at = manager.record.sample.Position();
    canvas.rotation = 0.0f;
    manager.RenderOutline(&tool.currentTrack.sample, 0);
    const zCFPoint before[2] = {manager.points[0], manager.points[1]};
    const zCFPoint at0 = manager.record.sample.Position();
    canvas.rotation = 0.25f;
    manager.RenderOutline(&tool.currentTrack.sample, 0);
    for (int i = 0; i < 2; ++i) {
        const zCFPoint v0(before[i].x - at0.x, before[i].y - at0.y);
        const zCFPoint v1(manager.points[i].x - at.x, manager.points[i].y - at.y);
        // A quarter turn against the view maps (x, y) to (y, -x).
        EXPECT_NEAR(v1.x, v0.y, 1e-3f) << i;
        EXPECT_NEAR(v1.y, -v0.x, 1e-3f) << i;
    }
}

TEST_F(CursorManagerTest, AnOutlineStandsOnlyWhereTheToolFollowedThePointer) {
    tool.brushSize = 40.0f;
    // Never tracked, or last tracked on a preview's canvas: no place on this view.
    CToolCanvas preview;
    // The casts give both entries one type, which the braced list needs for the loop to deduce its
    // element type. Neither a null canvas nor the preview is the canvas on view, so both must be
    // refused without an invalidation.
    for (const CStrokeCanvas* elsewhere : {static_cast<const CStrokeCanvas*>(nullptr),
                                          static_cast<const CStrokeCanvas*>(&preview)}) {
        tool.trackCanvas = elsewhere;
        EXPECT_EQ(manager.RenderOutline(nullptr, 0), kNoOutline);
        EXPECT_TRUE(view.invalidated.empty());
    }
    // A sample given places it anyway; the tool's own track once taken here.
    CStrokeSample s(60, 50, 0.5f, 1.0f, 0.0f, 0);
    EXPECT_EQ(manager.RenderOutline(&s, 0), 0);
    CStrokeSample hover(80, 70, 0, 1.0f, 0.0f, 0);
    // TrackPointer records both the sample and the canvas it was taken on. That is what lets the
    // null-sample call below succeed, though the loop above left the tool attached to the preview.
    ASSERT_EQ(tool.TrackPointer(&canvas, hover), kSuccess);
    EXPECT_EQ(manager.RenderOutline(nullptr, 0), 0);
    zCFPoint at(80, 70);
    canvas.CanvasToView(at);
    EXPECT_FLOAT_EQ(manager.record.sample.x, at.x);
    EXPECT_FLOAT_EQ(manager.record.sample.y, at.y);
}

// The limit lies above a radius of 7.5 and no higher than 8: size 15 is refused and 16 accepted at
// zoom 1. A hidden flag or an absent tool also gives kNoOutline.
TEST_F(CursorManagerTest, RenderOutlineRefusesSmallBrushesAndHiddenOutlines) {
    tool.brushSize = 15.0f;  // radius 7.5
    EXPECT_EQ(manager.RenderOutline(nullptr, 0), kNoOutline);
    tool.brushSize = 16.0f;
    EXPECT_EQ(manager.RenderOutline(nullptr, 0), 0);
    manager.SetOutlineHidden(1);
    EXPECT_EQ(manager.RenderOutline(nullptr, 0), kNoOutline);
    canvas.currentTool = nullptr;
    // The flag is cleared again so that this refusal can come only from the null tool. The
    // record's corner then holds -1 in place of a tool id.
    manager.SetOutlineHidden(0);
    EXPECT_EQ(manager.RenderOutline(nullptr, 0), kNoOutline);
    EXPECT_EQ(manager.record.sample.corner, -1);
}

// Guards against needless repaints: rendering the same tool, size and sample again must leave the
// view alone, while moving the sample 4 pixels to the right must invalidate. The first call for
// each tool only establishes the record to compare with.
TEST_F(CursorManagerTest, AnUnchangedRecordInvalidatesNothing) {
    for (int32_t id : {4900, 4902, 4905, 4913, 4915}) {
        Use(id);
        manager.RenderOutline(nullptr, 0);
        view.invalidated.clear();
        manager.RenderOutline(nullptr, 0);
        EXPECT_TRUE(view.invalidated.empty()) << id;
        manager.RenderOutline(nullptr, 0);
        CStrokeSample moved(64, 50, 0.5f, 1.0f, 0.0f, 0);
        manager.RenderOutline(&moved, 0);
        EXPECT_FALSE(view.invalidated.empty()) << id;
    }
}

// Draws the outline at one place, moves it and perhaps changes the button, then draws it again.
// The rectangles from the second render must cover pixels of both pictures: without the old ones a
// trail would stay on screen, and without the new ones part of the outline would not appear.
TEST_F(CursorManagerTest, InvalidatedAreasCoverTheOldAndTheNewOutline) {
    struct Case {
        const char* name;
        int32_t tool;
        int32_t buttonBefore;
        int32_t buttonNow;
        int maxRects;  // the region gets a few rectangles, not one a row
        float brushSize = 40.0f;
        float tapLength = 0.5f;
    };
    const Case cases[] = {
        {"ring", 4902, 0, 0, 24},
        {"ellipse", 4900, 0, 0, 32},
        {"knife up", 4905, 0, 0, 32},
        {"knife pressed", 4905, 0, 1, 32},
        {"knife released", 4905, 1, 0, 32},
        {"knife down", 4905, 1, 1, 32},
        {"spray", 4914, 0, 0, 32},
        {"large spray", 4914, 0, 0, 32, 120.0f},
        {"roller up", 4915, 0, 0, 32},
        {"roller pressed", 4915, 0, 1, 32},
        {"roller released", 4915, 1, 0, 32},
        {"roller down", 4915, 1, 1, 32},
        // A footprint of 120 by 60 turned about a sixth of a turn: over a hundred rows per edge.
        {"large roller down", 4915, 1, 1, 32, 120.0f},
        // 108 by 16 and turned: its rows' bands lie far in from the box's edges.
        {"long thin ellipse", 4900, 0, 0, 48, 120.0f, 0.15f},
    };
    for (const Case& c : cases) {
        Use(c.tool);
        tool.brushSize = c.brushSize;
        tool.tapLength = c.tapLength;
        tool.sprayAngle = 0.4f;
        tool.currentTrack.sample.altitude = 0.6f;
        host.buttonDown = c.buttonBefore;
        CStrokeSample first(80, 70, 0.5f, 0.6f, 0.1f, 0);
        manager.RenderOutline(&first, 0);
        CImage old(200, 150);
        // Opaque black is the background, so a pixel with another value counts as painted by Draw.
        CImNav(&old, nullptr).Fill(0xFF000000);
        manager.Draw(zCRect(0, 0, 200, 150), &old);
        ASSERT_EQ(manager.drawn, 1) << c.name;

        host.buttonDown = c.buttonNow;
        // Drops the rectangles of the first render, so coverage of the old outline has to come
        // from the second one.
        view.invalidated.clear();
        CStrokeSample second(95, 78, 0.5f, 0.6f, 0.15f, 0);
        manager.RenderOutline(&second, 0);
        CImage now(200, 150);
        CImNav(&now, nullptr).Fill(0xFF000000);
        manager.Draw(zCRect(0, 0, 200, 150), &now);

        const std::vector<uint8_t> mask = InvalidatedMask();
        int missed = 0;
        for (int32_t y = 0; y < 150; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const bool painted = PixelOf(old, x, y) != 0xFF000000 || PixelOf(now, x, y) != 0xFF000000;
                if (painted && !mask[y * 200 + x]) ++missed;
            }
        EXPECT_EQ(missed, 0) << c.name;
        // Coverage alone would also be met by a rectangle for each row, so the count is bounded
        // separately.
        EXPECT_LE(static_cast<int>(view.invalidated.size()), c.maxRects) << c.name;
    }
}

// Whatever takes the outline's place at the pointer's next update, every pixel Draw
// painted for it is redrawn, and it is not drawn again.
TEST_F(CursorManagerTest, WhatEndsTheOutlineRedrawsEveryPixelItPainted) {
    // Its trackCanvas is left as constructed, unlike the fixture's two tools, which SetUp attaches
    // to the canvas.
    cursormanager::ScriptedTool untracked{4904};  // never followed the pointer over this view
    CToolCanvas preview;
    struct Case {
        const char* name;
        int32_t tool;
        std::function<void()> change;
    };
    // The changes are stored as functions and run only after the outline has been drawn. They
    // capture by reference and alter the fixture's own tool, canvas and manager, which is why each
    // pass begins by restoring them.
    const Case cases[] = {
        {"a tool picked that never followed the pointer here", 4915, [&] { canvas.currentTool = &untracked; }},
        {"the tool's demonstration stroke elsewhere", 4900, [&] { tool.trackCanvas = &preview; }},
        {"the brush made too small", 4902, [&] { tool.brushSize = 10.0f; }},
        {"the outline hidden", 4905, [&] { manager.SetOutlineHidden(1); }},
        {"no tool", 4915, [&] { canvas.currentTool = nullptr; }},
    };
    for (const Case& c : cases) {
        canvas.currentTool = &tool;
        tool.trackCanvas = &canvas;
        tool.brushSize = 40.0f;
        manager.SetOutlineHidden(0);
        Use(c.tool);
        // As the heartbeat asks: the tool's own place.
        manager.UpdateCursor(&view, nullptr, 1);
        ASSERT_EQ(manager.currentId, -2) << c.name;
        CImage before(200, 150);
        CImNav(&before, nullptr).Fill(0xFF000000);
        manager.Draw(zCRect(0, 0, 200, 150), &before);

        c.change();
        // Cleared after the change, not before it, so that rectangles made by the change itself
        // don't count. The pointer update has to find the stale outline and invalidate it.
        view.invalidated.clear();
        manager.UpdateCursor(&view, nullptr, 1);
        const std::vector<uint8_t> mask = InvalidatedMask();
        int32_t painted = 0;
        int32_t missed = 0;
        for (int32_t y = 0; y < 150; ++y)
            for (int32_t x = 0; x < 200; ++x)
                if (PixelOf(before, x, y) != 0xFF000000) {
                    ++painted;
                    missed += mask[y * 200 + x] ? 0 : 1;
                }
        // Makes sure there was a real outline to erase; with an empty picture the check for missed
        // pixels would pass without proving anything.
        EXPECT_GT(painted, 100) << c.name;
        EXPECT_EQ(missed, 0) << c.name;
        CImage after(200, 150);
        CImNav(&after, nullptr).Fill(0xFF000000);
        manager.Draw(zCRect(0, 0, 200, 150), &after);
        int32_t drawnAgain = 0;
        for (int32_t y = 0; y < 150; ++y)
            for (int32_t x = 0; x < 200; ++x) drawnAgain += PixelOf(after, x, y) != 0xFF000000 ? 1 : 0;
        EXPECT_EQ(drawnAgain, 0) << c.name;
    }
}

// The band's centre line lies at radius 18, so (48, 30) and (30, 12) carry the full tint. At (50,
// 30), 2 pixels off the line, weight 191 gives 120 * 191 / 255 = 90, or 0x5A, and 128 * 191 / 255
// = 96, or 0x60. At 3 pixels off, the black stays.
TEST_F(CursorManagerTest, DrawPaintsTheRingBandWithWorkedPixels) {
    // Radius 20, ring 18 at (30, 30) on black.
    tool.currentTrack.sample = CStrokeSample(30, 30, 0.5f, 1.0f, 0.0f, 0);
    ASSERT_EQ(manager.RenderOutline(nullptr, 0), 0);
    CImage image(60, 60);
    CImNav(&image, nullptr).Fill(0xFF000000);
    manager.Draw(zCRect(0, 0, 60, 60), &image);
    EXPECT_EQ(manager.drawn, 1);
    struct Case {
        int32_t x, y;
        CPixel expected;
    };
    const Case cases[] = {
        {48, 30, 0xFF787880},  // on the centre line: the tint, whole
        {30, 12, 0xFF787880},
        {50, 30, 0xFF5A5A60},  // 2 off the line: weight round(0.75 x 255) = 191
        {51, 30, 0xFF000000},  // beyond the band
        {30, 30, 0xFF000000},  // the centre
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelOf(image, c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(CursorManagerTest, TheRenderersLightsShadeTheBandAcrossItsWidth) {
    // Declared before the renderer, so it is destroyed after it.
    RecordingBackbone backbone;
    InstalledRenderer lit;
    ASSERT_EQ(lit.result, kSuccess);
    tool.currentTrack.sample = CStrokeSample(30, 30, 0.5f, 1.0f, 0.0f, 0);
    ASSERT_EQ(manager.RenderOutline(nullptr, 0), 0);
    CImage image(60, 60);
    CImNav(&image, nullptr).Fill(0xFF000000);
    manager.Draw(zCRect(0, 0, 60, 60), &image);
    // Lit, the band is no longer the flat tint, and its two sides (normals leaning
    // toward and away from the light) differ.
    EXPECT_NE(PixelOf(image, 48, 30), 0xFF787880u);
    // Both pixels are 19 from the centre, on opposite sides of the ring, so their distance from
    // the centre line is the same and the difference in colour comes from the lighting.
    EXPECT_NE(PixelOf(image, 30, 11), PixelOf(image, 30, 49));
    EXPECT_EQ(PixelOf(image, 30, 30), 0xFF000000u);
}

// The ring around (30, 30) reaches from 10 to 50 both ways, past the image's 40 by 35 pixels,
// while the update rectangle starts at -10 and ends at column 45 and row 20. Draw has to keep to
// the overlap of the two, or it would write outside the image or below row 19.
TEST_F(CursorManagerTest, DrawKeepsToTheUpdateRectangleAndTheImage) {
    tool.currentTrack.sample = CStrokeSample(30, 30, 0.5f, 1.0f, 0.0f, 0);
    manager.RenderOutline(nullptr, 0);
    // An image smaller than the outline, and an update rectangle reaching past it.
    CImage image(40, 35);
    CImNav(&image, nullptr).Fill(0xFF000000);
    manager.Draw(zCRect(-10, -10, 45, 20), &image);
    int painted = 0;
    for (int32_t y = 0; y < 35; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (PixelOf(image, x, y) != 0xFF000000) {
                ++painted;
                EXPECT_LT(y, 20) << x << "," << y;
            }
    EXPECT_GT(painted, 0);
}

// Picks one pixel on each shape and one off it. With an angle of 0 the ellipse's long axis runs
// down the view: (50, 68) is 18 below the centre and painted, while the same distance sideways,
// (68, 50), is blank because the short radius is 10. The roller's footprint likewise has a side at
// x = 50 + 10.
TEST_F(CursorManagerTest, DrawShapesByTool) {
    struct Case {
        const char* name;
        int32_t tool;
        int32_t button;
        int32_t onX, onY;    // a pixel on the shape's centre line
        int32_t offX, offY;  // a pixel well off it
    };
    // Position (50, 50), radius 20, tap 0.5, azimuth 0 with direction (1, 0): theta = 0.
    const Case cases[] = {
        {"ring", 4903, 0, 68, 50, 50, 50},
        {"ellipse long axis", 4900, 0, 50, 68, 50, 50},
        {"ellipse short axis", 4900, 0, 59, 50, 68, 50},
        {"knife blade down", 4905, 1, 50, 60, 70, 50},
        {"knife ring up", 4905, 0, 70, 50, 62, 50},
        {"roller footprint down", 4915, 1, 60, 50, 50, 50},
    };
    for (const Case& c : cases) {
        Use(c.tool);
        host.buttonDown = c.button;
        tool.pathLength = 0;
        tool.currentTrack.sample = CStrokeSample(50, 50, 0.5f, 1.0f, 0.0f, 0);
        ASSERT_EQ(manager.RenderOutline(nullptr, 0), 0) << c.name;
        CImage image(100, 100);
        CImNav(&image, nullptr).Fill(0xFF000000);
        manager.Draw(zCRect(0, 0, 100, 100), &image);
        EXPECT_NE(PixelOf(image, c.onX, c.onY), 0xFF000000) << c.name;
        EXPECT_EQ(PixelOf(image, c.offX, c.offY), 0xFF000000) << c.name;
    }
}

// A large outline at any angle: Draw tests only the columns its lines and ring can
// reach, and every pixel well inside a band is still painted.
TEST_F(CursorManagerTest, DrawPaintsTheWholeBandOfLinesAtEveryAngle) {
    struct Case {
        const char* name;
        int32_t tool;
        int32_t button;
        // A fraction of a full turn, so 0.23 is about 83 degrees. The test turns it into a unit
        // direction vector with cosine and sine.
        float turns;  // the tool's direction
    };
    const Case cases[] = {
        {"roller down, level", 4915, 1, 0.0f},     {"roller down, steep", 4915, 1, 0.23f},
        {"roller down, slanted", 4915, 1, 0.61f},  {"roller down, near level", 4915, 1, 0.499f},
        {"roller up, slanted", 4915, 0, 0.37f},    {"knife down, slanted", 4905, 1, 0.13f},
        {"knife up, slanted", 4905, 0, 0.4f},
    };
    tool.brushSize = 120.0f;  // radius 60
    // With radius 60 this gives long, narrow shapes whose slanted edges cross many rows and
    // columns.
    tool.tapLength = 0.3f;
    for (const Case& c : cases) {
        Use(c.tool);
        host.buttonDown = c.button;
        tool.pathLength = 0;
        const float a = 6.2831853f * c.turns;
        tool.currentTrack.direction = zCFPoint(std::cos(a), std::sin(a));
        tool.currentTrack.sample = CStrokeSample(100, 75, 0.5f, 1.0f, 0.0f, 0);
        ASSERT_EQ(manager.RenderOutline(nullptr, 0), 0) << c.name;
        CImage image(200, 150);
        CImNav(&image, nullptr).Fill(0xFF000000);
        manager.Draw(zCRect(0, 0, 200, 150), &image);
        // The lines Draw bands: the blade, or the footprint's four sides.
        std::vector<std::pair<zCFPoint, zCFPoint>> lines = {{manager.points[0], manager.points[1]}};
        // The pressed roller adds the three other sides. Masking with 3 wraps the last one,
        // joining point 3 back to point 0 to close the footprint.
        if (c.tool == 4915 && c.button)
            for (int32_t i = 1; i < 4; ++i) lines.push_back({manager.points[i], manager.points[(i + 1) & 3]});
        int32_t missed = 0;
        int32_t inside = 0;
        for (int32_t y = 0; y < 150; ++y) {
            for (int32_t x = 0; x < 200; ++x) {
                bool near = false;
                for (const auto& [p, q] : lines) {
                    // A band reaches as far as its line's rows (a level line's columns).
                    const float ex = q.x - p.x, ey = q.y - p.y;
                    const float len = std::sqrt(ex * ex + ey * ey);
                    // Distance from the pixel to the endless line through p and q, as a cross
                    // product divided by the length. For a line from (0, 0) to (10, 0), the pixel
                    // (4, 1) gives 10 / 10 = 1 and counts as near.
                    const float across = std::fabs((x - p.x) * -ey + (y - p.y) * ex) / len;
                    // Leaves out 1.5 pixels at both ends, where the band stops, so that only
                    // pixels well inside it are demanded. A sloping line is bounded by rows and a
                    // level one by columns, since a level line spans no rows.
                    const bool between = ey != 0 ? y > std::min(p.y, q.y) + 1.5f && y < std::max(p.y, q.y) - 1.5f
                                                 : x > std::min(p.x, q.x) + 1.5f && x < std::max(p.x, q.x) - 1.5f;
                    near = near || (across < 2.0f && between);
                }
                if (!near) continue;
                ++inside;
                if (PixelOf(image, x, y) == 0xFF000000) ++missed;
            }
        }
        // Requires enough tested pixels for the zero below to mean something.
        EXPECT_GT(inside, 100) << c.name;
        EXPECT_EQ(missed, 0) << c.name;
    }
}

// The outline is rendered once and the record then stays as it is, so Draw itself must look at the
// canvas's drag and the hidden flag at each call. The drawn field tells about the latest Draw, not
// a running total: it goes 0, 1, 0 here.
TEST_F(CursorManagerTest, DrawSkipsHiddenDraggedAndErasedOutlines) {
    manager.RenderOutline(nullptr, 0);
    CImage image(200, 150);
    canvas.viewDrag = 1;
    manager.Draw(zCRect(0, 0, 200, 150), &image);
    EXPECT_EQ(manager.drawn, 0);
    canvas.viewDrag = 0;
    manager.Draw(zCRect(0, 0, 200, 150), &image);
    EXPECT_EQ(manager.drawn, 1);
    manager.SetOutlineHidden(1);
    manager.Draw(zCRect(0, 0, 200, 150), &image);
    EXPECT_EQ(manager.drawn, 0);
}

// Needs no fixture because the lookup is static. Minus a quarter turn has to land at three
// quarters of the table, giving sine -1, and 9.0 must stop at the table's end with (0, 1) instead
// of reading past it. The tolerance of 0.002 leaves room for the table's steps.
TEST(CursorManagerSinCosTest, NegativeAnglesWrapAndIndicesStayInTheTable) {
    struct Case {
        float angle;
        float sin, cos;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},
        {-1.5707963f, -1.0f, 0.0f},
        {1.5707963f, 1.0f, 0.0f},
        {-0.5f, std::sin(-0.5f), std::cos(-0.5f)},
        {6.2831853f, 0.0f, 1.0f},
        {9.0f, 0.0f, 1.0f},  // beyond one turn: the table's end
    };
    for (const Case& c : cases) {
        // Starts both outputs at 7, which no sine or cosine can be, so an output the lookup left
        // unwritten fails the check.
        float s = 7, co = 7;
        CKV2CursorManager::LookupSinCos(c.angle, s, co);
        EXPECT_NEAR(s, c.sin, 2e-3f) << c.angle;
        EXPECT_NEAR(co, c.cos, 2e-3f) << c.angle;
    }
}
