#include "framework/host/qt/QtEventLoop.h"

#include <QAccessible>
#include <QApplication>
#include <QSocketNotifier>
#include <QTabletEvent>
#include <QThreadPool>
#include <QTimer>

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "framework/host/MemoryShort.h"
#include "framework/host/memory.h"
#include "framework/host/qt/QtAlert.h"
#include "framework/host/test_state.h"
#include "framework/host/workers.h"

namespace host {

namespace {

// Whether the system gives a thread now: one is started, and it ends at once.
bool CanStartThread() {
    std::thread probe;
    if (!StartWorker(&probe, [] {})) return false;
    probe.join();
    return true;
}

// The toolkit splits a large fill, blend or conversion, in its own dialogs as in any
// window, over its global pool and waits for the pool's threads; a thread the pool cannot
// start leaves that wait for ever. The pool is given one thread, made now while the
// process is small and kept for the rest of the process: its work then runs on that
// thread while the caller waits, as fast as the caller alone, and each further thread
// would hold an allocator arena of address space for its whole life.
void KeepToolkitPoolThread() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    pool->setMaxThreadCount(1);
    // Its work is a band of pixels at a time.
    constexpr uint kPoolStackBytes = 1u << 20;
    pool->setStackSize(kPoolStackBytes);
    // The thread is made as the task is handed over; the task itself has nothing to do.
    pool->start([] {});
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// SIGTERM reaches the loop through a socket pair: the handler only writes a byte.
int gSignalPair[2] = {-1, -1};

void OnTerminate(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(gSignalPair[1], &byte, 1);
    errno = saved;
}

// Turns the desktop's quit event into a request the program answers itself, and passes
// on the tablet's proximity events, which go to the application rather than a window.
class QuitFilter final : public QObject {
public:
    explicit QuitFilter(EventListener& listener) : listener_(listener) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            DeliverEvent([this] {
                TestStateMark("quit");
                listener_.OnQuitRequest();
            });
            return true;
        }
        if (watched == QCoreApplication::instance() &&
            (event->type() == QEvent::TabletEnterProximity || event->type() == QEvent::TabletLeaveProximity)) {
            const auto* tablet = static_cast<QTabletEvent*>(event);
            DeliverEvent([&] {
                listener_.OnTabletProximity(event->type() == QEvent::TabletEnterProximity,
                                            tablet->pointerType() == QPointingDevice::PointerType::Eraser);
            });
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    EventListener& listener_;
};

// From now on alerts are the toolkit's message boxes, unless standard error is asked for
// (ZORVIK_ALERTS=stderr), nobody could dismiss them (the off-screen display), or a
// backend other than the default is installed.
void InstallAlert() {
    const char* alerts = std::getenv("ZORVIK_ALERTS");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (alerts && std::strcmp(alerts, "stderr") == 0) return;
    if (platform && std::strcmp(platform, "offscreen") == 0) return;
    static QtAlert alert;
    if (Alert* previous = SetAlert(&alert)) SetAlert(previous);
}

// Runs the toolkit's loop, or a pass of it. The program's handlers end their own events
// (DeliverEvent): what comes out here the toolkit's own code let out, memory it could not
// get while it answered the window system, and its state is unknown from then on; the
// program ends rather than run on it and crash later with the painting lost.
template <class Loop>
void RunToolkit(Loop&& loop) {
    try {
        loop();
    } catch (...) {
        EndAfterToolkitFailure(CaughtFailureCode());
    }
}

}  // namespace

bool QtEventLoop::Start() {
    bool started = false;
    // Memory the toolkit cannot get while it makes its application fails the start.
    if (IfMemoryShort(false, [&] {
            started = StartApplication();
            return true;
        }))
        return started;
    startError_ = IfMemoryShort(std::string(), [] { return std::string("Not enough memory to start."); });
    return false;
}

bool QtEventLoop::StartApplication() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        startError_.clear();
        return true;
    }
    if (QCoreApplication::instance()) {
        startError_ = "The process already runs an application without windows.";
        return false;
    }
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        startError_ = "No display: neither DISPLAY nor WAYLAND_DISPLAY is set.";
        return false;
    }
    // Pen events come as they are, each one: no mouse events made from them, none
    // merged into the next.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTabletEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    new QApplication(argc, argv);  // kept for the rest of the process
    // The toolkit starts its message-bus thread the first time a window asks whether
    // assistive tools listen, and waits for that thread to answer: started later, with
    // memory short, the thread never comes and the wait never ends. Asked here, while the
    // process is small, and the toolkit's pool given its thread now too; a process that
    // cannot make a thread even now does not start.
    if (!CanStartThread()) {
        startError_ = "Not enough memory to start: no thread could be made.";
        return false;
    }
    (void)QAccessible::isActive();
    KeepToolkitPoolThread();
    // Without the reserve an alert may find no room when memory runs out; the program
    // still runs.
    (void)KeepMemoryReserve();
    // Closing a window is a request the program answers, not the end of the loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    InstallAlert();
    startError_.clear();
    return true;
}

void QtEventLoop::Run(EventListener& listener) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || running_) return;
    running_ = true;

    QuitFilter quitFilter(listener);
    QCoreApplication::instance()->installEventFilter(&quitFilter);

    QSocketNotifier* terminate = nullptr;
    struct sigaction previous {};
    bool signalInstalled = false;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPair) == 0) {
        struct sigaction action {};
        action.sa_handler = OnTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        signalInstalled = sigaction(SIGTERM, &action, &previous) == 0;
        terminate = new QSocketNotifier(gSignalPair[0], QSocketNotifier::Read);
        QObject::connect(terminate, &QSocketNotifier::activated, [&listener] {
            char bytes[16];
            while (read(gSignalPair[0], bytes, sizeof bytes) > 0) {
            }
            DeliverEvent([&listener] {
                TestStateMark("quit");
                listener.OnQuitRequest();
            });
        });
    }

    QMetaObject::Connection activation = QObject::connect(
        qGuiApp, &QGuiApplication::applicationStateChanged,
        [&listener](Qt::ApplicationState state) {
            DeliverEvent([&] { listener.OnActivation(state == Qt::ApplicationActive); });
        });

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&listener] {
        DeliverEvent([&listener] { listener.OnTick(); });
        TestStateHeartbeat();
    });
    QTimer::singleShot(0, [&listener, &tick] {
        // Ticking already, so that a wait inside the first pass keeps the heartbeat.
        tick.start();
        DeliverEvent([&listener] { listener.OnFirstPass(); });
        TestStateMark("started");
    });

    RunToolkit([] { QCoreApplication::exec(); });

    tick.stop();
    QObject::disconnect(activation);
    if (signalInstalled) sigaction(SIGTERM, &previous, nullptr);
    delete terminate;
    for (int& end : gSignalPair) {
        if (end >= 0) close(end);
        end = -1;
    }
    QCoreApplication::instance()->removeEventFilter(&quitFilter);
    running_ = false;
}

void QtEventLoop::ProcessPending() {
    if (!QCoreApplication::instance()) return;
    RunToolkit([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

void QtEventLoop::WaitPending(int32_t timeoutMs) {
    if (!QCoreApplication::instance()) return;
    RunToolkit([timeoutMs] {
        // The guard's own expiry is an event, so the wait ends by then at the latest.
        QTimer guard;
        guard.setSingleShot(true);
        guard.start(timeoutMs > 0 ? timeoutMs : 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    });
}

bool QtEventLoop::IsActive() {
    return qGuiApp && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void QtEventLoop::Quit() {
    if (running_) QCoreApplication::exit(0);
}

}  // namespace host
