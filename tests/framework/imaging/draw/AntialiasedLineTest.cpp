/*
 * Draws lines with the four antialiased line functions and checks which pixels change and by how
 * much. Draw renders one line on a small black image and returns the grey level of each pixel that
 * is no longer black; Check runs a table of lines through it and compares whole maps. The tests on
 * alpha replacement and on staying inside the navigator build their own images, because they need
 * a coloured background or a border to watch.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "framework/imaging/draw/AntialiasedLine.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/framework/imaging/ImageFixtures.h"

namespace {

using Coverage = std::map<std::pair<int32_t, int32_t>, uint32_t>;
using DrawFn = void (*)(float, float, float, float, const CPixel&, CImNav&);

constexpr CPixel kBlack = 0xFF000000u;

// Draws white (or translucent white) onto opaque black, where every blend leaves the
// pixel grey at the level it was given, and reads that level back per pixel.
Coverage Draw(DrawFn draw, float x0, float y0, float x1, float y1, CPixel colour = 0xFFFFFFFFu) {
    CImage image(10, 10);
    imagetest::Fill(image, std::vector<uint32_t>(100, kBlack));
    {
        // The inner block ends the navigator's life before the pixels are read back from the
        // image.
        CImNav nav(&image, nullptr);
        draw(x0, y0, x1, y1, colour, nav);
    }
    Coverage coverage;
    const std::vector<uint32_t> pixels = imagetest::Pixels(&image);
    for (int32_t i = 0; i < 100; ++i) {
        const uint32_t p = pixels[i];
        // Copies the lowest byte into all three colour channels: 0x7F must come with 0xFF7F7F7F.
        // This also fails if a draw changes the opaque alpha.
        EXPECT_EQ(p, kBlack | (p & 0xFF) * 0x010101u) << "pixel " << i << " is not an even grey";
        // Keys are column, then row, so index 53 becomes (3, 5). Black pixels are left out, so a
        // level of 0 looks the same as a pixel never touched.
        if (p & 0xFF) coverage[{i % 10, i / 10}] = p & 0xFF;
    }
    return coverage;
}

// The expected map must list every pixel that changes, since an extra one fails the comparison
// just as a missing one does.
struct Case {
    const char* name;
    float x0, y0, x1, y1;
    Coverage expected;
};

// Each case gets a fresh image through Draw, so cases don't affect one another and can be
// reordered.
void Check(DrawFn draw, const std::vector<Case>& cases, CPixel colour = 0xFFFFFFFFu) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Draw(draw, c.x0, c.y0, c.x1, c.y1, colour), c.expected);
    }
}

// The left or top end gets 254 where the rest of the line gets 255, and drawing backwards gives
// the same map, so the direction of the ends doesn't matter. A fractional end takes a share of its
// pixel: a line from 1 to 4.5 fills columns 2 to 4 and leaves 127, about half, in column 5.
TEST(AntialiasedLineTest, CoverageFollowsTheFixedPointWalk) {
    Check(DrawAntialiasedLine,
          {
              {"identical ends", 3, 3, 3, 3, {}},
              {"horizontal on a row", 2, 5, 6, 5, {{{2, 5}, 254}, {{3, 5}, 255}, {{4, 5}, 255}, {{5, 5}, 255}, {{6, 5}, 255}}},
              {"drawn backwards", 6, 5, 2, 5, {{{2, 5}, 254}, {{3, 5}, 255}, {{4, 5}, 255}, {{5, 5}, 255}, {{6, 5}, 255}}},
              {"between two rows",
               2, 5.5f, 4, 5.5f,
               {{{2, 5}, 126}, {{2, 6}, 127}, {{3, 5}, 127}, {{3, 6}, 128}, {{4, 5}, 127}, {{4, 6}, 128}}},
              {"vertical on a column", 4, 1, 4, 3, {{{4, 1}, 254}, {{4, 2}, 255}, {{4, 3}, 255}}},
              {"far end inside a pixel", 1, 2, 4.5f, 2,
               {{{1, 2}, 254}, {{2, 2}, 255}, {{3, 2}, 255}, {{4, 2}, 255}, {{5, 2}, 127}}},
              {"diagonal", 0, 0, 4, 4, {{{0, 0}, 254}, {{1, 1}, 255}, {{2, 2}, 255}, {{3, 3}, 255}, {{4, 4}, 255}}},
              {"short shallow", 3, 4, 3.5f, 4, {{{3, 4}, 127}}},
              {"short steep", 4, 3, 4, 3.5f, {{{4, 3}, 127}}},
              {"almost a pixel, shallow: coverage 256", 3, 4, 3.999f, 4, {{{3, 4}, 255}}},
              {"almost a pixel, steep: coverage 255", 4, 3, 4, 3.999f, {{{4, 3}, 254}}},
          });
}

TEST(AntialiasedLineTest, FullCoverageReplacesThePixelAlphaIncluded) {
    CImage image(4, 1);
    imagetest::Fill(image, {0x10203040u, 0x10203040u, 0x10203040u, 0x10203040u});
    CImNav nav(&image, nullptr);
    // The colour's alpha of 0x80 doesn't weaken the line here. From 0x10203040, column 0 reaches
    // red 0xFE and blue 0x01, each one short of the colour, and keeps alpha 0x10; the other three
    // pixels become the colour itself, alpha 0x80 included.
    DrawAntialiasedLine(0, 0, 3, 0, 0x80FF8000u, nav);
    // Column 0 gets 254: colour moves, alpha stays; the walk replaces whole pixels.
    EXPECT_EQ(imagetest::Pixels(&image), (std::vector<uint32_t>{0x10FE8001u, 0x80FF8000u, 0x80FF8000u, 0x80FF8000u}));
}

TEST(AntialiasedLineTest, OverScalesTheColourAlphaByCoverage) {
    // White with alpha 0x80 over black gives 128 at full coverage and 64 at half. Unlike the
    // opaque form, the first pixel isn't a step lower, and a line starting at 2.5 gives column 2
    // half its weight.
    Check(DrawAntialiasedLineOver,
          {
              {"identical ends", 3, 3, 3, 3, {}},
              {"horizontal on a row", 2, 5, 6, 5, {{{2, 5}, 128}, {{3, 5}, 128}, {{4, 5}, 128}, {{5, 5}, 128}, {{6, 5}, 128}}},
              {"starting halfway into a pixel", 2.5f, 5, 6, 5, {{{2, 5}, 64}, {{3, 5}, 128}, {{4, 5}, 128}, {{5, 5}, 128}, {{6, 5}, 128}}},
              {"between two rows", 3, 5.5f, 4, 5.5f, {{{3, 5}, 64}, {{3, 6}, 64}, {{4, 5}, 64}, {{4, 6}, 64}}},
              {"short shallow", 3, 4, 3.5f, 4, {{{3, 4}, 64}}},
              {"almost a pixel, steep: coverage 256 too", 4, 3, 4, 3.999f, {{{4, 3}, 128}}},
          },
          0x80FFFFFFu);
}

TEST(AntialiasedLineTest, ClippedFormsDrawOnlyTheVisiblePart) {
    // An opaque colour: the first end gets 254 of 255 in the opaque form, 256 of 256
    // in the over form.
    struct Form {
        const char* name;
        DrawFn draw;
        uint32_t start;
    } forms[] = {{"opaque", DrawAntialiasedLineClipped, 254}, {"over", DrawAntialiasedLineOverClipped, 255}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        // Clipping makes the edge pixel the new first end. The line from -2 to 3 therefore starts
        // at column 0 with the form's start level, and the one running down to 14 stops at row 9,
        // the last in the image.
        Check(f.draw, {
                          {"wholly above", 1, -5, 6, -2, {}},
                          {"wholly right", 12, 1, 15, 8, {}},
                          {"crossing the left edge", -2, 3, 3, 3, {{{0, 3}, f.start}, {{1, 3}, 255}, {{2, 3}, 255}, {{3, 3}, 255}}},
                          {"crossing the bottom edge", 2, 7, 2, 14, {{{2, 7}, f.start}, {{2, 8}, 255}, {{2, 9}, 255}}},
                      });
    }
    // Unclipped, the line crossing the left edge walks into column 0 at full coverage.
    EXPECT_EQ(Draw(DrawAntialiasedLine, -2, 3, 1, 3), (Coverage{{{0, 3}, 255}, {{1, 3}, 255}}));
}

TEST(AntialiasedLineTest, NoFormWritesOutsideTheNavigator) {
    const DrawFn forms[] = {DrawAntialiasedLine, DrawAntialiasedLineOver, DrawAntialiasedLineClipped,
                            DrawAntialiasedLineOverClipped};
    // The navigator is the middle 8 x 8 of a 12 x 12 image; everything around must stay.
    const zCRect area(2, 2, 10, 10);
    const std::vector<uint32_t> noise = imagetest::Noise(2000, 9);
    size_t next = 0;
    // Maps a noise value to a point from lo to hi with both ends reachable: 9999 gives hi itself.
    // The index carries on from form to form and wraps round, so the 4800 coordinates can come
    // from a list of any length.
    auto coordinate = [&](float lo, float hi) { return lo + (hi - lo) * float(noise[next++ % noise.size()] % 10000) / 9999.0f; };
    for (DrawFn draw : forms) {
        for (int line = 0; line < 300; ++line) {
            // Ends on the navigator's edges and inside it, then wildly outside.
            const bool inside = line < 200;
            // Coordinates are relative to the navigator, so 0 to 7 spans its 8 columns and rows,
            // and the wild range goes 30 beyond on either side. The unclipped functions get the
            // wild lines too.
            const float lo = inside ? 0.0f : -30.0f;
            const float hi = inside ? 7.0f : 37.0f;
            float x0 = coordinate(lo, hi), y0 = coordinate(lo, hi), x1 = coordinate(lo, hi), y1 = coordinate(lo, hi);
            // Random values seldom land exactly on the last row or column, where a spill to the
            // next pixel would leave the area, so half of the lines are made to end there.
            if (line % 4 == 0) y1 = 7.0f;
            if (line % 4 == 1) x1 = 7.0f;
            CImage image(12, 12);
            imagetest::Fill(image, std::vector<uint32_t>(144, kBlack));
            {
                CImNav nav(&image, &area);
                draw(x0, y0, x1, y1, 0xC0FFFFFFu, nav);
            }
            const std::vector<uint32_t> pixels = imagetest::Pixels(&image);
            for (int32_t i = 0; i < 144; ++i) {
                const int32_t x = i % 12;
                const int32_t y = i / 12;
                // The right and bottom edges are exclusive: columns and rows 2 to 9 belong to the
                // navigator and may change.
                if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
                    ASSERT_EQ(pixels[i], kBlack) << x0 << "," << y0 << " to " << x1 << "," << y1;
                }
            }
        }
    }
}

// An empty map means no pixel rose above black. An infinite end is tried on the two unclipped
// functions and a NaN on all four.
TEST(AntialiasedLineTest, NonFiniteEndsDrawNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (DrawFn draw : {DrawAntialiasedLine, DrawAntialiasedLineOver}) EXPECT_EQ(Draw(draw, 0, 0, inf, 3), Coverage{});
    for (DrawFn draw : {DrawAntialiasedLine, DrawAntialiasedLineOver, DrawAntialiasedLineClipped,
                        DrawAntialiasedLineOverClipped}) {
        EXPECT_EQ(Draw(draw, nan, 0, 4, 3), Coverage{});
    }
}

}  // namespace
