#pragma once
// Watches the busy ring of one door for a test. As the ring starts: whether its pane is
// shown, whether every pixel of the window has reached the window's surface since the
// watch began (so that nothing a closed dialog left on the screen stays beside the ring),
// and whether the door's picture has been read yet; as the ring ends, whether it has.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/core/backdrop/CBackdropPane.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/app/zCProgress.h"
#include "framework/host/fake/FakeSurface.h"

class BusyRingWatch : public zCCmdTarget {
public:
    // `width` x `height`: the window's size; `read`: whether the door's picture is read
    // (none: not asked).
    BusyRingWatch(CBackdropPane& ring, host::FakeSurface& surface, int32_t width, int32_t height,
                  std::function<bool()> read = {})
        : ring_(ring), surface_(surface), width_(width), height_(height), read_(std::move(read)),
          from_(surface.drawn.size()) {}

    int32_t OnCommand(uint32_t id, intptr_t p1, intptr_t) override {
        const auto* work = reinterpret_cast<const zCProgress*>(p1);
        if (!work || work->style != 1) return 0;
        if (id == kProgressStart) {
            ++starts;
            shownAtStart = ring_.IsShown() != 0;
            windowDrawnAtStart = WindowDrawn();
            readAtStart = read_ && read_();
        } else if (id == kProgressEnd) {
            readAtEnd = read_ && read_();
        }
        return 0;
    }

    int32_t starts = 0;
    bool shownAtStart = false;
    bool windowDrawnAtStart = false;
    bool readAtStart = false;
    bool readAtEnd = false;

private:
    // Every pixel of the window lies in a rectangle drawn since the watch began.
    bool WindowDrawn() const {
        std::vector<bool> covered(static_cast<size_t>(width_) * static_cast<size_t>(height_), false);
        for (size_t i = from_; i < surface_.drawn.size(); ++i) {
            const host::FakeSurface::Drawn& d = surface_.drawn[i];
            for (int32_t y = std::max(d.y, 0); y < std::min(d.y + d.height, height_); ++y)
                for (int32_t x = std::max(d.x, 0); x < std::min(d.x + d.width, width_); ++x)
                    covered[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = true;
        }
        for (bool pixel : covered)
            if (!pixel) return false;
        return true;
    }

    CBackdropPane& ring_;
    host::FakeSurface& surface_;
    int32_t width_;
    int32_t height_;
    std::function<bool()> read_;
    size_t from_;
};
