#pragma once
// CKV3LayerInfo: the small modal pane that opens beside a row of the layer stack and
// shows one paint layer (mode 0) or one layer group (mode 1): its name in an entry, its
// opacity as a bar and a percentage, its blend mode by name, and a column of command
// buttons read from a text list. A click outside, Return, Escape and most commands
// close it; a changed name is sent once, when it is committed or the pane closes.

#include <cstdint>

#include "app/core/backdrop/PaneRoles.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CKV2Control;
class CKV2TextEdit;

// Records and widgets.
constexpr int32_t kLayerInfoId = 54000;
constexpr uint32_t kInfoNameSectionId = 54011;
constexpr uint32_t kInfoOpacitySectionId = 54012;
constexpr uint32_t kInfoBlendSectionId = 54013;
constexpr uint32_t kInfoNameEntryId = 54030;
constexpr uint32_t kInfoNameLabelId = 54020;
constexpr uint32_t kInfoOpacityLabelId = 54021;
constexpr uint32_t kInfoBlendLabelId = 54022;
constexpr uint32_t kInfoOpacityBarId = 54040;
constexpr uint32_t kInfoOpacityButtonId = 54041;
constexpr uint32_t kInfoValueTextId = 54042;
constexpr uint32_t kInfoBlendFieldId = 54050;
constexpr uint32_t kInfoBlendButtonId = 54051;
constexpr uint32_t kInfoRowId = 6010;
constexpr uint32_t kInfoRowLabelId = 6011;
constexpr uint32_t kInfoSeparatorId = 6030;
constexpr uint32_t kInfoFieldImageId = 4132;
constexpr uint32_t kInfoFrameImageId = 4151;
// The command lists and blend menus of the two modes.
constexpr uint32_t kLayerCommandsId = 9035;
constexpr uint32_t kGroupCommandsId = 54052;
constexpr int32_t kGroupBlendMenuId = 54053;
constexpr int32_t kGroupBlendMenu2Id = 54054;
// Commands of the group pane (string ids); the paint layer's are the layer stack's.
constexpr uint32_t kItemHideLayer = 0xB2D05F47;
constexpr uint32_t kItemShowLayer = 0xB2D05F48;
constexpr uint32_t kItemCloseGroup = 0xB2D05F87;
constexpr uint32_t kItemNewLayerInGroup = 0xB2D05F88;
constexpr uint32_t kItemDeleteGroup = 0xB2D05F89;
constexpr uint32_t kItemDuplicateGroup = 0xB2D05F8A;
constexpr uint32_t kItemMergeGroup = 0xB2D05F8B;
constexpr uint32_t kItemTransformGroup = 0xB2D05F8C;
constexpr uint32_t kItemTransform = 0xB2D05F38;
constexpr uint32_t kItemInfoLayerPaperHidden = 0xB2D05EC6;
// The File menu's command, offered in the paint layer's list too.
constexpr uint32_t kItemImportImage = 0xB2D05F64;
// Texts.
constexpr uint32_t kUnnamedLayerTextId = 0xB2D05F86;
constexpr uint32_t kPercentTextId = 0xB2D05E15;
constexpr uint32_t kSeparatorTextId = 0xB2D05E4D;

// The opacity a typed text gives: not a number or above 100 gives 1, 0 or less gives 0,
// else the percentage / 100.
float TypedOpacity(const zCString& text);
// The pair a group duplicate sends for the group starting at s whose end marker is e
// (e < 0: none found): {s, 2s - e + 1}, or {s, s}.
void GroupDuplicatePair(int32_t s, int32_t e, int32_t* first, int32_t* second);

class CKV3LayerInfo : public CKV2Pane, public CLayerInfoRole {
public:
    CKV3LayerInfo();
    ~CKV3LayerInfo() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;
    zResult OnShown() override;
    zResult PlaceAt(const zCPoint& position, int32_t animate) override;
    zResult SetModeWord(int32_t value) override {
        mode = value;
        return kSuccess;
    }

    CWidget* AddSeparator(int32_t y);
    zResult SetControlActive(CKV2Control* control, int32_t active, int32_t redraw);
    zResult ResetControls();
    zResult ShowName(const zCString& name, int32_t redraw);
    zResult RenameLayer(const zCString& text);
    zResult ShowOpacity(int32_t percent, int32_t redraw);
    zResult ShowBlendName(uint32_t stringId, int32_t redraw);
    int32_t OnOpacityBarPressed(CKV2Control* control);
    zResult OnControlReleased(CKV2Control* control);
    zResult OnPopupChosen(int32_t menuId, int32_t item);
    // The name in the field, sent when it differs from the name shown at opening.
    void CommitName();

    static int32_t OnRootKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnNameKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnRootCommand(uintptr_t pane, CWidget* widget, uint32_t id, intptr_t p1, intptr_t p2);

    zCArray<CKV2Control*> controls;
    int32_t mode = 0;
    int32_t item = -1;
    zCString shownName;

private:
    CKV2Control* ControlById(uint32_t id);
    zCString FieldText();
    zResult OpenOpacityPrompt(CWidget* bar);
    zResult OpenBlendMenu(CWidget* button);
    zResult DuplicateGroup();
    // The layer stack as the sender of the layer commands (this pane without one).
    zCCmdTarget* StackSender();

    CKV2TextEdit* nameEntry_ = nullptr;
    CWidgetBinding nameBinding_;
};
