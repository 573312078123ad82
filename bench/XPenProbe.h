#pragma once
// The pen as the artist feels it: programs run on a private virtual X display (Xvfb,
// 1280 x 1024 x 24) and driven through the X server with XTest, the pointer dragged at
// a steady speed with the button held, and the time measured from the pointer passing
// a point P to the pixels at P changing on the server's own screen. It knows nothing
// of the programs, so two of them measured on one display compare fairly. Plain C++:
// the X headers stay in XPenProbe.cpp.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One stroke: when the pointer passed P and when P's pixels changed (0: they did not
// within a second), on the monotonic clock in microseconds, and P on the screen.
struct XProbeStroke {
    double passedUs = 0;
    double seenUs = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// How the pointer moves: stepPx every stepMs (500 px/s at 125 Hz by default); P lies
// leadPx right of each stroke's start.
struct XProbeMotion {
    int32_t stepPx = 4;
    double stepMs = 8.0;
    int32_t leadPx = 120;
};

class XPenProbe {
public:
    XPenProbe();
    ~XPenProbe();  // ends every program started and the server
    XPenProbe(const XPenProbe&) = delete;
    XPenProbe& operator=(const XPenProbe&) = delete;

    // Starts the server; false with *why.
    bool Start(std::string* why);
    // Starts a program on the display with these "NAME=value" entries added to its
    // environment, and waits for its largest window (by the process id the window
    // carries); the program's number, or -1 with *why.
    int32_t Launch(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::string& log, double seconds, std::string* why);
    // Raises the program's window and gives it the keyboard.
    void Front(int32_t program);
    // Presses and releases a key (an X keysym name such as "1", "Left", "z"), with Ctrl
    // or Shift held.
    void Key(const char* keysym, bool ctrl = false, bool shift = false);
    // Strokes in rows rowStep apart from (x, y), each undone with Ctrl+Z afterwards so
    // the next begins on what was there before; `before` runs ahead of each stroke.
    std::vector<XProbeStroke> Strokes(int32_t x, int32_t y, int32_t count, int32_t rowStep,
                                      const XProbeMotion& motion, const std::function<void()>& before = {});
    // Drags one stroke without timing it (paint for a tool that needs some under it).
    void Drag(int32_t x, int32_t y, int32_t length, const XProbeMotion& motion);
    // Waits this long.
    static void Pause(double ms);

private:
    struct State;
    std::unique_ptr<State> state_;
};
