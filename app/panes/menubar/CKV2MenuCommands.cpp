// The menu bar pane as the menu controller: the menu descriptions, the platform menu
// bar, the titles, what every item does and which items are enabled and marked.

#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/menu/COSMenuManager.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/undo/CPaintUndo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/colour/CColPick.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/menubar/CKV2MenuBar.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/CWindowBase.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// Built on this base, every id is above the int32_t maximum of 2,147,483,647, so ids are compared
// as uint32_t. Item(0x64) is 3,000,000,100; cast to int32_t it becomes -1,294,967,196 and cast
// back it is the same id again.
constexpr uint32_t kS = 0xB2D05E00;  // string ids 3,000,000,000 + n
constexpr uint32_t Item(uint32_t n) { return kS + n; }

// Tool ids of the tool menu; the smudge has no mark rule.
constexpr uint32_t kFirstToolId = 4900;
// The range includes both ends: 4900 to 4915 is sixteen tools, one of which is left out of the
// marking below.
constexpr uint32_t kLastToolId = 4915;
constexpr uint32_t kSmudgeToolId = 4907;
// Blend, pass-through and height-combine items.
constexpr int32_t kBlendModeItems = 26;
constexpr int32_t kCombineItems = 3;
// Picker modes 0-5 and the picker menu's items.
constexpr uint32_t kPickerModeItem = Item(0x51);
constexpr int32_t kPickerModes = 6;
// The recent files' first item.
constexpr uint32_t kRecentItem = Item(0x11B);
// This id lies past the ten recent-file ids (0x11B to 0x124), so the clear item can share their
// menu without being taken for a file.
constexpr uint32_t kClearRecentItem = Item(0x13A);
// The languages' items.
constexpr uint32_t kFirstLanguageItem = Item(0x191);
// The second of the ten language items, marked for every language id that PlatformLanguageItem has
// no case for.
constexpr uint32_t kDefaultLanguageItem = Item(0x192);
// The numeric colour picker opens with this corner at the pointer.
constexpr int32_t kNumericPickerCorner = 3;

// Texts the language step takes from the base file.
constexpr uint32_t kLanguageTextIds[] = {8040,       8041,       8042,       8045,       Item(0x49), Item(0x4A),
                                         Item(0x4B), Item(0x4C), Item(0x71), Item(0x136), Item(0x79), Item(0x7A),
                                         Item(0x7B), Item(0x7C), Item(0x7D), Item(0x7E), Item(0x7F), Item(0x80),
                                         Item(0x81), Item(0x82), Item(0x83), Item(0x84), Item(0x85), Item(0xC6)};

void Report(zResult code, uint32_t textId) { ::ReportError(code, PaneText(textId, 0).ToSystemCString()); }

CPGXBackdrop* Main() { return MainBackdrop(); }

// The file name of a path with tabs, spaces and line ends trimmed off both ends.
zCString RecentName(const zCString& path) {
    // Only the last path component goes into the menu; the full path stays with the backbone and
    // is asked for again by index when the item is chosen.
    const zCString name = zCFRef(path).GetFileName();
    int32_t start = 0;
    int32_t end = name.Length();
    // The first loop stops at `end` and the second at `start`, so a name of blanks alone ends with
    // start == end and gives an empty string, which RebuildRecentMenu leaves out. For " a.x\n"
    // start is 1 and end is 4, giving "a.x".
    const auto blank = [](char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; };
    while (start < end && blank(name[start])) ++start;
    while (end > start && blank(name[end - 1])) --end;
    return name.Mid(start, end - start);
}

// The message that selects a layer when sent reads the current one when queried. Callers give
// `index` a starting value first, because that value is what remains when nothing answers.
int32_t CurrentLayer(zCCmdTarget* self, int32_t* index) { return Query(MsgTo::kBackbone, kMsgSelectLayer, self, index); }

// A one-of-many mark: `on` marked, the others unmarked.
void MarkOneOf(zCArray<uint32_t>& mark, zCArray<uint32_t>& unmark, uint32_t first, int32_t count, uint32_t on) {
    // Every id of the run goes into exactly one of the two lists, so an earlier mark cannot
    // linger. An `on` outside the run, such as 0, unmarks them all.
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t id = first + static_cast<uint32_t>(k);
        (void)(id == on ? mark.Add(id) : unmark.Add(id));
    }
}

// The id lands in one list or the other, never both. An item that should be left as it is must not
// be passed here at all.
void Put(zCArray<uint32_t>& on, zCArray<uint32_t>& off, uint32_t id, bool state) { (void)(state ? on.Add(id) : off.Add(id)); }

// Can be null, so callers test the result before they use the picker.
CColPick* ColourPicker() {
    CPGXBackdrop* backdrop = Main();
    return PaneIn<CColPick>(backdrop);
}

// The language item marked for the language id in the platform menu.
uint32_t PlatformLanguageItem(uint32_t language) {
    // The items do not follow the order of the language ids, so no fixed offset can replace the
    // table: 0x29 gives 0x196 but 0x2A gives 0x195, and 0x2C gives 0x19A while 0x2D gives 0x198.
    switch (language) {
        case Item(0x27): return Item(0x193);
        case Item(0x28): return Item(0x194);
        case Item(0x29): return Item(0x196);
        case Item(0x2A): return Item(0x195);
        case Item(0x2B): return Item(0x197);
        case Item(0x2C): return Item(0x19A);
        case Item(0x2D): return Item(0x198);
        case Item(0x2E): return Item(0x199);
        default: return kDefaultLanguageItem;
    }
}

}  // namespace

// ---- set-up ----

void CKV2MenuBar::ApplyLanguageTexts() {
    // Overwrites a fixed set of texts in the live string table with those of system.zsf, read
    // through a temporary second table. When the application, the table or the file cannot be had,
    // the live texts stay as they are.
    if (!gApplication) return;
    zCStringTable* table = gApplication->GetStringTable();
    zCFile file;
    if (!table || gApplication->OpenRelativeFile(file, zCString(u"system.zsf"), zCFile::kReadOnly, 0))
        return;
    zCStringTable* base = zCStringTable::Create(&file, 0);
    if (!base) return;
    for (const uint32_t id : kLanguageTextIds) {
        // Only texts the live table already has are replaced; an id it lacks is not added.
        if (table->IndexOfId(id) < 0) continue;
        (void)table->SetString(id, base->GetString(id));
    }
    // The temporary table is only needed for the copying and belongs to this method; the live
    // table belongs to the application and is left alone.
    delete base;
}

// The lists are looked up before they are created, so a second call meets the descriptions already
// edited. Each edit therefore has to do no harm when repeated.
void CKV2MenuBar::EditMenuDescriptions() {
    if (CTextList* options = CTextList::FindOrCreateFromRes(kOptionMenuId, nullptr, nullptr)) {
        (void)options->RemoveById(Item(0x6D));
        (void)options->RemoveById(Item(0x134));
        // The trailing separator; a description edited before (a second menu bar in
        // the same run) keeps its last option.
        const int32_t last = options->texts.size - 1;
        if (last >= 0 && options->GetIdAt(last) == kMenuSeparatorTextId) (void)options->RemoveAt(last);
    }
    if (CTextList* file = CTextList::FindOrCreateFromRes(kFileMenuId, nullptr, nullptr)) {
        // Takes out the quit item together with the entry just before it. The later index goes
        // first so that the earlier one stays valid: with the item at 9, entry 9 is removed and
        // then entry 8. The loop ends there because the indexes behind it have shifted.
        for (int32_t i = 0; i < file->texts.size; ++i) {
            if (file->GetIdAt(i) != Item(0x63)) continue;
            (void)file->RemoveAt(i);
            if (i > 0) (void)file->RemoveAt(i - 1);
            break;
        }
        // The item is looked for before it is added, so a repeated call does not append it twice.
        bool hasPageSetup = false;
        for (int32_t i = 0; i < file->texts.size; ++i) hasPageSetup = hasPageSetup || file->GetIdAt(i) == Item(0x62);
        if (!hasPageSetup) (void)file->Add(PaneText(Item(0x62), 0), Item(0x62));
    }
}

// Has to run before BuildTitles, which walks the menuDescription loaded here. Only a missing title
// list is returned as an error. A platform bar that cannot be built is reported to the user and
// the call still succeeds, so the drawn menus can carry on without it.
zResult CKV2MenuBar::BuildPlatformMenuBar() {
    // The title list is kept from an earlier call, while the platform menus are thrown away and
    // built anew each time.
    if (!menuDescription) menuDescription = CTextList::CreateFromRes(kMenuTitlesListId, nullptr, nullptr);
    if (!menuDescription) return kResourceNotFound;
    delete platformMenus;
    platformMenus = new COSMenuManager();
    CTextList* bar = platformMenus ? CTextList::FindOrCreateFromRes(kMenuBarListId, nullptr, nullptr) : nullptr;
    if (!platformMenus || !bar) {
        Report(kCreateObjectError, kMenuItemRefusedId);
        return kSuccess;
    }
    // `this` is handed over along with the description. After a failure the pointer goes back to
    // null, which RebuildRecentMenu and UpdatePlatformMenu take as "no platform menus".
    if (platformMenus->BuildMenuBar(bar, this) != kSuccess) {
        delete platformMenus;
        platformMenus = nullptr;
        Report(kCreateObjectError, kMenuItemRefusedId);
    }
    return kSuccess;
}

// Lays the titles out from left to right in a strip that sits beside the menu bar's own root
// widget, under the same parent. Without a parent or a description, or with a strip already there,
// nothing is done and the call succeeds.
zResult CKV2MenuBar::BuildTitles() {
    CWidget* parent = rootWidget ? rootWidget->parent : nullptr;
    if (!parent || !menuDescription || titleStrip) return kSuccess;
    CWidget* strip = CWidget::CreateFromRes(kMenuTitlesId, nullptr, nullptr);
    if (!strip) return kResourceNotFound;
    // Until AddChild succeeds the strip belongs to this method and has to be deleted here;
    // afterwards the widget tree owns it. The same holds for each title in the loop.
    if (parent->AddChild(strip, 0) != kSuccess) {
        delete strip;
        return kCreateObjectError;
    }
    titleStrip = strip;
    int32_t x = 0;
    for (int32_t i = 0; i < menuDescription->texts.size; ++i) {
        const uint32_t id = menuDescription->GetIdAt(i);
        CWidget* title = CCoWidget::CreateFromRes(kMenuTitleId, nullptr, nullptr);
        if (!title) return kCreateObjectError;
        if (strip->AddChild(title, 0) != kSuccess) {
            delete title;
            return kCreateObjectError;
        }
        // The menu's id serves as the widget's resource id and, further down, as the control's id,
        // which is where OpenTitleMenu finds out which menu to open.
        title->resourceId = id;
        zCString text = PaneText(id, 0);
        // Only the part before the arrow is shown: in "Edit>x" the arrow is at 4 and the title
        // becomes "Edit". A text with no arrow, or with one at the very start, is kept whole.
        const int32_t arrow = text.FindFrom(1, zCString(u">"));
        if (arrow > 0) text = text.Left(arrow);
        // The label is set first because its new right edge gives the width. Its left margin is
        // repeated on the right: a label from 6 to 46 makes a title 52 wide. A title without a
        // text label keeps its resource width.
        if (auto* label = dynamic_cast<CTxWidget*>(title->GetChildAt(0))) {
            (void)label->SetText(text, 1, 0);
            (void)title->SetWidth(label->bounds.right + label->bounds.left, 0);
        }
        (void)title->SetX(x, 0);
        // Widths add up to the next title's position: after titles of 52 and 48 the third starts
        // at 100.
        x += title->GetWidth();
        if (!AttachControl<CKV2Button>(title, this, titles, nullptr, static_cast<int32_t>(id))) return kCreateObjectError;
    }
    // By now x is the sum of all title widths, so the strip ends exactly where the last title
    // does.
    return strip->SetWidth(x, 0);
}

// ---- the recent files ----

int32_t CKV2MenuBar::RebuildRecentMenu() {
    // The value returned is the backbone's count, not the number of entries listed: with 14 files
    // ten at most are listed and 14 is returned. CollectMenuState only needs to know whether it is
    // at least 1.
    int32_t count = 0;
    (void)Query(MsgTo::kBackbone, kMsgRecentFileCount, this, &count);
    CTextList* list = CTextList::FindOrCreateFromRes(kRecentMenuId, nullptr, nullptr);
    if (!list) return count;
    (void)list->RemoveAll();
    // Ten ids follow the first; further files would take other strings' ids.
    for (int32_t i = 0; i < count && i < kRecentMenuLimit; ++i) {
        CRecentFileQuery query;
        query.index = i;
        // A file that cannot be read, or whose name is blank, is skipped without renumbering the
        // rest. The item id follows the backbone's index, not the position in the menu: if file 1
        // is skipped, file 2 still gets kRecentItem + 2, and RecentCommand gets back to 2 by
        // subtraction.
        if (Query(MsgTo::kBackbone, kMsgRecentFileAt, this, &query) != kSuccess) continue;
        const zCString name = RecentName(query.path);
        if (name.Length() > 0) (void)list->Add(name, kRecentItem + static_cast<uint32_t>(i));
    }
    (void)list->Add(PaneText(kMenuSeparatorTextId, 0), kMenuSeparatorTextId);
    (void)list->Add(PaneText(kClearRecentItem, 0), kClearRecentItem);
    // The drawn popup does without this step; only the platform menu has to be rebuilt from the
    // changed list.
    if (platformMenus) (void)platformMenus->RebuildMenu(list);
    return count;
}

// ---- the actions ----

void CKV2MenuBar::ResetTitles() {
    for (int32_t i = 0; i < titles.size; ++i)
        if (titles.data[i]) (void)titles.data[i]->ClearHighlight();
}

// The outputs are written only on success, so the values a caller puts in them beforehand are its
// answer for a failed query. Callers read a negative group as "in no group".
bool CKV2MenuBar::LayerRecord(int32_t index, int32_t* kind, int32_t* group) {
    CLayerGroupState record;
    record.layerIndex = index;
    if (Query(MsgTo::kBackbone, kMsgGetGroupState, this, &record) != kSuccess) return false;
    *kind = record.kind;
    *group = record.groupStart;
    return true;
}

// Handles the items of both front ends. The result is 0 for a menu or item not known here,
// kHandledResult or 2 once an item is dealt with, and otherwise the code of what failed; a few
// commands also return 0 after telling the user of a failure.
int32_t CKV2MenuBar::ExecuteMenuItem(uint32_t menu, uint32_t item) {
    // Ends the highlight OpenTitleMenu put on the pressed title. It comes before the dispatch so
    // that it happens whatever the item does or returns.
    ResetTitles();
    switch (menu) {
        case kFileMenuId: return FileCommand(item);
        case kEditMenuId: return EditCommand(item);
        case kViewMenuId: return ViewCommand(item);
        case kToolMenuId: {
            const zResult r = Send(MsgTo::kBackbone, kMsgToolChanged, this, static_cast<int32_t>(item));
            // The items of this menu are the tool ids themselves, so the item goes out unchanged.
            // A plain success is zero and would read as "unknown item", hence the change to
            // kHandledResult here and at the end of most commands.
            return r ? r : zResult(kHandledResult);
        }
        case kHelpMenuId: return HelpCommand(item);
        case kOptionMenuId: return OptionCommand(item);
        case kRecentMenuId: return RecentCommand(item);
        case kLayerMenuId: return LayerCommand(item);
        case kBarBlendMenuId:
        case kBarBlendMenu2Id:
        case kBarCombineMenuId: {
            int32_t i = 0;
            (void)CurrentLayer(this, &i);
            // The bottom layer takes no blend or combine mode, matching CollectMenuState, which
            // disables these items for it. A query without an answer leaves 0 and ends here too.
            if (i == 0) return 0;
            CLayerValue value;
            value.index = i;
            // The mode travels as the menu item's own id. The same field comes back when the mode
            // is queried, which lets CollectMenuState compare it with the item ids directly.
            value.id = item;
            const zResult r = menu == kBarCombineMenuId ? Send(MsgTo::kBackbone, kMsgLayerHeightCombine, this, &value)
                                                     : Send(MsgTo::kBackbone, kMsgLayerBlendMode, this, &value);
            return r ? r : zResult(kHandledResult);
        }
        case kBarStencilMenuId: return StencilCommand(item);
        case kPickerMenuId: return PickerCommand(item);
        case kTracingMenuId: return TracingCommand(item);
        case kLanguageMenuId: {
            CPGXBackdrop* backdrop = Main();
            const zResult r = backdrop ? backdrop->SetLanguage(item) : kSuccess;
            return r ? r : zResult(kHandledResult);
        }
        default: return 0;
    }
}

// Without a main backdrop the items that need it do nothing and still count as handled, because r
// keeps its starting value. The other commands follow the same pattern.
int32_t CKV2MenuBar::FileCommand(uint32_t item) {
    CPGXBackdrop* backdrop = Main();
    zResult r = kSuccess;
    switch (item) {
        case Item(0x5B): r = backdrop ? backdrop->ShowNewFilePane(0) : kSuccess; break;
        case Item(0x5C): r = backdrop ? backdrop->OpenPainting(nullptr, 0) : kSuccess; break;
        case Item(0x5D): r = backdrop ? backdrop->SavePainting(0, nullptr) : kSuccess; break;
        case Item(0x5E): r = backdrop ? backdrop->SavePainting(1, nullptr) : kSuccess; break;
        case Item(0x5F): r = backdrop ? backdrop->ExportImage() : kSuccess; break;
        case Item(0x60): r = backdrop ? backdrop->OpenImageFile(0) : kSuccess; break;
        // One message serves this item and the next; the last argument, 0 or 1, tells them apart.
        case Item(0x61): r = Send(MsgTo::kBackbone, kMsgPrint, this, 0); break;
        case Item(0x62): r = Send(MsgTo::kBackbone, kMsgPrint, this, 1); break;
        case Item(0x63):
            // Only an application of this class can be told to quit from here; with another one
            // the item counts as handled and nothing happens.
            if (auto* app = dynamic_cast<CAppMac*>(gApplication.Get())) app->Quit();
            return 2;
        // LayerCommand has this item too and passes the import's result on, while here the result
        // is dropped.
        case Item(0x164):
            if (backdrop) (void)backdrop->ImportImage();
            return 2;
        default: return 0;
    }
    return r ? r : zResult(kHandledResult);
}

int32_t CKV2MenuBar::EditCommand(uint32_t item) {
    CPGXBackdrop* backdrop = Main();
    int32_t i = 0;
    zResult r = kSuccess;
    switch (item) {
        // Told there, as from the keys.
        case Item(0x64): (void)CPGXBackdrop::StepHistory(this, 1); break;
        // The second argument is the direction: 1 for undo, 0 for redo. CollectMenuState enables
        // the two items from separate queries.
        case Item(0x65): (void)CPGXBackdrop::StepHistory(this, 0); break;
        case Item(0x66): return 2;
        case Item(0x67): r = backdrop ? backdrop->ShowResizePane(0) : kSuccess; break;
        case Item(0x68): r = backdrop ? backdrop->ShowResizePane(1) : kSuccess; break;
        case Item(0xC9):
            (void)CurrentLayer(this, &i);
            r = Send(MsgTo::kBackbone, kMsgClearLayer, this, i);
            break;
        case Item(0x138):
            // The panel needs a real layer index, so without an answer the item ends here and does
            // not fall back on layer 0.
            if (CurrentLayer(this, &i) != kSuccess) return 2;
            r = backdrop ? backdrop->ShowLayerTransformPanel(i) : kSuccess;
            break;
        // Passes -1, which is no layer's index, where the item above passes the current layer.
        case Item(0x139): r = backdrop ? backdrop->ShowLayerTransformPanel(-1) : kSuccess; break;
        case Item(0x165):
            (void)CurrentLayer(this, &i);
            r = Send(MsgTo::kBackbone, kMsgCopyLayer, this, i);
            break;
        case Item(0x166): r = Send(MsgTo::kBackbone, kMsgPasteLayer, nullptr); break;
        default: return 0;
    }
    return r ? r : zResult(kHandledResult);
}

int32_t CKV2MenuBar::ViewCommand(uint32_t item) {
    CPGXBackdrop* backdrop = Main();
    zResult r = kSuccess;
    switch (item) {
        case Item(0x70):
            r = Send(MsgTo::kBackbone, kMsgToolReset, this);
            // Sent only once the reset has succeeded; its own code then becomes the item's result.
            if (!r) r = Send(MsgTo::kBackbone, kMsgToolPropertyStepped, nullptr);
            break;
        case Item(0x72): r = backdrop ? backdrop->OpenReferenceImage(nullptr) : kSuccess; break;
        case Item(0x73): r = backdrop ? backdrop->CloseTransientPanes(nullptr, 1) : kSuccess; break;
        case Item(0x96): {
            // The rotation is set to zero between two bracket messages, 0 to open and 1 to close.
            // The closing one is sent even when the rotation fails, so a bracket is not left open,
            // and the item's result is the rotation's code alone.
            float turns = 0.0f;
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
            r = Send(MsgTo::kBackbone, kMsgRotation, this, &turns);
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
            break;
        }
        case Item(0x97): {
            // A factor of 1 is 100 per cent, sent inside the same kind of bracket as the rotation.
            float zoom = 1.0f;
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
            r = Send(MsgTo::kBackbone, kMsgSetZoom, this, &zoom);
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
            break;
        }
        case Item(0x98): {
            // If the zoom query has no answer, the picture is centred as if at 100 per cent.
            float zoom = 1.0f;
            (void)Query(MsgTo::kBackbone, kMsgSetZoom, this, &zoom);
            CProjectInfo* project = nullptr;
            zCPoint origin(0, 0);
            // Without the project or the backdrop the origin stays at (0, 0), and the view is
            // still moved there.
            if (Query(MsgTo::kBackbone, kMsgProjectInfo, this, &project) == kSuccess && project && backdrop) {
                // Sizes are rounded to whole pixels before centring. A 1000 by 800 project at zoom
                // 0.5 measures 500 by 400; in a 1600 by 1000 backdrop its origin is (550, 300). A
                // picture larger than the backdrop gets a negative origin, so it overhangs evenly
                // on both sides: 4000 wide at zoom 1 gives -1200.
                const int32_t w = static_cast<int32_t>(std::lround(static_cast<double>(project->width) * zoom));
                const int32_t h = static_cast<int32_t>(std::lround(static_cast<double>(project->height) * zoom));
                origin = zCPoint((backdrop->GetWidth() - w) / 2, (backdrop->GetHeight() - h) / 2);
            }
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 0);
            r = Send(MsgTo::kBackbone, kMsgMoveView, this, &origin);
            (void)Send(MsgTo::kBackbone, kMsgOperationBracket, this, 1);
            break;
        }
        case Item(0x13B): r = backdrop ? backdrop->ToggleSwatchFloater() : kSuccess; break;
        default: return 0;
    }
    return r ? r : zResult(kHandledResult);
}

int32_t CKV2MenuBar::HelpCommand(uint32_t item) {
    CPGXBackdrop* backdrop = Main();
    zResult r = kSuccess;
    switch (item) {
        // Documents and the web page are opened by the root, which gets no argument beyond the
        // message; the two panes are the backdrop's.
        case Item(0x74): r = Send(MsgTo::kRoot, kMsgOpenHelpDocument, this); break;
        case Item(0x75): r = backdrop ? backdrop->ShowAboutPane() : kSuccess; break;
        case Item(0x76): r = backdrop ? backdrop->ShowUpdatePane() : kSuccess; break;
        case Item(0x77): r = Send(MsgTo::kRoot, kMsgOpenWebPage, this); break;
        case Item(0x78): r = Send(MsgTo::kRoot, kMsgOpenSecondDocument, this); break;
        default: return 0;
    }
    return r ? r : zResult(kHandledResult);
}

int32_t CKV2MenuBar::OptionCommand(uint32_t item) {
    CPGXBackdrop* backdrop = Main();
    int32_t v = 0;
    zResult r = kSuccess;
    switch (item) {
        case Item(0x69):
            // The flag flipped here is the one CollectMenuState reads for the item's mark, so the
            // mark follows the next time the menu is opened.
            if (backdrop) backdrop->soundsEnabled = backdrop->soundsEnabled ? 0 : 1;
            return 2;
        case Item(0x6A):
            if (backdrop) backdrop->paneAnimationEnabled = backdrop->paneAnimationEnabled ? 0 : 1;
            return 2;
        case Item(0x6B):
        case Item(0x6C): {
            // The same message id reads the setting when queried and writes it when sent, so the
            // item asks, reverses and sends back. Without an answer v stays 0 and 1 is sent.
            const uint32_t id = item == Item(0x6B) ? kMsgCursorOutlineHidden : kMsgCursorAlternative;
            (void)QueryRoot(id, this, reinterpret_cast<intptr_t>(&v));
            int32_t flipped = v ? 0 : 1;
            r = SendToRoot(id, this, reinterpret_cast<intptr_t>(&flipped));
            break;
        }
        case Item(0x6D):
            r = backdrop ? backdrop->ToggleWindowMode() : kSuccess;
            break;
        case Item(0x6E):
        case Item(0x134): {
            // Both settings are reversed in the same way, through the backbone: an answer of 1
            // sends 0, and an answer of 0 sends 1.
            const auto message = item == Item(0x6E) ? kMsgAutoUpdateCheck : kMsgMenuBarSwitch;
            (void)Query(MsgTo::kBackbone, message, this, &v);
            int32_t flipped = v ? 0 : 1;
            r = Send(MsgTo::kBackbone, message, this, &flipped);
            break;
        }
        default: return 0;
    }
    return r ? r : zResult(kHandledResult);
}

int32_t CKV2MenuBar::RecentCommand(uint32_t item) {
    // Has to come before the range check, which would otherwise swallow this item as "not a file".
    if (item == kClearRecentItem) {
        const zResult r = Send(MsgTo::kBackbone, kMsgClearRecentFiles, this);
        return r ? r : zResult(kHandledResult);
    }
    // Guards the subtraction below: only kRecentItem to kRecentItem + 9 become indexes 0 to 9.
    // Other items count as handled and do nothing.
    if (item < kRecentItem || item >= kRecentItem + kRecentMenuLimit) return 2;
    CRecentFileQuery query;
    query.index = static_cast<int32_t>(item - kRecentItem);
    (void)Query(MsgTo::kBackbone, kMsgRecentFileAt, this, &query);
    // The path is the real answer of the query: left empty, it means that no file is listed at
    // this index.
    if (query.path.Length() == 0) {
        Report(kBadParameter, Item(0x14));  // code 6
        return 0;
    }
    zCFRef file;
    (void)file.SetOSPath(query.path);  // only out of memory fails: the text is then left short
    if (file.Exists()) {
        // An entry an earlier run kept relative to its own folder gives way to the
        // absolute path the open lists.
        if (!SameUnits(file.GetPathString(), query.path))
            (void)Send(MsgTo::kBackbone, kMsgRemoveRecentFile, this, &query.path);
        CPGXBackdrop* backdrop = Main();
        // The file opened is the path object built above, so removing the list entry first does
        // not affect it.
        if (backdrop && backdrop->OpenPainting(&file, 0) != kSuccess) {
            Report(kBadParameter, Item(0x14));  // code 6
            return 0;
        }
        return 2;
    }
    // The user is told first, then the entry is removed under the path exactly as the list gave
    // it, not as the path object spells it.
    CPGXBackdrop::TellMissingFile(file);
    (void)Send(MsgTo::kBackbone, kMsgRemoveRecentFile, this, &query.path);
    return 0;
}

int32_t CKV2MenuBar::LayerCommand(uint32_t item) {
    CPGXBackdrop* backdrop = Main();
    int32_t i = 0;
    // Flattening, adding a layer and importing do not work on the current layer, so they skip the
    // query. For the rest i stays 0 when nothing answers.
    if (item != Item(0xC5) && item != Item(0xC8) && item != Item(0x164)) (void)CurrentLayer(this, &i);
    zResult r = kSuccess;
    switch (item) {
        case Item(0xC2): r = Send(MsgTo::kBackbone, kMsgDeleteLayer, this, i); break;
        case Item(0xC3): {
            // Index 0 is the bottom, so the second number is the place directly above: layer 3
            // gives the pair 3 and 4.
            CLayerIndexPair pair{i, i + 1};
            r = Send(MsgTo::kBackbone, kMsgDuplicateLayer, this, &pair);
            break;
        }
        case Item(0xC4): {
            // The bottom layer has nothing beneath it to merge with, and i - 1 would be -1. Layer
            // 3 gives the pair 3 and 2.
            if (i == 0) return 0;
            CLayerIndexPair pair{i, i - 1};
            r = Send(MsgTo::kBackbone, kMsgMergeLayers, this, &pair);
            break;
        }
        case Item(0xC5): r = Send(MsgTo::kBackbone, kMsgFlatten, this); break;
        case Item(0xC7): {
            CBackdropPane* paper = backdrop ? backdrop->Pane(CPaneKind::kPaperControls) : nullptr;
            CBackdropPane* stack = backdrop ? backdrop->Pane(CPaneKind::kLayerStack) : nullptr;
            // A missing pane is given an error code of its own, so that it and a failed Show share
            // the report below. The layer stack goes along as the pane's target and may be null.
            const zResult shown = paper ? paper->Show(1, 1, i, 0, dynamic_cast<zCCmdTarget*>(stack))
                                        : static_cast<zResult>(kCreateObjectError);
            if (shown) {
                Report(kCreateObjectError, Item(0x44));
                return 0;
            }
            return 2;
        }
        case Item(0xC8):
            // Any non-zero code means that no layer was added, so the item ends with 0 and the
            // redraw below is skipped.
            if (const zResult added = Send(MsgTo::kBackbone, kMsgNewLayer, this, 0)) {
                // A refusal was told by what refused; memory that ran out is told as such.
                if (added != kHandledResult) Report(added == kOutOfMemory ? added : zResult(kCreateObjectError), Item(0x40));
                return 0;
            }
            // Draws the strip's widget tree straight away once the layer has been added.
            if (rootWidget) (void)rootWidget->Present();
            return 2;
        case Item(0xC9): r = Send(MsgTo::kBackbone, kMsgClearLayer, this, i); break;
        case Item(0xCA): r = backdrop ? backdrop->ExportPNG(i) : kSuccess; break;
        // Shared with the edit menu, which asks for the current layer itself; the index found
        // above is not used.
        case Item(0x138): return EditCommand(item);
        case Item(0x13C): r = backdrop ? backdrop->LayerToStencil(i) : kSuccess; break;
        case Item(0x164): r = backdrop ? backdrop->ImportImage() : kSuccess; break;
        case Item(0x187): {
            int32_t kind = 0;
            int32_t group = -1;
            (void)LayerRecord(i, &kind, &group);
            // Negative both when the layer is in no group and when the record cannot be had;
            // either way there is nothing to open or close.
            if (group < 0) return 2;
            CLayerValue value;
            // The message is addressed to the layer the group starts at, not to the current layer,
            // which may be any member.
            value.index = group;
            value.i = 2;
            r = Send(MsgTo::kBackbone, kMsgGroupOpenState, this, &value);
            break;
        }
        default: return 0;
    }
    return r ? r : zResult(kHandledResult);
}

// Results are dropped here: a known item returns 2 whether or not its action worked, and only an
// unknown one returns 0.
int32_t CKV2MenuBar::StencilCommand(uint32_t item) {
    CPGXBackdrop* backdrop = Main();
    switch (item) {
        case Item(0x155): if (backdrop) (void)backdrop->ShowAllStencils(0); return 2;
        case Item(0x156): if (backdrop) (void)backdrop->ShowAllStencils(1); return 2;
        case Item(0x157): if (backdrop) (void)backdrop->LoadStencilImage(nullptr, 0, zCPoint(-1, -1)); return 2;
        case Item(0x15A): (void)SendToBackbone(kMsgRestackStencils, this, 0); return 2;
        default: return 0;
    }
}

// Returns 2 for every item, known or not, and drops the result of each action.
int32_t CKV2MenuBar::PickerCommand(uint32_t item) {
    CColPick* picker = ColourPicker();
    CPGXBackdrop* backdrop = Main();
    // The mode is the item's distance from the first mode item: kPickerModeItem + 4 selects mode
    // 4. The upper limit keeps SetPickerMode within 0 to 5.
    if (item >= kPickerModeItem && item < kPickerModeItem + kPickerModes) {
        if (picker) (void)picker->SetPickerMode(item - kPickerModeItem);
    } else if (item == Item(0x58)) {
        if (picker) (void)picker->LoadPickerImage();
    } else if (item == Item(0x59)) {
        if (backdrop) (void)backdrop->ShowCustomColourPane();
    } else if (item == Item(0x5A)) {
        if (picker && backdrop) {
            CWidgetShell* shell = GetWidgetShell();
            zCPoint at = shell ? shell->GetMouseGlobal() : zCPoint(0, 0);
            // Converts the pointer's global position in place to the backdrop's coordinates, so it
            // has to come before the point is passed on. Without a widget shell it is the global
            // origin that gets converted.
            backdrop->PointFromGlobal(at);
            (void)backdrop->ShowNumericColourPicker(picker, at, kNumericPickerCorner, picker->Colour().colour);
        }
    } else if (item == Item(0x8E)) {
        (void)TracingCommand(item);
    }
    return 2;
}

int32_t CKV2MenuBar::TracingCommand(uint32_t item) {
    CPGXBackdrop* backdrop = Main();
    zResult r = kSuccess;
    switch (item) {
        case Item(0x8B): r = backdrop ? backdrop->ChooseTracingImage() : kSuccess; break;
        case Item(0x8C): r = Send(MsgTo::kBackbone, kMsgClearTracingImage, this); break;
        case Item(0x8D): r = Send(MsgTo::kBackbone, kMsgShowTracingImage, this, 2); break;
        case Item(0x8E): {
            int32_t v = 0;
            // Unlike the switches in OptionCommand, a failed query ends the item with its code, so
            // the setting is not flipped from a guessed value.
            if (const int32_t q = Query(MsgTo::kBackbone, kMsgTracingColourPick, this, &v)) return q;
            int32_t flipped = v ? 0 : 1;
            r = Send(MsgTo::kBackbone, kMsgTracingColourPick, this, &flipped);
            break;
        }
        case Item(0xFF): {
            CBackdropPane* controls = backdrop ? backdrop->Pane(CPaneKind::kTraceControls) : nullptr;
            // A missing pane counts as a creation error. The failure is told here and its code is
            // still returned, so a caller can see that the controls did not open.
            const zResult shown = controls ? controls->Show(1, 1, 0, 0, nullptr) : static_cast<zResult>(kCreateObjectError);
            if (shown) Report(shown, Item(0x43));
            return shown ? shown : zResult(kHandledResult);
        }
        case Item(0x101): r = Send(MsgTo::kBackbone, kMsgTracingToLayer, this); break;
        default: return 0;
    }
    return r ? r : zResult(kHandledResult);
}

// ---- the menus' state ----

void CKV2MenuBar::CollectMenuState(uint32_t menu, MenuLists& lists) {
    // A query's answer is the variable it fills: receivers pass queries on and their
    // result code says nothing about the answer. Each variable starts at the answer that
    // disables or unmarks, which is what a receiver that does not answer leaves.
    switch (menu) {
        case kFileMenuId:
            // Rebuilding the recent-files list is a wanted side effect: this runs before the menu
            // shows, so its submenu is up to date. Clearing is offered only when there is at least
            // one file.
            Put(lists.enable, lists.disable, kClearRecentItem, RebuildRecentMenu() >= 1);
            return;
        case kEditMenuId: {
            CPGXBackdrop* backdrop = Main();
            // The option items are collected with the edit menu. Without a backdrop these two go
            // into neither list and keep the marks they have.
            if (backdrop) {
                Put(lists.mark, lists.unmark, Item(0x69), backdrop->soundsEnabled != 0);
                Put(lists.mark, lists.unmark, Item(0x6A), backdrop->paneAnimationEnabled != 0);
            }
            int32_t v = 0;
            (void)QueryRoot(kMsgCursorOutlineHidden, this, reinterpret_cast<intptr_t>(&v));
            Put(lists.mark, lists.unmark, Item(0x6B), v != 0);
            // One variable serves several queries, so it is set back before each of them.
            // Otherwise a query nobody answers would repeat the previous answer.
            v = 0;
            (void)QueryRoot(kMsgCursorAlternative, this, reinterpret_cast<intptr_t>(&v));
            Put(lists.mark, lists.unmark, Item(0x6C), v != 0);
            v = 0;
            (void)Query(MsgTo::kBackbone, kMsgAutoUpdateCheck, this, &v);
            Put(lists.mark, lists.unmark, Item(0x6E), v != 0);
            CWindowBase* window = GetCurrentWindowGlobal();
            Put(lists.mark, lists.unmark, Item(0x6D), window && window->IsFullScreenLayout());
            // This switch is shown the other way round: the item is marked when the value is 0.
            // Starting from 1 therefore leaves it unmarked when nothing answers.
            v = 1;
            (void)Query(MsgTo::kBackbone, kMsgMenuBarSwitch, this, &v);
            Put(lists.mark, lists.unmark, Item(0x134), v == 0);
            // Undo, redo and paste are offered only when the backbone says they can be done.
            v = 0;
            (void)Query(MsgTo::kBackbone, kMsgCanUndo, this, &v);
            Put(lists.enable, lists.disable, Item(0x64), v != 0);
            v = 0;
            (void)Query(MsgTo::kBackbone, kMsgCanRedo, this, &v);
            Put(lists.enable, lists.disable, Item(0x65), v != 0);
            v = 0;
            (void)Query(MsgTo::kBackbone, kMsgCanPasteLayer, this, &v);
            Put(lists.enable, lists.disable, Item(0x166), v != 0);
            return;
        }
        case kViewMenuId: {
            // Without an answer the bottom layer (0) stands for the current one.
            int32_t i = 0;
            (void)CurrentLayer(this, &i);
            // Blend and combine modes need a layer underneath, so all of these items are disabled
            // together on the bottom layer.
            for (int32_t m = 0; m < kBlendModeItems; ++m)
                Put(lists.enable, lists.disable, kBlendModeIdBase + static_cast<uint32_t>(m), i != 0);
            for (int32_t m = 0; m < kCombineItems; ++m)
                Put(lists.enable, lists.disable, kHeightCombineIdBase + static_cast<uint32_t>(m), i != 0);
            CLayerValue value;
            value.index = i;
            if (Query(MsgTo::kBackbone, kMsgLayerBlendMode, this, &value) == kSuccess)
                MarkOneOf(lists.mark, lists.unmark, kBlendModeIdBase, kBlendModeItems, value.id);
            value.index = i;
            // The structure is used again, so the blend mode's id is cleared first; otherwise it
            // could be taken for the combine mode.
            value.id = 0;
            if (Query(MsgTo::kBackbone, kMsgLayerHeightCombine, this, &value) == kSuccess)
                MarkOneOf(lists.mark, lists.unmark, kHeightCombineIdBase, kCombineItems, value.id);

            int32_t count = 0;
            (void)Query(MsgTo::kBackbone, kMsgLayerCount, this, &count);
            // Deleting needs another paint layer to remain; the bottom layer may go too.
            CLayerValue other;
            other.index = i;
            // With a single layer the answer is already no, so the query is saved.
            if (count > 1) (void)Query(MsgTo::kBackbone, kMsgHasOtherPaintLayer, this, &other);
            Put(lists.enable, lists.disable, Item(0xC2), count > 1 && other.i != 0);
            Put(lists.enable, lists.disable, Item(0xC5), count > 1);
            if (i == 0) {
                (void)lists.disable.Add(Item(0xC4));
            } else {
                // A merge goes into the layer below, so that layer's kind is what counts: with
                // layer 4 current, the record of layer 3 is read, and a kind other than 0 disables
                // the item.
                int32_t kind = 0;
                int32_t group = -1;
                const bool known = LayerRecord(i - 1, &kind, &group);
                Put(lists.enable, lists.disable, Item(0xC4), !known || kind == 0);
            }
            Put(lists.enable, lists.disable, Item(0xC6), i != 0);
            int32_t kind = -1;
            int32_t group = -1;
            // If the current layer has no record or is not of kind 0, the group item goes into
            // neither list and stays as it was.
            if (LayerRecord(i, &kind, &group) && kind == 0) {
                int32_t startKind = -1;
                int32_t startGroup = -1;
                // The item needs a layer inside a group whose starting layer is of kind 1. With a
                // group start of 7, record 7 is read as well; a negative start ends the test
                // before a record is asked for.
                const bool open = group >= 0 && LayerRecord(group, &startKind, &startGroup) && startKind == 1;
                Put(lists.enable, lists.disable, Item(0x187), open);
            }

            // The pointer serves only as a yes or no: a null one disables the three items that
            // need an image and keeps the two marks below off.
            CImage* tracing = nullptr;
            (void)Query(MsgTo::kBackbone, kMsgTracingImage, this, &tracing);
            for (const uint32_t id : {Item(0x8C), Item(0x8D), Item(0xFF)})
                Put(lists.enable, lists.disable, id, tracing != nullptr);
            int32_t shown = 0;
            (void)Query(MsgTo::kBackbone, kMsgShowTracingImage, this, &shown);
            Put(lists.mark, lists.unmark, Item(0x8D), tracing != nullptr && shown != 0);
            int32_t v = 0;
            (void)Query(MsgTo::kBackbone, kMsgTracingColourPick, this, &v);
            // Colours come from the tracing image only while it is there and shown.
            Put(lists.mark, lists.unmark, Item(0x8E), tracing != nullptr && shown != 0 && v != 0);

            // While the custom picker is on, or without a picker, the mode items go into neither
            // list and keep their marks.
            if (CColPick* picker = ColourPicker(); picker && !picker->CustomPickerOn()) {
                // Starts one past the last mode, which means "none": it turns into item 0 below,
                // and all six are unmarked. Mode 2 marks kPickerModeItem + 2.
                uint32_t mode = kPickerModes;
                if (picker->GetPickerMode(&mode) != kSuccess) mode = kPickerModes;
                MarkOneOf(lists.mark, lists.unmark, kPickerModeItem, kPickerModes,
                          mode < kPickerModes ? kPickerModeItem + mode : 0);
            }
            CPGXBackdrop* backdrop = Main();
            CBackdropPane* floater = backdrop ? backdrop->Pane(CPaneKind::kSwatchFloater) : nullptr;
            Put(lists.mark, lists.unmark, Item(0x13B), floater && floater->IsShown());
            int32_t stencils = 0;
            (void)Query(MsgTo::kRoot, kMsgStencilCount, this, &stencils);
            for (const uint32_t id : {Item(0x155), Item(0x156), Item(0x15A)})
                Put(lists.enable, lists.disable, id, stencils > 0);
            // 0 lies outside the tool ids, so without an answer no tool is marked.
            int32_t tool = 0;
            (void)Query(MsgTo::kBackbone, kMsgCurrentToolId, this, &tool);
            for (uint32_t id = kFirstToolId; id <= kLastToolId; ++id)
                if (id != kSmudgeToolId) Put(lists.mark, lists.unmark, id, static_cast<uint32_t>(tool) == id);
            return;
        }
        case kHelpMenuId:
            // Covers items 0x191 to 0x19A and marks one of them. PlatformLanguageItem never
            // returns 0x191, so that item is always unmarked.
            MarkOneOf(lists.mark, lists.unmark, kFirstLanguageItem, 10, PlatformLanguageItem(InterfaceLanguageId()));
            return;
        default: return;
    }
}

// The state is collected before the test for platform menus, so the recent-files list is rebuilt
// for the drawn popup even when there is no platform bar.
zResult CKV2MenuBar::UpdatePlatformMenu(uint32_t menu) {
    MenuLists lists;
    CollectMenuState(menu, lists);
    if (!platformMenus) return kSuccess;
    // A list the menu manager cannot apply leaves those items as they were; the menu
    // still opens.
    if (lists.mark.size > 0) (void)platformMenus->CheckCommands(1, &lists.mark, host::kNoMenu);
    // Mark and unmark, like enable and disable, are separate calls that differ in the first
    // argument. An empty list is not sent, and an item in no list is not touched.
    if (lists.unmark.size > 0) (void)platformMenus->CheckCommands(0, &lists.unmark, host::kNoMenu);
    if (lists.enable.size > 0) (void)platformMenus->EnableCommands(1, &lists.enable, host::kNoMenu);
    if (lists.disable.size > 0) (void)platformMenus->EnableCommands(0, &lists.disable, host::kNoMenu);
    return kSuccess;
}

// Unlike a platform menu, a popup keeps no state from its last showing, so the unmark and enable
// lists are not needed. The ids turn negative in the cast but keep their bits, so they still match
// after a cast back.
void CKV2MenuBar::DrawnLists(const MenuLists& lists, zCArray<int32_t>& disabled, zCArray<int32_t>& marked) {
    // The popup shows every item enabled and unmarked unless a list names it.
    for (int32_t i = 0; i < lists.disable.size; ++i) (void)disabled.Add(static_cast<int32_t>(lists.disable.data[i]));
    for (int32_t i = 0; i < lists.mark.size; ++i) (void)marked.Add(static_cast<int32_t>(lists.mark.data[i]));
}

int32_t CKV2MenuBar::OpenTitleMenu(CKV2Control* control) {
    if (!control) return 0;
    const auto menu = static_cast<uint32_t>(control->id);
    // Only these four menus are opened from the strip. Any other id is turned down before the
    // highlights are touched.
    if (menu != kFileMenuId && menu != kEditMenuId && menu != kViewMenuId && menu != kHelpMenuId) return 0;
    // Exactly the pressed title ends up highlighted; passing over all of them clears the one whose
    // menu was open before.
    for (int32_t i = 0; i < titles.size; ++i) {
        CKV2Control* title = titles.data[i];
        if (!title) continue;
        if (title == control)
            (void)title->SetHighlighted(1, 1, 0);
        else
            (void)title->ClearHighlight();
    }
    MenuLists lists;
    // Comes before the popup is shown because it also rebuilds the recent-files list that the file
    // menu offers.
    CollectMenuState(menu, lists);
    zCArray<int32_t> disabled;
    zCArray<int32_t> marked;
    DrawnLists(lists, disabled, marked);
    CPGXBackdrop* backdrop = Main();
    auto* popups = PaneIn<CKV2PopupManager>(backdrop);
    if (!popups || !control->widget) return 0;
    // Starts at the title's bottom left corner in its own coordinates and converts that to the
    // window's. The popup then opens five pixels lower: a title 20 high at (52, 0) puts it at (52,
    // 25).
    zCPoint at(0, control->widget->GetHeight());
    control->widget->PointToWindow(at);
    at.y += 5;
    (void)popups->ShowPopup(this, static_cast<int32_t>(menu), static_cast<int32_t>(menu), at, 0,
                            disabled.size ? disabled.data : nullptr, disabled.size, marked.size ? marked.data : nullptr,
                            marked.size);
    return 2;
}
