// A file manager's side of a drag and drop on the X display, without a pointer: it
// offers files to a window through the XDND protocol (enter, position, drop), hands
// over their "text/uri-list" when the window asks for the selection, and waits for the
// window's finish.
//
//   kelvran_xdnd_source WINDOW X Y PATH...
//
// WINDOW is the target's window id (decimal, as xdotool prints it), X and Y the drop
// point on the screen. Exit status: 0 when the window took the drop and finished it,
// 1 when it refused it, 2 when it did not answer in time, 3 on a usage or display error.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kXdndVersion = 5;
constexpr int kAnswerMs = 10000;

struct Atoms {
    Atom aware, enter, position, status, drop, finished, leave, selection, actionCopy, uriList;
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          leave(XInternAtom(d, "XdndLeave", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          actionCopy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False)) {}
};

// A path as a file URI: every byte outside the unreserved set and "/" percent-encoded.
std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-._~/", c)) {
            uri += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            uri += code;
        }
    }
    return uri;
}

void SendClientMessage(Display* d, Window target, Atom type, const long (&data)[5]) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = d;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
    XSendEvent(d, target, False, NoEventMask, &event);
    XFlush(d);
}

// A server timestamp: a property change on our own window comes back with the time.
Time ServerTime(Display* d, Window own) {
    const Atom stamp = XInternAtom(d, "KELVRAN_XDND_TIME", False);
    XChangeProperty(d, own, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(d, own, PropertyChangeMask, &event);
    return event.xproperty.time;
}

// The next event, waiting at most until the deadline; false when time ran out.
bool NextEvent(Display* d, std::chrono::steady_clock::time_point deadline, XEvent* event) {
    while (!XPending(d)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
    XNextEvent(d, event);
    return true;
}

// Answers a request for the selection: the URI list for its own type (and for the
// list of types), a refusal for any other.
void AnswerSelection(Display* d, const Atoms& a, const XSelectionRequestEvent& request, const std::string& uris) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    const Atom property = request.property != None ? request.property : request.target;
    const Atom targets = XInternAtom(d, "TARGETS", False);
    if (request.target == a.uriList) {
        XChangeProperty(d, request.requestor, property, a.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
        reply.xselection.property = property;
    } else if (request.target == targets) {
        const Atom offered[2] = {targets, a.uriList};
        XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.xselection.property = property;
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s WINDOW X Y PATH...\n", argv[0]);
        return 3;
    }
    const auto target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const long x = std::strtol(argv[2], nullptr, 10);
    const long y = std::strtol(argv[3], nullptr, 10);
    std::string uris;
    for (int i = 4; i < argc; ++i) uris += FileUri(argv[i]) + "\r\n";

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 3;
    }
    const Atoms a(d);
    const Window own = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, own, PropertyChangeMask);

    // The window must speak the protocol.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* version = nullptr;
    if (XGetWindowProperty(d, target, a.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &version) !=
            Success ||
        count == 0) {
        std::fprintf(stderr, "window 0x%lx is not XdndAware\n", target);
        return 3;
    }
    const long theirs = *reinterpret_cast<long*>(version);
    XFree(version);
    const long speak = theirs < kXdndVersion ? theirs : kXdndVersion;

    // The selection is owned from a server time; the drop names a later one, so the
    // window's request for the data falls within the ownership.
    const Time owned = ServerTime(d, own);
    XSetSelectionOwner(d, a.selection, own, owned);
    if (XGetSelectionOwner(d, a.selection) != own) {
        std::fprintf(stderr, "could not own XdndSelection\n");
        return 3;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    SendClientMessage(d, target, a.enter, {static_cast<long>(own), speak << 24, static_cast<long>(a.uriList), 0, 0});
    SendClientMessage(d, target, a.position,
                      {static_cast<long>(own), 0, (x << 16) | (y & 0xFFFF), static_cast<long>(owned),
                       static_cast<long>(a.actionCopy)});
    bool dropped = false;
    XEvent event;
    while (NextEvent(d, deadline, &event)) {
        if (event.type == SelectionRequest && event.xselectionrequest.selection == a.selection) {
            AnswerSelection(d, a, event.xselectionrequest, uris);
            continue;
        }
        if (event.type != ClientMessage) continue;
        const XClientMessageEvent& m = event.xclient;
        if (m.message_type == a.status && !dropped) {
            if (!(m.data.l[1] & 1)) {
                std::fprintf(stderr, "the window refused the drop\n");
                SendClientMessage(d, target, a.leave, {static_cast<long>(own), 0, 0, 0, 0});
                return 1;
            }
            SendClientMessage(d, target, a.drop, {static_cast<long>(own), 0, static_cast<long>(ServerTime(d, own)), 0, 0});
            dropped = true;
        } else if (m.message_type == a.finished) {
            const bool taken = speak < 5 || (m.data.l[1] & 1);
            std::printf("%s\n", taken ? "finished" : "finished, not taken");
            XCloseDisplay(d);
            return taken ? 0 : 1;
        }
    }
    std::fprintf(stderr, "no answer from window 0x%lx\n", target);
    XCloseDisplay(d);
    return 2;
}
