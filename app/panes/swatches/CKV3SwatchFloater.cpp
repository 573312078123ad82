/*
 * Keeps a set of cell widgets in step with a swatch list that the backbone holds. Control messages
 * arrive in OnMessage, which passes them to OnControlReleased, ShowSwatchMenu or OnMenuItem, and
 * these question or change the list through Query and Send. Changes come back as messages to
 * OnMessage, where Rebuild matches swatchControls to the current count and PaintCell refreshes the
 * contents. A control's position in swatchControls is its swatch's index, and painting and
 * renaming depend on that. Setup has to succeed first, since it finds the widgets, binds the
 * callbacks and chooses the first view.
 */
#include "app/panes/kit/AttachControl.h"
#include "app/panes/swatches/CKV3SwatchFloater.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/FileReports.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/tools/ToolMessages.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zAppFolders.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/shell/CWindowBase.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/text/widgets/TextWithin.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// The framework's code of the Option key.
constexpr int32_t kOptionKey = 131;
// The multiply blend of the view buttons and the rows.
constexpr int32_t kMultiplyBlend = 5;
// The add glow.
constexpr float kGlowLit = 80.0f;
constexpr float kGlowLitInterval = 2.6f;
constexpr float kGlowRestInterval = 3.6f;
constexpr float kSlideInterval = 0.5f;

// Two forms count as unnamed: the empty string and exactly "%%". The add button and FinishRename
// store "%%", while the readable placeholder text is put in just for display, so it does not end
// up in the list as a name.
bool IsUnnamed(const zCString& name) {
    return name.Length() == 0 || (name.Length() == 2 && name[0] == u'%' && name[1] == u'%');
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t Round(double value) { return static_cast<int32_t>(std::lround(value)); }

// Subtracting the current window's content origin turns the global mouse position into window
// coordinates, which the popup menu and the forwarded presses use. Without a shell the answer is
// (0, 0).
zCPoint MouseInWindow() {
    CWidgetShell* shell = GetWidgetShell();
    if (!shell) return zCPoint(0, 0);
    return shell->GetMouseGlobal() - shell->GetWindowContentOrigin(shell->GetCurrentWindow());
}

// Centres one or two parts across the button, 3 pixels apart.
void CentreParts(CWidget* button, uint32_t firstId, uint32_t secondId) {
    CWidget* a = button->FindById(firstId);
    CWidget* b = button->FindById(secondId);
    if (a && b) {
        // With a button 100 wide and parts of 20 and 30, the pair takes 53, so the first part goes
        // to (100 - 53) / 2 = 23 and the second to 23 + 20 + 3 = 46. If just one part is found it
        // is centred alone, and with neither nothing moves.
        const int32_t x = (button->GetWidth() - (a->GetWidth() + 3 + b->GetWidth())) / 2;
        (void)a->SetX(x, 0);
        (void)b->SetX(x + a->GetWidth() + 3, 0);
    } else if (CWidget* only = a ? a : b) {
        (void)only->SetX((button->GetWidth() - only->GetWidth()) / 2, 0);
    }
}

}  // namespace

CKV3SwatchFloater::CKV3SwatchFloater() {
    rootResourceId = kSwatchFloaterId;
    rootKind = kPaneKindImage;
    handleId = kSwatchHandleId;
    expandedPosition = zCFPoint(0.0f, 0.0f);
    collapsedPosition = zCFPoint(1.0f, 1.0f);
    modal = 0;
}

// The live cells are deleted directly, as there is no later heartbeat to wait for. Cells already
// retired are held by retired_ and no longer stand in swatchControls, so the two steps do not
// delete the same control twice.
CKV3SwatchFloater::~CKV3SwatchFloater() {
    DeleteControls(controls);
    for (int32_t i = 0; i < swatchControls.size; ++i) delete swatchControls.data[i];
    swatchControls.RemoveAll();
    retired_.Drop();
    delete thumbImage;
    thumbImage = nullptr;
}

// The result is written only on failure. Callers start it at kSuccess and return it when they get
// null, so it has to carry the error by then.
CKV2Control* CKV3SwatchFloater::AddControl(CWidget* widget, int32_t id, zResult* result) {
    auto* button = AttachControl<CKV2Button>(widget, this, controls, nullptr, id);
    if (!button) *result = kCreateObjectError;
    return button;
}

// Searches the fixed controls by their widget's resource id; the cells live in swatchControls and
// are not found here.
CKV2Control* CKV3SwatchFloater::ControlOfWidget(uint32_t widgetId) const {
    for (int32_t i = 0; i < controls.size; ++i)
        if (controls.data[i]->widget && controls.data[i]->widget->resourceId == widgetId) return controls.data[i];
    return nullptr;
}

CWidget* CKV3SwatchFloater::Viewport() const { return listWidget ? listWidget->parent : nullptr; }

CWidget* CKV3SwatchFloater::Editor() const { return rootWidget ? rootWidget->FindById(kSwatchEditorId) : nullptr; }

// The text edit is recognised by its type among the controls, so this is null until Setup has
// attached the editor, and stays null when the floater has no editor widget. The rename methods
// check for that.
CWidget* CKV3SwatchFloater::EditWidget() const {
    for (int32_t i = 0; i < controls.size; ++i)
        if (auto* edit = dynamic_cast<CKV2TextEdit*>(controls.data[i])) return edit->GetEditWidget();
    return nullptr;
}

// The list, the thumb, its image and the add button are required, and a missing one ends Setup
// with an error. The menu holders, view buttons, resize handles and editor are optional: when
// their widget is absent they are skipped.
zResult CKV3SwatchFloater::Setup() {
    if (!rootWidget) return kResourceNotFound;
    expandedPosition = zCFPoint(-1.0f, -1.0f);
    collapsedPosition = zCFPoint(-1.0f, -1.0f);
    const auto self = reinterpret_cast<uintptr_t>(this);

    listWidget = rootWidget->FindById(kSwatchListId);
    if (!listWidget) return kResourceNotFound;
    listBinding_.Attach(listWidget);
    listBinding_.Bind<kCallbackRightDown>(OnListRightPressed, self);
    listWidget->EnableEvents(kEventRightButton, 1);
    thumbWidget = dynamic_cast<CImWidget*>(rootWidget->FindById(kSwatchThumbId));
    if (!thumbWidget) return kResourceNotFound;
    thumbBinding_.Attach(thumbWidget);
    thumbBinding_.Bind<kCallbackLeftDown>(OnThumbPressed, self);
    thumbWidget->EnableEvents(kEventLeftButton, 1);
    // Deleting first keeps a repeated Setup from leaking the earlier image; on the first run the
    // pointer is null and the delete does nothing.
    delete thumbImage;
    thumbImage = CImage::CreateFromRes(kSwatchThumbImageId, nullptr, nullptr);
    if (!thumbImage) return kResourceNotFound;

    // The soft shade over the whole floater.
    auto* shade = new CWidgetEffectGradient();
    if (!shade) return kCreateObjectError;
    // The higher index goes first, so removing it cannot shift the point that the next call
    // removes.
    shade->gradient.RemovePoint(1);
    shade->gradient.RemovePoint(0);
    (void)shade->gradient.AddPoint(CPixel{0xFFFFFFFFu}, 0.0f);
    (void)shade->gradient.AddPoint(CPixel{0xFF000000u}, 1.0f);
    shade->gradient.BuildTable();
    (void)shade->SetOpacity(25, 0);
    // When the root does not take the shade, it still belongs to this method and has to be deleted
    // here.
    if (rootWidget->SetOverEffect(shade, 0, 0) != kSuccess) {
        delete shade;
        return kCreateObjectError;
    }

    zResult result = kSuccess;
    for (uint32_t id : {kSwatchMenuId, kSwatchFileMenuId}) {
        CWidget* holder = rootWidget->FindById(id);
        if (!holder) continue;
        // The control sits on the holder's first child, not on the holder. Both menu buttons get
        // the same control id, which does not confuse OnControlReleased because it chooses by the
        // widget's resource id.
        CWidget* first = holder->children.size > 0 ? holder->children.data[0] : nullptr;
        if (!first || !AddControl(first, static_cast<int32_t>(kSwatchMenuId), &result)) return kCreateObjectError;
    }
    for (uint32_t id : {kSwatchGridButtonId, kSwatchListButtonId}) {
        CWidget* widget = rootWidget->FindById(id);
        if (!widget) continue;
        auto* button = dynamic_cast<CKV2Button*>(AddControl(widget, static_cast<int32_t>(id), &result));
        if (!button) return result;
        if (auto* tinted = dynamic_cast<CCoWidget*>(widget)) (void)tinted->SetBlendMode(kMultiplyBlend, 1);
        button->litOpacity = 110.0f;
        if (id == kSwatchListButtonId) CentreParts(widget, kSwatchListPartAId, kSwatchListPartBId);
    }
    CWidget* add = rootWidget->FindById(kSwatchAddId);
    if (!add) return kResourceNotFound;
    if (!AddControl(add, static_cast<int32_t>(kSwatchAddId), &result)) return result;
    CentreParts(add, kSwatchAddPartAId, kSwatchAddPartBId);
    auto* glow = new CTimeStep(0.0f, 0.0f, kSlideInterval, 1.0f, 1);
    if (!glow) return kCreateObjectError;
    // The new step is put in place before the old one is deleted, so the button's user object does
    // not point at freed memory in between. OnAddButtonHeartbeat finds the step again through the
    // same slot 0.
    zCCmdTarget* previous = add->GetUserObject(0);
    add->SetUserObject(0, glow);
    delete previous;
    addBinding_.Attach(add);
    addBinding_.Bind<kCallbackHeartbeat>(OnAddButtonHeartbeat, self);
    add->EnableEvents(kEventHeartbeat, 1);
    (void)SetGlowArea(add);

    if (handle) {
        // The binding made before Setup is released first, so that a press on the handle goes to
        // OnHandlePressed of this class.
        handleBinding_.Release();
        floaterHandle_.Attach(handle);
        floaterHandle_.Bind<kCallbackLeftDown>(OnHandlePressed, self);
    }
    for (uint32_t id : {kSwatchResizeAId, kSwatchResizeBId}) {
        CWidget* widget = rootWidget->FindById(id);
        if (!widget) continue;
        auto* button = dynamic_cast<CKV2Button*>(AddControl(widget, static_cast<int32_t>(id), &result));
        if (!button) return result;
        button->litOpacity = 128.0f;
    }
    // The root's user objects 0 and 1 hold the steps for the two axes. They get this pane's slide
    // interval, and passing their own target back leaves the place they are heading for unchanged.
    for (int32_t axis = 0; axis < 2; ++axis) {
        if (auto* track = dynamic_cast<CTimeStep*>(rootWidget->GetUserObject(static_cast<uint32_t>(axis)))) {
            track->interval = kSlideInterval;
            RetargetStep(track, track->target);
        }
    }
    if (CWidget* editor = Editor()) {
        auto* edit = new CKV2TextEdit();
        if (!edit) return kCreateObjectError;
        // The edit is owned here until controls.Add succeeds. If either call fails it is deleted
        // at once; afterwards it goes with the other controls in the destructor.
        if (edit->Attach(editor, this, nullptr, static_cast<int32_t>(kSwatchEditorId)) != kSuccess ||
            controls.Add(edit) != kSuccess) {
            delete edit;
            return kCreateObjectError;
        }
        // The bindings go on the inner field, which receives the keys and commands, while the
        // surrounding editor widget is what gets shown, hidden and moved. It stays hidden until
        // StartRename.
        if (CWidget* field = edit->GetEditWidget()) {
            editBinding_.Attach(field);
            editBinding_.Bind<kCallbackCommand>(OnEditorCommand, self);
            editBinding_.Bind<kCallbackKeyDown>(OnEditorKey, self);
        }
        (void)editor->SetVisible(0, 0);
    }
    // The retired cells go at the heartbeat, before the slide's step.
    rootBinding_.Bind<kCallbackHeartbeat>(OnFloaterHeartbeat, self);
    // Without its frame picture the floater still works, unframed.
    (void)PaintFrame(0);
    (void)SetViewMode(1, 0);
    (void)rootWidget->SetUserValue(3, 0);
    return kSuccess;
}

int32_t CKV3SwatchFloater::OnFloaterHeartbeat(uintptr_t data, CWidget* root) {
    auto* pane = reinterpret_cast<CKV3SwatchFloater*>(data);
    pane->retired_.DropWhenFree(BackdropOf(root));
    return OnSlideHeartbeat(data, root);
}

// ---- the add glow ----

int32_t CKV3SwatchFloater::OnAddButtonHeartbeat(uintptr_t, CWidget* button) {
    // Climbs from the button's root through further parents until it meets the floater's own
    // widget or the top, because the glow is an effect of the floater and not of the button.
    CWidget* root = button ? button->GetRoot() : nullptr;
    while (root && root->parent && root->resourceId != static_cast<uint32_t>(kSwatchFloaterId)) root = root->parent;
    CWidgetEffectBase* effect = root ? root->GetFrontEffect(1) : nullptr;
    auto* step = dynamic_cast<CTimeStep*>(button ? button->GetUserObject(0) : nullptr);
    if (!effect || !step) return 0;
    CBackdrop* backdrop = BackdropOf(button);
    const bool over = backdrop && backdrop->GetRolloverWidget() == button;
    const float target = over ? kGlowLit : 0.0f;
    // The step is retargeted only when the wanted brightness changes. Doing it at each beat would
    // keep restarting the fade while the mouse rests on the button. Entering sets target 80 with
    // interval 2.6, leaving sets target 0 with interval 3.6.
    if (step->target != target) {
        step->interval = over ? kGlowLitInterval : kGlowRestInterval;
        RetargetStep(step, target);
    }
    // A running step supplies its next value and a finished one its resting value. The opacity is
    // set only when the rounded number differs, so an idle button causes no redraw.
    const int32_t opacity = Round(step->running ? step->StepValue() : step->current);
    if (opacity != effect->GetOpacity()) (void)effect->SetOpacity(opacity, 1);
    return 0;
}

zResult CKV3SwatchFloater::SetGlowArea(CWidget* widget) {
    // Null stands for the add button, so a caller can refresh the area without looking the widget
    // up.
    if (!widget) widget = rootWidget ? rootWidget->FindById(kSwatchAddId) : nullptr;
    if (!widget) return kResourceNotFound;
    CWidgetEffectBase* effect = rootWidget->GetFrontEffect(1);
    if (!effect) return kSuccess;
    (void)rootWidget->ApplyEffect(effect, 0);
    // The old area is cleared before the new one is added, otherwise repeated calls would pile up
    // rectangles. The new one leaves out a strip of the widget's height at the bottom: a root 300
    // high with a button of 30 glows from 0 to 270.
    effect->ClearArea(0);
    return effect->AddArea(zCRect(0, 0, rootWidget->GetWidth(), rootWidget->GetHeight() - widget->GetHeight()), 0);
}

// ---- cells ----

zResult CKV3SwatchFloater::SetViewMode(int32_t mode, int32_t redraw) {
    // viewMode starts at -1, so the call from Setup gets past this test and builds the first view.
    // Choosing the current view again changes nothing.
    if (mode == viewMode) return kSuccess;
    // The guard spans the clearing and the rebuilding. It is released before Present, which
    // therefore runs outside the held state.
    std::optional<CBackdropStateGuard> held;
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) held.emplace(backdrop);
    (void)ClearCells(0);
    viewMode = mode;
    if (CKV2Control* grid = ControlOfWidget(kSwatchGridButtonId)) {
        if (mode == 0)
            (void)grid->SetHighlighted(1, 1, 0);
        else
            (void)grid->ClearHighlight();
    }
    if (CKV2Control* list = ControlOfWidget(kSwatchListButtonId)) {
        if (mode == 1)
            (void)list->SetHighlighted(1, 1, 0);
        else
            (void)list->ClearHighlight();
    }
    zResult result = kSuccess;
    // While the floater is hidden just the old cells are removed. New ones of the chosen kind come
    // with a later Rebuild, such as the one in OnShowing. Clearing is needed on a change of view
    // because Rebuild adds to the cells it finds and would otherwise mix both kinds.
    if (rootWidget->IsVisible()) result = Rebuild(0);
    held.reset();
    if (redraw) (void)rootWidget->Present();
    return result;
}

zResult CKV3SwatchFloater::ClearCells(int32_t redraw) {
    for (int32_t i = 0; i < swatchControls.size; ++i) {
        CKV2Control* control = swatchControls.data[i];
        // The widget is read before Retire is called, so the fallback below does not depend on
        // what Retire does to the control.
        CWidget* widget = control->widget;
        // A cell that cannot leave the tree is hidden instead.
        if (retired_.Retire(control) != kSuccess && widget) (void)widget->SetVisible(0, 0);
    }
    // Empties the array without deleting the controls; the ones Retire accepted are now held by
    // retired_ and deleted later.
    swatchControls.RemoveAll();
    if (listWidget) {
        (void)listWidget->SetY(0, 0);
        (void)SetListHeight(0, 0);
    }
    if (redraw && rootWidget) (void)rootWidget->Present();
    return kSuccess;
}

bool CKV3SwatchFloater::AddCell(int32_t k) {
    CWidget* cell = nullptr;
    if (viewMode == 0) {
        cell = CImWidget::CreateFromRes(kSwatchCellId, nullptr, nullptr);
        if (!cell) return false;
        int32_t w = cell->GetWidth();
        int32_t h = cell->GetHeight();
        // The first cell's size sets the spacing for the later ones, so the grid keeps one pitch.
        if (swatchControls.size > 0 && swatchControls.data[0]->widget) {
            w = swatchControls.data[0]->widget->GetWidth();
            h = swatchControls.data[0]->widget->GetHeight();
        }
        // Cells fill row by row, four to a row. For k = 5 and cells of 20 by 20, the column is 1
        // and the row is 1, giving x = 1 * 30 + 8 = 38 and y = 5 + 1 * 30 = 35.
        const int32_t x = (k % kSwatchGridColumns) * (w + kSwatchCellGap) + kSwatchGridLeft;
        const int32_t y = kSwatchGridTop + (k / kSwatchGridColumns) * (h + kSwatchCellGap);
        (void)cell->SetPosition(x, y, 0);
        cell->SetActive(1);
    } else {
        auto* row = CCoWidget::CreateFromRes(kSwatchRowId, nullptr, nullptr);
        if (!row) return false;
        cell = row;
        (void)row->SetBlendMode(kMultiplyBlend, 1);
        // A row starts where the previous one ends, and the first starts at 0. Rows therefore have
        // to be added in index order.
        int32_t top = 0;
        if (swatchControls.size > 0 && swatchControls.data[swatchControls.size - 1]->widget)
            top = swatchControls.data[swatchControls.size - 1]->widget->bounds.bottom;
        (void)cell->SetY(top, 0);
    }
    // Until the list takes the cell it belongs to this method and is deleted directly. After that
    // it is the list's child and has to be removed through DeleteChild, as the failure path below
    // does.
    if (listWidget->AddChild(cell, 0) != kSuccess) {
        delete cell;
        return false;
    }
    // The control is appended to swatchControls with k as its id. Rebuild calls this with k equal
    // to the array's size, which keeps array position and swatch index the same.
    auto* button = AttachControl<CKV2Button>(cell, this, swatchControls, nullptr, k);
    if (!button) {
        (void)listWidget->DeleteChild(cell, 0);
        return false;
    }
    if (viewMode == 1) button->litOpacity = 100.0f;
    return true;
}

CImWidget* CKV3SwatchFloater::ColourCell(CKV2Control* control) const {
    if (!control || !control->widget) return nullptr;
    if (control->widget->resourceId == kSwatchCellId) return dynamic_cast<CImWidget*>(control->widget);
    return dynamic_cast<CImWidget*>(control->widget->FindById(kSwatchCellId));
}

zResult CKV3SwatchFloater::PaintCell(int32_t index) {
    CKV2Control* control = swatchControls.data[index];
    CSwatchInfo info;
    info.index = index;
    // If the backbone has no answer for this index the cell keeps its present look and success is
    // returned, so Rebuild goes on with the other cells.
    if (Query(MsgTo::kBackbone, kMsgSwatch, this, &info) != 0) return kSuccess;
    // The id is renewed at each painting, since clicks and menus send it to the backbone as the
    // swatch's index.
    control->id = index;
    if (viewMode == 1) {
        if (auto* label = dynamic_cast<CTxWidget*>(control->widget->FindById(kSwatchLabelId))) {
            const bool unnamed = IsUnnamed(info.name);
            (void)SetTextWithin(label, unnamed ? PaneText(kSwatchUnnamedId) : info.name, label->GetWidth(), 0, 0);
            (void)label->SetOpacity(unnamed ? kSwatchUnnamedOpacity : kSwatchNamedOpacity, 0);
        }
    }
    CImWidget* cell = ColourCell(control);
    if (!cell) return kSuccess;
    CImage* blank = CImage::FindOrCreateFromRes(kSwatchBlankId, nullptr, nullptr);
    if (!blank) return kResourceNotFound;
    // The cell's own image is brought to the widget's size and refilled from the blank picture
    // each time. Starting from the blank restores its alpha, so colours do not build up over
    // repeated paintings.
    if (const zResult r = cell->SizeImageToWidget()) return r;
    CImage* image = cell->GetImage();
    if (!image) return kCreateObjectError;
    if (const zResult r = CopyImage(image, blank)) return r;
    // The loop below writes pixels directly, which needs uncompressed rows.
    if (image->IsCompressed() && image->Decompress() != kSuccess) return kCreateObjectError;
    {
        CImNav all(image, nullptr);
        if (!all.valid || !all.First()) return kCreateObjectError;
        // The alpha of the blank's pixel is kept and the colour replaces the rest, so the cell's
        // soft edges survive. A pixel 0x80FFFFFF with colour 0xFF336699 becomes 0x80336699.
        const uint32_t rgb = info.colour & 0x00FFFFFFu;
        for (int32_t y = 0; y < image->height; ++y) {
            CPixel* row = all.Row(y);
            for (int32_t x = 0; x < image->width; ++x) row[x] = CPixel{(static_cast<uint32_t>(row[x]) & 0xFF000000u) | rgb};
        }
    }
    (void)cell->RefreshEffects(0);
    (void)cell->SetUserValue(0, 1);
    (void)cell->SetUserValue(1, info.colour);
    return cell->Invalidate(0);
}

zResult CKV3SwatchFloater::Rebuild(int32_t redraw) {
    if (!listWidget || viewMode < 0) return kResourceNotFound;
    int32_t n = 0;
    // If the count cannot be had, the existing cells stay untouched and the error is returned.
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgSwatchCount, this, &n)) return r;
    // Cells are reused when the list grows or keeps its size, and cleared when it shrinks. With 3
    // cells and 5 swatches, cells 3 and 4 are added; with 5 cells and 4 swatches, the old ones are
    // retired and 0 to 3 are made anew.
    if (swatchControls.size > n) (void)ClearCells(0);
    // Stops at the first cell that cannot be made, because skipping one would break the match
    // between position and index.
    for (int32_t k = swatchControls.size; k < n; ++k)
        if (!AddCell(k)) break;
    // Reused cells are repainted too, as the swatch at an index may have changed.
    for (int32_t i = 0; i < swatchControls.size; ++i)
        if (const zResult r = PaintCell(i)) return r;
    // The list ends 5 pixels below its last cell: a last bottom of 200 gives 205, and no cells
    // give 0. The list also returns to its top, so a rebuild loses the scroll position.
    int32_t height = 0;
    if (swatchControls.size > 0 && swatchControls.data[swatchControls.size - 1]->widget)
        height = swatchControls.data[swatchControls.size - 1]->widget->bounds.bottom + kSwatchListBottom;
    (void)listWidget->SetY(0, 0);
    (void)SetListHeight(height, 0);
    (void)listWidget->SetY(0, 0);
    (void)PlaceThumb(0);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// ---- controls and menus ----

int32_t CKV3SwatchFloater::OnControlReleased(CKV2Control* control) {
    if (!control || !control->widget) return 0;
    const uint32_t widgetId = control->widget->resourceId;
    CBackdrop* backdrop = BackdropOf(rootWidget);
    switch (widgetId) {
        case kSwatchGridButtonId: return SetViewMode(0, 1);
        case kSwatchListButtonId: return SetViewMode(1, 1);
        case kSwatchCloseId: return Hide(1, 1, 0, 0);
        case kSwatchRowId:
        case kSwatchCellId: {
            CWidgetShell* shell = GetWidgetShell();
            // With Option held the click deletes the swatch. The resulting message may rebuild the
            // cells during this Send, so the control is not used again afterwards.
            if (shell && shell->IsKeyDown(kOptionKey)) return Send(MsgTo::kBackbone, kMsgDeleteSwatch, this, control->id);
            CSwatchInfo info;
            info.index = control->id;
            if (const int32_t r = Query(MsgTo::kBackbone, kMsgSwatch, this, &info)) return r;
            // An empty swatch has no colour to pass on, so the current colour stays as it is.
            if (info.colour == CSwatchInfo::kEmptyColour) return 0;
            return Send(MsgTo::kBackbone, kMsgCurrentColour, this, info.colour);
        }
        case kSwatchAddId: {
            uint32_t colour = 0;
            if (Query(MsgTo::kBackbone, kMsgColourQuery, this, &colour) != 0) return 0;
            std::optional<CBackdropStateGuard> held;
            if (backdrop) held.emplace(backdrop);
            CSwatchInfo info;
            // The index -1 stands for no existing swatch, which makes this a request to add one.
            info.index = -1;
            info.colour = colour;
            info.name = zCString(u"%%");
            if (const int32_t r = Send(MsgTo::kBackbone, kMsgSwatch, this, &info)) return r;
            // Naming starts at once in the list view. This takes the last cell as the new
            // swatch's, so the rebuild set off by the Send above must already have run.
            if (viewMode == 1 && swatchControls.size > 0) (void)StartRename(swatchControls.size - 1, 0);
            held.reset();
            (void)rootWidget->Present();
            return 0;
        }
        case kSwatchFileButtonId: {
            zCArray<int32_t> disabled;
            int32_t filled = 0;
            // Save and Delete All are disabled only when the backbone answers that there are no
            // swatches. If the question itself fails, both stay enabled.
            if (Query(MsgTo::kBackbone, kMsgHasSwatches, this, &filled) == 0 && filled < 1) {
                (void)disabled.Add(static_cast<int32_t>(kSwatchSaveItem));
                (void)disabled.Add(static_cast<int32_t>(kSwatchDeleteAllItem));
            }
            CPGXBackdrop* main = MainBackdrop();
            auto* popups = PaneIn<CKV2PopupManager>(main);
            if (!popups) return 0;
            zCPoint at(0, 0);
            control->widget->PointToWindow(at);
            // The menu opens slightly up and left of the button's corner: a corner at (100, 50)
            // gives (97, 43).
            at = at + zCPoint(-3, -7);
            return popups->ShowPopup(this, static_cast<int32_t>(kSwatchFileMenuId), 0, at, 1, disabled.data,
                                     disabled.size, nullptr, 0);
        }
        default: return 0;
    }
}

zResult CKV3SwatchFloater::ShowSwatchMenu(CKV2Control* control) {
    zCArray<int32_t> disabled;
    // Renaming is offered in the list view alone, because grid cells show no name.
    if (viewMode == 0) (void)disabled.Add(static_cast<int32_t>(kSwatchRenameItem));
    CPGXBackdrop* main = MainBackdrop();
    auto* popups = PaneIn<CKV2PopupManager>(main);
    if (!popups) return kResourceNotFound;
    return popups->ShowPopup(this, static_cast<int32_t>(kSwatchMenuId), control->id, MouseInWindow(), 1,
                             disabled.data, disabled.size, nullptr, 0);
}

int32_t CKV3SwatchFloater::OnMenuItem(CKV2PopupMenu* menu, int32_t item) {
    if (!menu || item == -1) return 2;
    // For the swatch menu this number is used as the index of the swatch to delete or rename.
    const int32_t index = menu->manager ? menu->manager->GetMenuBarIndex() : -1;
    const auto id = static_cast<uint32_t>(item);
    if (menu->descriptionId == static_cast<int32_t>(kSwatchMenuId)) {
        if (id == kSwatchDeleteItem) {
            std::optional<CBackdropStateGuard> held;
            if (CBackdrop* backdrop = BackdropOf(rootWidget)) held.emplace(backdrop);
            // The guard covers the deletion and the rebuild it sets off, and is released before
            // the floater is presented.
            const zResult r = Send(MsgTo::kBackbone, kMsgDeleteSwatch, this, index);
            held.reset();
            (void)rootWidget->Present();
            return r ? r : zResult(kHandledResult);
        }
        if (id == kSwatchRenameItem) {
            const zResult r = StartRename(index, 1);
            return r ? r : zResult(2);
        }
        return 2;
    }
    if (menu->descriptionId == static_cast<int32_t>(kSwatchFileMenuId)) {
        if (id == kSwatchDeleteAllItem) {
            // Here -1 in place of an index means the whole list.
            const int32_t r = Send(MsgTo::kBackbone, kMsgDeleteSwatch, this, -1);
            return r ? r : 2;
        }
        if (id == kSwatchLoadItem) (void)LoadOrSaveFile(true);
        if (id == kSwatchSaveItem) (void)LoadOrSaveFile(false);
    }
    return 2;
}

// ---- renaming ----

zResult CKV3SwatchFloater::StartRename(int32_t index, int32_t redraw) {
    // An index without a cell is quietly ignored and counts as success.
    if (index < 0 || index >= swatchControls.size) return kSuccess;
    CWidget* editor = Editor();
    auto* edit = dynamic_cast<CTxEdWidget*>(EditWidget());
    if (!editor || !edit) return kResourceNotFound;
    CKV2Control* control = swatchControls.data[index];
    // Scrolling comes first because the editor's place is worked out from where the cell then
    // stands.
    if (const zResult r = ScrollToCell(index, control, 0)) return r;
    CWidget* cell = control->widget;
    // Centres the editor on the cell's height: a cell at top 100, 30 high, with an editor of 20
    // gives 105. That is in the list's coordinates, so the point goes through the window's into
    // those of the editor's parent, which may be a different widget.
    zCPoint at(0, cell->bounds.top + (cell->GetHeight() - editor->GetHeight()) / 2);
    listWidget->PointToWindow(at);
    if (editor->parent) editor->parent->PointFromWindow(at);
    (void)editor->SetY(at.y, 0);
    (void)editor->SetVisible(1, 0);
    CSwatchInfo info;
    info.index = index;
    (void)Query(MsgTo::kBackbone, kMsgSwatch, this, &info);
    (void)edit->SetText(IsUnnamed(info.name) ? PaneText(kSwatchUnnamedId) : info.name, 1, 0);
    if (redraw) (void)rootWidget->Present();
    // Focus comes before the selection, and with the whole text selected the first typed character
    // replaces the old name.
    edit->TakeFocus(1);
    (void)edit->SelectAll(redraw);
    // The capture is pushed on the field and FinishRename takes it off again. The index is kept in
    // the field's user value 0, from where FinishRename reads it.
    if (CBackdrop* backdrop = BackdropOf(edit)) (void)backdrop->PushCaptureModal(edit);
    (void)edit->SetUserValue(0, static_cast<uint32_t>(index));
    return kSuccess;
}

zResult CKV3SwatchFloater::FinishRename(int32_t commit, int32_t redraw) {
    CWidget* editor = Editor();
    auto* edit = dynamic_cast<CTxEdWidget*>(EditWidget());
    if (!editor || !edit) return kResourceNotFound;
    if (CBackdrop* backdrop = BackdropOf(edit)) {
        // The capture is popped only while the field is on top of the stack, so one pushed later
        // by another widget is not removed by mistake.
        if (backdrop->captureStack.size > 0 && backdrop->captureStack.data[backdrop->captureStack.size - 1] == edit)
            backdrop->PopCapture();
        if (edit->HasFocus()) backdrop->SetFocusPath(nullptr, nullptr, 1);
    }
    (void)editor->SetVisible(0, 0);
    if (!commit) {
        if (redraw) (void)rootWidget->Present();
        return kSuccess;
    }
    // Cancelling has already returned above, so from here on the typed name is being stored.
    const auto index = static_cast<int32_t>(edit->GetUserValue(0));
    CSwatchInfo info;
    info.index = index;
    // The swatch is read first so that its other values, such as the colour, are sent back
    // unchanged with the new name.
    if (Query(MsgTo::kBackbone, kMsgSwatch, this, &info) != 0) return kSuccess;
    const zCString typed = edit->GetText();
    // An empty field, or the placeholder left as it was, is stored as "%%". Without the comparison
    // the placeholder's text would become a real name and be shown at the named opacity.
    info.name = typed.Length() == 0 || typed.ToUTF8() == PaneText(kSwatchUnnamedId).ToUTF8() ? zCString(u"%%") : typed;
    info.index = index;
    // The change is reported back to OnMessage, and the flag makes it skip its Rebuild. That
    // rebuild would send the list back to its top after each rename; instead the one label
    // concerned is refreshed below.
    renaming = 1;
    const int32_t answer = Send(MsgTo::kBackbone, kMsgSwatch, this, &info);
    renaming = 0;
    if (answer != 0) ReportAppError(answer, kSwatchRenameErrorId);
    if (index >= 0 && index < swatchControls.size && swatchControls.data[index]->widget) {
        if (auto* label = dynamic_cast<CTxWidget*>(swatchControls.data[index]->widget->FindById(kSwatchLabelId))) {
            const bool unnamed = IsUnnamed(info.name);
            (void)SetTextWithin(label, unnamed ? PaneText(kSwatchUnnamedId) : info.name, label->GetWidth(), 0, 0);
            (void)label->SetOpacity(unnamed ? kSwatchUnnamedOpacity : kSwatchNamedOpacity, 0);
        }
    }
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

int32_t CKV3SwatchFloater::OnEditorKey(uintptr_t data, CWidget* edit, zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(edit);
    auto* pane = reinterpret_cast<CKV3SwatchFloater*>(data);
    // Keys 13 and 3 commit the name and 27 drops it. The event is marked as handled for these
    // before the rename ends; other keys have the mark cleared and go to the field's own handling.
    if (key == 13 || key == 3) return pane->FinishRename(1, 1);
    if (key == 27) return pane->FinishRename(0, 1);
    *handled = 0;
    return edit->OnKeyDown(handled, key);
}

int32_t CKV3SwatchFloater::OnEditorCommand(uintptr_t data, CWidget*, uint32_t id, intptr_t, intptr_t) {
    if (id != kCmdWidget0005 && id != kCmdWidget0006 && id != kCmdWidget0007) return 0;
    auto* pane = reinterpret_cast<CKV3SwatchFloater*>(data);
    (void)pane->FinishRename(1, 1);
    // The rename was finished first, which hides the editor and takes off its capture, so the
    // press sent on below can reach what lies under the mouse. The three commands stand for the
    // left, middle and right buttons in that order.
    CWindowBase* window = GetCurrentWindowGlobal();
    if (!window) return 0;
    zCPoint at = MouseInWindow();
    // The press goes on as though no editor had been open.
    if (id == kCmdWidget0005) return window->LeftDown(at);
    if (id == kCmdWidget0006) return window->MiddleDown(at);
    return window->RightDown(at);
}

// ---- swatch files ----

zResult CKV3SwatchFloater::LoadOrSaveFile(bool load) {
    int32_t n = 0;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgSwatchCount, this, &n)) return r;
    // With no swatches there is nothing to save, so no dialog opens.
    if (!load && n == 0) return kSuccess;
    const uint32_t errorId = load ? kSwatchLoadErrorId : kSwatchSaveErrorId;
    zCFTypeList types;
    types.AddRecord(static_cast<eFileType>(kSwatchFileType), PaneText(kSwatchFileTypeNameId),
                    PaneText(kSwatchExtensionId), kSwatchTypeCode);
    (void)types.SetSelectedType(static_cast<eFileType>(kSwatchFileType));

    // The user's swatch folder, filled once with the shipped swatch files.
    zCFRef chosen;
    zCFolderRef support;
    // The dialog's starting folder is settled in steps: the support folder first, then the user's
    // swatch folder inside it if that exists or can be made. If the support folder cannot be had,
    // the path stays unset.
    if (GetSupportFolder(support) == kSuccess) {
        (void)chosen.SetPath(support.GetPath());
        zCFolderRef user(support.GetPath());
        if (user.Append(PaneText(kSwatchFolderNameId)) == kSuccess) {
            bool ready = user.Exists() != 0;
            // The shipped files are copied only in the run that creates the folder, so files the
            // user later deletes from it do not come back.
            if (!ready && user.Create() == kSuccess && user.Exists()) {
                ready = true;
                zCFolderRef shipped(GetAppBasePath(0));
                (void)shipped.Append(PaneText(kSwatchFolderNameId));
                if (shipped.Exists()) {
                    zCArray<zCFRef*> files;
                    (void)ListFolderContents(shipped, &files, nullptr);
                    // The listing hands over allocated entries, so each is deleted here once its
                    // file has been copied.
                    for (int32_t i = 0; i < files.size; ++i) {
                        (void)CopyFileToFolder(*files.data[i], user, true);
                        delete files.data[i];
                    }
                }
            }
            if (ready) (void)chosen.SetPath(user.GetPath());
        }
    }

    std::optional<CBackdropStateGuard> held;
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) held.emplace(backdrop);
    const zResult asked = load ? ChooseOpenFile(chosen, &types) : ChooseSaveFile(chosen, &types);
    held.reset();
    // This result ends the work without a message, unlike the other failures of the dialog, which
    // are reported.
    if (asked == kHandledResult) return kSuccess;
    if (asked != kSuccess) {
        ReportAppError(asked, errorId);
        return kSuccess;
    }
    zCFile stream;
    if (load) {
        // The file the user chose is the one opened, whatever its extension; one that
        // cannot be (missing, a folder, no regular file) is told by name and why.
        if (const zResult r = stream.Open(chosen, zCFile::kReadOnly)) {
            ReportFileProblem(r, chosen, false, ReadProblem(chosen, r, FileProblem::kUnknown));
            return kSuccess;
        }
        const int32_t answer = Send(MsgTo::kBackbone, kMsgReadSwatches, this, &stream);
        (void)stream.Close();  // closing after use: the work it ends is already done or reported
        if (answer != 0) ReportAppError(answer, errorId);
        return kSuccess;
    }
    (void)chosen.SetExtension(PaneText(kSwatchExtensionId), 1, kSwatchTypeCode);
    // Written beside the target and renamed over it: a failed save leaves the old file.
    // A failure is told by the file's name and the system's reason.
    zCSaveBeside beside;
    // A step runs only if the ones before it returned 0, so Commit is not reached after a failed
    // write, and the code reported is that of the first failure.
    int32_t answer = beside.Begin(chosen, stream);
    if (answer == 0) answer = Send(MsgTo::kBackbone, kMsgWriteSwatches, this, &stream);
    if (answer == 0) answer = beside.Commit(stream);
    if (answer != 0) ReportWriteProblem(answer, chosen);
    return kSuccess;
}

// ---- messages ----

int32_t CKV3SwatchFloater::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    // Null when the message does not come from a control, as with the backbone's; the control
    // cases below check for it.
    auto* control = dynamic_cast<CKV2Control*>(sender);
    switch (id) {
        case kMsgControlPressed.id:
            if (!control || !control->widget) return 0;
            // Of the presses, just those on the two resize handles are taken here; other controls
            // act on release.
            if (control->widget->resourceId != kSwatchResizeAId && control->widget->resourceId != kSwatchResizeBId)
                return 0;
            (void)OnResizePressed(control);
            return 2;
        case kMsgControlReleased.id: (void)OnControlReleased(control); return 0;
        case kMsgControlRightReleased.id: {
            if (!control || !control->widget) return 0;
            const uint32_t widgetId = control->widget->resourceId;
            if (widgetId == kSwatchRowId || widgetId == kSwatchCellId) (void)ShowSwatchMenu(control);
            return 0;
        }
        case kMsgPopupItemChosen.id: return OnMenuItem(dynamic_cast<CKV2PopupMenu*>(sender), static_cast<int32_t>(param));
        case kMsgSwatch.id:
            // The same message id also serves for reading a swatch, so the cells are rebuilt only
            // when a swatch was set.
            if (set && !renaming) (void)Rebuild(0);
            return 0;
        case kMsgDeleteSwatch.id:
            if (renaming) return 0;
            if (Rebuild(1) != kSuccess) ReportAppError(kCreateObjectError, kSwatchRebuildErrorId);
            return 0;
        case kMsgSwatchesReplaced.id:
        case kMsgOpenPainting.id:
            // Another list may now be in place, so the cells are brought in line with it.
            if (!renaming) (void)Rebuild(0);
            return 0;
        default: return 0;
    }
}

zResult CKV3SwatchFloater::OnShowing(int32_t, int32_t, intptr_t arg, intptr_t arg2) {
    // User value 3 of the root is 0 from Setup until the first showing, so a later showing keeps
    // the place the user gave the floater. If the colour picker has no root widget at that moment,
    // the first placement is skipped for good.
    if (rootWidget && rootWidget->GetUserValue(3) == 0) {
        (void)rootWidget->SetUserValue(3, 1);
        CPGXBackdrop* main = MainBackdrop();
        CBackdropPane* picker = main ? main->Pane(CPaneKind::kColourPicker) : nullptr;
        CWidget* pickerRoot = picker ? picker->GetRootWidget() : nullptr;
        if (pickerRoot) {
            // The floater's lower right corner overlaps the picker's upper left by 50 each way.
            // With the picker at (600, 400) and a floater of 200 by 300, this gives x = 600 - 200
            // + 50 = 450 and y = 400 - 300 + 50 = 150.
            const int32_t x = pickerRoot->bounds.left - rootWidget->GetWidth() + kSwatchFirstOverlap;
            const int32_t y = pickerRoot->bounds.top - rootWidget->GetHeight() + kSwatchFirstOverlap;
            (void)rootWidget->SetPosition(x, y, 0);
            SetTrackRest(x, y);
        }
    }
    // These are the values Restore gives to Show. The cells are then kept as they are, and with
    // them the scroll position that Rebuild would reset.
    if (arg == 1 && arg2 == 0) return kSuccess;
    return Rebuild(0);
}
