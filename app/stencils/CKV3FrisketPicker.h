#pragma once
// CKV3FrisketPicker: the floating pane from which stencils are taken. On the left a list
// of stencil collections (folders of stencil image files) under two category items, the
// stencils of this painting and the recently used ones; on the right a scrolling grid of
// thumbnails for the selection. A file's thumbnail is clicked or dragged out onto the
// canvas to make a stencil; in the painting category each entry has a visibility switch
// and a menu button.
//
// Collections: the application stencil folder (text 281 below base folder 0), its
// sub-folders, and the sub-folders of the user's stencil folder (text 281 in the support
// folder). A user folder named like an application collection (case ignored) adds its
// files to that collection. Errors are reported; no operation fails its caller.

#include <cstdint>

#include "app/core/backdrop/PaneRoles.h"
#include "app/panes/kit/CKV2Pane.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CImage;
class CKV2Button;
class CKV2Control;
class CKV3FrisketManager;
class CFrisketWidget;
class CPGXBackdrop;
class CStencilHandle;
struct CStencilQuery;

// Widget and resource ids of the pane.
enum : uint32_t {
    kPickerRootId = 52000,
    kPickerTitleId = 52001,
    kPickerTitleMarkId = 51008,
    kPickerCloseId = 51050,
    kPickerOptionsId = 51051,
    kPickerGripTopId = 51055,
    kPickerGripBottomId = 51056,
    kPickerListId = 52041,
    kPickerListItemId = 52042,
    kPickerListLabelId = 52044,
    kPickerListMarkId = 52045,
    kPickerListTrackId = 52048,
    kPickerListTrackImageId = 52049,
    kPickerGridId = 52051,
    kPickerFileEntryId = 52052,
    kPickerFileHolderId = 52053,
    kPickerFileLabelId = 52055,
    kPickerFilePreviewId = 52056,
    kPickerAddTextId = 52059,
    kPickerGridTrackId = 52065,
    kPickerHintId = 52068,
    kPickerCategoriesId = 52070,
    kPickerStencilEntryId = 52080,
    kPickerStencilThumbId = 52082,
    kPickerSwitchId = 52083,
    kPickerMenuButtonId = 52084,
    kPickerSwitchLabelId = 52089,
    kPickerRulerPreviewId = 52090,
    kPickerThumbId = 9042,
    kPickerThumbImageId = 9043,
    kPickerFrameImageId = 4151,
    kPickerGridTrackImageId = 51026,
    kPickerOptionsMenuId = 50295,
};

// Selections besides the collection indexes.
enum : int32_t {
    kPickerDefaultSelection = -4,
    kPickerSameSelection = -3,
    kPickerPaintingSelection = -2,
    kPickerRecentSelection = -1,
};

// The recent list's length.
constexpr int32_t kPickerRecentLimit = 10;
// The lowest pane.
constexpr int32_t kPickerMinHeight = 200;

// Texts (3,000,000,000 + n).
constexpr uint32_t PickerText(uint32_t n) { return 3000000000u + n; }

// Whether the text may name one new folder: not empty, not "." or "..", no '/', '\',
// ':' or control character, at most 255 bytes in UTF-8.
bool IsPlainFolderName(const zCString& name);

class CKV3FrisketPicker : public CKV2Pane, public CStencilPickerRole {
public:
    CKV3FrisketPicker();
    ~CKV3FrisketPicker() override;

    // ---- pane ----
    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // The pane's messages; 2 when one is claimed.
    int32_t HandleCommand(uint32_t id, zCCmdTarget* sender, int64_t param);
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnHidden(int32_t reason, int32_t value) override;
    // Stepping aside and back keep the lists: the pair (1, 0) skips both hooks' work.
    zResult Restore(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2, zCCmdTarget* newOwner) override;
    zResult StepAside(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;
    zResult GetStencilPaths(zCArray<zCString>* paths) override;
    // The wheel scrolls the grid: a notch away from the user by one entry up.
    zResult OnWheelTurned(const zCPoint& delta) override;

    // The lists are built with every entry that can be made; kOutOfMemory when one could
    // not, which TellNotWhole tells.
    zResult SelectCollection(int32_t request, int32_t redraw);
    zResult BuildCollectionList(int32_t redraw);
    static void TellNotWhole(zResult built);
    zResult LayoutFrame(int32_t redraw);
    zResult SizeScrollThumb(uint32_t trackId, int32_t redraw);
    zResult PlaceScrollThumb(uint32_t trackId, int32_t redraw);
    void ScrollCollectionIntoView(int32_t index, int32_t redraw);
    void FitCollectionLabels(int32_t redraw);
    void ClampListsAfterResize(int32_t redraw);
    int32_t FindCollectionByName(const zCString& name) const;
    int32_t OnControlPressed(CKV2Control* control);
    int32_t OnControlReleased(CKV2Control* control);
    int32_t OnMenuItem(zCCmdTarget* popup, uint32_t item);
    static int32_t OnTitleDrag(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnScrollThumbDrag(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);

    // ---- collections on disk ----
    zResult ScanCollections();
    // kOutOfMemory when an entry memory could not hold was left out.
    zResult FillFiles(int32_t selection);
    zResult AddRecentStencil(const zCFRef& file);
    zResult ImportStencilFile(int32_t index);
    zResult CreateCollection(const zCString& name);
    zResult OpenUserStencilFolder();
    // Whether the file entry is the ruler entry.
    static bool IsRulerEntry(const zCFRef* file);

    // ---- grid ----
    zResult BuildThumbnailGrid(int32_t selection, int32_t redraw);
    // kOutOfMemory when memory could not make the preview's widgets or the small picture
    // they show; a file that cannot be read or decoded keeps its empty preview.
    zResult ShowFilePreview(CKV2Control* entry);
    zResult UpdateStencilThumbnail(CKV2Control* entry);
    void UpdateVisibilityLabel(CFrisketWidget* stencil, int32_t index, CKV2Control* control, int32_t redraw);
    void RefreshStencilEntries(CFrisketWidget* stencil, int32_t index, bool whole, int32_t redraw);
    void ToggleStencilVisibility(int32_t index);
    int32_t OnThumbnailPressed(CKV2Control* entry);

    // ---- fields ----
    zCArray<CKV2Button*> paneButtons;
    zCArray<zCFolderRef*> collections;
    zCArray<zCFolderRef*> userFolders;
    zCArray<zCFRef*> files;
    zCString currentName;
    zCArray<zCFRef*> recentFiles;
    zCArray<CKV2Button*> collectionButtons;
    zCArray<CKV2Button*> categoryButtons;
    CWidget* collectionList = nullptr;
    int32_t selection = kPickerRecentSelection;
    zCArray<CKV2Button*> entryButtons;
    CWidget* grid = nullptr;
    zCArray<CKV2Button*> entrySubButtons;
    CWidget* gridThumb = nullptr;
    CImage* thumbImage = nullptr;
    int32_t gridTrackLength = 0;
    CWidget* collectionThumb = nullptr;
    int32_t collectionTrackLength = 0;

private:
    void FreeFolderLists();
    void FreeFiles();
    void HighlightButtons(zCArray<CKV2Button*>& buttons, int32_t request, int32_t redraw);
    CKV2Button* AddListItem(CWidget* parent, int32_t value, int32_t& y);
    // The number of the painting's stencils, and the stencil at an index (null: none).
    int32_t StencilCount();
    CFrisketWidget* StencilAt(int32_t index);
    CKV3FrisketManager* Manager();
    // The stencil made from the entry's file at the position, or null.
    CStencilHandle* MakeStencil(const zCFRef* file, int32_t style, const zCPoint& position);
    // The list's content and its viewport for the track.
    CWidget* ListOfTrack(uint32_t trackId);
    // A scroll bar's list, thumb, track length, content height and viewport height;
    // false when a part is missing.
    struct ScrollBar {
        CWidget* list = nullptr;
        CWidget* thumb = nullptr;
        int32_t length = 0;
        int32_t h = 0;
        int32_t v = 0;
    };
    bool ScrollBarOf(uint32_t trackId, ScrollBar& bar);
    CWidget* ThumbOfTrack(uint32_t trackId);
    // The user stencil folder (created when missing) into `folder`; the lookup's code.
    zResult UserStencilFolder(zCFolderRef& folder, bool create);
    // Whether the folder is one of the program's own collections: its stencil folder or
    // a folder directly inside it.
    static bool IsShippedCollection(const zCFolderRef& folder);

    CWidgetBinding titleBinding_;
    CWidgetBinding gridThumbBinding_;
    CWidgetBinding listThumbBinding_;
};

// The picker, made for the program's pane factory.
CKV2Pane* MakeStencilPicker();
