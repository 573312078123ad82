// The brush loads of CToolBase: pick-up from the canvas, smoothing across the width
// and the mix of the previous and current loads at a point of the dab.

#include <cmath>

#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/base/CToolBase.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

bool SameCell(const CPaintCell& a, const CPaintCell& b) {
    return a.colour == b.colour && a.amount == b.amount && a.wetness == b.wetness && a.gloss == b.gloss &&
           a.sheen == b.sheen;
}

CPixel NarrowPixel(const CPixel64& p) {
    return (static_cast<uint32_t>(p.alpha >> 8) << 24) | (static_cast<uint32_t>(p.red >> 8) << 16) |
           (static_cast<uint32_t>(p.green >> 8) << 8) | static_cast<uint32_t>(p.blue >> 8);
}

// a / b for a below 2^34 and b below 2^18 with a quotient below 2^16: the double
// division is exact to well within the gap to the next integer, and several of them
// pipeline where 64-bit integer divisions queue.
uint16_t Quotient(uint64_t a, uint64_t b) {
    return static_cast<uint16_t>(static_cast<double>(a) / static_cast<double>(b));
}

// AveragePixel64 with its divisions done as Quotient: the same results.
CPixel64 Average(const CPixel64& a, const CPixel64& b) {
    const uint64_t wa = a.alpha;
    const uint64_t wb = b.alpha;
    if (wa > 0 && wb > 0) {
        const uint64_t sum = wa + wb;
        return CPixel64(static_cast<uint16_t>(sum / 2), Quotient(wa * a.red + wb * b.red, sum),
                        Quotient(wa * a.green + wb * b.green, sum), Quotient(wa * a.blue + wb * b.blue, sum));
    }
    if (wa > 0) return CPixel64(static_cast<uint16_t>(wa / 2), a.red, a.green, a.blue);
    if (wb > 0) return CPixel64(static_cast<uint16_t>(wb / 2), b.red, b.green, b.blue);
    return CPixel64();
}

// The alpha-weighted mean of a cell and the mean of its neighbours, in 16 bits a
// channel, narrowed back. Three equal colours come out as they went in (a transparent
// one as 0).
CPixel SmoothColour(CPixel prev, CPixel cur, CPixel next) {
    if (prev == cur && cur == next) return (cur >> 24) != 0 ? cur : 0;
    return NarrowPixel(Average(CPixel64(cur), Average(CPixel64(next), CPixel64(prev))));
}

}  // namespace

int32_t CToolBase::PicksUpPaint() { return 0; }

void CToolBase::OnPickUpCell(const CPaintCell*, CWidePaintCell&, int32_t) {}

void CToolBase::OnLoadBrush() {}

void CToolBase::LoadBrush(CStrokeCanvas* canvas, CPaintTarget* target) {
    OnLoadBrush();
    if (PicksUpPaint() == 1) {
        PickUpFromCanvas(canvas, target);
        SmoothBrushLoad();
    }
}

void CToolBase::PickUpFromCanvas(CStrokeCanvas* canvas, CPaintTarget* target) {
    for (int32_t k = 0; k < kBrushLoadCells; ++k) previousTrack.load[k] = currentTrack.load[k];
    const zCFPoint e = currentTrack.edge1 - currentTrack.edge0;
    // A dab about one cell wide has nothing across it to pick up.
    if (std::sqrt(e.x * e.x + e.y * e.y) - 1 < 0.001f) return;
    const int32_t width = canvas->GetWidth();
    const int32_t height = canvas->GetHeight();
    CPaintCellNav* nav = target ? target->cells : nullptr;
    // Neighbouring load cells often fall on the same four canvas cells (always on a
    // narrow brush); the canvas does not change during the pick-up, so they are read once.
    CPaintCell corner[4] = {};
    CPaintCell uniformCell{};
    bool uniform = false;
    int32_t cornerX = -1, cornerY = -1;
    for (int32_t k = 0; k < kBrushLoadCells; ++k) {
        const int32_t j = flip != 0 ? kBrushLoadCells - 1 - k : k;
        const float t = static_cast<float>(k) / kBrushLoadCells;
        const zCFPoint p(currentTrack.edge0.x + e.x * t, currentTrack.edge0.y + e.y * t);
        const int32_t ix = TruncToInt32(p.x);
        const int32_t iy = TruncToInt32(p.y);
        if (!nav || ix < 0 || iy < 0 || ix >= width - 1 || iy >= height - 1) {
            OnPickUpCell(nullptr, currentTrack.load[j], j);
            continue;
        }
        if (ix != cornerX || iy != cornerY) {
            for (int32_t row = 0; row < 2; ++row) {
                nav->MoveTo(ix, iy + row);
                for (int32_t col = 0; col < 2; ++col) {
                    const CPaintCell* c = nav->Next(1);
                    corner[row * 2 + col] = c ? *c : CPaintCell{};
                }
            }
            cornerX = ix;
            cornerY = iy;
            // Four equal corners (empty canvas, an even wash) blend to themselves at any
            // fraction, a transparent colour to 0.
            uniform = SameCell(corner[0], corner[1]) && SameCell(corner[0], corner[2]) && SameCell(corner[0], corner[3]);
            if (uniform) {
                uniformCell = corner[0];
                if ((uniformCell.colour >> 24) == 0) uniformCell.colour = 0;
            }
        }
        if (uniform) {
            OnPickUpCell(&uniformCell, currentTrack.load[j], j);
            continue;
        }
        CPaintCell mixed;
        const auto fx = static_cast<uint32_t>(TruncToInt32(p.x * 256) & 255);
        const auto fy = static_cast<uint32_t>(TruncToInt32(p.y * 256) & 255);
        BilinearBlendPaintCells(mixed, corner[0], corner[1], corner[2], corner[3], fx, fy);
        OnPickUpCell(&mixed, currentTrack.load[j], j);
    }
}


void CToolBase::SmoothBrushLoad() {
    // Each cell reads its neighbours as they were before smoothing: the two cells it
    // needs are carried along instead of copying the whole load.
    CWidePaintCell prev = currentTrack.load[0];
    CWidePaintCell cur = currentTrack.load[0];
    for (int32_t k = 0; k < kBrushLoadCells; ++k) {
        const CWidePaintCell next = currentTrack.load[k < kBrushLoadCells - 1 ? k + 1 : k];
        CWidePaintCell& out = currentTrack.load[k];
        out.colour = SmoothColour(prev.colour, cur.colour, next.colour);

        // The first cell and its left neighbour count as transparent, as does the left
        // neighbour of the second cell.
        const bool c = k > 0 && (cur.colour >> 24) != 0;
        const bool p = k > 1 && (prev.colour >> 24) != 0;
        const bool n = (next.colour >> 24) != 0;
        const uint32_t rp = prev.amount >> 16;
        const uint32_t rc = cur.amount >> 16;
        const uint32_t rn = next.amount >> 16;
        uint32_t reserve = 0, gloss = 0, sheen = 0;
        bool mixed = true;
        if (!c && !p && n) {
            reserve = rn / 2;
            gloss = next.gloss;
            sheen = next.sheen;
        } else if (!c && p && !n) {
            reserve = rp / 2;
            gloss = prev.gloss;
            sheen = prev.sheen;
        } else if (!c && p && n) {
            reserve = (rp + rn) / 2;
            gloss = (prev.gloss + next.gloss) / 2;
            sheen = (prev.sheen + next.sheen) / 2;
        } else if (c && !p && n) {
            reserve = (rn + 2 * rc) / 3;
            gloss = (next.gloss + 2 * cur.gloss) / 3;
            sheen = (next.sheen + 2 * cur.sheen) / 3;
        } else if (c && p && !n) {
            reserve = (rp + 2 * rc) / 3;
            gloss = (prev.gloss + 2 * cur.gloss) / 3;
            sheen = (prev.sheen + 2 * cur.sheen) / 3;
        } else if (c && p && n) {
            reserve = (rp + 2 * rc + rn) / 4;
            gloss = (prev.gloss + 2 * cur.gloss + next.gloss) / 4;
            sheen = (prev.sheen + 2 * cur.sheen + next.sheen) / 4;
        } else {
            mixed = false;  // alone, or nothing around: unchanged
        }
        if (mixed) {
            out.amount = (cur.amount & 0xFFFF) | (reserve << 16);
            out.gloss = gloss;
            out.sheen = sheen;
        }
        prev = cur;
        cur = next;
    }
}

void CToolBase::MixBrushLoad(CPaintCell& out, float& amount, float along, float x, float width) {
    const float p = 119 * x;
    const float w = 120 / width;
    if (w > 1) {
        CPaintCellAccum current, previous;
        brush_detail::SumCurveWindow(p, w, [&](int32_t m, float weight, bool whole) {
            amount += weight * curves[m * 2];
            if (whole) {
                current.AddWide(currentTrack.load[m]);
                previous.AddWide(previousTrack.load[m]);
            } else {
                current.Add(currentTrack.load[m], weight);
                previous.Add(previousTrack.load[m], weight);
            }
        });
        amount /= w;
        current.Normalise();
        previous.Normalise();
        current.Merge(previous, 1 - along);
        current.ToPaintCell(out);
        return;
    }
    int32_t i, f;
    brush_detail::CurveInterpolationStep(p, i, f);
    amount = curves[i * 2] + static_cast<float>(f) / 255 * (curves[(i + 1) * 2] - curves[i * 2]);
    CWidePaintCell mixed{};
    BilinearBlendWideCells(mixed, previousTrack.load[i], previousTrack.load[i + 1], currentTrack.load[i],
                           currentTrack.load[i + 1], static_cast<uint32_t>(f),
                           static_cast<uint32_t>(RoundHalfAway(255 * along)));
    PackPaintCell(mixed, out);
}
