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
class CGradient;

// Focus announcements, routed through the application.
constexpr uint32_t kCmdWidget0000 = 0xF0000000;  // p1: the widget that gained the focus
constexpr uint32_t kCmdWidget0001 = 0xF0000001;  // p1: the widget that held it before
// A button press that the captured widget's subtree left alone, sent to that widget:
// p1 the backdrop, p2 the press point (zCPoint*) in the widget's parent coordinates.
constexpr uint32_t kCmdWidget0005 = 0xF0000005;  // left button
constexpr uint32_t kCmdWidget0006 = 0xF0000006;  // middle button
constexpr uint32_t kCmdWidget0007 = 0xF0000007;  // right button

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
    // A new backdrop loaded from its 'bkdp' record, or null (the backdrop deleted) when
    // loading fails.
    static CBackdrop* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CBackdrop* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    uint32_t GetClassTag() override;
    // Creates or resizes the off-screen image (the first size also shows the backdrop),
    // forgets the dirty region, then lays the tree out again. kOutOfMemory when the first
    // image cannot be made.
    [[nodiscard]] zResult SetSize(int32_t width, int32_t height, int32_t redraw) override;
    [[nodiscard]] zResult SetSize(const zCPoint& size, int32_t redraw) override;
    // Adds the rectangle, clipped to the bounds, to the dirty region; with redraw,
    // presents in any case and answers 0.
    zResult InvalidateRect(const zCRect& r, int32_t redraw) override;
    // Renders the dirty region into the off-screen image and shows it on the window's
    // surface; nothing while suspended or not enabled. Always 0; a render failure is
    // reported and the pass dropped.
    zResult Present() override;
    // Draws the whole window afresh as the tree is now, even while its presentation is
    // held: for a moment when the window must show what it holds (an alert is about to
    // stand over it and nothing is drawn while it waits). Nothing before presenting is
    // enabled.
    void PresentWhole();
    int32_t HitTest(zCPoint* point) override;
    // The backdrop covers all of its area.
    [[nodiscard]] zResult RenderAlphaMask(CImage8* target) override;
    // Records the focused widget and announces a change of holder.
    void SetFocusPath(CWidget* child, CWidget* target, int32_t announce) override;

    // Capture stack: the top (last) widget takes the events alone. Pushing clears (or,
    // modal, sets) the widget's modal mark, even when the stack cannot grow
    // (kOutOfMemory). The stack does not notice a widget's deletion: a captured widget
    // pops itself first.
    [[nodiscard]] virtual zResult PushCapture(CWidget* widget);
    [[nodiscard]] virtual zResult PushCaptureModal(CWidget* widget);
    // Removes the top entry, if any; the widget is not told.
    virtual void PopCapture();

    // ---- dispatch: with a captured widget on top of the stack it alone (with its
    // subtree) takes the event; points arrive in window coordinates ----
    // A key the captured subtree leaves unhandled is still taken when the backdrop takes
    // it as doing nothing (TakesKeyAsNothing), so that it never reaches the window's own keys.
    int32_t DispatchKeyDown(zHandledCell* handled, int32_t key) override;
    int32_t DispatchKeyUp(zHandledCell* handled, int32_t key) override;
    // Keys the application takes and does nothing with, whichever widget holds the capture;
    // none here.
    virtual bool TakesKeyAsNothing(int32_t /*key*/) { return false; }
    int32_t DispatchTimer(zHandledCell* handled, int32_t value) override;
    // A modal capture lets the heartbeat reach the whole tree.
    int32_t DispatchHeartbeat() override;
    int32_t DispatchMouseMove(zHandledCell* handled, zCPoint* point) override;
    // A press the captured subtree leaves unhandled becomes kCmdWidget0005 (0006,
    // 0007) to the captured widget.
    int32_t DispatchLeftDown(zHandledCell* handled, zCPoint* point) override;
    int32_t DispatchLeftUp(zHandledCell* handled, zCPoint* point) override;
    int32_t DispatchMiddleDown(zHandledCell* handled, zCPoint* point) override;
    int32_t DispatchMiddleUp(zHandledCell* handled, zCPoint* point) override;
    int32_t DispatchWheel(zHandledCell* handled, zCPoint* delta, zCPoint* point) override;
    int32_t DispatchRightDown(zHandledCell* handled, zCPoint* point) override;
    int32_t DispatchRightUp(zHandledCell* handled, zCPoint* point) override;
    int32_t DispatchCommand(uint32_t id, intptr_t p1, intptr_t p2) override;

    // ---- screen coordinates: the window's content origin on the screen, as the shell
    // reports it ((0, 0) without a shell or a window) ----
    void PointFromGlobal(zCPoint& p) override;
    void PointToGlobal(zCPoint& p) override;
    void RectFromGlobal(zCRect& r) override;
    void RectToGlobal(zCRect& r) override;

    // ---- software cursor: a widget drawn over the tree that follows the mouse. An image
    // widget's picture is handed to the window system instead when the shell takes it,
    // so that the pointer moves with the mouse itself and nothing is drawn ----
    // Marks the widget shared and lists it with its hot spot; the list owns it.
    // kOutOfMemory when the list cannot grow (the mark is set anyway).
    [[nodiscard]] virtual zResult AddCursor(CWidget* widget, const zCPoint& hotSpot);
    // Replaces the current cursor (left visible; deleted unless shared); null goes back
    // to the system cursor.
    virtual void SetCursorWidget(CWidget* widget, const zCPoint& hotSpot);
    // kBadParameter for an index outside the list, or no entry with that id (exact name).
    [[nodiscard]] virtual zResult SelectCursor(int32_t index);
    [[nodiscard]] virtual zResult SelectCursorById(uint32_t id);
    [[nodiscard]] virtual zResult SelectCursorByName(const zCString& name);
    // Puts the cursor's hot spot on the mouse; 0 without a window or a cursor.
    [[nodiscard]] virtual zResult MoveCursorToMouse();
    // The cursor widget, or without one the system cursor.
    virtual void HideCursor();
    virtual void ShowCursor();
    virtual int32_t IsCursorVisible();

    // ---- heartbeat and rollover ----
    [[nodiscard]] virtual zResult RunHeartbeat() { return DispatchHeartbeat(); }
    // Finds the widget under the mouse, from the captured widget when there is one;
    // nothing while the rollover switch is off.
    virtual void TrackRollover();
    virtual CWidget* GetRolloverWidgetGlobal() { return nullptr; }
    // A query subclasses may answer.
    virtual int32_t QueryHook() { return 0; }

    // ---- background (colour, tiled image, gradient) and data block ----
    struct CBWidgetDataHolder : CWidgetDataHolder {
        zCArray<zCString> cursorNames;
        zCArray<zCPoint> cursorHotSpots;
        zCString defaultCursorName;
        zCString imageName;
        int32_t fullScreen = 0;
        zCString gradientName;
    };
    // Paints the background into the area; the opacity plays no part.
    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;
    [[nodiscard]] static zResult ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                            CWidgetDataHolder* holder);
    [[nodiscard]] virtual zResult SetBackgroundColour(const CPixel& colour, int32_t redraw);

    // Renders the dirty region without showing it; the region stays dirty.
    virtual void RenderDirtyArea();
    [[nodiscard]] virtual zResult OnAttachedToWindow() { return kSuccess; }
    virtual void EnablePresent() { presentEnabled = 1; }
    virtual int32_t IsPresentSuspended() { return presentSuspended; }
    virtual void SetPresentSuspended(int32_t flag) { presentSuspended = flag; }
    [[nodiscard]] virtual zResult RenderTreeArea(const zCRect& r);
    virtual int32_t IsPresentEnabled() { return presentEnabled; }
    // Render passes ended.
    virtual uint32_t GetPresentCount() { return presentCount; }
    virtual void SpareHook() {}
    // Queues a move of window pixels for the next Present; kOutOfMemory when the queue
    // cannot grow.
    [[nodiscard]] virtual zResult QueueWindowCopy(const zCRect& source, const zCPoint& offset);
    virtual void OnWindowClosing() {}

    virtual void SetWidgetRollover(int32_t flag) {
        rolloverSwitch = flag;
        rolloverWidget = nullptr;
    }
    virtual int32_t IsWidgetRollover() { return rolloverSwitch; }
    virtual CWidget* GetRolloverWidget() { return rolloverWidget; }
    // A developer's aid: with Command and Shift held, blinks a block over the rollover
    // widget while the left button is down, and with Option held at the release opens
    // the debugging panel for it. 0 when not asked for or a panel is already open, 2
    // once it has acted or refused (with an alert).
    virtual int32_t InspectWidget();
    // Takes the child out of the tree now (as DetachChild) and deletes it at the next
    // heartbeat or with the backdrop: for a widget that closes itself from inside its
    // own handler, which the dispatch that called it may still use on the way out.
    [[nodiscard]] virtual zResult DeleteChildAfterDispatch(CWidget* child, int32_t redraw);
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
    CPixel backgroundColour = 0xFF303050u;
    CImage* backgroundImage = nullptr;
    CGradient* gradient = nullptr;
    int32_t gradientOpacity = 200;
    float gradientAngle = 0.0f;
    int32_t circular = 0;
    float gradientCentreX = 0.5f;
    float gradientCentreY = 0.5f;
    CWidget* cursorWidget = nullptr;
    zCPoint cursorHotSpot;
    zCArray<CursorEntry> cursorList;
    zCArray<CWidget*> captureStack;
    int32_t rolloverSwitch = 0;
    CWidget* rolloverWidget = nullptr;
    uint32_t presentCount = 0;
    // A present was asked for while presentation was suspended: what it would have shown
    // (a window uncovered by a closing dialog, say) reaches the window at the first
    // heartbeat after the suspension ends, unless a present comes first.
    int32_t presentOwed = 0;
    zCArray<WindowCopy> windowCopies;
    // Widgets taken out by DeleteChildAfterDispatch, waiting to be deleted.
    zCArray<CWidget*> pendingDeletes;
    // The cursor widget the window system shows (null: none) and whether it is visible
    // there; 1 in cursorOnWindow when the shell took the last picture.
    const CWidget* windowCursor = nullptr;
    int32_t windowCursorVisible = 0;
    int32_t cursorOnWindow = 0;

protected:
    void ForgetSubtree(CWidget* gone) override;

private:
    void DeletePending();
    // Hands the window system the picture of the visible cursor widget, or none while it
    // is hidden or gone; afterwards the widget is drawn only when the shell refused.
    void SyncCursorPicture();
    // Prepare and render every dirty rectangle; the first failure.
    [[nodiscard]] zResult RenderDirtyRects();
    CWidget* CapturedWidget() { return captureStack.size > 0 ? captureStack.data[captureStack.size - 1] : nullptr; }
    // The point copied into the captured widget's parent coordinates.
    zCPoint ToCapturedParent(CWidget* captured, const zCPoint& point);
    // A pointer event for the captured widget; `command` (0: none) when a press is left
    // unhandled.
    int32_t RouteCaptured(int32_t (CWidget::*dispatch)(zHandledCell*, zCPoint*), zHandledCell* handled,
                          zCPoint* point, uint32_t command);
    zCPoint WindowOrigin();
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
