// The toolkit's mouse, wheel, key and pen events on its off-screen display, as a
// window's owner receives them.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "framework/host/events.h"
#include "framework/host/input.h"
#include "framework/host/window.h"

// Keeps every input event the window reports.
class WindowInputRecorder final : public host::WindowListener {
public:
    void OnCloseRequest() override {}
    void OnResized(int32_t, int32_t) override {}
    void OnExposed() override {}
    // The event is copied because the reference is only good for the duration of the call.
    void OnPointer(const host::PointerEvent& e) override { pointers.push_back(e); }
    void OnWheel(const host::WheelEvent& e) override { wheels.push_back(e); }
    void OnKey(const host::KeyEvent& e) override {
        // The hook runs before the key is stored, so a hook that throws leaves no entry in keys.
        // The out-of-memory test relies on this order.
        if (onKey) onKey();
        keys.push_back(e);
    }

    std::vector<host::PointerEvent> pointers;
    std::vector<host::WheelEvent> wheels;
    std::vector<host::KeyEvent> keys;
    std::function<void()> onKey;
};

// A window on the off-screen display and the toolkit's window behind it, to send
// events to.
class QtWindowInputTest : public ::testing::Test {
protected:
    // The order matters: the platform is chosen before the event loop starts, and the title is set
    // before the search, which has only the title to recognise the window by. A fatal failure here
    // skips the test body.
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ASSERT_TRUE(host::GetEventLoop().Start());
        window = host::GetWindowSystem().MakeWindow(200, 100);
        ASSERT_NE(window, nullptr);
        window->SetTitle(u"input under test");
        window->SetListener(&recorder);
        window->Show(true);
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            // If several windows had this title the last one would be taken, so the title should
            // stay unique among live windows.
            if (w->title() == QLatin1String("input under test")) target = w;
        }
        ASSERT_NE(target, nullptr);
    }
    // GoogleTest calls this even when SetUp stopped early, and window can then still be null.
    void TearDown() override {
        if (window) window->SetListener(nullptr);
    }
    // Delivery is synchronous: whatever the window reports is already in the recorder when this
    // returns.
    void Send(QEvent& event) { QCoreApplication::sendEvent(target, &event); }

    WindowInputRecorder recorder;
    std::unique_ptr<host::Window> window;
    QWindow* target = nullptr;
};

TEST_F(QtWindowInputTest, MouseEventsCarryKindButtonModifiersAndBothPositions) {
    // The expected kinds are 1 for a press, 2 for a release, 5 for a move with no button held and
    // 6 for a move with one held. The host numbers buttons left 1, right 2 and middle 3, with 0
    // for moves. Qt's button is the one that changed and buttons are those held after the event,
    // so a release has none left and a drag differs from a move only in buttons. Qt's Meta
    // modifier arrives as Super.
    struct Case {
        const char* name;
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        int32_t kind;
        int32_t hostButton;
        uint32_t hostModifiers;
    } cases[] = {
        {"left press", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, 1, 1, 0},
        {"right release with shift", QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, Qt::ShiftModifier, 2,
         2, host::kModShift},
        {"middle press with Ctrl and Super", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton,
         Qt::ControlModifier | Qt::MetaModifier, 1, 3, host::kModCtrl | host::kModSuper},
        {"move", QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::AltModifier, 5, 0, host::kModAlt},
        {"drag", QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.pointers.clear();
        // The global position is the local one plus 100 each way, so mixing up the two positions
        // or the two axes would show.
        QMouseEvent event(c.type, QPointF(12, 34), QPointF(112, 134), c.button, c.buttons, c.modifiers);
        Send(event);
        ASSERT_EQ(recorder.pointers.size(), 1u);
        const host::PointerEvent& e = recorder.pointers[0];
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.button, c.hostButton);
        EXPECT_EQ(e.modifiers, c.hostModifiers);
        EXPECT_EQ(e.localX, 12.0);
        EXPECT_EQ(e.localY, 34.0);
        EXPECT_EQ(e.globalX, 112.0);
        EXPECT_EQ(e.globalY, 134.0);
        EXPECT_FALSE(e.tablet);
    }
}

TEST_F(QtWindowInputTest, APenPressIsOnePenEventWithPressureAndTilt) {
    // The pen declares pressure and tilt among its capabilities. The last two arguments are its
    // maximum of one contact point and its two buttons.
    QPointingDevice pen(QStringLiteral("test pen"), 4711, QInputDevice::DeviceType::Stylus,
                        QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
                            QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt,
                        1, 2);
    // Quarter and three-quarter positions show that the pen's place is not rounded to whole
    // pixels, and tilts of different size and sign show that the axes are not swapped.
    QTabletEvent press(QEvent::TabletPress, &pen, QPointF(10.25, 20.75), QPointF(110.25, 120.75), 0.8, 30.0f, -15.0f,
                       0.0f, 0.0, 0.0f, Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
    Send(press);
    // No button changes here but the left one is still held, so this must arrive as kind 6, like a
    // mouse drag.
    QTabletEvent move(QEvent::TabletMove, &pen, QPointF(11.5, 21.5), QPointF(111.5, 121.5), 0.6, 0.0f, 0.0f, 0.0f,
                      0.0, 0.0f, Qt::NoModifier, Qt::NoButton, Qt::LeftButton);
    Send(move);
    QTabletEvent release(QEvent::TabletRelease, &pen, QPointF(11.5, 21.5), QPointF(111.5, 121.5), 0.0, 0.0f, 0.0f,
                         0.0f, 0.0, 0.0f, Qt::NoModifier, Qt::LeftButton, Qt::NoButton);
    Send(release);
    // Anything the pen events left in the queue is delivered before counting, so a mouse event
    // made from one of them would show up as a fourth entry.
    QCoreApplication::processEvents();

    ASSERT_EQ(recorder.pointers.size(), 3u) << "no mouse event besides the pen's";
    const host::PointerEvent& down = recorder.pointers[0];
    EXPECT_EQ(down.kind, 1);
    EXPECT_EQ(down.button, 1);
    EXPECT_TRUE(down.tablet);
    // Pressure goes in as the double 0.8, which no float holds exactly, hence the float
    // comparison. The tilts and positions used here are exact in binary and can be compared
    // directly.
    EXPECT_FLOAT_EQ(down.pressure, 0.8f);
    EXPECT_EQ(down.xTilt, 30.0f);
    EXPECT_EQ(down.yTilt, -15.0f);
    EXPECT_EQ(down.localX, 10.25);
    EXPECT_EQ(down.localY, 20.75);
    EXPECT_EQ(recorder.pointers[1].kind, 6);
    EXPECT_FLOAT_EQ(recorder.pointers[1].pressure, 0.6f);
    EXPECT_EQ(recorder.pointers[2].kind, 2);
    EXPECT_EQ(recorder.pointers[2].button, 1);
}

TEST_F(QtWindowInputTest, TheWheelGivesPixelsWhereTheDeviceHasThemElseEighthsOfADegree) {
    // Qt gives angles in eighths of a degree, so one 15 degree notch is 120. With a zero pixel
    // delta the angle is passed on; in the last row both are set, and the pixels 3, -7 must win
    // over the angle 24, -56.
    struct Case {
        const char* name;
        QPoint pixels;
        QPoint angle;
        int32_t dx;
        int32_t dy;
    } cases[] = {
        {"a notch up", QPoint(0, 0), QPoint(0, 120), 0, 120},
        {"a notch left", QPoint(0, 0), QPoint(120, 0), 120, 0},
        {"a touchpad's pixels", QPoint(3, -7), QPoint(24, -56), 3, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.wheels.clear();
        QWheelEvent event(QPointF(5, 6), QPointF(105, 106), c.pixels, c.angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        Send(event);
        // One wheel event with both deltas is expected, not one for each axis.
        ASSERT_EQ(recorder.wheels.size(), 1u);
        EXPECT_EQ(recorder.wheels[0].deltaX, c.dx);
        EXPECT_EQ(recorder.wheels[0].deltaY, c.dy);
        EXPECT_EQ(recorder.wheels[0].localX, 5.0);
        EXPECT_EQ(recorder.wheels[0].localY, 6.0);
    }
}

TEST_F(QtWindowInputTest, KeysCarryTheirKeyTextModifiersAndRepeats) {
    // Letters and digits are expected as their upper-case ASCII code whatever the text says:
    // releasing Q gives 'Q' with the text "q". The keypad's Enter and the main Return stay
    // separate keys, and F11 is counted on from F1 by 10. A key the host has no name for is still
    // reported, as unknown.
    struct Case {
        const char* name;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool repeat;
        int32_t hostKey;
        uint32_t hostModifiers;
        std::u16string hostText;
    } cases[] = {
        {"escape", QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), false,
         host::kHostKeyEscape, 0, u"\x1b"},
        {"keypad enter", QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), false,
         host::kHostKeyEnter, host::kModKeypad, u"\r"},
        {"return", QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false, host::kHostKeyReturn,
         0, u"\r"},
        {"F11", QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, QString(), false, host::kHostKeyF1 + 10, 0, u""},
        {"Ctrl+A typing nothing", QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(), false, 'A',
         host::kModCtrl, u""},
        {"a repeated digit", QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), true, '7', 0, u"7"},
        {"a release", QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), false, 'Q', 0, u"q"},
        {"the Super key", QEvent::KeyPress, Qt::Key_Super_L, Qt::NoModifier, QString(), false, host::kHostKeySuper, 0,
         u""},
        {"an arrow with Super and Alt", QEvent::KeyPress, Qt::Key_Left, Qt::MetaModifier | Qt::AltModifier, QString(),
         false, host::kHostKeyLeft, host::kModSuper | host::kModAlt, u""},
        {"a key without a name here", QEvent::KeyPress, Qt::Key_Eject, Qt::NoModifier, QString(), false,
         host::kHostKeyUnknown, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.keys.clear();
        QKeyEvent event(c.type, c.key, c.modifiers, c.text, c.repeat);
        Send(event);
        ASSERT_EQ(recorder.keys.size(), 1u);
        const host::KeyEvent& e = recorder.keys[0];
        EXPECT_EQ(e.down, c.type == QEvent::KeyPress);
        EXPECT_EQ(e.autoRepeat, c.repeat);
        EXPECT_EQ(e.key, c.hostKey);
        EXPECT_EQ(e.modifiers, c.hostModifiers);
        EXPECT_EQ(e.text, c.hostText);
    }
}

namespace {
// The report callback below captures nothing, so it needs storage outside the test to write its
// codes to.
std::vector<int32_t> gToldFailures;
}  // namespace

// A key whose handling runs out of memory is told once as memory, and the next key
// arrives as ever.
TEST_F(QtWindowInputTest, AnEventWhoseHandlingRunsOutOfMemoryIsToldOnce) {
    // Codes from an earlier run in the same process, as with repeated tests, would spoil the
    // comparison.
    gToldFailures.clear();
    const host::EventFailureReport previous =
        host::SetEventFailureReport([](int32_t code) { gToldFailures.push_back(code); });
    bool failing = true;
    recorder.onKey = [&failing] {
        // The exception starts inside Qt's event delivery and has to be caught there: Send must
        // return normally for the test to go on.
        if (failing) throw std::bad_alloc();
    };
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    Send(press);
    failing = false;
    QKeyEvent next(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    Send(next);
    // The earlier report is restored before the checks, since a failed ASSERT would leave the test
    // and skip it.
    host::SetEventFailureReport(previous);
    EXPECT_EQ(gToldFailures, std::vector<int32_t>{5});
    // Only the second key is stored, because the first one's hook threw before the recorder kept
    // it.
    ASSERT_EQ(recorder.keys.size(), 1u);
    EXPECT_EQ(recorder.keys[0].key, 'A');
}
