#include "tools/skin/SkinPictures.h"

namespace skin {

const std::vector<CursorPicture>& Cursors() {
    // clang-format off
    static const std::vector<CursorPicture> cursors = {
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

}  // namespace skin
