#pragma once
// CKV2MenuBar: the drawn menu bar and the application's menu controller.
//
// On screen it is a strip 250 pixels wide hanging from the top edge of the window,
// centred: the quit, window-mode and minimise buttons at its right, zoom out, zoom in
// and the zoom percentage (a click opens an entry field over it) at its left, undo and
// redo between them, and a handle that slides the strip up out of the way and back, or
// sideways when dragged. Beside it, at the top-left corner, a small title strip holds
// one title per entry of the title list 8020; pressing one opens its menu as a drawn
// popup.
//
// The same pane owns the platform menu bar (COSMenuManager, built from 8021), turns
// every chosen menu item of either front end into its action (ExecuteMenuItem), keeps
// the recent-files menu current and sets which items are enabled and marked before a
// menu shows: one state per menu (CollectMenuState), which the platform menus take
// whole (UpdatePlatformMenu) and the drawn popups as their disabled and marked lists
// (OpenTitleMenu). The menus only label the keyboard shortcuts: the main backdrop's key
// handler acts on the keys.

#include <cstdint>

#include "app/core/app/LanguageIds.h"
#include "app/core/backdrop/PaneRoles.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CImage;
class CKV2Control;
class COSMenuManager;
class CTextList;
class CTxEdWidget;
class CTxWidget;

// Resources of the strip.
constexpr int32_t kMenuBarId = 8000;
constexpr uint32_t kMenuBarLeftImageId = 8001;
constexpr uint32_t kMenuBarRightImageId = 8002;
constexpr uint32_t kMenuBarCentreImageId = 8003;
constexpr int32_t kMenuBarHandleId = 8010;
constexpr uint32_t kMenuBarSeparatorId = 8024;
constexpr uint32_t kMenuBarQuitHolderId = 8047;
constexpr uint32_t kMenuBarWindowHolderId = 8048;
constexpr uint32_t kMenuBarMinimiseHolderId = 8049;
constexpr uint32_t kMenuBarQuitId = 8051;
constexpr uint32_t kMenuBarWindowModeId = 8052;
constexpr uint32_t kMenuBarMinimiseId = 8053;
constexpr uint32_t kMenuBarZoomGroupId = 8060;
constexpr uint32_t kMenuBarZoomOutId = 8062;
constexpr uint32_t kMenuBarZoomInId = 8063;
constexpr uint32_t kMenuBarZoomId = 8070;
constexpr uint32_t kMenuBarZoomFieldId = 8072;
constexpr uint32_t kMenuBarUndoGroupId = 8080;
constexpr uint32_t kMenuBarUndoHolderId = 8081;
constexpr uint32_t kMenuBarRedoHolderId = 8082;
constexpr uint32_t kMenuBarUndoId = 8083;
constexpr uint32_t kMenuBarRedoId = 8084;
// The title strip and one title (its label is the first child).
constexpr uint32_t kMenuTitlesId = 8100;
constexpr uint32_t kMenuTitleId = 8101;

// Menu descriptions (text lists) and the menus' ids.
constexpr uint32_t kMenuTitlesListId = 8020;
constexpr uint32_t kMenuBarListId = 8021;
constexpr uint32_t kFileMenuId = 8040;
constexpr uint32_t kEditMenuId = 8041;
constexpr uint32_t kViewMenuId = 8042;
constexpr uint32_t kToolMenuId = 8043;
constexpr uint32_t kHelpMenuId = 8045;
constexpr uint32_t kOptionMenuId = 8091;
constexpr uint32_t kRecentMenuId = 9034;
constexpr uint32_t kLayerMenuId = 9035;
constexpr uint32_t kBarBlendMenuId = 9037;
constexpr uint32_t kBarBlendMenu2Id = 9038;
constexpr uint32_t kBarCombineMenuId = 9039;
constexpr uint32_t kBarStencilMenuId = 50296;
constexpr uint32_t kPickerMenuId = 50510;
constexpr uint32_t kTracingMenuId = 51790;
constexpr uint32_t kLanguageMenuId = 54200;

// The interface language whose menu texts come from the base string file.
constexpr uint32_t kBaseTextsLanguageId = kLanguageRussian;
// The recent-files menu lists at most this many files.
constexpr int32_t kRecentMenuLimit = 10;
// The zoom a typed percentage is kept within.
constexpr float kMenuBarMinZoom = 0.05f;
constexpr float kMenuBarMaxZoom = 8.0f;
// ShowZoom's value that asks the backbone for the zoom.
constexpr float kMenuBarAskZoom = 99999.0f;
// A greyed undo or redo button's opacity.
constexpr int32_t kMenuBarGreyOpacity = 48;

class CKV2MenuBar : public CKV2Pane, public CMenuBarRole {
public:
    CKV2MenuBar();
    ~CKV2MenuBar() override;

    // ---- the pane ----
    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    zResult OnWindowResized(const zCPoint& previousSize, int32_t redraw) override;
    COSMenuManager* GetMenuManager() override { return platformMenus; }

    // ---- the strip ----
    // The id of the title under the window point; -1 for none.
    int32_t FindMenuAt(const zCPoint& point);
    zResult AddSeparator(int32_t x);
    zResult BuildButtons();
    zResult ComposeBackground();
    // The zoom (kMenuBarAskZoom: the backbone's) as a percentage; a failed query's code.
    zResult ShowZoom(int32_t redraw, float zoom);
    zResult UpdateUndoButtons(int32_t redraw);
    zResult BeginZoomEntry();
    zResult EndZoomEntry(int32_t apply);
    int32_t OnButtonReleased(CKV2Control* control);
    // Widget callbacks (user data: the pane).
    static int32_t OnZoomFieldKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);
    static int32_t OnZoomFieldMessage(uintptr_t pane, CWidget* widget, uint32_t id, intptr_t p1, intptr_t p2);
    static int32_t OnStripHandlePress(uintptr_t pane, CWidget* handle, zHandledCell* handled, zCPoint* point);
    // The handle's click or drag from the window point the button went down at.
    void TrackHandle(const zCPoint& start);

    // ---- the menus ----
    void ApplyLanguageTexts();
    void EditMenuDescriptions();
    zResult BuildPlatformMenuBar();
    // The titles of 8020 in the title strip; 0 also without the strip's resources.
    zResult BuildTitles();
    int32_t RebuildRecentMenu();
    int32_t ExecuteMenuItem(uint32_t menu, uint32_t item);
    int32_t OpenTitleMenu(CKV2Control* control);
    zResult UpdatePlatformMenu(uint32_t menu);

    // One menu's state (its submenus included): the items to mark and unmark, enable and
    // disable; an item in none is left as it is.
    struct MenuLists {
        zCArray<uint32_t> mark;
        zCArray<uint32_t> unmark;
        zCArray<uint32_t> enable;
        zCArray<uint32_t> disable;
    };
    // Computed once before either front end shows the menu. An answer that cannot be
    // had counts as "no": the item is disabled or left unmarked.
    void CollectMenuState(uint32_t menu, MenuLists& lists);
    // The drawn popup's lists of the state: its disabled and its marked items.
    static void DrawnLists(const MenuLists& lists, zCArray<int32_t>& disabled, zCArray<int32_t>& marked);

    CImage* leftImage = nullptr;
    CImage* rightImage = nullptr;
    CImage* centreImage = nullptr;
    // The menu titles and the strip's buttons; owned.
    zCArray<CKV2Control*> titles;
    zCArray<CKV2Control*> buttons;
    CTxWidget* zoomLabel = nullptr;
    CTxEdWidget* zoomField = nullptr;
    // The title strip (a child of the window's root), owned by the widget tree.
    CWidget* titleStrip = nullptr;
    CTextList* menuDescription = nullptr;
    COSMenuManager* platformMenus = nullptr;

private:
    // Each menu's actions.
    int32_t FileCommand(uint32_t item);
    int32_t EditCommand(uint32_t item);
    int32_t ViewCommand(uint32_t item);
    int32_t HelpCommand(uint32_t item);
    int32_t OptionCommand(uint32_t item);
    int32_t RecentCommand(uint32_t item);
    int32_t LayerCommand(uint32_t item);
    int32_t PickerCommand(uint32_t item);
    int32_t TracingCommand(uint32_t item);
    int32_t StencilCommand(uint32_t item);
    // The layer record of the index; false when the query fails.
    bool LayerRecord(int32_t index, int32_t* kind, int32_t* group);
    // Every title back to its neutral look.
    void ResetTitles();
    // Places the strip at x and keeps both placements' x there.
    void PlaceStripX(int32_t x, int32_t redraw);

    CWidgetBinding zoomFieldBinding_;
    // 1 while the zoom entry is open.
    int32_t zoomEntryOpen_ = 0;
};
