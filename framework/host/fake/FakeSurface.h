#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/host/surface.h"

namespace host {

// Records what is drawn instead of showing it. `canDraw` false refuses every pass.
class FakeSurface final : public Surface {
public:
    struct Drawn {
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
        std::vector<uint32_t> pixels;  // width x height, packed
        int step = 0;                  // the order among draws and copies
    };
    struct Copied {
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
        int32_t dx;
        int32_t dy;
        int step = 0;
    };

    bool BeginDrawing() override {
        ++passesAsked;
        if (!canDraw) return false;
        ++openPasses;
        return true;
    }
    void DrawPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                    ptrdiff_t rowWords) override {
        Drawn d{x, y, width, height, {}, steps++};
        // One allocation for the whole rectangle: a whole-window pass grown row by row
        // reallocated and copied itself about twenty times.
        if (keepPixels && width > 0 && height > 0)
            d.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t row = 0; keepPixels && row < height; ++row) {
            const uint32_t* p = pixels + row * rowWords;
            d.pixels.insert(d.pixels.end(), p, p + width);
        }
        drawnOutsidePass += openPasses == 0;
        drawn.push_back(std::move(d));
    }
    void CopyPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy) override {
        drawnOutsidePass += openPasses == 0;
        copied.push_back(Copied{x, y, width, height, dx, dy, steps++});
    }
    void EndDrawing() override { --openPasses; }

    bool canDraw = true;
    // False records where and in what order rectangles were drawn, not their pixels
    // (a long session of whole-window passes would otherwise keep every frame).
    bool keepPixels = true;
    int passesAsked = 0;
    int openPasses = 0;
    int drawnOutsidePass = 0;
    std::vector<Drawn> drawn;
    std::vector<Copied> copied;
    int steps = 0;
};

}  // namespace host
