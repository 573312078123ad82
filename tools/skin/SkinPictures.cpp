#include "tools/skin/SkinPictures.h"

namespace skin {

const std::vector<CursorPicture>& Cursors() {
    // clang-format off
    static const std::vector<CursorPicture> cursors = {
        // A plain cross for precise placing.
        {"cursor-30.png", 24, "M 11.5 4 L 13.5 4 L 13.5 11.5 L 21 11.5 L 21 13.5 L 13.5 13.5 L 13.5 21 L 11.5 21 "
                              "L 11.5 13.5 L 4 13.5 L 4 11.5 L 11.5 11.5"},
        // Dragging sideways: a double arrow left and right.
        {"cursor-31.png", 24, "M 2 12.5 L 7 7.5 L 7 11 L 18 11 L 18 7.5 L 23 12.5 L 18 17.5 L 18 14 L 7 14 L 7 17.5"},
        // Resizing along the diagonals.
        {"cursor-32.png", 24, "M 5.4 5.4 L 12.2 5.4 L 9.8 7.8 L 17.2 15.2 L 19.6 12.8 L 19.6 19.6 L 12.8 19.6 "
                              "L 15.2 17.2 L 7.8 9.8 L 5.4 12.2"},
        {"cursor-33.png", 24, "M 5.4 19.6 L 5.4 12.8 L 7.8 15.2 L 15.2 7.8 L 12.8 5.4 L 19.6 5.4 L 19.6 12.2 "
                              "L 17.2 9.8 L 9.8 17.2 L 12.2 19.6"},
        // Moving a stencil or a layer: four short arrows.
        {"cursor-35.png", 24, "M 12.5 4 L 15.9 7 L 13.8 7 L 13.8 11.2 L 18 11.2 L 18 9.1 L 21 12.5 L 18 15.9 "
                              "L 18 13.8 L 13.8 13.8 L 13.8 18 L 15.9 18 L 12.5 21 L 9.1 18 L 11.2 18 L 11.2 13.8 "
                              "L 7 13.8 L 7 15.9 L 4 12.5 L 7 9.1 L 7 11.2 L 11.2 11.2 L 11.2 7 L 9.1 7"},
        // Dragging up and down.
        {"cursor-39.png", 24, "M 12.5 2 L 17.5 7 L 14 7 L 14 18 L 17.5 18 L 12.5 23 L 7.5 18 L 11 18 L 11 7 L 7.5 7"},
        // Turning a stencil or a layer: the turning arrow, smaller.
        {"cursor-40.png", 24, "M 15.8 6.8 A 12.5 12.5 7 -60 200 P 12.5 12.5 9.8 200 P 12.5 12.5 6 234 "
                              "P 12.5 12.5 2.4 200 A 12.5 12.5 4.6 200 -60"},
        // Scaling: a corner and the diagonal arrow out of it.
        {"cursor-42.png", 24, "M 3 3 L 10 3 L 10 5 L 5 5 L 5 10 L 3 10 M 7.8 7.8 L 13.5 7.8 L 11.6 9.7 L 17.4 15.5 "
                              "L 19.3 13.6 L 19.3 19.3 L 13.6 19.3 L 15.5 17.4 L 9.7 11.6 L 7.8 13.5"},
        // The standard arrow, its tip on the hot spot.
        {"cursor-34.png", 24, "M 3 2 L 3 18.5 L 7 14.8 L 9.8 20.8 L 12.4 19.6 L 9.7 13.8 L 15 13.8"},
        // The move tool's four arrows.
        {"cursor-36.png", 24, "M 12.5 2.5 L 16.5 6 L 14 6 L 14 11 L 19 11 L 19 8.5 L 22.5 12.5 L 19 16.5 L 19 14 "
                              "L 14 14 L 14 19 L 16.5 19 L 12.5 22.5 L 8.5 19 L 11 19 L 11 14 L 6 14 L 6 16.5 "
                              "L 2.5 12.5 L 6 8.5 L 6 11 L 11 11 L 11 6 L 8.5 6"},
        // The rotate tool's turning arrow.
        {"cursor-37.png", 24, "M 16.75 5.14 A 12.5 12.5 8.5 -60 200 P 12.5 12.5 11.2 200 P 12.5 12.5 7 234 "
                              "P 12.5 12.5 2.8 200 A 12.5 12.5 5.5 200 -60"},
        // The zoom tool's magnifier, the lens centre on the hot spot.
        {"cursor-38.png", 24, "O 10.5 10.5 7 O 10.5 10.5 4.6 M 16.7 14.2 L 22.7 20.2 L 20.2 22.7 L 14.2 16.7"},
        // The alternative standard cursor: cross hairs around the hot spot.
        {"cursor-41.png", 24, "M 11.5 2 L 13.5 2 L 13.5 9 L 11.5 9 M 11.5 16 L 13.5 16 L 13.5 23 L 11.5 23 "
                              "M 2 11.5 L 9 11.5 L 9 13.5 L 2 13.5 M 16 11.5 L 23 11.5 L 23 13.5 L 16 13.5 "
                              "O 12.5 12.5 1.2"},
    };
    // clang-format on
    return cursors;
}

bool DrawCursor(const CursorPicture& cursor, const CursorStyle& style, Picture* picture, std::string* error) {
    std::vector<Outline> shape;
    if (!ParsePath(cursor.path, &shape, error)) return false;
    picture->Shadow(shape, style.shadowX, style.shadowY, style.shadowBlur, style.shadow);
    picture->Fill(shape, style.body);
    picture->Stroke(shape, style.edgeWidth, style.edge);
    return true;
}

const ShapePicture& SpritePicture() {
    // clang-format off
    static const ShapePicture sprite = {"sprite-54301.png", 32, 32, 0, {
        // Six legs, then the body and the head over them.
        {"M 9 11 L 4 8 L 4.8 6.8 L 10 10 M 23 11 L 28 8 L 27.2 6.8 L 22 10 "
         "M 8.5 16 L 2.5 16 L 2.5 17.4 L 8.5 17.4 M 23.5 16 L 29.5 16 L 29.5 17.4 L 23.5 17.4 "
         "M 9 21.5 L 4 25 L 4.8 26.2 L 10 22.8 M 23 21.5 L 28 25 L 27.2 26.2 L 22 22.8", 0xFF000000, 0, 0},
        {"O 16 18 8.5", 0xFF000000, 0, 0},
        {"O 16 8 4.2", 0xFF000000, 0, 0},
        {"M 12 3.5 L 10 0.8 L 11 0.3 L 13.2 3 M 20 3.5 L 22 0.8 L 21 0.3 L 18.8 3", 0xFF000000, 0, 0},
    }};
    // clang-format on
    return sprite;
}

const std::vector<ShapePicture>& TracingPictures() {
    constexpr uint32_t kPaper = 0xFFFFFFFF;
    constexpr uint32_t kInk = 0xFF303030;
    constexpr uint32_t kGuide = 0xFFB0B0B0;
    // clang-format off
    static const std::vector<ShapePicture> pictures = {
        // A still life: a jug, a bowl and two pieces of fruit on a table edge.
        {"Still Life.png", 640, 480, kPaper, {
            {"M 20 380 L 620 380 L 620 382 L 20 382", 0, 1.5, kGuide},
            {"M 150 380 L 140 250 A 190 250 50 180 300 L 215 150 L 250 140 L 245 160 L 230 170 "
             "A 190 250 50 300 360 L 240 380", 0, 2.5, kInk},
            {"M 235 200 A 265 235 35 -100 100 L 255 265", 0, 2.5, kInk},
            {"M 300 330 A 390 330 90 180 0 L 300 330", 0, 2.5, kInk},
            {"O 370 305 34 O 430 312 28", 0, 2.5, kInk},
            {"O 520 352 28", 0, 2.5, kInk},
        }},
        // Perspective: a floor grid running to one vanishing point on the horizon.
        {"Perspective Grid.png", 640, 480, kPaper, {
            {"M 0 200 L 640 200 L 640 201.5 L 0 201.5", 0, 1.0, kInk},
            {"M 320 200 L -320 480 M 320 200 L -80 480 M 320 200 L 160 480 M 320 200 L 400 480 "
             "M 320 200 L 640 480 M 320 200 L 880 480 M 320 200 L 1120 480", 0, 1.2, kGuide},
            {"M 0 230 L 640 230 M 0 270 L 640 270 M 0 330 L 640 330 M 0 410 L 640 410", 0, 1.2, kGuide},
            {"M 250 410 L 250 290 L 390 290 L 390 410 M 250 290 L 290 250 L 350 250 L 390 290", 0, 2.0, kInk},
        }},
        // Circles and ellipses to practise round forms and their shading lines.
        {"Round Forms.png", 640, 480, kPaper, {
            {"O 170 200 110 O 170 200 70", 0, 2.0, kInk},
            {"M 60 200 A 170 200 110 180 360 M 90 230 A 170 200 110 160 20", 0, 1.0, kGuide},
            {"O 450 170 80", 0, 2.0, kInk},
            {"O 450 360 45 O 560 380 30", 0, 2.0, kInk},
        }},
    };
    // clang-format on
    return pictures;
}

const std::vector<ShapePicture>& StencilPictures() {
    constexpr uint32_t kGround = 0xFF000000;
    constexpr uint32_t kCover = 0xFFFFFFFF;
    // clang-format off
    static const std::vector<ShapePicture> pictures = {
        {"Circle.png", 256, 256, kGround, {{"O 128 128 110", kCover, 0, 0}}},
        {"Star.png", 256, 256, kGround, {
            {"M 128 14 L 155 96 L 241 96 L 171 146 L 198 230 L 128 178 L 58 230 L 85 146 L 15 96 L 101 96",
             kCover, 0, 0}}},
        {"Triangle.png", 256, 224, kGround, {{"M 128 12 L 244 212 L 12 212", kCover, 0, 0}}},
        // The even-odd fill leaves the inner circle open.
        {"Crescent.png", 256, 256, kGround, {{"O 128 128 110 O 150 115 85", kCover, 0, 0}}},
    };
    // clang-format on
    return pictures;
}

bool DrawShapes(const ShapePicture& shapes, Picture* picture, std::string* error) {
    if (shapes.background) {
        for (int32_t y = 0; y < picture->Height(); ++y)
            for (int32_t x = 0; x < picture->Width(); ++x) picture->Set(x, y, shapes.background);
    }
    for (const ShapeLayer& layer : shapes.layers) {
        std::vector<Outline> shape;
        if (!ParsePath(layer.path, &shape, error)) return false;
        if (layer.fill) picture->Fill(shape, layer.fill);
        if (layer.edgeWidth > 0) picture->Stroke(shape, layer.edgeWidth, layer.edge);
    }
    return true;
}

std::string SpriteColourFile(int32_t index) { return "sprite-colours-" + std::to_string(54302 + index) + ".png"; }

void DrawSpriteColours(int32_t index, Picture* picture) {
    // Top-left, top-right, bottom-left, bottom-right of each field.
    static const uint32_t kCorners[kSpriteColourCount][4] = {
        {0xFFE04030, 0xFFF0C040, 0xFF802060, 0xFFF08030},  // embers
        {0xFF2060C0, 0xFF40C0E0, 0xFF103050, 0xFF30A080},  // sea
        {0xFF40A040, 0xFFC0D050, 0xFF205020, 0xFF808030},  // meadow
        {0xFFB060D0, 0xFFF0A0C0, 0xFF402080, 0xFF6090E0},  // dusk
        {0xFF806040, 0xFFD0B080, 0xFF403020, 0xFFA07050},  // earth
    };
    const uint32_t* c = kCorners[((index % kSpriteColourCount) + kSpriteColourCount) % kSpriteColourCount];
    const int32_t w = picture->Width();
    const int32_t h = picture->Height();
    for (int32_t y = 0; y < h; ++y) {
        const double fy = h > 1 ? double(y) / (h - 1) : 0.0;
        for (int32_t x = 0; x < w; ++x) {
            const double fx = w > 1 ? double(x) / (w - 1) : 0.0;
            uint32_t pixel = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const auto channel = [&](uint32_t v) { return double((v >> shift) & 0xFF); };
                const double top = channel(c[0]) * (1 - fx) + channel(c[1]) * fx;
                const double bottom = channel(c[2]) * (1 - fx) + channel(c[3]) * fx;
                pixel |= uint32_t(top * (1 - fy) + bottom * fy + 0.5) << shift;
            }
            picture->Set(x, y, pixel);
        }
    }
}

const std::vector<MarkPicture>& Marks() {
    // clang-format off
    static const std::vector<MarkPicture> marks = {
        // The pivot marker: a pin whose point, at (4, 44), stands on the pivot.
        {"stencil-pivot.png", 24, 48, "M 4 44 L 8.6 17.2 L 12.8 19.4 O 13 12.5 7.5", 0xFFE8E8E8, 0xFF262626},
        // The ruler's end mark: a bar across the ruler's end with a notch at its middle.
        {"ruler-end.png", 20, 8, "M 1 1 L 19 1 L 19 3.5 L 11.5 3.5 L 10 7 L 8.5 3.5 L 1 3.5", 0xFF3A3A3A, 0xFF1A1A1A},
        // The reference pane's view handles: a magnifier (zoom) and a cross of arrows (pan).
        {"reference-zoom.png", 20, 20, "O 8 8 6 M 12.5 11 L 18.5 17 L 17 18.5 L 11 12.5", 0xFFE8E8E8, 0xFF262626},
        {"reference-pan.png", 20, 20, "M 10 1 L 13.5 5 L 11.5 5 L 11.5 8.5 L 15 8.5 L 15 6.5 L 19 10 L 15 13.5 L 15 11.5 "
                                      "L 11.5 11.5 L 11.5 15 L 13.5 15 L 10 19 L 6.5 15 L 8.5 15 L 8.5 11.5 L 5 11.5 "
                                      "L 5 13.5 L 1 10 L 5 6.5 L 5 8.5 L 8.5 8.5 L 8.5 5 L 6.5 5", 0xFFE8E8E8, 0xFF262626},
    };
    // clang-format on
    return marks;
}

bool DrawMark(const MarkPicture& mark, Picture* picture, std::string* error) {
    std::vector<Outline> shape;
    if (!ParsePath(mark.path, &shape, error)) return false;
    picture->Shadow(shape, 0.8, 1.0, 0.8, 0x55000000);
    picture->Fill(shape, mark.body);
    picture->Stroke(shape, 1.0, mark.edge);
    return true;
}

}  // namespace skin
