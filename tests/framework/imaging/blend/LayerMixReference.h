/*
 * Computes the expected result of blending one pixel a onto one pixel b, for modes 0 to 27. Pixels
 * are first unpacked into Px, so the arithmetic works on plain 64-bit channels, and are packed
 * again afterwards. Blend sends each mode to alpha compositing, a random choice, a formula per
 * channel, or a formula that needs the pixel's largest and smallest channel. The object is fixed
 * to one form when built, and only Dissolve changes its state, so the order of those calls affects
 * their results.
 */
#pragma once
// A plain reference for the blend modes, written from the formulas one channel at a time
// with true floor division on 64-bit values. One function serves the three pixel forms:
// the 16-bit constants replace the 8-bit ones, and the exceptions of each form are
// spelled out where they apply.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "framework/imaging/pixel/CPixel.h"
#include "tests/framework/imaging/PixelTestSupport.h"

namespace pixeltest {

enum class Form { k8, k64, kMono };

// Alpha and colour channels (red, green, blue; mono uses c[0] for its level).
struct Px {
    int64_t A = 0;
    int64_t c[3] = {0, 0, 0};
};

inline Px FromPixel(CPixel p) { return Px{Ch(p, 0), {Ch(p, 1), Ch(p, 2), Ch(p, 3)}}; }
inline CPixel ToPixel(const Px& p) { return Make(p.A, p.c[0], p.c[1], p.c[2]); }
inline Px From64(const CPixel64& p) { return Px{p.alpha, {p.red, p.green, p.blue}}; }
// The casts keep the low 16 bits, so channels must already lie in 0 to 65535.
inline CPixel64 To64(const Px& p) {
    return CPixel64(static_cast<uint16_t>(p.A), static_cast<uint16_t>(p.c[0]),
                    static_cast<uint16_t>(p.c[1]), static_cast<uint16_t>(p.c[2]));
}
inline Px FromMono(uint32_t p) { return Px{p >> 16, {p & 0xFFFF, 0, 0}}; }
// The level is combined with or, without a mask; a value above 65535 would spill into the alpha
// bits.
inline uint32_t ToMono(const Px& p) { return static_cast<uint32_t>((p.A << 16) | p.c[0]); }

class LayerMixReference {
public:
    // The member defaults are the 8-bit constants; both 16-bit forms replace all four.
    explicit LayerMixReference(Form form) : form_(form) {
        if (form != Form::k8) {
            full = 65535;
            one = 65536;
            mid = 32767;
            half = 32768;
        }
    }

    // Both Dissolve state words, advanced by the reference's own Dissolve.
    uint32_t s = 0, t = 0;

    Px Blend(int mode, const Px& a, const Px& b) {
        switch (mode) {
            case 0: return Over(a, b);
            case 1: return Over(b, a);
            case 2: return Into(a, b);
            case 3: return a;
            case 4: return Dissolve(a, b);
            case 24: case 25: case 26: case 27: return ValueMode(mode, a, b);
            default: return ChannelMode(mode, a, b);
        }
    }

private:
    Form form_;
    int64_t full = 255, one = 256, mid = 127, half = 128;

    int Channels() const { return form_ == Form::kMono ? 1 : 3; }
    int64_t Div128(int64_t x) const { return FloorDiv(x, half); }
    int64_t Div256(int64_t x) const { return FloorDiv(x, one); }
    int64_t Clamp(int64_t x) const { return std::clamp<int64_t>(x, 0, full); }
    // Moves b towards f by the top's alpha. Opaque needs its own case: with f = 200, b = 100 and
    // alpha 255 in 8 bits, the weighted step is 25500 / 256 = 99 and would end at 199.
    int64_t Mix(int64_t aA, int64_t f, int64_t b) const {
        return aA == full ? f : b + Div256(aA * (f - b));
    }

    Px Over(const Px& a, const Px& b) const {
        const int64_t aA = a.A, bA = b.A;
        // These returns also keep the divisions by the output alpha below away from zero, since
        // past them both alphas are at least 1.
        if (aA == 0) return b;
        if (aA == full || bA == 0) return a;
        Px out;
        if (form_ == Form::k8) {
            if (bA == 255) {
                out.A = 255;
                for (int i = 0; i < 3; ++i) out.c[i] = b.c[i] + FloorDiv(aA * (a.c[i] - b.c[i] + 1), 256);
                return out;
            }
            // Multiplying by 257 stretches 0..255 to 0..65535. With both alphas 128, sa = da =
            // 32896, oa = 49280, w = 16383 and k = 341, so the output alpha is 192; channels 200
            // over 100 give 8217500 * 341 / 2^24 = 167.
            const int64_t sa = aA * 257, da = bA * 257;
            const int64_t oa = 65535 - FloorDiv((65535 - da) * (65535 - sa), 65536);
            const int64_t w = FloorDiv((65535 - sa) * da, 65536);
            const int64_t k = FloorDiv(16843009, oa);
            out.A = FloorDiv(oa, 256);
            for (int i = 0; i < 3; ++i) out.c[i] = FloorDiv((a.c[i] * sa + b.c[i] * w) * k, 1 << 24);
            return out;
        }
        // 16-bit forms; the weighted sum over the output alpha is rounded to nearest.
        const int64_t k = form_ == Form::kMono ? aA + 1 : aA;
        if (bA == 65535) {
            out.A = 65535;
            for (int i = 0; i < Channels(); ++i) {
                out.c[i] = form_ == Form::kMono ? b.c[i] + FloorDiv(k * (a.c[i] - b.c[i]), 65536)
                                                : b.c[i] + FloorDiv(aA * (a.c[i] - b.c[i] + 1), 65536);
            }
            return out;
        }
        int64_t oa, wa, wb;
        // Both branches reach the same oa and wb, since 65536 - (aA + 1) equals 65535 - aA. They
        // differ in the top's own weight: aA + 1 for mono, aA for 64-bit pixels.
        if (form_ == Form::kMono) {
            oa = bA + FloorDiv((65535 - bA) * k, 65536);
            wa = k;
            wb = FloorDiv(bA * (65536 - k), 65536);
        } else {
            oa = bA + FloorDiv((aA + 1) * (65535 - bA), 65536);
            wa = aA;
            wb = FloorDiv(bA * (65535 - aA), 65536);
        }
        out.A = oa;
        for (int i = 0; i < Channels(); ++i) {
            const int64_t sum = a.c[i] * wa + b.c[i] * wb;
            // Adding half the divisor rounds to nearest. The cap is needed because the floored
            // weights can add up to more than oa: in mono, aA = 32767 and bA = 2 give oa = 32768
            // but weights 32768 + 1, which would take 65535 to 65537.
            out.c[i] = std::min<int64_t>(FloorDiv(2 * sum + oa, 2 * oa), 65535);
        }
        return out;
    }

    // Scales the top's alpha by the bottom's, then composites as usual, so a transparent b stays
    // as it is.
    Px Into(const Px& a, const Px& b) const {
        Px scaled = a;
        if (form_ == Form::k8) {
            // Alpha and the first two colours form one 24-bit number, so the colours can carry
            // into the scaled alpha. With a.A = 1, c[0] = 128, c[1] = 0 and b.A = 170 the product
            // 98304 * 171 just passes 2^24 and gives 1; alpha alone would give 0.
            const int64_t word = a.A * 65536 + a.c[0] * 256 + a.c[1];
            scaled.A = FloorDiv(word * (b.A + 1), int64_t{1} << 24) & 0xFF;
        } else if (form_ == Form::k64) {
            // The 48-bit word times up to 65536 comes close to 2^64, beyond the range of int64_t.
            const unsigned __int128 word =
                (static_cast<unsigned __int128>(a.A) << 32) + (a.c[0] << 16) + a.c[1];
            scaled.A = static_cast<int64_t>((word * static_cast<unsigned>(b.A + 1)) >> 48);
        } else {
            const int64_t p = a.A * (b.A + 1);
            if (p < 65536) return b;
            scaled.A = FloorDiv(p, 65536);
        }
        return Over(scaled, b);
    }

    Px Dissolve(const Px& a, const Px& b) {
        // Two multiply-with-carry steps, each with an added constant. Both words advance on every
        // call, whichever pixel wins, so pixels must be visited in the same order as in the code
        // compared against.
        s = 36969u * (s & 0xFFFF) + (s >> 16) + 214013u;
        t = 18000u * (t & 0xFFFF) + (t >> 16) + 0x9E3779B9u;
        const int64_t r = (s ^ t) & (form_ == Form::k8 ? 0xFF : 0xFFFF);
        // On a tie the top wins, so full alpha always picks a, and alpha 0 still picks it when r
        // is 0. The chosen top takes over the bottom's alpha.
        if (r > a.A) return b;
        Px out = a;
        out.A = b.A;
        return out;
    }

    int64_t Channel(int mode, int64_t aA, int64_t a, int64_t b) const {
        const bool k8 = form_ == Form::k8, mono = form_ == Form::kMono;
        switch (mode) {
            case 5: return Mix(aA, Div256(a * b), b);
            case 6: {
                // The product over 128 can exceed the range: 200 * 200 gives 312. Below full alpha
                // it is mixed uncapped, with a halved alpha: 200 + 64 * 112 / 128 = 256, and only
                // this sum is capped to 255.
                const int64_t f = Div128(a * b);
                if (aA == full) return std::min(f, full);
                return std::min(b + Div128(FloorDiv(aA, 2) * (f - b)), full);
            }
            case 7: return Mix(aA, full - Div256((full - a) * (full - b)), b);
            case 8: {
                // f can be negative, -252 for two black channels in 8 bits, hence the lower bound.
                // There is no opaque case: alpha 255 weighs 127 / 128.
                const int64_t f = one - Div128((full - a) * (full - b));
                return std::max<int64_t>(0, b + Div128(FloorDiv(aA, 2) * (f - b)));
            }
            case 9: return Mix(aA, std::max(a, b), b);
            case 10: return Mix(aA, std::min(a, b), b);
            case 11:
                // The test for a == 255 avoids a division by zero and gives 255 even for b = 0.
                // The 16-bit forms do not divide by the top at all; they add a weighted share of
                // what b lacks to 65536.
                if (k8) return Mix(aA, a == 255 ? 255 : std::min<int64_t>(FloorDiv(256 * b, 255 - a), 255), b);
                if (mono) return b + FloorDiv(aA * FloorDiv((65536 - b) * (a + 1), 65536), 65536);
                return b + FloorDiv(aA * (a + 1) * (65536 - b), int64_t{1} << 32);
            case 12:
                if (k8) return Mix(aA, a == 0 ? 0 : std::max<int64_t>(255 - FloorDiv(256 * (255 - b), a), 0), b);
                if (mono) return b - FloorDiv(aA * FloorDiv((65536 - a) * b, 65536), 65536);
                // Floors the whole difference and so rounds down, while mono subtracts an already
                // floored amount and rounds up.
                return FloorDiv(b * (int64_t{1} << 32) - aA * b * (65536 - a), int64_t{1} << 32);
            case 13: {
                const int64_t g = b - Div256((b + 1) * b);
                if (mono) {
                    const int64_t k = FloorDiv((aA + 1) * (16384 - FloorDiv(a, 2)), 65536) + 1;
                    return b - FloorDiv(k * g, 16384);
                }
                // A top above half makes k negative, so subtracting lightens b.
                const int64_t k = (half - a) * (aA + 1) + 1;
                return b - FloorDiv(k * g, k8 ? 32768 : int64_t{1} << 31);
            }
            case 14:
                // The top selects the half, and both sides meet at b: a = 127 gives b * 128 / 128,
                // a = 128 gives 255 - (255 - b). Mode 16 drops the extra 1: for a = 200, b = 100
                // this gives 188, mode 16 gives 189.
                return Mix(aA, a > mid ? full - Div128((one - a) * (full - b)) : Div128(b * (a + 1)), b);
            case 15:
                return Mix(aA, b > mid ? full - Div128((full - a) * (full - b)) : Div128(a * b), b);
            case 16:
                return Mix(aA, a > mid ? full - Div128((full - a) * (full - b)) : Div128(a * b), b);
            // Pushes b away from a: with a = 100, b = 150 and alpha 255 the floored term is -50
            // and the result 200.
            case 17: return Clamp(b - Div128((a - b) * FloorDiv(aA, 2)));
            case 18:
                if (mono) return Clamp(b + FloorDiv(2 * (a - b) * FloorDiv(aA, 2), 32768));
                return Clamp(b + Div256(2 * (a - b) * aA));
            case 19:
                return Mix(aA, b > mid ? full - Div128((one - a) * (full - b)) : Div128(b * (a + 1)), b);
            case 20: return Mix(aA, std::abs(a - b), b);
            case 21: return Mix(aA, full - std::abs(a - b), b);
            case 22: return Mix(aA, std::abs(a + b - full), b);
            case 23: return Mix(aA, full - std::abs(a + b - full), b);
        }
        return -1;
    }

    Px ChannelMode(int mode, const Px& a, const Px& b) const {
        // Modes 11 and 12 in 8 bits force the output alpha to 255. The early return keeps a
        // transparent top from doing that to b.
        const bool opaque8 = form_ == Form::k8 && (mode == 11 || mode == 12);
        if (opaque8 && a.A == 0) return b;
        Px out = b;
        out.A = opaque8 ? 255 : b.A;
        for (int i = 0; i < Channels(); ++i) out.c[i] = Channel(mode, a.A, a.c[i], b.c[i]);
        return out;
    }

    static int64_t MaxC(const Px& p) { return std::max({p.c[0], p.c[1], p.c[2]}); }
    static int64_t MinC(const Px& p) { return std::min({p.c[0], p.c[1], p.c[2]}); }

    Px ValueMode(int mode, const Px& a, const Px& b) const {
        const int64_t aA = a.A;
        if (form_ == Form::kMono) {
            // A single level has no spread between channels, so only mode 26 has its own mono
            // formula; the others composite normally.
            if (mode != 26) return Over(a, b);
            Px out = b;
            out.c[0] = aA == 65535 ? a.c[0] : Clamp(b.c[0] + FloorDiv((a.c[0] - b.c[0]) * FloorDiv(aA, 2), 32768));
            return out;
        }
        if (aA == 0) return b;
        const bool k8 = form_ == Form::k8;
        Px out = b;
        out.A = k8 ? 255 : b.A;
        const int64_t va = MaxC(a), ca = va - MinC(a), vb = MaxC(b), cb = vb - MinC(b);
        const int64_t d = va - vb;
        for (int i = 0; i < 3; ++i) {
            const int64_t bc = b.c[i];
            switch (mode) {
                case 24:
                    // Guards the division by a grey top's zero spread. As ca is the same for each
                    // channel, this returns on the first one, with b's own alpha even in 8 bits.
                    if (ca == 0) return b;
                    // Puts a's channel proportions into b's maximum and spread. For a = (200, 100,
                    // 50) and b = (120, 60, 90) an opaque top gives (120, 80, 60).
                    out.c[i] = Mix(aA, vb - FloorDiv((va - a.c[i]) * cb, ca), bc);
                    break;
                case 25:
                    if (cb == 0) return b;
                    // Stretches b's distances from its maximum to a's spread, which can go below
                    // zero: with the same pixels, 60 becomes 120 - 150 = -30 and is clamped to 0.
                    out.c[i] = Mix(aA, Clamp(vb - FloorDiv((vb - bc) * ca, cb)), bc);
                    break;
                case 26:
                    // Shifts every channel of b by the difference of the maxima. The 16-bit form
                    // halves alpha first and so loses its lowest bit.
                    if (aA == full) out.c[i] = Clamp(bc + d);
                    else if (k8) out.c[i] = Clamp(bc + FloorDiv(aA * d, 256));
                    else out.c[i] = Clamp(bc + FloorDiv(FloorDiv(aA, 2) * d, 32768));
                    break;
                case 27: {
                    // Shifts a to b's maximum instead. f may leave the range and is mixed that
                    // way; only the final value is clamped.
                    const int64_t f = a.c[i] - d;
                    if (aA == full) out.c[i] = Clamp(f);
                    else if (k8) out.c[i] = Clamp(bc + FloorDiv(aA * (f - bc), 256));
                    else out.c[i] = Clamp(bc + FloorDiv(FloorDiv(aA, 2) * (f - bc), 32768));
                    break;
                }
            }
        }
        return out;
    }
};

}  // namespace pixeltest
