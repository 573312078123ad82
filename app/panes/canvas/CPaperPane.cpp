/*
 * Runs the paper half of a modal pane: one paper record is edited through dials, swatches and a
 * sign box, drawn as a sample stroke, and stored or recalled as presets. Control messages enter
 * through OnPaperMessage and OnPaperControlReleased, change the record, and then refresh the
 * preview; choosing a preset goes the other way, replacing the record and pushing it out to the
 * controls. Previews are drawn by small proxy canvases, which must be made before anything can be
 * shown. The confirm bar works apart from this, through widget callbacks that end in the virtual
 * OnConfirmBarChoice.
 */
#include "app/panes/canvas/CPaperPane.h"

#include <cmath>
#include <memory>
#include <optional>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/dials/CKV2RadialControl.h"
#include "app/panes/floating/CKV2FloatingColour.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/panes/canvas/PaintingSize.h"
#include "app/panes/kit/CKV2Control.h"
#include "framework/core/math/zMath.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "app/tools/canvas/CProxyCanvas.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageTile.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr uint32_t kSignBoxStates[2] = {50001, 50002};
constexpr uint32_t kColourLabelId = 100756;
constexpr uint32_t kGrainLabelId = 100758;
constexpr CPixel kPreviewStrokeColour = 0xFF6060FF;
// The opacity a half of the confirm bar fades to while the pointer is over it; both halves rest at
// 0.
constexpr float kLitOpacity = 80.0f;

CWidget* FirstChild(CWidget* widget) {
    return widget && widget->children.size > 0 ? widget->children.data[0] : nullptr;
}

constexpr uint32_t kConfirmLabelLeftId = 100515;
constexpr uint32_t kConfirmLabelRightId = 100517;

// Yields null for a missing widget, an empty slot or an object of another type, so the heartbeat
// and the reset can simply skip that half.
CTimeStep* StepOf(CWidget* widget, uint32_t slot) {
    return widget ? dynamic_cast<CTimeStep*>(widget->GetUserObject(slot)) : nullptr;
}

// The mark is the image inside the sign box. Its image index is the pane's record of the chosen
// sign: 0 for positive, 1 for negative.
CImWidget* SignMark(CWidget* section) {
    return section ? dynamic_cast<CImWidget*>(section->FindById(kPaperSignMarkId)) : nullptr;
}

// Renders the paper's preview stroke into the image widget through the proxy canvas.
// The grain is weighed against the painting's size, not the small preview's: the
// preview warns only of a grain the painting's layers would refuse.
void RenderPaper(CProxyCanvas* canvas, CCanvasInfo* record, CWidget* target, const zCPoint& painting) {
    // Anything missing here, down to a canvas without layers, leaves the target's last picture in
    // place without an error.
    auto* image = dynamic_cast<CImWidget*>(target);
    if (!canvas || !record || !image || !image->GetImage() || canvas->layerManager.layers.size < 1) return;
    auto* layer = dynamic_cast<CLayer*>(canvas->layerManager.layers.data[0]);
    if (!layer) return;
    record->quiet = 1;
    (void)layer->ApplyPaperRecord(record, painting);
    (void)canvas->DrawCrayonPreview(zCFPoint(static_cast<float>(target->GetWidth() / 2 + 20), 0.0f),
                                    image->GetImage(), kPreviewStrokeColour);
    (void)target->InvalidateBounds(0);
}

}  // namespace

// The pane owns its controls, its paper record and both canvases. Deleting a null canvas is
// harmless, which matters because OnHiding has usually cleared the preview canvas by then.
CPaperPane::~CPaperPane() {
    DeleteControls(controls);
    delete paper;
    delete previewCanvas;
    delete thumbnailCanvas;
}

// Searches the controls list only. The preset slots' buttons are not in it; they are reached
// through their slot's user object.
CKV2Control* CPaperPane::ControlById(uint32_t id) { return FindControlByWidgetId(controls, id); }

// Draws the skin over the whole widget. The widget's image is first sized to the widget, because
// the stretch fills whatever image it is given; the effects are refreshed once the new face is in
// place.
zResult CPaperPane::StretchSkin(CWidget* widget, CImage* skin) {
    auto* face = dynamic_cast<CImWidget*>(widget);
    if (!face || !skin) return kResourceNotFound;
    if (const zResult r = face->SizeImageToWidget()) return r;
    if (!face->GetImage()) return kCreateObjectError;
    if (const zResult r = StretchImageNinePart(face->GetImage(), skin, 1)) return r;
    (void)face->RefreshEffects(0);
    return face->InvalidateBounds(0);
}

// Prepares the bar that ends the pane: an optional skin, the two halves, the callbacks and one
// fade per half. It can be called again, since the old fades are replaced.
zResult CPaperPane::SetupConfirmBar(CImage* skin) {
    const auto self = reinterpret_cast<uintptr_t>(this);
    confirmBar = rootWidget->FindById(kNewFileConfirmBarId);
    if (!confirmBar) return kResourceNotFound;
    if (skin)
        if (const zResult r = StretchSkin(confirmBar, skin)) return r;
    // The half under the pointer lights: the right one creates, the left one cancels.
    if (const zResult r = FenceConfirmBarHalves(confirmBar)) return r;
    // The callbacks carry the pane as their user data, so the binding is a member and shares the
    // pane's lifetime.
    confirmBinding_.Attach(confirmBar);
    confirmBinding_.Bind<kCallbackHeartbeat>(OnConfirmBarHeartbeat, self);
    confirmBinding_.Bind<kCallbackLeftDown>(OnConfirmBarDown, self);
    confirmBar->EnableEvents(kEventHeartbeat | kEventLeftButton, 1);
    // Slot 0 holds the fade of the right half, slot 1 that of the left, matching the order of
    // targets in OnConfirmBarHeartbeat.
    for (uint32_t slot : {0u, 1u}) {
        // The new step goes into the slot before the old one is deleted, so the slot never points
        // at freed memory.
        zCCmdTarget* previous = confirmBar->GetUserObject(slot);
        confirmBar->SetUserObject(slot, new CTimeStep(0.0f, 0.0f, 2.0f, 1.0f, 0));
        delete previous;
    }
    // In Japanese both labels sit 10 pixels lower.
    if (InterfaceLanguageId() == kLanguageJapanese)
        for (uint32_t id : {kConfirmLabelLeftId, kConfirmLabelRightId})
            if (CWidget* label = confirmBar->FindById(id)) (void)label->MoveBy(0, 10, 0);
    return kSuccess;
}

// Makes the canvas for the large preview, sized to its widget, and the one that all the preset
// thumbnails share. It is needed each time the pane opens, because hiding deletes the preview
// canvas; a pane without a preview widget gets only the thumbnail canvas.
zResult CPaperPane::MakePreviewCanvases() {
    zResult made = kSuccess;
    if (previewWidget) {
        // The old canvas goes first. If the new one can't be made the member is null, and
        // UpdatePreview then does nothing.
        delete previewCanvas;
        previewCanvas = MakeProxyCanvas(previewWidget->GetWidth(), previewWidget->GetHeight(), this, &made);
        if (!previewCanvas) return made;
    }
    delete thumbnailCanvas;
    thumbnailCanvas = MakeProxyCanvas(120, 82, this, &made);
    return thumbnailCanvas ? kSuccess : made;
}

// Raises the pane before making it visible, so it doesn't appear beneath other widgets, and takes
// the focus last, when it is on show.
void CPaperPane::RevealOverWindow() {
    rootWidget->BringToFront(0);
    if (CBackdrop* backdrop = BackdropOf(rootWidget))
        RevealRoot(backdrop, 0);
    else
        (void)rootWidget->SetVisible(1, 0);
    rootWidget->TakeFocus(1);
}

// Covers the parent and paints the blurred window behind the pane. It answers false if there is no
// image, backdrop or offscreen copy to work with, but the pane has been sized and laid out by then
// in any case.
bool CPaperPane::DrawBackground() {
    CWidget* parent = rootWidget->parent;
    if (parent) (void)rootWidget->SetSize(parent->GetWidth(), parent->GetHeight(), 0);
    (void)rootWidget->SetPosition(0, 0, 0);
    (void)rootWidget->UpdateLayout(0);
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    CBackdrop* backdrop = BackdropOf(rootWidget);
    if (!face || !backdrop || !backdrop->offscreen) return false;
    // This must follow the resize above, as the face image takes the widget's current size; after
    // OnHiding that was 1 by 1.
    if (face->SizeImageToWidget() != kSuccess || !face->GetImage()) return false;
    return DrawBlurredCopy(backdrop->offscreen, face->GetImage()) == kSuccess;
}

// Undoes what opening set up: presets, mouse capture, focus and the preview canvas. Capture and
// focus go back to the backdrop before the pane disappears, so input isn't left with a hidden
// widget.
zResult CPaperPane::OnHiding(int32_t, int32_t redraw, int32_t, int32_t) {
    ClearPresets();
    CBackdrop* backdrop = BackdropOf(rootWidget);
    if (backdrop) {
        ReleaseCapture(backdrop);
        backdrop->TakeFocus(1);
    }
    (void)rootWidget->SetVisible(0, 0);
    delete previewCanvas;
    // Cleared so that neither UpdatePreview nor the destructor touches the deleted canvas.
    previewCanvas = nullptr;
    (void)rootWidget->SetSize(1, 1, 0);
    if (redraw && backdrop) (void)backdrop->InvalidateBounds(1);
    return kHandledResult;
}

// Returns whether the message was one of the paper messages, which is separate from the answer for
// the sender. The answer is 0 except for a press, where OnColourSwatch supplies it.
bool CPaperPane::OnPaperMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t* answer) {
    // Null when the sender is not a control, as with a colour or grain picker; the handlers given
    // this pointer test it themselves.
    auto* control = dynamic_cast<CKV2Control*>(sender);
    *answer = 0;
    switch (id) {
        case kMsgControlPressed.id: *answer = OnColourSwatch(control); return true;
        case kMsgControlRightReleased.id: (void)OnPresetMenu(control); return true;
        case kMsgControlValueChanged.id:
            if (const float* value = kMsgControlValueChanged.Arg(param)) (void)OnSliderChanged(control, *value);
            return true;
        case kMsgColourChosen.id:
            (void)SetPaperColour(static_cast<uint32_t>(param), 0);
            (void)UpdatePreview(1);
            return true;
        case kMsgGrainChosen.id:
            if (const zCString* name = kMsgGrainChosen.Arg(param)) {
                // Works on a copy of the name from here on, independent of the sender's string.
                const zCString copy(*name);
                // A grain the painting's layers refuse is told once; the swatch, the
                // preview and what the pane applies keep the grain in use.
                CCanvasInfo chosen;
                // A scratch record carries the name through the size test, so the pane's own paper
                // is untouched if the grain is refused.
                chosen.grainName = copy;
                if (chosen.GrainTooLarge(PaintingSize())) {
                    ReportGrainTooLarge();
                    return true;
                }
                (void)SetGrainName(copy, 0);
                (void)UpdatePreview(1);
            }
            return true;
        default: return false;
    }
}

// Returns false for a control that isn't part of the paper controls, leaving the derived pane to
// handle it. For the ones listed it returns true even when the action had no effect, such as
// paging back from page 0.
bool CPaperPane::OnPaperControlReleased(CKV2Control* control) {
    if (!control || !control->widget) return false;
    switch (control->widget->resourceId) {
        case kPaperSignBoxId: (void)ToggleSign(); return true;
        case kNewFilePageBackId: (void)ChangePresetPage(0, 1); return true;
        case kNewFilePageNextId: (void)ChangePresetPage(1, 1); return true;
        case kNewFileSavePresetId: (void)SavePaperPreset(); return true;
        case kNewFileSlotButtonId: (void)OnPresetClicked(control); return true;
        case kPaperGrainSwatchId: {
            CPGXBackdrop* backdrop = MainBackdrop();
            CBackdropPane* picker = backdrop ? backdrop->Pane(CPaneKind::kGrainPicker) : nullptr;
            if (!picker) return true;
            zCPoint at(0, 0);
            // Turns the swatch's own top left corner into window coordinates, the place handed to
            // the picker.
            control->widget->PointToWindow(at);
            (void)picker->Show(1, 1, reinterpret_cast<intptr_t>(&at), 0, this);
            return true;
        }
        default: return false;
    }
}

// Puts both halves out at once, without a fade. Step and effect are reset together; with only one
// of them cleared, the next heartbeat would start from a value that doesn't match what is shown.
void CPaperPane::ResetConfirmBar() {
    for (uint32_t slot : {0u, 1u})
        if (CTimeStep* step = StepOf(confirmBar, slot)) JumpStepTo(step, 0.0f);
    // Effect places count from 1 while the fade slots count from 0, so slot 0 drives place 1 and
    // slot 1 drives place 2.
    for (int32_t place : {1, 2})
        if (CWidgetEffectBase* effect = confirmBar ? confirmBar->GetFrontEffect(place) : nullptr)
            (void)effect->SetOpacity(0, 0);
}

// Fades the halves towards the pointer's position. The target is worked out on every beat, but a
// step is redirected only when its target changes, so a fade under way isn't restarted.
int32_t CPaperPane::OnConfirmBarHeartbeat(uintptr_t, CWidget* bar) {
    CBackdrop* backdrop = BackdropOf(bar);
    const bool over = backdrop && backdrop->GetRolloverWidget() == bar;
    zCPoint at = PaneMouseGlobal();
    bar->PointFromGlobal(at);
    // The middle pixel counts as left: in a bar 200 wide, x = 100 is the left half and 101 the
    // right.
    const bool right = at.x > bar->GetWidth() / 2;
    const float targets[2] = {over && right ? kLitOpacity : 0.0f, over && !right ? kLitOpacity : 0.0f};
    bool changed = false;
    for (uint32_t slot : {0u, 1u}) {
        CTimeStep* step = StepOf(bar, slot);
        CWidgetEffectBase* effect = bar->GetFrontEffect(static_cast<int32_t>(slot) + 1);
        if (!step || !effect) continue;
        if (step->target != targets[slot]) RetargetStep(step, targets[slot]);
        if (!step->running) continue;
        // Rounded to a whole opacity, and the bar is repainted only if that number differs from
        // the one shown, so slow stretches of a fade cost no redraw.
        const int32_t opacity = RoundHalfAway(step->StepValue());
        if (opacity != effect->GetOpacity()) {
            (void)effect->SetOpacity(opacity, 0);
            changed = true;
        }
    }
    if (changed) (void)bar->InvalidateBounds(1);
    return 0;
}

int32_t CPaperPane::OnConfirmBarDown(uintptr_t data, CWidget* bar, zHandledCell* handled, zCPoint*) {
    auto* pane = reinterpret_cast<CPaperPane*>(data);
    *handled = reinterpret_cast<zHandledCell>(bar);
    // The watch is taken before the tracking starts because the pane may be destroyed while it
    // runs; after that, pane must not be touched unless the watch says it is alive.
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, bar, pane->life_) || !lives.Alive()) return 0;
    // The half is chosen from where the pointer is after tracking, not where it was pressed, using
    // the same middle as the heartbeat so that the lit half is the one that acts.
    zCPoint at = PaneMouseGlobal();
    bar->PointFromGlobal(at);
    (void)pane->OnConfirmBarChoice(at.x > bar->GetWidth() / 2);
    return 0;
}

// The caller takes ownership of the returned canvas. A null return always comes with the reason in
// result, which MakePreviewCanvases passes on.
CProxyCanvas* CPaperPane::MakeProxyCanvas(int32_t width, int32_t height, zCCmdTarget* sender, zResult* result) {
    auto canvas = std::make_unique<CProxyCanvas>();
    canvas->SetProxy(kProxyPaperPreview);
    *result = canvas->Init();
    if (*result != kSuccess) return nullptr;
    CProjectInfo project(width, height, zCString(u""), zCString(u""), 0);
    *result = Send(*canvas, kMsgDocumentSetup, sender, &project);
    return *result == kSuccess ? canvas.release() : nullptr;
}

// Expects paperSection to be set. Missing swatches, dials or a missing sign box fail the setup; a
// missing label is tolerated.
zResult CPaperPane::SetupPaperControls() {
    for (const auto& [swatchId, labelId] : {std::pair{kPaperColourSwatchId, kColourLabelId},
                                           std::pair{kPaperGrainSwatchId, kGrainLabelId}}) {
        CWidget* swatch = paperSection->FindById(swatchId);
        if (!swatch) return kResourceNotFound;
        (void)AttachControl<CKV2Button>(swatch, this, controls);
        // The label's middle is set to the swatch's: with edges at 100 and 160 and a label 50
        // wide, its left edge is 130 - 25 = 105.
        if (CWidget* label = paperSection->FindById(labelId))
            (void)label->SetPosition((swatch->bounds.left + swatch->bounds.right) / 2 - label->GetWidth() / 2,
                                     label->bounds.top, 0);
    }
    for (uint32_t id : {kPaperDepthDialId, kPaperScaleDialId, kPaperAmountDialId, kPaperSheenDialId}) {
        CWidget* widget = paperSection->FindById(id);
        if (!widget) return kResourceNotFound;
        uint32_t label = id;
        // The dial's id doubles as the id of its label.
        if (!AttachControl<CKV2RadialControl>(widget, this, controls, &label)) return kCreateObjectError;
    }
    CWidget* box = paperSection->FindById(kPaperSignBoxId);
    if (box)
        if (CWidget* depth = paperSection->FindById(kPaperDepthDialId))
            (void)box->SetPosition(depth->bounds.left - 8, box->bounds.top, 0);
    auto* sign = new CKV2FreeButton();
    uint32_t states[2] = {kSignBoxStates[0], kSignBoxStates[1]};
    // A missing box is tested first, so Attach never sees a null widget; on any failure the button
    // is not in the list and is deleted here.
    if (!box || !sign || sign->Attach(box, this, states, static_cast<int32_t>(kPaperSignBoxId)) != kSuccess ||
        controls.Add(sign) != kSuccess) {
        delete sign;
        return kCreateObjectError;
    }
    return kSuccess;
}

zResult CPaperPane::SetupPageButtons() {
    for (uint32_t id : {kNewFilePageBackId, kNewFilePageNextId, kNewFileSavePresetId}) {
        CWidget* widget = presetSection->FindById(id);
        if (!widget) continue;
        (void)AttachControl<CKV2FreeButton>(widget, this, controls);
    }
    return kSuccess;
}

// Brings every control into line with the record, then redraws the preview once at the end instead
// of once per control.
zResult CPaperPane::SyncPaperControls(int32_t redraw) {
    if (!paper) return kSuccess;
    for (int32_t i = 0; i < controls.size; ++i) {
        CKV2Control* control = controls.data[i];
        if (!control->widget) continue;
        const uint32_t id = control->widget->resourceId;
        // Negative for an id that isn't a dial, which is why the swatches and the sign box are
        // handled in the branches below.
        float value = PaperDialValue(*paper, id);
        if (value >= 0.0f) {
            (void)Send(*control, kMsgControlSetValue, this, &value);
        } else if (id == kPaperColourSwatchId) {
            if (auto* colour = dynamic_cast<CCoWidget*>(FirstChild(control->widget)))
                (void)colour->SetColour(paper->paperColour, 0);
        } else if (id == kPaperGrainSwatchId) {
            (void)UpdateGrainSwatch(0);
        } else if (id == kPaperSignBoxId) {
            // A depth of exactly 0 shows as positive.
            if (CImWidget* mark = SignMark(paperSection)) (void)mark->SetImageIndex(paper->grainDepth < 0.0f ? 1 : 0, 0, 0);
        }
    }
    (void)UpdatePreview(0);
    if (redraw) (void)paperSection->InvalidateBounds(1);
    return kSuccess;
}

// PaintingSize is virtual, so the grain is judged against the size the derived pane holds at this
// moment; a change of size calls for a new preview.
zResult CPaperPane::UpdatePreview(int32_t redraw) {
    if (!previewWidget || !previewCanvas || !paper) return kSuccess;
    RenderPaper(previewCanvas, paper, previewWidget, PaintingSize());
    paper->quiet = 1;
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return kSuccess;
}

// Shows the grain at its own scale, tiled over the swatch, and plain white if the record has no
// usable grain image. The image returned by CreateGrainImage is owned and freed here.
zResult CPaperPane::UpdateGrainSwatch(int32_t redraw) {
    CWidget* swatch = paperSection ? paperSection->FindById(kPaperGrainSwatchId) : nullptr;
    auto* child = dynamic_cast<CImWidget*>(FirstChild(swatch));
    if (!paper || !child || !child->GetImage()) return kSuccess;
    CImage* shown = child->GetImage();
    std::unique_ptr<CImage> grain(paper->CreateGrainImage());
    if (grain && grain->valid) {
        CImage tile(child->GetWidth(), child->GetHeight());
        if (tile.valid && TileImage(&tile, grain.get(), 0) == kSuccess) {
            // The widget and the image inside it may differ in size; the loops stay within the
            // smaller of the two.
            const int32_t w = std::min(tile.width, shown->width);
            const int32_t h = std::min(tile.height, shown->height);
            CImNav fromNav(&tile, nullptr);
            CImNav toNav(shown, nullptr);
            for (int32_t y = 0; y < h; ++y) {
                const CPixel* from = fromNav.Row(y);
                CPixel* to = toNav.Row(y);
                for (int32_t x = 0; x < w; ++x) {
                    const CPixel red = (from[x] >> 16) & 0xFF;
                    const CPixel blue = from[x] & 0xFF;
                    to[x] = (to[x] & 0xFF000000u) | (red << 16) | (blue << 8) | blue;
                }
            }
        }
    } else {
        CImNav nav(shown, nullptr);
        for (int32_t y = 0; y < shown->height; ++y) {
            CPixel* row = nav.Row(y);
            // Sets the three colour bytes to white and keeps the top byte, as the copy above does.
            for (int32_t x = 0; x < shown->width; ++x) row[x] = (row[x] & 0xFF000000u) | 0x00FFFFFFu;
        }
    }
    return child->InvalidateBounds(redraw);
}

zResult CPaperPane::SetPaperColour(uint32_t colour, int32_t redraw) {
    if (!paper) return kSuccess;
    CWidget* swatch = paperSection ? paperSection->FindById(kPaperColourSwatchId) : nullptr;
    if (auto* shown = dynamic_cast<CCoWidget*>(FirstChild(swatch))) (void)shown->SetColour(colour, redraw);
    paper->paperColour = colour;
    return kSuccess;
}

// Changes the record and the swatch only. The size test has to come first, as in OnPaperMessage,
// and the preview is refreshed by the caller.
zResult CPaperPane::SetGrainName(const zCString& name, int32_t redraw) {
    if (!paper) return kBadParameter;
    paper->grainName = name;
    return UpdateGrainSwatch(redraw);
}

// Writes one dial's value into the record. The sign box decides whether the depth is stored as
// negative, so the mark is read along with the value.
zResult CPaperPane::OnSliderChanged(CKV2Control* control, float value) {
    if (!paper || !control || !control->widget) return kSuccess;
    CImWidget* mark = SignMark(paperSection);
    const bool inverted = mark && mark->GetImageIndex() == 1;
    (void)SetPaperFromDial(*paper, control->widget->resourceId, value, inverted);
    return UpdatePreview(1);
}

zResult CPaperPane::OnColourSwatch(CKV2Control* control) {
    if (!paper || !control || !control->widget || control->widget->resourceId != kPaperColourSwatchId) return 0;
    if (CPGXBackdrop* backdrop = MainBackdrop()) {
        const uint32_t colour = paper->paperColour;
        (void)backdrop->ShowFloatingColour(control->widget, &colour, this);
    }
    return kCompletedSuccessfully;
}

zResult CPaperPane::ToggleSign() {
    CImWidget* mark = SignMark(paperSection);
    if (!mark || !paper) return kSuccess;
    const int32_t state = mark->GetImageIndex() == 1 ? 0 : 1;
    (void)mark->SetImageIndex(state, 0, 1);
    // Negates only when mark and depth disagree, so they agree afterwards: -0.25 with the mark
    // going to 0 becomes 0.25. At depth 0 there is nothing to negate and no preview to redraw.
    if ((state == 0 && paper->grainDepth < 0.0f) || (state == 1 && paper->grainDepth > 0.0f)) {
        paper->grainDepth = -paper->grainDepth;
        return UpdatePreview(1);
    }
    return kSuccess;
}

// ---- presets ----

zResult CPaperPane::LoadPaperPresets() { return presets.Load(); }

void CPaperPane::ClearPresets() { presets.Clear(); }

// Fits the grid to rowsPerPage rows of three. Going from two rows to one removes slots 5, 4 and 3;
// going back starts at row 3 / 3 = 1 and adds only that row.
zResult CPaperPane::BuildPresetSlots() {
    while (presetSlots.size > rowsPerPage * 3) {
        CWidget* slot = presetSlots.data[presetSlots.size - 1];
        presetSlots.RemoveAt(presetSlots.size - 1, 1);
        CKV2Control* button = dynamic_cast<CKV2Control*>(slot->GetUserObject(0));
        // Detached before deletion, so the slot doesn't refer to a dead button while the section
        // deletes it.
        slot->SetUserObject(0, nullptr);
        delete button;
        (void)presetSection->DeleteChild(slot, 0);
    }
    for (int32_t row = presetSlots.size / 3; row < rowsPerPage; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            CWidget* slot = CWidget::CreateFromRes(kNewFileSlotId, nullptr, nullptr);
            if (!slot) return kCreateObjectError;
            // Ownership passes to the section here, so only a failure of this call deletes the
            // slot directly.
            if (const zResult r = presetSection->AddChild(slot, 0)) {
                delete slot;
                return r;
            }
            if (presetSlots.Add(slot) != kSuccess) return kCreateObjectError;
            (void)slot->SetUserValue(0, static_cast<uint32_t>(row));
            (void)slot->SetUserValue(1, static_cast<uint32_t>(column));
            (void)slot->SetPosition((presetSection->GetWidth() - kPaperSlotRowWidth) / 2 + column * kPaperSlotColumnWidth,
                                    row * kPaperSlotRowHeight + kPaperSlotTop, 0);
            CWidget* buttonWidget = slot->FindById(kNewFileSlotButtonId);
            if (!buttonWidget) return kResourceNotFound;
            auto* button = new CKV2Button();
            if (!button) return kOutOfMemory;
            if (const zResult r = button->Attach(buttonWidget, this, nullptr, -1)) {
                delete button;
                return r;
            }
            slot->SetUserObject(0, button);
        }
    }
    (void)presetSection->UpdateLayout(0);
    return kSuccess;
}

// Draws one page of presets. All thumbnails go through the same canvas in turn, each copied into
// its own widget before the next paper is applied.
zResult CPaperPane::ShowPresetPage(int32_t redraw) {
    const int32_t first = page * presetSlots.size;
    for (int32_t i = 0; i < presetSlots.size; ++i) {
        CWidget* slot = presetSlots.data[i];
        CWidget* button = slot->FindById(kNewFileSlotButtonId);
        auto* label = dynamic_cast<CTxWidget*>(slot->FindById(kNewFileSlotLabelId));
        // Null past the end of the list, which is how the empty slots of the last page are
        // recognised.
        CCanvasInfo* preset = presets.At(first + i);
        CWidget* thumbnail = slot->FindById(kNewFileSlotImageId);
        if (button) (void)button->SetVisible(preset ? 1 : 0, 0);
        if (label) (void)label->SetVisible(preset ? 1 : 0, 0);
        // An empty slot shows nothing, neither a blank card nor the last page's paper.
        if (thumbnail) (void)thumbnail->SetVisible(preset ? 1 : 0, 0);
        if (!preset) continue;
        RenderPaper(thumbnailCanvas, preset, thumbnail, PaintingSize());
        if (label) (void)label->SetText(preset->name, 0, 0);
    }
    return UpdatePageButtons(redraw);
}

// Back needs an earlier page, next a preset after this one's last slot. With 6 presets and 3
// slots, page 0 allows next (6 > 3) and page 1 doesn't (6 > 6 is false).
zResult CPaperPane::UpdatePageButtons(int32_t redraw) {
    if (CKV2Control* back = ControlById(kNewFilePageBackId)) (void)back->SetEnabled(page > 0 ? 1 : 0, 0, redraw);
    if (CKV2Control* next = ControlById(kNewFilePageNextId))
        (void)next->SetEnabled(presets.Count() > (page + 1) * presetSlots.size ? 1 : 0, 0, redraw);
    if (redraw && presetSection) (void)presetSection->InvalidateBounds(1);
    return kSuccess;
}

// Tests the same limits as UpdatePageButtons, so a request past either end changes nothing even if
// the button was not yet disabled.
zResult CPaperPane::ChangePresetPage(int32_t next, int32_t redraw) {
    if (next && presets.Count() > (page + 1) * presetSlots.size)
        ++page;
    else if (!next && page > 0)
        --page;
    else
        return kSuccess;
    return ShowPresetPage(redraw);
}

namespace {

// Matches by pointer, since the buttons of all slots share one widget id. A null control gives -1
// rather than matching a slot with no button.
int32_t SlotOfButton(const zCArray<CWidget*>& slots, CKV2Control* control) {
    for (int32_t i = 0; i < slots.size; ++i)
        if (control && slots.data[i]->GetUserObject(0) == control) return i;
    return -1;
}

}  // namespace

zResult CPaperPane::OnPresetClicked(CKV2Control* control) {
    const int32_t slot = SlotOfButton(presetSlots, control);
    if (slot < 0) return kSuccess;
    CCanvasInfo* preset = presets.At(slot + page * SlotsPerPage());
    // Assigns the contents, not the pointer: the pane keeps its own record and the preset is not
    // edited by later changes.
    if (preset && paper) *paper = *preset;
    (void)SyncPaperControls(0);
    return rootWidget->InvalidateBounds(1);
}

// The index passed as user value counts across pages, so the menu's answer can go to
// DeletePaperPreset without knowing the page: slot 1 on page 2 with 6 slots a page gives 13.
zResult CPaperPane::OnPresetMenu(CKV2Control* control) {
    if (!paper || !control || !control->widget || control->widget->resourceId != kNewFileSlotButtonId) return kSuccess;
    const int32_t slot = SlotOfButton(presetSlots, control);
    if (slot < 0) return kSuccess;
    auto* manager = MainPopupManager();
    if (!manager) return kSuccess;
    zCPoint at = PaneMouseGlobal();
    rootWidget->PointFromGlobal(at);
    rootWidget->PointToWindow(at);
    return manager->ShowPopup(this, static_cast<int32_t>(kNewFilePresetMenuId), slot + page * SlotsPerPage(), at,
                              1, nullptr, 0, nullptr, 0);
}

// Afterwards the list is read back from storage and the page shown anew, so the new preset appears
// in its stored place. A save that doesn't succeed still returns kSuccess and changes nothing on
// show.
zResult CPaperPane::SavePaperPreset() {
    if (!paper) return kSuccess;
    // Optional because the pane may have no backdrop to guard; the guard is dropped as soon as the
    // save is done, or by the early return.
    std::optional<CBackdropStateGuard> hold;
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) hold.emplace(backdrop);
    if (presets.Save(*paper) != kSuccess) return kSuccess;
    hold.reset();
    ClearPresets();
    (void)LoadPaperPresets();
    if (const zResult r = BuildPresetSlots()) return r;
    return ShowPresetPage(1);
}

// An index outside the list, or a deletion that fails, leaves the page as it is and is not treated
// as an error.
zResult CPaperPane::DeletePaperPreset(int32_t index) {
    if (index < 0 || index >= presets.Count()) return kSuccess;
    if (presets.Delete(index) != kSuccess) return kSuccess;
    return ShowPresetPage(1);
}
