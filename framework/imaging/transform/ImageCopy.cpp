/*
 * Copies pixels between navigators, and from coded images, converting between 8 and 32 bits where
 * the depths differ. CopyImage limits the work to the area both images share and hands
 * RunImageForm one routine for a source navigator and one for a coded source. CopyNav then chooses
 * by depth, and within one image it also orders the rows so that overlapping areas copy correctly.
 * Sizes and depths are checked before pixels are written, because the row loops do no bounds
 * checks of their own.
 */
#include "framework/imaging/transform/ImageCopy.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "framework/imaging/image/ImageBlocks.h"
#include "framework/imaging/image/ImageForms.h"
#include "framework/imaging/image/NavAccess.h"

namespace {

// The checks every copy form makes first.
NavCheck CopyChecks(const CImNavBase* dst, const CImNavBase* src) {
    if (!NavUsable(dst) || !NavUsable(src)) return NavStop(kBadParameter);
    // An empty destination succeeds before the sizes are compared, so it is accepted with a usable
    // source of any size.
    if (NavEmpty(*dst)) return NavStop(kSuccess);
    if (!NavSameSize(*dst, *src)) return NavStop(kBadParameter);
    return NavGoOn();
}

template <class D, class S>
zResult ConvertRows(CImNavBase* dst, const CImNavBase* src, int32_t dstDepth, int32_t srcDepth) {
    const NavCheck checked = CopyChecks(dst, src);
    if (!checked.goOn) return checked.result;
    // The depths must match D and S, since the rows are read and written through those types; a
    // mismatch would run past the row's end.
    if (dst->bytesPerPixel != dstDepth || src->bytesPerPixel != srcDepth) return kBadParameter;
    for (int32_t y = 0; y < dst->height; ++y) {
        D* out = NavRow<D>(*dst, y);
        const S* in = NavRow<S>(*src, y);
        for (int32_t x = 0; x < dst->width; ++x) StorePixel(out[x], in[x]);
    }
    return kSuccess;
}

}  // namespace

zResult CopyNavRows(CImNavBase* dst, const CImNavBase* src) {
    if (!NavUsable(dst) || !NavUsable(src)) return kBadParameter;
    if (dst->image && dst->image->IsCompressed()) return kBadParameter;
    if (NavEmpty(*dst)) return kSuccess;
    if (!NavSameSize(*dst, *src)) return kBadParameter;
    // Rows of one depth only: bytes of a wider pixel would overrun the destination rows.
    if (dst->bytesPerPixel != src->bytesPerPixel) return kBadParameter;
    const size_t bytes = size_t(dst->width) * size_t(src->bytesPerPixel);
    for (int32_t y = 0; y < dst->height; ++y) {
        // memcpy needs separate rows, so a copy within one row of the same image has to go through
        // CopyNav, which uses memmove for it.
        std::memcpy(NavRow<unsigned char>(*dst, y), NavRow<unsigned char>(*src, y), bytes);
    }
    return kSuccess;
}

zResult CopyNav(CImNavBase* dst, const CImNavBase* src) {
    const NavCheck checked = CopyChecks(dst, src);
    if (!checked.goOn) return checked.result;
    if (dst->bytesPerPixel != src->bytesPerPixel) {
        if (dst->bytesPerPixel == 4 && src->bytesPerPixel == 1) return CopyNav8To32(dst, src);
        if (dst->bytesPerPixel == 1 && src->bytesPerPixel == 4) return CopyNav32To8(dst, src);
        return kBadParameter;
    }
    // A destination above its source in the same image needs no special order: moving rows 5 to 7
    // up to 4 to 6 from the top reads each row before it is overwritten. Moving rows 4 to 6 down
    // to 5 to 7 that way would repeat row 4 throughout.
    if (dst->image && dst->image == src->image && dst->rect.top >= src->rect.top) {
        const size_t bytes = size_t(dst->width) * size_t(src->bytesPerPixel);
        if (dst->rect.top == src->rect.top) {
            // Same rows: each may overlap itself.
            for (int32_t y = 0; y < dst->height; ++y) {
                std::memmove(NavRow<unsigned char>(*dst, y), NavRow<unsigned char>(*src, y), bytes);
            }
        } else {
            // Destination lower: bottom rows first, before the copy overwrites them.
            for (int32_t y = dst->height - 1; y >= 0; --y) {
                std::memmove(NavRow<unsigned char>(*dst, y), NavRow<unsigned char>(*src, y), bytes);
            }
        }
        return kSuccess;
    }
    return CopyNavRows(dst, src);
}

zResult CopyNav8To32(CImNavBase* dst, const CImNavBase* src) {
    return ConvertRows<CPixel, uint8_t>(dst, src, 4, 1);
}

zResult CopyNav32To8(CImNavBase* dst, const CImNavBase* src) {
    return ConvertRows<uint8_t, CPixel>(dst, src, 1, 4);
}

zResult CopyNavFromCoded(CImNavBase* dst, CImageBase* srcImage) {
    if (!srcImage || !NavUsable(dst) || !srcImage->valid) return kBadParameter;
    if (NavEmpty(*dst)) return kSuccess;
    zResult result = kSuccess;
    const bool coded = WithImageBlock(srcImage, [&](auto& block) {
        // Rows and columns beyond the block would be read past its end.
        if (dst->width > block.width || dst->height > block.height) {
            result = kBadParameter;
            return;
        }
        // sizeof and decltype do not evaluate block.Next(), so finding the block's pixel type
        // consumes no pixel.
        ForDepthPair(dst->bytesPerPixel, int32_t(sizeof(block.Next())), [&](auto d, auto) {
            using D = decltype(d);
            using S = std::remove_reference_t<decltype(block.Next())>;
            for (int32_t y = 0; y < dst->height; ++y) {
                D* out = NavRow<D>(*dst, y);
                // Each row needs its own seek because the destination may be narrower than the
                // block: after 10 pixels of a row of 16, the next one read would be column 10 of
                // the same row.
                block.Seek(0, y);
                // The same depth takes whole runs at a time.
                if constexpr (std::is_same_v<D, S>) {
                    block.NextRun(out, dst->width);
                } else {
                    for (int32_t x = 0; x < dst->width; ++x) StorePixel(out[x], block.Next());
                }
            }
        });
    });
    // The lambda's return leaves only the lambda, so its refusal travels out through result; a
    // source that is not coded is refused here.
    return coded ? result : kBadParameter;
}

zResult CopyImage(CImageBase* dst, CImageBase* src) {
    if (!dst || !src) return kBadParameter;
    // Both copies start at the top left corner: a 100 x 50 source and an 80 x 60 destination share
    // 80 x 50 pixels.
    const zCRect area(0, 0, std::min(dst->width, src->width), std::min(dst->height, src->height));
    return RunImageForm(
        dst, src, &area, [](CImNavBase* d, const CImNavBase* s) { return CopyNav(d, s); },
        [](CImNavBase* d, CImageBase* s) { return CopyNavFromCoded(d, s); });
}
