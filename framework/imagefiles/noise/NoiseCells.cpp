// Generators that place things in cells: feature points, crack kernels and bombs.

#include <cmath>

#include "framework/imagefiles/noise/NoiseGenerators.h"
#include "framework/imagefiles/noise/NoiseKernels.h"

using namespace noise_detail;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The neighbour cells (di, dj) in scan order A (nearest first, then around) and in
// scan order B (row by row).
constexpr int32_t kOrderA[9][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
constexpr int32_t kOrderB[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// A sample's place among the cells of size 1/scaleX by 1/scaleY: the keys of its own
// cell and its position in the cell, -8192..0 in 1/8192 of a cell.
struct Frame {
    // The position is the fraction minus one: x = 150 at scale 0.01 gives u = 1.5, i = 1 and fx =
    // -4096. Cell numbers turn unsigned before the key offsets are added, so negative cells wrap
    // instead of overflowing.
    Frame(float x, float y, float scaleX, float scaleY) {
        const float u = x * scaleX;
        const float v = y * scaleY;
        const int32_t i = FloorDown(u);
        const int32_t j = FloorDown(v);
        fx = RoundHalfAway((u - static_cast<float>(i) - 1.0f) * 8192.0f);
        fy = RoundHalfAway((v - static_cast<float>(j) - 1.0f) * 8192.0f);
        a0 = U(i) + 33;
        b0 = U(j) + 77;
    }

    uint32_t KeyA(int32_t di) const { return a0 + U(di); }
    uint32_t KeyB(int32_t dj) const { return b0 + U(dj); }

    // The squared distance to a point (px, py) of cell (di, dj), wrapping as 32 bits.
    int32_t Distance2(uint32_t px, uint32_t py, int32_t di, int32_t dj) const {
        // Each difference is sample minus point, with the point at 1 - px / 8192 of its cell. For
        // fx = -4096 and px = 2048, cell 0 gives -2048 and cell 1 gives -10240. With di and dj in
        // -1..1 a difference stays within 16384, so the sum is at most 2^29 and fits the signed
        // result.
        const uint32_t dx = px + U(fx) - U(8192 * di);
        const uint32_t dy = py + U(fy) - U(8192 * dj);
        return S(dx * dx + dy * dy);
    }

    // The squared distance to the feature point of cell (di, dj).
    int32_t Feature(int32_t di, int32_t dj) const {
        // Swapping the keys draws the second coordinate from the same hash; with the keys in one
        // order px would equal py and the points would line up on the cell diagonals. Shifting the
        // 16-bit hash by 3 gives 0..8191, one cell width.
        const uint32_t seed = Seed();
        const uint32_t a = KeyA(di);
        const uint32_t b = KeyB(dj);
        return Distance2(NoiseLatticeValue(seed, a, b) >> 3, NoiseLatticeValue(seed, b, a) >> 3, di, dj);
    }

    int32_t fx;
    int32_t fy;
    uint32_t a0;
    uint32_t b0;
};

// The smallest squared distance to the nine feature points.
int32_t NearestFeature(const Frame& frame) {
    int32_t best = frame.Feature(kOrderA[0][0], kOrderA[0][1]);
    for (int32_t k = 1; k < 9; ++k) {
        const int32_t d = frame.Feature(kOrderA[k][0], kOrderA[k][1]);
        if (d < best) best = d;
    }
    return best;
}

// 3t^2 - 2t^3 on the 16-bit scale: 32768 and 65535 map to themselves. The input has to lie in
// 0..65535, because the square wraps above that.
uint32_t SmoothSigned(int32_t v) {
    const uint32_t u = U(v);
    return (((u * u) >> 16) * (0x30000 - 2 * u)) >> 16;
}

// One object of a bomb cell: its point and vector from the sample.
struct BombObject {
    uint32_t px;
    uint32_t py;
    int32_t dx;
    int32_t dy;
    int32_t d2;
};

// Object 0 lies on the same point that Feature uses for the cell. Later objects shift the keys by
// different multiples of m to draw other hashes.
BombObject ObjectAt(const Frame& frame, int32_t di, int32_t dj, uint32_t m) {
    const uint32_t seed = Seed();
    const uint32_t a = frame.KeyA(di);
    const uint32_t b = frame.KeyB(dj);
    BombObject o{};
    o.px = NoiseLatticeValue(seed, a + 123 * m, b + 137 * m) >> 3;
    o.py = NoiseLatticeValue(seed, b + 173 * m, a + 31 * m) >> 3;
    o.dx = S(o.px + U(frame.fx) - U(8192 * di));
    o.dy = S(o.py + U(frame.fy) - U(8192 * dj));
    o.d2 = S(U(o.dx) * U(o.dx) + U(o.dy) * U(o.dy));
    return o;
}

// The per-cell counts: from the lattice hash (0..15), or from value noise so that
// neighbouring cells get similar counts.
uint32_t HashCount(uint32_t a, uint32_t b) { return NoiseLatticeValue(Seed(), 28672 * a, 28672 * b) >> 12; }
// 28672 is 0.4375 of a 16.16 lattice step, so adjacent cells read the noise less than half a step
// apart. Shifting a 16-bit value by 13 leaves 0..7, by 14 leaves 0..3.
uint32_t SmoothCount(uint32_t a, uint32_t b, int32_t shift) { return V(S(28672 * a), S(28672 * b)) >> shift; }

// The bombs counted by the lattice hash: objects in cells whose count is below 3.
int32_t SparseHashCount(uint32_t a, uint32_t b) {
    const uint32_t n = HashCount(a, b);
    return n < 3 ? S(n) : -1;
}

// A cell's object radius: 4096 plus its 16-bit hash shifted right.
int32_t CellRadius(const Frame& frame, int32_t di, int32_t dj, int32_t shift) {
    // Shift 4 gives radii of 4096..8191, from half a cell to almost a whole one; shift 3 gives
    // 4096..12287.
    return S(NoiseLatticeValue(Seed(), frame.KeyA(di), frame.KeyB(dj)) >> shift) + 4096;
}

// The squared distance over the squared radius on a 16-bit scale.
int32_t RadiusFraction(int32_t d2, int32_t r2) {
    // A d2 just below r2 can round up to 65536, so 65536 minus the result reaches 0 but does not
    // go negative.
    return RoundHalfAway(static_cast<float>(d2) / static_cast<float>(r2) * 65536.0f);
}

// Visits every object of every qualifying cell in scan order B; `count` gives a cell's
// count n or -1 when it has no objects, and each of its n + 1 objects is visited.
template <class Count, class Visit>
void ForEachBomb(const Frame& frame, Count count, Visit visit) {
    // A count of -1 skips the inner loop. The visiting order affects the result for visitors that
    // fold their sum by absolute value, as the caramel and tendril bombs do.
    for (const auto& cell : kOrderB) {
        const int32_t n = count(frame.KeyA(cell[0]), frame.KeyB(cell[1]));
        for (int32_t m = 0; m <= n; ++m) visit(ObjectAt(frame, cell[0], cell[1], U(m)), m, cell[0], cell[1]);
    }
}

// The value of the kernels of the crack cells around a sample, 0..1.
float CrackValue(float x, float y, bool fissures) {
    // The added half centres the cells on multiples of 1000: x = 1200 gives u = 1.7, cell 1 and fx
    // = 0.2.
    const float u = 0.001f * x + 0.5f;
    const float v = 0.001f * y + 0.5f;
    const int32_t i = TruncToInt32(u);
    const int32_t j = TruncToInt32(v);
    const float fx = u - static_cast<float>(i) - 0.5f;
    const float fy = v - static_cast<float>(j) - 0.5f;
    auto kernel = [fissures](uint32_t cx, uint32_t cy, float px, float py) {
        const uint32_t seed = Seed();
        const float dir = static_cast<float>(NoiseLatticeValue(seed, cx, cy)) / 65535.0f;
        const float stretch =
            fissures ? 4.0f + 4.0f * static_cast<float>(NoiseLatticeValue(seed, cx, cy + 7)) / 65535.0f : 1.0f;
        return JuliaCrackKernel(px, py, dir, stretch);
    };
    const uint32_t ui = U(i);
    const uint32_t uj = U(j);
    float values[5];
    int32_t count = 0;
    // Kernels sit only in cells whose coordinate sum is odd, like one colour of a chessboard. An
    // odd cell tries itself and its four diagonal neighbours, an even one its four side
    // neighbours. Each position is shifted by the cell step, so it is relative to that kernel's
    // own centre.
    if ((ui + uj) & 1) {
        values[count++] = kernel(ui, uj, fx, fy);
        values[count++] = kernel(ui + 1, uj + 1, fx - 1.0f, fy - 1.0f);
        values[count++] = kernel(ui - 1, uj + 1, fx + 1.0f, fy - 1.0f);
        values[count++] = kernel(ui - 1, uj - 1, fx + 1.0f, fy + 1.0f);
        values[count++] = kernel(ui + 1, uj - 1, fx - 1.0f, fy + 1.0f);
    } else {
        values[count++] = kernel(ui + 1, uj, fx - 1.0f, fy);
        values[count++] = kernel(ui, uj + 1, fx, fy - 1.0f);
        values[count++] = kernel(ui - 1, uj, fx + 1.0f, fy);
        values[count++] = kernel(ui, uj - 1, fx, fy + 1.0f);
    }
    float best = values[0];
    for (int32_t k = 1; k < count; ++k) {
        if (values[k] > best) best = values[k];
    }
    return best;
}

}  // namespace

uint32_t NoiseBubbleField(float x, float y, int32_t shift) {
    // One cell squared is 2^26, so at shift 10 a bubble fades to 0 at 100 units from its point,
    // and at shift 9 at about 71. Half a cell away, shift 10 gives 2^24 >> 10 = 16384 and a result
    // of 49151.
    const int32_t d = NearestFeature(Frame(x, y, 0.01f, 0.01f)) >> shift;
    return d > 65535 ? 0 : U(65535 - d);
}

uint32_t NoiseBubbles(float x, float y) { return NoiseBubbleField(x, y, 10); }

uint32_t NoiseSparseBubbles(float x, float y) { return NoiseBubbleField(x, y, 9); }

uint32_t NoiseDimples(float x, float y) {
    const int32_t f1 = NearestFeature(Frame(x, y, 0.01f, 0.01f));
    // The root makes the ramp follow true distance. It saturates at about 9362, or 1.14 cells.
    const int32_t d = RoundHalfAwayDouble(std::sqrt(static_cast<double>(f1)) * 7.0);
    return d < 65536 ? Smooth16(U(d)) : 65535;
}

// The nearest point is always closer than 2^27 squared, so shift 11 keeps the input within the 16
// bits SmoothSigned needs.
uint32_t NoiseVoronoi(float x, float y) { return SmoothSigned(NearestFeature(Frame(x, y, 0.005f, 0.005f)) >> 11); }

uint32_t NoiseVoronoiPlates(float x, float y) {
    const Frame frame(x, y, 0.005f, 0.005f);
    int32_t best = frame.Feature(0, 0);
    uint32_t a = frame.KeyA(0);
    uint32_t b = frame.KeyB(0);
    for (int32_t k = 1; k < 9; ++k) {
        const int32_t d = frame.Feature(kOrderA[k][0], kOrderA[k][1]);
        // The keys move along with the minimum, so all samples nearest to one point hash to one
        // flat value. On a tie the earlier cell in the scan stays.
        if (d < best) {
            best = d;
            a = frame.KeyA(kOrderA[k][0]);
            b = frame.KeyB(kOrderA[k][1]);
        }
    }
    return NoiseLatticeValue(Seed(), a, b);
}

// The gap between the smallest and second smallest squared distance, 0 where two points are
// equally near. m holds the smallest so far and g the gap to the runner-up: 500 and 300 give m
// 300, g 200; then 250 gives m 250, g 50; then 280 narrows g to 30.
int32_t NoiseFacetGap(float x, float y) {
    const Frame frame(x, y, 0.005f, 0.005f);
    const int32_t d1 = frame.Feature(kOrderA[0][0], kOrderA[0][1]);
    const int32_t d2 = frame.Feature(kOrderA[1][0], kOrderA[1][1]);
    int32_t m = d1 < d2 ? d1 : d2;
    int32_t g = 0;
    if (d2 < d1) {
        g = d1 - d2;
    } else {
        g = d2 - d1 < 0x1FFFFFFF ? d2 - d1 : 0x1FFFFFFF;
    }
    for (int32_t k = 2; k < 9; ++k) {
        const int32_t d = frame.Feature(kOrderA[k][0], kOrderA[k][1]);
        if (d < m) {
            g = m - d;
            m = d;
        } else if (d - m < g) {
            g = d - m;
        }
    }
    return g;
}

uint32_t NoiseFacets(float x, float y) {
    const auto g = static_cast<float>(NoiseFacetGap(x, y));
    const int32_t v = TruncToInt32(std::sqrt(static_cast<double>(g)) * 6.0);
    return v < 65535 ? U(v) : 65535;
}

uint32_t NoiseSmoothFacets(float x, float y) {
    int32_t v = NoiseFacetGap(x, y) >> 10;
    // The clamp has to come before SmoothSigned, whose square would wrap on a larger gap.
    if (v > 65535) v = 65535;
    return SmoothSigned(v);
}

float JuliaCrackKernel(float px, float py, float dir, float stretch) {
    // As dir runs over 0..1, (c, e) sweeps half a turn. It is not normalised: at dir 0.75 both are
    // 0.5, which scales the point by about 0.71.
    const float c = 2.0f * dir - 1.0f;
    const float e = 1.0f - std::fabs(c);
    float im = c * py - e * px;
    float re = (c * px + e * py) * stretch;
    auto step = [&re, &im] {
        // The new real part waits in r because the imaginary part still needs the old one.
        const float r = re * re - im * im;
        im = 2.0f * re * im + 1.0f;
        re = r;
    };
    for (int32_t round = 0; round < 4; ++round) {
        // Points outside radius 2 at the start or after 4, 8 or 12 steps give 0. Those that pass
        // the last test take six more steps before being graded.
        if (re * re + im * im > 4.0f) return 0.0f;
        for (int32_t k = 0; k < 4; ++k) step();
    }
    step();
    step();
    const float r = re * re + im * im;
    // This return also keeps the double logarithm away from r <= 1, where it has no finite value.
    // For an escaping point ln r roughly doubles per step, so escaping one step earlier lowers the
    // grade by about a quarter.
    if (r <= 2.0f) return 1.0f;
    const float k = static_cast<float>(std::log(std::log(static_cast<double>(r)))) * -0.35621f + 1.0f;
    if (k < 0.0f) return 0.0f;
    return k < 1.0f ? k : 1.0f;
}

uint32_t NoiseFissures(float x, float y) { return U(RoundHalfAway(65535.0f * CrackValue(x, y, true))) & 0xFFFF; }

uint32_t NoiseCrackles(float x, float y) { return U(RoundHalfAway(65535.0f * CrackValue(x, y, false))) & 0xFFFF; }

uint32_t NoiseSoftObject(float x, float y) {
    const Frame frame(x, y, 0.005f, 0.005f);
    int32_t sum = 0;
    ForEachBomb(
        frame,
        [](uint32_t a, uint32_t b) {
            const uint32_t n = SmoothCount(a, b, 13);
            return n >= 4 ? S(n) : -1;
        },
        [&sum](const BombObject& o, int32_t, int32_t, int32_t) {
            if (o.d2 >= (1 << 26)) return;
            // A raised cosine: 5632 at the object's centre, 2816 half a cell away and 0 at one
            // cell, where the test above cuts off.
            sum += RoundHalfAwayDouble(std::cos(std::sqrt(static_cast<double>(o.d2)) / 8192.0 * kPi) * 2816.0 + 2816.0);
        });
    return U(sum < 65535 ? sum : 65535);
}

uint32_t NoiseCaramelBomb(float x, float y) {
    const Frame frame(x, y, 0.005f, 0.005f);
    int32_t acc = 0;
    ForEachBomb(
        frame,
        [](uint32_t a, uint32_t b) {
            const uint32_t n = SmoothCount(a, b, 14);
            return n < 3 ? S(n) : -1;
        },
        [&acc](const BombObject& o, int32_t, int32_t, int32_t) {
            if (o.d2 >= (1 << 26)) return;
            const float q = -static_cast<float>(o.d2) / 8000000.0f;
            const int32_t e = RoundHalfAwayDouble(std::exp(static_cast<double>(q)) * 65535.0);
            // Folding by absolute difference carves bands where objects overlap: 65535 followed by
            // 40000 leaves 25535. Both terms lie in 0..65535, so acc does too.
            acc = acc - e < 0 ? e - acc : acc - e;
        });
    return U(acc) & 0xFFFF;
}

uint32_t NoiseTendrilBomb(float x, float y) {
    const Frame frame(x, y, 0.005f, 0.003f);
    const uint32_t fx = U(RoundHalfAway(9024.0f * x));
    const uint32_t fy = U(RoundHalfAway(8023.0f * y));
    const uint32_t seed = Seed();
    int32_t acc = 0;
    ForEachBomb(
        frame,
        [](uint32_t a, uint32_t b) {
            const uint32_t n = SmoothCount(a, b, 13);
            return n < 4 ? S(n) : -1;
        },
        [&](const BombObject& o, int32_t m, int32_t, int32_t) {
            if (o.d2 >= (1 << 26)) return;
            // The object's vector shifts the noise lookup, so objects read different patches.
            // Halving a 16-bit noise value keeps its product with a weight of up to 65535 below
            // 2^31.
            uint32_t w = FractalValueNoise(&seed, S(fx + U(o.dx)), S(fy + U(o.dy))) >> 1;
            if (m & 1) w >>= 1;
            acc = S(U(acc) - U(MulWrap(S(w), 65535 - (o.d2 >> 10)) >> 16));
            if (acc < 0) acc = S(0u - U(acc));
        });
    return U(acc) & 0xFFFF;
}

uint32_t NoiseCorpuscles(float x, float y) {
    const Frame frame(x, y, 0.005f, 0.005f);
    int32_t acc = 0;
    ForEachBomb(frame, SparseHashCount, [&](const BombObject& o, int32_t m, int32_t di, int32_t dj) {
        const int32_t r = CellRadius(frame, di, dj, 4);
        if (o.d2 >= r * r) return;
        const int32_t t = RadiusFraction(o.d2, r * r);
        // A ring: 0 at the centre and the rim, and highest at t = 32768, where 2^30 >> 17 is 8192.
        // Odd objects are half as strong.
        const int32_t c = ((65536 - t) * t) >> ((m & 1) ? 18 : 17);
        // Adds a share of the room left below 65535, so overlapping rings cannot pass it.
        acc = acc + ((c * (65535 - acc)) >> 16);
    });
    return U(acc) & 0xFFFF;
}

uint32_t NoiseRainBomb(float x, float y) {
    const Frame frame(x, y, 0.005f, 0.005f);
    int32_t acc = 0;
    ForEachBomb(frame, SparseHashCount, [&](const BombObject& o, int32_t, int32_t di, int32_t dj) {
        const int32_t r = CellRadius(frame, di, dj, 3);
        if (o.d2 >= r * r) return;
        // The phase is zero at the rim. 134213632 is 32767 * 4096, so the amplitude is 32767 at
        // the smallest radius and shrinks as the radius grows.
        const double ripple = std::sin((static_cast<double>(r) -
                                        static_cast<double>(std::sqrt(static_cast<float>(o.d2)))) *
                                       0.00390625) *
                              134213632.0 / static_cast<double>(r);
        const int32_t t = RadiusFraction(o.d2, r * r);
        const int32_t w = S(U(65536 - t) * U(65536 - t)) >> 16;
        const int32_t inner = MulWrap(MulWrap(RoundHalfAwayDouble(ripple), t) >> 16, w) >> 16;
        acc = AddWrap(acc, MulWrap(w, inner) >> 15);
    });
    // The sum is signed around zero; a sample outside every object gives 32767.
    return U(acc + 32767) & 0xFFFF;
}
