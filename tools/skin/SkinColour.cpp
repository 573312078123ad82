// The colour picker's pictures: the wheel's shape (a quarter disc with a soft rim, the
// alpha that cuts the wheel), its markers and menu button, and the custom picker
// picture the application ships.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/skin/SkinPanes.h"

namespace skin {

namespace {

// The wheel's side; the resource script's wheel widget has the same size.
constexpr int32_t kWheelSide = 128;
// The rim fades over this many pixels inside radius W.
constexpr double kRimSoftness = 1.5;

// Packs fractions of 0 to 1 into 0xAARRGGBB. The clamp keeps a value that rounding pushed just
// past 1 from spilling into the next channel; 0.5 becomes lround(127.5) = 128.
uint32_t Argb(double a, double r, double g, double b) {
    const auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// The disc's centre is the bottom right pixel, where dx and dy are both 0, so the picture holds
// the upper left quarter. Colour stays white throughout and only alpha carries the shape.
PanePicture WheelShape() {
    Picture picture(kWheelSide, kWheelSide);
    const int32_t w = kWheelSide;
    for (int32_t y = 0; y < w; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const double dx = w - x - 1;
            const double dy = w - y - 1;
            const double d = std::sqrt(dx * dx + dy * dy);
            // At d = 127 alpha is 1 / 1.5 = 0.667, byte 170; from 126.5 inwards it is opaque, from
            // 128 outwards clear.
            const double a = std::clamp((w - d) / kRimSoftness, 0.0, 1.0);
            picture.Set(x, y, Argb(a, 1.0, 1.0, 1.0));
        }
    }
    return {"colour-wheel-shape.png", std::move(picture)};
}

PanePicture WheelMarker(const PaneStyle& style) {
    Picture picture(11, 11);
    std::vector<Outline> ring;
    std::string error;
    // Two circles in one path: the even-odd fill leaves the inner one open, a white ring from
    // radius 2.5 to 4.5. The dark line needs its own path, or the stroke would follow the inner
    // circle too.
    ParsePath("O 5.5 5.5 4.5 O 5.5 5.5 2.5", &ring, &error);
    picture.Fill(ring, 0xFFFFFFFFu);
    std::vector<Outline> edge;
    ParsePath("O 5.5 5.5 4.5", &edge, &error);
    picture.Stroke(edge, 1.0, style.edgeDark);
    return {"colour-marker.png", std::move(picture)};
}

PanePicture StripMarker(const PaneStyle& style) {
    Picture picture(14, 6);
    std::vector<Outline> bar;
    std::string error;
    // Half-pixel coordinates let a stroke of width 1 cover whole pixels: around 0.5 it spans 0 to
    // 1. The inner outline lies one pixel further in, so the white line touches the dark one
    // without overlapping its straight sides.
    ParsePath(RoundRectPath(0.5, 0.5, 13.5, 5.5, 2.0), &bar, &error);
    picture.Stroke(bar, 1.0, style.edgeDark);
    std::vector<Outline> inner;
    ParsePath(RoundRectPath(1.5, 1.5, 12.5, 4.5, 1.0), &inner, &error);
    picture.Stroke(inner, 1.0, 0xFFFFFFFFu);
    return {"colour-strip-marker.png", std::move(picture)};
}

PanePicture MenuButton(const PaneStyle& style) {
    Picture picture(22, 22);
    std::vector<Outline> disc;
    std::string error;
    ParsePath("O 11 11 10", &disc, &error);
    // The disc reaches from y = 1 to y = 21, so the gradient runs over exactly that height.
    picture.FillVertical(disc, style.faceLight, style.faceDark, 1, 21);
    picture.Stroke(disc, 1.0, style.edge);
    std::vector<Outline> arrow;
    ParsePath("M 6 9 L 16 9 L 11 15", &arrow, &error);
    picture.Fill(arrow, style.edgeDark);
    return {"colour-menu-button.png", std::move(picture)};
}

}  // namespace

std::vector<PanePicture> DrawColourPictures(const PaneStyle& style) {
    std::vector<PanePicture> pictures;
    pictures.push_back(WheelShape());
    pictures.push_back(WheelMarker(style));
    pictures.push_back(StripMarker(style));
    pictures.push_back(MenuButton(style));
    return pictures;
}

std::vector<PanePicture> DrawCustomPickers() {
    // A spectrum: hue across, from white at the top through the full colour to black.
    constexpr int32_t kSide = 256;
    Picture picture(kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        // Dividing by kSide - 1 makes the top row exactly 1 and the bottom row exactly 0.
        const double l = 1.0 - static_cast<double>(y) / (kSide - 1);
        for (int32_t x = 0; x < kSide; ++x) {
            // Dividing by kSide keeps h below 6 (x = 255 gives 5.98), so the right edge stops
            // short of repeating the red of the left.
            const double h = static_cast<double>(x) / kSide * 6.0;
            const double c = (1.0 - std::fabs(2.0 * l - 1.0));
            const double xx = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
            double r = 0;
            double g = 0;
            double b = 0;
            // Each sixth of the hue circle has one full, one partial and one empty channel. At x =
            // 64, h is 1.5 and xx is c / 2, so case 1 gives green c and red half of it.
            switch (static_cast<int32_t>(h)) {
                case 0: r = c; g = xx; break;
                case 1: r = xx; g = c; break;
                case 2: g = c; b = xx; break;
                case 3: g = xx; b = c; break;
                case 4: r = xx; b = c; break;
                default: r = c; b = xx; break;
            }
            // Adding m centres the channels on lightness l. At l = 1, c is 0 and m is 1, which is
            // white.
            const double m = l - c / 2.0;
            picture.Set(x, y, Argb(1.0, r + m, g + m, b + m));
        }
    }
    std::vector<PanePicture> pictures;
    pictures.push_back({"Spectrum/Spectrum.png", std::move(picture)});
    return pictures;
}

}  // namespace skin
