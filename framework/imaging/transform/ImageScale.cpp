#include "framework/imaging/transform/ImageScale.h"

#include <algorithm>
#include <type_traits>

#include "framework/core/base/zAlloc.h"
#include "framework/imaging/rle/CRLE8Sampler.h"
#include "framework/imaging/rle/CRLESampler.h"
#include "framework/imaging/image/ImageBlocks.h"
#include "framework/imaging/image/ImageForms.h"
#include "framework/imaging/image/NavAccess.h"
#include "framework/imaging/pixel/SimdLevel.h"
#include "framework/imaging/transform/ScaleRows.h"

namespace {

constexpr int64_t kOne = 0x10000;
// A step of two source pixels per destination pixel or more is a reduction by 2.
constexpr int64_t kHalving = 0x20000;
// ScaleNav takes sources up to this size on either side; larger ones give 6 (the other
// forms take any size).
constexpr int32_t kMaxBilinearSource = 32766;

// 16.16 step along one axis, and the phase of the bilinear family: with a step of half
// a pixel or more the first sample falls at step - 1 and the last on the last source
// pixel; enlarging beyond 2x starts at -0.5.
struct Axis {
    int64_t step;
    int64_t offset;
};

Axis AxisFor(int32_t srcSize, int32_t dstSize) {
    const int64_t step = (int64_t(srcSize) << 16) / dstSize;
    return Axis{step, step >= 0x8000 ? kOne - step : 0x8000};
}

// The bilinear neighbours along one axis of position p. Before the first pixel and at
// the last one a single pixel serves (single set).
struct Tap {
    int32_t first;
    int32_t second;
    uint32_t weight;
    bool single;
};

inline Tap TapAt(int64_t p, int32_t size) {
    const uint32_t weight = uint32_t(p >> 8) & 255;
    if (p < 0) return Tap{0, 0, weight, true};
    const int64_t n = p >> 16;
    if (n < size - 1) return Tap{int32_t(n), int32_t(n) + 1, weight, false};
    const int32_t last = int32_t(std::min<int64_t>(n, size - 1));
    return Tap{last, last, weight, true};
}

// Box range of destination index i: [start, end) in source pixels.
inline int64_t BoxEdge(int64_t i, int64_t step) { return (i * step) >> 16; }

// Channel lerps on 8-bit values: L and L1 (which reaches 255 from 255 at f = 255).
inline int32_t Lerp(int32_t a, int32_t b, uint32_t f) { return a + ((b - a) * int32_t(f) >> 8); }
inline int32_t Lerp1(int32_t a, int32_t b, uint32_t f) {
    return a + ((b - a + 1) * int32_t(f) >> 8);
}

NavCheck ScaleChecks(const CImNavBase* dst, const CImNavBase* src) {
    if (!NavUsable(dst) || !NavUsable(src)) return NavStop(kBadParameter);
    if (NavEmpty(*dst)) return NavStop(kSuccess);
    // Steps divide by the destination and positions index the source.
    if (NavEmpty(*src)) return NavStop(kBadParameter);
    return NavGoOn();
}

// The columns split into a leading and a trailing run of single-column taps and the
// run of two-column taps between them, [start, end). Finding the split once keeps the
// tap tests out of the inner loops.
struct ColumnSplit {
    int32_t start;
    int32_t end;
};

ColumnSplit SplitColumns(const Axis& ax, int32_t srcWidth, int32_t dstWidth) {
    ColumnSplit split{0, 0};
    while (split.start < dstWidth && split.start * ax.step - ax.offset < 0) ++split.start;
    split.end = split.start;
    while (split.end < dstWidth && !TapAt(split.end * ax.step - ax.offset, srcWidth).single) {
        ++split.end;
    }
    return split;
}

// The bilinear walk shared by ScaleNav, ScaleNavOver and ScaleNavAlpha. inner gets the
// four neighbours, edge the two pixels of the single column at the right edge (and
// before the first one).
template <class D, class S, class Inner, class Edge>
void BilinearRows(CImNavBase& dst, const CImNavBase& src, Inner inner, Edge edge) {
    const Axis ax = AxisFor(src.width, dst.width);
    const Axis ay = AxisFor(src.height, dst.height);
    const ColumnSplit split = SplitColumns(ax, src.width, dst.width);
    for (int32_t y = 0; y < dst.height; ++y) {
        const Tap ty = TapAt(int64_t(y) * ay.step - ay.offset, src.height);
        const S* row0 = NavRow<S>(src, ty.first);
        const S* row1 = NavRow<S>(src, ty.second);
        D* out = NavRow<D>(dst, y);
        const uint32_t wy = ty.weight;
        auto single = [&](int32_t x) {
            const Tap tx = TapAt(x * ax.step - ax.offset, src.width);
            edge(out[x], row0[tx.first], row1[tx.first], wy);
        };
        for (int32_t x = 0; x < split.start; ++x) single(x);
        int64_t p = split.start * ax.step - ax.offset;
        for (int32_t x = split.start; x < split.end; ++x, p += ax.step) {
            const size_t n = size_t(p >> 16);
            const uint32_t wx = uint32_t(p >> 8) & 255;
            inner(out[x], row0[n], row0[n + 1], row1[n], row1[n + 1], wx, wy);
        }
        for (int32_t x = split.end; x < dst.width; ++x) single(x);
    }
}

// The lerps of plain bilinear: L on every channel; the single edge column of 8-bit
// sources takes L1.
inline CPixel LerpValue(CPixel a, CPixel b, uint32_t f) {
    CPixel v;
    LerpPixels(v, a, b, f);
    return v;
}
inline uint8_t LerpValue(uint8_t a, uint8_t b, uint32_t f) { return uint8_t(Lerp(a, b, f)); }
inline CPixel EdgeLerp(CPixel a, CPixel b, uint32_t f) { return LerpValue(a, b, f); }
inline uint8_t EdgeLerp(uint8_t a, uint8_t b, uint32_t f) { return uint8_t(Lerp1(a, b, f)); }

// Plain bilinear computed as its formula reads, horizontal lerps first: each source
// row's horizontal lerps are kept while consecutive destination rows share the row, so
// enlarging does them once per source row. Needs two rows of scratch; answers false
// when they cannot be had.
template <class D, class S>
bool ScaleBilinearByRows(CImNavBase& dst, const CImNavBase& src) {
    const Axis ax = AxisFor(src.width, dst.width);
    const Axis ay = AxisFor(src.height, dst.height);
    const ColumnSplit split = SplitColumns(ax, src.width, dst.width);
    const size_t span = size_t(split.end - split.start);
    if (span == 0) return false;
    auto* scratch = static_cast<S*>(gAllocHook(2 * span * sizeof(S), 0));
    if (!scratch) return false;
    S* slots[2] = {scratch, scratch + span};
    // The vector lerps, for 32-bit sources at a vector level; positions then stay below
    // 2^31 as sources are at most kMaxBilinearSource wide.
    const ScaleRowFns* rows = FindScaleRows(ActiveSimdLevel());
    int32_t held[2] = {-1, -1};
    // The horizontal lerps of source row r, computed into the slot not holding `keep`.
    auto across = [&](int32_t r, int32_t keep) -> const S* {
        for (int i = 0; i < 2; ++i)
            if (held[i] == r) return slots[i];
        const int i = held[0] == keep ? 1 : 0;
        const S* row = NavRow<S>(src, r);
        S* out = slots[i];
        int64_t p = split.start * ax.step - ax.offset;
        held[i] = r;
        if constexpr (std::is_same_v<S, CPixel>) {
            if (rows) {
                rows->lerpAcross(out, row, int32_t(p), int32_t(ax.step), int32_t(span));
                return out;
            }
        }
        for (size_t k = 0; k < span; ++k, p += ax.step) {
            const size_t n = size_t(p >> 16);
            out[k] = LerpValue(row[n], row[n + 1], uint32_t(p >> 8) & 255);
        }
        return out;
    };
    for (int32_t y = 0; y < dst.height; ++y) {
        const Tap ty = TapAt(int64_t(y) * ay.step - ay.offset, src.height);
        const S* top = across(ty.first, ty.second);
        const S* bottom = across(ty.second, ty.first);
        const S* row0 = NavRow<S>(src, ty.first);
        const S* row1 = NavRow<S>(src, ty.second);
        D* out = NavRow<D>(dst, y);
        const uint32_t wy = ty.weight;
        auto single = [&](int32_t x) {
            const Tap tx = TapAt(x * ax.step - ax.offset, src.width);
            StorePixel(out[x], EdgeLerp(row0[tx.first], row1[tx.first], wy));
        };
        for (int32_t x = 0; x < split.start; ++x) single(x);
        D* middle = out + split.start;
        bool vertical = false;
        if constexpr (std::is_same_v<D, CPixel> && std::is_same_v<S, CPixel>) {
            if (rows) rows->lerp(middle, top, bottom, wy, int32_t(span));
            vertical = rows != nullptr;
        }
        if (!vertical) {
            for (size_t k = 0; k < span; ++k) StorePixel(middle[k], LerpValue(top[k], bottom[k], wy));
        }
        for (int32_t x = split.end; x < dst.width; ++x) single(x);
    }
    gFreeHook(scratch);
    return true;
}

template <class D, class S>
void ScaleBilinear(CImNavBase& dst, const CImNavBase& src) {
    if (ScaleBilinearByRows<D, S>(dst, src)) return;
    BilinearRows<D, S>(
        dst, src,
        [](D& out, S a, S b, S c, S d, uint32_t fx, uint32_t fy) {
            StorePixel(out, LerpValue(LerpValue(a, b, fx), LerpValue(c, d, fx), fy));
        },
        [](D& out, S top, S bottom, uint32_t fy) { StorePixel(out, EdgeLerp(top, bottom, fy)); });
}

// Sample that lends no colour from transparent pixels; at the edge column the plain
// vertical lerp.
template <class Write>
void ScaleAlphaAware(CImNavBase& dst, const CImNavBase& src, Write write) {
    BilinearRows<CPixel, CPixel>(
        dst, src,
        [&](CPixel& out, CPixel a, CPixel b, CPixel c, CPixel d, uint32_t fx, uint32_t fy) {
            write(out, BilinearBlendPixelsAlpha(a, b, c, d, fx, fy));
        },
        [&](CPixel& out, CPixel top, CPixel bottom, uint32_t fy) {
            CPixel v;
            LerpPixels(v, top, bottom, fy);
            write(out, v);
        });
}

// Sums over a box. 64-bit, so that boxes of any size add up without overflow.
struct BoxSums {
    uint64_t alpha = 0;
    uint64_t red = 0;
    uint64_t green = 0;
    uint64_t blue = 0;

    void Add(CPixel p) {
        alpha += p >> 24;
        red += (p >> 16) & 0xFF;
        green += (p >> 8) & 0xFF;
        blue += p & 0xFF;
    }
    // An 8-bit value counts as blue.
    void Add(uint8_t v) { blue += v; }
    // Colour weighted by alpha, for the alpha-aware boxes.
    void AddWeighted(CPixel p) {
        const uint32_t a = p >> 24;
        alpha += a;
        red += ((p >> 16) & 0xFF) * a;
        green += ((p >> 8) & 0xFF) * a;
        blue += (p & 0xFF) * a;
    }
};

inline uint32_t DivideDown(uint64_t sum, uint64_t count) {
    if ((sum | count) >> 32 == 0) return uint32_t(sum) / uint32_t(count);
    return uint32_t(sum / count);
}

// The plain mean of a box, written at the destination's depth.
template <class D, class S>
void StoreMean(D& out, const BoxSums& s, uint64_t count) {
    if constexpr (std::is_same_v<S, CPixel>) {
        if constexpr (std::is_same_v<D, CPixel>) {
            out = (DivideDown(s.alpha, count) << 24) | (DivideDown(s.red, count) << 16) |
                  (DivideDown(s.green, count) << 8) | DivideDown(s.blue, count);
        } else {
            out = uint8_t(DivideDown(s.red + s.green + s.blue, 3 * count));
        }
    } else {
        StorePixel(out, uint8_t(DivideDown(s.blue, count)));
    }
}

// The alpha-weighted mean of a box whose alpha sum is not 0.
inline CPixel WeightedMean(const BoxSums& s, uint64_t count) {
    return (DivideDown(s.alpha, count) << 24) | ((DivideDown(s.red, s.alpha) & 0xFF) << 16) |
           ((DivideDown(s.green, s.alpha) & 0xFF) << 8) | (DivideDown(s.blue, s.alpha) & 0xFF);
}

// Walks the destination's boxes; finish(out, sums, count) for every box that holds at
// least one pixel. With atLeastOne each box reaches one pixel on each axis.
template <class D, class S, bool kWeighted, class Finish>
void BoxRows(CImNavBase& dst, const CImNavBase& src, bool atLeastOne, Finish finish) {
    const int64_t stepX = (int64_t(src.width) << 16) / dst.width;
    const int64_t stepY = (int64_t(src.height) << 16) / dst.height;
    for (int32_t y = 0; y < dst.height; ++y) {
        const int64_t y0 = BoxEdge(y, stepY);
        int64_t y1 = BoxEdge(y + 1, stepY);
        if (atLeastOne) y1 = std::max(y1, y0 + 1);
        D* out = NavRow<D>(dst, y);
        for (int32_t x = 0; x < dst.width; ++x) {
            const int64_t x0 = BoxEdge(x, stepX);
            int64_t x1 = BoxEdge(x + 1, stepX);
            if (atLeastOne) x1 = std::max(x1, x0 + 1);
            const uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            if (count == 0) continue;
            BoxSums sums;
            for (int64_t r = y0; r < y1; ++r) {
                const S* in = NavRow<S>(src, int32_t(r));
                for (int64_t c = x0; c < x1; ++c) {
                    if constexpr (kWeighted) {
                        sums.AddWeighted(in[c]);
                    } else {
                        sums.Add(in[c]);
                    }
                }
            }
            finish(out[x], sums, count);
        }
    }
}

// ⌊sum / count⌋ by one multiplication: for count < 2^32 and sums below 2^40 the double
// product lies within a quarter of 1/count of the true quotient, so adding half of 1/count
// and truncating gives the floor exactly (a quotient that is not whole lies at least
// 1/count below the next integer). The reciprocal is found once per box size.
class MeanDivider {
public:
    void SetCount(uint64_t n) {
        if (n == count) return;
        count = n;
        inverse = 1.0 / double(n);
        half = 0.5 / double(n);
    }
    uint32_t operator()(uint32_t sum) const { return uint32_t(double(sum) * inverse + half); }

private:
    uint64_t count = 0;
    double inverse = 0, half = 0;
};

// The plain box means of 32-bit pixels: BoxRows with StoreMean, for boxes of at most 257
// pixels. Red and blue, and alpha and green, are summed two to a 32-bit word, whose
// 16-bit halves then hold at most 257 · 255 = 65535 each.
constexpr uint64_t kMaxPackedBox = 257;

void BoxMeans32(CImNavBase& dst, const CImNavBase& src) {
    const int64_t stepX = (int64_t(src.width) << 16) / dst.width;
    const int64_t stepY = (int64_t(src.height) << 16) / dst.height;
    MeanDivider mean;
    for (int32_t y = 0; y < dst.height; ++y) {
        const int64_t y0 = BoxEdge(y, stepY);
        const int64_t y1 = BoxEdge(y + 1, stepY);
        CPixel* out = NavRow<CPixel>(dst, y);
        for (int32_t x = 0; x < dst.width; ++x) {
            const int64_t x0 = BoxEdge(x, stepX);
            const int64_t x1 = BoxEdge(x + 1, stepX);
            const uint64_t count = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            if (count == 0) continue;
            uint32_t redBlue = 0, alphaGreen = 0;
            for (int64_t r = y0; r < y1; ++r) {
                const CPixel* in = NavRow<CPixel>(src, int32_t(r));
                for (int64_t c = x0; c < x1; ++c) {
                    redBlue += in[c] & 0x00FF00FFu;
                    alphaGreen += (in[c] >> 8) & 0x00FF00FFu;
                }
            }
            mean.SetCount(count);
            out[x] = (mean(alphaGreen >> 16) << 24) | (mean(redBlue >> 16) << 16) | (mean(alphaGreen & 0xFFFF) << 8) |
                     mean(redBlue & 0xFFFF);
        }
    }
}

// True when every box of the reduction holds at most kMaxPackedBox pixels.
bool BoxesFitPacked(const CImNavBase& dst, const CImNavBase& src) {
    const uint64_t across = (uint64_t(src.width) + uint64_t(dst.width) - 1) / uint64_t(dst.width) + 1;
    const uint64_t down = (uint64_t(src.height) + uint64_t(dst.height) - 1) / uint64_t(dst.height) + 1;
    return across * down <= kMaxPackedBox;
}

template <class D, class S>
void ScaleNearest(CImNavBase& dst, const CImNavBase& src) {
    const int64_t stepX = (int64_t(src.width) << 16) / dst.width;
    const int64_t stepY = (int64_t(src.height) << 16) / dst.height;
    for (int32_t y = 0; y < dst.height; ++y) {
        const S* in = NavRow<S>(src, int32_t(BoxEdge(y, stepY)));
        D* out = NavRow<D>(dst, y);
        int64_t column = -1;
        D value{};
        for (int32_t x = 0; x < dst.width; ++x) {
            const int64_t c = BoxEdge(x, stepX);
            if (c != column) {
                column = c;
                StorePixel(value, in[c]);
            }
            out[x] = value;
        }
    }
}

bool BothPixels32(const CImNavBase& dst, const CImNavBase& src) {
    return dst.bytesPerPixel == 4 && src.bytesPerPixel == 4;
}

// Checks shared by the from-coded forms; the block is handed to f.
template <class F>
zResult WithCodedSource(CImNavBase* dst, CImageBase* srcImage, F&& f) {
    if (!srcImage || !NavUsable(dst) || !srcImage->valid) return kBadParameter;
    if (NavEmpty(*dst)) return kSuccess;
    zResult result = kSuccess;
    const bool coded = WithImageBlock(srcImage, [&](auto& block) { result = f(block); });
    return coded ? result : kBadParameter;
}

template <class Block>
using BlockValue = typename std::remove_reference_t<Block>::Value;

}  // namespace

zResult ScaleNavBox(CImNavBase* dst, const CImNavBase* src) {
    const NavCheck checked = ScaleChecks(dst, src);
    if (!checked.goOn) return checked.result;
    ForDepthPair(dst->bytesPerPixel, src->bytesPerPixel, [&](auto d, auto s) {
        using D = decltype(d);
        using S = decltype(s);
        if constexpr (std::is_same_v<D, CPixel> && std::is_same_v<S, CPixel>) {
            if (ActiveSimdLevel() != SimdLevel::kScalar && BoxesFitPacked(*dst, *src)) {
                BoxMeans32(*dst, *src);
                return;
            }
        }
        BoxRows<D, S, false>(*dst, *src, false, [](D& out, const BoxSums& sums, uint64_t count) {
            StoreMean<D, S>(out, sums, count);
        });
    });
    return kSuccess;
}

zResult ScaleNav(CImNavBase* dst, const CImNavBase* src, int32_t allowBox) {
    const NavCheck checked = ScaleChecks(dst, src);
    if (!checked.goOn) return checked.result;
    if (src->width > kMaxBilinearSource || src->height > kMaxBilinearSource) return kBadParameter;
    const Axis ax = AxisFor(src->width, dst->width);
    const Axis ay = AxisFor(src->height, dst->height);
    if (allowBox && ax.step >= kHalving && ay.step >= kHalving) return ScaleNavBox(dst, src);
    ForDepthPair(dst->bytesPerPixel, src->bytesPerPixel, [&](auto d, auto s) {
        ScaleBilinear<decltype(d), decltype(s)>(*dst, *src);
    });
    return kSuccess;
}

zResult ScaleNavNearest(CImNavBase* dst, const CImNavBase* src) {
    const NavCheck checked = ScaleChecks(dst, src);
    if (!checked.goOn) return checked.result;
    ForDepthPair(dst->bytesPerPixel, src->bytesPerPixel, [&](auto d, auto s) {
        ScaleNearest<decltype(d), decltype(s)>(*dst, *src);
    });
    return kSuccess;
}

zResult ScaleNavOver(CImNavBase* dst, const CImNavBase* src) {
    const NavCheck checked = ScaleChecks(dst, src);
    if (!checked.goOn) return checked.result;
    if (!BothPixels32(*dst, *src)) return kSuccess;
    const Axis ax = AxisFor(src->width, dst->width);
    const Axis ay = AxisFor(src->height, dst->height);
    if (ax.step >= kHalving && ay.step >= kHalving) {
        BoxRows<CPixel, CPixel, true>(*dst, *src, false,
                                      [](CPixel& out, const BoxSums& sums, uint64_t count) {
                                          if (sums.alpha == 0) return;
                                          BlendPixelOver(out, WeightedMean(sums, count));
                                      });
        return kSuccess;
    }
    ScaleAlphaAware(*dst, *src, [](CPixel& out, CPixel sample) {
        if (sample >> 24) BlendPixelOver(out, sample);
    });
    return kSuccess;
}

zResult ScaleNavAlpha(CImNavBase* dst, const CImNavBase* src) {
    const NavCheck checked = ScaleChecks(dst, src);
    if (!checked.goOn) return checked.result;
    if (!BothPixels32(*dst, *src)) return kSuccess;
    const Axis ax = AxisFor(src->width, dst->width);
    const Axis ay = AxisFor(src->height, dst->height);
    if (ax.step >= kHalving || ay.step >= kHalving) {
        BoxRows<CPixel, CPixel, true>(*dst, *src, true,
                                      [](CPixel& out, const BoxSums& sums, uint64_t count) {
                                          out = sums.alpha == 0 ? 0 : WeightedMean(sums, count);
                                      });
        return kSuccess;
    }
    ScaleAlphaAware(*dst, *src, [](CPixel& out, CPixel sample) { out = sample; });
    return kSuccess;
}

zResult ScaleNavBoxFromCoded(CImNavBase* dst, CImageBase* srcImage) {
    return WithCodedSource(dst, srcImage, [&](auto& block) -> zResult {
        using S = BlockValue<decltype(block)>;
        const int32_t width = dst->width;
        const int64_t stepX = (int64_t(block.width) << 16) / width;
        const int64_t stepY = (int64_t(block.height) << 16) / dst->height;
        // One row of sums, filled a whole source row at a time so that each box row is
        // read with one seek and the cursor's steps.
        auto* sums = static_cast<BoxSums*>(gAllocHook(sizeof(BoxSums) * size_t(width), 0));
        if (!sums) return kOutOfMemory;
        ForDepthPair(dst->bytesPerPixel, int32_t(sizeof(S)), [&](auto d, auto) {
            using D = decltype(d);
            for (int32_t y = 0; y < dst->height; ++y) {
                const int64_t y0 = BoxEdge(y, stepY);
                const int64_t y1 = BoxEdge(y + 1, stepY);
                std::fill(sums, sums + width, BoxSums{});
                for (int64_t r = y0; r < y1; ++r) {
                    block.Seek(0, int32_t(r));
                    int64_t column = 0;
                    for (int32_t x = 0; x < width; ++x) {
                        const int64_t end = BoxEdge(x + 1, stepX);
                        for (; column < end; ++column) sums[x].Add(block.Next());
                    }
                }
                D* out = NavRow<D>(*dst, y);
                for (int32_t x = 0; x < width; ++x) {
                    const uint64_t count =
                        uint64_t(BoxEdge(x + 1, stepX) - BoxEdge(x, stepX)) * uint64_t(y1 - y0);
                    if (count != 0) StoreMean<D, S>(out[x], sums[x], count);
                }
            }
        });
        gFreeHook(sums);
        return kSuccess;
    });
}

zResult ScaleNavNearestFromCoded(CImNavBase* dst, CImageBase* srcImage) {
    return WithCodedSource(dst, srcImage, [&](auto& block) -> zResult {
        using S = BlockValue<decltype(block)>;
        const int64_t stepX = (int64_t(block.width) << 16) / dst->width;
        const int64_t stepY = (int64_t(block.height) << 16) / dst->height;
        ForDepthPair(dst->bytesPerPixel, int32_t(sizeof(S)), [&](auto d, auto) {
            using D = decltype(d);
            for (int32_t y = 0; y < dst->height; ++y) {
                block.Seek(0, int32_t(BoxEdge(y, stepY)));
                D* out = NavRow<D>(*dst, y);
                // Columns not yet read; the cursor stands on the first of them.
                int64_t unread = 0;
                D value{};
                for (int32_t x = 0; x < dst->width; ++x) {
                    const int64_t c = BoxEdge(x, stepX);
                    if (c >= unread) {
                        for (; unread < c; ++unread) block.Next();
                        StorePixel(value, block.Next());
                        ++unread;
                    }
                    out[x] = value;
                }
            }
        });
        return kSuccess;
    });
}

zResult ScaleNavFromCoded(CImNavBase* dst, CImageBase* srcImage, int32_t allowBox) {
    return WithCodedSource(dst, srcImage, [&](auto& block) -> zResult {
        using Block = std::remove_reference_t<decltype(block)>;
        using S = typename Block::Value;
        const Axis ax = AxisFor(block.width, dst->width);
        const Axis ay = AxisFor(block.height, dst->height);
        if (allowBox && ax.step >= kHalving && ay.step >= kHalving) {
            return ScaleNavBoxFromCoded(dst, srcImage);
        }
        CRLESamplerT<Block> sampler;
        sampler.block = &block;
        ForDepthPair(dst->bytesPerPixel, int32_t(sizeof(S)), [&](auto d, auto) {
            using D = decltype(d);
            for (int32_t y = 0; y < dst->height; ++y) {
                const int64_t py = int64_t(y) * ay.step - ay.offset;
                const uint32_t wy = uint32_t(py >> 8) & 255;
                const int32_t row = int32_t(py >> 16);
                sampler.SetRows(-1, row, row + 1);
                D* out = NavRow<D>(*dst, y);
                int64_t px = -ax.offset;
                for (int32_t x = 0; x < dst->width; ++x, px += ax.step) {
                    StorePixel(out[x],
                               sampler.Sample(int32_t(px >> 16), uint32_t(px >> 8) & 255, wy));
                }
            }
        });
        return kSuccess;
    });
}

zResult ScaleImage(CImageBase* dst, CImageBase* src, int32_t allowBox) {
    return RunImageForm(
        dst, src, nullptr,
        [&](CImNavBase* d, const CImNavBase* s) { return ScaleNav(d, s, allowBox); },
        [&](CImNavBase* d, CImageBase* s) { return ScaleNavFromCoded(d, s, allowBox); });
}

zResult ScaleImageNearest(CImageBase* dst, CImageBase* src) {
    return RunImageForm(
        dst, src, nullptr, [](CImNavBase* d, const CImNavBase* s) { return ScaleNavNearest(d, s); },
        [](CImNavBase* d, CImageBase* s) { return ScaleNavNearestFromCoded(d, s); });
}

zResult ScaleImageOver(CImageBase* dst, CImageBase* src) {
    if (!dst || !src || src->IsCompressed()) return kBadParameter;
    return RunImageForm(
        dst, src, nullptr, [](CImNavBase* d, const CImNavBase* s) { return ScaleNavOver(d, s); },
        [](CImNavBase*, CImageBase*) { return zResult(kBadParameter); });
}

zResult ScaleImageAlpha(CImageBase* dst, CImageBase* src) {
    if (!dst || !src || src->IsCompressed()) return kBadParameter;
    return RunImageForm(
        dst, src, nullptr, [](CImNavBase* d, const CImNavBase* s) { return ScaleNavAlpha(d, s); },
        [](CImNavBase*, CImageBase*) { return zResult(kBadParameter); });
}
