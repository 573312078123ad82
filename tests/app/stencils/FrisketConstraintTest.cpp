// The stroke constraint on hand-made guide masks: where a stroke's first point goes,
// how a stroke walks towards its target, slides along an edge and stops at a wall, and
// how a point inside a free pixel is placed towards its freer side.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/app/stencils/StencilStage.h"
#include "tests/support/QuietCanvasView.h"

using stencilstage::MakeShape;
using stencilstage::StencilStage;

namespace {

// The stage with a view at the window's origin at zoom 1, so that canvas and view
// positions agree, and a guide mask the test fills.
class ConstraintStage : public StencilStage {
public:
    // The port is a member of this class, so it is built before this body runs and the canvas can
    // be given its address.
    explicit ConstraintStage(stencilstage::Resources resources = stencilstage::Resources::kSystem)
        : StencilStage(resources) {
        SetView(1.0f, 0.0f, zCPoint(0, 0));
        canvas.viewPort = &port;
    }
    // The port is destroyed before the base class, so the canvas must let go of it first or it
    // would hold a dangling pointer while the base is torn down.
    ~ConstraintStage() { canvas.viewPort = nullptr; }
    // A copy's canvas would point at the port of the stage it was copied from, so copying is ruled
    // out.
    ConstraintStage(const ConstraintStage&) = delete;
    ConstraintStage& operator=(const ConstraintStage&) = delete;
    // Asks the function once for each pixel and overwrites the whole mask, so nothing of an
    // earlier fill remains.
    void FillGuide(const std::function<uint8_t(int32_t, int32_t)>& at) {
        CImNav8 nav(&guide, nullptr);
        for (int32_t y = 0; y < nav.height; ++y)
            for (int32_t x = 0; x < nav.width; ++x) nav.Row(y)[x] = at(x, y);
    }
    // Cuts the position down to its pixel, so 49.5 reads pixel 49. There is no range check: the
    // position must lie inside the mask.
    uint8_t GuideAt(const zCFPoint& view) {
        CImNav8 nav(&guide, nullptr);
        return nav.Row(static_cast<int32_t>(view.y))[static_cast<int32_t>(view.x)];
    }
    QuietCanvasView port{kWindowW, kWindowH};
};

}  // namespace

// A byte of 128 or more blocks and anything lower is free. lastGuidePoint lies half a pixel right
// of and below the returned point, so a point at (10, 10) is remembered as (10.5, 10.5). Positions
// left of or above the mask pass unchanged even when all of it is blocked.
TEST(FrisketConstraintPoint, FirstPointTable) {
    struct Case {
        const char* name;
        std::function<uint8_t(int32_t, int32_t)> mask;
        zCFPoint in;
        zCFPoint out;
        zCFPoint last;
    };
    const Case cases[] = {
        {"open ground stays", [](int32_t, int32_t) -> uint8_t { return 0; }, {10, 10}, {10, 10}, {10.5f, 10.5f}},
        {"a soft byte under 128 is free", [](int32_t, int32_t) -> uint8_t { return 127; }, {10, 10}, {10, 10},
         {10.5f, 10.5f}},
        {"left of the window stays", [](int32_t, int32_t) -> uint8_t { return 255; }, {-5, 10}, {-5, 10},
         {-4.5f, 10.5f}},
        {"above the window stays", [](int32_t, int32_t) -> uint8_t { return 255; }, {10, -7}, {10, -7},
         {10.5f, -6.5f}},
        {"fully blocked goes far away", [](int32_t, int32_t) -> uint8_t { return 255; }, {10, 10},
         {-10000.5f, -10000.5f}, {-10000.0f, -10000.0f}},
        // A wall from x = 50: the nearest free pixel is 49 on the same row, placed
        // towards its free side (R - c = 255 gives 1 - 127 / 256).
        {"out of a wall to the nearest free pixel", [](int32_t x, int32_t) -> uint8_t { return x >= 50 ? 255 : 0; },
         {52, 20}, {49.0f + (1.0f - 127.0f / 256.0f) - 0.5f, 20.0f},
         {49.0f + (1.0f - 127.0f / 256.0f), 20.5f}},
    };
    for (const Case& c : cases) {
        // A new stage for each case keeps the lastGuidePoint of one from reaching the next.
        ConstraintStage stage;
        stage.FillGuide(c.mask);
        zCFPoint p = c.in;
        stage.manager.ConstrainPoint(p);
        EXPECT_FLOAT_EQ(p.x, c.out.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.out.y) << c.name;
        EXPECT_FLOAT_EQ(stage.manager.lastGuidePoint.x, c.last.x) << c.name;
        EXPECT_FLOAT_EQ(stage.manager.lastGuidePoint.y, c.last.y) << c.name;
    }
}

TEST(FrisketConstraintPoint, NothingWithoutViewOrMask) {
    ConstraintStage stage;
    stage.FillGuide([](int32_t, int32_t) -> uint8_t { return 255; });
    // Without a view the point stays as it is, although the mask blocks everywhere, and the stroke
    // succeeds with no points. A caller therefore cannot take success to mean that a point was
    // added.
    stage.canvas.viewPort = nullptr;
    zCFPoint p(10, 10);
    stage.manager.ConstrainPoint(p);
    EXPECT_EQ(p, zCFPoint(10, 10));
    zCArray<zCFPoint> points;
    EXPECT_EQ(stage.manager.ConstrainStroke(zCFPoint(20, 20), points), kSuccess);
    EXPECT_EQ(points.size, 0);

    stage.canvas.viewPort = &stage.port;
    // A mask without pixels must act like a missing view: nothing is moved and no points are
    // given.
    CImage8 empty;
    stage.manager.SetGuideMask(&empty);
    stage.manager.ConstrainPoint(p);
    EXPECT_EQ(p, zCFPoint(10, 10));
    EXPECT_EQ(stage.manager.ConstrainStroke(zCFPoint(20, 20), points), kSuccess);
    EXPECT_EQ(points.size, 0);
    // The local mask is destroyed before the stage, so the manager gets the stage's own mask back
    // first.
    stage.manager.SetGuideMask(&stage.guide);
}

TEST(FrisketConstraintStroke, OpenGroundGivesExactlyTheTarget) {
    ConstraintStage stage;
    stage.FillGuide([](int32_t, int32_t) -> uint8_t { return 0; });
    zCFPoint p(10, 10);
    // ConstrainPoint sets lastGuidePoint, and ConstrainStroke starts from there. The tests that
    // follow open a stroke the same way.
    stage.manager.ConstrainPoint(p);
    zCArray<zCFPoint> points;
    ASSERT_EQ(stage.manager.ConstrainStroke(zCFPoint(30.25f, 21.75f), points), kSuccess);
    // However long the free way is, it gives a single point, and that point is the exact target
    // with its fractions kept.
    ASSERT_EQ(points.size, 1);
    EXPECT_EQ(points.data[0], zCFPoint(30.25f, 21.75f));
    EXPECT_EQ(stage.manager.lastGuidePoint, zCFPoint(30.75f, 22.25f));
}

TEST(FrisketConstraintStroke, IntoAWallStopsAtTheEdgeAndGoesOnFromThere) {
    ConstraintStage stage;
    stage.FillGuide([](int32_t x, int32_t) -> uint8_t { return x >= 50 ? 255 : 0; });
    zCFPoint p(40, 20);
    stage.manager.ConstrainPoint(p);
    zCArray<zCFPoint> points;
    ASSERT_EQ(stage.manager.ConstrainStroke(zCFPoint(60, 20), points), kSuccess);
    ASSERT_EQ(points.size, 1);
    // Pixel 49 is free and its right neighbour is 255, so the offset is 1 - (255 - 128) / 256 =
    // 0.50390625. The remembered position is 49.50390625 and the returned point, half a pixel
    // less, is 49.00390625.
    const float edgeX = 49.0f + (1.0f - 127.0f / 256.0f);
    EXPECT_FLOAT_EQ(points.data[0].x, edgeX - 0.5f);
    EXPECT_FLOAT_EQ(points.data[0].y, 20.0f);
    EXPECT_FLOAT_EQ(stage.manager.lastGuidePoint.x, edgeX);

    // Pushing on gets nowhere further; pulling back leaves the edge with one step and
    // catches up with the pointer on the next call.
    zCArray<zCFPoint> again;
    ASSERT_EQ(stage.manager.ConstrainStroke(zCFPoint(70, 20), again), kSuccess);
    // A stroke held at the wall still gives one point, the same edge position again, and not an
    // empty list.
    ASSERT_EQ(again.size, 1);
    EXPECT_FLOAT_EQ(again.data[0].x, edgeX - 0.5f);
    zCArray<zCFPoint> back;
    ASSERT_EQ(stage.manager.ConstrainStroke(zCFPoint(30, 20), back), kSuccess);
    ASSERT_EQ(back.size, 1);
    // The one step leads from edge pixel 49 to pixel 48. Both neighbours of 48 are free, so it is
    // placed at its middle, 48.5, and returned as 48.
    EXPECT_EQ(back.data[0], zCFPoint(48, 20));
    zCArray<zCFPoint> caught;
    ASSERT_EQ(stage.manager.ConstrainStroke(zCFPoint(30, 20), caught), kSuccess);
    ASSERT_EQ(caught.size, 1);
    EXPECT_EQ(caught.data[0], zCFPoint(30, 20));
}

// The first point already has the edge's x, so the free run from x = 45 up to the wall gives no
// point of its own. From there the blocked sideways part is dropped and y goes on by one per point
// until it reaches the target's 40.
TEST(FrisketConstraintStroke, DiagonalSlidesAlongAStraightEdgeOnePointPerStep) {
    ConstraintStage stage;
    stage.FillGuide([](int32_t x, int32_t) -> uint8_t { return x >= 50 ? 255 : 0; });
    zCFPoint p(45, 20);
    stage.manager.ConstrainPoint(p);
    zCArray<zCFPoint> points;
    ASSERT_EQ(stage.manager.ConstrainStroke(zCFPoint(70, 40), points), kSuccess);
    ASSERT_GE(points.size, 10);
    const float edgeX = 49.0f + (1.0f - 127.0f / 256.0f) - 0.5f;
    for (int32_t i = 0; i < points.size; ++i) {
        EXPECT_FLOAT_EQ(points.data[i].x, edgeX) << i;
        if (i > 0) {
            EXPECT_FLOAT_EQ(points.data[i].y - points.data[i - 1].y, 1.0f) << i;
        }
    }
    EXPECT_FLOAT_EQ(points.data[points.size - 1].y, 40.0f);
}

TEST(FrisketConstraintStroke, BlockedStartIsConstrainedFirst) {
    ConstraintStage stage;
    stage.FillGuide([](int32_t x, int32_t) -> uint8_t { return x >= 50 ? 255 : 0; });
    // lastGuidePoint is set directly to a place inside the wall, which ConstrainPoint would have
    // moved out. The stroke must first bring its start back to free ground, so its only point lies
    // left of 50.
    stage.manager.lastGuidePoint = zCFPoint(55.5f, 20.5f);
    zCArray<zCFPoint> points;
    ASSERT_EQ(stage.manager.ConstrainStroke(zCFPoint(70, 20), points), kSuccess);
    ASSERT_EQ(points.size, 1);
    EXPECT_LT(points.data[0].x, 50.0f);
}

TEST(FrisketConstraintRuler, FirstPointLeavesAcrossTheNearerLongEdgeNotPastAnEnd) {
    ConstraintStage stage(stencilstage::Resources::kFonts);
    // At scale 0.5 the ruler is 175 long and 32.5 high around view (160, 120).
    CFrisketWidget* ruler = stage.InstallRuler(1, 0.5f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(ruler, nullptr);
    struct Case {
        const char* name;
        zCFPoint in;
        bool above;
    };
    // The ruler spans x 72.5 to 247.5 and y 103.75 to 136.25. In the last case the view position
    // (75.5, 118.5) is 3 from the left end but 14.75 from the top edge, and it must still leave
    // through the top: the ends do not count as ways out.
    const Case cases[] = {
        {"near the top edge", {150, 110}, true},
        {"near the bottom edge", {150, 132}, false},
        {"an end closer than the edge", {75, 118}, true},
    };
    for (const Case& c : cases) {
        zCFPoint p = c.in;
        const zCFPoint view(p.x + 0.5f, p.y + 0.5f);
        // The start has to be blocked, since ConstrainPoint leaves a free position alone and the
        // case would prove nothing.
        ASSERT_GE(stage.GuideAt(view), 128) << c.name;
        EXPECT_GE(stage.manager.RulerEdgeDistance(ruler, view, 1), 0.0f) << c.name;
        stage.manager.ConstrainPoint(p);
        // The point leaves straight across the edge, so its x may change by no more than a pixel.
        EXPECT_NEAR(p.x, c.in.x, 1.0f) << c.name;
        // The returned point lies half a pixel above its view position, so below the ruler it may
        // fall a little short of the edge at 136.25. The lower check therefore accepts anything
        // over 135.25.
        if (c.above)
            EXPECT_LT(p.y, 120.0f - 16.25f) << c.name;
        else
            EXPECT_GT(p.y, 120.0f + 16.25f - 1.0f) << c.name;
        EXPECT_LT(stage.GuideAt(stage.manager.lastGuidePoint), 128) << c.name;
    }
    // Outside its band, or past an end with the length checked, a ruler does not guide.
    EXPECT_EQ(stage.manager.RulerEdgeDistance(ruler, zCFPoint(150, 60), 1), -1.0f);
    // x = 250 is 2.5 past the right end at 247.5. The result -1 means that the ruler does not
    // guide there, while a real distance is 0 or more.
    EXPECT_EQ(stage.manager.RulerEdgeDistance(ruler, zCFPoint(250, 120), 1), -1.0f);
    // A ruler of style 0 guides nothing.
    (void)ruler->SetStyle(0, 0);
    // The point lies inside the ruler's band, as in the first case of the table, so only the style
    // can be the reason for the -1.
    EXPECT_EQ(stage.manager.RulerEdgeDistance(ruler, zCFPoint(150, 110), 1), -1.0f);
}

// In the case names c is the pixel's own value and L and R are its left and right neighbours. The
// offset is the place inside the pixel, with 0.5 as its middle. A neighbour moves it away from the
// middle only under the conditions named, for example when it exceeds c by more than 128.
TEST(FrisketConstraintRefine, OffsetTable) {
    const float k = 1.0f - 127.0f / 256.0f;
    struct Case {
        const char* name;
        std::vector<uint8_t> row;
        int32_t x;
        float fx;
    };
    // For the row 255, 20, 10 the left side gives (235 - 128) / 256 = 0.418. The right neighbour
    // is 10 lower than c, which adds 10 / 128 of the remaining 0.582, so the result is about
    // 0.463.
    const Case cases[] = {
        {"no neighbours", {0}, 0, 0.5f},
        {"no left, c > R", {100, 50}, 0, 0.5f + 50.0f / 256.0f},
        {"no left, R - c <= 128", {0, 100}, 0, 0.5f},
        {"no left, R - c > 128", {0, 255}, 0, k},
        {"c < L by more than 128, no right", {255, 0}, 1, 127.0f / 256.0f},
        {"c < L by 128 or less, no right", {100, 0}, 1, 0.5f},
        {"c < L, c < R", {100, 0, 50}, 1, 0.5f},
        {"c < L by more than 128, c >= R", {255, 20, 10}, 1, 107.0f / 256.0f + (1.0f - 107.0f / 256.0f) * 10.0f / 128.0f},
        {"c < L by 128 or less, c >= R", {100, 20, 10}, 1, 0.5f + 0.5f * 10.0f / 128.0f},
        {"c >= L, no right", {10, 20}, 1, (1.0f - 10.0f / 128.0f) * 0.5f},
        {"c >= L, c > R", {10, 20, 5}, 1, 0.5f + 5.0f / 128.0f},
        {"c >= L, R - c > 128", {10, 20, 255}, 1, (1.0f - 10.0f / 128.0f) * (1.0f - 107.0f / 256.0f)},
        {"c >= L, R - c <= 128", {10, 20, 30}, 1, (1.0f - 10.0f / 128.0f) * 0.5f},
    };
    for (const Case& c : cases) {
        const auto width = static_cast<int32_t>(c.row.size());
        // The row, and the same values down a column for the y offset.
        CImage8* rowMask = MakeShape(width, 1, [&](int32_t x, int32_t) { return c.row[static_cast<size_t>(x)]; });
        CImage8* columnMask = MakeShape(1, width, [&](int32_t, int32_t y) { return c.row[static_cast<size_t>(y)]; });
        // The point goes in as a whole pixel position and is changed in place. The mask is one
        // pixel high, so y has no neighbours and always ends at 0.5.
        zCFPoint p(static_cast<float>(c.x), 0.0f);
        CKV3FrisketManager::RefineEdgePoint(p, rowMask);
        EXPECT_FLOAT_EQ(p.x, static_cast<float>(c.x) + c.fx) << c.name;
        EXPECT_FLOAT_EQ(p.y, 0.5f) << c.name;
        // The same values run down a column here, so y must follow the same rule as x did.
        zCFPoint q(0.0f, static_cast<float>(c.x));
        CKV3FrisketManager::RefineEdgePoint(q, columnMask);
        EXPECT_FLOAT_EQ(q.y, static_cast<float>(c.x) + c.fx) << c.name;
        // MakeShape hands its images over to the caller, so the test deletes them.
        delete rowMask;
        delete columnMask;
    }
    // A blocked pixel stays where it is.
    CImage8* blocked = MakeShape(2, 1, [](int32_t, int32_t) -> uint8_t { return 200; });
    // The pixel's value of 200 is over the limit of 128, so the point is not even moved to the
    // pixel's middle.
    zCFPoint p(1, 0);
    CKV3FrisketManager::RefineEdgePoint(p, blocked);
    EXPECT_EQ(p, zCFPoint(1, 0));
    delete blocked;
}
