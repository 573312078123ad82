#pragma once
// The effect factory: builds the effect a data-block chunk names, reads the chunk's
// items and puts the effect into its owner's lists. Each tag has a maker: how to
// allocate its effect and how to give it the items read for it. The six effect classes'
// makers are there from the start; tests may put others in their place.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/imaging/pixel/CPixel.h"

class CWidget;
class CWidgetEffectBase;
class zCMemFile;

struct CWidgetEffectPoint {
    CPixel colour = 0;
    float location = 0.0f;
};

// The items of one effect chunk, as read; an effect takes the ones its tag carries.
struct CWidgetEffectItems {
    int32_t layer = 0;
    int32_t overlay = 0;
    // Shadow, glow and cut-out.
    uint32_t colour = 0;
    float radius = 0.0f;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t clipToWidget = -1;  // shadow and glow; -1 when the tag has none
    // Gradient.
    float angle = 0.0f;
    int32_t blend = 0;
    int32_t type = 0;
    float centreX = 0.0f;
    float centreY = 0.0f;
    zCArray<CWidgetEffectPoint> points;
    // Border: side colours in the order top, left, right, bottom; the active sides as
    // the side mask (top 1, bottom 2, left 4, right 8) and the style's dash pattern.
    uint32_t sideColours[4] = {};
    int32_t activeSides = 0;
    uint32_t dashPattern = 0xFFFFFFFFu;
    float width = 0.0f;
    // 1 once the items were read from a stream.
    int32_t fromStream = 0;
};

struct CWidgetEffectMaker {
    // A new effect with its defaults, or null when memory runs out.
    CWidgetEffectBase* (*create)() = nullptr;
    // Gives the effect the items read for it (colours, radius, offsets, points...);
    // the opacity is set by the factory. Called only when a stream was read.
    void (*take)(CWidgetEffectBase* effect, const CWidgetEffectItems& items) = nullptr;
};

// Installs the maker of one of the six effect tags ('shad', 'glow', 'ctot', 'grdf',
// 'brde', 'txtr') and hands back the one replaced; kBadParameter for any other tag.
[[nodiscard]] zResult SetWidgetEffectMaker(uint32_t tag, const CWidgetEffectMaker& maker,
                                           CWidgetEffectMaker* replaced = nullptr);

// The border dash pattern of an edge style (0..4; any other value is solid).
uint32_t BorderDashPattern(int32_t style);

// The effect of the tag with the items read from the stream (when given) and put into
// the owner's lists (when given); null, after a report, when the tag is unknown or its
// class not installed, memory runs out, an item cannot be read, the layer item is not
// a place 0..3, or the owner refuses it. Nothing of a refused effect stays behind.
CWidgetEffectBase* CreateWidgetEffect(uint32_t tag, CWidget* owner, zCMemFile* stream);
