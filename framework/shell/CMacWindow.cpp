/*
 * Creates the platform window, works out where it goes and keeps the recorded size in step with
 * it. Both forms of MakeWindow build it through MakePlatformWindow; one then sizes and centres it
 * with SetContentSize, the other places it by flags with SetPlacement, which takes its rectangle
 * from ComputePlacement. A new size is recorded in width_, height_ and the base class only after
 * the platform has accepted it. The object can exist without a platform window, so methods test
 * window_ before using it.
 */
#include "framework/shell/CMacWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/core/base/zError.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/WindowDrops.h"
#include "framework/widgets/backdrop/CBackdrop.h"

namespace {

// Half away from zero, as every computed position and size is rounded.
int32_t RoundAway(float value) { return static_cast<int32_t>(std::lround(value)); }

}  // namespace

CMacWindow::~CMacWindow() {
    // window_ is destroyed only after this body, so the listener is detached first; otherwise the
    // platform window could call back into an object already being torn down.
    if (window_) window_->SetListener(nullptr);
}

void CMacWindow::OnDrop(const std::vector<std::string>& paths) {
    if (AreWindowDropsEnabled()) HandleDroppedFiles(GetShellApp(), paths);
}

zCRect CMacWindow::GetScreenRect() {
    const host::ScreenRect s = window_ ? window_->GetScreen() : host::GetWindowSystem().GetPrimaryScreen();
    // Ordering the edges keeps width and height from being negative, which the size arithmetic
    // below relies on.
    return zCRect(std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right),
                  std::max(s.top, s.bottom));
}

bool CMacWindow::MakePlatformWindow(int32_t width, int32_t height, bool resizable, const zCString& title) {
    window_ = host::GetWindowSystem().MakeWindow(width, height);
    if (!window_) {
        ReportError(kCreateObjectError, "CMacWindow MakeWindow failed.");
        return false;
    }
    window_->SetListener(this);
    window_->SetResizable(resizable);
    window_->AcceptDrops(AreWindowDropsEnabled());
    SetTitle(title);
    // A root set before this call is kept; the default backdrop only fills an empty place.
    if (!rootWidget_) SetRootWidget(new CBackdrop(), 0);
    return true;
}

// A failure leaves this object alive, without a platform window: its caller detaches
// the root it handed over and closes the window itself.
bool CMacWindow::MakeWindow(int32_t width, int32_t height, const zCString& title) {
    if (CAppMac* app = GetShellApp()) app->HeartbeatOff();
    const zCRect screen = GetScreenRect();
    width = std::min(width, screen.right - screen.left);
    height = std::min(height, screen.bottom - screen.top);
    if (!MakePlatformWindow(width, height, true, title)) return false;
    if (SetContentSize(width, height, 1) != kSuccess) {
        window_.reset();
        return false;
    }
    return true;
}

bool CMacWindow::MakeWindow(uint32_t flags, const zCFPoint& size, const zCFPoint& position, const zCString& title) {
    if (CAppMac* app = GetShellApp()) app->HeartbeatOff();
    int32_t hideUI = 0;
    // This first pass supplies a size to create the window with, cut to the screen. The position
    // is applied by SetPlacement below, which computes the rectangle again.
    const zCRect placed = ComputePlacement(flags, size, position, &hideUI);
    const zCRect screen = GetScreenRect();
    const int32_t width = std::min(placed.right - placed.left, screen.right - screen.left);
    const int32_t height = std::min(placed.bottom - placed.top, screen.bottom - screen.top);
    if (!MakePlatformWindow(width, height, (flags & kWindowPlaceResizable) != 0, title)) return false;
    // The full-screen state belongs to the platform window, so it follows its making.
    SetSystemUIHidden(hideUI);
    (void)SetPlacement(flags, size, position);  // a window that cannot be placed keeps its frame
    return true;
}

zResult CMacWindow::SetContentSize(int32_t width, int32_t height, int32_t) {
    if (width < 1 || height < 1) return kBadParameter;
    const zCRect screen = GetScreenRect();
    const int32_t screenWidth = screen.right - screen.left;
    const int32_t screenHeight = screen.bottom - screen.top;
    width = std::min(width, screenWidth);
    height = std::min(height, screenHeight);
    // A size that reaches the screen in both directions, after the cut above, also puts the
    // application into presentation mode. Reaching it in one direction only is an ordinary window.
    if (width == screenWidth && height == screenHeight) {
        if (CAppMac* app = GetShellApp()) {
            app->SetPresentationMode(1);
            app->EnterPresentationMode();
        }
        if (window_) {
            if (!window_->Resize(width, height)) return kOutOfMemory;
            window_->MoveTo(0, 0);
        }
    } else if (window_) {
        if (!window_->Resize(width, height)) return kOutOfMemory;
        // Centres the window: 800 by 600 on a 1920 by 1080 screen goes to (560, 240).
        window_->MoveTo((screenWidth - width) / 2, (screenHeight - height) / 2);
    }
    // Not reached when Resize fails, so the recorded size remains that of the last success.
    width_ = width;
    height_ = height;
    CWindowBase::SetSize(width, height);
    return kSuccess;
}

zResult CMacWindow::SetContentSizeFraction(float fx, float fy, int32_t redraw) {
    const zCRect screen = GetScreenRect();
    // The casts drop the fraction: half of 1365 gives 682. A result below 1 is refused by
    // SetContentSize with kBadParameter.
    return SetContentSize(static_cast<int32_t>(float(screen.right - screen.left) * fx),
                          static_cast<int32_t>(float(screen.bottom - screen.top) * fy), redraw);
}

zResult CMacWindow::Show(int32_t show) {
    if (!window_) return kSuccess;
    if (!show) {
        window_->Show(false);
        return kSuccess;
    }
    window_->Show(true);
    // repainting is best effort: a missed mark is redrawn with the next change
    if (auto* backdrop = dynamic_cast<CBackdrop*>(rootWidget_)) (void)backdrop->Present();
    return kSuccess;
}

// Deletes the object, so it must have been made with new and the caller must not touch it
// afterwards. The listener is detached before the platform window goes, so its teardown sends no
// events here.
zResult CMacWindow::Close() {
    if (CAppMac* app = GetShellApp()) app->ShowSystemCursor();
    if (window_) window_->SetListener(nullptr);
    window_.reset();
    delete this;
    return kSuccess;
}

int32_t CMacWindow::SetTitle(const zCString& title) {
    if (!window_) return 1;
    // Answers 0 when the title was set and 1 when it was not, including when there is no platform
    // window.
    return window_->SetTitle(std::u16string(title.Data() ? title.Data() : u"", size_t(title.Length()))) ? 0 : 1;
}

zCString CMacWindow::GetTitle() {
    zCString title;
    if (!window_) return title;
    const std::u16string text = window_->GetTitle();
    (void)title.Assign(text.c_str());  // only out of memory fails: the text is then left short
    return title;
}

zResult CMacWindow::MoveTo(int32_t x, int32_t y) {
    if (window_) window_->MoveTo(x, y);
    return kSuccess;
}

zResult CMacWindow::MoveToFraction(float fx, float fy, int32_t) {
    const zCRect screen = GetScreenRect();
    // Rounded, unlike SetContentSizeFraction: half of 1365 is 682.5 and gives 683.
    return MoveTo(RoundAway(float(screen.right - screen.left) * fx), RoundAway(float(screen.bottom - screen.top) * fy));
}

zCPoint CMacWindow::GetPosition() {
    const zCRect bounds = GetBounds();
    return zCPoint(bounds.left, bounds.top);
}

zCRect CMacWindow::GetBounds() {
    if (!window_) return zCRect();
    const host::ScreenRect r = window_->GetContentRect();
    return zCRect(r.left, r.top, r.right, r.bottom);
}

zResult CMacWindow::Centre(int32_t) {
    const zCRect screen = GetScreenRect();
    return MoveTo((screen.right - screen.left) / 2 - width_ / 2, (screen.bottom - screen.top) / 2 - height_ / 2);
}

// SetContentSize centres the window, so the move has to come after it. The answer is
// kNotImplemented even when both steps work.
zResult CMacWindow::SetFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t) {
    // Best effort, as the answer says: the frame is not set as one operation here.
    (void)SetContentSize(width, height, 1);
    (void)MoveTo(x, y);
    return kNotImplemented;
}

// Turns flags, size and position into a screen rectangle without moving the window. It does store
// fullScreenLayout_, so calling it changes state. hideUI may be null.
zCRect CMacWindow::ComputePlacement(uint32_t flags, const zCFPoint& size, const zCFPoint& position, int32_t* hideUI) {
    zCRect r(0, 0, 0, 0);
    fullScreenLayout_ = int32_t(flags & kWindowPlaceFullScreen);
    const int32_t menuBar = kMenuBarHeight;
    const zCRect screen = GetScreenRect();
    const int32_t screenWidth = screen.right - screen.left;
    const int32_t screenHeight = screen.bottom - screen.top;

    if (fullScreenLayout_) {
        r.right = screenWidth;
        r.bottom = screenHeight;
    } else if (size.x <= -1.0f || size.y <= -1.0f) {
        // A size of -1 or less in either direction keeps both recorded dimensions.
        r.right = width_;
        r.bottom = height_;
    } else if (flags & kWindowPlaceSizeFraction) {
        // Fractions are held to 0 through 1: on a 1920 wide screen 0.5 gives 960, and 1.5 gives
        // 1920.
        r.right = RoundAway(float(screenWidth) * std::clamp(size.x, 0.0f, 1.0f));
        r.bottom = RoundAway(float(screenHeight) * std::clamp(size.y, 0.0f, 1.0f));
    } else {
        r.right = RoundAway(size.x);
        r.bottom = RoundAway(size.y);
    }

    // A requested size that covers the screen becomes a full-screen layout even without the flag.
    // The flag's own rectangle, which starts at 0, also passes this test and so takes on the
    // screen's real origin.
    if (r.right - r.left >= screenWidth && r.bottom - r.top >= screenHeight - menuBar) {
        r = screen;
        fullScreenLayout_ = 1;
    }

    int32_t hide = 0;
    if (fullScreenLayout_) {
        if (!hideSystemUI_) r.top += menuBar;
        // System UI is hidden only when the layout is full screen and hideSystemUI_ asks for it;
        // an ordinary window always gets 0.
        hide = hideSystemUI_;
    } else {
        const int32_t width = r.right - r.left;
        const int32_t height = r.bottom - r.top;
        // Where the root's content is on the screen now, for a position kept as it is.
        zCPoint origin(0, 0);
        if (rootWidget_) rootWidget_->PointToGlobal(origin);

        // Centring wins over a given position, and exactly -1 keeps the root's present place.
        // Other negative values, or -1 without a root, leave the offset at 0.
        int32_t dx = 0;
        if (flags & kWindowPlaceCentreX) {
            dx = screen.left + screenWidth / 2 - width / 2;
        } else if (position.x == -1.0f && rootWidget_) {
            dx = origin.x;
        } else if (position.x >= 0.0f) {
            // Fractions are of the screen's whole width, not of the space left beside the window:
            // 0.25 on a 1920 wide screen puts the left edge 480 from the screen's left.
            dx = screen.left + RoundAway(flags & kWindowPlacePosFraction ? float(screenWidth) * position.x : position.x);
        }
        // Vertically, the part of the screen below the menu bar.
        const int32_t top = screen.top + menuBar;
        const int32_t height2 = screenHeight - menuBar;
        int32_t dy = 0;
        if (flags & kWindowPlaceCentreY) {
            dy = top + height2 / 2 - height / 2;
        } else if (position.y == -1.0f && rootWidget_) {
            dy = origin.y;
        } else if (position.y >= 0.0f) {
            dy = top + RoundAway(flags & kWindowPlacePosFraction ? float(height2) * position.y : position.y);
        }
        // The rectangle still starts at 0, 0 here, so adding the offset moves it without changing
        // its size.
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    if (hideUI) *hideUI = hide;
    return r;
}

zResult CMacWindow::SetPlacement(uint32_t flags, const zCFPoint& size, const zCFPoint& position) {
    int32_t hideUI = 0;
    const zCRect r = ComputePlacement(flags, size, position, &hideUI);
    // Set before the resize, so if Resize then fails the full-screen state and fullScreenLayout_
    // have already changed while the recorded size has not.
    SetFullScreen(hideUI);
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    if (window_) {
        if (!window_->Resize(width, height)) return kOutOfMemory;
        window_->MoveTo(r.left, r.top);
    }
    width_ = width;
    height_ = height;
    CWindowBase::SetSize(width, height);
    return kSuccess;
}

void CMacWindow::SetSystemUIHidden(int32_t hidden) {
    if (window_) window_->SetFullScreen(hidden != 0);
}

int32_t CMacWindow::IsMouseOver() { return window_ && window_->IsPointerOver() ? 1 : 0; }

host::Surface* CMacWindow::GetSurface() { return window_ ? &window_->GetSurface() : nullptr; }

// Closing a window quits the application.
void CMacWindow::OnCloseRequest() {
    if (CAppMac* app = GetShellApp()) {
        app->OnQuit();
        app->Quit();
    }
}

// The platform has already changed the size, so it is only passed to the base class; no Resize is
// sent from here.
void CMacWindow::OnResized(int32_t width, int32_t height) { CWindowBase::SetSize(width, height); }

void CMacWindow::OnExposed() {
    // repainting is best effort: a missed mark is redrawn with the next change
    if (rootWidget_) (void)rootWidget_->InvalidateBounds(1);
}
