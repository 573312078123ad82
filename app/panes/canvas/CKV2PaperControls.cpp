/*
 * Drives the pane that edits one layer's paper on a working copy. OnShowing asks the backbone to
 * fill that copy, then lays out the sections, builds the preset slots and brings the controls into
 * line with it. Edits stay in the copy until ApplyToLayer sends it back with the same message,
 * which happens on confirmation alone. The layout has to come before the presets, because the
 * window's height decides how many slot rows a page holds.
 */
#include "app/panes/canvas/CKV2PaperControls.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/layers/LayerPaneMessages.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/canvas/CProxyCanvas.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageTile.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
// Left between neighbouring sections when LayOut stacks them.
constexpr int32_t kSectionGap = 10;
// The preset section: the room its page row, preview and margins take beside the slot
// rows, and its height when not even two rows fit.
constexpr int32_t kPresetSectionRoom = 153;
constexpr int32_t kPresetSectionLowHeight = 261;
// The room above and below the three sections that the rows may not take.
constexpr int32_t kWindowRoom = 283;
// Below the last slot row: the preview, then the page buttons.
constexpr int32_t kPreviewBelowRows = 18;
constexpr int32_t kButtonsBelowRows = 116;
// The confirm bar's labels: their texts by widget id.
constexpr uint32_t kConfirmLabelIds[2] = {100515, 100517};

CWidget* FirstChild(CWidget* widget) {
    return widget && widget->children.size > 0 ? widget->children.data[0] : nullptr;
}

// Writes the tile's grey levels into the shown image, keeping the shown alpha.
void WriteGrey(CImage* shown, CImage* tile) {
    // The smaller of the two sizes bounds the loops, so neither image is read or written past its
    // edge.
    const int32_t w = std::min(tile->width, shown->width);
    const int32_t h = std::min(tile->height, shown->height);
    CImNav fromNav(tile, nullptr);
    CImNav toNav(shown, nullptr);
    if (!fromNav.valid || !toNav.valid) return;
    for (int32_t y = 0; y < h; ++y) {
        const CPixel* from = fromNav.Row(y);
        CPixel* to = toNav.Row(y);
        // Multiplying by 0x010101 repeats the grey level in the three colour bytes: level 0x80
        // over 0xFF123456 gives 0xFF808080.
        for (int32_t x = 0; x < w; ++x) to[x] = (to[x] & 0xFF000000u) | (GreyLevel(from[x]) * 0x010101u);
    }
}

// White over the image: the bits of `cleared` are set, the others kept (the alpha by default).
void FillWhite(CImage* image, CPixel cleared = 0x00FFFFFFu) {
    CImNav nav(image, nullptr);
    if (!nav.valid) return;
    // With the default mask the top byte is kept, so 0x40123456 becomes 0x40FFFFFF. A mask of
    // 0xFFFFFFFF keeps nothing and gives opaque white.
    const CPixel kept = ~cleared;
    for (int32_t y = 0; y < image->height; ++y) {
        CPixel* row = nav.Row(y);
        for (int32_t x = 0; x < image->width; ++x) row[x] = (row[x] & kept) | cleared;
    }
}

}  // namespace

CKV2PaperControls::CKV2PaperControls() {
    rootResourceId = kPaperControlsId;
    rootKind = kPaneKindImage;
    modal = 1;
    // The real number is known once LayOut has measured the window.
    rowsPerPage = 0;
}

// ---- set-up ----

zResult CKV2PaperControls::Setup() {
    rootBinding_.Bind<kCallbackKeyDown>(OnKeyDown, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys, 1);
    // Deleting the old copy first lets Setup run again without leaking it.
    delete paper;
    paper = new CCanvasInfo();
    CImage* skin = CImage::FindOrCreateFromRes(kPaperPaneSkinId, nullptr, nullptr);
    if (!skin) return kCreateObjectError;
    // The label loop below uses confirmBar without testing it, so a failure has to return here.
    if (const zResult r = SetupConfirmBar(skin)) return r;
    for (uint32_t id : kConfirmLabelIds) {
        zCString text;
        if (auto* label = dynamic_cast<CTxWidget*>(confirmBar->FindById(id)))
            if (PaneLabelText(id, &text)) (void)label->SetText(text, 1, 0);
    }
    presetSection = rootWidget->FindById(kNewFilePresetSectionId);
    paperSection = rootWidget->FindById(kNewFilePaperSectionId);
    if (!presetSection || !paperSection) return kResourceNotFound;
    // The paper section keeps its height and gets its skin once. The preset section changes height
    // with the window, so LayOut skins it at each showing.
    if (const zResult r = StretchSkin(paperSection, skin)) return r;
    previewWidget = presetSection->FindById(kNewFilePreviewId);
    if (const zResult r = SetupPaperControls()) return r;
    return SetupPageButtons();
}

// ---- opening ----

zResult CKV2PaperControls::OnShowing(int32_t, int32_t redraw, intptr_t arg, intptr_t) {
    layerIndex = static_cast<int32_t>(arg);
    if (!paper) paper = new CCanvasInfo();
    CLayerPaperRequest request{paper, layerIndex};
    // Sent as a query, the message reads the layer's paper into the copy; ApplyToLayer uses the
    // same request to write it.
    if (Query(MsgTo::kBackbone, kMsgLayerPaper, this, &request) != kSuccess) return kBadParameter;

    if (const zResult r = MakePreviewCanvases()) return r;
    // LayOut passes over a missing skin in silence, so the showing is refused here instead.
    if (!CImage::FindOrCreateFromRes(kPaperPaneSkinId, nullptr, nullptr)) return kCreateObjectError;
    (void)DrawBackground();
    if (const zResult r = LayOut()) return r;

    (void)LoadPaperPresets();
    if (const zResult r = BuildPresetSlots()) return r;
    // The rows follow the window: a page past the presets shows the last one.
    const int32_t perPage = SlotsPerPage();
    // With 8 slots a page and 10 presets, page 2 would start at 16, so the last page, (10 - 1) / 8
    // = 1, is shown. Without presets the result is page 0.
    if (perPage > 0 && page > 0 && page * perPage >= presets.Count()) page = std::max(0, (presets.Count() - 1) / perPage);
    (void)ShowPresetPage(0);
    ResetHighlights();
    if (const zResult r = SyncPaperControls(0)) return r;

    RevealOverWindow();
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return kHandledResult;
}

zResult CKV2PaperControls::LayOut() {
    const int32_t width = rootWidget->GetWidth();
    const int32_t height = rootWidget->GetHeight();
    // The division rounds down, so a row that would fit only in part is not counted.
    const int32_t rows = (height - (paperSection->GetHeight() + confirmBar->GetHeight()) - kWindowRoom) /
                         kPaperSlotRowHeight;
    // If a row were 50 high, three rows would make the section 3 * 50 + 153 = 303 high. Below two
    // rows the fixed height of 261 applies, which leaves 108 for rows.
    const int32_t presetHeight = rows >= 2 ? rows * kPaperSlotRowHeight + kPresetSectionRoom : kPresetSectionLowHeight;
    (void)presetSection->SetHeight(presetHeight, 0);
    // The count is worked back from the height, so it holds for the fixed height too, and it never
    // falls below one row.
    rowsPerPage = std::max(1, (presetHeight - kPresetSectionRoom) / kPaperSlotRowHeight);
    const int32_t belowRows = rowsPerPage * kPaperSlotRowHeight;
    if (previewWidget) (void)previewWidget->SetY(belowRows + kPreviewBelowRows, 0);
    for (uint32_t id : {kNewFilePageBackId, kNewFilePageNextId, kNewFileSavePresetId})
        if (CWidget* button = presetSection->FindById(id)) (void)button->SetY(belowRows + kButtonsBelowRows, 0);
    (void)presetSection->UpdateLayout(0);
    if (CImage* skin = CImage::FindOrCreateFromRes(kPaperPaneSkinId, nullptr, nullptr))
        if (const zResult r = StretchSkin(presetSection, skin)) return r;
    // Three gaps are counted although two lie between the sections. In a window 1000 high with
    // sections of 600 in all, the stack starts at 500 - 315 = 185 and ends at 805.
    int32_t y = height / 2 -
                (presetSection->GetHeight() + paperSection->GetHeight() + confirmBar->GetHeight() + 3 * kSectionGap) / 2;
    for (CWidget* section : {presetSection, paperSection, confirmBar}) {
        (void)section->SetPosition(width / 2 - section->GetWidth() / 2, y, 0);
        y += section->GetHeight() + kSectionGap;
    }
    return rootWidget->UpdateLayout(0);
}

void CKV2PaperControls::ResetHighlights() {
    ResetConfirmBar();
    for (int32_t i = 0; i < controls.size; ++i) (void)controls.data[i]->ResetLook();
}

// ---- the grain swatch ----

zResult CKV2PaperControls::UpdateGrainSwatch(int32_t redraw) {
    CWidget* swatch = paperSection ? paperSection->FindById(kPaperGrainSwatchId) : nullptr;
    auto* child = dynamic_cast<CImWidget*>(FirstChild(swatch));
    if (!paper || !child || !child->GetImage()) return kSuccess;
    CImage* shown = child->GetImage();
    std::unique_ptr<CImage> grain(paper->CreateGrainImage());
    // The paper's own grain comes first. Failing that, the grain the layer paints with is widened
    // from 8 to 32 bits.
    if (!grain || !grain->valid) {
        grain.reset();
        if (CImage8* layerGrain = QueryGrainImage(gBackbone.Get(), layerIndex)) {
            grain = std::make_unique<CImage>(layerGrain->width, layerGrain->height);
            CImNav to(grain.get(), nullptr);
            CImNav8 from(layerGrain, nullptr);
            // A failed copy would leave the new image's pixels undefined for the swatch, so it is
            // made plain white.
            if (grain->valid && CopyNav8To32(&to, &from) != kSuccess) FillWhite(grain.get(), 0xFFFFFFFFu);
        }
    }
    if (!grain || !grain->valid) {
        // Without a grain the swatch turns white and keeps its alpha.
        FillWhite(shown);
        return child->InvalidateBounds(redraw);
    }
    // The grain is tiled into a scratch image of the child's size, from which WriteGrey takes the
    // grey levels alone, so the swatch's own alpha survives.
    CImage tile(child->GetWidth(), child->GetHeight());
    if (tile.valid && TileImage(&tile, grain.get(), 0) == kSuccess) WriteGrey(shown, &tile);
    return child->InvalidateBounds(redraw);
}

// ---- applying and closing ----

zResult CKV2PaperControls::ApplyToLayer(int32_t redraw) {
    if (!paper) return kSuccess;
    paper->quiet = 0;
    CLayerPaperRequest request{paper, layerIndex};
    std::optional<CBackdropStateGuard> hold;
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) hold.emplace(backdrop);
    const int32_t result = Send(MsgTo::kBackbone, kMsgLayerPaper, this, &request);
    // On failure the painting is not marked as modified and the owner hears nothing. The guard
    // ends by itself on this return.
    if (result != kSuccess) return result;
    // The guard is released before others are told, so that it does not span their reactions.
    hold.reset();
    (void)Send(MsgTo::kBackbone, kMsgSetModified, this);
    if (owner) (void)owner->HandleMessage(kMsgLayerPaperChanged.id, this, layerIndex, 1);
    if (redraw)
        if (CBackdrop* backdrop = BackdropOf(rootWidget)) (void)backdrop->InvalidateBounds(1);
    return kSuccess;
}

zCPoint CKV2PaperControls::PaintingSize() {
    CProjectInfo* project = nullptr;
    // A size of (0, 0) tells the caller that no project answered.
    if (Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project) != kSuccess || !project) return zCPoint(0, 0);
    return zCPoint(project->width, project->height);
}

zResult CKV2PaperControls::OnConfirmBarChoice(bool confirm) {
    // The copy is applied before the pane hides, and the pane closes whatever the layer command
    // returned.
    if (confirm) (void)ApplyToLayer(0);
    return Hide(1, 1, 0, 0);
}

int32_t CKV2PaperControls::OnKeyDown(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* pane = reinterpret_cast<CKV2PaperControls*>(data);
    // Return takes the path of the confirming half of the bar and Escape that of the other; other
    // keys are left unhandled.
    if (key == kKeyReturn) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        return pane->OnConfirmBarChoice(true);
    }
    if (key == kKeyEscape) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        return pane->OnConfirmBarChoice(false);
    }
    return 0;
}

// ---- messages ----

int32_t CKV2PaperControls::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    int32_t answer = 0;
    // The shared paper handling sees each message first, and what it answers goes no further.
    if (OnPaperMessage(id, sender, param, &answer)) return answer;
    switch (id) {
        case kMsgControlReleased.id:
            if (paper) (void)OnPaperControlReleased(dynamic_cast<CKV2Control*>(sender));
            return 0;
        case kMsgPopupItemChosen.id: {
            auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
            // Popup choices count here only for the delete item of the preset menu.
            if (!menu || menu->descriptionId != static_cast<int32_t>(kNewFilePresetMenuId) ||
                static_cast<uint32_t>(kMsgPopupItemChosen.Arg(param)) != kNewFileDeletePresetItem)
                return 0;
            auto* manager = MainPopupManager();
            // The popup manager's menu bar index serves as the number of the preset to delete.
            if (manager) (void)DeletePaperPreset(manager->GetMenuBarIndex());
            return 0;
        }
        default: return 0;
    }
}
