#pragma once
// Blending in linear light: a forward table F takes an 8-bit channel into 12-bit linear
// light (0..4095) and the inverse table G takes it back. The pair is one block of
// 4,608 bytes, F first and G 512 bytes in, as the paint engine keeps it.
//
// GammaBlendIntoOpaqueTo, GammaBlendPixelOverTo and ReplacePixelTo share one signature
// so that the paint engine can hold any of them as its compositing step.

#include <cstddef>
#include <cstdint>

#include "framework/imaging/pixel/CPixel.h"

struct CGammaTables {
    uint16_t forward[256];
    uint8_t inverse[4096];
};

static_assert(sizeof(CGammaTables) == 4608, "the table pair is one 4,608-byte block");
static_assert(offsetof(CGammaTables, inverse) == 512, "G starts 512 bytes in");

using CompositeStepFn = void (*)(CPixel& out, CPixel dst, CPixel src,
                                 const CGammaTables& tables);

// F[i] = round(pow(i/255, gamma)·4095), G[j] = round(pow(j/4095, 1/gamma)·255), rounded
// half away from zero. A gamma that is not a positive finite number still gives tables
// within their ranges.
void BuildGammaTables(CGammaTables& tables, double gamma);

// The one pair the painting tools and the renderer share, built with kPaintGamma on
// first use; safe to reach from any thread. Loops take the reference once, outside.
constexpr double kPaintGamma = 1.7;
inline const CGammaTables& PaintGammaTables() {
    static const CGammaTables tables = [] {
        CGammaTables built{};
        BuildGammaTables(built, kPaintGamma);
        return built;
    }();
    return tables;
}

// Lerp in linear light by the source alpha onto a destination treated as opaque.
inline void GammaBlendIntoOpaqueTo(CPixel& out, CPixel dst, CPixel src,
                                   const CGammaTables& tables) {
    const int32_t as = static_cast<int32_t>(src >> 24) * 257;
    if (as == 0) {
        out = dst;
        return;
    }
    if (as == 65535) {
        out = src;
        return;
    }
    const auto channel = [&](int shift) -> uint32_t {
        const int32_t fd = tables.forward[(dst >> shift) & 0xFF];
        const int32_t fs = tables.forward[(src >> shift) & 0xFF];
        // The index lies between F[dst] and F[src]; the shift floors negative steps.
        return uint32_t{tables.inverse[fd + (((fs - fd) * as) >> 16)]} << shift;
    };
    out = 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// Straight-alpha source-over in linear light.
inline void GammaBlendPixelOver(CPixel& dst, CPixel src, const CGammaTables& tables) {
    const uint32_t as = (src >> 24) * 257;
    const uint32_t ad = (dst >> 24) * 257;
    if (as == 0) return;
    if (as == 65535 || ad == 0) {
        dst = src;
        return;
    }
    if (ad == 65535) {
        GammaBlendIntoOpaqueTo(dst, dst, src, tables);
        return;
    }
    const uint32_t aout = 65535 - (((65535 - ad) * (65535 - as)) >> 16);
    const uint32_t w = (ad * (65536 - as)) >> 16;
    // F·As + F·W ≤ 4095·Aout, so the index stays within G.
    const auto channel = [&](int shift) -> uint32_t {
        const uint32_t fs = tables.forward[(src >> shift) & 0xFF];
        const uint32_t fd = tables.forward[(dst >> shift) & 0xFF];
        return uint32_t{tables.inverse[(fs * as + fd * w) / aout]} << shift;
    };
    dst = ((aout >> 8) << 24) | channel(16) | channel(8) | channel(0);
}

inline void GammaBlendPixelOverTo(CPixel& out, CPixel dst, CPixel src,
                                  const CGammaTables& tables) {
    GammaBlendPixelOver(dst, src, tables);
    out = dst;
}

inline void ReplacePixelTo(CPixel& out, CPixel /*dst*/, CPixel src,
                           const CGammaTables& /*tables*/) {
    out = src;
}
