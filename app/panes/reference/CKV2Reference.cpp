// The reference pane's life and its view: set-up, showing (loading and fitting the
// picture, the image widget and its shadow), drawing the framed view, layout,
// straightening, window resizes and the pane's deferred deletion.

#include "app/panes/reference/CKV2Reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/core/stencil/CFrisketShadowMaker.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/math/zMath.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/image/CRotaterWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// The frame band is 10/300 of a side.
constexpr float kBandShare = 10.0f / 300.0f;
// The side an image widget is given for its fitted picture, and the tilt's reach.
constexpr float kSquareSide = 300.0f;
// The angle is in radians, since PanBy hands the widget's angle straight to the cosine and sine;
// 0.1 is a little under 6 degrees either way.
constexpr float kTiltReach = 0.1f;
// Where the image widget sits in the root.
constexpr float kImageLeft = 13.0f;
constexpr float kImageTop = 20.0f;
// The user-object slot of the root that carries the pane to its deletion.
constexpr uint32_t kDisposalSlot = 7;
// The no-picture result of showing: an invalid reference.
constexpr zResult kNoPicture = kBadParameter;

// Rounded to whole pixels: a side of 300 gives 10, a side of 150 gives 5, and a side under 15
// gives no band at all.
int32_t Band(int32_t side) { return RoundHalfAway(static_cast<float>(side) * kBandShare); }

// The tilt of a new pane, from the C library's generator.
float NewTilt() {
    // The three draws are taken in separate statements so that their order is fixed; inside one
    // expression the compiler could choose it.
    RandomState state;
    const auto r0 = static_cast<uint32_t>(std::rand());
    const auto r1 = static_cast<uint32_t>(std::rand());
    const auto r2 = static_cast<uint32_t>(std::rand());
    // The C library promises only 15 random bits per call, so three draws are shifted by 0, 11 and
    // 22 to reach all 32 bits of the word.
    state.w0 = r0 ^ (r1 << 11) ^ (r2 << 22);
    state.w1 = 0;
    const uint32_t draw = DrawRandom(state);
    // The low 16 bits become a share from 0 to 1, stretched over twice the reach and shifted down:
    // 0 gives -0.1 and 65535 gives 0.1.
    return static_cast<float>(draw & 0xFFFF) / 65535.0f * (2.0f * kTiltReach) - kTiltReach;
}

// An empty or inverted rectangle paints nothing, so DrawView can pass the inside of a very small
// image without checking it first.
void FillRect(CImage* image, const zCRect& rect, uint32_t colour) {
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    CImNav nav(image, &rect);
    if (!nav.valid || !nav.first) return;
    nav.Fill(colour);
}

}  // namespace

// One band for both directions, taken from the longer side, for the zones and the pin. DrawView
// takes its frame from each side separately, so a 300 x 150 image has a band of 10 here while its
// painted frame is 10 wide at the sides and 5 high at top and bottom.
int32_t ReferenceBand(int32_t dw, int32_t dh) { return Band(std::max(dw, dh)); }

// A point outside the image gets the zone as its type initialises it. Inside a 300 x 300 image the
// band is 10: x from 0 to 9 is column 0, 10 to 290 is column 1, and 291 to 299 is column 2; rows
// work the same way.
CReferenceZone ReferenceZoneAt(int32_t px, int32_t py, int32_t dw, int32_t dh) {
    CReferenceZone zone;
    if (px < 0 || py < 0 || px >= dw || py >= dh) return zone;
    const int32_t e = ReferenceBand(dw, dh);
    zone.column = px < e ? 0 : (px > dw - e ? 2 : 1);
    zone.row = py < e ? 0 : (py > dh - e ? 2 : 1);
    return zone;
}

// Shrinks in proportion but never enlarges: 1000 x 500 within 280 x 280 takes the scale 0.28 and
// becomes 280 x 140. Both picture sides must be at least 1 for the divisions. With no room the
// result is 0 x 0, which OnShowing refuses.
zCPoint ReferenceFit(int32_t w, int32_t h, int32_t maxW, int32_t maxH) {
    if (w <= maxW && h <= maxH) return zCPoint(w, h);
    const float s = std::min(static_cast<float>(maxW) / static_cast<float>(w),
                             static_cast<float>(maxH) / static_cast<float>(h));
    // A side so thin that it rounds to no pixel still shows one, wherever there is room.
    const int32_t least = s > 0.0f ? 1 : 0;
    // For 10000 x 10 within 280 x 280 the scale is 0.028, so the height of 0.28 would round to 0
    // and is raised to 1.
    return zCPoint(std::max(least, RoundHalfAway(static_cast<float>(w) * s)),
                   std::max(least, RoundHalfAway(static_cast<float>(h) * s)));
}

zCPoint ReferenceScaledSize(const zCPoint& s0, double ratio) {
    zCPoint size(RoundHalfAwayDouble(ratio * s0.x), RoundHalfAwayDouble(ratio * s0.y));
    // Leaves before the corrections below, which divide by the sides of the starting size.
    if (s0.x <= 0 || s0.y <= 0) return size;
    if (size.x < kReferenceSmallestSide) {
        size.x = kReferenceSmallestSide;
        size.y = RoundHalfAwayDouble(static_cast<double>(kReferenceSmallestSide) * s0.y / s0.x);
    }
    // Looks at the size after the width correction, so both can apply in turn. A 200 x 100 start
    // shrunk far down first gets the smallest width and half of it as height, then the smallest
    // height and twice it as width, which keeps the proportions.
    if (size.y < kReferenceSmallestSide) {
        size.y = kReferenceSmallestSide;
        size.x = RoundHalfAwayDouble(static_cast<double>(kReferenceSmallestSide) * s0.x / s0.y);
    }
    return size;
}

CKV2Reference::CKV2Reference() {
    rootResourceId = static_cast<int32_t>(kReferenceRootId);
    fadeStyle = 1;
}

CKV2Reference::~CKV2Reference() { DropSourceImage(); }

// Everything derived from the picture goes before the picture itself. A picture marked held is not
// deleted here, only let go. Calling this without a picture does no harm, which the destructor
// relies on after OnHideFinished has already dropped it.
void CKV2Reference::DropSourceImage() {
    levels_.Clear();
    encodedPicture.Forget();
    if (sourceImage && !sourceImage->held) delete sourceImage;
    sourceImage = nullptr;
}

// Falls back to the root of the current window when the pane's root has no backdrop. The result
// can still be null, so callers check it.
CBackdrop* CKV2Reference::OwnBackdrop() const {
    if (CBackdrop* backdrop = rootWidget ? BackdropOf(rootWidget) : nullptr) return backdrop;
    CWidgetShell* shell = GetWidgetShell();
    return shell ? dynamic_cast<CBackdrop*>(shell->GetWindowRoot(shell->GetCurrentWindow())) : nullptr;
}

// This is the small framed rendering inside the image widget, not sourceImage, from which DrawView
// paints it. It is null until OnShowing has made the widget.
CImage* CKV2Reference::DisplayImage() const { return rotater ? rotater->GetSourceImage() : nullptr; }

zResult CKV2Reference::Setup() {
    // The root widget must exist by now, as it is used unchecked. The pin and the panel may be
    // missing; later code tests both pointers before use.
    pin = rootWidget->FindById(kReferencePinId);
    if (pin) {
        pinBinding_.Attach(pin);
        pinBinding_.Bind<kCallbackLeftDown>(OnPinPress, reinterpret_cast<uintptr_t>(this));
        pinBinding_.Bind<kCallbackRightDown>(OnSecondaryPress, reinterpret_cast<uintptr_t>(this));
        pin->EnableEvents(kEventLeftButton | kEventRightButton, 1);
    }
    panel = rootWidget->FindById(kReferencePanelId);
    if (panel) {
        auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
        // The new step takes the slot before the old one is deleted, so the slot never points at a
        // deleted object.
        zCCmdTarget* previous = panel->GetUserObject(0);
        panel->SetUserObject(0, step);
        delete previous;
        panelBinding_.Attach(panel);
        const auto handleAt = [&](uint32_t id, CWidgetBinding& binding) {
            CWidget* handle = panel->FindById(id);
            if (!handle) return;
            binding.Attach(handle);
            binding.Bind<kCallbackLeftDown>(OnViewHandlePress, reinterpret_cast<uintptr_t>(this));
            handle->EnableEvents(kEventLeftButton, 1);
        };
        handleAt(kReferenceZoomHandleId, zoomBinding_);
        handleAt(kReferencePanHandleId, panBinding_);
    }
    rootBinding_.Bind<kCallbackHeartbeat>(UpdatePanelFade, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventHeartbeat, 1);
    return kSuccess;
}

// The room is the parent less one band at each edge: a parent of 600 x 300 leaves 560 x 280.
// Without a parent there is no room, and the result is 0 x 0.
zCPoint CKV2Reference::FitInParent(int32_t w, int32_t h) {
    CWidget* parent = rootWidget ? rootWidget->parent : nullptr;
    const int32_t W = parent ? parent->GetWidth() : 0;
    const int32_t H = parent ? parent->GetHeight() : 0;
    const int32_t maxW = W - RoundHalfAway(2.0f * static_cast<float>(W) * kBandShare);
    const int32_t maxH = H - RoundHalfAway(2.0f * static_cast<float>(H) * kBandShare);
    return ReferenceFit(w, h, maxW, maxH);
}

// The argument is a file reference or null. With a file, the old picture is replaced and the
// pending angle, size, centre, zoom and pan start afresh. With null, the picture already held is
// shown again using the pending values as they stand.
zResult CKV2Reference::OnShowing(int32_t, int32_t, intptr_t arg, intptr_t) {
    if (!rootWidget) return kHandledResult;
    const auto* file = reinterpret_cast<const zCFRef*>(arg);
    CBackdrop* backdrop = OwnBackdrop();
    const float backW = backdrop ? static_cast<float>(backdrop->GetWidth()) : 1.0f;
    const float backH = backdrop ? static_cast<float>(backdrop->GetHeight()) : 1.0f;
    zCPoint fitted;
    if (!file && sourceImage) {
        fitted = FitInParent(sourceImage->width, sourceImage->height);
    } else {
        if (!file) return kNoPicture;
        // The old picture goes before the new one is read, so the two never take memory together.
        // The price is that a failed load leaves the pane without a picture.
        DropSourceImage();
        // A picture larger than a reference holds is refused from its header as too
        // large, apart from one that cannot be read.
        int64_t width = 0;
        int64_t height = 0;
        if (ReadImageFileSize(*file, width, height) == kSuccess &&
            !PictureWithin(width, height, kReferenceLargestSide, kReferenceLargestPicture))
            return kOutOfRange;
        auto* loaded = new CImage();
        if (!loaded) return kOutOfMemory;
        sourceImage = loaded;
        // The limits are passed again because a file whose header could not be read has skipped
        // the check above.
        if (const zResult r =
                LoadImageFromFileRefWithin(*file, sourceImage, kReferenceLargestSide, kReferenceLargestPicture)) {
            DropSourceImage();
            return r;
        }
        if (!sourceImage->valid || sourceImage->width < 1 || sourceImage->height < 1) {
            DropSourceImage();
            return kInvalidFile;
        }
        pendingRotation = NewTilt();
        fitted = FitInParent(sourceImage->width, sourceImage->height);
        if (fitted.x < 1 || fitted.y < 1) return kCreateObjectError;
        const float fw = static_cast<float>(fitted.x);
        const float fh = static_cast<float>(fitted.y);
        const float diagonal = std::sqrt(fw * fw + fh * fh);
        // The side of the square is the picture's diagonal once its longer side is scaled to 300,
        // so the picture fits inside at any angle. For a fitted 280 x 140 the scale is 1.071 and
        // the diagonal 313.05, which gives 335.
        const int32_t side = RoundHalfAway(std::min(kSquareSide / fw, kSquareSide / fh) * diagonal);
        squareSize = side;
        pendingSize = zCPoint(side, side);
        // The centre is kept as a share of the backdrop's size. Half the root's own size is used,
        // which puts a new pane in the top left corner of the backdrop.
        pendingCentre = zCFPoint(static_cast<float>(side + kReferenceRootExtraWidth) / 2.0f / backW,
                                 static_cast<float>(side + kReferenceRootExtraHeight) / 2.0f / backH);
        pendingZoom = 1.0f;
        pendingPan = zCFPoint(0.0f, 0.0f);
    }
    // Needed for the picture shown again, whose fitted size has not been tested yet; a zero size
    // would make the diagonal zero and the scale below meaningless.
    if (fitted.x < 1 || fitted.y < 1) return kCreateObjectError;
    const float fw = static_cast<float>(fitted.x);
    const float fh = static_cast<float>(fitted.y);
    const float diagonal = std::sqrt(fw * fw + fh * fh);
    // The picture area shown is the side divided by the zoom, rounded. For 400 x 300 the limit is
    // 600, where the height is 0.5 and still rounds to one pixel; beyond that it would round to
    // none. Zoom and pan must be set before RenderView, which reads both.
    zoom = std::max(1.0f, std::min(pendingZoom, static_cast<float>(2 * std::min(sourceImage->width, sourceImage->height))));
    pan = pendingPan;

    auto display = std::make_unique<CImage>(fitted.x, fitted.y);
    if (!display || !display->valid) return kCreateObjectError;
    if (const zResult r = RenderView(display.get(), sourceImage)) return r;

    auto widget = std::make_unique<CRotaterWidget>();
    if (!widget) return kCreateObjectError;
    (void)widget->SetScale(fw / diagonal, 0);
    // The widget holds the display image from here on, also when this fails.
    if (const zResult r = widget->SetSourceImage(display.release(), 0)) return r;
    widget->resourceId = kReferenceImageId;
    (void)widget->SetAngle(pendingRotation, 0);
    if (const zResult r = widget->SetSize(pendingSize, 0)) return r;
    CWidgetLayoutSpec* spec = widget->GetLayoutSpec();
    spec->x = kImageLeft;
    spec->y = kImageTop;
    widget->SetHitThreshold(10);
    (void)widget->SetVisible(1, 0);
    if (CFrisketShadowMaker* maker = GetFrisketShadowMaker()) {
        CFrisketShadowLook look;
        look.restingSize = 3.0f;
        look.restingOffset = zCPoint(2, 2);
        look.raisedSize = 5.0f;
        look.raisedOffset = zCPoint(3, 3);
        look.opacity = 148;
        if (CWidgetEffectBase* shadow = maker->MakeShadow(look))
            if (widget->SetUnderEffect(shadow, 0, 0) != kSuccess) delete shadow;
    }
    widget->SetCanFocus(0);
    // On failure the unique pointer still owns the widget and deletes it on return. It lets go
    // only once the root has taken the widget as its child.
    if (const zResult r = rootWidget->AddChild(widget.get(), 0)) return r;
    rotater = widget.release();
    imageBinding_.Attach(rotater);
    imageBinding_.Bind<kCallbackLeftDown>(OnImagePress, reinterpret_cast<uintptr_t>(this));
    imageBinding_.Bind<kCallbackRightDown>(OnSecondaryPress, reinterpret_cast<uintptr_t>(this));
    rotater->EnableEvents(kEventLeftButton | kEventRightButton, 1);
    // Keeps the image behind the pin and the panel, which were in the root before it.
    rotater->SendToBack(0);
    // Must come before the placing below, since it gives the root its final size and so its
    // centre.
    Layout(0);

    // Moves the root by the distance from its present centre to the pending one. With a share of
    // 0.5 on a backdrop 800 wide, a root reaching from 0 to 200 has its centre at 100 and moves to
    // 400 - 100 + 0 = 300.
    const zCRect& b = rootWidget->bounds;
    const float cx = static_cast<float>(b.left + b.right) / 2.0f;
    const float cy = static_cast<float>(b.top + b.bottom) / 2.0f;
    (void)rootWidget->SetPosition(RoundHalfAway(pendingCentre.x * backW - cx) + b.left,
                                  RoundHalfAway(pendingCentre.y * backH - cy) + b.top, 0);
    return kSuccess;
}

zResult CKV2Reference::OnShown() {
    if (pin) (void)pin->SetVisible(1, 1);
    return kSuccess;
}

// Ends the pane's life, at once or through the backdrop. After this call the caller must not count
// on the pane still existing.
zResult CKV2Reference::OnHideFinished() {
    if (!rootWidget) {
        delete this;
        return kSuccess;
    }
    // The picture goes at once, not with the pane: a painting set up in the same event
    // (an open that fails and puts the painting back) needs its memory.
    DropSourceImage();
    CBackdrop* backdrop = BackdropOf(rootWidget);
    CWidget* root = rootWidget;
    // The root carries the pane: the backdrop deletes both after the event in hand,
    // whose call chain may still run inside this pane.
    if (backdrop && root->parent && root->GetUserObject(kDisposalSlot) == nullptr) {
        // The slot is filled before the deletion is requested, so the root already carries the
        // pane whenever the backdrop gets to it.
        root->SetUserObject(kDisposalSlot, this);
        if (backdrop->DeleteChildAfterDispatch(root, 0) == kSuccess) {
            disposing_ = true;
            return kSuccess;
        }
        // Emptied again because the pane is deleted directly below; left in the slot, it would be
        // deleted a second time along with the root.
        root->SetUserObject(kDisposalSlot, nullptr);
    }
    // Nowhere to hand it: out of the tree and gone at once.
    if (root->parent) (void)root->parent->DetachChild(root, 0);
    rootWidget = nullptr;
    delete root;
    delete this;
    return kSuccess;
}

// ---- the view ----

zResult CKV2Reference::RenderView(CImage* dst, CImage* src) { return DrawView(dst, src, false, nullptr); }

zResult CKV2Reference::RenderQuickView(CImage* dst, CImage* src, bool* rough) { return DrawView(dst, src, true, rough); }

// Paints frame, empty ground and picture into the display image. It works out which part of the
// picture the zoom and pan select, clips that to the picture, and takes the matching strips off
// the target so that the scale stays the same.
zResult CKV2Reference::DrawView(CImage* dst, CImage* src, bool quick, bool* rough) {
    if (rough) *rough = false;
    if (!dst || !src || !dst->valid || !src->valid || src->width < 1 || src->height < 1) return kOutOfMemory;
    // A zoom beyond twice the smaller side shows no pixel; such a zoom, or a pan that is
    // no number, never steers the arithmetic below out of range.
    float k = std::min(zoom, static_cast<float>(2 * std::min(src->width, src->height)));
    // Written as a negated test so that a zoom that is no number also becomes 1.
    if (!(k >= 1.0f)) k = 1.0f;
    const zCFPoint view(std::isfinite(pan.x) ? pan.x : 0.0f, std::isfinite(pan.y) ? pan.y : 0.0f);
    const int32_t mx = Band(dst->width);
    const int32_t my = Band(dst->height);
    zCRect r(mx, my, dst->width - mx, dst->height - my);
    const zCRect r0 = r;
    // View pixels per picture pixel, used to carry lengths between the two. For a 300 x 300
    // display, a 600 x 600 picture and zoom 2, the inside runs from 10 to 290 and the factor is 2
    // * 290 / 600, about 0.967.
    const float fx = k * static_cast<float>(r.right) / static_cast<float>(src->width);
    const float fy = k * static_cast<float>(r.bottom) / static_cast<float>(src->height);
    const float lx = static_cast<float>((r.right - r.left) / 3) / fx;
    const float ly = static_cast<float>((r.bottom - r.top) / 3) / fy;
    // Limits the pan so that about a third of the view at most stays empty. In the 600 x 600
    // example a third is 93 view pixels or 96.2 picture pixels, so the pan is held between -96.2
    // and 407.6. The member itself is not changed.
    const float px = std::min(std::max(view.x, -lx), static_cast<float>(src->width) - 2.0f * lx);
    const float py = std::min(std::max(view.y, -ly), static_cast<float>(src->height) - 2.0f * ly);
    zCRect s(RoundHalfAway(0.0f / k), RoundHalfAway(0.0f / k), RoundHalfAway(static_cast<float>(src->width) / k),
             RoundHalfAway(static_cast<float>(src->height) / k));
    // The pan is rounded once and added to both edges, so the area keeps its size while it moves;
    // rounding each edge separately could make it change by a pixel.
    const int32_t ox = RoundHalfAway(px);
    const int32_t oy = RoundHalfAway(py);
    s.left += ox;
    s.right += ox;
    s.top += oy;
    s.bottom += oy;
    if (s.top < 0) {
        r.top += RoundHalfAway(static_cast<float>(-s.top) * fy);
        s.top = 0;
    }
    // With the pan held at -96 in the example, the area runs from -96 to 204. It is cut to start
    // at 0, and the target's left edge moves from 10 to 10 + 93 = 103, leaving the strip between
    // in the empty colour.
    if (s.left < 0) {
        r.left += RoundHalfAway(static_cast<float>(-s.left) * fx);
        s.left = 0;
    }
    if (s.bottom > src->height) {
        r.bottom -= RoundHalfAway(static_cast<float>(s.bottom - src->height) * fy);
        s.bottom = src->height;
    }
    if (s.right > src->width) {
        r.right -= RoundHalfAway(static_cast<float>(s.right - src->width) * fx);
        s.right = src->width;
    }
    // False when clipping leaves no target area. The frame and the empty ground are then the whole
    // view, and that counts as success.
    const bool drawn = r.left < r.right && r.top < r.bottom;
    // Nothing is written when the view cannot be drawn: the last view stays.
    if (drawn && (s.left >= s.right || s.top >= s.bottom)) return kOutOfMemory;
    // The order matters: the frame colour covers the whole image, the empty colour then covers its
    // inside, and the picture goes on top.
    FillRect(dst, zCRect(0, 0, dst->width, dst->height), kReferenceFrameColour);
    FillRect(dst, r0, kReferenceEmptyColour);
    if (!drawn) return kSuccess;
    // The quick view resamples the area from the smallest halving of the picture that
    // still holds at least as many pixels as the view shows.
    CImage* from = src;
    zCRect area = s;
    if (quick) {
        // The halving is chosen by the clipped target size, and the area comes back in that
        // halving's own coordinates. It must therefore be used together with the image chosen
        // here.
        CImage* level = levels_.For(src, s, r.right - r.left, r.bottom - r.top, &area);
        if (level) from = level;
        // Stays false when the picture itself was used, as that view is already exact and needs no
        // second drawing after a drag.
        if (rough) *rough = from != src;
    }
    CImNav to(dst, &r);
    CImNav source(from, &area);
    if (!to.valid || !source.valid) return kOutOfMemory;
    // An opaque halving has no transparent neighbours whose colour must be kept out, so
    // the plain resampler, several times quicker, serves the quick view.
    if (from != src && levels_.Opaque(from) && ScaleNav(&to, &source, 1) == kSuccess) return kSuccess;
    // Draws the exact view and halvings with transparency, and also steps in when the plain
    // resampler fails on an opaque one.
    return ScaleNavAlpha(&to, &source) == kSuccess ? kSuccess : kOutOfMemory;
}

// Sizes the root around the image widget, then hangs the pin and the panel on it. The widget must
// have its final size and angle first; callers that care where the root sits place it afterwards.
void CKV2Reference::Layout(int32_t redraw) {
    if (!rootWidget || !rotater) return;
    (void)rootWidget->SetSize(rotater->GetWidth() + kReferenceRootExtraWidth,
                              rotater->GetHeight() + kReferenceRootExtraHeight, 0);
    CImage* display = DisplayImage();
    if (display && pin) {
        const int32_t dw = display->width;
        const int32_t dh = display->height;
        const int32_t e = ReferenceBand(dw, dh);
        // The pin's point is the middle of the image, one and a half bands below its top edge:
        // (150, 15) for 300 x 300. It goes from image to widget to root coordinates, so the pin
        // follows the tilt.
        zCPoint at = rotater->SourceToWidgetPoint(zCPoint(dw / 2, RoundHalfAway(static_cast<float>(e) * 1.5f)));
        rotater->PointToParent(at);
        (void)pin->SetPosition(at.x - 5, at.y - pin->GetHeight() + 4, 0);
    }
    // Placed from the pin's bounds, so the pin has to be moved first.
    if (panel && pin) (void)panel->SetPosition(pin->bounds.left + 9, pin->bounds.bottom - 35, 0);
    if (redraw) (void)rootWidget->InvalidateBounds(1);
}

void CKV2Reference::Straighten(int32_t redraw) {
    if (!rootWidget || !rotater || !DisplayImage()) return;
    const zCRect& b = rootWidget->bounds;
    // The centre is copied out now because b refers to the root's live bounds, which Layout
    // changes below.
    const float cx = static_cast<float>(b.left + b.right) / 2.0f;
    const float cy = static_cast<float>(b.top + b.bottom) / 2.0f;
    (void)rotater->SetAngle(0.0f, 0);
    (void)rotater->SetSize(squareSize, squareSize, 0);
    (void)rotater->RenderContent();
    // The root must have its new size before it is centred on the old spot; otherwise the
    // straightened pane would jump sideways.
    Layout(0);
    (void)rootWidget->SetPosition(RoundHalfAway(cx - static_cast<float>(rootWidget->GetWidth() / 2)),
                                  RoundHalfAway(cy - static_cast<float>(rootWidget->GetHeight() / 2)), 0);
    if (redraw) (void)rootWidget->InvalidateBounds(1);
}

// Keeps the pane's centre at the same share of the window. Only the old size is passed in; the
// backdrop must already have its new one.
zResult CKV2Reference::OnWindowResized(const zCPoint& previousSize, int32_t) {
    CBackdrop* backdrop = OwnBackdrop();
    if (!rootWidget || !backdrop || previousSize.x < 1 || previousSize.y < 1) return kSuccess;
    const zCRect& b = rootWidget->bounds;
    const float rx = static_cast<float>((b.left + b.right) / 2) / static_cast<float>(previousSize.x);
    const float ry = static_cast<float>((b.top + b.bottom) / 2) / static_cast<float>(previousSize.y);
    const int32_t w = rootWidget->GetWidth();
    const int32_t h = rootWidget->GetHeight();
    // With a share of 0.5, an extent of 1000 and a side of 200, the edge is 500 - 100 = 400. An
    // edge below 1 becomes 0, and the far edge is kept inside the extent. A pane larger than the
    // window gets a negative position, so its far edge lines up with the window's and the near
    // part hangs out.
    const auto place = [](float relative, int32_t extent, int32_t side) {
        int32_t edge = RoundHalfAway(relative * static_cast<float>(extent)) - side / 2;
        if (edge < 1) edge = 0;
        return std::min(edge, extent - side);
    };
    (void)rootWidget->SetPosition(place(rx, backdrop->GetWidth(), w), place(ry, backdrop->GetHeight(), h), 0);
    return kSuccess;
}

// Moving left zooms in and moving right zooms out, by 0.02 per unit, while the picture point in
// the middle of the view stays put.
void CKV2Reference::ZoomBy(const zCFPoint& d) {
    if (!rotater || !sourceImage) return;
    const zCFPoint c(static_cast<float>(sourceImage->width / 2), static_cast<float>(sourceImage->height / 2));
    // The picture point now in the middle of the view. For 400 x 300 at zoom 1 and pan (0, 0) it
    // is (200, 150). A move of -50 raises the zoom to 2, and the last line sets the pan to (100,
    // 75), whose middle is again (200, 150).
    const zCFPoint m(pan.x + c.x / zoom, pan.y + c.y / zoom);
    float next = zoom + (-d.x) * 0.02f;
    if (-d.x <= 0.0f && next < 1.0f) next = 1.0f;
    // Beyond twice the smaller side the source rectangle holds no pixel.
    const auto most = static_cast<float>(2 * std::min(sourceImage->width, sourceImage->height));
    if (next > most) next = most;
    // Catches whatever is still below 1, and also a zoom that is no number, before the divisions
    // below.
    if (!(next >= 1.0f)) next = 1.0f;
    zoom = next;
    pan = zCFPoint(m.x - c.x / zoom, m.y - c.y / zoom);
}

void CKV2Reference::PanBy(const zCFPoint& d) {
    if (!rotater) return;
    // Turns the movement back by the widget's angle so that it runs along the picture's own axes.
    // At a quarter turn, a movement of (10, 0) becomes (0, -10).
    const double a = -static_cast<double>(rotater->GetAngle());
    const double dx = static_cast<double>(d.x) * std::cos(a) - static_cast<double>(d.y) * std::sin(a);
    const double dy = static_cast<double>(d.x) * std::sin(a) + static_cast<double>(d.y) * std::cos(a);
    // The sum is in picture pixels and is not limited here; DrawView limits its own copy when it
    // draws.
    pan = zCFPoint(static_cast<float>(pan.x + dx), static_cast<float>(pan.y + dy));
}

zResult CKV2Reference::RedrawView(int32_t present) { return RedrawView(present, false); }

// Repaints the widget's own source image in place. The pyramid is rebuilt from the new pixels
// before the content is rendered, or the widget would go on showing the old view.
zResult CKV2Reference::RedrawView(int32_t present, bool quick) {
    CImage* display = DisplayImage();
    if (!display || !sourceImage) return kSuccess;
    bool rough = false;
    if (const zResult r = quick ? RenderQuickView(display, sourceImage, &rough) : RenderView(display, sourceImage))
        return r;
    // Set only after a successful drawing, so a failed one leaves the mark of the view still on
    // show.
    roughView_ = rough;
    (void)rotater->RebuildPyramid(0);
    (void)rotater->RenderContent();
    if (present) (void)rotater->InvalidateBounds(1);
    return kSuccess;
}

zResult CKV2Reference::FinishViewDrag(int32_t present) {
    // The drag drew its moves from the halvings; the view it leaves is the exact one.
    if (!roughView_) return kSuccess;
    // The exact drawing clears the rough mark, so a second call does nothing. If it fails the mark
    // stays, and the next call tries again.
    return RedrawView(present, false);
}
