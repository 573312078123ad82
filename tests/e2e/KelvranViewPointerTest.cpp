// The canvas under the pointer in the running program: the right button drags the view
// (with Shift it zooms, with Alt it turns), a right click without a drag hides and shows
// the panes, and the tool's outline follows the pointer while no button is down.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/XvfbSession.h"

namespace {

// Paper: light, nearly white, whatever its grain.
bool IsPaper(uint32_t rgb) { return (rgb >> 16 & 0xFF) >= 0xE8 && (rgb >> 8 & 0xFF) >= 0xE8 && (rgb & 0xFF) >= 0xE0; }

class KelvranViewPointer : public ::testing::Test {
protected:
    // The new painting fills the window: the page's edges are the window's.
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(session.Open(&why)) << why;
        g = session.WindowGeometry();
        ASSERT_TRUE(XvfbSession::WaitFor([&] { return Paper("start", 640, 400) == 1; }, 20.0)) << session.Log();
    }
    void TearDown() override {
        int status = -1;
        EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    }

    std::string At(int32_t v) { return std::to_string(v); }

    // 1 when the window point shows paper, 0 when not, -1 without a picture.
    int Paper(const std::string& shot, int32_t x, int32_t y) {
        const std::string png = session.Screenshot(shot);
        uint32_t rgb = 0;
        if (png.empty() || !session.PixelAt(png, g.x + x, g.y + y, &rgb)) return -1;
        return IsPaper(rgb) ? 1 : 0;
    }

    // Window points that must show paper (true) or not (false).
    struct Expect {
        int32_t x, y;
        bool paper;
    };
    bool Shows(const std::string& shot, const std::vector<Expect>& points, std::string* wrong) {
        return XvfbSession::WaitFor(
            [&] {
                const std::string png = session.Screenshot(shot);
                for (const Expect& e : points) {
                    uint32_t rgb = 0;
                    if (png.empty() || !session.PixelAt(png, g.x + e.x, g.y + e.y, &rgb) || IsPaper(rgb) != e.paper) {
                        *wrong = "(" + At(e.x) + ", " + At(e.y) + ") should " + (e.paper ? "" : "not ") + "be paper";
                        return false;
                    }
                }
                return true;
            },
            10.0);
    }

    // A drag with the right button from one window point through the others, with the
    // modifier (xdotool's name) held throughout when one is given; answered.
    int RightDrag(const std::vector<std::pair<int32_t, int32_t>>& path, const std::string& modifier = "") {
        std::vector<std::string> act = {"xdotool"};
        if (!modifier.empty()) act.insert(act.end(), {"keydown", modifier});
        act.insert(act.end(), {"mousemove", At(g.x + path[0].first), At(g.y + path[0].second), "sleep", "0.2",
                               "mousedown", "3"});
        for (size_t i = 1; i < path.size(); ++i)
            act.insert(act.end(), {"sleep", "0.04", "mousemove", At(g.x + path[i].first), At(g.y + path[i].second)});
        act.insert(act.end(), {"sleep", "0.3", "mouseup", "3"});
        if (!modifier.empty()) act.insert(act.end(), {"keyup", modifier});
        return session.Act(act, "release");
    }

    // Twenty small moves with no button down between window points, as a hand hovers;
    // answered.
    int Hover(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
        std::vector<std::string> act = {"xdotool"};
        for (int32_t i = 0; i <= 20; ++i)
            act.insert(act.end(), {"mousemove", At(g.x + fromX + (toX - fromX) * i / 20),
                                   At(g.y + fromY + (toY - fromY) * i / 20), "sleep", "0.02"});
        return session.Act(act, "move", 1);
    }

    // Where the pointer comes to rest for the outline tests, and the square around it
    // that holds every outline drawn there.
    static constexpr int32_t kRestX = 600;
    static constexpr int32_t kRestY = 450;
    XvfbSession::Geometry AroundRest() const { return {g.x + kRestX - 150, g.y + kRestY - 150, 300, 300}; }
    // Screenshots until two in a row agree around the resting point (the program has
    // drawn it whole) and the last one holds; taken by turns into two files, so that the
    // one before is still there to compare. The last screenshot in *shot.
    bool SteadyShot(const std::string& name, const std::function<bool(const std::string&)>& holds,
                    std::string* shot) {
        std::string before;
        int32_t turn = 0;
        return XvfbSession::WaitFor([&] {
            *shot = session.Screenshot(name + (turn++ % 2 ? "-b" : "-a"));
            if (shot->empty()) return false;
            const bool steady = !before.empty() && session.DifferingPixels(*shot, before, AroundRest()) == 0;
            before = *shot;
            return steady && holds(*shot);
        }, 20.0);
    }
    // The canvas around the resting point with the pointer away, once drawn whole: a
    // start still being drawn there would count as outline in every comparison after.
    bool SteadyAway(const std::string& name, std::string* away) {
        return session.MoveAway() == 0 && SteadyShot(name, [](const std::string&) { return true; }, away);
    }
    // Hovers in to the resting point and waits until an outline stands there, drawn
    // whole; the last screenshot in *shot.
    bool HoverToRest(const std::string& name, const std::string& away, std::string* shot) {
        if (Hover(kRestX + 100, kRestY + 100, kRestX, kRestY) != 0) return false;
        return SteadyShot(name, [&](const std::string& p) {
            return session.DifferingPixels(p, away, AroundRest()) > 20;
        }, shot);
    }

    // The box (screen coordinates) of the area's pixels where two screenshots differ,
    // grown by 2; false when none differ.
    bool DifferenceBox(const std::string& a, const std::string& b, const XvfbSession::Geometry& area,
                       XvfbSession::Geometry* box) {
        const std::string crop =
            "[" + At(area.width) + "x" + At(area.height) + "+" + At(area.x) + "+" + At(area.y) + "]";
        std::string out;
        if (session.Run({"convert", a + crop, b + crop, "-compose", "difference", "-composite", "-threshold", "0",
                         "-format", "%@", "info:"},
                        &out) != 0)
            return false;
        int32_t w = 0, h = 0, x = 0, y = 0;
        if (std::sscanf(out.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) != 4 || w <= 0 || h <= 0) return false;
        *box = {area.x + x - 2, area.y + y - 2, w + 4, h + 4};
        return true;
    }
    // The pixels of the area around the resting point, outside the box, where the
    // screenshot differs from the canvas without an outline.
    int32_t OutsideBox(const std::string& shot, const std::string& away, const XvfbSession::Geometry& box) {
        return session.DifferingPixels(shot, away, AroundRest()) - session.DifferingPixels(shot, away, box);
    }

    XvfbSession session{"kelvran-view-pointer"};
    XvfbSession::Geometry g;
};

TEST_F(KelvranViewPointer, ARightDragPansTheViewByThePointersTravel) {
    std::vector<std::pair<int32_t, int32_t>> path;
    for (int32_t i = 0; i <= 10; ++i) path.emplace_back(500 + 15 * i, 400 + 10 * i);
    ASSERT_EQ(RightDrag(path), 0) << session.Log();
    // The page's top-left corner came from (0, 0) to (150, 100); the panes stay.
    std::string wrong;
    EXPECT_TRUE(Shows("panned", {{146, 300, false}, {154, 300, true}, {400, 96, false}, {400, 104, true}}, &wrong))
        << wrong;
    EXPECT_EQ(Paper("panned", 927, 666), 0) << "the colour picker stays";
}

TEST_F(KelvranViewPointer, ARightDragZoomsWithShiftAndTurnsWithAlt) {
    // Leftwards with Shift: 4 thousandths of the zoom less for every pixel, about two
    // thirds in all. The page shrinks about the window's middle: paper at the middle,
    // the backdrop at both sides.
    std::vector<std::pair<int32_t, int32_t>> left;
    for (int32_t i = 0; i <= 10; ++i) left.emplace_back(600 - 10 * i, 400);
    ASSERT_EQ(RightDrag(left, "shift"), 0) << session.Log();
    std::string wrong;
    ASSERT_TRUE(Shows("zoomed", {{512, 384, true}, {120, 300, false}, {914, 300, false}, {212, 384, true}}, &wrong))
        << wrong;

    // A quarter turn with Alt about the page's middle: the wide page stands upright.
    std::vector<std::pair<int32_t, int32_t>> arc;
    for (int32_t i = 0; i <= 12; ++i) {
        const double a = 1.5707963 * i / 12;
        arc.emplace_back(512 + static_cast<int32_t>(200 * std::cos(a)), 384 + static_cast<int32_t>(200 * std::sin(a)));
    }
    ASSERT_EQ(RightDrag(arc, "alt"), 0) << session.Log();
    EXPECT_TRUE(Shows("turned", {{512, 384, true}, {212, 384, false}, {512, 84, true}}, &wrong)) << wrong;
}

TEST_F(KelvranViewPointer, ARightClickHidesThePanesAndAnotherShowsThem) {
    ASSERT_EQ(Paper("before", 927, 666), 0) << "the colour picker's wheel";
    // Released 2 pixels from where it went down: still a click.
    const auto click = [&] {
        return session.Act({"xdotool", "mousemove", At(g.x + 600), At(g.y + 400), "sleep", "0.2", "mousedown", "3",
                            "sleep", "0.1", "mousemove", At(g.x + 602), At(g.y + 402), "sleep", "0.1", "mouseup", "3"},
                           "release");
    };
    ASSERT_EQ(click(), 0) << session.Log();
    std::string wrong;
    EXPECT_TRUE(Shows("hidden", {{927, 666, true}, {600, 300, true}}, &wrong)) << wrong;
    ASSERT_EQ(click(), 0) << session.Log();
    EXPECT_TRUE(Shows("shown", {{927, 666, false}}, &wrong)) << wrong;
}

TEST_F(KelvranViewPointer, TheOutlineFollowsTheHoveringPointerAndWaitsForIt) {
    // The pointer starts over the canvas, where no move has yet brought it: no outline,
    // none at the window's top-left corner over the first menu title either.
    ASSERT_FALSE(XvfbSession::WaitFor([] { return false; }, 1.5));
    const std::string start = session.Screenshot("outline-start");
    ASSERT_EQ(session.MoveAway(), 0);
    const std::string away = session.Screenshot("outline-away");
    const XvfbSession::Geometry corner{g.x, g.y, 60, 60};
    EXPECT_EQ(session.DifferingPixels(start, away, corner), 0) << "an outline before the pointer came";

    // Twenty small moves with no button down, as a hand hovers, to (600, 450) and on to
    // (400, 300): the outline is where the pointer is, and no longer where it was.
    const XvfbSession::Geometry first{g.x + 570, g.y + 420, 60, 60};
    ASSERT_EQ(Hover(700, 550, 600, 450), 0);
    std::string shot;
    EXPECT_TRUE(session.ShotUntil("outline-first", [&](const std::string& p) {
        return session.DifferingPixels(p, away, first) > 20;
    }, &shot, 5.0)) << "no outline under the pointer";
    ASSERT_EQ(Hover(600, 450, 400, 300), 0);
    const XvfbSession::Geometry second{g.x + 370, g.y + 270, 60, 60};
    EXPECT_TRUE(session.ShotUntil("outline-second", [&](const std::string& p) {
        return session.DifferingPixels(p, away, second) > 20 && session.DifferingPixels(p, away, first) == 0;
    }, &shot, 5.0)) << "the outline stayed behind";
}

TEST_F(KelvranViewPointer, AToolPickedByKeyReplacesTheOutlineWhereThePointerRests) {
    std::string away;
    ASSERT_TRUE(SteadyAway("keys-away", &away));
    // The ink pen's small ring alone where the pointer rests, and the paint roller's
    // large ring and line, each brought there by the pointer.
    ASSERT_EQ(session.Key("0"), 0);
    std::string ink;
    ASSERT_TRUE(HoverToRest("keys-ink", away, &ink));
    XvfbSession::Geometry inkBox;
    ASSERT_TRUE(DifferenceBox(ink, away, AroundRest(), &inkBox));
    ASSERT_EQ(session.MoveAway(), 0);
    ASSERT_EQ(session.Key("7"), 0);
    std::string roller;
    ASSERT_TRUE(HoverToRest("keys-roller", away, &roller));
    ASSERT_GT(OutsideBox(roller, away, inkBox), 100) << "the roller's outline reaches past the ink pen's";

    // The pointer rests. '0': the ink pen's ring as it was, nothing of the roller's left.
    ASSERT_EQ(session.Key("0"), 0);
    std::string shot;
    EXPECT_TRUE(session.ShotUntil("keys-ink-again", [&](const std::string& p) {
        return session.DifferingPixels(p, ink, AroundRest()) == 0;
    }, &shot, 20.0)) << OutsideBox(shot, away, inkBox) << " pixels of the roller's outline stayed";
    // '7': the roller's outline at once, with no move.
    ASSERT_EQ(session.Key("7"), 0);
    EXPECT_TRUE(session.ShotUntil("keys-roller-again", [&](const std::string& p) {
        return OutsideBox(p, away, inkBox) > 100;
    }, &shot, 20.0)) << "no outline for the roller until the pointer moves";
}

TEST_F(KelvranViewPointer, ArrowKeysResizeTheOutlineWhereThePointerRests) {
    std::string away;
    ASSERT_TRUE(SteadyAway("size-away", &away));
    ASSERT_EQ(session.Key("0"), 0);
    std::string small;
    ASSERT_TRUE(HoverToRest("size-small", away, &small));
    XvfbSession::Geometry smallBox;
    ASSERT_TRUE(DifferenceBox(small, away, AroundRest(), &smallBox));

    // Three tenths larger: the larger ring at once, with no move.
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(session.Key("shift+Right"), 0);
    std::string shot;
    ASSERT_TRUE(session.ShotUntil("size-larger", [&](const std::string& p) {
        return OutsideBox(p, away, smallBox) > 20;
    }, &shot, 20.0)) << "no larger outline until the pointer moves";
    // And back: the small ring again, nothing of the larger one left.
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(session.Key("shift+Left"), 0);
    EXPECT_TRUE(session.ShotUntil("size-smaller", [&](const std::string& p) {
        return OutsideBox(p, away, smallBox) == 0 && session.DifferingPixels(p, away, smallBox) > 20;
    }, &shot, 20.0)) << OutsideBox(shot, away, smallBox) << " pixels of the larger outline stayed";
}

}  // namespace
