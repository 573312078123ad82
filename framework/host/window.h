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
    // The title, UTF-16; false when the window system refuses it.
    virtual bool SetTitle(const std::u16string& title) = 0;
    virtual std::u16string GetTitle() = 0;
    // Puts the content's top-left corner at the screen point without raising the window.
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    // Gives the content area this size (at least 1 x 1).
    virtual void Resize(int32_t width, int32_t height) = 0;
    // The content area on the screen.
    virtual ScreenRect GetContentRect() = 0;
    // Minimises the window, or brings it back.
    virtual void SetMinimised(bool minimised) = 0;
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
    // The pointer on the screen.
    virtual void GetPointer(int32_t& x, int32_t& y) = 0;
};

// The backend in use: the one last installed, else the toolkit's; never null.
WindowSystem& GetWindowSystem();
// Installs a backend (a test's fake) and returns the one it replaces, null for the
// default; null restores the default.
WindowSystem* SetWindowSystem(WindowSystem* system);

}  // namespace host
