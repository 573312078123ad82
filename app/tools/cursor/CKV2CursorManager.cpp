/*
 * Decides which cursor the canvas view shows and, when that is an outline of the brush, works out
 * its geometry, invalidates the view under it and paints it. UpdateCursor gets an answer through
 * the cursor root and calls RenderOutline, which builds a record of position, angle and radii,
 * sets the corner points and invalidates the former and the new area. Draw then paints from the
 * record and the points, and keeps a copy of what it painted, from which the outline is later
 * erased. The points must therefore still belong to the current record when Draw runs, so helpers
 * that borrow them put them back.
 */
#include "app/tools/cursor/CKV2CursorManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CCanvasPort.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/base/ToolHost.h"
#include "app/tools/canvas/CToolCanvas.h"
#include "app/tools/cursor/CursorRoot.h"
#include "framework/core/math/CVector3.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"

// Both slots are initialised at compile time, so code that runs during static initialisation
// elsewhere finds them ready.
constinit zCServiceSlot<CCursorRoot> gCursorRoot;
constinit zCServiceSlot<CKV2CursorManager> gCursorManager;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
// Half the width of the drawn band, and the margin its invalidation keeps.
constexpr float kBandHalf = 2.75f;
// One pixel wider than the drawn half width, so the invalidated band covers each pixel the drawn
// band can touch.
constexpr float kBandMargin = 3.75f;
constexpr float kRingMargin = 3.25f;
constexpr CPixel kOutlineTint = 0x80F0F0FF;
constexpr uint32_t kSprayAngleStringId = 3000000160u;

// The first and last ids also serve as the range that EraseShown tests before it treats a record
// as an outline, and Draw repeats the same bounds as numbers, so a new id outside them needs both
// places changed.
enum : int32_t {
    kOil = 4900,
    kPencil = 4901,
    kKnife = 4905,
    kEraser = 4906,
    kSampler = 4909,
    kMoveTool = 4910,
    kRotateTool = 4911,
    kZoomTool = 4912,
    kGlitter = 4913,
    kAirbrush = 4914,
    kRoller = 4915,
};

enum : int32_t { kKeyControl = 130, kKeyOption = 131, kKeyOption2 = 132 };

// Tools whose outline is a circle and nothing else. The knife and the roller also show a circle,
// but just while the button is up, so they are handled apart from this test.
bool IsRingTool(int32_t id) {
    return id == 4902 || id == 4903 || id == 4904 || id == kEraser || id == 4908;
}

// Takes the value first and the bias second, the reverse of the function it calls.
float Bias(float y, float b) { return CToolCanvas::BiasedPressure(b, y); }

// Floats travel bit for bit in the integer words of the record, so a word written here must be
// read with WordF; read as an integer it is meaningless.
void SetWordF(CCursorSample& r, int32_t word, float v) { r.extra[word] = std::bit_cast<int32_t>(v); }
float WordF(const CCursorSample& r, int32_t word) { return std::bit_cast<float>(r.extra[word]); }

// Compares bit patterns, not values: a NaN equals itself, while 0.0 and -0.0 differ. A false
// difference costs a redraw, whereas a NaN that never matched would make the outline invalidate
// itself on each call.
bool SameRecord(const CCursorSample& a, const CCursorSample& b) {
    const CStrokeSample& s = a.sample;
    const CStrokeSample& t = b.sample;
    const float fa[5] = {s.x, s.y, s.pressure, s.altitude, s.azimuth};
    const float fb[5] = {t.x, t.y, t.pressure, t.altitude, t.azimuth};
    return std::memcmp(fa, fb, sizeof fa) == 0 && s.tablet == t.tablet && s.corner == t.corner &&
           std::memcmp(a.extra, b.extra, sizeof a.extra) == 0;
}

// Rotates the offset (x, y) about the origin and then moves it to `at`. With y pointing down, a
// quarter turn takes (1, 0) to (0, 1), which is clockwise on screen.
zCFPoint Turn(float x, float y, float angle, const zCFPoint& at) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return zCFPoint(at.x + x * c - y * s, at.y + x * s + y * c);
}

// Where a pixel lies across a band: signed distance from its centre line and the unit
// direction across it.
struct BandHit {
    // Negative inside a closed shape and positive outside it; for a line the sign depends on which
    // end comes first. Draw turns it into both the slope of the shading and the fade at the edge.
    float distance = 0;
    float nx = 0;
    float ny = 0;
};

bool RingHit(const zCFPoint& at, float rho, float half, float px, float py, BandHit& hit) {
    const float dx = px - at.x;
    const float dy = py - at.y;
    const float d2 = dx * dx + dy * dy;
    const float lo = std::max(0.0f, rho - half);
    // Works on squares so that the root is taken for hits alone. The centre is refused because it
    // has no direction. With rho 10 and half 2.75 the limits are 52.56 and 162.56, so a pixel 12
    // away (144) passes with a distance of 2.
    if (d2 < lo * lo || d2 > (rho + half) * (rho + half) || d2 <= 0) return false;
    const float d = std::sqrt(d2);
    hit = BandHit{d - rho, dx / d, dy / d};
    return true;
}

bool EllipseHit(const zCFPoint& at, float a, float b, float theta, float half, float px, float py, BandHit& hit) {
    const float dx = at.x - px;
    const float dy = at.y - py;
    const float d2 = dx * dx + dy * dy;
    if (d2 <= 0) return false;
    // The bearing of the pixel from the centre, measured from the axis of length b. Where its sine
    // is zero the radius below comes out as b, and where its cosine is zero it comes out as a.
    const float psi = std::atan2(-dx, dy) + theta - kPi;
    const float k1 = (b * std::sin(psi)) * (b * std::sin(psi));
    const float k2 = (a * std::cos(psi)) * (a * std::cos(psi));
    const float sum = k1 + k2;
    if (sum <= 0) return false;
    // Each bound is a weighted mean of the squared semi-axes, shrunk or grown by `half`. The same
    // weights with plain a and b give rho, the ellipse's radius along this bearing, so the
    // distance is measured along the ray from the centre and not square to the curve.
    const float lo = ((a - half) * (a - half) * k1 + (b - half) * (b - half) * k2) / sum;
    const float hi = ((a + half) * (a + half) * k1 + (b + half) * (b + half) * k2) / sum;
    if (d2 < lo || d2 > hi) return false;
    const float d = std::sqrt(d2);
    const float rho = std::sqrt((a * a * k1 + b * b * k2) / sum);
    hit = BandHit{d - rho, -dx / d, -dy / d};
    return true;
}

bool SprayHit(const zCFPoint& at, float R, float t, float S, float C, float half, float px, float py,
              BandHit& hit) {
    const float dx = at.x - px;
    const float dy = at.y - py;
    // Maps the tilted spray shape onto a circle of radius R. At t = 1 there is no shift and both
    // scales are 1, which leaves a plain circle. At t = 0.5 and R = 40 the centre moves 24 pixels,
    // the shape narrows across to 40 / 1.25 = 32, and u squared is scaled by 0.96875. The distance
    // is in this scaled space.
    const float u = S * dx + C * dy - 1.2f * (1 - t) * R;
    const float v = (C * dx - S * dy) * (1.5f - 0.5f * t);
    const float e = v * v + u * u * (0.0625f * t + 0.9375f);
    const float lo = std::max(0.0f, R - half);
    if (e < lo * lo || e > (R + half) * (R + half) || e <= 0) return false;
    const float root = std::sqrt(e);
    hit = BandHit{root - R, -dx / root, -dy / root};
    return true;
}

// A band across the segment a-b, limited to the rows between its ends (a horizontal
// segment: to its columns) unless `ends` is false.
bool LineHit(const zCFPoint& a, const zCFPoint& b, float half, bool ends, float px, float py, BandHit& hit) {
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float len = std::sqrt(ex * ex + ey * ey);
    if (len <= 0) return false;
    if (ends) {
        if (ey != 0) {
            if (py < std::min(a.y, b.y) || py > std::max(a.y, b.y)) return false;
        } else if (px < std::min(a.x, b.x) || px > std::max(a.x, b.x)) {
            return false;
        }
    }
    // The line's direction turned by a quarter. From (0, 0) to (0, 10) it is (-1, 0), so a pixel
    // at x = 2 gets the distance -2; swapping the ends would flip that sign.
    const float nx = -ey / len;
    const float ny = ex / len;
    const float dist = (px - a.x) * nx + (py - a.y) * ny;
    if (std::fabs(dist) > half) return false;
    hit = BandHit{dist, nx, ny};
    return true;
}

// Columns of row py where LineHit (a, b, half, ends) can hold, widened by a pixel each
// side against rounding; false when none can. A line too near horizontal gives every
// column.
bool LineColumns(const zCFPoint& a, const zCFPoint& b, float half, float py, float& x0, float& x1) {
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float len = std::sqrt(ex * ex + ey * ey);
    if (len <= 0) return false;
    if (ey != 0 && (py < std::min(a.y, b.y) || py > std::max(a.y, b.y))) return false;
    const float nx = -ey / len;
    // Dividing by a tiny nx would throw the columns far out, so the whole row is offered. The
    // limits stay within what an int32_t holds.
    if (std::fabs(nx) < 1e-3f) {
        x0 = -1e9f;
        x1 = 1e9f;
        return true;
    }
    // The part of the distance this row fixes; the two columns then solve distance = -half and
    // distance = +half. For the line (0, 0) to (10, 10) with half 2.75, row 5 gives c = 3.54 and
    // columns 1.11 and 8.89, widened to 0.11 and 9.89. The sign of nx decides which comes out
    // first, hence the swap.
    const float c = (py - a.y) * (ex / len);
    x0 = a.x + (-half - c) / nx;
    x1 = a.x + (half - c) / nx;
    if (x0 > x1) std::swap(x0, x1);
    x0 -= 1;
    x1 += 1;
    return true;
}

// Columns of row py where EllipseHit (at, a, b, theta, half) can hold: the chord of the
// ellipse of semi-axes b + half along (sin theta, cos theta) and a + half across it,
// which holds the band, widened by two pixels each side against rounding; false when
// the row misses it.
bool EllipseColumns(const zCFPoint& at, float a, float b, float theta, float half, float py, float& x0, float& x1) {
    const float across = std::max(std::fabs(a + half), 1e-3f);
    const float along = std::max(std::fabs(b + half), 1e-3f);
    const double s = std::sin(static_cast<double>(theta));
    const double c = std::cos(static_cast<double>(theta));
    const double ia = 1.0 / (static_cast<double>(across) * across);
    const double ib = 1.0 / (static_cast<double>(along) * along);
    const double y = static_cast<double>(py) - at.y;
    // Coefficients of qa x² + 2 qb x + qc = 0 for the column offset x from the centre. With theta
    // 0, across 10 and along 20, the row 12 below the centre gives qa = 0.01, qb = 0 and qc =
    // -0.64, so x is 8 either way, and 10 with the widening. The subtraction in the discriminant
    // can nearly cancel for long thin ellipses, which is why this is done in double.
    const double qa = s * s * ib + c * c * ia;
    const double qb = y * s * c * (ib - ia);
    const double qc = y * y * (c * c * ib + s * s * ia) - 1.0;
    const double disc = qb * qb - qa * qc;
    if (disc < 0) return false;
    const double root = std::sqrt(disc);
    x0 = static_cast<float>(at.x + (-qb - root) / qa - 2);
    x1 = static_cast<float>(at.x + (-qb + root) / qa + 2);
    return true;
}

// Gathers the spans of consecutive rows into rectangles: a row joins the rectangle above
// while that stays within twice the spans' own area (and a little), so an outline's
// invalidation is a few rectangles for the region and the window, not one a row.
class RowBands {
public:
    // Adds the span [left, right) of the rows [top, bottom); a rectangle ready for the
    // region, or an empty one.
    zCRect Add(int32_t top, int32_t bottom, int32_t left, int32_t right) {
        const int64_t area = static_cast<int64_t>(right - left) * (bottom - top);
        // Rows must come in order from top to bottom. A skipped row breaks the chain, and the next
        // span starts a new rectangle.
        if (!band.IsEmpty() && top == band.bottom) {
            const zCRect joined(std::min(band.left, left), band.top, std::max(band.right, right), bottom);
            const int64_t joinedArea = static_cast<int64_t>(joined.right - joined.left) * (joined.bottom - joined.top);
            // A block 10 wide and 100 high has covered 1000. Adding one row 200 wide around it
            // would make a box of 20200, above 2 * 1200 + 1024 = 3424, so the block is handed back
            // and the row starts afresh.
            if (joinedArea <= 2 * (covered + area) + kSlack) {
                band = joined;
                covered += area;
                return zCRect();
            }
        }
        const zCRect done = band;
        band = zCRect(left, top, right, bottom);
        covered = area;
        return done;
    }
    // Hands over the rectangle still being gathered. A loop over Add that ended without this call
    // would leave its last rows out of the region.
    zCRect Finish() {
        const zCRect done = band;
        band = zCRect();
        covered = 0;
        return done;
    }

private:
    static constexpr int64_t kSlack = 1024;
    zCRect band;
    int64_t covered = 0;
};

}  // namespace

CKV2CursorManager::CKV2CursorManager() = default;

float CKV2CursorManager::Word(int32_t extra) const { return WordF(record, extra); }

// Reads both values from the shared table by linear interpolation. The scale makes a full turn
// 7999 steps, so a quarter turn lands at 1999.75, three quarters of the way from entry 1999 to
// entry 2000. One turn is added to a negative angle, so callers must stay above minus one turn.
void CKV2CursorManager::LookupSinCos(float angle, float& s, float& c) {
    if (angle < 0) angle += kTwoPi;
    float f = angle * 63992.0f / 50.265484f;
    // Angles outside one turn stay at the table's ends, so both entries exist.
    f = std::clamp(f, 0.0f, static_cast<float>(kSinCosEntries - 1));
    int32_t i = static_cast<int32_t>(f);
    // Keeps entry i + 1 inside the table; at the very end the fraction becomes 1 and the last
    // entry is returned as it is.
    if (i > kSinCosEntries - 2) i = kSinCosEntries - 2;
    const SinCosEntry* table = SinCosTable();
    s = table[i].sin + (table[i + 1].sin - table[i].sin) * (f - static_cast<float>(i));
    c = table[i].cos + (table[i + 1].cos - table[i].cos) * (f - static_cast<float>(i));
}

// The meaning of `param` depends on the message: the canvas itself for kMsgCurrentCanvas, a
// pointer to an int32_t for the others handled here. Results go back through that pointer, and the
// return value is 0 whatever happens.
int32_t CKV2CursorManager::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    int32_t* value = reinterpret_cast<int32_t*>(param);
    switch (id) {
        case kMsgCurrentCanvas:
            // Stores the pointer and takes no ownership. A null canvas is accepted, and the
            // methods that need one test for it.
            canvas = reinterpret_cast<CCanvas*>(param);
            break;
        case kMsgCursorQuery: {
            zCCmdTarget* view = ViewTarget();
            if (!value || !view || sender != view) break;
            CCursorRoot* root = GetCursorRoot();
            CToolHost* host = GetToolHost();
            const bool captured = root && root->IsCapturedByOther(view);
            const bool displayMode = host && host->DisplayMode() != 0;
            // While another widget holds the capture, or in display mode, an outline answer
            // already in *value is lowered to the standard cursor. Other answers stay as the
            // sender set them.
            if (captured || displayMode) {
                if (*value == kCursorOutline) *value = kCursorStandard;
                break;
            }
            AnswerCursorQuery(value);
            break;
        }
        case kMsgCursorOutlineHidden:
            if (!value) break;
            if (set)
                outlineHidden = *value;
            else
                *value = outlineHidden;
            break;
        case kMsgCursorAlternative:
            if (!value) break;
            if (set)
                altCursor = *value;
            else
                *value = altCursor;
            break;
        default:
            break;
    }
    return 0;
}

zCCmdTarget* CKV2CursorManager::ViewTarget() const {
    return canvas && canvas->viewPort ? canvas->viewPort->CursorTarget() : nullptr;
}

CToolBase* CKV2CursorManager::OutlineTool() const {
    if (!canvas) return nullptr;
    CToolHost* host = GetToolHost();
    if (host && host->IsEraserEnd() && canvas->eraserTool) return canvas->eraserTool;
    return canvas->currentTool;
}

// Reports a plain press. A press with the control key held counts in ControlDrag instead, so the
// two are never both 1 for the same host state.
int32_t CKV2CursorManager::ButtonDown() const {
    CToolHost* host = GetToolHost();
    return host && host->IsLeftButtonDown() && !host->IsKeyDown(kKeyControl) ? 1 : 0;
}

int32_t CKV2CursorManager::ControlDrag() const {
    CToolHost* host = GetToolHost();
    return host && host->IsLeftButtonDown() && host->IsKeyDown(kKeyControl) ? 1 : 0;
}

// Works by precedence: the default is the outline, the tool may replace it, and the modifier keys
// overrule both. So the move tool dragged with option held gives the stock cursor, control with
// option gives the rotate cursor, and control alone hides the cursor whatever the tool.
void CKV2CursorManager::AnswerCursorQuery(int32_t* id) {
    const int32_t s = StockId();
    *id = outlineHidden ? s : kCursorOutline;
    const int32_t down = ButtonDown();
    const int32_t control = ControlDrag();
    if (CToolBase* tool = OutlineTool()) {
        switch (tool->GetToolId()) {
            case kPencil:
            case kSampler:
                *id = s;
                break;
            case kMoveTool:
                *id = (down || control) ? kCursorHidden : kCursorMove;
                break;
            case kRotateTool:
                *id = kCursorRotate;
                break;
            case kZoomTool:
                *id = kCursorZoom;
                break;
            case kGlitter:
            case kAirbrush:
                if (down) *id = s;
                break;
            default:
                break;
        }
    }
    CToolHost* host = GetToolHost();
    const bool option = host && (host->IsKeyDown(kKeyOption) || host->IsKeyDown(kKeyOption2));
    if (option) *id = control ? kCursorRotate : s;
    if (control && !option) *id = kCursorHidden;
}

void CKV2CursorManager::UpdateViewCursor(CCanvasPort* view, const CStrokeSample* sample, int32_t force) {
    UpdateCursor(view ? view->CursorTarget() : nullptr, sample, force);
}

// Moves between the cursor states kept in currentId: none, outline, hidden or a stock id. Leaving
// the outline state first erases the outline, with `erasing` set before the call to RenderOutline,
// which clears it again before it returns.
void CKV2CursorManager::UpdateCursor(zCCmdTarget* widget, const CStrokeSample* sample, int32_t force) {
    CCursorRoot* root = GetCursorRoot();
    if (!root) return;
    if (!widget) {
        if (currentId == kCursorOutline) {
            erasing = 1;
            if (RenderOutline(sample, 1) == kNoOutline) buttonState = 0;
        }
        currentId = kCursorNone;
        if (root->IsWidgetCursorShown()) root->HideWidgetCursor();
        if (!root->IsSystemCursorShown()) root->ShowSystemCursor();
        return;
    }
    // During a stroke a call without a sample changes nothing; just the calls that carry the pen's
    // own position may move the cursor.
    if (!sample && canvas && canvas->strokeActive) return;
    int32_t answer = kCursorNone;
    root->QueryCursor(widget, &answer);
    // Must run while currentId still says the outline is up. Afterwards the record's corner word
    // holds the new answer in place of a tool id.
    if (currentId == kCursorOutline && answer != kCursorOutline) {
        erasing = 1;
        RenderOutline(sample, force);
        record.sample.corner = answer;
    }
    if (answer == kCursorNone) {
        if (currentId != kCursorNone) root->DropCursorWidget();
        currentId = kCursorNone;
        buttonState = 0;
        return;
    }
    if (answer == kCursorOutline) {
        erasing = 0;
        const int32_t r = RenderOutline(sample, force);
        if (r == 0) {
            if (currentId != kCursorOutline) {
                // Read before the two hide calls, which could change what it reports. HideCursor
                // is then needed only if one of the cursors was showing.
                const bool bothHidden = !root->IsWidgetCursorShown() && !root->IsSystemCursorShown();
                root->HideWidgetCursor();
                root->HideSystemCursor();
                if (!bothHidden) root->HideCursor();
            }
            currentId = kCursorOutline;
            return;
        }
        // No outline could be made, for instance because the brush is too small on screen. What is
        // left of the old one is erased, and the stock cursor takes over through the rest of the
        // method.
        if (currentId == kCursorOutline) {
            erasing = 1;
            RenderOutline(sample, 0);
        }
        buttonState = 0;
        answer = StockId();
    }
    if (answer == kCursorHidden) {
        root->HideCursor();
        currentId = kCursorHidden;
        return;
    }
    // Draw sets this flag when it paints, so it catches an outline still in the view although
    // currentId no longer says so.
    if (drawn) {
        erasing = 1;
        RenderOutline(sample, 0);
    }
    if (answer != currentId) {
        currentId = answer;
        root->SelectCursorById(answer);
        root->ShowCursor();
    }
}

// Fills n for the current tool, with its position in view coordinates and its radii in view
// pixels, and returns false where no outline can stand. The caller must have checked that `canvas`
// is set.
bool CKV2CursorManager::BuildRecord(CCursorSample& n, const CStrokeSample* sample) {
    CToolBase* tool = OutlineTool();
    if (!tool) return false;
    // The tool's own place for the pointer counts only where it followed the pointer
    // over this canvas: before that, or after a preview stroke elsewhere, it stands
    // nowhere on the view.
    if (!sample && !erasing && tool->trackCanvas != static_cast<const CStrokeCanvas*>(canvas)) return false;
    CToolHost* host = GetToolHost();
    const int32_t toolId = tool->GetToolId();
    n.sample = sample ? *sample : tool->currentTrack.sample;
    const zCFPoint dir = tool->currentTrack.direction;
    float mouse = std::clamp(tool->pressureSetting, 0.0f, 1.0f);
    float bias = 0.5f;
    if (host) {
        // The setting goes through the host and is read back, so the outline uses the pressure the
        // host reports. This also changes the host's mouse pressure as a side effect.
        host->SetMousePressure(mouse);
        mouse = host->GetMousePressure();
        bias = host->GetPressureBias();
    }
    const float c = Bias(mouse, bias);
    // Both halves of each curve meet at c = 0.5: 0.75 for the oil brush, 1.0 for the others. Since
    // the size call below limits the value to 1, each other tool shows its full-pressure size from
    // c = 0.5 upward, while the oil brush goes on growing until c = 1.
    float preview;
    if (toolId == kOil)
        preview = c < 0.5f ? 1.4f * c + 0.05f : std::min(1.0f, 0.75f + 0.25f * (2 * c - 1));
    else
        preview = c < 0.5f ? 1.9f * c + 0.05f : std::min(1.224f, 1 + 2.74f * (2 * c - 1));
    const int32_t down = ButtonDown();
    // The oil brush's size grows with its path; an idle brush is shown at full length.
    const float savedPath = tool->pathLength;
    if (toolId == kOil && (!down || tool->pathLength <= 1)) tool->pathLength = 10000;
    const float r = canvas->zoom * tool->GetBrushSize(std::clamp(preview, 0.0f, 1.0f)) * 0.5f;
    // Restored at once, because the altitude test below and the stroke itself depend on the real
    // path length.
    tool->pathLength = savedPath;

    zCFPoint p = n.sample.Position();
    canvas->CanvasToView(p);
    n.sample.SetPosition(p);

    float t = n.sample.altitude;
    // Once these tools are moving in a stroke they are treated as upright, which makes the next
    // step take the angle from the direction of travel and not from the pen's tilt.
    if ((toolId == kOil || toolId == kKnife || toolId == kRoller) && down && tool->pathLength > 0) {
        t = 1.0f;
        n.sample.altitude = 1.0f;
    }
    if (t > 0.95f) {
        // Azimuth counts in turns. The arctangent adds between -0.5 and 0.5, so the sum reaches at
        // most 1.25 and one subtraction is enough: travel to the right gives 0.75, travel to the
        // left 1.25 and so 0.25.
        n.sample.azimuth = std::atan2(dir.y, dir.x) / kTwoPi + 0.75f;
        if (n.sample.azimuth > 1) n.sample.azimuth -= 1;
    }
    if (toolId == kGlitter || toolId == kAirbrush) {
        // The spray angle limits how upright the outline may look; a property of 0.8 caps the
        // altitude at 0.5. The test after it uses t, the altitude before this cap, since the
        // capped one could no longer exceed 0.95.
        n.sample.altitude = std::min(n.sample.altitude, 1 - tool->GetProperty(kSprayAngleStringId) / 1.6f);
        if (t > 0.95f) n.sample.azimuth += tool->flip ? 0.75f : 0.25f;
    }
    // Converts turns to radians with the canvas rotation taken out. fmod keeps the sign of its
    // input, so -0.25 of a turn stays negative and is lifted to 0.75. LookupSinCos depends on this
    // range, as it clamps larger angles instead of wrapping them.
    float theta = std::fmod((1.5f - n.sample.azimuth - canvas->rotation) * kTwoPi, kTwoPi);
    if (theta < 0) theta += kTwoPi;
    // The corner word carries the tool id from here on, and this is what the invalidation,
    // EraseShown and Draw use to choose the shapes.
    n.sample.corner = toolId;
    n.extra[kOutlineErase] = erasing;
    n.extra[kOutlineButton] = down;
    SetWordF(n, kOutlineAngle, theta);
    SetWordF(n, kOutlineZoom, canvas->zoom);
    SetWordF(n, kOutlineRadius, r);
    SetWordF(n, kOutlineRadius2, r * tool->GetTapLength());
    return true;
}

// The common way out when no outline may stand: the painted one is erased and the record is marked
// so that Draw paints nothing. The return value tells UpdateCursor to fall back to another cursor.
int32_t CKV2CursorManager::NoOutline() {
    EraseShown();
    record.extra[kOutlineErase] = 1;
    erasing = 0;
    return kNoOutline;
}

void CKV2CursorManager::EraseShown() {
    const int32_t id = shown.sample.corner;
    if (id < kOil || id > kRoller || !canvas || !canvas->viewPort) return;
    // Draw chose the shapes by the record's own button word.
    const int32_t down = shown.extra[kOutlineButton];
    // Passing the same button state as before and after selects the shapes of that state alone,
    // which are the ones Draw painted. The corner is then cleared so that the same area is not
    // invalidated again.
    InvalidateRecord(shown, 1, down, down);
    shown.sample.corner = kCursorNone;
}

// Runs in two passes: the first invalidates the area of the old record, the second stores the new
// record with its points and invalidates its area. With `erasing` set the new record carries the
// erase word, so Draw leaves both areas without an outline.
int32_t CKV2CursorManager::RenderOutline(const CStrokeSample* sample, int32_t force) {
    if (!canvas || !canvas->viewPort) {
        erasing = 0;
        return kNoOutline;
    }
    if (outlineHidden && !erasing) return NoOutline();
    const int32_t b = ButtonDown();
    // A copy, because the second pass overwrites `record` while the comparison still needs the
    // earlier one.
    const CCursorSample old = record;
    for (int32_t pass = 0; pass < 2; ++pass) {
        if (pass == 0 && record.sample.corner == kCursorNone) continue;
        CCursorSample n;
        if (!BuildRecord(n, sample)) {
            record.sample.corner = kCursorNone;
            return NoOutline();
        }
        // Below a radius of 8 view pixels no outline is shown. An erasing call carries on all the
        // same, because the old area still has to be invalidated.
        if (WordF(n, kOutlineRadius) < 8) {
            n.sample.corner = kCursorNone;
            if (!erasing) return NoOutline();
        }
        if (pass == 1) {
            // Draw never keeps a record with the erase word set, so an erasing call always differs
            // from a painted one here and clears it.
            if (!SameRecord(n, shown)) EraseShown();
            record = n;
            // Draw reads the blade and footprint corners the new record has.
            const int32_t id = record.sample.corner;
            if (id == kOil)
                SetEllipsePoints(record);
            else if (id == kGlitter || id == kAirbrush)
                SetSprayPoints(record);
            else if (id == kKnife || (id == kRoller && !b))
                SetBladePoints(record, b ? 1.0f : 0.6f);
            else if (id == kRoller)
                SetFootprintPoints(record);
        }
        // Tested after the record and points are stored, so the points are set again even when
        // nothing moved and no area needs redrawing.
        if (SameRecord(n, old) && !erasing) continue;
        InvalidateRecord(pass == 0 ? old : record, pass, buttonState, b);
        // The old record's area as Draw painted it is redrawn already.
        if (pass == 0 && SameRecord(old, shown) && buttonState == old.extra[kOutlineButton])
            shown.sample.corner = kCursorNone;
    }
    if (force) canvas->viewPort->Present();
    // Updated after both passes, since InvalidateRecord needs the former state to tell a press
    // from a release.
    buttonState = b;
    erasing = 0;
    return 0;
}

// Cuts the rectangle to the view and drops what is empty, which lets callers pass on the empty
// results of RowBands unchecked.
void CKV2CursorManager::InvalidateViewRect(const zCRect& rect) {
    zCRect r = rect;
    const zCPoint size = canvas->viewPort->Size();
    if (r.Intersect(zCRect(0, 0, size.x, size.y)) && !r.IsEmpty()) canvas->viewPort->InvalidateRect(r);
}

zCRect CKV2CursorManager::PointsBounds(int32_t count, float grow) const {
    float l = points[0].x, t = points[0].y, r = points[0].x, b = points[0].y;
    for (int32_t i = 1; i < count; ++i) {
        l = std::min(l, points[i].x);
        r = std::max(r, points[i].x);
        t = std::min(t, points[i].y);
        b = std::max(b, points[i].y);
    }
    // Right and bottom are exclusive, hence the added 1: a right edge of 10.2 grown by 3.75 rounds
    // up to 14, and the box ends at 15 so that column 14 is inside.
    return zCRect(static_cast<int32_t>(std::floor(l - grow)), static_cast<int32_t>(std::floor(t - grow)),
                  static_cast<int32_t>(std::ceil(r + grow)) + 1, static_cast<int32_t>(std::ceil(b + grow)) + 1);
}

// Sets the two ends of a blade through the centre, k times the radius to each side: with radius 50
// and k = 0.6 it is 60 pixels long. Points 2 and 3 keep their former values.
void CKV2CursorManager::SetBladePoints(const CCursorSample& r, float k) {
    const float radius = WordF(r, kOutlineRadius);
    const float angle = kPi / 2 - WordF(r, kOutlineAngle);
    points[0] = Turn(0, -k * radius, angle, r.sample.Position());
    points[1] = Turn(0, k * radius, angle, r.sample.Position());
}

// The corners go round the rectangle in order, so each one and its successor form an edge; Draw
// and InvalidateFootprint both depend on that.
void CKV2CursorManager::SetFootprintPoints(const CCursorSample& r) {
    const float h = WordF(r, kOutlineRadius);
    const float w = WordF(r, kOutlineRadius2);
    const float angle = kPi / 2 - WordF(r, kOutlineAngle);
    points[0] = Turn(w, -h, angle, r.sample.Position());
    points[1] = Turn(w, h, angle, r.sample.Position());
    points[2] = Turn(-w, h, angle, r.sample.Position());
    points[3] = Turn(-w, -h, angle, r.sample.Position());
}

// The corners serve for their bounding box alone. That box is the same whether the rectangle is
// turned by an angle or by its opposite, so the sign of the angle has no effect here.
void CKV2CursorManager::SetEllipsePoints(const CCursorSample& r) {
    const float a = 0.9f * WordF(r, kOutlineRadius);
    const float b = 0.9f * WordF(r, kOutlineRadius2);
    const float angle = WordF(r, kOutlineAngle) - kPi / 2;
    points[0] = Turn(b, -a, angle, r.sample.Position());
    points[1] = Turn(b, a, angle, r.sample.Position());
    points[2] = Turn(-b, a, angle, r.sample.Position());
    points[3] = Turn(-b, -a, angle, r.sample.Position());
}

void CKV2CursorManager::SetSprayPoints(const CCursorSample& r) {
    // The margin is already part of R, which is why InvalidateBand adds none to the box of this
    // shape.
    const float R = 0.9f * WordF(r, kOutlineRadius) + kBandMargin;
    const float t = r.sample.altitude;
    float S = 0, C = 1;
    LookupSinCos(WordF(r, kOutlineAngle), S, C);
    // The box reaches further on the side the tilted shape shifts to: at t = 0.5 and R = 100 that
    // side lies 170 from the pointer, and at t = 1 it lies 100.
    const float x0 = -R, y0 = -R * (1 + 1.4f * (1 - t));
    const float x1 = R, y1 = (0.9f * Bias(t * t, 0.81f) + 0.1f) * R;
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    for (int32_t i = 0; i < 4; ++i)
        points[i] = zCFPoint(r.sample.x + C * xs[i] + S * ys[i], r.sample.y - S * xs[i] + C * ys[i]);
}

void CKV2CursorManager::InvalidateRing(const CCursorSample& r) {
    const int32_t id = r.sample.corner;
    // Must use the same factor as Draw, or the invalidated ring would miss the painted one.
    const float rho = WordF(r, kOutlineRadius) * ((id == kKnife || id == kRoller) ? 1.0f : 0.9f);
    const float inner = std::max(0.0f, rho - kRingMargin);
    const float outer = rho + kRingMargin;
    // Twelve pieces of 30 degrees; each sector's corners bound it, as the axes fall on
    // sector edges.
    for (int32_t k = 0; k < 12; ++k) {
        const float a0 = kTwoPi * static_cast<float>(k) / 12;
        const float a1 = kTwoPi * static_cast<float>(k + 1) / 12;
        const float xs[4] = {inner * std::cos(a0), outer * std::cos(a0), inner * std::cos(a1), outer * std::cos(a1)};
        const float ys[4] = {inner * std::sin(a0), outer * std::sin(a0), inner * std::sin(a1), outer * std::sin(a1)};
        const auto [xl, xr] = std::minmax_element(xs, xs + 4);
        const auto [yt, yb] = std::minmax_element(ys, ys + 4);
        InvalidateViewRect(zCRect(static_cast<int32_t>(std::floor(r.sample.x + *xl)),
                                  static_cast<int32_t>(std::floor(r.sample.y + *yt)),
                                  static_cast<int32_t>(std::ceil(r.sample.x + *xr)) + 1,
                                  static_cast<int32_t>(std::ceil(r.sample.y + *yb)) + 1));
    }
}

// Overwrites points 0 and 1, so callers that need them must save them first.
void CKV2CursorManager::InvalidateLine(const zCFPoint& a, const zCFPoint& b) {
    points[0] = a;
    points[1] = b;
    const zCRect box = PointsBounds(2, kBandMargin);
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float len = std::sqrt(ex * ex + ey * ey);
    if (len <= 0) return;
    // The band's pixels on a row, solved from its distance across the line and widened by
    // a pixel each side against rounding: a superset of what the band's test accepts.
    const float nx = -ey / len;
    const float ny = ex / len;
    const float left = static_cast<float>(box.left), right = static_cast<float>(box.right - 1);
    RowBands bands;
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const float c = (static_cast<float>(y) - a.y) * ny;
        float x0 = left, x1 = right;
        // On a nearly horizontal line a row lies wholly inside the band or wholly outside it, so c
        // alone decides.
        if (std::fabs(nx) < 1e-6f) {
            if (std::fabs(c) > kBandMargin + 0.01f) continue;
        } else {
            x0 = a.x + (-kBandMargin - c) / nx;
            x1 = a.x + (kBandMargin - c) / nx;
            if (x0 > x1) std::swap(x0, x1);
            // Bounds the columns before they become integers, since a small nx can send them far
            // beyond the view.
            x0 = std::max(x0, left - 1);
            x1 = std::min(x1, right + 1);
        }
        const int32_t first = std::max(box.left, static_cast<int32_t>(std::floor(x0)));
        const int32_t last = std::min(box.right - 1, static_cast<int32_t>(std::ceil(x1)));
        if (first <= last) InvalidateViewRect(bands.Add(y, y + 1, first, last + 1));
    }
    InvalidateViewRect(bands.Finish());
}

void CKV2CursorManager::InvalidateBlade(const CCursorSample& r, float k) {
    // The points belong to the record Draw will paint, whereas r may be an older one, so they are
    // put back at the end.
    const zCFPoint keep[4] = {points[0], points[1], points[2], points[3]};
    SetBladePoints(r, k);
    InvalidateLine(points[0], points[1]);
    for (int32_t i = 0; i < 4; ++i) points[i] = keep[i];
}

void CKV2CursorManager::InvalidateFootprint(const CCursorSample& r) {
    const zCFPoint keep[4] = {points[0], points[1], points[2], points[3]};
    SetFootprintPoints(r);
    // A second copy is needed, because InvalidateLine overwrites points 0 and 1 while later edges
    // still have to be read. The mask wraps the last corner back to the first.
    const zCFPoint corners[4] = {points[0], points[1], points[2], points[3]};
    for (int32_t i = 0; i < 4; ++i) InvalidateLine(corners[i], corners[(i + 1) & 3]);
    for (int32_t i = 0; i < 4; ++i) points[i] = keep[i];
}

void CKV2CursorManager::InvalidateBand(int32_t shape, const CCursorSample& r, float k, int32_t rowStep) {
    const zCFPoint keep[4] = {points[0], points[1], points[2], points[3]};
    if (shape == kOil)
        SetEllipsePoints(r);
    else
        SetSprayPoints(r);
    const zCRect box = PointsBounds(4, shape == kOil ? kBandMargin : 0.0f);
    const zCFPoint at = r.sample.Position();
    const float theta = WordF(r, kOutlineAngle);
    float S = 0, C = 1;
    LookupSinCos(theta, S, C);
    const float a = k * WordF(r, kOutlineRadius);
    const float b = k * WordF(r, kOutlineRadius2);
    // The same tests as in Draw but with the wider margin, so a pixel drawn at the same geometry
    // is also found here.
    const auto in = [&](int32_t x, int32_t y) {
        BandHit hit;
        const float px = static_cast<float>(x), py = static_cast<float>(y);
        return shape == kOil ? EllipseHit(at, a, b, theta, kBandMargin, px, py, hit)
                             : SprayHit(at, a, r.sample.altitude, S, C, kBandMargin, px, py, hit);
    };
    RowBands bands;
    for (int32_t y0 = box.top; y0 < box.bottom; y0 += rowStep) {
        // Starts as an empty span. Each row of the group can only widen it, and a group without
        // hits adds nothing.
        int32_t first = box.right, last = box.left - 1;
        // Only a row's outermost hits matter: search in from each end.
        for (int32_t y = y0; y < std::min(y0 + rowStep, box.bottom); ++y) {
            // The oil's band lies within its ellipse's chord of the row: the search
            // starts there rather than at the box's edges, a long way off for a long
            // thin ellipse.
            int32_t from = box.left, to = box.right;
            if (shape == kOil) {
                float x0 = 0, x1 = 0;
                if (!EllipseColumns(at, a, b, theta, kBandMargin, static_cast<float>(y), x0, x1)) continue;
                from = std::max(box.left, static_cast<int32_t>(std::clamp(std::floor(x0), -1e9f, 1e9f)));
                to = std::min(box.right, static_cast<int32_t>(std::clamp(std::ceil(x1), -1e9f, 1e9f)) + 1);
                if (from >= to) continue;
            }
            int32_t x = from;
            while (x < std::min(first, to) && !in(x, y)) ++x;
            if (x >= to) continue;
            first = std::min(first, x);
            // The backward search stops at the rightmost hit so far, as a hit further left could
            // not widen the group's span.
            x = to - 1;
            while (x > last && !in(x, y)) --x;
            last = std::max(last, x);
        }
        if (first <= last) InvalidateViewRect(bands.Add(y0, y0 + rowStep, first, last + 1));
    }
    InvalidateViewRect(bands.Finish());
    for (int32_t i = 0; i < 4; ++i) points[i] = keep[i];
}

// `was` and `now` are the button states before and after, and `pass` tells the old record (0) from
// the new one (1). They matter for the knife and the roller, whose shapes change with the button;
// an id with no outline invalidates nothing.
void CKV2CursorManager::InvalidateRecord(const CCursorSample& r, int32_t pass, int32_t was, int32_t now) {
    const int32_t id = r.sample.corner;
    if (id == kOil) {
        InvalidateBand(kOil, r, 0.9f, 1);
    } else if (IsRingTool(id)) {
        InvalidateRing(r);
    } else if (id == kGlitter || id == kAirbrush) {
        InvalidateBand(kGlitter, r, 0.9f, 4);
    } else if (id == kKnife) {
        if (!was && !now) {
            InvalidateRing(r);
            InvalidateBlade(r, 0.6f);
        } else if (!was && now) {
            // On a press the ring vanishes, so it is cleared at the old place. The full blade lies
            // over the shorter one on the same line, which therefore needs no call of its own.
            if (pass == 0) InvalidateRing(r);
            InvalidateBlade(r, 1.0f);
        } else if (was && !now) {
            InvalidateRing(r);
            InvalidateBlade(r, 1.0f);
            InvalidateBlade(r, 0.6f);
        } else {
            InvalidateBlade(r, 1.0f);
        }
    } else if (id == kRoller) {
        if (!was && !now) {
            InvalidateRing(r);
            InvalidateBlade(r, 0.6f);
        } else if (!was && now) {
            // The footprint's edges do not run along the short blade through its middle, so here
            // the blade has to be cleared separately from the old place.
            if (pass == 0) {
                InvalidateRing(r);
                InvalidateBlade(r, 0.6f);
            }
            InvalidateFootprint(r);
        } else if (was && !now) {
            if (pass == 0) InvalidateFootprint(r);
            InvalidateRing(r);
            InvalidateBlade(r, 0.6f);
        } else {
            InvalidateFootprint(r);
        }
    }
}

// Paints the stored record into the image within `update`. It relies on RenderOutline having set
// the points for this record, and it clears `drawn` first so that each early return reports that
// nothing is showing.
void CKV2CursorManager::Draw(const zCRect& update, CImage* image) {
    drawn = 0;
    const int32_t id = record.sample.corner;
    if (!canvas || !image || canvas->viewDrag || outlineHidden || id < 4900 || id > 4915) return;
    if (record.extra[kOutlineErase]) return;
    const bool ring = IsRingTool(id);
    const bool spray = id == kGlitter || id == kAirbrush;
    const bool down = record.extra[kOutlineButton] != 0;
    const bool withRing = ring || ((id == kKnife || id == kRoller) && !down);
    if (id != kOil && !ring && !spray && id != kKnife && id != kRoller) return;
    // Drawn, though perhaps outside this update: the record is what the view shows.
    drawn = 1;
    shown = record;

    const zCFPoint at = record.sample.Position();
    const float radius = WordF(record, kOutlineRadius);
    const float theta = WordF(record, kOutlineAngle);
    const float rho = radius * ((id == kKnife || id == kRoller) ? 1.0f : 0.9f);
    float S = 0, C = 1;
    LookupSinCos(theta, S, C);
    const float a = 0.9f * radius;
    const float b = 0.9f * WordF(record, kOutlineRadius2);
    const float t = record.sample.altitude;

    // Only pixels of both the update rectangle and the image.
    zCRect clip = update;
    if (!clip.Intersect(zCRect(0, 0, image->width, image->height)) || clip.IsEmpty()) return;
    zCRect box;
    if (spray || id == kOil) {
        box = PointsBounds(4, kBandHalf + 1);
    } else {
        const float reach = std::max(rho, 2 * radius) + kBandHalf + 1;
        box = zCRect(static_cast<int32_t>(std::floor(at.x - reach)), static_cast<int32_t>(std::floor(at.y - reach)),
                     static_cast<int32_t>(std::ceil(at.x + reach)) + 1, static_cast<int32_t>(std::ceil(at.y + reach)) + 1);
        // A long footprint can reach beyond twice the radius, so its own corners give the box.
        if (id == kRoller && down) box = PointsBounds(4, kBandHalf + 1);
    }
    if (!clip.Intersect(box) || clip.IsEmpty()) return;

    CCanvasRenderer* renderer = canvas->GetRenderer();
    CImNav nav(image, nullptr);
    const zCFPoint p0 = points[0], p1 = points[1], p2 = points[2], p3 = points[3];
    // The ring, the lines and the ellipse cross few columns of a row: only those are
    // tested, the rest of a large outline's box being pixels the tests would refuse.
    const bool lines = !spray;
    const zCFPoint* ends[4][2] = {{&p0, &p1}, {&p1, &p2}, {&p2, &p3}, {&p3, &p0}};
    const int32_t lineCount = id == kRoller && down ? 4 : (id == kKnife || id == kRoller ? 1 : 0);
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
        const float py = static_cast<float>(y);
        // At most four runs are added: the footprint's four edges come without the ring, and
        // otherwise there is one ellipse, or the ring with one blade.
        std::pair<int32_t, int32_t> runs[5];
        int32_t runCount = 0;
        const auto addRun = [&](float x0, float x1) {
            const int32_t first = std::max(clip.left, static_cast<int32_t>(std::clamp(std::floor(x0), -1e9f, 1e9f)));
            const int32_t end = std::min(clip.right, static_cast<int32_t>(std::clamp(std::ceil(x1), -1e9f, 1e9f)) + 1);
            if (first < end) runs[runCount++] = {first, end};
        };
        if (!lines) {
            runs[runCount++] = {clip.left, clip.right};
        } else {
            float e0 = 0, e1 = 0;
            if (id == kOil && EllipseColumns(at, a, b, theta, kBandHalf, py, e0, e1)) addRun(e0, e1);
            if (withRing && std::fabs(py - at.y) <= rho + kBandHalf + 1)
                addRun(at.x - rho - kBandHalf - 1, at.x + rho + kBandHalf + 1);
            for (int32_t i = 0; i < lineCount; ++i) {
                float x0 = 0, x1 = 0;
                if (LineColumns(*ends[i][0], *ends[i][1], kBandHalf, py, x0, x1)) addRun(x0, x1);
            }
            // In order and apart, so that each pixel is tested once, left to right.
            for (int32_t i = 1; i < runCount; ++i)
                for (int32_t j = i; j > 0 && runs[j] < runs[j - 1]; --j) std::swap(runs[j], runs[j - 1]);
            int32_t merged = 0;
            for (int32_t i = 0; i < runCount; ++i) {
                // Runs that touch or overlap become one. For example, [3, 9) and [9, 14) join as
                // [3, 14).
                if (merged > 0 && runs[i].first <= runs[merged - 1].second)
                    runs[merged - 1].second = std::max(runs[merged - 1].second, runs[i].second);
                else
                    runs[merged++] = runs[i];
            }
            runCount = merged;
        }
        for (int32_t run = 0; run < runCount; ++run) {
            for (int32_t x = runs[run].first; x < runs[run].second; ++x) {
                const float px = static_cast<float>(x);
                BandHit hit;
                bool in = false;
                if (id == kOil) {
                    in = EllipseHit(at, a, b, theta, kBandHalf, px, py, hit);
                } else if (spray) {
                    in = SprayHit(at, a, t, S, C, kBandHalf, px, py, hit);
                } else {
                    // The first shape that holds the pixel wins, so where the blade meets the ring
                    // the pixel is blended once.
                    if (withRing) in = RingHit(at, rho, kBandHalf, px, py, hit);
                    if (!in && id == kKnife) in = LineHit(p0, p1, kBandHalf, true, px, py, hit);
                    if (!in && id == kRoller && !down) in = LineHit(p0, p1, kBandHalf, true, px, py, hit);
                    if (!in && id == kRoller && down) {
                        in = LineHit(p0, p1, kBandHalf, true, px, py, hit) ||
                             LineHit(p1, p2, kBandHalf, true, px, py, hit) ||
                             LineHit(p2, p3, kBandHalf, true, px, py, hit) ||
                             LineHit(p3, p0, kBandHalf, true, px, py, hit);
                    }
                }
                if (!in) continue;
                CPixel& pixel = nav.At(x, y);
                const CPixel before = pixel;
                CPixel lit = before;
                BlendPixelOver(lit, kOutlineTint);
                if (renderer) {
                    float sphi = 0, cphi = 1;
                    // Shades the band as a half-round tube. On the centre line the angle is 0 and
                    // the normal is (0, 0, -1); halfway out, at 1.375, it is 45 degrees; at the
                    // edge it lies flat along the direction across the band. Negative distances
                    // give negative angles, which LookupSinCos accepts.
                    LookupSinCos((kPi / 2) / kBandHalf * hit.distance, sphi, cphi);
                    CVector3 n;
                    n.Set(sphi * hit.nx, sphi * hit.ny, -cphi);
                    lit = renderer->ShadeOutlinePixel(n, lit);
                }
                // Full strength up to 1.75 pixels from the centre line, then a fade over the last
                // pixel: at 2.25 the weight is 127.5, rounded to 128, and at 2.75 it is 0.
                const float weight = std::round((kBandHalf - std::fabs(hit.distance)) * 255.0f);
                const uint32_t alpha = static_cast<uint32_t>(std::clamp(weight, 0.0f, 255.0f));
                BlendPixelLerpAlpha(pixel, alpha, lit);
            }
        }
    }
}
