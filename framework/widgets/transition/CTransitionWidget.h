#pragma once
// CTransitionWidget: an image widget that animates between two pictures, a start and
// an end picture, each captured from a widget (usually a pane) or left empty. The
// owner sets a phase t from 0 to 1; the transition function renders the frame for it
// into the widget's own image, which is drawn like any image widget's. Panes capture
// themselves as the start picture and run 0 to 1 to disappear, 1 to 0 to appear.
// Made by code only: 'xnwg' is not among the factory's tags.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/widgets/image/CImWidget.h"

class CImage16;
class CTransitionWidget;

// 'xnwg'
constexpr uint32_t kTransitionWidgetClassTag = 0x786E7767;

// Renders the frame of phase t into the widget's image; 0 on success.
using TransitionFunction = zResult (*)(uintptr_t userData, CTransitionWidget* widget, float t);

class CTransitionWidget : public CImWidget {
public:
    CTransitionWidget() = default;
    // Deletes both pictures and the noise map.
    ~CTransitionWidget() override;

    uint32_t GetClassTag() override { return kTransitionWidgetClassTag; }
    // Nothing: the frames are the content, so a resize never paints the colour.
    [[nodiscard]] zResult RenderContent() override { return kSuccess; }

    // Captures the widget, shown and with its effects, into the start (end 0) or end
    // (end 1) picture placed where it lies relative to this widget. A null widget only
    // deletes that picture. kOutOfMemory when the picture cannot be made.
    [[nodiscard]] zResult SetEndImage(CWidget* source, int32_t end);
    // Sizes the image to the widget, renders the frame of t when a picture and a
    // function exist, presents with redraw and stores t. An error leaves the phase.
    [[nodiscard]] zResult SetPhase(float t, int32_t redraw);
    // Marks the changed rectangle of the image dirty together with the previous one.
    void InvalidateFrame(const zCRect& rect);

    CImage* startImage = nullptr;
    CImage* endImage = nullptr;
    TransitionFunction transition = nullptr;
    zCRect lastFrame;
    float phase = -1.0f;
    uintptr_t userData = 0;
    zCPoint startOffset;
    zCPoint endOffset;
    CImage16* noiseMap = nullptr;
    float wipeDirection = 0.25f;  // turns
    float edgeWidth = 0.04f;
};

// Spin, zoom and cross-fade: the pictures move, turn, scale or fade as wholes.
[[nodiscard]] zResult TransitionSpin(uintptr_t userData, CTransitionWidget* widget, float t);
[[nodiscard]] zResult TransitionZoom(uintptr_t userData, CTransitionWidget* widget, float t);
[[nodiscard]] zResult TransitionCrossFade(uintptr_t userData, CTransitionWidget* widget, float t);
// Wipe, melt and burn: the pictures switch pixel by pixel, the last two in the order
// of a noise map the size of the image, kept between frames.
[[nodiscard]] zResult TransitionWipe(uintptr_t userData, CTransitionWidget* widget, float t);
[[nodiscard]] zResult TransitionMelt(uintptr_t userData, CTransitionWidget* widget, float t);
[[nodiscard]] zResult TransitionBurn(uintptr_t userData, CTransitionWidget* widget, float t);

// The generator states every noise map advances, shared by all transition widgets
// (both 0 at start). Tests set them to replay a map.
struct TransitionNoiseState {
    uint32_t z = 0;
    uint32_t w = 0;
};
TransitionNoiseState& GetTransitionNoiseState();
// Advances the states for one map and gives the plane offset (ox, oy) it looks at.
zCPoint NextNoiseOffset();
