// The layer panes' pictures: the layer stack's top and bottom pieces (the pane is
// composed from them, its right part repeating their last column), its scroll groove and
// thumb, the eye, the information button, the blend badges, the group bars and arrows,
// the new-layer and menu buttons, and the transform panel's move, zoom and rotate faces.

#include <string>

#include "tools/skin/SkinPanes.h"

namespace skin {

namespace {

std::vector<Outline> Shape(const std::string& path) { return PathOutlines(path); }
std::string Circle(double cx, double cy, double r) { return CirclePath(cx, cy, r); }

// The stack's pieces are as wide as each other: the pane repeats their last column.
constexpr int32_t kStackPieceWidth = 24;
constexpr int32_t kStackPieceHeight = 24;
// The header above the rows and the footer under them, as the pane's script places them.
constexpr int32_t kStackBand = 22;

// The top (rounded top-left corner, a lit header band) or the bottom (rounded bottom-left
// corner, a footer band) of the layer stack. The panel reaches past the picture on the
// sides the pane repeats.
PanePicture StackPiece(const PaneStyle& s, bool top) {
    PanePicture out{top ? "layer-stack-top.png" : "layer-stack-bottom.png",
                    Picture(kStackPieceWidth, kStackPieceHeight)};
    const double h = kStackPieceHeight;
    const auto panel = Shape(top ? RoundRectPath(0.5, 0.5, kStackPieceWidth + 20.0, h + 20.0, s.radius)
                                 : RoundRectPath(0.5, -20.0, kStackPieceWidth + 20.0, h - 0.5, s.radius));
    // The header shades from light down to the face; the footer from the face down.
    if (top) {
        out.picture.FillVertical(panel, s.faceLight, s.face, 0, kStackBand);
        out.picture.Fill(Shape("M 1 21 L 30 21 L 30 22 L 1 22"), 0x30000000);
    } else {
        const double y0 = h - kStackBand;
        out.picture.FillVertical(panel, s.face, 0xFFC4C4C4, y0, h);
        out.picture.Fill(Shape("M 1 1 L 30 1 L 30 2 L 1 2"), 0x60FFFFFF);
    }
    out.picture.Stroke(panel, s.edgeWidth, s.edge);
    return out;
}

// The scroll groove (stretched down the track) and the thumb (stretched to its length).
PanePicture StackGroove(const PaneStyle& s, bool thumb) {
    constexpr int32_t kWidth = 8;
    constexpr int32_t kHeight = 18;
    PanePicture out{thumb ? "layer-stack-thumb.png" : "layer-stack-track.png", Picture(kWidth, kHeight)};
    const auto body = Shape(RoundRectPath(1, 0.5, kWidth - 1, kHeight - 0.5, 3));
    if (thumb) {
        out.picture.FillVertical(body, s.accentLight, s.accent, 0, kHeight);
        out.picture.Stroke(body, s.edgeWidth, s.edgeDark);
    } else {
        out.picture.FillVertical(body, 0x30000000, 0x18000000, 0, kHeight);
        out.picture.Stroke(body, s.edgeWidth, 0x50000000);
    }
    return out;
}

// The eye: open (shown) or closed with its lashes (hidden).
PanePicture Eye(const PaneStyle& s, bool shown) {
    PanePicture out{shown ? "layer-eye-shown.png" : "layer-eye-hidden.png", Picture(16, 16)};
    if (shown) {
        const auto lids = Shape("M 1 8 A 8 15 9.9 234 306 A 8 1 9.9 54 126");
        out.picture.Fill(lids, s.field);
        out.picture.Stroke(lids, 1.2, s.edgeDark);
        out.picture.Fill(Shape(Circle(8, 8, 2.8)), 0xFF4F78C8);
        out.picture.Fill(Shape(Circle(8, 8, 1.5)), 0xFF1A1A1A);
        out.picture.Fill(Shape(Circle(9, 7, 0.7)), 0xFFFFFFFF);
    } else {
        // The closed lid, there and back so that its outline closes on itself.
        out.picture.Stroke(Shape("M 1.9 7.3 A 8 0 9.5 130 50 A 8 0 9.5 50 130"), 1.2, s.faceDark);
        for (const char* lash : {"M 4.4 8.6 L 3.2 11.2 L 4 11.5 L 5.2 8.9", "M 7.6 9.6 L 7.6 12.4 L 8.4 12.4 L 8.4 9.6",
                                 "M 11.6 8.6 L 12.8 11.2 L 12 11.5 L 10.8 8.9"})
            out.picture.Fill(Shape(lash), s.faceDark);
    }
    return out;
}

// The information button: a small round face with an "i".
PanePicture InfoButton(const PaneStyle& s) {
    PanePicture out{"layer-info.png", Picture(16, 16)};
    const auto disc = Shape(Circle(8, 8, 7.2));
    out.picture.FillVertical(disc, s.faceLight, s.face, 0, 16);
    out.picture.Stroke(disc, s.edgeWidth, s.edge);
    out.picture.Fill(Shape(Circle(8, 4.6, 1.2)), s.edgeDark);
    out.picture.Fill(Shape("M 6.6 6.8 L 9 6.8 L 9 11.2 L 10 11.2 L 10 12.4 L 6.4 12.4 L 6.4 11.2 L 7.4 11.2 L 7.4 8 "
                           "L 6.6 8"),
                     s.edgeDark);
    return out;
}

// The blend badges: a light glaze, a deep glaze, a gel and any other mode (two discs
// laid over each other).
PanePicture Badge(const PaneStyle& s, int32_t index) {
    static const char* const kFiles[4] = {"layer-badge-light-glaze.png", "layer-badge-deep-glaze.png",
                                          "layer-badge-gel.png", "layer-badge-blend.png"};
    PanePicture out{kFiles[index], Picture(18, 18)};
    const std::string drop = "M 9 2 A 9 11.5 5 -30 210";
    switch (index) {
        case 0:
        case 1: {
            const auto shape = Shape(drop);
            out.picture.Fill(shape, index == 0 ? 0xB0A9C8F0 : 0xFF3F5FA8);
            out.picture.Stroke(shape, 1.0, index == 0 ? 0xFF6F8FC0 : 0xFF22345E);
            out.picture.Fill(Shape(Circle(7, 11, 1.4)), 0xC0FFFFFF);
            break;
        }
        case 2: {
            // A gel's body with a drop that has come off it.
            for (const std::string& part : {Circle(8, 10.5, 5.8), Circle(14, 4, 2.2)}) {
                const auto blob = Shape(part);
                out.picture.FillVertical(blob, 0xFFF2D17A, 0xFFE2A43B, 2, 16);
                out.picture.Stroke(blob, 1.0, 0xFF9A6A1A);
            }
            out.picture.Fill(Shape(Circle(6, 8.5, 1.4)), 0xC0FFFFFF);
            break;
        }
        default: {
            const auto left = Shape(Circle(6.5, 9, 4.8));
            const auto right = Shape(Circle(11.5, 9, 4.8));
            out.picture.Fill(left, 0xFF4F78C8);
            out.picture.Fill(right, 0xB0E2A43B);
            out.picture.Stroke(left, 1.0, s.edgeDark);
            out.picture.Stroke(right, 1.0, s.edgeDark);
            break;
        }
    }
    return out;
}

// A group's bar (stretched along its width; lit for the dragged proxy) and its closing
// bracket.
PanePicture GroupBar(const PaneStyle& s, const char* file, bool lit) {
    constexpr int32_t kWidth = 24;
    constexpr int32_t kHeight = 22;
    PanePicture out{file, Picture(kWidth, kHeight)};
    const auto bar = Shape(RoundRectPath(0.5, 0.5, kWidth - 0.5, kHeight - 0.5, 5));
    out.picture.FillVertical(bar, lit ? s.accentLight : s.faceLight, lit ? s.accent : s.faceDark, 0, kHeight + 10);
    out.picture.Stroke(bar, s.edgeWidth, lit ? s.edgeDark : s.edge);
    return out;
}

PanePicture GroupEnd(const PaneStyle& s) {
    constexpr int32_t kWidth = 24;
    constexpr int32_t kHeight = 10;
    PanePicture out{"layer-group-end.png", Picture(kWidth, kHeight)};
    const auto bracket = Shape(RoundRectPath(0.5, -6, kWidth - 0.5, kHeight - 1.5, 5));
    out.picture.FillVertical(bracket, s.face, s.faceDark, 0, kHeight);
    out.picture.Stroke(bracket, s.edgeWidth, s.edge);
    return out;
}

PanePicture GroupArrow(const PaneStyle& s, bool open) {
    PanePicture out{open ? "layer-arrow-open.png" : "layer-arrow-closed.png", Picture(14, 14)};
    out.picture.Fill(Shape(open ? "M 2.5 4.5 L 11.5 4.5 L 7 10.5" : "M 4.5 2.5 L 10.5 7 L 4.5 11.5"), s.edgeDark);
    return out;
}

// A round face of the given side with a glyph drawn on it in strokes and fills.
PanePicture GlyphButton(const PaneStyle& s, const char* file, int32_t side, const std::string& strokes,
                        const std::string& fills, double weight, bool lit = false) {
    PanePicture out{file, Picture(side, side)};
    const double c = side / 2.0;
    const auto disc = Shape(Circle(c, c, c - 0.5));
    out.picture.FillVertical(disc, lit ? s.accentLight : s.faceLight, lit ? s.accent : s.face, 0, side);
    out.picture.Stroke(Shape(Circle(c, c, c - 1.0)), s.edgeWidth, lit ? s.edgeDark : s.edge);
    if (!fills.empty()) out.picture.Fill(Shape(fills), s.edgeDark);
    if (!strokes.empty()) out.picture.Stroke(Shape(strokes), weight, s.edgeDark);
    return out;
}

}  // namespace

std::vector<PanePicture> DrawLayerPictures(const PaneStyle& style) {
    std::vector<PanePicture> pictures;
    pictures.push_back(StackPiece(style, true));
    pictures.push_back(StackPiece(style, false));
    pictures.push_back(StackGroove(style, false));
    pictures.push_back(StackGroove(style, true));
    pictures.push_back(Eye(style, true));
    pictures.push_back(Eye(style, false));
    pictures.push_back(InfoButton(style));
    for (int32_t i = 0; i < 4; ++i) pictures.push_back(Badge(style, i));
    pictures.push_back(GroupBar(style, "layer-group-bar.png", false));
    pictures.push_back(GroupBar(style, "layer-group-proxy.png", true));
    pictures.push_back(GroupEnd(style));
    pictures.push_back(GroupArrow(style, false));
    pictures.push_back(GroupArrow(style, true));
    // The new-layer button: a sheet with a plus; the pane's menu button: three lines.
    pictures.push_back(GlyphButton(style, "layer-new.png", 22, "",
                                   "M 10 5 L 12 5 L 12 10 L 17 10 L 17 12 L 12 12 L 12 17 L 10 17 L 10 12 L 5 12 "
                                   "L 5 10 L 10 10",
                                   0));
    pictures.push_back(GlyphButton(style, "layer-menu.png", 18, "",
                                   "M 5 5.5 L 13 5.5 L 13 7 L 5 7 M 5 8.3 L 13 8.3 L 13 9.8 L 5 9.8 M 5 11.1 L 13 11.1 "
                                   "L 13 12.6 L 5 12.6",
                                   0));
    // The transform panel's tools, at rest and lit: four-way arrows, a magnifying glass,
    // a turning arrow.
    for (const bool lit : {false, true}) {
        pictures.push_back(GlyphButton(style, lit ? "transform-move-lit.png" : "transform-move.png", 24, "",
                                       "M 12 3.5 L 15 7 L 13 7 L 13 11 L 17 11 L 17 9 L 20.5 12 L 17 15 L 17 13 "
                                       "L 13 13 L 13 17 L 15 17 L 12 20.5 L 9 17 L 11 17 L 11 13 L 7 13 L 7 15 "
                                       "L 3.5 12 L 7 9 L 7 11 L 11 11 L 11 7 L 9 7",
                                       0, lit));
        pictures.push_back(GlyphButton(style, lit ? "transform-zoom-lit.png" : "transform-zoom.png", 24,
                                       Circle(10.5, 10.5, 4.5), "M 13.6 15 L 15 13.6 L 19.2 17.8 L 17.8 19.2", 1.6,
                                       lit));
        pictures.push_back(GlyphButton(style, lit ? "transform-rotate-lit.png" : "transform-rotate.png", 24,
                                       "M 6.8 15 A 12 12 6 150 400 A 12 12 6 400 150",
                                       "M 15 17.8 L 19.5 16.35 L 15.6 13.15", 1.6, lit));
    }
    return pictures;
}

}  // namespace skin
