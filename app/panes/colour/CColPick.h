#pragma once
// CColPick: the colour picker pane, docked at the window's bottom-right corner. A
// quarter-disc wheel (two channels: one along its angle, one along its radius) and a
// strip beside it (a third channel) choose the current colour in one of six picker
// modes; the main swatch opens the numeric colour picker; the menu button opens the
// picker's menu (modes, custom pickers, the numeric picker, colours from the tracing
// image, the swatch floater).
//
// The current colour lives in the backbone: every colour the user picks is sent there
// as kMsgCurrentColour, and the picker redraws when the backbone's broadcast of it
// comes back (its own sends included), so one drag pass rebuilds one image at most.
//
// Custom pickers: a picture takes the computed colours' place in the wheel, cut to the
// wheel's shape; presses then pick its pixels and the strip shows the picked colour's
// lightness. Pictures come from an image file the user opens (LoadPickerImage), from the
// picture folders offered in the menu (the application's and the user's "custom picker"
// folders), or from another pane through SetCustomPickerImage. Choosing a mode ends it.

#include <cstdint>

#include "app/core/backdrop/PaneRoles.h"
#include "app/panes/colour/ColourPickMath.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/containers/zCArray.h"

class CCoWidget;
class CImage;
class CImWidget;
class CKV2Button;
class CKV2PopupMenu;

// Records of the picker.
constexpr int32_t kColPickId = 5000;
constexpr int32_t kColPickHandleId = 5007;
constexpr uint32_t kColPickWheelId = 5015;
constexpr uint32_t kColPickWheelShapeId = 5016;   // image: the wheel's alpha
constexpr uint32_t kColPickWheelMarkerId = 5017;
constexpr uint32_t kColPickStripId = 5020;
constexpr uint32_t kColPickStripMarkerId = 5022;
constexpr uint32_t kColPickSwatchId = 5030;
constexpr uint32_t kColPickMenuButtonId = 5052;
constexpr uint32_t kColPickSmallSwatchId = 5054;
constexpr uint32_t kColPickCaptionId = 5060;
constexpr uint32_t kColPickTracingViewId = 5070;
constexpr uint32_t kColPickValueTrackId = 5072;
constexpr uint32_t kColPickValueLabelId = 5073;
constexpr uint32_t kColPickValueKnobId = 5074;
// The menus: the picker's own (its name is field 0 of the string of the same id) and
// its custom picker submenu; the folders' lists are named by the prefix and the folder.
constexpr int32_t kColPickMenuId = 6500;
constexpr uint32_t kColPickCustomMenuId = 6501;
constexpr char16_t kColPickFolderListPrefix[] = u"CUSTOMPICKER-";
// At most this many folders get a submenu.
constexpr int32_t kColPickMaxFolders = 20;
// Menu items.
constexpr uint32_t kColPickModeItem = 0xB2D05E51;       // + mode 0..5
constexpr uint32_t kColPickLoadItem = 0xB2D05E58;
constexpr uint32_t kColPickCustomPaneItem = 0xB2D05E59;
constexpr uint32_t kColPickNumericItem = 0xB2D05E5A;
constexpr uint32_t kColPickTracingItem = 0xB2D05E8E;
constexpr uint32_t kColPickSwatchesItem = 0xB2D05F3B;
// Strings: the caption's two lines, the custom picker folders' name, the failures.
constexpr uint32_t kColPickCaptionTextId = 0xB2D05E48;
constexpr uint32_t kColPickFolderNameId = 0xB2D05E30;
constexpr uint32_t kColPickLoadFailedId = 0xB2D05E3D;
constexpr uint32_t kColPickCustomFailedId = 0xB2D05E3E;
// The colour after construction.
constexpr uint32_t kColPickStartColour = 0xFF80A0FFu;

class CColPick : public CKV2Pane, public CColourPickerRole {
public:
    CColPick();
    // Deletes the menu button, the caption buttons and the custom picker files.
    ~CColPick() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    zResult OnPlacementChanged(int32_t placement) override;
    zResult OnSlideFinished() override;

    // ---- modes ----
    // Stores the mode (0..5), ends the custom picker, shows the wheel marker, rebuilds
    // both images and places the markers; the first failure, else 0. 6 for a mode
    // outside 0..5.
    zResult SetPickerMode(uint32_t mode) override;
    zResult GetPickerMode(uint32_t* mode) override;

    // ---- custom pickers ----
    // Shows the picture in the wheel, cut to the wheel's shape (scaled to the wheel's
    // size when it differs), and switches the custom picker on. The caller keeps the
    // image. 24 without an image or pixels or for a shape of another size, 22 without
    // the shape; on failure the wheel is unchanged.
    zResult SetCustomPickerImage(CImage* image, int32_t redraw);
    // Asks for an image file and makes it the custom picker; failures are reported to
    // the user, a cancelled dialog is silent. Always 0.
    zResult LoadPickerImage();
    // Applies the picture file of the custom picker files with the index; failures are
    // reported. Always 0.
    zResult ChooseCustomPicker(int32_t index, int32_t redraw);
    // Rebuilds the custom picker submenu (6501: its three fixed entries, then one entry
    // per picture folder, at most 20) and the folders' lists, and the custom picker
    // files they offer.
    zResult BuildCustomPickerMenu();
    // The shown text of a folder or file name from disk: characters the menus read as
    // markup (">" and "~", a leading "%") become "_".
    static zCString MenuSafeName(const zCString& name);

    // ---- drawing ----
    zResult BuildWheelImage();
    zResult BuildStripImage();
    zResult UpdateSwatches();
    zResult PlaceMarkers();
    // The knob at the value (a negative value asks the backbone).
    zResult ShowValueSlider(float value, int32_t redraw);
    // The caption view instead of the wheel while the canvas picks from the tracing image.
    zResult UpdateTracingView(int32_t on, int32_t redraw);
    // True while strokes can take their colours from the tracing image: there is one
    // and it is shown.
    bool TracingColoursApply();

    // ---- the menu ----
    zResult ShowMenu();
    zResult OnMenuItem(CKV2PopupMenu* menu, int32_t item);

    // ---- widget callbacks (user data: the pane) ----
    static int32_t OnWheelPressed(uintptr_t pane, CWidget* wheel, zHandledCell* handled, zCPoint* point);
    static int32_t TrackStrip(uintptr_t pane, CWidget* strip, zHandledCell* handled, zCPoint* point);
    static int32_t OnSwatchPressed(uintptr_t pane, CWidget* swatch, zHandledCell* handled, zCPoint* point);
    static int32_t TrackValueSlider(uintptr_t pane, CWidget* track, zHandledCell* handled, zCPoint* point);
    // The wheel's drag (custom picker off) and its pixel pick (custom picker on).
    int32_t TrackWheel(CWidget* wheel);
    int32_t PickFromImage(CWidget* wheel, zHandledCell* handled, const zCPoint* press);

    // The colour as the picker holds it.
    const CPickedColour& Colour() const { return colour_; }
    int32_t CustomPickerOn() const { return customPickerOn_; }
    // The picture files of the custom picker submenus; an entry's index is its item id.
    const zCArray<zCFRef*>& CustomPickerFiles() const { return customPickerFiles_; }

    CImWidget* strip = nullptr;
    CImWidget* wheel = nullptr;
    CWidget* wheelMarker = nullptr;
    CWidget* stripMarker = nullptr;
    CCoWidget* mainSwatch = nullptr;
    CCoWidget* smallSwatch = nullptr;
    CWidget* caption = nullptr;
    CWidget* valueSlider = nullptr;
    CKV2Button* menuButton = nullptr;

private:
    // Sends the colour to the backbone; its answer.
    int32_t SendColour();
    // Draws the caption's two curved lines into a mask over the caption widget.
    void DrawCaption();
    void ClearCustomPickerFiles();

    int32_t customPickerOn_ = 0;
    CPickedColour colour_;
    int32_t mode_ = 1;
    zCArray<CKV2Button*> captionButtons_;
    zCArray<zCFRef*> customPickerFiles_;
    CWidgetBinding stripBinding_;
    CWidgetBinding stripAreaBinding_;
    CWidgetBinding wheelBinding_;
    CWidgetBinding swatchBinding_;
    CWidgetBinding smallSwatchBinding_;
    CWidgetBinding sliderBinding_;
};
