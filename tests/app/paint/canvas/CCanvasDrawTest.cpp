#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "app/paint/canvas/CCanvas.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordingCanvasView.h"

namespace canvasdraw {

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// An image of w x h whose pixel (x, y) is pixel(x, y).
CImage* MakeImage(int32_t w, int32_t h, const std::function<CPixel(int32_t, int32_t)>& pixel) {
    auto* image = new CImage(w, h);
    CImNav nav(image, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) nav.At(x, y) = pixel(x, y);
    return image;
}

CPixel At(CImage* image, int32_t x, int32_t y) {
    CImNav nav(image, nullptr);
    return nav.At(x, y);
}

// Distinct opaque pixels, so that a misplaced read shows.
CPixel Pattern(int32_t x, int32_t y) {
    return 0xFF000000u | static_cast<uint32_t>((x * 29 + y * 7) & 255) << 16 |
           static_cast<uint32_t>((x * 3 + y * 41) & 255) << 8 | static_cast<uint32_t>((x * y * 13 + 5) & 255);
}

}  // namespace canvasdraw

using canvasdraw::At;
using canvasdraw::Hex;
using canvasdraw::MakeImage;
using canvasdraw::Pattern;

// A 64 x 48 window view with a black background and no shadow profiles; the page is
// placed and filled by each test.
class CanvasDrawTest : public ::testing::Test {
protected:
    void Page(int32_t w, int32_t h, const zCRect& view, const std::function<CPixel(int32_t, int32_t)>& pixel) {
        canvas.width = w;
        canvas.height = h;
        canvas.viewRect = view;
        delete canvas.displayImage;
        canvas.displayImage = MakeImage(w, h, pixel);
    }
    // Fills the destination with a marker and draws the whole view.
    void DrawAll() {
        CImNav nav(&target, nullptr);
        nav.Fill(kMarker);
        canvas.Draw(zCRect(0, 0, 64, 48), &target, 255);
    }
    CPixel Out(int32_t x, int32_t y) { return At(&target, x, y); }

    static constexpr CPixel kMarker = 0x12345678;
    FakeAppServices app;
    CanvasWindow window;
    CCanvas canvas;
    CImage target{64, 48};
};

TEST_F(CanvasDrawTest, AtZoomOneThePageIsTheDisplayCopiedAndMirrored) {
    struct Case {
        const char* name;
        int32_t h, v;
    };
    const Case cases[] = {{"plain", 0, 0}, {"horizontal", 1, 0}, {"vertical", 0, 1}, {"both", 1, 1}};
    for (const Case& c : cases) {
        Page(10, 7, zCRect(5, 3, 15, 10), Pattern);
        canvas.horizontalMirror = c.h;
        canvas.verticalMirror = c.v;
        DrawAll();
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const int32_t sx = c.h ? 9 - x : x;
                const int32_t sy = c.v ? 6 - y : y;
                ASSERT_EQ(Hex(Out(5 + x, 3 + y)), Hex(Pattern(sx, sy))) << c.name << " at " << x << "," << y;
            }
        EXPECT_EQ(Hex(Out(4, 3)), Hex(0xFF000000)) << c.name << ": background beside the page";
    }
}

TEST_F(CanvasDrawTest, AtHalfZoomEachPixelIsTheOpaqueAverageOfItsBlock) {
    // Alpha varies too: the box filter averages colour only and draws opaque.
    const auto pixel = [](int32_t x, int32_t y) { return (Pattern(x, y) & 0x00FFFFFF) | ((x * 40u + 3) << 24); };
    Page(8, 6, zCRect(2, 2, 6, 5), pixel);
    canvas.zoom = 0.5f;
    DrawAll();
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 4; ++i) {
            uint32_t sums[3] = {0, 0, 0};
            for (int32_t y = 2 * j; y < 2 * j + 2; ++y)
                for (int32_t x = 2 * i; x < 2 * i + 2; ++x)
                    for (int32_t k = 0; k < 3; ++k) sums[k] += (pixel(x, y) >> (16 - 8 * k)) & 255;
            const CPixel expected = 0xFF000000u | (sums[0] / 4) << 16 | (sums[1] / 4) << 8 | sums[2] / 4;
            EXPECT_EQ(Hex(Out(2 + i, 2 + j)), Hex(expected)) << i << "," << j;
        }
}

TEST_F(CanvasDrawTest, ZoomedInPagesUseSmoothWeights) {
    // Black and white columns at zoom 4: a quarter of the way across, the smoothstep
    // weight is 40 of 256 (linear would be 64).
    Page(2, 2, zCRect(0, 0, 8, 8), [](int32_t x, int32_t) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    canvas.zoom = 4.0f;
    DrawAll();
    EXPECT_EQ(Hex(Out(0, 0)), Hex(0xFF000000));
    EXPECT_EQ(Hex(Out(1, 0)), Hex(0xFF272727));  // 255 x 40 >> 8
    EXPECT_EQ(Hex(Out(2, 0)), Hex(0xFF7F7F7F));  // half way: weight 128
    // Past the last column the last pair is read with the full fraction.
    EXPECT_EQ(Hex(Out(7, 5)), Hex(0xFFFEFEFE));
}

TEST_F(CanvasDrawTest, PagesOneCellAcrossReadOnlyThatCell) {
    struct Case {
        const char* name;
        int32_t w, h;
    };
    const Case cases[] = {{"one column", 1, 5}, {"one row", 5, 1}, {"one cell", 1, 1}};
    for (const Case& c : cases) {
        Page(c.w, c.h, zCRect(0, 0, c.w * 2, c.h * 2), [](int32_t x, int32_t y) { return Pattern(x, y); });
        canvas.zoom = 2.0f;
        DrawAll();
        // Across the short side every pixel reads cell 0 alone, so that side repeats.
        for (int32_t y = 0; y < c.h * 2; ++y)
            for (int32_t x = 0; x < c.w * 2; ++x) {
                const CPixel first = c.w == 1 ? Out(0, y) : Out(x, 0);
                EXPECT_EQ(Hex(Out(x, y)), Hex(first)) << c.name << " at " << x << "," << y;
            }
        EXPECT_EQ(Hex(Out(0, 0)), Hex(Pattern(0, 0))) << c.name;
    }
}

TEST_F(CanvasDrawTest, QuarterTurnMapsThePageAndFadesItsEdge) {
    // An 8 x 8 white page on black, turned a quarter: the ring around it is covered
    // half, and a corner a quarter.
    Page(8, 8, zCRect(10, 10, 18, 18), [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    canvas.rotation = 0.25f;
    DrawAll();
    struct Case {
        const char* name;
        int32_t x, y;
        CPixel expected;
    };
    const Case cases[] = {
        {"inside", 14, 14, 0xFFFFFFFF},
        {"left border, half covered", 17, 10, 0xFF808080},
        {"corner, a quarter covered", 10, 10, 0xFF3F3F3F},
        {"beyond the ring", 12, 8, 0xFF000000},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Out(c.x, c.y)), Hex(c.expected)) << c.name;
}

TEST_F(CanvasDrawTest, UniformPagesShowTheirColourAtEveryZoomAndTurn) {
    struct Case {
        float zoom, turns;
    };
    const Case cases[] = {{1.0f, 0.0f}, {0.5f, 0.0f}, {0.75f, 0.0f}, {3.0f, 0.0f},
                          {1.0f, 0.1f}, {0.5f, 0.5f}, {0.25f, 0.3f}, {2.5f, 0.9f}};
    for (const Case& c : cases) {
        Page(40, 40, zCRect(2, 2, 42, 42), [](int32_t, int32_t) { return 0xFF3366CCu; });
        canvas.zoom = c.zoom;
        canvas.rotation = c.turns;
        const int32_t side = static_cast<int32_t>(40 * c.zoom);
        canvas.viewRect = zCRect(20 - side / 2, 20 - side / 2, 20 - side / 2 + side, 20 - side / 2 + side);
        DrawAll();
        EXPECT_EQ(Hex(Out(20, 20)), Hex(0xFF3366CC)) << "zoom " << c.zoom << " turns " << c.turns;
        if (c.zoom <= 1.0f) {
            EXPECT_EQ(Hex(Out(63, 47)), Hex(0xFF000000)) << "zoom " << c.zoom << " turns " << c.turns;
        }
    }
}

TEST_F(CanvasDrawTest, ShadowDarkensBesideThePageOnly) {
    RecordingView& view = window.view;
    view.size = zCPoint(64, 48);
    view.parentSize = view.size;
    view.windowSize = view.size;
    window.host.background.colour = 0xFFC0C0C0;
    Page(20, 20, zCRect(10, 10, 30, 30), [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    ASSERT_EQ(canvas.SetView(&view), kSuccess);
    canvas.viewRect = zCRect(10, 10, 30, 30);
    canvas.shadow.profilesDirty = 1;
    canvas.UpdateShadow(0);
    for (float turns : {0.0f, 0.5f}) {
        canvas.rotation = turns;
        DrawAll();
        // Below the page, where the offset shadow falls, the background darkens.
        const CPixel under = Out(20, 31);
        EXPECT_LT(under & 0xFF, 0xC0u) << turns;
        EXPECT_EQ(under >> 24, 0xFFu) << turns;
        EXPECT_EQ(Hex(Out(60, 44)), Hex(0xFFC0C0C0)) << turns;
        EXPECT_EQ(Hex(Out(2, 2)), Hex(0xFFC0C0C0)) << turns;
    }
}

TEST_F(CanvasDrawTest, BackgroundImageTilesFromTheViewOrigin) {
    const CPixel tiles[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    CImage* background = MakeImage(2, 2, [&](int32_t x, int32_t y) { return tiles[y * 2 + x]; });
    window.host.background = CViewBackground{0xFFFFFFFF, background};  // a white tint keeps the image
    for (float turns : {0.0f, 0.25f}) {
        Page(4, 4, zCRect(40, 30, 44, 34), Pattern);
        canvas.rotation = turns;
        CImNav nav(&target, nullptr);
        nav.Fill(kMarker);
        // An area starting at odd coordinates still tiles from the view's (0, 0).
        canvas.Draw(zCRect(3, 5, 20, 20), &target, 255);
        for (int32_t y = 5; y < 20; ++y)
            for (int32_t x = 3; x < 20; ++x)
                ASSERT_EQ(Hex(Out(x, y)), Hex(tiles[(y % 2) * 2 + x % 2])) << turns << " at " << x << "," << y;
        EXPECT_EQ(Hex(Out(2, 5)), Hex(kMarker)) << "outside the area";
    }
    delete background;
}

TEST_F(CanvasDrawTest, NothingIsDrawnWithoutADisplayAndTheOutlineComesLast) {
    DrawAll();
    EXPECT_EQ(Hex(Out(0, 0)), Hex(kMarker));
    EXPECT_TRUE(window.host.calls.empty());
    Page(4, 4, zCRect(0, 0, 4, 4), Pattern);
    canvas.Draw(zCRect(1, 2, 30, 40), &target, 255);
    ASSERT_EQ(window.host.calls.size(), 1u);
    EXPECT_EQ(window.host.calls[0], "outline 1,2 30,40");
}

TEST_F(CanvasDrawTest, PointsFarOffThePageDrawBackgroundAtSmallZooms) {
    // The 16.16 positions pass 32767 cells here.
    Page(64, 64, zCRect(-200000, -150000, -199997, -149997), Pattern);
    for (float turns : {0.0f, 0.3f}) {
        canvas.zoom = 0.05f;
        canvas.rotation = turns;
        DrawAll();
        EXPECT_EQ(Hex(Out(30, 30)), Hex(0xFF000000)) << turns;
    }
}

TEST_F(CanvasDrawTest, TracingVeilFollowsOpacityAndFitMode) {
    // Tracing a fully transparent image: only the white veil, 220 of 256 at full opacity.
    struct Opacity {
        float opacity;
        CPixel expected;
    };
    const Opacity opacities[] = {{0.0f, 0xFF000000}, {1.0f, 0xFFDCDCDC}};
    for (const Opacity& o : opacities) {
        Page(40, 20, zCRect(0, 0, 40, 20), [](int32_t, int32_t) { return 0xFF000000u; });
        canvas.tracingImage = MakeImage(4, 4, [](int32_t, int32_t) { return 0u; });
        canvas.tracingShown = 1;
        canvas.tracingOpacity = o.opacity;
        DrawAll();
        EXPECT_EQ(Hex(Out(20, 10)), Hex(o.expected)) << o.opacity;
        ASSERT_EQ(canvas.ClearTracingImage(0), kSuccess);
    }

    // An opaque red 4 x 4 image (blue varying) over a black 40 x 20 page: left of the placed image
    // only the veil shows; where it lies, a red tint.
    struct Mode {
        int32_t mode;
        bool veilOnlyAtLeft;
    };
    const Mode modes[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}};
    for (const Mode& m : modes) {
        Page(40, 20, zCRect(0, 0, 40, 20), [](int32_t, int32_t) { return 0xFF000000u; });
        canvas.tracingImage =
            MakeImage(4, 4, [](int32_t x, int32_t y) { return 0xFFFF0000u | static_cast<uint32_t>(x * 60 + y * 5); });
        canvas.tracingShown = 1;
        canvas.tracingOpacity = 1.0f;
        canvas.tracingFitMode = m.mode;
        canvas.tracingScale = 0.5f;  // one image pixel per page pixel
        DrawAll();
        const CPixel left = Out(1, 10);
        const CPixel centre = Out(20, 10);
        EXPECT_GT((centre >> 16) & 255, (centre >> 8) & 255) << "mode " << m.mode;
        if (m.veilOnlyAtLeft) {
            EXPECT_EQ(Hex(left), Hex(0xFFDCDCDC)) << "mode " << m.mode;
        } else {
            EXPECT_GT((left >> 16) & 255, (left >> 8) & 255) << "mode " << m.mode;
        }
        if (m.mode == 4) {
            for (int32_t x = 0; x < 36; ++x)
                EXPECT_EQ(Hex(Out(x, 3)), Hex(Out(x + 4, 3))) << "tiles repeat every 4 pixels at " << x;
        }
        ASSERT_EQ(canvas.ClearTracingImage(0), kSuccess);
    }
}

TEST_F(CanvasDrawTest, TracingVeilOnATurnedPageCoversOnlyThePage) {
    struct Case {
        const char* name;
        int32_t mode;
        CPixel image;
    };
    // Transparent images leave only the white veil; an opaque tiled one tints it.
    const Case cases[] = {{"fit, transparent", 1, 0x00000000}, {"tiled, transparent", 4, 0x00000000},
                          {"tiled, red", 4, 0xFFFF0000}};
    for (const Case& c : cases) {
        Page(8, 8, zCRect(10, 10, 18, 18), [](int32_t, int32_t) { return 0xFF000000u; });
        canvas.rotation = 0.25f;
        canvas.tracingImage = MakeImage(4, 4, [&](int32_t, int32_t) { return c.image; });
        canvas.tracingShown = 1;
        canvas.tracingOpacity = 1.0f;
        canvas.tracingFitMode = c.mode;
        DrawAll();
        const CPixel inside = Out(14, 14);
        if (c.image >> 24) {
            EXPECT_GT((inside >> 16) & 255, inside & 255) << c.name;
        } else {
            EXPECT_EQ(Hex(inside), Hex(0xFFDCDCDC)) << c.name;
        }
        EXPECT_EQ(Hex(Out(2, 2)), Hex(0xFF000000)) << c.name << ": off the page";
        ASSERT_EQ(canvas.ClearTracingImage(0), kSuccess);
    }
}
