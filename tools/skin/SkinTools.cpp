// The pictures of the tool panes: the twelve tool icons of the tool picker (one stroke
// weight and one palette for all), its face, handle, step arrows and the preview's
// shape; the tool controls pane's two caps; the clean brush's face, its brush picture
// (greys) and the tint that marks the bristles.

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/skin/SkinPanes.h"

namespace skin {

namespace {

std::vector<Outline> Outlines(const std::string& path) {
    std::vector<Outline> outlines;
    std::string error;
    ParsePath(path, &outlines, &error);
    return outlines;
}

std::string Point2(const char* command, double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %.3f %.3f ", command, x, y);
    return text;
}

// A bar of the given width along the segment (x0, y0)-(x1, y1); `taper` narrows the far
// end to that share of the width (0 makes a point).
std::string Bar(double x0, double y0, double x1, double y1, double width, double taper = 1.0) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::hypot(dx, dy);
    const double nx = -dy / length * width / 2;
    const double ny = dx / length * width / 2;
    return Point2("M", x0 + nx, y0 + ny) + Point2("L", x1 + nx * taper, y1 + ny * taper) +
           Point2("L", x1 - nx * taper, y1 - ny * taper) + Point2("L", x0 - nx, y0 - ny);
}

// The icons' one look.
struct IconInk {
    uint32_t line = 0xFF3A3A3A;
    uint32_t wood = 0xFFC8935A;
    uint32_t metal = 0xFFC3C7CE;
    uint32_t paint = 0xFF4F78C8;
    uint32_t light = 0xFFF4F1EA;
    uint32_t warm = 0xFFE2A43B;
    double weight = 1.2;
};

constexpr int32_t kIconSize = 26;

// Shapes filled and outlined in the icons' stroke weight.
class IconPainter {
public:
    IconPainter(const char* file, const IconInk& ink) : out_{file, Picture(kIconSize, kIconSize)}, ink_(ink) {}
    IconPainter& Part(const std::string& path, uint32_t fill) {
        const auto shape = Outlines(path);
        if (fill) out_.picture.Fill(shape, fill);
        out_.picture.Stroke(shape, ink_.weight, ink_.line);
        return *this;
    }
    PanePicture Done() { return std::move(out_); }

private:
    PanePicture out_;
    const IconInk& ink_;
};

std::vector<PanePicture> ToolIcons() {
    const IconInk k;
    std::vector<PanePicture> icons;
    // Oil brush: a long handle, the ferrule and a loaded tip.
    icons.push_back(IconPainter("tool-oil-brush.png", k)
                        .Part(Bar(22, 4, 12, 14, 4), k.wood)
                        .Part(Bar(12, 14, 9, 17, 5), k.metal)
                        .Part(Bar(9, 17, 3.5, 22.5, 5.5, 0.2), k.paint)
                        .Done());
    // Pencil: a wooden body with a sharpened point.
    icons.push_back(IconPainter("tool-pencil.png", k)
                        .Part(Bar(22, 4, 9, 17, 5), k.warm)
                        .Part(Bar(9, 17, 4, 22, 5, 0.15), k.light)
                        .Part("O 4.6 21.4 1.1", k.line)
                        .Done());
    // Palette knife: a handle and a long, thin, rounded blade.
    icons.push_back(IconPainter("tool-palette-knife.png", k)
                        .Part(Bar(23, 3, 16, 10, 4), k.wood)
                        .Part(Bar(16, 10, 13, 13, 1.6), k.metal)
                        .Part(Bar(13, 13, 4, 22, 4.5, 0.6), k.metal)
                        .Done());
    // Airbrush: a barrel, its cup and the nozzle.
    icons.push_back(IconPainter("tool-airbrush.png", k)
                        .Part(Bar(22, 7, 6, 17, 5), k.metal)
                        .Part(Bar(6, 17, 2.5, 19.2, 3, 0.3), k.line)
                        .Part(Bar(15, 10, 13, 4, 5), k.paint)
                        .Part(Bar(12, 14, 14, 22, 3), k.metal)
                        .Done());
    // Chalk: a short, thick stick.
    icons.push_back(
        IconPainter("tool-chalk.png", k).Part(Bar(19, 7, 7, 19, 7), k.light).Part(Bar(9, 17, 7, 19, 7), k.paint).Done());
    // Glitter gun: a small gun and its sparkles.
    icons.push_back(IconPainter("tool-glitter-gun.png", k)
                        .Part(Bar(24, 9, 12, 9, 5), k.metal)
                        .Part(Bar(20, 11, 22, 20, 4), k.wood)
                        .Part("M 6 4 L 7 7 L 10 8 L 7 9 L 6 12 L 5 9 L 2 8 L 5 7", k.warm)
                        .Part("M 8 15 L 8.7 17 L 10.5 17.6 L 8.7 18.2 L 8 20 L 7.3 18.2 L 5.5 17.6 L 7.3 17", k.warm)
                        .Done());
    // Paint roller: the roller, its frame and handle.
    icons.push_back(IconPainter("tool-paint-roller.png", k)
                        .Part(RoundRectPath(3, 3, 21, 10, 2), k.paint)
                        .Part(Bar(21, 6.5, 23.5, 6.5, 1.6), k.metal)
                        .Part(Bar(23.5, 6.5, 23.5, 13, 1.6), k.metal)
                        .Part(Bar(23.5, 13, 13, 13, 1.6), k.metal)
                        .Part(Bar(13, 13, 13, 16, 1.6), k.metal)
                        .Part(Bar(13, 16, 13, 24, 4), k.wood)
                        .Done());
    // Paint tube: a squeezed tube with its cap.
    icons.push_back(IconPainter("tool-paint-tube.png", k)
                        .Part("M 22 2.5 L 24 4.5 L 14 16 L 9 11", k.metal)
                        .Part(Bar(11.5, 13.5, 7.5, 17.5, 5), k.paint)
                        .Part(Bar(7.5, 17.5, 4, 21, 4), k.line)
                        .Done());
    // Colour sampler: a pipette with its bulb.
    icons.push_back(IconPainter("tool-colour-sampler.png", k)
                        .Part("O 19.5 6.5 4", k.paint)
                        .Part(Bar(17, 9, 7, 19, 3.5), k.light)
                        .Part(Bar(7, 19, 3.5, 22.5, 3.5, 0.3), k.metal)
                        .Done());
    // Ink pen: a nib with its slit.
    icons.push_back(IconPainter("tool-ink-pen.png", k)
                        .Part(Bar(23, 3, 13, 13, 6), k.line)
                        .Part("M 16 10 L 10 4.5 L 4 22 L 21.5 16", k.metal)
                        .Part("M 4 22 L 11.5 14.5", 0)
                        .Part("O 12 14 1.2", k.light)
                        .Done());
    // Crayon: a wrapped stick with a blunt point.
    icons.push_back(IconPainter("tool-crayon.png", k)
                        .Part(Bar(22, 4, 10, 16, 6), k.paint)
                        .Part(Bar(19, 7, 12, 14, 6.6), k.light)
                        .Part(Bar(10, 16, 5, 21, 6, 0.35), k.paint)
                        .Done());
    // Eraser: a slanted block, its working end worn.
    icons.push_back(IconPainter("tool-eraser.png", k)
                        .Part(Bar(21, 5, 6, 20, 9), k.light)
                        .Part(Bar(11, 15, 6, 20, 9), k.warm)
                        .Done());
    return icons;
}

// A flat panel with the pane's shadow, as large as the picture less the shadow's room.
PanePicture Panel(const PaneStyle& s, const char* file, int32_t width, int32_t height) {
    PanePicture out{file, Picture(width, height)};
    const double margin = std::ceil(s.shadowBlur + s.shadowY);
    const auto panel = Outlines(RoundRectPath(margin, margin / 2, width - margin, height - margin, s.radius));
    out.picture.Shadow(panel, 0, s.shadowY, s.shadowBlur, s.shadowColour);
    out.picture.Fill(panel, s.face);
    out.picture.Stroke(Outlines(RoundRectPath(margin + 0.5, margin / 2 + 0.5, width - margin - 0.5,
                                              height - margin - 0.5, s.radius - 0.5)),
                       s.edgeWidth, s.edge);
    return out;
}

// The tool controls' caps: the right end of a panel whose left part and middle are
// repeated from the caps' leftmost column and the bottom cap's first row, with the
// handle's grip in the rightmost 12 pixels.
constexpr int32_t kCapWidth = 24;
constexpr int32_t kCapHeight = 14;

PanePicture Cap(const PaneStyle& s, const char* file, bool top) {
    PanePicture out{file, Picture(kCapWidth, kCapHeight)};
    const double right = kCapWidth - 1.0;
    // The panel reaches past the picture where it is repeated.
    const double y0 = top ? 0.5 : -20.0;
    const double y1 = top ? kCapHeight + 20.0 : kCapHeight - 0.5;
    const auto panel = Outlines(RoundRectPath(-20, y0, right, y1, s.radius));
    out.picture.Fill(panel, s.face);
    out.picture.Stroke(panel, s.edgeWidth, s.edge);
    // The grip: two grooves down the handle.
    for (double x : {kCapWidth - 8.5, kCapWidth - 5.5}) {
        const double a = top ? s.radius + 2 : -1;
        const double b = top ? kCapHeight + 1.0 : kCapHeight - s.radius - 2;
        out.picture.Fill(Outlines(Bar(x, a, x, b, 1.0)), s.faceDark);
    }
    return out;
}

PanePicture Arrow(const PaneStyle& s, const char* file, bool up) {
    PanePicture out{file, Picture(20, 20)};
    const auto disc = Outlines("O 10 10 9.3");
    out.picture.FillVertical(disc, s.faceLight, s.face, 0, 20);
    out.picture.Stroke(disc, s.edgeWidth, s.edge);
    out.picture.Fill(Outlines(up ? "M 5.5 12.5 L 10 6.5 L 14.5 12.5" : "M 5.5 7.5 L 10 13.5 L 14.5 7.5"), s.edgeDark);
    return out;
}

PanePicture Grip(const PaneStyle& s) {
    PanePicture out{"tool-picker-handle.png", Picture(22, 22)};
    for (int32_t i = 0; i < 3; ++i) {
        const double o = 6 + i * 4.5;
        out.picture.Fill(Outlines(Bar(o, 17, 17, o, 1.3)), s.faceDark);
    }
    return out;
}

// The preview's shape: only its alpha counts.
PanePicture PreviewShape(const PaneStyle& s) {
    PanePicture out{"tool-preview-shape.png", Picture(80, 138)};
    out.picture.Fill(Outlines(RoundRectPath(0, 0, 80, 138, s.radius)), 0xFFFFFFFF);
    return out;
}

// The clean brush: a broad brush standing bristles down, in greys; the tint's alpha
// marks the bristles, which take the brush's colour.
constexpr int32_t kBrushWidth = 36;
constexpr int32_t kBrushHeight = 78;

PanePicture BrushPicture() {
    PanePicture out{"clean-brush-picture.png", Picture(kBrushWidth, kBrushHeight)};
    const IconInk k;
    const auto handle = Outlines("M 14 2 L 22 2 L 23 34 L 13 34");
    out.picture.FillVertical(handle, 0xFF9A9A9A, 0xFF6E6E6E, 2, 34);
    out.picture.Stroke(handle, k.weight, k.line);
    const auto ferrule = Outlines(RoundRectPath(8, 33, 28, 46, 2));
    out.picture.FillVertical(ferrule, 0xFFE6E6E6, 0xFFA8A8A8, 33, 46);
    out.picture.Stroke(ferrule, k.weight, k.line);
    const auto bristles = Outlines("M 8 46 L 28 46 L 30 66 L 18 76 L 6 66");
    out.picture.FillVertical(bristles, 0xFFF2F2F2, 0xFFC8C8C8, 46, 76);
    for (double x : {12.0, 16.0, 20.0, 24.0}) out.picture.Fill(Outlines(Bar(x, 49, x + (x - 18) * 0.1, 68, 0.8)), 0x40000000);
    out.picture.Stroke(bristles, k.weight, k.line);
    return out;
}

PanePicture BrushTint() {
    PanePicture out{"clean-brush-tint.png", Picture(kBrushWidth, kBrushHeight)};
    out.picture.Fill(Outlines("M 8.6 46.6 L 27.4 46.6 L 29.3 65.7 L 18 75.2 L 6.7 65.7"), 0xFFFFFFFF);
    return out;
}

}  // namespace

std::vector<PanePicture> DrawToolPanePictures(const PaneStyle& style) {
    std::vector<PanePicture> pictures = ToolIcons();
    pictures.push_back(Panel(style, "tool-picker-face.png", 172, 176));
    pictures.push_back(Grip(style));
    pictures.push_back(Arrow(style, "tool-step-up.png", true));
    pictures.push_back(Arrow(style, "tool-step-down.png", false));
    pictures.push_back(PreviewShape(style));
    pictures.push_back(Cap(style, "tool-controls-top.png", true));
    pictures.push_back(Cap(style, "tool-controls-bottom.png", false));
    pictures.push_back(Panel(style, "clean-brush-face.png", 56, 96));
    pictures.push_back(BrushPicture());
    pictures.push_back(BrushTint());
    return pictures;
}

// ---- the toolbox ----

namespace {

constexpr int32_t kToolboxBarHeight = 56;
constexpr int32_t kToolboxCapWidth = 14;
constexpr int32_t kToolboxButtonSize = 34;

// The bar's outline as one long panel; each piece of the bar is its window on it.
PanePicture ToolboxBarPiece(const PaneStyle& s, const char* file, int32_t width, double panelLeft, double panelRight) {
    PanePicture out{file, Picture(width, kToolboxBarHeight)};
    const auto bar = Outlines(RoundRectPath(panelLeft, 0.5, panelRight, kToolboxBarHeight + 20.0, s.radius * 2));
    out.picture.FillVertical(bar, s.faceLight, s.face, 0, kToolboxBarHeight);
    out.picture.Stroke(bar, s.edgeWidth, s.edge);
    return out;
}

// An icon centred on a button face of the toolbox's size.
PanePicture ToolboxButton(const char* file, PanePicture icon) {
    PanePicture out{file, Picture(kToolboxButtonSize, kToolboxButtonSize)};
    const int32_t o = (kToolboxButtonSize - kIconSize) / 2;
    for (int32_t y = 0; y < kIconSize; ++y)
        for (int32_t x = 0; x < kIconSize; ++x) out.picture.Set(x + o, y + o, icon.picture.At(x, y));
    return out;
}

std::vector<PanePicture> ToolboxIcons(const PaneStyle& s) {
    const IconInk k;
    std::vector<PanePicture> icons;
    // Move: a hand's four-way arrows.
    icons.push_back(ToolboxButton("toolbox-move.png",
                                  IconPainter("", k)
                                      .Part("M 13 2 L 17.5 7 L 14.5 7 L 14.5 11.5 L 19 11.5 L 19 8.5 L 24 13 L 19 17.5 "
                                            "L 19 14.5 L 14.5 14.5 L 14.5 19 L 17.5 19 L 13 24 L 8.5 19 L 11.5 19 "
                                            "L 11.5 14.5 L 7 14.5 L 7 17.5 L 2 13 L 7 8.5 L 7 11.5 L 11.5 11.5 L 11.5 7 "
                                            "L 8.5 7",
                                            k.light)
                                      .Done()));
    // Zoom: a magnifying glass.
    icons.push_back(ToolboxButton("toolbox-zoom.png", IconPainter("", k)
                                                          .Part(Bar(15, 15, 23, 23, 4), k.wood)
                                                          .Part("O 11 11 7.5 O 11 11 5.5", k.metal)
                                                          .Part("O 11 11 5.5", 0x604F78C8)
                                                          .Done()));
    // Rotate: a turning arrow around a sheet.
    icons.push_back(ToolboxButton("toolbox-rotate.png", IconPainter("", k)
                                                            .Part("M 8 8 L 18 8 L 18 18 L 8 18", k.light)
                                                            .Part("M 3.603 9.580 A 13 13 10 200 340 A 13 13 7.5 340 200", k.paint)
                                                            .Part("M 21.5 6 L 24.5 11.5 L 18.5 11.5", k.paint)
                                                            .Done()));
    // Stencils: a sheet with a cut-out star.
    icons.push_back(ToolboxButton("toolbox-stencils.png",
                                  IconPainter("", k)
                                      .Part("M 4 5 L 22 5 L 22 21 L 4 21 M 13 7.5 L 14.8 11.4 L 19 11.8 L 15.8 14.6 "
                                            "L 16.8 18.7 L 13 16.5 L 9.2 18.7 L 10.2 14.6 L 7 11.8 L 11.2 11.4",
                                            k.warm)
                                      .Done()));
    // Tracing: a picture under a translucent sheet.
    icons.push_back(ToolboxButton("toolbox-tracing.png", IconPainter("", k)
                                                             .Part("M 3 7 L 19 7 L 19 22 L 3 22", k.light)
                                                             .Part("M 5 19 L 9 13 L 12 17 L 14 15 L 17 19", k.paint)
                                                             .Part("M 7 3 L 23 3 L 23 18 L 7 18", 0x80F4F1EA)
                                                             .Done()));
    // Reference: a framed picture on a stand.
    icons.push_back(ToolboxButton("toolbox-reference.png", IconPainter("", k)
                                                               .Part("M 4 4 L 22 4 L 22 18 L 4 18", k.wood)
                                                               .Part("M 7 7 L 19 7 L 19 15 L 7 15", k.light)
                                                               .Part("O 11 10 1.8", k.warm)
                                                               .Part(Bar(13, 18, 13, 24, 2), k.wood)
                                                               .Done()));
    (void)s;
    return icons;
}

}  // namespace

std::vector<PanePicture> DrawToolboxPictures(const PaneStyle& style) {
    std::vector<PanePicture> pictures = ToolboxIcons(style);
    pictures.push_back(ToolboxBarPiece(style, "toolbox-left.png", kToolboxCapWidth, 0.5, kToolboxCapWidth + 40.0));
    pictures.push_back(ToolboxBarPiece(style, "toolbox-right.png", kToolboxCapWidth, -40.0, kToolboxCapWidth - 0.5));
    pictures.push_back(ToolboxBarPiece(style, "toolbox-middle.png", 4, -40.0, 44.0));
    {
        PanePicture frame{"toolbox-frame.png", Picture(kToolboxButtonSize, kToolboxButtonSize)};
        const auto face = Outlines(RoundRectPath(0.5, 0.5, kToolboxButtonSize - 0.5, kToolboxButtonSize - 0.5,
                                                 style.buttonRadius));
        frame.picture.FillVertical(face, style.face, style.faceLight, 0, kToolboxButtonSize);
        frame.picture.Stroke(face, style.edgeWidth, style.faceDark);
        pictures.push_back(std::move(frame));
    }
    {
        PanePicture line{"toolbox-separator.png", Picture(8, 42)};
        line.picture.Fill(Outlines(Bar(3.5, 2, 3.5, 40, 1.0)), style.faceDark);
        line.picture.Fill(Outlines(Bar(4.5, 2, 4.5, 40, 1.0)), style.faceLight);
        pictures.push_back(std::move(line));
    }
    {
        PanePicture grip{"toolbox-handle.png", Picture(40, 10)};
        for (double y : {3.5, 6.5}) grip.picture.Fill(Outlines(Bar(8, y, 32, y, 1.2)), style.faceDark);
        pictures.push_back(std::move(grip));
    }
    return pictures;
}

// ---- the swatch floater ----

std::vector<PanePicture> DrawSwatchPictures(const PaneStyle& style) {
    std::vector<PanePicture> pictures;
    const auto add = [&pictures](const char* file, int32_t w, int32_t h) -> Picture& {
        pictures.push_back(PanePicture{file, Picture(w, h)});
        return pictures.back().picture;
    };
    // The blank cell: only its alpha counts, every cell takes its swatch's colour.
    add("swatch-blank.png", 24, 24).Fill(Outlines(RoundRectPath(1, 1, 23, 23, 4)), 0xFFFFFFFF);
    // The scroll track and thumb, three parts each, drawn along the height.
    {
        Picture& track = add("swatch-track.png", 10, 30);
        const auto groove = Outlines(RoundRectPath(2.5, 0.5, 7.5, 29.5, 2.5));
        track.Fill(groove, style.faceDark);
        Picture& thumb = add("swatch-thumb.png", 10, 30);
        const auto knob = Outlines(RoundRectPath(0.5, 0.5, 9.5, 29.5, 4.5));
        thumb.FillVertical(knob, style.faceLight, style.face, 0, 30);
        thumb.Stroke(knob, style.edgeWidth, style.edge);
    }
    // The view buttons: a grid of four squares, and the list's two parts (a square and
    // lines).
    {
        Picture& grid = add("swatch-view-grid.png", 26, 20);
        for (double x : {7.0, 14.0})
            for (double y : {3.0, 10.0}) grid.Fill(Outlines(RoundRectPath(x, y, x + 5.5, y + 5.5, 1)), style.edgeDark);
        add("swatch-list-square.png", 6, 14).Fill(Outlines("M 0.5 4 L 5.5 4 L 5.5 9 L 0.5 9"), style.edgeDark);
        Picture& lines = add("swatch-list-lines.png", 9, 14);
        for (double y : {3.0, 6.5, 10.0}) lines.Fill(Outlines(Bar(0.5, y, 8.5, y, 1.4)), style.edgeDark);
    }
    // The add button's parts: a plus and a small swatch.
    {
        Picture& plus = add("swatch-add-plus.png", 10, 16);
        plus.Fill(Outlines(Bar(1, 8, 9, 8, 2) + Bar(5, 4, 5, 12, 2)), style.edgeDark);
        Picture& cell = add("swatch-add-cell.png", 14, 16);
        const auto square = Outlines(RoundRectPath(1.5, 2.5, 12.5, 13.5, 2.5));
        cell.Fill(square, style.accent);
        cell.Stroke(square, style.edgeWidth, style.edgeDark);
    }
    // The file menu button: a small page with a folded corner.
    {
        Picture& page = add("swatch-file.png", 20, 20);
        const auto sheet = Outlines("M 5.5 3.5 L 12 3.5 L 15.5 7 L 15.5 16.5 L 5.5 16.5");
        page.Fill(sheet, style.faceLight);
        page.Stroke(sheet, style.edgeWidth, style.edgeDark);
    }
    // The resize grip and the close button.
    {
        Picture& grip = add("swatch-resize.png", 24, 8);
        for (double y : {2.5, 5.5}) grip.Fill(Outlines(Bar(4, y, 20, y, 1.0)), style.faceDark);
        Picture& close = add("swatch-close.png", 14, 14);
        const auto disc = Outlines("O 7 7 6.3");
        close.Fill(disc, style.faceDark);
        close.Fill(Outlines(Bar(4.5, 4.5, 9.5, 9.5, 1.5) + Bar(9.5, 4.5, 4.5, 9.5, 1.5)), style.faceLight);
        Picture& handle = add("swatch-handle.png", 40, 8);
        for (double y : {2.5, 5.5}) handle.Fill(Outlines(Bar(6, y, 34, y, 1.1)), style.faceDark);
    }
    return pictures;
}

}  // namespace skin
