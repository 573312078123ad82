#pragma once
// CWindowBase: the platform-neutral part of a window, the frame that carries one widget
// tree. It keeps the root widget (in practice a backdrop), the content size last set,
// and the full-screen state. Every window is in the process-wide window list while it
// lives; the newest window made by the application is the current window.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/text/zCString.h"

class CWidget;

namespace host {
class Surface;
}

// Placement flags of MakeWindow, SetPlacement and ComputePlacement.
enum : uint32_t {
    kWindowPlaceFullScreen = 0x01,    // the content fills the screen
    kWindowPlaceCentreX = 0x02,       // centred horizontally
    kWindowPlaceCentreY = 0x04,       // centred vertically
    kWindowPlacePosFraction = 0x08,   // the position pair holds fractions of the screen
    kWindowPlaceSizeFraction = 0x10,  // the size pair holds fractions of the screen
    kWindowPlaceResizable = 0x20,     // the user may resize the window
};

class CWindowBase : public zCBaseObject {
public:
    // Enters the window list.
    CWindowBase();
    // Leaves the window list and releases the root widget; the platform window is
    // disposed of by Close.
    virtual ~CWindowBase();
    CWindowBase(const CWindowBase&) = delete;
    CWindowBase& operator=(const CWindowBase&) = delete;

    // ---- the platform window (CMacWindow) ----
    // Makes the platform window of this content size; false on failure (reported).
    virtual bool MakeWindow(int32_t width, int32_t height, const zCString& title) = 0;
    // The same placed by flags, size and position pairs (-1.0: keep).
    virtual bool MakeWindow(uint32_t flags, const zCFPoint& size, const zCFPoint& position, const zCString& title) = 0;
    // Sizes the content and centres it; the whole screen enters presentation mode. 6 for
    // a side below 1.
    virtual zResult SetContentSize(int32_t width, int32_t height, int32_t redraw) = 0;
    virtual zResult SetContentSizeFraction(float fx, float fy, int32_t redraw) = 0;
    virtual zResult Show(int32_t show) = 0;
    // Restores the system cursor, disposes of the platform window and deletes this object.
    virtual zResult Close() = 0;
    // 0, or 1 when the window system refuses the title.
    virtual int32_t SetTitle(const zCString& title) = 0;
    // Empty when it cannot be read.
    virtual zCString GetTitle() = 0;
    // The content's top-left to the screen point, without raising the window; 0.
    virtual zResult MoveTo(int32_t x, int32_t y) = 0;
    zResult MoveTo(const zCPoint& p) { return MoveTo(p.x, p.y); }
    virtual zResult MoveToFraction(float fx, float fy, int32_t redraw) = 0;
    zResult MoveToFraction(const zCFPoint& f) { return MoveToFraction(f.x, f.y, 1); }
    // The content area on the screen.
    virtual zCPoint GetPosition() = 0;
    virtual zCRect GetBounds() = 0;
    virtual zResult Centre(int32_t redraw) = 0;
    // SetContentSize (width, height, 1), then MoveTo (x, y); answers 10.
    virtual zResult SetFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t redraw) = 0;
    virtual zResult SetPlacement(uint32_t flags, const zCFPoint& size, const zCFPoint& position) = 0;
    // The content rectangle the flags, size and position give; *hideUI the system UI
    // state it asks for.
    virtual zCRect ComputePlacement(uint32_t flags, const zCFPoint& size, const zCFPoint& position,
                                    int32_t* hideUI) = 0;
    virtual void SetSystemUIHidden(int32_t hidden) = 0;
    // 1 when the pointer is over this window.
    virtual int32_t IsMouseOver() = 0;
    // Where the content is drawn; null before the platform window exists.
    virtual host::Surface* GetSurface() { return nullptr; }

    // ---- platform-neutral ----
    // With an old root and keepSize: the old root is deleted and the new one takes its
    // size. Otherwise only the pointer changes (null with keepSize 0 detaches the root
    // without deleting it). The new root learns its window, a detached one forgets it.
    virtual void SetRootWidget(CWidget* widget, int32_t keepSize);
    CWidget* GetRootWidget() const { return rootWidget_; }
    // Stores the hide flag; a change shows or hides the system UI and, in full-screen
    // layout, places the window again.
    virtual void SetFullScreen(int32_t hide);
    // Rollover tracking (only while the pointer is over the window), then the root's
    // heartbeat; its result, 0 without a root.
    virtual zResult Heartbeat();
    // Resizes the root (and its off-screen image); nothing without a root, for a width
    // of 7 or less, or at the root's size. A failure is reported and quits.
    virtual void SetSize(int32_t width, int32_t height);
    // ---- input: each hands its event to the root widget's dispatcher and answers the
    // dispatcher's result, reported when it is not 0; nothing without a root ----
    // A key the root declines may be one of the window's own: F8 sizes the window to
    // 80 % of the screen, F7 fills the screen, F11 pauses or resumes the heartbeat.
    virtual zResult KeyDown(int32_t key);
    virtual zResult KeyUp(int32_t key);
    virtual zResult Timer(int32_t value);
    virtual zResult LeftDown(const zCPoint& point);
    virtual zResult LeftUp(const zCPoint& point);
    virtual zResult MiddleDown(const zCPoint& point);
    virtual zResult MiddleUp(const zCPoint& point);
    virtual zResult RightDown(const zCPoint& point);
    virtual zResult RightUp(const zCPoint& point);
    virtual zResult MouseMove(const zCPoint& point);
    // delta: (horizontal, vertical).
    virtual zResult Wheel(const zCPoint& delta, const zCPoint& point);

    // Classic update events ask nothing of these windows.
    virtual void UpdateEvent() {}
    // Tells the root it is leaving, deletes it and forgets it; a window that stops
    // having a root stops being current.
    virtual void ReleaseRootWidget();
    // Deletes a window through its virtual destructor; nothing for null.
    virtual void DeleteObject(CWindowBase* object) { delete object; }

    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t IsFullScreenAllowed() const { return fullScreenAllowed_; }
    int32_t IsSystemUIHidden() const { return hideSystemUI_; }
    void SetSystemUIHiddenFlag(int32_t hide) { hideSystemUI_ = hide; }
    int32_t IsFullScreenLayout() const { return fullScreenLayout_; }

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
    CWidget* rootWidget_ = nullptr;
    int32_t fullScreenAllowed_ = 0;
    int32_t hideSystemUI_ = 0;
    int32_t fullScreenLayout_ = 1;
};

// The window list: every window alive, oldest first.
zCArray<CWindowBase*>& GetWindowList();
// Add appends the window (5 when the list cannot grow); remove takes out every entry
// of it, keeping the order of the others, and answers 0.
zResult RegisterWindow(CWindowBase* window, int32_t add);
// Whether the window is still in the window list (it has not been deleted).
bool IsWindowListed(const CWindowBase* window);
// The current-window global (GetCurrentWindow reads it through the shell).
CWindowBase* GetCurrentWindowGlobal();
void SetCurrentWindowGlobal(CWindowBase* window);
