#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/host/fake/FakeSurface.h"
#include "framework/host/window.h"

namespace host {

class FakeWindowSystem;

// A window that records what it is asked; its surface records what is drawn.
class FakeWindow final : public Window {
public:
    FakeWindow(FakeWindowSystem& system, int32_t width, int32_t height);
    ~FakeWindow() override;

    void SetListener(WindowListener* l) override { listener = l; }
    Surface& GetSurface() override { return surface; }
    void Show(bool show) override {
        shown = show;
        ++showCalls;
    }
    void SetResizable(bool r) override { resizable = r; }
    void AcceptDrops(bool accept) override { acceptsDrops = accept; }
    bool SetTitle(const std::u16string& t) override {
        title = t;
        return true;
    }
    std::u16string GetTitle() override { return title; }
    void MoveTo(int32_t x, int32_t y) override {
        const int32_t w = content.right - content.left;
        const int32_t h = content.bottom - content.top;
        content = ScreenRect{x, y, x + w, y + h};
    }
    bool Resize(int32_t width, int32_t height) override {
        if (refusesResize) return false;
        content.right = content.left + std::max(width, 1);
        content.bottom = content.top + std::max(height, 1);
        return true;
    }
    ScreenRect GetContentRect() override { return content; }
    void SetMinimised(bool m) override { minimised = m; }
    bool IsMinimised() override { return minimised; }
    void SetFullScreen(bool f) override { fullScreen = f; }
    // Hands input to the window's owner as the window system would.
    void SendPointer(const PointerEvent& event) {
        if (listener) listener->OnPointer(event);
    }
    void SendWheel(const WheelEvent& event) {
        if (listener) listener->OnWheel(event);
    }
    void SendKey(const KeyEvent& event) {
        if (listener) listener->OnKey(event);
    }
    // A drop of these paths, delivered only while the window takes drops.
    void SendDrop(const std::vector<std::string>& paths) {
        if (listener && acceptsDrops) listener->OnDrop(paths);
    }
    void SendFocusOut() {
        if (listener) listener->OnFocusOut();
    }
    bool IsPointerOver() override { return pointerOver; }
    ScreenRect GetScreen() override;
    bool ReadShownPixels(int32_t&, int32_t&, std::vector<uint32_t>&) override { return false; }

    FakeWindowSystem& system;
    WindowListener* listener = nullptr;
    FakeSurface surface;
    ScreenRect content;
    std::u16string title;
    bool shown = false;
    int showCalls = 0;
    bool resizable = true;
    bool acceptsDrops = false;
    bool minimised = false;
    bool fullScreen = false;
    bool pointerOver = false;
    bool refusesResize = false;
};

// Screens set by the test; windows are made unless `canMake` is false.
// Installs itself for its lifetime and then puts back the backend it replaced.
class FakeWindowSystem final : public WindowSystem {
public:
    FakeWindowSystem() : previous_(SetWindowSystem(this)) {}
    ~FakeWindowSystem() override { SetWindowSystem(previous_); }
    FakeWindowSystem(const FakeWindowSystem&) = delete;
    FakeWindowSystem& operator=(const FakeWindowSystem&) = delete;

    std::unique_ptr<Window> MakeWindow(int32_t width, int32_t height) override {
        ++makeCalls;
        if (!canMake) return nullptr;
        return std::make_unique<FakeWindow>(*this, width, height);
    }
    ScreenRect GetPrimaryScreen() override { return screens.empty() ? ScreenRect{} : screens.front(); }

    // The screens, the primary first.
    std::vector<ScreenRect> screens{ScreenRect{0, 0, 1280, 1024}};
    bool canMake = true;
    int makeCalls = 0;
    // The windows alive, oldest first.
    std::vector<FakeWindow*> windows;

private:
    WindowSystem* previous_;
};

inline FakeWindow::FakeWindow(FakeWindowSystem& s, int32_t width, int32_t height)
    : system(s), content{0, 0, width, height} {
    system.windows.push_back(this);
}

inline FakeWindow::~FakeWindow() {
    auto& list = system.windows;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The screen with the greatest area under the content, else the primary.
inline ScreenRect FakeWindow::GetScreen() {
    const ScreenRect* best = nullptr;
    int64_t bestArea = 0;
    for (const ScreenRect& s : system.screens) {
        const int64_t w = std::min(s.right, content.right) - std::max(s.left, content.left);
        const int64_t h = std::min(s.bottom, content.bottom) - std::max(s.top, content.top);
        if (w > 0 && h > 0 && w * h > bestArea) {
            best = &s;
            bestArea = w * h;
        }
    }
    return best ? *best : system.GetPrimaryScreen();
}

}  // namespace host
