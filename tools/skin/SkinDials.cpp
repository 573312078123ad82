// The radial selector's option icons: the glitter gun's flake shapes and the palette
// knife's modes, each a small dark figure centred in the dial's value area.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "tools/skin/SkinPanes.h"

namespace skin {

namespace {

std::vector<Outline> Figure(const std::string& path) {
    std::vector<Outline> outlines;
    std::string error;
    ParsePath(path, &outlines, &error);
    return outlines;
}

// Two points' coordinates into a path piece.
std::string Format(const char* pattern, double a, double b, double c = 0, double d = 0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

// A closed outline through the points of an ellipse turned by `turn` degrees.
std::string Ellipse(double cx, double cy, double rx, double ry, double turn) {
    std::string path;
    const double t = turn * std::numbers::pi / 180;
    for (int32_t i = 0; i < 48; ++i) {
        const double a = i * 2 * std::numbers::pi / 48;
        const double x = rx * std::cos(a);
        const double y = ry * std::sin(a);
        path += Format(i == 0 ? "M %g %g " : "L %g %g ", cx + x * std::cos(t) - y * std::sin(t),
                       cy + x * std::sin(t) + y * std::cos(t));
    }
    return path;
}

// A half disc standing on its base; with `ragged` its rim is notched.
std::string Dome(double cx, double base, double r, bool ragged) {
    std::string path = Format("M %g %g ", cx - r, base);
    const int32_t steps = 24;
    for (int32_t i = 0; i <= steps; ++i) {
        const double a = std::numbers::pi + i * std::numbers::pi / steps;
        const double reach = ragged && (i % 2 == 1) ? r * 0.78 : r;
        path += Format("L %g %g ", cx + reach * std::cos(a), base + reach * std::sin(a));
    }
    return path;
}

}  // namespace

std::vector<PanePicture> DrawDialIcons(const PaneStyle& s) {
    const int32_t w = s.dialAreaWidth;
    const int32_t h = s.dialAreaHeight;
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // The figures fit a square of the area's height, less a margin.
    const double r = h / 2.0 - 3;
    const uint32_t ink = s.edgeDark;
    std::vector<PanePicture> icons;
    const auto add = [&](const char* file, const std::string& path) {
        PanePicture icon{file, Picture(w, h)};
        icon.picture.Fill(Figure(path), ink);
        icons.push_back(std::move(icon));
    };
    // Glitter flakes: square, tilted disc, dome, ragged dome, random.
    add("dial-flake-square.png", RoundRectPath(cx - r, cy - r, cx + r, cy + r, 0));
    add("dial-flake-tilted-disc.png", Ellipse(cx, cy, r + 1, r * 0.45, -30));
    add("dial-flake-dome.png", Dome(cx, cy + r * 0.55, r + 1, false));
    add("dial-flake-ragged-dome.png", Dome(cx, cy + r * 0.55, r + 1, true));
    add("dial-flake-random.png", RoundRectPath(cx - r - 4, cy - r, cx - r + 1, cy - r + 5, 0) + " " +
                                     Ellipse(cx + 2, cy + 1, 3, 2, 40) + " " +
                                     Dome(cx + r + 1, cy + r * 0.7, 3.5, true));
    // Palette knife: a blade ground on both sides, on one side, and a smudge.
    add("dial-knife-symmetric.png", Format("M %g %g L %g %g ", cx - 2 * r, cy, cx, cy - r * 0.6) +
                                        Format("L %g %g L %g %g", cx + 2 * r, cy, cx, cy + r * 0.6));
    add("dial-knife-one-sided.png", Format("M %g %g L %g %g ", cx - 2 * r, cy + r * 0.6, cx + 2 * r, cy - r * 0.6) +
                                        Format("L %g %g", cx + 2 * r, cy + r * 0.6));
    PanePicture smudge{"dial-knife-smudge.png", Picture(w, h)};
    smudge.picture.Shadow(Figure(Ellipse(cx, cy, 1.6 * r, r * 0.55, -8)), 0, 0, 2.5, ink);
    icons.push_back(std::move(smudge));
    return icons;
}

}  // namespace skin
