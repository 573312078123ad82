/*
 * Computes the blur's three-tap steps on N words at once. Run loads the previous, current and next
 * values, passes them through Step to First or Binomial of the chosen kind, and stores the result;
 * kTable holds the instantiations by [kind][first]. The anonymous namespace gives each including
 * unit its own copy, so the linker cannot merge code built for different instruction sets.
 */
#pragma once
// The vector bodies of BlurRows.h over the lane count N, one translation unit per
// instruction set (see VectorLanes.h). Each lane repeats the 32-bit word arithmetic of
// PairValues and HalfValues.

#include <cstdint>

#include "framework/imaging/filter/BlurRows.h"
#include "framework/imaging/pixel/VectorLanes.h"

namespace {

template <int N>
struct BlurRowKernels : VectorLanes<N> {
    using typename VectorLanes<N>::U;
    using VectorLanes<N>::Load;
    using VectorLanes<N>::Store;

    struct Pairs {
        ZV_INLINE static U First(U p, U v, U q, uint32_t w, uint32_t) {
            // The three weights add up to 65536, so the largest sum, 65535 * 65536 = 0xFFFF0000,
            // still fits an unsigned 32-bit lane.
            const uint32_t centre = 65536 - 2 * w;
            const U hi = ((p >> 16) + (q >> 16)) * w + (v >> 16) * centre;
            const U lo = ((p & 0xFFFF) + (q & 0xFFFF)) * w + (v & 0xFFFF) * centre;
            return (hi & 0xFFFF0000u) | (lo >> 16);
        }
        ZV_INLINE static U Binomial(U p, U v, U q, uint32_t, uint32_t r) {
            // With every input 65535 and r = 2 the sum 262142 shifts down to 65535, so neither
            // half spills into the other.
            const U hi = ((p >> 16) + 2 * (v >> 16) + (q >> 16) + r) >> 2;
            const U lo = ((p & 0xFFFF) + 2 * (v & 0xFFFF) + (q & 0xFFFF) + r) >> 2;
            return (hi << 16) | lo;
        }
    };

    template <bool kHigh>
    struct Halves {
        static constexpr uint32_t kShift = kHigh ? 16 : 0;
        static constexpr uint32_t kKeep = kHigh ? 0x0000FFFFu : 0xFFFF0000u;
        ZV_INLINE static U Get(U x) { return (x >> kShift) & 0xFFFF; }
        ZV_INLINE static U First(U p, U v, U q, uint32_t w, uint32_t) {
            const U t = (Get(p) + Get(q)) * w + Get(v) * (65536 - 2 * w);
            return (v & kKeep) | ((t >> 16) << kShift);
        }
        ZV_INLINE static U Binomial(U p, U v, U q, uint32_t, uint32_t r) {
            const U t = (Get(p) + 2 * Get(v) + Get(q) + r) >> 2;
            return (v & kKeep) | (t << kShift);
        }
    };

    template <class Kind, bool kFirst>
    ZV_INLINE static U Step(U p, U v, U q, uint32_t w, uint32_t r) {
        if constexpr (kFirst) {
            return Kind::First(p, v, q, w, r);
        } else {
            return Kind::Binomial(p, v, q, w, r);
        }
    }

    template <class Kind, bool kFirst>
    static void Run(uint32_t* out, const uint32_t* p, const uint32_t* v, const uint32_t* q, int32_t count, uint32_t w,
                    uint32_t r) {
        int32_t i = 0;
        // All three loads come before the store, which is what lets out be v.
        for (; i + N <= count; i += N) Store(out + i, Step<Kind, kFirst>(Load(p + i), Load(v + i), Load(q + i), w, r));
        if (i == count) return;
        // The last few through the lanes of one padded step.
        uint32_t pp[N] = {}, vv[N] = {}, qq[N] = {}, oo[N];
        // With N = 8 and count = 13, rest is 5: the zero-filled lanes are computed too, but only 5
        // words are copied back, so nothing past count is touched.
        const int32_t rest = count - i;
        __builtin_memcpy(pp, p + i, sizeof(uint32_t) * rest);
        __builtin_memcpy(vv, v + i, sizeof(uint32_t) * rest);
        __builtin_memcpy(qq, q + i, sizeof(uint32_t) * rest);
        Store(oo, Step<Kind, kFirst>(Load(pp), Load(vv), Load(qq), w, r));
        __builtin_memcpy(out + i, oo, sizeof(uint32_t) * rest);
    }

    static constexpr blur_rows_detail::Table kTable = {
        {Run<Pairs, false>, Run<Pairs, true>},
        {Run<Halves<false>, false>, Run<Halves<false>, true>},
        {Run<Halves<true>, false>, Run<Halves<true>, true>},
    };
};

}  // namespace
