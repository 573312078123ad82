#pragma once
// The steps of a blur, worked out once per call from the radius, and the passes that run
// them along one line. A line blur is one three-tap pass at the top distance S, weighted
// by the fraction of log2 of the radius, then (1, 2, 1)/4 passes at S/2, S/4, ..., 1.
// The values outside a line are its two end values, read before the first pass of a
// direction and kept for all its passes.
//
// Every pass is an exact convolution of its input. Rows are blurred from a copy on the
// stack; columns (and very long rows) in place, visiting the elements in chains i,
// i + s, i + 2s, ... and carrying the previous element's value from before the pass.
// Vertical passes walk a group of adjacent columns in lockstep, which changes nothing in
// the results. Pair and half values go through the vector forms of BlurRows.h at the
// SimdLevel in use, with the same results.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "framework/imaging/filter/BlurRows.h"

struct BlurPlan {
    // 0 when the radius is too small to change anything.
    int32_t active = 0;
    // The top step N = 2^k; 64 bits so that no radius overflows it.
    int64_t top = 0;
    // The first pass's outer weight in 1/65536 (0..16383), and as a float for words.
    uint32_t weight = 0;
    float weightF = 0.0f;

    static BlurPlan FromRadius(float radius) {
        BlurPlan plan;
        if (!(radius >= 0.000001f)) return plan;  // also a negative radius or NaN
        const float x = radius >= 1.0f ? radius : radius * 0.5f + 0.5f;
        const float l = std::log(x) / 0.6931472f + 1.0f;
        const int32_t k = static_cast<int32_t>(l);
        const float frac = l - static_cast<float>(k);
        double f = static_cast<double>(frac) * 65536.0;
        if (f < 0.0) f = 0.0;
        plan.active = 1;
        plan.top = int64_t{1} << (k & 31);
        plan.weight = static_cast<uint32_t>(f) / 4;
        plan.weightF = frac * 0.25f;
        return plan;
    }

    // The first step for a line of n elements, with its integer and float weights: the
    // top step when it fits, else the top halved until it fits, then weighted 1/4.
    int32_t FirstStep(int32_t n, uint32_t& w, float& wf) const {
        int64_t s = top;
        if (s <= n) {
            w = weight;
            wf = weightF;
            return static_cast<int32_t>(s);
        }
        while (s > n) s >>= 1;
        if (s < 1) s = 1;
        w = 16384;
        wf = 0.25f;
        return static_cast<int32_t>(s);
    }
};

// The arithmetic of one kind of value. First(p, v, q) is the weighted first pass;
// Binomial(p, v, q, r) the (1, 2, 1)/4 pass with rounding term r (2 across rows, 0 down
// columns). Values are whole 32-bit words; the half kinds leave the other half alone.
namespace blur_detail {

struct PairValues {
    static constexpr int32_t kRowKind = kBlurRowPairs;
    uint32_t w = 0;
    float wf = 0.0f;
    uint32_t First(uint32_t p, uint32_t v, uint32_t q) const {
        const uint32_t centre = 65536 - 2 * w;
        const uint32_t hi = ((p >> 16) + (q >> 16)) * w + (v >> 16) * centre;
        const uint32_t lo = ((p & 0xFFFF) + (q & 0xFFFF)) * w + (v & 0xFFFF) * centre;
        return (hi & 0xFFFF0000u) | (lo >> 16);
    }
    static uint32_t Binomial(uint32_t p, uint32_t v, uint32_t q, uint32_t r) {
        const uint32_t hi = ((p >> 16) + 2 * (v >> 16) + (q >> 16) + r) >> 2;
        const uint32_t lo = ((p & 0xFFFF) + 2 * (v & 0xFFFF) + (q & 0xFFFF) + r) >> 2;
        return (hi << 16) | lo;
    }
};

template <bool kHigh>
struct HalfValues {
    static constexpr uint32_t kShift = kHigh ? 16 : 0;
    static constexpr uint32_t kKeep = kHigh ? 0x0000FFFFu : 0xFFFF0000u;
    static constexpr int32_t kRowKind = kHigh ? kBlurRowHighHalves : kBlurRowLowHalves;
    uint32_t w = 0;
    float wf = 0.0f;
    static uint32_t Get(uint32_t x) { return (x >> kShift) & 0xFFFF; }
    uint32_t First(uint32_t p, uint32_t v, uint32_t q) const {
        const uint32_t t = (Get(p) + Get(q)) * w + Get(v) * (65536 - 2 * w);
        return (v & kKeep) | ((t >> 16) << kShift);
    }
    static uint32_t Binomial(uint32_t p, uint32_t v, uint32_t q, uint32_t r) {
        const uint32_t t = (Get(p) + 2 * Get(v) + Get(q) + r) >> 2;
        return (v & kKeep) | (t << kShift);
    }
};

// Whole words with a float first pass; the sums hold for values below 2^30.
struct WordValues {
    // No vector form: the float first pass stays per value.
    static constexpr int32_t kRowKind = -1;
    uint32_t w = 0;
    float wf = 0.0f;
    uint32_t First(uint32_t p, uint32_t v, uint32_t q) const {
        const float c = wf * -2.0f + 1.0f;
        const float a = static_cast<float>(v) * c;
        const float b = static_cast<float>(p + q) * wf;
        const float t = a + b;
        const float rounded = t > 0 ? t + 0.5f : t - 0.5f;
        // Through 64 bits so that no float is converted out of range; the low 32 bits
        // are kept, as a 32-bit store would.
        if (!(rounded > -9.2e18f && rounded < 9.2e18f)) return 0;
        return static_cast<uint32_t>(static_cast<int64_t>(rounded));
    }
    static uint32_t Binomial(uint32_t p, uint32_t v, uint32_t q, uint32_t r) {
        return (p + 2 * v + q + r) >> 2;
    }
};

// One pass at distance s along a line of n elements, `stride` words apart, visiting the
// chains of equal index mod s; e0 and e1 stand for everything beyond the ends.
template <class Values, bool kFirst>
inline void LinePass(const Values& values, uint32_t* line, ptrdiff_t stride, int32_t n,
                     int32_t s, uint32_t e0, uint32_t e1, uint32_t r) {
    const ptrdiff_t step = stride * s;
    for (int32_t start = 0; start < s && start < n; ++start) {
        uint32_t prev = e0;
        uint32_t* at = line + stride * start;
        int32_t i = start;
        for (; i + s < n; i += s, at += step) {
            const uint32_t cur = *at;
            *at = kFirst ? values.First(prev, cur, at[step]) : Values::Binomial(prev, cur, at[step], r);
            prev = cur;
        }
        const uint32_t cur = *at;
        *at = kFirst ? values.First(prev, cur, e1) : Values::Binomial(prev, cur, e1, r);
    }
}

// All passes of one direction on one line.
template <class Values>
inline void BlurLine(Values values, const BlurPlan& plan, uint32_t* line, ptrdiff_t stride,
                     int32_t n, uint32_t r) {
    if (n <= 0) return;
    const uint32_t e0 = line[0];
    const uint32_t e1 = line[stride * (n - 1)];
    int32_t s = plan.FirstStep(n, values.w, values.wf);
    LinePass<Values, true>(values, line, stride, n, s, e0, e1, r);
    for (s >>= 1; s >= 1; s >>= 1) LinePass<Values, false>(values, line, stride, n, s, e0, e1, r);
}

// One pass down a group of G adjacent columns at once; e0 and e1 hold each column's
// end values.
template <class Values, bool kFirst, int G>
inline void ColumnsPass(const Values& values, uint32_t* top, ptrdiff_t rowPixels, int32_t n,
                        int32_t s, const uint32_t* e0, const uint32_t* e1) {
    const ptrdiff_t step = rowPixels * s;
    for (int32_t start = 0; start < s && start < n; ++start) {
        uint32_t prev[G];
        for (int c = 0; c < G; ++c) prev[c] = e0[c];
        uint32_t* at = top + rowPixels * start;
        int32_t i = start;
        for (; i + s < n; i += s, at += step) {
            const uint32_t* below = at + step;
            for (int c = 0; c < G; ++c) {
                const uint32_t cur = at[c];
                at[c] = kFirst ? values.First(prev[c], cur, below[c]) : Values::Binomial(prev[c], cur, below[c], 0);
                prev[c] = cur;
            }
        }
        for (int c = 0; c < G; ++c) {
            const uint32_t cur = at[c];
            at[c] = kFirst ? values.First(prev[c], cur, e1[c]) : Values::Binomial(prev[c], cur, e1[c], 0);
        }
    }
}

template <class Values, int G>
inline void BlurColumns(Values values, const BlurPlan& plan, uint32_t* top, ptrdiff_t rowPixels,
                        int32_t n) {
    uint32_t e0[G];
    uint32_t e1[G];
    const uint32_t* last = top + rowPixels * (n - 1);
    for (int c = 0; c < G; ++c) {
        e0[c] = top[c];
        e1[c] = last[c];
    }
    int32_t s = plan.FirstStep(n, values.w, values.wf);
    ColumnsPass<Values, true, G>(values, top, rowPixels, n, s, e0, e1);
    for (s >>= 1; s >= 1; s >>= 1) ColumnsPass<Values, false, G>(values, top, rowPixels, n, s, e0, e1);
}

// One pass along a row from a copy of it as it was before the pass; the middle loop
// has no edge tests, so it runs through the pass's vector form where there is one.
template <class Values, bool kFirst>
inline void RowPass(const Values& values, uint32_t* line, const uint32_t* old, int32_t n, int32_t s,
                    uint32_t e0, uint32_t e1, uint32_t r, BlurRowFn middle) {
    auto one = [&](uint32_t p, uint32_t v, uint32_t q) {
        return kFirst ? values.First(p, v, q) : Values::Binomial(p, v, q, r);
    };
    const int32_t head = s < n ? s : n;
    const int32_t tailStart = n - s > head ? n - s : head;
    for (int32_t i = 0; i < head; ++i) line[i] = one(e0, old[i], i + s < n ? old[i + s] : e1);
    if (middle && tailStart > head) {
        middle(line + head, old + head - s, old + head, old + head + s, tailStart - head, values.w, r);
    } else {
        for (int32_t i = head; i < tailStart; ++i) line[i] = one(old[i - s], old[i], old[i + s]);
    }
    for (int32_t i = tailStart; i < n; ++i) line[i] = one(old[i - s], old[i], e1);
}

// Rows up to this long are copied to the stack for each pass; longer ones run in chains.
constexpr int32_t kRowCopy = 4096;

template <class Values>
inline void BlurRow(Values values, const BlurPlan& plan, uint32_t* line, int32_t n, uint32_t r) {
    if (n <= 0) return;
    if (n > kRowCopy) {
        BlurLine(values, plan, line, 1, n, r);
        return;
    }
    uint32_t old[kRowCopy];
    const uint32_t e0 = line[0];
    const uint32_t e1 = line[n - 1];
    const SimdLevel level = ActiveSimdLevel();
    int32_t s = plan.FirstStep(n, values.w, values.wf);
    std::memcpy(old, line, sizeof(uint32_t) * size_t(n));
    RowPass<Values, true>(values, line, old, n, s, e0, e1, r, FindBlurRow(Values::kRowKind, true, level));
    const BlurRowFn binomial = FindBlurRow(Values::kRowKind, false, level);
    for (s >>= 1; s >= 1; s >>= 1) {
        std::memcpy(old, line, sizeof(uint32_t) * size_t(n));
        RowPass<Values, false>(values, line, old, n, s, e0, e1, r, binomial);
    }
}

// Blurs an area of width x height words, rows rowPixels apart, in place.
template <class Values>
inline void BlurAreaH(const BlurPlan& plan, uint32_t* first, ptrdiff_t rowPixels, int32_t width,
                      int32_t height) {
    if (width <= 0) return;
    for (int32_t y = 0; y < height; ++y) BlurRow(Values{}, plan, first + rowPixels * y, width, 2);
}

// The vector form of ColumnsPass: each chain steps down whole runs of up to kRunColumns
// adjacent columns at once, carrying the previous elements in a row of their own.
constexpr int32_t kRunColumns = 512;

template <class Values>
inline void RunColumnsPass(BlurRowFn pass, const Values& values, uint32_t* top, ptrdiff_t rowPixels, int32_t width,
                           int32_t n, int32_t s, const uint32_t* e0, const uint32_t* e1) {
    const ptrdiff_t step = rowPixels * s;
    const size_t bytes = sizeof(uint32_t) * size_t(width);
    uint32_t rows[2][kRunColumns];
    for (int32_t start = 0; start < s && start < n; ++start) {
        uint32_t* prev = rows[0];
        uint32_t* cur = rows[1];
        std::memcpy(prev, e0, bytes);
        uint32_t* at = top + rowPixels * start;
        int32_t i = start;
        for (; i + s < n; i += s, at += step) {
            std::memcpy(cur, at, bytes);
            pass(at, prev, at, at + step, width, values.w, 0);
            std::swap(prev, cur);
        }
        pass(at, prev, at, e1, width, values.w, 0);
    }
}

template <class Values>
inline void RunColumns(BlurRowFn firstPass, BlurRowFn binomial, Values values, const BlurPlan& plan, uint32_t* top,
                       ptrdiff_t rowPixels, int32_t width, int32_t n) {
    uint32_t e0[kRunColumns];
    uint32_t e1[kRunColumns];
    const size_t bytes = sizeof(uint32_t) * size_t(width);
    std::memcpy(e0, top, bytes);
    std::memcpy(e1, top + rowPixels * (n - 1), bytes);
    int32_t s = plan.FirstStep(n, values.w, values.wf);
    RunColumnsPass(firstPass, values, top, rowPixels, width, n, s, e0, e1);
    for (s >>= 1; s >= 1; s >>= 1) RunColumnsPass(binomial, values, top, rowPixels, width, n, s, e0, e1);
}

template <class Values>
inline void BlurAreaV(const BlurPlan& plan, uint32_t* first, ptrdiff_t rowPixels, int32_t width,
                      int32_t height) {
    if (height <= 0) return;
    const SimdLevel level = ActiveSimdLevel();
    const BlurRowFn firstPass = FindBlurRow(Values::kRowKind, true, level);
    const BlurRowFn binomial = FindBlurRow(Values::kRowKind, false, level);
    if (firstPass && binomial) {
        for (int32_t x = 0; x < width; x += kRunColumns) {
            const int32_t run = width - x < kRunColumns ? width - x : kRunColumns;
            RunColumns(firstPass, binomial, Values{}, plan, first + x, rowPixels, run, height);
        }
        return;
    }
    constexpr int kGroup = 32;
    int32_t x = 0;
    for (; x + kGroup <= width; x += kGroup) BlurColumns<Values, kGroup>(Values{}, plan, first + x, rowPixels, height);
    for (; x < width; ++x) BlurColumns<Values, 1>(Values{}, plan, first + x, rowPixels, height);
}

}  // namespace blur_detail
