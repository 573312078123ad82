// The row blends eight pixels per step, with the table look-ups as gathers.
// This unit alone is compiled for AVX2 and is only reached where the processor has it.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "framework/imaging/pixel/GammaRows.h"

namespace {

// F of one channel of eight pixels. F is 16-bit: each lane reads 4 bytes and keeps the
// low two; the last entry's upper two bytes are G's first, inside the same block.
inline __m256i Forward(const CGammaTables& tables, __m256i pixels, int shift) {
    const __m256i index = _mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xFF));
    const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(tables.forward), index, 2);
    return _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF));
}

// G at eight indices 0..4095. Each lane reads the 4 bytes ending at its entry, so no read
// passes the end of the block (the first entries' lower bytes are F's last). The base is
// taken from the block itself: three bytes before G lie inside it, not before an array.
inline __m256i Inverse(const CGammaTables& tables, __m256i index) {
    const auto* block = reinterpret_cast<const uint8_t*>(&tables);
    const auto* base = reinterpret_cast<const int*>(block + offsetof(CGammaTables, inverse) - 3);
    return _mm256_srli_epi32(_mm256_i32gather_epi32(base, index, 1), 24);
}

// Truncating unsigned division of values below 2^31: the double quotient of such
// values never rounds up to the next whole number, so truncating it is exact.
inline __m256i Divide(__m256i n, __m256i d) {
    const __m128i nl = _mm256_castsi256_si128(n);
    const __m128i nh = _mm256_extracti128_si256(n, 1);
    const __m128i dl = _mm256_castsi256_si128(d);
    const __m128i dh = _mm256_extracti128_si256(d, 1);
    const __m128i ql = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(nl), _mm256_cvtepi32_pd(dl)));
    const __m128i qh = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(nh), _mm256_cvtepi32_pd(dh)));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(ql), qh, 1);
}

// For each mask of 8 lanes, the lanes that are set, in order, as byte indices: the
// permutation that gathers them to the front of a vector.
struct FrontPermutations {
    uint64_t lanes[256];
    constexpr FrontPermutations() : lanes() {
        for (uint32_t mask = 0; mask < 256; ++mask) {
            uint64_t packed = 0;
            int32_t to = 0;
            for (uint32_t lane = 0; lane < 8; ++lane)
                if (mask & (1u << lane)) packed |= uint64_t{lane} << (8 * to++);
            lanes[mask] = packed;
        }
    }
};
constexpr FrontPermutations kFront;

// The blend of eight pixels none of which is settled (source alpha 0 or 255, or a clear
// destination): onto an opaque destination the lerp, otherwise the general division.
inline __m256i BlendUnsettled(__m256i s, __m256i d, const CGammaTables& tables) {
    const __m256i full = _mm256_set1_epi32(65535);
    const __m256i as8 = _mm256_srli_epi32(s, 24);
    const __m256i ad8 = _mm256_srli_epi32(d, 24);
    const __m256i opaque = _mm256_cmpeq_epi32(ad8, _mm256_set1_epi32(255));
    const __m256i as = _mm256_mullo_epi32(as8, _mm256_set1_epi32(257));
    const __m256i ad = _mm256_mullo_epi32(ad8, _mm256_set1_epi32(257));
    const __m256i aout = _mm256_sub_epi32(
        full, _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(full, ad), _mm256_sub_epi32(full, as)), 16));
    const __m256i w = _mm256_srli_epi32(_mm256_mullo_epi32(ad, _mm256_sub_epi32(_mm256_set1_epi32(65536), as)), 16);
    // Only a step with a destination that is not opaque needs the division.
    const bool general = _mm256_movemask_ps(_mm256_castsi256_ps(opaque)) != 0xFF;
    // Onto opaque the alpha stays 255, as Aout's top byte is then.
    __m256i colour = _mm256_slli_epi32(_mm256_srli_epi32(aout, 8), 24);
    for (int shift = 0; shift <= 16; shift += 8) {
        const __m256i fs = Forward(tables, s, shift);
        const __m256i fd = Forward(tables, d, shift);
        // Onto opaque: F[dst] plus the step scaled by the source alpha, floored.
        __m256i index = _mm256_add_epi32(fd, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(fs, fd), as), 16));
        if (general) {
            const __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(fs, as), _mm256_mullo_epi32(fd, w));
            index = _mm256_blendv_epi8(Divide(n, aout), index, opaque);
        }
        colour = _mm256_or_si256(colour, _mm256_slli_epi32(Inverse(tables, index), shift));
    }
    return colour;
}

}  // namespace

// Two passes per stretch of the row: the settled pixels (kept or taken whole) are
// written at once and the others packed to the front, then those are blended eight at a
// time with the look-ups. Rows of paint are mostly settled (opaque or clear), and a
// step of eight then does the look-ups for as many pixels as need them.
int32_t gamma_rows_detail::GammaBlendPixelOverRowAvx2(CPixel* dst, const CPixel* src, int32_t count,
                                                      const CGammaTables& tables) {
    constexpr int32_t kStretch = 256;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(255);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // The packed pixels and their columns, with room for a step past the last.
    alignas(32) uint32_t packedSrc[kStretch + 8], packedDst[kStretch + 8], column[kStretch + 8];
    int32_t i = 0;
    while (i + 8 <= count) {
        const int32_t end = i + std::min(kStretch, (count - i) & ~7);
        int32_t packed = 0;
        for (; i < end; i += 8) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            const __m256i as8 = _mm256_srli_epi32(s, 24);
            const __m256i ad8 = _mm256_srli_epi32(d, 24);
            // Lanes the destination keeps, lanes that take the source.
            const __m256i keep = _mm256_cmpeq_epi32(as8, zero);
            const __m256i take = _mm256_andnot_si256(
                keep, _mm256_or_si256(_mm256_cmpeq_epi32(as8, top), _mm256_cmpeq_epi32(ad8, zero)));
            const int32_t open = ~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(keep, take))) & 0xFF;
            // An open lane is written with its destination until the second pass.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(d, s, take));
            if (open == 0) continue;
            const __m256i front =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kFront.lanes[open])));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(packedSrc + packed), _mm256_permutevar8x32_epi32(s, front));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(packedDst + packed), _mm256_permutevar8x32_epi32(d, front));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(column + packed),
                                _mm256_permutevar8x32_epi32(_mm256_add_epi32(lanes, _mm256_set1_epi32(i)), front));
            packed += __builtin_popcount(static_cast<uint32_t>(open));
        }
        // The lanes past the last packed pixel blend a harmless pair; nothing is kept of them.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(packedSrc + packed), _mm256_set1_epi32(0x80000000));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(packedDst + packed), _mm256_set1_epi32(0xFF000000u));
        for (int32_t k = 0; k < packed; k += 8) {
            alignas(32) uint32_t out[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(out),
                               BlendUnsettled(_mm256_load_si256(reinterpret_cast<const __m256i*>(packedSrc + k)),
                                              _mm256_load_si256(reinterpret_cast<const __m256i*>(packedDst + k)),
                                              tables));
            const int32_t n = std::min(8, packed - k);
            for (int32_t l = 0; l < n; ++l) dst[column[k + l]] = out[l];
        }
    }
    return i;
}
