#pragma once
// CBackdrop: the root widget of a window. It owns the window's off-screen image, into
// which the whole tree is rendered, and the dirty region where every invalidation of
// the tree ends; Present renders the dirty rectangles, runs the queued moves of
// scrolled pixels on the window and shows the rectangles. It also keeps the window's
// records of widgets: the focused widget, the capture stack, the rollover widget and
// the software cursor.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/imaging/pixel/CPixel.h"
#include "framework/widgets/widget/CWidget.h"

class CWindowBase;

// Focus announcements, routed through the application.
constexpr uint32_t kCmdWidget0000 = 0xF0000000;  // p1: the widget that gained the focus
constexpr uint32_t kCmdWidget0001 = 0xF0000001;  // p1: the widget that held it before

class CBackdrop : public CWidget {
public:
    // A rectangle of the window (backdrop coordinates) whose pixels move by the offset.
    struct WindowCopy {
        zCRect source;
        zCPoint offset;
    };
    struct CursorEntry {
        CWidget* widget = nullptr;
        zCPoint hotSpot;
    };

    // Takes part in every event kind; no image and presenting disabled until the
    // window has attached it.
    CBackdrop();
    ~CBackdrop() override;

    uint32_t GetClassTag() override;
    // Creates or resizes the off-screen image (the first size also shows the
    // backdrop), forgets the dirty region, then lays the tree out again. 5 when the
    // first image cannot be made.
    zResult SetSize(int32_t width, int32_t height, int32_t redraw) override;
    zResult SetSize(const zCPoint& size, int32_t redraw) override;
    // Adds the rectangle, clipped to the bounds, to the dirty region; with redraw,
    // presents in any case and answers 0.
    zResult InvalidateRect(const zCRect& r, int32_t redraw) override;
    // Renders the dirty region into the off-screen image and shows it on the window's
    // surface; nothing while suspended or not enabled. Always 0; a render failure is
    // reported and the pass dropped.
    zResult Present() override;
    int32_t HitTest(zCPoint* point) override;
    // The backdrop covers all of its area.
    zResult RenderAlphaMask(CImage8* target) override;
    // Records the focused widget and announces a change of holder.
    void SetFocusPath(CWidget* child, CWidget* target, int32_t announce) override;

    // Capture stack: the top (last) widget takes the events alone.
    virtual zResult PushCapture(CWidget* widget);
    virtual zResult PushCaptureModal(CWidget* widget);
    virtual void PopCapture();

    // Renders the dirty region without showing it; the region stays dirty.
    virtual void RenderDirtyArea();
    virtual zResult OnAttachedToWindow() { return kSuccess; }
    virtual void EnablePresent() { presentEnabled = 1; }
    virtual int32_t IsPresentSuspended() { return presentSuspended; }
    virtual void SetPresentSuspended(int32_t flag) { presentSuspended = flag; }
    virtual zResult RenderTreeArea(const zCRect& r);
    virtual int32_t IsPresentEnabled() { return presentEnabled; }
    // Render passes ended.
    virtual uint32_t GetPresentCount() { return presentCount; }
    virtual void SpareHook() {}
    // Queues a move of window pixels for the next Present; 5 when the queue cannot grow.
    virtual zResult QueueWindowCopy(const zCRect& source, const zCPoint& offset);
    virtual void OnWindowClosing() {}

    virtual void SetWidgetRollover(int32_t flag) {
        rolloverSwitch = flag;
        rolloverWidget = nullptr;
    }
    virtual int32_t IsWidgetRollover() { return rolloverSwitch; }
    virtual CWidget* GetRolloverWidget() { return rolloverWidget; }
    virtual CWidget* GetCursorWidget() { return cursorWidget; }

    // The off-screen pixel at the point; 0 outside the backdrop or without pixels.
    void GetPixelAt(CPixel& out, const zCPoint& point);

    CImage* offscreen = nullptr;
    CRegion dirtyRegion;
    CWidget* focusedWidget = nullptr;
    int32_t presentEnabled = 0;
    int32_t presentSuspended = 0;
    CWindowBase* window = nullptr;
    int32_t whsb = 1;
    CWidget* cursorWidget = nullptr;
    zCPoint cursorHotSpot;
    zCArray<CursorEntry> cursorList;
    zCArray<CWidget*> captureStack;
    int32_t rolloverSwitch = 0;
    CWidget* rolloverWidget = nullptr;
    uint32_t presentCount = 0;
    zCArray<WindowCopy> windowCopies;

protected:
    void ForgetSubtree(CWidget* gone) override;

private:
    // Prepare and render every dirty rectangle; the first failure.
    zResult RenderDirtyRects();
};

// Suspends presenting on a backdrop for its lifetime; guards nest.
class CBackdropStateGuard {
public:
    explicit CBackdropStateGuard(CBackdrop* backdrop);
    ~CBackdropStateGuard() { Restore(); }
    CBackdropStateGuard(const CBackdropStateGuard&) = delete;
    CBackdropStateGuard& operator=(const CBackdropStateGuard&) = delete;

    // Puts the saved state back, once, while a current window exists; it does not
    // present.
    void Restore();

private:
    int32_t saved_ = 0;
    CBackdrop* backdrop_ = nullptr;
};
