#pragma once
// What the tools need of the application above them: the current colour and sheen the
// backbone keeps, the pen and key state of the platform shell, the idle pass given in
// the middle of long strokes, and the tool outline the cursor manager draws. The
// application installs its host; with none installed the answers are 0 and the calls
// do nothing.

#include <cstdint>

#include "framework/core/base/zCServiceSlot.h"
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
    // Non-zero while the key is down (129 shift, 130 control, 131 and 132 option,
    // 133 command, 134 caps lock, 143 space).
    virtual int32_t IsKeyDown(int32_t code) = 0;
    // Non-zero while the pointer's button is down.
    virtual int32_t IsLeftButtonDown() = 0;
    // One pass of the application's idle work.
    virtual void IdlePass() = 0;
    // Moves the tool's outline to the sample; `forced` redraws it even where nothing moved.
    virtual void UpdateToolOutline(CToolBase* tool, const CStrokeSample& sample, int32_t forced) = 0;
};

// The host in use, or null.
extern zCServiceSlot<CToolHost> gToolHost;
inline CToolHost* GetToolHost() { return gToolHost.Get(); }
