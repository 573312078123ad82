#pragma once
// What the skin generator draws: the tables of pictures and the look they share. Each
// table row is one picture; the resource scripts name the picture by its file.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skin/SkinDraw.h"

namespace skin {

// A cursor: its picture file, the side of its square picture and its shape as a path
// (SkinDraw.h). The hot spot is the cursor widget's position in its record.
struct CursorPicture {
    const char* file;
    int32_t size;
    const char* path;
};

// The look every cursor shares: a white body with a dark edge over a soft shadow.
struct CursorStyle {
    uint32_t body = 0xFFFFFFFF;
    uint32_t edge = 0xFF1A1A1A;
    double edgeWidth = 1.25;
    uint32_t shadow = 0x55000000;
    double shadowX = 1.0;
    double shadowY = 1.5;
    double shadowBlur = 1.0;
};

const std::vector<CursorPicture>& Cursors();

// Draws the cursor in the style; false (with the reason) when its path cannot be read.
bool DrawCursor(const CursorPicture& cursor, const CursorStyle& style, Picture* picture, std::string* error);

// A picture drawn from shapes alone: its file, size, and the shapes in drawing order,
// each a path with its fill (0: none) and its edge (width 0: none).
struct ShapeLayer {
    const char* path;
    uint32_t fill;
    double edgeWidth;
    uint32_t edge;
};
struct ShapePicture {
    const char* file;
    int32_t width;
    int32_t height;
    uint32_t background;  // 0: transparent
    std::vector<ShapeLayer> layers;
};

// The walking sprite (resource 54301): a small beetle seen from above, head up. Only its
// alpha counts; the backdrop paints it in the colour under it.
const ShapePicture& SpritePicture();
// The tracing images shipped in the application's "Tracing Images" folder.
const std::vector<ShapePicture>& TracingPictures();
// The default stencil collection's images, shipped in its folder: white shapes on black
// (white covers).
const std::vector<ShapePicture>& StencilPictures();
// Draws the picture; false (with the reason) when one of its paths cannot be read.
bool DrawShapes(const ShapePicture& shapes, Picture* picture, std::string* error);

// The five colour fields the walking sprite takes its colour from (resources 54302 to
// 54306): each blends four corner colours smoothly across the picture.
constexpr int32_t kSpriteColourCount = 5;
constexpr int32_t kSpriteColourWidth = 64;
constexpr int32_t kSpriteColourHeight = 48;
// The file of field `index` (0..4).
std::string SpriteColourFile(int32_t index);
void DrawSpriteColours(int32_t index, Picture* picture);
// A stencil mark (the pivot marker, the ruler's end mark): its picture file, its size,
// its shape as a path, and its body and edge colours.
struct MarkPicture {
    const char* file;
    int32_t width;
    int32_t height;
    const char* path;
    uint32_t body;
    uint32_t edge;
};

const std::vector<MarkPicture>& Marks();

// Draws the mark with a soft shadow; false (with the reason) when its path cannot be read.
bool DrawMark(const MarkPicture& mark, Picture* picture, std::string* error);

}  // namespace skin
