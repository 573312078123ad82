/*
 * Checks the frames a transition widget draws between a start and an end picture, and the noise
 * map that melt and burn work from. Apart from the first test, the tests build a widget with
 * MakeTransition, call SetPhase to draw a frame, then read the image, the map or the marked
 * rectangles. The generator behind the map has one state shared by the widgets, so a test that
 * relies on particular noise sets it through NoiseStateScope. MapOf is called after SetPhase,
 * which is what makes the map.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/imaging/image/CImNav16.h"
#include "framework/imaging/image/CImage16.h"
#include "framework/widgets/transition/CTransitionWidget.h"
#include "tests/framework/widgets/transition/TransitionFixtures.h"

using namespace transition_test;

namespace {

std::vector<std::string> Filled(int32_t w, int32_t h, char c) { return std::vector<std::string>(size_t(h), std::string(size_t(w), c)); }

// Copies the map out row by row, so that a test can still compare it after the widget has drawn
// again or made a new one.
std::vector<std::vector<int32_t>> MapOf(CTransitionWidget* widget) {
    std::vector<std::vector<int32_t>> out;
    CImNav16 nav(widget->noiseMap, nullptr);
    for (int32_t y = 0; y < nav.height; ++y) {
        out.emplace_back();
        for (int32_t x = 0; x < nav.width; ++x) out.back().push_back(nav.At(x, y));
    }
    return out;
}

// Sets the shared generator states for the block and puts the old ones back.
class NoiseStateScope {
public:
    // The old states are copied in the initialiser list, before the body overwrites them through
    // the returned reference.
    NoiseStateScope(uint32_t z, uint32_t w) : saved_(GetTransitionNoiseState()) {
        GetTransitionNoiseState() = TransitionNoiseState{z, w};
    }
    ~NoiseStateScope() { GetTransitionNoiseState() = saved_; }

private:
    TransitionNoiseState saved_;
};

// The second offset is drawn without resetting the states, so it also checks how the first draw
// moved them on.
TEST(TransitionNoise, OffsetsReplayFromAGivenState) {
    struct Case {
        uint32_t z, w;
        zCPoint first, second;
    };
    const Case cases[] = {
        {0, 0, zCPoint(14916, 49413), zCPoint(54392, 44519)},
        {0x12345678u, 0x9ABCDEF0u, zCPoint(4636, 25444), zCPoint(10410, 9210)},
    };
    for (const Case& c : cases) {
        NoiseStateScope scope(c.z, c.w);
        EXPECT_EQ(NextNoiseOffset(), c.first) << c.z;
        EXPECT_EQ(NextNoiseOffset(), c.second) << c.z;
    }
}

// Samples sit where row and column are both even; the places between take the mean of their
// neighbours, rounded down. In row 0, columns 0 and 2 hold 46593 and 46602, so column 1 is 46597.
// In column 0, rows 0 and 2 hold 46593 and 46479, so row 1 is 46536. Column 5 has no sample to its
// right.
TEST(TransitionNoise, MeltMapIsSampledAtEvenPlacesAndFilledByAveraging) {
    NoiseStateScope scope(0, 0);
    auto widget = MakeTransition(6, 5, TransitionMelt, Picture(Filled(6, 5, 'R')), zCPoint(), nullptr, zCPoint());
    ASSERT_EQ(widget->SetPhase(0.5f, 0), kSuccess);
    // An even width leaves the last column at 0.
    const std::vector<std::vector<int32_t>> expected = {
        {46593, 46597, 46602, 46589, 46576, 0}, {46536, 46564, 46592, 46596, 46599, 0},
        {46479, 46531, 46583, 46603, 46623, 0}, {46415, 46491, 46568, 46604, 46641, 0},
        {46351, 46452, 46553, 46606, 46659, 0},
    };
    EXPECT_EQ(MapOf(widget.get()), expected);
}

TEST(TransitionNoise, AMapIsMadeOnceAndAgainOnlyAfterAResize) {
    NoiseStateScope scope(7, 9);
    auto first = MakeTransition(9, 9, TransitionBurn, Picture(Filled(9, 9, 'R')), zCPoint(), nullptr, zCPoint());
    auto second = MakeTransition(9, 9, TransitionBurn, Picture(Filled(9, 9, 'R')), zCPoint(), nullptr, zCPoint());
    ASSERT_EQ(first->SetPhase(0.1f, 0), kSuccess);
    const auto firstMap = MapOf(first.get());
    // This is a copy, not a reference, so it keeps the states as the first map left them while
    // later maps move the shared ones on.
    const TransitionNoiseState after = GetTransitionNoiseState();
    ASSERT_EQ(second->SetPhase(0.1f, 0), kSuccess);
    // The second widget has the same size and pictures, but its map starts from where the first
    // one left the states.
    EXPECT_NE(MapOf(second.get()), firstMap);

    // The next frame keeps the map and leaves the states alone.
    ASSERT_EQ(first->SetPhase(0.2f, 0), kSuccess);
    EXPECT_EQ(MapOf(first.get()), firstMap);

    // Replayed from the same states, the same map.
    GetTransitionNoiseState() = TransitionNoiseState{7, 9};
    auto replay = MakeTransition(9, 9, TransitionBurn, Picture(Filled(9, 9, 'R')), zCPoint(), nullptr, zCPoint());
    ASSERT_EQ(replay->SetPhase(0.1f, 0), kSuccess);
    EXPECT_EQ(MapOf(replay.get()), firstMap);
    EXPECT_EQ(GetTransitionNoiseState().z, after.z);

    // The qualified call runs CWidget's own SetSize without virtual dispatch. The map is not
    // looked at until the next SetPhase, which must notice that it no longer fits the 11 columns.
    ASSERT_EQ(first->CWidget::SetSize(11, 9, 0), kSuccess);
    ASSERT_EQ(first->SetPhase(0.3f, 0), kSuccess);
    EXPECT_EQ(first->noiseMap->width, 11);
    EXPECT_NE(GetTransitionNoiseState().z, after.z);
}

// The raw samples must be stretched so that the lowest is exactly 0 and the highest exactly 65535.
TEST(TransitionNoise, BurnMapSpansTheWholeRange) {
    NoiseStateScope scope(0, 0);
    auto widget = MakeTransition(9, 9, TransitionBurn, Picture(Filled(9, 9, 'R')), zCPoint(), nullptr, zCPoint());
    ASSERT_EQ(widget->SetPhase(0.0f, 0), kSuccess);
    int32_t smallest = 65535;
    int32_t largest = 0;
    const auto map = MapOf(widget.get());
    // Steps of two visit only the sampled places. A mean of samples can't lie outside their range,
    // so the places between add nothing to the check.
    for (int32_t y = 0; y < 9; y += 2)
        for (int32_t x = 0; x < 9; x += 2) {
            smallest = std::min(smallest, map[size_t(y)][size_t(x)]);
            largest = std::max(largest, map[size_t(y)][size_t(x)]);
        }
    EXPECT_EQ(smallest, 0);
    EXPECT_EQ(largest, 65535);
}

// At 0.5 the right end already shows the blue end picture while the left end is still red. Column
// 20 is an even mix, 0xFF7F007F, under a half-strength white edge, which lifts green from 0 to 127
// and red from 127 to 191. The clear colour has full green but zero alpha, so any green in that
// row would mean its alpha was ignored.
TEST(TransitionWipe, TheDefaultEdgeCrossesFromRightToLeft) {
    struct Case {
        const char* name;
        CPixel colour;
        float t;
        int32_t column;
        CPixel pixel;
    };
    // 64 x 1: the edge is 41 ramp units a level, each column 449 units along.
    const Case cases[] = {
        {"not yet reached", 0xFFFFFFFFu, 0.5f, 0, 0xFFFF0000u},
        {"inside the band", 0xFFFFFFFFu, 0.5f, 20, 0xFFBF7FBEu},
        {"passed", 0xFFFFFFFFu, 0.5f, 63, 0xFF0000FFu},
        {"all start at 0", 0xFFFFFFFFu, 0.0f, 63, 0xFFFF0000u},
        {"all end at 1", 0xFFFFFFFFu, 1.0f, 0, 0xFF0000FFu},
        {"a clear colour leaves a plain mix", 0x0000FF00u, 0.5f, 20, 0xFF7F007Fu},
    };
    for (const Case& c : cases) {
        auto widget =
            MakeTransition(64, 1, TransitionWipe, Picture(Filled(64, 1, 'R')), zCPoint(), Picture(Filled(64, 1, 'B')),
                           zCPoint());
        widget->colour = c.colour;
        ASSERT_EQ(widget->SetPhase(c.t, 0), kSuccess);
        EXPECT_EQ(PixelAt(widget->image, c.column, 0), c.pixel) << c.name;
    }
}

TEST(TransitionWipe, TheFrameFollowsTheBandOnly) {
    auto widget = MakeTransition(64, 1, TransitionWipe, Picture(Filled(64, 1, 'R')), zCPoint(),
                                 Picture(Filled(64, 1, 'B')), zCPoint());
    ASSERT_EQ(widget->SetPhase(0.5f, 0), kSuccess);
    // The band has moved in from neither end completely, so the frame spans part of the width; its
    // top of -1 lies one row outside the image.
    EXPECT_EQ(widget->lastFrame, zCRect(8, -1, 33, 2));
    // Once the band has left, the frame is empty and only the old band is marked again.
    widget->marked.clear();
    // The marks were cleared just before, so the single entry expected below comes from this call
    // alone.
    ASSERT_EQ(widget->SetPhase(1.0f, 0), kSuccess);
    EXPECT_TRUE(widget->lastFrame.IsEmpty());
    ASSERT_EQ(widget->marked.size(), 1u);
    EXPECT_EQ(widget->marked[0], zCRect(8, -1, 33, 2));
}

// A missing picture counts as transparent: a lone start picture goes from alpha 255 to 0, and a
// lone end picture does the reverse. The colour is fully clear so that the edge can't add alpha of
// its own.
TEST(TransitionWipe, ALonePictureLeavesOrArrives) {
    struct Case {
        bool end;
        float t;
        uint32_t alphaAtLeft;
    };
    const Case cases[] = {{false, 0.0f, 255}, {false, 1.0f, 0}, {true, 0.0f, 0}, {true, 1.0f, 255}};
    for (const Case& c : cases) {
        CImage* picture = Picture(Filled(64, 1, 'R'));
        auto widget = MakeTransition(64, 1, TransitionWipe, c.end ? nullptr : picture, zCPoint(),
                                     c.end ? picture : nullptr, zCPoint());
        widget->colour = 0x00000000u;
        ASSERT_EQ(widget->SetPhase(c.t, 0), kSuccess);
        EXPECT_EQ(PixelAt(widget->image, 0, 0) >> 24, c.alphaAtLeft) << "end " << c.end << " t " << c.t;
    }
}

// The outermost pixels are blank even at 0 and 1, so a 6 x 5 picture shows only its inner 4 x 3.
// The frame rectangle still covers the full 6 x 5.
TEST(TransitionMelt, StartsAndEndsUndistorted) {
    struct Case {
        float t;
        std::vector<std::string> frame;
    };
    const Case cases[] = {
        {0.0f, {"......", ".RRRR.", ".RRRR.", ".RRRR.", "......"}},
        {1.0f, {"......", ".BBBB.", ".BBBB.", ".BBBB.", "......"}},
    };
    for (const Case& c : cases) {
        auto widget = MakeTransition(6, 5, TransitionMelt, Picture(Filled(6, 5, 'R')), zCPoint(),
                                     Picture(Filled(6, 5, 'B')), zCPoint());
        ASSERT_EQ(widget->SetPhase(c.t, 0), kSuccess);
        EXPECT_EQ(Letters(widget->image), Rows(c.frame)) << c.t;
        EXPECT_EQ(widget->lastFrame, zCRect(0, 0, 6, 5));
    }
}

TEST(TransitionMelt, ALoneStartPictureIsGoneAtTheEnd) {
    auto widget = MakeTransition(6, 5, TransitionMelt, Picture(Filled(6, 5, 'R')), zCPoint(), nullptr, zCPoint());
    ASSERT_EQ(widget->SetPhase(0.0f, 0), kSuccess);
    EXPECT_EQ(PixelAt(widget->image, 2, 2), 0xFFFF0000u);
    ASSERT_EQ(widget->SetPhase(1.0f, 0), kSuccess);
    // Only the inner pixels are checked, since the border is blank at both ends and would prove
    // nothing.
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 1; x <= 4; ++x) EXPECT_EQ(PixelAt(widget->image, x, y) >> 24, 0u) << x << "," << y;
}

// Neither red nor blue has a green part, so a green bit in the result could only have come from
// the colour, whose alpha is 0.
TEST(TransitionBurn, TwoPicturesEndOnTheEndAndAClearColourAddsNoGlow) {
    for (float t : {0.0f, 0.3f, 0.6f, 1.0f}) {
        auto widget = MakeTransition(9, 9, TransitionBurn, Picture(Filled(9, 9, 'R')), zCPoint(),
                                     Picture(Filled(9, 9, 'B')), zCPoint());
        widget->colour = 0x0000FF00u;
        ASSERT_EQ(widget->SetPhase(t, 0), kSuccess);
        CImNav nav(widget->image, nullptr);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                EXPECT_EQ(nav.At(x, y) & 0x0000FF00u, 0u) << t;
                if (t == 1.0f) {
                    EXPECT_EQ(nav.At(x, y), 0xFF0000FFu);
                }
            }
    }
}

// The map is read at the picture's own column, not the widget's. Widget columns 0 to 4 show
// picture columns 4 to 8, which the map covers; columns 5 to 8 show 9 to 12, where noise 0 means
// already burnt away at phase 0.
TEST(TransitionBurn, APictureReachingPastTheMapReadsNoiseZeroThere) {
    // 13 columns placed 4 to the left of a 9-wide image: columns 9 to 12 of the picture
    // lie beyond the map.
    auto widget = MakeTransition(9, 1, TransitionBurn, Picture(Filled(13, 1, 'R')), zCPoint(-4, 0), nullptr,
                                 zCPoint());
    ASSERT_EQ(widget->SetPhase(0.0f, 0), kSuccess);
    const auto map = MapOf(widget.get());
    // No states are set here, so the expectations follow the map that was actually made. This flag
    // keeps the test from passing when no column reached the threshold.
    bool sawUntouched = false;
    for (int32_t x = 0; x < 9; ++x) {
        const int32_t source = x + 4;
        const CPixel p = PixelAt(widget->image, x, 0);
        if (source >= 9) {
            EXPECT_EQ(p >> 24, 0u) << x;
        } else if (map[0][size_t(source)] >= 12256) {  // past the band and the glow: untouched
            EXPECT_EQ(p, 0xFFFF0000u) << x;
            sawUntouched = true;
        }
    }
    EXPECT_TRUE(sawUntouched) << "the map should leave some pixel of the picture whole at 0";
    EXPECT_EQ(widget->lastFrame, zCRect(0, 0, 9, 1));
}

}  // namespace
