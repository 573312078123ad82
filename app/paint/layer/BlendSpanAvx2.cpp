// The channel modes' blended pixels, eight per step: each lane holds one pixel's channel
// and repeats the mode's integer rule in its order, so every lane's result is the
// per-pixel function's; a case the rule branches to is computed for all lanes and
// picked by a mask. Shifts of signed lanes are arithmetic (floor), as the rules are.
// This unit alone is compiled for AVX2 and is only reached where the processor has it.
#include "app/paint/layer/BlendSpan.h"
#include "framework/imaging/pixel/VectorLanes.h"

namespace {

struct Lanes : VectorLanes<8> {
    // The mode rules on the source channel s and the destination channel d, 0..255.
    // Mul takes its signed factor first and a factor in 0..32767 second.
    struct Darken {
        ZV_INLINE static S Rule(S s, S d) { return Min(s, d); }
    };
    struct Lighten {
        ZV_INLINE static S Rule(S s, S d) { return Max(s, d); }
    };
    struct Multiply {
        ZV_INLINE static S Rule(S s, S d) { return Mul(s, d) >> 8; }
    };
    struct Screen {
        ZV_INLINE static S Rule(S s, S d) { return 255 - (Mul(255 - s, 255 - d) >> 8); }
    };
    // 255 - ((((256 - s) x (255 - d)) >> 7) & 255), the upper half of overlay and hard light.
    ZV_INLINE static S LightUpper(S s, S d) { return 255 - ((Mul(256 - s, 255 - d) >> 7) & 255); }
    struct Overlay {
        ZV_INLINE static S Rule(S s, S d) { return Pick(d > 127, LightUpper(s, d), Mul(d, s + 1) >> 7); }
    };
    struct HardLight {
        ZV_INLINE static S Rule(S s, S d) { return Pick(s > 127, LightUpper(s, d), Mul(s + 1, d) >> 7); }
    };
    struct SoftLight {
        ZV_INLINE static S Rule(S s, S d) {
            const S a = d - (Mul(d, d + 1) >> 8);
            // 128 - s may be negative: it is the signed factor, and the shift floors.
            return (d - (Mul(128 - s, a) >> 7)) & 255;
        }
    };
    struct Difference {
        ZV_INLINE static S Rule(S s, S d) { return Abs(s - d); }
    };
    struct Exclusion {
        ZV_INLINE static S Rule(S s, S d) { return (s + d - (Mul(s, d) >> 7)) & 255; }
    };
    // Each division's divisor is kept from 0 where the rule takes its other branch.
    struct ColourDodge {
        ZV_INLINE static S Rule(S s, S d) {
            const S quotient = Divide(d * 256, Max(255 - s, S{} + 1));
            return Pick(s == 255, S{} + 255, Min(S{} + 255, quotient));
        }
    };
    struct ColourBurn {
        ZV_INLINE static S Rule(S s, S d) {
            const S quotient = Divide((255 - d) * 256, Max(s, S{} + 1));
            return Pick(s == 0, S{} + 0, Max(S{} + 0, 255 - quotient));
        }
    };
    struct LinearBurn {
        ZV_INLINE static S Rule(S s, S d) { return Clamp255(s + d - 255); }
    };
    struct LinearDodge {
        ZV_INLINE static S Rule(S s, S d) { return Min(S{} + 255, s + d); }
    };
    struct VividLight {
        ZV_INLINE static S Rule(S s, S d) {
            const S low = s < 128;
            // One division: by s below 128, by 255 - s from 128 up.
            const S divisor = Pick(low, Max(s, S{} + 1), Max(255 - s, S{} + 1));
            const S quotient = Divide(Pick(low, (255 - d) * 128, d * 128), divisor);
            const S burn = Pick(s == 0, S{} + 0, Clamp255(255 - quotient));
            const S dodge = Pick(s == 255, S{} + 255, Min(S{} + 255, quotient));
            return Pick(low, burn, dodge);
        }
    };
    struct LinearLight {
        ZV_INLINE static S Rule(S s, S d) { return Clamp255(d + 2 * s - 255); }
    };
    struct PinLight {
        ZV_INLINE static S Rule(S s, S d) { return Pick(2 * s <= 254, Min(d, 2 * s), Max(d, 2 * s - 255)); }
    };
    struct HardMix {
        ZV_INLINE static S Rule(S s, S d) { return Pick(s >= 255 - d, S{} + 255, S{} + 0); }
    };

    // The pixel the blend lays onto d with the over-base: the rule's colour with the
    // source's alpha, moved toward the source's colour by (256 - alpha of d) / 256 where
    // d is not opaque. Onto a clear d the move is whole, giving the source, as the blend
    // does; a clear source gives a clear pixel, which the over-base leaves d under.
    template <class Mode>
    ZV_INLINE static U Blended(U s, U d) {
        const S ad = S(d >> 24);
        const S toward = 256 - ad;
        const auto channel = [&](int shift) {
            const S sc = Channel(s, shift);
            const S b = Mode::Rule(sc, Channel(d, shift));
            return Pick(ad == 255, b, b + (Mul(sc - b, toward) >> 8));
        };
        return Pack(s & 0xFF000000u, channel(16), channel(8), channel(0));
    }

    template <class Mode>
    static void Row(CPixel* blended, const CPixel* row, const CPixel* source, int32_t count) {
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) Store(blended + i, Blended<Mode>(Load(source + i), Load(row + i)));
        if (i == count) return;
        // The last few pixels go through the same lanes, so they get the same results.
        uint32_t s[8] = {}, d[8] = {}, b[8];
        const int32_t rest = count - i;
        __builtin_memcpy(s, source + i, sizeof(uint32_t) * rest);
        __builtin_memcpy(d, row + i, sizeof(uint32_t) * rest);
        Store(b, Blended<Mode>(Load(s), Load(d)));
        __builtin_memcpy(blended + i, b, sizeof(uint32_t) * rest);
    }
};

// By mode number; null where the mode is not a channel rule.
constexpr blend_span_detail::ModeRowFn kModeRows[blend_span_detail::kModeRowCount] = {
    nullptr,                                // normal
    Lanes::Row<Lanes::Darken>,
    Lanes::Row<Lanes::Lighten>,
    nullptr,                                // hue
    nullptr,                                // saturation
    nullptr,                                // colour
    nullptr,                                // luminosity
    Lanes::Row<Lanes::Multiply>,
    Lanes::Row<Lanes::Screen>,
    nullptr,                                // dissolve
    Lanes::Row<Lanes::Overlay>,
    Lanes::Row<Lanes::HardLight>,
    Lanes::Row<Lanes::SoftLight>,
    Lanes::Row<Lanes::Difference>,
    Lanes::Row<Lanes::Exclusion>,
    Lanes::Row<Lanes::ColourDodge>,
    Lanes::Row<Lanes::ColourBurn>,
    Lanes::Row<Lanes::LinearBurn>,
    Lanes::Row<Lanes::LinearDodge>,
    Lanes::Row<Lanes::VividLight>,
    Lanes::Row<Lanes::LinearLight>,
    Lanes::Row<Lanes::PinLight>,
    Lanes::Row<Lanes::HardMix>,
    Lanes::Row<Lanes::Screen>,
    Lanes::Row<Lanes::LinearBurn>,
    Lanes::Row<Lanes::Multiply>,
};

}  // namespace

const blend_span_detail::ModeRowFn* blend_span_detail::ModeRowsAvx2() { return kModeRows; }
