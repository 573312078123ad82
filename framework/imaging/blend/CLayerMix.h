#pragma once
// The 28 blend modes. Each combines a source pixel a (the top, first argument) with a
// destination pixel b (the bottom, second argument) and returns the pixel that replaces
// the destination, in three pixel forms: CPixel (8-bit channels), CPixel64 (16-bit) and
// mono (a 16-bit alpha in bits 16-31 over a 16-bit level in bits 0-15). The 16-bit and
// mono forms run the 8-bit formulas with each constant replaced by its 16-bit
// counterpart (255 → 65535, 256 → 65536, 127 → 32767, 128 → 32768), except where a mode
// says otherwise below.
//
// All functions are inline so that an image loop can resolve the mode once, through
// WithLayerMixMode, and then take the pixel function in; GetBlendFunction gives the same
// functions as plain pointers. Dissolve is the one function with state: it advances
// gDissolveRandom on every call.
//
// Shifts of signed values below are floor divisions by the power of two.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/CPixel.h"
#include "framework/imaging/pixel/PixelHelpers.h"

// The Dissolve random state: 0 at start-up and never reseeded, shared by all three
// Dissolve forms, each call drawing once.
extern RandomState gDissolveRandom;

class CLayerMix {
public:
    // Mode 0: straight-alpha source-over (the computation of BlendPixelOver).
    static CPixel Over(CPixel a, CPixel b) {
        BlendPixelOver(b, a);
        return b;
    }
    static CPixel64 Over64(const CPixel64& a, const CPixel64& b) {
        const int64_t aA = a.alpha;
        const int64_t bA = b.alpha;
        if (aA == 0) return b;
        if (aA == 65535 || bA == 0) return a;
        if (bA == 65535) {
            const auto lerp = [aA](int64_t ac, int64_t bc) {
                return Word16(bc + ((aA * (ac - bc + 1)) >> 16));
            };
            return CPixel64(65535, lerp(a.red, b.red), lerp(a.green, b.green),
                            lerp(a.blue, b.blue));
        }
        const int64_t oa = bA + (((aA + 1) * (65535 - bA)) >> 16);
        const int64_t w = (bA * (65535 - aA)) >> 16;
        // The weighted sum over oa, rounded to nearest.
        const auto over = [&](int64_t ac, int64_t bc) {
            return Word16(std::min<int64_t>((ac * aA + bc * w + oa / 2) / oa, 65535));
        };
        return CPixel64(Word16(oa), over(a.red, b.red), over(a.green, b.green),
                        over(a.blue, b.blue));
    }
    static uint32_t OverMono(uint32_t a, uint32_t b) {
        const int64_t aA = a >> 16, aL = a & 0xFFFF;
        const int64_t bA = b >> 16, bL = b & 0xFFFF;
        if (aA == 0) return b;
        if (aA == 65535 || bA == 0) return a;
        const int64_t k = aA + 1;
        if (bA == 65535) return Mono(65535, bL + ((k * (aL - bL)) >> 16));
        const int64_t oa = bA + (((65535 - bA) * k) >> 16);
        // The weights can sum to a little more than oa, hence the limit.
        const int64_t sum = aL * k + ((bA * (65536 - k)) >> 16) * bL;
        return Mono(oa, std::min<int64_t>((sum + oa / 2) / oa, 65535));
    }

    // Mode 1: the destination laid over the source.
    static CPixel Under(CPixel a, CPixel b) { return Over(b, a); }
    static CPixel64 Under64(const CPixel64& a, const CPixel64& b) { return Over64(b, a); }
    static uint32_t UnderMono(uint32_t a, uint32_t b) { return OverMono(b, a); }

    // Mode 2: over, with the source's alpha first scaled by the destination's alpha.
    static CPixel Into(CPixel a, CPixel b) {
        const uint32_t alpha = ((a >> 8) * ((b >> 24) + 1)) >> 24;
        return Over((alpha << 24) | (a & 0x00FFFFFF), b);
    }
    static CPixel64 Into64(const CPixel64& a, const CPixel64& b) {
        const uint64_t high = (uint64_t{a.alpha} << 32) | (uint64_t{a.red} << 16) | a.green;
        CPixel64 scaled = a;
        scaled.alpha = static_cast<uint16_t>((high * (uint64_t{b.alpha} + 1)) >> 48);
        return Over64(scaled, b);
    }
    static uint32_t IntoMono(uint32_t a, uint32_t b) {
        const uint32_t p = (a >> 16) * ((b >> 16) + 1);
        if (p < 65536) return b;
        return OverMono((p & 0xFFFF0000) | (a & 0xFFFF), b);
    }

    // Mode 3: the source, whole.
    static CPixel Replace(CPixel a, CPixel /*b*/) { return a; }
    static CPixel64 Replace64(const CPixel64& a, const CPixel64& /*b*/) { return a; }
    static uint32_t ReplaceMono(uint32_t a, uint32_t /*b*/) { return a; }

    // Mode 4: at random either the destination or the source's colour on the
    // destination's alpha, the source winning with probability set by its alpha.
    static CPixel Dissolve(CPixel a, CPixel b) {
        const uint32_t r = DrawRandom(gDissolveRandom) & 0xFF;
        if (r > (a >> 24)) return b;
        return (b & 0xFF000000) | (a & 0x00FFFFFF);
    }
    static CPixel64 Dissolve64(const CPixel64& a, const CPixel64& b) {
        const uint32_t r = DrawRandom(gDissolveRandom) & 0xFFFF;
        if (r > a.alpha) return b;
        return CPixel64(b.alpha, a.red, a.green, a.blue);
    }
    static uint32_t DissolveMono(uint32_t a, uint32_t b) {
        const uint32_t r = DrawRandom(gDissolveRandom) & 0xFFFF;
        if (r > (a >> 16)) return b;
        return (b & 0xFFFF0000) | (a & 0xFFFF);
    }

    // Modes 5-23 work on each channel alone; see the channel operations below.
    static CPixel Multiply(CPixel a, CPixel b) { return Channels<MultiplyOp>(a, b); }
    static CPixel64 Multiply64(const CPixel64& a, const CPixel64& b) {
        return Channels64<MultiplyOp>(a, b);
    }
    static uint32_t MultiplyMono(uint32_t a, uint32_t b) { return ChannelMono<MultiplyOp>(a, b); }

    static CPixel MultiplyNorm(CPixel a, CPixel b) { return Channels<MultiplyNormOp>(a, b); }
    static CPixel64 MultiplyNorm64(const CPixel64& a, const CPixel64& b) {
        return Channels64<MultiplyNormOp>(a, b);
    }
    static uint32_t MultiplyNormMono(uint32_t a, uint32_t b) {
        return ChannelMono<MultiplyNormOp>(a, b);
    }

    static CPixel Screen(CPixel a, CPixel b) { return Channels<ScreenOp>(a, b); }
    static CPixel64 Screen64(const CPixel64& a, const CPixel64& b) {
        return Channels64<ScreenOp>(a, b);
    }
    static uint32_t ScreenMono(uint32_t a, uint32_t b) { return ChannelMono<ScreenOp>(a, b); }

    static CPixel ScreenNorm(CPixel a, CPixel b) { return Channels<ScreenNormOp>(a, b); }
    static CPixel64 ScreenNorm64(const CPixel64& a, const CPixel64& b) {
        return Channels64<ScreenNormOp>(a, b);
    }
    static uint32_t ScreenNormMono(uint32_t a, uint32_t b) {
        return ChannelMono<ScreenNormOp>(a, b);
    }

    static CPixel Lighten(CPixel a, CPixel b) { return Channels<LightenOp>(a, b); }
    static CPixel64 Lighten64(const CPixel64& a, const CPixel64& b) {
        return Channels64<LightenOp>(a, b);
    }
    static uint32_t LightenMono(uint32_t a, uint32_t b) { return ChannelMono<LightenOp>(a, b); }

    static CPixel Darken(CPixel a, CPixel b) { return Channels<DarkenOp>(a, b); }
    static CPixel64 Darken64(const CPixel64& a, const CPixel64& b) {
        return Channels64<DarkenOp>(a, b);
    }
    static uint32_t DarkenMono(uint32_t a, uint32_t b) { return ChannelMono<DarkenOp>(a, b); }

    // Dodge and Burn: the 8-bit forms divide and give an opaque result; the 16-bit and
    // mono forms multiply instead and keep the destination's alpha.
    static CPixel Dodge(CPixel a, CPixel b) { return Channels<DodgeOp, kOpaqueResult>(a, b); }
    static CPixel64 Dodge64(const CPixel64& a, const CPixel64& b) {
        return Channels64<DodgeOp>(a, b);
    }
    static uint32_t DodgeMono(uint32_t a, uint32_t b) {
        const int64_t aA = a >> 16, aL = a & 0xFFFF, bL = b & 0xFFFF;
        return (b & 0xFFFF0000) | Word16(bL + ((aA * (((65536 - bL) * (aL + 1)) >> 16)) >> 16));
    }

    static CPixel Burn(CPixel a, CPixel b) { return Channels<BurnOp, kOpaqueResult>(a, b); }
    static CPixel64 Burn64(const CPixel64& a, const CPixel64& b) {
        return Channels64<BurnOp>(a, b);
    }
    static uint32_t BurnMono(uint32_t a, uint32_t b) {
        const int64_t aA = a >> 16, aL = a & 0xFFFF, bL = b & 0xFFFF;
        return (b & 0xFFFF0000) | Word16(bL - ((aA * (((65536 - aL) * bL) >> 16)) >> 16));
    }

    static CPixel SoftLight(CPixel a, CPixel b) { return Channels<SoftLightOp>(a, b); }
    static CPixel64 SoftLight64(const CPixel64& a, const CPixel64& b) {
        return Channels64<SoftLightOp>(a, b);
    }
    static uint32_t SoftLightMono(uint32_t a, uint32_t b) {
        const int64_t aA = a >> 16, aL = a & 0xFFFF, bL = b & 0xFFFF;
        const int64_t k = (((aA + 1) * (16384 - (aL >> 1))) >> 16) + 1;
        const int64_t g = bL - (((bL + 1) * bL) >> 16);
        return (b & 0xFFFF0000) | Word16(bL - ((k * g) >> 14));
    }

    static CPixel HardLight(CPixel a, CPixel b) { return Channels<HardLightOp>(a, b); }
    static CPixel64 HardLight64(const CPixel64& a, const CPixel64& b) {
        return Channels64<HardLightOp>(a, b);
    }
    static uint32_t HardLightMono(uint32_t a, uint32_t b) { return ChannelMono<HardLightOp>(a, b); }

    static CPixel Procedural(CPixel a, CPixel b) { return Channels<ProceduralOp>(a, b); }
    static CPixel64 Procedural64(const CPixel64& a, const CPixel64& b) {
        return Channels64<ProceduralOp>(a, b);
    }
    static uint32_t ProceduralMono(uint32_t a, uint32_t b) {
        return ChannelMono<ProceduralOp>(a, b);
    }

    static CPixel ProceduralInv(CPixel a, CPixel b) { return Channels<ProceduralInvOp>(a, b); }
    static CPixel64 ProceduralInv64(const CPixel64& a, const CPixel64& b) {
        return Channels64<ProceduralInvOp>(a, b);
    }
    static uint32_t ProceduralInvMono(uint32_t a, uint32_t b) {
        return ChannelMono<ProceduralInvOp>(a, b);
    }

    static CPixel Extrapolate(CPixel a, CPixel b) { return Channels<ExtrapolateOp>(a, b); }
    static CPixel64 Extrapolate64(const CPixel64& a, const CPixel64& b) {
        return Channels64<ExtrapolateOp>(a, b);
    }
    static uint32_t ExtrapolateMono(uint32_t a, uint32_t b) {
        return ChannelMono<ExtrapolateOp>(a, b);
    }

    static CPixel ExtrapolateInv(CPixel a, CPixel b) { return Channels<ExtrapolateInvOp>(a, b); }
    static CPixel64 ExtrapolateInv64(const CPixel64& a, const CPixel64& b) {
        return Channels64<ExtrapolateInvOp>(a, b);
    }
    // The mono form weighs by half the alpha, like Extrapolate.
    static uint32_t ExtrapolateInvMono(uint32_t a, uint32_t b) {
        const int64_t aA = a >> 16, aL = a & 0xFFFF, bL = b & 0xFFFF;
        return (b & 0xFFFF0000) | Clamp16(bL + ((2 * (aL - bL) * (aA >> 1)) >> 15));
    }

    static CPixel Overlay(CPixel a, CPixel b) { return Channels<OverlayOp>(a, b); }
    static CPixel64 Overlay64(const CPixel64& a, const CPixel64& b) {
        return Channels64<OverlayOp>(a, b);
    }
    static uint32_t OverlayMono(uint32_t a, uint32_t b) { return ChannelMono<OverlayOp>(a, b); }

    static CPixel Difference(CPixel a, CPixel b) { return Channels<DifferenceOp>(a, b); }
    static CPixel64 Difference64(const CPixel64& a, const CPixel64& b) {
        return Channels64<DifferenceOp>(a, b);
    }
    static uint32_t DifferenceMono(uint32_t a, uint32_t b) {
        return ChannelMono<DifferenceOp>(a, b);
    }

    static CPixel DifferenceInv(CPixel a, CPixel b) { return Channels<DifferenceInvOp>(a, b); }
    static CPixel64 DifferenceInv64(const CPixel64& a, const CPixel64& b) {
        return Channels64<DifferenceInvOp>(a, b);
    }
    static uint32_t DifferenceInvMono(uint32_t a, uint32_t b) {
        return ChannelMono<DifferenceInvOp>(a, b);
    }

    static CPixel Similarity(CPixel a, CPixel b) { return Channels<SimilarityOp>(a, b); }
    static CPixel64 Similarity64(const CPixel64& a, const CPixel64& b) {
        return Channels64<SimilarityOp>(a, b);
    }
    static uint32_t SimilarityMono(uint32_t a, uint32_t b) {
        return ChannelMono<SimilarityOp>(a, b);
    }

    static CPixel SimilarityInv(CPixel a, CPixel b) { return Channels<SimilarityInvOp>(a, b); }
    static CPixel64 SimilarityInv64(const CPixel64& a, const CPixel64& b) {
        return Channels64<SimilarityInvOp>(a, b);
    }
    static uint32_t SimilarityInvMono(uint32_t a, uint32_t b) {
        return ChannelMono<SimilarityInvOp>(a, b);
    }

    // Modes 24-27 look at all three channels: value V is the largest channel, chroma C
    // the largest minus the smallest. The 8-bit forms give an opaque result; all forms
    // return the destination unchanged for a source alpha of 0. A mono pixel has no hue
    // or chroma, so the mono Hue, Saturation and Colour are Over.

    // Mode 24: the source's hue on the destination's value and chroma.
    static CPixel Hue(CPixel a, CPixel b) { return ValueMode<HueOp, Depth8>(a, b); }
    static CPixel64 Hue64(const CPixel64& a, const CPixel64& b) { return ValueMode64<HueOp>(a, b); }
    static uint32_t HueMono(uint32_t a, uint32_t b) { return OverMono(a, b); }

    // Mode 25: the destination's colour rescaled to the source's chroma.
    static CPixel Saturation(CPixel a, CPixel b) { return ValueMode<SaturationOp, Depth8>(a, b); }
    static CPixel64 Saturation64(const CPixel64& a, const CPixel64& b) {
        return ValueMode64<SaturationOp>(a, b);
    }
    static uint32_t SaturationMono(uint32_t a, uint32_t b) { return OverMono(a, b); }

    // Mode 26: the destination shifted so that its value equals the source's. A partial
    // source alpha acts through aA/256 in the 8-bit form and ⌊aA/2⌋/32768 in the
    // 16-bit forms.
    static CPixel Brightness(CPixel a, CPixel b) { return ValueMode<BrightnessOp, Depth8>(a, b); }
    static CPixel64 Brightness64(const CPixel64& a, const CPixel64& b) {
        return ValueMode64<BrightnessOp>(a, b);
    }
    static uint32_t BrightnessMono(uint32_t a, uint32_t b) {
        const int64_t aA = a >> 16, aL = a & 0xFFFF, bL = b & 0xFFFF;
        if (aA == 65535) return (b & 0xFFFF0000) | Word16(aL);
        return (b & 0xFFFF0000) | Clamp16(bL + (((aL - bL) * (aA >> 1)) >> 15));
    }

    // Mode 27: the source's colour shifted so that its value equals the destination's.
    static CPixel Colour(CPixel a, CPixel b) { return ValueMode<ColourOp, Depth8>(a, b); }
    static CPixel64 Colour64(const CPixel64& a, const CPixel64& b) {
        return ValueMode64<ColourOp>(a, b);
    }
    static uint32_t ColourMono(uint32_t a, uint32_t b) { return OverMono(a, b); }

private:
    // Channel depth constants; Int is wide enough for every product of that depth.
    struct Depth8 {
        using Int = int32_t;
        static constexpr int kShift = 8;
        static constexpr Int kFull = 255, kOne = 256, kMid = 127, kHalf = 128;
    };
    struct Depth16 {
        using Int = int64_t;
        static constexpr int kShift = 16;
        static constexpr Int kFull = 65535, kOne = 65536, kMid = 32767, kHalf = 32768;
    };

    static constexpr bool kOpaqueResult = true;

    static uint16_t Word16(int64_t v) { return static_cast<uint16_t>(v); }
    static uint32_t Mono(int64_t alpha, int64_t level) {
        return (static_cast<uint32_t>(alpha) << 16) | static_cast<uint32_t>(level);
    }
    template <class D>
    static typename D::Int Clamp(typename D::Int v) {
        return std::clamp<typename D::Int>(v, 0, D::kFull);
    }
    static uint32_t Clamp16(int64_t v) { return static_cast<uint32_t>(Clamp<Depth16>(v)); }

    // Moves the destination channel toward the full-strength value f by the source alpha.
    template <class D>
    static typename D::Int Mix(typename D::Int aA, typename D::Int f, typename D::Int b) {
        if (aA == D::kFull) return f;
        return b + ((aA * (f - b)) >> D::kShift);
    }

    // Applies Op to red, green and blue; alpha is the destination's, or 255 for the
    // opaque modes, which also pass the destination through for a source alpha of 0.
    template <class Op, bool kOpaque = false>
    static CPixel Channels(CPixel a, CPixel b) {
        const int32_t aA = static_cast<int32_t>(a >> 24);
        if (kOpaque && aA == 0) return b;
        const auto channel = [&](int shift) {
            const int32_t ac = static_cast<int32_t>((a >> shift) & 0xFF);
            const int32_t bc = static_cast<int32_t>((b >> shift) & 0xFF);
            return static_cast<uint32_t>(Op::template Channel<Depth8>(aA, ac, bc)) << shift;
        };
        const CPixel alpha = kOpaque ? 0xFF000000u : (b & 0xFF000000u);
        return alpha | channel(16) | channel(8) | channel(0);
    }
    template <class Op>
    static CPixel64 Channels64(const CPixel64& a, const CPixel64& b) {
        const int64_t aA = a.alpha;
        return CPixel64(b.alpha, Word16(Op::template Channel<Depth16>(aA, a.red, b.red)),
                        Word16(Op::template Channel<Depth16>(aA, a.green, b.green)),
                        Word16(Op::template Channel<Depth16>(aA, a.blue, b.blue)));
    }
    template <class Op>
    static uint32_t ChannelMono(uint32_t a, uint32_t b) {
        const int64_t level = Op::template Channel<Depth16>(a >> 16, a & 0xFFFF, b & 0xFFFF);
        return (b & 0xFFFF0000) | static_cast<uint32_t>(level);
    }

    // Channel operations: Channel<D>(source alpha, source channel, destination channel)
    // gives the result channel.
    struct MultiplyOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            return Mix<D>(aA, (a * b) >> D::kShift, b);
        }
    };
    // Doubled product: 128 leaves the destination; weighs by ⌊aA/2⌋/128.
    struct MultiplyNormOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            const typename D::Int f = (a * b) >> (D::kShift - 1);
            if (aA == D::kFull) return std::min(f, D::kFull);
            return std::min(b + (((aA >> 1) * (f - b)) >> (D::kShift - 1)), D::kFull);
        }
    };
    struct ScreenOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            return Mix<D>(aA, D::kFull - (((D::kFull - a) * (D::kFull - b)) >> D::kShift), b);
        }
    };
    // Doubled screen; never reaches full strength, as it weighs by ⌊aA/2⌋/128 always.
    struct ScreenNormOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            const typename D::Int f =
                D::kOne - (((D::kFull - a) * (D::kFull - b)) >> (D::kShift - 1));
            return std::max<typename D::Int>(0, b + (((aA >> 1) * (f - b)) >> (D::kShift - 1)));
        }
    };
    struct LightenOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            return Mix<D>(aA, std::max(a, b), b);
        }
    };
    struct DarkenOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            return Mix<D>(aA, std::min(a, b), b);
        }
    };
    struct DodgeOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            if constexpr (D::kShift == 8) {
                const int32_t f = a == 255 ? 255 : std::min((256 * b) / (255 - a), 255);
                return Mix<D>(aA, f, b);
            } else {
                return b + ((aA * (a + 1) * (65536 - b)) >> 32);
            }
        }
    };
    struct BurnOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            if constexpr (D::kShift == 8) {
                const int32_t f = a == 0 ? 0 : std::max(255 - (256 * (255 - b)) / a, 0);
                return Mix<D>(aA, f, b);
            } else {
                return ((b << 32) - aA * b * (65536 - a)) >> 32;
            }
        }
    };
    // Weighted by aA + 1, so a transparent source still acts by at most one step.
    struct SoftLightOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            const typename D::Int g = b - (((b + 1) * b) >> D::kShift);
            const typename D::Int k = (D::kHalf - a) * (aA + 1) + 1;
            return b - ((k * g) >> (2 * D::kShift - 1));
        }
    };
    struct HardLightOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            const typename D::Int f =
                a > D::kMid ? D::kFull - (((D::kOne - a) * (D::kFull - b)) >> (D::kShift - 1))
                            : (b * (a + 1)) >> (D::kShift - 1);
            return Mix<D>(aA, f, b);
        }
    };
    // Overlay without the rounding corrections, branching on the destination.
    struct ProceduralOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            const typename D::Int f =
                b > D::kMid ? D::kFull - (((D::kFull - a) * (D::kFull - b)) >> (D::kShift - 1))
                            : (a * b) >> (D::kShift - 1);
            return Mix<D>(aA, f, b);
        }
    };
    struct ProceduralInvOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            const typename D::Int f =
                a > D::kMid ? D::kFull - (((D::kFull - a) * (D::kFull - b)) >> (D::kShift - 1))
                            : (a * b) >> (D::kShift - 1);
            return Mix<D>(aA, f, b);
        }
    };
    struct ExtrapolateOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            return Clamp<D>(b - (((a - b) * (aA >> 1)) >> (D::kShift - 1)));
        }
    };
    struct ExtrapolateInvOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            return Clamp<D>(b + ((2 * (a - b) * aA) >> D::kShift));
        }
    };
    struct OverlayOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            const typename D::Int f =
                b > D::kMid ? D::kFull - (((D::kOne - a) * (D::kFull - b)) >> (D::kShift - 1))
                            : (b * (a + 1)) >> (D::kShift - 1);
            return Mix<D>(aA, f, b);
        }
    };
    struct DifferenceOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            return Mix<D>(aA, a > b ? a - b : b - a, b);
        }
    };
    struct DifferenceInvOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            return Mix<D>(aA, D::kFull - (a > b ? a - b : b - a), b);
        }
    };
    struct SimilarityOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            const typename D::Int s = a + b - D::kFull;
            return Mix<D>(aA, s < 0 ? -s : s, b);
        }
    };
    struct SimilarityInvOp {
        template <class D>
        static typename D::Int Channel(typename D::Int aA, typename D::Int a, typename D::Int b) {
            const typename D::Int s = a + b - D::kFull;
            return Mix<D>(aA, D::kFull - (s < 0 ? -s : s), b);
        }
    };

    // Value modes: Apply<D>(source alpha, source channels, destination channels in/out)
    // returns false when the destination is to be returned unchanged (grey source for
    // Hue, grey destination for Saturation). Channels are in the order red, green, blue.
    template <class D>
    using Rgb = typename D::Int[3];

    template <class D>
    static typename D::Int MaxOf(const Rgb<D>& c) {
        return std::max({c[0], c[1], c[2]});
    }
    template <class D>
    static typename D::Int MinOf(const Rgb<D>& c) {
        return std::min({c[0], c[1], c[2]});
    }

    struct HueOp {
        template <class D>
        static bool Apply(typename D::Int aA, const Rgb<D>& a, Rgb<D>& b) {
            const typename D::Int va = MaxOf<D>(a), ca = va - MinOf<D>(a);
            const typename D::Int vb = MaxOf<D>(b), cb = vb - MinOf<D>(b);
            if (ca == 0) return false;
            for (int i = 0; i < 3; ++i) b[i] = Mix<D>(aA, vb - ((va - a[i]) * cb) / ca, b[i]);
            return true;
        }
    };
    struct SaturationOp {
        template <class D>
        static bool Apply(typename D::Int aA, const Rgb<D>& a, Rgb<D>& b) {
            const typename D::Int ca = MaxOf<D>(a) - MinOf<D>(a);
            const typename D::Int vb = MaxOf<D>(b), cb = vb - MinOf<D>(b);
            if (cb == 0) return false;
            for (int i = 0; i < 3; ++i) {
                b[i] = Mix<D>(aA, Clamp<D>(vb - ((vb - b[i]) * ca) / cb), b[i]);
            }
            return true;
        }
    };
    struct BrightnessOp {
        template <class D>
        static bool Apply(typename D::Int aA, const Rgb<D>& a, Rgb<D>& b) {
            const typename D::Int d = MaxOf<D>(a) - MaxOf<D>(b);
            for (int i = 0; i < 3; ++i) {
                if (aA == D::kFull) {
                    b[i] = Clamp<D>(b[i] + d);
                } else if constexpr (D::kShift == 8) {
                    b[i] = Clamp<D>(b[i] + ((aA * d) >> 8));
                } else {
                    b[i] = Clamp<D>(b[i] + (((aA >> 1) * d) >> 15));
                }
            }
            return true;
        }
    };
    struct ColourOp {
        template <class D>
        static bool Apply(typename D::Int aA, const Rgb<D>& a, Rgb<D>& b) {
            const typename D::Int d = MaxOf<D>(a) - MaxOf<D>(b);
            for (int i = 0; i < 3; ++i) {
                const typename D::Int f = a[i] - d;
                if (aA == D::kFull) {
                    b[i] = Clamp<D>(f);
                } else if constexpr (D::kShift == 8) {
                    b[i] = Clamp<D>(b[i] + ((aA * (f - b[i])) >> 8));
                } else {
                    b[i] = Clamp<D>(b[i] + (((aA >> 1) * (f - b[i])) >> 15));
                }
            }
            return true;
        }
    };

    template <class Op, class D>
    static CPixel ValueMode(CPixel a, CPixel b) {
        const int32_t aA = static_cast<int32_t>(a >> 24);
        if (aA == 0) return b;
        const Rgb<D> ac = {static_cast<int32_t>((a >> 16) & 0xFF),
                           static_cast<int32_t>((a >> 8) & 0xFF), static_cast<int32_t>(a & 0xFF)};
        Rgb<D> bc = {static_cast<int32_t>((b >> 16) & 0xFF), static_cast<int32_t>((b >> 8) & 0xFF),
                     static_cast<int32_t>(b & 0xFF)};
        if (!Op::template Apply<D>(aA, ac, bc)) return b;
        return 0xFF000000u | (static_cast<uint32_t>(bc[0]) << 16) |
               (static_cast<uint32_t>(bc[1]) << 8) | static_cast<uint32_t>(bc[2]);
    }
    template <class Op>
    static CPixel64 ValueMode64(const CPixel64& a, const CPixel64& b) {
        if (a.alpha == 0) return b;
        const Rgb<Depth16> ac = {a.red, a.green, a.blue};
        Rgb<Depth16> bc = {b.red, b.green, b.blue};
        if (!Op::template Apply<Depth16>(a.alpha, ac, bc)) return b;
        return CPixel64(b.alpha, Word16(bc[0]), Word16(bc[1]), Word16(bc[2]));
    }
};

using LayerMixFn = CPixel (*)(CPixel top, CPixel bottom);
using LayerMix64Fn = CPixel64 (*)(const CPixel64& top, const CPixel64& bottom);
using LayerMixMonoFn = uint32_t (*)(uint32_t top, uint32_t bottom);

constexpr int32_t kLayerMixModeCount = 28;

// The three forms of each mode, by mode number.
inline constexpr LayerMixFn kLayerMixFunctions[kLayerMixModeCount] = {
    CLayerMix::Over,
    CLayerMix::Under,
    CLayerMix::Into,
    CLayerMix::Replace,
    CLayerMix::Dissolve,
    CLayerMix::Multiply,
    CLayerMix::MultiplyNorm,
    CLayerMix::Screen,
    CLayerMix::ScreenNorm,
    CLayerMix::Lighten,
    CLayerMix::Darken,
    CLayerMix::Dodge,
    CLayerMix::Burn,
    CLayerMix::SoftLight,
    CLayerMix::HardLight,
    CLayerMix::Procedural,
    CLayerMix::ProceduralInv,
    CLayerMix::Extrapolate,
    CLayerMix::ExtrapolateInv,
    CLayerMix::Overlay,
    CLayerMix::Difference,
    CLayerMix::DifferenceInv,
    CLayerMix::Similarity,
    CLayerMix::SimilarityInv,
    CLayerMix::Hue,
    CLayerMix::Saturation,
    CLayerMix::Brightness,
    CLayerMix::Colour,
};
inline constexpr LayerMix64Fn kLayerMix64Functions[kLayerMixModeCount] = {
    CLayerMix::Over64,
    CLayerMix::Under64,
    CLayerMix::Into64,
    CLayerMix::Replace64,
    CLayerMix::Dissolve64,
    CLayerMix::Multiply64,
    CLayerMix::MultiplyNorm64,
    CLayerMix::Screen64,
    CLayerMix::ScreenNorm64,
    CLayerMix::Lighten64,
    CLayerMix::Darken64,
    CLayerMix::Dodge64,
    CLayerMix::Burn64,
    CLayerMix::SoftLight64,
    CLayerMix::HardLight64,
    CLayerMix::Procedural64,
    CLayerMix::ProceduralInv64,
    CLayerMix::Extrapolate64,
    CLayerMix::ExtrapolateInv64,
    CLayerMix::Overlay64,
    CLayerMix::Difference64,
    CLayerMix::DifferenceInv64,
    CLayerMix::Similarity64,
    CLayerMix::SimilarityInv64,
    CLayerMix::Hue64,
    CLayerMix::Saturation64,
    CLayerMix::Brightness64,
    CLayerMix::Colour64,
};
inline constexpr LayerMixMonoFn kLayerMixMonoFunctions[kLayerMixModeCount] = {
    CLayerMix::OverMono,
    CLayerMix::UnderMono,
    CLayerMix::IntoMono,
    CLayerMix::ReplaceMono,
    CLayerMix::DissolveMono,
    CLayerMix::MultiplyMono,
    CLayerMix::MultiplyNormMono,
    CLayerMix::ScreenMono,
    CLayerMix::ScreenNormMono,
    CLayerMix::LightenMono,
    CLayerMix::DarkenMono,
    CLayerMix::DodgeMono,
    CLayerMix::BurnMono,
    CLayerMix::SoftLightMono,
    CLayerMix::HardLightMono,
    CLayerMix::ProceduralMono,
    CLayerMix::ProceduralInvMono,
    CLayerMix::ExtrapolateMono,
    CLayerMix::ExtrapolateInvMono,
    CLayerMix::OverlayMono,
    CLayerMix::DifferenceMono,
    CLayerMix::DifferenceInvMono,
    CLayerMix::SimilarityMono,
    CLayerMix::SimilarityInvMono,
    CLayerMix::HueMono,
    CLayerMix::SaturationMono,
    CLayerMix::BrightnessMono,
    CLayerMix::ColourMono,
};

// The CPixel function of a mode, or null for a mode outside 0..27; callers that get
// null skip the fill.
LayerMixFn GetBlendFunction(int32_t mode);

// A mode known at compile time. The functions are constants, so a loop written against
// LayerMixMode<M> calls them directly and can inline them.
template <int32_t Mode>
struct LayerMixMode {
    static_assert(Mode >= 0 && Mode < kLayerMixModeCount);
    static constexpr int32_t kMode = Mode;
    static constexpr LayerMixFn Pixel = kLayerMixFunctions[Mode];
    static constexpr LayerMix64Fn Pixel64 = kLayerMix64Functions[Mode];
    static constexpr LayerMixMonoFn PixelMono = kLayerMixMonoFunctions[Mode];
};

namespace layer_mix_detail {
template <class Body, int32_t... Modes>
bool DispatchMode(int32_t mode, Body& body, std::integer_sequence<int32_t, Modes...>) {
    return ((mode == Modes ? (body(LayerMixMode<Modes>{}), true) : false) || ...);
}
}  // namespace layer_mix_detail

// Resolves the mode once: calls body(LayerMixMode<mode>{}) and returns true, or returns
// false without calling it for a mode outside 0..27. An image loop written as the body,
// taking the mode as `auto m` and calling decltype(m)::Pixel(top, bottom), is compiled
// once per mode with the pixel function inlined.
template <class Body>
bool WithLayerMixMode(int32_t mode, Body&& body) {
    return layer_mix_detail::DispatchMode(
        mode, body, std::make_integer_sequence<int32_t, kLayerMixModeCount>{});
}
