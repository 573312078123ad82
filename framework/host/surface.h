#pragma once
// A place that images are drawn to for display: a window's drawing area, or an
// off-screen stand-in. Coordinates are pixels with the origin at the top-left and y
// growing downward.
//
// Unlike the other units there is no one surface in use to choose or replace: there is
// one per window, and the window backend hands them out; callers pass the one they draw
// to. Tests draw to fake/FakeSurface.

#include <cstddef>
#include <cstdint>

namespace host {

class Surface {
public:
    virtual ~Surface() = default;
    // Opens a drawing pass. False when nothing can be drawn now (no visible area); the
    // caller then draws nothing and does not call EndDrawing.
    virtual bool BeginDrawing() = 0;
    // Composites width x height pixels source-over with their top-left at (x, y); what
    // falls outside the surface is dropped. The pixels are 0xAARRGGBB host-order words
    // with straight alpha (colour not multiplied by alpha), rows rowWords words apart;
    // the backend converts them to its own format. Only inside a pass; the pixels are
    // read before the call returns.
    virtual void DrawPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                            const uint32_t* pixels, ptrdiff_t rowWords) = 0;
    // Moves the pixels already shown in the width x height rectangle at (x, y) by (dx,
    // dy), as a plain copy that is right also when source and destination overlap;
    // what would come from or go outside the surface is dropped. Only inside a pass.
    virtual void CopyPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy) = 0;
    // Closes the pass opened by BeginDrawing.
    virtual void EndDrawing() = 0;
};

}  // namespace host
