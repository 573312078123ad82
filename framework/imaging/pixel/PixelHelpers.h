#pragma once
// Per-pixel helpers shared by the pixel loops of the imaging code, the paint engine,
// the tools and the widgets: unpacking, grey level, lerps of whole pixels, bilinear
// sampling, and the lerp and straight-alpha over blends.
//
// Everything here is integer arithmetic on 8-bit channels with floor division, exact to
// the last rounding step, and inline so that pixel loops can take it in. Where it pays,
// red and blue (mask 0x00FF00FF) and alpha and green (0xFF00FF00) are computed two
// channels per 32-bit operation; that gives exactly the per-channel results.
//
// Channel lerps used below:
//   L(a, b, f)  = a + ⌊(b − a)·f / 256⌋
//   L1(a, b, f) = a + ⌊(b − a + 1)·f / 256⌋   (reaches 255 from 255 with f = 255)

#include <cstdint>

#include "framework/imaging/pixel/CPixel.h"

namespace pixel_detail {

constexpr uint32_t kRedBlue = 0x00FF00FF;
constexpr uint32_t kAlphaGreen = 0xFF00FF00;
constexpr uint32_t kColour = 0x00FFFFFF;
constexpr uint32_t kAlpha = 0xFF000000;

// a + ⌊(b − a + bias)·f / 256⌋ on the two lanes at bits 0-7 and 16-23 (all other bits of
// a and b zero; bias 0 or 0x00010001). The word arithmetic wraps, but as long as each
// lane's true result lies in 0..255 the borrows between lanes only reach bits that the
// mask drops, so each lane comes out exact.
inline uint32_t LerpLanes(uint32_t a, uint32_t b, uint32_t f, uint32_t bias) {
    return (a + (((b - a + bias) * f) >> 8)) & kRedBlue;
}

}  // namespace pixel_detail

inline void UnpackPixel(CPixel p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b) {
    a = p >> 24;
    r = (p >> 16) & 0xFF;
    g = (p >> 8) & 0xFF;
    b = p & 0xFF;
}

inline void UnpackRGB(CPixel p, uint32_t& r, uint32_t& g, uint32_t& b) {
    r = (p >> 16) & 0xFF;
    g = (p >> 8) & 0xFF;
    b = p & 0xFF;
}

inline uint32_t GreyLevel(CPixel p) {
    return (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
}

// The opaque grey of level v (0 to 255): 0xFF000000 + v·0x010101.
inline CPixel GreyPixel(uint32_t v) { return 0xFF000000u + v * 0x010101u; }

// Alpha-weighted mean: transparent pixels lend no colour; alpha is half the sum.
inline void AveragePixel64(CPixel64& out, const CPixel64& a, const CPixel64& b) {
    const uint64_t wa = a.alpha;
    const uint64_t wb = b.alpha;
    if (wa > 0 && wb > 0) {
        const uint64_t sum = wa + wb;
        out = CPixel64(static_cast<uint16_t>(sum / 2),
                       static_cast<uint16_t>((wa * a.red + wb * b.red) / sum),
                       static_cast<uint16_t>((wa * a.green + wb * b.green) / sum),
                       static_cast<uint16_t>((wa * a.blue + wb * b.blue) / sum));
    } else if (wa > 0) {
        out = CPixel64(static_cast<uint16_t>(wa / 2), a.red, a.green, a.blue);
    } else if (wb > 0) {
        out = CPixel64(static_cast<uint16_t>(wb / 2), b.red, b.green, b.blue);
    } else {
        out = CPixel64();
    }
}

// Every channel L(a, b, t), t in 0..256; t = 256 gives b.
inline void LerpPixels(CPixel& out, CPixel a, CPixel b, uint32_t t) {
    using namespace pixel_detail;
    const uint32_t rb = LerpLanes(a & kRedBlue, b & kRedBlue, t, 0);
    const uint32_t ag = LerpLanes((a >> 8) & kRedBlue, (b >> 8) & kRedBlue, t, 0);
    out = rb | (ag << 8);
}

inline void LerpPixelTowards(CPixel& p, CPixel other, uint32_t t) {
    LerpPixels(p, p, other, t);
}

// Red, green and blue L(a, b, t); alpha of a.
inline void LerpPixelRGB(CPixel& out, CPixel a, CPixel b, uint32_t t) {
    using namespace pixel_detail;
    const uint32_t rb = LerpLanes(a & kRedBlue, b & kRedBlue, t, 0);
    const uint32_t g = LerpLanes((a >> 8) & 0xFF, (b >> 8) & 0xFF, t, 0);
    out = (a & kAlpha) | rb | (g << 8);
}

inline void LerpPixelRGBTowards(CPixel& p, CPixel other, uint32_t t) {
    LerpPixelRGB(p, p, other, t);
}

// A lerp that never pulls colour from a transparent end (alpha 0): only the alpha
// fades toward it.
inline void LerpPixelsAlpha(CPixel& out, CPixel a, CPixel b, uint32_t t) {
    const uint32_t aa = a >> 24;
    const uint32_t ba = b >> 24;
    if (aa > 0 && ba > 0) {
        LerpPixels(out, a, b, t);
    } else if (aa > 0) {
        out = (a & pixel_detail::kColour) | (((aa * (256 - t)) >> 8) << 24);
    } else if (ba > 0) {
        out = (b & pixel_detail::kColour) | (((ba * t) >> 8) << 24);
    } else {
        out = a;
    }
}

// p00 top-left, p01 top-right, p10 bottom-left, p11 bottom-right; fx, fy in 0..255.
inline CPixel BilinearBlendPixels(CPixel p00, CPixel p01, CPixel p10, CPixel p11, uint32_t fx,
                                  uint32_t fy) {
    CPixel top;
    CPixel bottom;
    CPixel result;
    LerpPixels(top, p00, p01, fx);
    LerpPixels(bottom, p10, p11, fx);
    LerpPixels(result, top, bottom, fy);
    return result;
}

// As BilinearBlendPixels, but transparent corners first take the colour of visible ones
// (keeping alpha 0), so that transparent neighbours never darken or tint an edge.
inline CPixel BilinearBlendPixelsAlpha(CPixel p00, CPixel p01, CPixel p10, CPixel p11,
                                       uint32_t fx, uint32_t fy) {
    using pixel_detail::kColour;
    const bool v00 = (p00 >> 24) != 0;
    const bool v01 = (p01 >> 24) != 0;
    const bool v10 = (p10 >> 24) != 0;
    const bool v11 = (p11 >> 24) != 0;
    if (!v00 && !v01 && !v10 && !v11) return 0;
    // Within each row a transparent corner borrows from its visible partner.
    if (!v00 && v01) p00 = p01 & kColour;
    if (!v01 && v00) p01 = p00 & kColour;
    if (!v10 && v11) p10 = p11 & kColour;
    if (!v11 && v10) p11 = p10 & kColour;
    // A wholly transparent row borrows, corner by corner, from the other row.
    if (!v00 && !v01) {
        p00 = p10 & kColour;
        p01 = p11 & kColour;
    } else if (!v10 && !v11) {
        p10 = p00 & kColour;
        p11 = p01 & kColour;
    }
    return BilinearBlendPixels(p00, p01, p10, p11, fx, fy);
}

// Moves dst's colour toward src by a (0..255) with L1 and keeps dst's alpha; a = 255
// copies src whole, alpha included.
inline void BlendPixelLerpAlpha(CPixel& dst, uint32_t a, CPixel src) {
    using namespace pixel_detail;
    if (a == 0) return;
    if (a == 255) {
        dst = src;
        return;
    }
    const uint32_t rb = LerpLanes(dst & kRedBlue, src & kRedBlue, a, 0x00010001);
    // Green sits in bits 8-15 with alpha above it; the lane result stays within 0..255,
    // so the signed step never disturbs alpha.
    const int32_t step = (static_cast<int32_t>((src >> 8) & 0xFF) -
                          static_cast<int32_t>((dst >> 8) & 0xFF) + 1) *
                         static_cast<int32_t>(a);
    const uint32_t ag = ((dst & kAlphaGreen) + static_cast<uint32_t>(step)) & kAlphaGreen;
    dst = ag | rb;
}

inline void BlendPixelLerp(CPixel& dst, CPixel src) {
    BlendPixelLerpAlpha(dst, src >> 24, src);
}

inline void BlendPixelLerpTo(CPixel& out, CPixel dst, CPixel src) {
    BlendPixelLerp(dst, src);
    out = dst;
}

// As BlendPixelLerp, but an opaque source also keeps dst's alpha.
inline void BlendPixelLerpKeepAlpha(CPixel& out, CPixel src, CPixel dst) {
    const uint32_t a = src >> 24;
    if (a == 255) {
        out = (dst & pixel_detail::kAlpha) | (src & pixel_detail::kColour);
        return;
    }
    BlendPixelLerpAlpha(dst, a, src);
    out = dst;
}

// Straight-alpha source-over with weight a (0..255), in 16-bit alpha precision. The three
// divisions by the output alpha become one reciprocal K and three multiplications.
inline void BlendPixelOverAlpha(CPixel& dst, uint32_t a, CPixel src) {
    using namespace pixel_detail;
    const uint32_t as = a * 257;
    const uint32_t d = dst >> 24;
    if (as == 0) return;
    if (as == 65535) {
        dst = src;
        return;
    }
    if (d == 0) {
        dst = (src & kColour) | (a << 24);
        return;
    }
    if (d == 255) {
        BlendPixelLerpAlpha(dst, a, src);
        return;
    }
    const uint32_t ad = d * 257;
    const uint32_t aout = 65535 - (((65535 - ad) * (65535 - as)) >> 16);
    const uint32_t w = ((65535 - as) * ad) >> 16;
    const uint32_t k = 0x01010101u / aout;
    // (src_c·As + dst_c·W)·K stays below 2^32 because As + W ≤ Aout.
    const uint32_t r = ((((src >> 16) & 0xFF) * as + ((dst >> 16) & 0xFF) * w) * k) >> 24;
    const uint32_t g = ((((src >> 8) & 0xFF) * as + ((dst >> 8) & 0xFF) * w) * k) >> 24;
    const uint32_t b = (((src & 0xFF) * as + (dst & 0xFF) * w) * k) >> 24;
    dst = ((aout >> 8) << 24) | (r << 16) | (g << 8) | b;
}

inline void BlendPixelOver(CPixel& dst, CPixel src) {
    BlendPixelOverAlpha(dst, src >> 24, src);
}

// Forms taking pointers, with the signatures of the pixel-blend hooks, so that the hooks
// hold these very functions: gBlendPixel = BlendPixelOver.
inline void BlendPixelLerpAlpha(CPixel* dst, uint32_t a, const CPixel* src) {
    BlendPixelLerpAlpha(*dst, a, *src);
}
inline void BlendPixelLerp(CPixel* dst, const CPixel* src) { BlendPixelLerp(*dst, *src); }
inline void BlendPixelOverAlpha(CPixel* dst, uint32_t a, const CPixel* src) {
    BlendPixelOverAlpha(*dst, a, *src);
}
inline void BlendPixelOver(CPixel* dst, const CPixel* src) { BlendPixelOver(*dst, *src); }

// Multiplies the pixel's colour by the tint's colour, mixed in by the tint's alpha; the
// pixel's alpha is kept.
inline void TintPixel(CPixel& out, CPixel tint, CPixel pixel) {
    using namespace pixel_detail;
    const uint32_t ta = tint >> 24;
    if (ta == 0) {
        out = pixel;
        return;
    }
    const uint32_t mr = ((((tint >> 16) & 0xFF) + 1) * ((pixel >> 16) & 0xFF)) >> 8;
    const uint32_t mg = ((((tint >> 8) & 0xFF) + 1) * ((pixel >> 8) & 0xFF)) >> 8;
    const uint32_t mb = (((tint & 0xFF) + 1) * (pixel & 0xFF)) >> 8;
    if (ta == 255) {
        out = (pixel & kAlpha) | (mr << 16) | (mg << 8) | mb;
        return;
    }
    const uint32_t rb = LerpLanes(pixel & kRedBlue, (mr << 16) | mb, ta, 0);
    const uint32_t g = LerpLanes((pixel >> 8) & 0xFF, mg, ta, 0);
    out = (pixel & kAlpha) | rb | (g << 8);
}
