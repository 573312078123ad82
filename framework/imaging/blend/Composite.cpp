/*
 * Runs seven compositing modes over two sources and writes the result through the destination
 * navigator. The exported functions differ only in how they name the mode (fixed or by number) and
 * in what supplies top and bottom. Each picks a mode type and a form template, and the forms
 * converge on Run, which chooses between the vector row loop and the pixel loop. Image forms first
 * open navigators and then continue as navigator forms. No state is kept here between calls.
 */
#include "framework/imaging/blend/Composite.h"

#include "framework/imaging/blend/MixRows.h"
#include "framework/imaging/pixel/PixelPairLoop.h"

namespace {

using Navs = NavPixels<CImNav>;
using Colour = ConstPixels<CPixel>;

// Runs of pixels go through the mode's vector form at the level in use, if any.
template <class Mode, class Top, class Bottom>
zResult Run(CImNav* dst, const Top& top, const Bottom& bottom) {
    // Wraps the static step in a callable that both loops accept, so the scalar formula is there
    // whether or not a row function is found.
    const auto pixel = [](CPixel t, CPixel b) { return Mode::Pixel(t, b); };
    // kMode is the only link between the mode type and its row function. If it disagreed with the
    // position in the row table, the result would depend on the SIMD level.
    const PixelRowFn row = FindCompositeRow(Mode::kMode, ActiveSimdLevel());
    // Both paths must give identical pixels, which is why the row kernels repeat the integer
    // formulas step by step. A null row selects the pixel loop.
    return row ? ForEachPixelRun(dst, top, bottom, row, pixel) : ForEachPixelPair(dst, top, bottom, pixel);
}

template <class Mode>
zResult NavForm(CImNav* dst, const CImNav* top, const CImNav* bottom) {
    return Run<Mode>(dst, Navs{top}, Navs{bottom});
}

template <class Mode>
zResult ColourTopForm(CImNav* dst, CPixel top, const CImNav* bottom) {
    // A top colour with alpha 0 gets no shortcut: the loop still runs and the destination is still
    // written, in most modes with the bottom's own pixels.
    return Run<Mode>(dst, Colour{top}, Navs{bottom});
}

template <class Mode>
zResult ColourBottomForm(CImNav* dst, const CImNav* top, CPixel bottom) {
    // The result takes its alpha from the bottom, so here one constant alpha goes to the whole
    // area: a bottom of 0x80FFFFFF gives destination pixels with alpha 0x80.
    return Run<Mode>(dst, Navs{top}, Colour{bottom});
}

template <class Mode>
zResult ImageForm(CImage* dst, CImage* top, CImage* bottom) {
    // The navigators are opened by WithImageNavs, and the lambda's result is the outcome of the
    // blend itself.
    return WithImageNavs<CImNav>(dst, top, bottom,
                                 [](CImNav* d, CImNav* t, CImNav* b) { return NavForm<Mode>(d, t, b); });
}

// Calls body(Mode{}) with the pixel step of the mode; a mode outside 0..6 does nothing.
template <class Body>
zResult ByMode(int32_t mode, Body body) {
    // The Mode{} objects only carry a type. Each case instantiates body separately, so a new mode
    // needs a case here as well as an entry in the row table.
    switch (mode) {
        case kCompositeOver: return body(CompositeOverPixel{});
        case kCompositeMultiply: return body(CompositeMultiplyPixel{});
        case kCompositeScreen: return body(CompositeScreenPixel{});
        case kCompositeOverlay: return body(CompositeOverlayPixel{});
        case kCompositeScreenWeighted: return body(CompositeScreenWeightedPixel{});
        case kCompositeMultiplyWeighted: return body(CompositeMultiplyWeightedPixel{});
        case kCompositeSoftLight: return body(CompositeSoftLightPixel{});
        // No image or navigator is looked at on this path, so even null pointers give kSuccess
        // when the mode is, say, 7.
        default: return kSuccess;
    }
}

}  // namespace

zResult CompositeOver(CImage* d, CImage* t, CImage* b) { return ImageForm<CompositeOverPixel>(d, t, b); }
zResult CompositeMultiply(CImage* d, CImage* t, CImage* b) { return ImageForm<CompositeMultiplyPixel>(d, t, b); }
zResult CompositeScreen(CImage* d, CImage* t, CImage* b) { return ImageForm<CompositeScreenPixel>(d, t, b); }
zResult CompositeOverlay(CImage* d, CImage* t, CImage* b) { return ImageForm<CompositeOverlayPixel>(d, t, b); }
// Rounds once, at the final shift, where CompositeScreen also rounds in between. Top 128, bottom
// 100 and alpha 128 give (100 * 65536 + 156 * 129 * 128) >> 16 = 139.
zResult CompositeScreenWeighted(CImage* d, CImage* t, CImage* b) {
    return ImageForm<CompositeScreenWeightedPixel>(d, t, b);
}
zResult CompositeMultiplyWeighted(CImage* d, CImage* t, CImage* b) {
    return ImageForm<CompositeMultiplyWeightedPixel>(d, t, b);
}
// A top channel of 128 is neutral at any alpha: w is 1 and the shifted product is 0. An opaque top
// of 255 over 100 gives d = 61, w = -32511 and a result of 161.
zResult CompositeSoftLight(CImage* d, CImage* t, CImage* b) { return ImageForm<CompositeSoftLightPixel>(d, t, b); }

zResult CompositeOverNav(CImNav* d, const CImNav* t, const CImNav* b) { return NavForm<CompositeOverPixel>(d, t, b); }
zResult CompositeMultiplyNav(CImNav* d, const CImNav* t, const CImNav* b) {
    return NavForm<CompositeMultiplyPixel>(d, t, b);
}
zResult CompositeScreenNav(CImNav* d, const CImNav* t, const CImNav* b) {
    return NavForm<CompositeScreenPixel>(d, t, b);
}
zResult CompositeOverlayNav(CImNav* d, const CImNav* t, const CImNav* b) {
    return NavForm<CompositeOverlayPixel>(d, t, b);
}
zResult CompositeScreenWeightedNav(CImNav* d, const CImNav* t, const CImNav* b) {
    return NavForm<CompositeScreenWeightedPixel>(d, t, b);
}
// With top 128, bottom 100 and alpha 255 a channel becomes (6553600 - 100 * 128 * 255) >> 16 = 50.
zResult CompositeMultiplyWeightedNav(CImNav* d, const CImNav* t, const CImNav* b) {
    return NavForm<CompositeMultiplyWeightedPixel>(d, t, b);
}
zResult CompositeSoftLightNav(CImNav* d, const CImNav* t, const CImNav* b) {
    return NavForm<CompositeSoftLightPixel>(d, t, b);
}

zResult CompositeOverNavColourTop(CImNav* d, CPixel t, const CImNav* b) {
    return ColourTopForm<CompositeOverPixel>(d, t, b);
}
zResult CompositeMultiplyNavColourTop(CImNav* d, CPixel t, const CImNav* b) {
    return ColourTopForm<CompositeMultiplyPixel>(d, t, b);
}
zResult CompositeScreenNavColourTop(CImNav* d, CPixel t, const CImNav* b) {
    return ColourTopForm<CompositeScreenPixel>(d, t, b);
}
zResult CompositeOverlayNavColourTop(CImNav* d, CPixel t, const CImNav* b) {
    return ColourTopForm<CompositeOverlayPixel>(d, t, b);
}
zResult CompositeScreenWeightedNavColourTop(CImNav* d, CPixel t, const CImNav* b) {
    return ColourTopForm<CompositeScreenWeightedPixel>(d, t, b);
}
zResult CompositeMultiplyWeightedNavColourTop(CImNav* d, CPixel t, const CImNav* b) {
    return ColourTopForm<CompositeMultiplyWeightedPixel>(d, t, b);
}
// A fully transparent colour is not a no-op here: top 255 with alpha 0 gives w = -126, and a
// bottom channel of 100 becomes 101.
zResult CompositeSoftLightNavColourTop(CImNav* d, CPixel t, const CImNav* b) {
    return ColourTopForm<CompositeSoftLightPixel>(d, t, b);
}

zResult CompositeOverNavColourBottom(CImNav* d, const CImNav* t, CPixel b) {
    return ColourBottomForm<CompositeOverPixel>(d, t, b);
}
zResult CompositeMultiplyNavColourBottom(CImNav* d, const CImNav* t, CPixel b) {
    return ColourBottomForm<CompositeMultiplyPixel>(d, t, b);
}
zResult CompositeScreenNavColourBottom(CImNav* d, const CImNav* t, CPixel b) {
    return ColourBottomForm<CompositeScreenPixel>(d, t, b);
}
// The bottom channel picks the branch, so with a constant bottom each channel uses one formula for
// the whole image. Under an opaque top of 200, a bottom of 100 gives (100 * 201) >> 7 = 157.
zResult CompositeOverlayNavColourBottom(CImNav* d, const CImNav* t, CPixel b) {
    return ColourBottomForm<CompositeOverlayPixel>(d, t, b);
}
zResult CompositeScreenWeightedNavColourBottom(CImNav* d, const CImNav* t, CPixel b) {
    return ColourBottomForm<CompositeScreenWeightedPixel>(d, t, b);
}
zResult CompositeMultiplyWeightedNavColourBottom(CImNav* d, const CImNav* t, CPixel b) {
    return ColourBottomForm<CompositeMultiplyWeightedPixel>(d, t, b);
}
zResult CompositeSoftLightNavColourBottom(CImNav* d, const CImNav* t, CPixel b) {
    return ColourBottomForm<CompositeSoftLightPixel>(d, t, b);
}

zResult CompositeByMode(CImage* dst, CImage* top, CImage* bottom, int32_t mode) {
    // The parameter m is used only through decltype. Capturing by reference is enough because
    // ByMode calls the body before it returns.
    return ByMode(mode, [&](auto m) { return ImageForm<decltype(m)>(dst, top, bottom); });
}

zResult CompositeNavByMode(CImNav* dst, const CImNav* top, const CImNav* bottom, int32_t mode) {
    return ByMode(mode, [&](auto m) { return NavForm<decltype(m)>(dst, top, bottom); });
}

zResult CompositeNavColourTopByMode(CImNav* dst, CPixel top, const CImNav* bottom, int32_t mode) {
    return ByMode(mode, [&](auto m) { return ColourTopForm<decltype(m)>(dst, top, bottom); });
}

zResult CompositeNavColourBottomByMode(CImNav* dst, const CImNav* top, CPixel bottom, int32_t mode) {
    return ByMode(mode, [&](auto m) { return ColourBottomForm<decltype(m)>(dst, top, bottom); });
}
