// The sheen row eight pixels per step, SheenOver's steps on eight lanes: the
// lane products wrap at 32 bits and the shifts are logical, as on uint32_t.
// This unit alone is compiled for AVX2 and is only reached where the processor
// has it.
#include <immintrin.h>

#include "app/paint/render/SheenRow.h"

int32_t sheen_row_detail::SheenOverRowAvx2(uint32_t* sheen, const CPixel* colours, const uint32_t* pairs,
                                           const CPixel* over, int32_t count, uint32_t paperPair, int32_t opA,
                                           int32_t bareWeight) {
    const __m256i k257 = _mm256_set1_epi32(257);
    const __m256i paper = _mm256_set1_epi32(static_cast<int32_t>(paperPair));
    const __m256i op = _mm256_set1_epi32(opA);
    const __m256i halves = _mm256_set1_epi32(0xFF00FF);
    const __m256i bare = _mm256_set1_epi32(bareWeight);
    const __m256i zero = _mm256_setzero_si256();
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sheen + i));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + i));
        const __m256i R = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + i));
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(over + i));
        const __m256i ca = _mm256_srli_epi32(c, 24);
        const __m256i a2 =
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(ca, k257), _mm256_srli_epi32(ca, 1)), 8);
        const __m256i ta = _mm256_srli_epi32(t, 24);
        const __m256i painted = _mm256_srli_epi32(
            _mm256_mullo_epi32(_mm256_add_epi32(_mm256_mullo_epi32(ta, k257), _mm256_srli_epi32(ta, 1)), op), 16);
        // A clear colour moves the pair as the bare paper does, where the paper shows.
        const __m256i clear = _mm256_andnot_si256(_mm256_cmpeq_epi32(ta, zero), bare);
        const __m256i tw = _mm256_blendv_epi8(painted, clear, _mm256_cmpeq_epi32(ca, zero));
        const __m256i q = _mm256_and_si256(
            _mm256_add_epi32(paper, _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(R, paper), a2), 8)), halves);
        const __m256i out = _mm256_and_si256(
            _mm256_add_epi32(s, _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(q, s), tw), 8)), halves);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sheen + i), out);
    }
    return i;
}
