#pragma once
// The paint target of one stroke on the canvas, with the navigators it points to, and
// the choice of what the stroke paints: the current paint layer, its grain and the
// stencil mask.

#include <memory>

#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/stroke/CPaintTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/imaging/image/CImNav8.h"

class CCanvas;
class CImage8;
class CLayer;

// Fixed in memory once made: the target points at the navigators beside it.
class CStrokeTarget {
public:
    CStrokeTarget() = default;
    CStrokeTarget(const CStrokeTarget&) = delete;
    CStrokeTarget& operator=(const CStrokeTarget&) = delete;

    CPaintTarget target;
    std::unique_ptr<CPaintCellNav> cells;
    std::unique_ptr<CPaintCellNav> scratch;  // only while the stencil mask is present
    std::unique_ptr<CImNav8> grain;
    std::unique_ptr<CImNav8> mask;  // opened always, handed on only while present
};

// The layer a stroke paints: the current layer, or when that is no paint layer the
// layer manager's nearest paint layer (which it selects). Null without a current
// layer or a paint layer.
CLayer* StrokeLayer(CCanvas& canvas);

// The grain of the nearest paint layer at or below the index that has one, else the
// canvas's default grain.
CImage8* StrokeGrainImage(CCanvas& canvas, int32_t index);

// The target for a stroke on `layer`: its cells; the scratch layer and the stencil mask
// while the mask is present; the grain at or below the current index; the grain
// strength from the layer's grain depth and the grain step from its grain scale.
// 5 when the grain image or the stencil mask has no pixels.
[[nodiscard]] zResult MakeStrokeTarget(CCanvas& canvas, CLayer& layer, std::unique_ptr<CStrokeTarget>& out);
