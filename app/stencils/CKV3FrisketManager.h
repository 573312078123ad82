#pragma once
// CKV3FrisketManager: the stencils of the main window. Embedded in the main backdrop
// (as its CStencilStore) for as long as the backdrop lives, it keeps the list of
// stencils in order of installation, creates and installs them on the stencil layer
// (the root's descendant 7), and keeps two coverage masks in step with them:
// - the paint mask (the canvas's stencilMask, canvas pixels): the largest coverage of
//   every shown stencil of style 0 or 1; painting tools keep paint off it, and the
//   bake (ApplyCoverageToLayer) blends covered cells back from the snapshot layer;
// - the guide mask (window pixels, handed in by the backdrop): the largest display
//   alpha of every shown stencil of style 1 or 2.
// Both follow incrementally: a change rebuilds the union of the changed stencil's old
// and new area only. Menus, panes, the undo history and the painting file reach the
// stencils through the messages HandleMessage answers.

#include <cstdint>

#include "app/core/backdrop/CPaneFactory.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/StencilMessages.h"
#include "app/stencils/CWidgetEffectFrisketShadow.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/math/zMath.h"
#include "framework/core/text/zCString.h"

class CCanvas;
class CImage8;
class CImageBase;
class CWidget;
class zCStream;

// Widget ids the manager looks for under the root.
constexpr uint32_t kStencilLayerId = 7;
constexpr uint32_t kStencilPickerId = 52000;
// The pivot marker's widget record.
constexpr uint32_t kPivotMarkerResourceId = 100901;
// Where the marker's top-left corner lies from the pivot's view position.
constexpr int32_t kPivotMarkerDx = 4;
constexpr int32_t kPivotMarkerDy = 44;

class CKV3FrisketManager : public zCCmdTarget, public CStencilStore {
public:
    // Installs the stencil shadow for the reference panes while it lives.
    CKV3FrisketManager();
    // Empties the list; stencils still on the stencil layer forget the manager.
    ~CKV3FrisketManager() override;
    CKV3FrisketManager(const CKV3FrisketManager&) = delete;
    CKV3FrisketManager& operator=(const CKV3FrisketManager&) = delete;

    // ---- CStencilStore ----
    zResult AttachView(CWidget* root) override;
    // An image stencil (style 0, placed by the manager) from the image file.
    zResult AddStencil(const zCString& path) override;
    void FreeStencilImages() override;
    void StencilPictureSizes(zCArray<zCPoint>& sizes) override;
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // AddStencil over the grey image, answered with the new stencil's handle.
    CStencilHandle* AddImageStencil(CImage8* image, int32_t kind, int32_t style, const zCPoint& position) override;
    // AddStencil without an image: the kind's default shape.
    CStencilHandle* AddStencilAt(int32_t kind, int32_t style, const zCPoint& position) override;
    // The stroke constraint (FrisketConstraint.cpp). A stroke's first point on a
    // blocked guide-mask pixel moves to the nearest free one (out across the nearer
    // long edge of a guiding ruler under it).
    void ConstrainPoint(zCFPoint& p) override;
    // Appends the points the stroke passes through from lastGuidePoint towards p: the
    // target alone in open ground, every step along an edge. 0, or 5 when the list
    // cannot grow.
    [[nodiscard]] zResult ConstrainStroke(const zCFPoint& p, zCArray<zCFPoint>& points) override;
    // Squared view distance from p to the nearer long edge of a ruler of style 1 or 2
    // when p lies in its band, else -1. With withinLength p must also lie in the
    // ruler's widget bounds and between its ends; without, the band is endless.
    float RulerEdgeDistance(CFrisketWidget* ruler, const zCFPoint& p, int32_t withinLength) const;
    // The pixel (x, y) of the point, when free, placed inside it towards its freer side.
    static void RefineEdgePoint(zCFPoint& p, CImage8* mask);
    // Reads a stencil record into a new stencil and installs it; the stencil is
    // deleted when its record fails. unreadShapes (when given) receives the number of
    // shape pictures the stencil was made without, for they could not be read.
    [[nodiscard]] zResult LoadStencil(zCStream* stream, int64_t limit, int32_t* unreadShapes = nullptr);
    // The painting's rule for a stencil about to be installed: one with a shape picture
    // (no ruler) is weighed beside the painting's pictures and the stencils listed.
    // kSuccess, or kHandledResult once it is refused and the user told.
    [[nodiscard]] zResult AdmitStencil(CFrisketWidget* stencil);

    // ---- stencils ----
    // Creates, places and installs a stencil; null without a canvas or view, or on
    // any failure (nothing sent then). position (-1, -1) random, (-2, -2) the mouse.
    // An 8-bit image is the manager's from the call on, made into a stencil or not.
    CFrisketWidget* AddStencil(CImageBase* image, int32_t kind, uint32_t style, const zCPoint& position);
    [[nodiscard]] zResult InstallStencil(CFrisketWidget* stencil, float scale, float rotation, const zCFPoint& centre);
    [[nodiscard]] zResult RemoveStencil(CFrisketWidget* stencil);
    // Deletes every stencil: a new or opened painting starts with none but its own.
    void DeleteAllStencils();
    // The request's layer as a new image stencil lying over it.
    [[nodiscard]] zResult StencilFromLayer(CStencilFromLayerRequest* request);
    int32_t IndexOfStencil(CFrisketWidget* stencil) const;
    CFrisketWidget* FindStencilById(uint32_t stencilId) const;
    // The listed stencil the handle names, or null.
    CFrisketWidget* FindStencilByHandle(CStencilHandle* handle) const;

    // ---- masks ----
    [[nodiscard]] zResult UpdateStencilCoverage(CFrisketWidget* stencil);
    // Rebuilds both masks as the stencil's style asks, over the old and new areas.
    [[nodiscard]] zResult UpdateMasks(CFrisketWidget* stencil, const zCRect& oldCanvas, const zCRect& oldWidget);
    [[nodiscard]] zResult RebuildPaintMask(const zCRect& oldRect, const zCRect& newRect);
    [[nodiscard]] zResult RebuildGuideMask(const zCRect& oldRect, const zCRect& newRect);
    zResult ApplyCoverageToLayer();
    // Every stencil follows a resize the canvas took: scaled with the painting, or moved
    // with it into the larger or smaller canvas. Told only once the resize is whole; the
    // rebuild comes with the bracket that closes it.
    zResult AdaptToCanvasResize(const CCanvasResized& resized);
    // The guide mask the backdrop owns; the manager keeps it at the root's size.
    void SetGuideMask(CImage8* mask) override { guideMask = mask; }

    // ---- view mapping (the view's zoom, rotation and rectangle; no mirroring) ----
    zCFPoint CanvasToView(const zCFPoint& p) const;
    zCFPoint ViewToCanvas(const zCFPoint& p) const;

    // One draw of the placement generator, 0..1.
    float NextRandom();

    CCanvas* canvas = nullptr;
    zCArray<CFrisketWidget*> stencils;
    zCFPoint lastGuidePoint;
    RandomState random;
    CWidget* stencilLayer = nullptr;
    CWidget* root = nullptr;
    uint32_t placing = 0;
    CImage8* guideMask = nullptr;

    // The canvas view widget (the root's descendant 5), or null.
    CWidget* CanvasViewWidget() const;

private:
    // The stencil's widget bounds in the stencil layer.
    static zCRect WidgetBounds(CFrisketWidget* stencil);
    // A set message over one stencil or all: sends the undo notice, then applies.
    template <class Apply>
    int32_t ForStencils(CFrisketWidget* stencil, Apply apply);
    void PresentView();
    int32_t HandleFlag(uint32_t id, CStencilFlagRecord* record, int32_t set);
    int32_t HandleBracket(int32_t param);
    int32_t HandleReposition();
    int32_t HandleStyle(CStencilFlagRecord* record, int32_t set);
    int32_t HandleRestack(CFrisketWidget* stencil);
    int32_t HandleTurn(CStencilTurnRecord* record, int32_t set);

    CFrisketShadowFactory shadowFactory_;
};

// The stencil manager the pane factory hands the backdrop.
CStencilStore* MakeFrisketManager();
