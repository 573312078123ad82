/*
 * Checks the skin drawing from the bottom up: path text becomes outlines, outlines are filled,
 * stroked or shadowed on a Picture, and then the tool's own cursors, sprite and tracing images are
 * tried. The shapes are small and lie on whole or half coordinates, so the expected pixels can be
 * worked out by hand. Pixels are 0xAARRGGBB with the colour not multiplied by its alpha, and a
 * shift by 24 leaves the alpha. Each test makes its own pictures, so the order of the tests does
 * not matter.
 */
#include "tools/skin/SkinDraw.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/skin/SkinPictures.h"

namespace skindraw {

// A path that does not parse fails the calling test but does not stop it, as EXPECT_TRUE lets the
// function go on and return what it has.
std::vector<skin::Outline> Shape(const std::string& path) {
    std::vector<skin::Outline> shape;
    std::string error;
    EXPECT_TRUE(skin::ParsePath(path, &shape, &error)) << path << ": " << error;
    return shape;
}

}  // namespace skindraw

TEST(SkinPath, ReadsItsCommandsAndRefusesTheRest) {
    struct Case {
        const char* path;
        bool ok;
        size_t outlines;
        size_t firstPoints;
    };
    // An arc gives a point at both ends: a circle has 360 / 5 + 1 = 73 points. In the fourth path
    // M gives 1, the quarter arc 90 / 5 + 1 = 19 and P 1, so 21; the arc's first point is kept
    // although it repeats the M point.
    const Case cases[] = {
        {"M 1 2 L 3 4 L 5 0", true, 1, 3},
        {"M 0 0 L 4 0 M 0 4 L 4 4", true, 2, 2},
        {"O 5 5 2", true, 1, 73},                  // 360 degrees in steps of 5
        {"M 9 5 A 5 5 4 0 90 P 5 5 1 45", true, 1, 21},
        {"", true, 0, 0},
        {"L 1 2", false, 0, 0},                    // an edge with no outline open
        {"M 1", false, 0, 0},
        {"M 1 2", false, 0, 0},                    // one point is no outline
        {"M 1 x L 2 2", false, 0, 0},
        {"M 1 nan L 2 2", false, 0, 0},
        {"Q 1 2", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<skin::Outline> shape;
        std::string error;
        EXPECT_EQ(skin::ParsePath(c.path, &shape, &error), c.ok) << c.path;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.path;
            continue;
        }
        // This has to stop the test on a mismatch, as shape[0] is read next. The empty path parses
        // to no outlines and has no first one to look at.
        ASSERT_EQ(shape.size(), c.outlines) << c.path;
        if (c.outlines > 0) {
            EXPECT_EQ(shape[0].size(), c.firstPoints) << c.path;
        }
    }
}

TEST(SkinPicture, FillCoversByTheShareOfEachPixel) {
    skin::Picture picture(8, 8);
    // Half of column 2 lies inside.
    picture.Fill(skindraw::Shape("M 2.5 2 L 6 2 L 6 6 L 2.5 6"), 0xFFFF0000);
    EXPECT_EQ(picture.At(3, 3), 0xFFFF0000u);
    // Half of 255 is 127.5, rounded up to 0x80. The red stays FF, since coverage changes only the
    // alpha on an empty picture.
    EXPECT_EQ(picture.At(2, 3), 0x80FF0000u);
    EXPECT_EQ(picture.At(1, 3), 0u);
    EXPECT_EQ(picture.At(3, 6), 0u);
    // Over what is there, by the colour's own alpha.
    picture.Fill(skindraw::Shape("M 0 0 L 8 0 L 8 8 L 0 8"), 0x800000FF);
    // The blue has alpha 128 of 255: red keeps 255 - 128 = 127 (7F), blue gains 128 (80), and the
    // opaque pixel stays opaque.
    EXPECT_EQ(picture.At(3, 3), 0xFF7F0080u);
    EXPECT_EQ(picture.At(0, 0), 0x800000FFu);
}

TEST(SkinPicture, CirclesInCirclesLeaveHolesAndStrokesFollowEdges) {
    skin::Picture ring(16, 16);
    // A point inside both circles counts as outside. Pixel (2, 7) lies between 5 and 6.1 from the
    // centre, so wholly between the radii 3 and 7.
    ring.Fill(skindraw::Shape("O 8 8 7 O 8 8 3"), 0xFFFFFFFF);
    EXPECT_EQ(ring.At(7, 7) >> 24, 0u);    // the hole
    EXPECT_EQ(ring.At(2, 7) >> 24, 255u);  // the ring
    EXPECT_EQ(ring.At(0, 0) >> 24, 0u);

    skin::Picture edge(16, 16);
    // The width is centred on the edge: around y = 2 it covers 1 to 3, which fills rows 1 and 2
    // and leaves row 4 clear.
    edge.Stroke(skindraw::Shape("M 2 2 L 14 2 L 14 14 L 2 14"), 2.0, 0xFF000000);
    EXPECT_EQ(edge.At(8, 1), 0xFF000000u);  // on the top edge
    EXPECT_EQ(edge.At(8, 2), 0xFF000000u);
    EXPECT_EQ(edge.At(8, 8), 0u);  // inside, away from the edges
    EXPECT_EQ(edge.At(8, 4), 0u);
}

TEST(SkinPicture, ShadowIsTheShapeMovedAndSoftened) {
    skin::Picture picture(16, 16);
    // The move by 2, 2 takes the square from 4..10 to 6..12.
    picture.Shadow(skindraw::Shape("M 4 4 L 10 4 L 10 10 L 4 10"), 2, 2, 1, 0xFF000000);
    EXPECT_EQ(picture.At(9, 9), 0xFF000000u);  // deep inside the moved square
    EXPECT_EQ(picture.At(4, 4) >> 24, 0u);     // where the square was, out of reach
    // Column 12 begins where the moved square ends, so its alpha comes from the softening alone.
    const uint32_t soft = picture.At(12, 9) >> 24;  // on the moved edge
    EXPECT_GT(soft, 0u);
    EXPECT_LT(soft, 255u);
}

TEST(SkinCursors, EveryCursorDrawsAndHasAFileOfItsOwn) {
    std::set<std::string> files;
    for (const skin::CursorPicture& cursor : skin::Cursors()) {
        // insert reports false for a name already in the set, which is how two cursors sharing a
        // file are found.
        EXPECT_TRUE(files.insert(cursor.file).second) << cursor.file;
        skin::Picture picture(cursor.size, cursor.size);
        std::string error;
        ASSERT_TRUE(skin::DrawCursor(cursor, skin::CursorStyle(), &picture, &error)) << cursor.file << ": " << error;
        int opaque = 0;
        // Counting only fully opaque pixels keeps a blank or merely faint picture from passing.
        for (uint32_t pixel : picture.Pixels()) opaque += (pixel >> 24) == 255;
        EXPECT_GT(opaque, 20) << cursor.file;
    }
    // These names must be among the cursors' files; further ones are allowed.
    for (const char* file : {"cursor-34.png", "cursor-36.png", "cursor-37.png", "cursor-38.png", "cursor-41.png"})
        EXPECT_EQ(files.count(file), 1u) << file;
}

TEST(SkinShapes, TheSpriteIsOpaqueInItsMiddleAndClearAtItsCorners) {
    const skin::ShapePicture& sprite = skin::SpritePicture();
    skin::Picture picture(sprite.width, sprite.height);
    std::string error;
    ASSERT_TRUE(skin::DrawShapes(sprite, &picture, &error)) << error;
    EXPECT_EQ(picture.At(16, 18) >> 24, 255u);
    EXPECT_EQ(picture.At(16, 8) >> 24, 255u);
    // The corners are compared whole, so colour left under a zero alpha fails as well.
    EXPECT_EQ(picture.At(0, 31), 0u);
    EXPECT_EQ(picture.At(31, 0), 0u);
}

TEST(SkinShapes, TheTracingImagesAreInkOnOpaquePaper) {
    // Their paths are read here; drawing them whole is the build's work.
    std::set<std::string> files;
    for (const skin::ShapePicture& shapes : skin::TracingPictures()) {
        EXPECT_EQ(shapes.background >> 24, 255u) << shapes.file;
        for (const skin::ShapeLayer& layer : shapes.layers) {
            EXPECT_FALSE(skindraw::Shape(layer.path).empty()) << shapes.file;
            // A layer with neither a fill colour nor an edge width would leave no mark.
            EXPECT_TRUE(layer.fill != 0 || layer.edgeWidth > 0) << shapes.file;
        }
        EXPECT_TRUE(files.insert(shapes.file).second) << shapes.file;
    }
    EXPECT_GE(files.size(), 3u);
}

TEST(SkinShapes, EachSpriteColourFieldBlendsItsOwnCorners) {
    std::set<uint32_t> topLefts;
    for (int32_t i = 0; i < skin::kSpriteColourCount; ++i) {
        skin::Picture picture(skin::kSpriteColourWidth, skin::kSpriteColourHeight);
        skin::DrawSpriteColours(i, &picture);
        const uint32_t corner = picture.At(0, 0);
        topLefts.insert(corner);
        EXPECT_EQ(corner >> 24, 255u);
        // A field of one flat colour would have the same pixel in its middle as in its corner.
        EXPECT_NE(picture.At(skin::kSpriteColourWidth / 2, skin::kSpriteColourHeight / 2), corner) << i;
        EXPECT_EQ(skin::SpriteColourFile(i), "sprite-colours-" + std::to_string(54302 + i) + ".png");
    }
    // The set drops repeats, so the sizes agree only when no two fields share a top left colour.
    EXPECT_EQ(topLefts.size(), static_cast<size_t>(skin::kSpriteColourCount));
}
