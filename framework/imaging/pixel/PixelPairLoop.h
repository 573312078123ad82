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

namespace pixel_pair_detail {
// A row's pixels from x on, as an array: a navigator's own row, or for a constant the
// given run of copies.
template <class Nav>
const typename Nav::Pixel* RowFrom(const NavPixels<Nav>& source, int32_t y, int32_t x, const typename Nav::Pixel*) {
    return source.Row(y) + x;
}
template <class P>
const P* RowFrom(const ConstPixels<P>&, int32_t, int32_t, const P* copies) {
    return copies;
}
template <class Nav, class P>
void FillCopies(const NavPixels<Nav>&, P*, int32_t) {}
template <class P>
void FillCopies(const ConstPixels<P>& source, P* copies, int32_t n) {
    std::fill(copies, copies + n, source.value);
}

// True when [a, a + n) and [b, b + n) share memory but do not start together.
template <class P>
bool Staggered(const P* a, const P* b, int32_t n) {
    const auto ia = reinterpret_cast<uintptr_t>(a), ib = reinterpret_cast<uintptr_t>(b);
    const uintptr_t bytes = uintptr_t(n) * sizeof(P);
    return ia != ib && ia < ib + bytes && ib < ia + bytes;
}
}  // namespace pixel_pair_detail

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

// As ForEachPixelPair, but a run of pixels at a time through
// row(dst, top, bottom, count), which must give what pixel gives for each. A run where
// the destination overlaps a source without starting at the same pixel goes through
// pixel, in order, so that the overlap shows as it would pixel by pixel.
template <class DstNav, class Top, class Bottom, class RowFn, class PixelFn>
zResult ForEachPixelRun(DstNav* dst, const Top& top, const Bottom& bottom, RowFn row, PixelFn pixel) {
    using P = typename DstNav::Pixel;
    using namespace pixel_pair_detail;
    if (!PixelPairValid(dst, top, bottom)) return kBadParameter;
    int32_t width = dst->width;
    int32_t height = dst->height;
    top.Clip(width, height);
    bottom.Clip(width, height);
    constexpr int32_t kRun = 512;
    P topCopies[kRun], bottomCopies[kRun];
    FillCopies(top, topCopies, kRun);
    FillCopies(bottom, bottomCopies, kRun);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; x += kRun) {
            const int32_t n = std::min(kRun, width - x);
            P* d = dst->Row(y) + x;
            const P* t = RowFrom(top, y, x, topCopies);
            const P* b = RowFrom(bottom, y, x, bottomCopies);
            if (Staggered(d, t, n) || Staggered(d, b, n)) {
                for (int32_t i = 0; i < n; ++i) d[i] = pixel(t[i], b[i]);
            } else {
                row(d, t, b, n);
            }
        }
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
