// Wipe, melt and burn: transitions that switch pixel by pixel. Melt and burn follow a
// noise map the size of the image, made at half resolution and filled by averaging;
// it is kept until the image changes size.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/imagefiles/noise/CNoise.h"
#include "framework/imagefiles/noise/NoiseGenerators.h"
#include "framework/imaging/image/CImNav16.h"
#include "framework/imaging/image/CImage16.h"
#include "framework/imaging/pixel/BilinearSample.h"
#include "framework/widgets/transition/CTransitionWidget.h"
#include "framework/widgets/transition/TransitionPixels.h"

using namespace transition;

namespace {

// NextNoiseOffset is what moves these states on, and GetTransitionNoiseState hands out a reference
// through which they can be set. GenerateNoise draws on them once per map, so which pattern a
// widget gets depends on how many maps were made before it.
TransitionNoiseState gNoiseState;

// Each half multiplies its low 16 bits and adds its high 16 bits as a carry, wrapping at 32 bits.
// The added constants matter because the states begin at 0: without them 0 would step to 0
// forever.
void StepStates(TransitionNoiseState& s) {
    s.z = 36969u * (s.z & 0xFFFFu) + (s.z >> 16) + 214013u;
    s.w = 18000u * (s.w & 0xFFFFu) + (s.w >> 16) + 0x9E3779B9u;
}

// The lattice value of the melt's value noise.
uint32_t Lattice(uint32_t i, uint32_t j, uint32_t z) {
    const uint32_t ci = ((214013u * i + z) * 0xD5B132B9u + 1103501489u) * (i + 0x9E3779B9u);
    const uint32_t a = 214013u * j + 0x9E3779B9u;
    const uint32_t b = j + 0x9E3779B9u;
    const uint32_t x = (a * ci * b) ^ ci;
    return (x ^ (x >> 16)) & 0xFFFFu;
}

// Goes from p toward q by g/65536. The difference is signed so that falling edges work, and 64-bit
// because 65535 * 65535 does not fit in a signed 32-bit product.
uint32_t Lerp16(uint32_t p, uint32_t q, uint32_t g) {
    const int64_t d = int64_t(q) - int64_t(p);
    return uint32_t(int64_t(p) + ((d * int64_t(g)) >> 16)) & 0xFFFFu;
}

// The curve 3f^2 - 2f^3 in 16-bit fractions, flat at both ends so that cells join smoothly. f must
// stay within 0..65535, where f * f still fits in 32 bits. For example 0x8000 gives (0x20000 *
// 0x4000) >> 16 = 0x8000, and 65535 gives 65535.
uint32_t Ease16(uint32_t f) { return uint32_t((uint64_t(0x30000u - 2u * f) * ((f * f) >> 16)) >> 16); }

// Value noise with lattice cells of 2^k plane units.
uint32_t Octave(uint32_t u, uint32_t v, int32_t k, uint32_t z) {
    const uint32_t i = u >> k;
    const uint32_t j = v >> k;
    const uint32_t gx = Ease16((u >> (k - 16)) & 0xFFFFu);
    const uint32_t gy = Ease16((v >> (k - 16)) & 0xFFFFu);
    const uint32_t left = Lerp16(Lattice(i, j, z), Lattice(i, j + 1, z), gy);
    const uint32_t right = Lerp16(Lattice(i + 1, j, z), Lattice(i + 1, j + 1, z), gy);
    return Lerp16(left, right, gx);
}

// Samples at the even columns and rows, then the rest by averaging neighbours. With an
// even width the last column, with an even height the last row, keeps 0.
void FillByAveraging(const CImNav16& nav) {
    const int32_t w = nav.width;
    const int32_t h = nav.height;
    // Fills the odd columns of a row whose even columns are already sampled. The last column is
    // left out because it has no right neighbour: a width of 5 fills columns 1 and 3.
    auto fillOddEntries = [w](uint16_t* row) {
        for (int32_t x = 1; x < w - 1; x += 2) row[x] = uint16_t((row[x - 1] + row[x + 1]) >> 1);
    };
    if (h > 0) fillOddEntries(nav.Row(0));
    for (int32_t y = 1; y < h - 1; y += 2) {
        // The row below has to be completed first, since the averaging that follows reads its odd
        // columns too. The row above was completed by the previous pass, or before the loop for
        // row 0.
        fillOddEntries(nav.Row(y + 1));
        const uint16_t* above = nav.Row(y - 1);
        const uint16_t* below = nav.Row(y + 1);
        uint16_t* row = nav.Row(y);
        for (int32_t x = 0; x < w - 1; ++x) row[x] = uint16_t((above[x] + below[x]) >> 1);
    }
}

// Samples only even columns and rows, then lets FillByAveraging do the rest. Melt sums three
// octaves of value noise; burn takes inverted turbulence and stretches it to the full 16-bit
// range, so that its thresholds sweep a known span.
zResult GenerateNoise(CImage16* map, bool burn) {
    CImNav16 nav(map, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    const zCPoint offset = NextNoiseOffset();
    // Read after NextNoiseOffset, so the seed is z as left by its second step. Swapping the two
    // lines would give a different map for the same starting states.
    const uint32_t z = gNoiseState.z;
    const auto ox = uint32_t(offset.x);
    const auto oy = uint32_t(offset.y);
    if (!burn) {
        for (int32_t y = 0; y < nav.height; y += 2) {
            uint16_t* row = nav.Row(y);
            const uint32_t v = 3096u * (oy + uint32_t(y));
            for (int32_t x = 0; x < nav.width; x += 2) {
                const uint32_t u = 3096u * (ox + uint32_t(x));
                // At 3096 plane units per pixel the cells are about 85, 42 and 21 pixels wide, the
                // coarsest weighing most.
                const uint32_t sum = 4 * Octave(u, v, 18, z) + 2 * Octave(u, v, 17, z) + Octave(u, v, 16, z);
                // The weights add up to 7, so the sum reaches at most 458745, and 458745 * 17 >> 7
                // is 60927. The result therefore fits 16 bits without wrapping.
                row[x] = uint16_t((sum * 17) >> 7);
            }
        }
    } else {
        // Must come before the first NoisePerlinTurbulence call below.
        const CNoise tables;  // its construction fills the gradient tables the generator reads
        (void)tables;
        uint32_t smallest = 0xFFFFu;
        uint32_t largest = 0;
        for (int32_t y = 0; y < nav.height; y += 2) {
            uint16_t* row = nav.Row(y);
            const uint32_t v = 3096u * (oy + uint32_t(y));
            for (int32_t x = 0; x < nav.width; x += 2) {
                const uint32_t u = 3096u * (ox + uint32_t(x));
                const uint32_t value = ~NoisePerlinTurbulence(float(u) / 1000.0f, float(v) / 1000.0f) & 0xFFFFu;
                row[x] = uint16_t(value);
                if (value < smallest) smallest = value;
                if (value > largest) largest = value;
            }
        }
        // All samples equal: nothing to spread, the map holds 0 there.
        const uint32_t scale = largest > smallest ? 0xFFFFFFFFu / (largest - smallest) : 0;
        for (int32_t y = 0; y < nav.height; y += 2) {
            uint16_t* row = nav.Row(y);
            for (int32_t x = 0; x < nav.width; x += 2) row[x] = uint16_t(((row[x] - smallest) * scale) >> 16);
        }
    }
    FillByAveraging(nav);
    return kSuccess;
}

// The widget's noise map at the image's size, generated when new or resized.
zResult PrepareNoiseMap(CTransitionWidget* widget, bool burn) {
    const int32_t w = widget->image->width;
    const int32_t h = widget->image->height;
    if (!widget->noiseMap) {
        auto* map = new CImage16(w, h);
        // The widget receives the map only once it is valid; a failed one is deleted here, so the
        // next frame tries again.
        if (!map || !map->valid) {
            delete map;
            return kOutOfMemory;
        }
        widget->noiseMap = map;
    } else if (widget->noiseMap->width == w && widget->noiseMap->height == h) {
        return kSuccess;
    } else {
        const zResult result = widget->noiseMap->SetSize(w, h);
        if (result != kSuccess) return result;
    }
    return GenerateNoise(widget->noiseMap, burn);
}

// A linear ramp over the area in 64-bit integers. e is the ramp distance of one level, gx and gy
// the change per column and row. A larger phase lowers start and so raises the level: below 0 is
// still the start picture, above 255 already the end picture.
struct WipeRamp {
    int64_t e = 1;
    int64_t gx = 0;
    int64_t gy = 0;
    int64_t start = 0;  // base - T
    // Unclamped 255 - q of the pixel at column x, row y of the area.
    int64_t Level(int32_t x, int32_t y) const { return 255 - (gy * y + start + gx * x) / e; }
};

// With the default direction of 0.25 turns the sine is 1 and the cosine about 0, so the level
// rises with x and the switch travels from right to left. For a 640 by 480 area and edge width
// 0.04, e is 4 and gx is -101: about 25 levels per column, a band some 10 columns wide.
WipeRamp MakeWipeRamp(const CTransitionWidget* widget, int32_t w, int32_t h, float tSwitch) {
    WipeRamp ramp;
    const int32_t longest = w > h ? w : h;
    ramp.e = Round(65536.0f * widget->edgeWidth / float(longest));
    // Level divides by e, which would round to 0 for very long areas or a zero edge width.
    if (ramp.e < 1) ramp.e = 1;
    const float theta = 2.0f * 3.14159265358979f * widget->wipeDirection;
    const float sn = std::sin(theta);
    const float cs = std::cos(theta);
    const int64_t t = Round(float(ramp.e + 65535) * tSwitch);
    const float d = std::fabs(float(h) * cs) + std::fabs(float(w) * sn) + 2.0f * float(ramp.e);
    ramp.gx = Round(-sn / d * 65535.0f);
    ramp.gy = Round(cs / d * 65535.0f);
    const int64_t base = -(ramp.gx * w) / 2 - (h * ramp.gy) / 2 - 2 * ramp.e + 32768;
    ramp.start = base - t;
    return ramp;
}

// The bounding box of the band pixels, grown by one and placed at the area's corner.
struct BandBox {
    zCRect box{0, 0, 0, 0};
    bool any = false;
    void Add(int32_t x, int32_t y) {
        if (!any) {
            // Right and bottom are exclusive, so a lone pixel (5, 3) gives 5, 3, 6, 4. With the
            // corner at (10, 20) Frame turns that into 14, 22, 17, 25.
            box.Set(x, y, x + 1, y + 1);
            any = true;
            return;
        }
        if (x < box.left) box.left = x;
        if (y < box.top) box.top = y;
        if (x + 1 > box.right) box.right = x + 1;
        if (y + 1 > box.bottom) box.bottom = y + 1;
    }
    zCRect Frame(const zCPoint& corner) const {
        // Without this test the growing by one would turn an empty band into a 2 by 2 rectangle at
        // the corner.
        if (!any) return zCRect(0, 0, 0, 0);
        return zCRect(box.left - 1 + corner.x, box.top - 1 + corner.y, box.right + 1 + corner.x,
                      box.bottom + 1 + corner.y);
    }
};

// A lone picture shows fully before its switch level rises and is gone after it.
CPixel FadeStart(CPixel s, CPixel colour, int32_t startTint, int32_t a) {
    return ScaleAlpha(Tint(s, colour, startTint), uint32_t(256 - a));
}
CPixel FadeEnd(CPixel e, CPixel colour, int32_t endTint, int32_t a) {
    return ScaleAlpha(Tint(e, colour, endTint), uint32_t(a + 1));
}

// A pixel of the two-picture area at switch level a: the tinted pictures mixed where
// both lie, each alone fading, transparent where neither lies.
CPixel SwitchPixel(const PictureReader& start, const PictureReader& end, int32_t x, int32_t y, CPixel colour,
                   int32_t startTint, int32_t endTint, int32_t a) {
    CPixel s = 0;
    CPixel e = 0;
    const bool hasS = start.At(x, y, s);
    const bool hasE = end.At(x, y, e);
    if (hasS && hasE) return Mix(Tint(s, colour, startTint), Tint(e, colour, endTint), a);
    if (hasS) return FadeStart(s, colour, startTint, a);
    if (hasE) return FadeEnd(e, colour, endTint, a);
    return 0;
}

}  // namespace

TransitionNoiseState& GetTransitionNoiseState() { return gNoiseState; }

// Steps the states twice, once per coordinate, each being 16 bits of z xor w. From the starting
// zeros, ox is 0x43FD ^ 0x79B9 = 14916.
zCPoint NextNoiseOffset() {
    StepStates(gNoiseState);
    const uint32_t ox = (gNoiseState.z & 0xFFFFu) ^ (gNoiseState.w & 0xFFFFu);
    StepStates(gNoiseState);
    const uint32_t oy = (gNoiseState.z ^ gNoiseState.w) & 0xFFFFu;
    return zCPoint(int32_t(ox), int32_t(oy));
}

// Computes a level per pixel from the ramp and switches by it, collecting the band of pixels in
// mid-switch as the changed rectangle. The widget's image must exist already. Pixels outside the
// pictures' area are not written.
zResult TransitionWipe(uintptr_t, CTransitionWidget* widget, float t) {
    CImage* image = widget->image;
    const zCRect whole(0, 0, image->width, image->height);
    const CPixel colour = widget->colour;
    const int32_t ca = int32_t(colour >> 24);
    CImNav target(image, nullptr);
    // Without writable pixels the loops still run to find the band, so the invalidated rectangle
    // does not depend on it.
    const bool canWrite = target.valid && target.first;
    BandBox band;
    zCRect area;
    if (widget->startImage && widget->endImage) {
        const PictureReader start(widget->startImage, widget->startOffset);
        const PictureReader end(widget->endImage, widget->endOffset);
        area = UnionOfPlaced(start.Placed(), end.Placed());
        if (!area.Intersect(whole)) return kSuccess;
        const int32_t w = area.right - area.left;
        const int32_t h = area.bottom - area.top;
        const WipeRamp ramp = MakeWipeRamp(widget, w, h, t);
        for (int32_t y = 0; y < h; ++y) {
            CPixel* row = canWrite ? target.Row(area.top + y) : nullptr;
            for (int32_t x = 0; x < w; ++x) {
                const int64_t level = ramp.Level(x, y);
                // Tested before clamping: once clamped, finished pixels would also read 0 or 255
                // and the box would grow to the whole area.
                if (level >= 0 && level <= 255) band.Add(x, y);
                if (!row) continue;
                // Narrowed in 64 bits first, since a level far outside the band could wrap in the
                // cast to 32 bits.
                const int32_t a = Clamp255(int32_t(level < -1 ? -1 : level > 256 ? 256 : level));
                // The start picture takes on the colour as it leaves and the end picture loses it
                // as it arrives, scaled by the colour's alpha. With alpha 255, a = 128 gives 128
                // and 127; a = 0 leaves the start untinted and a = 255 the end.
                const int32_t startTint = ((a + 1) * ca) >> 8;
                const int32_t endTint = ((256 - a) * ca) >> 8;
                row[area.left + x] =
                    SwitchPixel(start, end, area.left + x, area.top + y, colour, startTint, endTint, a);
            }
        }
    } else {
        const LonePicture lone = PlaceLonePicture(widget);
        area = lone.clipped;
        if (area.IsEmpty()) return kSuccess;
        const PictureReader picture(lone.picture, lone.offset);
        const int32_t w = area.right - area.left;
        const int32_t h = area.bottom - area.top;
        // Run backwards for a lone end picture, so that it is gone at 0 and whole at 1.
        const WipeRamp ramp = MakeWipeRamp(widget, w, h, lone.isEnd ? 1.0f - t : t);
        for (int32_t y = 0; y < h; ++y) {
            CPixel* row = canWrite && picture.Usable() ? target.Row(area.top + y) : nullptr;
            for (int32_t x = 0; x < w; ++x) {
                const int64_t level = ramp.Level(x, y);
                if (level >= 0 && level <= 255) band.Add(x, y);
                if (!row) continue;
                const int32_t a = Clamp255(int32_t(level < -1 ? -1 : level > 256 ? 256 : level));
                CPixel p = 0;
                picture.At(area.left + x, area.top + y, p);
                row[area.left + x] = FadeStart(p, colour, ((a + 1) * ca) >> 8, a);
            }
        }
    }
    widget->InvalidateFrame(band.Frame(zCPoint(area.left, area.top)));
    return kSuccess;
}

// Shifts each picture's sampling position along the slope of the noise while the pixels switch in
// noise order, high values first. Two pictures are mixed; a lone one loses alpha instead.
zResult TransitionMelt(uintptr_t, CTransitionWidget* widget, float t) {
    zResult result = PrepareNoiseMap(widget, false);
    if (result != kSuccess) return result;
    CImage* image = widget->image;
    const int32_t w = image->width;
    const int32_t h = image->height;
    CImNav16 noise(widget->noiseMap, nullptr);
    if (!noise.valid || !noise.first) return kOutOfMemory;
    CImNav target(image, nullptr);
    auto n = [&noise](int32_t x, int32_t y) { return int64_t(noise.At(x, y)); };
    if (target.valid && target.first) {
        if (widget->startImage && widget->endImage) {
            const PictureReader start(widget->startImage, widget->startOffset);
            const PictureReader end(widget->endImage, widget->endOffset);
            // The start picture is undistorted at t = 0 and the end picture at t = 1. The factor
            // multiplies a noise difference into a 16.16 position: at t = 0.5 it is 2846, so a
            // difference of 100 shifts the sample by about 4.3 pixels.
            const int64_t ds = Round(t * 45536.0f) >> 3;
            const int64_t de = Round((1.0f - t) * 45536.0f) >> 3;
            // Runs from 0 at t = 0.2 to 256 at t = 1. At t = 0.6 it is 128, and pixels with noise
            // of 32640 or more have switched completely.
            const int64_t b = RoundD((1.0 - (1.0 - double(t)) / 0.8) * 256.0);
            const int64_t f = Round((1.0f - t) * 255.0f * 5.0f);
            if (start.Usable() && end.Usable()) {
                // The slope reads the neighbours on all four sides, so the outermost rows and
                // columns are skipped and keep what the image held.
                for (int32_t y = 1; y <= h - 2; ++y) {
                    CPixel* row = target.Row(y);
                    for (int32_t x = 1; x <= w - 2; ++x) {
                        const int64_t gx = n(x + 1, y) - n(x - 1, y);
                        const int64_t gy = n(x, y + 1) - n(x, y - 1);
                        const CPixel s = SampleBilinear64(start.Nav(), int64_t(x - start.Offset().x) * 65536 + ds * gx,
                                                          int64_t(y - start.Offset().y) * 65536 + ds * gy);
                        const CPixel e = SampleBilinear64(end.Nav(), int64_t(x - end.Offset().x) * 65536 + de * gx,
                                                          int64_t(y - end.Offset().y) * 65536 + de * gy);
                        int32_t weight = 0;
                        // Before 0.2 b is negative, which would push c above 255 and the weight
                        // below 0; the start picture is shown alone instead.
                        if (t >= 0.2f) {
                            int64_t c = 255 - ((n(x, y) * b) >> 14);
                            if (c < 0) c = 0;
                            // Low noise would not finish by itself, as even b = 256 needs noise of
                            // 16320. f falls from 255 at t = 0.8 to 0 at t = 1 and pulls the
                            // remaining pixels over.
                            if (t > 0.8f) c = (c * f) >> 8;
                            weight = int32_t(255 - c);
                        }
                        row[x] = Mix(s, e, weight);
                    }
                }
            }
        } else {
            const bool isEnd = widget->endImage != nullptr;
            const PictureReader picture(isEnd ? widget->endImage : widget->startImage,
                                        isEnd ? widget->endOffset : widget->startOffset);
            // Here 1 means whole and 0 means gone, so an end picture follows t and a start picture
            // runs against it. TransitionBurn uses its tp the other way round.
            const float tp = isEnd ? t : 1.0f - t;
            const int64_t d = Round((1.0f - tp) * 45536.0f) >> 2;
            const int64_t b = RoundD((1.0 - double(tp) / 0.8) * 256.0);
            const int64_t f = Round(tp * 255.0f * 5.0f);
            if (picture.Usable()) {
                for (int32_t y = 1; y <= h - 2; ++y) {
                    CPixel* row = target.Row(y);
                    for (int32_t x = 1; x <= w - 2; ++x) {
                        CPixel p = SampleBilinear64(picture.Nav(),
                                                    int64_t(x - picture.Offset().x) * 65536 + (n(x - 1, y) - n(x + 1, y)) * d,
                                                    int64_t(y - picture.Offset().y) * 65536 + (n(x, y - 1) - n(x, y + 1)) * d);
                        // From 0.8 up the picture is distorted but keeps its alpha. b is negative
                        // there and would take the factor past 256, the most ScaleAlpha accepts.
                        if ((p >> 24) != 0 && tp < 0.8f) {
                            int64_t k = 255 - ((n(x, y) * b) >> 14);
                            if (k < 0) k = 0;
                            p = ScaleAlpha(p, uint32_t(k + 1));
                        }
                        // Fades what the noise has left over: f goes from 255 at 0.2 to 0 at 0,
                        // where a factor of 1 clears the alpha.
                        if ((p >> 24) != 0 && tp < 0.2f) p = ScaleAlpha(p, uint32_t(f + 1));
                        row[x] = p;
                    }
                }
            }
        }
    }
    widget->InvalidateFrame(zCRect(0, 0, w, h));
    return kSuccess;
}

// Moves a threshold up through the noise, so low values switch first. The tints are offset by 4096
// from the switch itself, which puts a coloured rim along the moving edge.
zResult TransitionBurn(uintptr_t, CTransitionWidget* widget, float t) {
    zResult result = PrepareNoiseMap(widget, true);
    if (result != kSuccess) return result;
    CImage* image = widget->image;
    const zCRect whole(0, 0, image->width, image->height);
    CImNav16 noise(widget->noiseMap, nullptr);
    if (!noise.valid || !noise.first) return kOutOfMemory;
    CImNav target(image, nullptr);
    const bool canWrite = target.valid && target.first;
    const CPixel colour = widget->colour;
    const int32_t ca = int32_t(colour >> 24);
    // A ramp 8160 noise units long: values up to 31 give 0, 4096 gives 128, and 8160 or more gives
    // 255.
    auto level = [](int32_t v) { return Clamp255(v >> 5); };
    if (widget->startImage && widget->endImage) {
        const PictureReader start(widget->startImage, widget->startOffset);
        const PictureReader end(widget->endImage, widget->endOffset);
        zCRect area = UnionOfPlaced(start.Placed(), end.Placed());
        if (!area.Intersect(whole)) return kSuccess;
        // 69631 is 65535 + 4096, so at t = 1 even the highest noise has passed the end picture's
        // later tint and shows it uncoloured.
        const int32_t bigT = Round(t * 69631.0f);
        for (int32_t y = 0; canWrite && y < area.bottom - area.top; ++y) {
            CPixel* row = target.Row(area.top + y);
            const uint16_t* noiseRow = noise.Row(y);
            for (int32_t x = 0; x < area.right - area.left; ++x) {
                const int32_t n = noiseRow[x];
                const int32_t a = 255 - level(n - bigT);
                // With n - bigT = 4096 the mix is halfway (a = 127) and both tints equal the
                // colour's full alpha. At 12256 and above the start picture is untinted, at -4096
                // and below the end picture is.
                const int32_t ms = ((256 - level(n - 4096 - bigT)) * ca) >> 8;
                const int32_t me = ((level(n + 4096 - bigT) + 1) * ca) >> 8;
                row[area.left + x] = SwitchPixel(start, end, area.left + x, area.top + y, colour, ms, me, a);
            }
        }
        widget->InvalidateFrame(area);
        return kSuccess;
    }
    const LonePicture lone = PlaceLonePicture(widget);
    if (lone.clipped.IsEmpty()) return kSuccess;
    const PictureReader picture(lone.picture, lone.offset);
    const float tp = lone.isEnd ? 1.0f - t : t;
    // No extra 4096 here, as no second picture has a tint to shed: at tp = 1 the difference is at
    // most 0 and the alpha factor is 1, which clears the pixel.
    const int32_t bigT = Round(tp * 65535.0f);
    for (int32_t y = lone.clipped.top; canWrite && picture.Usable() && y < lone.clipped.bottom; ++y) {
        CPixel* row = target.Row(y);
        // The noise is read relative to the picture's own corner, not the image's. Clipping keeps
        // sx and sy from going negative, but a picture 130 wide at offset -30 in an image 100 wide
        // reaches sx = 129.
        const int32_t sy = y - lone.offset.y;
        for (int32_t x = lone.clipped.left; x < lone.clipped.right; ++x) {
            const int32_t sx = x - lone.offset.x;
            // A picture reaching past the widget reads noise 0 where the map ends.
            const int32_t n = sx < noise.width && sy < noise.height ? noise.At(sx, sy) : 0;
            const int32_t r = level(n - bigT);
            const int32_t m = ((256 - level(n - 4096 - bigT)) * ca) >> 8;
            CPixel p = 0;
            picture.At(x, y, p);
            row[x] = ScaleAlpha(Tint(p, colour, m), uint32_t(r + 1));
        }
    }
    widget->InvalidateFrame(lone.clipped);
    return kSuccess;
}
