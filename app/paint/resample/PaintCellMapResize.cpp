// The whole-map operations built on the resampling: a new canvas size and a layer
// transform. Both build the result in a second map and take over its tiles.

#include <algorithm>
#include <memory>
#include <utility>

#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/resample/PaintCellResample.h"

namespace {

struct MapDeleter {
    void operator()(CPaintCellMap* map) const { delete map; }
};
using MapHolder = std::unique_ptr<CPaintCellMap, MapDeleter>;

}  // namespace

void CPaintCellMap::TakeTilesFrom(CPaintCellMap& other) {
    ClearTiles();
    std::swap(tiles.data, other.tiles.data);
    std::swap(tiles.count, other.tiles.count);
    bounds = other.bounds;
    sized = other.sized;
}

void CPaintCellMap::SwapWith(CPaintCellMap& other) {
    std::swap(tiles.data, other.tiles.data);
    std::swap(tiles.count, other.tiles.count);
    std::swap(bounds, other.bounds);
    std::swap(sized, other.sized);
}

zResult CPaintCellMap::Resize(const ResizeParams& p) {
    if (p.width < 0 || p.height < 0) return kBadParameter;
    if (sized && p.width == Width() && p.height == Height()) return kSuccess;
    MapHolder fresh(new CPaintCellMap);
    if (!fresh) return kOutOfMemory;
    if (zResult result = ResizeInto(*fresh, p, 1)) return result;
    TakeTilesFrom(*fresh);
    return kSuccess;
}

zResult CPaintCellMap::ResizeInto(CPaintCellMap& fresh, const ResizeParams& p, int32_t consumeSource) {
    if (p.width < 0 || p.height < 0) return kBadParameter;
    zResult result = fresh.SetSize(p.width, p.height);
    if (result != kSuccess) return result;

    if (p.scale) {
        // Scaling into no cells leaves an empty map of that size.
        CPaintCellNav to(&fresh);
        CPaintCellNav from(this);
        // This map's tiles go once the scaled ones are in: the shrink may reuse them.
        result = ScalePaintCells(to, from, p.filter == 1, consumeSource);
    } else {
        // The old map's cells land at the offset; what falls outside the new size is lost.
        int64_t targetLeft = p.offsetX;
        int64_t targetTop = p.offsetY;
        int64_t sourceLeft = 0;
        int64_t sourceTop = 0;
        if (targetLeft < 0) {
            sourceLeft = -targetLeft;
            targetLeft = 0;
        }
        if (targetTop < 0) {
            sourceTop = -targetTop;
            targetTop = 0;
        }
        const int64_t targetRight = std::min<int64_t>(int64_t{p.offsetX} + Width(), p.width);
        const int64_t targetBottom = std::min<int64_t>(int64_t{p.offsetY} + Height(), p.height);
        const int64_t w = std::min(targetRight - targetLeft, Width() - sourceLeft);
        const int64_t h = std::min(targetBottom - targetTop, Height() - sourceTop);
        if (w > 0 && h > 0) {
            const zCRect target(static_cast<int32_t>(targetLeft), static_cast<int32_t>(targetTop),
                                static_cast<int32_t>(targetLeft + w), static_cast<int32_t>(targetTop + h));
            const zCRect source(static_cast<int32_t>(sourceLeft), static_cast<int32_t>(sourceTop),
                                static_cast<int32_t>(sourceLeft + w), static_cast<int32_t>(sourceTop + h));
            CPaintCellNav to(&fresh, &target);
            CPaintCellNav from(this, &source);
            result = CopyPaintCells(to, from);
        }
    }
    return result;
}

zResult CPaintCellMap::Transform(const CLayerTransform& transform, int32_t width, int32_t height) {
    MapHolder fresh(new CPaintCellMap);
    if (!fresh) return kOutOfMemory;
    if (zResult result = TransformInto(*fresh, transform, width, height)) return result;
    TakeTilesFrom(*fresh);
    return kSuccess;
}

zResult CPaintCellMap::TransformInto(CPaintCellMap& fresh, const CLayerTransform& transform, int32_t width,
                                     int32_t height) {
    if (zResult result = fresh.SetSize(width, height)) return result;
    CPaintCellNav to(&fresh);
    CPaintCellNav from(this);
    return TransformPaintCells(to, from, transform);
}
