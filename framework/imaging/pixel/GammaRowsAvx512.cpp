// The row blend sixteen pixels per step with the table look-ups done in registers: byte
// permutes read F (as its low and high bytes) and a compact form of G, so a step needs no
// gather. This unit alone is compiled for AVX-512 (BW, VBMI) and is only reached where
// the processor has those.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "framework/imaging/pixel/GammaRows.h"

namespace {

// G rebuilt from 256-entry byte tables: below 128 G itself; from 128 up, where G rises by
// at most 1 per step and at most twice in a group of 16, G[j] = start[j >> 4] plus one
// for each rise of the group at or before j & 15. rises[j >> 4] holds the two rises'
// positions less one, low and high nibble, 15 for none. Derived once from the paint
// tables. The entries for group 0 are 0: a 16-bit lane's high byte, always 0, looks them
// up.
struct CompactTables {
    alignas(64) uint8_t forwardLow[256];
    alignas(64) uint8_t forwardHigh[256];
    alignas(64) uint8_t start[256];
    alignas(64) uint8_t rises[256];
    alignas(64) uint8_t inverseHead[128];
    bool usable = false;
};

CompactTables Compact(const CGammaTables& tables) {
    CompactTables c{};
    for (int32_t i = 0; i < 256; ++i) {
        c.forwardLow[i] = static_cast<uint8_t>(tables.forward[i] & 0xFF);
        c.forwardHigh[i] = static_cast<uint8_t>(tables.forward[i] >> 8);
    }
    std::memcpy(c.inverseHead, tables.inverse, sizeof c.inverseHead);
    if (tables.inverse[0] != 0) return c;
    for (int32_t group = 8; group < 256; ++group) {
        c.start[group] = tables.inverse[group * 16];
        uint32_t positions[2] = {15, 15};
        int32_t found = 0;
        for (int32_t r = 1; r < 16; ++r) {
            const int32_t rise = tables.inverse[group * 16 + r] - tables.inverse[group * 16 + r - 1];
            if (rise == 0) continue;
            if (rise != 1 || found == 2) return c;
            positions[found++] = static_cast<uint32_t>(r - 1);
        }
        c.rises[group] = static_cast<uint8_t>(positions[0] | (positions[1] << 4));
    }
    c.usable = true;
    return c;
}

struct Table256 {
    __m512i q0, q1, q2, q3;
    explicit Table256(const uint8_t* t)
        : q0(_mm512_load_si512(t)),
          q1(_mm512_load_si512(t + 64)),
          q2(_mm512_load_si512(t + 128)),
          q3(_mm512_load_si512(t + 192)) {}
    // Each byte of index looked up; high: the bytes whose index is 128 or more.
    __m512i operator()(__m512i index, __mmask64 high) const {
        return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(q0, index, q1),
                                      _mm512_permutex2var_epi8(q2, index, q3));
    }
};

// Per 128-bit lane, the bytes of the alphas of its pixels 0 and 1 (lower) or 2 and 3
// (upper), eight of each.
alignas(64) constexpr uint8_t kAlphaLower[64] = {3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7,
                                                 3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7,
                                                 3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7,
                                                 3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7};
alignas(64) constexpr uint8_t kAlphaUpper[64] = {11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15,
                                                 11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15,
                                                 11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15,
                                                 11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15};

struct Kernel {
    Table256 forwardLow, forwardHigh, start, rises;
    __m512i head0, head1;

    explicit Kernel(const CompactTables& c)
        : forwardLow(c.forwardLow),
          forwardHigh(c.forwardHigh),
          start(c.start),
          rises(c.rises),
          head0(_mm512_load_si512(c.inverseHead)),
          head1(_mm512_load_si512(c.inverseHead + 64)) {}

    // G at 32 indices 0..4095 in 16-bit lanes.
    __m512i Inverse(__m512i j) const {
        const __m512i group = _mm512_srli_epi16(j, 4);
        const __mmask64 high = _mm512_movepi8_mask(group);
        const __m512i at = _mm512_and_si512(j, _mm512_set1_epi16(15));
        const __m512i positions = rises(group, high);
        __m512i g = start(group, high);
        const __m512i one = _mm512_set1_epi16(1);
        g = _mm512_mask_add_epi16(g, _mm512_cmpgt_epi16_mask(at, _mm512_and_si512(positions, _mm512_set1_epi16(15))),
                                  g, one);
        g = _mm512_mask_add_epi16(g, _mm512_cmpgt_epi16_mask(at, _mm512_srli_epi16(positions, 4)), g, one);
        const __mmask32 head = _mm512_cmplt_epu16_mask(j, _mm512_set1_epi16(128));
        return _mm512_mask_mov_epi16(g, head, _mm512_permutex2var_epi8(head0, j, head1));
    }

    // Each channel of 8 pixels (the lower or upper half of each 128-bit lane, as the byte
    // unpacks take them) onto opaque: F[d] + (((F[s] - F[d]) x As) >> 16), through G.
    // As is a x 257 in every 16-bit lane of its pixel; a product with As of 32768 or more,
    // taken as signed, is As x f - 65536 x f, so f is added back.
    __m512i Lerp(__m512i fs, __m512i fd, __m512i as) const {
        const __m512i step = _mm512_sub_epi16(fs, fd);
        __m512i scaled = _mm512_mulhi_epi16(step, as);
        scaled = _mm512_mask_add_epi16(scaled, _mm512_movepi16_mask(as), scaled, step);
        return Inverse(_mm512_add_epi16(fd, scaled));
    }

    // Sixteen pixels of s laid onto the opaque d (alphas of s 1..254), in linear light.
    __m512i OntoOpaque(__m512i s, __m512i d) const {
        const __mmask64 sHigh = _mm512_movepi8_mask(s);
        const __mmask64 dHigh = _mm512_movepi8_mask(d);
        const __m512i sLow = forwardLow(s, sHigh), sHighByte = forwardHigh(s, sHigh);
        const __m512i dLow = forwardLow(d, dHigh), dHighByte = forwardHigh(d, dHigh);
        // The alpha byte of each pixel into every byte of its channels' lanes.
        const __m512i alphaLower = _mm512_load_si512(kAlphaLower);
        const __m512i alphaUpper = _mm512_load_si512(kAlphaUpper);
        const __m512i lower = Lerp(_mm512_unpacklo_epi8(sLow, sHighByte), _mm512_unpacklo_epi8(dLow, dHighByte),
                                   _mm512_shuffle_epi8(s, alphaLower));
        const __m512i upper = Lerp(_mm512_unpackhi_epi8(sLow, sHighByte), _mm512_unpackhi_epi8(dLow, dHighByte),
                                   _mm512_shuffle_epi8(s, alphaUpper));
        return _mm512_or_si512(_mm512_packus_epi16(lower, upper), _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
    }
};

}  // namespace

// Kept and taken pixels are settled by masks, the rest by the in-register look-ups; a
// step with a pixel for a destination neither clear nor opaque is left to the caller.
int32_t gamma_rows_detail::GammaBlendPixelOverRowAvx512(CPixel* dst, const CPixel* src, int32_t count,
                                                        const CGammaTables& paintTables) {
    static const CompactTables compact = Compact(paintTables);
    if (!compact.usable) return 0;
    const Kernel kernel(compact);
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i d = _mm512_loadu_si512(dst + i);
        const __m512i s = _mm512_loadu_si512(src + i);
        const __m512i as = _mm512_and_si512(s, alpha);
        const __m512i ad = _mm512_and_si512(d, alpha);
        const __mmask16 keep = _mm512_testn_epi32_mask(s, alpha);
        const __mmask16 take =
            static_cast<__mmask16>(~keep & (_mm512_cmpeq_epi32_mask(as, alpha) | _mm512_testn_epi32_mask(d, alpha)));
        const __mmask16 open = static_cast<__mmask16>(~(keep | take));
        const __mmask16 opaque = _mm512_cmpeq_epi32_mask(ad, alpha);
        if (open & ~opaque) break;
        __m512i out = _mm512_mask_mov_epi32(d, take, s);
        if (open) out = _mm512_mask_mov_epi32(out, open, kernel.OntoOpaque(s, d));
        _mm512_storeu_si512(dst + i, out);
    }
    return i;
}
