// A paint layer's preview for the layer panes: its paint over its paper over a
// checkerboard, scaled down from the canvas, and the thumbnails that show it.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/PixelHelpers.h"

// Both checker colours have alpha FF, so every preview pixel starts opaque and the paper and paint
// are laid on top. The size counts preview pixels, not canvas pixels, so the squares look alike at
// any zoom.
CPixel gPreviewCheckerLight = 0xFFF0F0F0;
CPixel gPreviewCheckerDark = 0xFFE0E0E0;
int32_t gPreviewCheckerSize = 4;

namespace {

// The cast cuts toward zero, so half is added on the side of the sign: 2.5 gives 3 and -2.5 gives
// -3.
int32_t RoundHalfAway(float v) {
    return v > 0 ? static_cast<int32_t>(v + 0.5f) : static_cast<int32_t>(v - 0.5f);
}

// Reads cells by position; positions outside the map are empty.
class CellReader {
public:
    explicit CellReader(CPaintCellMap* map) : nav_(map), width_(map->Width()), height_(map->Height()) {}
    // The cell at (x, y), or null when there is none.
    const CPaintCell* At(int64_t x, int64_t y) {
        // The test runs in 64 bits before the cast, so a far-off position cannot wrap into the
        // map. It is also what hides the cells that edge tiles store beyond the bounds.
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
        return nav_.Seek(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    // A missing cell gives 0, fully transparent, so bilinear reads one step past the right or
    // bottom edge need no special case.
    CPixel Colour(int64_t x, int64_t y) {
        const CPaintCell* c = At(x, y);
        return c ? c->colour : 0;
    }
    // The bilinear colour of the four cells from (x, y), transparent ones lending none.
    CPixel Bilinear(int64_t x, int64_t y, uint32_t fx, uint32_t fy) {
        return BilinearBlendPixelsAlpha(Colour(x, y), Colour(x + 1, y), Colour(x, y + 1), Colour(x + 1, y + 1), fx, fy);
    }

private:
    CPaintCellNav nav_;
    int32_t width_;
    int32_t height_;
};

// The mask's bytes by position; 0 outside it.
struct MaskReader {
    const uint8_t* first = nullptr;
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t At(int64_t x, int64_t y) const {
        if (!first || x < 0 || y < 0 || x >= width || y >= height) return 0;
        return first[y * stride + x];
    }
    // Blends the upper pair, the lower pair, then the two results, with fractions of 0 to 255.
    // From 0 to 255 at fx 128 the step is (255 * 128) >> 8 = 127. Four equal bytes come back
    // unchanged, since every difference is 0, so a full mask stays at 255.
    int32_t Bilinear(int64_t x, int64_t y, int32_t fx, int32_t fy) const {
        const int32_t t = At(x, y) + (((At(x + 1, y) - At(x, y)) * fx) >> 8);
        const int32_t b = At(x, y + 1) + (((At(x + 1, y + 1) - At(x, y + 1)) * fx) >> 8);
        return (t + (((b - t) * fy) >> 8)) & 255;
    }
};

// Uses a scratch cell so that the mix follows the same colour rule as painted cells; only its
// colour is read back.
CPixel MovedToward(CPixel colour, CPixel target, uint32_t m) {
    CPaintCell cell{};
    cell.colour = colour;
    cell.LerpColour(target, m);
    return cell.colour;
}

}  // namespace

// Draws bottom to top for each pixel: checker, paper, then paint. A modest reduction samples the
// paint bilinearly, a stronger one averages all the cells under the pixel. Having nothing to draw
// counts as success; only a preview without pixels fails.
zResult CLayer::RenderPreview(const zCRect& area, const zCFPoint& canvasSize, CImage8* mask, CLayer* otherLayer) {
    const bool made = HoldPreview();
    const int32_t pw = preview.width;
    const int32_t ph = preview.height;
    const int32_t mapWidth = cells.Width();
    const int32_t mapHeight = cells.Height();
    if (!cells.sized || pw <= 0 || ph <= 0 || mapWidth <= 0 || mapHeight <= 0) return kSuccess;
    // Written as a negated comparison so that NaN is turned away along with sizes below 2, before
    // anything is divided by them.
    if (!(canvasSize.x >= 2.0f) || !(canvasSize.y >= 2.0f)) return kSuccess;
    // A preview made just now holds no earlier drawing, so the requested area is widened to the
    // whole of it.
    zCRect rect = made ? zCRect(0, 0, pw, ph) : area;
    if (!rect.Intersect(zCRect(0, 0, pw, ph))) return kSuccess;
    if (rect.IsEmpty()) return kSuccess;

    const float sx = static_cast<float>(pw) / canvasSize.x;
    const float sy = static_cast<float>(ph) / canvasSize.y;
    // The steps are canvas pixels per preview pixel in 16.16 fixed point. A canvas 1000 wide shown
    // 100 wide gives sx = 0.1 and stepX = 655360, which is 10 << 16.
    const int64_t stepX = RoundHalfAway(65536.0f / sx);
    const int64_t stepY = RoundHalfAway(65536.0f / sy);
    CImNav out(&preview, nullptr);
    CPixel* first = out.First();
    if (!first) return kOutOfMemory;
    CellReader own(&cells);

    // The second source mixes another layer in where the mask says; it needs both the
    // layer's size.
    CLayer* second = nullptr;
    MaskReader maskBytes;
    CImNav8 maskNav(mask, nullptr);
    if (mask && otherLayer && otherLayer->GetWidth() == mapWidth && otherLayer->GetHeight() == mapHeight &&
        maskNav.width == mapWidth && maskNav.height == mapHeight && maskNav.First()) {
        second = otherLayer;
        maskBytes = {maskNav.First(), maskNav.rowPixels, maskNav.width, maskNav.height};
    }
    // Without a second layer this reader merely needs some map to stand on; each use of it is
    // behind a test of second.
    CellReader other(second ? &second->cells : &cells);
    // A layer without tiles shows its paper alone: its cells need not be read.
    const bool painted = cells.tiles.count != 0 || second;

    // Colour 0 stands for no paper. An amount below 1 becomes a byte, so 0.5 gives 127.5, rounded
    // to 128; from 1 up the paper colour is used as it is.
    CPixel paper = 0;
    if (paperFlag)
        paper = paperAmount < 1.0f ? PaperPixel(paperColour, RoundHalfAway(paperAmount * 255.0f)) : paperColour;
    const zCRect& b = cells.bounds;
    // For the averaging, lines up the canvas centre with the map centre: a map 1200 wide under a
    // canvas 1000 wide gives 600 - 500 = 100, so canvas column 0 reads cell column 100.
    const int32_t offsetX = RoundHalfAway(static_cast<float>((b.left + b.right) / 2) - canvasSize.x / 2.0f);
    const int32_t offsetY = RoundHalfAway(static_cast<float>((b.top + b.bottom) / 2) - canvasSize.y / 2.0f);
    // At least 1, because the phases are taken modulo 2 * k.
    const int32_t k = std::max(gPreviewCheckerSize, 1);
    // 0x14000 is 1.25 in 16.16, so up to 1.25 canvas pixels per preview pixel on either axis
    // selects bilinear sampling. Beyond that on both axes, four samples would skip cells and the
    // average is used.
    const bool small = stepX < 0x14001 || stepY < 0x14001;
    const int32_t x0 = static_cast<int32_t>(static_cast<float>(rect.left) / sx);
    const int32_t y0 = static_cast<int32_t>(static_cast<float>(rect.top) / sy);
    const int64_t left = (stepX * rect.left) >> 16;
    const int64_t top = (stepY * rect.top) >> 16;

    // The phase counts from the preview's own origin, not from the rectangle's, so a partial
    // redraw continues the existing checker. With k = 4, pw = 100 and rect.left = 10, the column
    // phase starts at 60 % 8 = 4.
    int32_t phaseY = (ph / 2 + rect.top) % (2 * k);
    for (int32_t j = 0; j < rect.bottom - rect.top; ++j) {
        CPixel* row = first + int64_t{rect.top + j} * out.rowPixels + rect.left;
        int32_t phaseX = (pw / 2 + rect.left) % (2 * k);
        const int64_t v = RoundHalfAway((static_cast<float>(j) / sy + static_cast<float>(y0)) * 65536.0f);
        int64_t u = int64_t{x0} * 65536;
        // The bottom edge of one row is computed exactly as the top edge of the next, so the boxes
        // meet without gaps or shared cells. The columns below work the same way: a step of 1.5
        // gives the spans 0..1, 1..3, 3..4.
        const int64_t cellTop = top + ((int64_t{j} * stepY) >> 16) + offsetY;
        const int64_t cellBottom = top + ((int64_t{j + 1} * stepY) >> 16) + offsetY;
        for (int32_t i = 0; i < rect.right - rect.left; ++i) {
            // Light where just one of the two phases is in its second half, which makes the
            // squares alternate both ways.
            CPixel pixel = ((phaseX >= k) != (phaseY >= k)) ? gPreviewCheckerLight : gPreviewCheckerDark;
            BlendPixelOver(pixel, paper);
            if (painted && small) {
                const int64_t cx = u >> 16;
                const int64_t cy = v >> 16;
                // Takes the top eight bits of the fraction: u = 0x14000 is cell 1 with fx = 64, a
                // quarter of the way to cell 2.
                const uint32_t fx = static_cast<uint32_t>((u >> 8) & 255);
                const uint32_t fy = static_cast<uint32_t>((v >> 8) & 255);
                CPixel colour = own.Bilinear(cx, cy, fx, fy);
                if (second) {
                    const int32_t m = maskBytes.Bilinear(cx, cy, static_cast<int32_t>(fx), static_cast<int32_t>(fy));
                    if (m != 0) colour = MovedToward(colour, other.Bilinear(cx, cy, fx, fy), static_cast<uint32_t>(m));
                }
                BlendPixelOver(pixel, colour);
                u += stepX;
            } else if (painted) {
                const int64_t cellLeft = left + ((int64_t{i} * stepX) >> 16) + offsetX;
                const int64_t cellRight = left + ((int64_t{i + 1} * stepX) >> 16) + offsetX;
                // Colours are summed weighted by alpha, so transparent cells cannot tint the
                // result. One opaque red cell among four gives alpha 255 / 4 = 63 and red 255 *
                // 255 / 255 = 255: thinner, but still pure red.
                uint64_t n = 0, sumA = 0, sumR = 0, sumG = 0, sumB = 0;
                // Clipping to the map keeps positions outside it out of n, so paint along the
                // border is not thinned by them.
                for (int64_t y = std::max<int64_t>(cellTop, 0); y < std::min<int64_t>(cellBottom, mapHeight); ++y) {
                    for (int64_t x = std::max<int64_t>(cellLeft, 0); x < std::min<int64_t>(cellRight, mapWidth); ++x) {
                        // Counted before the test for a missing cell: an unpainted cell must still
                        // lower the average alpha.
                        ++n;
                        const CPaintCell* cell = own.At(x, y);
                        if (!cell) continue;
                        CPixel c = cell->colour;
                        if (second) {
                            const int32_t m = maskBytes.At(x, y);
                            const CPaintCell* o = m ? other.At(x, y) : nullptr;
                            if (o) c = MovedToward(c, o->colour, static_cast<uint32_t>(m));
                        }
                        const uint64_t a = c >> 24;
                        sumA += a;
                        sumR += a * ((c >> 16) & 255);
                        sumG += a * ((c >> 8) & 255);
                        sumB += a * (c & 255);
                    }
                }
                // A non-zero sumA also means n is non-zero, so this one test covers both divisors.
                if (sumA != 0) {
                    const CPixel average = static_cast<CPixel>(((sumA / n) << 24) | ((sumR / sumA) << 16) |
                                                               ((sumG / sumA) << 8) | (sumB / sumA));
                    BlendPixelOver(pixel, average);
                }
            }
            row[i] = pixel;
            if (++phaseX == 2 * k) phaseX = 0;
        }
        if (++phaseY == 2 * k) phaseY = 0;
    }
    return kSuccess;
}

// Brings the thumbnail up to date for the pending contentRect: redraws that part of the preview if
// needed, then copies it across pixel for pixel.
zResult CLayer::RefreshThumbnail(const CLayerThumbnail* thumbnail, const zCPoint& canvasSize) {
    bool render = true;
    const bool pendingEmpty = contentRect.right - contentRect.left == 0 || contentRect.bottom - contentRect.top == 0;
    if (gLayersChanged) {
        ResetContentRect();
    } else if (pendingEmpty || (thumbnail && thumbnail->copyOnly)) {
        ResetContentRect();
        // With nothing pending, or for a thumbnail that only copies, the existing preview is taken
        // as it stands.
        render = false;
    }
    if (!thumbnail || !thumbnail->widget) return kSuccess;
    CImage* image = thumbnail->widget->ThumbnailImage();
    CImNav target(image, nullptr);
    if (!image || !target.First()) return kSuccess;
    const int32_t mapWidth = cells.bounds.right - cells.bounds.left;
    const int32_t mapHeight = cells.bounds.bottom - cells.bounds.top;
    if (mapWidth <= 0 || mapHeight <= 0) return kSuccess;
    // A preview made now is drawn whole; what is copied is still the area pending.
    if (HoldPreview()) {
        // This must happen even when render is false, or the copy below would take pixels never
        // drawn.
        if (zResult result = RenderPreview(zCRect(0, 0, preview.width, preview.height), zCFPoint(canvasSize),
                                           thumbnail->mask, thumbnail->secondLayer))
            return result;
    }

    // Held in 64 bits because they are multiplied by cell coordinates before the division.
    const int64_t pw = preview.width;
    const int64_t ph = preview.height;
    // Converts cells to preview pixels and widens by one on each side, covering the truncation and
    // the neighbours that sampling blends in. With pw = 100 and a map 1000 wide, cells 205 to 395
    // become 19 to 40.
    zCRect scaled(static_cast<int32_t>(pw * contentRect.left / mapWidth - 1),
                  static_cast<int32_t>(ph * contentRect.top / mapHeight - 1),
                  static_cast<int32_t>(pw * contentRect.right / mapWidth + 1),
                  static_cast<int32_t>(ph * contentRect.bottom / mapHeight + 1));
    // Cleared only once the scaled copy is taken; the returns above leave the area pending for a
    // later call.
    contentRect = zCRect(0, 0, 0, 0);
    if (!scaled.Intersect(zCRect(0, 0, preview.width, preview.height))) return kSuccess;
    // The copy does not scale, so the rectangle has to lie inside both images, whose sizes may
    // differ.
    if (!scaled.Intersect(zCRect(0, 0, target.width, target.height))) return kSuccess;
    if (scaled.IsEmpty()) return kSuccess;

    if (render) {
        if (zResult result = RenderPreview(scaled, zCFPoint(canvasSize), thumbnail->mask, thumbnail->secondLayer)) {
            return result;
        }
    }
    CImNav source(&preview, nullptr);
    if (!source.First() || !target.First()) return kOutOfMemory;
    const size_t bytes = static_cast<size_t>(scaled.right - scaled.left) * sizeof(CPixel);
    // Copied row by row, since each image has its own row stride.
    for (int32_t y = scaled.top; y < scaled.bottom; ++y) {
        std::memcpy(target.First() + int64_t{y} * target.rowPixels + scaled.left,
                    source.First() + int64_t{y} * source.rowPixels + scaled.left, bytes);
    }
    thumbnail->widget->InvalidateThumbnail(scaled);
    return kSuccess;
}
