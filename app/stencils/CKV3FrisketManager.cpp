/*
 * Keeps the list of stencils over the canvas view and turns what they cover into two 8-bit masks:
 * the canvas's stencil mask in canvas pixels and the guide mask in widget pixels. Requests arrive
 * through HandleMessage or the adding calls, and each way of adding a stencil ends in
 * InstallStencil, which lists it, makes it a child of the stencil layer and draws it into the
 * masks. A mask is never patched for one stencil: the touched rectangles are cleared and redrawn
 * from the listed stencils that overlap them. A caller that moves or turns a stencil must
 * therefore read its old bounds first, change it, then rebuild over old and new. Paint already
 * laid under the stencils is settled by ApplyCoverageToLayer before the paint mask changes,
 * because that step reads the mask as it was.
 */
#include "app/stencils/CKV3FrisketManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/stencil/CFrisketShadowMaker.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellMap.h"
#include "app/stencils/FrisketMath.h"
#include "app/stencils/FrisketRender.h"
#include "app/stencils/StencilMessages.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/draw/CRegion.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/shell/CAppMac.h"
#include "framework/widgets/backdrop/CBackdrop.h"

namespace {

// Tile t of a cell map starts at canvas pixel (t % columns, t / columns) times this side.
constexpr int32_t kTileSide = CPaintCellMap::kTileSide;

// The look the manager gives every stencil's shadow.
const CFrisketShadowLook kStencilShadow{1.5f, zCPoint(1, 1), 4.0f, zCPoint(3, 3), 148};

// Where a rectangle leaves pieces to rebuild: the new one and what of the old lies
// outside it; empty pieces are dropped.
int32_t RebuildPieces(const zCRect& oldRect, const zCRect& newRect, zCRect out[5]) {
    // Five places are enough: the new rectangle and at most four remainders of the old. Old (0, 0,
    // 10, 10) and new (4, 0, 14, 10) give the new one and (0, 0, 4, 10). Equal rectangles give one
    // piece, two empty ones give none.
    int32_t n = 0;
    if (!newRect.IsEmpty()) out[n++] = newRect;
    if (oldRect.IsEmpty()) return n;
    if (newRect.IsEmpty()) {
        out[n++] = oldRect;
        return n;
    }
    zCRect rest[4];
    const int32_t count = SubtractRect(oldRect, newRect, rest);
    for (int32_t i = 0; i < count; ++i)
        if (!rest[i].IsEmpty()) out[n++] = rest[i];
    return n;
}

// Raises out[x] to the alpha of in[x] for left <= x < right.
void RaiseToAlpha(uint8_t* out, const CPixel* in, int32_t left, int32_t right) {
    // The larger value wins, so overlapping stencils combine the same way in any order: 100 and
    // 180 give 180, not their sum. The bytes can only rise here, so the caller clears them first.
    // Both pointers are indexed by the same x and have to be shifted to agree on it.
    for (int32_t x = left; x < right; ++x) {
        const uint8_t a = static_cast<uint8_t>(in[x] >> 24);
        if (a > out[x]) out[x] = a;
    }
}

bool Overlaps(const zCRect& a, const zCRect& b) {
    // Right and bottom edges are exclusive, so rectangles that only touch do not overlap: 0..10
    // and 10..20 fail the test 10 < 10.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// The caller gets a newly allocated manager and sees it only through the store's interface.
CStencilStore* MakeFrisketManager() { return new CKV3FrisketManager; }

// The shadow maker registered here is a member of this object, so the registration must not
// outlast the manager; the destructor takes it back.
CKV3FrisketManager::CKV3FrisketManager() {
    SeedRandomFromTime(&random);
    SetFrisketShadowMaker(&shadowFactory_);
}

CKV3FrisketManager::~CKV3FrisketManager() {
    // The stencils belong to the stencil layer, which may outlive the manager.
    for (int32_t i = 0; i < stencils.size; ++i) stencils.data[i]->manager = nullptr;
    stencils.RemoveAll();
    // Taken back only when it is still this manager's own; another maker registered in the
    // meantime stays.
    if (GetFrisketShadowMaker() == &shadowFactory_) SetFrisketShadowMaker(nullptr);
}

// ---- the view ----

zResult CKV3FrisketManager::AttachView(CWidget* view) {
    if (!view) return kSuccess;
    root = view;
    // Looked up once and kept, unlike the canvas view, which is searched for at each use. When the
    // view has no such child this is null, and InstallStencil then answers kResourceNotFound.
    stencilLayer = view->FindById(kStencilLayerId);
    return kSuccess;
}

CWidget* CKV3FrisketManager::CanvasViewWidget() const { return root ? root->FindById(kCanvasViewId) : nullptr; }

// Zooms, turns about the middle of the view rectangle, then adds the rectangle's origin. With view
// rectangle (10, 20, 210, 120), zoom 2 and a quarter turn, canvas point (100, 50) is (100, 50)
// from the middle after zooming, turns to (-50, 100) and lands at (60, 170). Without a canvas the
// point comes back unchanged.
zCFPoint CKV3FrisketManager::CanvasToView(const zCFPoint& p) const {
    if (!canvas) return p;
    const zCRect& r = canvas->viewRect;
    const double cx = (r.right - r.left) >> 1;
    const double cy = (r.bottom - r.top) >> 1;
    const double a = static_cast<double>(canvas->rotation) * kTwoPi;
    const double x = static_cast<double>(p.x) * canvas->zoom - cx;
    const double y = static_cast<double>(p.y) * canvas->zoom - cy;
    return zCFPoint(static_cast<float>(x * std::cos(a) - y * std::sin(a) + cx + r.left),
                    static_cast<float>(x * std::sin(a) + y * std::cos(a) + cy + r.top));
}

// Undoes CanvasToView in reverse order, with the same whole-number half sizes so that the two
// agree: (60, 170) in the example there goes back to (100, 50).
zCFPoint CKV3FrisketManager::ViewToCanvas(const zCFPoint& p) const {
    if (!canvas) return p;
    const zCRect& r = canvas->viewRect;
    const double cx = (r.right - r.left) >> 1;
    const double cy = (r.bottom - r.top) >> 1;
    const double a = -static_cast<double>(canvas->rotation) * kTwoPi;
    const double x = static_cast<double>(p.x) - r.left - cx;
    const double y = static_cast<double>(p.y) - r.top - cy;
    // A zoom of zero or less counts as 1, which keeps the division defined.
    const double z = canvas->zoom > 0.0f ? canvas->zoom : 1.0;
    return zCFPoint(static_cast<float>((x * std::cos(a) - y * std::sin(a) + cx) / z),
                    static_cast<float>((x * std::sin(a) + y * std::cos(a) + cy) / z));
}

// Sixteen bits over 65535, so both ends are reached: 0 gives 0 and 65535 gives exactly 1. Each
// call moves the manager's generator on.
float CKV3FrisketManager::NextRandom() { return static_cast<float>(DrawRandom(random) & 0xFFFFu) / 65535.0f; }

void CKV3FrisketManager::PresentView() {
    if (CWidget* view = CanvasViewWidget()) (void)view->Present();
}

zCRect CKV3FrisketManager::WidgetBounds(CFrisketWidget* stencil) { return stencil->bounds; }

// ---- the list ----

int32_t CKV3FrisketManager::IndexOfStencil(CFrisketWidget* stencil) const {
    // Only addresses are compared, so the stencil itself is never read.
    if (!stencil) return -1;
    for (int32_t i = 0; i < stencils.size; ++i)
        if (stencils.data[i] == stencil) return i;
    return -1;
}

// The first in list order answers when two stencils carry the same id.
CFrisketWidget* CKV3FrisketManager::FindStencilById(uint32_t stencilId) const {
    for (int32_t i = 0; i < stencils.size; ++i)
        if (stencils.data[i]->id == stencilId) return stencils.data[i];
    return nullptr;
}

// A handle is a member of its stencil, so its address identifies the stencil. The handle is not
// read, and one that belongs to no listed stencil gives null.
CFrisketWidget* CKV3FrisketManager::FindStencilByHandle(CStencilHandle* handle) const {
    if (!handle) return nullptr;
    for (int32_t i = 0; i < stencils.size; ++i)
        if (&stencils.data[i]->handle == handle) return stencils.data[i];
    return nullptr;
}

namespace {

// Takes a stencil that could not be installed off the stencil layer and deletes it.
void DiscardStencil(CFrisketWidget* stencil) {
    // A stencil that reached the layer has to go through it, or the layer would keep a pointer to
    // a deleted child. One that failed earlier has no parent and is deleted directly. Either way
    // the pointer is dead afterwards.
    if (CWidget* layer = stencil->parent; layer && layer->IndexOfChild(stencil) >= 0) {
        (void)layer->DeleteChild(stencil, 0);
        return;
    }
    delete stencil;
}

}  // namespace

// An 8-bit source is taken over whatever comes back: it becomes the stencil's or is deleted. A
// 32-bit source is only copied and stays the caller's. With a source, kindValue is not used. The
// position is in view coordinates, except that -1 in either coordinate lets the manager choose a
// place and -2 means the mouse.
CFrisketWidget* CKV3FrisketManager::AddStencil(CImageBase* source, int32_t kindValue, uint32_t styleValue,
                                              const zCPoint& position) {
    CWidget* view = CanvasViewWidget();
    if (!canvas || !view) {
        if (source && source->bitsPerPixel == 8) delete source;
        return nullptr;
    }
    auto* stencil = new CFrisketWidget;
    if (!stencil) {
        if (source && source->bitsPerPixel == 8) delete source;
        return nullptr;
    }
    stencil->manager = this;
    if (source) {
        if (stencil->SetShape(source) != kSuccess) {
            stencil->manager = nullptr;
            delete stencil;
            // An 8-bit image is the manager's from here on, made into a stencil or not.
            if (source->bitsPerPixel == 8) delete source;
            return nullptr;
        }
    } else {
        // A kind the stencil refuses leaves a stencil without size that never draws.
        (void)stencil->SetKind(kindValue);
    }
    (void)stencil->SetStyle(styleValue, 0);
    const double z = canvas->zoom > 0.0f ? canvas->zoom : 1.0;
    const double vw = view->GetWidth();
    const double vh = view->GetHeight();
    // A third of the mean of the view's two sides, in canvas pixels. A view of 1200 by 900 at zoom
    // 0.5 gives 2100 / 6 = 350 view pixels, which is 700 canvas pixels.
    const double d = (vw + vh) / 6.0 / z;
    float scaleValue = 1.0f;
    if (!source) {
        // Scale times zoom is 1, so a stencil without an image starts at the same size on screen
        // at any zoom.
        scaleValue = static_cast<float>(1.0 / z);
        // The ruler's length follows the view but is held to 100..1000: d = 700 gives 853, while d
        // = 3500, as when zoomed far out, stops at 1000.
        if (stencil->kind == kStencilRuler) {
            (void)stencil->SetRulerLength(static_cast<float>(std::clamp(TruncGeometry(d * 1.219), 100, 1000)), 0);
            // Without an answer the stencil keeps its own default unit. An answer of 0 is taken as
            // 1, and others are held to 0..4, so 9 becomes 4.
            int32_t units = 0;
            if (QueryBackbone(kMsgProjectUnits, this, msg_detail::Pack(&units)) == 0)
                stencil->rulerUnitsB = units == 0 ? 1 : std::clamp(units, 0, 4);
        }
    } else {
        // The image's longer side is made d canvas pixels long: with d = 700, an image 2800 wide
        // and 1000 high gets scale 0.25. The 400 only keeps the division defined for an image
        // without size.
        const int32_t longer = std::max(stencil->imageRect.right, stencil->imageRect.bottom);
        scaleValue = static_cast<float>(d / (longer > 0 ? longer : 400));
    }
    zCFPoint at(static_cast<float>(position.x), static_cast<float>(position.y));
    if (position.x == -1 || position.y == -1) {
        // The place is drawn within the part of the painting the view shows, so that a
        // new stencil never lands beside a painting smaller than the window.
        double left = 0.0;
        double top = 0.0;
        double right = vw;
        double bottom = vh;
        // All four corners are needed, since on a turned canvas any of them can be the outermost
        // one.
        const zCFPoint corners[4] = {CanvasToView(zCFPoint(0.0f, 0.0f)),
                                     CanvasToView(zCFPoint(static_cast<float>(canvas->width), 0.0f)),
                                     CanvasToView(zCFPoint(0.0f, static_cast<float>(canvas->height))),
                                     CanvasToView(zCFPoint(static_cast<float>(canvas->width),
                                                           static_cast<float>(canvas->height)))};
        double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const zCFPoint& c : corners) {
            minX = std::min(minX, double(c.x));
            maxX = std::max(maxX, double(c.x));
            minY = std::min(minY, double(c.y));
            maxY = std::max(maxY, double(c.y));
        }
        // Narrowed only when the painting's box and the view really overlap. With the painting
        // scrolled wholly out of sight, the full view remains the area to choose from.
        if (std::max(left, minX) < std::min(right, maxX) && std::max(top, minY) < std::min(bottom, maxY)) {
            left = std::max(left, minX);
            top = std::max(top, minY);
            right = std::min(right, maxX);
            bottom = std::min(bottom, maxY);
        }
        const double aw = right - left;
        const double ah = bottom - top;
        // Each coordinate falls between 0.5 and 0.8 of the area: for an area from 100 to 1100 the
        // x lies in 600..900. The chance offset keeps stencils added one after another from lying
        // exactly on top of each other.
        at.y = static_cast<float>(top + ah * (0.5 + 0.3 * NextRandom()));
        at.x = static_cast<float>(left + aw * (0.5 + 0.3 * NextRandom()));
        CWidget* picker = root ? root->FindById(kStencilPickerId) : nullptr;
        if (picker && picker->IsVisible()) {
            // Both rectangles are taken to window coordinates, where their middles can be
            // compared.
            zCRect pickerRect = picker->LocalBounds();
            picker->RectToWindow(pickerRect);
            zCRect viewRect = view->LocalBounds();
            view->RectToWindow(viewRect);
            const bool pickerLeft = (pickerRect.left + pickerRect.right) / 2 <= (viewRect.left + viewRect.right) / 2;
            // Replaces the x chosen above so that the stencil lands on the side away from the
            // picker: 0.7..0.9 of the width when the picker is on the left or in the middle,
            // otherwise 0.1..0.3. The y stays as chosen.
            at.x = static_cast<float>(left + aw * (pickerLeft ? 0.7 + 0.2 * NextRandom() : 0.1 + 0.2 * NextRandom()));
        }
    } else if (position.x == -2 || position.y == -2) {
        // The mouse comes in window coordinates and is moved into the stencil layer's, which are
        // used as view coordinates from here on.
        zCPoint mouse = GetShellApp() ? GetShellApp()->GetMousePosition() : zCPoint(0, 0);
        if (stencilLayer) stencilLayer->PointFromWindow(mouse);
        at = zCFPoint(static_cast<float>(mouse.x), static_cast<float>(mouse.y));
    }
    // Whichever way the place was found, it is in view coordinates here. The stencil wants an
    // offset from the canvas centre: canvas point (700, 300) on a 1000 by 800 canvas becomes (200,
    // -100).
    const zCFPoint canvasPoint = ViewToCanvas(at);
    const zCFPoint centre(canvasPoint.x - static_cast<float>(canvas->width) / 2.0f,
                          canvasPoint.y - static_cast<float>(canvas->height) / 2.0f);
    if (InstallStencil(stencil, scaleValue, 0.0f, centre) != kSuccess) {
        // A stencil that failed after being listed (its rebuild, say) leaves the list
        // before it goes.
        if (const int32_t index = IndexOfStencil(stencil); index >= 0) stencils.RemoveAt(index, 1);
        stencil->manager = nullptr;
        DiscardStencil(stencil);
        return nullptr;
    }
    // InstallStencil appends, so the new stencil's index is the last one. The record lives on the
    // stack, so a receiver must not keep its address.
    const CStencilAddedRecord added{stencils.size - 1, stencil};
    SendToBackbone(kMsgStencilAdded, this, msg_detail::Pack(&added));
    SendToBackbone(kMsgSetModified, this, 0);
    return stencil;
}

// The handle lies inside the stencil and lives only as long as it does; the caller must not delete
// it. The image is taken over even when null comes back.
CStencilHandle* CKV3FrisketManager::AddImageStencil(CImage8* image, int32_t kindValue, int32_t styleValue,
                                                    const zCPoint& position) {
    CFrisketWidget* stencil = AddStencil(image, kindValue, static_cast<uint32_t>(styleValue), position);
    return stencil ? &stencil->handle : nullptr;
}

CStencilHandle* CKV3FrisketManager::AddStencilAt(int32_t kindValue, int32_t styleValue, const zCPoint& position) {
    CFrisketWidget* stencil = AddStencil(nullptr, kindValue, static_cast<uint32_t>(styleValue), position);
    return stencil ? &stencil->handle : nullptr;
}

// A file that cannot be opened gives kStreamError and one that cannot be decoded gives the
// decoder's own code. Every later failure, a refusal by the painting included, is reported as
// kCreateObjectError because AddStencil answers only with null.
zResult CKV3FrisketManager::AddStencil(const zCString& path) {
    zCFile file;
    const zCFRef ref(path);
    if (file.Open(ref, zCFile::kReadOnly) != kSuccess) return kStreamError;
    auto* image = new CImage8;
    if (!image) return kOutOfMemory;
    const zResult loaded = LoadImage(&file, image);
    if (loaded != kSuccess) {
        delete image;
        return loaded;
    }
    // The image is the new stencil's, or deleted when none could be made.
    return AddStencil(image, kStencilImage, 0, zCPoint(-1, -1)) ? kSuccess : kCreateObjectError;
}

// On failure the stencil is not deleted, and depending on how far it got it may already be listed
// and be a child of the layer; the caller has to discard it. The question of admission comes first
// so that a refused stencil changes nothing. The placement setters run with their rebuild flag at
// 0, which leaves a single rebuild at the end.
zResult CKV3FrisketManager::InstallStencil(CFrisketWidget* stencil, float scaleValue, float turns,
                                           const zCFPoint& centre) {
    if (!stencil) return kBadParameter;
    // Here a stencil joins the painting (from the picker, a layer, a file or a step):
    // the painting's rule first.
    if (zResult refused = AdmitStencil(stencil)) return refused;
    (void)ApplyCoverageToLayer();
    (void)stencil->SetScale(scaleValue, 0, 0);
    (void)stencil->SetRotation(turns, 0, 0);
    (void)stencil->SetCentre(centre, 0);
    stencil->SetHitThreshold(10);
    (void)stencil->SetVisible(static_cast<int32_t>(stencil->shownFlag), 0);
    // Up to here the flag held the visibility to start with. It is then free for HandleBracket,
    // which keeps each stencil's visibility in it while the stencils are hidden.
    stencil->shownFlag = 1;
    CWidgetEffectBase* shadow = shadowFactory_.MakeShadow(kStencilShadow);
    if (!shadow) return kCreateObjectError;
    if (zResult r = stencil->SetUnderEffect(shadow, 0, 0); r != kSuccess) return r;
    stencil->SetCanFocus(0);
    stencil->EnableEvents(kEventHeartbeat, 0);
    // The lambda captures nothing, so it can serve as a plain function pointer; the manager
    // travels as an integer beside it. The handled cell is written only when the press handler
    // names a widget, and a missing point becomes a default one.
    stencil->SetLeftDownCallback(
        [](uintptr_t self, CWidget* widget, zHandledCell* handled, zCPoint* point) -> int32_t {
            CWidget* out = nullptr;
            const int32_t r = OnStencilLeftDown(reinterpret_cast<CKV3FrisketManager*>(self),
                                                static_cast<CFrisketWidget*>(widget), &out, point ? *point : zCPoint());
            if (handled && out) *handled = reinterpret_cast<zHandledCell>(out);
            return r;
        },
        reinterpret_cast<uintptr_t>(this));
    stencil->SetRightDownCallback(
        [](uintptr_t self, CWidget* widget, zHandledCell* handled, zCPoint*) -> int32_t {
            CWidget* out = nullptr;
            const int32_t r = OnStencilRightDown(reinterpret_cast<CKV3FrisketManager*>(self),
                                                 static_cast<CFrisketWidget*>(widget), &out);
            if (handled && out) *handled = reinterpret_cast<zHandledCell>(out);
            return r;
        },
        reinterpret_cast<uintptr_t>(this));
    if (stencils.Add(stencil) != kSuccess) return kOutOfMemory;
    // Without a stencil layer the stencil has nowhere to live, which counts as a failure. The
    // entry just added is then taken out again, so that the list does not point to a stencil the
    // caller is about to delete.
    const zResult added = stencilLayer ? stencilLayer->AddChild(stencil, 0) : kResourceNotFound;
    if (added != kSuccess) {
        stencils.RemoveAt(stencils.size - 1, 1);
        return added;
    }
    // The pivot marker is the stencil's extra: one that memory (or resources without it)
    // cannot make leaves the stencil as it is, told nothing in the framework's words.
    CImWidget* marker = nullptr;
    {
        const zCHeldReports held;
        marker = CImWidget::CreateFromRes(kPivotMarkerResourceId, nullptr, nullptr);
    }
    if (marker) {
        marker->resourceId = 0;
        (void)marker->SetVisible(stencil->IsVisible(), 0);
        // The layer cannot be null here, since the stencil was added to it just above. Once
        // attached, the marker goes with the stencil; a marker the layer refuses has no owner and
        // is deleted on the spot.
        if (stencilLayer->AddChild(marker, 0) == kSuccess) {
            stencil->AttachPivotMarker(marker);
            marker->SetLeftDownCallback(
                [](uintptr_t owner, CWidget* widget, zHandledCell* handled, zCPoint*) -> int32_t {
                    CWidget* out = nullptr;
                    const int32_t r = OnPivotMarkerLeftDown(reinterpret_cast<CFrisketWidget*>(owner), widget, &out);
                    if (handled && out) *handled = reinterpret_cast<zHandledCell>(out);
                    return r;
                },
                reinterpret_cast<uintptr_t>(stencil));
        } else {
            delete marker;
        }
    }
    // The rebuild has to come before the masks, because they copy the display image at the widget
    // bounds it sets. Nothing of this stencil lay in the masks before, so its present area serves
    // as both old and new. A mask that fails still lets the stencil fade in, while a failed
    // rebuild does not.
    zResult result = stencil->Rebuild(1);
    if (result == kSuccess) {
        const CFrisketStyle& look = FrisketStyle(stencil->style);
        if (look.guideMask) result = RebuildGuideMask(stencil->bounds, stencil->bounds);
        if (look.paintMask) {
            const zCRect r = stencil->GetCanvasBounds();
            const zResult painted = RebuildPaintMask(r, r);
            if (result == kSuccess) result = painted;
        }
        stencil->StartFadeIn(0);
    }
    return result;
}

// Appends to the array without emptying it first.
void CKV3FrisketManager::StencilPictureSizes(zCArray<zCPoint>& sizes) {
    // As the painting file writes them: every stencil but a ruler with its shape.
    for (int32_t i = 0; i < stencils.size; ++i) {
        CFrisketWidget* stencil = stencils.data[i];
        const CImage8* shape = stencil && stencil->kind != kStencilRuler ? stencil->GetShapeImage() : nullptr;
        if (shape) (void)sizes.Add(zCPoint(shape->width, shape->height));
    }
}

// Asks the application root whether the painting can take a shape of this width and height. Any
// answer but kSuccess becomes kHandledResult, which stops InstallStencil. A ruler or a stencil
// without an image has no picture to weigh and is admitted unasked.
zResult CKV3FrisketManager::AdmitStencil(CFrisketWidget* stencil) {
    // As StencilPictureSizes weighs the stencils listed.
    const CImage8* shape = stencil && stencil->kind != kStencilRuler ? stencil->GetShapeImage() : nullptr;
    if (!shape) return kSuccess;
    CPaintingChange change;
    change.addsStencil = true;
    change.stencilWidth = shape->width;
    change.stencilHeight = shape->height;
    return Send(MsgTo::kRoot, kMsgAdmitPaintingChange, this, &change) == kSuccess ? kSuccess : kHandledResult;
}

zResult CKV3FrisketManager::LoadStencil(zCStream* stream, int64_t limit, int32_t* unreadShapes) {
    auto* stencil = new CFrisketWidget;
    if (!stencil) return kOutOfMemory;
    // Known while loading, so that the shape is weighed against the canvas, and kept
    // while installing, so that a stencil that fails leaves the list as it goes.
    stencil->manager = this;
    // The stencil is not yet in the layer at this point, so a plain delete is enough.
    if (const zResult loaded = stencil->Load(stream, limit); loaded != kSuccess) {
        delete stencil;
        return loaded;
    }
    // Passed on before installing, so the caller learns the count even when the installation
    // fails; when loading fails it is left untouched.
    if (unreadShapes) *unreadShapes = stencil->unreadShapes;
    // The centre goes in as a reference to the stencil's own field, so whatever InstallStencil
    // does before SetCentre has to leave that field alone.
    const zResult result = InstallStencil(stencil, stencil->scale, stencil->rotation, stencil->centre);
    if (result != kSuccess) DiscardStencil(stencil);
    return result;
}

void CKV3FrisketManager::DeleteAllStencils() {
    while (stencils.size > 0) {
        // Once the stencil is deleted only the list's length can tell whether it left. Each pass
        // shortens the list by at least one, through the destructor or the removal below, so the
        // loop ends.
        const int32_t before = stencils.size;
        CFrisketWidget* stencil = stencils.data[before - 1];
        // The destructor takes the pivot marker along and leaves the list.
        if (CWidget* layer = stencil->parent)
            (void)layer->DeleteChild(stencil, 0);
        else
            delete stencil;
        // A stencil whose coverage could not be rebuilt stays listed: let go of it here.
        if (stencils.size == before) stencils.RemoveAt(before - 1, 1);
    }
}

zResult CKV3FrisketManager::RemoveStencil(CFrisketWidget* stencil) {
    // Takes the stencil off the list and out of the masks but does not delete it. It is hidden
    // first because the rebuild passes over hidden stencils, which clears its area. When the masks
    // fail it stays listed, hidden. One that is not listed is a success, so a second call does no
    // harm.
    const int32_t index = IndexOfStencil(stencil);
    if (index < 0) return kSuccess;
    (void)stencil->SetVisible(0, 0);
    const zResult result = UpdateStencilCoverage(stencil);
    if (result != kSuccess) return result;
    // Looked up afresh, so that the removal does not rely on the list having kept its order
    // through the calls above.
    stencils.RemoveAt(IndexOfStencil(stencil), 1);
    return kSuccess;
}

zResult CKV3FrisketManager::StencilFromLayer(CStencilFromLayerRequest* request) {
    // The result is cleared first, so every early exit leaves it null. Success with a null result
    // means there was nothing to work from: no canvas, no view or no mask for the layer.
    if (!request) return kBadParameter;
    request->result = nullptr;
    if (!canvas || !CanvasViewWidget()) return kSuccess;
    zCPoint origin;
    CImage8* mask = canvas->layerManager.CreateLayerAlphaMask(request->layerIndex, 30, origin);
    if (!mask) return kSuccess;
    {
        // Let go before the mask is handed on: a stencil refused or failing deletes it.
        CImNav8 nav(mask, nullptr);
        if (!nav.valid || !nav.first) {
            delete mask;
            return kOutOfMemory;
        }
        // The shape is the layer's alpha turned round, byte by byte: 255 becomes 0, and 200
        // becomes 55.
        for (int32_t y = 0; y < nav.height; ++y) {
            uint8_t* row = nav.Row(y);
            for (int32_t x = 0; x < nav.width; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
        }
    }
    auto* stencil = new CFrisketWidget;
    if (!stencil) {
        delete mask;
        return kOutOfMemory;
    }
    stencil->manager = this;
    if (const zResult shaped = stencil->SetShape(mask); shaped != kSuccess) {
        stencil->manager = nullptr;
        delete stencil;
        delete mask;
        return shaped;
    }
    // The mask's middle as an offset from the canvas's middle, which at scale 1 and without
    // rotation puts the stencil over the pixels it came from. A mask 200 wide at x = 100 on a
    // canvas 1000 wide gives 100 + (200 - 1000) / 2 = -300. The mask can still be read because it
    // is now the stencil's level 0.
    const zCFPoint centre(static_cast<float>(origin.x + (mask->width - canvas->width) / 2.0),
                          static_cast<float>(origin.y + (mask->height - canvas->height) / 2.0));
    const int32_t before = stencils.size;
    if (const zResult installed = InstallStencil(stencil, 1.0f, 0.0f, centre); installed != kSuccess) {
        stencil->manager = nullptr;
        DiscardStencil(stencil);
        return installed;
    }
    // Sent only once the stencil is installed, as the record carries its handle.
    if (request->recordUndo) {
        const CStencilFromLayerUndo undo{&stencil->handle, request->layerIndex};
        SendToBackbone(kMsgRecordStencilFromLayer, this, msg_detail::Pack(&undo));
    }
    zResult result = kSuccess;
    if (stencils.size == before + 1) {
        request->result = &stencil->handle;
    } else {
        result = kOutOfMemory;
    }
    SendToBackbone(kMsgSetModified, this, 0);
    return result;
}

void CKV3FrisketManager::FreeStencilImages() { FreeLabelImages(); }

// ---- masks ----

zResult CKV3FrisketManager::UpdateStencilCoverage(CFrisketWidget* stencil) {
    // For changes that leave the stencil where it is, such as its visibility: its present area
    // serves as both old and new.
    if (!stencil) return kBadParameter;
    return UpdateMasks(stencil, stencil->GetCanvasBounds(), stencil->bounds);
}

// The old rectangles must have been read before the change, the first in canvas pixels and the
// second in widget pixels, or the place the stencil left would keep its coverage. Both masks are
// tried even if the first fails, and the first error is answered. Only the masks of the present
// style are touched.
zResult CKV3FrisketManager::UpdateMasks(CFrisketWidget* stencil, const zCRect& oldCanvas, const zCRect& oldWidget) {
    const CFrisketStyle& look = FrisketStyle(stencil->style);
    zResult result = kSuccess;
    if (look.paintMask) result = RebuildPaintMask(oldCanvas, stencil->GetCanvasBounds());
    if (look.guideMask) {
        const zResult guided = RebuildGuideMask(oldWidget, stencil->bounds);
        if (result == kSuccess) result = guided;
    }
    return result;
}

zResult CKV3FrisketManager::RebuildPaintMask(const zCRect& oldRect, const zCRect& newRect) {
    (void)ApplyCoverageToLayer();
    // Settling the paint above needed the flag and the mask bytes as they were; from here on both
    // are made anew.
    if (!canvas) return kSuccess;
    canvas->stencilMaskPresent = 0;
    CImage8* mask = canvas->stencilMask;
    const zCRect whole(0, 0, canvas->width, canvas->height);
    // On an unturned canvas at zoom 1 a view pixel is a canvas pixel, so the display image's alpha
    // can be copied instead of sampling the shape again. Only the view's origin has to be taken
    // off: with the view at 40, a stencil at 100 covers canvas pixels from 60.
    const bool fast = canvas->rotation == 0.0f && canvas->zoom == 1.0f;
    const zCPoint viewOrigin(canvas->viewRect.left, canvas->viewRect.top);
    // A stencil's area in canvas pixels: in the fast case its widget bounds.
    const auto area = [&](CFrisketWidget* s) { return fast ? s->bounds - viewOrigin : s->GetCanvasBounds(); };
    const auto covers = [](CFrisketWidget* s) { return s->IsVisible() && FrisketStyle(s->style).paintMask; };
    // The flag looks at every listed stencil, not only those near the two rectangles, and it is
    // set even when there is no mask to draw into.
    for (int32_t i = 0; i < stencils.size; ++i) {
        CFrisketWidget* s = stencils.data[i];
        if (covers(s) && Overlaps(area(s), whole)) {
            canvas->stencilMaskPresent = 1;
            break;
        }
    }
    if (!mask || !mask->valid) return kSuccess;
    zCRect pieces[5];
    const int32_t count = RebuildPieces(oldRect, newRect, pieces);
    zResult result = kSuccess;
    for (int32_t p = 0; p < count; ++p) {
        zCRect piece = pieces[p];
        if (!piece.Intersect(zCRect(0, 0, mask->width, mask->height)) || piece.IsEmpty()) continue;
        CImNav8 nav(mask, &piece);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        // Clearing also wipes what neighbouring stencils put into this piece, which is why all
        // covering stencils are drawn again and not just the one that changed.
        nav.Fill(0);
        for (int32_t i = 0; i < stencils.size; ++i) {
            CFrisketWidget* s = stencils.data[i];
            if (!covers(s)) continue;
            zCRect overlap = area(s);
            if (!overlap.Intersect(piece) || overlap.IsEmpty()) continue;
            // A stencil that cannot be drawn does not stop the others; the first error is kept for
            // the answer.
            if (!fast) {
                const zResult drawn = s->DrawPaintCoverage(mask, overlap);
                if (result == kSuccess) result = drawn;
                continue;
            }
            CImage* display = s->GetImage();
            if (!display || !display->valid || display->IsCompressed()) {
                if (result == kSuccess) result = kOutOfMemory;
                continue;
            }
            CImNav from(display, nullptr);
            if (!from.valid || !from.first) {
                if (result == kSuccess) result = kOutOfMemory;
                continue;
            }
            // From a canvas column to a display column: with the view at 40 and the stencil's left
            // edge at 100, dx is -60, so canvas x = 60 reads display column 0 and the columns
            // before it are left out.
            const int32_t dx = viewOrigin.x - s->bounds.left;
            const int32_t dy = viewOrigin.y - s->bounds.top;
            // The columns whose display pixel exists.
            const int32_t left = std::max(overlap.left, -dx);
            const int32_t right = std::min(overlap.right, from.width - dx);
            for (int32_t y = overlap.top; y < overlap.bottom; ++y) {
                const int32_t sy = y + dy;
                if (sy < 0 || sy >= from.height) continue;
                // Both row pointers are shifted so that a single canvas x indexes the mask, whose
                // rows start at the piece, and the display image alike.
                RaiseToAlpha(nav.Row(y - piece.top) - piece.left, from.Row(sy) + dx, left, right);
            }
        }
    }
    return result;
}

zResult CKV3FrisketManager::RebuildGuideMask(const zCRect& oldRect, const zCRect& newRect) {
    const auto guides = [](CFrisketWidget* s) { return s->IsVisible() && FrisketStyle(s->style).guideMask; };
    // The flag is judged in canvas pixels: a guiding stencil that lies wholly beside the painting
    // leaves it at 0. The mask below is in widget pixels and is built with or without a canvas.
    if (canvas) {
        canvas->stencilsEnabled = 0;
        const zCRect whole(0, 0, canvas->width, canvas->height);
        for (int32_t i = 0; i < stencils.size; ++i) {
            CFrisketWidget* s = stencils.data[i];
            if (guides(s) && Overlaps(s->GetCanvasBounds(), whole)) {
                canvas->stencilsEnabled = 1;
                break;
            }
        }
    }
    if (!guideMask || !guideMask->valid) return kSuccess;
    zCRect pieces[5];
    const int32_t count = RebuildPieces(oldRect, newRect, pieces);
    for (int32_t p = 0; p < count; ++p) {
        zCRect piece = pieces[p];
        if (!piece.Intersect(zCRect(0, 0, guideMask->width, guideMask->height)) || piece.IsEmpty()) continue;
        CImNav8 nav(guideMask, &piece);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        nav.Fill(0);
        for (int32_t i = 0; i < stencils.size; ++i) {
            CFrisketWidget* s = stencils.data[i];
            if (!guides(s)) continue;
            zCRect overlap = s->bounds;
            if (!overlap.Intersect(piece) || overlap.IsEmpty()) continue;
            CImage* display = s->GetImage();
            // A display image that cannot be used ends the rebuild here, unlike in
            // RebuildPaintMask, which goes on with the next stencil.
            if (!display || !display->valid || display->IsCompressed()) return kOutOfMemory;
            CImNav from(display, nullptr);
            if (!from.valid || !from.first) return kOutOfMemory;
            // Only the right side needs a limit: the overlap lies within the bounds, so the
            // display column and row cannot be negative.
            const int32_t right = std::min(overlap.right, s->bounds.left + from.width);
            for (int32_t y = overlap.top; y < overlap.bottom; ++y) {
                const int32_t sy = y - s->bounds.top;
                // Later rows lie further down still, so the loop can end instead of skipping them
                // one by one.
                if (sy >= from.height) break;
                RaiseToAlpha(nav.Row(y - piece.top) - piece.left, from.Row(sy) - s->bounds.left, overlap.left, right);
            }
        }
    }
    return kSuccess;
}

zResult CKV3FrisketManager::ApplyCoverageToLayer() {
    // Blends the scratch layer's tiles into the current paint layer through the stencil mask. Both
    // the flag and the mask must still describe the stencils the paint was laid under, so callers
    // run this before they change either.
    if (!canvas || !canvas->stencilMaskPresent || !canvas->stencilMask || !canvas->stencilMask->valid) return kSuccess;
    CLayerManager& layers = canvas->layerManager;
    CLayerBase* current = layers.GetLayer(layers.currentIndex);
    // The kind is checked before the cast below, which holds only for a paint layer.
    if (!current || current->GetKind() != kLayerKindPaint || !layers.scratchLayer) return kSuccess;
    CPaintCellMap* target = static_cast<CLayer*>(current)->GetCells();
    CPaintCellMap* snapshot = layers.scratchLayer->GetCells();
    if (!target || !snapshot) return kSuccess;
    const int32_t columns = target->Columns();
    // The two maps need not have the same number of tiles; only those both have are blended.
    const int32_t count = std::min(target->Count(), snapshot->Count());
    CImage8* mask = canvas->stencilMask;
    const zCRect maskArea(0, 0, mask->width, mask->height);
    for (int32_t t = 0; t < count && columns > 0; ++t) {
        CPaintCellMap::CPaintCellTile* from = snapshot->GetTile(t, 1);
        CPaintCellMap::CPaintCellTile* to = target->GetTile(t, 1);
        if (!from || !to) continue;
        // With 8 columns, tile 19 is in column 3 of row 2. The products are 64-bit so that they
        // cannot overflow before the comparison with the mask's size, after which narrowing them
        // loses nothing.
        const int64_t left = int64_t{t % columns} * kTileSide;
        const int64_t top = int64_t{t / columns} * kTileSide;
        if (left >= mask->width || top >= mask->height) continue;
        zCRect tileArea(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left) + kTileSide,
                        static_cast<int32_t>(top) + kTileSide);
        // A tile at the right or lower edge can reach beyond the mask, so only the shared part is
        // navigated.
        if (!tileArea.Intersect(maskArea) || tileArea.IsEmpty()) continue;
        CImNav8 nav(mask, &tileArea);
        if (!nav.valid || !nav.first) continue;
        (void)CPaintCellMap::BlendTileMasked(to, from, &nav);
    }
    // The snapshot is used up. InstallStencil settles the paint and its RebuildPaintMask does so
    // again, and the same tiles must not be blended twice.
    snapshot->ClearTiles();
    return kSuccess;
}

zResult CKV3FrisketManager::AdaptToCanvasResize(const CCanvasResized& resized) {
    // The old sizes are divisors below. The setters run without a rebuild, so the stencils get new
    // placements here but neither new display images nor new masks.
    if (resized.oldWidth <= 0 || resized.oldHeight <= 0) return kSuccess;
    std::unique_ptr<CBackdropStateGuard> guard;
    // The guard is held until the function returns, and only when the root is a backdrop.
    if (auto* backdrop = dynamic_cast<CBackdrop*>(root)) guard = std::make_unique<CBackdropStateGuard>(backdrop);
    const CPaintCellMap::ResizeParams& info = resized.request;
    const float oldW = static_cast<float>(resized.oldWidth);
    const float oldH = static_cast<float>(resized.oldHeight);
    for (int32_t i = 0; i < stencils.size; ++i) {
        CFrisketWidget* s = stencils.data[i];
        if (info.scale) {
            // A stencil has a single scale, so the width's factor serves for it and for the pivot,
            // while the centre follows each axis. From 1000 by 800 to 2000 by 1200, scale 1
            // becomes 2 and centre (100, 100) becomes (200, 150).
            const float fx = static_cast<float>(info.width) / oldW;
            const float fy = static_cast<float>(info.height) / oldH;
            (void)s->SetScale(fx * s->scale, 0, 0);
            (void)s->SetPivot(zCFPoint(s->pivot.x * fx, s->pivot.y * fx), 0);
            (void)s->SetCentre(zCFPoint(s->centre.x * fx, s->centre.y * fy), 0);
        } else {
            // Centres count from the canvas's middle, which moves by half the growth, while the
            // content moves by the offset. Growing from 1000 to 1200 with offset 200 gives dx =
            // 100 - 200 = -100: a centre at 50 goes to 150, that is from canvas pixel 550 to 750,
            // the same 200 as the content.
            const float dx = (static_cast<float>(info.width) - oldW) / 2.0f - static_cast<float>(info.offsetX);
            const float dy = (static_cast<float>(info.height) - oldH) / 2.0f - static_cast<float>(info.offsetY);
            (void)s->SetCentre(zCFPoint(s->centre.x - dx, s->centre.y - dy), 0);
        }
    }
    return kSuccess;
}

// ---- messages ----

template <class Apply>
int32_t CKV3FrisketManager::ForStencils(CFrisketWidget* stencil, Apply apply) {
    // A null stencil means all of them. The state is recorded once, before anything changes, even
    // if apply then finds nothing to do. A failure does not stop the rest, and the first error is
    // answered.
    SendToBackbone(kMsgRecordStencils, this, msg_detail::Pack(stencil ? &stencil->handle : nullptr));
    int32_t result = kSuccess;
    for (int32_t i = 0; i < stencils.size; ++i) {
        CFrisketWidget* s = stencils.data[i];
        if (stencil && s != stencil) continue;
        const int32_t r = apply(s);
        if (result == kSuccess) result = r;
    }
    return result;
}

int32_t CKV3FrisketManager::HandleFlag(uint32_t id, CStencilFlagRecord* record, int32_t set) {
    if (!record) return kSuccess;
    // The three flag messages share one record and one path; an id that is neither flip stands for
    // the inversion.
    const auto flagOf = [id](CFrisketWidget* s) -> int32_t {
        if (id == kMsgStencilFlipHorizontal) return static_cast<int32_t>(s->flippedH);
        if (id == kMsgStencilFlipVertical) return static_cast<int32_t>(s->flippedV);
        return static_cast<int32_t>(s->inverted);
    };
    if (!set) {
        if (record->stencil) record->value = flagOf(record->stencil);
        return kSuccess;
    }
    // Any value but 0 counts as 1, so that it can be compared with the stencil's flag. A stencil
    // that already has the value is left alone and not rebuilt.
    const int32_t value = record->value ? 1 : 0;
    const int32_t result = ForStencils(record->stencil, [&](CFrisketWidget* s) -> int32_t {
        if (flagOf(s) == value) return kSuccess;
        // Read before the flip, which can move the stencil; UpdateMasks needs the place it left.
        const zCRect oldCanvas = s->GetCanvasBounds();
        const zCRect oldWidget = s->bounds;
        zResult r = kSuccess;
        if (id == kMsgStencilFlipHorizontal) {
            r = s->SetFlippedHorizontally(value, 1);
        } else if (id == kMsgStencilFlipVertical) {
            r = s->SetFlippedVertically(value, 1);
        } else {
            r = s->SetInverted(value, 1);
            // The setter has already rebuilt the display image that the masks copy from. The
            // inversion goes without the old rectangles: the area after it serves as both.
            const zResult covered = UpdateStencilCoverage(s);
            return r != kSuccess ? r : covered;
        }
        const zResult masked = UpdateMasks(s, oldCanvas, oldWidget);
        return r != kSuccess ? r : masked;
    });
    PresentView();
    return result;
}

int32_t CKV3FrisketManager::HandleBracket(int32_t param) {
    // 1 ends the bracket, any other value begins it.
    const bool after = param == 1;
    for (int32_t i = 0; i < stencils.size; ++i) {
        CFrisketWidget* s = stencils.data[i];
        if (!after) {
            // Keeps what to bring back at the end. Beginnings and ends have to alternate, since a
            // second beginning would record the stencils as already hidden.
            s->shownFlag = static_cast<uint32_t>(s->IsVisible());
            (void)s->SetVisible(0, 0);
            s->ShowPivotMarker(0, 0);
        } else {
            (void)s->Rebuild(0);
            // The stencil is rebuilt before it shows again, because the view may have changed
            // while it was hidden.
            if (s->shownFlag) (void)s->SetVisible(1, 0);
        }
    }
    // A loop of its own, because each rebuild draws every visible guiding stencil over the area:
    // all visibilities must be settled first.
    for (int32_t i = 0; i < stencils.size; ++i) {
        CFrisketWidget* s = stencils.data[i];
        if (FrisketStyle(s->style).guideMask) (void)RebuildGuideMask(s->bounds, s->bounds);
    }
    PresentView();
    return kSuccess;
}

int32_t CKV3FrisketManager::HandleReposition() {
    // The window may have changed size: the guide mask follows it (and is rebuilt below).
    if (guideMask && root && (guideMask->width != root->GetWidth() || guideMask->height != root->GetHeight()))
        (void)guideMask->SetSize(root->GetWidth(), root->GetHeight());
    if (canvas && canvas->stencilMaskPresent && canvas->stencilMask && canvas->stencilMask->valid) {
        // Paint laid under the stencils is settled before their coverage goes.
        (void)ApplyCoverageToLayer();
        CImNav8 nav(canvas->stencilMask, nullptr);
        // The whole mask is cleared, so only the stencils' new areas have to be drawn into it
        // below.
        if (nav.valid && nav.first) nav.Fill(0);
    }
    // Areas are gathered first and the masks rebuilt only after every stencil has its new display
    // image. Rebuilding inside the loop would draw neighbours that still show the old view.
    CRegion paintArea;
    CRegion guideArea;
    for (int32_t i = 0; i < stencils.size; ++i) {
        CFrisketWidget* s = stencils.data[i];
        const CFrisketStyle& look = FrisketStyle(s->style);
        // Where the stencil guided before the view changed is cleared as well.
        if (look.guideMask) (void)guideArea.Add(s->bounds);
        (void)s->Rebuild(0);
        if (look.paintMask) (void)paintArea.Add(s->GetCanvasBounds());
        if (look.guideMask) (void)guideArea.Add(s->bounds);
    }
    for (int32_t i = 0; i < guideArea.rects.size; ++i)
        (void)RebuildGuideMask(guideArea.rects.data[i], guideArea.rects.data[i]);
    for (int32_t i = 0; i < paintArea.rects.size; ++i)
        (void)RebuildPaintMask(paintArea.rects.data[i], paintArea.rects.data[i]);
    return kSuccess;
}

int32_t CKV3FrisketManager::HandleStyle(CStencilFlagRecord* record, int32_t set) {
    if (!record) return kSuccess;
    if (!set) {
        if (record->stencil) record->value = static_cast<int32_t>(record->stencil->style);
        return kSuccess;
    }
    // Checked before anything is recorded or changed, so a style outside 0..2 leaves every stencil
    // as it was.
    if (record->value < 0 || record->value > 2) return kBadParameter;
    const uint32_t value = static_cast<uint32_t>(record->value);
    (void)ForStencils(record->stencil, [&](CFrisketWidget* s) -> int32_t {
        if (s->style == value) return kSuccess;
        (void)s->SetStyle(value, 0);
        // A style does not move the stencil, so one rectangle is both old and new. Both masks are
        // rebuilt whatever the new style: going from 1 to 2, the paint mask has to lose the
        // coverage, and UpdateMasks, which looks only at the present style, would pass it over.
        const zCRect c = s->GetCanvasBounds();
        (void)RebuildPaintMask(c, c);
        (void)RebuildGuideMask(s->bounds, s->bounds);
        return kSuccess;
    });
    PresentView();
    return kSuccess;
}

int32_t CKV3FrisketManager::HandleRestack(CFrisketWidget* stencil) {
    // A null stencil restacks all of them. One that is not listed is not raised and does not mark
    // the painting as modified.
    if (stencils.size > 0) {
        SendToBackbone(kMsgRecordStencilImages, this, msg_detail::Pack(stencil ? &stencil->handle : nullptr));
        bool restacked = false;
        if (stencil) {
            if (IndexOfStencil(stencil) >= 0) {
                stencil->BringToFront(0);
                restacked = true;
            }
        } else {
            // Raised from last to first, so of A, B and C it is A that is raised last.
            for (int32_t i = stencils.size - 1; i >= 0; --i) stencils.data[i]->BringToFront(0);
            restacked = true;
        }
        if (restacked) SendToBackbone(kMsgSetModified, this, 0);
    }
    PresentView();
    return kSuccess;
}

int32_t CKV3FrisketManager::HandleTurn(CStencilTurnRecord* record, int32_t set) {
    if (!record || !record->stencil) return kSuccess;
    CFrisketWidget* s = record->stencil;
    if (!set) {
        record->turns = s->rotation;
        return kSuccess;
    }
    // Brings the turns into 0..1 with 1 excluded: 2.75 gives 0.75. The remainder keeps its sign,
    // so -0.25 needs a whole turn added to become 0.75. A value that is not finite counts as 0.
    float r = std::isfinite(record->turns) ? std::fmod(record->turns, 1.0f) : 0.0f;
    if (r < 0.0f) r += 1.0f;
    // A tiny negative remainder plus 1 rounds to exactly 1 in a float, which is the same angle as
    // 0.
    if (r >= 1.0f) r = 0.0f;
    if (r == s->rotation) return kSuccess;
    SendToBackbone(kMsgRecordStencils, this, msg_detail::Pack(&s->handle));
    // The turn is made about the pivot, so the centre can move along with the angle; the place the
    // stencil leaves is read first.
    const zCRect oldCanvas = s->GetCanvasBounds();
    const zCRect oldWidget = s->bounds;
    (void)s->SetRotation(r, 1, 1);
    (void)UpdateMasks(s, oldCanvas, oldWidget);
    PresentView();
    return kSuccess;
}

int32_t CKV3FrisketManager::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    // Messages with nothing to report answer kSuccess, and several cases drop their handler's
    // result on purpose, so that answer does not prove that something was done.
    switch (id) {
        case kMsgCurrentCanvas:
            // The canvas is borrowed and may be null at times, which is why the methods here test
            // it before use.
            canvas = kMsgCurrentCanvas.Arg(param);
            return kSuccess;
        case kMsgPopupItemChosen:
            return sender ? 2 : 0;
        case kMsgPaneReposition:
            return HandleReposition();
        case kMsgCursorQuery:
            // Every stencil is given the query, and each answers only the one it sent itself.
            for (int32_t i = 0; i < stencils.size; ++i) (void)stencils.data[i]->HandleMessage(id, sender, param, set);
            return kSuccess;
        case kMsgProjectResolution:
        case kMsgProjectUnits:
            // Only a change is passed on; a query for the value is not answered from here.
            if (set)
                for (int32_t i = 0; i < stencils.size; ++i)
                    (void)stencils.data[i]->HandleMessage(id, sender, param, set);
            return kSuccess;
        case kMsgUndoStarting:
        case kMsgLayerOpStart:
            // Paint under the stencils is settled before an undo or a layer operation touches the
            // layer's cells.
            return ApplyCoverageToLayer();
        case kMsgAddStencilWithoutImage: {
            // A stencil of kind 1 or 2 starts with style 1, which both masks and guides.
            const int32_t kindValue = kMsgAddStencilWithoutImage.Arg(param);
            (void)AddStencil(nullptr, kindValue, kindValue ? 1u : 0u, zCPoint(-1, -1));
            return kSuccess;
        }
        case kMsgOperationBracket:
            return HandleBracket(kMsgOperationBracket.Arg(param));
        case kMsgStencilStyle:
            return HandleStyle(kMsgStencilStyle.Arg(param), set);
        case kMsgRestackStencils:
            return HandleRestack(kMsgRestackStencils.Arg(param));
        case kMsgOpeningPainting:
            // The stencils of the painting replaced go with it (kMsgNewDocument); an open
            // that fails keeps them as they stand, their stacking too.
            return kSuccess;
        case kMsgNewDocument:
            // Stencils belong to their painting: the one set up now brings its own, if any,
            // after this. The undo history starts again with it, so nothing is recorded.
            DeleteAllStencils();
            return kSuccess;
        case kMsgCanvasResized:
            if (const CCanvasResized* resized = kMsgCanvasResized.Arg(param)) (void)AdaptToCanvasResize(*resized);
            return kSuccess;
        case kMsgStencilFromLayer:
            return StencilFromLayer(kMsgStencilFromLayer.Arg(param));
        case kMsgStencilFlipHorizontal:
        case kMsgStencilFlipVertical:
        case kMsgStencilInvert:
            return HandleFlag(id, reinterpret_cast<CStencilFlagRecord*>(static_cast<intptr_t>(param)), set);
        case kMsgStencilCount:
            // On a query the parameter carries the address the answer is written to, hence the
            // test for null.
            if (!set && param) *kMsgStencilCount.QueryArg(param) = stencils.size;
            return kSuccess;
        case kMsgStencilAt:
            if (!set && param) {
                CStencilQuery* query = kMsgStencilAt.QueryArg(param);
                // An index outside the list answers null instead of failing.
                query->stencil = query->key >= 0 && query->key < stencils.size ? &stencils.data[query->key]->handle
                                                                                : nullptr;
            }
            return kSuccess;
        case kMsgStencilById:
            if (!set && param) {
                CStencilQuery* query = kMsgStencilById.QueryArg(param);
                CFrisketWidget* found = FindStencilById(static_cast<uint32_t>(query->key));
                query->stencil = found ? &found->handle : nullptr;
            }
            return kSuccess;
        case kMsgRefreshStencil:
            // No handle means all stencils; a handle that belongs to none of them is ignored.
            if (CStencilHandle* handle = kMsgRefreshStencil.Arg(param)) {
                if (CFrisketWidget* s = FindStencilByHandle(handle)) (void)UpdateStencilCoverage(s);
            } else {
                for (int32_t i = 0; i < stencils.size; ++i) (void)UpdateStencilCoverage(stencils.data[i]);
            }
            return kSuccess;
        case kMsgRecentreStencilPivot:
            if (CFrisketWidget* s = kMsgRecentreStencilPivot.Arg(param)) {
                // A pivot already in the middle is not recorded, which spares an undo step that
                // would change nothing. The fade-out below starts in both cases.
                if (s->pivot.x != 0.0f || s->pivot.y != 0.0f) {
                    SendToBackbone(kMsgRecordStencils, this, msg_detail::Pack(&s->handle));
                    (void)s->SetPivot(zCFPoint(0, 0), 1);
                }
                s->StartFadeOut();
            }
            return kSuccess;
        case kMsgStencilRotation:
            return HandleTurn(kMsgStencilRotation.Arg(param), set);
        case kMsgLoadStencil: {
            CStencilLoadRequest* request = kMsgLoadStencil.Arg(param);
            // A request without a stream or without length has nothing to read and counts as done.
            if (!request || !request->stream || request->length == 0) return kSuccess;
            return LoadStencil(request->stream, request->length, &request->unreadShapes);
        }
        default:
            return kSuccess;
    }
}
