#include "app/paint/layer/LayerBlend.h"

#include <algorithm>

#include "framework/imaging/pixel/ColourSpaces.h"
#include "framework/imaging/pixel/PixelHelpers.h"

LayerBlendState gLayerBlend = {kOverBaseFull, GammaBlendPixelOverTo, GammaBlendPixelOverTo,
                               HeightCombineMax, 0};

namespace {

// Per-channel rules, s and d in 0..255; the result lies in 0..255. Signed shifts round
// toward minus infinity, as the rules are written.
struct DarkenRule {
    static int32_t Channel(int32_t s, int32_t d) { return std::min(s, d); }
};
struct LightenRule {
    static int32_t Channel(int32_t s, int32_t d) { return std::max(s, d); }
};
struct MultiplyRule {
    static int32_t Channel(int32_t s, int32_t d) { return (s * d) >> 8; }
};
struct ScreenRule {
    static int32_t Channel(int32_t s, int32_t d) { return 255 - (((255 - s) * (255 - d)) >> 8); }
};
struct OverlayRule {
    static int32_t Channel(int32_t s, int32_t d) {
        if (d > 127) return 255 - ((((256 - s) * (255 - d)) >> 7) & 255);
        return (d * (s + 1)) >> 7;
    }
};
struct HardLightRule {
    static int32_t Channel(int32_t s, int32_t d) {
        if (s > 127) return 255 - ((((256 - s) * (255 - d)) >> 7) & 255);
        return ((s + 1) * d) >> 7;
    }
};
struct SoftLightRule {
    static int32_t Channel(int32_t s, int32_t d) {
        const int32_t a = d - ((d * (d + 1)) >> 8);
        return (d - ((a * (128 - s)) >> 7)) & 255;
    }
};
struct DifferenceRule {
    static int32_t Channel(int32_t s, int32_t d) { return s > d ? s - d : d - s; }
};
struct ExclusionRule {
    static int32_t Channel(int32_t s, int32_t d) { return (s + d - ((s * d) >> 7)) & 255; }
};
struct ColourDodgeRule {
    static int32_t Channel(int32_t s, int32_t d) {
        if (s == 255) return 255;
        return std::min(255, (d * 256) / (255 - s));
    }
};
struct ColourBurnRule {
    static int32_t Channel(int32_t s, int32_t d) {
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
struct PinLightRule {
    static int32_t Channel(int32_t s, int32_t d) {
        if (2 * s <= 254) return std::min(d, 2 * s);
        return std::max(d, 2 * s - 255);
    }
};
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
        if (sd == 0.0f) return false;
        float hs, ls, ss;
        PixelToHSL(s, hs, ls, ss);
        b = s;
        HSLToPixel(b, hd, ld, ss);
        return true;
    }
};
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

template <int32_t Over>
inline void ApplyOverBase(CPixel& r, CPixel d, CPixel b, const CGammaTables& t) {
    if constexpr (Over == kOverBaseCopy) {
        r = b;
    } else if constexpr (Over == kOverBaseOpaque) {
        GammaBlendIntoOpaqueTo(r, d, b, t);
    } else {
        GammaBlendPixelOverTo(r, d, b, t);
    }
}

template <class Rule, int32_t Over>
void Frame(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) {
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
    if (!Rule::Pixel(b, d, s)) {
        r = d;
        return;
    }
    // Over a partly transparent layer the blend fades toward the plain source colour.
    if (ad < 255) LerpPixelRGBTowards(b, s, 256 - ad);
    ApplyOverBase<Over>(r, d, b, t);
}

template <int32_t Over>
void Dissolve(CPixel& r, CPixel d, CPixel s, const CGammaTables& /*t*/) {
    const uint32_t a = s >> 24;
    if (a == 255) {
        r = s;
        return;
    }
    const CPixel dropped = Over == kOverBaseCopy ? CPixel{0} : d;
    if (a == 0) {
        r = dropped;
        return;
    }
    r = DissolveNoise(gLayerBlend.dissolveSeed) + a > 255 ? (s | 0xFF000000u) : dropped;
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

constexpr CompositeStepFn kOverBases[3] = {ReplacePixelTo, GammaBlendIntoOpaqueTo,
                                           GammaBlendPixelOverTo};

LayerBlendFn ModeFunction(int32_t mode, int32_t over) {
    switch (over) {
        case kOverBaseCopy: return kModeTable<kOverBaseCopy>[mode];
        case kOverBaseOpaque: return kModeTable<kOverBaseOpaque>[mode];
        default: return kModeTable<kOverBaseFull>[mode];
    }
}

// The named function of a mode with the over-base current at the call.
void CallMode(int32_t mode, CPixel& r, CPixel d, CPixel s, const CGammaTables& t) {
    ModeFunction(mode, gLayerBlend.overBaseNumber)(r, d, s, t);
}

}  // namespace

void SelectLayerBlend(int32_t mode, int32_t overBase) {
    const bool knownOverBase = overBase >= kOverBaseCopy && overBase <= kOverBaseFull;
    if (knownOverBase) {
        gLayerBlend.overBaseNumber = overBase;
        gLayerBlend.overBase = kOverBases[overBase];
    }
    if (mode >= kLayerBlendDarken && mode <= kLayerBlendMultiply2) {
        gLayerBlend.blend = ModeFunction(mode, gLayerBlend.overBaseNumber);
    } else if (knownOverBase) {
        gLayerBlend.blend = kOverBases[overBase];
    }
}

void SelectHeightCombine(int32_t mode) {
    switch (mode) {
        case 1: gLayerBlend.heightCombine = HeightCombineMix; break;
        case 2: gLayerBlend.heightCombine = HeightCombineSum; break;
        default: gLayerBlend.heightCombine = HeightCombineMax; break;
    }
}

void BlendDarken(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(1, r, d, s, t); }
void BlendLighten(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(2, r, d, s, t); }
void BlendHue(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(3, r, d, s, t); }
void BlendSaturation(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(4, r, d, s, t); }
void BlendColour(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(5, r, d, s, t); }
void BlendLuminosity(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(6, r, d, s, t); }
void BlendMultiply(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(7, r, d, s, t); }
void BlendScreen(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(8, r, d, s, t); }
void BlendDissolve(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(9, r, d, s, t); }
void BlendOverlay(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(10, r, d, s, t); }
void BlendHardLight(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(11, r, d, s, t); }
void BlendSoftLight(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(12, r, d, s, t); }
void BlendDifference(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(13, r, d, s, t); }
void BlendExclusion(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(14, r, d, s, t); }
void BlendColourDodge(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(15, r, d, s, t); }
void BlendColourBurn(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(16, r, d, s, t); }
void BlendLinearBurn(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(17, r, d, s, t); }
void BlendLinearDodge(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(18, r, d, s, t); }
void BlendVividLight(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(19, r, d, s, t); }
void BlendLinearLight(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(20, r, d, s, t); }
void BlendPinLight(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(21, r, d, s, t); }
void BlendHardMix(CPixel& r, CPixel d, CPixel s, const CGammaTables& t) { CallMode(22, r, d, s, t); }
