#pragma once
// CNewFile: the modal pane in which the user sets up a new painting: its width and
// height in a chosen unit, its resolution, an optional source image (the tracing image
// of the new painting), and its paper: colour, grain and paper settings with a live
// preview and paper presets. It covers the window over a blurred copy of it and closes
// by creating the painting (Return, the right half of the confirm bar) or by being
// cancelled (Escape, the left half).

#include <cstdint>

#include "app/panes/canvas/CPaperPane.h"
#include "app/panes/canvas/CSizeMenu.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

class CCanvasInfo;
class CImage;
class CKV2Control;
class CKV2TextEdit;
class CProxyCanvas;
class CTxEdWidget;
class zCFRef;

constexpr int32_t kNewFileId = 2000;
// Sections.
constexpr uint32_t kNewFileSizeSectionId = 2100;
constexpr uint32_t kNewFileSourceSectionId = 2200;
// The size section.
constexpr uint32_t kNewFileWidthId = 51501;
constexpr uint32_t kNewFileHeightId = 51502;
constexpr uint32_t kNewFileResolutionId = 51503;
constexpr uint32_t kNewFileWindowSizeId = 51506;
constexpr uint32_t kNewFileImageSizeId = 51507;
constexpr uint32_t kNewFileSizeMenuButtonId = 51508;
constexpr uint32_t kNewFileUnitButtonId = 51520;
constexpr uint32_t kNewFileWidthUnitId = 51521;
constexpr uint32_t kNewFileHeightUnitId = 51522;
constexpr uint32_t kNewFileUnitMarkId = 51523;
constexpr uint32_t kNewFileUnitMenuId = 51500;
// The source section.
constexpr uint32_t kNewFileSourceButtonId = 2205;
constexpr uint32_t kNewFileSourceLabelId = 2206;
constexpr int32_t kNewFilePresetSectionHeight = 367;
constexpr int32_t kNewFileSlotsPerPage = 6;
// A window must be taller than this to show the preset section.
constexpr int32_t kNewFilePresetMinHeight = 699;
// Unit names (singular|plural|short) and menu items.
constexpr uint32_t kUnitPixelsStringId = 0xB2D05E17;
constexpr uint32_t kUnitInchesStringId = 0xB2D05F25;
constexpr uint32_t kUnitCentimetresStringId = 0xB2D05F26;
constexpr uint32_t kUnitMillimetresStringId = 0xB2D05F27;
// Texts.
constexpr uint32_t kNewFileTitleStringId = 0xB2D05E06;
constexpr uint32_t kNewFileSourceFailedStringId = 0xB2D05E13;
constexpr uint32_t kNewFileForgetSourceStringId = 0xB2D05E1E;
constexpr uint32_t kNewFileNoSourceStringId = 0xB2D05E1F;
constexpr uint32_t kNewFileNoReferenceStringId = 0xB2D05F2C;
constexpr uint32_t kNewFileCreateFailedStringId = 0xB2D05F31;

// The unit's name string, or 0 for an unknown unit.
uint32_t UnitNameStringId(int32_t unit);
// The unit a unit menu item stands for, or -1.
int32_t UnitOfMenuItem(uint32_t item);

class CNewFile : public CPaperPane {
public:
    CNewFile();
    ~CNewFile() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnConfirmBarChoice(bool confirm) override;
    // The new painting's size as the entries hold it.
    zCPoint PaintingSize() override { return pixelSize; }

    // ---- the pane ----
    zResult CreatePainting();
    zResult Dismiss();
    zResult SetupSizeSection();
    zResult UpdateSizeEntries(int32_t redraw);
    zResult CommitSizeEntry(uint32_t entryId, int32_t redraw);
    zResult CommitResolutionEntry(int32_t redraw);
    zResult OnControlReleased(CKV2Control* control);
    zResult OnPopupChosen(int32_t menuId, int32_t item, int32_t userValue);
    void LayOut();

    // ---- size menu and source image ----
    zResult BuildSizeMenu();
    zResult ApplyStandardSize(uint32_t item);
    zResult ApplyUserSize(int32_t index);
    zResult SaveSizePreset();
    zResult SetupSourceButtons();
    zResult UpdateSourceImage(int32_t redraw);
    zResult ChooseSourceImage();
    zResult UseSourceImageSize();
    zResult ForgetSourceImage();

    // ---- callbacks (user data: the pane) ----
    static int32_t OnKeyDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnFocusLost(uintptr_t pane, CWidget* widget, uint32_t id, intptr_t p1, intptr_t p2);
    static int32_t OnEntryMouseDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnEntryKeyDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);

    CTxEdWidget* EntryField(uint32_t entryId);
    zCString EntryText(uint32_t entryId);
    zResult SetEntryText(uint32_t entryId, const zCString& text, int32_t redraw);

    CWidget* sizeSection = nullptr;
    CWidget* sourceSection = nullptr;
    zCFRef* sourceImage = nullptr;
    zCPoint sourceImageSize = zCPoint(-1, -1);
    CKV2TextEdit* widthEntry = nullptr;
    CKV2TextEdit* heightEntry = nullptr;
    CKV2TextEdit* resolutionEntry = nullptr;
    zCPoint pixelSize = zCPoint(800, 600);
    float resolution = 72.0f;
    int32_t unit = 0;
    CSizeMenu sizeMenu;
    // The painting's modified flag when the pane opened, put back on cancel.
    int32_t savedModified = 0;

private:
    CWidgetBinding entryBindings_[3];
};
