/*
 * Blends two sources into a destination with a layer mode chosen by number, for CPixel, CPixel64
 * and mono pixels. The navigator and constant forms wrap their sources as pixel readers and meet
 * in Mix, which validates them, resolves the mode and runs the loop. Image forms open navigators
 * and then call the matching navigator form.
 */
#include "framework/imaging/blend/MixOperations.h"

#include "framework/imaging/blend/CLayerMix.h"
#include "framework/imaging/blend/MixRows.h"
#include "framework/imaging/pixel/PixelPairLoop.h"

namespace {

// Names the pixel form explicitly because CPixel and mono images share CImNav, so the navigator
// type cannot tell them apart.
enum class Form { k32, k64, kMono };

// Resolves the mode once; the loop is compiled per mode with its pixel function inlined,
// and CPixel images go a run at a time through the mode's vector form where it has one.
template <Form kForm, class DstNav, class Top, class Bottom>
zResult Mix(DstNav* dst, const Top& top, const Bottom& bottom, int32_t mode) {
    if (!PixelPairValid(dst, top, bottom)) return kBadParameter;
    // This value stands when the mode is unknown and the body is not run, so a bad mode is an
    // error here, unlike in CompositeByMode.
    zResult result = kBadParameter;
    WithLayerMixMode(mode, [&](auto m) {
        using M = decltype(m);
        // Decided at compile time, so a CPixel64 navigator never meets the 32-bit row code.
        if constexpr (kForm == Form::k32) {
            const auto pixel = [](CPixel t, CPixel b) { return M::Pixel(t, b); };
            // Null for Dissolve (4) and for Hue to Colour (24 to 27), which have no row form and
            // go pixel by pixel.
            const PixelRowFn row = FindLayerMixRow(M::kMode, ActiveSimdLevel());
            result = row ? ForEachPixelRun(dst, top, bottom, row, pixel) : ForEachPixelPair(dst, top, bottom, pixel);
        } else if constexpr (kForm == Form::k64) {
            result = ForEachPixelPair(dst, top, bottom,
                                      [](const CPixel64& t, const CPixel64& b) { return M::Pixel64(t, b); });
        } else {
            // Mono gets no row lookup: the row kernels split a word into 8-bit channels and would
            // misread a 16-bit level.
            result = ForEachPixelPair(dst, top, bottom, [](uint32_t t, uint32_t b) { return M::PixelMono(t, b); });
        }
    });
    return result;
}

using Navs = NavPixels<CImNav>;
using Navs64 = NavPixels<CImNav64>;

}  // namespace

zResult MixNav(CImNav* dst, const CImNav* top, const CImNav* bottom, int32_t mode) {
    return Mix<Form::k32>(dst, Navs{top}, Navs{bottom}, mode);
}

zResult MixNavColourBottom(CImNav* dst, const CImNav* top, const CPixel& bottom, int32_t mode) {
    return Mix<Form::k32>(dst, Navs{top}, ConstPixels<CPixel>{bottom}, mode);
}

zResult MixNavColourTop(CImNav* dst, const CPixel& top, const CImNav* bottom, int32_t mode) {
    return Mix<Form::k32>(dst, ConstPixels<CPixel>{top}, Navs{bottom}, mode);
}

zResult MixImages(CImage* dst, CImage* top, CImage* bottom, int32_t mode) {
    return WithImageNavs<CImNav>(dst, top, bottom,
                                 [mode](CImNav* d, CImNav* t, CImNav* b) { return MixNav(d, t, b, mode); });
}

zResult MixNav64(CImNav64* dst, const CImNav64* top, const CImNav64* bottom, int32_t mode) {
    return Mix<Form::k64>(dst, Navs64{top}, Navs64{bottom}, mode);
}

zResult MixNav64ColourBottom(CImNav64* dst, const CImNav64* top, const CPixel64& bottom, int32_t mode) {
    return Mix<Form::k64>(dst, Navs64{top}, ConstPixels<CPixel64>{bottom}, mode);
}

zResult MixNav64ColourTop(CImNav64* dst, const CPixel64& top, const CImNav64* bottom, int32_t mode) {
    return Mix<Form::k64>(dst, ConstPixels<CPixel64>{top}, Navs64{bottom}, mode);
}

// The base pointers do not prove a 64-bit pixel size, so a mismatch shows up only at run time, as
// kBadParameter.
zResult MixImages64(CImageBase* dst, CImageBase* top, CImageBase* bottom, int32_t mode) {
    return WithImageNavs<CImNav64>(
        dst, top, bottom, [mode](CImNav64* d, CImNav64* t, CImNav64* b) { return MixNav64(d, t, b, mode); });
}

zResult MixNavMono(CImNav* dst, const CImNav* top, const CImNav* bottom, int32_t mode) {
    return Mix<Form::kMono>(dst, Navs{top}, Navs{bottom}, mode);
}

// The constant is a whole mono word, not a bare level: 0xFFFF8000 is level 0x8000 at full alpha,
// while 0x8000 alone has alpha 0.
zResult MixNavMonoLevelBottom(CImNav* dst, const CImNav* top, uint32_t bottom, int32_t mode) {
    return Mix<Form::kMono>(dst, Navs{top}, ConstPixels<uint32_t>{bottom}, mode);
}

zResult MixNavMonoLevelTop(CImNav* dst, uint32_t top, const CImNav* bottom, int32_t mode) {
    return Mix<Form::kMono>(dst, ConstPixels<uint32_t>{top}, Navs{bottom}, mode);
}

// Takes the same types as MixImages, so the compiler cannot catch a mix-up; the caller must know
// which pixel form the images hold.
zResult MixImagesMono(CImage* dst, CImage* top, CImage* bottom, int32_t mode) {
    return WithImageNavs<CImNav>(dst, top, bottom,
                                 [mode](CImNav* d, CImNav* t, CImNav* b) { return MixNavMono(d, t, b, mode); });
}
