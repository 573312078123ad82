#include "app/panes/reference/CReferenceLevels.h"

#include <algorithm>
#include <memory>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

namespace {

// The alpha-weighted mean of the box (x0, y0) to (x1, y1) of nav, as the resampler
// averages a box: A = sum of alpha, each colour sum(channel x alpha) / A, alpha A /
// count; a box that is wholly transparent gives transparent black.
uint32_t BoxMean(const CImNav& nav, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    uint64_t a = 0;
    uint64_t r = 0;
    uint64_t g = 0;
    uint64_t b = 0;
    for (int32_t y = y0; y < y1; ++y) {
        const uint32_t* row = nav.Row(y);
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t p = row[x];
            const uint64_t alpha = p >> 24;
            a += alpha;
            r += ((p >> 16) & 0xFFu) * alpha;
            g += ((p >> 8) & 0xFFu) * alpha;
            b += (p & 0xFFu) * alpha;
        }
    }
    if (a == 0) return 0;
    const auto count = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
    return static_cast<uint32_t>(((a / count) & 0xFFu) << 24 | ((r / a) & 0xFFu) << 16 | ((g / a) & 0xFFu) << 8 |
                                 ((b / a) & 0xFFu));
}

// The mean of a 2 x 2 box; when all four pixels are opaque the alpha weights cancel and
// each colour is its plain sum / 4, two channels at a time.
uint32_t QuadMean(const CImNav& nav, const uint32_t* top, const uint32_t* bottom, int32_t x, int32_t y) {
    const uint32_t p0 = top[x];
    const uint32_t p1 = top[x + 1];
    const uint32_t p2 = bottom[x];
    const uint32_t p3 = bottom[x + 1];
    if ((p0 & p1 & p2 & p3) >> 24 != 0xFFu) return BoxMean(nav, x, y, x + 2, y + 2);
    const uint32_t redBlue = (p0 & 0x00FF00FFu) + (p1 & 0x00FF00FFu) + (p2 & 0x00FF00FFu) + (p3 & 0x00FF00FFu);
    const uint32_t green = (p0 & 0x0000FF00u) + (p1 & 0x0000FF00u) + (p2 & 0x0000FF00u) + (p3 & 0x0000FF00u);
    return 0xFF000000u | ((redBlue >> 2) & 0x00FF00FFu) | ((green >> 2) & 0x0000FF00u);
}

// Level n's side from the picture's: halved n times, rounding down.
int32_t LevelSide(int32_t side, int32_t n) { return n >= 31 ? 0 : side >> n; }

// The picture's area on level n: left and top rounded down, right and bottom up, kept
// within the level's w x h and at least one pixel wide and high.
zCRect LevelArea(const zCRect& area, int32_t n, int32_t w, int32_t h) {
    const int64_t unit = int64_t{1} << n;
    const auto down = [&](int32_t v, int32_t side) {
        return static_cast<int32_t>(std::clamp<int64_t>(v >> n, 0, side - 1));
    };
    const auto up = [&](int32_t v, int32_t low, int32_t side) {
        return static_cast<int32_t>(std::clamp<int64_t>((int64_t{v} + unit - 1) >> n, low + 1, side));
    };
    zCRect r;
    r.left = down(area.left, w);
    r.top = down(area.top, h);
    r.right = up(area.right, r.left, w);
    r.bottom = up(area.bottom, r.top, h);
    return r;
}

}  // namespace

bool CReferenceLevels::Halve(CImage* dst, CImage* src, bool* opaque) {
    if (!dst || !src || !dst->valid || !src->valid || src->width < 2 || src->height < 2) return false;
    const int32_t w = src->width / 2;
    const int32_t h = src->height / 2;
    if (dst->width != w || dst->height != h) return false;
    CImNav from(src, nullptr);
    CImNav to(dst, nullptr);
    if (!from.valid || !to.valid || !from.first || !to.first) return false;
    // The last column and row take the odd one left over.
    const int32_t lastWidth = src->width - 2 * (w - 1);
    const int32_t lastHeight = src->height - 2 * (h - 1);
    uint32_t alphas = 0xFF000000u;
    for (int32_t j = 0; j < h; ++j) {
        const int32_t y = 2 * j;
        uint32_t* out = to.Row(j);
        if (j == h - 1 && lastHeight != 2) {
            for (int32_t i = 0; i < w; ++i) {
                out[i] = BoxMean(from, 2 * i, y, i == w - 1 ? src->width : 2 * i + 2, src->height);
                alphas &= out[i];
            }
            continue;
        }
        const uint32_t* top = from.Row(y);
        const uint32_t* bottom = from.Row(y + 1);
        for (int32_t i = 0; i < w - 1; ++i) {
            out[i] = QuadMean(from, top, bottom, 2 * i, y);
            alphas &= out[i];
        }
        out[w - 1] = lastWidth == 2 ? QuadMean(from, top, bottom, 2 * (w - 1), y)
                                    : BoxMean(from, 2 * (w - 1), y, src->width, y + 2);
        alphas &= out[w - 1];
    }
    if (opaque) *opaque = (alphas >> 24) == 0xFFu;
    return true;
}

bool CReferenceLevels::Belongs(const CImage* picture) const {
    return picture == picture_ && picture->pixels == pixels_ && picture->width == width_ &&
           picture->height == height_;
}

CReferenceLevels::~CReferenceLevels() { Clear(); }

bool CReferenceLevels::Opaque(const CImage* level) const {
    for (int32_t n = 0; n < levels_.size; ++n)
        if (levels_.data[n].image == level) return levels_.data[n].opaque;
    return false;
}

void CReferenceLevels::Clear() {
    for (int32_t n = 0; n < levels_.size; ++n) delete levels_.data[n].image;
    levels_.RemoveAll();
    picture_ = nullptr;
    pixels_ = nullptr;
    width_ = 0;
    height_ = 0;
}

int64_t CReferenceLevels::ByteSize() const {
    int64_t bytes = 0;
    for (int32_t n = 0; n < levels_.size; ++n) {
        const CImage* level = levels_.data[n].image;
        bytes += static_cast<int64_t>(level->rowBytes) * level->height;
    }
    return bytes;
}

CImage* CReferenceLevels::For(CImage* picture, const zCRect& area, int32_t wantedWidth, int32_t wantedHeight,
                              zCRect* levelArea) {
    if (!picture || !picture->valid || !picture->pixels || picture->width < 1 || picture->height < 1) return nullptr;
    if (!Belongs(picture)) {
        Clear();
        picture_ = picture;
        pixels_ = picture->pixels;
        width_ = picture->width;
        height_ = picture->height;
    }
    // The deepest level on which the area still spans what is wanted.
    int32_t wanted = 0;
    for (int32_t n = 1;; ++n) {
        const int32_t w = LevelSide(width_, n);
        const int32_t h = LevelSide(height_, n);
        if (w < 1 || h < 1) break;
        const zCRect r = LevelArea(area, n, w, h);
        if (r.right - r.left < wantedWidth || r.bottom - r.top < wantedHeight) break;
        wanted = n;
    }
    while (Count() < wanted) {
        CImage* above = Count() == 0 ? picture : levels_.data[Count() - 1].image;
        // Made aside, and listed only once whole.
        std::unique_ptr<CImage> level(new CImage(above->width / 2, above->height / 2));
        bool opaque = false;
        if (!level || !level->valid || !Halve(level.get(), above, &opaque)) break;
        if (levels_.Add(Level{level.get(), opaque}) != kSuccess) break;
        (void)level.release();
    }
    const int32_t n = std::min(wanted, Count());
    if (n == 0) {
        if (levelArea) *levelArea = area;
        return picture;
    }
    CImage* level = levels_.data[n - 1].image;
    if (levelArea) *levelArea = LevelArea(area, n, level->width, level->height);
    return level;
}
