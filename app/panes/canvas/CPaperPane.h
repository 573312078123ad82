#pragma once
// CPaperPane: what the two modal paper panes share, the new painting pane and the layer
// paper pane. Over a blurred copy of the window they show the paper section (colour,
// grain, four dials and the sign box) with a live preview, the preset section with its
// pages of preset slots (rows of three), and the confirm bar, whose left half cancels
// and whose right half confirms. Each pane says what confirming and cancelling do.

#include <cstdint>

#include "app/panes/canvas/CPaperPresets.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CCanvasInfo;
class CImage;
class CKV2Control;
class CProxyCanvas;

// Sections.
constexpr uint32_t kNewFileConfirmBarId = 100510;
constexpr uint32_t kNewFilePresetSectionId = 100720;
constexpr uint32_t kNewFilePaperSectionId = 100750;
// The preset section.
constexpr uint32_t kNewFilePreviewId = 100743;
constexpr uint32_t kNewFilePageBackId = 100730;
constexpr uint32_t kNewFilePageNextId = 100731;
constexpr uint32_t kNewFileSavePresetId = 100732;
constexpr uint32_t kNewFileSlotId = 100740;
constexpr uint32_t kNewFileSlotImageId = 100743;
constexpr uint32_t kNewFileSlotLabelId = 100744;
constexpr uint32_t kNewFileSlotButtonId = 100746;
constexpr uint32_t kNewFilePresetMenuId = 100747;
constexpr uint32_t kNewFileDeletePresetItem = 0xB2D05EF2;
// The frame every section and the confirm bar are faced with.
constexpr uint32_t kPaperPaneSkinId = 4151;
// Preset slot rows: their pitch, the first row's top, the columns' pitch and the width
// of a row of three.
constexpr int32_t kPaperSlotRowHeight = 108;
constexpr int32_t kPaperSlotTop = 18;
constexpr int32_t kPaperSlotColumnWidth = 130;
constexpr int32_t kPaperSlotRowWidth = 390;

class CPaperPane : public CKV2Pane {
public:
    CPaperPane() = default;
    ~CPaperPane() override;

    // The messages of the paper and preset sections; true when the message was theirs.
    bool OnPaperMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t* answer);
    // The releases of the paper and preset sections; false for another control.
    bool OnPaperControlReleased(CKV2Control* control);
    // Hides the root, lets the capture and the key focus go and drops the preview
    // canvas; the pane does the hiding itself.
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;

    // The confirm bar's press ended over it: `confirm` for its right half.
    virtual zResult OnConfirmBarChoice(bool confirm) = 0;
    // The size of the painting the paper is for, against which a grain is weighed.
    virtual zCPoint PaintingSize() = 0;

    zResult SetupConfirmBar(CImage* skin);
    zResult SetupPaperControls();
    zResult SetupPageButtons();
    zResult SyncPaperControls(int32_t redraw);
    zResult UpdatePreview(int32_t redraw);
    virtual zResult UpdateGrainSwatch(int32_t redraw);
    zResult SetPaperColour(uint32_t colour, int32_t redraw);
    zResult SetGrainName(const zCString& name, int32_t redraw);
    zResult OnSliderChanged(CKV2Control* control, float value);
    zResult OnColourSwatch(CKV2Control* control);
    zResult ToggleSign();
    zResult LoadPaperPresets();
    // Rows of three slots, removed from the end or added until there are rowsPerPage.
    zResult BuildPresetSlots();
    zResult ShowPresetPage(int32_t redraw);
    zResult UpdatePageButtons(int32_t redraw);
    zResult ChangePresetPage(int32_t next, int32_t redraw);
    zResult OnPresetClicked(CKV2Control* control);
    zResult OnPresetMenu(CKV2Control* control);
    zResult SavePaperPreset();
    zResult DeletePaperPreset(int32_t index);
    void ClearPresets();
    // Both halves' glows back to 0 at once.
    void ResetConfirmBar();
    // Draws the blurred window into the root, which takes the window's size; false when
    // it could not.
    bool DrawBackground();
    // The preview canvas (when there is a preview) and the thumbnail canvas made anew;
    // the first failure's code.
    zResult MakePreviewCanvases();
    // The root in front, shown (holding the mouse as a modal pane) and focused.
    void RevealOverWindow();
    // A new proxy canvas of the size, set up with an empty project; null on failure.
    static CProxyCanvas* MakeProxyCanvas(int32_t width, int32_t height, zCCmdTarget* sender, zResult* result);
    // The frame over a section's image; its failure code.
    static zResult StretchSkin(CWidget* widget, CImage* skin);

    static int32_t OnConfirmBarHeartbeat(uintptr_t pane, CWidget* bar);
    static int32_t OnConfirmBarDown(uintptr_t pane, CWidget* bar, zHandledCell* handled, zCPoint* point);

    CKV2Control* ControlById(uint32_t id);
    int32_t SlotsPerPage() const { return 3 * rowsPerPage; }

    CWidget* paperSection = nullptr;
    CWidget* presetSection = nullptr;
    CWidget* confirmBar = nullptr;
    CCanvasInfo* paper = nullptr;
    zCArray<CKV2Control*> controls;
    CPaperPresets presets;
    zCArray<CWidget*> presetSlots;
    int32_t page = 0;
    int32_t rowsPerPage = 2;
    CWidget* previewWidget = nullptr;
    CProxyCanvas* previewCanvas = nullptr;
    CProxyCanvas* thumbnailCanvas = nullptr;

protected:
    CWidgetBinding confirmBinding_;
};
