/*
 * Checks two related widgets: one paints a single colour through an 8-bit mask, the other draws a
 * 32-bit image. Both are driven the same way: an image is set or made by SizeImageToWidget, then
 * drawn onto a target whose pixels are read back. Compressed images are compared with plain twins
 * for drawing, hit tests and alpha masks. Further tests cover image lists, scaled copies, failing
 * allocations, held images and cross-fades.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/image/zCImageList.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/mask/CMaskWidget.h"
#include "tests/support/FailingAlloc.h"

namespace {

// A 4 x 2 mask: 0, 99, 100, 255 on both rows.
CImage8* SampleMask() {
    auto* mask = new CImage8(4, 2);
    CImNav8 nav(mask, nullptr);
    // 99 and 100 lie on either side of the hit threshold of 100 used below, while 0 and 255 are
    // the two ends of the coverage.
    const uint8_t values[4] = {0, 99, 100, 255};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) nav.At(x, y) = values[x];
    return mask;
}

CPixel At(CImage& image, int32_t x, int32_t y) { return CImNav(&image, nullptr).At(x, y); }

TEST(CMaskWidget, PaintsItsColourByTheMask) {
    CMaskWidget widget;
    ASSERT_EQ(widget.SetImage(SampleMask(), 0, 0), kSuccess);
    widget.colour = 0xFF000000u;
    CImage target(4, 2);
    CImNav(&target, nullptr).Fill(0xFF00FF00u);
    ASSERT_EQ(widget.Draw(zCRect(0, 0, 4, 2), &target, 255), kSuccess);
    EXPECT_EQ(At(target, 0, 0), 0xFF00FF00u) << "mask 0 leaves the target";
    EXPECT_EQ(At(target, 3, 0), 0xFF000000u) << "mask 255 stores the colour";
}

TEST(CMaskWidget, ScalesAHalfTransparentColourByWidgetOpacity) {
    CMaskWidget widget;
    ASSERT_EQ(widget.SetImage(SampleMask(), 0, 0), kSuccess);
    widget.colour = 0x80FFFFFFu;
    struct Row {
        int32_t opacity;
        // White over black makes the red channel equal the coverage: 0x80 * 127 / 255 is about 64,
        // or 0x40. A rounding difference of 1 is accepted.
        uint32_t alpha;  // the blend's coverage seen on a black target's red channel
    };
    for (const Row& row : {Row{255, 0x80}, Row{127, 0x40}}) {
        CImage target(4, 1);
        CImNav(&target, nullptr).Fill(0xFF000000u);
        // The area is limited to column 3, where the mask is 255, so that only colour alpha and
        // opacity affect the result.
        ASSERT_EQ(widget.Draw(zCRect(3, 0, 4, 1), &target, row.opacity), kSuccess);
        const uint32_t red = (At(target, 3, 0) >> 16) & 0xFF;
        EXPECT_NEAR(int(red), int(row.alpha), 1) << row.opacity;
    }
}

TEST(CMaskWidget, OpaqueFlagFillsTheWholeArea) {
    CMaskWidget widget;
    ASSERT_EQ(widget.SetImage(SampleMask(), 0, 0), kSuccess);
    widget.bounds = zCRect(0, 0, 4, 2);
    widget.colour = 0x40123456u;
    widget.opaque = 1;
    CImage target(4, 2);
    ASSERT_EQ(widget.Draw(zCRect(0, 0, 4, 2), &target, 255), kSuccess);
    // The mask is 0 here and the colour's alpha is 0x40; the opaque flag overrides both and stores
    // the colour with full alpha.
    EXPECT_EQ(At(target, 0, 0), 0xFF123456u);
    CImage8 alpha(4, 2);
    ASSERT_EQ(widget.RenderAlphaMask(&alpha), kSuccess);
    // The alpha mask follows the flag as well: it holds 255 where the widget's own mask has 0.
    EXPECT_EQ(CImNav8(&alpha, nullptr).At(0, 1), 255);
}

TEST(CMaskWidget, HitsWhereTheMaskReachesTheThreshold) {
    CMaskWidget widget;
    ASSERT_EQ(widget.SetImage(SampleMask(), 0, 0), kSuccess);
    widget.hitThreshold = 100;
    struct Row {
        int32_t x, hit;
    };
    // The threshold itself counts as a hit: 99 misses, 100 hits. Column 4 lies past the mask and
    // misses.
    for (const Row& row : {Row{1, 0}, Row{2, 1}, Row{3, 1}, Row{4, 0}}) {
        zCPoint p(row.x, 1);
        EXPECT_EQ(widget.HitTest(&p), row.hit) << row.x;
    }
}

TEST(CMaskWidget, CodedMaskDrawsHitsAndMasksAsPlain) {
    CMaskWidget plain, coded;
    ASSERT_EQ(plain.SetImage(SampleMask(), 0, 0), kSuccess);
    ASSERT_EQ(coded.SetImage(SampleMask(), 0, 0), kSuccess);
    ASSERT_EQ(coded.CompressImage(), kSuccess);
    plain.hitThreshold = coded.hitThreshold = 100;
    CImage a(4, 2), b(4, 2);
    // Drawing starts at column 1, so the coded mask has to be entered in the middle of a row.
    // Column 0 must stay untouched in both targets.
    ASSERT_EQ(plain.Draw(zCRect(1, 0, 4, 2), &a, 200), kSuccess);
    ASSERT_EQ(coded.Draw(zCRect(1, 0, 4, 2), &b, 200), kSuccess);
    CImage8 ma(4, 2), mb(4, 2);
    ASSERT_EQ(plain.RenderAlphaMask(&ma), kSuccess);
    ASSERT_EQ(coded.RenderAlphaMask(&mb), kSuccess);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(At(a, x, y), At(b, x, y)) << x << "," << y;
            EXPECT_EQ(CImNav8(&ma, nullptr).At(x, y), CImNav8(&mb, nullptr).At(x, y));
            zCPoint p(x, y);
            EXPECT_EQ(plain.HitTest(&p), coded.HitTest(&p));
        }
}

TEST(CMaskWidget, LayoutGivesAMaskFilledWithTheColourAlpha) {
    CMaskWidget widget;
    // Set before SizeImageToWidget, which takes the fill of the new mask from this colour's alpha.
    widget.colour = 0xFF0000FFu;
    widget.bounds = zCRect(0, 0, 3, 2);
    ASSERT_EQ(widget.SizeImageToWidget(), kSuccess);
    ASSERT_NE(widget.GetImage(), nullptr);
    CImage target(3, 2);
    ASSERT_EQ(widget.Draw(zCRect(0, 0, 3, 2), &target, 255), kSuccess);
    EXPECT_EQ(At(target, 2, 1), 0xFF0000FFu);
}

TEST(CImWidget, CodedImageGivesTheSameAlphaMask) {
    auto make = [] {
        auto* image = new CImage(5, 3);
        CImNav nav(image, nullptr);
        // Alpha varies in columns 0 to 2, reaching 0x20 * 4 = 0x80 at (2, 2), and is solid 0xFF in
        // columns 3 and 4, so the coded rows hold both changing and repeated values.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) nav.At(x, y) = CPixel(x < 3 ? 0x20 * (x + y) : 0xFF) << 24 | 0x123456u;
        return image;
    };
    CImWidget plain, coded;
    ASSERT_EQ(plain.SetImage(make(), 0, 0), kSuccess);
    ASSERT_EQ(coded.SetImage(make(), 0, 0), kSuccess);
    ASSERT_EQ(coded.CompressImage(), kSuccess);
    // One column and one row larger than the image, so the cells past its edges are compared too.
    CImage8 ma(6, 4), mb(6, 4);
    ASSERT_EQ(plain.RenderAlphaMask(&ma), kSuccess);
    ASSERT_EQ(coded.RenderAlphaMask(&mb), kSuccess);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(CImNav8(&ma, nullptr).At(x, y), CImNav8(&mb, nullptr).At(x, y));
}

TEST(CImWidget, DrawsImagePixelsByTheirAlphaAndOpacity) {
    CImWidget widget;
    auto* image = new CImage(1, 1);
    CImNav(image, nullptr).At(0, 0) = 0xFFFF0000u;
    ASSERT_EQ(widget.SetImage(image, 0, 0), kSuccess);
    CImage target(1, 1);
    CImNav(&target, nullptr).Fill(0xFF000000u);
    ASSERT_EQ(widget.Draw(zCRect(0, 0, 1, 1), &target, 255), kSuccess);
    EXPECT_EQ(At(target, 0, 0), 0xFFFF0000u);
    // The first drawing left red behind; without the refill the half-opaque red would be blended
    // over red and prove nothing.
    CImNav(&target, nullptr).Fill(0xFF000000u);
    ASSERT_EQ(widget.Draw(zCRect(0, 0, 1, 1), &target, 127), kSuccess);
    EXPECT_NEAR(int((At(target, 0, 0) >> 16) & 0xFF), 127, 1);
}

TEST(CImWidget, WithoutImageLayoutPaintsTheOpaqueColour) {
    CImWidget widget;
    widget.colour = 0x80102030u;
    widget.bounds = zCRect(0, 0, 40, 20);
    ASSERT_EQ(widget.SizeImageToWidget(), kSuccess);
    CImage target(40, 20);
    ASSERT_EQ(widget.Draw(zCRect(0, 0, 40, 20), &target, 255), kSuccess);
    // The alpha of 0x80 is raised to 0xFF. The last pixel is read to show that the fill reaches
    // the far corner.
    EXPECT_EQ(At(target, 39, 19), 0xFF102030u);
}

}  // namespace

namespace {

zCImageList* ListOfSizes(std::initializer_list<int32_t> widths) {
    auto* list = new zCImageList(1);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. The
    // differing widths let the tests tell the cells apart.
    for (int32_t width : widths) EXPECT_EQ(list->Add(new CImage(width, 1)), kSuccess);
    return list;
}

TEST(CImWidget, ListCellsChooseTheImageAndWrap) {
    CImWidget widget;
    ASSERT_EQ(widget.SetImageList(ListOfSizes({1, 2, 3})), kSuccess);
    struct Row {
        const char* name;
        int32_t index;
        zResult result;
        int32_t width;  // of the image shown afterwards (0: none)
    };
    // The rows build on each other, as they use one widget: the refused index 3 leaves the image
    // of index 2 in place, and the refused -1 comes while no image is shown yet.
    const Row rows[] = {
        {"below the list", -1, kBadParameter, 0},
        {"last cell", 2, kSuccess, 3},
        {"at the count", 3, kBadParameter, 3},
        {"first cell", 0, kSuccess, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(widget.SetImageIndex(row.index, 0, 0), row.result) << row.name;
        EXPECT_EQ(widget.GetImage() ? widget.GetImage()->width : 0, row.width) << row.name;
    }
    ASSERT_EQ(widget.SetImageIndex(2, 0, 0), kSuccess);
    ASSERT_EQ(widget.NextImage(0, 0), kSuccess);
    EXPECT_EQ(widget.GetImageIndex(), 0) << "the last cell wraps to the first";
    EXPECT_EQ(widget.GetImage()->width, 1);
}

TEST(CImWidget, ScaleToWidgetStoresACopyAtTheWidgetSize) {
    CImWidget widget;
    widget.bounds = zCRect(0, 0, 6, 4);
    // The size and this flag are set before SetImage, because that call makes the scaled copy.
    widget.SetScaleToWidget(1);
    auto* source = new CImage(2, 2);
    CImNav(source, nullptr).Fill(0xFF336699u);
    ASSERT_EQ(widget.SetImage(source, 0, 0), kSuccess);
    ASSERT_NE(widget.GetImage(), nullptr);
    EXPECT_EQ(widget.GetImage()->width, 6);
    EXPECT_EQ(widget.GetImage()->height, 4);
    // The source has one colour throughout, so scaling must give back exactly that colour.
    EXPECT_EQ(CImNav(widget.GetImage(), nullptr).At(3, 2), 0xFF336699u);
}

TEST(CImWidget, WithoutMemoryTheWidgetsOwnImagesReportIt) {
    struct Case {
        const char* name;
        // Runs the operation on a widget of 6 x 4; the image it is given is made before.
        std::function<zResult(CImWidget&, CImage* given)> run;
    } cases[] = {
        {"a scaled copy of the image",
         [](CImWidget& w, CImage* given) {
             w.SetScaleToWidget(1);
             return w.SetImage(given, 0, 0);
         }},
        {"an image of its own size",
         [](CImWidget& w, CImage* given) {
             // This operation does not use the given image, so the case frees it itself.
             delete given;
             return w.SizeImageToWidget();
         }},
        {"a mask of its own size",
         [](CImWidget&, CImage* given) {
             delete given;
             CMaskWidget mask;
             mask.bounds = zCRect(0, 0, 6, 4);
             return mask.SizeImageToWidget();
         }},
    };
    for (const Case& c : cases) {
        // Every allocation from the n-th on fails, for each n until the operation completes.
        bool completed = false;
        // An operation with three allocations is refused at 0, 1 and 2 and completes at 3. The
        // limit of 50 ends the loop if it does not complete, and the check after the loop reports
        // that.
        for (int successes = 0; successes < 50 && !completed; ++successes) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(successes));
            CImWidget widget;
            widget.bounds = zCRect(0, 0, 6, 4);
            auto* given = new CImage(2, 2);
            zResult result = kSuccess;
            {
                // Lives only in this block, so the trace text, the widget and the given image are
                // allocated before it, and the checks after it can allocate again.
                FailingAlloc failing(successes);
                result = c.run(widget, given);
                // Read while the counter is still in place: no more calls than allowed successes
                // means that no allocation was refused.
                completed = FailingAlloc::Calls() <= successes;
            }
            EXPECT_TRUE(result == kSuccess || result == kOutOfMemory) << result;
        }
        EXPECT_TRUE(completed) << c.name;
    }
}

TEST(CImWidget, HeldImagesOutliveTheWidget) {
    CImage shared(2, 2);
    // The image is on the stack, so a widget deleting it would be an error; held tells both
    // widgets to leave it alone.
    shared.held = 1;
    {
        CImWidget a, b;
        ASSERT_EQ(a.SetImage(&shared, 0, 0), kSuccess);
        ASSERT_EQ(b.SetImage(&shared, 0, 0), kSuccess);
        EXPECT_EQ(a.GetImage(), b.GetImage());
    }
    EXPECT_TRUE(shared.valid);
}

TEST(CImWidget, CrossFadeWritesIntoTheOwnImage) {
    CImWidget widget;
    ASSERT_EQ(widget.SetImage(new CImage(2, 1), 0, 0), kSuccess);
    // The two pictures differ in width, and b is wider than the widget's image. The pixel read,
    // (1, 0), lies inside all three.
    CImage a(2, 1), b(3, 1);
    CImNav(&a, nullptr).Fill(0xFF000000u);
    CImNav(&b, nullptr).Fill(0xFFFFFFFFu);
    struct Row {
        float t;
        CPixel expected;
    };
    // The ends must give exactly one picture or the other, and 0.5 corresponds to a weight of 128
    // out of 256.
    for (const Row& row : {Row{0.0f, 0xFF000000u}, Row{1.0f, 0xFFFFFFFFu}, Row{0.5f, CrossFadePixel(0xFF000000u, 0xFFFFFFFFu, 128)}}) {
        ASSERT_EQ(widget.CrossFade(&a, &b, row.t, 0, 0), kSuccess);
        EXPECT_EQ(CImNav(widget.GetImage(), nullptr).At(1, 0), row.expected) << row.t;
    }
}

}  // namespace
