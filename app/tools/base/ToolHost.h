#pragma once
// What the tools need of the application above them: the current colour and sheen the
// backbone keeps, the pen and key state of the platform shell, the idle pass given in
// the middle of long strokes, the tool outline the cursor manager draws, and for the
// canvas's presses the pen input state, the pointer and the cursors of the main
// backdrop. The application installs its host; with none installed the answers are 0
// and the calls do nothing.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"
#include "framework/core/math/zCPoint.h"
#include "framework/imaging/pixel/CPixel.h"

struct CStrokeSample;
class CToolBase;

class CToolHost {
public:
    virtual ~CToolHost() = default;
    // The application's current colour.
    virtual CPixel GetCurrentColour() = 0;
    // The current sheen, 0..1.
    virtual float GetCurrentSheen() = 0;
    // Sets both the current colour and the current sheen.
    virtual void SetCurrentColour(CPixel colour, float sheen) = 0;
    // Non-zero while the key is down (129 shift, 130 control, 131 and 132 option,
    // 133 command, 134 caps lock, 143 space).
    virtual int32_t IsKeyDown(int32_t code) = 0;
    // Non-zero while the pointer's button is down.
    virtual int32_t IsLeftButtonDown() = 0;
    // One pass of the application's idle work.
    virtual void IdlePass() = 0;
    // The same, but with no input pending it first waits for some, at most `timeoutMs`
    // milliseconds; a host without input to wait for makes it a plain IdlePass.
    virtual void IdlePassAfterInput(int32_t /*timeoutMs*/) { IdlePass(); }
    // Moves the tool's outline to the sample; `forced` redraws it even where nothing moved.
    virtual void UpdateToolOutline(CToolBase* tool, const CStrokeSample& sample, int32_t forced) = 0;

    // ---- the pen input state ----
    // Fills x, y (window coordinates, mouse and tablet alike), pressure (curved by the
    // pressure bias), altitude, azimuth and the tablet flag of the pen's current sample;
    // 0 for a tablet sample, 1 for a mouse sample (which clears the eraser-end flag).
    virtual int32_t GetPressureSample(CStrokeSample& sample) = 0;
    // Marks (1) or clears (0) that a press on the canvas is being tracked.
    virtual void SetTrackingPress(int32_t tracking) = 0;
    // Non-zero while the secondary button is down (button 2, or button 1 with control).
    virtual int32_t IsSecondaryButtonDown() = 0;
    // The mouse position in the main window's root coordinates.
    virtual zCPoint GetMousePosition() = 0;
    // Drops the mouse events still pending.
    virtual void FlushMouseEvents() = 0;
    // Lets the cursor follow the pointer once.
    virtual void CursorFollowStep() = 0;
    // The pressure a mouse sample stands for, 0..1.
    virtual void SetMousePressure(float pressure) = 0;
    virtual float GetMousePressure() = 0;
    // The application's pressure preference, in (0, 1).
    virtual float GetPressureBias() = 0;
    // Non-zero while the pen's eraser end is near the tablet.
    virtual int32_t IsEraserEnd() = 0;

    // ---- the application and the main backdrop ----
    // Shows the failure: the text for the code with the string's text (0: none).
    virtual void ReportError(zResult code, uint32_t stringId) = 0;
    // The backdrop's cursor flag: presses show the alternative stock cursor.
    virtual int32_t CursorFlag() = 0;
    virtual void SetStockCursor(int32_t cursor) = 0;
    // The cursor manager shows the cursor for the canvas view afresh.
    virtual void RefreshCursor() = 0;
    // The backdrop's animated overlay: running, and stopping it.
    virtual int32_t IsOverlayRunning() = 0;
    virtual void StopOverlay() = 0;
    // The root widget captures the pointer for the canvas view (1) or releases it (0).
    virtual void CapturePointer(int32_t capture) = 0;
    // Non-zero when the root's rollover widget, or (ViewAt) the widget at a root
    // point, is the canvas view.
    virtual int32_t IsRolloverOnView() = 0;
    virtual int32_t IsViewAt(const zCPoint& rootPoint) = 0;
    // The pixel the main backdrop shows at a root point.
    virtual CPixel ShownPixelAt(const zCPoint& rootPoint) = 0;
    // The backdrop's display mode: 0 off, 1 starting, 2 running.
    virtual int32_t DisplayMode() = 0;
};

// The host in use, or null.
extern zCServiceSlot<CToolHost> gToolHost;
inline CToolHost* GetToolHost() { return gToolHost.Get(); }
