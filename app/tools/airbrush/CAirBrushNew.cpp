/*
 * Sprays one tilted ellipse of speckle per stroke step. The first segment paints nothing and only
 * places both dab midpoints; the middle and last segments share Spray, which takes its diameter
 * from GetBrushSize, shapes the ellipse from the pen's altitude and direction, saves the undo area
 * and then blends cell by cell. Between steps pathLength drives the taper, noiseSeed carries the
 * speckle on, and the midpoints hand over the position.
 */
#include "app/tools/airbrush/CAirBrushNew.h"

#include <algorithm>
#include <cmath>

#include "app/paint/map/CPaintCellNav.h"
#include "app/tools/base/ToolPropertyRows.h"
#include "app/tools/shape/DabEnds.h"
#include "app/tools/spray/SprayGeometry.h"
#include "app/tools/stamp/StencilKeep.h"
#include "framework/imaging/pixel/CGammaTables.h"

CAirBrushNew::CAirBrushNew() {
    toolId = kToolAirbrush;
    DeriveSettings();
}

// The base call comes last because it ends in DeriveSettings, which then sees the cleared fields.
// The size is left as it was.
void CAirBrushNew::ResetSettings() {
    taper = 0;
    forcedTilt = 0;
    silentAtRest = 0;
    CToolBase::ResetSettings();
}

float CAirBrushNew::GetBrushSize(float) {
    float k = 1;
    // The taper runs out after a path of 4000 * size * (taper + 0.015). With size 0.5 and taper
    // 0.485 that is 1000, so at pathLength 250 k is 0.75 and v is 1 + 149 * 0.75 * 0.5 = 56.875.
    if (taper > 0.001f) {
        const float f = pathLength / (4000 * size * (taper + 0.015f));
        k = f >= 1 ? 0 : (f <= 0 ? 1 : 1 - f);
        if (k == 0) return 0.0f;
    }
    const float v = GetMinSize() + (GetMaxSize() - GetMinSize()) * k * size;
    // Kept without the floor of 3, so that Spray can weaken the paint instead: a size of 1.5 is
    // drawn 3 wide at half strength.
    cachedSize = v;
    return v > 3 ? v : 3.0f;
}

zResult CAirBrushNew::StampFirstSegment(CStrokeCanvas*, CPaintTarget*, zCRect& rect) {
    currentDabMidpoint = currentTrack.sample.Position();
    previousDabMidpoint = currentDabMidpoint;
    rect = zCRect();
    return kSuccess;
}

zResult CAirBrushNew::StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    return Spray(canvas, target, rect);
}

zResult CAirBrushNew::StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    return Spray(canvas, target, rect);
}

zResult CAirBrushNew::Spray(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect) {
    const zCFPoint P = currentTrack.sample.Position();
    currentDabMidpoint = P;
    lastSegmentLength = spray::StepLength(*this);
    const CPixel colour = GetCurrentColour();
    dabKind = -1;

    const float p = (previousTrack.sample.pressure + currentTrack.sample.pressure) / 2;
    float t = spray::MeanAltitude(*this);
    const float R = GetBrushSize(std::clamp(p, 0.0f, 1.0f)) * 0.5f;
    float S = 0, C = 0;
    spray::Direction(*this, t, S, C);
    float A0 = p * 20 * 262143;
    if (cachedSize < 3) A0 *= cachedSize / 3;
    // A forced tilt leans even an upright pen.
    const float most = 1 - forcedTilt / 1.6f;
    // A lower t leans further. A forcedTilt of 0.8 caps t at 0.5, while a pen already below that
    // keeps its own t.
    if (t >= most) t = most;
    const float t2 = t * t;
    const float e = spray::Bias(t2, 0.81f);

    rect = spray::TurnedBounds(-R, -R / std::sqrt(t), R, (0.9f * e + 0.1f) * R, S, C, P);
    const int32_t o = RoundHalfAway(GetCurrentSheen() * 254);
    const int32_t gl = ((o * 105) >> 8) + 150;
    rect.Intersect(zCRect(0, 0, canvas->GetWidth(), canvas->GetHeight()));
    if (rect.IsEmpty() || !target || !target->cells || !target->cells->map) {
        rect = zCRect();
    } else {
        // In this scale q under 10000 means inside the ellipse. With R = 50, a cell 10 away along
        // v has v = 20 and q = 400; t = 0.25 lets u reach 200, twice as far as v.
        const float k = 100 / R;
        const float cx = P.x - static_cast<float>(rect.left);
        const float cy = P.y - static_cast<float>(rect.top);
        canvas->SaveUndoArea(target, rect);
        CPaintCellNav nav(target->cells->map, &rect);
        const CImNav8* mask = stencil_keep::Mask(*target);
        RandomState random = spray::LoadRandom(noiseSeed);
        const uint32_t alpha = colour >> 24;
        const float* falloff = FalloffTable();
        const CGammaTables& tables = PaintGammaTables();
        for (int32_t y = 0; y < nav.height; ++y) {
            uint32_t r = spray::Draw(random);
            nav.MoveTo(0, y);
            const float dy = (cy - static_cast<float>(y)) * k;
            for (int32_t x = 0; x < nav.width; ++x) {
                const float dx = (cx - static_cast<float>(x)) * k;
                const float u = C * dy + S * dx;
                const float v = C * dx - S * dy;
                const int32_t q = RoundHalfAway(v * v + t * u * u);
                // Every path through this loop body calls nav.Next once, which keeps the navigator
                // in step with x.
                if (q < 0 || q > 9999 || !stencil_keep::LetThrough(*target, mask, rect.left + x, rect.top + y)) {
                    nav.Next(1);
                    continue;
                }
                // At t2 = 1 b is 0.5 everywhere; a lean makes it grow with u. With t2 = 0.25, u =
                // 100 gives 0.5 and u = -100 gives -0.25, which sprays nothing.
                const float b = (0.5f - u / 200) * t2 + u / 200;
                const float chance = b > 0 ? spray::Bias(falloff[q], b) * A0 : 0;
                r = r * 214013u + 0x9E3779B9u;
                const int32_t n = static_cast<int32_t>(r) >> 15;
                // n spans -65536 to 65535, so a chance of 65536 paints about half the cells and
                // one above 131072 paints them all.
                const int64_t amt = int64_t{RoundHalfAway(chance)} + n - 65536;
                CPaintCell* cell = nav.Next(amt > 0 ? 0 : 1);
                if (amt <= 0 || !cell) continue;
                const auto a = static_cast<uint32_t>(((alpha * amt) >> 24) & 255);
                GammaBlendPaintCell(*cell, (a << 24) | (colour & 0x00FFFFFF), static_cast<uint32_t>(gl),
                                    static_cast<uint32_t>(o), tables);
            }
        }
        noiseSeed = spray::StoreRandom(random);
    }
    // Advances even when the step missed the canvas, so the taper goes on there too.
    pathLength += lastSegmentLength;
    previousDabMidpoint = currentDabMidpoint;
    return kSuccess;
}

CToolPropertyTable CAirBrushNew::GetPropertyTable() {
    using namespace toolprop;
    // The control asks whether to spray at rest; the tool keeps whether to fall silent.
    static constexpr CToolPropertyRow kRows[] = {
        Pressure(kAirPressureProperty),
        Value(kAirForcedTiltProperty, &CAirBrushNew::forcedTilt).Saved(0),
        Value(kAirTaperProperty, &CAirBrushNew::taper).Saved(1),
        CheckBox(kAirSprayAtRestProperty, &CAirBrushNew::silentAtRest).Saved(2).OnFrom(1).Inverted(),
        Button(kAirResetProperty),
    };
    return kRows;
}
