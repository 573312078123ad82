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
