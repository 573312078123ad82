#pragma once
// The base of every painting tool: the settings all tools share and their stored
// record, the tool messages, the stroke machinery that turns pointer samples into
// evenly spaced dabs, and the two brush loads. Each tool class supplies its limits,
// spacing, response curves and per-cell law through the virtual operations.

#include <cstdint>

#include "app/paint/cell/CPaintCell.h"
#include "app/paint/stroke/CPaintTarget.h"
#include "app/paint/stroke/CStrokeCanvas.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CStrokeSample.h"
#include "app/tools/base/CToolProperty.h"
#include "app/tools/shape/BrushShape.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/time/CTimer.h"

class zCStream;

enum : int32_t {
    kToolOilBrush = 4900,
    kToolPencil = 4901,
    kToolCrayon = 4902,
    kToolChalk = 4903,
    kToolInkPen = 4904,
    kToolPaletteKnife = 4905,
    kToolEraser = 4906,
    kToolSmudge = 4907,
    kToolPaintTube = 4908,
    kToolSampler = 4909,
    kToolMove = 4910,
    kToolRotate = 4911,
    kToolZoom = 4912,
    kToolGlitter = 4913,
    kToolAirbrush = 4914,
    kToolPaintRoller = 4915,
};

// The parameter of kMsgToolProperty.
struct CToolPropertyValue {
    uint32_t stringId;
    float value;
};

class CToolBase : public zCCmdTarget {
public:
    CToolBase();
    ~CToolBase() override;
    CToolBase(const CToolBase&) = delete;
    CToolBase& operator=(const CToolBase&) = delete;

    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // --- Settings ---
    virtual void ResetSettings();
    virtual CToolBase* ClearStrokeCount();
    virtual void Activate();
    virtual int32_t GetToolId();
    // Kept in [0.01, 10]; derives the tables again.
    virtual void SetSize(float size);
    virtual float GetSize();
    // The brush's size in cells for a pressure.
    virtual float GetBrushSize(float pressure);
    // Fills the current brush load with the current colour.
    virtual void OnStrokeBegin();
    virtual float GetPressure();
    virtual void SetPressure(float pressure);
    virtual int32_t UsesBrushLoad();
    virtual int32_t GetOptionFlag();
    virtual void SetOptionFlag(int32_t on);
    virtual float GetTapLength();
    virtual int32_t SetStrokeCount(int32_t count);
    virtual int32_t GetStrokeCount();
    virtual int32_t GetDabCount();
    virtual int32_t GetFlip();
    virtual void SetFlip(int32_t flip);
    [[nodiscard]] virtual zResult WriteSettings(zCStream* stream);
    // The stored properties in their block order.
    [[nodiscard]] virtual zResult WriteToolSettings(zCStream* stream);
    [[nodiscard]] virtual zResult ReadSettings(zCStream* stream);
    // Reads the stored properties that lie wholly inside the `length` bytes of the block;
    // the others keep their values.
    [[nodiscard]] virtual zResult ReadToolSettings(zCStream* stream, int32_t length);
    // Fills the response curves from the settings.
    virtual void DeriveSettings() = 0;
    virtual float GetMinSize() = 0;
    virtual float GetMaxSize() = 0;
    // Dab spacing in cells for a brush size.
    virtual float GetSpacingForSize(float size) = 0;
    virtual int32_t IsContinuous();
    virtual int32_t IsStillSilent();
    virtual float GetCornerCapLength();
    virtual float GetEndCapLength();
    virtual float GetStartCapLength();
    virtual CPixel GetCurrentColour();
    virtual float GetCurrentSheen();

    // --- Brush load ---
    virtual int32_t PicksUpPaint();
    virtual void PickUpFromCanvas(CStrokeCanvas* canvas, CPaintTarget* target);
    // Mixes one canvas cell (null outside the canvas) into one load cell.
    virtual void OnPickUpCell(const CPaintCell* cell, CWidePaintCell& loadCell, int32_t index);

    // --- Stamping ---
    // The stamps of one stroke step; `rect` receives the union of what they changed.
    // The first stamp starts a start cap behind the first sample.
    [[nodiscard]] virtual zResult StampFirstSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);
    // One stamp, two around a moderate turn, four around a sharp one, or a cap on each
    // side of a corner.
    [[nodiscard]] virtual zResult StampSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);
    // The end cap, or the whole tap when the stroke made no dab.
    [[nodiscard]] virtual zResult StampLastSegment(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);
    // The tool's law for one covered cell.
    virtual void ApplyToCell(CPaintCell* cell, int32_t grain, zCFPoint* position, float width,
                             int32_t coverage) = 0;
    // Adds a changed rectangle (inclusive) to the canvas's dirty area.
    virtual void MarkDirty(CStrokeCanvas* canvas, const zCRect& rect);

    virtual void OnLoadBrush();
    // Refreshes the current load before a stamp.
    virtual void LoadBrush(CStrokeCanvas* canvas, CPaintTarget* target);
    virtual void SmoothBrushLoad();
    // The paint to deposit at (along, x) of the swept quadrilateral; `amount` receives
    // curve a (callers pass 0).
    virtual void MixBrushLoad(CPaintCell& out, float& amount, float along, float x, float width);
    // Curves a and b (callers pass both as 0) and one curve of 120 points.
    virtual void SampleCurvePair(float& a, float& b, float x, float width);
    virtual float SampleCurve(const float* curve, float x, float width);
    // Paints the quadrilateral between the previous and the current edge points and
    // moves the previous edges to the current ones; `rect` receives what it changed
    // (nothing for a radius of 0 or a dab off the canvas).
    [[nodiscard]] virtual zResult StampDab(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);
    // Hands every covered cell to ApplyToCell: mode -1 the quadrilateral A0 A1 B1 B0,
    // 5 the triangle pivot A1 B1 and 6 the triangle pivot A0 B0 (crossed cross lines).
    // kOutOfMemory without cells or grain.
    [[nodiscard]] virtual zResult RasteriseSegment(CPaintTarget* target, int32_t mode, zCFPoint& pivot);

    // --- Stroke machinery ---
    // 1 when a new dab position is ready in the newest step sample.
    virtual int32_t NextStep(CStrokeCanvas* canvas);
    virtual float GetDirectionWeight();

    // --- Properties ---
    // The tool's property rows; the four operations below and the settings block are
    // built from them. None for the base.
    virtual CToolPropertyTable GetPropertyTable();
    // Appends one control per listed property, in the table's order; a failed growth
    // drops that control. 0.
    [[nodiscard]] virtual zResult GetPropertyList(zCArray<CToolProperty>* list);
    // Keeps the value to the property's range (NaN takes its lowest value); an id the
    // tool does not answer changes nothing. 0.
    [[nodiscard]] virtual zResult SetProperty(uint32_t stringId, float value);
    // 0.0 for an id the tool does not answer.
    virtual float GetProperty(uint32_t stringId);

    [[nodiscard]] virtual zResult BeginStroke(CStrokeCanvas* canvas, CPaintTarget* target, CStrokeSample& sample);
    [[nodiscard]] virtual zResult ContinueStroke(CStrokeCanvas* canvas, CPaintTarget* target, CStrokeSample& sample,
                                                 int32_t throttle);
    [[nodiscard]] virtual zResult EndStroke(CStrokeCanvas* canvas, CPaintTarget* target, CStrokeSample& sample);
    // Keeps the pointer direction between strokes. 0.
    [[nodiscard]] virtual zResult TrackPointer(CStrokeCanvas* canvas, CStrokeSample& sample);
    virtual CToolBase* SetTexturePhase(int32_t phase);
    virtual int32_t GetTexturePhase();

    int32_t toolId = 0;
    float size = 0.5f;
    int32_t flip = 0;
    float pressureSetting = 0.5f;
    float curves[kCurvePoints * 2];  // pairs (a, b); DeriveSettings fills them
    int32_t optionFlag = 1;
    int32_t dabCount = 0;
    int32_t strokeCount = 0;
    int32_t pointerTrackingStarted = 0;
    // The canvas the track samples were last taken on; only compared, never used.
    const CStrokeCanvas* trackCanvas = nullptr;
    int32_t settingsChanged = 0;
    float strokeMaxPressure = 0;
    int32_t stencilPass = 0;
    CStrokeTrack previousTrack;
    CStrokeTrack currentTrack;
    CStrokeSample lastSample;    // A
    CStrokeSample sampleBefore;  // B
    int32_t continueCount = 0;
    float queuePosition = 0;
    float carriedDistance = 0;
    float pathLength = 0;
    CTimer inputTimer;
    CTimer stepTimer;
    int32_t dabKind = 0;
    zCArray<CStrokeSample> queue;
    CStrokeSample step[3];  // S0, S1, S2 (newest)
    int64_t noiseSeed = 0;
    int32_t texturePhase = 0;
    float lastSegmentLength = 0;
    zCFPoint previousDabMidpoint;
    zCFPoint currentDabMidpoint;

private:
    // LoadBrush, then StampDab; its rectangle is united into `rect`.
    [[nodiscard]] zResult LoadAndStamp(CStrokeCanvas* canvas, CPaintTarget* target, zCRect& rect);
    void UniteDirty(CStrokeCanvas* canvas, const zCRect& r, zCRect& into);
    void TrackAirbrush(CStrokeCanvas* canvas, CStrokeSample& sample);
    void SetDirections();
};
