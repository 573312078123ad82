#pragma once
// Small numeric helpers shared by the tools, stencils, textures, animated values and
// rotation code: fractal value noise, a clock-seeded random state, line and segment
// helpers, the global sine and cosine table, comparator-driven quicksorts, the
// overshoot easing curve and a date function. None of them allocates or reports.

#include <cstdint>

#include "framework/core/math/zCFPoint.h"

class zCString;

// Float to integer toward zero. Values beyond the 32-bit range and NaN give INT32_MIN,
// as the hardware conversion does; every conversion that may leave the range goes
// through here, so none is undefined.
inline int32_t TruncToInt32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Float to integer, half away from zero: 2.5 gives 3, -2.5 gives -3. The half is added
// in single precision. Out of range as TruncToInt32.
inline int32_t RoundHalfAway(float v) { return TruncToInt32(v > 0 ? v + 0.5f : v - 0.5f); }
// The same with the half added in double precision.
inline int32_t RoundHalfAwayDouble(double v) { return TruncToInt32(v > 0 ? v + 0.5 : v - 0.5); }

// The sine and cosine of the angles i * 2pi / 7999 for i = 0..8000. The divisor is
// 7999, not 8000: entry 7999 is the full turn and entry 8000 one step past it, so a
// reader can always interpolate between an entry and the next.
struct SinCosEntry {
    float sin;
    float cos;
};
constexpr int32_t kSinCosEntries = 8001;
// The kSinCosEntries entries, built on first use; safe to reach from any thread.
const SinCosEntry* SinCosTable();

// Sine and cosine of an angle in [0, 2pi] from the table, interpolated linearly
// between neighbouring entries. Angles outside that range are clamped to its ends.
inline void LookupSinCos(float angle, float& s, float& c) {
    float t = angle * 63992.0f / 50.265484f;  // angle * 7999 / 2pi
    int32_t k = t > 0 ? static_cast<int32_t>(t < 7999.0f ? t : 7999.0f) : 0;
    float f = t - static_cast<float>(k);
    const SinCosEntry* table = SinCosTable();
    const SinCosEntry& a = table[k];
    const SinCosEntry& b = table[k + 1];
    s = a.sin + f * (b.sin - a.sin);
    c = a.cos + f * (b.cos - a.cos);
}

// --- Value noise -----------------------------------------------------------------
// Coordinates are 16.16 fixed point. All arithmetic is unsigned 32-bit with
// wrap-around; shifts of coordinates are arithmetic, shifts of products logical.

// The hash of lattice column i for a seed, and its fold to 16 bits.
inline uint32_t NoiseHash1(uint32_t seed, uint32_t i) {
    return ((214013u * i + seed) * 0xD5B132B9u + 0x41C618B1u) * (i + 0x9E3779B9u);
}
inline uint32_t NoiseFold16(uint32_t h) { return (h ^ (h >> 16)) & 0xFFFF; }

// The 16-bit lattice value at (i, j) for a seed.
inline uint32_t NoiseLatticeValue(uint32_t seed, uint32_t i, uint32_t j) {
    uint32_t a = NoiseHash1(seed, i);
    uint32_t h = (a * (214013u * j + 0x9E3779B9u) * (j + 0x9E3779B9u)) ^ a;
    return NoiseFold16(h);
}

// 3t^2 - 2t^3 in 16-bit fixed point, for t in 0..0xFFFF.
inline uint32_t NoiseSmoothWeight(uint32_t t) { return (((t * t) >> 16) * (0x30000u - 2 * t)) >> 16; }

// The 16-bit value of lattice cell i of the one-argument hash.
inline uint32_t NoiseLatticeValue1(uint32_t seed, uint32_t i) { return NoiseFold16(NoiseHash1(seed, i)); }

// One-dimensional value noise: cells x >> 16 and the next blended by the smooth weight
// of x & 0xFFFF. Reads *seed only. 0..65535.
uint32_t ValueNoise1D(const uint32_t* seed, int32_t x);

// Single-octave value noise: the four lattice values around (x, y) blended with the
// smooth weights, first along y, then along x. Reads *seed only. 0..65535.
uint32_t ValueNoise2D(const uint32_t* seed, int32_t x, int32_t y);

// Five octaves of ValueNoise2D at (x >> k, y >> k), k = 4..0, weighted 16..1.
// 0..67454 (not 65535).
uint32_t FractalValueNoise(const uint32_t* seed, int32_t x, int32_t y);
// The same sum remapped through a 17-level curve, smoothly within each of its 16
// bands. 0..65280.
uint32_t FractalValueNoiseCurve(const uint32_t* seed, int32_t x, int32_t y);
// As FractalValueNoise with linear weights and its lattice on the unsigned upper 16
// bits of each coordinate, so it differs for negative and very large coordinates.
uint32_t FractalValueNoiseLinear(const uint32_t* seed, int32_t x, int32_t y);

// --- Random numbers --------------------------------------------------------------

// Two words of a multiply-with-carry generator.
struct RandomState {
    uint32_t w0 = 0;
    uint32_t w1 = 0;
};

// Seeds from the calendar time; leaves a 16-bit value in each word.
void SeedRandomFromTime(RandomState* state);

// One draw: advances both words and returns their exclusive or.
inline uint32_t DrawRandom(RandomState& r) {
    r.w0 = 36969u * (r.w0 & 0xFFFF) + (r.w0 >> 16) + 214013u;
    r.w1 = 18000u * (r.w1 & 0xFFFF) + (r.w1 >> 16) + 0x9E3779B9u;
    return r.w0 ^ r.w1;
}

// --- Lines and segments ----------------------------------------------------------

// What the line helpers answer when there is no value.
constexpr float kNoCoordinate = -1e7f;

// The x at which the segment p0-p1 reaches height y; an end's own height counts as
// reached. A horizontal segment has no such x, even at its own height.
float SegmentXAtY(const zCFPoint* p0, const zCFPoint* p1, float y);
// The same for the infinite line through p0 and p1.
float LineXAtY(const zCFPoint* p0, const zCFPoint* p1, float y);
// The crossing of segments a1-a2 and b1-b2, or (kNoCoordinate, kNoCoordinate) when
// they do not meet or are parallel (collinear overlaps included).
zCFPoint IntersectSegments(const zCFPoint* a1, const zCFPoint* a2, const zCFPoint* b1, const zCFPoint* b2);

// --- Sorting ---------------------------------------------------------------------
// Comparators answer 0 or less to put the element before the pivot. The sorts are not
// stable; an element is never compared with itself. The context is passed through.

using QuickSortCompare = int32_t (*)(uint32_t element, uint32_t pivot, uintptr_t context);
using QuickSortElementCompare = int32_t (*)(const void* element, const void* pivot, uintptr_t context);

// Sorts array[lo..hi] (inclusive) of 32-bit values.
void QuickSortRange(uint32_t* array, int32_t lo, int32_t hi, QuickSortCompare compare, uintptr_t context);
void QuickSort(uint32_t* array, int32_t count, QuickSortCompare compare, uintptr_t context);
// Sorts elements lo..hi (inclusive) of `size` bytes each.
void QuickSortElements(void* base, int32_t lo, int32_t hi, QuickSortElementCompare compare, int32_t size,
                       uintptr_t context);
// Either comparator, cast to this type; QuickSortSized casts it back by element size.
using QuickSortAnyCompare = void (*)();
// Elements of 4 bytes go to QuickSortRange, so `compare` must be a QuickSortCompare
// that receives the values; other sizes go to QuickSortElements, so it must be a
// QuickSortElementCompare that receives pointers.
void QuickSortSized(void* base, int32_t count, int32_t size, QuickSortAnyCompare compare, uintptr_t context);

// --- Easing and dates ------------------------------------------------------------

// The easing curves of the animated values.
enum : int32_t {
    kEaseLinear = 0,
    kEaseSmoothstep = 1,
    kEaseOvershoot = 2,
    kEaseBias = 3,
    kEaseGain = 4,
};

// Eases t in 0..1 by one of the curves above; `parameter` is the overshoot amount or
// the bias or gain value. Unknown curves are linear.
float ApplyEasing(int32_t easing, float parameter, float t);

// For t in 0..1: rises from 0 past 1 to 1 + 0.1 amount at t = 0.8, dips to
// 1 - 0.05 amount at t = 0.92 and settles on 1.
float EaseOvershoot(float t, float amount);

// Whole days from noon of a date written "Mmm dd yyyy" (English month abbreviation,
// case-sensitive) to now, rounded half away from zero; negative for a future date.
// Days are counted on the local wall clock, so a day of 23 or 25 hours still counts
// as one. 0 for a text that is too short or whose month is not recognised.
int32_t DaysSinceDate(const zCString& date);
