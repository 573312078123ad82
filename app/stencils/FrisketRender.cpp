// The stencil's drawing: the display image of an image stencil (full quality with a
// blurred relief, or quick while dragging), the ruler with its scales, and the coverage
// a stencil adds to the paint mask.

#include "app/stencils/FrisketRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/FrisketMath.h"
#include "app/stencils/StencilMessages.h"
#include "framework/imaging/draw/AntialiasedLine.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/text/render/CTextRenderer.h"

namespace {

constexpr CPixel kTickInk = 0xFF202020u;
constexpr CPixel kRulerBorder = 0xFF969696u;

// The cache lives from its first use to the backdrop's end; the list object itself is
// made before main and goes at exit.
std::vector<CImage8*> gLabelImages;

uint32_t Pixel8(const CImage8* image, int32_t x, int32_t y) {
    return static_cast<const uint8_t*>(image->pixels)[static_cast<ptrdiff_t>(y) * image->rowBytes + x];
}

uint32_t Bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    const uint32_t top = p00 * (256 - fx) + p10 * fx;
    const uint32_t bottom = p01 * (256 - fx) + p11 * fx;
    return (top * (256 - fy) + bottom * fy) >> 16;
}

// The amount 0..255 as the 0..256 weight of the lerps.
uint32_t Weight(uint32_t amount) { return (amount * 256u + 127u) / 255u; }

// The per-pixel inverse mapping of a rotated, scaled level: image coordinates of
// pixel (0, 0) of an area and their steps per column and per row, in 16.16.
struct InverseMap {
    int32_t u0, v0, dux, dvx, duy, dvy;
};

// Level coordinates (u, v) = (lw / 2 - 0.5 + lx * stepX, lh / 2 - 0.5 + ly * stepY),
// where (lx, ly) is the pixel centre's offset from c turned back by the angle a.
InverseMap MapFor(double a, double stepX, double stepY, double lw, double lh, double cx, double cy, int32_t left,
                  int32_t top) {
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double dx = left + 0.5 - cx;
    const double dy = top + 0.5 - cy;
    InverseMap m{};
    m.u0 = ToFixed(lw / 2 - 0.5 + (c * dx - s * dy) * stepX);
    m.v0 = ToFixed(lh / 2 - 0.5 + (s * dx + c * dy) * stepY);
    m.dux = ToFixed(c * stepX);
    m.dvx = ToFixed(s * stepY);
    m.duy = ToFixed(-s * stepX);
    m.dvy = ToFixed(c * stepY);
    return m;
}

// Level pixels per drawn pixel along one axis, negated for a flip.
double LevelStep(int32_t levelSide, double firstSide, double k, uint32_t flipped) {
    const double step = levelSide / firstSide / k;
    return flipped ? -step : step;
}

// The bounding box of a w x h rectangle turned by a about c, grown by 2.
zCRect TurnedBox(double w, double h, double a, double cx, double cy) {
    const double c = std::fabs(std::cos(a));
    const double s = std::fabs(std::sin(a));
    const double ex = (w * c + h * s) / 2;
    const double ey = (w * s + h * c) / 2;
    return zCRect(RoundGeometry(cx - ex - 2), RoundGeometry(cy - ey - 2), RoundGeometry(cx + ex + 2),
                  RoundGeometry(cy + ey + 2));
}

// Turns modulo 1, with values within 0.00001 of a whole turn taken as 0.
double SnappedTurn(double t) {
    t = std::fmod(t, 1.0);
    if (t < 0) t += 1.0;
    if (!std::isfinite(t) || t >= 0.99999 || t < 0.00001) t = 0;
    return t;
}

// The coverage 0..1 of a pixel whose centre lies d inside an edge (negative outside).
// A distance that is not a number (geometry gone non-finite) covers nothing.
double EdgeCoverage(double d) { return d + 0.5 > 0.0 ? std::min(d + 0.5, 1.0) : 0.0; }

// A level's samples along rows: the inside case of SampleImage8 inline, with the
// level's fields held here, so that a loop writing 8-bit pixels does not reload them
// after every store; edges and the inverted samples go to the functions.
class LevelSampler {
public:
    LevelSampler(const CImage8* level, bool inverted)
        : level_(level),
          pixels_(static_cast<const uint8_t*>(level->pixels)),
          rowBytes_(level->rowBytes),
          lastColumn_(static_cast<uint32_t>(level->width - 1)),
          lastRow_(static_cast<uint32_t>(level->height - 1)),
          inverted_(inverted) {}

    uint32_t operator()(int32_t x, int32_t y) const {
        if (inverted_) return SampleInverted(level_, x, y);
        const int32_t ix = x >> 16;
        const int32_t iy = y >> 16;
        if (static_cast<uint32_t>(ix) < lastColumn_ && static_cast<uint32_t>(iy) < lastRow_) {
            const uint8_t* p = pixels_ + static_cast<ptrdiff_t>(iy) * rowBytes_ + ix;
            const uint8_t* q = p + rowBytes_;
            return Bilinear(p[0], p[1], q[0], q[1], static_cast<uint32_t>(x >> 8) & 255u,
                            static_cast<uint32_t>(y >> 8) & 255u);
        }
        return SampleImage8(level_, x, y);
    }

    // Hands store (x, sample) the n samples of a row from (u, v) in steps (dux, dvx).
    // Unturned at one level pixel per pixel the fractions stay put, and the inside of the
    // level runs as a plain loop over its row.
    template <class Store>
    void Row(int32_t u, int32_t v, int32_t dux, int32_t dvx, int32_t n, Store&& store) const {
        int32_t x = 0;
        const int32_t iy = v >> 16;
        if (!inverted_ && dvx == 0 && dux == 65536 && static_cast<uint32_t>(iy) < lastRow_) {
            const int32_t ix0 = u >> 16;
            const int32_t lo = static_cast<int32_t>(std::clamp<int64_t>(-int64_t{ix0}, 0, n));
            const int32_t hi = static_cast<int32_t>(std::clamp<int64_t>(int64_t{lastColumn_} - ix0, lo, n));
            for (; x < lo; ++x) store(x, (*this)(u + x * 65536, v));
            const uint8_t* p = pixels_ + static_cast<ptrdiff_t>(iy) * rowBytes_;
            const uint8_t* q = p + rowBytes_;
            const uint32_t fx = static_cast<uint32_t>(u >> 8) & 255u;
            const uint32_t fy = static_cast<uint32_t>(v >> 8) & 255u;
            for (; x < hi; ++x) {
                const ptrdiff_t i = ix0 + x;
                store(x, Bilinear(p[i], p[i + 1], q[i], q[i + 1], fx, fy));
            }
            for (; x < n; ++x) store(x, (*this)(u + x * 65536, v));
            return;
        }
        for (; x < n; ++x, u += dux, v += dvx) store(x, (*this)(u, v));
    }

private:
    const CImage8* level_;
    const uint8_t* pixels_;
    ptrdiff_t rowBytes_;
    uint32_t lastColumn_;
    uint32_t lastRow_;
    bool inverted_;
};

// The colours of the tint by relief byte for one row colour: towards the shade (black)
// by 128 - r up to 128, towards the highlight by r - 128 above. A pixel's colour depends
// on its row's colour and its relief byte alone, and row colours repeat over many rows,
// so each row colour's 256 colours are worked out once.
class TintTable {
public:
    explicit TintTable(CPixel highlight) : highlight_(highlight) {}
    const CPixel* For(CPixel rowColour) {
        if (made_ && rowColour == for_) return colours_;
        for (uint32_t r = 0; r < 256; ++r) {
            CPixel c = rowColour;
            if (r <= 128) {
                LerpPixelRGBTowards(c, 0xFF000000u, Weight(128 - r));
            } else {
                LerpPixelRGBTowards(c, highlight_, Weight(r - 128));
            }
            colours_[r] = c & 0x00FFFFFFu;
        }
        for_ = rowColour;
        made_ = true;
        return colours_;
    }

private:
    CPixel highlight_;
    CPixel for_ = 0;
    bool made_ = false;
    CPixel colours_[256];
};

}  // namespace

uint32_t SampleImage8(const CImage8* image, int32_t x, int32_t y) {
    const int32_t ix = x >> 16;
    const int32_t iy = y >> 16;
    if (ix < -1 || iy < -1 || ix >= image->width || iy >= image->height) return 0;
    const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255u;
    const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255u;
    if (ix >= 0 && iy >= 0 && ix < image->width - 1 && iy < image->height - 1) {
        // Inside: the four pixels without edge tests.
        const uint8_t* p = static_cast<const uint8_t*>(image->pixels) + static_cast<ptrdiff_t>(iy) * image->rowBytes + ix;
        const uint8_t* q = p + image->rowBytes;
        return Bilinear(p[0], p[1], q[0], q[1], fx, fy);
    }
    const auto at = [image](int32_t c, int32_t r) -> uint32_t {
        return c < 0 || r < 0 || c >= image->width || r >= image->height ? 0u : Pixel8(image, c, r);
    };
    return Bilinear(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy);
}

uint32_t SampleInverted(const CImage8* image, int32_t x, int32_t y) {
    const int32_t ix = x >> 16;
    const int32_t iy = y >> 16;
    const int32_t w = image->width;
    const int32_t h = image->height;
    if (ix < 0 || iy < 0 || ix > w - 2 || iy > h - 2) return 0;
    const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255u;
    const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255u;
    const auto at = [&](int32_t c, int32_t r) -> uint32_t {
        return c == 0 || r == 0 || c == w - 1 || r == h - 1 ? 0u : 255u - Pixel8(image, c, r);
    };
    return Bilinear(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1), fx, fy);
}

void DrawRotatedImage(CImage* target, CImageBase* image, const zCFPoint& c, const zCFPoint& d) {
    if (!target || !target->valid || !image || !image->valid || image->width <= 0 || image->height <= 0) return;
    const double w = image->width;
    const double h = image->height;
    const double a = std::atan2(d.y, d.x);
    zCRect box = TurnedBox(w, h, a, c.x, c.y);
    if (!box.Intersect(zCRect(0, 0, target->width, target->height)) || box.IsEmpty()) return;
    CImNav out(target, &box);
    if (!out.valid || !out.first) return;
    // Image coordinates of a target pixel centre: its offset from c along d and across.
    const InverseMap m = MapFor(-a, 1.0, 1.0, w, h, c.x, c.y, box.left, box.top);
    const bool deep = image->bitsPerPixel == 32;
    CImNav in32(deep ? image : nullptr, nullptr);
    if (deep && (!in32.valid || !in32.first)) return;
    for (int32_t y = 0; y < out.height; ++y) {
        CPixel* row = out.Row(y);
        int32_t u = m.u0 + y * m.duy;
        int32_t v = m.v0 + y * m.dvy;
        for (int32_t x = 0; x < out.width; ++x, u += m.dux, v += m.dvx) {
            if (deep) {
                CPixel p = 0;
                CImage::SampleBilinear(p, &in32, u, v);
                const uint32_t alpha = p >> 24;
                if (!alpha) continue;
                const CPixel kept = row[x] & 0xFF000000u;
                BlendPixelLerpAlpha(row[x], alpha, p);
                row[x] = (row[x] & 0x00FFFFFFu) | kept;
            } else {
                const uint32_t amount = SampleImage8(static_cast<CImage8*>(image), u, v);
                if (amount) LerpPixelRGBTowards(row[x], 0xFF000000u, Weight(amount));
            }
        }
    }
}

int32_t LabelImageCount() { return static_cast<int32_t>(gLabelImages.size()); }

CImage8* LabelImage(int32_t index) {
    return index >= 0 && index < LabelImageCount() ? gLabelImages[static_cast<size_t>(index)] : nullptr;
}

zResult DrawLabel(const zCString& text, const zCFPoint& p, const zCFPoint& d, CImage* target) {
    if (LabelImageCount() < 14) return kBadParameter;
    const auto glyph = [](char16_t ch) -> CImage8* {
        if (ch >= u'0' && ch <= u'9') return LabelImage(ch - u'0');
        if (ch == u'.') return LabelImage(10);
        return nullptr;
    };
    double total = 0;
    for (int32_t i = 0; i < text.Length(); ++i) {
        const char16_t ch = text.Data()[i];
        if ((ch < u'0' || ch > u'9') && ch != u'.') continue;
        CImage8* g = glyph(ch);
        if (!g) return kBadParameter;
        total += g->width;
    }
    double px = p.x - total / 2 * d.x;
    double py = p.y - total / 2 * d.y;
    for (int32_t i = 0; i < text.Length(); ++i) {
        CImage8* g = glyph(text.Data()[i]);
        if (!g) continue;
        const double half = g->width / 2.0;
        DrawRotatedImage(target, g, zCFPoint(static_cast<float>(px + half * d.x), static_cast<float>(py + half * d.y)),
                         d);
        px += g->width * d.x;
        py += g->width * d.y;
    }
    return kSuccess;
}

zResult BuildLabelImages() {
    FreeLabelImages();
    gLabelImages.assign(kLabelCount, nullptr);
    for (int32_t i = 0; i < kLabelCount; ++i) {
        zCString text;
        if (i < 10) {
            const char digit[2] = {static_cast<char>('0' + i), 0};
            (void)text.Assign(digit);
        } else if (i == 10) {
            (void)text.Assign(".");
        } else {
            text = PresetStringField(kRulerUnitNameIds[i - 11]);
            // A missing text: the unit shows no name.
            if (IsEmptyOrMissingText(text)) continue;
        }
        CTextRenderer renderer;
        renderer.pointSize = i <= 10 ? 9.0f : 10.8f;
        const int32_t w = std::max(1, renderer.GetTextWidth(text.Data()));
        const int32_t h = std::max(1, renderer.GetTextHeight(text.Data(), w + 1));
        auto* image = new CImage8(w, h);
        if (!image || !image->valid) {
            delete image;
            FreeLabelImages();
            return kOutOfMemory;
        }
        gLabelImages[static_cast<size_t>(i)] = image;
        const zResult result = renderer.DrawTextInImage(text, image);
        if (result != kSuccess) {
            FreeLabelImages();
            return result;
        }
    }
    return kSuccess;
}

void FreeLabelImages() {
    for (CImage8* image : gLabelImages)
        if (image && !image->held) delete image;
    gLabelImages.clear();
}

// ---- the image stencil ----

zResult CFrisketWidget::DrawImageStencil() {
    if (levels.size < 2 || !image || !image->valid || image->width <= 0 || image->height <= 0) return kSuccess;
    const double z = ViewZoom();
    const double s = z * scale;
    const double a = -(static_cast<double>(rotation) + ViewRotation()) * kTwoPi;
    const zCFPoint at = ViewOfOffset(centre);
    const double cx = static_cast<double>(at.x) - bounds.left;
    const double cy = static_cast<double>(at.y) - bounds.top;
    const double w0 = imageRect.right - imageRect.left;
    const double h0 = imageRect.bottom - imageRect.top;
    zCRect area = TurnedBox(w0 * s, h0 * s, a, cx, cy);
    area.Intersect(zCRect(0, 0, image->width, image->height));
    CImNav all(image, nullptr);
    if (!all.valid || !all.first) return kOutOfMemory;
    if (area.IsEmpty()) {
        all.Fill(0);
        drawnDragging = dragging;
        (void)RefreshEffects(0);
        return kSuccess;
    }
    // Everything outside the area is clear.
    for (int32_t y = 0; y < all.height; ++y) {
        CPixel* row = all.Row(y);
        if (y < area.top || y >= area.bottom) {
            std::fill(row, row + all.width, CPixel{0});
            continue;
        }
        std::fill(row, row + area.left, CPixel{0});
        std::fill(row + area.right, row + all.width, CPixel{0});
    }
    const CImage8* level = levels.data[LevelFor(s)];
    const InverseMap m = MapFor(a, LevelStep(level->width, w0, s, flippedH), LevelStep(level->height, h0, s, flippedV),
                                level->width, level->height, cx, cy, area.left, area.top);
    CImNav nav(image, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    const int32_t w = nav.width;
    const int32_t h = nav.height;
    const LevelSampler sample(level, inverted != 0);
    // Tint: the style colour under a sheen light at the top and dark at the bottom,
    // shaded or lit by the relief.
    const CPixel base = GetColour();
    const CPixel highlight = GreyLevel(base) < 221 ? 0xFFFFFFFFu : 0xFF808080u;
    // Rows are tinted in two streams in the quick drawing, each with its own table.
    TintTable ahead(highlight);
    TintTable behind(highlight);
    const auto rowColour = [&](int32_t y) {
        CPixel c = base;
        BlendPixelOverAlpha(c, 48, GreyPixel(static_cast<uint32_t>(255 - 255 * y / h)));
        return c;
    };
    // The row's pixels that are not clear take their colour from their relief byte.
    const auto tint = [&](int32_t y, TintTable& table) {
        const CPixel* colours = table.For(rowColour(y));
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const CPixel p = row[x];
            if (p >> 24) row[x] = (p & 0xFF000000u) | colours[(p >> 16) & 255u];
        }
    };
    if (!dragging) {
        for (int32_t y = 0; y < h; ++y) {
            CPixel* row = nav.Row(y);
            const int32_t u = m.u0 + y * m.duy;
            const int32_t v = m.v0 + y * m.dvy;
            sample.Row(u, v, m.dux, m.dvx, w, [row](int32_t x, uint32_t c) { row[x] = (c << 24) | (c * 257u); });
        }
        if (!BlurHalfNav(&nav, 1.0f, false)) return kOutOfMemory;
        // The relief of a row reads the blurred values of the rows above and below, which
        // the tint overwrites: each row is tinted once the row below it has its relief.
        for (int32_t y = 0; y < h; ++y) {
            CPixel* row = nav.Row(y);
            const CPixel* above = nav.Row(std::max(0, y - 1));
            const CPixel* below = nav.Row(std::min(h - 1, y + 1));
            for (int32_t x = 0; x < w; ++x) {
                if (!(row[x] >> 24)) continue;
                const uint32_t n = (below[std::min(w - 1, x + 1)] & 0xFFFFu) >> 9;
                const uint32_t p = (above[std::max(0, x - 1)] & 0xFFFFu) >> 9;
                const uint32_t red = static_cast<uint32_t>(std::clamp(128 + static_cast<int32_t>(n) - static_cast<int32_t>(p), 0, 255));
                row[x] = (row[x] & 0xFF00FFFFu) | (red << 16);
            }
            if (y > 0) tint(y - 1, behind);
        }
        tint(h - 1, behind);
    } else {
        const int32_t bw = w / 2 + 1 <= w ? w / 2 + 1 : w;
        const int32_t bh = h / 2 + 1 <= h ? h / 2 + 1 : h;
        // Samples, two rows at a time, each pair followed by its blocks of the
        // half-resolution relief buffer in the low halves of the area's top-left pixels
        // (block (x, y) in pixel (x, y), a row already sampled). A block takes the sum of
        // its alphas (the top bytes) times 64.
        for (int32_t by = 0; by < bh; ++by) {
            CPixel* rows[2] = {nullptr, nullptr};
            for (int32_t i = 0; i < 2; ++i) {
                const int32_t y = 2 * by + i;
                if (y >= h) break;
                CPixel* row = nav.Row(y);
                const int32_t u = m.u0 + y * m.duy;
                const int32_t v = m.v0 + y * m.dvy;
                sample.Row(u, v, m.dux, m.dvx, w, [row](int32_t x, uint32_t c) { row[x] = c << 24; });
                rows[i] = row;
            }
            CPixel* blocks = nav.Row(by);
            const auto put = [blocks](int32_t bx, uint32_t sum) {
                blocks[bx] = (blocks[bx] & 0xFFFF0000u) | ((sum * 64u) & 0xFFFFu);
            };
            // Blocks of two columns, then a last one of one column and those of none.
            const CPixel* r0 = rows[0];
            const CPixel* r1 = rows[1];
            const int32_t whole = w / 2;
            if (r1) {
                for (int32_t bx = 0; bx < whole; ++bx)
                    put(bx, (r0[2 * bx] >> 24) + (r0[2 * bx + 1] >> 24) + (r1[2 * bx] >> 24) + (r1[2 * bx + 1] >> 24));
            } else if (r0) {
                for (int32_t bx = 0; bx < whole; ++bx) put(bx, (r0[2 * bx] >> 24) + (r0[2 * bx + 1] >> 24));
            } else {
                for (int32_t bx = 0; bx < whole; ++bx) put(bx, 0);
            }
            for (int32_t bx = whole; bx < bw; ++bx) {
                const int32_t x = 2 * bx;
                uint32_t sum = 0;
                if (x < w) sum = (r0 ? r0[x] >> 24 : 0u) + (r1 ? r1[x] >> 24 : 0u);
                put(bx, sum);
            }
        }
        const zCRect half(area.left, area.top, area.left + bw, area.top + bh);
        CImNav buffer(image, &half);
        if (!buffer.valid || !buffer.first || !BlurHalfNav(&buffer, 0.5f, false)) return kOutOfMemory;
        // B at (X, Y), four times over; blocks outside the buffer read the nearest one.
        // Per pixel row, the sums of B's two block rows (twice the one row when the pixel
        // row falls on it) by block column; along a row, B's columns count twice a block
        // column of an even X and the two block columns of an odd one.
        const auto bufferRow = [&](int32_t by) { return buffer.Row(std::clamp(by, 0, bh - 1)); };
        struct Pair {
            const CPixel* top;
            const CPixel* bottom;
            int32_t last;
            int32_t operator()(int32_t bx) const {
                const int32_t b = std::clamp(bx, 0, last);
                const int32_t t = static_cast<int32_t>(top[b] & 0xFFFFu);
                return bottom ? t + static_cast<int32_t>(bottom[b] & 0xFFFFu) : 2 * t;
            }
        };
        const auto pairAt = [&](int32_t y) {
            return Pair{bufferRow(y >> 1), (y & 1) != 0 ? bufferRow((y >> 1) + 1) : nullptr, bw - 1};
        };
        const auto relief = [](int32_t next, int32_t previous) -> uint32_t {
            const int32_t n = next / 2048;               // floor(B / 512)
            const int32_t p = (previous + 2047) / 2048;  // ceil(B / 512)
            return static_cast<uint32_t>(std::clamp(128 + n - p, 0, 255));
        };
        // Rows holding the buffer keep their relief byte until no later row reads them
        // (row t is read up to pixel row 2t + 2; the last buffer row to the end), and are
        // tinted then; the rows below the buffer are tinted as their relief is made.
        int32_t tinted = 0;
        for (int32_t y = 0; y < h; ++y) {
            CPixel* row = nav.Row(y);
            const Pair next = pairAt(y + 1);
            const Pair previous = pairAt(y - 1);
            const CPixel* colours = y >= bh ? ahead.For(rowColour(y)) : nullptr;
            const auto put = [&](int32_t x, int32_t n, int32_t q) {
                const CPixel p = row[x];
                if (!(p >> 24)) return;
                const uint32_t red = relief(n, q);
                row[x] = colours ? (p & 0xFF000000u) | colours[red] : (p & 0xFF00FFFFu) | (red << 16);
            };
            // Pixels 2b and 2b + 1 read B (x + 1) and B (x - 1) from block columns b - 1 .. b + 1:
            // an odd X spans two block columns, an even one one.
            int32_t nextHere = next(0);
            int32_t previousBefore = previous(-1);
            for (int32_t b = 0; 2 * b < w; ++b) {
                const int32_t nextAfter = next(b + 1);
                const int32_t previousHere = previous(b);
                put(2 * b, nextHere + nextAfter, previousBefore + previousHere);
                if (2 * b + 1 < w) put(2 * b + 1, 2 * nextAfter, 2 * previousHere);
                nextHere = nextAfter;
                previousBefore = previousHere;
            }
            for (; tinted < bh - 1 && tinted < h && 2 * tinted + 2 <= y; ++tinted) tint(tinted, behind);
        }
        for (; tinted < bh && tinted < h; ++tinted) tint(tinted, behind);
    }
    drawnDragging = dragging;
    (void)RefreshEffects(0);
    return kSuccess;
}

// ---- the ruler ----

double RulerInterval(double q) {
    static constexpr double kLarge[] = {2, 4, 5, 10, 20, 25, 40, 50, 100, 200, 250, 500};
    static constexpr double kSmall[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5};
    if (q > 1) {
        for (double v : kLarge)
            if (v >= q) return v;
        return 1000;
    }
    for (double v : kSmall)
        if (v >= q) return v;
    return 1.0;
}

bool CRulerLabelRule::IsLong(const char* text) {
    const size_t n = std::strlen(text);
    return n > 4 || (n == 4 && !std::strchr(text, '.'));
}

bool CRulerLabelRule::Take(int64_t tick, const char* text) {
    if (sparse_ && tick % 4 == 2) {
        lastLong_ = false;
        return false;
    }
    const bool isLong = IsLong(text);
    if (isLong && lastLong_) {
        lastLong_ = false;
        return false;
    }
    lastLong_ = isLong;
    return true;
}

zResult CFrisketWidget::DrawRuler() {
    if (!image || !image->valid || image->width <= 0 || image->height <= 0) return kSuccess;
    zResult labels = kSuccess;
    if (LabelImageCount() < 12) labels = BuildLabelImages();
    const double z = ViewZoom();
    const double s = z * scale;
    const double bodyH = std::max(2.0, 65.0 * s);
    const double bodyL = std::max(10.0, s * rulerLength);
    const double scaleL = std::max(10.0, s * (static_cast<double>(rulerLength) - 40.0));
    float dpiValue = 0.0f;
    const int32_t asked = QueryBackbone(kMsgProjectResolution, this, msg_detail::Pack(&dpiValue));
    const double dpi = asked == 0 && dpiValue > 0.0f && std::isfinite(dpiValue) ? dpiValue : 75.0;
    const double t = SnappedTurn(static_cast<double>(ViewRotation()) + rotation);
    const double angle = t * kTwoPi;
    const double ca = std::cos(angle);
    const double sa = std::sin(angle);
    const zCFPoint at = ViewOfOffset(centre);
    const double cx = static_cast<double>(at.x) - bounds.left;
    const double cy = static_cast<double>(at.y) - bounds.top;
    // Local ruler coordinates (x along, y across) to display positions, and back.
    const auto toView = [&](double lx, double ly) {
        return zCFPoint(static_cast<float>(cx + lx * ca - ly * sa), static_cast<float>(cy + lx * sa + ly * ca));
    };
    CImNav nav(image, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    const int32_t rows = nav.height;
    const CPixel base = GetColour();
    for (int32_t y = 0; y < rows; ++y) {
        CPixel rowColour = base;
        BlendPixelOverAlpha(rowColour, 64, GreyPixel(static_cast<uint32_t>(255 - 255 * y / rows)));
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < nav.width; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            const double lx = dx * ca + dy * sa;
            const double ly = -dx * sa + dy * ca;
            const double inside = std::min(bodyL / 2 - std::fabs(lx), bodyH / 2 - std::fabs(ly));
            const double cover = EdgeCoverage(inside);
            if (cover <= 0.0) {
                row[x] = 0;
                continue;
            }
            CPixel p = rowColour;
            const double border = std::clamp(std::min(inside + 0.5, 2.0 - inside), 0.0, 1.0);
            if (border > 0.0) LerpPixelRGBTowards(p, kRulerBorder, static_cast<uint32_t>(border * 256.0));
            row[x] = (static_cast<uint32_t>(cover * 255.0 + 0.5) << 24) | (p & 0x00FFFFFFu);
        }
    }
    const double m = std::min(7.0, bodyH / 2);
    const double n = std::min(4.0, bodyH / 3);
    CImage8* zero = LabelImage(0);
    const double h0 = zero ? zero->height / 2.0 : 0.0;
    const zCRect inImage(0, 0, nav.width, nav.height);
    const auto inside = [&](const zCFPoint& p) {
        return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(inImage.right) && p.y < static_cast<float>(inImage.bottom);
    };
    CImage* endMark = CImage::FindOrCreateFromRes(kRulerEndMarkId, nullptr, nullptr);
    for (int32_t pass = 0; pass < 4; ++pass) {
        const int32_t edge = pass & 1;
        if (pass == 1 && bodyH < 50) continue;
        // The edge's start and its direction and inward normal, in local coordinates.
        const double sx = edge ? bodyL / 2 : -bodyL / 2;
        const double sy = edge ? bodyH / 2 : -bodyH / 2;
        const double dirX = edge ? -1.0 : 1.0;
        const double inY = edge ? -1.0 : 1.0;
        const zCFPoint dir(static_cast<float>(dirX * ca), static_cast<float>(dirX * sa));
        const zCFPoint inward(static_cast<float>(-inY * sa), static_cast<float>(inY * ca));
        if (pass >= 2) {
            if (!endMark || !endMark->valid) continue;
            const double along = endMark->height / 2.0;
            const zCFPoint c = toView(sx + dirX * along, sy + inY * bodyH / 2);
            DrawRotatedImage(image, endMark, c, inward);
            continue;
        }
        const int32_t units = std::clamp(edge ? rulerUnitsB : rulerUnitsA, 0, 4);
        if (units == 4) continue;
        double q = 20.0 / z;
        double total = scaleL / z;
        if (units != 0) {
            q = q / dpi;
            total = total / dpi;
            if (units == 2) {
                q *= 25.4;
                total *= 25.4;
            } else if (units == 3) {
                q *= 2.54;
                total *= 2.54;
            }
        }
        const double interval = RulerInterval(q);
        const double count = std::floor(total / interval);
        const double spacing = 0.5 * scaleL / (total / interval);
        if (!(spacing > 0.0) || !std::isfinite(spacing) || !(count >= 0.0)) continue;
        const double last = 2.0 * count;
        // Only the ticks that can reach into the display image (the corners' reach
        // along the edge, plus a tick's length) are visited.
        double lo = 1e300;
        double hi = -1e300;
        for (const zCFPoint corner : {zCFPoint(0, 0), zCFPoint(float(nav.width), 0),
                                      zCFPoint(0, float(nav.height)), zCFPoint(float(nav.width), float(nav.height))}) {
            const double dx = corner.x - cx;
            const double dy = corner.y - cy;
            const double lx = dx * ca + dy * sa;
            const double along = (lx - sx) * dirX - 20.0 * s;
            lo = std::min(lo, along);
            hi = std::max(hi, along);
        }
        const double first = std::max(0.0, std::ceil((lo - m - 1) / spacing));
        const double end = std::min(last, std::floor((hi + m + 1) / spacing));
        // Beyond 2^52 ticks the positions are no longer distinct doubles: nothing to draw.
        if (!(first <= end) || end > 4.0e15) continue;
        CRulerLabelRule rule(spacing);
        for (int64_t tick = static_cast<int64_t>(first); tick <= static_cast<int64_t>(end); ++tick) {
            const double i = static_cast<double>(tick);
            const double along = 20.0 * s + i * spacing;
            const bool major = tick % 2 == 0;
            const double length = major ? m : n;
            const zCFPoint from = toView(sx + dirX * along, sy);
            const zCFPoint to = toView(sx + dirX * along, sy + inY * length);
            if (!inside(from) || !inside(to)) continue;
            DrawAntialiasedLine(from.x, from.y, to.x, to.y, kTickInk, nav);
            if (!major || bodyH <= 24) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%g", (i / 2) * interval);
            if (!rule.Take(tick, text)) continue;
            zCString label;
            (void)label.Assign(text);
            const zCFPoint p(static_cast<float>(to.x + h0 * inward.x), static_cast<float>(to.y + h0 * inward.y));
            (void)DrawLabel(label, p, dir, image);
        }
        if (bodyH > 36 && bodyL > 90) {
            if (CImage8* name = LabelImage(units + 11)) {
                const double along = 14.0 + name->width / 2.0;
                const double across = h0 * 2.8 + m;
                DrawRotatedImage(image, name, toView(sx + dirX * along, sy + inY * across), dir);
            }
        }
    }
    drawnDragging = dragging;
    (void)RefreshEffects(0);
    return labels;
}

// ---- the paint mask ----

namespace {

// The coverage over the navigator, whose pixel (0, 0) lies at (dx, dy) in the box the map
// is anchored at: raising the bytes to it, or writing it.
void SampleCoverage(const CImage8* level, bool inverted, const InverseMap& m, int64_t dx, int64_t dy, CImNav8& nav,
                    bool raise) {
    const LevelSampler sample(level, inverted);
    for (int32_t y = 0; y < nav.height; ++y) {
        uint8_t* row = nav.Row(y);
        const int64_t ry = dy + y;
        const int32_t u = static_cast<int32_t>(m.u0 + ry * m.duy + dx * m.dux);
        const int32_t v = static_cast<int32_t>(m.v0 + ry * m.dvy + dx * m.dvx);
        if (raise) {
            sample.Row(u, v, m.dux, m.dvx, nav.width, [row](int32_t x, uint32_t c) {
                if (c > row[x]) row[x] = static_cast<uint8_t>(c);
            });
        } else {
            sample.Row(u, v, m.dux, m.dvx, nav.width, [row](int32_t x, uint32_t c) { row[x] = static_cast<uint8_t>(c); });
        }
    }
}

// Areas of fewer pixels are sampled without keeping the coverage.
constexpr int64_t kKeptCoverageArea = 64 * 1024;

}  // namespace

bool CFrisketWidget::RaiseFromCoverage(CImage8* mask, const zCRect& box, const zCRect& area, const CoverageKey& key) {
    const zCRect wanted = area - zCPoint(box.left, box.top);
    if (!coverage || !(coverageKey_ == key) || !coverageHeld.Contains(wanted)) {
        // The part of the box over the mask, where the coverage can be asked for.
        zCRect held = box;
        held.Intersect(zCRect(0, 0, mask->width, mask->height));
        held = held - zCPoint(box.left, box.top);
        if (held.IsEmpty() || !held.Contains(wanted)) return false;
        const int32_t w = held.right - held.left;
        const int32_t h = held.bottom - held.top;
        if (!coverage || coverage->width != w || coverage->height != h) {
            coverage.reset();
            auto fresh = std::make_unique<CImage8>(w, h);
            if (!fresh->valid) return false;
            coverage = std::move(fresh);
        }
        CImNav8 into(coverage.get(), nullptr);
        if (!into.valid || !into.first) {
            coverage.reset();
            return false;
        }
        const InverseMap m{key.u0, key.v0, key.dux, key.dvx, key.duy, key.dvy};
        SampleCoverage(levels.data[key.level], key.inverted != 0, m, held.left, held.top, into, false);
        coverageKey_ = key;
        coverageHeld = held;
    }
    const zCRect from = wanted - zCPoint(coverageHeld.left, coverageHeld.top);
    CImNav8 in(coverage.get(), &from);
    CImNav8 out(mask, &area);
    if (!in.valid || !in.first || !out.valid || !out.first) return false;
    // The width held apart: a byte store could otherwise be the navigator's own field.
    const int32_t w = out.width;
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* src = in.Row(y);
        uint8_t* dst = out.Row(y);
        for (int32_t x = 0; x < w; ++x) dst[x] = std::max(dst[x], src[x]);
    }
    return true;
}

zResult CFrisketWidget::DrawPaintCoverage(CImage8* mask, const zCRect& rect) {
    if (!mask || !mask->valid || !manager || !manager->canvas) return kOutOfMemory;
    const zCFPoint half = CanvasHalfSize();
    const double cx = static_cast<double>(half.x) + centre.x;
    const double cy = static_cast<double>(half.y) + centre.y;
    if (kind == kStencilImage && levels.size >= 2) {
        const double a = -static_cast<double>(rotation) * kTwoPi;
        const double w0 = imageRect.right - imageRect.left;
        const double h0 = imageRect.bottom - imageRect.top;
        const zCRect box = TurnedBox(w0 * scale, h0 * scale, a, cx, cy);
        zCRect area = box;
        area.Intersect(rect);
        area.Intersect(zCRect(0, 0, mask->width, mask->height));
        if (area.IsEmpty()) return kSuccess;
        const int32_t index = LevelFor(scale);
        const CImage8* level = levels.data[index];
        // Anchored at the whole box, so that any piece samples exactly as a whole rebuild.
        const InverseMap m = MapFor(a, LevelStep(level->width, w0, scale, flippedH),
                                    LevelStep(level->height, h0, scale, flippedV), level->width, level->height, cx, cy,
                                    box.left, box.top);
        const CoverageKey key{shapeStamp, index, inverted, m.u0, m.v0, m.dux, m.dvx, m.duy, m.dvy,
                              box.right - box.left, box.bottom - box.top};
        // Large areas (a drag's) go through the kept coverage; small pieces are sampled.
        if (static_cast<int64_t>(area.right - area.left) * (area.bottom - area.top) >= kKeptCoverageArea &&
            RaiseFromCoverage(mask, box, area, key))
            return kSuccess;
        CImNav8 nav(mask, &area);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        SampleCoverage(level, inverted != 0, m, area.left - box.left, area.top - box.top, nav, true);
        return kSuccess;
    }
    if (kind != kStencilRuler) return kSuccess;
    const double z = ViewZoom();
    const double s = z * scale;
    const double w = std::max(10.0, s * rulerLength) / z;
    const double h = std::max(2.0, s * 65.0) / z;
    double turn = std::fmod(SnappedTurn(rotation), 0.5);
    if (turn >= 0.49999 || turn < 0.00001) turn = 0;
    const double a = turn * kTwoPi;
    zCRect area = TurnedBox(w, h, a, cx, cy);
    area.Intersect(rect);
    area.Intersect(zCRect(0, 0, mask->width, mask->height));
    if (area.IsEmpty()) return kSuccess;
    CImNav8 nav(mask, &area);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    const double ca = std::cos(a);
    const double sa = std::sin(a);
    for (int32_t y = 0; y < nav.height; ++y) {
        uint8_t* row = nav.Row(y);
        for (int32_t x = 0; x < nav.width; ++x) {
            const double dx = area.left + x + 0.5 - cx;
            const double dy = area.top + y + 0.5 - cy;
            const double lx = dx * ca + dy * sa;
            const double ly = -dx * sa + dy * ca;
            const double cover = EdgeCoverage(w / 2 - std::fabs(lx)) * EdgeCoverage(h / 2 - std::fabs(ly));
            const uint32_t c = static_cast<uint32_t>(cover * 255.0 + 0.5);
            if (c > row[x]) row[x] = static_cast<uint8_t>(c);
        }
    }
    return kSuccess;
}
