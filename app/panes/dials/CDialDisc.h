#pragma once
// CDialDisc: the picture both dials draw, an anti-aliased disc in the widget's own
// image whose colour depends on the angle. Any change marks it dirty and the next Draw
// renders it again.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/panes/dials/DialGeometry.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CImWidget.h"

class CDialDisc : public CImWidget {
public:
    CDialDisc() = default;

    // Renders the picture first when a change left it dirty.
    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override {
        if (dirty && image) {
            if (const zResult result = RenderContent(); result != kSuccess) return result;
        }
        return CImWidget::Draw(area, target, opacity);
    }

    int32_t dirty = 1;

protected:
    zResult MarkChanged(int32_t redraw) {
        dirty = 1;
        return InvalidateBounds(redraw);
    }

    // Paints every pixel of the own image: `colourAt` (turn fraction, edge half-width,
    // x, y, radius) gives the colour inside the disc, whose alpha the rim coverage
    // scales (by coverage + `coverageBias`, of 256); outside it is clear. 0 without an
    // image, 5 when its pixels cannot be reached. Clears the dirty mark.
    template <class ColourAt>
    zResult PaintDisc(int32_t coverageBias, ColourAt colourAt) {
        if (!image) return kSuccess;
        if (image->IsCompressed() && image->Decompress() != kSuccess) return kOutOfMemory;
        CImNav nav(image, nullptr);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        const float r = dial::DiscRadius(nav.width, nav.height);
        for (int32_t y = 0; y < nav.height; ++y) {
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < nav.width; ++x) {
                const float dy = static_cast<float>(nav.height) * 0.5f - static_cast<float>(y);
                const float dx = static_cast<float>(nav.width) * 0.5f - static_cast<float>(x);
                const float d2 = dx * dx + dy * dy;
                const int32_t coverage = dial::RimCoverage(d2, r);
                if (coverage == 0) {
                    row[x] = 0;
                    continue;
                }
                const CPixel c = colourAt(dial::TurnFraction(dx, -dy), dial::EdgeHalfWidth(std::sqrt(d2), r), x, y, r);
                const auto scale = static_cast<uint32_t>(std::min(coverage + coverageBias, 256));
                row[x] = (c & 0x00FFFFFFu) | ((((c >> 24) * scale) >> 8) << 24);
            }
        }
        dirty = 0;
        return kSuccess;
    }
};
