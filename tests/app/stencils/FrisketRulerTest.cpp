// The ruler's scales: the interval of a scale, which labels are written, and where
// ticks and numbers appear for the ruler's height, units and length.

#include <gtest/gtest.h>

#include <vector>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/app/stencils/StencilStage.h"

using stencilstage::Resources;
using stencilstage::StencilStage;

namespace {

// Runs of columns with ink darker than the border in rows [top, bottom) of the image,
// the `ends` columns at either end (the end marks) left out.
int32_t FrisketRulerInkRuns(CImage* image, int32_t top, int32_t bottom, int32_t ends = 0) {
    CImNav nav(image, nullptr);
    int32_t runs = 0;
    bool inRun = false;
    for (int32_t x = ends; x < nav.width - ends; ++x) {
        bool ink = false;
        for (int32_t y = top; y < bottom && y < nav.height; ++y) {
            const CPixel p = nav.Row(y)[x];
            // A column counts as ink when one of its rows has a pixel with alpha over 128 and a
            // red channel under 0x80. Green and blue are not looked at.
            if ((p >> 24) > 128 && ((p >> 16) & 255) < 0x80) ink = true;
        }
        // A run is counted where ink begins, so touching columns merge into one. Two ticks count
        // as two only if at least one clean column lies between them.
        if (ink && !inRun) ++runs;
        inRun = ink;
    }
    return runs;
}

// The rows of the ruler body in its display image (unturned, centred).
struct FrisketRulerBody {
    int32_t top;
    int32_t bottom;
};

// Centres the body in the widget and rounds each edge by adding 0.5 and truncating, which is right
// only for edges at or above zero. A 65 high ruler in a 69 high widget has its middle at 34.5,
// which gives rows 2 to 67.
FrisketRulerBody BodyOf(CFrisketWidget* ruler, double height) {
    const double mid = ruler->GetHeight() / 2.0;
    return {static_cast<int32_t>(mid - height / 2 + 0.5), static_cast<int32_t>(mid + height / 2 + 0.5)};
}

}  // namespace

TEST(FrisketRulerScale, IntervalIsTheFirstListedValueAtLeastQ) {
    struct Case {
        double q;
        double interval;
    };
    // A value on the list gives itself (0.5), one just above it moves to the next (0.51 gives 1),
    // and one past the end stays at the largest, so 5000 gives 1000.
    const Case cases[] = {{20, 20},     {0.2667, 0.5}, {1.0, 1.0},     {0.5, 0.5}, {0.51, 1.0}, {2.5, 4},
                          {501, 1000},  {5000, 1000},  {0.0005, 0.001}, {0.3, 0.5}, {1.01, 2},   {26, 40}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RulerInterval(c.q), c.interval) << c.q;
}

TEST(FrisketRulerScale, LabelRuleLeavesOutCrowdedAndRepeatedLongLabels) {
    struct Case {
        double spacing;
        std::vector<std::pair<int64_t, const char*>> labels;
        std::vector<bool> taken;
    };
    // At spacing 10 every other label is refused, even short ones. At spacing 20 "2000" is refused
    // right after "1000", but "10000" is taken because the shorter "2.5" came between.
    const Case cases[] = {
        {10, {{0, "0"}, {2, "20"}, {4, "40"}, {6, "60"}, {8, "80"}}, {true, false, true, false, true}},
        {20, {{0, "1000"}, {2, "2000"}, {4, "2.5"}, {6, "10000"}, {8, "20000"}}, {true, false, true, true, false}},
        {10, {{0, "1000"}, {2, "2000"}, {4, "3000"}}, {true, false, true}},
        {20, {{0, "0.25"}, {2, "0.5"}, {4, "0.75"}}, {true, true, true}},
    };
    for (const Case& c : cases) {
        // One rule sees the labels of a case in order, and each case gets a fresh rule so that no
        // answer depends on an earlier case.
        CRulerLabelRule rule(c.spacing);
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(rule.Take(c.labels[i].first, c.labels[i].second), c.taken[i]) << c.labels[i].second;
    }
}

class FrisketRulerDrawing : public ::testing::Test {
protected:
    void SetUp() override { stage.SetView(1.0f, 0.0f, zCPoint(0, 0)); }
    CFrisketWidget* Ruler(float scale, int32_t unitsA, int32_t unitsB) {
        CFrisketWidget* ruler = stage.InstallRuler(1, scale, 0.0f, zCFPoint(0, 0));
        if (!ruler) return nullptr;
        // The units are written straight to the fields, so the ruler has to be marked dirty by
        // hand before Rebuild.
        ruler->rulerUnitsA = unitsA;
        ruler->rulerUnitsB = unitsB;
        ruler->dirty = 1;
        return ruler->Rebuild(0) == kSuccess ? ruler : nullptr;
    }
    StencilStage stage{Resources::kFonts};
};

TEST_F(FrisketRulerDrawing, PixelsAtZoomOneTickEveryTenPixels) {
    CFrisketWidget* ruler = Ruler(1.0f, 0, 4);
    ASSERT_NE(ruler, nullptr);
    const FrisketRulerBody body = BodyOf(ruler, 65);
    // 310 pixels of scale at 10 per tick: 2 x 15 + 1 ticks along the top edge.
    EXPECT_EQ(FrisketRulerInkRuns(ruler->GetImage(), body.top + 1, body.top + 4), 31);
    // Units 4 draw nothing along the second edge.
    EXPECT_EQ(FrisketRulerInkRuns(ruler->GetImage(), body.bottom - 4, body.bottom - 1), 0);
}

TEST_F(FrisketRulerDrawing, SecondScaleOnlyFromFiftyPixelsHigh) {
    struct Case {
        float scale;  // height 65 x scale
        bool second;
    };
    // The heights are 48.75, 52 and 65, so the first two cases lie on either side of the limit of
    // 50.
    const Case cases[] = {{0.75f, false}, {0.8f, true}, {1.0f, true}};
    for (const Case& c : cases) {
        CFrisketWidget* ruler = Ruler(c.scale, 0, 0);
        ASSERT_NE(ruler, nullptr);
        const FrisketRulerBody body = BodyOf(ruler, 65.0 * c.scale);
        EXPECT_GT(FrisketRulerInkRuns(ruler->GetImage(), body.top + 1, body.top + 4), 0) << c.scale;
        EXPECT_EQ(FrisketRulerInkRuns(ruler->GetImage(), body.bottom - 4, body.bottom - 1) > 0, c.second) << c.scale;
        (void)stage.layer->DeleteChild(ruler, 0);
    }
}

TEST_F(FrisketRulerDrawing, NumbersOnlyAboveTwentyFourPixels) {
    struct Case {
        float scale;
        bool numbers;
    };
    const Case cases[] = {{23.5f / 65.0f, false}, {30.0f / 65.0f, true}};
    for (const Case& c : cases) {
        CFrisketWidget* ruler = Ruler(c.scale, 0, 4);
        ASSERT_NE(ruler, nullptr);
        const double h = 65.0 * c.scale;
        const FrisketRulerBody body = BodyOf(ruler, h);
        // Below the major ticks (7 pixels) and above the body's middle.
        EXPECT_EQ(FrisketRulerInkRuns(ruler->GetImage(), body.top + 10, (body.top + body.bottom) / 2, 20) > 0, c.numbers)
            << h;
        (void)stage.layer->DeleteChild(ruler, 0);
    }
}

TEST_F(FrisketRulerDrawing, AnyLengthDrawsOnlyWhatTheViewShows) {
    CFrisketWidget* ruler = Ruler(1.0f, 0, 1);
    ASSERT_NE(ruler, nullptr);
    // The last length is close to the largest float, so even a modest scaling in float would
    // overflow to infinity.
    for (float length : {1e6f, 1e12f, 3e38f}) {
        ASSERT_EQ(ruler->SetRulerLength(length, 1), kSuccess) << length;
        // The 400 is the view grown by 200 on its left and right sides.
        EXPECT_LE(ruler->GetWidth(), StencilStage::kWindowW + 400);
    }
}

TEST_F(FrisketRulerDrawing, QuarterTurnsKeepTheRulerUpright) {
    for (float turns : {0.25f, 0.2f, 0.5f}) {
        CFrisketWidget* ruler = stage.InstallRuler(2, 1.0f, turns, zCFPoint(0, 0));
        ASSERT_NE(ruler, nullptr);
        {
            // The block ends the navigator's life before the ruler that owns the image is deleted.
            CImNav nav(ruler->GetImage(), nullptr);
            // The body covers the stencil's centre fully.
            EXPECT_EQ(nav.Row(nav.height / 2)[nav.width / 2] >> 24, 255u) << turns;
        }
        (void)stage.layer->DeleteChild(ruler, 0);
    }
}
