#pragma once
// CMacWindow: a window of the host's window system. It makes, sizes and places the
// platform window on its screen (the one with the greatest area under the window, else
// the primary; its whole rectangle), and answers the window's close, resize and expose
// events. The screen has no menu bar: its height is 0.

#include <memory>
#include <string>
#include <vector>

#include "framework/host/window.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/CWindowBase.h"

// What HandleWindowEvent answers: the event is consumed, or the window system's own
// handling should see it too.
constexpr int32_t kEventHandled = 0;
constexpr int32_t kEventNotHandled = -9874;

class CMacWindow : public CWindowBase, private host::WindowListener {
public:
    CMacWindow() = default;
    ~CMacWindow() override;

    bool MakeWindow(int32_t width, int32_t height, const zCString& title) override;
    bool MakeWindow(uint32_t flags, const zCFPoint& size, const zCFPoint& position, const zCString& title) override;
    zResult SetContentSize(int32_t width, int32_t height, int32_t redraw) override;
    zResult SetContentSizeFraction(float fx, float fy, int32_t redraw) override;
    zResult Show(int32_t show) override;
    zResult Close() override;
    int32_t SetTitle(const zCString& title) override;
    zCString GetTitle() override;
    using CWindowBase::MoveTo;
    zResult MoveTo(int32_t x, int32_t y) override;
    using CWindowBase::MoveToFraction;
    zResult MoveToFraction(float fx, float fy, int32_t redraw) override;
    zCPoint GetPosition() override;
    zCRect GetBounds() override;
    zResult Centre(int32_t redraw) override;
    zResult SetFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t redraw) override;
    zResult SetPlacement(uint32_t flags, const zCFPoint& size, const zCFPoint& position) override;
    zCRect ComputePlacement(uint32_t flags, const zCFPoint& size, const zCFPoint& position, int32_t* hideUI) override;
    void SetSystemUIHidden(int32_t hidden) override;
    int32_t IsMouseOver() override;
    host::Surface* GetSurface() override;

    // The platform window; null until made and after Close.
    host::Window* GetHostWindow() { return window_.get(); }
    // The screen rectangle every size and position is computed on.
    zCRect GetScreenRect();

    // An input event: the pen input state takes its sample, then the window's input
    // operations hand it to the root widget. kEventHandled, or kEventNotHandled for a
    // press the window system should see too (the window is not minimised) and for a
    // key that types nothing.
    int32_t HandleWindowEvent(const CWindowEvent& event);
    // The second half alone: the event handed to the input operations.
    int32_t DispatchWindowEvent(const CWindowEvent& event);

    // The menu bar's height; this system has none.
    static constexpr int32_t kMenuBarHeight = 0;

private:
    // Makes the platform window with a default backdrop root when there is none; false
    // (reported) when the window system refuses.
    bool MakePlatformWindow(int32_t width, int32_t height, bool resizable, const zCString& title);
    void OnCloseRequest() override;
    void OnResized(int32_t width, int32_t height) override;
    void OnExposed() override;
    void OnPointer(const host::PointerEvent& event) override;
    void OnWheel(const host::WheelEvent& event) override;
    void OnKey(const host::KeyEvent& event) override;
    void OnFocusOut() override;
    // Files dropped on the window go to the application's OpenDocuments.
    void OnDrop(const std::vector<std::string>& paths) override;
    // Notes the held input, then handles the event now or, while the application
    // tracks input, leaves its dispatch for later.
    void ReceiveEvent(const CWindowEvent& event);
    int32_t DispatchKey(const host::KeyEvent& key);

    std::unique_ptr<host::Window> window_;
};
