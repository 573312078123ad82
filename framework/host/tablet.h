#pragma once
// The graphics tablets the window system knows: each tablet with the kinds of tool
// (pen, eraser, airbrush, puck) it has reported, each tool with its button count.
// Pressure, tilt and proximity come with the window's events, not from here.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class TabletToolKind : int32_t { Pen = 1, Eraser = 2, Airbrush = 3, Puck = 4 };

struct TabletTool {
    TabletToolKind kind = TabletToolKind::Pen;
    int32_t buttons = 0;
};

struct TabletDevice {
    std::string name;
    std::vector<TabletTool> tools;
};

class Tablet {
public:
    virtual ~Tablet() = default;
    // The tablets in the window system's order; false when the window system gives no
    // list of its input devices (then `tablets` is empty).
    virtual bool ListTablets(std::vector<TabletDevice>& tablets) = 0;
};

// The backend in use: the one last installed, else the toolkit's; never null.
Tablet& GetTablet();
// Installs a backend (a test's fake) and returns the one it replaces, null for the
// default; null restores the default.
Tablet* SetTablet(Tablet* tablet);

}  // namespace host
