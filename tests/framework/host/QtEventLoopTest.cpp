/*
 * These tests run the real event loop on the off-screen display and check the order of its calls
 * to the program. A Recorder is passed to Run, counts the ticks and logs the other calls; its
 * hooks raise signals, post events, throw or quit at chosen ticks, which makes each run end at a
 * known point. ToldFailures collects the codes reported for exceptions that the loop survives. The
 * closing death test covers exceptions it does not survive, in a child process because that one
 * ends.
 */
#include "framework/host/events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTimer>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the loop's calls; `onTick` acts on the given tick.
class Recorder final : public host::EventListener {
public:
    // The entry carries the tick count, so the log also proves that this call comes before any
    // tick.
    void OnFirstPass() override { log.push_back("first pass after " + std::to_string(ticks) + " ticks"); }
    void OnTick() override {
        // Counted before the hook runs, so the first tick is number 1, and a tick whose hook
        // throws is still counted.
        ++ticks;
        if (onTick) onTick(ticks);
    }
    void OnQuitRequest() override {
        // Logged before anything else, so the entry remains even when onQuit throws.
        log.push_back("quit request at tick " + std::to_string(ticks));
        if (quitOnRequest) host::GetEventLoop().Quit();
        if (onQuit) onQuit();
    }
    void OnActivation(bool) override {}
    void OnTabletProximity(bool entering, bool eraser) override {
        log.push_back(std::string(entering ? "near" : "away") + (eraser ? " eraser" : " pen"));
    }

    std::vector<std::string> log;
    int ticks = 0;
    bool quitOnRequest = true;
    std::function<void(int)> onTick;
    std::function<void()> onQuit;
};

// The failures the loop told, by code, while it lives.
class ToldFailures {
public:
    // Installs Note as the report and keeps the one it replaces. The codes sit in a static list
    // shared by all instances, so it is emptied here; otherwise an earlier row's codes would be
    // counted again.
    ToldFailures() : previous_(host::SetEventFailureReport(&Note)) { codes().clear(); }
    // Puts the earlier report back; copying is deleted because a second destructor would do this
    // twice.
    ~ToldFailures() { host::SetEventFailureReport(previous_); }
    ToldFailures(const ToldFailures&) = delete;
    ToldFailures& operator=(const ToldFailures&) = delete;
    static std::vector<int32_t>& codes() {
        static std::vector<int32_t> told;
        return told;
    }

private:
    static void Note(int32_t code) { codes().push_back(code); }
    host::EventFailureReport previous_;
};

bool StartOffscreen() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return host::GetEventLoop().Start();
}

TEST(QtEventLoop, QuitRequestsReachTheProgramWhichDecides) {
    ASSERT_TRUE(StartOffscreen()) << host::GetEventLoop().GetStartError();
    struct Case {
        const char* name;
        std::function<void()> request;
    } cases[] = {
        {"SIGTERM", [] { raise(SIGTERM); }},
        {"the desktop's quit", [] { QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        // The first request is only noted: the loop goes on until the program quits.
        recorder.quitOnRequest = false;
        recorder.onTick = [&](int tick) {
            // The request at tick 3 is only logged and the loop must go on; the one at tick 8 also
            // quits. That gives at least three entries: the first pass and the two requests.
            if (tick == 3) c.request();
            if (tick == 8) {
                recorder.quitOnRequest = true;
                c.request();
            }
        };
        host::GetEventLoop().Run(recorder);
        ASSERT_GE(recorder.log.size(), 3u);
        EXPECT_EQ(recorder.log[0], "first pass after 0 ticks");
        EXPECT_EQ(recorder.log.back(), "quit request at tick 8");
        EXPECT_EQ(recorder.ticks, 8) << "the loop ends with the program's quit";
    }
    // SIGTERM is the loop's only while it runs.
    struct sigaction now {};
    // With a null new action, sigaction changes nothing and only reads the current handler, which
    // must be the default again after Run.
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(QtEventLoop, QuitOutsideRunAndPendingPassesDoNothingHarmful) {
    ASSERT_TRUE(StartOffscreen());
    // No loop is running here, so this Quit must have no effect later: the Run below still has to
    // reach its first tick.
    host::GetEventLoop().Quit();
    host::GetEventLoop().ProcessPending();
    Recorder recorder;
    recorder.onTick = [](int) { host::GetEventLoop().Quit(); };
    host::GetEventLoop().Run(recorder);
    EXPECT_EQ(recorder.ticks, 1) << "an earlier Quit is not kept for the next Run";
}

TEST(QtEventLoop, TheTabletsProximityReachesTheProgram) {
    ASSERT_TRUE(StartOffscreen());
    // The two devices differ in pointer type, which is what tells the eraser from the pen, and
    // each has its own id.
    QPointingDevice eraser(QStringLiteral("test eraser"), 4712, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Eraser, QInputDevice::Capability::Position, 1, 0);
    QPointingDevice pen(QStringLiteral("test pen"), 4713, QInputDevice::DeviceType::Stylus,
                        QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position, 1, 0);
    auto proximity = [](QEvent::Type type, const QPointingDevice& device) {
        QTabletEvent event(type, &device, QPointF(), QPointF(), 0.0, 0.0f, 0.0f, 0.0f, 0.0, 0.0f, Qt::NoModifier,
                           Qt::NoButton, Qt::NoButton);
        // sendEvent delivers before it returns, so all three events are logged before the hook
        // quits on the first tick.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    };
    Recorder recorder;
    recorder.onTick = [&](int) {
        proximity(QEvent::TabletEnterProximity, eraser);
        proximity(QEvent::TabletLeaveProximity, eraser);
        proximity(QEvent::TabletEnterProximity, pen);
        host::GetEventLoop().Quit();
    };
    host::GetEventLoop().Run(recorder);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"first pass after 0 ticks", "near eraser", "away eraser",
                                                      "near pen"}));
}

TEST(QtEventLoop, AWaitingPassHandlesWhatArrivesAndEndsWithoutEvents) {
    ASSERT_TRUE(StartOffscreen()) << host::GetEventLoop().GetStartError();
    bool handled = false;
    // A zero timer is due as soon as events are processed, so the pass should handle it well
    // within its 1000 ms limit.
    QTimer::singleShot(0, [&handled] { handled = true; });
    host::GetEventLoop().WaitPending(1000);
    EXPECT_TRUE(handled);
    // Nothing pending: the wait ends by its time-out.
    host::GetEventLoop().WaitPending(1);
}

// What the program's handling of an event lets out ends that event, told once by its
// code: the loop runs on to the program's quit.
TEST(QtEventLoop, AnExceptionOutOfAnEventIsToldOnceAndTheLoopRunsOn) {
    ASSERT_TRUE(StartOffscreen()) << host::GetEventLoop().GetStartError();
    struct Row {
        const char* name;
        bool inQuitRequest;  // else in a tick
        std::function<void()> fail;
        // The expected report: 5 for std::bad_alloc, 1 for the other exception.
        int32_t code;
    };
    const Row rows[] = {
        {"a tick short of memory", false, [] { throw std::bad_alloc(); }, 5},
        {"a tick that fails otherwise", false, [] { throw std::runtime_error("failed"); }, 1},
        {"a quit request short of memory", true, [] { throw std::bad_alloc(); }, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ToldFailures told;
        Recorder recorder;
        recorder.quitOnRequest = false;
        if (row.inQuitRequest) recorder.onQuit = row.fail;
        recorder.onTick = [&](int tick) {
            // The failure starts at tick 2 either directly or through SIGTERM, whose quit request
            // runs onQuit and throws there. Reaching tick 6 shows that the loop survived it.
            if (tick == 2 && row.inQuitRequest) raise(SIGTERM);
            if (tick == 2 && !row.inQuitRequest) row.fail();
            if (tick == 6) host::GetEventLoop().Quit();
        };
        host::GetEventLoop().Run(recorder);
        // Comparing the whole list also fails when the same exception is reported twice.
        EXPECT_EQ(ToldFailures::codes(), std::vector<int32_t>{row.code});
        EXPECT_EQ(recorder.ticks, 6) << "the loop ran on";
    }
}

}  // namespace

namespace {

// An object of the toolkit's own, as far as the loop knows: what its handling of an event
// lets out does not pass through the program's handlers.
class ThrowingObject final : public QObject {
public:
    explicit ThrowingObject(std::function<void()> fail) : fail_(std::move(fail)) {}

protected:
    bool event(QEvent* event) override {
        // Fails only on the event type the test posts; other events go to QObject as usual.
        if (event->type() == QEvent::User) fail_();
        return QObject::event(event);
    }

private:
    std::function<void()> fail_;
};

// What the toolkit's own code lets out of its loop leaves it in a state nobody knows: the
// application's end runs once with the failure's code, and the process ends instead of
// running the loop on.
TEST(QtEventLoopDeathTest, AnExceptionOutOfTheToolkitEndsTheProgramAfterItsEnd) {
    // In this style the child process runs the test binary afresh instead of going on from a fork,
    // which matters once the toolkit may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* name;
        std::function<void()> fail;
        const char* told;
    };
    const Row rows[] = {
        {"memory short", [] { throw std::bad_alloc(); }, "end 5"},
        {"another failure", [] { throw std::runtime_error("failed"); }, "end 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The exit code tells the outcomes apart: 2 when the loop cannot start, 0 when Run returns
        // normally, 70 when the process is ended after the failure. The standard error text must
        // also contain the row's end line.
        EXPECT_EXIT(
            {
                if (!StartOffscreen()) std::exit(2);
                host::SetToolkitFailureEnd([](int32_t code) { std::fprintf(stderr, "end %d\n", int(code)); });
                ThrowingObject object(row.fail);
                Recorder recorder;
                recorder.quitOnRequest = false;
                recorder.onTick = [&](int tick) {
                    // Posted rather than sent, so the exception is thrown when the toolkit
                    // delivers the event later, not inside OnTick.
                    if (tick == 2) QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
                    // Reached only if the loop wrongly runs on; it lets the child exit with 0 and
                    // fail the test instead of hanging.
                    if (tick == 6) host::GetEventLoop().Quit();
                };
                host::GetEventLoop().Run(recorder);
                std::exit(0);
            },
            ::testing::ExitedWithCode(70), row.told);
    }
}

}  // namespace
