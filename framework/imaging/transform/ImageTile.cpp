#include "framework/imaging/transform/ImageTile.h"

#include <cstring>
#include <numeric>

#include "framework/core/base/zAlloc.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImageBase.h"
#include "framework/imaging/image/NavAccess.h"

namespace {

// The source column or row that the destination's first one shows.
int32_t TileStart(int32_t anchor, bool horizontal, int32_t dstSize, int32_t srcSize) {
    const int32_t rest = dstSize % srcSize;
    switch (anchor) {
        case 1:
            return horizontal ? srcSize - 1 - rest : 0;
        case 2:
            return horizontal ? 0 : srcSize - 1 - rest;
        case 3:
            return srcSize - 1 - rest;
        case 4:
            return srcSize - 1 - rest / 2;
        default:
            return 0;
    }
}

template <class D, class S>
void Tile(CImNavBase& dst, const CImNavBase& src, int32_t x0, int32_t y0) {
    int32_t sy = y0;
    for (int32_t y = 0; y < dst.height; ++y) {
        D* out = NavRow<D>(dst, y);
        const S* in = NavRow<S>(src, sy);
        int32_t sx = x0;
        for (int32_t x = 0; x < dst.width; ++x) {
            StorePixel(out[x], in[sx]);
            if (++sx == src.width) sx = 0;
        }
        if (++sy == src.height) sy = 0;
    }
}

// Writes src rotated right by shift pixels (of `pixel` bytes) into out; both hold
// `count` pixels and do not overlap.
void CopyRotated(unsigned char* out, const unsigned char* in, int32_t count, int32_t shift,
                 size_t pixel) {
    const size_t head = size_t(shift) * pixel;
    const size_t tail = size_t(count - shift) * pixel;
    std::memcpy(out, in + tail, head);
    std::memcpy(out + head, in, tail);
}

}  // namespace

zResult TileNav(CImNavBase* dst, const CImNavBase* src, int32_t anchor) {
    if (!NavUsable(dst) || !NavUsable(src)) return kBadParameter;
    if (NavEmpty(*dst)) return kSuccess;
    // The source's size divides every position; an empty one has nothing to repeat.
    if (NavEmpty(*src)) return kBadParameter;
    const int32_t x0 = TileStart(anchor, true, dst->width, src->width);
    const int32_t y0 = TileStart(anchor, false, dst->height, src->height);
    ForDepthPair(dst->bytesPerPixel, src->bytesPerPixel, [&](auto d, auto s) {
        Tile<decltype(d), decltype(s)>(*dst, *src, x0, y0);
    });
    return kSuccess;
}

zResult TileImage(CImageBase* dst, CImageBase* src, int32_t anchor) {
    if (!dst || !src) return kBadParameter;
    CImNav srcNav(src, nullptr);
    CImNav dstNav(dst, nullptr);
    if (!srcNav.valid || !dstNav.valid) return kOutOfMemory;
    return TileNav(&dstNav, &srcNav, anchor);
}

zResult WrapScrollNav(CImNavBase* nav, const zCPoint* offset) {
    if (!NavUsable(nav) || !offset) return kBadParameter;
    const int32_t w = nav->width;
    const int32_t h = nav->height;
    if (w <= 0 || h <= 0) return kSuccess;
    const int32_t sx = int32_t(((int64_t(offset->x) % w) + w) % w);
    const int32_t sy = int32_t(((-int64_t(offset->y) % h) + h) % h);
    if (sx == 0 && sy == 0) return kSuccess;
    const size_t pixel = size_t(nav->bytesPerPixel);

    if (sy == 0) {
        // Rotate each row through a buffer of its smaller part.
        const bool keepFirst = sx > w / 2;
        const int32_t kept = keepFirst ? w - sx : sx;
        auto* scratch = static_cast<unsigned char*>(gAllocHook(size_t(kept) * pixel, 0));
        if (!scratch) return kOutOfMemory;
        const size_t keptBytes = size_t(kept) * pixel;
        const size_t restBytes = size_t(w - kept) * pixel;
        for (int32_t y = 0; y < h; ++y) {
            unsigned char* row = NavRow<unsigned char>(*nav, y);
            if (keepFirst) {
                // [A B] with A the first w - sx pixels becomes [B A].
                std::memcpy(scratch, row, keptBytes);
                std::memmove(row, row + keptBytes, restBytes);
                std::memcpy(row + restBytes, scratch, keptBytes);
            } else {
                std::memcpy(scratch, row + restBytes, keptBytes);
                std::memmove(row + keptBytes, row, restBytes);
                std::memcpy(row, scratch, keptBytes);
            }
        }
        gFreeHook(scratch);
        return kSuccess;
    }

    // Row y takes old row (y + sy) mod h, rotated by sx. The rows fall into gcd(h, sy)
    // cycles; each is followed once with its first row held in the scratch row.
    const size_t rowBytes = size_t(w) * pixel;
    auto* scratch = static_cast<unsigned char*>(gAllocHook(rowBytes, 0));
    if (!scratch) return kOutOfMemory;
    const int32_t cycles = std::gcd(h, sy);
    for (int32_t start = 0; start < cycles; ++start) {
        std::memcpy(scratch, NavRow<unsigned char>(*nav, start), rowBytes);
        int32_t y = start;
        for (;;) {
            const int32_t from = int32_t((int64_t(y) + sy) % h);
            if (from == start) break;
            CopyRotated(NavRow<unsigned char>(*nav, y), NavRow<unsigned char>(*nav, from), w, sx,
                        pixel);
            y = from;
        }
        CopyRotated(NavRow<unsigned char>(*nav, y), scratch, w, sx, pixel);
    }
    gFreeHook(scratch);
    return kSuccess;
}
