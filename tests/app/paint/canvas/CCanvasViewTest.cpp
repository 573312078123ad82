/*
 * Checks how a canvas places its page in a view: point mappings, zoom steps, rotation, clamping,
 * scrolling, the page shadow, redraw areas and the attaching of views. The fixture joins a
 * recording view to a real canvas. A test sets the page rectangle and the zoom, turn or mirror
 * fields, calls the canvas, then compares its state with what the view, backbone, renderer or
 * stencil double recorded. Recorded lists grow from call to call, so loops clear them before a new
 * case. Rotation is counted in whole turns, and rectangles leave out their right and bottom edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/draw/CRegion.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeStencilService.h"
#include "tests/support/RecordingCanvasView.h"
#include "tests/support/RecordingTarget.h"

namespace {

// Rotation is stored in turns, so 2 * kPi * turn gives the radians that the trigonometric
// functions take.
constexpr double kPi = 3.14159265358979323846;

// Rectangles are compared as text so that a failing expectation prints all four edges; two texts
// match exactly when the edges do.
std::string Show(const zCRect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

bool RectInside(const zCRect& inner, const zCRect& outer) { return outer.Contains(inner); }

// The right and bottom edges are excluded, so a point on the seam of two adjoining bands belongs
// to the second one. An empty region holds no point.
bool RegionHas(const CRegion& region, float x, float y) {
    for (int32_t i = 0; i < region.rects.size; ++i) {
        const zCRect& r = region.rects.data[i];
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
}

// The main window (400 x 300) with its canvas view of the same size; the canvas is
// 200 x 100.
class CanvasViewTest : public ::testing::Test {
protected:
    // Only the page size is set here. Attaching is left to Attach, because some tests need a
    // canvas that has no view or attach it in their own way.
    void SetUp() override {
        canvas.width = 200;
        canvas.height = 100;
    }

    // Attaches the view and puts the page at r, with nothing recorded yet.
    void Attach(const zCRect& r) {
        // SetView comes first because attaching invalidates the view and may place the page
        // itself. Setting the rectangle and clearing the list afterwards gives the test a known
        // position and an empty record.
        ASSERT_EQ(canvas.SetView(&view), kSuccess);
        canvas.viewRect = r;
        view.invalidated.clear();
    }

    // The order of these members matters. The reference binds to the view inside window, so window
    // must be declared first, and canvas, declared last, is destroyed while its view still exists.
    CanvasWindow window;
    RecordingView& view = window.view;
    CCanvas canvas;
};

// The round trip runs through every mix of 4 zooms, 5 turns and 4 mirror settings. The point (-20,
// 130) lies off the page, so the mappings must hold there without clamping.
TEST_F(CanvasViewTest, ViewAndCanvasMappingsInvertEachOther) {
    Attach(zCRect(37, 21, 237, 121));
    const float zooms[] = {0.25f, 1.0f, 3.5f, 8.0f};
    const float turns[] = {0.0f, 0.125f, 0.25f, 0.6f, 0.99f};
    const zCFPoint points[] = {{0, 0}, {37.5f, 12.25f}, {200, 100}, {-20, 130}};
    for (float zoom : zooms) {
        for (float turn : turns) {
            // Bit 0 of the counter is the horizontal mirror and bit 1 the vertical one: 0 is none,
            // 2 is vertical only, 3 is both.
            for (int mirror = 0; mirror < 4; ++mirror) {
                canvas.zoom = zoom;
                canvas.rotation = turn;
                canvas.horizontalMirror = mirror & 1;
                canvas.verticalMirror = mirror >> 1;
                for (const zCFPoint& p : points) {
                    zCFPoint q = p;
                    canvas.CanvasToView(q);
                    canvas.ViewToCanvas(q);
                    // Going back to the canvas divides view-space rounding errors by the zoom, so
                    // small zooms need more room: 0.25 allows 2e-3 * 13 = 0.026, while 8 allows
                    // only 2e-3 * 1.375 = 0.00275.
                    const float tolerance = 2e-3f * (1.0f + 300.0f / zoom / 100.0f);
                    EXPECT_NEAR(q.x, p.x, tolerance) << "zoom " << zoom << " turns " << turn << " mirror " << mirror;
                    EXPECT_NEAR(q.y, p.y, tolerance) << "zoom " << zoom << " turns " << turn << " mirror " << mirror;
                }
            }
        }
    }
}

// The two mappings are not symmetric about the widget origin: CanvasToView leaves it out, while
// ViewToCanvas expects it in its input and takes it off. The test therefore adds (30, 40) by hand
// between the calls to get (12, 34) back.
TEST_F(CanvasViewTest, ViewToCanvasSubtractsTheWidgetOriginOnly) {
    view.origin = zCPoint(30, 40);
    Attach(zCRect(100, 50, 300, 150));
    canvas.rotation = 0.3f;
    canvas.zoom = 2.0f;
    zCFPoint q(12, 34);
    canvas.CanvasToView(q);
    q.x += 30;
    q.y += 40;
    canvas.ViewToCanvas(q);
    EXPECT_NEAR(q.x, 12.0f, 1e-3f);
    EXPECT_NEAR(q.y, 34.0f, 1e-3f);
}

// In the quarter turn the page centre is (200, 100) and the page origin lies (-100, -50) from it.
// A positive turn takes (x, y) to (-y, x), giving (50, -100) and so the view point (250, 0).
TEST_F(CanvasViewTest, CanvasToViewPlacesWorkedPoints) {
    Attach(zCRect(100, 50, 300, 150));
    struct Case {
        const char* name;
        float turns;
        int32_t hMirror, vMirror;
        zCFPoint canvasPoint, viewPoint;
    } cases[] = {
        {"plain origin is the page's top-left", 0, 0, 0, {0, 0}, {100, 50}},
        {"horizontal mirror puts x 0 on the right edge", 0, 1, 0, {0, 0}, {300, 50}},
        {"vertical mirror puts y 0 on the bottom edge", 0, 0, 1, {0, 0}, {100, 150}},
        {"a quarter turn about the page centre", 0.25f, 0, 0, {0, 0}, {250, 0}},
        {"a half turn sends the origin to the far corner", 0.5f, 0, 0, {0, 0}, {300, 150}},
    };
    for (const Case& c : cases) {
        canvas.rotation = c.turns;
        canvas.horizontalMirror = c.hMirror;
        canvas.verticalMirror = c.vMirror;
        zCFPoint p = c.canvasPoint;
        canvas.CanvasToView(p);
        EXPECT_NEAR(p.x, c.viewPoint.x, 1e-3f) << c.name;
        EXPECT_NEAR(p.y, c.viewPoint.y, 1e-3f) << c.name;
    }
}

TEST_F(CanvasViewTest, NextZoomStepsThroughTheLevels) {
    RecordingTarget backbone;
    zCServiceScope<zCCmdTarget> scope(gBackbone, &backbone);
    float sent = 0;
    // Only the zoom message is answered with 7, so a result of 7 proves that NextZoom returns that
    // answer and not the one given to the closing bracket message.
    backbone.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgSetZoom) sent = *kMsgSetZoom.Arg(param);
        return id == kMsgSetZoom ? 7 : 0;
    };
    struct Case {
        float zoom;
        int32_t up;
        float expected;  // 0: no step
    } cases[] = {{0.3f, 1, 0.5f}, {0.3f, 0, 0.25f}, {1.0f, 0, 0.75f}, {1.0f, 1, 2.0f}, {7.5f, 1, 8.0f},
                 {8.0f, 1, 0},    {0.05f, 0, 0},    {12.0f, 1, 0},    {0.01f, 0, 0}};
    for (const Case& c : cases) {
        backbone.messages.clear();
        sent = 0;
        canvas.zoom = c.zoom;
        const zResult result = canvas.NextZoom(c.up);
        if (c.expected == 0) {
            EXPECT_EQ(result, kSuccess) << c.zoom << (c.up ? " up" : " down");
            EXPECT_TRUE(backbone.messages.empty()) << c.zoom << (c.up ? " up" : " down");
            continue;
        }
        EXPECT_EQ(result, 7) << "the zoom message's answer is returned";
        EXPECT_EQ(sent, c.expected) << c.zoom << (c.up ? " up" : " down");
        // The zoom message must sit between two bracket messages, the opening one with parameter 0
        // and the closing one with 1.
        EXPECT_EQ(backbone.Ids(), (std::vector<uint32_t>{kMsgOperationBracket, kMsgSetZoom, kMsgOperationBracket}));
        EXPECT_EQ(backbone.messages[0].param, 0);
        EXPECT_EQ(backbone.messages[2].param, 1);
    }
}

// Stored turns lie from 0 up to but not including 1. Whole turns drop out, so 2.0 becomes 0, and
// negative values wrap upward: -1.5 becomes 0.5.
TEST_F(CanvasViewTest, SetRotationKeepsTurnsInOneTurn) {
    struct Case {
        float turns, stored;
    } cases[] = {{1.25f, 0.25f}, {-0.25f, 0.75f}, {2.0f, 0.0f}, {0.5f, 0.5f}, {-1.5f, 0.5f}};
    for (const Case& c : cases) {
        canvas.SetRotation(c.turns, 0);
        EXPECT_FLOAT_EQ(canvas.rotation, c.stored) << c.turns;
    }
}

// While a drag is on, a large page swings about the window's centre, which moves the centre of
// viewRect; the rectangle itself stays upright, as the turn is held in rotation. A page that is
// small against the window keeps its rectangle.
TEST_F(CanvasViewTest, SetRotationDuringADragPivotsLargePagesAboutTheWindowCentre) {
    Attach(zCRect(200, -350, 1200, 650));  // 1000 x 1000, centre (700, 150)
    canvas.viewDrag = 1;
    canvas.SetRotation(0.25f, 0);
    // (700, 150) is (500, 0) from the window's centre (200, 150); turned a quarter: (0, 500).
    EXPECT_EQ((canvas.viewRect.left + canvas.viewRect.right) >> 1, 200);
    EXPECT_EQ((canvas.viewRect.top + canvas.viewRect.bottom) >> 1, 650);

    // Going back to 0 makes the next call a real quarter turn again; otherwise the unchanged
    // rectangle would prove nothing.
    canvas.rotation = 0;
    canvas.viewRect = zCRect(10, 10, 110, 60);  // small: turns in place
    canvas.SetRotation(0.25f, 0);
    EXPECT_EQ(Show(canvas.viewRect), Show(zCRect(10, 10, 110, 60)));
}

// The new size comes from the canvas size times the zoom, not from the old rectangle: at 1.5 the
// page is 300 x 150. Keeping (0.25, 0.75) under (200, 150) puts its corner at (200 - 75, 150 -
// 112.5), which is cut to (125, 37).
TEST_F(CanvasViewTest, SetZoomKeepsTheFrameCentreOrThePageCentre) {
    Attach(zCRect(100, 100, 300, 200));
    struct Case {
        const char* name;
        zCRect before;
        float zoom;
        zCRect after;
    } cases[] = {
        // Frame centre (200, 150) lies on the page at (0.5, 0.5): it stays under the centre.
        {"about the frame centre", zCRect(100, 100, 300, 200), 2.0f, zCRect(0, 50, 400, 250)},
        // (200, 150) at (0.25, 0.75) of a page at (150, 75).
        {"about an off-centre point", zCRect(150, 75, 350, 175), 1.5f, zCRect(125, 37, 425, 187)},
        // The frame centre is off the page: the page keeps its own centre (75, 40).
        {"about the page centre", zCRect(25, 15, 125, 65), 0.25f, zCRect(50, 28, 100, 53)},
    };
    for (const Case& c : cases) {
        canvas.viewRect = c.before;
        canvas.SetZoom(c.zoom, 0);
        EXPECT_EQ(Show(canvas.viewRect), Show(c.after)) << c.name;
        EXPECT_FLOAT_EQ(canvas.zoom, c.zoom) << c.name;
    }
}

// MoveView puts the page where it is told and ClampView then pulls it back, so both calls are
// needed. A page wider than the window may not leave the centre line x = 200: its left edge stops
// there from one side, its right edge from the other. In the turned case the page centre is (480,
// 150) and the turned bounds run from x 430 to 530; they pass the edge at 400 by 130, so left goes
// from 380 to 250.
TEST_F(CanvasViewTest, ClampingKeepsThePageReachable) {
    Attach(zCRect(0, 0, 200, 100));
    struct Case {
        const char* name;
        zCRect page;
        float turns;
        zCPoint moveTo;
        zCRect expected;
    } cases[] = {
        {"narrow page stops at the left edge", zCRect(0, 0, 200, 100), 0, {-50, 100}, zCRect(0, 100, 200, 200)},
        {"narrow page stops at the right edge", zCRect(0, 0, 200, 100), 0, {250, 100}, zCRect(200, 100, 400, 200)},
        {"narrow page stops at the bottom edge", zCRect(0, 0, 200, 100), 0, {100, 260}, zCRect(100, 200, 300, 300)},
        {"narrow page moves freely inside", zCRect(0, 0, 200, 100), 0, {30, 40}, zCRect(30, 40, 230, 140)},
        {"wide page keeps the centre line from the left", zCRect(0, 0, 1000, 100), 0, {250, 0},
         zCRect(200, 0, 1200, 100)},
        {"wide page keeps the centre line from the right", zCRect(0, 0, 1000, 100), 0, {-900, 0},
         zCRect(-800, 0, 200, 100)},
        // Turned a quarter the page stands 100 wide: its bounds stop at the right edge.
        {"turned page clamps by its turned bounds", zCRect(0, 0, 200, 100), 0.25f, {380, 100},
         zCRect(250, 100, 450, 200)},
    };
    for (const Case& c : cases) {
        canvas.viewRect = c.page;
        canvas.rotation = c.turns;
        canvas.MoveView(c.moveTo.x, c.moveTo.y, 0);
        canvas.ClampView(0);
        EXPECT_EQ(Show(canvas.viewRect), Show(c.expected)) << c.name;
    }
}

// With a deviation of 4 the ramp has 3.5 * 4 = 14 entries, so entry 13 is the first at full
// weight. Entry 12 is one pixel out: 65536 * exp(-0.5 * 0.25 * 0.25) rounds to 63520. Entry 0 is
// 13 pixels out, or 3.25 deviations, which leaves 333.
TEST_F(CanvasViewTest, ShadowProfilesFallOffOverThreeAndAHalfDeviations) {
    Attach(zCRect(100, 100, 300, 200));
    canvas.UpdateShadow(0);
    const CPageShadow& s = canvas.Shadow();
    // Offset (2, 2), grown by trunc(2.4 x 4) = 9 on every side.
    EXPECT_EQ(Show(s.rect), Show(zCRect(93, 93, 311, 211)));
    EXPECT_EQ(Show(canvas.pageAndShadowRect), Show(zCRect(93, 93, 311, 211)));
    ASSERT_EQ(s.horizontal.size, 218);
    ASSERT_EQ(s.vertical.size, 118);
    // This is the peak of the vertical profile, 96 * 257 = 24672, whereas the horizontal one peaks
    // at 65536. Both use the same falloff, so vertical entry 12 is 24672 * 0.96923, rounded to
    // 23913.
    const uint32_t a16 = 0x60 * 257;
    struct Case {
        const char* name;
        int32_t index;
        uint32_t horizontal, vertical;
    } cases[] = {
        {"outermost", 0, 333, 125},
        {"innermost ramp entry", 13, 65536, a16},
        {"first inside entry", 14, 65536, a16},
        {"second ramp entry", 12, 63520, 23913},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.horizontal.data[c.index], c.horizontal) << c.name;
        EXPECT_EQ(s.vertical.data[c.index], c.vertical) << c.name;
        EXPECT_EQ(s.horizontal.data[218 - 1 - c.index], c.horizontal) << c.name << " mirrored";
        EXPECT_EQ(s.vertical.data[118 - 1 - c.index], c.vertical) << c.name << " mirrored";
    }
    EXPECT_EQ(s.profilesDirty, 0);
    // The old and new page-and-shadow area is what gets invalidated.
    ASSERT_FALSE(view.invalidated.empty());
    EXPECT_EQ(Show(view.invalidated.back()), Show(zCRect(93, 93, 311, 211)));
}

// A page of one pixel grows by 9 on both sides to 19 entries, too few for two ramps of 14. The
// ramps are cut from their outer ends, so the middle still reaches the full 65536.
TEST_F(CanvasViewTest, ShadowRampsShortenOnSmallPagesAndTurnWithTheView) {
    Attach(zCRect(100, 100, 101, 101));
    canvas.UpdateShadow(0);
    const CPageShadow& s = canvas.Shadow();
    ASSERT_EQ(s.horizontal.size, 19);
    // ceil(19 / 2) = 10 ramp entries: both ramps meet in the middle entry.
    EXPECT_EQ(s.horizontal.data[9], 65536u);
    // The outermost entry is now 9 pixels from the peak, and 9 / 4 = 2.25 deviations, so it starts
    // at 5214 and not at the 333 of a full ramp.
    EXPECT_EQ(s.horizontal.data[0], static_cast<uint32_t>(RoundHalfAwayDouble(65536 * std::exp(-0.5 * 2.25 * 2.25))));
    EXPECT_EQ(s.horizontal.data[18], s.horizontal.data[0]);

    // The shadow rectangle is kept in the page's unturned frame. Turning (2, -2) by a quarter
    // gives (2, 2) again, so the shadow falls the same way on screen at any rotation. Shifted and
    // grown by 9, the page's top of 100 becomes 100 - 2 - 9 = 89.
    canvas.viewRect = zCRect(100, 100, 300, 200);
    canvas.rotation = 0.25f;
    canvas.UpdateShadow(0);
    // The offset (2, 2) turned against a quarter turn is (2, -2).
    EXPECT_EQ(Show(canvas.Shadow().rect), Show(zCRect(93, 89, 311, 207)));
}

TEST_F(CanvasViewTest, ShadowWithoutMemoryFallsBackToThePage) {
    Attach(zCRect(100, 100, 300, 200));
    {
        // The inner block limits the failing allocator to the first update. The second one runs
        // after it is gone and must build the profiles because profilesDirty stayed set.
        FailingAlloc noMemory(0);
        canvas.UpdateShadow(0);
    }
    EXPECT_EQ(Show(canvas.Shadow().rect), Show(zCRect(100, 100, 300, 200))) << "no shadow drawn";
    EXPECT_EQ(canvas.Shadow().profilesDirty, 1) << "tried again next time";
    EXPECT_TRUE(view.invalidated.empty());
    canvas.UpdateShadow(0);
    EXPECT_EQ(canvas.Shadow().horizontal.size, 218);
}

// The given rectangle is measured in view pixels from the page's unmirrored top-left corner. On
// the 200 wide page a horizontal mirror turns x 10..20 into 180..190, or 280..290 in the view. The
// half turn about (200, 100) gives (280, 130, 290, 140), and one pixel is added on each side.
TEST_F(CanvasViewTest, InvalidateViewRectMirrorsClipsAndTurns) {
    Attach(zCRect(100, 50, 300, 150));
    struct Case {
        const char* name;
        float turns;
        int32_t hMirror, vMirror;
        zCRect given;
        std::vector<zCRect> expected;
    } cases[] = {
        {"plain", 0, 0, 0, zCRect(10, 10, 20, 20), {zCRect(110, 60, 120, 70)}},
        {"horizontal mirror", 0, 1, 0, zCRect(10, 10, 20, 20), {zCRect(280, 60, 290, 70)}},
        {"vertical mirror", 0, 0, 1, zCRect(10, 10, 20, 20), {zCRect(110, 130, 120, 140)}},
        {"clipped to the page", 0, 0, 0, zCRect(190, 90, 260, 130), {zCRect(290, 140, 300, 150)}},
        {"off the page", 0, 0, 0, zCRect(300, 0, 400, 10), {}},
        {"half turn grows by the rounding margins", 0.5f, 0, 0, zCRect(10, 10, 20, 20), {zCRect(279, 129, 291, 141)}},
    };
    for (const Case& c : cases) {
        canvas.rotation = c.turns;
        canvas.horizontalMirror = c.hMirror;
        canvas.verticalMirror = c.vMirror;
        view.invalidated.clear();
        canvas.InvalidateViewRect(c.given, 0);
        ASSERT_EQ(view.invalidated.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Show(view.invalidated[i]), Show(c.expected[i])) << c.name;
    }
}

// Without rotation the rectangle is returned as given, even where it reaches past the page and is
// not cut to it.
TEST_F(CanvasViewTest, CoveredRegionOfAnUnturnedPageIsTheRectangle) {
    Attach(zCRect(100, 50, 300, 150));
    CRegion region;
    ASSERT_EQ(canvas.BuildCoveredRegion(zCRect(90, 40, 310, 160), region, 1), kSuccess);
    ASSERT_EQ(region.rects.size, 1);
    EXPECT_EQ(Show(region.rects.data[0]), Show(zCRect(90, 40, 310, 160)));

    // The region still holds the rectangle from the call above, so finding it empty shows that the
    // call resets its output as well as succeeding.
    CCanvas detached;
    detached.rotation = 0.1f;
    ASSERT_EQ(detached.BuildCoveredRegion(zCRect(0, 0, 10, 10), region, 1), kSuccess);
    EXPECT_TRUE(region.IsEmpty()) << "no view: nothing covered";
}

TEST_F(CanvasViewTest, CoveredRegionOfATurnedPageCoversItAndTheInscribedOneStaysInside) {
    // The page is centred in the 400 x 300 view and its half diagonal is about 106, less than 150.
    // It therefore stays wholly in view at any turn, and the pixel scan below sees all of it.
    const zCRect page(120, 80, 280, 220);
    Attach(page);
    const float turns[] = {0.125f, 0.3f, 0.5f, 0.9f};
    for (float turn : turns) {
        canvas.rotation = turn;
        CRegion covering, inscribed;
        ASSERT_EQ(canvas.BuildCoveredRegion(page, covering, 1), kSuccess);
        ASSERT_EQ(canvas.BuildCoveredRegion(page, inscribed, 0), kSuccess);
        const double angle = 2 * kPi * turn;
        const double cx = 200, cy = 150;
        // Is a view point on the turned page (within margin pixels)?
        auto onPage = [&](double x, double y, double margin) {
            // Turning the point back by the page's angle reduces the test to the upright
            // rectangle. A negative margin shrinks the page and a positive one widens it.
            const double dx = x - cx, dy = y - cy;
            const double ux = cx + dx * std::cos(-angle) - dy * std::sin(-angle);
            const double uy = cy + dx * std::sin(-angle) + dy * std::cos(-angle);
            return ux >= page.left - margin && ux <= page.right + margin && uy >= page.top - margin &&
                   uy <= page.bottom + margin;
        };
        for (int32_t y = 0; y < 300; ++y) {
            for (int32_t x = 0; x < 400; ++x) {
                // Pixels whose centre is less than one pixel inside the edge are not asked about,
                // which leaves room for rounding along the slanted sides.
                if (onPage(x + 0.5, y + 0.5, -1.0)) {
                    ASSERT_TRUE(RegionHas(covering, x + 0.5f, y + 0.5f)) << turn << " misses " << x << "," << y;
                }
            }
        }
        // The inscribed bands must lie inside the view, and their corners may pass the page edge
        // by at most 2 pixels. A turned rectangle is convex, so corners on the page mean that the
        // whole band is on it.
        for (int32_t i = 0; i < inscribed.rects.size; ++i) {
            const zCRect& r = inscribed.rects.data[i];
            ASSERT_TRUE(RectInside(r, zCRect(0, 0, 400, 300))) << turn;
            const double corners[4][2] = {{double(r.left), double(r.top)},
                                          {double(r.right), double(r.top)},
                                          {double(r.left), double(r.bottom)},
                                          {double(r.right), double(r.bottom)}};
            for (const auto& c : corners)
                EXPECT_TRUE(onPage(c[0], c[1], 2.0)) << turn << " band " << Show(r) << " leaves the page";
        }
        // An empty region would pass the loop above without a single check, so at least one band
        // is required.
        EXPECT_GT(inscribed.rects.size, 0) << turn;
    }
}

// The last argument of these calls decides whether the view presents at once: exactly one present
// for 1 and none for 0. The run with 1 repeats the values set by the run with 0, so a present is
// due even when nothing changes.
TEST_F(CanvasViewTest, UpdateNowPresentsTheViewsWindowAtOnce) {
    Attach(zCRect(100, 100, 300, 200));
    const struct {
        const char* name;
        std::function<void(CCanvas&, int32_t)> change;
    } cases[] = {
        {"redraw", [](CCanvas& c, int32_t now) { c.Redraw(now); }},
        {"move", [](CCanvas& c, int32_t now) { c.MoveView(110, 105, now); }},
        {"zoom", [](CCanvas& c, int32_t now) { c.SetZoom(1.5f, now); }},
        {"turn", [](CCanvas& c, int32_t now) { c.SetRotation(0.25f, now); }},
        {"invalidate", [](CCanvas& c, int32_t now) { c.InvalidateViewRect(zCRect(0, 0, 10, 10), now); }},
    };
    for (const auto& c : cases) {
        for (int32_t now : {0, 1}) {
            view.presents = 0;
            c.change(canvas, now);
            EXPECT_EQ(view.presents, now) << c.name << " update now " << now;
        }
    }
}

// The page moves by (20, 10), and the shadow and the combined rectangle must move with it. The
// view is given the old page rectangle to scroll, together with that offset.
TEST_F(CanvasViewTest, ScrollViewMovesPixelsAndRedrawsOnlyTheFrameAround) {
    Attach(zCRect(100, 100, 300, 200));
    canvas.UpdateShadow(0);
    view.invalidated.clear();
    const int presentsBefore = view.presents;
    canvas.ScrollView(zCPoint(120, 110));
    EXPECT_EQ(Show(canvas.viewRect), Show(zCRect(120, 110, 320, 210)));
    EXPECT_EQ(Show(canvas.Shadow().rect), Show(zCRect(113, 103, 331, 221)));
    EXPECT_EQ(Show(canvas.pageAndShadowRect), Show(zCRect(113, 103, 331, 221)));
    ASSERT_EQ(view.scrolled.size(), 1u);
    EXPECT_EQ(Show(view.scrolled[0]), Show(zCRect(100, 100, 300, 200)));
    EXPECT_EQ(view.scrollOffset, zCPoint(20, 10));
    // Only the shadow frame is redrawn, at both places; what the page shows before and
    // after the move arrives by the scroll.
    ASSERT_FALSE(view.invalidated.empty());
    CRegion drawn;
    for (const zCRect& r : view.invalidated) {
        EXPECT_FALSE(r.Intersects(zCRect(120, 110, 300, 200))) << Show(r);
        EXPECT_EQ(kSuccess, drawn.Add(r));
    }
    // These are the first and last pixels of the shadow rectangle before and after the move. For
    // (93, 93, 311, 211) the last one is (310, 210), as the far edges are excluded.
    for (const zCPoint& p : {zCPoint(93, 93), zCPoint(310, 210), zCPoint(113, 103), zCPoint(330, 220)})
        EXPECT_TRUE(RegionHas(drawn, static_cast<float>(p.x), static_cast<float>(p.y))) << p.x << "," << p.y;
    EXPECT_GT(view.presents, presentsBefore);

    // A scroll past the edge is clamped before anything moves.
    canvas.ScrollView(zCPoint(-500, 110));
    EXPECT_EQ(Show(canvas.viewRect), Show(zCRect(0, 110, 200, 210)));
    // The page stood at x 120 and stops at 0, so the view scrolls by -120 and not by the requested
    // -620.
    EXPECT_EQ(view.scrollOffset, zCPoint(-120, 0));
}

// A null view makes the canvas take the one in the main window. The renderer is never handed to
// the canvas; constructing it is enough for the call to arrive there.
TEST_F(CanvasViewTest, SetViewAttachesHooksAndRenders) {
    RecordingRenderer renderer;
    CImage display;
    ASSERT_EQ(display.SetSize(200, 100), kSuccess);
    canvas.displayImage = &display;
    ASSERT_EQ(canvas.SetView(nullptr), kSuccess);
    EXPECT_EQ(canvas.viewPort, &view) << "found as the main window's view";
    EXPECT_EQ(view.sink, &canvas) << "the view hands its events to the canvas";
    EXPECT_EQ(view.wholeInvalidations, 1);
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0], (std::pair<int32_t, int32_t>{1, -1}));
    EXPECT_EQ(renderer.lastDisplay, &display);
    // The canvas belongs to the fixture and outlives the local image, so the pointer is dropped
    // before the image is destroyed.
    canvas.displayImage = nullptr;
}

// A canvas that answers the view's events, to see where they lead.
class AnsweringCanvas : public CCanvas {
public:
    // Both overrides return 1, and the test expects that value back from calls made through
    // view.sink.
    int32_t OnLeftMouseDown(intptr_t*, zCPoint* point) override {
        events.push_back("left " + std::to_string(point->x));
        return 1;
    }
    int32_t OnWheel(intptr_t*, zCPoint*, zCPoint* delta) override {
        events.push_back("wheel " + std::to_string(delta->y));
        return 1;
    }
    std::vector<std::string> events;
};

// The canvases are created with new because the order of their deletion is what is tested. The
// view keeps one sink, the canvas attached last, and a destroyed canvas clears it only if it is
// still that sink.
TEST_F(CanvasViewTest, ViewEventsReachTheAttachedCanvasOnlyWhileItLives) {
    auto* first = new AnsweringCanvas;
    ASSERT_EQ(first->SetView(&view), kSuccess);
    ASSERT_EQ(view.sink, first);
    intptr_t handled = 0;
    zCPoint point(12, 0), delta(0, -3);
    EXPECT_EQ(view.sink->OnLeftMouseDown(&handled, &point), 1);
    EXPECT_EQ(view.sink->OnWheel(&handled, &point, &delta), 1);
    EXPECT_EQ(first->events, (std::vector<std::string>{"left 12", "wheel -3"}));

    auto* successor = new AnsweringCanvas;
    ASSERT_EQ(successor->SetView(&view), kSuccess);
    delete first;
    EXPECT_EQ(view.sink, successor) << "a canvas going leaves the one attached after it";
    delete successor;
    EXPECT_EQ(view.sink, nullptr) << "a gone canvas is handed nothing";
}

// Destroying a view makes the canvas drop its pointer, while OnViewGone for a different view is
// ignored. Afterwards Redraw and ScrollView must do nothing harmful, and the page keeps its place
// although a scroll was asked for.
TEST_F(CanvasViewTest, AViewGoingFirstLeavesTheCanvasWithoutAView) {
    auto* gone = new RecordingView;
    ASSERT_EQ(canvas.SetView(gone), kSuccess);
    canvas.viewRect = zCRect(100, 100, 300, 200);
    RecordingView other;
    canvas.OnViewGone(&other);
    EXPECT_EQ(canvas.viewPort, gone) << "another view going changes nothing";
    delete gone;
    EXPECT_EQ(canvas.viewPort, nullptr);
    // Nothing reaches the gone view.
    canvas.Redraw(1);
    canvas.ScrollView(zCPoint(120, 110));
    EXPECT_EQ(Show(canvas.viewRect), Show(zCRect(100, 100, 300, 200)));
}

TEST_F(CanvasViewTest, SetViewFailures) {
    {
        CCanvas lonely;
        {
            // The scope takes the host away only until the end of this block, so the next check
            // fails for a different reason: there is a host, but it has no view.
            zCServiceScope<CCanvasHost> noHost(gCanvasHost, nullptr);
            EXPECT_EQ(lonely.SetView(nullptr), kBadParameter) << "no canvas host";
        }
        // No scope guards this field, so the view has to be put back by hand once the check is
        // done.
        window.host.view = nullptr;
        EXPECT_EQ(lonely.SetView(nullptr), kBadParameter) << "no view in the window";
        window.host.view = &view;
    }
    RecordingRenderer renderer;
    // The renderer's answer must come back unchanged from SetView, which needs a display image to
    // have something to render.
    renderer.answer = kOutOfMemory;
    CImage display;
    ASSERT_EQ(display.SetSize(200, 100), kSuccess);
    canvas.displayImage = &display;
    EXPECT_EQ(canvas.SetView(&view), kOutOfMemory) << "a render failure is returned";
    canvas.displayImage = nullptr;
}

// Attaching sends the move before the zoom. The origin centres the page at full size: 800 x 300
// gives ((400 - 800) / 2, 0) = (-200, 0). The zoom is the smaller of 400 / 800 and 300 / 300, here
// 0.5, and it is capped at 1, so a 200 x 100 page is not enlarged.
TEST_F(CanvasViewTest, SetViewAgainFitsThePage) {
    Attach(zCRect(5, 5, 205, 105));
    RecordingTarget backbone;
    zCServiceScope<zCCmdTarget> scope(gBackbone, &backbone);
    zCPoint origin;
    float fit = 0;
    // The backbone only records, so the arguments are copied out here; rotation and mirrors are
    // reset by the canvas itself and can be read from its fields.
    backbone.onMessage = [&](uint32_t id, int64_t param) {
        if (id == kMsgMoveView) origin = *kMsgMoveView.Arg(param);
        if (id == kMsgSetZoom) fit = *kMsgSetZoom.Arg(param);
        return 0;
    };
    struct Case {
        int32_t width, height;
        zCPoint origin;
        float fit;
    } cases[] = {{800, 300, {-200, 0}, 0.5f}, {200, 100, {100, 100}, 1.0f}, {400, 600, {0, -150}, 0.5f}};
    for (const Case& c : cases) {
        canvas.width = c.width;
        canvas.height = c.height;
        canvas.rotation = 0.3f;
        canvas.horizontalMirror = 1;
        canvas.verticalMirror = 1;
        backbone.messages.clear();
        ASSERT_EQ(canvas.SetView(&view), kSuccess);
        EXPECT_EQ(backbone.Ids(), (std::vector<uint32_t>{kMsgMoveView, kMsgSetZoom})) << c.width;
        EXPECT_EQ(origin, c.origin) << c.width;
        EXPECT_FLOAT_EQ(fit, c.fit) << c.width;
        EXPECT_EQ(canvas.rotation, 0.0f);
        EXPECT_EQ(canvas.horizontalMirror, 0);
        EXPECT_EQ(canvas.verticalMirror, 0);
    }
}

// The service is asked only when stencils are enabled and a view is present. Otherwise the point
// stays as it was and the stroke comes back as the single point given, so a caller gets a usable
// stroke either way.
TEST_F(CanvasViewTest, StencilCallsNeedEnabledStencilsAndAView) {
    FakeStencilService stencils;
    stencils.movedTo = zCFPoint(7, 8);
    stencils.strokeAnswer = {zCFPoint(1, 1), zCFPoint(2, 2)};
    struct Case {
        const char* name;
        int32_t enabled;
        bool withView;
        bool asked;
    } cases[] = {{"enabled with view", 1, true, true},
                 {"disabled", 0, true, false},
                 {"no view", 1, false, false}};
    for (const Case& c : cases) {
        CCanvas subject;
        subject.stencilsEnabled = c.enabled;
        // The field is set directly, without SetView, so that nothing but the presence of a view
        // differs between the cases.
        if (c.withView) subject.viewPort = &view;
        stencils.pointsAsked.clear();
        zCFPoint p(3, 4);
        subject.ConstrainPointToStencil(p);
        EXPECT_EQ(stencils.pointsAsked.size(), c.asked ? 1u : 0u) << c.name;
        EXPECT_EQ(p, c.asked ? zCFPoint(7, 8) : zCFPoint(3, 4)) << c.name;

        zCArray<zCFPoint> points;
        ASSERT_EQ(subject.ConstrainStrokeToStencil(zCFPoint(5, 6), points), kSuccess) << c.name;
        if (c.asked) {
            ASSERT_EQ(points.size, 2) << c.name;
            EXPECT_EQ(points.data[1], zCFPoint(2, 2)) << c.name;
        } else {
            ASSERT_EQ(points.size, 1) << c.name;
            EXPECT_EQ(points.data[0], zCFPoint(5, 6)) << c.name;
        }
    }
}

}  // namespace
