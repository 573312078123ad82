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

const std::vector<MarkPicture>& Marks() {
    // clang-format off
    static const std::vector<MarkPicture> marks = {
        // The pivot marker: a pin whose point, at (4, 44), stands on the pivot.
        {"stencil-pivot.png", 24, 48, "M 4 44 L 8.6 17.2 L 12.8 19.4 O 13 12.5 7.5", 0xFFE8E8E8, 0xFF262626},
        // The ruler's end mark: a bar across the ruler's end with a notch at its middle.
        {"ruler-end.png", 20, 8, "M 1 1 L 19 1 L 19 3.5 L 11.5 3.5 L 10 7 L 8.5 3.5 L 1 3.5", 0xFF3A3A3A, 0xFF1A1A1A},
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
