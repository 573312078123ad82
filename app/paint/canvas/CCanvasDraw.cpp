// Drawing the canvas view: the background with the page's drop shadow, the page from
// the display image at the view's zoom, rotation and mirroring, and the tracing veil.
// Every per-pixel position is 16.16 fixed point held in 64 bits, so that small zooms
// and points far off the page cannot overflow.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CCanvasHost.h"
#include "app/paint/layer/GrainSample.h"
#include "app/paint/resample/ImageGrid.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/BilinearSample.h"
#include "framework/imaging/pixel/FixedPoint.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

using fixed_point::RoundHalfAway64;

// Paints a clipped part of the view into a target image, one pixel at a time, by mapping view
// positions back to positions in the page. Draw picks DrawUnrotated when the rotation is exactly
// zero and DrawRotated otherwise, then lets the host draw the tool outline on top. Both wrap the
// target in a Destination, lay the background and shadow where the page does not cover them,
// sample the page and finish with the tracing veil. At zooms up to about one half the page is
// averaged over blocks; at larger zooms neighbouring pixels are mixed, and the unrotated path
// copies pixels at zoom 1.
constexpr CPixel kOpaqueWhite = 0xFFFFFFFF;
// The veil's share of the tracing image's alpha, in 256ths.
constexpr uint32_t kVeilAlpha = 121;

// Adds half away from zero and cuts the rest off: 2.4 becomes 2.9 and then 2, -2.5 becomes -3.
// Zero takes the second branch and still ends as 0.
int64_t Rnd64(double v) {
    const double r = v > 0 ? v + 0.5 : v - 0.5;
    return fixed_point::Truncate64(r);
}

// Smoothstep 3t^2 - 2t^3 of a 16-bit fraction, as an 8-bit weight.
uint32_t SmoothWeight(uint32_t q) { return (((q * q) >> 16) * (0x30000u - 2u * q)) >> 24; }

// The remainder has the sign of v in C++, so a negative one is moved up by the size: -1 with size
// 5 gives -1 and then 4. The size must be at least 1.
int32_t Wrap(int64_t v, int32_t size) {
    int64_t m = v % size;
    if (m < 0) m += size;
    return static_cast<int32_t>(m);
}

// The view background: the image tiled from the view's origin and tinted by the colour,
// or the flat colour.
class Background {
public:
    // An image that cannot be read or has no pixels is dropped, which leaves the flat colour.
    // Without a host the colour stays opaque black.
    Background() {
        if (CCanvasHost* host = GetCanvasHost()) {
            const CViewBackground b = host->GetViewBackground();
            colour_ = b.colour;
            if (b.image) {
                nav_ = std::make_unique<CImNav>(b.image, nullptr);
                if (!nav_->valid || !nav_->First() || nav_->width < 1 || nav_->height < 1) nav_.reset();
            }
        }
    }
    // Takes view coordinates, not page ones, so the pattern stays in place when the page moves,
    // turns or zooms.
    CPixel At(int32_t x, int32_t y) const {
        if (!nav_) return colour_;
        CPixel out;
        TintPixel(out, colour_, nav_->At(Wrap(x, nav_->width), Wrap(y, nav_->height)));
        return out;
    }

private:
    CPixel colour_ = 0xFF000000;
    std::unique_ptr<CImNav> nav_;
};

// The destination's pixels for a view rectangle: the rectangle clipped to what the
// image (with its origin) holds, and the pixel of a view position.
struct Destination {
    // The image's origin shifts the range it covers: a width of 100 with originX -20 holds view
    // columns 20 to 120. The navigator is built from the address of area, so area must stay
    // declared before nav.
    Destination(CImage* image, const zCRect& want)
        : area(want & zCRect(-image->originX, -image->originY, image->width - image->originX,
                             image->height - image->originY)),
          nav(image, &area) {}
    // The sizes are compared because Row assumes that the navigator's first pixel is the top left
    // of area. The area must be known not to be empty; the drawing methods test that first.
    bool Usable() const { return nav.valid && nav.First() && nav.width == area.right - area.left &&
                                 nav.height == area.bottom - area.top; }
    // The pointer is moved back by area.left so that it can be indexed by the view column: with a
    // left of 20, Row(y)[20] is the first pixel of that row. Indexes outside area lie outside the
    // image.
    CPixel* Row(int32_t y) const { return nav.Row(y - area.top) - area.left; }

    zCRect area;
    CImNav nav;
};

// The tracing veil's mix: the sample laid over opaque white, the destination moved
// toward it by the veil alpha.
void LayVeil(CPixel& dst, CPixel sample, uint32_t veilAlpha) {
    CPixel t = kOpaqueWhite;
    BlendPixelOver(t, sample);
    BlendPixelLerpAlpha(dst, veilAlpha, t);
}

// Changes the alpha alone, in 256ths: 255 with m = 121 gives 30855 >> 8 = 120. A factor of 256
// keeps the alpha, and a larger one could overflow its eight bits.
CPixel ScaleAlpha(CPixel p, uint32_t m) { return (p & 0x00FFFFFFu) | ((((p >> 24) * m) >> 8) << 24); }

// The tracing image's veil colour at an image position of the unrotated drawing:
// tiled, or with an anti-aliased one-pixel ring around the image.
CPixel UnrotatedTracingSample(const CImNav& img, int64_t px, int64_t py, bool tiled) {
    const int32_t iw = img.width;
    const int32_t ih = img.height;
    // The top eight bits of the 16-bit fraction, as weights from 0 to 255.
    const auto fx = static_cast<uint32_t>((px >> 8) & 255);
    const auto fy = static_cast<uint32_t>((py >> 8) & 255);
    if (tiled) {
        const int32_t ix = Wrap(px >> 16, iw);
        const int32_t iy = Wrap(py >> 16, ih);
        // The neighbour of the last column is the first one again, so the mix runs on across the
        // seam between tiles.
        const int32_t ix1 = ix + 1 == iw ? 0 : ix + 1;
        const int32_t iy1 = iy + 1 == ih ? 0 : iy + 1;
        const CPixel s = BilinearBlendPixelsAlpha(img.At(ix, iy), img.At(ix1, iy), img.At(ix, iy1), img.At(ix1, iy1),
                                                  fx, fy);
        return ScaleAlpha(s, kVeilAlpha);
    }
    const int64_t ix = px >> 16;
    const int64_t iy = py >> 16;
    // Cell -1 lies between the outside and the first pixel, cell iw - 1 between the last pixel and
    // the outside. Both belong to the ring; anything farther out is transparent.
    if (ix < -1 || iy < -1 || ix > iw - 1 || iy > ih - 1) return 0;
    // Inside means that the next pixel exists too, so the four reads below stay within the image.
    const bool insideX = ix >= 0 && ix < iw - 1;
    const bool insideY = iy >= 0 && iy < ih - 1;
    if (insideX && insideY) {
        const auto x = static_cast<int32_t>(ix);
        const auto y = static_cast<int32_t>(iy);
        const CPixel s = BilinearBlendPixelsAlpha(img.At(x, y), img.At(x + 1, y), img.At(x, y + 1),
                                                  img.At(x + 1, y + 1), fx, fy);
        return ScaleAlpha(s, kVeilAlpha);
    }
    // On the ring: only the pixels inside the image, faded by the covered part c.
    const int32_t edgeX = ix < 0 ? 0 : iw - 1;
    const int32_t edgeY = iy < 0 ? 0 : ih - 1;
    // The covered part grows toward the image. A position of -0.25 has ix = -1 and fx = 192, so
    // three quarters are covered; past the last pixel the fraction counts the other way.
    const uint32_t cx = ix < 0 ? fx : 256 - fx;
    const uint32_t cy = iy < 0 ? fy : 256 - fy;
    CPixel s;
    uint32_t c;
    if (!insideX && !insideY) {
        s = img.At(edgeX, edgeY);
        c = (cx * cy) / 256;
    } else if (!insideX) {
        const auto y = static_cast<int32_t>(iy);
        // Here just the x axis is on the ring, so y and y + 1 are both valid rows and can be mixed
        // as usual.
        LerpPixelsAlpha(s, img.At(edgeX, y), img.At(edgeX, y + 1), fy);
        c = cx;
    } else {
        const auto x = static_cast<int32_t>(ix);
        LerpPixelsAlpha(s, img.At(x, edgeY), img.At(x + 1, edgeY), fx);
        c = cy;
    }
    // The veil's share and the covered part become one factor: c = 192 gives 1 + 90 = 91 instead
    // of the interior's 121. The added 1 keeps the factor above zero.
    return ScaleAlpha(s, 1 + (c * kVeilAlpha) / 256);
}

// The tracing image's bilinear sample at a position of the rotated drawing, wrapped
// around the image when tiled.
CPixel WrappedSample(const CImNav& img, int64_t px, int64_t py) {
    // Returns the image's own alpha; unlike UnrotatedTracingSample it leaves the scaling by
    // kVeilAlpha to the caller.
    const int32_t ix = Wrap(px >> 16, img.width);
    const int32_t iy = Wrap(py >> 16, img.height);
    const int32_t ix1 = ix + 1 == img.width ? 0 : ix + 1;
    const int32_t iy1 = iy + 1 == img.height ? 0 : iy + 1;
    return BilinearBlendPixelsAlpha(img.At(ix, iy), img.At(ix1, iy), img.At(ix, iy1), img.At(ix1, iy1),
                                    static_cast<uint32_t>((px >> 8) & 255), static_cast<uint32_t>((py >> 8) & 255));
}

// The page sample of the rotated drawing at (u, v) with 8-bit weights wu, wv and raw
// 16-bit fractions fu, fv: interior pixels mixed, the one-cell ring around the page
// anti-aliased by the part it covers, transparent farther out.
CPixel RotatedPageSample(const CImNav& page, int64_t u, int64_t v, bool linear) {
    const int32_t W = page.width;
    const int32_t H = page.height;
    const int64_t iu = u >> 16;
    const int64_t iv = v >> 16;
    // This test also bounds u and v enough for the casts to 32 bits below.
    if (iu < -1 || iv < -1 || iu > W - 1 || iv > H - 1) return 0;
    const auto fu = static_cast<uint32_t>(u & 0xFFFF);
    const auto fv = static_cast<uint32_t>(v & 0xFFFF);
    // Plain linear weights, or smoothstep ones that flatten near the pixel centres. Both agree in
    // the middle: a fraction of 32768 gives 128 either way.
    const uint32_t wu = linear ? fu >> 8 : SmoothWeight(fu);
    const uint32_t wv = linear ? fv >> 8 : SmoothWeight(fv);
    const bool insideX = iu >= 0 && iu < W - 1;
    const bool insideY = iv >= 0 && iv < H - 1;
    const auto x = static_cast<int32_t>(iu);
    const auto y = static_cast<int32_t>(iv);
    if (insideX && insideY) {
        return BilinearBlendPixels(page.At(x, y), page.At(x + 1, y), page.At(x, y + 1), page.At(x + 1, y + 1), wu, wv);
    }
    const int32_t edgeX = iu < 0 ? 0 : W - 1;
    const int32_t edgeY = iv < 0 ? 0 : H - 1;
    CPixel s;
    uint32_t m;
    if (!insideX && !insideY) {
        s = page.At(edgeX, edgeY);
        // Each factor is at most 65535, so their product still fits in 32 bits. Full cover gives 1
        // + 255 = 256, which ScaleAlpha takes as unchanged.
        const uint32_t cx = iu < 0 ? fu : 65535 - fu;
        const uint32_t cy = iv < 0 ? fv : 65535 - fv;
        m = 1 + ((cx * cy) >> 24);
    } else if (!insideX) {
        LerpPixels(s, page.At(edgeX, y), page.At(edgeX, y + 1), wv);
        // On the left ring the factor rises from 1 to 256 toward the page, and on the right it
        // falls from 256 to 1 away from it.
        m = iu < 0 ? (fu >> 8) + 1 : 256 - (fu >> 8);
    } else {
        LerpPixels(s, page.At(x, edgeY), page.At(x + 1, edgeY), wu);
        m = iv < 0 ? (fv >> 8) + 1 : 256 - (fv >> 8);
    }
    return ScaleAlpha(s, m);
}

// The rotated drawing's box filter: the alpha-weighted average of the block's pixels
// inside the page, its alpha spread over the whole block.
CPixel RotatedBoxSample(const CImNav& page, int64_t u, int64_t v, int64_t step) {
    // The block runs from the cell at the position up to, but not including, the cell one step on.
    // With a step of 2.0 a position of 3.5 covers columns 3 and 4.
    const int64_t c0 = u >> 16;
    const int64_t c1 = (u + step) >> 16;
    const int64_t r0 = v >> 16;
    const int64_t r1 = (v + step) >> 16;
    if (c0 > page.width - 1 || r0 > page.height - 1 || c1 < 1 || r1 < 1) return 0;
    // Counted before the block is clipped to the page, so that cells outside it count as
    // transparent. A 2 by 2 block with two opaque pixels inside gets 510 / 4 = 127 as its alpha,
    // which smooths the page's edge.
    const int64_t blockPixels = (c1 - c0) * (r1 - r0);
    if (blockPixels <= 0) return 0;
    const auto left = static_cast<int32_t>(c0 < 0 ? 0 : c0);
    const auto right = static_cast<int32_t>(c1 > page.width ? page.width : c1);
    const auto top = static_cast<int32_t>(r0 < 0 ? 0 : r0);
    const auto bottom = static_cast<int32_t>(r1 > page.height ? page.height : r1);
    uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
    for (int32_t y = top; y < bottom; ++y) {
        const CPixel* row = page.Row(y);
        for (int32_t x = left; x < right; ++x) {
            uint32_t a, r, g, b;
            UnpackPixel(row[x], a, r, g, b);
            sa += a;
            sr += a * r;
            sg += a * g;
            sb += a * b;
        }
    }
    // A fully transparent block has no colour to average, and the divisions by sa below would
    // divide by zero.
    if (sa == 0) return 0;
    const auto alpha = static_cast<uint32_t>(sa / static_cast<uint64_t>(blockPixels));
    // The colour sums were weighted by alpha, so dividing by the alpha sum gives back the plain
    // colour, and transparent pixels do not darken it.
    return (alpha << 24) | (static_cast<uint32_t>(sr / sa) << 16) | (static_cast<uint32_t>(sg / sa) << 8) |
           static_cast<uint32_t>(sb / sa);
}

}  // namespace

// Draws page first and tool outline last, so the outline lies over the page and the veil. The
// third parameter is not used.
int32_t CCanvas::Draw(const zCRect& area, CImage* target, int32_t) {
    if (!displayImage || !target) return 0;
    // The view's draw callback answers 0: a part it cannot draw stays as the target had it.
    if (rotation == 0.0f)
        (void)DrawUnrotated(area, target);
    else
        (void)DrawRotated(area, target);
    if (CCanvasHost* host = GetCanvasHost()) host->DrawToolOutline(area, target);
    return 0;
}

zResult CCanvas::DrawUnrotated(const zCRect& clip, CImage* destination) {
    if (!destination || !displayImage) return kSuccess;
    Destination dst(destination, clip);
    if (dst.area.IsEmpty()) return kSuccess;
    if (!dst.Usable()) return kOutOfMemory;
    const Background background;

    // Outside the page: background, then the shadow where it reaches.
    zCRect pieces[4];
    // What remains of the area around the page is at most four rectangles. The background is left
    // out beneath the page, whose pixels are written over the target and not mixed with it.
    const int32_t count = SubtractRect(dst.area, viewRect, pieces);
    const int32_t profileWidth = shadow.horizontal.size;
    const int32_t profileHeight = shadow.vertical.size;
    for (int32_t i = 0; i < count; ++i) {
        const zCRect& piece = pieces[i];
        for (int32_t y = piece.top; y < piece.bottom; ++y) {
            CPixel* row = dst.Row(y);
            for (int32_t x = piece.left; x < piece.right; ++x) row[x] = background.At(x, y);
        }
        const zCRect shaded = piece & shadow.rect;
        // The profiles are indexed by the position within the shadow's rectangle. If either is
        // shorter than that rectangle, the shadow is skipped so that no read runs past its end.
        if (shaded.IsEmpty() || profileWidth < shadow.rect.right - shadow.rect.left ||
            profileHeight < shadow.rect.bottom - shadow.rect.top)
            continue;
        for (int32_t y = shaded.top; y < shaded.bottom; ++y) {
            CPixel* row = dst.Row(y);
            const uint64_t pv = shadow.vertical.data[y - shadow.rect.top];
            for (int32_t x = shaded.left; x < shaded.right; ++x) {
                const uint64_t ph = shadow.horizontal.data[x - shadow.rect.left];
                // The shadow's strength is the product of one value per column and one per row, so
                // two short profiles describe the whole soft rectangle. The product is formed in
                // 64 bits before it is shifted down.
                BlendPixelLerpAlpha(row[x], static_cast<uint32_t>((ph * pv) >> 24), shadow.colour);
            }
        }
    }

    // The page.
    const zCRect r = dst.area & viewRect;
    if (r.IsEmpty()) return kSuccess;
    CImNav page(displayImage, nullptr);
    if (!page.valid || !page.First() || page.width < 1 || page.height < 1) return kOutOfMemory;
    const int32_t W = page.width;
    const int32_t H = page.height;
    const int32_t vl = viewRect.left;
    const int32_t vt = viewRect.top;
    // r page-relative.
    const zCRect rp(r.left - vl, r.top - vt, r.right - vl, r.bottom - vt);

    if (zoom == 1.0f) {
        for (int32_t y = rp.top; y < rp.bottom; ++y) {
            const int32_t sy = verticalMirror ? H - 1 - y : y;
            // Shifted by the page's left, so that out is indexed by page-relative columns here and
            // in the other branches.
            CPixel* out = dst.Row(y + vt) + vl;
            if (sy < 0 || sy >= H) continue;
            const CPixel* in = page.Row(sy);
            if (!horizontalMirror) {
                // The page rectangle in the view need not match the display image's size, so the
                // copy is limited to columns the image has. Pixels beyond them keep what the
                // target held.
                const int32_t left = std::max(rp.left, 0);
                const int32_t right = std::min(rp.right, W);
                if (left < right) std::memcpy(out + left, in + left, sizeof(CPixel) * static_cast<size_t>(right - left));
                continue;
            }
            for (int32_t x = rp.left; x < rp.right; ++x) {
                const int32_t sx = W - 1 - x;
                if (sx >= 0 && sx < W) out[x] = in[sx];
            }
        }
    } else if (static_cast<double>(zoom) <= 0.5001) {
        const int64_t step = RoundHalfAway64(65536.0f / zoom);
        for (int32_t y = rp.top; y < rp.bottom; ++y) {
            // Blocks meet without gaps or overlap, because one ends where the next begins. At zoom
            // 0.4 the step is 163840, or 2.5 pixels, and the first three blocks are 0 to 2, 2 to 5
            // and 5 to 7.
            int64_t y0 = (y * step) >> 16;
            int64_t y1 = std::min<int64_t>(((y + 1) * step) >> 16, H);
            if (verticalMirror) {
                // Mirroring swaps the two ends of a half-open range: with H = 10, rows 0 to 2
                // become rows 8 to 10.
                const int64_t top = H - y1;
                y1 = H - y0;
                y0 = top;
            }
            y0 = std::max<int64_t>(y0, 0);
            CPixel* out = dst.Row(y + vt) + vl;
            for (int32_t x = rp.left; x < rp.right; ++x) {
                int64_t x0 = (x * step) >> 16;
                int64_t x1 = std::min<int64_t>(((x + 1) * step) >> 16, W);
                if (horizontalMirror) {
                    const int64_t left = W - x1;
                    x1 = W - x0;
                    x0 = left;
                }
                x0 = std::max<int64_t>(x0, 0);
                // Nothing of the page lies in this block. The pixel stays as it is, and the count
                // n below cannot be zero.
                if (x0 >= x1 || y0 >= y1) continue;
                uint64_t sr = 0, sg = 0, sb = 0;
                for (int64_t sy = y0; sy < y1; ++sy) {
                    const CPixel* in = page.Row(static_cast<int32_t>(sy));
                    for (int64_t sx = x0; sx < x1; ++sx) {
                        sr += (in[sx] >> 16) & 0xFF;
                        sg += (in[sx] >> 8) & 0xFF;
                        sb += in[sx] & 0xFF;
                    }
                }
                const auto n = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
                // The page counts as opaque here: its alpha is ignored and the result gets full
                // alpha.
                out[x] = 0xFF000000u | (static_cast<uint32_t>(sr / n) << 16) | (static_cast<uint32_t>(sg / n) << 8) |
                         static_cast<uint32_t>(sb / n);
            }
        }
    } else {
        const int64_t step = RoundHalfAway64(65536.0f / zoom);
        const float left = static_cast<float>(rp.left) / zoom;
        // A mirrored row starts from the far side and walks back with a negative step: with W =
        // 100, zoom 2 and rp.left = 10, the start is 99 - 5 = 94.
        const int64_t u0 = RoundHalfAway64((horizontalMirror ? static_cast<float>(W - 1) - left : left) * 65536.0f);
        const int64_t du = horizontalMirror ? -step : step;
        const int64_t v0 = RoundHalfAway64(static_cast<float>(rp.top) / zoom * 65536.0f);
        // An index below 0 reads cell 0 alone; one at the last cell or beyond reads the
        // last two cells (on a page one cell across, cell 0 alone).
        const auto axis = [](int64_t p, int32_t size, int32_t& index, uint32_t& weight) {
            const int64_t i = p >> 16;
            if (p < 0 || size < 2) {
                index = 0;
                weight = 0;
            } else if (i >= size - 1) {
                index = size - 2;
                weight = SmoothWeight(65535);
            } else {
                index = static_cast<int32_t>(i);
                weight = SmoothWeight(static_cast<uint32_t>(p & 0xFFFF));
            }
        };
        for (int32_t y = rp.top; y < rp.bottom; ++y) {
            int64_t v = v0 + (y - rp.top) * step;
            // The same mirroring for rows, done on the finished position: with H = 100, row 5.0
            // becomes 94.0.
            if (verticalMirror) v = (int64_t{H - 1} << 16) - v;
            int32_t iy;
            uint32_t wy;
            axis(v, H, iy, wy);
            // A page one row high has no second row, so the same row serves as both neighbours.
            const int32_t iy1 = H < 2 ? iy : iy + 1;
            const CPixel* top = page.Row(iy);
            const CPixel* bottom = page.Row(iy1);
            CPixel* out = dst.Row(y + vt) + vl;
            int64_t u = u0;
            for (int32_t x = rp.left; x < rp.right; ++x, u += du) {
                int32_t ix;
                uint32_t wx;
                axis(u, W, ix, wx);
                const int32_t ix1 = W < 2 ? ix : ix + 1;
                out[x] = BilinearBlendPixels(top[ix], top[ix1], bottom[ix], bottom[ix1], wx, wy);
            }
        }
    }

    // The tracing veil, over the page only.
    if (!tracingImage || !tracingShown) return kSuccess;
    CImNav img(tracingImage, nullptr);
    if (!img.valid || !img.First() || img.width < 1 || img.height < 1) return kOutOfMemory;
    // The size of the page as shown in the view, zoom included. The steps below are therefore
    // tracing-image pixels per view pixel in 16.16.
    const int64_t VW = viewRect.right - viewRect.left;
    const int64_t VH = viewRect.bottom - viewRect.top;
    if (VW < 1 || VH < 1) return kSuccess;
    const int64_t w16 = int64_t{img.width} << 16;
    const int64_t h16 = int64_t{img.height} << 16;
    int64_t sx = 0, sy = 0, ox = 0, oy = 0;
    switch (tracingFitMode) {
        case kPlaceStretch:
            // Each axis is scaled by itself: an image 400 wide on a page shown 200 wide gives
            // 131072, two image pixels per view pixel.
            sx = w16 / VW;
            sy = h16 / VH;
            break;
        case kPlaceFit:
        case kPlaceFill: {
            const int64_t a = w16 / VW;
            const int64_t b = h16 / VH;
            // The larger step shows the whole image, the smaller one covers the whole page. A 400
            // by 100 image on a 200 by 200 page has steps 2.0 and 0.5; fitting takes 2.0 with oy =
            // (100 - 400) / 2 = -150 image pixels, filling takes 0.5 with ox = 150.
            sx = sy = tracingFitMode == kPlaceFit ? std::max(a, b) : std::min(a, b);
            ox = (w16 - sx * VW) / 2;
            oy = (h16 - sy * VH) / 2;
            break;
        }
        default: {
            const int64_t unit = GrainStep(tracingScale);
            // A view pixel covers 1 / zoom page pixels, so the step grows as the zoom shrinks and
            // the tracing image keeps its size relative to the page.
            sx = sy = Rnd64(static_cast<double>(static_cast<float>(unit) / zoom));
            // Centred first and then moved by the offset. A positive offset lowers the sampling
            // start, which moves the image to the right or down. Tiled placement comes through
            // this case too.
            ox = (w16 - sx * VW) / 2 - unit * tracingOffset.x;
            oy = (h16 - sy * VH) / 2 - unit * tracingOffset.y;
            break;
        }
    }
    const bool tiled = tracingFitMode == kPlaceTiled;
    // Full opacity gives 220 and half gives 110.
    const auto veilAlpha = static_cast<uint32_t>(RoundHalfAway(220.0f * tracingOpacity));
    for (int32_t y = rp.top; y < rp.bottom; ++y) {
        // The tracing image is mirrored along with the page, by reading from the opposite view
        // position.
        const int64_t my = verticalMirror ? VH - 1 - y : y;
        const int64_t py = oy + sy * my;
        CPixel* out = dst.Row(y + vt) + vl;
        for (int32_t x = rp.left; x < rp.right; ++x) {
            const int64_t mx = horizontalMirror ? VW - 1 - x : x;
            LayVeil(out[x], UnrotatedTracingSample(img, ox + sx * mx, py, tiled), veilAlpha);
        }
    }
    return kSuccess;
}

// Walks the target row by row and steps a page position (u, v) along with it, found by the inverse
// of the rotation. Background and shadow are worked out just for pixels the page does not fully
// cover, and the veil follows in a second pass over the same positions.
zResult CCanvas::DrawRotated(const zCRect& clip, CImage* destination) {
    if (!destination || !displayImage) return kSuccess;
    Destination dst(destination, clip);
    if (dst.area.IsEmpty()) return kSuccess;
    if (!dst.Usable()) return kOutOfMemory;
    CImNav page(displayImage, nullptr);
    if (!page.valid || !page.First() || page.width < 1 || page.height < 1) return kOutOfMemory;
    const Background background;
    const int32_t W = page.width;
    const int32_t H = page.height;
    // The rotation is counted in whole turns, so 0.25 is a quarter turn. The minus sign makes this
    // the inverse, from the view back to the page.
    const double theta = -2.0 * 3.14159265358979323846 * static_cast<double>(rotation);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double z = zoom;

    // The inverse map: destination steps in canvas 16.16.
    int64_t duX = Rnd64(c * 65536.0 / z);
    int64_t dvX = Rnd64(s * 65536.0 / z);
    int64_t duY = Rnd64(-s * 65536.0 / z);
    int64_t dvY = Rnd64(c * 65536.0 / z);
    const double qx = (viewRect.left + viewRect.right) * 0.5;
    const double qy = (viewRect.top + viewRect.bottom) * 0.5;
    const double dx = dst.area.left - qx;
    const double dy = dst.area.top - qy;
    // The centre of the view rectangle maps to the middle of the page's pixel grid, so the page
    // turns about its own centre. Every other start is measured from there.
    int64_t u0 = Rnd64(((W - 1) / 2.0 + (c * dx - s * dy) / z) * 65536.0);
    int64_t v0 = Rnd64(((H - 1) / 2.0 + (s * dx + c * dy) / z) * 65536.0);
    // Mirroring is folded into the start and the steps, so the loops below, the veil's included,
    // need no test for it.
    if (horizontalMirror) {
        duX = -duX;
        duY = -duY;
        u0 = (int64_t{W} << 16) - u0;
    }
    if (verticalMirror) {
        dvX = -dvX;
        dvY = -dvY;
        v0 = (int64_t{H} << 16) - v0;
    }

    // The shadow in the page's turned frame, without the zoom.
    const double VW = viewRect.right - viewRect.left;
    const double VH = viewRect.bottom - viewRect.top;
    // The shadow reaches this far beyond the page on each side, for example 24 pixels for a size
    // of 10. Adding it to the start makes position 0 the outer edge of the profile.
    const double g = std::trunc(2.4 * static_cast<double>(shadow.size));
    // The offset is taken off in view coordinates, before the rotation, so the shadow falls in the
    // same direction on screen however the page is turned.
    const double sdx = dst.area.left - shadow.offset.x - qx;
    const double sdy = dst.area.top - shadow.offset.y - qy;
    const int64_t su0 = Rnd64((VW * 0.5 + g + c * sdx - s * sdy) * 65536.0);
    const int64_t sv0 = Rnd64((VH * 0.5 + g + s * sdx + c * sdy) * 65536.0);
    const int64_t dsuX = Rnd64(c * 65536.0);
    const int64_t dsvX = Rnd64(s * 65536.0);
    const int64_t dsuY = Rnd64(-s * 65536.0);
    const int64_t dsvY = Rnd64(c * 65536.0);
    // One less than the length, because the interpolation reads the entry after the current one.
    // An empty profile gives -1, and the range test in the loop then rejects every position.
    const int64_t ph = shadow.horizontal.size - 1;
    const int64_t pv = shadow.vertical.size - 1;
    const uint32_t* Ph = shadow.horizontal.data;
    const uint32_t* Pv = shadow.vertical.data;
    // Mixes two neighbouring profile entries by an eight-bit fraction, so the turned shadow has no
    // steps. It does not check the position; the caller must.
    const auto profile = [](const uint32_t* P, int64_t pos) {
        const int64_t i = pos >> 16;
        const int64_t f = (pos >> 8) & 255;
        const int64_t a = P[i];
        return static_cast<uint64_t>((a + (((int64_t{P[i + 1]} - a + 1) * f) >> 8)) & 0xFFFFFF);
    };

    const bool box = static_cast<double>(zoom) <= 0.5001;
    const int64_t boxStep = RoundHalfAway64(65536.0f / zoom);
    // While the view is being dragged the plain linear weights are used in place of the smoothstep
    // ones.
    const bool linear = viewDrag != 0;
    for (int32_t y = dst.area.top; y < dst.area.bottom; ++y) {
        const int64_t j = y - dst.area.top;
        // Row starts are computed from the row number, so they do not depend on how far the
        // previous row's loop ran.
        int64_t u = u0 + j * duY;
        int64_t v = v0 + j * dvY;
        int64_t su = su0 + j * dsuY;
        int64_t sv = sv0 + j * dsvY;
        CPixel* out = dst.Row(y);
        for (int32_t x = dst.area.left; x < dst.area.right; ++x, u += duX, v += dvX, su += dsuX, sv += dsvX) {
            const CPixel C = box ? RotatedBoxSample(page, u, v, boxStep) : RotatedPageSample(page, u, v, linear);
            // A fully opaque page pixel hides whatever is beneath it, so the background and shadow
            // are not computed for it.
            if ((C >> 24) > 254) {
                out[x] = C;
                continue;
            }
            CPixel B = background.At(x, y);
            if (su >= 0 && (su >> 16) < ph && sv >= 0 && (sv >> 16) < pv) {
                BlendPixelLerpAlpha(B, static_cast<uint32_t>((profile(Ph, su) * profile(Pv, sv)) >> 24),
                                    shadow.colour);
            }
            // Part-covered edge pixels are mixed over the shaded background by their alpha; with
            // an alpha of 0 the background is what shows.
            BlendPixelLerpAlpha(B, C >> 24, C);
            out[x] = B;
        }
    }

    // The tracing veil over the canvas cells, placed in canvas space.
    if (!tracingImage || !tracingShown) return kSuccess;
    CImNav img(tracingImage, nullptr);
    if (!img.valid || !img.First() || img.width < 1 || img.height < 1) return kOutOfMemory;
    CImageGrid grid;
    // The placement is worked out against the page's own size and not the view's, because u and v
    // are page positions. If no grid can be made, the page stays without a veil and the drawing
    // still succeeds.
    if (!MakeImageGrid(tracingFitMode, img.width, img.height, W, H, GrainStep(tracingScale), tracingOffset, grid))
        return kSuccess;
    const bool tiled = tracingFitMode == kPlaceTiled;
    const auto veilAlpha = static_cast<uint32_t>(RoundHalfAway(220.0f * tracingOpacity));
    for (int32_t y = dst.area.top; y < dst.area.bottom; ++y) {
        const int64_t j = y - dst.area.top;
        int64_t u = u0 + j * duY;
        int64_t v = v0 + j * dvY;
        CPixel* out = dst.Row(y);
        for (int32_t x = dst.area.left; x < dst.area.right; ++x, u += duX, v += dvX) {
            // The veil is kept to cells within the page, so the background and shadow outside it
            // are not tinted.
            if (u < 0 || v < 0 || (u >> 16) >= W || (v >> 16) >= H) continue;
            // Multiplying two 16.16 numbers doubles the fraction bits, and the shift takes the
            // extra ones away: a step of 2.0 and a position of 3.0 give 131072 * 196608 >> 16 =
            // 393216, which is 6.0.
            const int64_t px = grid.originX + ((grid.stepX * u) >> 16);
            const int64_t py = grid.originY + ((grid.stepY * v) >> 16);
            const CPixel sample = tiled ? WrappedSample(img, px, py) : SampleBilinear64(img, px, py);
            // The veil's share is applied here, since the samplers used in this pass are not given
            // it.
            LayVeil(out[x], ScaleAlpha(sample, kVeilAlpha), veilAlpha);
        }
    }
    return kSuccess;
}
