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
    };

    bool BeginDrawing() override {
        ++passesAsked;
        if (!canDraw) return false;
        ++openPasses;
        return true;
    }
    void DrawPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                    ptrdiff_t rowWords) override {
        Drawn d{x, y, width, height, {}};
        for (int32_t row = 0; row < height; ++row) {
            const uint32_t* p = pixels + row * rowWords;
            d.pixels.insert(d.pixels.end(), p, p + width);
        }
        drawnOutsidePass += openPasses == 0;
        drawn.push_back(std::move(d));
    }
    void EndDrawing() override { --openPasses; }

    bool canDraw = true;
    int passesAsked = 0;
    int openPasses = 0;
    int drawnOutsidePass = 0;
    std::vector<Drawn> drawn;
};

}  // namespace host
