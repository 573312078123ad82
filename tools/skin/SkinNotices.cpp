// The pictures of the notice panes: the busy pane's ring, the progress bar's track and
// bar, and the about pane's pictures (the emblem beside its column and the two that show
// only now and then).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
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

std::string Circle(double cx, double cy, double r) {
    char text[96];
    std::snprintf(text, sizeof text, "O %g %g %g", cx, cy, r);
    return text;
}

// The busy ring: six equal dots around a faint circle. The pane turns it by up to one
// radian and starts again, a little less than the dots' spacing, so the ring reads as
// turning on and on.
PanePicture BusyRing(const PaneStyle& s) {
    constexpr int32_t kSize = 28;
    PanePicture out{"busy-ring.png", Picture(kSize, kSize)};
    const double c = kSize / 2.0;
    out.picture.Stroke(Outlines(Circle(c, c, 9.5)), 2.0, (s.faceDark & 0x00FFFFFFu) | 0x80000000u);
    for (int32_t i = 0; i < 6; ++i) {
        const double a = i * std::numbers::pi / 3.0;
        const auto dot = Outlines(Circle(c + 9.5 * std::cos(a), c + 9.5 * std::sin(a), 3.2));
        out.picture.Fill(dot, s.accent);
        out.picture.Stroke(dot, 1.0, s.edgeDark);
    }
    return out;
}

// The progress bar's sunken track and its lit bar, both stretched three-part.
PanePicture ProgressTrack(const PaneStyle& s) {
    constexpr int32_t kHeight = 16;
    constexpr int32_t kWidth = 24;
    PanePicture out{"progress-track.png", Picture(kWidth, kHeight)};
    const auto body = Outlines(RoundRectPath(0, 0, kWidth, kHeight, 5));
    out.picture.FillVertical(body, s.faceDark, s.field, 0, kHeight);
    out.picture.Stroke(Outlines(RoundRectPath(0.5, 0.5, kWidth - 0.5, kHeight - 0.5, 4.5)), s.edgeWidth, s.edge);
    return out;
}

PanePicture ProgressBar(const PaneStyle& s) {
    constexpr int32_t kHeight = 10;
    constexpr int32_t kWidth = 18;
    PanePicture out{"progress-bar.png", Picture(kWidth, kHeight)};
    const auto body = Outlines(RoundRectPath(0, 0, kWidth, kHeight, 3));
    out.picture.FillVertical(body, s.accentLight, s.accent, 0, kHeight);
    out.picture.Fill(Outlines(RoundRectPath(2, 1, kWidth - 2, 3.5, 1.2)), 0x66FFFFFF);
    return out;
}

// The about pane's emblem: a painter's palette with its thumb hole and six blobs of
// paint, over a soft shadow.
PanePicture AboutEmblem(const PaneStyle& s) {
    constexpr int32_t kSize = 240;
    PanePicture out{"about-emblem.png", Picture(kSize, kSize)};
    std::string palette;
    for (int32_t i = 0; i <= 64; ++i) {
        const double a = std::numbers::pi + i * 2 * std::numbers::pi / 64;
        // A kidney: a circle pressed in on its right side.
        const double r = 92 - 22 * std::pow(std::max(0.0, std::cos(a)), 6);
        char piece[64];
        std::snprintf(piece, sizeof piece, "%s %g %g ", i == 0 ? "M" : "L", 120 + r * std::cos(a),
                      120 + 0.82 * r * std::sin(a));
        palette += piece;
    }
    palette += Circle(150, 150, 13);
    const auto shape = Outlines(palette);
    out.picture.Shadow(shape, 0, 5, 6, 0x66000000);
    out.picture.FillVertical(shape, 0xFFE2B77A, 0xFFB07A3C, 40, 200);
    out.picture.Stroke(shape, 1.5, 0xFF6E4A22);
    static const struct {
        double x, y, r;
        uint32_t colour;
    } kBlobs[] = {{70, 110, 15, 0xFFD8322A}, {95, 75, 14, 0xFFF2C230}, {138, 62, 14, 0xFF3A9E48},
                  {178, 80, 13, 0xFF2D6FD0}, {78, 152, 13, 0xFF7A3FA8}, {110, 178, 12, 0xFFF4F1EA}};
    for (const auto& blob : kBlobs) {
        const auto paint = Outlines(Circle(blob.x, blob.y, blob.r));
        out.picture.Shadow(paint, 0, 1.5, 1.5, 0x55000000);
        out.picture.Fill(paint, blob.colour);
        out.picture.Fill(Outlines(Circle(blob.x - blob.r * 0.35, blob.y - blob.r * 0.35, blob.r * 0.3)), 0x70FFFFFF);
    }
    (void)s;
    return out;
}

// The two pictures that show one time in sixteen: a paint tube peeking over the first
// panel, and the drop it has let fall on the panel's corner.
PanePicture AboutTube(const PaneStyle& s) {
    PanePicture out{"about-tube.png", Picture(56, 72)};
    const auto body = Outlines("M 12 6 L 44 6 L 40 50 L 34 58 L 22 58 L 16 50");
    out.picture.Shadow(body, 0, 2, 2, 0x55000000);
    out.picture.FillVertical(body, 0xFFF0F0F0, 0xFFB8B8B8, 6, 58);
    out.picture.Stroke(body, 1.2, s.edgeDark);
    out.picture.Fill(Outlines("M 14 20 L 42 20 L 41 34 L 15 34"), 0xFFD8322A);
    const auto cap = Outlines(RoundRectPath(23, 58, 33, 70, 2));
    out.picture.Fill(cap, 0xFF404040);
    return out;
}

PanePicture AboutDrop(const PaneStyle& s) {
    PanePicture out{"about-drop.png", Picture(24, 30)};
    std::string drop = "M 12 2 ";
    for (int32_t i = 0; i <= 24; ++i) {
        const double a = -std::numbers::pi / 6 + i * (4 * std::numbers::pi / 3) / 24;
        char piece[64];
        std::snprintf(piece, sizeof piece, "L %g %g ", 12 + 9 * std::cos(a), 19 + 9 * std::sin(a));
        drop += piece;
    }
    const auto shape = Outlines(drop);
    out.picture.Fill(shape, 0xFFD8322A);
    out.picture.Stroke(shape, 1.0, s.edgeDark);
    out.picture.Fill(Outlines(Circle(9, 18, 2.5)), 0x80FFFFFF);
    return out;
}

}  // namespace

std::vector<PanePicture> DrawNoticePictures(const PaneStyle& style) {
    std::vector<PanePicture> pictures;
    pictures.push_back(BusyRing(style));
    pictures.push_back(ProgressTrack(style));
    pictures.push_back(ProgressBar(style));
    pictures.push_back(AboutEmblem(style));
    pictures.push_back(AboutTube(style));
    pictures.push_back(AboutDrop(style));
    return pictures;
}

}  // namespace skin
