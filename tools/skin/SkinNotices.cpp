// The pictures of the notice panes: the busy pane's ring, the progress bar's track and
// bar, the about pane's pictures (the emblem beside its column and the two that show
// only now and then), the floating colour's five colour fields and the custom colour
// frame.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "tools/skin/SkinPanes.h"

namespace skin {

namespace {

std::vector<Outline> Outlines(const std::string& path) { return PathOutlines(path); }
std::string Circle(double cx, double cy, double r) { return CirclePath(cx, cy, r); }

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

// A channel of 0..1 as a byte.
uint32_t Byte(double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

uint32_t Rgb(double r, double g, double b) { return 0xFF000000u | Byte(r) << 16 | Byte(g) << 8 | Byte(b); }

// Hue (0..1 around), saturation and lightness to an opaque colour.
uint32_t Hsl(double h, double s, double l) {
    const auto channel = [&](double t) {
        t -= std::floor(t);
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        if (t < 1.0 / 6) return p + (q - p) * 6 * t;
        if (t < 0.5) return q;
        if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    return Rgb(channel(h + 1.0 / 3), channel(h), channel(h - 1.0 / 3));
}

// The floating colour's fields: every hue from light to dark, the greys, earths and
// skins, soft pastels, and deep glazes. Each is 48 pixels square.
PanePicture ColourField(int32_t index) {
    constexpr int32_t kSide = 48;
    char file[32];
    std::snprintf(file, sizeof file, "floating-field-%d.png", index + 1);
    PanePicture out{file, Picture(kSide, kSide)};
    for (int32_t y = 0; y < kSide; ++y) {
        const double fy = y / double(kSide - 1);
        for (int32_t x = 0; x < kSide; ++x) {
            const double fx = x / double(kSide - 1);
            uint32_t colour = 0;
            switch (index) {
                case 0: colour = Hsl(fx, 1.0, 0.85 - 0.7 * fy); break;
                case 1: colour = Hsl(0.6, 0.08 * fx, 1.0 - fy); break;
                case 2: colour = Hsl(0.02 + 0.1 * fx, 0.35 + 0.3 * fy, 0.8 - 0.55 * fy); break;
                case 3: colour = Hsl(fx, 0.6, 0.8 + 0.12 * fy); break;
                default: colour = Hsl(0.5 + 0.5 * fx, 0.7, 0.35 - 0.25 * fy); break;
            }
            out.picture.Set(x, y, colour);
        }
    }
    return out;
}

// The custom colour frame: a 240 x 180 window framed 5 pixels left and top, 9 right (a
// shadow's room) and 34 at the bottom, where the handle and the buttons sit.
PanePicture CustomFrame(const PaneStyle& s) {
    constexpr int32_t kWidth = 240 + 5 + 9;
    constexpr int32_t kHeight = 180 + 5 + 34;
    PanePicture out{"custom-frame.png", Picture(kWidth, kHeight)};
    std::string ring = RoundRectPath(1, 1, kWidth - 5, kHeight - 4, s.radius);
    ring += ' ';
    ring += RoundRectPath(5, 5, kWidth - 9, kHeight - 34, 1);
    const auto shape = Outlines(ring);
    out.picture.Shadow(shape, 2, 2, 2, s.shadowColour);
    out.picture.FillVertical(shape, s.faceLight, s.face, 0, kHeight);
    out.picture.Stroke(shape, s.edgeWidth, s.edge);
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
    for (int32_t i = 0; i < 5; ++i) pictures.push_back(ColourField(i));
    pictures.push_back(CustomFrame(style));
    return pictures;
}

}  // namespace skin
