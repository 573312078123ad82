/*
 * Lights rows of flat paint colour as a relief and adds a glow around strong highlights. ShadeSpan
 * turns height differences of neighbouring paint and grain cells into normals, works out each
 * light's terms in batches and rewrites the display pixels in place, blending sparkles into a
 * half-size highlight row. ApplyGlow then blurs those highlights into the glow image and adds them
 * to the display, so it has to run after the spans are shaded. SetDefaultLights and SetCanvasTilt
 * fill in the setup that ShadeSpan reads.
 */
#include "app/paint/shading/ReliefShading.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

// Channels are summed as the 8-bit value times 65536, so this is the largest sum whose value after
// >> 16 still fits a byte.
constexpr int64_t kChannelMax = 0xFFFFFF;

// The light-map brightness at the normal's orientation, times 256 (0..65280), read
// bilinearly in 16.16 steps across the map.
uint32_t LightMapLevel(const CImNav8& map, const CVector3& n) {
    // Maps -1..1 onto 0..width - 1 in 16.16. With a width of 64, n.x = 0 gives 2064384, which is
    // column 31 and a fraction of one half.
    const auto u = static_cast<uint32_t>(RoundHalfAway((n.x + 1.0f) * 32768.0f * static_cast<float>(map.width - 1)));
    const auto v = static_cast<uint32_t>(RoundHalfAway((n.y + 1.0f) * 32768.0f * static_cast<float>(map.height - 1)));
    // The column and row stop one short of the last, because the neighbours at + 1 are read too.
    // This needs a map of at least 2 x 2, which ShadeWithTerms checks before calling.
    const uint32_t column = std::min(u >> 16, static_cast<uint32_t>(map.width - 2));
    const uint32_t row = std::min(v >> 16, static_cast<uint32_t>(map.height - 2));
    const int32_t fu = static_cast<int32_t>(u & 0xFFFF);
    const int64_t fv = static_cast<int64_t>(v & 0xFFFF);
    const uint8_t* upper = map.Row(static_cast<int32_t>(row)) + column;
    const uint8_t* lower = map.Row(static_cast<int32_t>(row) + 1) + column;
    const int32_t p00 = upper[0], p01 = upper[1], p10 = lower[0], p11 = lower[1];
    const int64_t top = static_cast<uint32_t>((p00 << 16) + (p01 - p00) * fu) & 0xFFFFFF;
    const int64_t bottom = static_cast<uint32_t>((p10 << 16) + (p11 - p10) * fu) & 0xFFFFFF;
    // top and bottom hold 16 fraction bits; the difference drops to 4 so that its product with fv
    // has 20, matching top << 4. Halfway between rows of 100 and 200 the result is 150 x 256 =
    // 38400.
    return static_cast<uint32_t>((((top << 4) + fv * ((bottom - top) >> 12)) >> 12) & 0xFFFF);
}

// The colour a sparkle leaves in the highlight image: dark colours lifted toward
// white, bright ones kept below it.
CPixel SparkleColour(uint32_t r, uint32_t g, uint32_t b) {
    // bright runs from 0 to 510. Black is lifted by 42 per channel. From 256 up the colour is
    // scaled by k / 512 instead: unchanged at 256, while white has k = 258 and becomes 128.
    const uint32_t bright = 2 * (r + g + b) / 3;
    if (bright < 256) {
        const uint32_t lift = (256 - bright) / 6;
        return 0xFF000000u | (std::min(r + lift, 255u) << 16) | (std::min(g + lift, 255u) << 8) |
               std::min(b + lift, 255u);
    }
    const uint32_t k = 768 - bright;
    return 0xFF000000u | (((r * k) << 7) & 0xFF0000) | (((g * k) >> 1) & 0xFF00) | (((b * k) >> 9) & 0xFF);
}

uint32_t Red(CPixel p) { return (p >> 16) & 0xFF; }
uint32_t Green(CPixel p) { return (p >> 8) & 0xFF; }
uint32_t Blue(CPixel p) { return p & 0xFF; }

// True from an average channel value of 64 upward.
bool IsBright(CPixel p) { return Red(p) + Green(p) + Blue(p) > 191; }

// (a + 2c + b) / 4 per channel, opaque.
CPixel Blur3(CPixel a, CPixel c, CPixel b) {
    return 0xFF000000u | (((Red(a) + 2 * Red(c) + Red(b)) >> 2) << 16) |
           (((Green(a) + 2 * Green(c) + Green(b)) >> 2) << 8) | ((Blue(a) + 2 * Blue(c) + Blue(b)) >> 2);
}

// One 1-2-1 pass along a line of count pixels `step` apart, reading the pixels as they
// were before the pass. Returns true when, gated, a bright neighbour was seen.
bool BlurLine(const CPixel* from, ptrdiff_t fromStep, CPixel* to, ptrdiff_t toStep, int32_t count, int32_t gated) {
    bool found = false;
    // Keeps the unblurred previous pixel. When from and to are the same line, pixel i - 1 has
    // already been overwritten by the time pixel i needs it.
    CPixel before = from[0];
    for (int32_t i = 0; i < count; ++i) {
        const CPixel c = from[i * fromStep];
        const CPixel b = i + 1 < count ? from[(i + 1) * fromStep] : c;
        const CPixel a = i > 0 ? before : c;
        before = c;
        CPixel out = 0xFF000000u;
        // When gated, the neighbours decide and not the pixel itself. A lone white pixel on black
        // turns black and gives 63 to the pixel on either side. At the ends of the line the pixel
        // stands in for its missing neighbour, so there its own brightness counts.
        if (!gated || IsBright(a) || IsBright(b)) {
            out = Blur3(a, c, b);
            found = found || gated;
        }
        to[i * toStep] = out;
    }
    return found;
}

// The glow image's value at display pixel (x, y): the half-size pixels around it,
// averaged by the parity of x and y.
void GlowSample(const CImNav& glow, int32_t x, int32_t y, uint32_t& r, uint32_t& g, uint32_t& b) {
    // An odd coordinate lies between two glow pixels, an even one on a single pixel: x = 5, y = 4
    // averages columns 2 and 3 of row 2. The caller must keep odd coordinates low enough that c0 +
    // 1 and r0 + 1 exist.
    const int32_t r0 = y >> 1;
    const int32_t c0 = x >> 1;
    const CPixel p00 = glow.At(c0, r0);
    if (y & 1) {
        const CPixel p10 = glow.At(c0, r0 + 1);
        if (x & 1) {
            const CPixel p01 = glow.At(c0 + 1, r0);
            const CPixel p11 = glow.At(c0 + 1, r0 + 1);
            r = (Red(p00) + Red(p10) + Red(p01) + Red(p11)) >> 2;
            g = (Green(p00) + Green(p10) + Green(p01) + Green(p11)) >> 2;
            b = (Blue(p00) + Blue(p10) + Blue(p01) + Blue(p11)) >> 2;
        } else {
            r = (Red(p00) + Red(p10)) >> 1;
            g = (Green(p00) + Green(p10)) >> 1;
            b = (Blue(p00) + Blue(p10)) >> 1;
        }
    } else if (x & 1) {
        const CPixel p01 = glow.At(c0 + 1, r0);
        r = (Red(p00) + Red(p01)) >> 1;
        g = (Green(p00) + Green(p01)) >> 1;
        b = (Blue(p00) + Blue(p01)) >> 1;
    } else {
        r = Red(p00);
        g = Green(p00);
        b = Blue(p00);
    }
}

// A glow channel scaled up, capped, and cut below a threshold so faint glow adds none.
int64_t GlowLevel(uint32_t v) {
    // The gain is about 8.6. An input of 1 scales to 8 and is cut to 0, 2 gives 17 - 15 = 2, and
    // from 32 on the cap of 270 gives exactly 255.
    const uint32_t scaled = std::min((v * 2200) >> 8, 270u);
    return scaled > 15 ? scaled - 15 : 0;
}

}  // namespace

CVector3 NormalFromGradient(double dx, double dy) {
    CVector3 n;
    // Level ground gets the exact normal instead of a rounded quotient; NormalsFromGradients makes
    // the same exception so that both give equal results. Negative z points at the viewer.
    if (dx == 0 && dy == 0) {
        n.Set(0, 0, -1);
        return n;
    }
    const double length = std::sqrt(dx * dx + dy * dy + kReliefDepth * kReliefDepth);
    n.Set(static_cast<float>(dx / length), static_cast<float>(dy / length), static_cast<float>(-kReliefDepth / length));
    return n;
}

namespace {

// ShadePixel with each light's specular and diffuse weights for n, gloss and weight
// (the terms scaled and rounded) supplied by specular(i) and diffuse(i), so that a span
// can work them out for many pixels at once.
template <class Specular, class Diffuse>
inline CPixel ShadeWithTerms(const zCArray<CLightSetup>& lights, const CVector3& n, CPixel c,
                             const CImNav8* lightMap, uint32_t gloss, uint32_t weight, CPixel* highlight,
                             Specular specular, Diffuse diffuse) {
    // A fully transparent pixel becomes 0 and leaves the highlight pixel untouched.
    if ((c >> 24) == 0) return 0;
    const int64_t r = Red(c), g = Green(c), b = Blue(c);
    const auto w = static_cast<int64_t>(weight);
    int64_t R = 0, G = 0, B = 0;

    // A map smaller than 2 x 2 has no cell to interpolate in; it counts as none.
    if (lightMap && lightMap->width >= 2 && lightMap->height >= 2 && weight >= 2) {
        const int64_t s = LightMapLevel(*lightMap, n);
        if (s > 32768) {
            // Above the middle level the colour moves from r x r / 256 back toward r. With r =
            // 100, w = 256 and s = 65280 the bracket is 158 + 100 = 258, and R >> 16 is 100.
            R = r * ((((260 - r) * (s - 32768)) >> 15) + r) * w;
            G = g * ((((260 - g) * (s - 32768)) >> 15) + g) * w;
            B = b * ((((260 - b) * (s - 32768)) >> 15) + b) * w;
        } else {
            // Up to the middle level the result grows linearly with s. With r = 100, w = 256 and s
            // = 32768, q is 65536 and R is 2560000, or 39 after >> 16. The other branch starts
            // from the same value, so there is no step between them. The products pass 32 bits,
            // hence int64_t.
            const int64_t q = (s * w) >> 7;
            R = (r * (r * q)) >> 8;
            G = (g * (g * q)) >> 8;
            B = (b * (b * q)) >> 8;
        }
    }

    // Sparkles need full gloss and full weight. At weight 256 the diffuse scale is 0, so such a
    // pixel is lit by the map and the specular terms alone.
    const bool sparkle = gloss == 255 && weight == 256 && highlight;
    for (int32_t i = 0; i < lights.size; ++i) {
        const CLightSetup& light = lights.data[i];
        if (gloss != 0 && light.setting2 != 0) {
            const int64_t k = specular(i);
            if (k >= 1) {
                // The 768 makes the highlight mostly white with a tint of the paint. For r = 100
                // and k = 9216 (a strength of 36 at full gloss) it adds 122 to the final channel.
                R += (r + 768) * k;
                G += (g + 768) * k;
                B += (b + 768) * k;
                if (sparkle) {
                    // Strong highlights exceed the 8-bit weight; they copy the colour.
                    const int64_t amount = ((k * k * 3) >> 16) - 256;
                    // The amount first reaches 1 at k = 2370; weaker highlights leave no sparkle.
                    // The square makes it climb quickly, and it is capped at 255 to stay a valid
                    // blend weight.
                    if (amount >= 1)
                        BlendPixelLerpAlpha(*highlight, static_cast<uint32_t>(std::min<int64_t>(amount, 255)),
                                            SparkleColour(static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                                                          static_cast<uint32_t>(b)));
                }
            }
        }
        const int64_t k2 = diffuse(i);
        if (k2 != 0) {
            R += r * k2;
            G += g * k2;
            B += b * k2;
        }
    }

    // The packing below shifts without masking, so each sum must be within kChannelMax by then; a
    // larger one would spill into the neighbouring channel.
    SpreadOverflow(R, G, B, kChannelMax);
    return (c & 0xFF000000u) | (static_cast<uint32_t>(R >> 16) << 16) | (static_cast<uint32_t>(G >> 16) << 8) |
           static_cast<uint32_t>(B >> 16);
}

// Pixels a span works out together: their normals and the lights' terms sit in small
// arrays on the stack.
constexpr int32_t kBatch = 64;
// Spans lit by more lights take the pixel-by-pixel path.
constexpr int32_t kBatchLights = 4;

// The normals of count gradients (NormalFromGradient), two at a time: the vector square
// root and divisions round each lane as the scalar ones do.
void NormalsFromGradients(const double* dx, const double* dy, int32_t count, float* nx, float* ny, float* nz) {
    const __m128d depthSquared = _mm_set1_pd(kReliefDepth * kReliefDepth);
    const __m128d minusDepth = _mm_set1_pd(-kReliefDepth);
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128d x = _mm_loadu_pd(dx + i);
        const __m128d y = _mm_loadu_pd(dy + i);
        const __m128d length =
            _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), depthSquared));
        // Each store writes four floats although only the lower two hold results, so the rows are
        // four wide and the values are copied out one by one.
        float out[3][4];
        _mm_storeu_ps(out[0], _mm_cvtpd_ps(_mm_div_pd(x, length)));
        _mm_storeu_ps(out[1], _mm_cvtpd_ps(_mm_div_pd(y, length)));
        _mm_storeu_ps(out[2], _mm_cvtpd_ps(_mm_div_pd(minusDepth, length)));
        for (int32_t j = 0; j < 2; ++j) {
            const bool flat = dx[i + j] == 0 && dy[i + j] == 0;
            nx[i + j] = flat ? 0.0f : out[0][j];
            ny[i + j] = flat ? 0.0f : out[1][j];
            nz[i + j] = flat ? -1.0f : out[2][j];
        }
    }
    for (; i < count; ++i) {
        const CVector3 n = NormalFromGradient(dx[i], dy[i]);
        nx[i] = n.x;
        ny[i] = n.y;
        nz[i] = n.z;
    }
}

// RoundHalfAway of four lanes: the half added in single precision, then truncated (the
// conversion gives INT32_MIN out of range and for NaN, as TruncToInt32 does).
__m128i RoundHalfAwayLanes(__m128 v) {
    // The sign picks the direction in which the half is added: 2.5 becomes 3.0 and truncates to 3,
    // -2.5 becomes -3.0 and truncates to -3. Zero takes the lower branch and truncates from -0.5
    // to 0.
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());
    const __m128 up = _mm_add_ps(v, half);
    const __m128 down = _mm_sub_ps(v, half);
    return _mm_cvttps_epi32(_mm_or_ps(_mm_and_ps(positive, up), _mm_andnot_ps(positive, down)));
}

// For one light and count normals, four at a time: RoundHalfAway(Specular(n) x
// glossScale) and RoundHalfAway(Diffuse(n) x diffuseScale), each lane rounded as the
// scalar arithmetic is (no fused steps on this target).
void LightTerms(const CLightSetup& light, const float* nx, const float* ny, const float* nz,
                const float* glossScale, const float* diffuseScale, int32_t count, int32_t* specular,
                int32_t* diffuse) {
    const __m128 hx = _mm_set1_ps(light.half.x), hy = _mm_set1_ps(light.half.y), hz = _mm_set1_ps(light.half.z);
    const __m128 lx = _mm_set1_ps(light.direction.x), ly = _mm_set1_ps(light.direction.y),
                 lz = _mm_set1_ps(light.direction.z);
    const __m128 k = _mm_set1_ps(light.k);
    const __m128 strength = _mm_set1_ps(light.strength);
    const __m128 intensity = _mm_set1_ps(static_cast<float>(light.colour >> 24));
    const __m128 zero = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 x = _mm_loadu_ps(nx + i), y = _mm_loadu_ps(ny + i), z = _mm_loadu_ps(nz + i);
        // The normals have y down and negative z toward the viewer, the lights y up and positive z
        // toward the viewer, so the y and z products are subtracted. For the level normal (0, 0,
        // -1) s is simply hz.
        const __m128 s = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(hx, x), _mm_mul_ps(hy, y)), _mm_mul_ps(hz, z));
        // Lanes facing away (s <= 0) are masked to 0; their quotient is never used.
        const __m128 term =
            _mm_mul_ps(_mm_div_ps(s, _mm_add_ps(_mm_sub_ps(k, _mm_mul_ps(s, k)), s)), strength);
        // This compare lets a NaN lane through; rounding turns it into INT32_MIN, which the k >= 1
        // test in ShadeWithTerms skips. The diffuse compare below turns NaN into 0.
        const __m128 facing = _mm_and_ps(_mm_cmpnle_ps(s, zero), term);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(specular + i),
                         RoundHalfAwayLanes(_mm_mul_ps(facing, _mm_loadu_ps(glossScale + i))));
        const __m128 d =
            _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(lx, x), _mm_mul_ps(ly, y)), _mm_mul_ps(lz, z)), intensity);
        const __m128 lit = _mm_and_ps(_mm_cmpgt_ps(d, zero), d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(diffuse + i),
                         RoundHalfAwayLanes(_mm_mul_ps(lit, _mm_loadu_ps(diffuseScale + i))));
    }
    // The last one to three normals go through the scalar methods. They must agree with the lanes
    // above, or a pixel's shade would depend on its place in the batch.
    for (; i < count; ++i) {
        CVector3 n;
        n.Set(nx[i], ny[i], nz[i]);
        specular[i] = RoundHalfAway(light.Specular(n) * glossScale[i]);
        diffuse[i] = RoundHalfAway(light.Diffuse(n) * diffuseScale[i]);
    }
}

}  // namespace

CPixel ShadePixel(const zCArray<CLightSetup>& lights, const CVector3& n, CPixel c, const CImNav8* lightMap,
                  uint32_t gloss, uint32_t weight, CPixel* highlight) {
    // The terms are worked out only when ShadeWithTerms asks for them. The factors gloss + 1 and
    // 256 - weight must stay equal to glossScale and diffuseScale in ShadeSpan, since the number
    // of lights alone decides which path a span takes.
    return ShadeWithTerms(
        lights, n, c, lightMap, gloss, weight, highlight,
        [&](int32_t i) { return RoundHalfAway(lights.data[i].Specular(n) * static_cast<float>(gloss + 1)); },
        [&](int32_t i) { return RoundHalfAway(lights.data[i].Diffuse(n) * static_cast<float>(256 - weight)); });
}

void SetCanvasTilt(CShadingSetup& setup, bool withLightMap) {
    // The canvas size must be set before this call. A canvas under two cells wide or high has a
    // half of 0 and gets no tilt in that direction, which avoids dividing by zero. For a width of
    // 1000 tiltX is about -5.52, so the gradient shifts by about 2759 at the left and right edges
    // whatever the canvas size.
    const int32_t halfWidth = setup.canvasWidth / 2;
    const int32_t halfHeight = setup.canvasHeight / 2;
    setup.tiltX = withLightMap && halfWidth ? static_cast<double>((-240000.0f / static_cast<float>(halfWidth)) / 87.0f) : 0.0;
    setup.tiltY =
        withLightMap && halfHeight ? static_cast<double>((-240000.0f / static_cast<float>(halfHeight)) / 87.0f) : 0.0;
}

void ShadeSpan(const CShadingSetup& setup, const CShadingRow& row, int32_t y, int32_t first, int32_t last) {
    const int32_t w = setup.displayWidth;
    const int32_t* hm = row.paintMiddle;
    const int32_t* gm = row.grainMiddle;
    // The first and last canvas rows use the middle row for the missing neighbour, so the previous
    // row is not read at y = 0, nor the next row at the bottom.
    const int32_t* hp = y > 0 ? row.paintPrevious : hm;
    const int32_t* gp = y > 0 ? row.grainPrevious : gm;
    const int32_t* hn = y < setup.canvasHeight - 1 ? row.paintNext : hm;
    const int32_t* gn = y < setup.canvasHeight - 1 ? row.grainNext : gm;
    const double dy0 = static_cast<double>(y - setup.canvasHeight / 2) * setup.tiltY;
    const zCArray<CLightSetup>& lights = *setup.lights;
    const int32_t lightCount = lights.size;
    // The term arrays have room for kBatchLights lights, so a longer list must not enter the
    // batched path.
    const bool batched = lightCount <= kBatchLights;
    double dx[kBatch], dy[kBatch];
    float nx[kBatch], ny[kBatch], nz[kBatch];
    float glossScale[kBatch], diffuseScale[kBatch];
    int32_t specular[kBatchLights][kBatch], diffuse[kBatchLights][kBatch];
    for (int32_t start = first; start <= last; start += kBatch) {
        const int32_t count = std::min(kBatch, last - start + 1);
        for (int32_t j = 0; j < count; ++j) {
            const int32_t x = start + j;
            int32_t hx = 0;
            // A single column has no horizontal neighbour and keeps a slope of 0. At either edge
            // the pair includes the pixel itself and spans one step instead of two: with w = 2
            // both pixels compare columns 0 and 1.
            if (w >= 2) {
                const int32_t left = x == 0 ? 0 : (x == w - 1 ? w - 2 : x - 1);
                const int32_t right = x == 0 ? 1 : (x == w - 1 ? w - 1 : x + 1);
                // Positive when the left side is higher, so the normal leans toward the falling
                // side. Paint heights 30 and 10 over equal grain give 20.
                hx = (hm[left] - hm[right]) + (gm[left] - gm[right]);
            }
            const int32_t hy = (hp[x] - hn[x]) + (gp[x] - gn[x]);
            dx[j] = static_cast<double>(hx) - static_cast<double>(x - setup.canvasWidth / 2) * setup.tiltX;
            dy[j] = static_cast<double>(hy) - dy0;
            // The bits from 16 up are the gloss and the low byte is the weight less one. A sheen
            // of 0x800000 gives scales of 129 and 255; 0xFF00FF gives 256 and 0, the one case that
            // can sparkle.
            const uint32_t s = row.sheen[x];
            glossScale[j] = static_cast<float>((s >> 16) + 1);
            diffuseScale[j] = static_cast<float>(256 - ((s & 255) + 1));
        }
        NormalsFromGradients(dx, dy, count, nx, ny, nz);
        if (batched)
            for (int32_t i = 0; i < lightCount; ++i)
                LightTerms(lights.data[i], nx, ny, nz, glossScale, diffuseScale, count, specular[i], diffuse[i]);
        for (int32_t j = 0; j < count; ++j) {
            const int32_t x = start + j;
            CVector3 n;
            n.Set(nx[j], ny[j], nz[j]);
            const uint32_t s = row.sheen[x];
            // Two display columns share one highlight pixel, so their sparkles blend on top of
            // each other.
            CPixel* highlight = row.highlight ? &row.highlight[x >> 1] : nullptr;
            // The display pixel is both input and output, so shading a span again without
            // repainting its colours would light it twice.
            row.display[x] =
                batched ? ShadeWithTerms(
                              lights, n, row.display[x], setup.lightMap, s >> 16, (s & 255) + 1, highlight,
                              [&](int32_t i) { return specular[i][j]; }, [&](int32_t i) { return diffuse[i][j]; })
                        : ShadePixel(lights, n, row.display[x], setup.lightMap, s >> 16, (s & 255) + 1, highlight);
        }
    }
}

int32_t BlurGlow(CImNav& dst, const CImNav& src, int32_t gated) {
    const int32_t width = std::min(dst.width, src.width);
    const int32_t height = std::min(dst.height, src.height);
    if (width < 1 || height < 1) return gated ? 0 : 1;
    bool found = false;
    // BlurLine has to stand left of the ||. The other way round, the first row with a bright pixel
    // would keep all later rows from being written.
    for (int32_t y = 0; y < height; ++y)
        found = BlurLine(src.Row(y), 1, dst.Row(y), 1, width, gated) || found;
    // No pixel had a bright neighbour, so the area of dst now holds opaque black and the vertical
    // pass has nothing to spread.
    if (gated && !found) return 0;
    const ptrdiff_t down = dst.rowBytes / static_cast<ptrdiff_t>(sizeof(CPixel));
    // Runs in place on the horizontal result, and the gate now judges those blurred values. The
    // 63s left beside a lone white pixel sum to 189, below the limit of 192, so away from the
    // edges such a pixel leaves no glow.
    for (int32_t x = 0; x < width; ++x) BlurLine(dst.Row(0) + x, down, dst.Row(0) + x, down, height, gated);
    return 1;
}

// Blurs highlightRect of the highlights into the same place in the glow image, then adds the glow
// to display rows first to last. spanFirst and spanLast may be null for whole rows; otherwise they
// are indexed by display row, not by distance from first.
zResult ApplyGlow(CImage* display, CImage* highlightImage, CImage* glowImage, const zCRect& highlightRect,
                  int32_t first, int32_t last, const int32_t* spanFirst, const int32_t* spanLast) {
    CImNav highlights(highlightImage, &highlightRect);
    CImNav glow(glowImage, nullptr);
    CImNav glowArea(glowImage, &highlightRect);
    if (!highlights.valid || !glow.valid || !glowArea.valid) return kOutOfMemory;
    // Without a bright highlight the display stays as it is and the call still succeeds.
    if (!BlurGlow(glowArea, highlights, 1)) return kSuccess;
    // A second, ungated pass softens the edges the gate left; it reads and writes the same area,
    // which BlurLine allows.
    BlurGlow(glowArea, glowArea, 0);

    CImNav pixels(display, nullptr);
    if (!pixels.valid) return kOutOfMemory;
    // Rows and columns the glow image cannot serve are left alone.
    const int32_t lastRow = std::min(last, std::min(pixels.height, 2 * glow.height - 2) - 1);
    // A glow width of 100 gives a last column of 197, whose sample reads glow columns 98 and 99,
    // the last one there is.
    const int32_t lastColumn = std::min(pixels.width, 2 * glow.width - 2) - 1;
    for (int32_t y = std::max(first, 0); y <= lastRow; ++y) {
        int32_t x0 = spanFirst ? spanFirst[y] : 0;
        int32_t x1 = spanLast ? spanLast[y] : pixels.width - 1;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, lastColumn);
        CPixel* row = pixels.Row(y);
        for (int32_t x = x0; x <= x1; ++x) {
            const CPixel p = row[x];
            // White cannot get brighter, so the sampling is skipped.
            if ((p & 0xFFFFFF) == 0xFFFFFF) continue;
            uint32_t gr, gg, gb;
            GlowSample(glow, x, y, gr, gg, gb);
            int64_t r = Red(p) + GlowLevel(gr);
            int64_t g = Green(p) + GlowLevel(gg);
            int64_t b = Blue(p) + GlowLevel(gb);
            // Each sum can reach 510, and the packing below needs 255 or less.
            SpreadOverflow(r, g, b, 255);
            row[x] = (p & 0xFF000000u) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                     static_cast<uint32_t>(b);
        }
    }
    return kSuccess;
}

zResult SetDefaultLights(zCArray<CLightSetup>& lights) {
    // Clearing first means a repeated call does not pile up lights. If an Add fails, the list
    // stays shorter and the error is returned.
    lights.RemoveAll();
    CLightSetup key;
    key.SetDirection(-50, 50, 65);
    key.colour = 0xFFFFFFFF;
    key.setting1 = 208;
    // k repeats setting1 and strength is a quarter of setting2, here 144 / 4 = 36 and 88 / 4 = 22
    // for the second light. setting2 must not be 0, or ShadeWithTerms leaves out the light's
    // highlight.
    key.k = 208.0f;
    key.setting2 = 144;
    key.strength = 36.0f;
    zResult result = lights.Add(key);
    if (result != kSuccess) return result;
    CLightSetup fill;
    fill.SetDirection(40, 0, 20);
    // The top byte is the diffuse intensity: 176 against 255 for the first light, about 69
    // percent.
    fill.colour = 0xB0FFFFFF;
    fill.setting1 = 255;
    fill.k = 255.0f;
    fill.setting2 = 88;
    fill.strength = 22.0f;
    return lights.Add(fill);
}
