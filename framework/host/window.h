#pragma once
// Top-level windows of the window system. A window shows what is drawn to its surface;
// positions and sizes are in screen pixels and name the content area (the frame the
// desktop adds lies outside it). Everything runs on the event loop's thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/host/surface.h"

namespace host {

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Keys the window system reports. Letters and digits are their upper-case ASCII codes
// ('A'..'Z', '0'..'9'); the others have these codes; 0 is a key none of these names.
enum : int32_t {
    kHostKeyUnknown = 0,
    kHostKeyEscape = 0x1000,
    kHostKeyTab,
    kHostKeyBackspace,
    kHostKeyReturn,
    kHostKeyEnter,  // the keypad's Enter
    kHostKeyDelete,
    kHostKeyHome,
    kHostKeyEnd,
    kHostKeyPageUp,
    kHostKeyPageDown,
    kHostKeyLeft,
    kHostKeyRight,
    kHostKeyUp,
    kHostKeyDown,
    kHostKeySpace,
    kHostKeyClear,
    kHostKeyHelp,
    kHostKeyCapsLock,
    kHostKeyShift,
    kHostKeyCtrl,
    kHostKeyAlt,
    kHostKeySuper,
    kHostKeyF1 = 0x1100,  // F1 .. F12 follow one another
    kHostKeyF12 = kHostKeyF1 + 11,
};

// A mouse or pen event. Kinds: 1 press, 2 release, 5 move without a button, 6 move
// with one. Buttons: 1 primary, 2 secondary, 3 middle (0 on moves).
struct PointerEvent {
    int32_t kind = 5;
    int32_t button = 0;
    uint32_t modifiers = 0;  // input.h's bits
    // The position on the screen and in the window's content, with fractions for a pen.
    double globalX = 0.0;
    double globalY = 0.0;
    double localX = 0.0;
    double localY = 0.0;
    // A pen point: pressure 0..1, tilt in degrees (-60..60; positive: right, toward
    // the user).
    bool tablet = false;
    float pressure = 0.0f;
    float xTilt = 0.0f;
    float yTilt = 0.0f;
};

// A wheel turn: pixels where the device gives them, else eighths of a degree (120 a
// notch); positive up and left.
struct WheelEvent {
    int32_t deltaX = 0;
    int32_t deltaY = 0;
    double localX = 0.0;
    double localY = 0.0;
};

struct KeyEvent {
    bool down = true;
    bool autoRepeat = false;
    int32_t key = kHostKeyUnknown;
    uint32_t modifiers = 0;  // input.h's bits, kModKeypad for keypad keys
    std::u16string text;     // what the key types, UTF-16; may be empty
};

// What a window tells its owner, on the loop's thread.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    // The user asked to close the window; it stays open until the owner closes it.
    virtual void OnCloseRequest() = 0;
    // The content area now has this size (the user or the desktop changed it).
    virtual void OnResized(int32_t width, int32_t height) = 0;
    // The window became visible again: what it shows must be drawn afresh.
    virtual void OnExposed() = 0;
    // Input over the window, or to it while it has the keyboard.
    virtual void OnPointer(const PointerEvent&) {}
    virtual void OnWheel(const WheelEvent&) {}
    virtual void OnKey(const KeyEvent&) {}
    // The window lost the keyboard: keys let go of from now on are not reported to it.
    virtual void OnFocusOut() {}
    // Something was dropped on the window while it takes drops: the local files it
    // names, as paths (UTF-8) in the drop's order; empty when it names no local file.
    virtual void OnDrop(const std::vector<std::string>&) {}
};

class Window {
public:
    virtual ~Window() = default;
    // Null stops the reports.
    virtual void SetListener(WindowListener* listener) = 0;
    // Where the content is drawn; lives as long as the window. A drawing pass opens only
    // while the window is visible on the screen.
    virtual Surface& GetSurface() = 0;
    // Shows and raises the window, or hides it.
    virtual void Show(bool show) = 0;
    // Whether the user may change the size.
    virtual void SetResizable(bool resizable) = 0;
    // Whether the window takes drops of "text/uri-list" (lists of files); not at first.
    virtual void AcceptDrops(bool accept) = 0;
    // The title, UTF-16; false when the window system refuses it.
    virtual bool SetTitle(const std::u16string& title) = 0;
    virtual std::u16string GetTitle() = 0;
    // Puts the content's top-left corner at the screen point without raising the window.
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    // Gives the content area and its pixels this size (at least 1 x 1); false when the
    // window system refused, the window and its pixels then as they were.
    virtual bool Resize(int32_t width, int32_t height) = 0;
    // The content area on the screen.
    virtual ScreenRect GetContentRect() = 0;
    // Minimises the window, or brings it back.
    virtual void SetMinimised(bool minimised) = 0;
    // Whether the window is minimised now.
    virtual bool IsMinimised() = 0;
    // Full-screen state: the window covers its screen, the desktop's panels hidden.
    virtual void SetFullScreen(bool fullScreen) = 0;
    // Whether the pointer is over the window's content now.
    virtual bool IsPointerOver() = 0;
    // The whole rectangle of the screen with the greatest area under the window, else
    // of the primary screen.
    virtual ScreenRect GetScreen() = 0;
    // What the window shows now, as 0xAARRGGBB words, row after row; false when it
    // cannot be read.
    virtual bool ReadShownPixels(int32_t& width, int32_t& height, std::vector<uint32_t>& pixels) = 0;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // A new hidden window with a content area of this size; null when none can be made
    // (the event loop has not started, or the window system refused).
    virtual std::unique_ptr<Window> MakeWindow(int32_t width, int32_t height) = 0;
    // The whole rectangle of the primary screen; empty without one.
    virtual ScreenRect GetPrimaryScreen() = 0;
};

// The backend in use: the one last installed, else the toolkit's; never null.
WindowSystem& GetWindowSystem();
// Installs a backend (a test's fake) and returns the one it replaces, null for the
// default; null restores the default.
WindowSystem* SetWindowSystem(WindowSystem* system);

}  // namespace host
