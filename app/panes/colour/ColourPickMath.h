#pragma once
// The arithmetic of the colour picker: the six picker modes (which channel the wheel's
// angle, the wheel's radius and the strip show), the quarter-disc wheel around its
// bottom-right pixel, and the pixel loops that fill the wheel and the strip. Kept free
// of widgets so that the pane, its tests and its benchmark share one definition.
//
// Channel values are fractions 0..1: hue, lightness and saturation as HSL holds them,
// red, green and blue as byte / 255. A fraction goes back to a byte as round(v x 255),
// halves away from zero.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "framework/imaging/pixel/CPixel.h"

class CImNav;

// The picker modes, as their menu items are numbered.
constexpr int32_t kPickerModeCount = 6;
// The 24 pixels nearest the wheel's corner are never used.
constexpr int32_t kWheelInnerRadius = 24;

// A colour with the HSL values kept beside it (they survive greys, where the colour's
// bytes lose hue and saturation).
struct CPickedColour {
    CPixel colour = 0xFF80A0FFu;
    float hue = 0.0f;
    float lightness = 0.0f;
    float saturation = 0.0f;
    // The HSL values from the colour.
    void FromColour(CPixel value);
    // The colour from the HSL values (alpha 255).
    void FromHSL();
};

// round(v x 255), halves away from zero, v clamped to 0..1.
uint8_t FractionToByte(float v);

// The (angle, radius, strip) fractions of the colour in the mode.
void ModeValues(int32_t mode, const CPickedColour& colour, float* angle, float* radius, float* strip);
// The wheel point (wheel coordinates) of angle a and radius r on a wheel of width w:
// distance 24 + (w - 25) x r from (w - 1, w - 1), angle a x pi / 2 from pointing left
// to pointing up.
void WheelPoint(int32_t w, float a, float r, double* x, double* y);
// A wheel press at (x, y) on a wheel of the size: the angle 2 atan2(dy, dx) / pi and
// the radius (dist - 24) / (width - 25) clamped to 0..1, applied to the colour by mode.
void ApplyWheelPoint(int32_t mode, int32_t width, int32_t height, int32_t x, int32_t y, CPickedColour* colour);
// A strip press at row y of a strip of height h, applied to the colour by mode.
void ApplyStripRow(int32_t mode, int32_t y, int32_t h, CPickedColour* colour);

// Fills the wheel: every pixel within W of the bottom-right pixel takes the mode's
// colour and the template's alpha; pixels farther out keep their value. Both navigators
// are of the same size.
void FillWheelPixels(const CImNav& wheel, const CImNav& shape, int32_t mode, float hue);
// Fills the strip: every row takes the mode's colour at 1 - y / height, each pixel
// keeping its alpha.
void FillStripPixels(const CImNav& strip, int32_t mode, const CPickedColour& colour);
