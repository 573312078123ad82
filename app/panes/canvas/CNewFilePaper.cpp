// The paper controls, the preview and the paper presets of the new painting pane.

#include <cmath>
#include <memory>
#include <optional>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/canvas/CNewFile.h"
#include "app/panes/dials/CKV2RadialControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/canvas/CProxyCanvas.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageTile.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

// Image-state ids given to the sign box's button when it is attached in SetupPaperControls.
constexpr uint32_t kSignBoxStates[2] = {50001, 50002};
constexpr uint32_t kColourLabelId = 100756;
constexpr uint32_t kGrainLabelId = 100758;
// Read with the channel layout UpdateGrainSwatch uses, red in bits 16 to 23 and blue in bits 0 to
// 7, this is a light blue: red 0x60, blue 0xFF.
constexpr CPixel kPreviewStrokeColour = 0xFF6060FF;
constexpr int32_t kSlotRowHeight = 108;
constexpr int32_t kSlotTop = 18;
// Three columns of this width make up kSlotRowWidth (3 * 130 = 390), the figure BuildPresetSlots
// centres by, so the two constants must change together.
constexpr int32_t kSlotColumnWidth = 130;
constexpr int32_t kSlotRowWidth = 390;

// Answers null for a null widget as well as for a childless one, so callers can pass an unchecked
// FindById result and test only the outcome of their cast.
CWidget* FirstChild(CWidget* widget) {
    return widget && widget->children.size > 0 ? widget->children.data[0] : nullptr;
}

CImWidget* SignMark(CWidget* section) {
    return section ? dynamic_cast<CImWidget*>(section->FindById(kPaperSignMarkId)) : nullptr;
}

// Renders the paper's preview stroke into the image widget through the proxy canvas.
void RenderPaper(CProxyCanvas* canvas, CCanvasInfo* record, CWidget* target) {
    // A dynamic_cast of null gives null, so a slot without a thumbnail widget is caught by the
    // test below.
    auto* image = dynamic_cast<CImWidget*>(target);
    if (!canvas || !record || !image || !image->GetImage() || canvas->layerManager.layers.size < 1) return;
    // The paper is applied to the proxy's first layer only, and the stroke is then drawn from that
    // canvas into the widget's own image.
    auto* layer = dynamic_cast<CLayer*>(canvas->layerManager.layers.data[0]);
    if (!layer) return;
    // This writes to the caller's record, which may be the pane's paper or a stored preset.
    record->quiet = 1;
    (void)layer->ApplyPaperRecord(record);
    (void)canvas->DrawCrayonPreview(zCFPoint(static_cast<float>(target->GetWidth() / 2 + 20), 0.0f),
                                    image->GetImage(), kPreviewStrokeColour);
    (void)target->InvalidateBounds(0);
}

}  // namespace

// Builds a canvas in the order it needs: proxy kind, Init, then the document setup message that
// gives it its size. The outcome is written to result on every path. On success the caller owns
// the canvas; on failure the unique_ptr frees it and null is returned.
CProxyCanvas* CNewFile::MakeProxyCanvas(int32_t width, int32_t height, zCCmdTarget* sender, zResult* result) {
    auto canvas = std::make_unique<CProxyCanvas>();
    canvas->SetProxy(kProxyPaperPreview);
    *result = canvas->Init();
    if (*result != kSuccess) return nullptr;
    CProjectInfo project(width, height, zCString(u""), zCString(u""), 0);
    *result = Send(*canvas, kMsgDocumentSetup, sender, &project);
    return *result == kSuccess ? canvas.release() : nullptr;
}

// Attaches controls to the swatches, the four dials and the sign box of the paper section, which
// must exist by now. A missing swatch or dial widget stops the setup with an error, while a swatch
// whose button can't be attached merely goes without one.
zResult CNewFile::SetupPaperControls() {
    for (const auto& [swatchId, labelId] : {std::pair{kPaperColourSwatchId, kColourLabelId},
                                           std::pair{kPaperGrainSwatchId, kGrainLabelId}}) {
        CWidget* swatch = paperSection->FindById(swatchId);
        if (!swatch) return kResourceNotFound;
        auto* button = new CKV2Button();
        // The test runs left to right: the button joins the list only once attached, and whichever
        // step fails, it is deleted here because nothing in the list refers to it.
        if (button->Attach(swatch, this, nullptr, -1) != kSuccess || controls.Add(button) != kSuccess) delete button;
        // Centres the label on its swatch and keeps its height. For a swatch from 20 to 80 and a
        // label 40 wide, the left edge is 50 - 20 = 30.
        if (CWidget* label = paperSection->FindById(labelId))
            (void)label->SetPosition((swatch->bounds.left + swatch->bounds.right) / 2 - label->GetWidth() / 2,
                                     label->bounds.top, 0);
    }
    for (uint32_t id : {kPaperDepthDialId, kPaperScaleDialId, kPaperAmountDialId, kPaperSheenDialId}) {
        CWidget* widget = paperSection->FindById(id);
        if (!widget) return kResourceNotFound;
        auto* dial = new CKV2RadialControl();
        uint32_t label = id;
        if (dial->Attach(widget, this, &label, -1) != kSuccess || controls.Add(dial) != kSuccess) {
            delete dial;
            return kCreateObjectError;
        }
    }
    // The sign box is placed relative to the depth dial, 8 pixels left of its left edge, since it
    // holds the sign of that dial's value.
    CWidget* box = paperSection->FindById(kPaperSignBoxId);
    if (box)
        if (CWidget* depth = paperSection->FindById(kPaperDepthDialId))
            (void)box->SetPosition(depth->bounds.left - 8, box->bounds.top, 0);
    auto* sign = new CKV2FreeButton();
    uint32_t states[2] = {kSignBoxStates[0], kSignBoxStates[1]};
    if (!box || sign->Attach(box, this, states, static_cast<int32_t>(kPaperSignBoxId)) != kSuccess ||
        controls.Add(sign) != kSuccess) {
        delete sign;
        return kCreateObjectError;
    }
    return kSuccess;
}

// These buttons are optional: a widget absent from the section is skipped, and UpdatePageButtons
// likewise copes with a button it can't find.
zResult CNewFile::SetupPageButtons() {
    for (uint32_t id : {kNewFilePageBackId, kNewFilePageNextId, kNewFileSavePresetId}) {
        CWidget* widget = presetSection->FindById(id);
        if (!widget) continue;
        auto* button = new CKV2FreeButton();
        if (button->Attach(widget, this, nullptr, -1) != kSuccess || controls.Add(button) != kSuccess) delete button;
    }
    return kSuccess;
}

// Pushes the paper record out to the controls, the opposite direction to OnSliderChanged. Call it
// after the record has been replaced as a whole, as OnPresetClicked does.
zResult CNewFile::SyncPaperControls(int32_t redraw) {
    if (!paper) return kSuccess;
    for (int32_t i = 0; i < controls.size; ++i) {
        CKV2Control* control = controls.data[i];
        if (!control->widget) continue;
        const uint32_t id = control->widget->resourceId;
        // A value of zero or more marks the control as a dial and is sent to it; a negative one
        // means the id has to be matched against the swatches and the sign box.
        float value = PaperDialValue(*paper, id);
        if (value >= 0.0f) {
            (void)Send(*control, kMsgControlSetValue, this, &value);
        } else if (id == kPaperColourSwatchId) {
            if (auto* colour = dynamic_cast<CCoWidget*>(FirstChild(control->widget)))
                (void)colour->SetColour(paper->paperColour, 0);
        } else if (id == kPaperGrainSwatchId) {
            (void)UpdateGrainSwatch(0);
        } else if (id == kPaperSignBoxId) {
            if (CImWidget* mark = SignMark(paperSection)) (void)mark->SetImageIndex(paper->grainDepth < 0.0f ? 1 : 0, 0, 0);
        }
    }
    (void)UpdatePreview(0);
    if (redraw) (void)paperSection->InvalidateBounds(1);
    return kSuccess;
}

// Redraws the preview from the current record. Without a preview widget, canvas or paper there is
// nothing to draw, which counts as success.
zResult CNewFile::UpdatePreview(int32_t redraw) {
    if (!previewWidget || !previewCanvas || !paper) return kSuccess;
    RenderPaper(previewCanvas, paper, previewWidget);
    paper->quiet = 1;
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return kSuccess;
}

// Fills the swatch image with the grain repeated as a tile, or with white when the paper yields no
// valid grain image. If the tile itself can't be made, the old pixels stay.
zResult CNewFile::UpdateGrainSwatch(int32_t redraw) {
    CWidget* swatch = paperSection ? paperSection->FindById(kPaperGrainSwatchId) : nullptr;
    auto* child = dynamic_cast<CImWidget*>(FirstChild(swatch));
    if (!paper || !child || !child->GetImage()) return kSuccess;
    CImage* shown = child->GetImage();
    std::unique_ptr<CImage> grain(paper->CreateGrainImage());
    if (grain && grain->valid) {
        CImage tile(child->GetWidth(), child->GetHeight());
        if (tile.valid && TileImage(&tile, grain.get(), 0) == kSuccess) {
            // The tile is sized to the widget and the target is the image inside it; taking the
            // smaller of each dimension keeps both row pointers within bounds if they differ.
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
                    // The top byte comes from the swatch image, not from the tile, so the swatch
                    // keeps its own alpha.
                    to[x] = (to[x] & 0xFF000000u) | (red << 16) | (blue << 8) | blue;
                }
            }
        }
    } else {
        CImNav nav(shown, nullptr);
        for (int32_t y = 0; y < shown->height; ++y) {
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < shown->width; ++x) row[x] = (row[x] & 0xFF000000u) | 0x00FFFFFFu;
        }
    }
    return child->InvalidateBounds(redraw);
}

// Updates swatch and record but not the preview; the caller follows with UpdatePreview.
zResult CNewFile::SetPaperColour(uint32_t colour, int32_t redraw) {
    if (!paper) return kSuccess;
    CWidget* swatch = paperSection ? paperSection->FindById(kPaperColourSwatchId) : nullptr;
    if (auto* shown = dynamic_cast<CCoWidget*>(FirstChild(swatch))) (void)shown->SetColour(colour, redraw);
    paper->paperColour = colour;
    return kSuccess;
}

zResult CNewFile::SetGrainName(const zCString& name, int32_t redraw) {
    if (!paper) return kBadParameter;
    paper->grainName = name;
    return UpdateGrainSwatch(redraw);
}

// The dial gives only a magnitude; the sign comes from the mark, where image 1 means inverted. It
// is read on each change so that moving the depth dial doesn't undo the user's choice of sign.
zResult CNewFile::OnSliderChanged(CKV2Control* control, float value) {
    if (!paper || !control || !control->widget) return kSuccess;
    CImWidget* mark = SignMark(paperSection);
    const bool inverted = mark && mark->GetImageIndex() == 1;
    (void)SetPaperFromDial(*paper, control->widget->resourceId, value, inverted);
    return UpdatePreview(1);
}

// Answers 0 for a control other than the colour swatch, so the press goes on as usual, and
// kCompletedSuccessfully once the swatch has taken it.
int32_t CNewFile::OnColourSwatch(CKV2Control* control) {
    if (!paper || !control || !control->widget || control->widget->resourceId != kPaperColourSwatchId) return 0;
    if (CPGXBackdrop* backdrop = MainBackdrop()) {
        const uint32_t colour = paper->paperColour;
        (void)backdrop->ShowFloatingColour(control->widget, &colour, this);
    }
    return kCompletedSuccessfully;
}

// Flips the mark, then negates the depth only if its sign disagrees with the mark. Depth 0.4 with
// the mark going to 1 becomes -0.4; depth 0 changes the mark alone, and OnSliderChanged applies
// the sign when the dial next moves.
zResult CNewFile::ToggleSign() {
    CImWidget* mark = SignMark(paperSection);
    if (!mark || !paper) return kSuccess;
    const int32_t state = mark->GetImageIndex() == 1 ? 0 : 1;
    (void)mark->SetImageIndex(state, 0, 1);
    if ((state == 0 && paper->grainDepth < 0.0f) || (state == 1 && paper->grainDepth > 0.0f)) {
        paper->grainDepth = -paper->grainDepth;
        return UpdatePreview(1);
    }
    return kSuccess;
}

// ---- presets ----

zResult CNewFile::LoadPaperPresets() { return presets.Load(); }

void CNewFile::ClearPresets() { presets.Clear(); }

// Brings the grid to two rows of three. Slots beyond six are removed from the end, and missing
// rows are added from size / 3, so a call with six slots present only updates the layout.
zResult CNewFile::BuildPresetSlots() {
    while (presetSlots.size > 2 * 3) {
        CWidget* slot = presetSlots.data[presetSlots.size - 1];
        presetSlots.RemoveAt(presetSlots.size - 1, 1);
        // The button is taken out of the slot's user object before it is deleted, so the slot
        // doesn't hold a dangling pointer while it is being removed.
        CKV2Control* button = dynamic_cast<CKV2Control*>(slot->GetUserObject(0));
        slot->SetUserObject(0, nullptr);
        delete button;
        (void)presetSection->DeleteChild(slot, 0);
    }
    for (int32_t row = presetSlots.size / 3; row < 2; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            CWidget* slot = CWidget::CreateFromRes(kNewFileSlotId, nullptr, nullptr);
            if (!slot) return kCreateObjectError;
            // Until AddChild succeeds the slot belongs to this method and must be deleted here;
            // afterwards it is the section's child.
            if (const zResult r = presetSection->AddChild(slot, 0)) {
                delete slot;
                return r;
            }
            if (presetSlots.Add(slot) != kSuccess) return kCreateObjectError;
            (void)slot->SetUserValue(0, static_cast<uint32_t>(row));
            (void)slot->SetUserValue(1, static_cast<uint32_t>(column));
            (void)slot->SetPosition((presetSection->GetWidth() - kSlotRowWidth) / 2 + column * kSlotColumnWidth,
                                    row * kSlotRowHeight + kSlotTop, 0);
            CWidget* buttonWidget = slot->FindById(kNewFileSlotButtonId);
            if (!buttonWidget) return kResourceNotFound;
            auto* button = new CKV2Button();
            if (const zResult r = button->Attach(buttonWidget, this, nullptr, -1)) {
                delete button;
                return r;
            }
            // Slot buttons are kept here rather than in the controls list, and SlotOfButton finds
            // the slot again by comparing this pointer.
            slot->SetUserObject(0, button);
        }
    }
    (void)presetSection->UpdateLayout(0);
    return kSuccess;
}

// Fills the slots from the preset at page * slots onwards: with six slots, page 1 shows presets 6
// to 11. Slots past the last preset are hidden.
zResult CNewFile::ShowPresetPage(int32_t redraw) {
    const int32_t first = page * presetSlots.size;
    for (int32_t i = 0; i < presetSlots.size; ++i) {
        CWidget* slot = presetSlots.data[i];
        CWidget* button = slot->FindById(kNewFileSlotButtonId);
        auto* label = dynamic_cast<CTxWidget*>(slot->FindById(kNewFileSlotLabelId));
        CCanvasInfo* preset = presets.At(first + i);
        CWidget* thumbnail = slot->FindById(kNewFileSlotImageId);
        if (button) (void)button->SetVisible(preset ? 1 : 0, 0);
        if (label) (void)label->SetVisible(preset ? 1 : 0, 0);
        // An empty slot shows nothing, neither a blank card nor the last page's paper.
        if (thumbnail) (void)thumbnail->SetVisible(preset ? 1 : 0, 0);
        if (!preset) continue;
        RenderPaper(thumbnailCanvas, preset, thumbnail);
        if (label) (void)label->SetText(preset->name, 0, 0);
    }
    return UpdatePageButtons(redraw);
}

// Next is enabled only if a preset lies beyond this page. With 7 presets and 6 slots, page 0
// allows it (7 > 6) and page 1 doesn't (7 > 12 is false).
zResult CNewFile::UpdatePageButtons(int32_t redraw) {
    if (CKV2Control* back = ControlById(kNewFilePageBackId)) (void)back->SetEnabled(page > 0 ? 1 : 0, 0, redraw);
    if (CKV2Control* next = ControlById(kNewFilePageNextId))
        (void)next->SetEnabled(presets.Count() > (page + 1) * presetSlots.size ? 1 : 0, 0, redraw);
    if (redraw && presetSection) (void)presetSection->InvalidateBounds(1);
    return kSuccess;
}

// A nonzero next goes forward, zero goes back. At either end the page stays and nothing is
// redrawn.
zResult CNewFile::ChangePresetPage(int32_t next, int32_t redraw) {
    if (next && presets.Count() > (page + 1) * presetSlots.size)
        ++page;
    else if (!next && page > 0)
        --page;
    else
        return kSuccess;
    return ShowPresetPage(redraw);
}

namespace {

int32_t SlotOfButton(const zCArray<CWidget*>& slots, CKV2Control* control) {
    for (int32_t i = 0; i < slots.size; ++i)
        if (control && slots.data[i]->GetUserObject(0) == control) return i;
    return -1;
}

}  // namespace

// Copies the preset's contents into the pane's own record, so later dial changes edit the paper
// and leave the preset alone.
zResult CNewFile::OnPresetClicked(CKV2Control* control) {
    const int32_t slot = SlotOfButton(presetSlots, control);
    if (slot < 0) return kSuccess;
    CCanvasInfo* preset = presets.At(slot + page * kNewFileSlotsPerPage);
    if (preset && paper) *paper = *preset;
    (void)SyncPaperControls(0);
    return rootWidget->InvalidateBounds(1);
}

// Opens the preset's menu at the pointer. The user value is the preset's index over all pages, so
// slot 2 on page 1 passes 2 + 6 = 8.
zResult CNewFile::OnPresetMenu(CKV2Control* control) {
    if (!paper || !control || !control->widget || control->widget->resourceId != kNewFileSlotButtonId) return kSuccess;
    const int32_t slot = SlotOfButton(presetSlots, control);
    if (slot < 0) return kSuccess;
    CPGXBackdrop* backdrop = MainBackdrop();
    auto* manager = backdrop ? dynamic_cast<CKV2PopupManager*>(backdrop->Pane(CPaneKind::kPopupManager)) : nullptr;
    if (!manager) return kSuccess;
    zCPoint at = PaneMouseGlobal();
    // The pointer goes from global to root widget to window coordinates; both steps are needed
    // because the popup is given a window position.
    rootWidget->PointFromGlobal(at);
    rootWidget->PointToWindow(at);
    return manager->ShowPopup(this, static_cast<int32_t>(kNewFilePresetMenuId), slot + page * kNewFileSlotsPerPage, at,
                              1, nullptr, 0, nullptr, 0);
}

// Saves the current paper, then reloads the whole list so that the slots show what was stored. If
// the save doesn't succeed, the list and the page stay as they were.
zResult CNewFile::SavePaperPreset() {
    if (!paper) return kSuccess;
    std::optional<CBackdropStateGuard> hold;
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) hold.emplace(backdrop);
    if (presets.Save(*paper) != kSuccess) return kSuccess;
    // The guard covers the save alone and is released before the slots are rebuilt and redrawn.
    hold.reset();
    ClearPresets();
    (void)LoadPaperPresets();
    if (const zResult r = BuildPresetSlots()) return r;
    return ShowPresetPage(1);
}

// Takes an index over all pages, as OnPresetMenu passes it, and ignores one out of range.
zResult CNewFile::DeletePaperPreset(int32_t index) {
    if (index < 0 || index >= presets.Count()) return kSuccess;
    if (presets.Delete(index) != kSuccess) return kSuccess;
    return ShowPresetPage(1);
}
