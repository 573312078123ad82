// A window's input events on fakes: what reaches the root widget, the pen input
// state and the held-input snapshot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/platform/CPenInputState.h"
#include "framework/shell/CMacWindow.h"
#include "framework/shell/ShellEntry.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "tests/framework/shell/ShellFixture.h"

// A root that logs every input dispatch; it takes keys only when told.
class InputLogBackdrop : public TestBackdrop {
public:
    // Notes the key and the latch before it acts, so both are on record whatever happens next.
    // Setting the handled cell is what tells the window that a widget took the key; left empty,
    // the key goes on to the window's own actions.
    int32_t DispatchKeyDown(zHandledCell* handled, int32_t key) override {
        log.push_back("key " + std::to_string(key));
        if (CAppMac* app = GetShellApp()) latches.push_back(app->GetCommandLatch());
        if (takesKeys) *handled = reinterpret_cast<zHandledCell>(this);
        // Stays the last step, because the members are gone once the window has closed.
        if (closesOnKey && window) { EXPECT_EQ(kSuccess, window->Close()); }  // deletes this backdrop too
        return kSuccess;
    }
    int32_t DispatchLeftDown(zHandledCell*, zCPoint* p) override { return Log("left down", *p); }
    int32_t DispatchLeftUp(zHandledCell*, zCPoint* p) override { return Log("left up", *p); }
    int32_t DispatchRightDown(zHandledCell*, zCPoint* p) override { return Log("right down", *p); }
    int32_t DispatchRightUp(zHandledCell*, zCPoint* p) override { return Log("right up", *p); }
    int32_t DispatchMiddleDown(zHandledCell*, zCPoint* p) override { return Log("middle down", *p); }
    int32_t DispatchMiddleUp(zHandledCell*, zCPoint* p) override { return Log("middle up", *p); }
    int32_t DispatchMouseMove(zHandledCell*, zCPoint* p) override { return Log("move", *p); }
    // Makes two entries, the distance first and then the point, so a test sees that the two
    // arguments were not swapped.
    int32_t DispatchWheel(zHandledCell*, zCPoint* delta, zCPoint* p) override {
        log.push_back("wheel " + std::to_string(delta->x) + "," + std::to_string(delta->y));
        return Log("at", *p);
    }

    std::vector<std::string> log;
    std::vector<int32_t> latches;  // the command latch as each key arrived
    bool takesKeys = false;
    bool closesOnKey = false;

private:
    int32_t Log(const char* what, const zCPoint& p) {
        log.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        return kSuccess;
    }
};

// A text field that logs the messages it is sent.
class MessageLogWidget : public CTxEdWidget {
public:
    // Logs the fourth argument beside the id, so a test can check both for each message in order.
    int32_t HandleMessage(uint32_t id, zCCmdTarget*, int64_t, int32_t set) override {
        messages.push_back(id);
        sets.push_back(set);
        return 0;
    }
    std::vector<uint32_t> messages;
    std::vector<int32_t> sets;
};

class WindowInputTest : public ShellTest {
protected:
    void SetUp() override {
        // The pen state comes before the window, so the first event sent can already update it.
        ASSERT_EQ(app.CreatePenInputState(), kSuccess);
        // The window deletes the root when it closes. After a close, neither root nor host may be
        // used by the test.
        root = new InputLogBackdrop();
        ASSERT_EQ(app.CreateWindow(root, -1, 6, zCFPoint(400.0f, 300.0f), zCFPoint(-1.0f, -1.0f), nullptr, 1),
                  kSuccess);
        host = HostOf(GetCurrentWindowGlobal());
    }

    // Sends the event through the host window, the way a real key comes in. The modifiers go into
    // the event alone; input.modifiers, which the live queries read, stays as it was.
    void Key(int32_t key, std::u16string text = u"", uint32_t modifiers = 0, bool down = true, bool repeat = false) {
        host::KeyEvent e;
        e.down = down;
        e.autoRepeat = repeat;
        e.key = key;
        e.modifiers = modifiers;
        e.text = std::move(text);
        host->SendKey(e);
    }
    // Kind 1 is a press and 2 a release; 5 and 6 both reach the root as a move. The global point
    // is the local one plus the content area's corner, so the two stay consistent wherever the
    // window sits.
    void Mouse(int32_t kind, int32_t button, double x, double y, uint32_t modifiers = 0) {
        host::PointerEvent e;
        e.kind = kind;
        e.button = button;
        e.modifiers = modifiers;
        e.localX = x;
        e.localY = y;
        e.globalX = x + host->content.left;
        e.globalY = y + host->content.top;
        host->SendPointer(e);
    }
    void Pen(int32_t kind, double x, double y, float pressure, float xTilt = 0, float yTilt = 0) {
        host::PointerEvent e;
        e.kind = kind;
        // A move carries no button of its own, while a press or release of the pen counts as
        // button 1.
        e.button = kind == 6 ? 0 : 1;
        e.localX = x;
        e.localY = y;
        e.globalX = x + host->content.left;
        e.globalY = y + host->content.top;
        e.tablet = true;
        e.pressure = pressure;
        e.xTilt = xTilt;
        e.yTilt = yTilt;
        host->SendPointer(e);
    }
    // Refers to the live state, which the next event overwrites. Tests that compare values later
    // take a copy.
    const CPenSample& Sample() { return app.GetPenInputState()->GetSample(); }

    InputLogBackdrop* root = nullptr;
    host::FakeWindow* host = nullptr;
};

// Function keys count up from F1 at -248, so F6 is -248 + 5 = -243. Ctrl with a letter gives the
// letter's place in the alphabet even if the event has no text: D is the fourth, so 4. F12 has no
// code of its own here and goes by its text.
TEST_F(WindowInputTest, SpecialKeysArriveAsTheirOwnCodes) {
    struct Case {
        const char* name;
        int32_t key;
        std::u16string text;
        uint32_t modifiers;
        int32_t code;
    } cases[] = {
        {"escape by its key", host::kHostKeyEscape, u"", 0, 27},
        {"escape by its text", host::kHostKeyEscape, u"\x1b", 0, 27},
        {"keypad enter", host::kHostKeyEnter, u"\r", host::kModKeypad, 13},
        {"forward delete", host::kHostKeyDelete, u"\x7f", 0, 127},
        {"F1", host::kHostKeyF1, u"", 0, -248},
        {"F6", host::kHostKeyF1 + 5, u"", 0, -243},
        {"F9", host::kHostKeyF1 + 8, u"", 0, -240},
        {"F10", host::kHostKeyF1 + 9, u"", 0, -239},
        {"F7 taken by a widget", host::kHostKeyF1 + 6, u"", 0, -242},
        {"F8 taken by a widget", host::kHostKeyF1 + 7, u"", 0, -241},
        {"F11", host::kHostKeyF1 + 10, u"", 0, -238},
        {"home", host::kHostKeyHome, u"", 0, -252},
        {"end", host::kHostKeyEnd, u"", 0, -251},
        {"page up", host::kHostKeyPageUp, u"", 0, -250},
        {"page down", host::kHostKeyPageDown, u"", 0, -249},
        {"left", host::kHostKeyLeft, u"", 0, -256},
        {"right", host::kHostKeyRight, u"", 0, -255},
        {"up", host::kHostKeyUp, u"", 0, -254},
        {"down", host::kHostKeyDown, u"", 0, -253},
        {"F12 goes by its text", host::kHostKeyF12, u"q", 0, 'q'},
        {"a letter", 'A', u"a", 0, 'a'},
        {"Ctrl with a letter that types nothing", 'D', u"", host::kModCtrl, 4},
        {"Ctrl with a control character", 'Z', u"\x1a", host::kModCtrl, 26},
    };
    // F7, F8 and F11 also have window actions. Taking the keys keeps those from resizing the
    // window or switching the heartbeat in the middle of the table.
    root->takesKeys = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->log.clear();
        Key(c.key, c.text, c.modifiers);
        // Comparing the whole log also shows that a key with both a code and a text arrives once,
        // not twice.
        EXPECT_EQ(root->log, (std::vector<std::string>{"key " + std::to_string(c.code)}));
    }
}

// With neither a code of its own nor any text there is nothing to dispatch, as for a modifier
// pressed alone.
TEST_F(WindowInputTest, AKeyThatTypesNothingReachesNoWidget) {
    Key(host::kHostKeyF12, u"");
    Key(host::kHostKeyShift, u"", host::kModShift);
    EXPECT_TRUE(root->log.empty());
}

// Units are UTF-16, so the last character, U+1F600, arrives as its surrogate pair 0xD83D and
// 0xDE00, which are 55357 and 56832. A widget has to put the two together itself.
TEST_F(WindowInputTest, PastedTextIsOneKeyDownPerUnitInOrder) {
    root->takesKeys = true;
    Key(host::kHostKeyUnknown, u"h\u00e9\U0001F600");
    EXPECT_EQ(root->log, (std::vector<std::string>{"key 104", "key 233", "key 55357", "key 56832"}));
}

// The window goes with "a", so "b" and "c" have no receiver left. The dispatch must notice this
// between units instead of going on with the deleted root. The test then looks at the window list
// alone, since root no longer points to anything.
TEST_F(WindowInputTest, AKeyThatClosesTheWindowEndsThePastedText) {
    root->closesOnKey = true;
    Key(host::kHostKeyUnknown, u"abc");
    EXPECT_EQ(GetWindowList().size, 0);
}

TEST_F(WindowInputTest, CtrlCutCopyPasteGoToTheFocusedWidgetAsMessages) {
    auto* field = new MessageLogWidget();
    ASSERT_EQ(root->AddChild(field, 0), kSuccess);
    root->takesKeys = true;
    // Without a focused widget they stay keys.
    Key('C', u"\x03", host::kModCtrl);
    EXPECT_EQ(root->log, (std::vector<std::string>{"key 3"}));
    root->log.clear();
    root->focusedWidget = field;
    Key('X', u"\x18", host::kModCtrl);
    Key('C', u"\x03", host::kModCtrl);
    // Paste comes without text and must still be recognised, by its key and the Ctrl modifier.
    Key('V', u"", host::kModCtrl);
    EXPECT_EQ(field->messages, (std::vector<uint32_t>{0xF000000A, 0xF000000B, 0xF000000C}));
    EXPECT_EQ(field->sets, (std::vector<int32_t>{1, 1, 1}));
    // The root would have taken the keys, so an empty log shows that the messages replaced them
    // and did not come in addition.
    EXPECT_TRUE(root->log.empty());
    // Drops the reference before teardown deletes the widgets.
    root->focusedWidget = nullptr;
}

// A click gives any widget the focus, the canvas with each stroke: for a widget that is
// no text field the keys stay keys and reach the backdrop's shortcuts.
TEST_F(WindowInputTest, CtrlCutCopyPasteStayKeysWhenTheFocusedWidgetIsNoTextField) {
    auto* canvas = new CWidget();
    ASSERT_EQ(root->AddChild(canvas, 0), kSuccess);
    root->takesKeys = true;
    root->focusedWidget = canvas;
    Key('X', u"\x18", host::kModCtrl);
    Key('C', u"\x03", host::kModCtrl);
    Key('V', u"", host::kModCtrl);
    // X is the 24th letter and V the 22nd, so even the paste without text becomes its control
    // code.
    EXPECT_EQ(root->log, (std::vector<std::string>{"key 24", "key 3", "key 22"}));
    root->focusedWidget = nullptr;
}

// The latch is set from the event's modifiers before the dispatch and released after it. Home with
// Ctrl shows that keys without a letter set it too, and the third key, without Ctrl, finds it at 0
// again.
TEST_F(WindowInputTest, TheCommandLatchHoldsOnlyWhileACtrlKeyIsDispatched) {
    root->takesKeys = true;
    Key('S', u"\x13", host::kModCtrl);
    Key(host::kHostKeyHome, u"", host::kModCtrl);
    Key('S', u"s");
    EXPECT_EQ(root->latches, (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(app.GetCommandLatch(), 0);
    // The host's modifiers were 0 throughout, so a latch left set would show here.
    EXPECT_EQ(app.IsCommandDown(), 0);
}

// The root takes nothing at first, so each key falls through to the window. F8 gives 1024 by 819,
// four fifths of the 1280 by 1024 that F7 fills, with fractions dropped. The window is centred in
// that area: (1280 - 1024) / 2 = 128 and (1024 - 819) / 2 = 102.
TEST_F(WindowInputTest, WindowKeysActWhenNoWidgetTakesThem) {
    CWindowBase* window = GetCurrentWindowGlobal();
    Key(host::kHostKeyF1 + 7);  // F8
    EXPECT_EQ(window->GetWidth(), 1024);
    EXPECT_EQ(window->GetHeight(), 819);
    EXPECT_EQ(host->content.left, 128);
    EXPECT_EQ(host->content.top, 102);

    app.HeartbeatOn();
    Key(host::kHostKeyF1 + 10);  // F11
    EXPECT_EQ(app.IsHeartbeatEnabled(), 0);
    Key(host::kHostKeyF1 + 10);
    EXPECT_EQ(app.IsHeartbeatEnabled(), 1);

    Key(host::kHostKeyF1 + 6);  // F7
    EXPECT_EQ(window->GetWidth(), 1280);
    EXPECT_EQ(window->GetHeight(), 1024);
    EXPECT_EQ(app.IsPresentationMode(), 1);

    // Once a widget takes the key the window's action must not run as well, so F8 leaves the width
    // at 1280.
    root->takesKeys = true;
    Key(host::kHostKeyF1 + 7);
    EXPECT_EQ(window->GetWidth(), 1280);
}

// The Super modifier plays the part of control and turns the primary button into the right one.
// The release carries it too, so a control-click ends on the same dispatcher on which it began.
TEST_F(WindowInputTest, ButtonsReachTheirDispatchersWithControlClickAsTheRightButton) {
    struct Case {
        const char* name;
        int32_t button;
        uint32_t modifiers;
        std::vector<std::string> log;
    } cases[] = {
        {"primary", 1, 0, {"left down 10,20", "left up 10,20"}},
        {"secondary", 2, 0, {"right down 10,20", "right up 10,20"}},
        {"middle", 3, 0, {"middle down 10,20", "middle up 10,20"}},
        {"control-click", 1, host::kModSuper, {"right down 10,20", "right up 10,20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->log.clear();
        Mouse(1, c.button, 10, 20, c.modifiers);
        Mouse(2, c.button, 10, 20, c.modifiers);
        EXPECT_EQ(root->log, c.log);
    }
}

TEST_F(WindowInputTest, MovesAndWheelsCarryWindowPoints) {
    // Fractions are rounded and not cut off: 7.4 becomes 7 and 8.6 becomes 9. The wheel's distance
    // goes through unscaled, with its sign.
    Mouse(5, 0, 7.4, 8.6);
    host::WheelEvent wheel;
    wheel.deltaX = -120;
    wheel.deltaY = 240;
    wheel.localX = 3;
    wheel.localY = 4;
    host->SendWheel(wheel);
    EXPECT_EQ(root->log, (std::vector<std::string>{"move 7,9", "wheel -120,240", "at 3,4"}));
}

// An unhandled press lets the window system do its own part with it. A minimised window swallows
// the press and also its release, so the system doesn't see half a click.
TEST_F(WindowInputTest, APressIsLeftToTheWindowSystemUnlessTheWindowIsMinimised) {
    auto* window = static_cast<CMacWindow*>(GetCurrentWindowGlobal());
    CWindowEvent press;
    press.pointer.kind = 1;
    press.pointer.button = 1;
    EXPECT_EQ(window->HandleWindowEvent(press), kEventNotHandled);
    host->minimised = true;
    EXPECT_EQ(window->HandleWindowEvent(press), kEventHandled);
    press.pointer.kind = 2;
    EXPECT_EQ(window->HandleWindowEvent(press), kEventHandled);
}

// A mouse sample uses screen coordinates, so the window's corner is added, unlike a pen sample,
// which uses window points. kNoPenPressure marks the missing pressure, and GetPressureSample still
// answers 1 with such a sample.
TEST_F(WindowInputTest, TheMouseGivesTheGlobalPointWithoutPressure) {
    // Set beforehand to show that a mouse event clears the eraser flag.
    gEraserInProximity = 1;
    Mouse(6, 0, 10, 20);
    const CPenSample s = Sample();
    EXPECT_EQ(s.x, float(10 + host->content.left));
    EXPECT_EQ(s.y, float(20 + host->content.top));
    EXPECT_EQ(s.pressure, kNoPenPressure);
    EXPECT_EQ(s.altitude, 1.0f);
    EXPECT_EQ(s.azimuth, 0.0f);
    CPenSample out;
    EXPECT_EQ(app.GetPenInputState()->GetPressureSample(out), 1);
    EXPECT_EQ(gEraserInProximity, 0);
}

TEST_F(WindowInputTest, APenGivesWindowPointsWithFractionsPressureAndTilt) {
    struct Case {
        const char* name;
        float xTilt;
        float yTilt;
        float altitude;
        float azimuth;
    } cases[] = {
        {"upright", 0, 0, 1.0f, 1.25f},
        {"leaning right", 60, 0, 0.5f, 1.25f},
        {"leaning toward the user", 0, 60, 0.5f, 1.0f},
        {"leaning left and away", -60, -60, 1.0f - 0.70710678f, 1.625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->log.clear();
        Pen(1, 10.25, 20.75, 0.8f, c.xTilt, c.yTilt);
        const CPenSample s = Sample();
        EXPECT_EQ(s.x, 10.25f);
        EXPECT_EQ(s.y, 20.75f);
        EXPECT_EQ(s.pressure, 0.8f);
        EXPECT_NEAR(s.altitude, c.altitude, 1e-6);
        EXPECT_NEAR(s.azimuth, c.azimuth, 1e-6);
        EXPECT_EQ(s.flag, 0u);
        Pen(2, 10.25, 20.75, 0.0f);
        // The widgets get the rounded point 10,21, while the sample keeps 10.25,20.75 for drawing.
        EXPECT_EQ(root->log, (std::vector<std::string>{"left down 10,21", "left up 10,21"}));
    }
}

// Letters are held regardless of case, so 'Q' and 'q' ask for the same key. F1 is 152 and F12 is
// 152 + 11 = 163. A code that is not known falls back to the A key, which is why A is among the
// keys pressed.
TEST_F(WindowInputTest, HeldKeysAndButtonsFollowPressesAndReleases) {
    Key('Q', u"q");
    Key(host::kHostKeyF1 + 11);
    Key(host::kHostKeySpace, u" ");
    Key(host::kHostKeyEscape, u"\x1b");
    Key('A', u"a");
    struct Case {
        const char* name;
        int32_t code;
        int32_t held;
    } cases[] = {
        {"q upper", 'Q', 1}, {"q lower", 'q', 1},   {"F12", 163, 1},  {"space", 143, 1}, {"escape", 27, 1},
        {"A", 'A', 1},       {"a", 'a', 1},         {"an unknown code asks for A", 200, 1},
        {"return", 136, 0},  {"F1", 152, 0},        {"tab", 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app.IsKeyDown(c.code), c.held);
    }
    // Repeats change nothing; a release lets go.
    Key('Q', u"q", 0, false, true);
    EXPECT_EQ(app.IsKeyDown('Q'), 1);
    Key('Q', u"q", 0, false);
    EXPECT_EQ(app.IsKeyDown('Q'), 0);
    Key('A', u"a", 0, false);
    // The unknown code follows A on its release as well.
    EXPECT_EQ(app.IsKeyDown(200), 0);
}

// The answers come from the host's present modifiers and not from the last event, so no key is
// sent. They are compared as truth values, because a query may answer with any nonzero number.
TEST_F(WindowInputTest, ModifiersAreReadAsTheyAreNow) {
    struct Case {
        const char* name;
        uint32_t modifiers;
        int32_t shift, control, option, command;
    } cases[] = {
        {"none", 0, 0, 0, 0, 0},
        {"shift", host::kModShift, 1, 0, 0, 0},
        {"Super is control", host::kModSuper, 0, 1, 0, 0},
        {"Alt is option", host::kModAlt, 0, 0, 1, 0},
        {"Ctrl is command", host::kModCtrl, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.modifiers = c.modifiers;
        EXPECT_EQ(app.IsShiftDown() != 0, c.shift != 0);
        EXPECT_EQ(app.IsControlDown() != 0, c.control != 0);
        EXPECT_EQ(app.IsOptionDown() != 0, c.option != 0);
        EXPECT_EQ(app.IsKeyDown(132) != 0, c.option != 0);
        EXPECT_EQ(app.IsCommandDown() != 0, c.command != 0);
    }
    input.modifiers = 0;
    // The latch alone makes the command key count as down, even though the host reports no
    // modifier.
    app.SetCommandLatch(1);
    EXPECT_EQ(app.IsCommandDown(), 1);
    app.SetCommandLatch(0);
}

// The press is sent without modifiers, and control is added afterwards in the host's state. The
// queries join the held button with the modifiers of the moment, so a held primary button reads as
// the right one while control is down. A real secondary button is no control-click.
TEST_F(WindowInputTest, ButtonQueriesApplyTheControlClickRule) {
    struct Case {
        const char* name;
        int32_t button;
        uint32_t modifiers;
        int32_t left, right, controlClick;
    } cases[] = {
        {"primary", 1, 0, 1, 0, 0},
        {"primary with control", 1, host::kModSuper, 0, 1, 1},
        {"secondary", 2, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mouse(1, c.button, 5, 5);
        input.modifiers = c.modifiers;
        EXPECT_EQ(app.IsLeftButtonDown(), c.left);
        EXPECT_EQ(app.IsButtonDown(), c.left);
        EXPECT_EQ(app.IsRightButtonDown(), c.right);
        EXPECT_EQ(app.IsControlClickDown(), c.controlClick);
        EXPECT_EQ(CPenInputState::IsLeftButtonDown(), c.left);
        // Cleared before the release, so the next case starts without a modifier.
        input.modifiers = 0;
        Mouse(2, c.button, 5, 5);
        EXPECT_EQ(app.GetButtonState(), 0u);
    }
}

// Releases made while another window has the keyboard don't arrive here. Unless the loss of focus
// clears the held state, W and the button would seem to be down for good.
TEST_F(WindowInputTest, LosingTheKeyboardForgetsWhatWasHeld) {
    Key('W', u"w");
    Mouse(1, 1, 5, 5);
    host->SendFocusOut();
    EXPECT_EQ(app.IsKeyDown('W'), 0);
    EXPECT_EQ(app.IsLeftButtonDown(), 0);
}

// Pumping within a handler has two effects at different times. The pen sample and the held keys
// change at once, so a drag loop can follow them, while the widgets hear nothing until the
// outermost handler is left. Two passes of a move and a key each leave four events waiting, which
// are then sent in the order they came.
TEST_F(WindowInputTest, AnIdlePassNotesEventsAndLeavesTheirDispatchToTheOutermostHandler) {
    // A drag loop inside the press: each pass pumps one move and a key.
    int passes = 0;
    loop.onProcess = [&] {
        ++passes;
        Mouse(6, 0, 30 + passes, 40);
        Key('K', u"k");
    };
    root->takesKeys = true;
    // Inside a handler, as the press that runs a drag loop is.
    app.EnterEventHandler();
    EXPECT_EQ(kSuccess, app.IdlePass());
    EXPECT_EQ(kSuccess, app.IdlePass());
    // A copy taken inside the handler. Its x is 30 + 2 = 32 plus the window's left edge, from the
    // second pass.
    const CPenSample during = Sample();
    const int32_t heldDuring = app.IsKeyDown('K');
    const size_t logDuring = root->log.size();
    EXPECT_EQ(app.CountDeferredEvents(), 4);
    app.LeaveEventHandler();
    EXPECT_EQ(during.x, float(32 + host->content.left));
    EXPECT_EQ(heldDuring, 1);
    EXPECT_EQ(logDuring, 0u);
    EXPECT_EQ(root->log, (std::vector<std::string>{"move 31,40", "key 107", "move 32,40", "key 107"}));
    EXPECT_EQ(app.CountDeferredEvents(), 0);
    // The callback refers to passes, a local, and must not be called once the test has returned.
    loop.onProcess = nullptr;
}

// A positive timeout makes the pass wait for input, with that same timeout handed to the event
// loop. Zero makes it take what is pending and return at once, so work that is due is not held up.
TEST_F(WindowInputTest, AnIdlePassAfterInputWaitsForTheNextMoveOnlyWhenGivenTime) {
    // A stroke loop with nothing due waits for the pen; with something due it must not.
    struct Case {
        const char* name;
        int32_t timeoutMs;
        int waits;
        int pending;
    };
    const Case cases[] = {{"nothing due for 7 ms", 7, 1, 0}, {"due now", 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loop.waitPasses = 0;
        loop.pendingPasses = 0;
        loop.onProcess = [&] { Mouse(6, 0, 50, 60); };
        app.EnterEventHandler();
        EXPECT_EQ(app.IdlePassAfterInput(c.timeoutMs), kSuccess);
        const CPenSample during = Sample();
        const size_t logDuring = root->log.size();
        app.LeaveEventHandler();
        EXPECT_EQ(loop.waitPasses, c.waits);
        EXPECT_EQ(loop.pendingPasses, c.pending);
        if (c.waits) {
            EXPECT_EQ(loop.lastWaitTimeout, c.timeoutMs);
        }
        // The move reached the pen at once; the widgets heard of it after the handler.
        EXPECT_EQ(during.x, float(50 + host->content.left));
        EXPECT_EQ(logDuring, 0u);
        // Leaving the handler has sent this case's move to the root, so the log is emptied for the
        // next case.
        root->log.clear();
        loop.onProcess = nullptr;
    }
}

// Of the four waiting events the press, the move and the release are dropped. The key that came
// between them survives, so typing during a stroke is not lost with the pointer events.
TEST_F(WindowInputTest, FlushingDropsOnlyTheWaitingMouseEvents) {
    loop.onProcess = [&] {
        Mouse(1, 1, 1, 1);
        Key('K', u"k");
        Mouse(6, 0, 2, 2);
        Mouse(2, 1, 3, 3);
    };
    root->takesKeys = true;
    app.EnterEventHandler();
    EXPECT_EQ(kSuccess, app.IdlePass());
    EXPECT_EQ(CPenInputState::FlushMouseEvents(), kSuccess);
    app.LeaveEventHandler();
    EXPECT_EQ(root->log, (std::vector<std::string>{"key 107"}));
    loop.onProcess = nullptr;
}

// With no handler entered, the pass is itself the outermost one and sends its events before it
// returns.
TEST_F(WindowInputTest, AnIdlePassOutsideAHandlerDispatchesWhatItPumped) {
    loop.onProcess = [&] { Mouse(5, 0, 4, 4); };
    EXPECT_EQ(kSuccess, app.IdlePass());
    EXPECT_EQ(root->log, (std::vector<std::string>{"move 4,4"}));
    loop.onProcess = nullptr;
}

TEST_F(WindowInputTest, TheHeartbeatTimerIdlesWhileAnIdlePassPumps) {
    app.HeartbeatOn();
    uint32_t ticksInside = 0;
    uint32_t ticksBefore = 0;
    loop.onProcess = [&] {
        ticksBefore = app.GetHeartbeatTicks();
        // Calls the timer by hand in the middle of the pump, where a real one could fire. The tick
        // count is read on both sides of the call, so it shows that this call did nothing.
        HeartbeatTimerProc(&app);
        ticksInside = app.GetHeartbeatTicks();
    };
    EXPECT_EQ(kSuccess, app.IdlePass());
    EXPECT_EQ(ticksInside, ticksBefore);
    loop.onProcess = nullptr;
}

// The waiting move belongs to a window that is deleted before the handler ends. The queue has to
// leave it out and still end up empty; dispatching it would reach a root that no longer exists.
TEST_F(WindowInputTest, AnEventForAWindowGoneBeforeItsDispatchIsDropped) {
    loop.onProcess = [&] { Mouse(5, 0, 4, 4); };
    app.EnterEventHandler();
    EXPECT_EQ(kSuccess, app.IdlePass());
    EXPECT_EQ(kSuccess, GetCurrentWindowGlobal()->Close());
    app.LeaveEventHandler();
    EXPECT_EQ(app.CountDeferredEvents(), 0);
    loop.onProcess = nullptr;
}
