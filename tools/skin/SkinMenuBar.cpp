// The drawn menu bar's pictures: the strip's left and right ends (each a rounded end
// and a stretch that is tiled), the centre piece that sits under the handle, and the
// icons of its window, zoom and undo buttons.

#include <string>

#include "tools/skin/SkinPanes.h"

namespace skin {

namespace {

// The strip's height; the resource script's strip is as high.
constexpr int32_t kStripHeight = 30;
constexpr int32_t kEndWidth = 16;
constexpr int32_t kCentreWidth = 40;
// The tab below the strip that holds the handle.
constexpr int32_t kTabHeight = 12;
constexpr int32_t kIconSide = 18;

std::vector<Outline> Path(const std::string& text) {
    std::vector<Outline> outlines;
    std::string error;
    ParsePath(text, &outlines, &error);
    return outlines;
}

// A strip end: the rounded bottom corner on the given side, the face running out to
// the other side so that its inner half tiles.
PanePicture StripEnd(const PaneStyle& style, bool left) {
    Picture picture(kEndWidth, kStripHeight);
    const double h = kStripHeight - 0.5;
    // The top and the inner side reach past the picture: only the outer bottom corner
    // shows rounded.
    const std::vector<Outline> shape = Path(left ? RoundRectPath(0.5, -10.0, kEndWidth + 10.0, h, 8.0)
                                                 : RoundRectPath(-10.0, -10.0, kEndWidth - 0.5, h, 8.0));
    picture.FillVertical(shape, style.faceLight, style.face, 0, kStripHeight);
    picture.Stroke(shape, 1.0, style.edge);
    return {left ? "menubar-left.png" : "menubar-right.png", std::move(picture)};
}

// The piece under the handle: the strip's face with a tab hanging below it, which
// holds the handle and stays in view when the strip is slid up.
PanePicture CentrePiece(const PaneStyle& style) {
    Picture picture(kCentreWidth, kStripHeight + kTabHeight);
    const std::vector<Outline> shape =
        Path("M -1 -1 L 41 -1 L 41 29.5 L 34.5 29.5 L 34.5 36.5 A 29.5 36.5 5 0 90 L 10.5 41.5 "
             "A 10.5 36.5 5 90 180 L 5.5 29.5 L -1 29.5");
    picture.FillVertical(shape, style.faceLight, style.face, 0, kStripHeight + kTabHeight);
    picture.Stroke(shape, 1.0, style.edge);
    return {"menubar-centre.png", std::move(picture)};
}

PanePicture Icon(const std::string& file, const std::string& strokes, const std::string& fills, uint32_t colour) {
    Picture picture(kIconSide, kIconSide);
    if (!fills.empty()) picture.Fill(Path(fills), colour);
    if (!strokes.empty()) picture.Stroke(Path(strokes), 2.0, colour);
    return {file, std::move(picture)};
}

}  // namespace

std::vector<PanePicture> DrawMenuBarPictures(const PaneStyle& style) {
    const uint32_t ink = style.edgeDark;
    std::vector<PanePicture> pictures;
    pictures.push_back(StripEnd(style, true));
    pictures.push_back(StripEnd(style, false));
    pictures.push_back(CentrePiece(style));
    pictures.push_back(Icon("menubar-quit.png", "M 4 4 L 14 14 M 14 4 L 4 14", "", ink));
    pictures.push_back(Icon("menubar-window.png", RoundRectPath(3.0, 4.0, 15.0, 14.0, 1.0) + " M 3 7 L 15 7", "", ink));
    pictures.push_back(Icon("menubar-minimise.png", "M 4 13 L 14 13", "", ink));
    pictures.push_back(Icon("menubar-zoom-out.png", "M 4 9 L 14 9", "", ink));
    pictures.push_back(Icon("menubar-zoom-in.png", "M 4 9 L 14 9 M 9 4 L 9 14", "", ink));
    pictures.push_back(Icon("menubar-undo.png", "M 6 7 L 11.5 7 M 8 14 L 11.5 14 A 11.5 10.5 3.5 -90 90", "M 2 7 L 7 3 L 7 11", ink));
    pictures.push_back(Icon("menubar-redo.png", "M 12 7 L 6.5 7 M 10 14 L 6.5 14 A 6.5 10.5 3.5 90 270", "M 16 7 L 11 3 L 11 11", ink));
    return pictures;
}

}  // namespace skin
