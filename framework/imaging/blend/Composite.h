#pragma once
// Two-image compositing: destination = mode(top, bottom) pixel by pixel over the area
// the three have in common, aligned at their top-left corners. The top pixel's alpha
// is the weight and the bottom pixel's alpha is carried into the result. Seven modes,
// numbered by CompositeMode, each in four forms: three images, three navigators, and
// navigators with a single top or bottom colour.
//
// Results: kBadParameter for a missing or not valid image or navigator (a colour is
// never tested), kOutOfMemory when an image form cannot open a navigator, otherwise
// kSuccess, also when the common area is empty.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/CPixel.h"
#include "framework/imaging/pixel/PixelHelpers.h"

enum CompositeMode : int32_t {
    kCompositeOver = 0,
    kCompositeMultiply = 1,
    kCompositeScreen = 2,
    kCompositeOverlay = 3,
    kCompositeScreenWeighted = 4,
    kCompositeMultiplyWeighted = 5,
    kCompositeSoftLight = 6,
};
constexpr int32_t kCompositeModeCount = 7;

// The per-pixel step of each mode: Pixel(top, bottom) returns the destination pixel.
// Channels are computed one by one, with floor division (arithmetic shifts).
namespace composite_detail {
template <class Channel>
inline CPixel EachChannel(CPixel top, CPixel bottom, Channel channel) {
    const int32_t a = static_cast<int32_t>(top >> 24);
    const auto at = [&](int shift) {
        const int32_t t = static_cast<int32_t>((top >> shift) & 0xFF);
        const int32_t c = static_cast<int32_t>((bottom >> shift) & 0xFF);
        return static_cast<uint32_t>(channel(t, c, a)) << shift;
    };
    return (bottom & 0xFF000000u) | at(16) | at(8) | at(0);
}
}  // namespace composite_detail

struct CompositeOverPixel {
    static constexpr int32_t kMode = kCompositeOver;
    // The lerp with the +1 correction; an opaque top keeps the bottom's alpha.
    static CPixel Pixel(CPixel top, CPixel bottom) {
        CPixel out;
        BlendPixelLerpKeepAlpha(out, top, bottom);
        return out;
    }
};

struct CompositeMultiplyPixel {
    static constexpr int32_t kMode = kCompositeMultiply;
    // The top pixel tints the bottom one.
    static CPixel Pixel(CPixel top, CPixel bottom) {
        CPixel out;
        TintPixel(out, top, bottom);
        return out;
    }
};

struct CompositeScreenPixel {
    static constexpr int32_t kMode = kCompositeScreen;
    static CPixel Pixel(CPixel top, CPixel bottom) {
        if ((top >> 24) == 0) return bottom;
        return composite_detail::EachChannel(top, bottom, [](int32_t t, int32_t c, int32_t a) {
            if (a == 255) return 255 - (((256 - t) * (255 - c)) >> 8);
            const int32_t i = 255 - c;
            const int32_t m = ((256 - t) * i) >> 8;
            return 255 - (i + (((m - i) * a) >> 8));
        });
    }
};

struct CompositeOverlayPixel {
    static constexpr int32_t kMode = kCompositeOverlay;
    static CPixel Pixel(CPixel top, CPixel bottom) {
        if ((top >> 24) == 0) return bottom;
        return composite_detail::EachChannel(top, bottom, [](int32_t t, int32_t c, int32_t a) {
            const int32_t m = c <= 127 ? (c * (t + 1)) >> 7 : 255 - (((256 - t) * (255 - c)) >> 7);
            if (a == 255) return m;
            return c + (((m - c) * a) >> 8);
        });
    }
};

struct CompositeScreenWeightedPixel {
    static constexpr int32_t kMode = kCompositeScreenWeighted;
    // The alpha is folded into one product with a 16-bit scale.
    static CPixel Pixel(CPixel top, CPixel bottom) {
        if ((top >> 24) == 0) return bottom;
        return composite_detail::EachChannel(top, bottom, [](int32_t t, int32_t c, int32_t a) {
            return (c * 65536 + (256 - c) * (t + 1) * a) >> 16;
        });
    }
};

struct CompositeMultiplyWeightedPixel {
    static constexpr int32_t kMode = kCompositeMultiplyWeighted;
    static CPixel Pixel(CPixel top, CPixel bottom) {
        if ((top >> 24) == 0) return bottom;
        return composite_detail::EachChannel(top, bottom, [](int32_t t, int32_t c, int32_t a) {
            return (c * 65536 - c * (256 - t) * a) >> 16;
        });
    }
};

struct CompositeSoftLightPixel {
    static constexpr int32_t kMode = kCompositeSoftLight;
    // Weighted by alpha + 1, so even a transparent top moves a channel by up to one step.
    static CPixel Pixel(CPixel top, CPixel bottom) {
        return composite_detail::EachChannel(top, bottom, [](int32_t t, int32_t c, int32_t a) {
            const int32_t d = c - ((c * (c + 1)) >> 8);
            const int32_t w = (128 - t) * (a + 1) + 1;
            return c - ((w * d) >> 15);
        });
    }
};

zResult CompositeOver(CImage* dst, CImage* top, CImage* bottom);
zResult CompositeMultiply(CImage* dst, CImage* top, CImage* bottom);
zResult CompositeScreen(CImage* dst, CImage* top, CImage* bottom);
zResult CompositeOverlay(CImage* dst, CImage* top, CImage* bottom);
zResult CompositeScreenWeighted(CImage* dst, CImage* top, CImage* bottom);
zResult CompositeMultiplyWeighted(CImage* dst, CImage* top, CImage* bottom);
zResult CompositeSoftLight(CImage* dst, CImage* top, CImage* bottom);

zResult CompositeOverNav(CImNav* dst, const CImNav* top, const CImNav* bottom);
zResult CompositeMultiplyNav(CImNav* dst, const CImNav* top, const CImNav* bottom);
zResult CompositeScreenNav(CImNav* dst, const CImNav* top, const CImNav* bottom);
zResult CompositeOverlayNav(CImNav* dst, const CImNav* top, const CImNav* bottom);
zResult CompositeScreenWeightedNav(CImNav* dst, const CImNav* top, const CImNav* bottom);
zResult CompositeMultiplyWeightedNav(CImNav* dst, const CImNav* top, const CImNav* bottom);
zResult CompositeSoftLightNav(CImNav* dst, const CImNav* top, const CImNav* bottom);

zResult CompositeOverNavColourTop(CImNav* dst, CPixel top, const CImNav* bottom);
zResult CompositeMultiplyNavColourTop(CImNav* dst, CPixel top, const CImNav* bottom);
zResult CompositeScreenNavColourTop(CImNav* dst, CPixel top, const CImNav* bottom);
zResult CompositeOverlayNavColourTop(CImNav* dst, CPixel top, const CImNav* bottom);
zResult CompositeScreenWeightedNavColourTop(CImNav* dst, CPixel top, const CImNav* bottom);
zResult CompositeMultiplyWeightedNavColourTop(CImNav* dst, CPixel top, const CImNav* bottom);
zResult CompositeSoftLightNavColourTop(CImNav* dst, CPixel top, const CImNav* bottom);

zResult CompositeOverNavColourBottom(CImNav* dst, const CImNav* top, CPixel bottom);
zResult CompositeMultiplyNavColourBottom(CImNav* dst, const CImNav* top, CPixel bottom);
zResult CompositeScreenNavColourBottom(CImNav* dst, const CImNav* top, CPixel bottom);
zResult CompositeOverlayNavColourBottom(CImNav* dst, const CImNav* top, CPixel bottom);
zResult CompositeScreenWeightedNavColourBottom(CImNav* dst, const CImNav* top, CPixel bottom);
zResult CompositeMultiplyWeightedNavColourBottom(CImNav* dst, const CImNav* top, CPixel bottom);
zResult CompositeSoftLightNavColourBottom(CImNav* dst, const CImNav* top, CPixel bottom);

// The operation of the given mode; a mode outside 0..6 does nothing and returns kSuccess.
zResult CompositeByMode(CImage* dst, CImage* top, CImage* bottom, int32_t mode);
zResult CompositeNavByMode(CImNav* dst, const CImNav* top, const CImNav* bottom, int32_t mode);
zResult CompositeNavColourTopByMode(CImNav* dst, CPixel top, const CImNav* bottom, int32_t mode);
zResult CompositeNavColourBottomByMode(CImNav* dst, const CImNav* top, CPixel bottom, int32_t mode);
