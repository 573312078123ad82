/*
 * Runs the modal pane that loads a tracing image and sets its placement, scale, offset and
 * opacity. Those settings live in the backbone: the pane queries them when it needs them and sends
 * changes back, and the messages that follow a change reach OnMessage, which renders the preview
 * again. Setup must come before OnShowing, because it adds up the controlsWidth from which the
 * pane is sized. The shared dragTool (1 moves, 2 scales) decides the highlighted button, the
 * cursor and which drag starts on the painting.
 */
#include "app/panes/trace/CKV2TraceControls.h"

#include <algorithm>
#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/dials/CKV2RadialControl.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kPlacementMenuSide = 2;
constexpr int32_t kCloseGlowPlace = 1;
constexpr int32_t kButtonGap = 10;
constexpr int32_t kRootRoom = 30;
constexpr int32_t kDialOverlap = 7;
constexpr int32_t kSpacerRoom = 4;
constexpr int32_t kControlsRoom = 40;
// Added to the stored scale, not to the factor: 100 pixels change it by 0.1.
constexpr float kScalePerPixel = 0.001f;
// These limits hold for the stored scale. TraceScaleOf turns them into factors from about 0.5 to
// 4.
constexpr float kSmallestScale = 0.001f;
constexpr float kLargestScale = 1.0f;

// Modes 3 and 4 are the ones drawn with the stored scale and offset. Modes 0 to 2 follow from the
// frame's size, so the move and scale tools are disabled there.
bool FreePlacement(int32_t mode) { return mode == 3 || mode == 4; }

// Half away from zero.
int32_t Rounded(float v) { return static_cast<int32_t>(std::lround(v)); }

// The pointer in the window's coordinates.
zCPoint PointerInWindow(CWidget* anyWidget) {
    // Without a backdrop the point stays in global coordinates.
    zCPoint at = PaneMouseGlobal();
    if (CBackdrop* backdrop = BackdropOf(anyWidget)) backdrop->PointFromGlobal(at);
    return at;
}

// A bilinear sample at (x, y), 16.16 fixed point, of the navigator's area repeated in
// both directions: every point reads the image.
CPixel SampleWrapped(const CImNav& nav, int32_t x, int32_t y) {
    // The remainder of a negative number is negative in C++, hence the second step: for n = 5, -1
    // gives -1, then 4. n must not be 0, which RenderPreview checks before sampling.
    const auto wrap = [](int32_t v, int32_t n) { return ((v % n) + n) % n; };
    const int32_t ix = wrap(x >> 16, nav.width);
    const int32_t iy = wrap(y >> 16, nav.height);
    // The right neighbour of the last column is column 0, and likewise for rows, so the seam
    // between two repeats is blended like any other place.
    const int32_t nx = ix + 1 == nav.width ? 0 : ix + 1;
    const int32_t ny = iy + 1 == nav.height ? 0 : iy + 1;
    // The blend weights are the top 8 bits of the 16-bit fraction: 1.5 is 98304, which shifted by
    // 8 is 384, and masked gives 128, half way.
    return BilinearBlendPixelsAlpha(nav.At(ix, iy), nav.At(nx, iy), nav.At(ix, ny), nav.At(nx, ny),
                                    static_cast<uint32_t>(x >> 8) & 255, static_cast<uint32_t>(y >> 8) & 255);
}

}  // namespace

// Maps the stored scale to the drawing factor in two pieces that meet at 1.0. A stored 0.5 gives t
// = 0.25 and factor 1, 0.3 gives 0.68 and 1.0 gives 4, so the middle of the range is natural size.
float TraceScaleOf(float s) {
    const float t = s * s;
    return t < 0.25f ? 2.0f * t + 0.5f : 1.0f + 3.0f * (t - 0.25f) / 0.75f;
}

CKV2TraceControls::CKV2TraceControls() {
    rootResourceId = kTraceControlsId;
    rootKind = kPaneKindWidget;
    modal = 1;
}

CKV2TraceControls::~CKV2TraceControls() { DeleteControls(controls); }

CKV2Control* CKV2TraceControls::ControlById(uint32_t id) { return FindControlById(controls, id); }

// ---- set-up ----

zResult CKV2TraceControls::Setup() {
    // The callbacks are static; the pane travels as their data value and is cast back in each of
    // them.
    rootBinding_.Bind<kCallbackKeyDown>(OnRootKey, reinterpret_cast<uintptr_t>(this));
    rootBinding_.Bind<kCallbackCommand>(OnRootMessage, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys | kEventCommands, 1);

    // The frame and the close button are required. The other widgets are skipped when the resource
    // lacks them.
    CWidget* preview = rootWidget->FindById(kTracePreviewFrameId);
    if (!preview) return kResourceNotFound;
    previewBinding_.Attach(preview);
    previewBinding_.Bind<kCallbackLeftDown>(OnPreviewPress, reinterpret_cast<uintptr_t>(this));
    preview->EnableEvents(kEventLeftButton, 1);

    // The wider of the two buttons sets the width of both. With 90 and 120, the first is widened
    // to 120 and laid out again, as its content was placed for the old width.
    int32_t m = 0;
    zCArray<CKV2Control*> freeButtons;
    for (uint32_t id : {kTracePlacementButtonId, kTraceBrowseButtonId}) {
        CWidget* widget = rootWidget->FindById(id);
        if (!widget) continue;
        if (auto* button = AttachControl<CKV2FreeButton>(widget, this, controls)) (void)freeButtons.Add(button);
        m = std::max(m, widget->GetWidth());
    }
    for (int32_t i = 0; i < freeButtons.size; ++i) {
        CKV2Control* button = freeButtons.data[i];
        if (button->widget && button->widget->GetWidth() != m) {
            (void)button->widget->SetSize(m, button->widget->GetHeight(), 0);
            (void)button->Relayout(0);
        }
    }
    // Starts the sum of everything right of the thumbnail. With buttons of 120, a dial of 60 and a
    // spacer of 10 it becomes 120 + 53 + 14 + 40 = 227.
    controlsWidth = m;

    if (CWidget* widget = rootWidget->FindById(kTraceOpacityDialId)) {
        uint32_t label = kTraceDialLabelId;
        auto* dial = AttachControl<CKV2RadialControl>(widget, this, controls, &label);
        // A missing dial widget is accepted, but one that is there and cannot be attached fails
        // the set-up.
        if (!dial) return kCreateObjectError;
        dial->liveUpdate = 0;
        controlsWidth += widget->GetWidth() - kDialOverlap;
    }
    if (CWidget* widget = rootWidget->FindById(kTraceSpacerId)) controlsWidth += widget->GetWidth() + kSpacerRoom;
    for (uint32_t id : {kTraceMoveToolId, kTraceScaleToolId})
        if (CWidget* widget = rootWidget->FindById(id)) (void)AttachControl<CKV2Button>(widget, this, controls);
    controlsWidth += kControlsRoom;

    CWidget* close = rootWidget->FindById(kTraceCloseId);
    if (!close) return kResourceNotFound;
    zCString closeText;
    if (auto* label = dynamic_cast<CTxWidget*>(close->FindById(kTraceCloseLabelId)))
        if (PaneLabelText(kTraceCloseLabelId, &closeText)) (void)label->SetText(closeText, 1, 0);
    return SetUpPromptButton(this, close, closeBinding_, UpdateCloseHover, OnClosePress);
}

// ---- showing and hiding ----

zResult CKV2TraceControls::OnShowing(int32_t, int32_t, intptr_t, intptr_t) {
    CPGXBackdrop* backdrop = MainBackdrop();
    CBackdropStateGuard guard(backdrop);
    zCPoint thumbnail(0, 0);
    // The thumbnail's size can differ from one showing to the next, so the frame and all that
    // depends on its width are fitted here and not in Setup.
    if (const zResult r = Query(MsgTo::kBackbone, kMsgPreviewSize, this, &thumbnail)) return r;
    CWidget* preview = rootWidget->FindById(kTracePreviewFrameId);
    if (!preview) return kResourceNotFound;
    (void)preview->SetSize(thumbnail.x, thumbnail.y, 0);
    // Has to follow the frame's resize, since the buttons line up 10 pixels right of its new edge.
    for (uint32_t id : {kTracePlacementButtonId, kTraceBrowseButtonId})
        if (CKV2Control* control = ControlById(id))
            if (control->widget) (void)control->widget->SetX(preview->bounds.right + kButtonGap, 0);

    auto* background = dynamic_cast<CImWidget*>(rootWidget->FindById(kTraceBackgroundId));
    if (!background) return kResourceNotFound;
    // The background's wanted width. A thumbnail of 200 with controls of 227 gives 427, and the
    // root is made 457. When the background already has this width, the costly redraw of its
    // picture is skipped.
    const int32_t n = thumbnail.x + controlsWidth;
    if (background->GetWidth() != n) {
        (void)rootWidget->SetSize(n + kRootRoom, rootWidget->GetHeight(), 0);
        (void)rootWidget->UpdateLayout(0);
        CImage* frame = CImage::FindOrCreateFromRes(kTraceFrameImageId, nullptr, nullptr);
        if (!frame) return kResourceNotFound;
        // The background's image must have the widget's new size before the frame picture is
        // stretched into it.
        if (const zResult r = background->SizeImageToWidget()) return r;
        if (!background->GetImage()) return kCreateObjectError;
        if (const zResult r = StretchImageNinePart(background->GetImage(), frame, 1)) return r;
        (void)background->RefreshEffects(0);
        if (CWidgetEffectBase* glow = background->GetFrontEffect(kCloseGlowPlace)) {
            (void)background->ApplyEffect(glow, 0);
            // The old area was measured for the previous width, so it is replaced by one spanning
            // the root's full width down to the top of the close button.
            glow->ClearArea(0);
            CWidget* close = rootWidget->FindById(kTraceCloseId);
            (void)glow->AddArea(zCRect(0, 0, rootWidget->GetWidth(), close ? close->bounds.top : 0), 0);
        }
    }
    // Clears hover and pressed looks left over from the last time the pane was open.
    ResetControls();

    float opacity = 0.0f;
    // An unanswered query sets the dial to 0 and does not stop the pane from opening.
    if (Query(MsgTo::kBackbone, kMsgTracingOpacity, this, &opacity) != kSuccess) opacity = 0.0f;
    if (CKV2Control* dial = ControlById(kTraceOpacityDialId))
        (void)dial->HandleMessage(kMsgControlSetValue.id, this, reinterpret_cast<intptr_t>(&opacity), 1);

    const int32_t stepAside = 0;
    int32_t answer = 0;
    if (const int32_t r = rootWidget->HandleMessage(kMsgStepPanesAside.id, this,
                                                    reinterpret_cast<intptr_t>(&stepAside), 1))
        return r;
    (void)answer;

    (void)rootWidget->SetVisible(1, 0);
    // The preview is rendered with the root marked visible, and the root is hidden again before
    // returning. The result is kept in a variable so that the hiding happens after a failure too.
    const zResult rendered = RenderPreview(0);
    (void)rootWidget->SetVisible(0, 0);
    return rendered;
}

zResult CKV2TraceControls::OnHiding(int32_t, int32_t, int32_t, int32_t) {
    CBackdropStateGuard guard(MainBackdrop());
    // The counterpart of the 0 sent under the same message in OnShowing.
    const int32_t comeBack = 1;
    return rootWidget->HandleMessage(kMsgStepPanesAside.id, this, reinterpret_cast<intptr_t>(&comeBack), 1);
}

void CKV2TraceControls::ResetControls() {
    if (CWidget* close = rootWidget ? rootWidget->FindById(kTraceCloseId) : nullptr) {
        // The close button's fade step and the glow's opacity are set back together; with one of
        // them left, the next hover would start from a mismatched glow.
        if (auto* step = dynamic_cast<CTimeStep*>(close->GetUserObject(0))) JumpStepTo(step, 0.0f);
        if (CWidget* background = rootWidget->FindById(kTraceBackgroundId))
            if (CWidgetEffectBase* glow = background->GetFrontEffect(kCloseGlowPlace)) (void)glow->SetOpacity(0, 0);
    }
    for (int32_t i = 0; i < controls.size; ++i) (void)controls.data[i]->ResetLook();
}

// ---- the preview ----

zResult CKV2TraceControls::RenderPreview(int32_t redraw) {
    // Fetches all settings anew at every call, so callers pass nothing but whether to present.
    // OnShowing passes 0, the change messages pass 1.
    if (!rootWidget) return kSuccess;
    CImage* tracing = nullptr;
    if (Query(MsgTo::kBackbone, kMsgTracingImage, this, &tracing) != kSuccess) return kSuccess;
    CProjectInfo* project = nullptr;
    if (const zResult r = Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project)) return r;
    int32_t mode = 1;
    if (const zResult r = Query(MsgTo::kBackbone, kMsgTracingFitMode, this, &mode)) return r;
    float s = 0.5f;
    if (const zResult r = Query(MsgTo::kBackbone, kMsgTracingScale, this, &s)) return r;
    zCPoint offset(0, 0);
    if (const zResult r = Query(MsgTo::kBackbone, kMsgTracingOffset, this, &offset)) return r;
    const float k = TraceScaleOf(s);

    CWidget* frame = rootWidget->FindById(kTracePreviewFrameId);
    if (!frame) return kSuccess;
    auto* shown = dynamic_cast<CImWidget*>(frame->FindById(kTracePreviewImageId));
    // Without a usable image the picture is hidden, but the tool buttons still follow the mode.
    if (!tracing || !tracing->valid) {
        if (shown) (void)shown->SetVisible(0, 0);
        if (const zResult r = UpdateToolButtons(mode)) return r;
    } else if (shown) {
        (void)shown->SetVisible(1, 0);
        const int32_t W = frame->GetWidth();
        const int32_t H = frame->GetHeight();
        const int32_t w = tracing->width;
        const int32_t h = tracing->height;
        // Makes the image widget cover the whole frame and gives its picture that size. Modes 0, 3
        // and 4 start from this.
        const auto fill = [&]() {
            (void)shown->SetSize(W, H, 0);
            (void)shown->SetPosition(0, 0, 0);
            return shown->SizeImageToWidget();
        };
        // Painting pixels per preview pixel: a painting 2000 wide in a frame of 200 gives 10. The
        // width's ratio serves both axes, and without a project the preview counts as full size.
        const float r = project && W > 0 ? static_cast<float>(project->width) / static_cast<float>(W) : 1.0f;
        // Preview pixels per tracing pixel. With factor 1 and r = 10 it is 0.1, so a tracing 1000
        // wide takes 100 pixels.
        const float q = k / r;
        // Centres the scaled tracing in the frame and adds the offset, converted from painting to
        // preview pixels. With W = 200, a scaled width of 100, offset 300 and r = 10: 50 + 30 =
        // 80.
        const float x0 = (static_cast<float>(W) - static_cast<float>(w) * q) / 2.0f + static_cast<float>(offset.x) / r;
        const float y0 = (static_cast<float>(H) - static_cast<float>(h) * q) / 2.0f + static_cast<float>(offset.y) / r;
        switch (mode) {
            case 0: (void)fill(); break;
            case 1:
            case 2: {
                const float fw = static_cast<float>(W) / static_cast<float>(w);
                const float fh = static_cast<float>(H) / static_cast<float>(h);
                // The smaller ratio shows the whole tracing, the larger fills the frame and lets
                // the rest overhang. A 400 x 400 tracing in a 200 x 100 frame has ratios 0.5 and
                // 0.25: mode 1 gives 100 x 100 at (50, 0), mode 2 gives 200 x 200 at (0, -50).
                const float f = mode == 1 ? std::min(fw, fh) : std::max(fw, fh);
                const int32_t sw = Rounded(static_cast<float>(w) * f);
                const int32_t sh = Rounded(static_cast<float>(h) * f);
                (void)shown->SetSize(sw, sh, 0);
                (void)shown->SetPosition(W / 2 - sw / 2, H / 2 - sh / 2, 0);
                (void)shown->SizeImageToWidget();
                break;
            }
            case 3: {
                // Without a picture of the frame's size there is nothing to draw into, so the
                // drawing is skipped and no error is returned.
                if (fill() != kSuccess || !shown->GetImage()) break;
                (void)shown->RenderContent();
                float left = x0, top = y0;
                float right = x0 + static_cast<float>(w) * q, bottom = y0 + static_cast<float>(h) * q;
                float srcLeft = 0.0f, srcTop = 0.0f, srcRight = static_cast<float>(w),
                      srcBottom = static_cast<float>(h);
                // Cuts the placed rectangle to the frame and moves the matching source edge by the
                // same distance in tracing pixels, which keeps the scale. With q = 0.1, a left
                // edge at -20 becomes 0 and the source starts at 200.
                if (left < 0.0f) {
                    srcLeft += -left / q;
                    left = 0.0f;
                }
                if (top < 0.0f) {
                    srcTop += -top / q;
                    top = 0.0f;
                }
                // The far edges work the same way: a right edge at 230 in a frame of 200 takes 300
                // columns off the source.
                if (right > static_cast<float>(W)) {
                    srcRight -= (right - static_cast<float>(W)) / q;
                    right = static_cast<float>(W);
                }
                if (bottom > static_cast<float>(H)) {
                    srcBottom -= (bottom - static_cast<float>(H)) / q;
                    bottom = static_cast<float>(H);
                }
                const zCRect place(Rounded(left), Rounded(top), Rounded(right), Rounded(bottom));
                const zCRect source(Rounded(srcLeft), Rounded(srcTop), Rounded(srcRight), Rounded(srcBottom));
                // A tracing dragged wholly outside the frame leaves an empty or inverted rectangle
                // after the cutting, and then nothing is scaled.
                if (place.right > place.left && place.bottom > place.top && source.right > source.left &&
                    source.bottom > source.top) {
                    CImNav dst(shown->GetImage(), &place);
                    CImNav src(tracing, &source);
                    (void)ScaleNav(&dst, &src, 1);
                }
                break;
            }
            case 4: {
                if (fill() != kSuccess || !shown->GetImage()) break;
                CImNav src(tracing, nullptr);
                CImNav dst(shown->GetImage(), nullptr);
                // Protects the wrapping in SampleWrapped from a division by zero.
                if (src.width <= 0 || src.height <= 0) break;
                for (int32_t y = 0; y < dst.height; ++y) {
                    for (int32_t x = 0; x < dst.width; ++x) {
                        // Works backwards from each preview pixel to its place in the tracing, in
                        // 16.16 fixed point. With x0 = 80 and q = 0.1, column 85 reads tracing
                        // column 50; columns left of 80 give negative places, which SampleWrapped
                        // folds back into the image, so the tracing repeats over the frame.
                        const float sx = (static_cast<float>(x) - x0) / q * 65536.0f;
                        const float sy = (static_cast<float>(y) - y0) / q * 65536.0f;
                        dst.At(x, y) = SampleWrapped(src, Rounded(sx), Rounded(sy));
                    }
                }
                break;
            }
            default: break;
        }
        if (mode == 0 || mode == 1 || mode == 2 || FreePlacement(mode)) {
            if (const zResult r2 = UpdateToolButtons(mode)) return r2;
        }
        // Modes 0 to 2 have just sized the picture, and the whole tracing is scaled into it here;
        // mode 0 ignores the proportions. Modes 3 and 4 have drawn their pixels already and must
        // not be overwritten.
        if (!FreePlacement(mode) && shown->GetImage()) (void)ScaleImage(shown->GetImage(), tracing, 1);
        (void)shown->Invalidate(0);
    }
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

zResult CKV2TraceControls::UpdateToolButtons(int32_t mode) {
    CKV2Control* move = ControlById(kTraceMoveToolId);
    CKV2Control* scale = ControlById(kTraceScaleToolId);
    if (!move || !scale) return kSuccess;
    // -1 asks the backbone for the mode, for callers that do not have it at hand.
    if (mode == -1)
        if (const zResult r = Query(MsgTo::kBackbone, kMsgTracingFitMode, this, &mode)) return r;
    // dragTool is left alone here, so the user's choice returns when a free placement is picked
    // again.
    if (!FreePlacement(mode)) {
        for (CKV2Control* button : {move, scale}) {
            (void)button->SetHighlighted(0, 1, 0);
            (void)button->SetEnabled(0, 0, 1);
        }
        return kSuccess;
    }
    for (CKV2Control* button : {move, scale}) (void)button->SetEnabled(1, 0, 1);
    // The first free placement starts with the move tool, so one of the two is always lit while
    // they are enabled.
    if (dragTool == 0) dragTool = 1;
    CKV2Control* on = dragTool == 1 ? move : scale;
    CKV2Control* off = dragTool == 1 ? scale : move;
    (void)on->SetHighlighted(1, 1, 0);
    (void)off->ClearHighlight();
    return kSuccess;
}

// ---- commands ----

int32_t CKV2TraceControls::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    switch (id) {
        // The pane's own changes come back this way as well, so the methods that send them do not
        // render the preview themselves.
        case kMsgLoadTracingImage.id:
        case kMsgClearTracingImage.id:
        case kMsgTracingFitMode.id:
        case kMsgTracingScale.id:
        case kMsgTracingOffset.id: return RenderPreview(1);
        case kMsgControlValueChanged.id: {
            const float* value = kMsgControlValueChanged.Arg(param);
            if (!value) return 0;
            // A copy is sent because the message takes an address and the received value is const.
            // The preview does not show opacity, so nothing is rendered.
            float opacity = *value;
            (void)Send(MsgTo::kBackbone, kMsgTracingOpacity, this, &opacity);
            return 0;
        }
        case kMsgControlReleased.id: return OnControlReleased(dynamic_cast<CKV2Control*>(sender));
        case kMsgPopupItemChosen.id: {
            auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
            return menu ? OnMenuItem(menu->descriptionId, kMsgPopupItemChosen.Arg(param)) : zResult(kSuccess);
        }
        case kMsgCursorQuery.id: {
            if (!rootWidget || sender != rootWidget || !rootWidget->IsVisible()) return 0;
            return CursorAnswer(kMsgCursorQuery.Arg(param));
        }
        default: return 0;
    }
}

zResult CKV2TraceControls::CursorAnswer(int32_t* answer) {
    CPGXBackdrop* backdrop = MainBackdrop();
    CWidget* under = backdrop ? backdrop->GetRolloverWidget() : nullptr;
    // The pointer must be over the canvas view, not over the pane. Otherwise *answer stays as the
    // caller set it.
    if (!answer || !under || under->resourceId != kCanvasViewId) return kSuccess;
    int32_t mode = 0;
    if (const zResult r = Query(MsgTo::kBackbone, kMsgTracingFitMode, this, &mode)) return r;
    if (!FreePlacement(mode)) return kSuccess;
    if (dragTool == 1) *answer = kTraceMoveCursor;
    if (dragTool == 2) *answer = kTraceScaleCursor;
    return kSuccess;
}

zResult CKV2TraceControls::OnControlReleased(CKV2Control* control) {
    if (!control) return kSuccess;
    switch (static_cast<uint32_t>(control->id)) {
        case kTraceBrowseButtonId:
            if (CPGXBackdrop* backdrop = MainBackdrop()) (void)backdrop->ChooseTracingImage();
            return kSuccess;
        case kTraceMoveToolId:
            dragTool = 1;
            (void)UpdateToolButtons(-1);
            return kSuccess;
        case kTraceScaleToolId:
            dragTool = 2;
            (void)UpdateToolButtons(-1);
            return kSuccess;
        case kTracePlacementButtonId: {
            int32_t mode = 0;
            (void)Query(MsgTo::kBackbone, kMsgTracingFitMode, this, &mode);
            int32_t ticked[1] = {};
            int32_t tickedCount = 0;
            // The item ids of the placements follow each other in mode order, so the current mode
            // gives the ticked item. A mode outside 0 to 4 ticks none.
            if (mode >= 0 && mode <= 4) ticked[tickedCount++] = static_cast<int32_t>(kTraceItemFirstPlacement) + mode;
            int32_t disabled[1] = {};
            int32_t disabledCount = 0;
            // Resetting scale and offset would change nothing visible in modes 0 to 2, which do
            // not use them, so the item is disabled.
            if (mode >= 0 && mode <= 2) disabled[disabledCount++] = static_cast<int32_t>(kTraceItemReset);
            CKV2PopupManager* manager = MainPopupManager();
            if (!manager || !control->widget) return kSuccess;
            // The menu opens at the button's lower right corner, converted to window coordinates.
            zCPoint at(control->widget->GetWidth(), control->widget->GetHeight());
            control->widget->PointToWindow(at);
            (void)manager->ShowPopup(this, kTracePlacementMenuId, control->id, at, kPlacementMenuSide, disabled,
                                     disabledCount, ticked, tickedCount);
            return kSuccess;
        }
        default: return kSuccess;
    }
}

zResult CKV2TraceControls::OnMenuItem(int32_t menuId, int32_t item) {
    // -1 stands for no item.
    if (item == -1) return kSuccess;
    const auto id = static_cast<uint32_t>(item);
    if (menuId == kTraceCommandsMenuId) {
        switch (id) {
            case kTraceItemChooseFile: return ChooseImageFile();
            case kTraceItemRemove: return Send(MsgTo::kBackbone, kMsgClearTracingImage, this);
            case kTraceItemToggleShown: return Send(MsgTo::kBackbone, kMsgShowTracingImage, this, 2);
            case kTraceItemColourSource: {
                // A toggle made of a read and a write: the flag is fetched, negated to exactly 0
                // or 1 and sent back.
                int32_t flag = 0;
                if (const zResult r = Query(MsgTo::kBackbone, kMsgTracingColourPick, this, &flag)) return r;
                int32_t negated = flag ? 0 : 1;
                return Send(MsgTo::kBackbone, kMsgTracingColourPick, this, &negated);
            }
            default: return kSuccess;
        }
    }
    if (menuId != kTracePlacementMenuId) return kSuccess;
    // Relies on the reset item's id lying directly behind the placements; the subtraction undoes
    // the addition made when the menu was opened.
    if (id >= kTraceItemFirstPlacement && id < kTraceItemReset) {
        int32_t mode = static_cast<int32_t>(id - kTraceItemFirstPlacement);
        return Send(MsgTo::kBackbone, kMsgTracingFitMode, this, &mode);
    }
    if (id == kTraceItemReset) {
        {
            CBackdropStateGuard guard(MainBackdrop());
            // The stored scale whose factor is 1.0, as TraceScaleOf shows, not half size.
            float scale = 0.5f;
            (void)Send(MsgTo::kBackbone, kMsgTracingScale, this, &scale);
        }
        zCPoint offset(0, 0);
        (void)Send(MsgTo::kBackbone, kMsgTracingOffset, this, &offset);
    }
    return kSuccess;
}

zResult CKV2TraceControls::ChooseImageFile() {
    // The backdrop's browser builds the type list, runs the dialog, loads and shows the
    // image and reports its own failures.
    if (CPGXBackdrop* backdrop = MainBackdrop()) (void)backdrop->ChooseTracingImage();
    // The pane may have been hidden by the time the dialog returns, so it is presented only while
    // visible.
    if (rootWidget && rootWidget->IsVisible()) (void)rootWidget->Present();
    return kSuccess;
}

// ---- widget callbacks ----

int32_t CKV2TraceControls::OnRootKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    // Return and Escape both close the pane. Other keys are marked as handled too, without any
    // effect.
    if (key == kKeyReturn || key == kKeyEscape) return reinterpret_cast<CKV2TraceControls*>(data)->Hide(1, 1, 0, 0);
    return 0;
}

int32_t CKV2TraceControls::OnRootMessage(uintptr_t data, CWidget*, uint32_t id, intptr_t, intptr_t) {
    auto* pane = reinterpret_cast<CKV2TraceControls*>(data);
    int32_t mode = 0;
    if (Query(MsgTo::kBackbone, kMsgTracingFitMode, pane, &mode) != kSuccess) return 0;
    if (id != kCmdWidget0005 || !FreePlacement(mode)) return 0;
    if (pane->dragTool == 1) (void)pane->DragOffset();
    if (pane->dragTool == 2) (void)pane->DragScale();
    return 0;
}

int32_t CKV2TraceControls::OnPreviewPress(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint*) {
    auto* pane = reinterpret_cast<CKV2TraceControls*>(data);
    *handled = reinterpret_cast<zHandledCell>(widget);
    CImage* tracing = nullptr;
    // The frame acts as a browse button just while there is no tracing image; with one loaded, a
    // press does nothing.
    if (Query(MsgTo::kBackbone, kMsgTracingImage, pane, &tracing) != kSuccess || tracing) return 0;
    // kGone means the pane may no longer exist, so it is left untouched.
    if (FollowHeldPress(widget, pane->life_, [] { return true; }, kWaitForRelease) == HeldPressEnd::kGone) return 0;
    CBackdrop* backdrop = BackdropOf(widget);
    // The release has to happen over the frame, so the user can cancel by sliding off it.
    if (backdrop && backdrop->GetRolloverWidget() == widget) (void)pane->ChooseImageFile();
    return 0;
}

int32_t CKV2TraceControls::OnClosePress(uintptr_t data, CWidget* button, zHandledCell* handled, zCPoint*) {
    auto* pane = reinterpret_cast<CKV2TraceControls*>(data);
    return PressPromptButton(pane, pane->life_, button, handled);
}

int32_t CKV2TraceControls::UpdateCloseHover(uintptr_t data, CWidget* button) {
    auto* pane = reinterpret_cast<CKV2TraceControls*>(data);
    // The cursor is refreshed while the pane is visible; the glow below is stepped in either case,
    // so a fade can run to its end.
    if (pane->rootWidget && pane->rootWidget->IsVisible())
        if (CPGXBackdrop* main = MainBackdrop()) main->cursorManager.UpdateCursor(nullptr, nullptr, 0);
    StepPromptGlow(button, kCloseGlowPlace);
    return 0;
}

// ---- the drags on the painting ----

zResult CKV2TraceControls::DragOffset() {
    zCPoint o0(0, 0);
    if (const zResult r = Query(MsgTo::kBackbone, kMsgTracingOffset, this, &o0)) return r;
    // The pointer goes through kMsgViewToCanvas so that the offset is measured on the painting and
    // the tracing stays under the pointer.
    const auto painting = [this]() {
        const zCPoint at = PointerInWindow(rootWidget);
        zCFPoint p(static_cast<float>(at.x), static_cast<float>(at.y));
        (void)Query(MsgTo::kBackbone, kMsgViewToCanvas, this, &p);
        return p;
    };
    const zCFPoint p0 = painting();
    zCFPoint last = p0;
    zResult result = kSuccess;
    const HeldPressEnd end = FollowHeldPress(
        rootWidget, life_,
        [&] {
            const zCFPoint p = painting();
            if (p.x == last.x && p.y == last.y) return true;
            // Built from the offset and point at the press, so rounding does not add up over the
            // drag. Each point is rounded by itself: from 10.4 to 12.6 gives 13 - 10 = 3, and an
            // offset of 5 becomes 8.
            zCPoint offset(o0.x + Rounded(p.x) - Rounded(p0.x), o0.y + Rounded(p.y) - Rounded(p0.y));
            result = Send(MsgTo::kBackbone, kMsgTracingOffset, this, &offset);
            // A refused offset ends the drag, and its code is what the method returns.
            if (result != kSuccess) return false;
            last = p;
            return true;
        },
        {.watchWidget = false});
    return end == HeldPressEnd::kGone ? kSuccess : result;
}

zResult CKV2TraceControls::DragScale() {
    float s0 = 0.5f;
    if (const zResult r = Query(MsgTo::kBackbone, kMsgTracingScale, this, &s0)) return r;
    // Window coordinates are used here, not canvas ones, so the same hand movement changes the
    // scale equally at any view.
    const int32_t x0 = PointerInWindow(rootWidget).x;
    int32_t lastX = x0;
    zResult result = kSuccess;
    const HeldPressEnd end = FollowHeldPress(
        rootWidget, life_,
        [&] {
            const int32_t x = PointerInWindow(rootWidget).x;
            if (x == lastX) return true;
            lastX = x;
            // Measured from the press: a start of 0.5 and 100 pixels to the right give 0.6, a
            // factor of 1.44. After running past a limit, the scale starts to move again when the
            // pointer comes back to where that limit was reached.
            float s = std::clamp(s0 + static_cast<float>(x - x0) * kScalePerPixel, kSmallestScale, kLargestScale);
            result = Send(MsgTo::kBackbone, kMsgTracingScale, this, &s);
            return result == kSuccess;
        },
        {.watchWidget = false});
    // A pane deleted during the drag counts as a normal end; just locals are read here.
    return end == HeldPressEnd::kGone ? kSuccess : result;
}
