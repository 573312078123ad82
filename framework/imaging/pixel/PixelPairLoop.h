#pragma once
// The loop that the two-source pixel operations share: dst(x, y) = pixel(top(x, y),
// bottom(x, y)) over the area that every navigator has in common, each addressed from
// its own first pixel with its own stride. Each output depends only on the two inputs
// at the same place, so the destination may share an image with either source.
//
// A source is either a navigator (NavPixels) or one constant standing for every pixel
// (ConstPixels). The pixel function is a template argument, so the loop is compiled
// with it inlined.

#include <algorithm>
#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/imaging/image/CImageBase.h"

template <class Nav>
struct NavPixels {
    const Nav* nav;

    // A navigator of another pixel size (opened on an image of another depth) would
    // be walked past its rows' ends, so it counts as not valid.
    bool Valid() const { return nav && nav->valid && nav->bytesPerPixel == int32_t(sizeof(typename Nav::Pixel)); }
    void Clip(int32_t& width, int32_t& height) const {
        width = std::min(width, nav->width);
        height = std::min(height, nav->height);
    }
    const typename Nav::Pixel* Row(int32_t y) const { return nav->Row(y); }
};

template <class P>
struct ConstPixels {
    P value;

    struct Repeat {
        const P& value;
        const P& operator[](int32_t) const { return value; }
    };
    bool Valid() const { return true; }
    void Clip(int32_t&, int32_t&) const {}
    Repeat Row(int32_t) const { return Repeat{value}; }
};

// kBadParameter when the destination or a navigator source is missing or not valid;
// otherwise kSuccess, also for an empty common area.
template <class DstNav, class Top, class Bottom>
bool PixelPairValid(DstNav* dst, const Top& top, const Bottom& bottom) {
    return NavPixels<DstNav>{dst}.Valid() && top.Valid() && bottom.Valid();
}

template <class DstNav, class Top, class Bottom, class PixelFn>
zResult ForEachPixelPair(DstNav* dst, const Top& top, const Bottom& bottom, PixelFn pixel) {
    if (!PixelPairValid(dst, top, bottom)) return kBadParameter;
    int32_t width = dst->width;
    int32_t height = dst->height;
    top.Clip(width, height);
    bottom.Clip(width, height);
    for (int32_t y = 0; y < height; ++y) {
        auto* d = dst->Row(y);
        const auto t = top.Row(y);
        const auto b = bottom.Row(y);
        for (int32_t x = 0; x < width; ++x) d[x] = pixel(t[x], b[x]);
    }
    return kSuccess;
}

// The image forms: kBadParameter when an image is missing or not valid, kOutOfMemory
// when a navigator cannot be opened on one, else what run(dst, top, bottom) returns.
// The navigators, opened on the whole images in that order, are closed on every path.
template <class Nav, class Run>
zResult WithImageNavs(CImageBase* dst, CImageBase* top, CImageBase* bottom, Run run) {
    if (!dst || !dst->valid || !top || !top->valid || !bottom || !bottom->valid) return kBadParameter;
    Nav d(dst, nullptr);
    Nav t(top, nullptr);
    Nav b(bottom, nullptr);
    if (!d.valid || !t.valid || !b.valid) return kOutOfMemory;
    return run(&d, &t, &b);
}
