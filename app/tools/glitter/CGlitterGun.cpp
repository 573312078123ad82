/*
 * Scatters small turned flakes over an elliptical spray area and paints each one into the canvas
 * cells. Each stroke step makes a number of random tries; a try that passes the falloff test gets
 * an angle, corner heights taken from the paint below it, a colour and a shape, and PaintFlakeCell
 * then blends it in cell by cell. The random state is loaded from noiseSeed and stored back after
 * the step, so the next step carries the sequence on. The first and last segment calls paint
 * nothing; the first only sets the midpoints.
 */
#include "app/tools/glitter/CGlitterGun.h"

#include <algorithm>
#include <cmath>

#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/base/ToolPropertyRows.h"
#include "app/tools/shape/DabEnds.h"
#include "app/tools/spray/SprayGeometry.h"
#include "app/tools/stamp/PaperGrain.h"
#include "app/tools/stamp/StencilKeep.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "framework/imaging/pixel/ColourSpaces.h"

namespace {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The grain term directly at a grain texel, inverted for a negative strength.
int32_t GrainAtTexel(const CPaintTarget& target, int32_t x, int32_t y) {
    // An absent or empty grain gives 0, which also keeps the remainders below from dividing by
    // zero. Negative remainders move up by one period so the grain tiles across 0: x = -1 with a
    // width of 64 reads column 63.
    if (!target.grain || target.grain->width <= 0 || target.grain->height <= 0) return 0;
    const CImNav8& g = *target.grain;
    int32_t gx = x % g.width;
    int32_t gy = y % g.height;
    if (gx < 0) gx += g.width;
    if (gy < 0) gy += g.height;
    return paper_grain::Scale(target.grainStrength, g.Row(gy)[gx]);
}

// The grain term at a cell, sampled at the target's grain step.
int32_t GrainAtCell(const CPaintTarget& target, int32_t x, int32_t y) {
    return target.grain ? paper_grain::At(target, x, y) : 0;
}

// Square edge coverage along one axis.
float Edge(float l, float s) {
    // Coverage is 1 up to s - 1 and falls in a straight line to 0 at s: for s = 2.9 a distance of
    // 2.4 gives 0.5.
    const float d = std::fabs(l);
    if (d >= s) return 0;
    return d > s - 1 ? s - d : 1;
}

// A 32-bit product kept as value noise wants it: wrapped, then read as signed 16.16.
int32_t NoiseCoordinate(uint32_t a) { return static_cast<int32_t>(a * 200000u); }

}  // namespace

// Blends one cell towards the flake's colour and height H, with a as coverage in 0..1. A flat
// flake moves the amount from its present value towards H, up or down. A dome starts from a floor
// up to 40 below the present amount and leaves the cell untouched when H lies under that floor:
// with an amount of 100 the floor is 60, and an H of 100 halves the coverage.
void glitter::PaintFlakeCell(CPaintCell& cell, float a, int32_t H, bool dome, CPixel colour, uint32_t sheen) {
    int32_t fl = 0;
    if (dome) {
        fl = cell.amount - std::min<int32_t>(cell.amount, 40);
        if (H < fl) return;
        // A dome fades out just above its floor fl; a coverage scaled to 0 still levels the cell.
        if (H - fl < 80 && fl != 0) a *= static_cast<float>(H - fl) / 80;
    }
    const int32_t A = RoundHalfAway(a * 255);
    // Scales the colour's alpha by (A + 1) / 256, so A = 255 keeps it exactly. Shifting the colour
    // right by 8 first keeps the product within 32 bits.
    const uint32_t alpha = (((colour >> 8) * static_cast<uint32_t>(A + 1)) >> 24) & 255;
    GammaBlendPaintCell(cell, (alpha << 24) | (colour & 0x00FFFFFF), 255, sheen, PaintGammaTables());
    cell.wetness = static_cast<uint16_t>(((256 - A) * cell.wetness) >> 8);
    const int32_t amount = cell.amount;
    // The + 1 makes up for A stopping at 255 while the shift divides by 256. For a flat flake with
    // amount 100, H 300 and A 128 this adds 128 * 201 >> 8 = 100, giving 200.
    const int32_t next = dome ? fl + ((A * (H - fl + 1)) >> 8) : amount + ((A * (H - amount + 1)) >> 8);
    cell.amount = static_cast<uint16_t>(std::clamp(next, 0, 65535));
}

CGlitterGun::CGlitterGun() {
    toolId = kToolGlitter;
    DeriveSettings();
}

void CGlitterGun::ResetSettings() {
    spareValue = 0;
    flakeSize = 0.25f;
    colourVariation = 0;
    flakeShape = 0;
    CToolBase::ResetSettings();
}

float CGlitterGun::GetBrushSize(float p) {
    const float mn = GetMinSize();
    const float mx = GetMaxSize();
    // Pressure moves the factor from 0.6 at 0 to 1 at 1; p = 0.8 gives 0.76. The max keeps the
    // root valid if p exceeds 1.
    return ((1 - std::sqrt(std::max(1 - p * p, 0.0f))) * 20 + 30) / 50 * size * (mx - mn) + mn;
}

zResult CGlitterGun::StampFirstSegment(CStrokeCanvas*, CPaintTarget*, zCRect& rect) {
    currentDabMidpoint = currentTrack.sample.Position();
    previousDabMidpoint = currentDabMidpoint;
    rect = zCRect();
    return kSuccess;
}

zResult CGlitterGun::StampLastSegment(CStrokeCanvas*, CPaintTarget*, zCRect& rect) {
    rect = zCRect();
    return kSuccess;
}

zResult CGlitterGun::StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    rect = zCRect();
    const zCFPoint P = currentTrack.sample.Position();
    currentDabMidpoint = P;
    lastSegmentLength = spray::StepLength(*this);
    dabKind = -1;

    const float p = (previousTrack.sample.pressure + currentTrack.sample.pressure) / 2;
    const float t = spray::MeanAltitude(*this);
    float S = 0, C = 0;
    spray::Direction(*this, t, S, C);

    const float density = (p * p + 0.02f) / 50;
    // s is half the side of a square flake and the radius of a round one: 2.9 cells at the default
    // flake size of 0.25.
    const float s = 5.2f * flakeSize + 1.6f;
    const float R = GetBrushSize(Clamp01(p)) * 0.5f;
    // Scales distances so that R cells become 100 units, which lets the squared distance q serve
    // directly as the falloff index.
    const float k = 100 / R;
    const auto o = static_cast<uint32_t>(RoundHalfAway(GetCurrentSheen() * 255)) & 255;

    const zCRect I = spray::TurnedBounds(-R, -R / std::sqrt(t), R, t * R, S, C, P);
    // A turned square reaches 1.42 * s from its centre, so this margin holds a whole flake centred
    // on the edge of I.
    const int32_t grow = RoundHalfAway(1.5f * s + 3);
    // The canvas and its layer have one size; both bound the flakes all the same.
    const bool hasCells = target && target->cells && target->cells->map;
    // Without cells the size is 0, G comes out empty, and the step advances only the path length
    // and midpoints.
    const int32_t W = hasCells ? std::min(canvas->GetWidth(), target->cells->map->Width()) : 0;
    const int32_t H = hasCells ? std::min(canvas->GetHeight(), target->cells->map->Height()) : 0;
    zCRect G(I.left - grow, I.top - grow, I.right + grow, I.bottom + grow);
    G.Intersect(zCRect(0, 0, W, H));
    if (!G.IsEmpty()) {
        CPaintCellNav& cells = *target->cells;
        // nav writes the flakes and counts from G's corner. cellAt moves the target's own
        // navigator in canvas coordinates, so reading heights never disturbs the writing position.
        CPaintCellNav nav(cells.map, &G);
        const CImNav8* mask = stencil_keep::Mask(*target);
        RandomState random = spray::LoadRandom(noiseSeed);
        const float wI = static_cast<float>(I.right - I.left);
        const float hI = static_cast<float>(I.bottom - I.top);
        // These are tries, not flakes. At full pressure an area of 100 by 100 gives 204 tries, at
        // none 4.
        const int32_t N = RoundHalfAway(wI * density * hI);
        const float cx = P.x - static_cast<float>(I.left);
        const float cy = P.y - static_cast<float>(I.top);
        const float t2 = t * t;
        const float cornerX[4] = {-s, s, s, -s};
        const float cornerY[4] = {-s, -s, s, s};
        const float* falloff = FalloffTable();
        const auto cellAt = [&cells](int32_t x, int32_t y) -> const CPaintCell* {
            cells.MoveTo(x, y);
            return cells.GetCell();
        };

        for (int32_t n = 0; n < N; ++n) {
            const float rx = static_cast<float>(spray::Draw(random)) * (wI - 1) / 65535;
            const float ry = static_cast<float>(spray::Draw(random)) * (hI - 1) / 65535;
            const float dx = (cx - rx) * k;
            const float dy = (cy - ry) * k;
            const float u = S * dx + C * dy;
            const float v = C * dx - S * dy;
            const int32_t q = RoundHalfAway(v * v + t * u * u);
            // Drops tries outside the ellipse and keeps q inside the falloff table.
            if (q < 0 || q > 9999) continue;
            // At t = 1 the bias is 0.5 everywhere. A lower t favours positive u: at t = 0.5, u =
            // 50 gives about 0.31, while u = -50 goes below 0 and is never kept.
            const float b = t2 * (0.5f - u / 200) + u / 200;
            const int32_t keep = b > 0 ? std::max(RoundHalfAway(spray::Bias(falloff[q], b) * 65535), 0) : 0;
            if (static_cast<int32_t>(spray::Draw(random)) >= keep) continue;

            const float phi = static_cast<float>(spray::Draw(random)) * 6.2831855f / 65535;
            float sinPhi = 0, cosPhi = 0;
            LookupSinCos(phi, sinPhi, cosPhi);
            float minX = 0, minY = 0, maxX = 0, maxY = 0;
            float px[4], py[4];
            for (int32_t i = 0; i < 4; ++i) {
                px[i] = cosPhi * cornerX[i] - sinPhi * cornerY[i] + rx;
                py[i] = sinPhi * cornerX[i] + cosPhi * cornerY[i] + ry;
                if (i == 0 || px[i] < minX) minX = px[i];
                if (i == 0 || px[i] > maxX) maxX = px[i];
                if (i == 0 || py[i] < minY) minY = py[i];
                if (i == 0 || py[i] > maxY) maxY = py[i];
            }

            // Corner heights: a random lift above the paint there, plus the grain.
            int32_t h[4] = {0, 0, 0, 0};
            int32_t grainTop = 0;
            int32_t m = -1;
            for (int32_t i = 0; i < 4; ++i) {
                const int32_t X = RoundHalfAway(static_cast<float>(I.left) + px[i]);
                const int32_t Y = RoundHalfAway(static_cast<float>(I.top) + py[i]);
                // A corner off the canvas keeps height 0, takes no draw and cannot become the
                // highest.
                if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
                const CPaintCell* c = cellAt(X, Y);
                const int32_t term = GrainAtCell(*target, X, Y);
                // With s = 2.9, a draw of 0.5 lifts the corner by 80, so over an amount of 100 it
                // stands at 180 before the grain term.
                h[i] = RoundHalfAway(spray::UnitDraw(random) * s * 55 + static_cast<float>(c ? c->amount : 0)) + term;
                grainTop = std::max(grainTop, term);
                if (m < 0 || h[i] > h[m]) m = i;
            }
            // Skips a flake with all corners off the canvas, or one whose top comes too near the
            // 16-bit limit of the amount.
            if (m < 0 || h[m] - grainTop > 63535) continue;

            // A facet through the two diagonal corners of the highest, its slope limited.
            const int32_t mid = (h[m] + h[(m + 2) % 4]) / 2;
            // The other two corners are set evenly about mid, so both diagonals share a midpoint
            // and the facet is flat. For s = 2.9, L is 5: heights 200 and 100 on one diagonal give
            // mid 150, and neighbours at 170 and 140 become 155 and 145.
            const int32_t d1 = h[(m + 1) % 4] - mid;
            const int32_t d3 = h[(m + 3) % 4] - mid;
            const int32_t L = RoundHalfAway(1.4f * s) + 1;
            if (std::abs(d1) >= std::abs(d3)) {
                const int32_t k1 = std::min(L, d1);
                h[(m + 3) % 4] = mid - k1;
                h[(m + 1) % 4] = mid + k1;
            } else {
                const int32_t k3 = std::min(L, d3);
                h[(m + 1) % 4] = mid - k3;
                h[(m + 3) % 4] = mid + k3;
            }

            zCRect F(RoundHalfAway(minX - 0.5f) + I.left, RoundHalfAway(minY - 0.5f) + I.top,
                     RoundHalfAway(maxX + 0.5f) + I.left, RoundHalfAway(maxY + 0.5f) + I.top);

            CPixel colour = GetCurrentColour();
            // One lookup at the centre of the box colours the whole flake; a traced colour with
            // alpha 0 leaves the current colour in place.
            const CPixel traced = canvas->GetTracingColourAtCell((F.left + F.right) >> 1, (F.top + F.bottom) >> 1);
            if ((traced >> 24) != 0) colour = traced;

            // Everything drawn from here on is taken back below, so the shape and the
            // colour variation never move the flakes.
            const RandomState saved = random;
            const float J = colourVariation;
            // Drawn even when J is 0, so the shape draws that follow get the same values with or
            // without variation.
            const float dh = spray::UnitDraw(random);
            const float ds = spray::UnitDraw(random);
            const float dl = spray::UnitDraw(random);
            if (J != 0) {
                float hue = 0, light = 0, sat = 0;
                PixelToHSL(colour, hue, light, sat);
                hue += (dh - 0.5f) * J;
                if (hue < 0) hue += 1;
                if (hue > 1) hue -= 1;
                // Subtracting 0.3 rather than 0.5 makes saturation rise more often than it falls:
                // with J = 1, a draw of 0.8 adds 0.7 before the clamp.
                sat = Clamp01(sat + (ds - 0.3f) * J * 1.4f);
                light = Clamp01(light + (dl - 0.5f) * J);
                HSLToPixel(colour, hue, light, sat);
            }

            if (F.Intersects(G)) {
                const zCRect grown(F.left - 6, F.top - 6, F.right + 6, F.bottom + 6);
                if (rect.IsEmpty())
                    rect = grown;
                else
                    rect.Union(grown);
                // Has to come before the cell loop, which overwrites the cells the undo needs.
                canvas->SaveUndoArea(target, grown);

                int32_t shape = flakeShape;
                // Shape 4 mixes the others: the top two bits of a 16-bit draw pick 0 to 3, so
                // 40000 gives 2.
                if (shape == 4) shape = static_cast<int32_t>(spray::Draw(random) >> 14);
                int32_t ra = 0, rb = 0;
                if (shape == 3) {
                    ra = static_cast<int32_t>(spray::Draw(random));
                    rb = static_cast<int32_t>(spray::Draw(random));
                }
                int32_t base = 0;
                if (shape == 2 || shape == 3) {
                    const int32_t fx = (F.left + F.right) >> 1;
                    const int32_t fy = (F.top + F.bottom) >> 1;
                    const CPaintCell* c =
                        fx >= 0 && fy >= 0 && fx < W && fy < H ? cellAt(fx, fy) : nullptr;
                    // Sinks the dome so that its centre stands about 4 * s * s above the paint and
                    // its rim lies below it. With s = 2.9, no grain and an amount of 500, base is
                    // 407: the centre reaches 533, while a cell at d2 = 6.41 gets 437, under the
                    // floor of 460, and stays as it was.
                    base = std::max((c ? c->amount : 0) + grainTop - RoundHalfAway(11 * s * s), 0);
                }
                const float offX = static_cast<float>(I.left - G.left);
                const float offY = static_cast<float>(I.top - G.top);
                const int32_t x0 = std::max(F.left, G.left) - G.left;
                const int32_t x1 = std::min(F.right, G.right) - G.left;
                const int32_t y0 = std::max(F.top, G.top) - G.top;
                const int32_t y1 = std::min(F.bottom, G.bottom) - G.top;
                const uint32_t seedWord = random.w0;
                for (int32_t y = y0; y < y1; ++y) {
                    nav.MoveTo(x0, y);
                    for (int32_t x = x0; x < x1; ++x) {
                        // Next steps the navigator along the row, so it has to run for every x
                        // before any continue; otherwise the later cells would no longer match x.
                        CPaintCell* cell = nav.Next(0);
                        if (!cell || !stencil_keep::LetThrough(*target, mask, x + G.left, y + G.top)) continue;
                        float ldx = (static_cast<float>(x) - rx) - offX;
                        float ldy = (static_cast<float>(y) - ry) - offY;
                        if (shape == 3) {
                            // Shape 3 bends its outline by shifting each cell's offset with noise:
                            // a value of 42786 moves ldy by -2 cells. ra and rb swap places for
                            // the second sample so the two axes move differently. The loop stays
                            // inside F, so the bending cannot leave that box.
                            const auto n1 = static_cast<float>(FractalValueNoise(
                                &seedWord, NoiseCoordinate(static_cast<uint32_t>(ra + y)),
                                NoiseCoordinate(static_cast<uint32_t>(rb + x))));
                            const auto n2 = static_cast<float>(FractalValueNoise(
                                &seedWord, NoiseCoordinate(static_cast<uint32_t>(rb + y)),
                                NoiseCoordinate(static_cast<uint32_t>(ra + x))));
                            ldy += (32786 - n1) * 0.0002f;
                            ldx += (32786 - n2) * 0.0002f;
                        }
                        // Turns the offset back by phi, undoing the corner rotation above, so the
                        // tests below work on an upright flake centred at 0.
                        const float lx = sinPhi * ldy + cosPhi * ldx;
                        const float ly = cosPhi * ldy - sinPhi * ldx;
                        const int32_t term = GrainAtTexel(*target, x + G.left, y + G.top);
                        float a = 0;
                        int32_t Hh = 0;
                        const bool dome = shape == 2 || shape == 3;
                        if (shape == 0 || shape > 4 || shape < 0) {
                            a = Edge(lx, s) * Edge(ly, s);
                        } else {
                            const float d2 = lx * lx + ly * ly;
                            if (d2 >= s * s) continue;
                            // Full coverage up to one cell inside the rim, then a linear fade to 0
                            // at s.
                            a = d2 < (s - 1) * (s - 1) ? 1 : Clamp01(s - std::sqrt(d2));
                            if (dome) Hh = (std::max(RoundHalfAway((s * s - d2) * 15) + base - term, 0)) & 0xFFFF;
                        }
                        // Needed because a dome painted with zero coverage would still lower the
                        // cell to its floor.
                        if (!(a > 0)) continue;
                        if (!dome) {
                            // Maps -s..s to 0..255 and blends the corner heights, first along the
                            // edges 0-1 and 3-2, then between them. This relies on the corner
                            // order of cornerX and cornerY.
                            const int32_t iu = RoundHalfAway((lx / s + 1) * 127.5f);
                            const int32_t iv = RoundHalfAway((ly / s + 1) * 127.5f);
                            const int32_t top = h[0] + (((h[1] - h[0]) * iu) >> 8);
                            const int32_t bottom = h[3] + (((h[2] - h[3]) * iu) >> 8);
                            Hh = std::max(top + (((bottom - top) * iv) >> 8) - term, 0) & 0xFFFF;
                        }
                        glitter::PaintFlakeCell(*cell, a, Hh, dome, colour, o);
                    }
                }
            }
            // The draws after the flake's place are taken back, the words exchanged.
            random.w0 = saved.w1;
            random.w1 = saved.w0;
        }
        noiseSeed = spray::StoreRandom(random);
    }
    // Runs even when nothing was painted, so the path length also counts steps off the canvas.
    pathLength += lastSegmentLength;
    previousDabMidpoint = currentDabMidpoint;
    return kSuccess;
}

CToolPropertyTable CGlitterGun::GetPropertyTable() {
    using namespace toolprop;
    // The Saved numbers 0 to 3 do not follow the row order; each has to stay with its field when
    // rows are moved.
    static constexpr CToolPropertyRow kRows[] = {
        Pressure(kGlitterPressureProperty),
        Value(kGlitterFlakeSizeProperty, &CGlitterGun::flakeSize).Saved(1),
        Choice(kGlitterShapeProperty, &CGlitterGun::flakeShape, 5, 50100, 50105).Saved(3),
        Value(kGlitterVariationProperty, &CGlitterGun::colourVariation).Saved(2),
        Button(kGlitterResetProperty),
        Value(0, &CGlitterGun::spareValue).Saved(0).Unlisted(),
    };
    return kRows;
}
