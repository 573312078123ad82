/*
 * Checks how a backdrop steers input, focus, rollover and cursors through its tree. Screen builds
 * a small tree of Probe widgets, which write the events they receive into the shared gLog; a test
 * dispatches to the root and compares one string that shows who heard, in what order and at which
 * coordinates. Screen's constructor empties the log, and tests with several phases empty it again
 * between them. The focus and cursor tests mostly read what the fakes collected instead: the
 * commands routed to the shell, the system cursor state and the cursor pictures given to it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/framework/widgets/WidgetFixtures.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/FakeWidgetShell.h"

namespace {

using namespace widget_test;

// Shared by all probes, so only one Screen should be in use at a time; building a second one wipes
// what the first has logged.
std::string gLog;

// Separates entries with a space, so a press passed from the button to the pane reads "3L@2,2
// 2L@7,7".
void Note(CWidget* w, const std::string& what) {
    if (!gLog.empty()) gLog += ' ';
    gLog += std::to_string(w->resourceId) + what;
}

std::string At(const zCPoint* p) { return "@" + std::to_string(p->x) + "," + std::to_string(p->y); }

// Logs every event it gets as "<id><kind>@x,y"; takes the presses when `takes` is set.
class Probe : public CWidget {
public:
    Probe(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
        resourceId = id;
        Place(this, x, y, w, h);
        visible = 1;
        hitThreshold = 1;
        // Probes do not accept the focus by default; a test that needs a holder sets this to 1
        // first.
        canFocus = 0;
        eventMask = 0xFFFFFFFFu;
    }
    // Logs before deciding, so a press that is declined still leaves a trace. Taking it shows only
    // in the handled cell, since the answer is 0 either way.
    int32_t Press(const char* kind, zHandledCell* handled, zCPoint* p) {
        Note(this, kind + At(p));
        if (takes) *handled = reinterpret_cast<zHandledCell>(this);
        return 0;
    }
    int32_t OnLeftDown(zHandledCell* h, zCPoint* p) override { return Press("L", h, p); }
    int32_t OnMiddleDown(zHandledCell* h, zCPoint* p) override { return Press("M", h, p); }
    int32_t OnRightDown(zHandledCell* h, zCPoint* p) override { return Press("R", h, p); }
    int32_t OnLeftUp(zHandledCell* h, zCPoint* p) override { return Press("l", h, p); }
    int32_t OnMouseMove(zHandledCell* h, zCPoint* p) override { return Press("v", h, p); }
    // Leaves two entries per event, the vertical delta and then the point: "4w-3 4@5,5".
    int32_t OnWheel(zHandledCell* h, zCPoint* delta, zCPoint* p) override {
        Note(this, "w" + std::to_string(delta->y));
        return Press("", h, p);
    }
    int32_t OnKeyDown(zHandledCell*, int32_t key) override {
        Note(this, "k" + std::to_string(key));
        return 0;
    }
    int32_t OnTimer(zHandledCell*, int32_t) override {
        Note(this, "t");
        return 0;
    }
    int32_t OnHeartbeat() override {
        Note(this, "h");
        return 0;
    }
    // Logs the low byte of the command, so 0x1234 gives 0x34, written "c52". For the three press
    // commands p1 must be the backdrop ("b", otherwise "?") and p2 points to the press position.
    // Only that range may follow p2, because the other commands here pass 0.
    int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t p2) override {
        std::string text = "c" + std::to_string(id & 0xFF);
        if (id >= kCmdWidget0005 && id <= kCmdWidget0007) {
            text += p1 == reinterpret_cast<intptr_t>(backdrop) ? "b" : "?";
            text += At(reinterpret_cast<zCPoint*>(p2));
        }
        Note(this, text);
        return 0;
    }

    int32_t takes = 0;
    // What p1 of a press command is compared with. Adopt fills it in; a probe made outside Screen
    // has to set it itself.
    CBackdrop* backdrop = nullptr;
};

// A 100 x 100 backdrop (id 1) holding a pane 2 at (10,10) 50 x 50 with a button 3 at
// (5,5) 10 x 10 inside it, and a second pane 4 at (60,60) 30 x 30.
struct Screen {
    FakeWidgetShell shell;
    FakeAppServices app;
    CBackdrop root;
    Probe* pane;
    Probe* button;
    Probe* other;

    Screen() {
        gLog.clear();
        root.resourceId = 1;
        root.window = shell.TheWindow();
        EXPECT_EQ(root.SetSize(100, 100, 0), kSuccess);
        pane = Adopt(&root, new Probe(2, 10, 10, 50, 50));
        button = Adopt(pane, new Probe(3, 5, 5, 10, 10));
        // Added last, so it lies on top of the pane and comes first in index order, which decides
        // the order of entries in the logs.
        other = Adopt(&root, new Probe(4, 60, 60, 30, 30));
    }
    Probe* Adopt(CWidget* parent, Probe* probe) {
        probe->backdrop = &root;
        EXPECT_EQ(parent->AddChild(probe, 0), kSuccess);
        return probe;
    }
};

TEST(BackdropCapture, PointerEventsGoToTheCapturedSubtreeOnly) {
    struct Row {
        const char* name;
        zCPoint point;
        int32_t (CBackdrop::*dispatch)(zHandledCell*, zCPoint*);
        int32_t buttonTakes;
        // For (17,17) the pane sees 17 - 10 = 7 and the button 7 - 5 = 2. A press nobody takes
        // goes to the button, then the pane, and then returns as a command to the captured
        // subtree, parent first, with the root's point. A press outside gives just the command (5
        // left, 6 middle, 7 right), while releases and moves outside vanish.
        const char* log;
    } rows[] = {
        {"a press inside that a child takes", {17, 17}, &CBackdrop::DispatchLeftDown, 1, "3L@2,2"},
        {"a press inside that nobody takes", {17, 17}, &CBackdrop::DispatchLeftDown, 0, "3L@2,2 2L@7,7 2c5b@17,17 3c5b@17,17"},
        {"a left press outside", {70, 70}, &CBackdrop::DispatchLeftDown, 1, "2c5b@70,70 3c5b@70,70"},
        {"a middle press outside", {70, 70}, &CBackdrop::DispatchMiddleDown, 1, "2c6b@70,70 3c6b@70,70"},
        {"a right press outside", {0, 0}, &CBackdrop::DispatchRightDown, 1, "2c7b@0,0 3c7b@0,0"},
        {"a release outside", {70, 70}, &CBackdrop::DispatchLeftUp, 1, ""},
        {"a move outside", {70, 70}, &CBackdrop::DispatchMouseMove, 1, ""},
        {"a move inside", {12, 12}, &CBackdrop::DispatchMouseMove, 1, "2v@2,2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Screen s;
        s.button->takes = row.buttonTakes;
        ASSERT_EQ(s.root.PushCapture(s.pane), kSuccess);
        zHandledCell handled = 0;
        // A copy, because the dispatch methods take a pointer to a point they may change and the
        // row is const.
        zCPoint point = row.point;
        EXPECT_EQ((s.root.*row.dispatch)(&handled, &point), 0);
        EXPECT_EQ(gLog, row.log);
    }
}

TEST(BackdropCapture, TheCapturedWidgetGetsItsParentsCoordinates) {
    Screen s;
    // Captured inside the pane: the point arrives in the pane's coordinates.
    ASSERT_EQ(s.root.PushCapture(s.button), kSuccess);
    zHandledCell handled = 0;
    zCPoint point(40, 40);
    s.root.DispatchRightDown(&handled, &point);
    // The pane starts at (10,10), so (40,40) becomes (30,30). That lies outside the button, so the
    // press arrives as a command.
    EXPECT_EQ(gLog, "3c7b@30,30");

    // Without a parent the window point is passed unchanged.
    gLog.clear();
    Probe loose(9, 0, 0, 5, 5);
    loose.backdrop = &s.root;
    // No parent lays this widget out, so the test does it before the capture needs its bounds.
    ASSERT_EQ(loose.UpdateLayout(0), kSuccess);
    ASSERT_EQ(s.root.PushCapture(&loose), kSuccess);
    point = zCPoint(40, 40);
    s.root.DispatchLeftDown(&handled, &point);
    EXPECT_EQ(gLog, "9c5b@40,40");
}

TEST(BackdropCapture, WheelGoesToTheCapturedSubtreeWithoutACommand) {
    Screen s;
    ASSERT_EQ(s.root.PushCapture(s.other), kSuccess);
    zHandledCell handled = 0;
    zCPoint delta(0, -3);
    zCPoint point(5, 5);
    // (5,5) is outside the captured pane 4. Unlike a press there, the wheel is dropped without any
    // command.
    EXPECT_EQ(s.root.DispatchWheel(&handled, &delta, &point), 0);
    EXPECT_EQ(gLog, "");
    point = zCPoint(65, 65);
    s.root.DispatchWheel(&handled, &delta, &point);
    // Pane 4 starts at (60,60), so (65,65) arrives as (5,5).
    EXPECT_EQ(gLog, "4w-3 4@5,5");
}

TEST(BackdropCapture, OnlyTheTopOfTheStackHearsAndPoppingUncoversTheNext) {
    Screen s;
    ASSERT_EQ(s.root.PushCapture(s.pane), kSuccess);
    ASSERT_EQ(s.root.PushCapture(s.other), kSuccess);
    zHandledCell handled = 0;
    s.root.DispatchKeyDown(&handled, 65);
    s.root.DispatchTimer(&handled, 1);
    s.root.DispatchCommand(0x1234, 0, 0);
    EXPECT_EQ(gLog, "4k65 4t 4c52");
    gLog.clear();
    s.root.PopCapture();
    s.root.DispatchCommand(0x1234, 0, 0);
    EXPECT_EQ(gLog, "2c52 3c52");
    gLog.clear();
    s.root.PopCapture();
    // One pop more than there were pushes: on an empty stack it does nothing, and the command
    // below reaches the whole tree.
    s.root.PopCapture();
    s.root.DispatchCommand(0x1234, 0, 0);
    EXPECT_EQ(gLog, "4c52 2c52 3c52");
}

TEST(BackdropCapture, HeartbeatReachesTheWholeTreeOnlyUnderAModalCapture) {
    struct Row {
        const char* name;
        int32_t capture;  // 0 none, 1 plain, 2 modal
        // Heartbeats run children before their parent and siblings from the last index to the
        // first, so 3, 2, 4. Commands go the other way round: parent first and siblings in index
        // order, so 4, 2, 3.
        const char* log;
    } rows[] = {
        {"no capture", 0, "3h 2h 4h"},
        {"plain capture", 1, "3h 2h"},
        {"modal capture", 2, "3h 2h 4h"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Screen s;
        if (row.capture == 1) {
            ASSERT_EQ(s.root.PushCapture(s.pane), kSuccess);
        }
        if (row.capture == 2) {
            ASSERT_EQ(s.root.PushCaptureModal(s.pane), kSuccess);
        }
        EXPECT_EQ(s.root.RunHeartbeat(), 0);
        EXPECT_EQ(gLog, row.log);
        EXPECT_EQ(s.pane->modal, row.capture == 2 ? 1 : 0);
    }
}

TEST(BackdropCapture, AnswersComeBackAsTheyAre) {
    Screen s;
    ASSERT_EQ(s.root.PushCapture(s.pane), kSuccess);
    // The point (12,12) is in the pane but left of and above the button, so the pane's callback is
    // the first to answer. Its 9 ends the dispatch: the pane's own handler does not run and no
    // command follows.
    s.pane->SetLeftDownCallback([](uintptr_t, CWidget*, zHandledCell*, zCPoint*) -> int32_t { return 9; }, 0);
    zHandledCell handled = 0;
    zCPoint point(12, 12);
    EXPECT_EQ(s.root.DispatchLeftDown(&handled, &point), 9);
    EXPECT_EQ(gLog, "");
}

TEST(BackdropFocus, AnnouncesOnlyAChangeOfHolder) {
    Screen s;
    s.button->canFocus = 1;
    s.button->TakeFocus(1);
    // Drops what the first change of focus announced, so that only later commands count.
    s.shell.routed.clear();
    s.button->TakeFocus(1);
    EXPECT_TRUE(s.shell.routed.empty());
    s.other->TakeFocus(0);
    ASSERT_EQ(s.shell.routed.size(), 1u);
    EXPECT_EQ(s.shell.routed[0].id, kCmdWidget0001);
    // The command names the widget that lost the focus, not the one that took it.
    EXPECT_EQ(s.shell.routed[0].p1, reinterpret_cast<intptr_t>(s.button));
}

// A widget that is hidden while it or a widget inside it holds the focus gives it up to
// the backdrop, announcing the loss; hiding a widget off the focus path moves nothing.
TEST(BackdropFocus, HidingTheHolderOrWhatHoldsItGivesTheFocusToTheBackdrop) {
    const struct {
        const char* name;
        // A pointer to a Screen member, because the widget to hide exists only once each row has
        // built its own Screen.
        Probe* Screen::*hidden;
        bool givesUp;
    } rows[] = {
        {"the holder", &Screen::button, true},
        {"the pane around the holder", &Screen::pane, true},
        {"another pane", &Screen::other, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Screen s;
        s.button->canFocus = 1;
        s.button->TakeFocus(1);
        s.shell.routed.clear();
        EXPECT_EQ((s.*row.hidden)->SetVisible(0, 0), kSuccess);
        // The cast gives both branches a common pointer type; the focus falls back to the root
        // itself, not to null.
        EXPECT_EQ(s.root.focusedWidget, row.givesUp ? static_cast<CWidget*>(&s.root) : s.button);
        EXPECT_EQ(s.button->HasFocus(), row.givesUp ? 0 : 1);
        if (!row.givesUp) {
            EXPECT_TRUE(s.shell.routed.empty());
            continue;
        }
        ASSERT_FALSE(s.shell.routed.empty());
        EXPECT_EQ(s.shell.routed[0].id, kCmdWidget0001);
        EXPECT_EQ(s.shell.routed[0].p1, reinterpret_cast<intptr_t>(s.button));
        // Keys go to the backdrop's own handling, not down a stale path.
        zHandledCell handled = 0;
        gLog.clear();
        EXPECT_EQ(s.root.DispatchKeyDown(&handled, 'c'), 0);
        EXPECT_EQ(gLog, "");
    }
}

TEST(BackdropGlobal, ConversionsUseTheWindowsContentOrigin) {
    Screen s;
    s.shell.contentOrigin = zCPoint(200, -30);
    zCPoint p(250, 0);
    s.button->PointFromGlobal(p);
    // From (250,0) the content origin leaves (50,30), the pane's (10,10) leaves (40,20) and the
    // button's (5,5) leaves (35,15).
    EXPECT_EQ(p, zCPoint(35, 15));
    s.button->PointToGlobal(p);
    EXPECT_EQ(p, zCPoint(250, 0));
    zCRect r(200, -30, 210, -20);
    s.root.RectFromGlobal(r);
    EXPECT_EQ(RectText(r), "0,0,10,10");
    s.pane->RectToGlobal(r);
    // Pane coordinates this time: 0 + 10 + 200 = 210 and 0 + 10 - 30 = -20.
    EXPECT_EQ(RectText(r), "210,-20,220,-10");
    // Without a window there is no placement to undo.
    s.root.window = nullptr;
    p = zCPoint(3, 4);
    s.root.PointFromGlobal(p);
    EXPECT_EQ(p, zCPoint(3, 4));
}

TEST(BackdropRollover, TracksTheWidgetUnderTheMouse) {
    struct Row {
        const char* name;
        zCPoint mouse;  // screen
        // A function and not a pointer, since the pane to capture belongs to the Screen built
        // inside the loop.
        CWidget* (*captured)(Screen&);
        uint32_t expected;  // id, 0 for none
    } rows[] = {
        {"over the button", {117, 17}, nullptr, 3},
        {"over no child", {195, 5}, nullptr, 1},
        {"from the captured pane, outside it", {175, 75}, [](Screen& s) -> CWidget* { return s.pane; }, 0},
        {"from the captured pane, inside it", {120, 12}, [](Screen& s) -> CWidget* { return s.pane; }, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Screen s;
        // The content starts at x = 100, so the mouse at (117,17) is at (17,17) in the root, over
        // the button. (175,75) becomes (75,75), which is over pane 4, but a capture of pane 2
        // hides that pane and the result is none.
        s.shell.contentOrigin = zCPoint(100, 0);
        s.shell.mouse = row.mouse;
        s.root.SetWidgetRollover(1);
        if (row.captured) {
            ASSERT_EQ(s.root.PushCapture(row.captured(s)), kSuccess);
        }
        s.root.TrackRollover();
        CWidget* found = s.root.GetRolloverWidget();
        EXPECT_EQ(found ? found->resourceId : 0, row.expected);
    }
}

TEST(BackdropRollover, TheSwitchGuardsAndClearsTheWidget) {
    Screen s;
    s.shell.mouse = zCPoint(17, 17);
    s.root.SetWidgetRollover(1);
    s.root.TrackRollover();
    ASSERT_EQ(s.root.GetRolloverWidget(), s.button);
    s.root.SetWidgetRollover(0);
    EXPECT_EQ(s.root.GetRolloverWidget(), nullptr);
    // Planted by hand while the mouse is over the button. If tracking still ran with the switch
    // off, it would replace this widget.
    s.root.rolloverWidget = s.other;
    s.root.TrackRollover();
    EXPECT_EQ(s.root.GetRolloverWidget(), s.other);
    EXPECT_EQ(s.root.IsWidgetRollover(), 0);
    EXPECT_EQ(s.root.GetRolloverWidgetGlobal(), nullptr);
}

// A cursor widget that counts its deletions.
struct CursorProbe : public CWidget {
    explicit CursorProbe(int* deaths, uint32_t id = 0) : deaths(deaths) {
        resourceId = id;
        Place(this, 0, 0, 4, 4);
        visible = 1;
    }
    ~CursorProbe() override { ++*deaths; }
    int* deaths;
};

TEST(BackdropCursor, ListCursorsStayAndDirectOnesAreDeleted) {
    // Before the screen, whose window deletes the cursors that count into it.
    int deaths = 0;
    Screen s;
    auto* arrow = new CursorProbe(&deaths, 7);
    auto* hand = new CursorProbe(&deaths, 8);
    hand->name = zCString(u"hand");
    ASSERT_EQ(s.root.AddCursor(arrow, zCPoint(1, 1)), kSuccess);
    ASSERT_EQ(s.root.AddCursor(hand, zCPoint(2, 3)), kSuccess);
    // Marks a cursor that the list keeps, which is why choosing another one does not delete it.
    EXPECT_EQ(arrow->held, 1);

    s.shell.mouse = zCPoint(50, 40);
    ASSERT_EQ(s.root.SelectCursorById(7), kSuccess);
    EXPECT_EQ(s.root.GetCursorWidget(), arrow);
    EXPECT_EQ(s.app.systemCursor, 0);
    EXPECT_EQ(arrow->parent, &s.root);
    // The root is the cursor's parent, yet the cursor is not among its children, so walks over the
    // children do not meet it.
    EXPECT_EQ(s.root.IndexOfChild(arrow), -1);
    // The hot spot is subtracted from the mouse: (50,40) - (1,1) gives 49,39, and the widget is 4
    // x 4.
    EXPECT_EQ(RectText(arrow->bounds), "49,39,53,43");

    s.root.HideCursor();
    EXPECT_EQ(s.root.IsCursorVisible(), 0);
    ASSERT_EQ(s.root.SelectCursorByName(zCString(u"hand")), kSuccess);
    EXPECT_EQ(s.root.GetCursorWidget(), hand);
    // The arrow was the current cursor when HideCursor ran, but once replaced it is visible
    // itself, ready for a later selection.
    EXPECT_EQ(arrow->IsVisible(), 1);
    // The new cursor is placed even while cursors are hidden: 50 - 2 and 40 - 3.
    EXPECT_EQ(RectText(hand->bounds), "48,37,52,41");
    EXPECT_EQ(deaths, 0);

    auto* direct = new CursorProbe(&deaths);
    s.root.SetCursorWidget(direct, zCPoint(0, 0));
    EXPECT_EQ(deaths, 0);
    s.root.SetCursorWidget(nullptr, zCPoint(0, 0));
    // A cursor set directly belongs to the root and is deleted as soon as it is replaced, here by
    // null.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(s.root.GetCursorWidget(), nullptr);
    EXPECT_EQ(s.app.systemCursor, 1);
    // Dropping the cursor widget also ends the hiding that HideCursor began above.
    EXPECT_EQ(s.root.IsCursorVisible(), 1);
    s.root.HideCursor();
    EXPECT_EQ(s.app.systemCursor, 0);
    s.root.ShowCursor();
    EXPECT_EQ(s.app.systemCursor, 1);
}

TEST(BackdropCursor, SelectionsOutsideTheListFail) {
    int deaths = 0;
    Screen s;
    ASSERT_EQ(s.root.AddCursor(new CursorProbe(&deaths, 7), zCPoint(0, 0)), kSuccess);
    struct Row {
        const char* name;
        zResult result;
    } rows[] = {
        {"index = count", s.root.SelectCursor(1)},
        {"negative index", s.root.SelectCursor(-1)},
        {"unknown id", s.root.SelectCursorById(8)},
        {"unknown name", s.root.SelectCursorByName(zCString(u"none"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, kBadParameter);
    }
    EXPECT_EQ(s.root.GetCursorWidget(), nullptr);
    EXPECT_EQ(s.app.systemCursor, 1);
}

TEST(BackdropCursor, MovingNeedsAWindowAndACursor) {
    int deaths = 0;
    Screen s;
    auto* cursor = new CursorProbe(&deaths);
    ASSERT_EQ(s.root.AddCursor(cursor, zCPoint(2, 2)), kSuccess);
    ASSERT_EQ(s.root.SelectCursor(0), kSuccess);
    s.shell.contentOrigin = zCPoint(10, 10);
    s.shell.mouse = zCPoint(30, 30);
    EXPECT_EQ(s.root.MoveCursorToMouse(), kSuccess);
    // The mouse at (30,30) is (20,20) in the window, and the hot spot takes off 2 more.
    EXPECT_EQ(RectText(cursor->bounds), "18,18,22,22");
    s.root.window = nullptr;
    s.shell.mouse = zCPoint(60, 60);
    // Without a window the call still succeeds, but the cursor stays where it was.
    EXPECT_EQ(s.root.MoveCursorToMouse(), kSuccess);
    EXPECT_EQ(RectText(cursor->bounds), "18,18,22,22");
}

// A 4 x 3 image cursor whose pixel (x, y) is 0xFF000000 + 16 y + x.
CImWidget* PictureCursor(uint32_t id) {
    auto* cursor = new CImWidget();
    cursor->resourceId = id;
    cursor->visible = 1;
    auto* image = new CImage(4, 3, true);
    CImNav nav(image, nullptr);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) nav.At(x, y) = 0xFF000000u + static_cast<uint32_t>(16 * y + x);
    EXPECT_EQ(cursor->SetImage(image, 1, 0), kSuccess);
    return cursor;
}

TEST(BackdropCursor, AShellThatTakesPicturesShowsTheImageCursorItselfAndNothingIsDrawn) {
    int deaths = 0;
    Screen s;
    s.shell.takesCursorPictures = true;
    s.root.EnablePresent();
    ASSERT_EQ(s.root.AddCursor(PictureCursor(7), zCPoint(1, 2)), kSuccess);
    ASSERT_EQ(s.root.AddCursor(new CursorProbe(&deaths, 8), zCPoint(0, 0)), kSuccess);
    s.shell.mouse = zCPoint(80, 20);

    ASSERT_EQ(s.root.SelectCursorById(7), kSuccess);
    ASSERT_EQ(s.shell.cursorPictures.size(), 1u);
    // Refers into the shell's vector, so it is read only before the steps below add more pictures
    // and may move the elements.
    const host::CursorPicture& shown = s.shell.cursorPictures.back();
    EXPECT_EQ(shown.width, 4);
    EXPECT_EQ(shown.height, 3);
    EXPECT_EQ(shown.hotX, 1);
    EXPECT_EQ(shown.hotY, 2);
    ASSERT_EQ(shown.pixels.size(), 12u);
    EXPECT_EQ(shown.pixels[2 * 4 + 3], 0xFF000023u);
    EXPECT_EQ(s.app.systemCursor, 0);
    // The window system moves it: the widget stays where it was and is not drawn.
    ASSERT_EQ(s.root.MoveCursorToMouse(), kSuccess);
    // Had the backdrop moved the widget, it would start at 80 - 1 = 79 and 20 - 2 = 18.
    EXPECT_EQ(RectText(s.root.GetCursorWidget()->bounds), "0,0,4,3");
    ASSERT_EQ(s.root.InvalidateRect(zCRect(0, 0, 100, 100), 0), kSuccess);
    ASSERT_EQ(s.root.Present(), kSuccess);
    // The widget's bounds start at (0,0) and its pixel there is 0xFF000000, so drawing it would
    // leave that value in the offscreen image.
    EXPECT_NE(CImNav(s.root.offscreen, nullptr).At(0, 0), 0xFF000000u);

    struct Step {
        const char* name;
        std::function<void()> act;
        int32_t pixels;  // of the last picture given; 0: none
        // A running total that starts at 1 from the selection above. Hiding gives the shell an
        // empty picture, but hiding again gives none, so the total stays at 2.
        size_t count;    // pictures given so far
    };
    const Step steps[] = {
        {"hidden: no pointer", [&] { s.root.HideCursor(); }, 0, 2},
        {"hidden again: nothing new", [&] { s.root.HideCursor(); }, 0, 2},
        {"shown again", [&] { s.root.ShowCursor(); }, 12, 3},
        {"a widget without a picture is drawn instead", [&] { (void)s.root.SelectCursorById(8); }, 0, 4},
        {"back to the picture", [&] { (void)s.root.SelectCursorById(7); }, 12, 5},
        {"dropped: the system arrow", [&] { s.root.SetCursorWidget(nullptr, zCPoint(0, 0)); }, 0, 6},
    };
    for (const Step& step : steps) {
        step.act();
        ASSERT_EQ(s.shell.cursorPictures.size(), step.count) << step.name;
        EXPECT_EQ(static_cast<int32_t>(s.shell.cursorPictures.back().pixels.size()), step.pixels) << step.name;
    }
    EXPECT_EQ(s.app.systemCursor, 1);
}

TEST(BackdropCursor, AShellThatRefusesPicturesLeavesTheCursorDrawn) {
    Screen s;
    s.root.EnablePresent();
    ASSERT_EQ(s.root.AddCursor(PictureCursor(7), zCPoint(0, 0)), kSuccess);
    s.shell.mouse = zCPoint(0, 0);
    ASSERT_EQ(s.root.SelectCursorById(7), kSuccess);
    // The picture is offered to the shell once even though it refuses, and only then does the
    // backdrop draw the cursor itself.
    EXPECT_EQ(s.shell.cursorPictures.size(), 1u);
    ASSERT_EQ(s.root.InvalidateRect(zCRect(0, 0, 100, 100), 0), kSuccess);
    ASSERT_EQ(s.root.Present(), kSuccess);
    // Mouse and hot spot are both (0,0), so the image's pixel (3,2) lands on the same place in the
    // offscreen image.
    EXPECT_EQ(CImNav(s.root.offscreen, nullptr).At(3, 2), 0xFF000023u);
}

}  // namespace
