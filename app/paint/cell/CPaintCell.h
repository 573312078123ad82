#pragma once
// The paint cell: the 10-byte record a paint layer keeps per pixel, its 16-byte working
// form, the float accumulator in which tools average cells, and the value operations
// on cells. Everything is inline integer arithmetic on 8-bit fractions (only the
// accumulator uses floats); nothing allocates.
//
// A move of a toward b by f is a + floor((b - a) * f / 256), in 32 bits, stored into
// the field's own width; the result always lies between a and b.

#include <cstdint>

#include "framework/imaging/pixel/CGammaTables.h"
#include "framework/imaging/pixel/CPixel.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace paint_detail {

inline uint32_t MoveToward(uint32_t a, uint32_t b, uint32_t f) {
    return static_cast<uint32_t>(static_cast<int32_t>(a) +
                                 ((static_cast<int32_t>(b) - static_cast<int32_t>(a)) *
                                  static_cast<int32_t>(f) >> 8));
}

// The same on whole 32-bit words, the difference and product wrapping as 32-bit
// integers do.
inline uint32_t MoveTowardWord(uint32_t a, uint32_t b, uint32_t f) {
    return a + static_cast<uint32_t>(static_cast<int32_t>((b - a) * f) >> 8);
}

inline int32_t RoundHalfAwayFloat(float f) {
    return f > 0 ? static_cast<int32_t>(f + 0.5f) : static_cast<int32_t>(f - 0.5f);
}

}  // namespace paint_detail

// Fields back to back, no padding: arrays and tiles have a stride of 10 bytes and the
// stored forms copy the bytes as they are (little-endian). Packed, so the compiler
// never assumes an alignment the 10-byte stride cannot give.
struct __attribute__((packed)) CPaintCell {
    CPixel colour;     // 0xAARRGGBB, straight alpha
    uint16_t amount;   // quantity of paint; amount x alpha is the relief height
    uint16_t wetness;  // 0 dry .. 65535 wet
    uint8_t gloss;
    uint8_t sheen;

    // The colour moves toward p by t as LerpPixelsAlpha does: a transparent end lends
    // no colour, only its alpha fades.
    void LerpColour(CPixel p, uint32_t t) {
        CPixel out;
        LerpPixelsAlpha(out, colour, p, t);
        colour = out;
    }

    // t = 255 copies s whole; otherwise the colour moves by t, amount, gloss and sheen
    // by t + 1, and wetness stays.
    void LerpTo(const CPaintCell& s, uint32_t t) {
        using paint_detail::MoveToward;
        if (t == 0) return;
        if (t == 255) {
            *this = s;
            return;
        }
        LerpColour(s.colour, t);
        amount = static_cast<uint16_t>(MoveToward(amount, s.amount, t + 1));
        gloss = static_cast<uint8_t>(MoveToward(gloss, s.gloss, t + 1));
        sheen = static_cast<uint8_t>(MoveToward(sheen, s.sheen, t + 1));
    }

    // Alpha, amount, wetness, gloss and sheen all 0; the colour of alpha 0 does not count.
    bool IsEmpty() const {
        return ((colour >> 24) | amount | wetness | gloss | sheen) == 0;
    }
};

static_assert(sizeof(CPaintCell) == 10, "a paint cell is 10 bytes");

struct CWidePaintCell {
    uint32_t colour;
    uint32_t amount;  // low 16 bits
    uint32_t gloss;   // low 8 bits
    uint32_t sheen;   // low 8 bits
};

static_assert(sizeof(CWidePaintCell) == 16, "a wide cell is four words");

// The destination's wetness is left as it was.
inline void PackPaintCell(const CWidePaintCell& wide, CPaintCell& cell) {
    cell.colour = wide.colour;
    cell.amount = static_cast<uint16_t>(wide.amount);
    cell.gloss = static_cast<uint8_t>(wide.gloss);
    cell.sheen = static_cast<uint8_t>(wide.sheen);
}

// Colour by BilinearBlendPixelsAlpha (transparent corners lend no colour); the other
// fields are mixed even where the mixed alpha is 0.
inline void BilinearBlendPaintCells(CPaintCell& out, const CPaintCell& tl, const CPaintCell& tr,
                                    const CPaintCell& bl, const CPaintCell& br, uint32_t fx,
                                    uint32_t fy) {
    using paint_detail::MoveToward;
    const auto mix16 = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const uint32_t top = MoveToward(a, b, fx) & 0xFFFF;
        const uint32_t bottom = MoveToward(c, d, fx) & 0xFFFF;
        return MoveToward(top, bottom, fy);
    };
    out.colour = BilinearBlendPixelsAlpha(tl.colour, tr.colour, bl.colour, br.colour, fx, fy);
    out.amount = static_cast<uint16_t>(mix16(tl.amount, tr.amount, bl.amount, br.amount));
    out.wetness = static_cast<uint16_t>(mix16(tl.wetness, tr.wetness, bl.wetness, br.wetness));
    out.gloss = static_cast<uint8_t>(mix16(tl.gloss, tr.gloss, bl.gloss, br.gloss));
    out.sheen = static_cast<uint8_t>(mix16(tl.sheen, tr.sheen, bl.sheen, br.sheen));
}

// As BilinearBlendPaintCells on wide cells: the amount survives only where the mixed
// alpha is non-zero (then its low 16 bits are replaced, the high half of out's word
// kept); gloss and sheen mix as whole words.
inline void BilinearBlendWideCells(CWidePaintCell& out, const CWidePaintCell& tl,
                                   const CWidePaintCell& tr, const CWidePaintCell& bl,
                                   const CWidePaintCell& br, uint32_t fx, uint32_t fy) {
    using paint_detail::MoveToward;
    using paint_detail::MoveTowardWord;
    out.colour = BilinearBlendPixelsAlpha(tl.colour, tr.colour, bl.colour, br.colour, fx, fy);
    if ((out.colour >> 24) != 0) {
        const uint32_t top = MoveToward(tl.amount & 0xFFFF, tr.amount & 0xFFFF, fx);
        const uint32_t bottom = MoveToward(bl.amount & 0xFFFF, br.amount & 0xFFFF, fx);
        out.amount = (out.amount & 0xFFFF0000u) | (MoveToward(top, bottom, fy) & 0xFFFF);
    } else {
        out.amount = 0;
    }
    out.gloss = MoveTowardWord(MoveTowardWord(tl.gloss, tr.gloss, fx),
                               MoveTowardWord(bl.gloss, br.gloss, fx), fy);
    out.sheen = MoveTowardWord(MoveTowardWord(tl.sheen, tr.sheen, fx),
                               MoveTowardWord(bl.sheen, br.sheen, fx), fy);
}

// Each float rounded half away from zero.
inline void RoundColourComponents(const float in[4], int32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = paint_detail::RoundHalfAwayFloat(in[i]);
}

// Sums of weighted cells, then (after Normalise) their averages: colour and amount
// weighted by alpha, alpha, gloss and sheen by the plain weights.
struct CPaintCellAccum {
    float weight = 0;  // sum of alpha x weight; after Normalise the mean alpha
    float red = 0;
    float green = 0;
    float blue = 0;
    float amount = 0;
    float gloss = 0;
    float sheen = 0;
    float count = 0;  // sum of weights; 0 after Normalise

    void Add(const CWidePaintCell& c, float w) {
        const float aw = static_cast<float>(c.colour >> 24) * w;
        if (aw == 0) {
            count += w;
            return;
        }
        weight += aw;
        red += static_cast<float>((c.colour >> 16) & 0xFF) * aw;
        green += static_cast<float>((c.colour >> 8) & 0xFF) * aw;
        blue += static_cast<float>(c.colour & 0xFF) * aw;
        amount += static_cast<float>(c.amount & 0xFFFF) * aw;
        gloss += static_cast<float>(c.gloss) * w;
        sheen += static_cast<float>(c.sheen) * w;
        count += w;
    }

    void AddWide(const CWidePaintCell& c) {
        const uint32_t a = c.colour >> 24;
        if (a != 0) {
            const float af = static_cast<float>(a);
            weight += af;
            red += static_cast<float>((c.colour >> 16) & 0xFF) * af;
            green += static_cast<float>((c.colour >> 8) & 0xFF) * af;
            blue += static_cast<float>(c.colour & 0xFF) * af;
            amount += static_cast<float>(c.amount & 0xFFFF) * af;
            gloss += static_cast<float>(c.gloss);
            sheen += static_cast<float>(c.sheen);
        }
        count += 1;
    }

    // Transparent cells dilute alpha, gloss and sheen but not the colour.
    void Normalise() {
        if (weight != 0 && count != 0) {
            const float byWeight = 1.0f / weight;
            red *= byWeight;
            green *= byWeight;
            blue *= byWeight;
            amount *= byWeight;
            const float byCount = 1.0f / count;
            weight *= byCount;
            gloss *= byCount;
            sheen *= byCount;
        }
        count = 0;
    }

    // On a normalised accumulator; the cell's wetness is not written.
    void ToPaintCell(CPaintCell& d) const {
        using paint_detail::RoundHalfAwayFloat;
        const int32_t a = RoundHalfAwayFloat(weight);
        d.colour = (static_cast<uint32_t>(a) << 24) |
                   ((static_cast<uint32_t>(RoundHalfAwayFloat(red)) & 255) << 16) |
                   ((static_cast<uint32_t>(RoundHalfAwayFloat(green)) & 255) << 8) |
                   (static_cast<uint32_t>(RoundHalfAwayFloat(blue)) & 255);
        d.amount = a != 0 ? static_cast<uint16_t>(RoundHalfAwayFloat(amount)) : 0;
        d.gloss = static_cast<uint8_t>(RoundHalfAwayFloat(gloss));
        d.sheen = static_cast<uint8_t>(RoundHalfAwayFloat(sheen));
    }

    // Both normalised: moves toward o by t. An empty side (weight 0) takes or gives
    // no colour; count is never touched.
    void Merge(const CPaintCellAccum& o, float t) {
        if (weight == 0) {
            if (o.weight == 0) return;
            weight = o.weight * t;
            red = o.red;
            green = o.green;
            blue = o.blue;
            amount = o.amount * t;
            gloss = o.gloss * t;
            sheen = o.sheen * t;
            return;
        }
        if (o.weight == 0) {
            const float keep = 1 - t;
            weight *= keep;
            amount *= keep;
            gloss *= keep;
            sheen *= keep;
            return;
        }
        weight += (o.weight - weight) * t;
        red += (o.red - red) * t;
        green += (o.green - green) * t;
        blue += (o.blue - blue) * t;
        amount += (o.amount - amount) * t;
        gloss += (o.gloss - gloss) * t;
        sheen += (o.sheen - sheen) * t;
    }
};

static_assert(sizeof(CPaintCellAccum) == 32, "an accumulator is eight floats");

// Blends s into an opaque pixel in linear light; the library's form writes to `out`.
inline void GammaBlendIntoOpaque(CPixel& d, CPixel s, const CGammaTables& tables) {
    GammaBlendIntoOpaqueTo(d, d, s, tables);
}

// Deposits paint of colour s with gloss g and sheen h over the cell in linear light.
// amount and wetness are the caller's.
inline void GammaBlendPaintCell(CPaintCell& cell, CPixel s, uint32_t g, uint32_t h,
                                const CGammaTables& tables) {
    const uint32_t sa = (s >> 24) * 257;
    const uint32_t da = (cell.colour >> 24) * 257;
    if (sa == 0) return;
    if (sa == 65535 || da == 0) {
        cell.colour = s;
        cell.gloss = static_cast<uint8_t>(g);
        cell.sheen = static_cast<uint8_t>(h);
        return;
    }
    if (da == 65535) {
        CPixel colour = cell.colour;
        GammaBlendIntoOpaque(colour, s, tables);
        cell.colour = colour;
        const auto step = [sa](uint32_t from, uint32_t to) {
            return static_cast<uint8_t>(
                static_cast<int32_t>(from) +
                ((static_cast<int32_t>(to) - static_cast<int32_t>(from)) * static_cast<int32_t>(sa) >> 16));
        };
        cell.gloss = step(cell.gloss, g);
        cell.sheen = step(cell.sheen, h);
        return;
    }
    const uint32_t outA = 65535 - (((65535 - da) * (65535 - sa)) >> 16);
    const uint32_t wd = (da * (65535 - sa)) >> 16;
    const auto channel = [&](int shift) -> uint32_t {
        const uint32_t v = (uint32_t{tables.forward[(s >> shift) & 0xFF]} * sa +
                            uint32_t{tables.forward[(cell.colour >> shift) & 0xFF]} * wd) /
                           outA;
        return uint32_t{tables.inverse[v]} << shift;
    };
    const uint32_t colour = ((outA >> 8) << 24) | channel(16) | channel(8) | channel(0);
    cell.gloss = static_cast<uint8_t>((g * sa + cell.gloss * wd) / outA);
    cell.sheen = static_cast<uint8_t>((h * sa + cell.sheen * wd) / outA);
    cell.colour = colour;
}
