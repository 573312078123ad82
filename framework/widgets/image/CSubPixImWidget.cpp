/*
 * Draws a source image at a fractional position by resampling it into the widget's own, slightly
 * larger image. The position setters store the float position and enlarge the stored bounds, then
 * pass the whole part to the base class, whose layout leads to SizeImageToWidget and so to
 * RenderContent. That method turns the two fractions into weights and mixes along both axes, along
 * one, or copies plainly. The source is only read while rendering, so repeated moves do not blur
 * it further.
 */
#include "framework/widgets/image/CSubPixImWidget.h"

#include <climits>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/widgets/image/ImageWidgetSupport.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

// Truncated toward zero; wild values saturate.
int32_t Whole(float v) { return ClampToInt32(double(v)); }

// What the resampling reads outside the source: transparent white.
constexpr CPixel kOutside = 0x00FFFFFFu;

bool Clear(CPixel p) { return (p >> 24) == 0; }

CPixel WithAlpha(CPixel p, uint32_t alpha) { return (p & 0x00FFFFFFu) | alpha << 24; }
CPixel WithColourOf(CPixel p, CPixel colourFrom) { return (p & 0xFF000000u) | (colourFrom & 0x00FFFFFFu); }

// One step of a single-direction shift: c is the pixel whose weight is `weight`, p the
// one before it.
CPixel ShiftMix(CPixel p, CPixel c, uint32_t weight) {
    // When just one of the two pixels is visible, its colour is kept and only its alpha is scaled,
    // so the hidden colour of a clear pixel cannot tint the edge. An alpha of 255 at weight 128
    // becomes 127.
    const bool pClear = Clear(p);
    const bool cClear = Clear(c);
    if (pClear && !cClear) return WithAlpha(c, ((c >> 24) * weight) >> 8);
    if (cClear && !pClear) return WithAlpha(p, ((p >> 24) * (256 - weight)) >> 8);
    if (!pClear) return MixToward(p, c, weight);
    return p;
}

}  // namespace

// Each word holds two channels 16 bits apart, which leaves room for the product. A negative
// difference wraps, but adding v back and masking gives the right channel: 100 toward 200 at
// weight 64 gives 125, and 200 toward 100 gives 175. The weight runs from 0 (v) to 256 (u).
CPixel MixToward(CPixel v, CPixel u, uint32_t weight) {
    constexpr uint32_t kLanes = 0x00FF00FFu;
    const uint32_t vLow = v & kLanes;
    const uint32_t vHigh = (v >> 8) & kLanes;
    const uint32_t low = (vLow + ((((u & kLanes) - vLow) * weight) >> 8)) & kLanes;
    const uint32_t high = (vHigh + (((((u >> 8) & kLanes) - vHigh) * weight) >> 8)) & kLanes;
    return low | high << 8;
}

CSubPixImWidget::~CSubPixImWidget() { image_widget::ReleaseHeld(source); }

// ---- position and size ----

void CSubPixImWidget::ForceRender(bool wider, bool taller) {
    // An edge already at INT32_MAX stays there, since incrementing it would overflow.
    if (wider && bounds.right < INT32_MAX) ++bounds.right;
    if (taller && bounds.bottom < INT32_MAX) ++bounds.bottom;
}

zResult CSubPixImWidget::SetPositionF(float x, float y, int32_t redraw) {
    // The fraction is stored before the base call because rendering during that call reads it.
    xf = x;
    yf = y;
    ForceRender(true, false);
    // The base method is named explicitly: this class's own SetPosition leads back to SetPositionF
    // and would recurse without end.
    return CWidget::SetPosition(Whole(x), Whole(y), redraw);
}

zResult CSubPixImWidget::SetPositionFP(const zCFPoint& p, int32_t redraw) { return SetPositionF(p.x, p.y, redraw); }

zResult CSubPixImWidget::SetXF(float x, int32_t redraw) {
    xf = x;
    ForceRender(true, false);
    return CWidget::SetX(Whole(x), redraw);
}

zResult CSubPixImWidget::SetYF(float y, int32_t redraw) {
    yf = y;
    ForceRender(false, true);
    return CWidget::SetY(Whole(y), redraw);
}

zResult CSubPixImWidget::OffsetF(const zCFPoint& delta, int32_t redraw) {
    // The sum is kept in floats so that small moves add up: from 10, four offsets of 0.25 give
    // whole positions 10, 10, 10 and 11.
    xf += delta.x;
    yf += delta.y;
    ForceRender(true, false);
    return CWidget::SetPosition(Whole(xf), Whole(yf), redraw);
}

zResult CSubPixImWidget::MoveByF(float dx, float dy) { return OffsetF(zCFPoint(dx, dy), 1); }

// The integer setters go through the float ones, so that xf and yf stay in step with the bounds.
zResult CSubPixImWidget::SetPosition(int32_t x, int32_t y, int32_t redraw) {
    return SetPositionF(float(x), float(y), redraw);
}
zResult CSubPixImWidget::SetX(int32_t x, int32_t redraw) { return SetXF(float(x), redraw); }
zResult CSubPixImWidget::SetY(int32_t y, int32_t redraw) { return SetYF(float(y), redraw); }
zResult CSubPixImWidget::MoveBy(int32_t dx, int32_t dy, int32_t) { return MoveByF(float(dx), float(dy)); }

zResult CSubPixImWidget::SetSize(int32_t width, int32_t height, int32_t redraw) {
    const int32_t w = width < INT32_MAX ? width + 1 : width;
    const int32_t h = height < INT32_MAX ? height + 1 : height;
    return CImWidget::SetSize(w, h, redraw);
}

zResult CSubPixImWidget::SizeToImage(int32_t redraw) {
    if (!source) return kSuccess;
    // Calls CWidget directly because this class's SetSize would add the spare pixel a second time.
    return CWidget::SetSize(source->width + 1, source->height + 1, redraw);
}

zResult CSubPixImWidget::SetImage(CImage* newImage, int32_t sizeToImage, int32_t redraw) {
    if (newImage != source) image_widget::ReleaseHeld(source);
    if (scaleToWidget) {
        // A copy resampled to the widget's current size becomes the source; the widget
        // keeps its size.
        source = new CImage(GetWidth(), GetHeight());
        if (!source || !source->valid) {
            if (newImage && newImage != source && newImage->held == 0) delete newImage;
            return kOutOfMemory;
        }
        const zResult result = newImage ? ScaleImage(source, newImage, 1) : kBadParameter;
        // With scaling set, the passed image is used up on success and on failure alike: an unheld
        // one is deleted, a held one is left to its owner.
        if (newImage && newImage->held == 0) delete newImage;
        if (result != kSuccess) return result;
        sizeToImage = 0;
    } else {
        source = newImage;
    }
    if (sizeToImage) return SizeToImage(redraw);
    if (visible) (void)InvalidateBounds(0);  // repainting is best effort: a missed mark is redrawn with the next change
    if (redraw) (void)Present();
    return kSuccess;
}

zResult CSubPixImWidget::SizeImageToWidget() {
    if (GetWidth() < 1 || GetHeight() < 1) return kSuccess;
    // The picture is rendered again also at an unchanged size: the fraction may have moved.
    bool changed = false;
    const zResult result = FitOwnImage(&changed);
    if (result != kSuccess) return result;
    return RenderContent();
}

// ---- resampling ----

zResult CSubPixImWidget::RenderContent() {
    if (!source || !source->valid || !image) return kSuccess;
    // The weight of the pixel at the same index; its left or upper neighbour gets the rest. For xf
    // = 10.25, 2624 & 255 is 64, so a is 192 and the neighbour counts 64 / 256. A zero fraction
    // gives 256, which means no shift on that axis.
    const uint32_t a = 256 - (uint32_t(Whole(xf * 256.0f)) & 255);
    const uint32_t b = 256 - (uint32_t(Whole(yf * 256.0f)) & 255);
    int32_t w = 0;
    int32_t h = 0;
    {
        CImNav out(image, nullptr);
        CImNav in(source, nullptr);
        if (!out.valid || !out.first || !in.valid || !in.first) return kOutOfMemory;
        // One less than the own image, so that column w and row h still exist for what the shift
        // pushes out.
        w = out.width - 1 < in.width ? out.width - 1 : in.width;
        h = out.height - 1 < in.height ? out.height - 1 : in.height;
        // Only the top-left w × h source pixels are used.
        auto S = [&](int32_t i, int32_t j) -> CPixel {
            return i >= 0 && j >= 0 && i < w && j < h ? in.At(i, j) : kOutside;
        };
        // Output pixel (i, j) mixes source pixels (i - 1, j - 1) to (i, j); at the borders some of
        // them fall outside and read as transparent.
        if (a < 256 && b < 256) {
            for (int32_t j = 0; j <= h; ++j) {
                CPixel* row = out.Row(j);
                for (int32_t i = 0; i <= w; ++i) {
                    CPixel tl = S(i - 1, j - 1), tr = S(i, j - 1), bl = S(i - 1, j), br = S(i, j);
                    const bool tlClear = Clear(tl), trClear = Clear(tr), blClear = Clear(bl), brClear = Clear(br);
                    if (tlClear && trClear && blClear && brClear) {
                        row[i] = 0;
                        continue;
                    }
                    // Transparent pixels borrow a visible neighbour's colour, so that the
                    // mix shows no dark fringe; their alpha stays 0.
                    if (tlClear)
                        tl = WithColourOf(tl, tr);
                    else if (trClear)
                        tr = WithColourOf(tr, tl);
                    if (blClear)
                        bl = WithColourOf(bl, br);
                    else if (brClear)
                        br = WithColourOf(br, bl);
                    // A pair that is wholly clear takes its colours from the other row. This must
                    // follow the sideways borrowing: if only br is visible, bl has its colour by
                    // now and passes it on to tl.
                    if (tlClear && trClear) {
                        tl = WithColourOf(tl, bl);
                        tr = WithColourOf(tr, br);
                    }
                    if (blClear && brClear) {
                        bl = WithColourOf(bl, tl);
                        br = WithColourOf(br, tr);
                    }
                    // Sideways first, then downwards. With a = 192, b = 128 and only br visible at
                    // alpha 255, the lower mix has alpha 191 and the result 95.
                    row[i] = MixToward(MixToward(tl, tr, a), MixToward(bl, br, a), b);
                }
            }
            return kSuccess;
        }
        // The vertical position is whole, so pixels mix only with their left neighbour, and column
        // w takes the rest of source column w - 1.
        if (a < 256) {
            for (int32_t j = 0; j < h; ++j) {
                CPixel* row = out.Row(j);
                for (int32_t i = 0; i <= w; ++i) row[i] = ShiftMix(S(i - 1, j), S(i, j), a);
            }
            return kSuccess;
        }
        // The same for a purely vertical shift, where row h takes the rest of source row h - 1.
        if (b < 256) {
            for (int32_t j = 0; j <= h; ++j) {
                CPixel* row = out.Row(j);
                for (int32_t i = 0; i < w; ++i) row[i] = ShiftMix(S(i, j - 1), S(i, j), b);
            }
            return kSuccess;
        }
    }
    // A whole-pixel position: the source as it is, with a transparent spare column and row.
    const zResult result = CopyImage(image, source);
    if (result != kSuccess) return result;
    CImNav out(image, nullptr);
    if (!out.valid || !out.first) return kOutOfMemory;
    // Done after the copy, so that the spare column and row end up transparent even when the
    // source is large enough to reach into them.
    for (int32_t j = 0; j < out.height; ++j) out.At(w, j) = kOutside;
    CPixel* spare = out.Row(h);
    for (int32_t i = 0; i < out.width; ++i) spare[i] = kOutside;
    return kSuccess;
}
