/*
 * Draws a source image onto a destination of another size by cutting both into matching
 * rectangles, so that the borders keep their thickness and the middle takes up the difference.
 * Each entry point lays out a table of source and destination rectangles and passes the entries in
 * order to DrawPiece, which opens a navigator on either side and picks the copy, tile or scale
 * routine. The first result other than kSuccess ends the drawing; pieces drawn before it are not
 * undone.
 */
#include "framework/imaging/transform/ImageStretch.h"

#include <algorithm>

#include "framework/core/math/zCRect.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImageBase.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/imaging/transform/ImageTile.h"

namespace {

// kScale keeps ScaleNav bilinear at every ratio, while kScaleBox lets it average boxes once both
// axes shrink by 2 or more.
enum class Piece { kCopy, kTile, kScale, kScaleBox };

zResult DrawPiece(CImageBase* dst, const zCRect& to, CImageBase* src, const zCRect& from,
                  Piece how, zResult unopened) {
    CImNav srcNav(src, &from);
    CImNav dstNav(dst, &to);
    // The caller chooses the code for a navigator that does not open: kCreateObjectError for three
    // parts, kBadParameter for nine.
    if (!srcNav.valid || !dstNav.valid) return unopened;
    switch (how) {
        case Piece::kCopy:
            return CopyNav(&dstNav, &srcNav);
        case Piece::kTile:
            return TileNav(&dstNav, &srcNav, 0);
        case Piece::kScale:
            return ScaleNav(&dstNav, &srcNav, 0);
        case Piece::kScaleBox:
            return ScaleNav(&dstNav, &srcNav, 1);
    }
    return kBadParameter;
}

}  // namespace

zResult StretchImageThreePart(CImageBase* dst, CImageBase* src, int32_t horizontal,
                              int32_t tileMiddle) {
    if (!dst || !src) return kBadParameter;
    const int32_t W = dst->width;
    const int32_t H = dst->height;
    const int32_t w = src->width;
    const int32_t h = src->height;
    const Piece middle = tileMiddle ? Piece::kTile : Piece::kScaleBox;
    struct Band {
        zCRect from;
        zCRect to;
        Piece how;
    };
    Band bands[3];
    if (!horizontal) {
        // Capping at H / 2 keeps the end bands from overlapping. With h = 30, H = 100 gives s = 10
        // and source rows 10 to 20 fill rows 10 to 90; H = 16 gives s = 8 and leaves the middle no
        // rows.
        const int32_t s = std::min(H / 2, h / 3);
        bands[0] = {zCRect(0, 0, W, s), zCRect(0, 0, W, s), Piece::kScaleBox};
        bands[1] = {zCRect(0, h - s, W, h), zCRect(0, H - s, W, H), Piece::kScaleBox};
        bands[2] = {zCRect(0, s, W, h - s), zCRect(0, s, W, H - s), middle};
    } else {
        const int32_t s = std::min(W / 2, w / 3);
        bands[0] = {zCRect(0, 0, s, H), zCRect(0, 0, s, H), Piece::kScaleBox};
        bands[1] = {zCRect(w - s, 0, w, H), zCRect(W - s, 0, W, H), Piece::kScaleBox};
        bands[2] = {zCRect(s, 0, w - s, H), zCRect(s, 0, W - s, H), middle};
    }
    for (const Band& band : bands) {
        const zResult result = DrawPiece(dst, band.to, src, band.from, band.how, kCreateObjectError);
        if (result != kSuccess) return result;
    }
    return kSuccess;
}

zResult StretchImageNinePart(CImageBase* dst, CImageBase* src, int32_t tile) {
    if (!dst || !src) return kBadParameter;
    const int32_t W = dst->width;
    const int32_t H = dst->height;
    const int32_t w = src->width;
    const int32_t h = src->height;
    // Corners have the same size on both sides, as CopyNav requires. With w = 90 and W = 40, cw is
    // 20: the right corner reads columns 70 to 90 and meets the left one at column 20.
    const int32_t cw = std::min(w / 3, W / 2);
    const int32_t ch = std::min(h / 3, H / 2);
    const Piece fill = tile ? Piece::kTile : Piece::kScale;
    struct Cell {
        zCRect from;
        zCRect to;
        Piece how;
    };
    // The centre always takes the source's middle third, also when cw or ch are capped.
    const Cell cells[9] = {
        {zCRect(0, 0, cw, ch), zCRect(0, 0, cw, ch), Piece::kCopy},
        {zCRect(w - cw, 0, w, ch), zCRect(W - cw, 0, W, ch), Piece::kCopy},
        {zCRect(0, h - ch, cw, h), zCRect(0, H - ch, cw, H), Piece::kCopy},
        {zCRect(w - cw, h - ch, w, h), zCRect(W - cw, H - ch, W, H), Piece::kCopy},
        {zCRect(cw, 0, w - cw, ch), zCRect(cw, 0, W - cw, ch), fill},
        {zCRect(cw, h - ch, w - cw, h), zCRect(cw, H - ch, W - cw, H), fill},
        {zCRect(w - cw, ch, w, h - ch), zCRect(W - cw, ch, W, H - ch), fill},
        {zCRect(0, ch, cw, h - ch), zCRect(0, ch, cw, H - ch), fill},
        {zCRect(w / 3, h / 3, w - w / 3, h - h / 3), zCRect(cw, ch, W - cw, H - ch), fill},
    };
    for (const Cell& cell : cells) {
        const zResult result = DrawPiece(dst, cell.to, src, cell.from, cell.how, kBadParameter);
        if (result != kSuccess) return result;
    }
    return kSuccess;
}
