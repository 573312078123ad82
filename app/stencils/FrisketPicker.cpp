// The stencil picker pane: its set-up, showing and hiding, the frame and the two scroll
// bars, the title and grip drags, the collection list and its selection, the controls
// and the options menu.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/CKV3FrisketPicker.h"
#include "app/stencils/PickerSupport.h"
#include "app/stencils/StencilMessages.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

using picker::Same;
using picker::Text;

namespace {

// The shipped collections are folders whose names every language shares; the list
// shows them in the interface language. A user's folder shows its own name.
constexpr uint32_t kTextDefaultCollectionShown = 0xB2D06157u;
constexpr uint32_t kTextStencilsTitle = 51008u;

// The result is for display only. Folders are looked up again by their real names, so what this
// returns must not be stored as a collection's key. A name that matches neither special folder
// comes back unchanged.
zCString ShownCollectionName(const zCString& name) {
    if (picker::Same(name, picker::Text(picker::kTextDefaultCollection)))
        return picker::Text(kTextDefaultCollectionShown);
    // The application's own stencil folder ("Resources:Stencils") is listed by its last name.
    const zCString folder = picker::Text(picker::kTextStencilFolder);
    // For "Resources:Stencils" the last colon is at 9, so Mid(10) leaves "Stencils" to compare
    // with. A path without a colon is compared whole.
    const int32_t colon = folder.FindLast(zCString(u":"));
    if (picker::Same(name, colon >= 0 ? folder.Mid(colon + 1) : folder)) return picker::Text(kTextStencilsTitle);
    return name;
}

// Lit opacities of the list items and grips.
constexpr float kItemLitOpacity = 100.0f;
constexpr float kItemSelectedOpacity = 255.0f;
constexpr float kGripLitOpacity = 128.0f;
// Scroll tracks keep 5 pixels at each end.
constexpr int32_t kTrackMargin = 5;
// Also stands in for the height of an entry when the wheel is turned over an empty grid.
constexpr int32_t kMinThumb = 20;
// A notch of the mouse wheel, as the window reports it.
constexpr int32_t kWheelNotch = 120;
// The title strip keeps this much of the pane above the window's bottom.
constexpr int32_t kTitleKeep = 20;

// The widget's own top left corner in window coordinates, the same space picker::Mouse() answers
// in, so the two can be subtracted.
zCPoint WindowOrigin(CWidget* widget) {
    zCPoint origin(0, 0);
    widget->PointToWindow(origin);
    return origin;
}

// Refills an image widget's picture from a resource image, stretched in three parts
// down its height with a tiled middle.
zResult FillThreePart(CWidget* widget, CImage* source, int32_t redraw) {
    // A widget of another class or a missing source counts as success and leaves the widget as it
    // was. The picture takes the widget's size first, because the stretch fills the picture at
    // whatever size it has.
    auto* image = dynamic_cast<CImWidget*>(widget);
    if (!image || !source) return kSuccess;
    if (const zResult r = image->SizeImageToWidget()) return r;
    if (!image->GetImage()) return kCreateObjectError;
    if (const zResult r = StretchImageThreePart(image->GetImage(), source, 0, 1)) return r;
    return image->RefreshEffects(redraw);
}

// Gives null for a null item, for an id not found and for a child that is no text widget, so
// callers need only one test.
CTxWidget* LabelOf(CWidget* item, uint32_t id) { return item ? dynamic_cast<CTxWidget*>(item->FindById(id)) : nullptr; }

// A list item's label centred across the item at the top.
void PlaceListLabel(CTxWidget* label, CWidget* item, int32_t top) {
    (void)label->SetPosition((item->GetWidth() - label->GetWidth()) / 2, top, 0);
}

// Font sizes and the label top each takes.
int32_t LabelTopForSize(float size) {
    // The smaller the text, the lower its top, which keeps it near the middle of the item. The
    // default serves 18 points: FitListLabel never goes below 10, so no smaller size gets here
    // from it.
    switch (picker::RoundHalfAway(size)) {
        case 10: return 9;
        case 11:
        case 12: return 8;
        case 13:
        case 14:
        case 15: return 7;
        case 16: return 6;
        case 17: return 5;
        default: return 4;
    }
}

// The text on the list item, centred, at 18 points or made smaller (down to 10) until it
// leaves the item's mark room on its left.
void FitListLabel(CTxWidget* label, CWidget* item, const zCString& text) {
    (void)label->SetPointSize(18.0f, 1, 0);
    (void)label->SetText(text, 1, 0);
    // The loop below reads bounds.left, so the label has to be centred once before the first test.
    PlaceListLabel(label, item, 4);
    float size = 18.0f;
    // A left edge of 19 or less is too close to the mark. In an item 120 wide, a label 100 wide
    // starts at 10 and shrinks, while one 80 wide starts at 20 and stays. The size test comes
    // before the subtraction, so the last step goes from 11 to 10; from 18 that is 8 steps, well
    // inside the limit of 20.
    for (int32_t step = 0; step < 20 && label->bounds.left <= 19 && size >= 11.0f; ++step) {
        size -= 1.0f;
        (void)label->SetPointSize(size, 1, 0);
        // Centred again because the next test needs the left edge that belongs to the new size.
        PlaceListLabel(label, item, 4);
    }
    // The top was held at 4 while the width was being fitted; now that the size is settled the
    // label gets the top meant for it, for example 8 at 12 points.
    PlaceListLabel(label, item, LabelTopForSize(size));
}

}  // namespace

// Subtracts the current window's content origin from the global position, so the result is in
// window coordinates. Without a shell it gives a default point. The drags read it anew at each
// step instead of relying on the point passed to their callback.
zCPoint picker::Mouse() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return zCPoint();
    return shell->GetMouseGlobal() - shell->GetWindowContentOrigin(shell->GetCurrentWindow());
}

// 2.5 gives 3 and -2.5 gives -3. Unlike RoundGeometry this does not saturate, so v must be finite
// and its rounded value must fit in 32 bits.
int32_t picker::RoundHalfAway(double v) {
    return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

CKV2Pane* MakeStencilPicker() { return new CKV3FrisketPicker(); }

// Only describes the pane to its base class. The widget pointers the other methods use are looked
// up in Setup, once the root widget exists.
CKV3FrisketPicker::CKV3FrisketPicker() {
    rootResourceId = kPickerRootId;
    rootKind = kPaneKindImage;
    placement = 0;
}

// The recent files are released here but not in OnHidden, so the recent list survives hiding and
// showing, while the folder lists and the files are read afresh.
CKV3FrisketPicker::~CKV3FrisketPicker() {
    picker::DeleteAll(paneButtons);
    picker::DeleteAll(collectionButtons);
    picker::DeleteAll(categoryButtons);
    picker::DeleteAll(entryButtons);
    picker::DeleteAll(entrySubButtons);
    FreeFolderLists();
    FreeFiles();
    picker::DeleteAll(recentFiles);
}

// List items carry indices into collections as their user value. After this call those indices
// lead nowhere until ScanCollections and BuildCollectionList have run again.
void CKV3FrisketPicker::FreeFolderLists() {
    picker::DeleteAll(collections);
    picker::DeleteAll(userFolders);
}

void CKV3FrisketPicker::FreeFiles() { picker::DeleteAll(files); }

// ---- set-up ----

zResult CKV3FrisketPicker::Setup() {
    CWidget* title = rootWidget->FindById(kPickerTitleId);
    // The title may be missing, and the pane then just cannot be dragged. The grid, the list and
    // their thumbs further down are required.
    if (title) {
        titleBinding_.Attach(title);
        titleBinding_.Bind<kCallbackLeftDown>(OnTitleDrag, reinterpret_cast<uintptr_t>(this));
        title->EnableEvents(kEventLeftButton, 1);
        if (CWidget* mark = title->FindById(kPickerTitleMarkId)) {
            mark->SetActive(0);
            // The title in the interface language.
            zCString text;
            auto* label = dynamic_cast<CTxWidget*>(mark);
            if (label && PaneLabelText(kPickerTitleMarkId, &text)) (void)label->SetText(text, 1, 0);
        }
    }
    if (CWidget* parent = rootWidget->parent) {
        // Centres the pane in its parent, halving each size on its own: a parent 1000 wide and a
        // pane 301 wide give 500 - 150 = 350.
        const int32_t left = parent->GetWidth() / 2 - rootWidget->GetWidth() / 2;
        const int32_t top = parent->GetHeight() / 2 - rootWidget->GetHeight() / 2;
        (void)rootWidget->SetPosition(left, top, 0);
    }
    // From here to the second thumb each missing part ends the set-up with kResourceNotFound.
    // These pointers are kept and used by the scrolling and list methods, and LayoutFrame below
    // already needs both thumbs.
    grid = rootWidget->FindById(kPickerGridId);
    if (!grid) return kResourceNotFound;
    gridThumb = ThumbOfTrack(kPickerGridTrackId);
    if (!gridThumb) return kResourceNotFound;
    // Kept because SizeScrollThumb stretches it again each time a thumb changes height.
    thumbImage = CImage::FindOrCreateFromRes(kPickerThumbImageId, nullptr, nullptr);
    if (!thumbImage) return kResourceNotFound;
    collectionList = rootWidget->FindById(kPickerListId);
    if (!collectionList) return kResourceNotFound;
    collectionThumb = ThumbOfTrack(kPickerListTrackId);
    if (!collectionThumb) return kResourceNotFound;
    // Both thumbs share one handler. It tells them apart by the resource id of the track they lie
    // in, so no extra data is bound.
    for (auto [thumb, binding] : {std::pair{gridThumb, &gridThumbBinding_}, std::pair{collectionThumb, &listThumbBinding_}}) {
        binding->Attach(thumb);
        binding->Bind<kCallbackLeftDown>(OnScrollThumbDrag, reinterpret_cast<uintptr_t>(this));
        thumb->EnableEvents(kEventLeftButton, 1);
    }
    if (auto* hint = LabelOf(rootWidget, kPickerHintId)) {
        (void)hint->SetJustification(2, 0, 0);
        (void)hint->SetText(picker::ThreeLines(kPickerHintId), 0, 0);
    }
    (void)LayoutFrame(0);

    const uint32_t buttonIds[] = {kPickerCloseId, kPickerOptionsId, kPickerGripTopId, kPickerGripBottomId};
    for (uint32_t id : buttonIds) {
        CWidget* widget = rootWidget->FindById(id);
        if (!widget) continue;
        const bool grip = id == kPickerGripTopId || id == kPickerGripBottomId;
        // A grip is itself the button. For close and options the button is the first child of the
        // widget found, yet it still carries the outer widget's id, which is what
        // OnControlReleased switches on.
        CWidget* target = grip ? widget : (widget->GetChildCount() > 0 ? widget->GetChildAt(0) : nullptr);
        if (!target) continue;
        auto* button = new CKV2Button();
        if (!button) return kOutOfMemory;
        if (grip) button->litOpacity = kGripLitOpacity;
        // The button is ours to delete until paneButtons has taken it, so each failure before that
        // point deletes it.
        if (button->Attach(target, this, nullptr, static_cast<int32_t>(id)) != kSuccess) {
            delete button;
            return kCreateObjectError;
        }
        if (paneButtons.Add(button) != kSuccess) {
            delete button;
            return kCreateObjectError;
        }
    }

    CWidget* categories = rootWidget->FindById(kPickerCategoriesId);
    if (!categories) return kSuccess;
    // AddListItem moves y on, so the second category lands below the first.
    int32_t y = 0;
    // These values are stored in the same user value that holds a collection's index in the other
    // list. They must lie outside the indices in use, since HighlightButtons compares both lists
    // with a single request.
    for (int32_t value : {kPickerPaintingSelection, kPickerRecentSelection}) {
        CKV2Button* button = AddListItem(categories, value, y);
        if (!button) return kOutOfMemory;
        if (categoryButtons.Add(button) != kSuccess) {
            delete button;
            return kOutOfMemory;
        }
        if (CTxWidget* label = LabelOf(button->widget, kPickerListLabelId)) {
            FitListLabel(label, button->widget,
                         Text(value == kPickerPaintingSelection ? picker::kTextPaintingCategory
                                                                : picker::kTextRecentCategory));
        }
    }
    return kSuccess;
}

// Makes one list item at height y, advances y for the next one and returns its button, which the
// caller then owns. Null means it failed. The item widget belongs to the parent once AddChild has
// succeeded, so later failures delete only the button.
CKV2Button* CKV3FrisketPicker::AddListItem(CWidget* parent, int32_t value, int32_t& y) {
    CWidget* item = CImWidget::CreateFromRes(kPickerListItemId, nullptr, nullptr);
    if (!item) return nullptr;
    if (parent->AddChild(item, 0) != kSuccess) {
        delete item;
        return nullptr;
    }
    (void)item->SetPosition(0, y, 0);
    // Leaves a gap of one pixel: items 24 high start at 0, 25 and 50. The final y is what
    // BuildCollectionList takes as the height of the list.
    y = item->GetHeight() + y + 1;
    (void)item->SetUserValue(0, static_cast<uint32_t>(value));
    auto* button = new CKV2Button();
    if (!button) return nullptr;
    button->litOpacity = kItemLitOpacity;
    // All list items share this id; the user value set above is what tells them apart when one is
    // released.
    if (button->Attach(item, this, nullptr, static_cast<int32_t>(kPickerListItemId)) != kSuccess) {
        delete button;
        return nullptr;
    }
    return button;
}

// ---- messages ----

int32_t CKV3FrisketPicker::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    return HandleCommand(id, sender, param);
}

// The meaning of param depends on the id: a record, a stencil, a string, a menu item number or
// nothing. It may be read only inside the case that knows which.
int32_t CKV3FrisketPicker::HandleCommand(uint32_t id, zCCmdTarget* sender, int64_t param) {
    // The cast is made for every message but the pointer is followed only in the flip, invert and
    // rotation cases.
    const auto* record = reinterpret_cast<const CStencilFlagRecord*>(static_cast<intptr_t>(param));
    switch (id) {
        // These messages can change which stencils there are or their order, so all entries are
        // refreshed. The cases after them refresh the one stencil concerned.
        case kMsgDocumentSetup.id:
        case kMsgStencilAdded.id:
        case kMsgAddStencilWithoutImage.id:
        case kMsgRestackStencils.id:
        case kMsgStencilFromLayer.id:
            RefreshStencilEntries(nullptr, -1, true, 1);
            return 0;
        case kMsgStencilFlipHorizontal.id:
        case kMsgStencilFlipVertical.id:
        case kMsgStencilInvert.id:
        case kMsgStencilRotation.id:
            // Both records begin with the stencil.
            if (record && record->stencil) RefreshStencilEntries(record->stencil, -1, false, 0);
            return 0;
        case kMsgStencilRedrawn.id:
            // Here the stencil is the sender, not the param; a sender of another class is ignored.
            if (auto* stencil = dynamic_cast<CFrisketWidget*>(sender)) RefreshStencilEntries(stencil, -1, false, 0);
            return 0;
        case kMsgStencilShownOrHidden.id:
            UpdateVisibilityLabel(reinterpret_cast<CFrisketWidget*>(static_cast<intptr_t>(param)), -1, nullptr, 1);
            return 0;
        case kMsgControlPressed.id: {
            auto* control = dynamic_cast<CKV2Control*>(sender);
            if (!control) return 0;
            // File thumbnails have their own press handling; any other control goes to
            // OnControlPressed, which acts on the grips alone.
            if (control->id == static_cast<int32_t>(kPickerFileEntryId)) return OnThumbnailPressed(control);
            return OnControlPressed(control);
        }
        case kMsgControlReleased.id:
            if (auto* control = dynamic_cast<CKV2Control*>(sender)) (void)OnControlReleased(control);
            return 0;
        case kMsgPopupItemChosen.id:
            return OnMenuItem(sender, static_cast<uint32_t>(param));
        case kMsgTextPromptDone.id: {
            const auto* text = reinterpret_cast<const zCString*>(static_cast<intptr_t>(param));
            // A prompt that hands over no text is treated as an empty name, so CreateCollection
            // still receives a valid string.
            const zCString name = text ? zCString(*text) : zCString(u"");
            (void)CreateCollection(name);
            return 0;
        }
        default:
            return 0;
    }
}

// ---- showing and hiding ----

zResult CKV3FrisketPicker::OnShowing(int32_t, int32_t, intptr_t arg, intptr_t arg2) {
    // 1 and 0 are the values Restore passes to Show. A pane that only stepped aside kept its lists
    // in OnHidden, so there is nothing to rebuild.
    if (arg == 1 && arg2 == 0) return kSuccess;
    for (int32_t i = 0; i < collectionButtons.size; ++i) {
        CKV2Button* button = collectionButtons.data[i];
        button->litOpacity = kItemLitOpacity;
        (void)button->SetHighlighted(0, 1, 0);
        (void)button->ClearHighlight();
    }
    FreeFolderLists();
    FreeFiles();
    // The saved paths are read only while the recent list is empty; otherwise each showing would
    // add them again.
    if (recentFiles.size == 0) {
        if (CPGXBackdrop* backdrop = MainBackdrop()) {
            const zCString ruler = Text(picker::kTextRulerEntry, 0);
            for (int32_t i = 0; i < backdrop->stencilPaths.size; ++i) {
                const zCString& path = backdrop->stencilPaths.data[i];
                // The ruler entry is a marker among the paths and not a file on disk, so it is set
                // as a plain path and added without the check that the file exists.
                const bool rulerEntry = Same(path, ruler);
                zCFRef file;
                // only out of memory fails: the text is then left short
                (void)(rulerEntry ? file.SetPath(path) : file.SetOSPath(path));
                if (rulerEntry || file.Exists()) (void)AddRecentStencil(file);
            }
        }
    }
    (void)ScanCollections();
    // The order matters: the list is built from the collections just scanned, and selecting needs
    // both them and the list's buttons. A failed list does not stop the selection, and its error
    // is the one returned.
    const zResult list = BuildCollectionList(0);
    // With no name remembered the picker chooses a default. Later showings look the last
    // collection up by name, because a new scan may have given it another index.
    const zResult grid = SelectCollection(currentName.Length() == 0 ? kPickerDefaultSelection : kPickerSameSelection, 0);
    // A picker that memory could not make whole stays hidden; whoever showed it tells it.
    return list != kSuccess ? list : grid;
}

zResult CKV3FrisketPicker::OnHidden(int32_t reason, int32_t value) {
    // The counterpart of the test in OnShowing: StepAside passes 1 and 0, and the lists must then
    // stay for Restore.
    if (reason == 1 && value == 0) return kSuccess;
    if (CBackdrop* backdrop = rootWidget ? BackdropOf(rootWidget) : nullptr)
        backdrop->SetFocusPath(nullptr, nullptr, 1);
    FreeFolderLists();
    FreeFiles();
    return kSuccess;
}

// Must pass the same 1 and 0 as StepAside, or OnShowing would rebuild the lists and select again.
zResult CKV3FrisketPicker::Restore(int32_t fade, int32_t redraw, intptr_t, intptr_t, zCCmdTarget* newOwner) {
    return Show(fade, redraw, 1, 0, newOwner);
}

zResult CKV3FrisketPicker::StepAside(int32_t fade, int32_t redraw, int32_t, int32_t) {
    return Hide(fade, redraw, 1, 0);
}

// ---- frame and scroll bars ----

CWidget* CKV3FrisketPicker::ListOfTrack(uint32_t trackId) {
    // An id other than the list's track means the grid, and ScrollBarOf makes the same choice for
    // the thumb and the length.
    return trackId == kPickerListTrackId ? collectionList : grid;
}

CWidget* CKV3FrisketPicker::ThumbOfTrack(uint32_t trackId) {
    CWidget* track = rootWidget ? rootWidget->FindById(trackId) : nullptr;
    // The search starts inside the track because both thumbs have the same id; from the root it
    // could not tell which bar is meant.
    return track ? track->FindById(kPickerThumbId) : nullptr;
}

// Redraws the frame and tracks for the pane's present size, then fits both thumbs. It has to run
// after each change of the pane's height, since the track lengths kept here are what the scroll
// bar methods calculate with.
zResult CKV3FrisketPicker::LayoutFrame(int32_t redraw) {
    CImage* frame = CImage::FindOrCreateFromRes(kPickerFrameImageId, nullptr, nullptr);
    if (!frame) return kCreateObjectError;
    if (auto* face = dynamic_cast<CImWidget*>(rootWidget)) {
        if (const zResult r = face->SizeImageToWidget()) return r;
        CImage* image = face->GetImage();
        if (!image) return kCreateObjectError;
        // The stretch writes pixels, so a compressed picture has to be unpacked first; it is
        // compressed again once the effects are refreshed.
        if (image->IsCompressed() && image->Decompress() != kSuccess) return kCreateObjectError;
        if (const zResult r = StretchImageNinePart(image, frame, 1)) return r;
        (void)face->RefreshEffects(0);
        (void)image->Compress();
    }
    (void)rootWidget->InvalidateRect(zCRect(0, 10, rootWidget->GetWidth(), rootWidget->GetHeight() - 10), 0);
    const struct {
        uint32_t track;
        uint32_t image;
        int32_t* length;
    } tracks[] = {{kPickerGridTrackId, kPickerGridTrackImageId, &gridTrackLength},
                  {kPickerListTrackId, kPickerListTrackImageId, &collectionTrackLength}};
    for (const auto& t : tracks) {
        CWidget* track = rootWidget->FindById(t.track);
        if (!track) continue;
        // Missing track art only leaves the old picture; the length and the thumb are still worked
        // out.
        if (CImage* art = CImage::FindOrCreateFromRes(t.image, nullptr, nullptr)) (void)FillThreePart(track, art, 0);
        *t.length = track->GetHeight() - 2 * kTrackMargin;
        // Sizing comes before placing because the thumb's travel depends on its height.
        if (const zResult r = SizeScrollThumb(t.track, 0)) return r;
        if (const zResult r = PlaceScrollThumb(t.track, 0)) return r;
    }
    if (redraw) (void)rootWidget->InvalidateBounds(1);
    return kSuccess;
}

// Collects what the scroll calculations need: h is the height of the whole content, v the height
// of the part that shows. False means that a part is missing, and callers then do nothing and
// report success.
bool CKV3FrisketPicker::ScrollBarOf(uint32_t trackId, ScrollBar& bar) {
    bar.list = ListOfTrack(trackId);
    bar.thumb = trackId == kPickerListTrackId ? collectionThumb : gridThumb;
    if (!bar.list || !bar.thumb || !bar.list->parent) return false;
    bar.length = trackId == kPickerListTrackId ? collectionTrackLength : gridTrackLength;
    bar.h = bar.list->GetHeight();
    bar.v = bar.list->parent->GetHeight();
    return true;
}

zResult CKV3FrisketPicker::SizeScrollThumb(uint32_t trackId, int32_t redraw) {
    ScrollBar bar;
    if (!ScrollBarOf(trackId, bar)) return kSuccess;
    // Content that fits needs no thumb. Returning here also keeps h above zero for the division
    // below.
    if (bar.h <= bar.v) {
        (void)bar.thumb->SetVisible(0, redraw);
        return kSuccess;
    }
    // The thumb's share of the track equals the visible share of the content. With v 300, a track
    // length of 290 and h 1200 it is 87000 / 1200 = 72; with h 6000 it would be 14 and is raised
    // to 20.
    const int32_t t = std::max(kMinThumb, bar.v * bar.length / bar.h);
    (void)bar.thumb->SetVisible(1, 0);
    // The picture is stretched again only when the height changes, as it depends on nothing else.
    if (t != bar.thumb->GetHeight()) {
        (void)bar.thumb->SetHeight(t, 0);
        (void)FillThreePart(bar.thumb, thumbImage, redraw);
    }
    return kSuccess;
}

zResult CKV3FrisketPicker::PlaceScrollThumb(uint32_t trackId, int32_t redraw) {
    ScrollBar bar;
    // When h equals v the division below would be by zero, so content that fits is left out.
    if (!ScrollBarOf(trackId, bar) || bar.h <= bar.v) return kSuccess;
    // r is how far the thumb can travel and q the part of it already scrolled. With length 290,
    // thumb 72, h 1200, v 300 and the list at -450, r is 218 and q is 450 * 218 / 900 = 109, so
    // the thumb goes to 114. The smaller of q and r keeps it in the track if the list lies too far
    // up.
    const int32_t r = bar.length - bar.thumb->GetHeight();
    const int32_t q = std::abs(bar.list->bounds.top) * r / (bar.h - bar.v);
    (void)bar.thumb->SetPosition(bar.thumb->bounds.left, std::min(q, r) + kTrackMargin, redraw);
    return kSuccess;
}

zResult CKV3FrisketPicker::OnWheelTurned(const zCPoint& delta) {
    ScrollBar bar;
    if (!ScrollBarOf(kPickerGridTrackId, bar) || bar.h <= bar.v) return kSuccess;
    // One notch scrolls by the height of the first entry, which is taken as the height of a row.
    const int32_t entry = bar.list->GetChildCount() > 0 ? bar.list->GetChildAt(0)->GetHeight() : kMinThumb;
    // Multiplying first lets part of a notch count: a delta of 60 with entries 90 high moves 45
    // pixels. A positive delta moves the content down, towards its start.
    const int32_t step = delta.y * entry / kWheelNotch;
    // The top stays between v - h, where the end of the content meets the bottom of the view, and
    // 0. With v 300 and h 1200 that is -900 to 0.
    const int32_t top = std::min(std::max(bar.list->bounds.top + step, bar.v - bar.h), 0);
    if (top == bar.list->bounds.top) return kSuccess;
    (void)bar.list->SetPosition(bar.list->bounds.left, top, 1);
    return PlaceScrollThumb(kPickerGridTrackId, 1);
}

int32_t CKV3FrisketPicker::OnScrollThumbDrag(uintptr_t pane, CWidget* thumb, zHandledCell* handled, zCPoint*) {
    auto* self = reinterpret_cast<CKV3FrisketPicker*>(pane);
    // Marks the press as taken by the thumb, even when the checks below find nothing to drag.
    if (handled) *handled = reinterpret_cast<zHandledCell>(thumb);
    CWidget* track = thumb ? thumb->parent : nullptr;
    if (!self || !track) return 0;
    const uint32_t trackId = track->resourceId;
    CWidget* list = self->ListOfTrack(trackId);
    if (!list || !list->parent) return 0;
    // The lowest top the thumb may have. A track 300 high and a thumb of 72 give 223, so the span
    // from 5 is 218, the same travel PlaceScrollThumb works with.
    const int32_t maxTop = track->GetHeight() - thumb->GetHeight() - kTrackMargin;
    // The distance from the thumb's top to the mouse at the press. Keeping it constant stops the
    // thumb from jumping to the mouse at the first move.
    const int32_t grab = picker::Mouse().y - WindowOrigin(track).y - thumb->bounds.top;
    int32_t lastY = picker::Mouse().y - WindowOrigin(track).y;
    (void)FollowHeldPress(thumb, self->life_, [&] {
        const int32_t y = picker::Mouse().y - WindowOrigin(track).y;
        if (y == lastY) return true;
        lastY = y;
        const int32_t top = std::min(std::max(y - grab, kTrackMargin), maxTop);
        if (top == thumb->bounds.top) return true;
        (void)thumb->SetPosition(thumb->bounds.left, top, 0);
        // The reverse of PlaceScrollThumb: the thumb follows the mouse and the content follows the
        // thumb. PlaceScrollThumb is not called here, since its rounding could shift the thumb
        // under the mouse.
        const int32_t h = list->GetHeight();
        const int32_t v = list->parent->GetHeight();
        // A double, so that the division below keeps its fraction; whole numbers would give 0
        // until the very end of the track.
        const double span = static_cast<double>(maxTop - kTrackMargin);
        // v - h is negative, so the content moves up as the thumb goes down: top 114 gives 109 /
        // 218 * -900 = -450. A thumb with no room to travel leaves the content at 0.
        const int32_t contentTop = span > 0 ? picker::RoundHalfAway((top - kTrackMargin) / span * (v - h)) : 0;
        (void)list->SetPosition(list->bounds.left, contentTop, 1);
        return true;
    });
    return 0;
}

// Closes the gap that a taller pane can open below a scrolled list, then lets LayoutFrame refit
// tracks and thumbs to the new positions. Lists have to be moved first, because the thumbs are
// placed from them.
void CKV3FrisketPicker::ClampListsAfterResize(int32_t redraw) {
    for (CWidget* list : {collectionList, grid}) {
        if (!list || !list->parent) continue;
        const int32_t v = list->parent->GetHeight();
        int32_t top = list->bounds.top;
        // With a list 1200 high at -900, a view growing from 300 to 400 would show 100 empty
        // pixels, so the top becomes -800.
        if (list->bounds.bottom < v) top = v - list->GetHeight();
        // A list shorter than its view gets a positive top from the line above; it belongs at 0.
        // This test must therefore come second.
        if (top > 0) top = 0;
        if (top != list->bounds.top) (void)list->SetPosition(list->bounds.left, top, 0);
    }
    (void)LayoutFrame(0);
    if (redraw) (void)rootWidget->InvalidateBounds(1);
}

// ---- drags ----

int32_t CKV3FrisketPicker::OnTitleDrag(uintptr_t pane, CWidget* title, zHandledCell* handled, zCPoint*) {
    auto* self = reinterpret_cast<CKV3FrisketPicker*>(pane);
    if (handled) *handled = reinterpret_cast<zHandledCell>(title);
    if (!self || !self->rootWidget || !self->rootWidget->parent) return 0;
    const CCursorStateGuard cursors;
    CWidget* root = self->rootWidget;
    root->BringToFront(1);
    auto* shadow = dynamic_cast<CWidgetEffectShadow*>(root->GetUnderEffect(0));
    const auto setShadow = [&](float radius, const zCPoint& offset) {
        // A pane without this effect can still be dragged; only the change of shadow is left out.
        if (!shadow) return;
        shadow->radius = radius;
        (void)shadow->SetOffset(offset, 0);
        (void)root->ApplyEffect(shadow, 1);
    };
    setShadow(8.0f, zCPoint(5, 5));
    zCPoint previous = picker::Mouse();
    const HeldPressEnd end = FollowHeldPress(
        title, self->life_,
        [&] {
            const zCPoint c = picker::Mouse();
            if (c == previous) return true;
            CWidget* parent = root->parent;
            int32_t left = root->bounds.left + (c.x - previous.x);
            int32_t top = root->bounds.top + (c.y - previous.y);
            // The limit of 0 is applied last, so a pane wider than its parent rests at the left
            // edge instead of going negative.
            left = std::max(std::min(left, parent->GetWidth() - root->GetWidth()), 0);
            // The pane may hang below the window, but its title strip stays within reach so it can
            // be pulled back.
            top = std::max(std::min(top, parent->GetHeight() - kTitleKeep), 0);
            (void)root->SetPosition(left, top, 1);
            // Taken over even when the pane was stopped at an edge. Movement past the edge is not
            // saved up, so the pane turns back as soon as the mouse does.
            previous = c;
            return true;
        },
        {.watchWidget = false});
    // The pane may no longer exist at this point, so neither root nor shadow may be touched.
    if (end == HeldPressEnd::kGone) return 0;
    (void)root->InvalidateBounds(1);
    setShadow(5.0f, zCPoint(3, 3));
    return 0;
}

// ---- the collection list ----

zResult CKV3FrisketPicker::BuildCollectionList(int32_t redraw) {
    if (!collectionList) return kSuccess;
    // The buttons go before the item widgets, since each button points to the widget it is
    // attached to.
    picker::DeleteAll(collectionButtons);
    (void)collectionList->DeleteAllChildren(0);
    // Runs through the loop as the top of the next item and ends as the height of the list.
    int32_t y = 0;
    bool whole = true;
    {
        // An item that cannot be made is told by the caller, once, in the picker's words.
        const zCHeldReports held;
        // The index is stored as the item's value. A failure does not end the loop, so the
        // remaining collections are still listed and only the result tells that some are missing.
        for (int32_t i = 0; i < collections.size; ++i) {
            CKV2Button* button = AddListItem(collectionList, i, y);
            if (button && collectionButtons.Add(button) == kSuccess) continue;
            // button is null if the item could not be made, and deleting null does nothing;
            // otherwise it is a button the array did not take.
            delete button;
            whole = false;
        }
    }
    (void)collectionList->SetPosition(collectionList->bounds.left, 0, 0);
    (void)collectionList->SetHeight(y, 0);
    (void)SizeScrollThumb(kPickerListTrackId, 0);
    (void)PlaceScrollThumb(kPickerListTrackId, 0);
    FitCollectionLabels(redraw);
    return whole ? kSuccess : kOutOfMemory;
}

void CKV3FrisketPicker::TellNotWhole(zResult built) {
    // Any failure is reported as a lack of memory, with the picker's own text, and success says
    // nothing.
    if (built != kSuccess) ReportAppError(kOutOfMemory, picker::kTextNotWhole);
}

void CKV3FrisketPicker::FitCollectionLabels(int32_t redraw) {
    for (int32_t i = 0; i < collectionButtons.size; ++i) {
        CWidget* item = collectionButtons.data[i]->widget;
        CTxWidget* label = LabelOf(item, kPickerListLabelId);
        // The collection is taken from the item's value and not from i, because a button that
        // could not be made leaves the two out of step.
        const auto index = static_cast<int32_t>(item ? item->GetUserValue(0) : 0);
        if (!item || !item->IsVisible() || !label || index < 0 || index >= collections.size) continue;
        FitListLabel(label, item, ShownCollectionName(collections.data[index]->GetName()));
    }
    if (redraw) (void)rootWidget->InvalidateBounds(1);
}

void CKV3FrisketPicker::ScrollCollectionIntoView(int32_t index, int32_t redraw) {
    // Values outside the list, such as those of the categories, leave the scroll position alone.
    if (index < 0 || index >= collectionButtons.size || !collectionList || !collectionList->parent) return;
    CWidget* item = collectionButtons.data[index]->widget;
    if (!item) return;
    // Item bounds are relative to the list, so adding the list's top gives the position in the
    // view. An item from 500 to 524 in a list at -100 lies at 400 to 424; a view 300 high then
    // needs a move of -124, the smallest that shows it whole.
    const int32_t top = item->bounds.top + collectionList->bounds.top;
    const int32_t bottom = item->bounds.bottom + collectionList->bounds.top;
    const int32_t v = collectionList->parent->GetHeight();
    int32_t move = 0;
    if (top < 0) {
        move = -top;
    } else if (bottom > v) {
        move = v - bottom;
    }
    if (move == 0) return;
    (void)collectionList->SetPosition(collectionList->bounds.left, collectionList->bounds.top + move, 0);
    (void)PlaceScrollThumb(kPickerListTrackId, redraw);
}

// Lights the item whose value equals request and puts out the one lit before. SelectCollection
// calls it for both lists with the same request, so the list without a match simply loses its
// highlight. It also sets currentName, by which the selection is found again later.
void CKV3FrisketPicker::HighlightButtons(zCArray<CKV2Button*>& buttons, int32_t request, int32_t redraw) {
    for (int32_t i = 0; i < buttons.size; ++i) {
        CKV2Button* button = buttons.data[i];
        CWidget* item = button->widget;
        if (!item) continue;
        const auto value = static_cast<int32_t>(item->GetUserValue(0));
        CTxWidget* label = LabelOf(item, kPickerListLabelId);
        CWidget* mark = item->FindById(kPickerListMarkId);
        if (value == request) {
            if (label) {
                (void)label->SetColour(CPixel(0xFFFFFFFFu), 0);
                // A collection is found again by its folder's name, which its label may
                // show in the interface language instead.
                currentName = value >= 0 && value < collections.size ? collections.data[value]->GetName()
                                                                     : label->GetText();
            }
            if (mark) (void)mark->SetVisible(1, 0);
            button->litOpacity = kItemSelectedOpacity;
            (void)button->SetHighlighted(1, redraw ? 0 : 1, 0);
            // Without a redraw the full opacity is set directly on the item.
            if (!redraw) (void)item->SetOpacity(static_cast<int32_t>(kItemSelectedOpacity), 0);
        } else if (button->highlight == kHighlightLit) {
            // Only a lit button is put back, as the others already have their plain look.
            if (label) (void)label->SetColour(CPixel(0xFF000000u), 0);
            if (mark) (void)mark->SetVisible(0, 0);
            button->litOpacity = kItemLitOpacity;
            (void)button->ClearHighlight();
        }
    }
}

// request is a collection's index, a category's value, or one of the two special requests that are
// first resolved to one of these. The order is fixed: resolve, highlight, list the files, then
// build the grid from them.
zResult CKV3FrisketPicker::SelectCollection(int32_t request, int32_t redraw) {
    CBackdrop* backdrop = rootWidget ? BackdropOf(rootWidget) : nullptr;
    std::optional<CBackdropStateGuard> held;
    if (!redraw && backdrop) held.emplace(backdrop);
    ScrollCollectionIntoView(request, 0);
    if (request == kPickerDefaultSelection) {
        // Recently used stencils come first; only without them is a folder chosen.
        if (recentFiles.size > 0) {
            request = kPickerRecentSelection;
        } else {
            const zCString folder = Text(picker::kTextStencilFolder);
            const int32_t colon = folder.Find(zCString(u":"));
            request = colon >= 0 ? FindCollectionByName(folder.Mid(colon + 1)) : -1;
            // A path ending in a colon leaves an empty name, which must not count as a folder
            // found.
            if (colon >= 0 && folder.Mid(colon + 1).Length() == 0) request = -1;
            // The stencil folder's own collection holds no stencils as shipped (they lie
            // in its sub-folders): an empty one gives way to the default collection.
            if (request >= 0) {
                (void)FillFiles(request);
                // The files were filled in just to see whether there are any, and null entries do
                // not count. FillFiles runs again below for the collection finally chosen.
                bool any = false;
                for (int32_t i = 0; i < files.size && !any; ++i) any = files.data[i] != nullptr;
                for (int32_t i = 0; i < collections.size && !any; ++i) {
                    if (!Same(collections.data[i]->GetName(), Text(picker::kTextDefaultCollection))) continue;
                    // Setting any as well ends the loop at the first match. If there is no default
                    // collection, the request stays with the empty folder.
                    request = i;
                    any = true;
                }
            }
        }
    } else if (request == kPickerSameSelection) {
        int32_t same = -1;
        for (int32_t i = 0; i < collections.size && same < 0; ++i)
            if (Same(collections.data[i]->GetName(), currentName)) same = i;
        // Stays -1 if the folder has been removed or renamed since.
        request = same;
    }
    // Has to come before the highlight and the file list, which both take the request as final.
    if (request < kPickerPaintingSelection) request = kPickerRecentSelection;
    HighlightButtons(collectionButtons, request, redraw);
    HighlightButtons(categoryButtons, request, redraw);
    const zResult listed = FillFiles(request);
    selection = request;
    // The grid is built even if listing the files failed, so that what was found still shows. An
    // error from the grid is returned ahead of one from the listing.
    zResult built = BuildThumbnailGrid(selection, 0);
    if (built == kSuccess) built = listed;
    (void)SizeScrollThumb(kPickerGridTrackId, 0);
    (void)PlaceScrollThumb(kPickerGridTrackId, 0);
    // Only after the grid and its thumb are in place, so the backdrop's state is held through all
    // the changes above.
    if (held) held->Restore();
    if (redraw && rootWidget) (void)rootWidget->InvalidateBounds(1);
    return built;
}

// ---- controls and menu ----

int32_t CKV3FrisketPicker::OnControlPressed(CKV2Control* control) {
    if (control->id != static_cast<int32_t>(kPickerGripTopId) && control->id != static_cast<int32_t>(kPickerGripBottomId))
        return 0;
    CWidget* grip = control->widget;
    CBackdrop* backdrop = grip ? BackdropOf(grip) : nullptr;
    if (!grip || !backdrop) return 2;
    const CCursorStateGuard cursors;
    int32_t lastY = picker::Mouse().y;
    (void)FollowHeldPress(
        grip, life_,
        [&] {
            const int32_t y = picker::Mouse().y;
            if (y == lastY) return true;
            // Both grips act alike: moving down makes the pane taller and its top edge stays where
            // it is.
            const int32_t dy = y - lastY;
            lastY = y;
            // The minimum is applied first and the backdrop's lower edge second, so the edge has
            // the last word.
            int32_t height = std::max(kPickerMinHeight, rootWidget->GetHeight() + dy);
            if (rootWidget->bounds.top + height > backdrop->GetHeight())
                height = backdrop->GetHeight() - rootWidget->bounds.top;
            if (height == rootWidget->GetHeight()) return true;
            (void)rootWidget->SetHeight(height, 0);
            ClampListsAfterResize(1);
            return true;
        },
        {.watchWidget = false});
    return 2;
}

int32_t CKV3FrisketPicker::OnControlReleased(CKV2Control* control) {
    CWidget* widget = control->widget;
    switch (control->id) {
        case kPickerCloseId:
            (void)Hide(1, 1, 0, 0);
            return 0;
        case kPickerOptionsId: {
            auto* popups = MainPopupManager();
            if (!popups || !widget) return 0;
            // The menu opens at the button's lower left corner, converted to window coordinates.
            zCPoint at(0, widget->GetHeight());
            widget->PointToWindow(at);
            // The items that need at least one stencil. The list is passed with a count of 3 when
            // there is none, and with 0 otherwise.
            const int32_t none[] = {static_cast<int32_t>(picker::kItemHideAll), static_cast<int32_t>(picker::kItemShowAll),
                                    static_cast<int32_t>(picker::kItemRestack)};
            const int32_t count = StencilCount() <= 0 ? 3 : 0;
            (void)popups->ShowPopup(this, kPickerOptionsMenuId, 0, at, 0, none, count, nullptr, 0);
            return 0;
        }
        case kPickerListItemId:
            // The value is a collection's index or a category's value, as AddListItem stored it;
            // SelectCollection accepts both.
            if (widget) TellNotWhole(SelectCollection(static_cast<int32_t>(widget->GetUserValue(0)), 1));
            return 0;
        case kPickerStencilEntryId:
            // The entry holds only a number, so the stencil is looked up at the moment of use and
            // a null result is ignored.
            if (CFrisketWidget* stencil = widget ? StencilAt(static_cast<int32_t>(widget->GetUserValue(0))) : nullptr)
                stencil->StartFadeIn(1);
            return 0;
        case kPickerSwitchId:
            if (widget) ToggleStencilVisibility(static_cast<int32_t>(widget->GetUserValue(0)));
            return 0;
        case kPickerMenuButtonId: {
            CFrisketWidget* stencil = widget ? StencilAt(static_cast<int32_t>(widget->GetUserValue(0))) : nullptr;
            if (!stencil) return 0;
            zCPoint at(0, widget->GetHeight());
            widget->PointToWindow(at);
            (void)stencil->ShowContextMenu(&at);
            return 0;
        }
        default:
            return 0;
    }
}

int32_t CKV3FrisketPicker::OnMenuItem(zCCmdTarget* popup, uint32_t item) {
    auto* menu = dynamic_cast<CKV2PopupMenu*>(popup);
    // Choices from any other popup are left alone with 0.
    if (!menu || menu->descriptionId != static_cast<int32_t>(kPickerOptionsMenuId)) return 0;
    CPGXBackdrop* backdrop = MainBackdrop();
    switch (item) {
        case picker::kItemNewCollection: {
            auto* prompt = PaneIn<CStringPrompt>(backdrop);
            if (!prompt) break;
            // setup lives only until the end of this case, so the pointer passed to Show is good
            // only during that call. The name comes back later as kMsgTextPromptDone, where
            // HandleCommand creates the collection.
            const CStringPrompt::CStringPromptSetup setup(picker::kTextNewCollectionMessage, picker::Mouse(),
                                                          Text(picker::kTextNewCollectionText), 0, zCString());
            (void)prompt->Show(1, 1, reinterpret_cast<intptr_t>(&setup), 0, this);
            break;
        }
        case picker::kItemHideAll:
        case picker::kItemShowAll:
            if (backdrop) (void)backdrop->ShowAllStencils(item == picker::kItemShowAll ? 1 : 0);
            break;
        case picker::kItemLoadStencil:
            if (backdrop) (void)backdrop->LoadStencilImage(nullptr, 0, zCPoint(-1, -1));
            break;
        // Sent as a message instead of refreshing here: HandleCommand answers the same message by
        // refreshing all entries.
        case picker::kItemRestack:
            (void)Send(MsgTo::kBackbone, kMsgRestackStencils, this, nullptr);
            break;
        case picker::kItemOpenFolder:
            (void)OpenUserStencilFolder();
            break;
        default:
            break;
    }
    // Returned for every item of the options menu, even if the backdrop or the prompt was missing
    // and nothing happened.
    return 2;
}
