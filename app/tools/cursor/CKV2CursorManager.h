#pragma once
// CKV2CursorManager: which cursor the canvas view shows, and the current tool's outline
// drawn over the painting as a thin lit band. The manager keeps a record of the outline
// on screen; a pointer or pen change invalidates the old and the new outline's area on
// the view, and the canvas's redraw paints the outline through Draw.
//
// Cursor ids: -1 none, -2 the outline, 0 hidden, else a stock cursor of the backdrop.

#include <cstdint>

#include "app/tools/ToolMessages.h"
#include "app/tools/base/CStrokeSample.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCRect.h"

class CCanvas;
class CCanvasPort;
class CImage;
class CToolBase;
struct CVector3;

constexpr int32_t kCursorNone = -1;
constexpr int32_t kCursorOutline = -2;
constexpr int32_t kCursorHidden = 0;
constexpr int32_t kCursorStandard = 34;
constexpr int32_t kCursorMove = 36;
constexpr int32_t kCursorRotate = 37;
constexpr int32_t kCursorZoom = 38;
constexpr int32_t kCursorAlternative = 41;

// Result of RenderOutline when the pointer gets a stock cursor instead of an outline.
constexpr int32_t kNoOutline = 2;

// Words 7..12 of the outline record, by name.
enum : int32_t {
    kOutlineErase = 0,
    kOutlineButton = 1,
    kOutlineAngle = 2,
    kOutlineZoom = 3,
    kOutlineRadius = 4,
    kOutlineRadius2 = 5,
};

class CKV2CursorManager : public zCCmdTarget {
public:
    CKV2CursorManager();
    ~CKV2CursorManager() override = default;

    // 0xFF001007 canvas; 0xFF00103F the cursor for the sender when it is the canvas
    // view's widget (param: int32_t*);
    // 0xFF001040 / 0xFF001041 outline-hidden and alternative cursor (param: int32_t*).
    // Always 0.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    void SetOutlineHidden(int32_t flag) { outlineHidden = flag; }
    void SetAltCursor(int32_t flag) { altCursor = flag; }

    // Brings the pointer up to date for the widget under it (null: the pointer left the
    // window), asking every receiver under the root which cursor that widget shows;
    // the sample is in canvas coordinates (null: the tool's own track sample).
    void UpdateCursor(zCCmdTarget* widget, const CStrokeSample* sample, int32_t force);
    // The same for the canvas's view, as the stroke machinery and the stencils name it.
    void UpdateViewCursor(CCanvasPort* view, const CStrokeSample* sample, int32_t force);
    // Updates the outline record and invalidates the old and new outline's areas; 0, or
    // kNoOutline when no outline can be shown.
    int32_t RenderOutline(const CStrokeSample* sample, int32_t force);
    // Paints the outline's pixels inside the update rectangle and the image.
    void Draw(const zCRect& update, CImage* image);

    // The cursor the view should show under the current tool and keys (id is the
    // caller's answer so far).
    void AnswerCursorQuery(int32_t* id);

    // Sine and cosine from the shared table; a negative angle gets 2 pi added first.
    static void LookupSinCos(float angle, float& s, float& c);

    float Word(int32_t extra) const;

    // ---- fields ----
    int32_t outlineHidden = 0;
    int32_t altCursor = 0;
    CCanvas* canvas = nullptr;  // not owned
    int32_t currentId = kCursorNone;
    CCursorSample record;
    int32_t buttonState = 0;
    int32_t drawn = 0;
    zCFPoint points[4];
    // The record Draw last painted by (tool id -1: none since its area was invalidated):
    // whatever replaces the outline, that area is redrawn first, so no piece stays.
    CCursorSample shown;

private:
    int32_t StockId() const { return altCursor ? kCursorAlternative : kCursorStandard; }
    // The canvas view's widget, which this manager answers for; null without one.
    zCCmdTarget* ViewTarget() const;
    CToolBase* OutlineTool() const;
    int32_t ButtonDown() const;
    int32_t ControlDrag() const;
    // Builds the new record N from the sample; false when the tool has none.
    bool BuildRecord(CCursorSample& n, const CStrokeSample* sample);
    // No outline can be shown: the one on screen is erased and the record is drawn no
    // more; kNoOutline.
    int32_t NoOutline();
    // Invalidates the area of the outline Draw painted, once.
    void EraseShown();
    void InvalidateRecord(const CCursorSample& r, int32_t pass, int32_t was, int32_t now);
    void InvalidateRing(const CCursorSample& r);
    void InvalidateBand(int32_t shape, const CCursorSample& r, float k, int32_t rowStep);
    void InvalidateBlade(const CCursorSample& r, float k);
    void InvalidateLine(const zCFPoint& a, const zCFPoint& b);
    void InvalidateFootprint(const CCursorSample& r);
    void SetBladePoints(const CCursorSample& r, float k);
    void SetFootprintPoints(const CCursorSample& r);
    void SetEllipsePoints(const CCursorSample& r);
    void SetSprayPoints(const CCursorSample& r);
    void InvalidateViewRect(const zCRect& rect);
    zCRect PointsBounds(int32_t count, float grow) const;

    // The mark the next RenderOutline writes into the record's word 7.
    int32_t erasing = 0;
};

// The manager the main backdrop owns, or null.
extern zCServiceSlot<CKV2CursorManager> gCursorManager;
inline CKV2CursorManager* GetCursorManager() { return gCursorManager.Get(); }
