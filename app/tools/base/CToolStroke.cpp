// The stroke machinery of CToolBase: sample acceptance, interpolation, spacing,
// smoothing and direction, and the drain and taper at the end of a stroke.

#include <cmath>

#include "app/tools/base/CToolBase.h"
#include "app/tools/base/ToolHost.h"
#include "framework/host/trace.h"

namespace {

// Left squared to spare the root, so callers compare it with squared limits: the test q > 25 in
// ContinueStroke means more than 5 units apart.
float SquaredDistance(const CStrokeSample& a, const CStrokeSample& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float Length(const zCFPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

zCFPoint Scaled(const zCFPoint& v, float k) { return zCFPoint(v.x * k, v.y * k); }

// x, y, pressure and altitude scaled; azimuth, tablet and corner kept.
CStrokeSample ScaledSample(const CStrokeSample& s, float k) {
    CStrokeSample out(s);
    out.x *= k;
    out.y *= k;
    out.pressure *= k;
    out.altitude *= k;
    return out;
}

// A quarter turn that keeps the length, so a unit direction gives a unit perpendicular: (1, 0)
// becomes (0, 1).
zCFPoint Perpendicular(const zCFPoint& d) { return zCFPoint(-d.y, d.x); }

bool HasCorner(const CStrokeSample s[3]) { return s[0].corner != 0 || s[1].corner != 0 || s[2].corner != 0; }

// ContinueStroke stops taking live samples once this many wait to be painted. Replayed stencil
// points and the two release samples that EndStroke adds are not held to it.
constexpr int32_t kQueueLimit = 40;

}  // namespace

// An empty rectangle reaches neither the canvas nor the union. The first real one replaces an
// empty `into` instead of being united with it, so the coordinates of the empty rectangle cannot
// stretch the result.
void CToolBase::UniteDirty(CStrokeCanvas* canvas, const zCRect& r, zCRect& into) {
    if (r.IsEmpty()) return;
    MarkDirty(canvas, r);
    if (into.IsEmpty())
        into = r;
    else
        into.Union(r);
}

// Expects the caller to have moved the old direction into previousTrack and to have set a new one,
// of whatever length, in currentTrack. If there was no earlier direction the new one serves for
// both, so both perpendiculars describe the same heading.
void CToolBase::SetDirections() {
    currentTrack.direction.Normalise();
    if (previousTrack.direction.x == 0 && previousTrack.direction.y == 0)
        previousTrack.direction = currentTrack.direction;
    previousTrack.perpendicular = Perpendicular(previousTrack.direction);
    currentTrack.perpendicular = Perpendicular(currentTrack.direction);
}

// --- Begin ------------------------------------------------------------------------

zResult CToolBase::BeginStroke(CStrokeCanvas* canvas, CPaintTarget*, CStrokeSample& sample) {
    stencilPass = 0;
    // Runs before the stencil moves the sample, so direction tracking follows the pointer itself.
    // It also writes to step, which is why step is filled again further down.
    zResult r = TrackPointer(canvas, sample);
    if (r != kSuccess) return r;
    dabCount = 0;
    continueCount = 0;
    queuePosition = 0;
    carriedDistance = 0;
    pathLength = 0;
    // Lower than a real pressure, so the first sample in ContinueStroke replaces it.
    strokeMaxPressure = -10000;
    previousTrack.grainMin = -1;
    previousTrack.grainMax = -1;
    previousDabMidpoint = zCFPoint(-2000000000.0f, 0);
    queue.RemoveAll();
    if (canvas->StencilsEnabled()) {
        zCFPoint p = sample.Position();
        canvas->ConstrainPointToStencil(p);
        sample.SetPosition(p);
    }
    const CStrokeSample plain = sample.Plain();
    if ((r = queue.Add(plain)) != kSuccess) return r;
    queue.data[queue.size - 1].corner = 0;
    lastSample.CopyFrom(plain);
    sampleBefore.CopyFrom(plain);
    // With the whole step history at the press point, the shifts and the corner test in NextStep
    // have valid samples to work on from the first step.
    for (CStrokeSample& s : step) s.CopyFrom(plain);
    canvas->ClearDirtyRegion();
    previousTrack.edge0 = zCFPoint(-10000, -10000);
    previousTrack.edge1 = zCFPoint(-10000, -10000);
    // The load is cleared for the first stroke or after a settings change. Otherwise currentTrack
    // still holds what the last stroke left in it when OnStrokeBegin runs.
    if (strokeCount == 0 || settingsChanged != 0) {
        for (CWidePaintCell& c : currentTrack.load) c = CWidePaintCell{};
    }
    // Called between the clearing and the reset of settingsChanged, so an override can still see
    // that flag. The copy below must follow it, so that both tracks start from the same load.
    OnStrokeBegin();
    settingsChanged = 0;
    for (int32_t k = 0; k < kBrushLoadCells; ++k) previousTrack.load[k] = currentTrack.load[k];
    return kSuccess;
}

// --- Continue ---------------------------------------------------------------------

zResult CToolBase::ContinueStroke(CStrokeCanvas* canvas, CPaintTarget* target, CStrokeSample& sample,
                                  int32_t throttle) {
    // Compared with a squared distance below. At zoom 4 it is 0.25, so a sample has to move more
    // than 0.5 units; at zoom 1 it has to move more than 1.
    const float m = 1 / canvas->GetZoom();
    if (sample.pressure > strokeMaxPressure) strokeMaxPressure = sample.pressure;
    // Until the first dab the whole stroke so far takes the highest pressure seen, so
    // a soft first touch does not thin the start.
    if (dabCount == 0) {
        // NextStep takes dab pressures from the queue, so the waiting samples must be raised too,
        // not just the new one. A press at 0.2 followed by a sample at 0.5 leaves all of them at
        // 0.5.
        for (CStrokeSample& s : step) s.pressure = strokeMaxPressure;
        lastSample.pressure = strokeMaxPressure;
        for (int32_t i = 0; i < queue.size; ++i) queue.data[i].pressure = strokeMaxPressure;
        sample.pressure = strokeMaxPressure;
    }
    // Copied before the stencil and the averaging below move the sample, so the tool outline stays
    // at the position the pointer reported.
    const CStrokeSample outline(sample);

    // Replays the move as a series of points on the stencil, calling this method again for each
    // but the last. The last stays in `sample` and goes through the normal path below. stencilPass
    // keeps the inner calls from constraining the points again.
    if (canvas->StencilsEnabled() && stencilPass == 0) {
        stencilPass = 1;
        zCArray<zCFPoint> points;
        zResult r = canvas->ConstrainStrokeToStencil(sample.Position(), points);
        if (r != kSuccess) {
            stencilPass = 0;
            return r;
        }
        const int32_t n = points.size;
        const CStrokeSample d = sample - lastSample;
        // A copy is needed because the inner calls advance lastSample, while each point is
        // interpolated from where the move began.
        const CStrokeSample a(lastSample);
        for (int32_t i = 0; i < n; ++i) {
            // With n = 4 the first point takes a quarter of the change from the last sample, the
            // second a half, and the fourth all of it. The position is then replaced by the
            // stencil's own, so the blend matters for the other values, such as pressure.
            sample = a + ScaledSample(d, static_cast<float>(i + 1)) / static_cast<float>(n);
            sample.SetPosition(points.data[i]);
            if (i < n - 1) {
                r = ContinueStroke(canvas, target, sample, throttle);
                if (r != kSuccess) {
                    stencilPass = 0;
                    return r;
                }
            }
        }
        stencilPass = 0;
    }

    if (stencilPass != 0) {
        // A replayed stencil point goes in untested.
        if (queue.Add(sample.Plain()) == kSuccess) queue.data[queue.size - 1].corner = 0;
        sampleBefore.CopyFrom(lastSample);
        lastSample.CopyFrom(sample.Plain());
    } else {
        // Without a tablet the sample is averaged with the last accepted one to damp jitter: from
        // x = 10, a report of 20 becomes 15. The distance tests below use the averaged position.
        if (sample.tablet == 0) sample = (sample + lastSample) / 2;
        const float q = SquaredDistance(lastSample, sample);
        const uint64_t e = inputTimer.ElapsedMs();
        // With throttling on, a sample gets through once 18 ms have passed since the last one that
        // did, or at once if it is a tablet sample more than 5 units away. The timer restarts even
        // if the distance test then turns the sample down.
        if (throttle == 0 || e >= 18 || (sample.tablet != 0 && q > 25)) {
            inputTimer.Start();
            // A continuous tool that also paints while still takes samples that have not moved, so
            // a resting pointer keeps feeding NextStep.
            const bool farEnough = q > m || (IsContinuous() == 1 && IsStillSilent() == 0 && stencilPass == 0);
            if (farEnough && queue.size < kQueueLimit) {
                const int32_t before = queue.size;
                if (queue.Add(sample.Plain()) == kSuccess) {
                    CStrokeSample& added = queue.data[queue.size - 1];
                    added.corner = 0;
                    // By the law of cosines, the angle at lastSample is under 90 degrees when this
                    // is less than the sum of the two squared legs. For (0, 0), (10, 0), (5, 5)
                    // that is 50 against 150, a corner. The mark goes on the sample after the
                    // turn; an exact return to sampleBefore is not marked.
                    const float sb = SquaredDistance(sample, sampleBefore);
                    if (before >= 2 && sb < SquaredDistance(lastSample, sampleBefore) + q && sb > 0) added.corner = 1;
                }
                sampleBefore.CopyFrom(lastSample);
                lastSample.CopyFrom(sample.Plain());
                host::PenTraceMark("queued", 'c', sample.x, sample.y, sample.x, sample.y);
            }
        }
    }

    zCRect dirty;
    CTimer slice;
    for (;;) {
        // NextStep measures the direction from currentTrack.sample, which must still hold the
        // previous dab, so the tracks move on after the call. The dab is painted at step[0], two
        // steps behind the newest, which leaves time to smooth the path and find corners first.
        if (NextStep(canvas) == 0) break;
        previousTrack.sample.CopyFrom(currentTrack.sample);
        currentTrack.sample.CopyFrom(step[0]);
        zCRect r;
        const zResult result = dabCount == 0 ? StampFirstSegment(canvas, target, r) : StampSegment(canvas, target, r);
        if (result != kSuccess) return result;
        ++dabCount;
        if (!r.IsEmpty()) host::PenTraceMark("dab", 'c', r.left, r.top, r.right, r.bottom);
        UniteDirty(canvas, r, dirty);
        // Painting is cut off after about 31 ms to keep the pointer responsive. Samples not yet
        // used stay in the queue, and queuePosition lets the next call resume where this one
        // stopped.
        if (slice.ElapsedMs() >= 31) {
            if (CToolHost* host = GetToolHost()) host->IdlePass();
            break;
        }
    }

    // The inner calls of a stencil replay skip the outline, so it is updated once per pointer
    // sample. The last argument is 1 when this call painted nothing.
    if (!canvas->IsProxy() && stencilPass == 0) {
        if (CToolHost* host = GetToolHost()) host->UpdateToolOutline(this, outline, dirty.IsEmpty() ? 1 : 0);
    }
    if (!dirty.IsEmpty()) {
        const zResult r = canvas->RenderDirty(dirty, 1);
        if (r != kSuccess) return r;
        canvas->ClearDirtyRegion();
    }
    // Each replayed stencil point counts too, as it comes through its own call. EndStroke reads
    // the count to decide whether to stamp the extra dab before the cap.
    ++continueCount;
    return kSuccess;
}

// --- Next step --------------------------------------------------------------------

int32_t CToolBase::NextStep(CStrokeCanvas* canvas) {
    const float zoom = canvas->GetZoom();
    for (;;) {
        if (queue.size < 4) return 0;
        const int32_t n = queue.size - 1;
        bool made = false;
        if (queuePosition < static_cast<float>(n)) {
            const auto i = static_cast<int32_t>(queuePosition);
            const float f = queuePosition - static_cast<float>(i);
            CStrokeSample p0(queue.data[i - 1 > 0 ? i - 1 : 0]);
            CStrokeSample p1(queue.data[i]);
            CStrokeSample p2(queue.data[i + 1 < n ? i + 1 : n]);
            CStrokeSample p3(queue.data[i + 2 < n ? i + 2 : n]);
            // Phantom end points straighten the curve into a corner, so it does not
            // overshoot.
            if (p2.corner != 0 || stencilPass != 0) p0.CopyFrom((p1 + (p1 - p2)).Plain());
            // With a phantom point at both ends the segment becomes a straight line at even speed,
            // so replayed stencil points are joined without bulging off the stencil.
            if (p3.corner != 0 || stencilPass != 0) p3.CopyFrom((p2 + (p2 - p1)).Plain());
            const float c = std::sqrt(SquaredDistance(p2, p1));
            float p = p2.pressure + (p1.pressure - p2.pressure) * f;
            p = p < 0 ? 0 : (p > 1 ? 1 : p);
            float s = GetSpacingForSize(GetBrushSize(p));
            float u = 0;
            bool atSample = false;
            bool dab = false;
            if (IsContinuous() == 1) {
                // The probe estimates how far the curve travels per unit of u, and du is chosen so
                // that one step covers about 1/40 unit at zoom 1, less when zoomed in. If the
                // curve travels 10 units per u, the probe is 0.001 and du is 0.0025. A probe of 0
                // gives a huge du, which ends the walk after one step.
                const float probe = Length(CatmullRomPoint(p0, p1, p2, p3, 0.3751f) -
                                           CatmullRomPoint(p0, p1, p2, p3, 0.375f));
                const float du = probe != 0 ? 0.0001f / probe / (40 * zoom) : 1000000.0f / (40 * zoom);
                // When the two samples coincide, u starts so close to 1 that the loop runs once.
                // Otherwise the walk resumes at the fraction where the last call stopped.
                u = c < 0.0002f ? (1 - 0.9f * du > 0 ? 1 - 0.9f * du : 0) : f;
                zCFPoint prev = CatmullRomPoint(p0, p1, p2, p3, u);
                while (u < 1) {
                    const zCFPoint q = CatmullRomPoint(p0, p1, p2, p3, u);
                    // Arc length adds up across segments and calls until it reaches the spacing,
                    // so spacing does not restart at each queued sample.
                    carriedDistance += Length(q - prev);
                    prev = q;
                    if (carriedDistance >= s) {
                        // The curve resumes from here at the next call.
                        queuePosition = static_cast<float>(i) + u;
                        dab = true;
                        break;
                    }
                    u += du;
                }
                if (!dab) {
                    queuePosition = static_cast<float>(i + 1);
                    // A tool that paints while still gets a step at the segment's end sample even
                    // though the spacing was not reached, provided 4 ms have passed since the last
                    // step.
                    if (IsStillSilent() != 1 && stencilPass == 0 && stepTimer.ElapsedMs() >= 4) atSample = true;
                }
            } else {
                if (zoom > 1) {
                    const float floor1 = toolId == kToolOilBrush ? 0.6f : (toolId == kToolPaletteKnife ? 1.1f : 0.5f);
                    const float floor2 = (toolId == kToolOilBrush || toolId == kToolPaletteKnife) ? 1.1f : 0.5f;
                    // The spacing is divided by the zoom twice, with a lower limit after each
                    // division. For the oil brush at zoom 2, 8 becomes 4 and then 2; at zoom 4, 2
                    // becomes 0.5, is raised to 0.6, then falls to 0.15 and is raised to 1.1.
                    float s1 = s / zoom;
                    if (s1 < floor1) s1 = floor1;
                    s = s1 / zoom;
                    if (s < floor2) s = floor2;
                }
                const float d = carriedDistance;
                // The segment is too short to complete the spacing, so its remaining length is
                // carried on. The test for c <= 0 also protects the division by c below.
                if (c + d < s || c <= 0) {
                    carriedDistance = d + (1 - f) * c;
                    queuePosition = static_cast<float>(i + 1);
                } else {
                    // Where the next dab falls, measured along the straight line from p1: the part
                    // already walked plus the spacing still owed. With c = 10, f = 0.25, s = 4 and
                    // d = 1, x is 5.5 and the dab lies at u = 0.55.
                    const float x = c * f + (s - d);
                    if (x >= c && p3.corner == 0) {
                        carriedDistance = d + (x - c);
                        queuePosition = static_cast<float>(i + 1);
                    } else {
                        u = x / c > 0 ? x / c : 0;
                        queuePosition = static_cast<float>(i) + u;
                        carriedDistance = 0;
                        dab = true;
                    }
                }
            }
            if (dab) {
                // Position comes from the curve, while pressure and altitude change linearly with
                // u. The azimuth is taken whole from p2, as blending two angles could go the wrong
                // way round the circle.
                CStrokeSample fresh(CatmullRomPoint(p0, p1, p2, p3, u), p1.pressure + (p2.pressure - p1.pressure) * u,
                                    p1.altitude + (p2.altitude - p1.altitude) * u, p2.azimuth,
                                    IsContinuous() == 1 ? 0 : ((p1.tablet != 0 || p2.tablet != 0) ? 1 : 0));
                step[0].CopyFrom(step[1]);
                step[1].CopyFrom(step[2]);
                step[2].CopyFrom(fresh);
                made = true;
            } else if (atSample) {
                step[0].CopyFrom(step[1]);
                step[1].CopyFrom(step[2]);
                step[2].CopyFrom(p2);
                made = true;
            }
            if (made) {
                CStrokeSample* S = step;
                // The same right-angle test as for queued samples, now on the steps: (0, 0), (3,
                // 0), (2, 1) gives 2 + 9 > 5, a corner. It waits for the first dab, since before
                // that the history is just copies of the press.
                if (SquaredDistance(S[2], S[1]) + SquaredDistance(S[1], S[0]) > SquaredDistance(S[2], S[0]) &&
                    dabCount > 0)
                    S[2].corner = 1;
                // Moving the middle step to the midpoint of its neighbours smooths the path before
                // that step is painted: (0, 0), (1, 1), (2, 0) becomes a straight run. At a corner
                // this would round off the turn, and on a stencil it would pull the dab off the
                // edge.
                if (!HasCorner(S) && stencilPass == 0) S[1].CopyFrom(((S[0] + S[2]) / 2).Plain());
                previousTrack.direction = currentTrack.direction;
                if (HasCorner(S)) {
                    // At a corner the old direction is left out, so the brush turns at once
                    // instead of swinging round over several dabs.
                    currentTrack.direction = S[0].Position() - currentTrack.sample.Position();
                } else if (dabCount == 0) {
                    // The first step has no earlier dab to take a direction from, so it is taken
                    // from the steps themselves. With the press at 0 and the new position at 8, S1
                    // was smoothed to 4; S0 becomes 4, S1 becomes 6, and both tracks point towards
                    // 8.
                    S[0].CopyFrom(S[1]);
                    S[1].CopyFrom(((S[2] + S[0]) / 2).Plain());
                    zCFPoint v = S[2].Position() - S[0].Position();
                    v.Normalise();
                    previousTrack.direction = v;
                    currentTrack.direction = v;
                } else {
                    // The previous unit direction is added with a weight, so the heading follows
                    // the path gradually; a larger weight makes it turn more slowly.
                    currentTrack.direction = (S[0].Position() - currentTrack.sample.Position()) +
                                             Scaled(previousTrack.direction, GetDirectionWeight());
                }
                SetDirections();
                // The branch for even spacing has already done this, but the continuous walk and
                // the step at a sample rely on it to start measuring the next gap from 0.
                carriedDistance = 0;
            }
        }
        // Drop the first sample once the curve has moved past it.
        if (queuePosition >= 2) {
            // The segment from queue[2] on needs queue[1] as its earlier neighbour but no longer
            // queue[0]. Taking 1 off the position keeps it on the same spot: 2.3 in the old queue
            // is 1.3 in the new one.
            queue.RemoveAt(0, 1);
            queuePosition -= 1;
        }
        if (made) {
            stepTimer.Start();
            return 1;
        }
    }
}

// --- End --------------------------------------------------------------------------

zResult CToolBase::EndStroke(CStrokeCanvas* canvas, CPaintTarget* target, CStrokeSample& sample) {
    zResult r;
    if (canvas->StencilsEnabled() && queue.size > 0) {
        // The release goes through the stencil with throttling off. `sample` comes back at the
        // constrained position, and that is what gets queued below.
        if ((r = ContinueStroke(canvas, target, sample, 0)) != kSuccess) return r;
    }
    const bool oil = toolId == kToolOilBrush;
    float k = 1.0f;
    // A stroke that moved but ended before its queue was long enough for a dab (a
    // quick flick, or a drag whose pen samples came as one jump) is drained as well:
    // its body runs from the press to the release. Only a press that never moved is a
    // tap.
    if (dabCount >= 1 || queue.size >= 2) {
        // New elements start with a clear corner word, which assignment keeps.
        (void)queue.Add(sample);  // no memory: the entry is left out
        (void)queue.Add(sample);
        zCRect dirty;
        CTimer slice;
        k = 0.95f;
        // The release was queued twice because NextStep needs a sample beyond the segment it
        // walks; the second copy lets the curve run right up to the release. Unlike
        // ContinueStroke, this loop does not stop on time but drains the queue.
        while (NextStep(canvas) == 1) {
            previousTrack.sample.CopyFrom(currentTrack.sample);
            currentTrack.sample.CopyFrom(step[0]);
            // The last steps thin out, so the stroke tapers.
            if (queue.size < 5) {
                if (oil) currentTrack.sample.pressure *= k;
                // Each factor is the last times (k + 0.0499), a ratio just under 1 that itself
                // shrinks, so the thinning starts slowly and speeds up: 0.95, 0.949905, 0.94972.
                // The oil brush alone applies it to the pressure.
                k = (k + 0.0499f) * k;
            }
            zCRect rect;
            if (dabCount == 0) {
                if ((r = StampFirstSegment(canvas, target, rect)) != kSuccess) return r;
            } else if (currentTrack.direction.x != 0 || currentTrack.direction.y != 0) {
                if ((r = StampSegment(canvas, target, rect)) != kSuccess) return r;
            }
            ++dabCount;
            UniteDirty(canvas, rect, dirty);
            // A long drain is shown in parts about every 100 ms, so the tail does not appear all
            // at once at the end.
            if (slice.ElapsedMs() > 100 && !dirty.IsEmpty()) {
                if ((r = canvas->RenderDirty(dirty, 1)) != kSuccess) return r;
                dirty = zCRect();
                slice.Start();
            }
        }
        if (!dirty.IsEmpty() && (r = canvas->RenderDirty(dirty, 1)) != kSuccess) return r;
    }

    zCRect capDirty;
    // Painting runs two steps behind, so S1 and S2 are still unpainted here. A stroke with enough
    // calls and dabs gets S1 as an ordinary stamp, keeping the last direction, and S2 is left for
    // the end cap.
    if (continueCount > 3 && dabCount > 1 && IsStillSilent() == 0 && stencilPass == 0) {
        previousTrack.direction = currentTrack.direction;
        previousTrack.perpendicular = currentTrack.perpendicular;
        previousTrack.sample.CopyFrom(currentTrack.sample);
        currentTrack.sample.CopyFrom(step[1]);
        if (oil) {
            currentTrack.sample.pressure *= k;
            k = (k + 0.0499f) * k;
        }
        zCRect rect;
        if ((r = StampSegment(canvas, target, rect)) != kSuccess) return r;
        ++dabCount;
        UniteDirty(canvas, rect, capDirty);
    }

    previousTrack.direction = currentTrack.direction;
    previousTrack.perpendicular = currentTrack.perpendicular;
    previousTrack.sample.CopyFrom(currentTrack.sample);
    currentTrack.sample.CopyFrom(step[2]);
    if (IsStillSilent() == 1 && dabCount == 0)
        currentTrack.sample.pressure = strokeMaxPressure;
    else if (oil)
        currentTrack.sample.pressure *= k;
    zCRect rect;
    // dabCount is raised after the call, because a value of 0 is how the stamp can tell a tap from
    // a stroke that needs an end cap.
    if ((r = StampLastSegment(canvas, target, rect)) != kSuccess) return r;
    ++dabCount;
    UniteDirty(canvas, rect, capDirty);
    if (!capDirty.IsEmpty() && (r = canvas->RenderDirty(capDirty, 1)) != kSuccess) return r;

    // The airbrush keeps its queue, as TrackAirbrush goes on using it between strokes; the next
    // BeginStroke empties it.
    if (toolId != kToolAirbrush) queue.RemoveAll();
    ++strokeCount;
    if (strokeCount < 0) strokeCount = 0;
    // The seed follows the stroke count, so the next stroke gets different noise from this one.
    noiseSeed = strokeCount;
    pathLength = 0;
    return kSuccess;
}

// --- Pointer tracking -------------------------------------------------------------

zResult CToolBase::TrackPointer(CStrokeCanvas* canvas, CStrokeSample& sample) {
    trackCanvas = canvas;
    if (toolId == kToolAirbrush) {
        TrackAirbrush(canvas, sample);
        return kSuccess;
    }
    if (pointerTrackingStarted == 0) {
        for (CStrokeSample& s : step) s.CopyFrom(sample.Plain());
        pointerTrackingStarted = 1;
    }
    const float zoom = canvas->GetZoom();
    // Multiplied by the zoom, the distance is measured on screen: at zoom 2 a move of about 0.45
    // units is enough to update the direction.
    if (std::sqrt(SquaredDistance(sample, currentTrack.sample)) * zoom > 0.901f) {
        previousTrack.sample.CopyFrom(currentTrack.sample);
        previousTrack.direction = currentTrack.direction;
        // While tracking, step[0] is the newest sample and step[2] the oldest, the reverse of
        // NextStep. BeginStroke refills all three, so the two orders do not mix.
        step[2].CopyFrom(step[1]);
        step[1].CopyFrom(step[0]);
        step[0].CopyFrom(CStrokeSample(sample.x, sample.y, 0, 1, 0, 0));
        zCFPoint v = sample.Position() - currentTrack.sample.Position();
        // The limit is just above the diagonal of one unit square. For two such tiny moves the
        // direction is taken across both, which evens out stair steps: (1, 0) followed by (1, 1)
        // gives (2, 1).
        if (std::sqrt(SquaredDistance(step[2], step[1])) < 1.42f &&
            std::sqrt(SquaredDistance(step[1], step[0])) < 1.42f) {
            step[1].CopyFrom(((step[0] + step[2]) / 2).Plain());
            v = step[0].Position() - step[2].Position();
        }
        // Eight parts of the old unit direction steady the new one: from (0, 1), a move of (4, 0)
        // gives (4, 8), about (0.45, 0.89) once scaled. If the two cancel out, the old direction
        // stays.
        v = v + Scaled(previousTrack.direction, 8);
        const float len = Length(v);
        if (len > 0) currentTrack.direction = Scaled(v, 1 / len);
    }
    currentTrack.sample.CopyFrom(sample.Plain());
    // A tilted pen keeps its direction through the angle form, which turns a missing
    // direction into (1, 0).
    if ((previousTrack.sample.altitude + currentTrack.sample.altitude) / 2 <= 0.98f) {
        const zCFPoint d = currentTrack.direction;
        // The sine and cosine of this angle equal the cosine and sine of the direction's own
        // angle, so the direction comes back unchanged but with unit length. atan2(0, 0) is 0,
        // which gives (1, 0).
        const float a = (1.25f - std::atan2(d.y, d.x) / 6.2831855f) * 6.2831855f;
        currentTrack.direction = zCFPoint(std::sin(a), std::cos(a));
    }
    return kSuccess;
}

void CToolBase::TrackAirbrush(CStrokeCanvas* canvas, CStrokeSample& sample) {
    if (pointerTrackingStarted == 0) {
        for (CStrokeSample& s : step) s.CopyFrom(sample);
        lastSample.CopyFrom(sample);
        sampleBefore.CopyFrom(sample);
        pointerTrackingStarted = 1;
        queue.RemoveAll();
        (void)queue.Add(sample);  // no memory: the entry is left out
    }
    const float zoom = canvas->GetZoom();
    // Compared with a squared distance: zoom 4 gives 0.25, a move of 0.5 units. At zoom 1 or below
    // the limit stays at 1.
    const float limit = zoom > 1 ? 1 / zoom : 1;
    if (SquaredDistance(lastSample, sample) > limit) {
        previousTrack.sample.CopyFrom(currentTrack.sample);
        previousTrack.direction = currentTrack.direction;
        step[2].CopyFrom(step[1]);
        step[1].CopyFrom(step[0]);
        // Measured before sampleBefore and lastSample move on, since the corner test needs the
        // three latest distinct positions. step is ordered newest first here too.
        const float sb = SquaredDistance(sample, sampleBefore);
        step[0].CopyFrom(sample.Plain());
        if (sb < SquaredDistance(lastSample, sampleBefore) + SquaredDistance(sample, lastSample) && sb > 0)
            step[0].corner = 1;
        sampleBefore.CopyFrom(lastSample);
        lastSample.CopyFrom(sample);
        CStrokeSample* S = step;
        if (SquaredDistance(S[2], S[0]) < SquaredDistance(S[2], S[1]) + SquaredDistance(S[1], S[0]) && dabCount > 0)
            S[2].corner = 1;
        if (!HasCorner(S)) {
            S[1].CopyFrom(((S[0] + S[2]) / 2).Plain());
            currentTrack.direction = (S[0].Position() - currentTrack.sample.Position()) +
                                     Scaled(previousTrack.direction, 8);
        } else {
            currentTrack.direction = S[0].Position() - currentTrack.sample.Position();
        }
        SetDirections();
        // Follows the direction calculation, which needs the old position still in currentTrack.
        currentTrack.sample.CopyFrom(S[0]);
        // Each sharp turn swaps the flip state, so it alternates from corner to corner.
        if (currentTrack.sample.corner != 0) flip = flip != 0 ? 0 : 1;
        // The queue keeps the last three positions for the airbrush's spray between strokes.
        const int32_t had = queue.size;
        if (queue.SetSize(3) == kSuccess) {
            for (int32_t i = had; i < 3; ++i) {
                queue.data[i].CopyFrom(CStrokeSample(0, 0, 0, 0, 0, 0));
            }
            // Shifts the positions down so that the oldest drops out and the newest is at index 2.
            queue.data[0].CopyFrom(queue.data[1]);
            queue.data[1].CopyFrom(queue.data[2]);
            queue.data[2].CopyFrom(sample.Plain());
        }
    }
}
