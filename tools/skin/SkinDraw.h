#pragma once
// The drawing of the skin generator: shapes given as short path texts, filled and
// outlined with anti-aliased edges on a transparent picture of straight-alpha ARGB
// words (0xAARRGGBB, as the resource images hold them).
//
// A path is a run of commands with numbers, separated by spaces:
//   M x y         starts a new closed outline at (x, y)
//   L x y         a straight edge to (x, y)
//   A cx cy r a b an arc around (cx, cy) of radius r from angle a to angle b (degrees,
//                 0 to the right, 90 down; either direction)
//   O cx cy r     a whole circle as an outline of its own
//   P cx cy r a   a straight edge to the point at radius r and angle a around (cx, cy)
// Every outline closes by itself. Filling uses the even-odd rule, so a circle inside a
// circle leaves a hole. Coordinates are pixels with (0, 0) the top-left corner of the
// top-left pixel.

#include <cstdint>
#include <string>
#include <vector>

namespace skin {

struct Point {
    double x = 0;
    double y = 0;
};
using Outline = std::vector<Point>;

// The outlines of a path text; an error names the first word it cannot read.
bool ParsePath(const std::string& text, std::vector<Outline>* outlines, std::string* error);
// The outlines of a path text the generator writes itself (a path it cannot read gives
// none), and a whole circle as a path text.
std::vector<Outline> PathOutlines(const std::string& text);
std::string CirclePath(double cx, double cy, double r);

class Picture {
public:
    Picture(int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // Replaces the pixel.
    void Set(int32_t x, int32_t y, uint32_t colour) { pixels_[static_cast<size_t>(y) * width_ + x] = colour; }
    // Lays `colour` over the picture where the shape covers it, by coverage.
    void Fill(const std::vector<Outline>& shape, uint32_t colour);
    // The same with a colour that runs from `top` at row y0 to `bottom` at row y1.
    void FillVertical(const std::vector<Outline>& shape, uint32_t top, uint32_t bottom, double y0, double y1);
    // Lays `colour` over the band of the given width centred on the shape's edges.
    void Stroke(const std::vector<Outline>& shape, double width, uint32_t colour);
    // Lays `colour` over the shape moved by (dx, dy) and softened by `blur` pixels.
    void Shadow(const std::vector<Outline>& shape, double dx, double dy, double blur, uint32_t colour);

private:
    // Lays colour over pixel (x, y) by the coverage 0..1 times the colour's alpha.
    void Blend(int32_t x, int32_t y, double coverage, uint32_t colour);

    int32_t width_;
    int32_t height_;
    std::vector<uint32_t> pixels_;
};

}  // namespace skin
