// The renderer's layer transform preview: the stack drawn flat with the target layers
// seen through a rotation, scale, offset and mirrors before the move is applied.

#include <algorithm>
#include <cmath>

#include "app/paint/layer/BlendSpan.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/render/CKV3Renderer.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/pixel/FixedPoint.h"
#include "framework/imaging/pixel/GammaRows.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

// Colours of one map row read left to right from a start column; columns and rows
// outside the map are transparent.
class PreviewRowReader {
public:
    PreviewRowReader(CPaintCellMap* map, int32_t row, int32_t firstColumn) : nav_(map), column_(firstColumn) {
        width_ = map->Width();
        inside_ = row >= 0 && row < map->Height() && width_ > 0;
        if (inside_ && column_ < width_) nav_.MoveTo(std::max(column_, 0), row);
    }
    CPixel Next() {
        const int32_t c = column_++;
        if (!inside_ || c < 0 || c >= width_) return 0;
        const CPaintCell* cell = nav_.Next(1);
        return cell ? cell->colour : 0;
    }

private:
    CPaintCellNav nav_;
    int32_t column_;
    int32_t width_ = 0;
    bool inside_ = false;
};

// The index of the group end marker whose start marker is at `start`, or -1.
int32_t GroupEndOf(zCArray<CLayerBase*>& layers, int32_t start) {
    for (int32_t i = start - 1; i >= 0; --i) {
        CLayerBase* layer = layers.GetAt(i);
        if (layer && layer->GetKind() == kLayerKindGroupEnd && layer->GetGroupStart() == start) return i;
    }
    return -1;
}

// The width of a row the group markers may make current: the preview row or a group
// start's row buffer.
int32_t PreviewRowWidth(zCArray<CLayerBase*>& layers, const CPixel* row, const CPixel* previewRow,
                        int32_t previewWidth) {
    if (!row) return 0;
    if (row == previewRow) return previewWidth;
    for (int32_t i = 0; i < layers.size; ++i) {
        const CLayerBase* layer = layers.data[i];
        if (layer && IsGroupStart(layer) && layer->GetRowBuffer() == row) return layer->GetWidth();
    }
    return 0;
}

}  // namespace

void CKV3Renderer::ResetTransform() {
    transformRotation = 0.0f;
    transformScale = 1.0f;
    transformOffset = zCFPoint(0.0f, 0.0f);
    transformMirrorH = 0;
    transformMirrorV = 0;
    transformTarget = -2;
    transformTargetFlag = 0;
}

void CKV3Renderer::SetTransform(const CLayerTransform& transform) {
    transformRotation = transform.rotation;
    transformScale = transform.scale;
    transformOffset = transform.offset;
    transformMirrorH = transform.mirrorH;
    transformMirrorV = transform.mirrorV;
}

CLayerTransform CKV3Renderer::GetTransform() const {
    CLayerTransform t;
    t.rotation = transformRotation;
    t.scale = transformScale;
    t.offset = transformOffset;
    t.mirrorH = transformMirrorH;
    t.mirrorV = transformMirrorV;
    return t;
}

zResult CKV3Renderer::RenderLayers(CImage* display, CCanvas* canvas, zCRect& rect, int32_t layerIndex,
                                   int32_t targetFlag) {
    transformTarget = layerIndex;
    transformTargetFlag = targetFlag;
    if (!canvas) return kBadParameter;
    CImNav dnav(display, nullptr);
    const int32_t Wd = dnav.width;
    const int32_t Hd = dnav.height;
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, Wd);
    rect.bottom = std::min(rect.bottom, Hd);
    if (rect.IsEmpty()) return kSuccess;
    if (!dnav.valid || !dnav.first) return kOutOfMemory;

    zCArray<CLayerBase*>& layers = canvas->layerManager.layers;
    const int32_t n = layers.size;
    const int32_t W = canvas->width;
    const int32_t H = canvas->height;

    // The composited row is as wide as the display and every layer, so the group
    // markers' whole-row steps stay inside it; only rect's columns reach the display.
    int32_t rowWidth = Wd;
    for (int32_t i = 0; i < n; ++i)
        if (const CLayerBase* layer = layers.GetAt(i)) rowWidth = std::max(rowWidth, layer->GetWidth());
    if (!previewRow_.Resize(static_cast<uint32_t>(rowWidth), 1)) return kOutOfMemory;
    CPixel* const previewRow = previewRow_.data;

    const float theta = 6.2831855f * transformRotation;
    const float sn = std::sin(theta) / transformScale;
    const float cs = std::cos(theta) / transformScale;
    const zCFPoint cD(static_cast<float>(Wd) * 0.5f, static_cast<float>(Hd) * 0.5f);
    const zCFPoint o(transformMirrorH ? -transformOffset.x : transformOffset.x,
                     transformMirrorV ? -transformOffset.y : transformOffset.y);
    const float Mh = transformMirrorH ? -1.0f : 1.0f;
    const float Mv = transformMirrorV ? -1.0f : 1.0f;
    const bool identity = transformRotation == 0.0f && transformScale == 1.0f && !transformMirrorH && !transformMirrorV;

    zCFPoint cL = cD;
    CLayerBase* pivotLayer = nullptr;
    if (layerIndex >= 0 && targetFlag && n > 0) pivotLayer = layers.GetAt(std::min(layerIndex, n - 1));
    if (pivotLayer)
        cL = zCFPoint(static_cast<float>(pivotLayer->GetWidth()) * 0.5f,
                      static_cast<float>(pivotLayer->GetHeight()) * 0.5f);

    // Translation only, 24.8 fixed point. An offset beyond 2^30 cells shows nothing as
    // any beyond the map does; held there, the columns and rows stay in 32 bits.
    static constexpr int64_t kFarthest = int64_t{1} << 38;
    const auto moved = [](float offset) {
        return std::clamp(fixed_point::RoundHalfAway64(256.0f * offset), -kFarthest, kFarthest);
    };
    int64_t sx = int64_t{256} * rect.left - moved(o.x);
    int64_t sy = int64_t{256} * rect.top - moved(o.y);
    if (pivotLayer) {
        sx += int64_t{128} * (pivotLayer->GetWidth() - Wd);
        sy += int64_t{128} * (pivotLayer->GetHeight() - Hd);
    }
    const auto ix = static_cast<int32_t>(sx >> 8);
    const auto iy = static_cast<int32_t>(sy >> 8);
    const uint32_t fx = static_cast<uint32_t>(sx & 255);
    const uint32_t fy = static_cast<uint32_t>(sy & 255);

    // General mapping: the offset seen through the rotation and the mirrors.
    const bool sameMirrors = (transformMirrorH != 0) == (transformMirrorV != 0);
    const float Ou = sameMirrors ? cs * o.x - sn * o.y : cs * o.x + sn * o.y;
    const float Ov = sameMirrors ? sn * o.x + cs * o.y : cs * o.y - sn * o.x;
    // A layer scaled to nothing shows no paint.
    const bool mappable = std::isfinite(sn) && std::isfinite(cs) && std::fabs(cs) < 16384.0f &&
                          std::fabs(sn) < 16384.0f;
    const int64_t du = mappable ? RoundHalfAway(Mh * 65536.0f * cs) : 0;
    const int64_t dv = mappable ? RoundHalfAway(Mv * 65536.0f * sn) : 0;

    // The transform runs from the target's first layer in render order to the target.
    int32_t transformFirst = layerIndex;
    if (layerIndex >= 0 && layerIndex < n && layers.GetAt(layerIndex) &&
        IsGroupStart(layers.GetAt(layerIndex))) {
        const int32_t end = GroupEndOf(layers, layerIndex);
        if (end >= 0) transformFirst = end;
    }
    auto transformed = [&](int32_t i) {
        return layerIndex == -1 || (layerIndex >= 0 && i >= transformFirst && i <= layerIndex);
    };

    const CGammaTables& tables = PaintGammaTables();
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        std::fill(previewRow, previewRow + rowWidth, CPixel{0});
        CPixel* current = previewRow;
        int32_t currentWidth = rowWidth;
        float multiplier = 1.0f;
        uint32_t seedBase = 0;
        for (int32_t i = 0; i < n; ++i, seedBase += kDissolveLayerStep) {
            CLayerBase* layer = layers.GetAt(i);
            if (!layer) continue;
            if (!layer->GetEffectiveVisibility() || layer->GetEffectiveOpacity() == 0.0f) {
                // The row is still empty: the checkerboard shows through all of it.
                if (i == 0) PutCheckerboard(current, y, rect.left, rect.right - 1, W, H);
                continue;
            }
            const uint32_t seedRow = static_cast<uint32_t>(layer->GetWidth()) * static_cast<uint32_t>(y) + seedBase;
            auto* paint = layer->GetKind() == kLayerKindPaint ? dynamic_cast<CLayer*>(layer) : nullptr;
            if (!paint) {
                layer->CompositeGroupRow(layers, i, y, current, multiplier);
                currentWidth = PreviewRowWidth(layers, current, previewRow, rowWidth);
                continue;
            }
            if (!transformed(i)) {
                paint->CompositeRow(i, y, current, multiplier, currentWidth);
                continue;
            }
            if (!current) continue;
            const SpanBlend how{LayerAlphaScale(paint->GetOpacity(), multiplier),
                                SelectLayerBlend(paint->GetBlendMode(), kOverBaseFull), false};
            const CPixel paper = PaperPixel(paint->GetPaperColour(), RoundHalfAway(paint->GetPaperAmount() * 255.0f));
            const int32_t last = std::min(rect.right, currentWidth) - 1;
            CPaintCellMap* map = paint->GetCells();

            // The row's columns a batch at a time: sample() gives the colour of the next
            // column, laid over the paper and then into the row.
            auto lay = [&](auto sample) {
                CPixel colours[kSpanBatch];
                CPixel over[kSpanBatch];
                for (int32_t x = rect.left; x <= last;) {
                    const int32_t count = std::min(kSpanBatch, last - x + 1);
                    for (int32_t i = 0; i < count; ++i) colours[i] = sample();
                    std::fill(over, over + count, paper);
                    GammaBlendPixelOverRow(over, colours, count, tables);
                    BlendSpan(current + x, over, count, seedRow + static_cast<uint32_t>(x), how);
                    x += count;
                }
            };
            if (identity) {
                const int32_t k = y - rect.top;
                PreviewRowReader upper(map, iy + k, ix);
                PreviewRowReader lower(map, iy + k + 1, ix);
                CPixel tl = upper.Next();
                CPixel bl = lower.Next();
                lay([&] {
                    const CPixel tr = upper.Next();
                    const CPixel br = lower.Next();
                    const CPixel c = BilinearBlendPixelsAlpha(tl, tr, bl, br, fx, fy);
                    tl = tr;
                    bl = br;
                    return c;
                });
            } else {
                CPaintCellNav nav(map);
                const float dx = static_cast<float>(rect.left) - cD.x;
                const float dy = static_cast<float>(y) - cD.y;
                const float u0 = cL.x + Mh * (cs * dx - sn * dy) - Ou;
                const float v0 = cL.y + Mv * (sn * dx + cs * dy) - Ov;
                // Positions far beyond any map saturate, a row's steps still far from
                // 64 bits; one that is not a number shows nothing.
                const bool rowMappable = mappable && std::isfinite(u0) && std::isfinite(v0);
                int64_t u = rowMappable ? fixed_point::Fixed16(u0) : 0;
                int64_t v = rowMappable ? fixed_point::Fixed16(v0) : 0;
                lay([&] {
                    CPixel c = 0;
                    // Beyond a cell outside the map everything is transparent.
                    if (rowMappable && u > -0x20000 && v > -0x20000 && u < (int64_t{nav.width} << 16) &&
                        v < (int64_t{nav.height} << 16))
                        nav.SampleColour(c, static_cast<int32_t>(u), static_cast<int32_t>(v));
                    u += du;
                    v += dv;
                    return c;
                });
            }
        }
        PutCheckerboard(previewRow, y, rect.left, rect.right - 1, W, H);
        std::copy(previewRow + rect.left, previewRow + rect.right, dnav.Row(y) + rect.left);
    }
    return kSuccess;
}
