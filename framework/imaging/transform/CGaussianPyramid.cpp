/*
 * Builds ever smaller smoothed copies of a 32-bit image and hands them out by scale. Build
 * allocates the level images first, then runs Reduce from the source to the first level and from
 * each level to the next, through one shared work image. Reduce filters rows into 16-bit sums
 * there, then columns back to 8 bits, with two integer kernels that SetKernel derives from one
 * parameter; a new parameter affects only later builds. Lock and Unlock count the users of the
 * navigators opened on the levels.
 */
#include "framework/imaging/transform/CGaussianPyramid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

namespace {

// The taps of result k of a line of n >= 3 values: the edge kernel at either end, the
// near-edge kernel for the last result of an even line, the interior kernel elsewhere.
struct Taps {
    int32_t count = 0;
    int32_t position[5] = {};
    int32_t weight[5] = {};

    void Add(int32_t p, int32_t w) {
        position[count] = p;
        weight[count] = w;
        ++count;
    }
};

// Result k centres on value 2k of the line. The edge cases read three or four values inward, so
// lines of one or two values must be handled by the caller.
Taps TapsFor(int32_t n, int32_t k, const int32_t* kernel) {
    using P = CGaussianPyramid;
    Taps taps;
    const int32_t centre = 2 * k;
    if (k == 0) {
        taps.Add(0, kernel[P::kEdgeCentre]);
        taps.Add(1, kernel[P::kEdgeInner]);
        taps.Add(2, kernel[P::kEdgeOuter]);
    } else if (centre + 2 <= n - 1) {
        // For n = 7, results 1 and 2 come here; the latter is centred on 4 and reaches value 6,
        // the last one.
        taps.Add(centre - 2, kernel[P::kInteriorOuter]);
        taps.Add(centre - 1, kernel[P::kInteriorInner]);
        taps.Add(centre, kernel[P::kInteriorCentre]);
        taps.Add(centre + 1, kernel[P::kInteriorInner]);
        taps.Add(centre + 2, kernel[P::kInteriorOuter]);
    } else if (n % 2 == 1) {
        // For n = 5, result 2 is centred on the last value and mirrors result 0.
        taps.Add(n - 1, kernel[P::kEdgeCentre]);
        taps.Add(n - 2, kernel[P::kEdgeInner]);
        taps.Add(n - 3, kernel[P::kEdgeOuter]);
    } else {
        // For n = 6, result 2 is centred on 4 with a single value to its right, so its taps are 2,
        // 3, 4 and 5.
        taps.Add(n - 4, kernel[P::kNearEdgeOuter]);
        taps.Add(n - 3, kernel[P::kNearEdgeInner]);
        taps.Add(n - 2, kernel[P::kNearEdgeCentre]);
        taps.Add(n - 1, kernel[P::kNearEdgeInner]);
    }
    return taps;
}

// Four channels in the order alpha, red, green, blue.
struct Channels {
    int32_t c[4] = {};
};

Channels FromPixel(CPixel p) {
    return {{int32_t(p >> 24), int32_t((p >> 16) & 0xFF), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF)}};
}

// Undoes StoreWork's packing: alpha and red in the first word, green and blue in the second, the
// former of each pair in the high half.
Channels FromWork(const uint32_t* pair) {
    return {{int32_t(pair[0] >> 16), int32_t(pair[0] & 0xFFFF), int32_t(pair[1] >> 16), int32_t(pair[1] & 0xFFFF)}};
}

int32_t Clamp(int32_t v, int32_t top) { return v < 0 ? 0 : (v > top ? top : v); }

// Kernels other than the default can carry negative weights; sums are clamped so that a
// channel never spills into its neighbour.
void StoreWork(uint32_t* pair, const Channels& s) {
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = Clamp(s.c[i], 65535);
    pair[0] = (uint32_t(v[0]) << 16) | uint32_t(v[1]);
    pair[1] = (uint32_t(v[2]) << 16) | uint32_t(v[3]);
}

// Expects sums already shifted down to the 8-bit scale; the clamp catches what negative weights
// push outside 0..255.
CPixel ToPixel(const Channels& s) {
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = Clamp(s.c[i], 255);
    return (uint32_t(v[0]) << 24) | (uint32_t(v[1]) << 16) | (uint32_t(v[2]) << 8) | uint32_t(v[3]);
}

}  // namespace

CGaussianPyramid::CGaussianPyramid() { SetKernel(0.5f); }

CGaussianPyramid::~CGaussianPyramid() { Clear(); }

// The two kernels differ in their total. Weights adding up to 257 stretch 255 to 65535 in the row
// pass, filling 16 bits; weights adding up to 256 and a shift by 16 bring it back in the column
// pass: 65535 * 256 >> 16 = 255.
void CGaussianPyramid::SetKernel(float a) {
    kernelParameter = a;
    const float c = 0.25f - a / 2.0f;
    for (int32_t* kernel : {kernel257, kernel256}) {
        const int32_t u = kernel == kernel257 ? 257 : 256;
        const float uf = static_cast<float>(u);
        kernel[kInteriorInner] = 64;
        kernel[kInteriorOuter] = RoundHalfAway(c * uf);
        // The centre takes what rounding leaves, so the weights add up to exactly u and a flat
        // area keeps its value. With a = 0.5, c is 0 and the 257 kernel is 0, 64, 129, 64, 0; with
        // a = 0.6, c is -0.05 and it is -13, 64, 155, 64, -13.
        kernel[kInteriorCentre] = u - 2 * kernel[kInteriorOuter] - 2 * kernel[kInteriorInner];
        kernel[kNearEdgeInner] = RoundHalfAway((1.0f + c) * uf * 0.25f);
        kernel[kNearEdgeOuter] = RoundHalfAway((1.0f + c) * uf * c);
        kernel[kNearEdgeCentre] = u - kernel[kNearEdgeOuter] - 2 * kernel[kNearEdgeInner];
        kernel[kEdgeInner] = RoundHalfAway(uf * (c + 1.25f) * 0.25f);
        kernel[kEdgeOuter] = RoundHalfAway(uf * (c + 1.25f) * c);
        kernel[kEdgeCentre] = u - kernel[kEdgeOuter] - kernel[kEdgeInner];
    }
}

void CGaussianPyramid::ReleaseNavigators() {
    for (CImNav*& nav : navigators) {
        delete nav;
        nav = nullptr;
    }
    lockCount = 0;
}

void CGaussianPyramid::Clear() {
    // Navigators go first, since they were opened on the level images deleted below. This also
    // ends any lock still held.
    ReleaseNavigators();
    for (CImage*& level : levels) {
        delete level;
        level = nullptr;
    }
    levelCount = 0;
}

zResult CGaussianPyramid::Build(CImage* source) {
    Clear();
    if (source == nullptr) return kSuccess;
    if (!source->valid) return kDamagedObject;
    sourceWidth = source->width;
    sourceHeight = source->height;
    int32_t w = sourceWidth;
    int32_t h = sourceHeight;
    if (w < 1 || h < 1) return kDamagedObject;
    // A single pixel cannot be halved, so the pyramid stays empty and the build still succeeds.
    if (w == 1 && h == 1) return kSuccess;
    do {
        // Rounding up gives an odd last column or row a result of its own. A 100 x 30 source
        // yields 50 x 15, 25 x 8, 13 x 4, 7 x 2 and 4 x 1, kMaxLevels permitting, and stops there
        // because one side is 1. A 1 x 8 source still gets one level, 1 x 4.
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        CImage* level = new CImage(w, h);
        if (level == nullptr) return kOutOfMemory;
        if (!level->valid) {
            delete level;
            return kOutOfMemory;
        }
        levels[levelCount++] = level;
    } while (w > 1 && h > 1 && levelCount < kMaxLevels);

    // Sized for the first step and reused by the smaller ones. A row holds two words per result,
    // so an odd width needs one word more than the source has pixels: width 5 gives 3 results and
    // 6 words.
    CImage* work = new CImage(sourceWidth + 1, sourceHeight + 1);
    if (work == nullptr) return kOutOfMemory;
    zResult result = work->valid ? kSuccess : kOutOfMemory;
    for (int32_t k = 0; k < levelCount && result == kSuccess; ++k) {
        result = Reduce(k == 0 ? source : levels[k - 1], levels[k], work);
    }
    delete work;
    return result;
}

zResult CGaussianPyramid::Reduce(CImage* src, CImage* dst, CImage* work) {
    CImNav from(src, nullptr);
    CImNav through(work, nullptr);
    CImNav to(dst, nullptr);
    if (!from.valid || !through.valid || !to.valid) return kOutOfMemory;
    if (from.bytesPerPixel != 4 || through.bytesPerPixel != 4 || to.bytesPerPixel != 4) return kBadParameter;
    const int32_t sw = from.width;
    const int32_t sh = from.height;
    const int32_t dw = (sw + 1) / 2;
    const int32_t dh = (sh + 1) / 2;
    if (to.width != dw || to.height != dh || int64_t{through.width} < 2 * int64_t{dw} || through.height < sh) {
        return kBadParameter;
    }

    // Rows: 8-bit channels to 16-bit sums, two work words per result. The taps depend
    // only on the column, so they are worked out once for all rows.
    const auto rowTaps = std::make_unique<Taps[]>(static_cast<size_t>(dw));
    // Widths 1 and 2 have branches of their own below and never look at the taps.
    if (sw >= 3)
        for (int32_t k = 0; k < dw; ++k) rowTaps[static_cast<size_t>(k)] = TapsFor(sw, k, kernel257);
    // Results 1 .. lastInterior take the five interior taps about 2k.
    const int32_t lastInterior = sw >= 3 ? (sw - 3) / 2 : 0;
    const int32_t outer = kernel257[kInteriorOuter];
    const int32_t inner = kernel257[kInteriorInner];
    const int32_t centre = kernel257[kInteriorCentre];
    for (int32_t y = 0; y < sh; ++y) {
        const CPixel* row = from.Row(y);
        uint32_t* out = through.Row(y);
        const auto tapped = [&](int32_t k) {
            const Taps& taps = rowTaps[static_cast<size_t>(k)];
            Channels sum;
            for (int32_t t = 0; t < taps.count; ++t) {
                const Channels c = FromPixel(row[taps.position[t]]);
                for (int i = 0; i < 4; ++i) sum.c[i] += c.c[i] * taps.weight[t];
            }
            StoreWork(out + 2 * k, sum);
        };
        if (sw == 1) {
            const Channels c = FromPixel(row[0]);
            Channels sum;
            // The same factor as the kernel's total, so the column pass finds the same 16-bit
            // scale whatever the width.
            for (int i = 0; i < 4; ++i) sum.c[i] = c.c[i] * 257;
            StoreWork(out, sum);
        } else if (sw == 2) {
            const Channels c0 = FromPixel(row[0]);
            const Channels c1 = FromPixel(row[1]);
            Channels sum;
            for (int i = 0; i < 4; ++i) sum.c[i] = (c0.c[i] * 257 + c1.c[i] * 257) >> 1;
            StoreWork(out, sum);
        } else {
            tapped(0);
            // The default kernel's outer taps weigh nothing.
            for (int32_t k = 1; outer == 0 && k <= lastInterior; ++k) {
                const CPixel* p = row + 2 * k;
                const Channels b = FromPixel(p[-1]);
                const Channels c = FromPixel(p[0]);
                const Channels d = FromPixel(p[1]);
                Channels sum;
                for (int i = 0; i < 4; ++i) sum.c[i] = b.c[i] * inner + c.c[i] * centre + d.c[i] * inner;
                StoreWork(out + 2 * k, sum);
            }
            for (int32_t k = 1; outer != 0 && k <= lastInterior; ++k) {
                const CPixel* p = row + 2 * k;
                const Channels a = FromPixel(p[-2]);
                const Channels b = FromPixel(p[-1]);
                const Channels c = FromPixel(p[0]);
                const Channels d = FromPixel(p[1]);
                const Channels e = FromPixel(p[2]);
                Channels sum;
                for (int i = 0; i < 4; ++i)
                    sum.c[i] = a.c[i] * outer + b.c[i] * inner + c.c[i] * centre + d.c[i] * inner + e.c[i] * outer;
                StoreWork(out + 2 * k, sum);
            }
            // One result is left past the interior. For sw = 7, lastInterior is 2 and k = 3 takes
            // the edge kernel; for sw = 6, lastInterior is 1 and k = 2 takes the near-edge one.
            for (int32_t k = std::max(lastInterior + 1, 1); k < dw; ++k) tapped(k);
        }
    }

    // Columns: 16-bit sums back to 8 bits.
    for (int32_t j = 0; j < dh; ++j) {
        CPixel* out = to.Row(j);
        if (sh == 1) {
            const uint32_t* top = through.Row(0);
            for (int32_t i = 0; i < dw; ++i) {
                const Channels v = FromWork(top + 2 * i);
                Channels sum;
                // Drops the row pass's factor of 257: 255 * 257 >> 8 = 255.
                for (int c = 0; c < 4; ++c) sum.c[c] = v.c[c] >> 8;
                out[i] = ToPixel(sum);
            }
            continue;
        }
        if (sh == 2) {
            const uint32_t* top = through.Row(0);
            const uint32_t* bottom = through.Row(1);
            for (int32_t i = 0; i < dw; ++i) {
                const Channels v0 = FromWork(top + 2 * i);
                const Channels v1 = FromWork(bottom + 2 * i);
                Channels sum;
                // One bit more than for a single row, which halves the sum of the two; the average
                // is rounded down.
                for (int c = 0; c < 4; ++c) sum.c[c] = (v0.c[c] + v1.c[c]) >> 9;
                out[i] = ToPixel(sum);
            }
            continue;
        }
        // Taps that weigh nothing are left out.
        const Taps all = TapsFor(sh, j, kernel256);
        Taps taps;
        const uint32_t* rows[5] = {};
        for (int32_t t = 0; t < all.count; ++t) {
            if (all.weight[t] == 0) continue;
            // Stored before Add raises the count, so that rows[t] and taps.weight[t] stay paired
            // after a skipped tap.
            rows[taps.count] = through.Row(all.position[t]);
            taps.Add(all.position[t], all.weight[t]);
        }
        for (int32_t i = 0; i < dw; ++i) {
            Channels sum;
            for (int32_t t = 0; t < taps.count; ++t) {
                const Channels v = FromWork(rows[t] + 2 * i);
                for (int c = 0; c < 4; ++c) sum.c[c] += v.c[c] * taps.weight[t];
            }
            // Removes both passes' scale at once; a sum below zero stays negative here and ToPixel
            // raises it to 0.
            for (int c = 0; c < 4; ++c) sum.c[c] >>= 16;
            out[i] = ToPixel(sum);
        }
    }
    return kSuccess;
}

CImage* CGaussianPyramid::GetLevelForScale(float scale) {
    // Written as a negation so that NaN is refused too, as in the range check below.
    if (!(scale > 0.0f)) return nullptr;
    const double steps = std::log(1.0 / static_cast<double>(scale)) / std::log(2.0);
    if (!(steps >= 1.0 && steps < kMaxLevels + 1)) return nullptr;
    // Truncation picks the larger neighbour, so the caller only ever shrinks further: scale 0.3
    // gives about 1.74 steps, hence k = 1 and the half-size level. Scales above 0.5 have no level.
    const int32_t k = static_cast<int32_t>(steps);
    return k - 1 < levelCount ? levels[k - 1] : nullptr;
}

zResult CGaussianPyramid::Lock() {
    // Only the first lock opens navigators; nested ones share them but repeat the checks below.
    if (lockCount == 0) {
        for (int32_t k = 0; k < levelCount; ++k) {
            navigators[k] = new CImNav(levels[k], nullptr);
            if (navigators[k] == nullptr) {
                ReleaseNavigators();
                return kOutOfMemory;
            }
        }
    }
    for (int32_t k = 0; k < levelCount; ++k) {
        if (navigators[k] == nullptr || !navigators[k]->valid || levels[k]->pixels == nullptr) {
            // With locks outstanding, the navigators still belong to their holders, so a failed
            // nested lock leaves them open.
            if (lockCount == 0) ReleaseNavigators();
            return kDamagedObject;
        }
    }
    ++lockCount;
    return kSuccess;
}

void CGaussianPyramid::Unlock() {
    // Clear may have zeroed the count since the matching Lock, in which case nothing is left to
    // release.
    if (lockCount <= 0) return;
    if (--lockCount == 0) ReleaseNavigators();
}
