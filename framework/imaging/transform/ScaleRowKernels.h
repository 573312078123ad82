#pragma once
// The vector bodies of ScaleRows.h over the lane count N, one translation unit per
// instruction set (see VectorLanes.h). LerpPixels works on whole 32-bit words, red and
// blue in one, alpha and green in the other; each lane repeats that word arithmetic.

#include <cstdint>

#include "framework/imaging/pixel/VectorLanes.h"
#include "framework/imaging/transform/ScaleRows.h"

namespace {

template <int N>
struct ScaleRowKernels : VectorLanes<N> {
    using typename VectorLanes<N>::S;
    using typename VectorLanes<N>::U;
    using VectorLanes<N>::Load;
    using VectorLanes<N>::Store;
    using VectorLanes<N>::Pick;
    using VectorLanes<N>::PickU;
    using VectorLanes<N>::Prefetch;
    using VectorLanes<N>::MulWord;

    // a + ⌊(b − a)·f / 256⌋ on the two lanes at bits 0-7 and 16-23 of each word, the
    // word product taken mod 2^32 as in the scalar code.
    ZV_INLINE static U LerpLanes(U a, U b, U fTwice) { return (a + (MulWord(b - a, fTwice) >> 8)) & 0x00FF00FFu; }
    // f (0..256) in each lane.
    ZV_INLINE static U LerpPixels(U a, U b, U f) {
        const U fTwice = f | (f << 16);
        const U rb = LerpLanes(a & 0x00FF00FFu, b & 0x00FF00FFu, fTwice);
        const U ag = LerpLanes((a >> 8) & 0x00FF00FFu, (b >> 8) & 0x00FF00FFu, fTwice);
        return rb | (ag << 8);
    }

    static void Lerp(uint32_t* out, const uint32_t* a, const uint32_t* b, uint32_t f, int32_t count) {
        const U weight = U{} + f;
        int32_t k = 0;
        for (; k + N <= count; k += N) Store(out + k, LerpPixels(Load(a + k), Load(b + k), weight));
        if (k == count) return;
        uint32_t pa[N] = {}, pb[N] = {}, po[N];
        const int32_t rest = count - k;
        __builtin_memcpy(pa, a + k, sizeof(uint32_t) * rest);
        __builtin_memcpy(pb, b + k, sizeof(uint32_t) * rest);
        Store(po, LerpPixels(Load(pa), Load(pb), weight));
        __builtin_memcpy(out + k, po, sizeof(uint32_t) * rest);
    }

    // The pixels at columns n and n + 1 of each lane; no column past `last` is read.
    // Lanes' columns never fall from one lane to the next: n0 is the first lane's and
    // nLast the last lane's. With AVX2, lanes whose
    // columns lie within 16 of the first lane's come from two plain loads and permutes
    // (hardware gathers are slow where gather data sampling is mitigated); others are
    // gathered.
    ZV_INLINE static void Gather(const uint32_t* row, S n, int32_t n0, int32_t nLast, int32_t last, U& left,
                                 U& right) {
        if constexpr (N == 8) {
            if (nLast - n0 <= 14 && n0 + 15 <= last) {
                const S at = n - n0, next = at + 1;
                const U low = Load(row + n0), high = Load(row + n0 + 8);
                const auto pick = [&](S index) {
                    const auto i = reinterpret_cast<__m256i>(index);
                    const U fromLow = U(_mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(low), i));
                    const U fromHigh = U(_mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(high), i));
                    return PickU(index < 8, fromLow, fromHigh);
                };
                left = pick(at);
                right = pick(next);
                return;
            }
            const auto* base = reinterpret_cast<const int*>(row);
            left = U(_mm256_i32gather_epi32(base, reinterpret_cast<__m256i>(n), 4));
            right = U(_mm256_i32gather_epi32(base + 1, reinterpret_cast<__m256i>(n), 4));
        } else {
            (void)n0;
            (void)nLast;
            (void)last;
            uint32_t l[N], r[N];
            for (int i = 0; i < N; ++i) {
                l[i] = row[n[i]];
                r[i] = row[n[i] + 1];
            }
            left = Load(l);
            right = Load(r);
        }
    }

    static void LerpAcross(uint32_t* out, const uint32_t* row, int32_t first, int32_t step, int32_t count) {
        S lane;
        for (int i = 0; i < N; ++i) lane[i] = i;
        // Unsigned, so that positions past the row's end wrap harmlessly before they are
        // dropped.
        const U offsets = U(lane) * uint32_t(step);
        const auto at = [&](int32_t k) { return S(uint32_t(first) + uint32_t(k) * uint32_t(step) + offsets); };
        // The last column read: the right neighbour of the last position.
        const int32_t last = int32_t((uint32_t(first) + uint32_t(count - 1) * uint32_t(step)) >> 16) + 1;
        int32_t k = 0;
        U left, right;
        for (; k + N <= count; k += N) {
            const S p = at(k);
            const uint32_t p0 = uint32_t(first) + uint32_t(k) * uint32_t(step);
            Prefetch(row + (p0 >> 16));
            Gather(row, p >> 16, int32_t(p0 >> 16), int32_t((p0 + uint32_t(N - 1) * uint32_t(step)) >> 16), last, left,
                   right);
            Store(out + k, LerpPixels(left, right, U(p >> 8) & 255));
        }
        if (k == count) return;
        // Lanes past the end repeat the last position, so that the lanes' columns still
        // rise (which the window above relies on) and stay in the row.
        const int32_t rest = count - k;
        const S p0 = at(k);
        const S p = Pick(lane < rest, p0, S{} + p0[rest - 1]);
        Gather(row, p >> 16, p0[0] >> 16, p0[rest - 1] >> 16, last, left, right);
        uint32_t po[N];
        Store(po, LerpPixels(left, right, U(p >> 8) & 255));
        __builtin_memcpy(out + k, po, sizeof(uint32_t) * rest);
    }

    static constexpr ScaleRowFns kFns = {Lerp, LerpAcross};
};

}  // namespace
