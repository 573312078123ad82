/*
 * Shows the document's layers as a scrolling list of rows, the highest index at the top, and keeps
 * it in step with the layer manager, which it questions through backbone messages. OnMessage leads
 * to a change in single rows or to SyncRows, which inserts one row where it can and otherwise
 * falls back on RebuildRows. Changed heights and visibility pass through LayoutRows and then
 * Relayout, which sizes the pane, track and thumb. Rows are found by the layer index in their user
 * value 7, so those numbers must follow the manager's order.
 */
#include "app/panes/layers/CKV2LayerStack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/core/CoreMessages.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/layers/LayerRows.h"
#include "framework/core/base/zError.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/host/clock.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/text/widgets/TextWithin.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

// Rows are this much wider than their thumbnail; a paint row this much taller (23 with
// its name, whose line the row's layout keeps between the thumbnail's frame and the
// row's foot).
constexpr int32_t kRowExtraWidth = 60;
constexpr int32_t kRowExtraHeight = 12;
constexpr int32_t kRowNamedExtraHeight = 23;
constexpr float kRowNameScale = 1.15f;
// A paint row's name keeps this far from the row's right edge.
constexpr int32_t kRowNameRightMargin = 4;
constexpr float kRowButtonLit = 50.0f;
// The pane's margins around the list, and its least height.
constexpr int32_t kPaneExtraWidth = 21;
constexpr int32_t kPaneExtraHeight = 44;
constexpr int32_t kPaneParentMargin = 55;
constexpr int32_t kPaneMinHeight = 120;
// Above the colour picker at start-up.
constexpr int32_t kPickerGap = 40;
constexpr int32_t kThumbMinHeight = 20;
constexpr int32_t kTrackMargin = 10;
constexpr int32_t kThumbInset = 5;

CImage* SharedImage(uint32_t id) { return CImage::FindOrCreateFromRes(id, nullptr, nullptr); }

}  // namespace

// The height is fixed and the width follows the document's proportions, within the two limits. For
// 1920 x 1080, 1080 / 60 is 18 and 1920 / 18 rounds to 107 before the limits apply. A height of 0
// would divide by zero, hence the early answer.
zCPoint LayerThumbnailSize(int32_t width, int32_t height) {
    if (height <= 0) return zCPoint(kThumbnailMinWidth, kThumbnailHeight);
    const float t = static_cast<float>(width) / (static_cast<float>(height) / 60.0f);
    auto w = static_cast<int32_t>(std::lround(t));
    if (w < kThumbnailMinWidth) w = kThumbnailMinWidth;
    if (w >= kThumbnailMaxWidth) w = kThumbnailMaxWidth;
    return zCPoint(w, kThumbnailHeight);
}

// Turns the thumb's place into the list's top, which is zero or negative as the list slides up
// behind the viewport. With the thumb at 55, 100 of space, a viewport of 200 and a list of 600,
// the thumb is halfway, so the top is 0.5 * -400 = -200. A list that fits stays at 0.
int32_t ListTopForThumb(int32_t thumbTop, int32_t space, int32_t viewportHeight, int32_t listHeight) {
    if (space <= 0 || listHeight <= viewportHeight) return 0;
    const float f = static_cast<float>(thumbTop - kThumbInset) / static_cast<float>(space) *
                    static_cast<float>(viewportHeight - listHeight);
    return static_cast<int32_t>(std::lround(f));
}

// The step grows by 2 for each five scrolls: 4 for counts 0 to 3, 6 from 4, 8 from 9, and the cap
// of 40 from 89 on.
int32_t AutoScrollStep(int32_t scrolls) { return std::min(4 + 2 * ((scrolls + 1) / 5), 40); }

CKV2LayerStack::CKV2LayerStack() {
    rootResourceId = kLayerStackId;
    rootKind = kPaneKindImage;
    handleId = static_cast<int32_t>(kLayerStackHandleId);
    modal = 0;
    expandedPosition = zCFPoint(-6.0f, 0.0f);
    // A starting value: Relayout replaces the x by one taken from the pane's real width.
    collapsedPosition = zCFPoint(-29.0f, 0.0f);
}

CKV2LayerStack::~CKV2LayerStack() {
    (void)ClearRows();
    DeleteControls(paneButtons);
}

// ---- the layer manager's answers ----

bool CKV2LayerStack::AskCount(int32_t* count) {
    *count = 0;
    return Query(MsgTo::kBackbone, kMsgLayerCount, this, count) == kSuccess;
}

bool CKV2LayerStack::AskCurrent(int32_t* current) {
    *current = -1;
    return Query(MsgTo::kBackbone, kMsgSelectLayer, this, current) == kSuccess;
}

// Null outputs are skipped, so a caller asks for just the fields it needs. When the question fails
// the outputs keep their values, which is why callers set defaults first.
bool CKV2LayerStack::AskRecord(int32_t index, int32_t* kind, int32_t* groupStart, int32_t* listed) {
    CLayerGroupState record;
    record.layerIndex = index;
    if (Query(MsgTo::kBackbone, kMsgGetGroupState, this, &record) != kSuccess) return false;
    if (kind) *kind = record.kind;
    if (groupStart) *groupStart = record.groupStart;
    if (listed) *listed = record.listed;
    return true;
}

// The lowest y the pane's foot may reach. The picker's height is taken off the backdrop's, not its
// position read, so the picker counts as standing at the foot: 900 - 250 gives 650. Without a main
// backdrop the parent's height serves.
int32_t CKV2LayerStack::BottomLimit() {
    CPGXBackdrop* backdrop = MainBackdrop();
    if (!backdrop) return rootWidget && rootWidget->parent ? rootWidget->parent->GetHeight() : 0;
    CBackdropPane* picker = backdrop->Pane(CPaneKind::kColourPicker);
    CWidget* pickerRoot = picker ? picker->GetRootWidget() : nullptr;
    return backdrop->GetHeight() - (pickerRoot ? pickerRoot->GetHeight() : 0);
}

// ---- set-up ----

zResult CKV2LayerStack::Setup() {
    // The list, the thumb and the new-layer button are required, and Setup stops at the first one
    // missing. The handle, the menu holder and the shade are optional.
    if (!topImage) topImage = SharedImage(kStackTopImageId);
    if (!bottomImage) bottomImage = SharedImage(kStackBottomImageId);
    if (!topImage || !bottomImage) return kCreateObjectError;
    list = rootWidget->FindById(kLayerStackListId);
    if (!list) return kResourceNotFound;
    listBinding_.Attach(list);
    listBinding_.Bind<kCallbackRightDown>(OnListRightDown, reinterpret_cast<uintptr_t>(this));
    thumb = rootWidget->FindById(kLayerStackThumbId);
    if (!thumb) return kResourceNotFound;
    thumbBinding_.Attach(thumb);
    thumbBinding_.Bind<kCallbackLeftDown>(OnThumbDown, reinterpret_cast<uintptr_t>(this));
    thumbImage = SharedImage(kStackThumbImageId);
    if (!thumbImage) return kResourceNotFound;
    if (auto* shade = dynamic_cast<CWidgetEffectGradient*>(CWidgetEffectGradient::Create())) {
        (void)shade->gradient.AddPoint(CPixel(0xFFFFFFFFu), 0.0f);
        (void)shade->gradient.AddPoint(CPixel(0xFF000000u), 1.0f);
        shade->angle = 90.0f;
        shade->opacity = 25;
        // A shade the root does not accept still belongs to this method and is deleted here.
        if (rootWidget->SetOverEffect(shade, 0, 0) != kSuccess) delete shade;
    }
    if (handle) {
        stackHandleBinding_.Attach(handle);
        stackHandleBinding_.Bind<kCallbackLeftDown>(OnStackHandleDown, reinterpret_cast<uintptr_t>(this));
    }
    if (CWidget* holder = rootWidget->FindById(kLayerStackMenuHolderId); holder && holder->GetChildAt(0)) {
        auto* button = new CKV2Button();
        if (!button || button->Attach(holder->GetChildAt(0), this, nullptr, -1) != kSuccess) {
            // Until paneButtons has accepted the button, this method owns it, so both failures
            // delete it. Afterwards the destructor frees it through DeleteControls.
            delete button;
            return kCreateObjectError;
        }
        if (paneButtons.Add(button) != kSuccess) {
            delete button;
            return kCreateObjectError;
        }
    }
    CWidget* newLayer = rootWidget->FindById(kLayerStackNewLayerId);
    if (!newLayer) return kResourceNotFound;
    if (!AttachControl<CKV2Button>(newLayer, this, paneButtons)) return kCreateObjectError;
    auto* glow = new CTimeStep(0.0f, 0.0f, 0.5f, 1.0f, 1);
    if (!glow) return kCreateObjectError;
    // The old object is fetched first and deleted after the slot holds the new one, so the slot
    // does not point to freed memory in between.
    zCCmdTarget* previous = newLayer->GetUserObject(0);
    newLayer->SetUserObject(0, glow);
    if (previous != glow) delete previous;
    newLayerBinding_.Attach(newLayer);
    newLayerBinding_.Bind<kCallbackHeartbeat>(OnNewLayerHeartbeat, reinterpret_cast<uintptr_t>(this));
    // Start position above the picker, with a gap of 40: a backdrop of 900, a picker of 250 and a
    // pane of 300 give y = 900 - 250 - 40 - 300 = 310. Without a picker the resource's position
    // stays.
    if (CPGXBackdrop* backdrop = MainBackdrop()) {
        CBackdropPane* picker = backdrop->Pane(CPaneKind::kColourPicker);
        if (CWidget* pickerRoot = picker ? picker->GetRootWidget() : nullptr)
            (void)rootWidget->SetY(backdrop->GetHeight() - pickerRoot->GetHeight() - kPickerGap -
                                       rootWidget->GetHeight(),
                                   0);
    }
    return kSuccess;
}

// ---- messages ----

int32_t CKV2LayerStack::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    const int32_t redraw = 1;
    switch (id) {
        case kMsgDocumentSetup.id: {
            const CProjectInfo* info = kMsgDocumentSetup.Arg(param);
            if (!info) return kBadParameter;
            // The backbone hears of the size before the pane adopts it, so a refusal leaves the
            // old size and rows in place. thumbnailSize must be set before the rows are made,
            // since their width comes from it.
            zCPoint size = LayerThumbnailSize(info->width, info->height);
            if (const int32_t r = Send(MsgTo::kBackbone, kMsgPreviewSize, this, &size)) return r;
            thumbnailSize = size;
            // A pane that is not shown goes through OpenDocked, which makes the rows itself on its
            // way to being opened.
            if (IsShown())
                (void)RebuildRows(0);
            else
                (void)OpenDocked();
            return 0;
        }
        case kMsgStrokeEnded.id: (void)RefreshPreview(kMsgStrokeEnded.Arg(param), redraw); return 0;
        case kMsgTracingToLayer.id: (void)RefreshPreview(-1, redraw); return 0;
        case kMsgRefreshCanvas.id:
            // An argument of 0 does not touch the rows.
            if (kMsgRefreshCanvas.Arg(param) != 0) {
                (void)SyncRows(0);
                // Shown at once: a refresh that comes after the canvas's own update (a
                // paste) has no later present to carry the new rows. A caller holding
                // the window's updates keeps them held.
                if (IsShown()) (void)rootWidget->Present();
            }
            return 0;
        case kMsgCurrentLayerChanged.id: (void)UpdateHighlight(kMsgCurrentLayerChanged.Arg(param)); return 0;
        case kMsgLayerOpacity.id:
            if (const CLayerValue* v = kMsgLayerOpacity.Arg(param)) (void)RefreshPreview(v->index, redraw);
            return 0;
        case kMsgLayerVisibility.id:
            // A value of -1.0 stands for a change to the whole stack: the index passed on is then
            // -1 and UpdateEyes goes through every layer.
            if (const CLayerValue* v = kMsgLayerVisibility.Arg(param))
                (void)UpdateEyes(v->f == -1.0f ? -1 : v->index, redraw);
            return 0;
        case kMsgNewLayer.id: {
            int32_t current = -1;
            if (AskCurrent(&current)) (void)ScrollToLayer(current, 0);
            return 0;
        }
        case kMsgClearLayer.id: (void)RefreshPreview(kMsgClearLayer.Arg(param), redraw); return 0;
        case kMsgLayerBlendMode.id:
            // The same message id also serves as a question, as in UpdateBlendBadge, so only a
            // call that sets the value changes the badge.
            if (const CLayerValue* v = kMsgLayerBlendMode.Arg(param); v && set)
                (void)UpdateBlendBadge(v->index, redraw, nullptr);
            return 0;
        case kMsgLayerName.id:
            if (const CLayerNameValue* v = kMsgLayerName.Arg(param); v && set && v->name) {
                // A copy, so that the questions and layout SetRowName sets off do not depend on
                // the sender's string.
                const zCString name = *v->name;
                (void)SetRowName(v->index, name, redraw, nullptr);
            }
            return 0;
        case kMsgGroupOpenState.id:
            if (const CLayerValue* v = kMsgGroupOpenState.Arg(param); v && set) (void)LayoutRows(v->index, redraw);
            return 0;
        case kMsgLayerPaperChanged.id: (void)RefreshThumbnails(kMsgLayerPaperChanged.Arg(param), redraw); return 0;
        case kMsgLayerCellsRestored.id: (void)RefreshPreview(kMsgLayerCellsRestored.Arg(param), redraw); return 0;
        case kMsgControlPressed.id: return OnControlPressed(dynamic_cast<CKV2Control*>(sender), param);
        case kMsgControlReleased.id: (void)OnControlReleased(dynamic_cast<CKV2Control*>(sender)); return 0;
        case kMsgPopupItemChosen.id: {
            auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
            if (menu) (void)OnPopupChosen(menu->descriptionId, kMsgPopupItemChosen.Arg(param));
            return 0;
        }
        default: return 0;
    }
}

// The rows must exist before ScrollToLayer, which finds its row through rowButtons. The root is
// told of the opening last, so a failure on the way leaves it untold.
zResult CKV2LayerStack::OnShowing(int32_t, int32_t, intptr_t, intptr_t) {
    (void)ClearRows();
    if (const zResult r = RebuildRows(0)) return r;
    int32_t current = -1;
    if (!AskCurrent(&current)) return kBadParameter;
    if (const zResult r = ScrollToLayer(current, 0)) return r;
    return Send(MsgTo::kRoot, kMsgLayerStackOpened, this, 1);
}

zResult CKV2LayerStack::OpenDocked() {
    // Once opened_ is set, later document set-ups do not open the pane again from here, so a pane
    // the user has closed is not brought back.
    if (!rootWidget || opened_) return kSuccess;
    CPGXBackdrop* main = MainBackdrop();
    if (main && main->PanesHidden()) {
        // Every pane is hidden: the rows are made now and the pane comes back with the
        // others.
        (void)ClearRows();
        if (const zResult r = RebuildRows(0)) return r;
        opened_ = true;
        return main->RememberHiddenPane(this);
    }
    if (const zResult r = Show(0, 1, 0, 0, nullptr)) return r;
    // Show can succeed without the pane being on screen; opened_ then stays false and the next
    // document set-up tries again.
    opened_ = IsShown() != 0;
    return kSuccess;
}

zResult CKV2LayerStack::OnHiding(int32_t, int32_t, int32_t, int32_t) {
    (void)Send(MsgTo::kRoot, kMsgLayerStackOpened, this, 0);
    // The root's answer is ignored, so it cannot hold up the hiding.
    return kSuccess;
}

// ---- the rows ----

CWidget* CKV2LayerStack::FindRowWidget(int32_t index) {
    if (!list) return nullptr;
    for (int32_t i = 0; i < list->children.size; ++i) {
        CWidget* row = list->children.data[i];
        // The marker sits among the list's children without being a layer's row, so it is passed
        // over even when its number matches.
        if (row && static_cast<int32_t>(row->GetUserValue(7)) == index && row->resourceId != kLayerStackMarkerId)
            return row;
    }
    return nullptr;
}

zResult CKV2LayerStack::ClearRows() {
    // Bindings and controls refer to the rows' widgets and therefore go before the widgets are
    // deleted. Emptying shownLayers_ also makes the next SyncRows rebuild, because AddedPaintLayer
    // refuses an empty snapshot.
    for (int32_t i = 0; i < thumbnailBindings_.size; ++i) delete thumbnailBindings_.data[i];
    thumbnailBindings_.RemoveAll();
    DeleteControls(rowButtons);
    DeleteControls(rowControls);
    shownLayers_.clear();
    if (list) (void)list->DeleteAllChildren(0);
    return kSuccess;
}

// Throws away the rows and makes them anew from the manager's records. If the current layer or the
// count cannot be asked, the list stays empty and the error is returned before any layout.
zResult CKV2LayerStack::RebuildRows(int32_t redraw) {
    const CBackdropStateGuard guard(BackdropOf(rootWidget));
    (void)ClearRows();
    int32_t current = -1;
    int32_t count = 0;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgSelectLayer, this, &current)) return r;
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgLayerCount, this, &count)) return r;
    // Before a document has set the thumbnail size, the rows are made for a square thumbnail.
    const int32_t width = (thumbnailSize.x > 0 ? thumbnailSize.x : kThumbnailHeight) + kRowExtraWidth;
    list = rootWidget->FindById(kLayerStackListId);
    if (!list) return kResourceNotFound;
    zResult result = kSuccess;
    bool rowsMissing = false;
    {
        // A row's widgets and pictures that memory cannot hold are told once, below, in
        // the pane's words rather than in the framework's, part by part.
        const zCHeldReports held;
        CLayerRowBuilder builder(this, list, width);
        // Built from the highest index down, the order in which LayoutRows stacks them.
        for (int32_t i = count - 1; i >= 0; --i) {
            CLayerGroupState record;
            record.layerIndex = i;
            if (Query(MsgTo::kBackbone, kMsgGetGroupState, this, &record) != kSuccess) {
                result = kCreateObjectError;
                break;
            }
            // The rows that can be made are, so that the pane shows every layer it can.
            if (builder.Build(i, record.kind, i == current) != kSuccess) rowsMissing = true;
        }
    }
    // The snapshot is kept only when it matches a full set of rows. Otherwise it is emptied, so
    // the next SyncRows cannot insert a row into an incomplete list.
    if (result != kSuccess || rowsMissing || !AskShownLayers(&shownLayers_)) shownLayers_.clear();
    (void)list->SetWidth(width, 0);
    (void)LayoutRows(-1, 0);
    if (redraw) (void)rootWidget->Present();
    RowsMade(!rowsMissing);
    return result;
}

void CKV2LayerStack::RowsMade(bool whole) {
    rowsOwed_ = !whole;
    // Taken after the attempt, so the interval in MakeOwedRows counts from the end of the last
    // try, however long that took.
    rowsTriedAt_ = host::Microseconds();
    if (whole) {
        // A full set of rows rearms the message, so a later shortage is told again.
        rowsToldMissing_ = false;
        return;
    }
    // Told once while rows stay missing; the heartbeat makes them as memory allows.
    if (rowsToldMissing_) return;
    // Set before the report, so a rebuild that happened during it would not tell the same shortage
    // twice.
    rowsToldMissing_ = true;
    ReportAppError(kOutOfMemory, kRowsMissingTextId);
}

void CKV2LayerStack::MakeOwedRows() {
    // Called repeatedly, this costs little: it returns at once unless rows are owed, the pane is
    // shown and the interval since the last try has passed.
    if (!rowsOwed_ || !IsShown() || host::Microseconds() - rowsTriedAt_ < kOwedRowsInterval) return;
    (void)RebuildRows(1);
}

// Records the kind of each layer in index order and, for a paint layer, its preview image as
// identity. On false the vector may be partly filled, so callers must not keep it.
bool CKV2LayerStack::AskShownLayers(std::vector<ShownLayer>* layers) {
    layers->clear();
    int32_t count = 0;
    if (!AskCount(&count)) return false;
    // A negative count would become a huge size in the cast.
    layers->resize(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) {
        ShownLayer& layer = (*layers)[static_cast<size_t>(i)];
        if (!AskRecord(i, &layer.kind, nullptr, nullptr)) return false;
        if (layer.kind == kLayerKindPaint) layer.identity = QueryLayerPreviewImage(GetGlobalBackbone(), i);
    }
    return true;
}

// Finds the single paint layer that turns `before` into `now`, or gives -1 for any other change.
// With A B C before and A X B C now, the match stops at k = 1; B and C are then found one place
// further on, so the answer is 1.
int32_t CKV2LayerStack::AddedPaintLayer(const std::vector<ShownLayer>& before, const std::vector<ShownLayer>& now) {
    if (before.empty() || now.size() != before.size() + 1) return -1;
    const auto same = [](const ShownLayer& a, const ShownLayer& b) {
        return a.kind == b.kind && a.identity == b.identity;
    };
    size_t k = 0;
    while (k < before.size() && same(before[k], now[k])) ++k;
    for (size_t i = k; i < before.size(); ++i)
        if (!same(before[i], now[i + 1])) return -1;
    // When the whole of `before` matched, k equals its size, which is still a valid index because
    // `now` is one longer: the layer was added on top.
    const ShownLayer& added = now[k];
    if (added.kind != kLayerKindPaint || !added.identity) return -1;
    // A layer that was shown before is not new (a paint layer's preview names it alone).
    for (const ShownLayer& layer : before)
        if (layer.identity == added.identity) return -1;
    return static_cast<int32_t>(k);
}

// Makes room in the numbering for a layer inserted at `from`: rows at or above it move up by one.
// It must run before the new row is built, or two rows would carry the same number and
// FindRowWidget could return the wrong one.
void CKV2LayerStack::ShiftRowsUp(int32_t from) {
    for (int32_t i = 0; i < list->children.size; ++i) {
        CWidget* row = list->children.data[i];
        const auto index = static_cast<int32_t>(row->GetUserValue(7));
        if (row->resourceId == kLayerStackMarkerId || index < from) continue;
        (void)row->SetUserValue(7, static_cast<uint32_t>(index + 1));
        // The thumbnail carries the layer index too, in its user value 0, and has to move with its
        // row.
        if (CWidget* thumbnail = row->FindById(kRowThumbnailId))
            (void)thumbnail->SetUserValue(0, static_cast<uint32_t>(index + 1));
    }
    for (zCArray<CKV2Control*>* controls : {&rowButtons, &rowControls})
        for (int32_t i = 0; i < controls->size; ++i) {
            CKV2Control* control = controls->data[i];
            if (control->id < from) continue;
            // The parts that carry their index besides the row itself.
            if (control->widget && control->widget->parent != list &&
                static_cast<int32_t>(control->widget->GetUserValue(7)) == control->id)
                (void)control->widget->SetUserValue(7, static_cast<uint32_t>(control->id + 1));
            // Raised last, because the test above compares the widget's number with the old id.
            ++control->id;
        }
}

zResult CKV2LayerStack::SyncRows(int32_t redraw) {
    std::vector<ShownLayer> now;
    // The short circuits matter: without a list, or with a failed question, the answer is -1 and
    // the rows are rebuilt from nothing.
    const int32_t added = list && AskShownLayers(&now) ? AddedPaintLayer(shownLayers_, now) : -1;
    int32_t current = -1;
    if (added < 0 || !AskCurrent(&current)) return RebuildRows(redraw);
    const CBackdropStateGuard guard(BackdropOf(rootWidget));
    ShiftRowsUp(added);
    // The new row takes the width of the rows already there, so that the list stays even.
    const int32_t width = list->GetWidth();
    CLayerRowBuilder builder(this, list, width);
    zResult built = kSuccess;
    {
        // What the row could not be made of is the rebuild's to tell.
        const zCHeldReports held;
        built = builder.Build(added, kLayerKindPaint, added == current);
    }
    // The numbers are already shifted here and the new row may be half made; the rebuild begins
    // with ClearRows, which discards both.
    if (built != kSuccess) return RebuildRows(redraw);
    // The other rows keep their widgets: what changed in their layers since they were
    // drawn (a painting read into them, an area rendered anew, an undo that put back a
    // merged layer's name, eye and blend mode) is drawn now.
    for (size_t i = 0; i < now.size(); ++i)
        if (static_cast<int32_t>(i) != added && now[i].kind == kLayerKindPaint) RefreshRow(static_cast<int32_t>(i));
    // From here the snapshot describes the rows again, as the next SyncRows expects. The highlight
    // is renewed after it because the builder marked just the new row, while the former current
    // row may still be lit.
    shownLayers_ = std::move(now);
    (void)UpdateHighlight(current);
    (void)LayoutRows(-1, 0);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

void CKV2LayerStack::RefreshRow(int32_t index) {
    // A layer whose row was not made is passed over. The steps below draw nothing on screen
    // themselves; SyncRows presents once at the end if asked.
    CWidget* row = FindRowWidget(index);
    if (!row) return;
    (void)RefreshPreview(index, 0);
    (void)SetRowName(index, AskLayerName(this, index), 0, row);
    (void)UpdateEyes(index, 0);
    (void)UpdateBlendBadge(index, 0, nullptr);
}

// Writes the name into a paint row's or a group row's label and fits the row to it. A caller that
// holds the row passes it and spares the search; a group's end has no name and is left alone.
zResult CKV2LayerStack::SetRowName(int32_t index, const zCString& name, int32_t redraw, CWidget* row) {
    if (!row) row = FindRowWidget(index);
    int32_t kind = -1;
    if (!row || !AskRecord(index, &kind, nullptr, nullptr) || kind == kLayerKindGroupEnd) return kSuccess;
    const bool paint = kind == kLayerKindPaint;
    auto* label = dynamic_cast<CTxWidget*>(row->FindById(paint ? kRowNameId : kGroupNameId));
    if (!label) return kSuccess;
    // Without a name the label is hidden, and a paint row shrinks to the thumbnail's height plus
    // 12; with one it is the thumbnail's height plus 23.
    if (name.Length() == 0) {
        (void)label->SetVisible(0, 0);
        if (paint) (void)row->SetHeight(thumbnailSize.y + kRowExtraHeight, 0);
    } else {
        // A paint row's name may run from the label's left edge to 4 short of the row's right: 160
        // - 10 - 4 = 146 for a row of 160 and a label at 10.
        const int32_t room = paint ? row->GetWidth() - label->bounds.left - kRowNameRightMargin : row->GetWidth();
        (void)SetTextWithin(label, name, room, 1, 0);
        (void)label->SetVisible(1, 0);
        if (!paint) {
            CWidget* info = row->FindById(kGroupInfoId);
            CWidget* arrow = row->FindById(kGroupArrowId);
            const int32_t left = info ? info->bounds.right : 0;
            const int32_t right = arrow ? arrow->bounds.left : row->GetWidth();
            // A group's name is centred in the row if it is no wider than the gap between info and
            // arrow. In a row of 160 with a gap of 120, a name of 90 goes to 80 - 45 = 35. A wider
            // one is set at the gap's left edge and fitted into it.
            if (right - left < label->GetWidth()) {
                (void)label->SetJustification(0, 0, 0);
                (void)label->SetWidth(right - left, 0);
                (void)label->SetPosition(left, 0, 0);
                (void)SetTextWithin(label, name, right - left, 0, 0);
            } else {
                (void)label->SetJustification(2, 0, 0);
                (void)label->SetX(row->GetWidth() / 2 - label->GetWidth() / 2, 0);
            }
        } else if (row->GetHeight() != thumbnailSize.y + kRowNamedExtraHeight) {
            (void)row->SetHeight(thumbnailSize.y + kRowNamedExtraHeight, 0);
        }
    }
    if (redraw) {
        // A paint row may have changed its height, which moves the rows below it, so the layout
        // runs from this row down.
        if (paint) (void)LayoutRows(index, redraw);
        (void)row->Present();
    }
    return kSuccess;
}

// Stacks the listed rows from `index` down to layer 0 and then resizes the pane. An index outside
// the stack, such as -1, starts at the top layer.
zResult CKV2LayerStack::LayoutRows(int32_t index, int32_t redraw) {
    if (!list) return kSuccess;
    int32_t count = 0;
    (void)AskCount(&count);
    if (index < 0 || index >= count) index = count - 1;
    int32_t y = 0;
    // A layout that begins below the top continues from the foot of the row above it.
    if (index < count - 1)
        if (CWidget* above = FindRowWidget(index + 1)) y = above->bounds.bottom;
    for (int32_t i = index; i >= 0; --i) {
        CWidget* row = FindRowWidget(i);
        if (!row) continue;
        int32_t kind = -1;
        int32_t listed = 0;
        // A layer whose record cannot be had keeps its row as it was and takes no part in the
        // stacking.
        if (!AskRecord(i, &kind, nullptr, &listed)) continue;
        if (listed) {
            if (kind == kLayerKindGroupOpen || kind == kLayerKindGroupClosed)
                if (auto* arrow = dynamic_cast<CImWidget*>(row->FindById(kGroupArrowId)))
                    (void)arrow->SetImageIndex(kind == kLayerKindGroupOpen ? 1 : 0, 0, 0);
            (void)row->SetVisible(1, 0);
            (void)row->SetY(y, 0);
            // Hidden rows do not advance y, so a closed group leaves no gap: rows 72 and 83 high,
            // a hidden one, then another get the tops 0, 72 and 155.
            y = row->bounds.bottom;
        } else {
            (void)row->SetVisible(0, 0);
        }
    }
    (void)list->SetHeight(y, 0);
    (void)Relayout(0);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// Fits the pane to the list, then works inward: root size and place, background, track, thumb and
// list. The order matters, as each step measures what an earlier one has set.
zResult CKV2LayerStack::Relayout(int32_t redraw) {
    if (!list) return kResourceNotFound;
    CWidget* parent = rootWidget->parent;
    const int32_t limit = BottomLimit();
    // The list's height plus 44, but at most the parent's less 55: a parent of 900 and a list of
    // 300 give min(845, 344) = 344. The limit comes after the minimum of 120, so in a very low
    // window it wins.
    int32_t height = std::min((parent ? parent->GetHeight() : limit) - kPaneParentMargin,
                              list->GetHeight() + kPaneExtraHeight);
    if (height < kPaneMinHeight) height = kPaneMinHeight;
    if (height > limit) height = limit;
    // Read before the resize, because the foot is what stays put: with the foot at 640, a new
    // height of 344 puts the top at 296, and the pane grows upward.
    const int32_t oldBottom = rootWidget->bounds.bottom;
    (void)rootWidget->SetSize(list->GetWidth() + kPaneExtraWidth, height, 0);
    int32_t top = oldBottom - height;
    if (top + height > limit) top = limit - height;
    if (top < 0) top = 0;
    (void)rootWidget->SetY(top, 0);
    // Leaves a strip 12 wide in view when collapsed: a pane 141 wide goes to x = -129.
    collapsedPosition.x = -(static_cast<float>(rootWidget->GetWidth()) - 12.0f);
    if (placement == 1) PlaceRoot(collapsedPosition.x, collapsedPosition.y, 0);
    (void)ComposeBackground();
    // trackLength is set here, before the thumb's size and position below, which are both computed
    // from it.
    if (auto* track = dynamic_cast<CImWidget*>(rootWidget->FindById(kLayerStackTrackId))) {
        if (CImage* trackImage = SharedImage(kStackTrackImageId); trackImage && track->SizeImageToWidget() == kSuccess &&
                                                                  track->GetImage())
            (void)StretchImageThreePart(track->GetImage(), trackImage, 0, 1);
        trackLength = track->GetHeight() - kTrackMargin;
    }
    (void)UpdateThumbSize(0);
    (void)UpdateThumbPosition(0);
    (void)ConfineEffect(nullptr);
    CWidget* viewport = list->parent;
    if (thumb && thumb->parent && viewport) {
        // The list is placed from the thumb, since a smaller list or a taller viewport can leave
        // its old top too high. With a list of 400 scrolled to -300 in a view of 200, a track
        // length of 190 and a thumb of 95, the thumb stops at 100; 95 of space then brings the
        // list to -200, its last valid place.
        const int32_t space = thumb->parent->GetHeight() - thumb->GetHeight() - kTrackMargin;
        (void)list->SetY(ListTopForThumb(thumb->bounds.top, space, viewport->GetHeight(), list->GetHeight()), 0);
    }
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

zResult CKV2LayerStack::ComposeBackground() {
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    if (!face || !topImage || !bottomImage) return kResourceNotFound;
    // The root has just been given a new size, so its image must be fitted to it before the top
    // and bottom pictures are composed into it.
    if (face->SizeImageToWidget() != kSuccess || !face->GetImage()) return kCreateObjectError;
    if (ComposeStackBackground(face->GetImage(), topImage, bottomImage) != kSuccess) return kCreateObjectError;
    (void)face->Invalidate(0);
    return kSuccess;
}

zResult CKV2LayerStack::UpdateThumbSize(int32_t redraw) {
    CWidget* viewport = list ? list->parent : nullptr;
    if (!thumb || !viewport) return kSuccess;
    const int32_t listHeight = list->GetHeight();
    const int32_t viewHeight = viewport->GetHeight();
    if (listHeight > viewHeight) {
        // The thumb is to the track as the viewport is to the list: 200 * 190 / 400 = 95.
        // Multiplying first keeps the integer division from losing the ratio, and a very long list
        // still gets a thumb of 20.
        const int32_t height = std::max(viewHeight * trackLength / listHeight, kThumbMinHeight);
        (void)thumb->SetVisible(1, redraw);
        // The picture is stretched again only when the height differs, which spares the work on a
        // plain relayout.
        if (height != thumb->GetHeight()) {
            (void)thumb->SetHeight(height, 0);
            if (auto* face = dynamic_cast<CImWidget*>(thumb);
                face && thumbImage && face->SizeImageToWidget() == kSuccess && face->GetImage())
                (void)StretchImageThreePart(face->GetImage(), thumbImage, 0, 1);
        }
    } else {
        (void)thumb->SetVisible(0, redraw);
    }
    return kSuccess;
}

// The counterpart of ListTopForThumb: puts the thumb where the list's scroll position says. A list
// that fits has no scroll range, and returning early also keeps the divisor below positive.
zResult CKV2LayerStack::UpdateThumbPosition(int32_t redraw) {
    CWidget* viewport = list ? list->parent : nullptr;
    if (!thumb || !viewport) return kSuccess;
    const int32_t listHeight = list->GetHeight();
    const int32_t viewHeight = viewport->GetHeight();
    if (listHeight <= viewHeight) return kSuccess;
    const int32_t thumbHeight = thumb->GetHeight();
    const int32_t y = std::abs(list->bounds.top);
    // A list scrolled by 100, with a track length of 190, a thumb of 95, a list of 400 and a view
    // of 200, gives 100 * 95 / 200 + 5 = 52. The second term stops the thumb at the track's end.
    const int32_t top =
        std::min(y * (trackLength - thumbHeight) / (listHeight - viewHeight) + kThumbInset,
                 trackLength - thumbHeight + kThumbInset);
    (void)thumb->SetY(top, redraw);
    return kSuccess;
}

zResult CKV2LayerStack::ScrollToLayer(int32_t index, int32_t redraw) {
    int32_t groupStart = -1;
    // A layer inside a group may have its row hidden, so the manager is asked to reveal it and the
    // rows are laid out again before their positions are read. A failed record is treated the same
    // way.
    if (!AskRecord(index, nullptr, &groupStart, nullptr) || groupStart >= 0) {
        if (Send(MsgTo::kBackbone, kMsgRevealLayer, this, index) == kSuccess) (void)LayoutRows(-1, 0);
    }
    CWidget* row = nullptr;
    for (int32_t i = 0; i < rowButtons.size; ++i)
        if (rowButtons.data[i]->id == index) row = rowButtons.data[i]->widget;
    CWidget* viewport = list ? list->parent : nullptr;
    if (!row || !viewport) return kSuccess;
    zCRect r = row->bounds;
    // Brings the row's bounds from the list's coordinates into the viewport's, so that 0 and the
    // viewport's height are the edges to test against.
    list->RectToParent(r);
    // The list moves just far enough: in a viewport of 200, a row from 170 to 242 moves it up by
    // 42. A row wholly in view leaves it where it is.
    if (r.top < 0) {
        (void)list->SetY(list->bounds.top - r.top, 0);
    } else if (r.bottom > viewport->GetHeight()) {
        (void)list->SetY(list->bounds.top - (r.bottom - viewport->GetHeight()), 0);
    }
    (void)UpdateThumbPosition(0);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// Shows the picture for the layer's blend mode, or hides the badge when there is none. A caller
// that already holds the badge passes it, and the row is then not searched for.
zResult CKV2LayerStack::UpdateBlendBadge(int32_t index, int32_t redraw, CWidget* badge) {
    if (!badge) {
        CWidget* row = FindRowWidget(index);
        badge = row ? row->FindById(kRowBadgeId) : nullptr;
    }
    if (!badge) return kSuccess;
    int32_t picture = -1;
    // Layer 0 is not asked for its mode: the picture stays -1 and its badge is hidden.
    if (index != 0) {
        CLayerValue value;
        value.index = index;
        if (Query(MsgTo::kBackbone, kMsgLayerBlendMode, this, &value) != kSuccess) return kSuccess;
        picture = BadgePictureOf(value.id);
    }
    if (picture >= 0)
        if (auto* image = dynamic_cast<CImWidget*>(badge->GetChildAt(0))) (void)image->SetImageIndex(picture, 0, redraw);
    const int32_t visible = picture >= 0 ? 1 : 0;
    if (badge->IsVisible() != visible) (void)badge->SetVisible(visible, redraw);
    return kSuccess;
}

// A negative index goes through the whole stack, skipping layers without a row; a single index
// without a row ends the loop.
zResult CKV2LayerStack::UpdateEyes(int32_t index, int32_t redraw) {
    int32_t count = 0;
    if (index < 0) (void)AskCount(&count);
    const int32_t first = index < 0 ? 0 : index;
    const int32_t last = index < 0 ? count - 1 : index;
    for (int32_t i = first; i <= last; ++i) {
        CWidget* row = FindRowWidget(i);
        if (!row) {
            if (index >= 0) break;
            continue;
        }
        auto* eye = dynamic_cast<CImWidget*>(row->FindById(kRowEyeId));
        if (!eye) continue;
        CLayerValue value;
        value.index = i;
        // A visibility of exactly 1.0 gives picture 0 and any other value picture 1. If the
        // question fails, the eye keeps its picture.
        if (Query(MsgTo::kBackbone, kMsgLayerVisibility, this, &value) != kSuccess) continue;
        (void)eye->SetImageIndex(value.f != 1.0f ? 1 : 0, 0, redraw);
    }
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// Lights the row whose control has the current layer's id and turns the others off, so -1 leaves
// none lit. Nothing is presented here; the caller or a later update does that.
zResult CKV2LayerStack::UpdateHighlight(int32_t current) {
    for (int32_t i = 0; i < rowButtons.size; ++i) {
        CKV2Control* control = rowButtons.data[i];
        if (CWidget* highlight = control->widget ? control->widget->FindById(kRowHighlightId) : nullptr)
            (void)highlight->SetVisible(control->id == current ? 1 : 0, 0);
    }
    return kSuccess;
}

zResult CKV2LayerStack::RefreshPreview(int32_t index, int32_t redraw) {
    // -1 stands for the current layer. If that cannot be asked, or the layer has no row, nothing
    // is drawn and the call still succeeds.
    if (index == -1 && !AskCurrent(&index)) return kSuccess;
    CWidget* row = FindRowWidget(index);
    auto* thumbnail = row ? dynamic_cast<CImWidget*>(row->FindById(kRowThumbnailId)) : nullptr;
    if (!thumbnail) return kSuccess;
    (void)DrawLayerThumbnail(this, thumbnail, index);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// Scales the previews the layers already have into the thumbnails, for one layer or, with a
// negative index, the whole stack. An index past the end gives an empty range.
zResult CKV2LayerStack::RefreshThumbnails(int32_t index, int32_t redraw) {
    int32_t count = 0;
    (void)AskCount(&count);
    const int32_t first = index < 0 ? 0 : index;
    const int32_t last = index < 0 ? count - 1 : std::min(index, count - 1);
    for (int32_t i = first; i <= last; ++i) {
        CWidget* row = FindRowWidget(i);
        auto* thumbnail = row ? dynamic_cast<CImWidget*>(row->FindById(kRowThumbnailId)) : nullptr;
        if (!thumbnail) continue;
        CImage* preview = QueryLayerPreviewImage(GetGlobalBackbone(), i);
        if (!preview || thumbnail->SizeImageToWidget() != kSuccess || !thumbnail->GetImage()) continue;
        // The image of a hidden row is brought up to date as well but not invalidated, so it is
        // right when its group opens.
        if (ScaleImage(thumbnail->GetImage(), preview, 1) == kSuccess && row->IsVisible())
            (void)thumbnail->InvalidateBounds(0);
    }
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// Limits the root's effect to a strip across its foot as high as the button: a root of 344 and a
// button of 30 give y from 314 to 344. The strip is in the root's coordinates, so Relayout calls
// this after each change of size.
zResult CKV2LayerStack::ConfineEffect(CWidget* button) {
    if (!button) button = rootWidget->FindById(kLayerStackNewLayerId);
    if (!button) return kResourceNotFound;
    CWidgetEffectBase* glow = rootWidget->GetFrontEffect(1);
    if (!glow) return kSuccess;
    glow->ClearArea(0);
    (void)glow->AddArea(zCRect(0, rootWidget->GetHeight() - button->GetHeight(), rootWidget->GetWidth(),
                               rootWidget->GetHeight()),
                        0);
    return kSuccess;
}

// The argument is the wanted foot of the pane, from which the top is worked out. With a limit of
// 650 and a height of 344, a foot of 700 gives 650 - 344 = 306. Without a picker pane nothing
// moves.
zResult CKV2LayerStack::SetTop(int32_t bottom) {
    CPGXBackdrop* backdrop = MainBackdrop();
    if (!rootWidget || !backdrop || !backdrop->Pane(CPaneKind::kColourPicker)) return kSuccess;
    const int32_t limit = BottomLimit();
    const int32_t height = rootWidget->GetHeight();
    int32_t top = bottom - height;
    if (bottom > limit) top = limit - height;
    if (top < 0) top = 0;
    return rootWidget->SetY(top, 0);
}

// Keeps the pane's centre at the same share of the window's height. From 900 to 600 a centre of
// 450 becomes 300, so a pane of 344 gets the top 300 - 172 = 128; a picker of 250 lowers the limit
// to 350, which pulls the top to 6.
zResult CKV2LayerStack::OnWindowResized(const zCPoint& previousSize, int32_t redraw) {
    CPGXBackdrop* backdrop = MainBackdrop();
    // The previous height is a divisor below, so zero or less ends the call here.
    if (!rootWidget || !backdrop || previousSize.y <= 0) return kSuccess;
    const int32_t centre = (rootWidget->bounds.top + rootWidget->bounds.bottom) / 2;
    const float r = static_cast<float>(backdrop->GetHeight()) *
                    (static_cast<float>(centre) / static_cast<float>(previousSize.y));
    int32_t top = static_cast<int32_t>(std::lround(r)) - rootWidget->GetHeight() / 2;
    const int32_t limit = BottomLimit();
    if (top > limit - rootWidget->GetHeight()) top = limit - rootWidget->GetHeight();
    // Tested last, so a pane taller than the limit keeps its top edge in view.
    if (top < 0) top = 0;
    return rootWidget->SetY(top, redraw);
}
