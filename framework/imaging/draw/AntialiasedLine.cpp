/*
 * Draws one-pixel anti-aliased lines into a 32-bit navigator. A clipped call first shortens the
 * segment, then joins the unclipped path, where one template turns the segment to run forward
 * along its longer axis, draws the start pixel pair, walks the whole steps and draws the end pair.
 * The weights come from one of two forms, lerp or over, and both write through a small target
 * object that maps the line's axes back to x and y and drops pixels outside the image.
 */
#include "framework/imaging/draw/AntialiasedLine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/pixel/FixedPoint.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

// Coordinates beyond this are refused: far enough out for any image, near enough that
// every fixed-point value below fits 64 bits.
constexpr float kFarthest = 1.0e9f;

int64_t Round(float v) { return fixed_point::RoundHalfAway64(v); }

// The pixels of the navigator seen along the line's axes: major is the walk's axis.
class LineTarget {
public:
    LineTarget(CImNav& nav, bool steep, CPixel colour)
        : first_(nav.First()), rowPixels_(nav.rowPixels), width_(nav.width), height_(nav.height),
          steep_(steep), colour_(colour) {}

    int64_t MajorSize() const { return steep_ ? height_ : width_; }

    // Returns null outside the navigator, so the walk may stray over an edge on the minor axis
    // without a test of its own.
    CPixel* At(int64_t major, int64_t minor) const {
        const int64_t x = steep_ ? minor : major;
        const int64_t y = steep_ ? major : minor;
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
        return first_ + static_cast<ptrdiff_t>(y) * rowPixels_ + static_cast<ptrdiff_t>(x);
    }

    // Moves the pixel toward the colour by a (0..255).
    void Lerp(int64_t major, int64_t minor, uint32_t a) const {
        if (CPixel* p = At(major, minor)) BlendPixelLerpAlpha(*p, a, colour_);
    }
    // Composites the colour with alpha a (0..255) over the pixel.
    void Over(int64_t major, int64_t minor, uint32_t a) const {
        if (a == 0) return;
        if (CPixel* p = At(major, minor)) BlendPixelOver(*p, (colour_ & 0x00FFFFFFu) | (a << 24));
    }

    CPixel colour() const { return colour_; }

private:
    CPixel* first_;
    ptrdiff_t rowPixels_;
    int32_t width_;
    int32_t height_;
    bool steep_;
    CPixel colour_;
};

// The coverage arithmetic of the two forms: opaque coverages in 1/255 lerp the pixel
// toward the colour; translucent ones in 1/256 scale the colour's alpha.
struct LerpForm {
    static constexpr uint32_t kFull = 255;
    static uint32_t ShortCoverage(float dp, bool steep) {
        return static_cast<uint32_t>(Round(dp * (steep ? 255.0f : 256.0f)));
    }
    // f is the 1/256 fraction toward pixel k + 1, c the coverage along the walk. With f 64 and c
    // 128 the pair gets (191 * 128) >> 8 = 95 and (64 * 128) >> 8 = 32.
    static void End(const LineTarget& t, int64_t p, int64_t k, uint32_t f, uint32_t c) {
        t.Lerp(p, k, ((255 - f) * c) >> 8);
        if (f > 0) t.Lerp(p, k + 1, (f * c) >> 8);
    }
    static void Step(const LineTarget& t, int64_t p, int64_t k, uint32_t f) {
        t.Lerp(p, k, 255 - f);
        if (f > 0) t.Lerp(p, k + 1, f);
    }
};

struct OverForm {
    static constexpr uint32_t kFull = 256;
    static uint32_t ShortCoverage(float dp, bool) { return static_cast<uint32_t>(Round(dp * 256.0f)); }
    // The products fit 32 bits, since they reach at most 256 * 256 * 255. With f 64, c 128 and
    // alpha 200 the pair gets 75 and 25, together half of the alpha.
    static void End(const LineTarget& t, int64_t p, int64_t k, uint32_t f, uint32_t c) {
        const uint32_t a = t.colour() >> 24;
        t.Over(p, k, ((256 - f) * c * a) >> 16);
        t.Over(p, k + 1, (f * c * a) >> 16);
    }
    static void Step(const LineTarget& t, int64_t p, int64_t k, uint32_t f) {
        const uint32_t a = t.colour() >> 24;
        t.Over(p, k, ((256 - f) * a) >> 8);
        t.Over(p, k + 1, (f * a) >> 8);
    }
};

template <class Form>
void Draw(float x0, float y0, float x1, float y1, CPixel colour, CImNav& nav) {
    if (!nav.valid || nav.bytesPerPixel != 4 || nav.first == nullptr) return;
    for (float v : {x0, y0, x1, y1}) {
        // The negated test refuses NaN too, because comparisons with NaN are false.
        if (!(std::fabs(v) <= kFarthest)) return;
    }
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const bool steep = std::fabs(dx) < std::fabs(dy);
    float p0 = steep ? y0 : x0;
    float q0 = steep ? x0 : y0;
    float p1 = steep ? y1 : x1;
    float q1 = steep ? x1 : y1;
    float dp = p1 - p0;
    // dp is the longer extent, so zero means that both ends coincide; leaving here also keeps the
    // slope division defined.
    if (dp == 0) return;
    if (dp < 0) {
        std::swap(p0, p1);
        std::swap(q0, q1);
        dp = p1 - p0;
    }
    const float dq = q1 - q0;
    const LineTarget target(nav, steep, colour);

    // The 16.16 slope stays within one pixel per step because p is the longer axis. Negative
    // slopes move one unit toward zero: -0.5 gives -32768, then -32767.
    int64_t g = Round(dq * 65536.0f / dp);
    if (g < 0) g += 1;
    const int64_t q0f = Round(q0 * 65536.0f);
    const int64_t p0i = Round(p0 * 256.0f);
    const int64_t ps = p0i >> 8;
    const int64_t pe = static_cast<int64_t>(p1);
    const uint32_t f0 = static_cast<uint32_t>((q0f >> 8) & 255);
    const int64_t k0 = q0f >> 16;

    // Both ends fall in the same pixel step, so a single pair carries the whole length: from 2.25
    // to 2.75 the over form gets coverage 128.
    if (dp < 1 && ps == pe) {
        Form::End(target, ps, k0, f0, Form::ShortCoverage(dp, steep));
        return;
    }
    // The start pair is weighted by the distance to the next whole position, and the same c0
    // carries q there. For p0 = 2.25 the fraction is 64, so the over form has c0 = 192 and q
    // advances by three quarters of g.
    const uint32_t c0 = Form::kFull - static_cast<uint32_t>(p0i & 255);
    Form::End(target, ps, k0, f0, c0);

    // Only the part of the walk that can land inside the navigator is walked.
    int64_t p = ps + 1;
    int64_t q = q0f + ((g * static_cast<int64_t>(c0)) >> 8);
    // Steps before position 0 are skipped in one multiplication: from p = -999, q moves by 999 * g
    // at once.
    if (p < 0) {
        q += g * (0 - p);
        p = 0;
    }
    const int64_t last = std::min(pe, target.MajorSize() - 1);
    for (; p <= last; ++p, q += g) Form::Step(target, p, q >> 16, static_cast<uint32_t>((q >> 8) & 255));

    // The end pair is weighted by the fraction of p1: 5.5 gives 128 on pixel 6, after the walk has
    // ended at pixel 5. A whole p1 leaves nothing to add.
    const uint32_t ce = static_cast<uint32_t>(Round(p1 * 256.0f) & 255);
    if (ce == 0) return;
    const int64_t q1i = Round(q1 * 256.0f);
    Form::End(target, std::max(ps, pe) + 1, q1i >> 8, static_cast<uint32_t>(q1i & 255), ce);
}

enum : uint32_t { kBelow = 1, kAbove = 2, kLeft = 4, kRight = 8 };

uint32_t Outcode(float x, float y, float right, float bottom) {
    uint32_t code = 0;
    if (y > bottom) code |= kBelow;
    if (y < 0) code |= kAbove;
    if (x < 0) code |= kLeft;
    if (x > right) code |= kRight;
    return code;
}

// Cohen-Sutherland against [0, width - 1] x [0, height - 1]; false when nothing is left.
bool Clip(float& x0, float& y0, float& x1, float& y1, const CImNav& nav) {
    if (!nav.valid || nav.width < 1 || nav.height < 1) return false;
    const float right = static_cast<float>(nav.width - 1);
    const float bottom = static_cast<float>(nav.height - 1);
    uint32_t c0 = Outcode(x0, y0, right, bottom);
    uint32_t c1 = Outcode(x1, y1, right, bottom);
    // Each move settles one edge for good, so a few rounds always suffice; the bound
    // only guards against rounding that keeps an end point a hair outside.
    for (int round = 0; round < 8; ++round) {
        if ((c0 | c1) == 0) return true;
        // A shared bit puts both ends beyond the same edge, so the segment cannot reach the
        // inside.
        if ((c0 & c1) != 0) return false;
        const bool firstEnd = c0 != 0;
        const uint32_t code = firstEnd ? c0 : c1;
        float x = 0;
        float y = 0;
        // The division is defined: the ends share no code bit here, so they differ in y. With
        // bottom 100, the line (0, 0) to (40, 200) is cut at x = 40 * 100 / 200 = 20.
        if (code & kBelow) {
            y = bottom;
            x = x0 + (x1 - x0) * (bottom - y0) / (y1 - y0);
        } else if (code & kAbove) {
            y = 0;
            x = x0 + (x1 - x0) * (-y0) / (y1 - y0);
        } else if (code & kRight) {
            x = right;
            y = y0 + (y1 - y0) * (right - x0) / (x1 - x0);
        } else {
            x = 0;
            y = y0 + (y1 - y0) * (-x0) / (x1 - x0);
        }
        if (firstEnd) {
            x0 = x;
            y0 = y;
            c0 = Outcode(x0, y0, right, bottom);
        } else {
            x1 = x;
            y1 = y;
            c1 = Outcode(x1, y1, right, bottom);
        }
    }
    return false;
}

}  // namespace

void DrawAntialiasedLine(float x0, float y0, float x1, float y1, const CPixel& colour, CImNav& nav) {
    Draw<LerpForm>(x0, y0, x1, y1, colour, nav);
}

void DrawAntialiasedLineOver(float x0, float y0, float x1, float y1, const CPixel& colour, CImNav& nav) {
    Draw<OverForm>(x0, y0, x1, y1, colour, nav);
}

void DrawAntialiasedLineClipped(float x0, float y0, float x1, float y1, const CPixel& colour, CImNav& nav) {
    const CPixel copy = colour;
    // Clip shortens the by-value parameters in place, so the draw call receives only the part
    // inside.
    if (Clip(x0, y0, x1, y1, nav)) DrawAntialiasedLine(x0, y0, x1, y1, copy, nav);
}

void DrawAntialiasedLineOverClipped(float x0, float y0, float x1, float y1, const CPixel& colour,
                                    CImNav& nav) {
    const CPixel copy = colour;
    if (Clip(x0, y0, x1, y1, nav)) DrawAntialiasedLineOver(x0, y0, x1, y1, copy, nav);
}
