/*
 * Blurs 32-bit images in place, across, down or both, and copies one 16-bit half of each pixel
 * over the other. Each blur turns the radius into a plan, checks the navigator and runs the
 * passes, whose value type decides how a pixel's bits are read. Colour and ARGB blurs go through a
 * temporary image in which two channels at a time are widened to 16 bits; the other blurs work
 * directly on the pixels. The pair, half, colour and ARGB calls on an image open a navigator and
 * hand it to their navigator form.
 */
#include "framework/imaging/filter/Blur.h"

#include <cstddef>

#include "framework/imaging/filter/BlurPlan.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

namespace {

using blur_detail::HalfValues;
using blur_detail::PairValues;
using blur_detail::WordValues;

enum Direction { kAcross, kDown, kBoth };

bool Usable(const CImNav* nav) {
    return nav != nullptr && nav->valid && nav->bytesPerPixel == 4;
}

// Each test names the direction that leaves its pass out, so kBoth runs the two, and the vertical
// pass then reads what the horizontal one wrote.
template <class Values>
void RunPlan(const BlurPlan& plan, const CImNav& nav, Direction direction) {
    uint32_t* first = nav.First();
    if (direction != kDown) blur_detail::BlurAreaH<Values>(plan, first, nav.rowPixels, nav.width, nav.height);
    if (direction != kAcross) blur_detail::BlurAreaV<Values>(plan, first, nav.rowPixels, nav.width, nav.height);
}

// Returns 1 on success and 0 on failure. An inactive plan leaves the pixels alone and returns 1
// even for a null navigator, because the plan is tested first.
template <class Values>
int32_t BlurNav(CImNav* nav, float radius, Direction direction) {
    const BlurPlan plan = BlurPlan::FromRadius(radius);
    if (!plan.active) return 1;
    if (!Usable(nav)) return 0;
    RunPlan<Values>(plan, *nav, direction);
    return 1;
}

int32_t HalfNav(CImNav* nav, float radius, bool highHalf, Direction direction) {
    return highHalf ? BlurNav<HalfValues<true>>(nav, radius, direction)
                    : BlurNav<HalfValues<false>>(nav, radius, direction);
}

// Here an invalid navigator gives 0 before the radius is looked at, unlike in the navigator calls.
template <class Body>
int32_t OnImage(CImage* image, const zCRect* rect, Body body) {
    CImNav nav(image, rect);
    if (!nav.valid) return 0;
    return body(&nav);
}

// Red and blue ride in the temporary's halves (red × 257 high, blue × 257 low), then
// alpha and green; a colour blur blurs green only, an ARGB blur alpha as well.
int32_t BlurChannels(CImNav* nav, float radius, Direction direction, bool withAlpha) {
    const BlurPlan plan = BlurPlan::FromRadius(radius);
    if (!plan.active) return 1;
    if (!Usable(nav)) return 0;
    // Zero pixels count as blurred, and no temporary is made for them.
    if (nav->width == 0 || nav->height == 0) return 1;
    // The temporary has the navigator's size, so a blur limited to a rectangle does not mix in
    // pixels from beyond it.
    CImage* temporary = new CImage(nav->width, nav->height);
    if (temporary == nullptr) return 0;
    int32_t result = 0;
    {
        // spread lives in its own block so that it is gone before the image it points into is
        // deleted.
        CImNav spread(temporary, nullptr);
        if (temporary->valid && spread.valid) {
            for (int32_t y = 0; y < nav->height; ++y) {
                const CPixel* p = nav->Row(y);
                uint32_t* t = spread.Row(y);
                for (int32_t x = 0; x < nav->width; ++x) {
                    // Pixel 0x80402010 gives rb = 0x00400010 and t = 0x40401010. Repeating the
                    // byte stretches 0 to 255 over the full 0 to 65535.
                    const uint32_t rb = p[x] & 0x00FF00FFu;
                    t[x] = rb | (rb << 8);
                }
            }
            RunPlan<PairValues>(plan, spread, direction);
            for (int32_t y = 0; y < nav->height; ++y) {
                CPixel* p = nav->Row(y);
                uint32_t* t = spread.Row(y);
                for (int32_t x = 0; x < nav->width; ++x) {
                    // The blurred high bytes go back to red and blue, then the still unblurred
                    // alpha and green take over the temporary: pixel 0x80402010 gives ag =
                    // 0x80002000 and t = 0x80802020. One loop can do both because t[x] is read
                    // before it is overwritten.
                    const CPixel pixel = (p[x] & 0xFF00FF00u) | ((t[x] & 0xFF00FF00u) >> 8);
                    p[x] = pixel;
                    const uint32_t ag = pixel & 0xFF00FF00u;
                    t[x] = ag | (ag >> 8);
                }
            }
            if (withAlpha) {
                RunPlan<PairValues>(plan, spread, direction);
            } else {
                // The low half holds green here, so alpha is left out of the passes.
                RunPlan<HalfValues<false>>(plan, spread, direction);
            }
            // The mask keeps red and blue, already written back, and for a colour blur also the
            // pixel's own alpha.
            const uint32_t taken = withAlpha ? 0xFF00FF00u : 0x0000FF00u;
            for (int32_t y = 0; y < nav->height; ++y) {
                CPixel* p = nav->Row(y);
                const uint32_t* t = spread.Row(y);
                for (int32_t x = 0; x < nav->width; ++x) p[x] = (p[x] & ~taken) | (t[x] & taken);
            }
            result = 1;
        }
    }
    delete temporary;
    return result;
}

// The plan is tested before the image is opened, so an inactive plan returns 1 whatever the image.
int32_t BlurWordImage(CImage* image, float radius, Direction direction) {
    const BlurPlan plan = BlurPlan::FromRadius(radius);
    if (!plan.active) return 1;
    CImNav nav(image, nullptr);
    if (!Usable(&nav)) return 0;
    RunPlan<WordValues>(plan, nav, direction);
    return 1;
}

// An unusable navigator is left alone and reported as success, whereas the image form answers a
// null or compressed image with kOutOfMemory.
template <class Swap>
zResult SwapNav(CImNav* nav, Swap swap) {
    if (!Usable(nav)) return kSuccess;
    for (int32_t y = 0; y < nav->height; ++y) {
        uint32_t* row = nav->Row(y);
        for (int32_t x = 0; x < nav->width; ++x) row[x] = swap(row[x]);
    }
    return kSuccess;
}

template <class Swap>
zResult SwapImage(CImage* image, Swap swap) {
    if (image == nullptr || image->IsCompressed()) return kOutOfMemory;
    void* bits = nullptr;
    if (image->LockPixels(&bits) != kSuccess || bits == nullptr) return kOutOfMemory;
    // Images of another pixel size are unlocked unchanged and still give kSuccess.
    if (image->bytesPerPixel == 4) {
        uint32_t* words = static_cast<uint32_t*>(bits);
        // The pixels are walked as one run of width * height words, which relies on rows that
        // follow each other without gaps. Both factors are widened first, so the product is not
        // formed in int32_t.
        const size_t count = size_t(image->width) * size_t(image->height);
        for (size_t i = 0; i < count; ++i) words[i] = swap(words[i]);
    }
    (void)image->UnlockPixels();  // unlocking what this locked cannot fail
    return kSuccess;
}

// 0x12345678 becomes 0x12341234 here and 0x56785678 in LowToHigh.
uint32_t HighToLow(uint32_t w) { return (w & 0xFFFF0000u) | (w >> 16); }
uint32_t LowToHigh(uint32_t w) { return (w & 0x0000FFFFu) | (w << 16); }

}  // namespace

int32_t BlurPairHNav(CImNav* nav, float radius) { return BlurNav<PairValues>(nav, radius, kAcross); }
int32_t BlurPairVNav(CImNav* nav, float radius) { return BlurNav<PairValues>(nav, radius, kDown); }
int32_t BlurPairNav(CImNav* nav, float radius) { return BlurNav<PairValues>(nav, radius, kBoth); }
int32_t BlurPairH(CImage* image, float radius) {
    return OnImage(image, nullptr, [&](CImNav* nav) { return BlurPairHNav(nav, radius); });
}
int32_t BlurPairV(CImage* image, float radius) {
    return OnImage(image, nullptr, [&](CImNav* nav) { return BlurPairVNav(nav, radius); });
}
int32_t BlurPair(CImage* image, float radius) {
    return OnImage(image, nullptr, [&](CImNav* nav) { return BlurPairNav(nav, radius); });
}

int32_t BlurHalfHNav(CImNav* nav, float radius, bool highHalf) { return HalfNav(nav, radius, highHalf, kAcross); }
int32_t BlurHalfVNav(CImNav* nav, float radius, bool highHalf) { return HalfNav(nav, radius, highHalf, kDown); }
int32_t BlurHalfNav(CImNav* nav, float radius, bool highHalf) { return HalfNav(nav, radius, highHalf, kBoth); }
int32_t BlurHalfH(CImage* image, float radius, bool highHalf) {
    return OnImage(image, nullptr, [&](CImNav* nav) { return BlurHalfHNav(nav, radius, highHalf); });
}
int32_t BlurHalfV(CImage* image, float radius, bool highHalf) {
    return OnImage(image, nullptr, [&](CImNav* nav) { return BlurHalfVNav(nav, radius, highHalf); });
}
int32_t BlurHalf(CImage* image, float radius, bool highHalf) {
    return OnImage(image, nullptr, [&](CImNav* nav) { return BlurHalfNav(nav, radius, highHalf); });
}

// Alpha comes out unchanged; the ARGB calls below differ only in blurring it too.
int32_t BlurColourHNav(CImNav* nav, float radius) { return BlurChannels(nav, radius, kAcross, false); }
int32_t BlurColourVNav(CImNav* nav, float radius) { return BlurChannels(nav, radius, kDown, false); }
int32_t BlurColourNav(CImNav* nav, float radius) { return BlurChannels(nav, radius, kBoth, false); }
int32_t BlurColourH(CImage* image, float radius, const zCRect* rect) {
    return OnImage(image, rect, [&](CImNav* nav) { return BlurColourHNav(nav, radius); });
}
int32_t BlurColourV(CImage* image, float radius, const zCRect* rect) {
    return OnImage(image, rect, [&](CImNav* nav) { return BlurColourVNav(nav, radius); });
}
int32_t BlurColour(CImage* image, float radius, const zCRect* rect) {
    return OnImage(image, rect, [&](CImNav* nav) { return BlurColourNav(nav, radius); });
}

int32_t BlurArgbHNav(CImNav* nav, float radius) { return BlurChannels(nav, radius, kAcross, true); }
int32_t BlurArgbVNav(CImNav* nav, float radius) { return BlurChannels(nav, radius, kDown, true); }
int32_t BlurArgbNav(CImNav* nav, float radius) { return BlurChannels(nav, radius, kBoth, true); }
int32_t BlurArgbH(CImage* image, float radius, const zCRect* rect) {
    return OnImage(image, rect, [&](CImNav* nav) { return BlurArgbHNav(nav, radius); });
}
int32_t BlurArgbV(CImage* image, float radius, const zCRect* rect) {
    return OnImage(image, rect, [&](CImNav* nav) { return BlurArgbVNav(nav, radius); });
}
int32_t BlurArgb(CImage* image, float radius, const zCRect* rect) {
    return OnImage(image, rect, [&](CImNav* nav) { return BlurArgbNav(nav, radius); });
}

int32_t BlurWordsH(CImage* image, float radius) { return BlurWordImage(image, radius, kAcross); }
int32_t BlurWordsV(CImage* image, float radius) { return BlurWordImage(image, radius, kDown); }
int32_t BlurWords(CImage* image, float radius) { return BlurWordImage(image, radius, kBoth); }

// The half that is written to loses its old contents, so the opposite copy does not undo this one.
zResult CopyHighHalfToLow(CImage* image) { return SwapImage(image, HighToLow); }
zResult CopyLowHalfToHigh(CImage* image) { return SwapImage(image, LowToHigh); }
zResult CopyHighHalfToLowNav(CImNav* nav) { return SwapNav(nav, HighToLow); }
zResult CopyLowHalfToHighNav(CImNav* nav) { return SwapNav(nav, LowToHigh); }
