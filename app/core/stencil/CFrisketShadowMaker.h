#pragma once
// The lifting drop shadow that stencils cast, offered to the panes that float images
// over the canvas (the reference image panes): the stencil library installs its maker
// while the stencil manager lives; without one a pane simply shows no such shadow.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/math/zCPoint.h"

class CWidgetEffectBase;

// How a shadow looks at rest and while its widget is picked up.
struct CFrisketShadowLook {
    float restingSize = 1.5f;
    zCPoint restingOffset{1, 1};
    float raisedSize = 4.0f;
    zCPoint raisedOffset{3, 3};
    int32_t opacity = 148;
};

class CFrisketShadowMaker {
public:
    virtual ~CFrisketShadowMaker() = default;
    // A new shadow effect with the look, owned by the caller (to be given to an image
    // widget as its first under effect); null when it cannot be made.
    virtual CWidgetEffectBase* MakeShadow(const CFrisketShadowLook& look) = 0;
    // Lifts (raised non-zero) or lays down a shadow this maker made; kBadParameter for
    // any other effect.
    [[nodiscard]] virtual zResult SetRaised(CWidgetEffectBase* shadow, int32_t raised, int32_t redraw) = 0;
};

// The maker in use (null: none); set by the stencil library, read by the panes.
void SetFrisketShadowMaker(CFrisketShadowMaker* maker);
CFrisketShadowMaker* GetFrisketShadowMaker();
