// Generators on lattices, waves and simple patterns.

#include <cmath>

#include "framework/imagefiles/noise/NoiseGenerators.h"
#include "framework/imagefiles/noise/NoiseKernels.h"

using namespace noise_detail;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Round(v · 32767 + 32767) of a double wave value, masked.
uint32_t Wave(double v) { return U(RoundHalfAwayDouble(v * 32767.0 + 32767.0)) & 0xFFFF; }

// The two warp values of Swirls and Bunched at the scale k.
void Warp(float x, float y, float k, uint32_t* a, uint32_t* b) {
    *a = V(RoundHalfAway(k * (30000.0f + y + x)), RoundHalfAway(k * ((y + 30000.0f) - x)));
    *b = V(RoundHalfAway(k * ((30000.5f + y) - x)), RoundHalfAway(k * (y + x + 30000.5f)));
}

// Discs of radius 32768 at the scale 480: the 16-bit cell value, and the squared
// distance from the disc's centre.
uint32_t Disc(float x, float y, uint32_t* distance2) {
    // At 480 steps per unit a cell of 65536 steps is about 136.5 units wide. The high halves pick
    // the cell and the low halves the place in it. The squares are summed unsigned because a
    // corner reaches 2^31.
    const uint32_t rx = U(RoundHalfAway(480.0f * x));
    const uint32_t ry = U(RoundHalfAway(480.0f * y));
    const int32_t dx = S(rx & 0xFFFF) - 32767;
    const int32_t dy = S(ry & 0xFFFF) - 32767;
    *distance2 = U(dx) * U(dx) + U(dy) * U(dy);
    return NoiseLatticeValue(Seed(), rx >> 16, ry >> 16);
}

// 16 P(x, y) + 8 P(2x, 2y) + 4 P(4x, 4y) + 2 P(8x, 8y) + P(16x, 16y).
uint32_t PerlinOctaves(float x, float y) {
    // The weights add up to 31, so a shift by 5 yields at most 63485 and a shift by 4 at most
    // 126974.
    return 16 * PerlinAt(x, y) + 8 * PerlinAt(2.0f * x, 2.0f * y) + 4 * PerlinAt(4.0f * x, 4.0f * y) +
           2 * PerlinAt(8.0f * x, 8.0f * y) + PerlinAt(16.0f * x, 16.0f * y);
}

// The difference of the two values that are not the minimum.
int32_t TopPairDifference(int32_t a, int32_t b, int32_t c) {
    // The sign depends on the argument order, so callers take the absolute value. It is 0 where
    // the two larger values meet.
    if (a <= b) return c < a ? a - b : b - c;
    return c < b ? a - b : a - c;
}

// The angle part and the cell hash of the spirals; fx, fy the place in the cell.
float SpiralAngle(float x, float y, uint32_t* q, float* fx, float* fy) {
    const float u = x / 230.5f;
    const float v = y / 230.5f;
    const int32_t i = FloorDown(u);
    const int32_t j = FloorDown(v);
    *fx = u - static_cast<float>(i) - 0.5f;
    *fy = v - static_cast<float>(j) - 0.5f;
    *q = Cell(i, j);
    // Maps the angle to 0..1 of a turn. Cells whose two low hash bits are both set wind the other
    // way.
    float a = static_cast<float>(std::atan2(static_cast<double>(*fy), static_cast<double>(*fx)) + kPi) * 0.15915494f;
    if ((*q & 3) == 3) a = 1.0f - a;
    return a;
}

uint32_t SpiralResult(float val, uint32_t q) {
    // Keeping only the low 16 bits joins the ramp to itself: angles 0 and 1 differ by 65536 and so
    // give the same value. An even hash inverts the cell.
    const uint32_t n = U(RoundHalfAway(val));
    return ((q & 1) ? n : ~n) & 0xFFFF;
}

// The sine-caustic wave of two gradient-noise values.
uint32_t SineCausticWave(uint32_t cosineNoise, uint32_t sineNoise) {
    // Noise of 65535 reaches about 23 radians here and 26 in the sine, so the wave folds the noise
    // several times.
    const float c = std::cos(static_cast<float>(cosineNoise) / 57.0f * 0.02f);
    const float s = std::sin(static_cast<float>(sineNoise) / 50.0f * 0.02f);
    return U(RoundHalfAway((c * s + 1.0f) * 32767.0f)) & 0xFFFF;
}

// The brick distance of one axis: 0 at the middle of a brick, 65535 at its edge.
uint32_t BrickAxis(uint32_t v) {
    // For v = 0, t wraps to -65535 and its complement is 65534; v = 0x7FFF gives 0 and v = 0x8000
    // gives 1.
    const uint32_t t = 2 * v - 65535;
    return v >= 0x8000 ? t : ~t;
}

}  // namespace

uint32_t NoiseCheckers(float x, float y) {
    // Plain truncation would merge the cells on both sides of zero into one double-width square.
    // With FloorDown, x = -50 falls in cell -1.
    const int32_t cx = FloorDown(x / 200.0f);
    const int32_t cy = FloorDown(y / 200.0f);
    return ((cx ^ cy) & 1) ? 65535 : 0;
}

uint32_t NoiseEggCarton(float x, float y) {
    return U(RoundHalfAway((std::sin(0.02f * x) * std::cos(0.02f * y) + 1.0f) * 32767.0f)) & 0xFFFF;
}

uint32_t NoiseSimple(float x, float y) { return V(RoundHalfAway(1024.0f * x), RoundHalfAway(1024.0f * y)); }

uint32_t NoiseCloud(float x, float y) {
    const uint32_t seed = Seed();
    return FractalValueNoise(&seed, RoundHalfAway(5024.0f * x), RoundHalfAway(5024.0f * y)) & 0xFFFF;
}

uint32_t NoiseTurbulence(float x, float y) {
    const uint32_t seed = Seed();
    const uint32_t n = FractalValueNoise(&seed, RoundHalfAway(5024.0f * x), RoundHalfAway(5024.0f * y));
    // Folds the noise around its middle: 40000 gives 14464, while 20000 wraps below zero and its
    // complement is 25535.
    const uint32_t v = 2 * n - 65536;
    return (v <= 65536 ? v : ~v) & 0xFFFF;
}

uint32_t NoiseMarble(float x, float y) {
    const uint32_t seed = Seed();
    return FractalValueNoiseCurve(&seed, RoundHalfAway(5024.0f * x), RoundHalfAway(5024.0f * y)) & 0xFFFF;
}

uint32_t NoiseSwirls(float x, float y) {
    uint32_t a = 0;
    uint32_t b = 0;
    Warp(x, y, 502.0f, &a, &b);
    // The warp values pass through the value curve and displace the lookup; a 16-bit curve value
    // moves it by up to about three lattice cells.
    return V(S(U(RoundHalfAway(524.0f * x)) + 3 * C(a)), S(U(RoundHalfAway(524.0f * y)) + 3 * C(b)));
}

uint32_t NoiseBunched(float x, float y) {
    uint32_t a = 0;
    uint32_t b = 0;
    Warp(x, y, 102.0f, &a, &b);
    // The point enters only through the warp values, so equal warps give equal results wherever
    // they occur.
    return V(S(30 * C(a)), S(30 * C(b)));
}

uint32_t NoiseCircles(float x, float y) {
    uint32_t d2 = 0;
    const uint32_t value = Disc(x, y, &d2);
    return S(d2) > 0x3FFFFFFE ? 0 : value;
}

uint32_t NoiseBalls(float x, float y) {
    uint32_t d2 = 0;
    const uint32_t value = Disc(x, y, &d2);
    if (d2 > 0x3FFFFFFF) return 0;
    // Brightness falls with the squared distance: d2 = 2^29 leaves half the cell value. The test
    // above keeps the factor at 1 or more.
    return (value * (0x10000 - (d2 >> 14))) >> 16;
}

uint32_t NoisePerlin(float x, float y) { return PerlinAt(x, y); }

uint32_t NoisePerlinClouds(float x, float y) { return PerlinOctaves(x, y) >> 5; }

uint32_t NoisePerlinTurbulence(float x, float y) {
    const int32_t v = S(PerlinOctaves(x, y) >> 4) - 65535;
    // Folds around zero: where all octaves are 32767, v is -2049 and the result 2048.
    return U(v >= 0 && v <= 65536 ? v : ~v) & 0xFFFF;
}

uint32_t NoisePerlinMarbleStripe(float x, float y) {
    const float pc = static_cast<float>(NoisePerlinClouds(x, y));
    // The stripes repeat every 126 units or so along x, and the clouds push them by up to about 25
    // radians, nearly four stripes.
    return Wave(std::cos(static_cast<double>(pc / 2550.0f + x / 20.0f)));
}

uint32_t NoisePerlinPerlin(float x, float y) {
    const float u = static_cast<float>(PerlinAt(x, y)) / 50.0f;
    const float v = static_cast<float>(PerlinAt(2.0f * y, 2.0f * x)) / 57.0f;
    return PerlinAt(u, v);
}

uint32_t NoiseSpirals(float x, float y) {
    uint32_t q = 0;
    float fx = 0.0f;
    float fy = 0.0f;
    const float a = SpiralAngle(x, y, &q, &fx, &fy);
    const auto radius = static_cast<float>(std::sqrt(static_cast<double>(fx * fx + fy * fy)) * 5.0);
    // The hash also sets how tightly the arms wind, since it scales the turn added with radius.
    return SpiralResult(a * 65536.0f + radius * static_cast<float>(q), q);
}

uint32_t NoiseLogSpirals(float x, float y) {
    uint32_t q = 0;
    float fx = 0.0f;
    float fy = 0.0f;
    const float a = SpiralAngle(x, y, &q, &fx, &fy);
    return SpiralResult(a * 65536.0f + std::log(fx * fx + fy * fy) * static_cast<float>(q), q);
}

uint32_t NoiseCaustics(float x, float y) {
    const float yc = y + 100000.0f;
    const auto a = S(PerlinAt(x, yc));
    const auto b = S(PerlinAt(y + x, yc - x));
    const auto c = S(PerlinAt(2.0f * yc, 2.0f * x));
    const int32_t d = TopPairDifference(a, b, c);
    // Bright lines run where the two larger noises are equal and fade to 0 at a difference of
    // 21845.
    const int32_t d3 = 3 * (d < 0 ? -d : d);
    return d3 > 65535 ? 0 : U(65535 - d3);
}

uint32_t NoiseSineCaustics(float x, float y) {
    const float yc = y + 100000.0f;
    const auto a = S(SineCausticWave(PerlinAt(y, x), PerlinAt(x, y)));
    const auto b = S(SineCausticWave(PerlinAt(yc - x, y + x), PerlinAt(y + x, yc - x)));
    const auto c = S(PerlinAt(2.0f * yc, 2.0f * x));
    const int32_t d = TopPairDifference(a, b, c);
    return ~U(d < 0 ? -d : d) & 0xFFFF;
}

uint32_t NoiseZebresque(float x, float y) {
    const uint32_t X = U(RoundHalfAway(104.0f * x));
    const uint32_t Y = U(RoundHalfAway(104.0f * y));
    const uint32_t n = V(S(X), S(Y));
    uint32_t w = (n + 8 * (Y & 0xFFFFF)) & 0xFFFFF;
    // The 20-bit w holds eight rows of 0x20000, each made of eight steps of 0x4000; base is the
    // row's first step.
    const uint32_t base = (w >> 17) * 8;
    const uint32_t seed = Seed();
    const uint32_t a = NoiseLatticeValue(seed, ((X & 0xFFFFF) >> 14) + base, 0) & 7;
    // Adding 1..4 modulo 8 makes b differ from a.
    const uint32_t b = (a + 1 + (NoiseLatticeValue(seed, base + a + 32, 0) & 3)) & 7;
    const uint32_t lo = a < b ? a : b;
    const uint32_t hi = a < b ? b : a;
    // An even number of steps makes the band a multiple of the 0x8000 stripe period.
    const uint32_t band = ((hi - lo) & ~1u) * 0x4000;
    const uint32_t q = X & 0x3FFF;
    const uint32_t sq = (q * q) >> 14;
    const uint32_t e = (X & 0x8000) ? (base + lo) * 0x4000 + 3 * sq - ((q * sq) >> 13)
                                    : (base + lo) * 0x4000 + 0x4000 + ((q * sq) >> 13) - 3 * sq;
    // The unsigned compare is true just for w from e up to e + band. Mirroring there sends w = e
    // to e + band, which has the same stripe phase, so stripes stay joined at the band's lower
    // edge.
    if (w - e < band) w = band + 2 * e - w;
    w &= 0x7FFF;
    if (w > 0x3FFF) w = 0x7FFF - w;
    return Fade15(w);
}

uint32_t NoiseWeave(float x, float y) {
    // One lattice step spans 16 units across a thread and about 320 along it; b is the same weave
    // turned by a right angle.
    const uint32_t a = V(RoundHalfAway(4096.0f * x), RoundHalfAway(205.0f * y));
    const uint32_t b = V(RoundHalfAway(4096.0f * y), RoundHalfAway(205.0f * x));
    return (a * b) >> 16;
}

uint32_t NoiseCircularWave(float x, float y) {
    const float q = (x * x + y * y) / 2000.0f;
    return Wave(std::cos(std::sqrt(static_cast<double>(q))));
}

uint32_t NoiseSineWave(float x, float /*y*/) { return Wave(std::sin(static_cast<double>(x / 50.0f))); }

uint32_t NoiseBricks(float x, float y) {
    uint32_t u = U(TruncToInt32(256.0f * x));
    uint32_t w = U(TruncToInt32(512.0f * y));
    // Every second row moves by half a brick. Bricks are 256 units wide and 128 high.
    if ((w & 0x1FFFF) > 0xFFFF) u += 0x7FFF;
    const int32_t tu = S(BrickAxis(u & 0xFFFF));
    const int32_t tw = S(BrickAxis(w & 0xFFFF));
    // The larger axis distance gives rectangular contours, bright in the middle and dark at the
    // joints.
    const uint32_t m = U(tu > tw ? tu : tw);
    return 65535 - ((((m * m) >> 16) * (0x30000 - 2 * m)) >> 16);
}
