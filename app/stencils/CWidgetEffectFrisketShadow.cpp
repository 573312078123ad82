/*
 * Draws a blurred drop shadow together with the image of the widget it belongs to, in one of two
 * states, resting or raised. Apply builds a coverage mask from the image's alpha: a full-size
 * encoded one at rest, a raw quarter-size one while raised. Building also silences the widget's
 * own drawing, so Render has to paint the image as well as the shadow. Mask, effect rectangle and
 * raised flag must agree, so a new size or state goes back through the owner for another build,
 * while a new offset just shifts the rectangle. A small factory creates configured shadows and
 * switches their state.
 */
#include "app/stencils/CWidgetEffectFrisketShadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/rle/CRLE8.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/effects/EffectPixels.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/image/CRotaterWidget.h"

namespace {

// The owner as an image widget when it is one of the two classes the shadow serves.
CImWidget* ShadowedWidget(CWidget* owner) {
    if (!owner) return nullptr;
    const uint32_t tag = owner->GetClassTag();
    // The static_cast below checks nothing at run time, so the class tag has to be compared first.
    // Callers take null as an owner without a shadow.
    if (tag != kImWidgetClassTag && tag != kRotaterWidgetClassTag) return nullptr;
    return static_cast<CImWidget*>(owner);
}

// The widget's own drawing while the shadow draws its image.
int32_t DrawNothing(uintptr_t, CWidget*, const zCRect&, CImage*, int32_t) { return 0; }

// One pass of the blur over a row of n values: the first at `step` with the 16.16
// weight, the rest at halving steps with the 1-2-1 kernel; ends stand in for values
// beyond them.
void BlurRow(uint8_t* line, int32_t n, int32_t step, uint32_t weight, std::vector<uint8_t>& copy) {
    if (n <= 1) return;
    // The copy holds the row with its end values repeated `step` places beyond either
    // end, so that the kernels read it without edge tests.
    copy.resize(static_cast<size_t>(n) + 2u * static_cast<size_t>(step));
    // Taken after the resize, which may move the buffer. Indexes from -step to n - 1 + step are
    // valid from here on.
    uint8_t* const c = copy.data() + step;
    const auto load = [&] {
        for (int32_t i = 0; i < n; ++i) c[i] = line[i];
        for (int32_t k = 1; k <= step; ++k) {
            c[-k] = c[0];
            c[n - 1 + k] = c[n - 1];
        }
    };
    // Every pass overwrites the row in place, so it reads from a copy loaded just before it.
    // Without that, values already blurred in the same pass would leak into their right-hand
    // neighbours.
    load();
    // The three weights add up to 65536, so a flat row keeps its level: a weight of 9584 leaves
    // 46368 for the centre, and a row of 255 stays 255.
    const uint32_t centre = 65536u - 2u * weight;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = ((uint32_t{c[i - step]} + c[i + step]) * weight + centre * c[i]) >> 16;
        line[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    for (int32_t s = step >> 1; s >= 1; s >>= 1) {
        load();
        for (int32_t i = 0; i < n; ++i) line[i] = static_cast<uint8_t>((uint32_t{c[i - s]} + 2u * c[i] + c[i + s] + 2u) >> 2);
    }
}

// The same down every column of the w x h values at once, row by row, with the top and
// bottom rows repeated `step` rows beyond them.
void BlurColumns(uint8_t* data, int32_t w, int32_t h, int32_t step, uint32_t weight, std::vector<uint8_t>& copy) {
    if (h <= 1 || w <= 0) return;
    const size_t width = static_cast<size_t>(w);
    // Holds the whole plane plus the repeated rows, not a single line: 100 rows at step 8 need
    // 116.
    copy.resize((static_cast<size_t>(h) + 2u * static_cast<size_t>(step)) * width);
    const auto row = [&](int32_t y) { return copy.data() + static_cast<size_t>(y + step) * width; };
    const auto load = [&] {
        for (int32_t y = -step; y < h + step; ++y)
            std::memcpy(row(y), data + static_cast<size_t>(std::clamp(y, 0, h - 1)) * width, width);
    };
    load();
    const uint32_t centre = 65536u - 2u * weight;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* up = row(y - step);
        const uint8_t* here = row(y);
        const uint8_t* down = row(y + step);
        uint8_t* out = data + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = ((uint32_t{up[x]} + down[x]) * weight + centre * here[x]) >> 16;
            out[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
    for (int32_t s = step >> 1; s >= 1; s >>= 1) {
        load();
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* up = row(y - s);
            const uint8_t* here = row(y);
            const uint8_t* down = row(y + s);
            uint8_t* out = data + static_cast<size_t>(y) * width;
            for (int32_t x = 0; x < w; ++x)
                out[x] = static_cast<uint8_t>((uint32_t{up[x]} + 2u * here[x] + down[x] + 2u) >> 2);
        }
    }
}

}  // namespace

// Blurs a raw mask in place, rows first and then columns. A coded mask, missing data or a radius
// below a millionth (NaN included) leaves the mask untouched.
void BlurMask(CRLE8* mask, float radius) {
    if (!mask || mask->coded || !mask->data || !(radius >= 1e-6f)) return;
    const float r = radius < 1.0e6f ? radius : 1.0e6f;
    // The level l rises by one with each doubling of the radius. Below 1 the second formula takes
    // over: both give 1 at radius 1, and it falls to 0 at radius 0, so tiny blurs fade out without
    // a jump.
    const float l = r >= 1.0f ? std::log2(r) + 1.0f : std::log2(r * 0.5f + 0.5f) + 1.0f;
    int32_t n = static_cast<int32_t>(l);
    if (n < 0) n = 0;
    if (n > 24) n = 24;
    // The fraction of l becomes the weight of the widest pass, up to a quarter (16384). Radius 6
    // gives l of about 3.585, so n is 3 and the weight about 9584: one pass at step 8, then 1-2-1
    // passes at 4, 2 and 1.
    const uint32_t baseWeight = static_cast<uint32_t>((l - static_cast<float>(n)) * 65536.0f / 4.0f);
    std::vector<uint8_t> copy;
    // The step and weight along lines of the length.
    const auto stepFor = [&](int32_t length, uint32_t& weight) {
        int32_t step = 1 << n;
        weight = baseWeight;
        // Keeps the step within the line. The fraction belonged to the longer step, so a shortened
        // one takes the full 1-2-1 weight: step 64 on a line of 20 becomes 16 with weight 16384.
        while (step > length && step > 1) {
            step >>= 1;
            weight = 16384;
        }
        return step;
    };
    uint32_t weight = 0;
    const int32_t rowStep = stepFor(mask->width, weight);
    for (int32_t i = 0; i < mask->height; ++i)
        BlurRow(mask->data + static_cast<ptrdiff_t>(i) * mask->width, mask->width, rowStep, weight, copy);
    // Worked out again because a height unlike the width may shorten the step differently.
    const int32_t columnStep = stepFor(mask->height, weight);
    BlurColumns(mask->data, mask->width, mask->height, columnStep, weight, copy);
}

CWidgetEffectFrisketShadow::CWidgetEffectFrisketShadow() { opacity = 180; }

CWidgetEffectFrisketShadow::~CWidgetEffectFrisketShadow() { delete mask; }

// How far the shadow spreads beyond each side of the widget, rounded down: a usable radius of 10
// gives 27. Build and Render must both use this value, or the mask would be read at the wrong
// place.
int32_t CWidgetEffectFrisketShadow::MarginFor(float size) {
    return static_cast<int32_t>(2.7f * UsableRadius(size));
}

zResult CWidgetEffectFrisketShadow::Clear() { return kSuccess; }

// An owner of another class keeps whatever mask is there, as Clear changes nothing; Render repeats
// the class check and draws nothing for it.
zResult CWidgetEffectFrisketShadow::Apply() {
    CImWidget* widget = ShadowedWidget(owner);
    return widget ? Build(widget->GetImage()) : Clear();
}

zResult CWidgetEffectFrisketShadow::Build(CImage* image) {
    if (!image || !owner) return kSuccess;
    CImWidget* widget = ShadowedWidget(owner);
    if (!widget) return Clear();
    // From here on the image reaches the screen through Render, which composes it with the shadow.
    widget->SetRenderCallback(&DrawNothing, 0);
    const int32_t w = owner->GetWidth();
    const int32_t h = owner->GetHeight();
    if (w <= 0 || h <= 0) return kSuccess;
    const int32_t g = MarginFor(raised ? raisedSize : restingSize);
    if (!EffectAreaFits(int64_t(w) + 2 * g, int64_t(h) + 2 * g)) return kOutOfMemory;
    // In the owner's coordinates and still without the offset, which the builder for the current
    // state adds.
    effectRect = zCRect(-g, -g, w + g, h + g);
    return raised ? BuildRaised(image, w, h, g) : BuildResting(image, w, h, g);
}

// Builds the raw mask in which a cell covers 4 x 4 pixels. A width of 100 with a margin of 27
// gives 154 / 4 = 38 cells. An existing raw mask of the same size is zeroed and used again.
zResult CWidgetEffectFrisketShadow::BuildRaised(CImage* image, int32_t w, int32_t h, int32_t g) {
    const int32_t mw = (w + 2 * g) / 4;
    const int32_t mh = (h + 2 * g) / 4;
    if (!mask) mask = new CRLE8;
    if (!mask) return kOutOfMemory;
    if (mask->coded || mask->width != mw || mask->height != mh || !mask->data) {
        if (mask->AllocateRaw(mw, mh) != kSuccess) return kOutOfMemory;
    } else {
        for (int64_t i = 0; i < int64_t(mw) * mh; ++i) mask->data[i] = 0;
    }
    effectRect += raisedOffset;
    if (image->width < 3 || image->height < 3 || mw <= 0 || mh <= 0) return kSuccess;
    if (image->IsCompressed()) return kOutOfMemory;
    CImNav nav(image, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    // Blocks whose four columns lie inside the image are summed without edge tests.
    const int32_t firstWhole = (g + 3) / 4;
    // With margin 27 and image width 100 the whole blocks are 7 to 30: block 7 starts at pixel 1
    // and block 30 ends at 96, while 31 would reach pixel 100. The maximum leaves an empty range
    // for narrow images.
    const int32_t endWhole = std::max(firstWhole, (nav.width + g) / 4);
    for (int32_t my = 0; my < mh; ++my) {
        uint8_t* out = mask->data + static_cast<ptrdiff_t>(my) * mw;
        const CPixel* rows[4];
        int32_t count = 0;
        for (int32_t j = 0; j < 4; ++j) {
            const int32_t y = my * 4 + j - g;
            // Rows outside the image are left out of the sum, which makes them count as
            // transparent.
            if (y >= 0 && y < nav.height) rows[count++] = nav.Row(y);
        }
        for (int32_t mx = 0; mx < mw; ++mx) {
            uint32_t sum = 0;
            const int32_t x0 = mx * 4 - g;
            if (mx >= firstWhole && mx < endWhole) {
                for (int32_t j = 0; j < count; ++j) {
                    const CPixel* p = rows[j] + x0;
                    sum += (p[0] >> 24) + (p[1] >> 24) + (p[2] >> 24) + (p[3] >> 24);
                }
            } else {
                for (int32_t j = 0; j < count; ++j)
                    for (int32_t x = x0; x < x0 + 4; ++x)
                        if (x >= 0 && x < nav.width) sum += rows[j][x] >> 24;
            }
            // The divisor stays 16 for blocks cut by the image's edge, so their coverage drops in
            // proportion. A full block sums to 16 * 255 = 4080 and gives 255.
            out[mx] = static_cast<uint8_t>(sum >> 4);
        }
    }
    // One cell spans four pixels, hence a quarter of the radius.
    BlurMask(mask, 0.25f * raisedSize);
    return kSuccess;
}

zResult CWidgetEffectFrisketShadow::BuildResting(CImage* image, int32_t w, int32_t h, int32_t g) {
    CImage work(w + 2 * g, h + 2 * g);
    if (!work.valid) return kOutOfMemory;
    CImNav workNav(&work, nullptr);
    if (!workNav.valid || !workNav.first) return kOutOfMemory;
    if (image->IsCompressed()) return kOutOfMemory;
    CImNav nav(image, nullptr);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    // Limits the copy to the widget's size, since the work image has no room for more than that
    // plus the margins.
    const int32_t cw = nav.width < w ? nav.width : w;
    const int32_t ch = nav.height < h ? nav.height : h;
    for (int32_t y = 0; y < ch; ++y) {
        const CPixel* in = nav.Row(y);
        CPixel* out = workNav.Row(y + g) + g;
        // Puts the alpha into both low bytes, so 128 becomes 0x8080. Channel 0 is what gets
        // encoded after the blur.
        for (int32_t x = 0; x < cw; ++x) out[x] = (in[x] >> 24) * 257u;
    }
    if (!BlurHalf(&work, UsableRadius(restingSize), false)) return kOutOfMemory;
    auto* fresh = new CRLE8;
    if (!fresh) return kOutOfMemory;
    const zResult result = fresh->EncodeImageChannel(&work, 0);
    if (result != kSuccess) {
        delete fresh;
        return result;
    }
    // The old mask goes once the new one is complete, so a failed build leaves it in place.
    delete mask;
    mask = fresh;
    effectRect += restingOffset;
    return kSuccess;
}

zResult CWidgetEffectFrisketShadow::Render(const zCRect& area, CImage* target, int32_t o) {
    CImWidget* widget = ShadowedWidget(owner);
    if (o <= 0 || !mask || mask->width <= 0 || mask->height <= 0 || !widget) return kSuccess;
    CImage* image = widget->GetImage();
    if (!image || !image->valid || image->width <= 0 || image->height <= 0 || image->IsCompressed())
        return kOutOfMemory;
    // The raised branch indexes the mask's data directly, which needs the raw form.
    if (raised && mask->coded) return kBadParameter;
    const zCRect clip = area & TargetArea(target);
    if (clip.IsEmpty()) return kSuccess;
    CImNav out(target, &clip);
    CImNav in(image, nullptr);
    if (!out.valid || !out.first || !in.valid || !in.first) return kOutOfMemory;
    const int32_t eo = opacity > 0 ? opacity : 1;
    // Recovers the fade of the image from o, which has the shadow's opacity in it. With opacity
    // 180, o = 180 gives 255 and an unfaded image, while o = 90 gives 128, about half.
    int32_t k = 256 * o / eo;
    if (k > 255) k = 255;
    const uint32_t shadowScale = static_cast<uint32_t>(o) + 1u;
    const uint32_t imageScale = static_cast<uint32_t>(k) + 1u;
    const int32_t g = MarginFor(raised ? raisedSize : restingSize);
    const zCPoint off = raised ? raisedOffset : restingOffset;
    std::vector<uint8_t> shade(static_cast<size_t>(clip.right - clip.left));
    for (int32_t row = 0; row < out.height; ++row) {
        const int32_t y = clip.top + row;
        // The mask values along the row; 0 beyond the mask.
        std::fill(shade.begin(), shade.end(), uint8_t{0});
        if (raised) {
            // Enlarges the mask by blending four neighbouring cells. A mask position of 30 gives
            // v4 = 26, so cells 6 and 7 count half each. The shift rounds down and the mask by 3
            // stays positive below zero too, so the edge fades in from the zeros outside.
            const int32_t v4 = y + g - off.y - 4;
            const int32_t my = v4 >> 2;
            const uint32_t fy = static_cast<uint32_t>(v4 & 3) * 64u;
            for (int32_t i = 0; i < out.width; ++i) {
                const int32_t u4 = clip.left + i + g - off.x - 4;
                const int32_t mx = u4 >> 2;
                const uint32_t fx = static_cast<uint32_t>(u4 & 3) * 64u;
                const auto m = [&](int32_t x, int32_t yy) -> uint32_t {
                    if (x < 0 || yy < 0 || x >= mask->width || yy >= mask->height) return 0;
                    return mask->data[static_cast<ptrdiff_t>(yy) * mask->width + x];
                };
                const uint32_t top = m(mx, my) * (256 - fx) + m(mx + 1, my) * fx;
                const uint32_t bottom = m(mx, my + 1) * (256 - fx) + m(mx + 1, my + 1) * fx;
                shade[static_cast<size_t>(i)] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy) >> 16);
            }
        } else {
            const int32_t my = y + g - off.y;
            if (my >= 0 && my < mask->height) {
                int32_t first = clip.left + g - off.x;
                int32_t i = 0;
                if (first < 0) {
                    i = -first;
                    first = 0;
                }
                if (first < mask->width && i < out.width) {
                    // The encoded row is read in sequence after one Seek, so i and x have to
                    // advance together.
                    mask->Seek(first, my);
                    for (int32_t x = first; i < out.width && x < mask->width; ++i, ++x)
                        shade[static_cast<size_t>(i)] = mask->Next();
                }
            }
        }
        CPixel* dst = out.Row(row);
        const bool rowInImage = y >= 0 && y < in.height;
        const CPixel* src = rowInImage ? in.Row(y) : nullptr;
        for (int32_t i = 0; i < out.width; ++i) {
            const int32_t x = clip.left + i;
            const uint32_t s = shade[static_cast<size_t>(i)];
            if (!rowInImage || x < 0 || x >= in.width) {
                if (s) BlendPixelOverAlpha(dst[i], (s * shadowScale) >> 8, 0xFF000000u);
                continue;
            }
            CPixel p = src[x];
            if ((p >> 24) != 255) {
                // Uses the full opacity, not o, because imageScale fades the combined pixel below.
                // With opacity 180, o = 90 and s = 255 this gives 179, then 179 * 129 >> 8 = 90,
                // equal to the shadow beside the image.
                CPixel under = ((s * static_cast<uint32_t>(opacity)) >> 8) << 24;
                BlendPixelOver(under, p);
                p = under;
            }
            const uint32_t a = ((p >> 24) * imageScale) >> 8;
            if (a) BlendPixelOverAlpha(dst[i], a, p);
        }
    }
    return kSuccess;
}

void CWidgetEffectFrisketShadow::PresentOwner(int32_t redraw) {
    if (owner && redraw) (void)owner->Present();
}

// The mask fits the current state alone, so a resting size set while raised is just stored and
// takes effect at the next resting build.
zResult CWidgetEffectFrisketShadow::SetShadowSize(float size, int32_t redraw) {
    restingSize = size;
    if (!raised && owner) (void)owner->ApplyEffect(this, 0);
    PresentOwner(redraw);
    return kSuccess;
}

zResult CWidgetEffectFrisketShadow::SetRaisedShadowSize(float size, int32_t redraw) {
    raisedSize = size;
    if (raised && owner) (void)owner->ApplyEffect(this, 0);
    PresentOwner(redraw);
    return kSuccess;
}

zResult CWidgetEffectFrisketShadow::SetShadowOffset(const zCPoint& offset, int32_t redraw) {
    if (!raised) {
        // The offset is no part of the mask, so moving the rectangle by the difference is enough:
        // from (2, 3) to (5, 3) it moves 3 right. The old offset must still be in place here.
        effectRect += zCPoint(offset.x - restingOffset.x, offset.y - restingOffset.y);
        restingOffset = offset;
        if (owner) {
            owner->UpdateOuterBounds();
            (void)owner->Invalidate(redraw);
        }
        return kSuccess;
    }
    restingOffset = offset;
    PresentOwner(redraw);
    return kSuccess;
}

zResult CWidgetEffectFrisketShadow::SetRaisedShadowOffset(const zCPoint& offset, int32_t redraw) {
    if (raised) {
        effectRect += zCPoint(offset.x - raisedOffset.x, offset.y - raisedOffset.y);
        raisedOffset = offset;
        if (owner) {
            owner->UpdateOuterBounds();
            (void)owner->Invalidate(redraw);
        }
        return kSuccess;
    }
    // Just remembered at rest; BuildRaised adds it to the rectangle when the state changes.
    raisedOffset = offset;
    PresentOwner(redraw);
    return kSuccess;
}

zResult CWidgetEffectFrisketShadow::SetRaised(int32_t flag, int32_t redraw) {
    // Reduced to 0 or 1 so that another nonzero flag does not count as a change and cause a
    // needless build.
    const int32_t value = flag ? 1 : 0;
    if (value != raised) {
        raised = value;
        if (owner) (void)owner->ApplyEffect(this, 0);
    }
    PresentOwner(redraw);
    return kSuccess;
}

CWidgetEffectBase* CFrisketShadowFactory::MakeShadow(const CFrisketShadowLook& look) {
    auto* shadow = new CWidgetEffectFrisketShadow;
    if (!shadow) return nullptr;
    // The fields are set directly because there is no owner yet to rebuild or redraw.
    shadow->restingSize = look.restingSize;
    shadow->restingOffset = look.restingOffset;
    shadow->raisedSize = look.raisedSize;
    shadow->raisedOffset = look.raisedOffset;
    shadow->opacity = look.opacity;
    return shadow;
}

zResult CFrisketShadowFactory::SetRaised(CWidgetEffectBase* shadow, int32_t raised, int32_t redraw) {
    // The type check has to come before the downcast, since the caller may pass an effect of
    // another kind.
    if (!shadow || shadow->GetEffectType() != kEffectTypeFrisketShadow) return kBadParameter;
    return static_cast<CWidgetEffectFrisketShadow*>(shadow)->SetRaised(raised, redraw);
}
