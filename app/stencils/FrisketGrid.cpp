// The stencil picker's thumbnail grid: the entries of a selection (stencil files with
// their previews, the ruler entry and the add-a-stencil slot; or the painting's stencils
// with a visibility switch and a menu button each), and a file entry's press, which
// makes a stencil where the manager chooses (a click) or under the pointer and drags it.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/CKV3FrisketPicker.h"
#include "app/stencils/PickerSupport.h"
#include "app/stencils/StencilMessages.h"
#include "framework/core/base/zError.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/mask/CMaskWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

using picker::Text;

namespace {

// The hint starts this far below the grid's top.
constexpr int32_t kHintDrop = 20;


// The grid's first place and its margin.
constexpr int32_t kGridLeft = 3;
// Top of the first row. Later rows start at the bottom of the entry that ended the row above.
constexpr int32_t kGridTop = 4;
// Space kept free at the right edge when deciding whether one more entry still fits in a row.
constexpr int32_t kGridMargin = 3;
// Pointer travel a press stays a click within.
constexpr int32_t kClickSlack = 4;
// A painting entry's user values holding its visibility and menu controls (the index
// in the sub-control list plus 1; 0 for none).
constexpr uint32_t kSwitchSlot = 6;
// Both slots are read back as an index into entrySubButtons after subtracting 1, so 0 can stand
// for no control.
constexpr uint32_t kMenuSlot = 7;

// User value 0 of an entry's widget holds its place in the file list or in the painting's
// stencils. Without a control or a widget the answer is -1, which callers have to reject before
// indexing.
int32_t EntryIndex(CKV2Control* control) {
    return control && control->widget ? static_cast<int32_t>(control->widget->GetUserValue(0)) : -1;
}

}  // namespace

// Null without a main backdrop, and also when its stencil store is of another type, so callers
// test the result each time.
CKV3FrisketManager* CKV3FrisketPicker::Manager() {
    CPGXBackdrop* backdrop = MainBackdrop();
    return backdrop ? dynamic_cast<CKV3FrisketManager*>(backdrop->stencilStore.get()) : nullptr;
}

// The count is asked for by message rather than read from the manager. The query's result is
// ignored because count starts at 0, which then reads as a painting without stencils.
int32_t CKV3FrisketPicker::StencilCount() {
    int32_t count = 0;
    (void)Query(MsgTo::kRoot, kMsgStencilCount, this, &count);
    return count;
}

// Gives null for an index outside the current count. The count is asked again on each call, so an
// index kept from an earlier state of the painting is checked against the present one.
CFrisketWidget* CKV3FrisketPicker::StencilAt(int32_t index) {
    if (index < 0 || index >= StencilCount()) return nullptr;
    CStencilQuery query;
    query.key = index;
    // The index travels in as the key and the answer comes back in the same record. A nonzero
    // result or an empty stencil field both mean that nothing was found.
    if (Query(MsgTo::kRoot, kMsgStencilAt, this, &query) != 0 || !query.stencil) return nullptr;
    auto* handle = dynamic_cast<CFrisketHandle*>(query.stencil);
    return handle ? handle->stencil : nullptr;
}

// Rebuilds the entries from nothing for either kind of selection. A part that fails is dropped
// while the rest is still laid out, and the failure shows only in the returned kOutOfMemory.
zResult CKV3FrisketPicker::BuildThumbnailGrid(int32_t request, int32_t redraw) {
    // The controls point at the entries' widgets, so they go first, before the grid's children are
    // removed. This also happens when there is no grid to fill.
    picker::DeleteAll(entryButtons);
    picker::DeleteAll(entrySubButtons);
    if (!grid) return kSuccess;
    (void)grid->DeleteAllChildren(0);
    (void)grid->SetHeight(0, 0);
    (void)grid->SetPosition(grid->bounds.left, 0, 0);
    const bool painting = request == kPickerPaintingSelection;
    const int32_t n = painting ? StencilCount() : files.size;
    // In this one language the texts inside file entries get their own vertical place: 2 for the
    // add text and -5 for the file label.
    const bool lowText = InterfaceLanguageId() == kLowTextLanguageId;
    zCPoint p(kGridLeft, kGridTop);
    // Entries are made from the program's own resources: one that cannot be made lacks
    // memory, which the caller tells once in the picker's words rather than the
    // framework in its own, part by part.
    bool whole = true;
    // Runs one creation with the framework's reports held for just that call, and notes a null
    // result in whole. Callers therefore need not clear whole again for an object that was never
    // made.
    const auto made = [&whole](auto make) {
        const zCHeldReports held;
        auto* object = make();
        if (!object) whole = false;
        return object;
    };
    for (int32_t i = 0; i < n; ++i) {
        CWidget* entry = made([&] {
            return CWidget::CreateFromRes(painting ? kPickerStencilEntryId : kPickerFileEntryId, nullptr, nullptr);
        });
        // Skipping here leaves p unchanged, so the next entry takes this place and the row shows
        // no gap.
        if (!entry) continue;
        // The grid owns the entry only once it has been added. Until then it belongs to this loop
        // and must be deleted here.
        if (grid->AddChild(entry, 0) != kSuccess) {
            whole = false;
            delete entry;
            continue;
        }
        (void)entry->SetUserValue(0, static_cast<uint32_t>(i));
        auto* control = made([] { return new CKV2Button(); });
        const bool attached = control && control->Attach(entry, this, nullptr, -1) == kSuccess;
        // A control that is not both attached and listed is deleted, and the null then skips the
        // preview steps below. The entry itself stays in the grid and is still placed.
        if (!attached || entryButtons.Add(control) != kSuccess) {
            if (control) whole = false;
            delete control;
            control = nullptr;
        }
        if (control && painting) {
            if (UpdateStencilThumbnail(control) != kSuccess) whole = false;
            // Ties a child of the entry to a control and leaves two marks: the stencil's index on
            // the child, and the control's list position plus 1 on the entry. When both children
            // are found, the first entry stores 1 and 2, the second 3 and 4.
            const auto attachSub = [&](uint32_t childId, uint32_t slot) -> CKV2Button* {
                CWidget* child = entry->FindById(childId);
                if (!child) return nullptr;
                auto* sub = AttachControl<CKV2Button>(child, this, entrySubButtons);
                if (!sub) return nullptr;
                (void)child->SetUserValue(0, static_cast<uint32_t>(i));
                (void)entry->SetUserValue(slot, static_cast<uint32_t>(entrySubButtons.size));
                return sub;
            };
            // The switch is passed on directly, and its label gets its first text here. If it
            // could not be made, the label update finds slot 0 on the entry and returns.
            CKV2Button* visibility = attachSub(kPickerSwitchId, kSwitchSlot);
            UpdateVisibilityLabel(nullptr, i, visibility, 0);
            (void)attachSub(kPickerMenuButtonId, kMenuSlot);
        } else if (control && files.data[i]) {
            if (ShowFilePreview(control) != kSuccess) whole = false;
        }

        (void)entry->SetPosition(p, 0);
        // The next entry starts at this one's right edge unless another of the same width plus the
        // margin would not fit. In a grid 200 wide with entries of 60, they lie at 3, 63 and 123;
        // after the third, 183 + 60 + 3 exceeds 200, so the next row begins at x 3.
        p.x = entry->bounds.right;
        if (entry->bounds.right + entry->GetWidth() + kGridMargin > grid->GetWidth()) p = zCPoint(kGridLeft, entry->bounds.bottom);
        // The grid was cut to height 0 at the start and grows to the bottom of the last entry,
        // which lies in the lowest row.
        if (i == n - 1) (void)grid->SetHeight(entry->bounds.bottom, 0);

        CTxWidget* label = dynamic_cast<CTxWidget*>(entry->FindById(kPickerFileLabelId));
        if (painting || !label) continue;
        const zCFRef* file = files.data[i];
        // A null file marks the add-a-stencil slot, which gets its own centre text in place of a
        // file name.
        if (!file) {
            CTxWidget* text = made([] { return CTxWidget::CreateFromRes(kPickerAddTextId, nullptr, nullptr); });
            CWidget* holder = entry->FindById(kPickerFileHolderId);
            if (!text) continue;
            (void)text->SetJustification(2, 0, 0);
            (void)text->SetText(picker::ThreeLines(kPickerAddTextId), 0, 0);
            // The text belongs to the holder only after a successful add, so otherwise it is
            // deleted here. An entry without a holder is not counted as a lack of memory.
            if (!holder || holder->AddChild(text, 0) != kSuccess) {
                if (holder) whole = false;
                delete text;
                continue;
            }
            if (lowText) (void)text->SetPosition(text->bounds.left - holder->bounds.left, 2, 0);
            continue;
        }
        (void)label->SetText(IsRulerEntry(file) ? Text(picker::kTextRulerEntry, 1) : file->GetNameWithoutExtension(), 0, 0);
        if (lowText) (void)label->SetPosition(label->bounds.left - entry->bounds.left, -5, 0);
    }
    if (CWidget* hint = rootWidget ? rootWidget->FindById(kPickerHintId) : nullptr) {
        // Over the grid's place as the pane now stands: hidden, the hint was not laid out
        // with the pane's size.
        if (CWidget* place = grid ? grid->parent : nullptr; place && n == 0) {
            // The hint fills the place below its drop: a place 300 high gives a hint 280 high. A
            // place of 20 or less still gives a height of 1.
            const zCRect& at = place->bounds;
            (void)hint->SetPosition(at.left, at.top + kHintDrop, 0);
            (void)hint->SetSize(at.right - at.left, std::max(1, at.bottom - at.top - kHintDrop), 0);
        }
        (void)hint->SetVisible(n == 0 ? 1 : 0, 0);
    }
    if (redraw && rootWidget) (void)rootWidget->InvalidateBounds(1);
    return whole ? kSuccess : kOutOfMemory;
}

// Only a lack of memory is returned as an error. Whatever leaves nothing to show, such as a
// missing preview widget, a stale index or the empty slot, counts as success.
zResult CKV3FrisketPicker::ShowFilePreview(CKV2Control* entry) {
    CWidget* widget = entry ? entry->widget : nullptr;
    auto* preview = widget ? dynamic_cast<CMaskWidget*>(widget->FindById(kPickerFilePreviewId)) : nullptr;
    const int32_t i = EntryIndex(entry);
    if (!preview || i < 0 || i >= files.size || !files.data[i]) return kSuccess;
    const zCFRef* file = files.data[i];
    if (IsRulerEntry(file)) {
        if (!preview->parent) return kSuccess;
        CWidget* ruler = nullptr;
        {
            const zCHeldReports held;
            ruler = CImWidget::CreateFromRes(kPickerRulerPreviewId, nullptr, nullptr);
        }
        // Deleting null does nothing, so a ruler picture that was not made and one that its parent
        // did not take can share this branch.
        if (!ruler || preview->parent->AddChild(ruler, 0) != kSuccess) {
            delete ruler;
            return kOutOfMemory;
        }
        preview->BringToFront(0);
        return kSuccess;
    }
    // A file that cannot be read keeps its empty preview, and so does a picture too
    // large to decode: the grid shows its entry all the same.
    CImage8 image;
    if (LoadImage8FromFileRef(*file, &image) != kSuccess) return kSuccess;
    const int32_t w = image.width;
    const int32_t h = image.height;
    const int32_t pw = preview->GetWidth();
    const int32_t ph = preview->GetHeight();
    // Both sizes of the preview are divisors below, and r must come out above zero.
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return kSuccess;
    // The larger ratio makes the picture fit in both directions with its proportions kept. A 400
    // by 200 picture in an 80 by 80 preview gives r = 5 and a size of 80 by 40; one of 20 by 10
    // gives r = 0.25 and is enlarged to the same size.
    const double r = std::max(static_cast<double>(h) / ph, static_cast<double>(w) / pw);
    // A very narrow side would round to 0, so it is held at 1: 1000 by 2 in 80 by 80 gives r =
    // 12.5 and a height of 0.16.
    const int32_t sw = std::max(1, picker::RoundHalfAway(w / r));
    const int32_t sh = std::max(1, picker::RoundHalfAway(h / r));
    (void)preview->SetSize(sw, sh, 0);
    // The preview's image is the scaler's target, so it has to take the widget's new size before
    // the picture is scaled into it.
    if (preview->SizeImageToWidget() != kSuccess || !preview->GetImage()) return kOutOfMemory;
    // A picture the scaler cannot take keeps the empty preview too.
    if (ScaleImage(preview->GetImage(), &image, 1) != kSuccess) return kSuccess;
    (void)preview->RefreshEffects(0);
    (void)preview->SetVisible(1, 0);
    return kSuccess;
}

// Draws the stencil into an image made to the thumbnail widget's size, and shows the widget only
// after that. An entry without a thumbnail widget or a stencil is left as it is and counts as
// success.
zResult CKV3FrisketPicker::UpdateStencilThumbnail(CKV2Control* entry) {
    CWidget* widget = entry ? entry->widget : nullptr;
    auto* thumb = widget ? dynamic_cast<CImWidget*>(widget->FindById(kPickerStencilThumbId)) : nullptr;
    if (!thumb) return kSuccess;
    CFrisketWidget* stencil = StencilAt(EntryIndex(entry));
    if (!stencil) return kSuccess;
    if (thumb->SizeImageToWidget() != kSuccess || !thumb->GetImage()) return kOutOfMemory;
    stencil->DrawThumbnail(thumb->GetImage());
    (void)thumb->RefreshEffects(0);
    (void)thumb->SetVisible(1, 0);
    return kSuccess;
}

// Callers give the stencil, its index or both, with -1 for an unknown index, and the missing one
// is looked up. A null control is found through the slot stored on the entry.
void CKV3FrisketPicker::UpdateVisibilityLabel(CFrisketWidget* stencil, int32_t index, CKV2Control* control,
                                              int32_t redraw) {
    // With any other selection the entries stand for files, so a stencil's index would reach the
    // wrong one.
    if (!IsShown() || selection != kPickerPaintingSelection) return;
    if (!stencil) {
        if (index == -1) return;
        stencil = StencilAt(index);
        if (!stencil) return;
    } else if (index == -1) {
        CKV3FrisketManager* manager = Manager();
        index = manager ? manager->IndexOfStencil(stencil) : -1;
        if (index == -1) return;
    }
    // BuildThumbnailGrid lists an entry's button before it calls here. For entry 0 the list
    // already has one element, so index 0 passes.
    if (index < 0 || index >= entryButtons.size) return;
    if (!control) {
        CWidget* entry = entryButtons.data[index]->widget;
        const auto slot = static_cast<int32_t>(entry ? entry->GetUserValue(kSwitchSlot) : 0);
        if (slot <= 0 || slot > entrySubButtons.size) return;
        control = entrySubButtons.data[slot - 1];
    }
    auto* label = control->widget ? dynamic_cast<CTxWidget*>(control->widget->FindById(kPickerSwitchLabelId)) : nullptr;
    if (label)
        (void)label->SetText(Text(stencil->IsVisible() ? picker::kTextStencilShown : picker::kTextStencilHidden), 0, 0);
    if (redraw && rootWidget) (void)rootWidget->InvalidateBounds(1);
}

// With whole set, the selection is built again and a shortage is told to the user. Otherwise just
// the thumbnail of the given stencil is drawn again.
void CKV3FrisketPicker::RefreshStencilEntries(CFrisketWidget* stencil, int32_t index, bool whole, int32_t redraw) {
    if (selection != kPickerPaintingSelection || !IsShown()) return;
    if (whole) {
        TellNotWhole(SelectCollection(kPickerPaintingSelection, redraw));
        return;
    }
    // Without a manager or a stencil the index stays -1. That could match only a control without a
    // widget, for which the thumbnail update does nothing.
    if (index == -1) {
        CKV3FrisketManager* manager = Manager();
        index = manager && stencil ? manager->IndexOfStencil(stencil) : -1;
    }
    // A thumbnail that memory cannot redraw keeps what it showed.
    for (int32_t i = 0; i < entryButtons.size; ++i)
        if (EntryIndex(entryButtons.data[i]) == index) (void)UpdateStencilThumbnail(entryButtons.data[i]);
    if (redraw && rootWidget) (void)rootWidget->InvalidateBounds(1);
}

// The record message goes out before the switch is flipped, so its receiver meets the stencil in
// its old state.
void CKV3FrisketPicker::ToggleStencilVisibility(int32_t index) {
    CFrisketWidget* stencil = StencilAt(index);
    if (!stencil) return;
    (void)Send(MsgTo::kBackbone, kMsgRecordStencils, this, &stencil->handle);
    (void)stencil->SetShown(stencil->IsVisible() ? 0 : 1, 1, 1);
}

// The position may be a mark instead of a place: OnThumbnailPressed passes (-1, -1) for a click
// and (-2, -2) for a drag. The style matters only for a picture file, as the ruler entry does not
// pass it on.
CStencilHandle* CKV3FrisketPicker::MakeStencil(const zCFRef* file, int32_t style, const zCPoint& position) {
    CPGXBackdrop* backdrop = MainBackdrop();
    if (!backdrop) return nullptr;
    if (IsRulerEntry(file)) return backdrop->AddStencilAt(position);
    return backdrop->LoadStencilImage(file, style, position);
}

// Stays in its own loop until the button is released, and only then decides between click and
// drag. Every path returns 2.
int32_t CKV3FrisketPicker::OnThumbnailPressed(CKV2Control* entry) {
    const int32_t i = EntryIndex(entry);
    if (i < 0 || i >= files.size) return 2;
    // The selection can also be a value that is no collection, so it is checked against both lists
    // before it is used as an index.
    const bool collection = selection >= 0 && selection < collectionButtons.size && selection < collections.size;
    if (!files.data[i]) {
        if (collection && collections.data[selection]) (void)ImportStencilFile(selection);
        return 2;
    }
    // Copied: the lists may be rebuilt while the stencil is dragged.
    const zCFRef file(*files.data[i]);
    // Files of the default collection, recognised by its displayed name, get style 1; all others
    // get 0.
    const int32_t style =
        collection && picker::Same(collections.data[selection]->GetName(), Text(picker::kTextDefaultCollection)) ? 1 : 0;
    CPGXBackdrop* backdrop = MainBackdrop();
    // Taken before anything is made, so that a higher count at the end shows that this press was
    // refused.
    const int32_t refusals = backdrop ? backdrop->RefusalCount() : 0;
    CKV3FrisketManager* manager = Manager();
    CWidget* widget = entry->widget;
    const zCPoint start = picker::Mouse();
    const bool captured = backdrop && widget && backdrop->PushCaptureModal(widget) == kSuccess;
    const CWidgetBinding alive(widget);
    const CLifeToken::Watch lives(life_);
    bool dragged = false;
    CFrisketWidget* made = nullptr;
    while (IsPaneButtonDown()) {
        RunPaneIdlePass();
        // The idle pass can run code that destroys the picker. From then on no member may be
        // touched, so the method leaves at once.
        if (!lives.Alive()) return 2;
        const zCPoint p = picker::Mouse();
        if (!dragged) {
            // From a press at (100, 100), the pointer at (104, 96) is still a click, and (105,
            // 100) begins a drag. Once begun, a drag does not turn back into a click when the
            // pointer returns.
            if (std::abs(p.x - start.x) <= kClickSlack && std::abs(p.y - start.y) <= kClickSlack) continue;
            dragged = true;
            if (backdrop) (void)backdrop->FadePanes(0, 0, 1);
            // While placing is set, OnStencilLeftDown takes the press whatever the tool or keys,
            // and treats it as a move.
            if (manager) manager->placing = 1;
            auto* handle = dynamic_cast<CFrisketHandle*>(MakeStencil(&file, style, zCPoint(-2, -2)));
            made = handle ? handle->stencil : nullptr;
            // Leaving the loop with dragged still set matters: the code below then clears placing
            // and brings the panes back, and does not make a second stencil as for a click.
            if (!made) break;
            continue;
        }
        if (p == start || !made || !manager) continue;
        zCPoint local = picker::Mouse();
        // The stencil's own origin converted to the window gives the offset to take off. With the
        // origin at (200, 150) and the mouse at (260, 170), the local point is (60, 20).
        zCPoint origin(0, 0);
        made->PointToWindow(origin);
        local = local - origin;
        CWidget* out = nullptr;
        (void)OnStencilLeftDown(manager, made, &out, local);
    }
    // Popped only while this widget is still on top; otherwise the call would take away a capture
    // that something else pushed later.
    if (captured && backdrop->captureStack.size > 0 &&
        backdrop->captureStack.data[backdrop->captureStack.size - 1] == widget)
        backdrop->PopCapture();
    if (dragged) {
        if (manager) manager->placing = 0;
        if (backdrop) (void)backdrop->FadePanes(1, 0, 1);
    } else {
        (void)MakeStencil(&file, style, zCPoint(-1, -1));
    }
    // A stencil the painting's budget refused is not one the user used.
    const bool refused = backdrop && backdrop->RefusalCount() != refusals;
    // Making the stencil can also end the picker's life, so it is asked once more before the
    // member call.
    if (lives.Alive() && !refused) (void)AddRecentStencil(file);
    return 2;
}
