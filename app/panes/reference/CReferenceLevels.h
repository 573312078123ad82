#pragma once
// CReferenceLevels: successive halvings of a reference picture, made when a zoom or pan
// drag first needs them, so that the view redrawn at every move of the drag is
// resampled from a copy little larger than the view instead of area-averaging the
// whole picture. Level n is level n - 1 halved: floor(w / 2) x floor(h / 2), each
// pixel the alpha-weighted mean of its 2 x 2 box, the box of the last column or row
// reaching over the odd one left over, so all levels together hold less than a third
// of the picture's pixels. Level 0 is the picture itself, which the levels never own.
//
// The levels belong to one picture, recognised by its address, its pixels' address
// and its size; asked about another, they are dropped and made again.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCRect.h"

class CImage;

class CReferenceLevels {
public:
    CReferenceLevels() = default;
    ~CReferenceLevels();
    CReferenceLevels(const CReferenceLevels&) = delete;
    CReferenceLevels& operator=(const CReferenceLevels&) = delete;

    // The most reduced level on which the picture's area `area` still spans at least
    // `wanted` (width and height) pixels, made when missing, and *levelArea set to
    // the area on it: left and top rounded down, right and bottom up, within the
    // level. The picture itself (and *levelArea = area) when no level is reduced
    // enough, the most reduced level made when memory cannot make the next; null for a
    // picture without pixels.
    CImage* For(CImage* picture, const zCRect& area, int32_t wantedWidth, int32_t wantedHeight, zCRect* levelArea);
    // Whether every pixel of a level this holds is opaque; false for anything else.
    bool Opaque(const CImage* level) const;
    // Drops every level.
    void Clear();
    // The reduced levels made so far (the picture not counted) and their pixel bytes.
    int32_t Count() const { return levels_.size; }
    int64_t ByteSize() const;

    // One halving of src into dst, which is floor(src width / 2) x floor(src height / 2);
    // false when a side of src is below 2, the sizes do not fit together or either
    // image has no pixels. *opaque, when given, tells whether every pixel of dst is.
    static bool Halve(CImage* dst, CImage* src, bool* opaque = nullptr);

private:
    bool Belongs(const CImage* picture) const;

    const CImage* picture_ = nullptr;
    const void* pixels_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // A level is listed only once it is made and halved whole, with its opacity: the
    // list owns the images.
    struct Level {
        CImage* image;
        bool opaque;
    };
    zCArray<Level> levels_;
};
