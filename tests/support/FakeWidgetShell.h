#pragma once
// A stand-in application shell for widget tests. Installs itself for its lifetime,
// records the commands routed through it and hands out one window whose surface is a
// recording fake. Header-only, so that only the widget tests link the toolkit.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "framework/host/fake/FakeSurface.h"
#include "framework/host/input.h"
#include "framework/widgets/shell/WidgetShell.h"

class FakeWidgetShell : public CWidgetShell {
public:
    struct Routed {
        uint32_t id;
        intptr_t p1;
        intptr_t p2;
    };

    CWindowBase* GetCurrentWindow() override { return currentWindow; }
    CWidget* GetWindowRoot(CWindowBase* window) override { return window && window == currentWindow ? root : nullptr; }
    int32_t RouteMessage(uint32_t id, intptr_t p1, intptr_t p2) override {
        routed.push_back(Routed{id, p1, p2});
        return onRoute ? onRoute(id, p1, p2) : routeAnswer;
    }
    int32_t IdlePass() override {
        ++idlePasses;
        if (onIdle) onIdle();
        return 0;
    }
    host::Surface* GetWindowSurface(CWindowBase* window) override {
        return window && window == TheWindow() ? &surface : nullptr;
    }

    zCPoint GetWindowContentOrigin(CWindowBase* window) override {
        return window == TheWindow() ? contentOrigin : zCPoint(0, 0);
    }
    zCPoint GetMouseGlobal() override { return mouse; }
    // Keeps each picture (an empty one for none) and takes them when told to.
    bool SetCursorPicture(const host::CursorPicture* picture) override {
        cursorPictures.push_back(picture ? *picture : host::CursorPicture());
        return takesCursorPictures;
    }
    int32_t IsKeyDown(int32_t code) override { return keysDown.count(code) ? 1 : 0; }

    // Held for as many questions as `leftHeldFor` says, then released.
    int32_t IsLeftButtonHeld() override { return leftHeldFor > 0 ? (--leftHeldFor, 1) : 0; }
    int32_t IsRightButtonHeld() override { return rightHeldFor > 0 ? (--rightHeldFor, 1) : 0; }
    // The button as the painting tools ask for it, held for as many questions as
    // `leftDownFor` says.
    int32_t IsLeftButtonDown() override { return leftDownFor > 0 ? (--leftDownFor, 1) : 0; }
    void SetNumericFieldFocused(int32_t value) override { numericFieldFocused = value; }

    // The one window this shell knows; any distinct address will do unless a real window
    // stands in (UseWindow), for code that calls the window itself.
    CWindowBase* TheWindow() { return window_ ? window_ : reinterpret_cast<CWindowBase*>(&windowTag_); }
    void UseWindow(CWindowBase* window) {
        window_ = window;
        currentWindow = TheWindow();
    }

    CWindowBase* currentWindow = TheWindow();
    CWidget* root = nullptr;
    std::vector<Routed> routed;
    int32_t routeAnswer = 0;
    // When set, each routed command goes on to it (the application's own routing) and
    // its answer is the route's.
    std::function<int32_t(uint32_t, intptr_t, intptr_t)> onRoute;
    int idlePasses = 0;
    // Runs inside every idle pass (a drag test moves the mouse here).
    std::function<void()> onIdle;
    host::FakeSurface surface;
    // Where the window's content starts on the screen, and the mouse (screen).
    zCPoint contentOrigin;
    zCPoint mouse;
    // The keys and modifiers held down.
    std::set<int32_t> keysDown;
    int leftHeldFor = 0;
    int leftDownFor = 0;
    int rightHeldFor = 0;
    int32_t numericFieldFocused = -1;
    // Whether the window system shows the cursor pictures, and each one it was given.
    bool takesCursorPictures = false;
    std::vector<host::CursorPicture> cursorPictures;

private:
    int windowTag_ = 0;
    CWindowBase* window_ = nullptr;
    zCServiceScope<CWidgetShell> installed_{gWidgetShell, this};
};
