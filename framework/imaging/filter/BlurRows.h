#pragma once
// Vector forms of the blur's passes over runs of values: out[i] = f(p[i], v[i], q[i])
// for i < count, with f the first (weighted) or the binomial step of the pair or half
// values in BlurPlan.h, bit for bit, whatever the vector width. out may be v; no other
// overlap is allowed.

#include <cstdint>

#include "framework/imaging/pixel/SimdLevel.h"

using BlurRowFn = void (*)(uint32_t* out, const uint32_t* p, const uint32_t* v, const uint32_t* q, int32_t count,
                           uint32_t weight, uint32_t rounding);

// Kinds of value with vector forms.
enum BlurRowKind : int32_t {
    kBlurRowPairs = 0,       // both 16-bit halves
    kBlurRowLowHalves = 1,   // bits 0-15, the high half kept
    kBlurRowHighHalves = 2,  // bits 16-31, the low half kept
};

// The form of a kind's first or binomial step at the given level, or null (kScalar, or
// a kind outside the three).
BlurRowFn FindBlurRow(int32_t kind, bool first, SimdLevel level);

namespace blur_rows_detail {
// [kind][first] per instruction set, from its own translation unit.
using Table = BlurRowFn[3][2];
extern const Table kBlurRowsSse2;
extern const Table kBlurRowsAvx2;
}  // namespace blur_rows_detail
