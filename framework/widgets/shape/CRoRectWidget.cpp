/*
 * Renders a filled rectangle with an optional border, top bar and rounded corners into the
 * widget's image. Setters store one value and pass through ApplyChange, which on request drops the
 * image, has the base class provide a new one and reapplies the effects. RenderContent paints
 * square bands first and then reworks the selected corners, with partial coverage smoothing
 * fractional edges. Parsing uses the same setters with rebuild and present off. The calls that
 * would supply an outside image are accepted but do nothing.
 */
#include "framework/widgets/shape/CRoRectWidget.h"

#include <cmath>

#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/shape/ShapeChunks.h"
#include "framework/widgets/widget/WidgetData.h"

// Turns a fraction of a pixel into a 0 to 255 weight, rounding halves away from zero: 0.5 gives
// 127.5, then 128. Fractions outside 0 to 1 are not limited to that range, so callers must keep to
// it.
int32_t CoverageOf(float f) {
    const float product = f * 255.0f;
    const float rounded = product > 0.0f ? product + 0.5f : product - 0.5f;
    return ClampToInt32(double(rounded));
}

// ---- setters ----

zResult CRoRectWidget::SetRadius(float value, int32_t rebuild, int32_t present) {
    // Stored unchecked: RenderContent treats zero or less as square corners.
    radius = value;
    return ApplyChange(rebuild, present);
}

zResult CRoRectWidget::SetBorderWidth(float value, int32_t rebuild, int32_t present) {
    // May be fractional; RenderContent mixes the last row and column. Zero or less draws no side
    // or bottom border.
    borderWidth = value;
    return ApplyChange(rebuild, present);
}

zResult CRoRectWidget::SetBarHeight(float value, int32_t rebuild, int32_t present) {
    // Measured from the widget's top edge, so it shows only where it exceeds the border width.
    barHeight = value;
    return ApplyChange(rebuild, present);
}

zResult CRoRectWidget::SetBorderColour(const CPixel& value, int32_t rebuild, int32_t present) {
    // The top bar is painted in this colour too.
    borderColour = value;
    return ApplyChange(rebuild, present);
}

zResult CRoRectWidget::SetCornerMask(uint32_t mask, int32_t rebuild, int32_t present) {
    cornerMask = mask;
    return ApplyChange(rebuild, present);
}

zResult CRoRectWidget::AddCorners(uint32_t bits, int32_t rebuild, int32_t present) {
    cornerMask |= bits;
    return ApplyChange(rebuild, present);
}

zResult CRoRectWidget::RemoveCorners(uint32_t bits, int32_t rebuild, int32_t present) {
    // Clears just the given corner bits; the other corners keep their state.
    cornerMask &= ~bits;
    return ApplyChange(rebuild, present);
}

zResult CRoRectWidget::SetFillColour(const CPixel& value, int32_t rebuild, int32_t present) {
    // Only stores the colour here; ApplyChange rebuilds and draws.
    (void)SetColour(value, 0);
    return ApplyChange(rebuild, present);
}

zResult CRoRectWidget::ApplyChange(int32_t rebuild, int32_t present) {
    if (rebuild) {
        // The old picture must go so that the base class cannot keep it. The pointer is cleared at
        // once because a failure below returns with no new image in place.
        delete image;
        image = nullptr;
        zResult result = CImWidget::SizeImageToWidget();
        if (result != kSuccess) return result;
        // Effects come after the rebuild because they depend on the new picture.
        if ((result = RefreshEffects(0)) != kSuccess) return result;
    }
    if (visible) (void)InvalidateBounds(0);  // repainting is best effort: a missed mark is redrawn with the next change
    // A failed Present is not reported; errors returned from here come from the rebuild alone.
    if (present) (void)Present();
    return kSuccess;
}

// The picture is computed from the settings, so these four report success without keeping or
// deleting what they are given.
zResult CRoRectWidget::SetImage(CImage*, int32_t, int32_t) { return kSuccess; }
zResult CRoRectWidget::SetImageList(zCImageList*) { return kSuccess; }
zResult CRoRectWidget::SetImageIndex(int32_t, int32_t, int32_t) { return kSuccess; }
zResult CRoRectWidget::NextImage(int32_t, int32_t) { return kSuccess; }

// ---- the shape ----

namespace {

// Paints rows [from, to] of the navigator's image, clipped to its rows: values
// computed from odd border widths or bar heights may fall outside the image.
void FillRows(CImNav& nav, int64_t from, int64_t to, CPixel value) {
    // Both ends are inclusive, and a range that ends before it starts paints nothing: a band 0.4
    // high asks for rows 0 to -1.
    if (from < 0) from = 0;
    if (to > nav.height - 1) to = nav.height - 1;
    for (int64_t y = from; y <= to; ++y) {
        CPixel* row = nav.Row(int32_t(y));
        for (int32_t x = 0; x < nav.width; ++x) row[x] = value;
    }
}

bool RowInside(const CImNav& nav, int64_t y) { return y >= 0 && y < nav.height; }

// The whole part of a float, toward zero and kept in 64 bits so that a wild value only
// moves rows outside the image.
int64_t Whole(float v) { return int64_t(ClampToInt32(double(v))); }

// Past the corner's centre the distance on that axis counts as zero, so the straight edges next to
// the arc are judged by the other axis alone.
float SquaredOrZero(float v) { return v > 0.0f ? v * v : 0.0f; }

}  // namespace

// Paints in layers, each relying on the one before: fill, top band, bottom and side borders, then
// corners. Border and bar sizes may be fractional, and the row or column they partly cover gets a
// mix of fill and border.
zResult CRoRectWidget::RenderContent() {
    if (!image) return kSuccess;
    // A coded image from an earlier rendering is painted afresh.
    if (image->IsCompressed()) {
        const zResult result = image->Decompress();
        if (result != kSuccess) return result;
    }
    {
        CImNav nav(image, nullptr);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        const int32_t W = nav.width;
        const int32_t H = nav.height;
        const int32_t X = W - 1;
        const int32_t Y = H - 1;
        const CPixel fill = colour;
        const CPixel border = borderColour;
        const float bw = borderWidth;
        const float bh = barHeight;
        const float r = radius;

        nav.Fill(fill);

        // The top band: the border, or the bar when it is taller.
        float T = bw > bh ? bw : bh;
        // Keeps room for the bottom border and two rows of fill: with H = 20, bw = 3 and bh = 30,
        // T drops to 15, rows 15 and 16 stay fill and the border takes rows 17 to 19.
        if (float(H) - 2.0f - bw < T) T = float(H) - 2.0f - bw;
        const int64_t tT = Whole(T);
        if (T > 0.0f) {
            FillRows(nav, 0, tT - 1, border);
            if (tT <= Y && RowInside(nav, tT)) {
                // The fraction left over is the border's weight: T = 2.5 paints rows 0 and 1 solid
                // and gives row 2 a weight of 128.
                const CPixel mixed = CrossFadePixel(fill, border, CoverageOf(T - float(tT)));
                FillRows(nav, tT, tT, mixed);
            }
        }

        // The bottom border starts here, but never above the end of the top band. With H = 20 and
        // bw = 2.5, B is 17.5: rows 18 and 19 are solid and row 17 is mixed with weight 128.
        const float B = T > float(H) - bw ? T : float(H) - bw;
        const int64_t tB = Whole(B);
        int64_t n = Whole(bw);
        // Keeps row[x] and row[X - x] inside the row when the border is wider than the image.
        if (n > W - 2) n = W - 2;

        if (bw > 0.0f) {
            FillRows(nav, tB + 1, Y, border);
            if (RowInside(nav, tB)) FillRows(nav, tB, tB, CrossFadePixel(fill, border, CoverageOf(float(tB) + 1.0f - B)));
            // The partly covered columns are mixed only while the left and right borders do not
            // meet. With W = 10 and bw = 2.5, columns 2 and 7 are mixed with weight 128.
            const bool edgeMix = bw < float(X) - bw && n >= 0 && n <= X;
            const int32_t cover = CoverageOf(bw - float(n));
            // Rows above tT and below tB are already solid border, so the sides need only the rows
            // between, the two mixed rows included.
            const int64_t first = tT < 0 ? 0 : tT;
            const int64_t last = tB > Y ? Y : tB;
            for (int64_t y = first; y <= last; ++y) {
                CPixel* row = nav.Row(int32_t(y));
                for (int64_t x = 0; x < n; ++x) {
                    row[x] = border;
                    row[X - x] = border;
                }
                if (edgeMix) {
                    const CPixel q = CrossFadePixel(row[n], border, cover);
                    row[n] = q;
                    row[X - n] = q;
                }
            }
        }

        // Square shapes end here and skip the compression at the end.
        if (r <= 0.0f || cornerMask == 0) return kSuccess;

        // The corners: only the (N + 1) × (N + 1) square of each is examined.
        int64_t N = Whole(r) + 2;
        // Half the shorter side bounds the corner squares, so the mirrored indexes X - i and Y - j
        // stay inside the image even for a huge radius.
        const int32_t half = (W < H ? W : H) / 2;
        if (N > half) N = half;
        const float ri = r - bw;
        const int64_t tbh = Whole(bh);
        // Comparing squared distances leaves the square root to pixels on an edge. With r = 8, a
        // distance above 9 is cleared, one between 8 and 9 is faded and one up to 8 stays solid.
        const float outer2 = (r + 1.0f) * (r + 1.0f);
        const float r2 = r * r;
        const float ri2 = ri * ri;
        const float riOuter2 = (ri + 1.0f) * (ri + 1.0f);
        // A border at least as wide as the radius already fills the corner, and ri would then be
        // zero or negative, which its square cannot show.
        const bool ring = bw > 0.0f && bw < r;
        const bool tl = cornerMask & kCornerTopLeft;
        const bool tr = cornerMask & kCornerTopRight;
        const bool bl = cornerMask & kCornerBottomLeft;
        const bool br = cornerMask & kCornerBottomRight;
        // The colour inside the ring on a row: the bar's where the bar is taller.
        auto inner = [&](int64_t y) -> CPixel {
            if (!(bh > bw)) return fill;
            if (y < tbh) return border;
            if (y == tbh) return CrossFadePixel(fill, border, CoverageOf(bh - float(tbh)));
            return fill;
        };
        for (int64_t j = 0; j <= N; ++j) {
            // Distances run from the arc's centre, r pixels in from both edges; one calculation
            // serves the four mirrored corners.
            const float dy2 = SquaredOrZero(r - float(j));
            const CPixel Ct = inner(j);
            const CPixel Cb = inner(Y - j);
            CPixel* top = nav.Row(int32_t(j));
            CPixel* bottom = nav.Row(int32_t(Y - j));
            for (int64_t i = 0; i <= N; ++i) {
                const float d2 = SquaredOrZero(r - float(i)) + dy2;
                // A null pointer marks a corner that is not selected, which keeps its square
                // painting.
                CPixel* tlp = tl ? &top[i] : nullptr;
                CPixel* trp = tr ? &top[X - i] : nullptr;
                CPixel* blp = bl ? &bottom[i] : nullptr;
                CPixel* brp = br ? &bottom[X - i] : nullptr;
                if (d2 > outer2) {
                    for (CPixel* p : {tlp, trp, blp, brp})
                        if (p) *p = 0;
                    continue;
                }
                if (ring) {
                    CPixel upper = border;
                    CPixel lower = border;
                    if (d2 < ri2) {
                        upper = Ct;
                        lower = Cb;
                    } else if (d2 <= riOuter2) {
                        // Fades from the inner colour to the border over one pixel. With r = 8, bw
                        // = 2, i = 2 and j = 6, d2 is 40 and ri is 6, so the coverage is 83 and
                        // the inner colour gets weight 172.
                        const int32_t k = 255 - CoverageOf(std::sqrt(d2) - ri);
                        upper = CrossFadePixel(border, Ct, k);
                        lower = CrossFadePixel(border, Cb, k);
                    }
                    if (tlp) *tlp = upper;
                    if (trp) *trp = upper;
                    if (blp) *blp = lower;
                    if (brp) *brp = lower;
                }
                // The fade follows the ring so that it acts on the pixel's final colour. With r =
                // 8 and i = j = 2, d2 is 72, its root about 8.49, and the opacity becomes 131.
                if (d2 > r2) {
                    const int32_t a = CoverageOf(r + 1.0f - std::sqrt(d2));
                    for (CPixel* p : {tlp, trp, blp, brp})
                        if (p) *p = EffectiveColour(*p, a);
                }
            }
        }
    }
    // The block above has closed, so the navigator is gone before the image changes its storage.
    return CompressImage();
}

// ---- data block ----

namespace {

constexpr shape_chunks::BitChunk kCornerChunks[] = {
    {WidgetTag("rctl"), kCornerTopLeft, "RoRectWidget rctl."},
    {WidgetTag("rctr"), kCornerTopRight, "RoRectWidget rctr."},
    {WidgetTag("rcbl"), kCornerBottomLeft, "RoRectWidget rcbl."},
    {WidgetTag("rcbr"), kCornerBottomRight, "RoRectWidget rcbr."},
};

struct FloatChunk {
    uint32_t tag;
    // Points at the setter for the tag, so a further float setting needs just one more table row.
    zResult (CRoRectWidget::*set)(float, int32_t, int32_t);
    const char* message;
};

constexpr FloatChunk kFloatChunks[] = {
    {WidgetTag("rrad"), &CRoRectWidget::SetRadius, "RoRectWidget rrad."},
    {WidgetTag("rbwd"), &CRoRectWidget::SetBorderWidth, "RoRectWidget rbwd."},
    {WidgetTag("rtbh"), &CRoRectWidget::SetBarHeight, "RoRectWidget rtbh."},
};

}  // namespace

// Tries the float table, then the corner bits, then the border colour, and leaves other tags to
// the coloured widget. The widget must be a CRoRectWidget because the cast is unchecked.
zResult CRoRectWidget::ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* holder) {
    auto* self = static_cast<CRoRectWidget*>(widget);
    zResult result = kSuccess;
    // Loading only stores: the first layout renders.
    for (const FloatChunk& chunk : kFloatChunks) {
        if (chunk.tag != tag) continue;
        float value = 0;
        // A failed read skips the setter, so the field keeps its earlier value and the error is
        // returned.
        if ((result = shape_chunks::ReadReported(stream, &value, chunk.message)) == kSuccess)
            (void)(self->*chunk.set)(value, 0, 0);  // the setter only repaints, and repaint marks are best effort
        return result;
    }
    // While parsing nothing is rebuilt or drawn, so the setters only store.
    const auto setCorner = [self](uint32_t bit, bool on) {
        (void)(on ? self->AddCorners(bit, 0, 0) : self->RemoveCorners(bit, 0, 0));
    };
    // Returns true when the tag belongs to the corner table; result then holds the outcome of the
    // read.
    if (shape_chunks::ParseBitChunk(kCornerChunks, tag, stream, &result, setCorner)) return result;
    if (tag == WidgetTag("rbcl")) {
        uint32_t value = 0;
        if ((result = shape_chunks::ReadReported(stream, &value, "RoRectWidget rbcl.")) == kSuccess)
            (void)self->SetBorderColour(value, 0, 0);
        return result;
    }
    return CCoWidget::ParseChunk(widget, tag, stream, holder);
}

zResult CRoRectWidget::ReadData(zCStream* stream) {
    // The plain holder is enough because the parser writes its values straight into the widget.
    CWidgetDataHolder holder;
    return ReadDataBlock(stream, &holder, &CRoRectWidget::ParseChunk);
}

CRoRectWidget* CRoRectWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CRoRectWidget>(
        [&](CRoRectWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CRoRectWidget* CRoRectWidget::CreateFromResByName(const zCString& name, zCStream* file,
                                                  zCResourceDirectory* directory) {
    return CreateLoadedWith<CRoRectWidget>(
        [&](CRoRectWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
