// The stencil widget: its setters, its shape pyramid, its geometry at different zooms,
// its ruler ends and thumbnail, and its life beside the manager and its pivot marker.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "app/stencils/FrisketMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/app/stencils/StencilStage.h"

using stencilstage::MakeShape;
using stencilstage::StencilStage;

namespace {

// With every source pixel at 255, a lower value in a reduced level can only come from samples
// missing at its edge.
uint8_t FrisketWidgetFlat(int32_t, int32_t) { return 255; }

}  // namespace

TEST(FrisketWidgetSetters, RotationIsKeptWithinOneTurn) {
    struct Case {
        float turns;
        float stored;
    };
    // The last case matters because -1e-9 + 1 rounds to exactly 1.0 in float, which is outside the
    // range and has to become 0. NaN is stored as 0 as well.
    const Case cases[] = {{1.25f, 0.25f}, {-0.25f, 0.75f}, {3.0f, 0.0f}, {0.5f, 0.5f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {-1e-9f, 0.0f}};
    for (const Case& c : cases) {
        CFrisketWidget s;
        (void)s.SetRotation(c.turns, 0, 0);
        EXPECT_FLOAT_EQ(s.rotation, c.stored) << c.turns;
        // EXPECT_FLOAT_EQ would accept a value a few steps below zero, so the range is checked
        // separately.
        EXPECT_GE(s.rotation, 0.0f);
        EXPECT_LT(s.rotation, 1.0f);
    }
}

TEST(FrisketWidgetSetters, ScaleHasAFloorByShape) {
    CFrisketWidget image;
    ASSERT_EQ(image.SetShape(MakeShape(200, 100, FrisketWidgetFlat)), kSuccess);
    (void)image.SetScale(0.0001f, 0, 0);
    // The same request of 0.0001 stops at 0.1 for this image but at 0.001 for a ruler.
    EXPECT_FLOAT_EQ(image.scale, 0.1f);
    CFrisketWidget ruler;
    ASSERT_EQ(ruler.SetKind(kStencilRuler), kSuccess);
    (void)ruler.SetScale(0.0001f, 0, 0);
    EXPECT_FLOAT_EQ(ruler.scale, 0.001f);
    (void)ruler.SetScale(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    // NaN fails every ordinary comparison, so a plain minimum test could let it through. Here the
    // scale stays at 0.001.
    EXPECT_FLOAT_EQ(ruler.scale, 0.001f);
}

TEST(FrisketWidgetSetters, KindRefusesNoneAndImage) {
    CFrisketWidget s;
    EXPECT_EQ(s.SetKind(kStencilNone), kBadParameter);
    EXPECT_EQ(s.SetKind(kStencilImage), kBadParameter);
    // A refused kind leaves the stencil unchanged. The image kind comes from SetShape instead,
    // which sets it together with the pixels.
    EXPECT_EQ(s.kind, kStencilNone);
    EXPECT_EQ(s.SetKind(kStencilShape), kSuccess);
    EXPECT_EQ(s.kind, kStencilShape);
}

TEST(FrisketWidgetSetters, FlippingTwiceRestoresThePlacement) {
    CFrisketWidget s;
    (void)s.SetCentre(zCFPoint(12.5f, -7.0f), 0);
    (void)s.SetPivot(zCFPoint(3.0f, 4.0f), 0);
    (void)s.SetRotation(0.125f, 0, 0);
    (void)s.SetFlippedHorizontally(1, 0);
    // The flip mirrors about the pivot, whose place on the canvas must not move: 12.5 + 3 = 15.5
    // before and 18.5 - 3 = 15.5 after. The angle is only negated, so unlike in SetRotation it may
    // be below zero.
    EXPECT_FLOAT_EQ(s.centre.x, 18.5f);
    EXPECT_FLOAT_EQ(s.pivot.x, -3.0f);
    EXPECT_FLOAT_EQ(s.rotation, -0.125f);
    (void)s.SetFlippedHorizontally(0, 0);
    (void)s.SetFlippedVertically(1, 0);
    (void)s.SetFlippedVertically(0, 0);
    // Exact equality is intended. These values are exact in binary and the flips only add,
    // subtract and negate, so nothing may be lost to rounding.
    EXPECT_EQ(s.centre.x, 12.5f);
    EXPECT_EQ(s.centre.y, -7.0f);
    EXPECT_EQ(s.pivot.x, 3.0f);
    EXPECT_EQ(s.pivot.y, 4.0f);
    EXPECT_EQ(s.rotation, 0.125f);
}

TEST(FrisketWidgetSetters, TurningAboutThePivotKeepsThePivotInPlace) {
    StencilStage stage;
    CFrisketWidget s;
    s.manager = &stage.manager;
    (void)s.SetPivot(zCFPoint(10, 0), 0);
    (void)s.SetRotation(0.25f, 1, 0);
    // The quarter turn takes the pivot offset from (10, 0) to (0, 10). For the pivot to stay at
    // (10, 0) on the canvas, the centre has to move to (10, -10).
    EXPECT_NEAR(s.centre.x, 10.0f, 1e-4);
    EXPECT_NEAR(s.centre.y, -10.0f, 1e-4);
    EXPECT_NEAR(s.pivot.x, 0.0f, 1e-4);
    EXPECT_NEAR(s.pivot.y, 10.0f, 1e-4);
    // The stencil borrowed the manager without being installed in it, so the link is cut before
    // the stencil is destroyed.
    s.manager = nullptr;
}

TEST(FrisketWidgetSetters, ScalingAboutThePivotKeepsThePivotInPlace) {
    CFrisketWidget s;
    (void)s.SetKind(kStencilRuler);
    (void)s.SetCentre(zCFPoint(5, 5), 0);
    (void)s.SetPivot(zCFPoint(10, -4), 0);
    (void)s.SetScale(2.0f, 1, 0);
    // The pivot lies at (5 + 10, 5 - 4) = (15, 1). Doubling the scale makes its offset (20, -8),
    // so the centre has to move to (-5, 9).
    EXPECT_FLOAT_EQ(s.centre.x + s.pivot.x, 15.0f);
    EXPECT_FLOAT_EQ(s.centre.y + s.pivot.y, 1.0f);
    EXPECT_FLOAT_EQ(s.pivot.x, 20.0f);
}

TEST(FrisketWidgetShape, PyramidLevelsHalveDownToAShortSideUnderEight) {
    struct Case {
        int32_t w, h;
        std::vector<std::pair<int32_t, int32_t>> levels;
    };
    // Each level halves both sides, rounding up, and the last level is the first whose shorter
    // side is under 8. A side of 8 is therefore halved once more to 4, while 6 x 100 is never
    // reduced.
    const Case cases[] = {
        {6, 100, {{6, 100}}},
        {16, 9, {{16, 9}, {8, 5}}},
        {64, 64, {{64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}}},
        {17, 17, {{17, 17}, {9, 9}, {5, 5}}},
    };
    for (const Case& c : cases) {
        CFrisketWidget s;
        ASSERT_EQ(s.SetShape(MakeShape(c.w, c.h, FrisketWidgetFlat)), kSuccess);
        ASSERT_EQ(s.levels.size, static_cast<int32_t>(c.levels.size())) << c.w << "x" << c.h;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(s.levels.data[i]->width, c.levels[i].first);
            EXPECT_EQ(s.levels.data[i]->height, c.levels[i].second);
        }
        EXPECT_EQ(s.kind, kStencilImage);
    }
}

TEST(FrisketWidgetShape, OddEdgesAverageWithMissingSamplesAsZero) {
    CFrisketWidget s;
    ASSERT_EQ(s.SetShape(MakeShape(17, 9, FrisketWidgetFlat)), kSuccess);
    // The 17 x 9 shape reduces to 9 x 5. Each pixel is a sum of up to four samples always divided
    // by four and truncated, so two samples give 510 / 4 = 127 and one gives 255 / 4 = 63.
    CImNav8 nav(s.levels.data[1], nullptr);
    EXPECT_EQ(nav.Row(0)[0], 255);
    EXPECT_EQ(nav.Row(0)[8], 127);  // the last column: two samples
    EXPECT_EQ(nav.Row(4)[0], 127);  // the last row: two samples
    EXPECT_EQ(nav.Row(4)[8], 63);   // the corner: one sample
}

TEST(FrisketWidgetShape, AColourImageIsCopiedAsGrey) {
    CImage colour(40, 20);
    CImNav nav(&colour, nullptr);
    nav.Fill(0xFF3060C0u);
    CFrisketWidget s;
    ASSERT_EQ(s.SetShape(&colour), kSuccess);
    // Grey is the plain mean of the three channels, 336 / 3 = 112. The usual luminance weights
    // would give about 93.
    EXPECT_EQ(CImNav8(s.GetShapeImage(), nullptr).Row(3)[5], (0x30 + 0x60 + 0xC0) / 3);
}

TEST(FrisketWidgetGeometry, LevelFollowsTheZoom) {
    CFrisketWidget s;
    ASSERT_EQ(s.SetShape(MakeShape(128, 128, FrisketWidgetFlat)), kSuccess);
    struct Case {
        double k;
        int32_t level;
    };
    // The answer is the smallest level that still has enough pixels, that is the largest n with 1
    // / 2^n at least k. For 0.1 that is level 3, as 1/8 is enough and 1/16 is not. The 128 pixel
    // shape has six levels, so tiny and zero zooms stop at 5.
    const Case cases[] = {{0.1, 3}, {0.6, 0}, {0.5, 1}, {1.0, 0}, {0.25, 2}, {0.001, 5}, {0.0, 5}};
    for (const Case& c : cases) EXPECT_EQ(s.LevelFor(c.k), c.level) << c.k;
}

TEST(FrisketWidgetGeometry, CanvasBoundsOfRulersAndImagesByZoom) {
    StencilStage stage;
    struct Case {
        int32_t kind;
        float zoom;
        float turns;
        zCRect bounds;
    };
    // Canvas 320 x 240, centre (160, 120); a ruler is max(10, 350 z) / z by max(2, 65 z) / z.
    const Case cases[] = {
        {kStencilRuler, 1.0f, 0.0f, zCRect(-17, 86, 337, 155)},
        {kStencilRuler, 0.1f, 0.0f, zCRect(-17, 86, 337, 155)},
        {kStencilRuler, 0.01f, 0.0f, zCRect(-342, 18, 662, 222)},
        {kStencilRuler, 1.0f, 0.25f, zCRect(125, -57, 195, 297)},
        {kStencilImage, 1.0f, 0.0f, zCRect(108, 93, 212, 147)},
        {kStencilImage, 1.0f, 0.5f, zCRect(108, 93, 212, 147)},
    };
    for (const Case& c : cases) {
        stage.SetView(c.zoom, 0.0f, zCPoint(0, 0));
        CFrisketWidget s;
        // GetCanvasBounds needs the view's zoom, so the stencil borrows the stage's manager. It is
        // never installed, and the link is cut again at the end of each pass.
        s.manager = &stage.manager;
        if (c.kind == kStencilImage) {
            ASSERT_EQ(s.SetShape(MakeShape(100, 50, FrisketWidgetFlat)), kSuccess);
        } else {
            ASSERT_EQ(s.SetKind(c.kind), kSuccess);
        }
        (void)s.SetRotation(c.turns, 0, 0);
        // The bounds include 2 extra pixels on each side. At zoom 0.01 the least size of 10 x 2 on
        // screen becomes 1000 x 200 on the canvas, so the left edge is 160 - 500 - 2 = -342 and
        // the right 662.
        const zCRect r = s.GetCanvasBounds();
        EXPECT_EQ(r.left, c.bounds.left) << c.zoom << " " << c.turns;
        EXPECT_EQ(r.top, c.bounds.top);
        EXPECT_EQ(r.right, c.bounds.right);
        EXPECT_EQ(r.bottom, c.bounds.bottom);
        s.manager = nullptr;
    }
}

TEST(FrisketWidgetGeometry, RulerSizeOnScreenHasAFloor) {
    StencilStage stage(stencilstage::Resources::kFonts);
    struct Case {
        float zoom;
        int32_t width, height;
    };
    // The widget is the ruler's extent rounded half away from zero, plus 2 on each side.
    const Case cases[] = {{1.0f, 354, 69}, {0.1f, 40, 10}, {0.01f, 14, 6}};
    // The edges are rounded, not the length. At zoom 0.1 the centre is at (16, 12) in the view: x
    // runs from -1.5 to 33.5, which rounds to -2 and 34, so the width is 36 + 4 = 40. In height,
    // 8.75 to 15.25 rounds to 9 and 15, which gives 6 + 4 = 10.
    for (const Case& c : cases) {
        stage.SetView(c.zoom, 0.0f, zCPoint(0, 0));
        CFrisketWidget* ruler = stage.InstallRuler(2, 1.0f, 0.0f, zCFPoint(0, 0));
        ASSERT_NE(ruler, nullptr);
        EXPECT_EQ(ruler->GetWidth(), c.width) << c.zoom;
        EXPECT_EQ(ruler->GetHeight(), c.height) << c.zoom;
        (void)stage.layer->DeleteChild(ruler, 0);
    }
}

TEST(FrisketWidgetGeometry, RulerEndsAnswerNearTheEnds) {
    StencilStage stage(stencilstage::Resources::kFonts);
    stage.SetView(1.0f, 0.0f, zCPoint(0, 0));
    CFrisketWidget* ruler = stage.InstallRuler(2, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(ruler, nullptr);
    const int32_t midY = ruler->GetHeight() / 2;
    // Points are in the widget's own coordinates. The answer is 0 for the left end, 1 for the
    // right and -1 for neither.
    EXPECT_EQ(ruler->HitRulerEnd(zCPoint(ruler->GetWidth() / 2, midY)), -1);
    EXPECT_EQ(ruler->HitRulerEnd(zCPoint(6, midY)), 0);
    EXPECT_EQ(ruler->HitRulerEnd(zCPoint(ruler->GetWidth() - 6, midY)), 1);
    // The middle row is 69 / 2 = 34, so this point is 30 rows away from it although its column is
    // near the left end.
    EXPECT_EQ(ruler->HitRulerEnd(zCPoint(6, 4)), -1);  // beyond 19 pixels across
}

TEST(FrisketWidgetMended, ThumbnailRectangleAlwaysFitsTheTarget) {
    struct Case {
        int32_t W, H, w, h;
        zCRect filled;
    };
    // 150 x 190 into 100 x 100: integer W / w = H / h = 1 would give 100 x 126.
    const Case cases[] = {{150, 190, 100, 100, zCRect(11, 0, 89, 100)},
                          {200, 100, 100, 100, zCRect(0, 25, 100, 75)},
                          {100, 100, 50, 80, zCRect(0, 15, 50, 65)}};
    for (const Case& c : cases) {
        CFrisketWidget s;
        s.image = new CImage(c.W, c.H);
        CImNav(s.image, nullptr).Fill(0xFFFFFFFFu);
        CImage thumb(c.w, c.h);
        // The fill has an alpha of 0x12, so the check for 0 outside the picture shows that
        // DrawThumbnail clears the rest of the target and does not merely leave it alone.
        CImNav(&thumb, nullptr).Fill(0x12345678u);
        s.DrawThumbnail(&thumb);
        CImNav nav(&thumb, nullptr);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                const bool inside = x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
                ASSERT_EQ(nav.Row(y)[x] >> 24, inside ? 255u : 0u) << c.W << "x" << c.H << " at " << x << "," << y;
            }
    }
}

TEST(FrisketWidgetMended, HugeOrNonFiniteGeometryStaysDefined) {
    StencilStage stage(stencilstage::Resources::kFonts);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float scale;
        float length;
        zCFPoint centre;
    };
    const Case cases[] = {{1e30f, 350.0f, zCFPoint(0, 0)},
                          {1.0f, 1e30f, zCFPoint(0, 0)},
                          {1.0f, 350.0f, zCFPoint(inf, -inf)},
                          {1.0f, 350.0f, zCFPoint(nan, nan)},
                          {inf, nan, zCFPoint(1e38f, 0)}};
    for (const Case& c : cases) {
        // The ruler is installed with ordinary values first. The extreme ones then go in through
        // the setters, so that Rebuild, the coverage update and the bounds all have to work with
        // them.
        CFrisketWidget* ruler = stage.InstallRuler(1, 1.0f, 0.0f, zCFPoint(0, 0));
        ASSERT_NE(ruler, nullptr);
        (void)ruler->SetScale(c.scale, 0, 0);
        (void)ruler->SetRulerLength(c.length, 0);
        (void)ruler->SetCentre(c.centre, 0);
        const zCRect before = ruler->bounds;
        (void)ruler->Rebuild(0);
        (void)stage.manager.UpdateStencilCoverage(ruler);
        const zCRect bounds = ruler->GetCanvasBounds();
        EXPECT_LE(bounds.left, bounds.right);
        // Whatever the values, the widget stays within the view grown by 200.
        EXPECT_GE(ruler->bounds.left, -200);
        EXPECT_LE(ruler->bounds.right, StencilStage::kWindowW + 200);
        (void)before;
        (void)stage.layer->DeleteChild(ruler, 0);
    }
    EXPECT_EQ(RoundGeometry(2.5), 3);
    EXPECT_EQ(RoundGeometry(-2.5), -3);
    // Converting a double that does not fit into an int is undefined in C++, so large values are
    // held at the limit and NaN becomes 0. Halves round away from zero on both sides.
    EXPECT_EQ(RoundGeometry(1e300), static_cast<int32_t>(kFrisketGeometryLimit));
    EXPECT_EQ(RoundGeometry(nan), 0);
}

TEST(FrisketWidgetMended, StencilsOutliveTheManagerSafely) {
    StencilStage stage;
    // This test has its own manager beside the stage's, so that it can be destroyed while the
    // layer and its children live on. It is given the view and the canvas before the stencil is
    // installed.
    auto manager = std::make_unique<CKV3FrisketManager>();
    (void)manager->AttachView(&stage.backdrop);
    manager->HandleMessage(kMsgCurrentCanvas, nullptr, msg_detail::Pack(&stage.canvas), 1);
    // The stencil is on the heap because the layer holds it once it is installed, and DeleteChild
    // ends its life below.
    auto* s = new CFrisketWidget;
    s->manager = manager.get();
    ASSERT_EQ(s->SetShape(MakeShape(40, 40, FrisketWidgetFlat)), kSuccess);
    ASSERT_EQ(manager->InstallStencil(s, 1.0f, 0.0f, zCFPoint(0, 0)), kSuccess);
    ASSERT_NE(s->pivotMarker, nullptr);
    const int32_t children = stage.layer->GetChildCount();
    EXPECT_EQ(children, 2);  // the stencil and its marker
    manager.reset();
    // The manager's destructor has to clear this pointer, or the stencil would later follow it
    // into freed memory.
    EXPECT_EQ(s->manager, nullptr);
    // Deleting the stencil takes its marker along and touches no manager.
    ASSERT_EQ(stage.layer->DeleteChild(s, 0), kSuccess);
    EXPECT_EQ(stage.layer->GetChildCount(), 0);
}

TEST(FrisketWidgetMended, TheMarkerGoneFirstIsNotDeletedAgain) {
    StencilStage stage;
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, FrisketWidgetFlat), 0, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    CImWidget* marker = s->pivotMarker;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(stage.layer->IndexOfChild(marker), 1);  // just behind the stencil
    ASSERT_EQ(stage.layer->DeleteChild(marker, 0), kSuccess);
    // From here the local marker pointer dangles. The stencil learns of the deletion through its
    // binding, and the empty binding keeps it from deleting the marker a second time.
    EXPECT_EQ(s->markerBinding.Widget(), nullptr);
    ASSERT_EQ(stage.layer->DeleteChild(s, 0), kSuccess);
    // Deleting the stencil also takes it off the list of the manager, which is still alive here.
    EXPECT_EQ(stage.manager.stencils.size, 0);
}

TEST(FrisketWidgetVisibility, MarkerSitsAtThePivotAndFadesOut) {
    StencilStage stage;
    stage.SetView(1.0f, 0.0f, zCPoint(40, 30));
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, FrisketWidgetFlat), 0, 1.0f, 0.0f, zCFPoint(10, 0));
    ASSERT_NE(s, nullptr);
    (void)s->SetPivot(zCFPoint(5, 6), 1);
    // The pivot's view position (40 + 160 + 15, 30 + 120 + 6) minus (4, 44).
    EXPECT_EQ(s->pivotMarker->bounds.left, 211);
    EXPECT_EQ(s->pivotMarker->bounds.top, 112);
    // Starting the fade does not draw it: each heartbeat sets the opacity for the clock's present
    // time. The stage's clock moves only when advanced, so the test picks the exact moments.
    s->StartFadeOut();
    (void)s->OnHeartbeat();
    EXPECT_EQ(s->pivotMarker->GetOpacity(), 255);  // 800 held at full
    stage.clock.AdvanceMilliseconds(2000);
    (void)s->OnHeartbeat();
    // The level starts at 800 and is capped at 255, so the marker still looks full after 2000
    // milliseconds. By 3600 it has reached 0 and the marker is hidden as well.
    EXPECT_EQ(s->pivotMarker->GetOpacity(), 255);
    stage.clock.AdvanceMilliseconds(1600);
    (void)s->OnHeartbeat();
    EXPECT_EQ(s->pivotMarker->GetOpacity(), 0);
    EXPECT_FALSE(s->pivotMarker->IsVisible());
}

TEST(FrisketWidgetVisibility, FadeInSettlesAtTheStyleOpacity) {
    StencilStage stage;
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, FrisketWidgetFlat), 1, 1.0f, 0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    s->StartFadeIn(1);
    (void)s->OnHeartbeat();
    // The fade in shows the stencil at full strength first and comes down to its lasting opacity
    // of 200, so 255 is right at the first heartbeat and 200 only after the time has run out.
    EXPECT_EQ(s->GetOpacity(), 255);
    stage.clock.AdvanceMilliseconds(1100);
    (void)s->OnHeartbeat();
    EXPECT_EQ(s->GetOpacity(), 200);
}
