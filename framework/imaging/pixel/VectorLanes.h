#pragma once
// Lanes for the vector pixel loops, over the lane count N: 4 for SSE2, 8 for AVX2. The
// loops are written once with these and compiled by one translation unit per
// instruction set (the *Avx2.cpp units alone get -mavx2), then chosen at run time by
// SimdLevel.
//
// Headers built on this one go only into those units. Everything in them is in an
// unnamed namespace and uses no inline function shared with other units, so that no
// out-of-line copy compiled for wider instructions can be picked by the linker for a
// unit that runs on any machine.

#include <immintrin.h>

#include <cstdint>

// Every step is forced inline: a call would pass whole vectors through memory.
#define ZV_INLINE [[gnu::always_inline]] inline

namespace {

template <int N>
struct VectorLanes {
    typedef int32_t S __attribute__((vector_size(4 * N)));
    typedef uint32_t U __attribute__((vector_size(4 * N)));
    typedef float F __attribute__((vector_size(4 * N)));

    ZV_INLINE static U Load(const uint32_t* p) {
        U v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    ZV_INLINE static void Store(uint32_t* p, U v) { __builtin_memcpy(p, &v, sizeof v); }

    // Asks for the memory 2 KB past p: the hardware's own prefetch stops at each 4 KB
    // page, and the loops here run through rows of many pages. Never faults, so p + 2 KB
    // may lie past the row (the address is formed as an integer).
    ZV_INLINE static void Prefetch(const uint32_t* p) {
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + 2048));
    }

    // mask lanes are all ones or all zeros.
    ZV_INLINE static S Pick(S mask, S yes, S no) { return (mask & yes) | (~mask & no); }
    ZV_INLINE static U PickU(S mask, U yes, U no) { return U(Pick(mask, S(yes), S(no))); }

    ZV_INLINE static S Min(S a, S b) { return Pick(a < b, a, b); }
    ZV_INLINE static S Max(S a, S b) { return Pick(a > b, a, b); }
    ZV_INLINE static S Abs(S a) { return Pick(a < 0, -a, a); }
    ZV_INLINE static S Clamp255(S v) { return Min(Max(v, S{} + 0), S{} + 255); }
    // ⌊n / d⌋ for 0 <= n < 2^25 and 0 < d < 2^16. The single-precision quotient is
    // within one of the true one; one step each way makes it exact.
    // (A template, so that the conversions are checked once N is known.)
    template <class V = S>
    ZV_INLINE static V Divide(V n, V d) {
        const F quotient = __builtin_convertvector(n, F) / __builtin_convertvector(d, F);
        V q = __builtin_convertvector(quotient, V);
        const V r = n - q * d;
        // Comparisons give -1 where true.
        return q - (r >= d) + (r < 0);
    }

    // A pixel's channel at shift (0 blue .. 24 alpha), and a pixel from an alpha (in
    // place) and three channels in 0..255.
    ZV_INLINE static S Channel(U p, int shift) { return S((p >> shift) & 0xFF); }
    ZV_INLINE static U Pack(U alpha, S r, S g, S b) { return alpha | (U(r) << 16) | (U(g) << 8) | U(b); }

    // x · y exactly, for x in -32768..32767 and y in 0..32767: one 16-bit multiply-add per
    // lane (y's high half is 0, so only the low halves' product counts).
    ZV_INLINE static S Mul(S x, S y) {
        if constexpr (N == 8) {
            return S(_mm256_madd_epi16(reinterpret_cast<__m256i>(x), reinterpret_cast<__m256i>(y)));
        } else {
            return S(_mm_madd_epi16(reinterpret_cast<__m128i>(x), reinterpret_cast<__m128i>(y)));
        }
    }

    // x · f mod 2^32 for f below 2^16, given f in both 16-bit halves of its lanes: the
    // low half's product, plus the high half's and the low half's carry-out times 2^16.
    // Three 16-bit multiplies' worth, where SSE2 has no 32-bit multiply.
    ZV_INLINE static U MulWord(U x, U fTwice) {
        if constexpr (N == 8) {
            const __m256i xv = reinterpret_cast<__m256i>(x), fv = reinterpret_cast<__m256i>(fTwice);
            const __m256i low = _mm256_mullo_epi16(xv, fv), carry = _mm256_mulhi_epu16(xv, fv);
            return U(_mm256_add_epi32(low, _mm256_slli_epi32(carry, 16)));
        } else {
            const __m128i xv = reinterpret_cast<__m128i>(x), fv = reinterpret_cast<__m128i>(fTwice);
            const __m128i low = _mm_mullo_epi16(xv, fv), carry = _mm_mulhi_epu16(xv, fv);
            return U(_mm_add_epi32(low, _mm_slli_epi32(carry, 16)));
        }
    }

    // True when every lane of the mask is set.
    ZV_INLINE static bool All(S mask) {
        if constexpr (N == 8) {
            return _mm256_movemask_epi8(reinterpret_cast<__m256i>(mask)) == -1;
        } else {
            static_assert(N == 4);
            return _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)) == 0xFFFF;
        }
    }
};

}  // namespace
