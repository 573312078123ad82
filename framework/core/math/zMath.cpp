#include "framework/core/math/zMath.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <utility>

#include "framework/core/text/zCString.h"
#include "framework/host/clock.h"

const SinCosEntry* SinCosTable() {
    static const std::array<SinCosEntry, kSinCosEntries> table = [] {
        std::array<SinCosEntry, kSinCosEntries> entries{};
        for (int32_t i = 0; i < kSinCosEntries; ++i) {
            float angle = static_cast<float>(i) * 6.2831855f / 7999.0f;
            entries[static_cast<size_t>(i)] = {std::sin(angle), std::cos(angle)};
        }
        return entries;
    }();
    return table.data();
}

namespace {

// The four lattice values around (i, j) blended with 16-bit weights, first along y,
// then along x; only the low 16 bits of each sum remain.
uint32_t BlendLattice(uint32_t seed, uint32_t i, uint32_t j, uint32_t wx, uint32_t wy) {
    uint32_t v00 = NoiseLatticeValue(seed, i, j);
    uint32_t v01 = NoiseLatticeValue(seed, i, j + 1);
    uint32_t v10 = NoiseLatticeValue(seed, i + 1, j);
    uint32_t v11 = NoiseLatticeValue(seed, i + 1, j + 1);
    uint32_t r0 = (v00 + ((wy * (v01 - v00)) >> 16)) & 0xFFFF;
    uint32_t r1 = (v10 + ((wy * (v11 - v10)) >> 16)) & 0xFFFF;
    return (r0 + ((wx * (r1 - r0)) >> 16)) & 0xFFFF;
}

}  // namespace

uint32_t ValueNoise2D(const uint32_t* seed, int32_t x, int32_t y) {
    const uint32_t sx = NoiseSmoothWeight(static_cast<uint32_t>(x) & 0xFFFF);
    const uint32_t sy = NoiseSmoothWeight(static_cast<uint32_t>(y) & 0xFFFF);
    return BlendLattice(*seed, static_cast<uint32_t>(x >> 16), static_cast<uint32_t>(y >> 16), sx, sy);
}

uint32_t ValueNoise1D(const uint32_t* seed, int32_t x) {
    const auto i = static_cast<uint32_t>(x >> 16);
    const uint32_t v0 = NoiseLatticeValue1(*seed, i);
    const uint32_t v1 = NoiseLatticeValue1(*seed, i + 1);
    return (v0 + (((v1 - v0) * NoiseSmoothWeight(static_cast<uint32_t>(x) & 0xFFFF)) >> 16)) & 0xFFFF;
}

namespace {

// 16 n4 + 8 n3 + 4 n2 + 2 n1 + n0 for the octaves n_k = octave(x >> k, y >> k).
template <typename Octave>
uint32_t OctaveSum(int32_t x, int32_t y, Octave octave) {
    uint32_t sum = 0;
    for (int32_t k = 4; k >= 0; --k) sum += octave(x >> k, y >> k) << k;
    return sum;
}

uint32_t FractalSum(const uint32_t* seed, int32_t x, int32_t y) {
    return OctaveSum(x, y, [seed](int32_t ox, int32_t oy) { return ValueNoise2D(seed, ox, oy); });
}

const uint32_t kNoiseCurve[17] = {255, 180, 165, 170, 128, 120, 128, 160, 255, 115, 118, 0, 70, 160, 180, 245, 255};

}  // namespace

uint32_t FractalValueNoise(const uint32_t* seed, int32_t x, int32_t y) {
    return (FractalSum(seed, x, y) * 17) >> 9;
}

uint32_t FractalValueNoiseCurve(const uint32_t* seed, int32_t x, int32_t y) {
    uint32_t sum = FractalSum(seed, x, y);
    uint32_t band = sum >> 17;
    uint32_t s = NoiseSmoothWeight((sum >> 1) & 0xFFFF);
    return ((0x10000 - s) * kNoiseCurve[band] + s * kNoiseCurve[band + 1]) >> 8;
}

uint32_t FractalValueNoiseLinear(const uint32_t* seed, int32_t x, int32_t y) {
    const uint32_t s = *seed;
    // Its lattice sits on the unsigned upper 16 bits, with linear weights.
    uint32_t sum = OctaveSum(x, y, [s](int32_t ox, int32_t oy) {
        const auto ux = static_cast<uint32_t>(ox);
        const auto uy = static_cast<uint32_t>(oy);
        return BlendLattice(s, ux >> 16, uy >> 16, ux & 0xFFFF, uy & 0xFFFF);
    });
    return (sum * 17) >> 9;
}

void SeedRandomFromTime(RandomState* state) {
    uint32_t t = static_cast<uint32_t>(host::CalendarSeconds());
    uint32_t s1 = 36969u * (t & 0xFFFF) + (t >> 16) + 214013u;
    uint32_t s2 = 36969u * (s1 & 0xFFFF) + (s1 >> 16) + 214013u;
    state->w0 = (s2 & 0xFFFF) ^ 0xB7C0u;
    state->w1 = (s1 & 0xFFFF) ^ 0x79B9u;
}

float LineXAtY(const zCFPoint* p0, const zCFPoint* p1, float y) {
    float dy = p1->y - p0->y;
    if (dy == 0) return kNoCoordinate;
    return p0->x + ((y - p0->y) / dy) * (p1->x - p0->x);
}

float SegmentXAtY(const zCFPoint* p0, const zCFPoint* p1, float y) {
    if ((y > p0->y && y > p1->y) || (y < p0->y && y < p1->y)) return kNoCoordinate;
    return LineXAtY(p0, p1, y);
}

namespace {

// Whether the ranges of segment a (a1 + A) and segment b (b1 - B) along one axis are
// apart; the direction of each segment decides which end is its low one.
bool RangesApart(float a1, float a2, float b1, float b2) {
    float lo = a2 - a1 < 0 ? a2 : a1;
    float hi = a2 - a1 < 0 ? a1 : a2;
    if (b1 - b2 > 0) return b2 > hi || lo > b1;
    return b1 > hi || lo > b2;
}

// Whether a parameter numerator lies outside 0..f (f of either sign).
bool OutsideParameterRange(float n, float f) { return f > 0 ? (n < 0 || n > f) : (n > 0 || n < f); }

}  // namespace

zCFPoint IntersectSegments(const zCFPoint* a1, const zCFPoint* a2, const zCFPoint* b1, const zCFPoint* b2) {
    const zCFPoint none(kNoCoordinate, kNoCoordinate);
    if (RangesApart(a1->x, a2->x, b1->x, b2->x) || RangesApart(a1->y, a2->y, b1->y, b2->y)) return none;
    float ax = a2->x - a1->x, bx = b1->x - b2->x;
    float ay = a2->y - a1->y, by = b1->y - b2->y;
    float cx = a1->x - b1->x, cy = a1->y - b1->y;
    float d = by * cx - bx * cy;
    float f = ay * bx - by * ax;
    if (OutsideParameterRange(d, f)) return none;
    float e = ax * cy - ay * cx;
    if (OutsideParameterRange(e, f)) return none;
    if (f == 0) return none;
    float t = d / f;
    return zCFPoint(a1->x + ax * t, a1->y + ay * t);
}

namespace {

// The partition loop shared by both sorts, over element indices. `notAfter(i, p)` is
// the comparator of element i against the pivot at p; `swap` exchanges two elements.
// It recurses into the smaller part and loops on the larger, so the depth stays
// logarithmic even when many keys are equal; the order produced is the same as
// sorting the left part first.
template <typename NotAfter, typename Swap>
void SortRange(int32_t lo, int32_t hi, const NotAfter& notAfter, const Swap& swap) {
    while (lo < hi) {
        int32_t mid = static_cast<int32_t>((static_cast<int64_t>(lo) + hi) >> 1);
        swap(mid, lo);
        int32_t last = lo;
        for (int32_t i = lo + 1; i <= hi; ++i) {
            if (notAfter(i, lo)) swap(++last, i);
        }
        swap(lo, last);
        if (last - lo < hi - last) {
            SortRange(lo, last - 1, notAfter, swap);
            lo = last + 1;
        } else {
            SortRange(last + 1, hi, notAfter, swap);
            hi = last - 1;
        }
    }
}

}  // namespace

void QuickSortRange(uint32_t* array, int32_t lo, int32_t hi, QuickSortCompare compare, uintptr_t context) {
    SortRange(
        lo, hi, [&](int32_t i, int32_t p) { return compare(array[i], array[p], context) <= 0; },
        [array](int32_t i, int32_t j) {
            uint32_t t = array[i];
            array[i] = array[j];
            array[j] = t;
        });
}

void QuickSort(uint32_t* array, int32_t count, QuickSortCompare compare, uintptr_t context) {
    QuickSortRange(array, 0, count - 1, compare, context);
}

void QuickSortElements(void* base, int32_t lo, int32_t hi, QuickSortElementCompare compare, int32_t size,
                       uintptr_t context) {
    uint8_t* bytes = static_cast<uint8_t*>(base);
    auto at = [bytes, size](int32_t i) { return bytes + static_cast<ptrdiff_t>(i) * size; };
    SortRange(
        lo, hi, [&](int32_t i, int32_t p) { return compare(at(i), at(p), context) <= 0; },
        [&](int32_t i, int32_t j) {
            if (i == j) return;
            uint8_t* a = at(i);
            uint8_t* b = at(j);
            // Whole 32-bit words, then the remaining bytes.
            int32_t words = size / 4;
            for (int32_t w = 0; w < words; ++w, a += 4, b += 4) {
                uint32_t ta, tb;
                std::memcpy(&ta, a, 4);
                std::memcpy(&tb, b, 4);
                std::memcpy(a, &tb, 4);
                std::memcpy(b, &ta, 4);
            }
            for (int32_t r = 0; r < size % 4; ++r) std::swap(a[r], b[r]);
        });
}

void QuickSortSized(void* base, int32_t count, int32_t size, QuickSortAnyCompare compare, uintptr_t context) {
    if (size == 4) {
        QuickSortRange(static_cast<uint32_t*>(base), 0, count - 1, reinterpret_cast<QuickSortCompare>(compare),
                       context);
    } else {
        QuickSortElements(base, 0, count - 1, reinterpret_cast<QuickSortElementCompare>(compare), size, context);
    }
}

float EaseOvershoot(float t, float amount) {
    auto smooth = [](float u) { return u * u * (3.0f - 2.0f * u); };
    const float a = 1.0f + 0.1f * amount;
    const float b = 1.0f - 0.05f * amount;
    if (t < 0.8f) return smooth(t / 0.8f) * a;
    if (t < 0.92f) return a + smooth((t - 0.8f) / (0.92f - 0.8f)) * (b - a);
    return b + smooth((t - 0.92f) / (1.0f - 0.92f)) * (1.0f - b);
}

float ApplyEasing(int32_t easing, float parameter, float t) {
    switch (easing) {
        case kEaseSmoothstep:
            return t * t * (3.0f - 2.0f * t);
        case kEaseOvershoot:
            return EaseOvershoot(t, parameter);
        case kEaseBias:
            return t / ((1.0f / parameter - 2.0f) * (1.0f - t) + 1.0f);
        case kEaseGain: {
            const float g = 1.0f / parameter - 2.0f;
            if (t < 0.5f) return t / (g * (1.0f - 2.0f * t) + 1.0f);
            return (g * (1.0f - 2.0f * t) - t) / (g * (1.0f - 2.0f * t) - 1.0f);
        }
        default:
            return t;
    }
}

int32_t DaysSinceDate(const zCString& date) {
    if (date.Length() < 11) return 0;
    static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int32_t month = -1;
    for (int32_t m = 0; m < 12 && month < 0; ++m) {
        if (date[0] == kMonths[m][0] && date[1] == kMonths[m][1] && date[2] == kMonths[m][2]) month = m;
    }
    if (month < 0) return 0;

    std::tm then{};
    then.tm_hour = 12;
    then.tm_mday = date.Mid(4, 2).ToInt();
    then.tm_mon = month;
    then.tm_year = date.Mid(7, 4).ToInt() - 1900;

    // The C library decides whether daylight saving applies now; both moments are then
    // compared as wall-clock times, so the length of the days between does not matter.
    std::time_t nowSeconds = static_cast<std::time_t>(host::CalendarSeconds());
    std::tm now{};
    if (!localtime_r(&nowSeconds, &now)) return 0;
    double d = std::difftime(timegm(&now), timegm(&then)) / 60 / 60 / 24;
    return static_cast<int32_t>(d > 0 ? d + 0.5 : d - 0.5);
}
