/*
 * Builds the blend functions at compile time and hands out pointers to them. A rule computes one
 * channel or one whole colour; Frame wraps it with the alpha cases and the over-base, while
 * Dissolve stands alone because it keeps or drops pixels instead of mixing them. The mode tables
 * hold one instance per mode and over-base, and SelectLayerBlend picks from them or takes the bare
 * over-base. Nothing here changes after start-up, so the caller's selection is the only state.
 */
#include "app/paint/layer/LayerBlend.h"

#include <algorithm>

#include "framework/imaging/pixel/ColourSpaces.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

// Per-channel rules, s and d in 0..255; the result lies in 0..255. Signed shifts round
// toward minus infinity, as the rules are written.
struct DarkenRule {
    static int32_t Channel(int32_t s, int32_t d) { return std::min(s, d); }
};
struct LightenRule {
    static int32_t Channel(int32_t s, int32_t d) { return std::max(s, d); }
};
// The shift divides by 256, so 255 on 255 gives 65025 >> 8 = 254.
struct MultiplyRule {
    static int32_t Channel(int32_t s, int32_t d) { return (s * d) >> 8; }
};
struct ScreenRule {
    static int32_t Channel(int32_t s, int32_t d) { return 255 - (((255 - s) * (255 - d)) >> 8); }
};
struct OverlayRule {
    // The destination picks the branch. A source of 127 leaves a dark d as it is (d * 128 >> 7),
    // and 128 does the same for a light one, so the two halves meet without a step.
    static int32_t Channel(int32_t s, int32_t d) {
        if (d > 127) return 255 - ((((256 - s) * (255 - d)) >> 7) & 255);
        return (d * (s + 1)) >> 7;
    }
};
// Overlay with the roles swapped: here the source picks the branch.
struct HardLightRule {
    static int32_t Channel(int32_t s, int32_t d) {
        if (s > 127) return 255 - ((((256 - s) * (255 - d)) >> 7) & 255);
        return ((s + 1) * d) >> 7;
    }
};
struct SoftLightRule {
    static int32_t Channel(int32_t s, int32_t d) {
        // a is 0 at d = 0 and d = 255, so black and white stay put. For d = 128 it is 128 - 64 =
        // 64: s = 0 gives 64, s = 128 leaves 128, and s = 255 gives 192.
        const int32_t a = d - ((d * (d + 1)) >> 8);
        return (d - ((a * (128 - s)) >> 7)) & 255;
    }
};
struct DifferenceRule {
    static int32_t Channel(int32_t s, int32_t d) { return s > d ? s - d : d - s; }
};
struct ExclusionRule {
    // A source of 128 gives 128 for every d; 255 on 255 gives 510 - 508 = 2.
    static int32_t Channel(int32_t s, int32_t d) { return (s + d - ((s * d) >> 7)) & 255; }
};
struct ColourDodgeRule {
    static int32_t Channel(int32_t s, int32_t d) {
        // Keeps the divisor below from being 0. The cap is needed even at s = 0, where d = 255
        // gives 65280 / 255 = 256.
        if (s == 255) return 255;
        return std::min(255, (d * 256) / (255 - s));
    }
};
struct ColourBurnRule {
    static int32_t Channel(int32_t s, int32_t d) {
        // Keeps the divisor below from being 0. For s = 128 and d = 200 the result is 255 - 55 *
        // 256 / 128 = 145; at s = 255 and d = 0 the quotient is 256, hence the floor at 0.
        if (s == 0) return 0;
        return std::max(0, 255 - ((255 - d) * 256) / s);
    }
};
struct LinearBurnRule {
    static int32_t Channel(int32_t s, int32_t d) { return std::clamp(s + d - 255, 0, 255); }
};
struct LinearDodgeRule {
    static int32_t Channel(int32_t s, int32_t d) { return std::min(255, s + d); }
};
// Burns below 128 and dodges from there up, each at double strength: s = 64 on d = 200 gives 255 -
// 55 * 128 / 64 = 145, what ColourBurnRule gives for s = 128. Both ends, 0 and 255, return early
// because they would divide by 0.
struct VividLightRule {
    static int32_t Channel(int32_t s, int32_t d) {
        if (s < 128) {
            if (s == 0) return 0;
            return std::clamp(255 - ((255 - d) * 128) / s, 0, 255);
        }
        if (s == 255) return 255;
        return std::min(255, (d * 128) / (255 - s));
    }
};
struct LinearLightRule {
    static int32_t Channel(int32_t s, int32_t d) { return std::clamp(d + 2 * s - 255, 0, 255); }
};
// A dark source caps d and a light one lifts it: s = 100 allows at most 200, s = 200 gives at
// least 145.
struct PinLightRule {
    static int32_t Channel(int32_t s, int32_t d) {
        if (2 * s <= 254) return std::min(d, 2 * s);
        return std::max(d, 2 * s - 255);
    }
};
// 255 once s + d reaches 255: s = 100 turns d = 155 into 255 and d = 154 into 0.
struct HardMixRule {
    static int32_t Channel(int32_t s, int32_t d) { return s >= 255 - d ? 255 : 0; }
};

// Channel rules as a whole-pixel rule: B's colour from the channels, S's alpha.
template <class Rule>
struct ChannelRule {
    // Answers false when the result is D unchanged (never, for channel rules).
    static bool Pixel(CPixel& b, CPixel d, CPixel s) {
        const auto channel = [&](int shift) -> uint32_t {
            const int32_t sc = static_cast<int32_t>((s >> shift) & 0xFF);
            const int32_t dc = static_cast<int32_t>((d >> shift) & 0xFF);
            // A rule's result outside 0..255 would spill into the neighbouring channel here, so a
            // new rule must clamp or mask its own.
            return static_cast<uint32_t>(Rule::Channel(sc, dc)) << shift;
        };
        b = (s & 0xFF000000u) | channel(16) | channel(8) | channel(0);
        return true;
    }
};

// HSL and YUV rules work on the whole colour.
struct HueRule {
    static bool Pixel(CPixel& b, CPixel d, CPixel s) {
        float hs, ls, ss;
        PixelToHSL(s, hs, ls, ss);
        // A grey source has no hue to give, so the destination stays as it is.
        if (ss == 0.0f) return false;
        float hd, ld, sd;
        PixelToHSL(d, hd, ld, sd);
        b = s;
        HSLToPixel(b, hs, ld, sd);
        return true;
    }
};
struct SaturationRule {
    static bool Pixel(CPixel& b, CPixel d, CPixel s) {
        float hd, ld, sd;
        PixelToHSL(d, hd, ld, sd);
        // Here the destination is tested: a grey one has no hue that a higher saturation could
        // bring out. A grey source goes through and turns the destination grey.
        if (sd == 0.0f) return false;
        float hs, ls, ss;
        PixelToHSL(s, hs, ls, ss);
        b = s;
        HSLToPixel(b, hd, ld, ss);
        return true;
    }
};
// Takes brightness from the destination and both colour differences from the source. No case is
// refused, so a grey source takes the colour out of what lies below.
struct ColourRule {
    static bool Pixel(CPixel& b, CPixel d, CPixel s) {
        float ys, us, vs, yd, ud, vd;
        PixelToYUV(s, ys, us, vs);
        PixelToYUV(d, yd, ud, vd);
        b = s;
        YUVToPixel(b, yd, us, vs);
        return true;
    }
};
// ColourRule with the two pixels' parts exchanged.
struct LuminosityRule {
    static bool Pixel(CPixel& b, CPixel d, CPixel s) {
        float ys, us, vs, yd, ud, vd;
        PixelToYUV(s, ys, us, vs);
        PixelToYUV(d, yd, ud, vd);
        b = s;
        YUVToPixel(b, ys, ud, vd);
        return true;
    }
};

// d and s are copies, so r may be the destination's own pixel. The alpha tests come first and
// spare the rule's work where one of the pixels is invisible.
template <class Rule, int32_t Over>
void Frame(CPixel& r, CPixel d, CPixel s, const CGammaTables& t, uint32_t /*seed*/) {
    if ((s >> 24) == 0) {
        r = d;
        return;
    }
    const uint32_t ad = d >> 24;
    if (ad == 0) {
        r = s;
        return;
    }
    CPixel b;
    // The rule has nothing to apply, so the source's alpha adds nothing either.
    if (!Rule::Pixel(b, d, s)) {
        r = d;
        return;
    }
    // Over a partly transparent layer the blend fades toward the plain source colour.
    if (ad < 255) LerpPixelRGBTowards(b, s, 256 - ad);
    OverBaseBlend<Over>(r, d, b, t, 0);
}

template <int32_t Over>
void Dissolve(CPixel& r, CPixel d, CPixel s, const CGammaTables& /*t*/, uint32_t seed) {
    const uint32_t a = s >> 24;
    // This case cannot be left to the noise test: a noise byte of 0 plus 255 is not above 255, and
    // an opaque pixel would be dropped.
    if (a == 255) {
        r = s;
        return;
    }
    // With the copy over-base the result holds the source alone, so a dropped pixel is transparent
    // instead of showing the destination.
    const CPixel dropped = Over == kOverBaseCopy ? CPixel{0} : d;
    if (a == 0) {
        r = dropped;
        return;
    }
    // An alpha of 128 is kept for noise 128..255, half of the byte's values. A kept pixel becomes
    // fully opaque; the alpha decides only how many are kept.
    r = DissolveNoise(seed) + a > 255 ? (s | 0xFF000000u) : dropped;
}

// One row of instances per over-base, in mode order; entry 0 unused.
template <int32_t Over>
constexpr LayerBlendFn kModeTable[26] = {
    nullptr,
    Frame<ChannelRule<DarkenRule>, Over>,
    Frame<ChannelRule<LightenRule>, Over>,
    Frame<HueRule, Over>,
    Frame<SaturationRule, Over>,
    Frame<ColourRule, Over>,
    Frame<LuminosityRule, Over>,
    Frame<ChannelRule<MultiplyRule>, Over>,
    Frame<ChannelRule<ScreenRule>, Over>,
    Dissolve<Over>,
    Frame<ChannelRule<OverlayRule>, Over>,
    Frame<ChannelRule<HardLightRule>, Over>,
    Frame<ChannelRule<SoftLightRule>, Over>,
    Frame<ChannelRule<DifferenceRule>, Over>,
    Frame<ChannelRule<ExclusionRule>, Over>,
    Frame<ChannelRule<ColourDodgeRule>, Over>,
    Frame<ChannelRule<ColourBurnRule>, Over>,
    Frame<ChannelRule<LinearBurnRule>, Over>,
    Frame<ChannelRule<LinearDodgeRule>, Over>,
    Frame<ChannelRule<VividLightRule>, Over>,
    Frame<ChannelRule<LinearLightRule>, Over>,
    Frame<ChannelRule<PinLightRule>, Over>,
    Frame<ChannelRule<HardMixRule>, Over>,
    Frame<ChannelRule<ScreenRule>, Over>,
    Frame<ChannelRule<LinearBurnRule>, Over>,
    Frame<ChannelRule<MultiplyRule>, Over>,
};

// Indexed by over-base number, so the order must follow kOverBaseCopy, kOverBaseOpaque,
// kOverBaseFull.
constexpr LayerBlendFn kOverBaseBlends[3] = {OverBaseBlend<kOverBaseCopy>, OverBaseBlend<kOverBaseOpaque>,
                                             OverBaseBlend<kOverBaseFull>};

// The over-base is a template argument, so a run-time number has to be switched to its table. mode
// is used as an index unchecked and must be 1..25.
LayerBlendFn ModeFunction(int32_t mode, int32_t over) {
    switch (over) {
        case kOverBaseCopy: return kModeTable<kOverBaseCopy>[mode];
        case kOverBaseOpaque: return kModeTable<kOverBaseOpaque>[mode];
        default: return kModeTable<kOverBaseFull>[mode];
    }
}

}  // namespace

LayerBlendSelection SelectLayerBlend(int32_t mode, int32_t overBase, const LayerBlendSelection& current) {
    LayerBlendSelection selection = current;
    const bool knownOverBase = overBase >= kOverBaseCopy && overBase <= kOverBaseFull;
    // Stored before the mode is looked up, because the lookup reads it from the selection. With
    // mode 8 and overBase 9, a current selection on the copy over-base yields screen on copy.
    if (knownOverBase) selection.overBaseNumber = overBase;
    if (mode >= kLayerBlendDarken && mode <= kLayerBlendMultiply2) {
        selection.blend = ModeFunction(mode, selection.overBaseNumber);
        selection.plain = false;
        // Modes 23 to 25 keep their own numbers here, though their rules are those of 8, 17 and 7.
        selection.mode = mode;
    } else if (knownOverBase) {
        selection.blend = kOverBaseBlends[overBase];
        selection.plain = true;
        selection.mode = kLayerBlendNormal;
    }
    return selection;
}

HeightCombineFn SelectHeightCombine(int32_t mode) {
    switch (mode) {
        case 1: return HeightCombineMix;
        case 2: return HeightCombineSum;
        default: return HeightCombineMax;
    }
}

// Table and index are both constants, so these pointers are set before any dynamic initialiser
// runs.
const LayerBlendFn BlendDarken = kModeTable<kOverBaseFull>[kLayerBlendDarken];
const LayerBlendFn BlendLighten = kModeTable<kOverBaseFull>[kLayerBlendLighten];
const LayerBlendFn BlendHue = kModeTable<kOverBaseFull>[kLayerBlendHue];
const LayerBlendFn BlendSaturation = kModeTable<kOverBaseFull>[kLayerBlendSaturation];
const LayerBlendFn BlendColour = kModeTable<kOverBaseFull>[kLayerBlendColour];
const LayerBlendFn BlendLuminosity = kModeTable<kOverBaseFull>[kLayerBlendLuminosity];
const LayerBlendFn BlendMultiply = kModeTable<kOverBaseFull>[kLayerBlendMultiply];
const LayerBlendFn BlendScreen = kModeTable<kOverBaseFull>[kLayerBlendScreen];
const LayerBlendFn BlendDissolve = kModeTable<kOverBaseFull>[kLayerBlendDissolve];
const LayerBlendFn BlendOverlay = kModeTable<kOverBaseFull>[kLayerBlendOverlay];
const LayerBlendFn BlendHardLight = kModeTable<kOverBaseFull>[kLayerBlendHardLight];
const LayerBlendFn BlendSoftLight = kModeTable<kOverBaseFull>[kLayerBlendSoftLight];
const LayerBlendFn BlendDifference = kModeTable<kOverBaseFull>[kLayerBlendDifference];
const LayerBlendFn BlendExclusion = kModeTable<kOverBaseFull>[kLayerBlendExclusion];
const LayerBlendFn BlendColourDodge = kModeTable<kOverBaseFull>[kLayerBlendColourDodge];
const LayerBlendFn BlendColourBurn = kModeTable<kOverBaseFull>[kLayerBlendColourBurn];
const LayerBlendFn BlendLinearBurn = kModeTable<kOverBaseFull>[kLayerBlendLinearBurn];
const LayerBlendFn BlendLinearDodge = kModeTable<kOverBaseFull>[kLayerBlendLinearDodge];
const LayerBlendFn BlendVividLight = kModeTable<kOverBaseFull>[kLayerBlendVividLight];
const LayerBlendFn BlendLinearLight = kModeTable<kOverBaseFull>[kLayerBlendLinearLight];
const LayerBlendFn BlendPinLight = kModeTable<kOverBaseFull>[kLayerBlendPinLight];
const LayerBlendFn BlendHardMix = kModeTable<kOverBaseFull>[kLayerBlendHardMix];
