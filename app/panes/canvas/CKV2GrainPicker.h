#pragma once
// CKV2GrainPicker: the small modal pane that offers paper grains: three built-in grains
// shown as tiled swatches, and a button to take any image file as a grain. An owner
// opens it at a window point and hears kMsgGrainChosen with the chosen grain's name; a
// picker closed without a choice sends nothing.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CKV2Control;

constexpr int32_t kGrainPickerId = 100950;
constexpr uint32_t kGrainCloseStripId = 100957;
constexpr uint32_t kGrainLowLabelId = 100959;
constexpr uint32_t kGrainSlotFirstId = 100960;
constexpr uint32_t kGrainSlotLastId = 100962;
constexpr uint32_t kGrainOtherButtonId = 100963;
// Inside each slot: the swatch, the name label, the button.
constexpr uint32_t kGrainSwatchId = 100743;
constexpr uint32_t kGrainLabelId = 100744;
constexpr uint32_t kGrainButtonId = 100746;
// The grain image of a slot is the slot's id less this.
constexpr uint32_t kGrainImageOffset = 100880;
// Texts: the grain folder name, a file that is no usable grain.
constexpr uint32_t kGrainFolderNameStringId = 0xB2D05E3B;
constexpr uint32_t kGrainFileFailedStringId = 0xB2D05EF3;

class CKV2GrainPicker : public CKV2Pane {
public:
    CKV2GrainPicker();
    ~CKV2GrainPicker() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // arg: a window point (zCPoint*) for the picker's top-left corner, or none.
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    // A choice (value: a zCString*) goes to the owner.
    zResult OnHidden(int32_t reason, int32_t value) override;

    zResult OnControlReleased(CKV2Control* control);
    void ResetHighlight();
    // Lets the user pick an image file as the grain; 0 in every case.
    zResult ChooseCustomGrain();
    // Hides the picker and hands the name on.
    void Choose(const zCString& name);

    static int32_t OnKeyDown(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnCloseStripHeartbeat(uintptr_t pane, CWidget* strip);
    static int32_t OnCloseStripDown(uintptr_t pane, CWidget* strip, zHandledCell* handled, zCPoint* point);

    zCArray<CKV2Control*> controls;
    CWidget* closeStrip = nullptr;

private:
    zCString chosen_;
    CWidgetBinding stripBinding_;
};
