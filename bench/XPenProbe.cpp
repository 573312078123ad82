/*
 * Runs programs on a private X server and measures how long a pointer movement takes to change
 * pixels on its screen. Start must succeed first, since it fills in the display name and
 * connection that the later calls use; Launch then adds a process and its window and returns the
 * index that Front takes. Input goes out as XTest events, while Strokes polls a small patch of the
 * root window and stamps both moments with the same monotonic clock. The destructor ends the
 * programs before it closes the display and ends the server.
 */
#include "bench/XPenProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

double NowUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Starts argv[0], looked up on PATH, with stdout and stderr both going to log. A keepFd of 0 or
// more appears in the child as descriptor 3, which is how Start hands the server its pipe. Gives
// -1 when the spawn fails.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, const std::string& log,
            int keepFd) {
    // This process's environment with the given entries in place of its own of the same names.
    const auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    // Inherited entries whose name is already given are dropped: with DISPLAY=:5 given, an
    // inherited DISPLAY=:0 is not copied, so the child doesn't get two values for one name.
    std::vector<std::string> entries = environment;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const std::string& given : environment) replaced = replaced || name(given) == name(*e);
        if (!replaced) entries.emplace_back(*e);
    }
    std::vector<char*> env;
    for (std::string& e : entries) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> arg;
    for (std::string& a : args) arg.push_back(a.data());
    arg.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must come after the open of descriptor 1, because the actions run in the order they were
    // added.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, arg[0], &actions, nullptr, arg.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Ends the process: SIGTERM, then SIGKILL after two seconds.
void End(pid_t pid) {
    // kill with 0 or a negative pid would signal a group of processes instead of one.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        // 200 polls 10 ms apart make up the two seconds; waitpid also reaps the child, so no
        // zombie stays behind.
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A hash of the 3 x 3 pixels around (x, y) of the root window.
unsigned long Sample(Display* display, Window root, int x, int y) {
    XImage* image = XGetImage(display, root, x - 1, y - 1, 3, 3, AllPlanes, ZPixmap);
    if (!image) return 0;
    // Multiplying by 31 makes the order of the pixels count: values 1 then 2 give 33, while 2 then
    // 1 give 63. A failed read gives 0 above.
    unsigned long hash = 0;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) hash = hash * 31 + XGetPixel(image, i, j);
    XDestroyImage(image);
    return hash;
}

}  // namespace

struct XPenProbe::State {
    pid_t server = -1;
    std::string name;  // the display's, ":N"
    Display* display = nullptr;
    std::vector<pid_t> programs;
    std::vector<Window> windows;

    // The program's largest viewable top-level window, by the process id it carries.
    Window FindWindow(pid_t pid) {
        // True means look up only, so None says that no client has created the atom yet and no
        // window can carry it.
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
        if (pidAtom == None) return 0;
        Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
        Window best = 0;
        long bestArea = 0;
        for (unsigned int i = 0; i < count; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) != Success ||
                !data)
                continue;
            // Xlib returns 32-bit property items as an array of long, even where long has 64 bits,
            // hence the cast. An empty property counts as -1, which matches no started process.
            const long owner = items ? *reinterpret_cast<long*>(data) : -1;
            XFree(data);
            XWindowAttributes attributes{};
            if (owner != pid || !XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            const long area = long(attributes.width) * attributes.height;
            if (area > bestArea) {
                best = children[i];
                bestArea = area;
            }
        }
        if (children) XFree(children);
        // Still 0 when no window matched, which Launch takes as a reason to keep waiting.
        return best;
    }
};

XPenProbe::XPenProbe() : state_(std::make_unique<State>()) {}

XPenProbe::~XPenProbe() {
    for (pid_t pid : state_->programs) End(pid);
    if (state_->display) XCloseDisplay(state_->display);
    End(state_->server);
}

void XPenProbe::Pause(double ms) { usleep(useconds_t(ms * 1000)); }

bool XPenProbe::Start(std::string* why) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        *why = "no pipe";
        return false;
    }
    // With -displayfd the server picks a free display number itself and writes it to descriptor 3,
    // the pipe's write end.
    state_->server = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {},
                           "/dev/null", pipe[1]);
    // While this copy stayed open, the read below would never see end of file if the server exited
    // without writing.
    close(pipe[1]);
    char number[32] = {};
    size_t got = 0;
    // The number arrives once the server takes connections.
    while (got < sizeof number - 1) {
        // A read may deliver only part of the number, so the loop goes on until the newline. One
        // byte is held back to keep the buffer zero-terminated for atoi: "12" and a newline become
        // the name ":12".
        const ssize_t n = read(pipe[0], number + got, sizeof number - 1 - got);
        if (n <= 0) break;
        got += size_t(n);
        if (std::memchr(number, '\n', got)) break;
    }
    close(pipe[0]);
    if (state_->server <= 0 || got == 0) {
        *why = "Xvfb did not start";
        return false;
    }
    std::string name(1, ':');
    name += std::to_string(std::atoi(number));
    state_->name = name;
    state_->display = XOpenDisplay(name.c_str());
    if (!state_->display) {
        *why = "cannot open " + name;
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(state_->display, &event, &error, &major, &minor)) {
        *why = "the server has no XTest";
        return false;
    }
    return true;
}

int32_t XPenProbe::Launch(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                          const std::string& log, double seconds, std::string* why) {
    std::vector<std::string> entries = environment;
    entries.push_back("DISPLAY=" + state_->name);
    const pid_t pid = Spawn(argv, entries, log, -1);
    if (pid <= 0) {
        *why = "cannot start " + argv[0];
        return -1;
    }
    // Recorded before the wait, so the destructor also ends a program that shows no window in
    // time.
    state_->programs.push_back(pid);
    const double deadline = NowUs() + seconds * 1e6;
    Window window = 0;
    // The window has to carry the pid that was spawned; one opened by a child process of the
    // program is not found.
    while (!(window = state_->FindWindow(pid))) {
        if (NowUs() > deadline || waitpid(pid, nullptr, WNOHANG) == pid) {
            *why = argv[0] + " showed no window (log: " + log + ")";
            return -1;
        }
        Pause(100);
    }
    // Only programs that showed a window get a number, so it indexes windows, not programs: if the
    // first launch times out, the second gets 0.
    state_->windows.push_back(window);
    // Its first frames drawn before anyone paints.
    Pause(1500);
    return int32_t(state_->windows.size()) - 1;
}

void XPenProbe::Front(int32_t program) {
    Display* display = state_->display;
    const Window window = state_->windows[size_t(program)];
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    Pause(500);
}

void XPenProbe::Key(const char* keysym, bool ctrl, bool shift) {
    Display* display = state_->display;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shiftKey = XKeysymToKeycode(display, XK_Shift_L);
    // Modifiers go down before the key and come up after it, so the program sees the key while
    // they are held.
    if (ctrl) XTestFakeKeyEvent(display, control, True, 0);
    if (shift) XTestFakeKeyEvent(display, shiftKey, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (shift) XTestFakeKeyEvent(display, shiftKey, False, 0);
    if (ctrl) XTestFakeKeyEvent(display, control, False, 0);
    XSync(display, False);
    Pause(40);
}

void XPenProbe::Drag(int32_t x, int32_t y, int32_t length, const XProbeMotion& motion) {
    Display* display = state_->display;
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XSync(display, False);
    Pause(30);
    XTestFakeButtonEvent(display, 1, True, 0);
    // stepPx must be above 0 or the loop never ends. Length 100 with steps of 4 sends 25 motions,
    // the last at x + 96.
    for (int32_t moved = 0; moved < length; moved += motion.stepPx) {
        XTestFakeMotionEvent(display, -1, x + moved, y, 0);
        XFlush(display);
        Pause(motion.stepMs);
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    Pause(300);
}

std::vector<XProbeStroke> XPenProbe::Strokes(int32_t x0, int32_t y0, int32_t count, int32_t rowStep,
                                             const XProbeMotion& motion, const std::function<void()>& before) {
    Display* display = state_->display;
    const Window root = DefaultRootWindow(display);
    std::vector<XProbeStroke> strokes;
    for (int32_t s = 0; s < count; ++s) {
        if (before) before();
        XProbeStroke stroke;
        stroke.y = y0 + s * rowStep;
        stroke.x = x0 + motion.leadPx;
        int32_t x = x0;
        XTestFakeMotionEvent(display, -1, x, stroke.y, 0);
        XSync(display, False);
        // What P shows before, once it has stopped changing (an undo may still be drawing).
        unsigned long shown = Sample(display, root, stroke.x, stroke.y);
        // Looks up to 20 times, 50 ms apart, so a patch that keeps changing holds the stroke up
        // for about a second; the last value seen is then the reference.
        for (int i = 0; i < 20; ++i) {
            Pause(50);
            const unsigned long now = Sample(display, root, stroke.x, stroke.y);
            if (now == shown) break;
            shown = now;
        }
        XTestFakeButtonEvent(display, 1, True, 0);
        XFlush(display);
        double passed = 0, next = NowUs();
        for (;;) {
            // Advances from the previous due time and not from now, so a late step shortens the
            // next wait and the average speed holds.
            next += motion.stepMs * 1000.0;
            x += motion.stepPx;
            XTestFakeMotionEvent(display, -1, x, stroke.y, 0);
            XFlush(display);
            // Zero means not passed yet. With the default motion P is 120 px away and is reached
            // on the 30th step.
            if (!passed && x >= stroke.x) passed = NowUs();
            // The rest of each step goes into sampling P, so the 0.7 ms pause and the time one
            // sample takes limit how finely seenUs is measured.
            while (NowUs() < next) {
                if (passed && !stroke.seenUs && Sample(display, root, stroke.x, stroke.y) != shown)
                    stroke.seenUs = NowUs();
                else
                    Pause(0.7);
            }
            // At the default 500 px/s the 400 px beyond P take about 0.8 s, so that limit ends an
            // unanswered stroke before the one-second limit does.
            if (stroke.seenUs || (passed && NowUs() - passed > 1e6) || x > x0 + motion.leadPx + 400) break;
        }
        stroke.passedUs = passed;
        XTestFakeButtonEvent(display, 1, False, 0);
        XSync(display, False);
        Pause(150);
        // The key goes to the window with the focus, so call Front for the measured program first;
        // otherwise its paint stays and the next stroke may start on it.
        Key("z", true);
        Pause(150);
        strokes.push_back(stroke);
    }
    return strokes;
}
