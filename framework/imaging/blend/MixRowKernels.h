#pragma once
// The vector bodies of the row forms in MixRows.h, written once over the lane count N and
// compiled by one translation unit per instruction set. Each lane holds one pixel's
// channel as an int32 and repeats the scalar integer formula, in its order, so every
// lane's result is the scalar one; a case the scalar code branches to is computed for
// all lanes and picked by a mask. Shifts of signed lanes are arithmetic (floor division),
// as in the scalar code. Products of two small factors (the 8-bit channel formulas')
// use Mul, a 16-bit multiply; the wider ones stay 32-bit.
//
// Only such headers' own code may go into those units (see VectorLanes.h).

#include <cstdint>
#include <type_traits>

#include "framework/imaging/blend/MixRows.h"
#include "framework/imaging/pixel/VectorLanes.h"

namespace {

template <int N>
struct MixRowKernels : VectorLanes<N> {
    using typename VectorLanes<N>::S;
    using typename VectorLanes<N>::U;
    using typename VectorLanes<N>::F;
    using VectorLanes<N>::Load;
    using VectorLanes<N>::Store;
    using VectorLanes<N>::Pick;
    using VectorLanes<N>::PickU;
    using VectorLanes<N>::All;
    using VectorLanes<N>::Prefetch;
    using VectorLanes<N>::Mul;
    using VectorLanes<N>::Min;
    using VectorLanes<N>::Max;
    using VectorLanes<N>::Abs;
    using VectorLanes<N>::Clamp255;
    using VectorLanes<N>::Divide;

    using VectorLanes<N>::Channel;
    using VectorLanes<N>::Pack;

    template <class Body>
    static void Row(uint32_t* dst, const uint32_t* top, const uint32_t* bottom, int32_t count) {
        int32_t i = 0;
        for (; i + N <= count; i += N) {
            // A plain copy streams fast enough by itself; prefetching only slows it.
            if constexpr (!std::is_same_v<Body, ReplaceBody>) {
                Prefetch(top + i);
                Prefetch(bottom + i);
            }
            Store(dst + i, Body::Pixels(Load(top + i), Load(bottom + i)));
        }
        if (i == count) return;
        // The last few pixels go through the same lanes, so they get the same results.
        uint32_t t[N] = {}, b[N] = {}, d[N];
        const int32_t rest = count - i;
        __builtin_memcpy(t, top + i, sizeof(uint32_t) * rest);
        __builtin_memcpy(b, bottom + i, sizeof(uint32_t) * rest);
        Store(d, Body::Pixels(Load(t), Load(b)));
        __builtin_memcpy(dst + i, d, sizeof(uint32_t) * rest);
    }

    // ---- Straight-alpha over (CLayerMix::Over = BlendPixelOver(bottom, top)).
    ZV_INLINE static U Over(U t, U b) {
        const U ta = t >> 24, da = b >> 24;
        const S sa = S(ta);
        // A step whose tops are all opaque or all clear, or whose bottoms are all opaque,
        // needs only part of the arithmetic; the tests are per step, never per pixel, and
        // give what the masks below would.
        if (All(sa == 255)) return t;
        if (All(sa == 0)) return b;
        // An opaque bottom: the colour lerp with the +1 correction, alpha kept.
        const auto lerp = [&](int shift) {
            const S tc = Channel(t, shift), bc = Channel(b, shift);
            return bc + (Mul(tc - bc + 1, sa) >> 8);
        };
        const U lerped = Pack(b & 0xFF000000u, lerp(16), lerp(8), lerp(0));
        const auto finish = [&](U out) {
            out = PickU((S(da) == 0) | (sa == 255), t, out);
            return PickU(sa == 0, b, out);
        };
        if (All(S(da) == 255)) return finish(lerped);
        const U as = ta * 257, ad = da * 257;
        const U aout = 65535 - (((65535 - ad) * (65535 - as)) >> 16);
        const U w = ((65535 - as) * ad) >> 16;
        const U k = U(Divide(S{} + 0x01010101, S(aout)));
        const auto weighted = [&](int shift) {
            return S(((((t >> shift) & 0xFF) * as + ((b >> shift) & 0xFF) * w) * k) >> 24);
        };
        const U general = Pack((aout >> 8) << 24, weighted(16), weighted(8), weighted(0));
        return finish(PickU(S(da) == 255, lerped, general));
    }
    struct OverBody {
        ZV_INLINE static U Pixels(U t, U b) { return Over(t, b); }
    };
    struct UnderBody {
        ZV_INLINE static U Pixels(U t, U b) { return Over(b, t); }
    };
    struct IntoBody {
        ZV_INLINE static U Pixels(U t, U b) {
            const U alpha = ((t >> 8) * ((b >> 24) + 1)) >> 24;
            return Over((alpha << 24) | (t & 0x00FFFFFFu), b);
        }
    };
    struct ReplaceBody {
        ZV_INLINE static U Pixels(U t, U) { return t; }
    };

    // ---- The channel modes: Op::Channel(source alpha, source, destination).
    ZV_INLINE static S MixBy(S aA, S f, S b) { return Pick(aA == 255, f, b + (Mul(f - b, aA) >> 8)); }

    template <class Op, bool kOpaque = false>
    struct Channels {
        ZV_INLINE static U Pixels(U t, U b) {
            const S aA = S(t >> 24);
            const auto channel = [&](int shift) { return Op::Channel(aA, Channel(t, shift), Channel(b, shift)); };
            const U alpha = kOpaque ? U{} + 0xFF000000u : (b & 0xFF000000u);
            const U out = Pack(alpha, channel(16), channel(8), channel(0));
            return kOpaque ? PickU(aA == 0, b, out) : out;
        }
    };

    struct MultiplyOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return MixBy(aA, Mul(a, b) >> 8, b); }
    };
    struct MultiplyNormOp {
        ZV_INLINE static S Channel(S aA, S a, S b) {
            const S f = Mul(a, b) >> 7;
            return Pick(aA == 255, Min(f, S{} + 255), Min(b + (Mul(f - b, aA >> 1) >> 7), S{} + 255));
        }
    };
    struct ScreenOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return MixBy(aA, 255 - (Mul(255 - a, 255 - b) >> 8), b); }
    };
    struct ScreenNormOp {
        ZV_INLINE static S Channel(S aA, S a, S b) {
            const S f = 256 - (Mul(255 - a, 255 - b) >> 7);
            return Max(S{} + 0, b + (Mul(f - b, aA >> 1) >> 7));
        }
    };
    struct LightenOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return MixBy(aA, Max(a, b), b); }
    };
    struct DarkenOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return MixBy(aA, Min(a, b), b); }
    };
    struct DodgeOp {
        ZV_INLINE static S Channel(S aA, S a, S b) {
            const S quotient = Divide(256 * b, Max(255 - a, S{} + 1));
            return MixBy(aA, Pick(a == 255, S{} + 255, Min(quotient, S{} + 255)), b);
        }
    };
    struct BurnOp {
        ZV_INLINE static S Channel(S aA, S a, S b) {
            const S quotient = Divide(256 * (255 - b), Max(a, S{} + 1));
            return MixBy(aA, Pick(a == 0, S{} + 0, Max(255 - quotient, S{} + 0)), b);
        }
    };
    struct SoftLightOp {
        ZV_INLINE static S Channel(S aA, S a, S b) {
            const S g = b - (Mul(b + 1, b) >> 8);
            const S k = Mul(128 - a, aA + 1) + 1;
            return b - ((k * g) >> 15);
        }
    };
    struct HardLightOp {
        ZV_INLINE static S Channel(S aA, S a, S b) {
            const S f = Pick(a > 127, 255 - (Mul(256 - a, 255 - b) >> 7), Mul(b, a + 1) >> 7);
            return MixBy(aA, f, b);
        }
    };
    struct ProceduralOp {
        ZV_INLINE static S Channel(S aA, S a, S b) {
            const S f = Pick(b > 127, 255 - (Mul(255 - a, 255 - b) >> 7), Mul(a, b) >> 7);
            return MixBy(aA, f, b);
        }
    };
    struct ProceduralInvOp {
        ZV_INLINE static S Channel(S aA, S a, S b) {
            const S f = Pick(a > 127, 255 - (Mul(255 - a, 255 - b) >> 7), Mul(a, b) >> 7);
            return MixBy(aA, f, b);
        }
    };
    struct ExtrapolateOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return Clamp255(b - (Mul(a - b, aA >> 1) >> 7)); }
    };
    struct ExtrapolateInvOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return Clamp255(b + (Mul(2 * (a - b), aA) >> 8)); }
    };
    struct OverlayOp {
        ZV_INLINE static S Channel(S aA, S a, S b) {
            const S f = Pick(b > 127, 255 - (Mul(256 - a, 255 - b) >> 7), Mul(b, a + 1) >> 7);
            return MixBy(aA, f, b);
        }
    };
    struct DifferenceOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return MixBy(aA, Abs(a - b), b); }
    };
    struct DifferenceInvOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return MixBy(aA, 255 - Abs(a - b), b); }
    };
    struct SimilarityOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return MixBy(aA, Abs(a + b - 255), b); }
    };
    struct SimilarityInvOp {
        ZV_INLINE static S Channel(S aA, S a, S b) { return MixBy(aA, 255 - Abs(a + b - 255), b); }
    };

    // ---- The composite modes: the bottom's alpha is kept, the top's alpha weighs.
    template <class Op>
    struct Composite {
        ZV_INLINE static U Pixels(U t, U b) {
            const S a = S(t >> 24);
            const auto channel = [&](int shift) { return Op::Channel(Channel(t, shift), Channel(b, shift), a); };
            return Pack(b & 0xFF000000u, channel(16), channel(8), channel(0));
        }
    };
    struct CompositeOverBody {
        ZV_INLINE static U Pixels(U t, U b) {
            const S a = S(t >> 24);
            const auto lerp = [&](int shift) {
                const S tc = Channel(t, shift), bc = Channel(b, shift);
                return bc + (Mul(tc - bc + 1, a) >> 8);
            };
            const U out = Pack(b & 0xFF000000u, lerp(16), lerp(8), lerp(0));
            return PickU(a == 255, (b & 0xFF000000u) | (t & 0x00FFFFFFu), PickU(a == 0, b, out));
        }
    };
    struct TintOp {
        ZV_INLINE static S Channel(S t, S c, S a) {
            const S m = Mul(t + 1, c) >> 8;
            return Pick(a == 255, m, c + (Mul(m - c, a) >> 8));
        }
    };
    struct ScreenCompositeOp {
        ZV_INLINE static S Channel(S t, S c, S a) {
            const S i = 255 - c;
            const S m = Mul(256 - t, i) >> 8;
            return Pick(a == 255, 255 - (Mul(256 - t, 255 - c) >> 8), 255 - (i + (Mul(m - i, a) >> 8)));
        }
    };
    struct OverlayCompositeOp {
        ZV_INLINE static S Channel(S t, S c, S a) {
            const S m = Pick(c <= 127, Mul(c, t + 1) >> 7, 255 - (Mul(256 - t, 255 - c) >> 7));
            return Pick(a == 255, m, c + (Mul(m - c, a) >> 8));
        }
    };
    struct ScreenWeightedOp {
        ZV_INLINE static S Channel(S t, S c, S a) { return (c * 65536 + Mul(256 - c, t + 1) * a) >> 16; }
    };
    struct MultiplyWeightedOp {
        ZV_INLINE static S Channel(S t, S c, S a) { return (c * 65536 - Mul(c, 256 - t) * a) >> 16; }
    };
    struct SoftLightCompositeOp {
        ZV_INLINE static S Channel(S t, S c, S a) {
            const S d = c - (Mul(c, c + 1) >> 8);
            const S w = Mul(128 - t, a + 1) + 1;
            return c - ((w * d) >> 15);
        }
    };
    // Modes that leave the bottom whole under a transparent top.
    template <class Op>
    struct KeepUnderClear {
        ZV_INLINE static U Pixels(U t, U b) { return PickU(S(t >> 24) == 0, b, Composite<Op>::Pixels(t, b)); }
    };

    // The tables, by mode number; null where the mode has no row form.
    struct Tables {
        PixelRowFn layerMix[mix_rows_detail::kLayerMixRowCount] = {
            Row<OverBody>,
            Row<UnderBody>,
            Row<IntoBody>,
            Row<ReplaceBody>,
            nullptr,  // Dissolve
            Row<Channels<MultiplyOp>>,
            Row<Channels<MultiplyNormOp>>,
            Row<Channels<ScreenOp>>,
            Row<Channels<ScreenNormOp>>,
            Row<Channels<LightenOp>>,
            Row<Channels<DarkenOp>>,
            Row<Channels<DodgeOp, true>>,
            Row<Channels<BurnOp, true>>,
            Row<Channels<SoftLightOp>>,
            Row<Channels<HardLightOp>>,
            Row<Channels<ProceduralOp>>,
            Row<Channels<ProceduralInvOp>>,
            Row<Channels<ExtrapolateOp>>,
            Row<Channels<ExtrapolateInvOp>>,
            Row<Channels<OverlayOp>>,
            Row<Channels<DifferenceOp>>,
            Row<Channels<DifferenceInvOp>>,
            Row<Channels<SimilarityOp>>,
            Row<Channels<SimilarityInvOp>>,
            nullptr,  // Hue
            nullptr,  // Saturation
            nullptr,  // Brightness
            nullptr,  // Colour
        };
        PixelRowFn composite[mix_rows_detail::kCompositeRowCount] = {
            Row<CompositeOverBody>,
            Row<KeepUnderClear<TintOp>>,
            Row<KeepUnderClear<ScreenCompositeOp>>,
            Row<KeepUnderClear<OverlayCompositeOp>>,
            Row<KeepUnderClear<ScreenWeightedOp>>,
            Row<KeepUnderClear<MultiplyWeightedOp>>,
            Row<Composite<SoftLightCompositeOp>>,
        };
    };
};

}  // namespace
