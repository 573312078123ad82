/*
 * Builds and runs a pane that edits one painting layer or one layer group: its name, opacity,
 * blend mode and a list of commands. Setup creates the widgets and command rows according to mode.
 * OnShowing then stores the layer index in item, asks the backbone for that layer's values and
 * switches rows on or off. Edits go back to the backbone as messages carrying item, and incoming
 * opacity and blend messages for the same item redraw the fields. shownName remembers the name
 * last displayed or sent, so hiding the pane sends a name just when the field differs from it.
 */
#include "app/panes/layers/CKV3LayerInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/layers/CKV2LayerStack.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zReadSupport.h"
#include "framework/core/text/CTextList.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr int32_t kKeyEnter = 3;
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kStartWidth = 180;
// Added to a section's field width and label width when Setup works out how wide the pane must be.
constexpr int32_t kSectionRoom = 30;
constexpr int32_t kRowLabelRoom = 30;
constexpr int32_t kBottomMargin = 10;
constexpr float kRowLit = 90.0f;
constexpr int32_t kActiveOpacity = 180;
constexpr int32_t kInactiveOpacity = 80;
constexpr int32_t kBlendActiveOpacity = 180;
constexpr int32_t kBlendInactiveOpacity = 90;
// Horizontal travel, in the bar's own coordinates, that turns a press into a drag: a move of 4 is
// still a click, a move of 5 starts dragging.
constexpr int32_t kOpacityDragThreshold = 5;
constexpr float kNameFontSize = 12.0f;
constexpr float kNameScale = 1.15f;

// A failure is told with the text, under memory's title when memory ran out; a refusal
// (kHandledResult) was told by what refused.
void ReportFailure(zResult result, uint32_t stringId) {
    if (result == kHandledResult) return;
    ::ReportError(result == kOutOfMemory ? result : zResult(kCreateObjectError), PresetStringField(stringId).ToSystemCString());
}

// The record is both question and answer: the index goes in first and the backbone fills the rest.
// The fields of the record mean something to the caller just when this returns true.
bool AskRecord(zCCmdTarget* sender, int32_t index, CLayerGroupState* record) {
    record->layerIndex = index;
    return Query(MsgTo::kBackbone, kMsgGetGroupState, sender, record) == kSuccess;
}

// A row's label: cut before the first ">", then before the first "~", when either
// stands after the first character.
zCString RowLabel(const zCString& text) {
    zCString out = text;
    for (const char16_t* mark : {u">", u"~"}) {
        // The search starts at the second character, and the length test keeps that start inside
        // the text. "Merge~M>2" is cut to "Merge~M" in the first pass and to "Merge" in the
        // second.
        const int32_t at = out.Length() > 1 ? out.FindFrom(1, zCString(mark)) : -1;
        if (at > 0) out = out.Left(at);
    }
    return out;
}

}  // namespace

// Turns a typed percentage into a fraction from 0 to 1. "45" and "45%" both give 0.45, because
// strtof stops at the first character that is not part of the number; "-3" gives 0, while "150",
// "abc" and an empty text give 1.
float TypedOpacity(const zCString& text) {
    const std::string utf8 = text.ToUTF8();
    char* end = nullptr;
    const float p = std::strtof(utf8.c_str(), &end);
    // When no number was read, end still points at the start of the text. NaN needs its own test,
    // since both range comparisons are false for it and it would otherwise reach the division and
    // be returned.
    if (end == utf8.c_str() || std::isnan(p) || p > 100.0f) return 1.0f;
    if (p <= 0.0f) return 0.0f;
    return p / 100.0f;
}

// Gives the index pair for copying a group whose opener is at s and whose end marker is at e, with
// e at or below s. The second index is s plus the number of entries from e to s: s = 5 and e = 2
// span four entries, so the pair is 5 and 9. A negative e means no end marker was found, and both
// indexes become s.
void GroupDuplicatePair(int32_t s, int32_t e, int32_t* first, int32_t* second) {
    *first = s;
    *second = e < 0 ? s : 2 * s - e + 1;
}

CKV3LayerInfo::CKV3LayerInfo() {
    rootResourceId = kLayerInfoId;
    rootKind = kPaneKindImage;
    modal = 1;
}

// nameEntry_ comes from AttachControl, which is given this same list, so it is not deleted
// separately.
CKV3LayerInfo::~CKV3LayerInfo() { DeleteControls(controls); }

CKV2Control* CKV3LayerInfo::ControlById(uint32_t id) { return FindControlById(controls, id); }

// Chooses the sender for commands that change the stack, such as delete, duplicate and merge: the
// layer stack pane when the main backdrop has one, otherwise this pane. Messages that set a value
// of the layer are sent by this pane itself.
zCCmdTarget* CKV3LayerInfo::StackSender() {
    CPGXBackdrop* backdrop = MainBackdrop();
    auto* stack = PaneIn<CKV2LayerStack>(backdrop);
    return stack ? static_cast<zCCmdTarget*>(stack) : this;
}

// Returns null when the line can't be created or added. A line the root refused has no parent to
// own it, so it is deleted here; callers carry on without it.
CWidget* CKV3LayerInfo::AddSeparator(int32_t y) {
    CWidget* line = CWidget::CreateFromRes(kInfoSeparatorId, nullptr, nullptr);
    if (!line) return nullptr;
    // The line spans the pane like the command rows do, whatever width they give it.
    line->GetLayoutSpec()->width = 1.0f;
    line->GetLayoutSpec()->widthRelative = 1;
    if (rootWidget->AddChild(line, 0) != kSuccess) {
        delete line;
        return nullptr;
    }
    (void)line->SetY(y, 0);
    return line;
}

// Lays the pane out from top to bottom. y holds the bottom edge of the last thing placed and w the
// widest need so far, and both give the root its size at the end. mode must be set before the
// call, because it selects the command list.
zResult CKV3LayerInfo::Setup() {
    CImage* field = CImage::FindOrCreateFromRes(kInfoFieldImageId, nullptr, nullptr);
    if (!field) return kCreateObjectError;
    int32_t w = kStartWidth;
    int32_t y = 0;
    // The callbacks are static, so the pane's address travels as the data value and is cast back
    // in the handlers.
    rootBinding_.Bind<kCallbackKeyDown>(OnRootKey, reinterpret_cast<uintptr_t>(this));
    rootBinding_.Bind<kCallbackCommand>(OnRootCommand, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys | kEventCommands, 1);
    // Gives a field widget an image of its own size and draws the shared field picture into it.
    // The sizing has to succeed first, since the stretch fills whatever image the widget holds; a
    // widget that is not an image widget is left as it is.
    const auto fillField = [field](CWidget* widget) {
        auto* face = dynamic_cast<CImWidget*>(widget);
        if (face && face->SizeImageToWidget() == kSuccess && face->GetImage())
            (void)StretchImageThreePart(face->GetImage(), field, 1, 1);
    };
    // The sections' labels in the interface language, before they are measured.
    for (const uint32_t id : {kInfoNameLabelId, kInfoOpacityLabelId, kInfoBlendLabelId}) {
        zCString text;
        auto* label = dynamic_cast<CTxWidget*>(rootWidget->FindById(id));
        if (label && PaneLabelText(id, &text)) (void)label->SetText(text, 1, 0);
    }
    if (CWidget* section = rootWidget->FindById(kInfoNameSectionId)) {
        CWidget* entry = section->FindById(kInfoNameEntryId);
        auto* edit = AttachControl<CKV2TextEdit>(entry, this, controls);
        if (!edit) return kCreateObjectError;
        nameEntry_ = edit;
        if (CTxEdWidget* text = edit->GetEditWidget()) {
            (void)text->SetPointSize(kNameFontSize, 0, 0);
            (void)text->SetGlyphWidthScale(kNameScale, 0, 0);
            nameBinding_.Attach(text);
            nameBinding_.Bind<kCallbackKeyDown>(OnNameKey, reinterpret_cast<uintptr_t>(this));
            text->EnableEvents(kEventKeys, 1);
        }
        y = section->bounds.bottom;
        CWidget* label = section->FindById(kInfoNameLabelId);
        // An entry 120 wide with a label 40 wide needs 120 + 30 + 40 = 190, which raises w from
        // its starting 180. A missing label counts as 0.
        w = std::max(w, entry->GetWidth() + kSectionRoom + (label ? label->GetWidth() : 0));
    }
    if (CWidget* section = rootWidget->FindById(kInfoOpacitySectionId)) {
        CWidget* bar = section->FindById(kInfoOpacityBarId);
        if (bar) {
            fillField(bar);
            if (!AttachControl<CKV2Button>(bar->GetChildAt(0), this, controls)) return kCreateObjectError;
            // This front effect is the one ShowOpacity reshapes, so its area starts out empty
            // until a value is shown.
            if (CWidgetEffectBase* rest = bar->GetFrontEffect(0)) rest->ClearArea(0);
            CWidget* label = section->FindById(kInfoOpacityLabelId);
            w = std::max(w, bar->GetWidth() + kSectionRoom + (label ? label->GetWidth() : 0));
        }
        y = section->bounds.bottom;
    }
    if (CWidget* section = rootWidget->FindById(kInfoBlendSectionId)) {
        CWidget* blend = section->FindById(kInfoBlendFieldId);
        if (blend) {
            fillField(blend);
            if (!AttachControl<CKV2Button>(blend->GetChildAt(0), this, controls)) return kCreateObjectError;
            const uint32_t language = InterfaceLanguageId();
            if (language == kLanguageFrench || language == kLanguageGerman)
                if (auto* text = dynamic_cast<CTxWidget*>(blend->FindById(kInfoValueTextId)))
                    (void)text->SetPointSize(12.0f, 0, 0);
            CWidget* label = section->FindById(kInfoBlendLabelId);
            w = std::max(w, blend->GetWidth() + kSectionRoom + (label ? label->GetWidth() : 0));
        }
        y = section->bounds.bottom;
    }
    y += kBottomMargin;
    // If the line can't be made, y stays where it is and the first row takes its place.
    if (CWidget* line = AddSeparator(y)) y = line->bounds.bottom;
    // A list that can't be loaded skips the loop below, and the pane is finished without command
    // rows.
    CTextList* list = CTextList::CreateFromRes(mode == 1 ? kGroupCommandsId : kLayerCommandsId, nullptr, nullptr);
    const zCString separator = PresetStringField(kSeparatorTextId);
    zResult result = kSuccess;
    for (int32_t i = 0; list && i < list->texts.size && result == kSuccess; ++i) {
        const zCString& text = list->texts.data[i];
        const uint32_t id = list->ids.data[i];
        // Skipped entries take no height, so no gap is left between their neighbours. With no
        // control made for them, ControlById finds nothing under their ids.
        if (IsEmptyOrMissingText(text) || id == kItemInfoLayerPaperHidden || id == kItemNewLayer) continue;
        CWidget* placed = nullptr;
        if (SameText(text, separator)) {
            placed = AddSeparator(y);
            if (!placed) continue;
        } else {
            CWidget* row = CCoWidget::CreateFromRes(kInfoRowId, nullptr, nullptr);
            if (!row) {
                result = kCreateObjectError;
                break;
            }
            row->GetLayoutSpec()->width = 1.0f;
            row->GetLayoutSpec()->widthRelative = 1;
            if (rootWidget->AddChild(row, 0) != kSuccess) {
                delete row;
                result = kCreateObjectError;
                break;
            }
            (void)row->SetUserValue(0, id);
            // The control gets the command id from the list as its own id, which is the value
            // OnControlReleased switches on and ControlById looks for.
            auto* button = AttachControl<CKV2Button>(row, this, controls, nullptr, static_cast<int32_t>(id));
            if (!button) {
                result = kCreateObjectError;
                break;
            }
            button->litOpacity = kRowLit;
            // Rows that no rule switches off look like the enabled ones.
            (void)SetControlActive(button, 1, 0);
            auto* label = dynamic_cast<CTxWidget*>(row->FindById(kInfoRowLabelId));
            if (!label) {
                result = kResourceNotFound;
                break;
            }
            (void)label->SetText(RowLabel(text), 1, 0);
            // Measured after the text is set, so that the longest label in the current language
            // decides the width.
            w = std::max(w, label->GetWidth() + kRowLabelRoom);
            placed = row;
        }
        (void)placed->SetPosition(0, y, 0);
        y = placed->bounds.bottom;
    }
    // Failures inside the loop break out instead of returning, so the list is freed here on every
    // path before the result is looked at.
    delete list;
    if (result != kSuccess) return result;
    y += kBottomMargin;
    (void)rootWidget->SetSize(w, y, 0);
    (void)rootWidget->UpdateLayout(0);
    // The frame is drawn last, because the root's image must match the final size worked out from
    // all sections and rows.
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    CImage* frame = CImage::FindOrCreateFromRes(kInfoFrameImageId, nullptr, nullptr);
    if (!frame) return kCreateObjectError;
    if (face && face->SizeImageToWidget() == kSuccess && face->GetImage())
        (void)StretchImageNinePart(face->GetImage(), frame, 1);
    (void)rootWidget->Invalidate(0);
    return kSuccess;
}

// ---- opening and closing ----

zResult CKV3LayerInfo::ResetControls() {
    for (int32_t i = 0; i < controls.size; ++i) (void)controls.data[i]->ResetLook();
    return kSuccess;
}

// Sets the active flag and dims or brightens the widget's direct children; the widget's own
// opacity is not touched. A null control is accepted as nothing to do, so a caller may pass on a
// failed lookup.
zResult CKV3LayerInfo::SetControlActive(CKV2Control* control, int32_t active, int32_t redraw) {
    if (!control || !control->widget) return kSuccess;
    CWidget* widget = control->widget;
    widget->SetActive(active);
    for (int32_t i = 0; i < widget->children.size; ++i)
        (void)widget->children.data[i]->SetOpacity(active ? kActiveOpacity : kInactiveOpacity, 0);
    if (redraw) (void)widget->Present();
    return kSuccess;
}

// Loads the pane for the layer whose index arrives in arg. item must be set before the queries
// below, since they all ask about it. Nothing is presented from here: the helpers are called with
// redraw 0.
zResult CKV3LayerInfo::OnShowing(int32_t, int32_t, intptr_t arg, intptr_t) {
    (void)ResetControls();
    item = static_cast<int32_t>(arg);
    CLayerGroupState record;
    const bool known = AskRecord(this, item, &record);
    int32_t count = 0;
    (void)Query(MsgTo::kBackbone, kMsgLayerCount, this, &count);
    const auto set = [this](uint32_t id, bool active) {
        if (CKV2Control* control = ControlById(id)) (void)SetControlActive(control, active ? 1 : 0, 0);
    };
    CKV2Control* blend = ControlById(kInfoBlendButtonId);
    if (mode == 0) {
        set(kItemFlatten, count > 1);
        // Deleting a layer needs three things: it is not layer 0, there is more than one layer,
        // and the backbone answers that it may go. A failed query counts as no.
        CLayerValue deletable;
        deletable.index = item;
        const bool mayDelete =
            Query(MsgTo::kBackbone, kMsgHasOtherPaintLayer, this, &deletable) == kSuccess && deletable.i != 0;
        set(kItemDelete, item != 0 && count > 1 && mayDelete);
        // For item 3 this asks about layer 2. The row is switched off when that entry is known not
        // to be a paint layer, but stays on when the query fails. Testing item first keeps index
        // -1 from being asked for.
        CLayerGroupState below;
        set(kItemMergeDown, item != 0 && (!AskRecord(this, item - 1, &below) || below.kind == kLayerKindPaint));
        if (known && record.kind == kLayerKindPaint) set(kItemCloseGroup, record.groupStart >= 0);
        // Sent as a query, this message reads the current selection. Starting from -1 means a
        // failed query matches no layer, so the clear row is switched off.
        int32_t current = -1;
        (void)Query(MsgTo::kBackbone, kMsgSelectLayer, this, &current);
        set(kItemClear, item == current);
        // Layer 0 gets no blend choice; OnControlReleased refuses to open the menu for it as well.
        if (blend) {
            (void)SetControlActive(blend, item != 0 ? 1 : 0, 0);
            (void)blend->widget->SetOpacity(item != 0 ? kBlendActiveOpacity : kBlendInactiveOpacity, 0);
        }
    } else {
        CLayerValue deletable;
        deletable.index = item;
        set(kItemDeleteGroup,
            Query(MsgTo::kBackbone, kMsgHasOtherPaintLayer, this, &deletable) == kSuccess && deletable.i != 0);
        CLayerValue visibility;
        visibility.index = item;
        // Exactly one of the two rows ends up active: hide for a visible layer, show for one whose
        // visibility is 0. A failed query leaves both rows as they were.
        if (Query(MsgTo::kBackbone, kMsgLayerVisibility, this, &visibility) == kSuccess) {
            set(kItemHideLayer, visibility.f != 0.0f);
            set(kItemShowLayer, visibility.f == 0.0f);
        }
        CLayerCountQuery members;
        members.group = item;
        members.paintOnly = 1;
        members.directOnly = 0;
        // Merging and transforming the group both depend on this one answer, and a failed query
        // switches both rows off.
        const bool holdsPaint = Query(MsgTo::kBackbone, kMsgCountLayers, this, &members) == kSuccess && members.count > 0;
        set(kItemMergeGroup, holdsPaint);
        set(kItemTransformGroup, holdsPaint);
        CLayerGroupState bottom;
        // The group reaches the bottom of the stack when entry 0 is its own end marker. The blend
        // field is then switched off, as it is for layer 0 in the other mode.
        const bool endsAtBottom = AskRecord(this, 0, &bottom) && bottom.kind == kLayerKindGroupEnd &&
                                  bottom.groupStart == item;
        if (blend) {
            (void)SetControlActive(blend, endsAtBottom ? 0 : 1, 0);
            (void)blend->widget->SetOpacity(endsAtBottom ? kBlendInactiveOpacity : kBlendActiveOpacity, 0);
        }
    }
    zCString name;
    CLayerNameValue value;
    value.index = item;
    value.name = &name;
    if (Query(MsgTo::kBackbone, kMsgLayerName, this, &value) == kSuccess) (void)ShowName(name, 0);
    // Holds the same text as the field, placeholder included. An untouched field of an unnamed
    // layer therefore compares equal on hiding and is not sent as a new name.
    shownName = name.Length() > 0 ? name : PresetStringField(kUnnamedLayerTextId);
    CLayerValue opacity;
    opacity.index = item;
    // Opacity is kept as a fraction and shown as a rounded percentage: 0.456 becomes 46.
    if (Query(MsgTo::kBackbone, kMsgLayerOpacity, this, &opacity) == kSuccess)
        (void)ShowOpacity(static_cast<int32_t>(std::lround(100.0f * opacity.f)), 0);
    CLayerValue blendName;
    blendName.index = item;
    if (Query(MsgTo::kBackbone, kMsgLayerBlendMode, this, &blendName) == kSuccess)
        (void)ShowBlendName(blendName.id, 0);
    return kSuccess;
}

zResult CKV3LayerInfo::OnShown() {
    if (CTxEdWidget* edit = nameEntry_ ? nameEntry_->GetEditWidget() : nullptr) {
        // The whole name is selected once the field has the focus, so that typing replaces it.
        edit->TakeFocus(1);
        (void)edit->SelectAll(1);
    }
    return kSuccess;
}

zResult CKV3LayerInfo::OnHiding(int32_t, int32_t, int32_t, int32_t) {
    // An edited name is sent from this hook, so code that closes the pane need not do it itself.
    CommitName();
    return kSuccess;
}

// Takes a point in window coordinates and puts the pane's right edge at its x and the middle of
// the opacity section at its y. With a pane 200 wide, a section from 60 to 100 and the point (500,
// 300), the corner lands at (300, 220) before the conversion to the parent. Without that section,
// half the pane's height is used.
zResult CKV3LayerInfo::PlaceAt(const zCPoint& position, int32_t animate) {
    if (!rootWidget) return kBadParameter;
    CWidget* section = rootWidget->FindById(kInfoOpacitySectionId);
    int32_t centre = rootWidget->GetHeight() / 2;
    if (section) {
        zCRect r = section->bounds;
        // The section's bounds are relative to its parent. If that is not the root, they go
        // through window coordinates to become relative to the root.
        if (section->parent && section->parent != rootWidget) {
            section->parent->RectToWindow(r);
            rootWidget->RectFromWindow(r);
        }
        centre = (r.top + r.bottom) / 2;
    }
    zCPoint at(position.x - rootWidget->GetWidth(), position.y - centre);
    if (CWidget* parent = rootWidget->parent) parent->PointFromWindow(at);
    // Beside a row near the window's bottom or top the pane still shows whole.
    return rootWidget->SetPosition(InsideParent(rootWidget, at), animate);
}

// ---- the values ----

zCString CKV3LayerInfo::FieldText() {
    CTxEdWidget* edit = nameEntry_ ? nameEntry_->GetEditWidget() : nullptr;
    // Without an edit widget the text is empty, which CommitName takes as nothing to send.
    return edit ? edit->GetText() : zCString(u"");
}

// An empty name is displayed as the placeholder text. shownName is not changed here; the caller
// keeps it in step.
zResult CKV3LayerInfo::ShowName(const zCString& name, int32_t redraw) {
    CTxEdWidget* edit = nameEntry_ ? nameEntry_->GetEditWidget() : nullptr;
    if (!edit) return kSuccess;
    (void)edit->SetText(name.Length() > 0 ? name : PresetStringField(kUnnamedLayerTextId), 1, 0);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

zResult CKV3LayerInfo::RenameLayer(const zCString& text) {
    // The placeholder stands for an empty name, so it is turned back into one and does not get
    // stored as the layer's real name.
    zCString name = SameText(text, PresetStringField(kUnnamedLayerTextId)) ? zCString(u"") : text;
    CLayerNameValue value;
    value.index = item;
    // The message carries a pointer to this local string, which has to stay alive until Send
    // returns.
    value.name = &name;
    const zResult result = Send(MsgTo::kBackbone, kMsgLayerName, this, &value);
    // What was sent is now the name the pane shows: the hide hook does not send it again.
    shownName = text;
    return result;
}

// Sends the field's text when it differs from shownName. An emptied field is not sent, so the
// layer keeps its earlier name on this path; OnNameKey calls RenameLayer directly and has no such
// test.
void CKV3LayerInfo::CommitName() {
    const zCString text = FieldText();
    if (text.Length() > 0 && shownName.Length() > 0 && !SameText(text, shownName)) (void)RenameLayer(text);
}

// Writes the percentage and moves the edge of the bar's effect to match. The text is set first,
// because its bounds are used further down to keep the effect off it.
zResult CKV3LayerInfo::ShowOpacity(int32_t percent, int32_t redraw) {
    CWidget* bar = rootWidget ? rootWidget->FindById(kInfoOpacityBarId) : nullptr;
    if (!bar) return kSuccess;
    auto* text = dynamic_cast<CTxWidget*>(bar->FindById(kInfoValueTextId));
    if (text) {
        zCString value;
        value.FromInt(percent);
        value += PresetStringField(kPercentTextId);
        (void)text->SetText(value, 1, 0);
    }
    if (CWidgetEffectBase* rest = bar->GetFrontEffect(0)) {
        // The filled part in pixels: a bar 150 wide at 33 percent gives 49.5, rounded to 50.
        const auto x = static_cast<int32_t>(std::lround(static_cast<float>(bar->GetWidth()) * percent / 100.0f));
        // Areas add up, so the old ones are dropped first. Otherwise the wider area of a higher
        // value would remain after the opacity goes down.
        rest->ClearArea(0);
        // The effect covers only the part of the bar beyond the value, and never the
        // value's text, which it would wash out.
        (void)rest->AddArea(zCRect(0, 0, x, bar->GetHeight()), 0);
        if (text && text->IsVisible())
            (void)rest->AddArea(zCRect(text->bounds.left - 1, 0, text->bounds.right + 1, bar->GetHeight()), 0);
    }
    if (redraw) (void)bar->Present();
    return kSuccess;
}

// Takes the id of the string to show. Blend messages carry this in id, apart from the number in i
// that OpenBlendMenu ticks.
zResult CKV3LayerInfo::ShowBlendName(uint32_t stringId, int32_t redraw) {
    CWidget* blend = rootWidget ? rootWidget->FindById(kInfoBlendFieldId) : nullptr;
    auto* text = blend ? dynamic_cast<CTxWidget*>(blend->FindById(kInfoValueTextId)) : nullptr;
    if (!text) return kSuccess;
    (void)text->SetText(PresetStringField(stringId), 1, 0);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// ---- messages ----

int32_t CKV3LayerInfo::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    switch (id) {
        case kMsgLayerOpacity.id: {
            const CLayerValue* v = kMsgLayerOpacity.Arg(param);
            // Changes to other layers, or those arriving while the pane is hidden, need no
            // drawing: OnShowing queries the values afresh.
            if (v && IsShown() && v->index == item) (void)ShowOpacity(static_cast<int32_t>(std::lround(100.0f * v->f)), 1);
            return 0;
        }
        case kMsgLayerBlendMode.id: {
            const CLayerValue* v = kMsgLayerBlendMode.Arg(param);
            if (v && IsShown() && v->index == item) (void)ShowBlendName(v->id, 1);
            return 0;
        }
        case kMsgControlPressed.id: return OnOpacityBarPressed(dynamic_cast<CKV2Control*>(sender));
        case kMsgControlReleased.id: return OnControlReleased(dynamic_cast<CKV2Control*>(sender));
        case kMsgPopupItemChosen.id: {
            auto* menu = dynamic_cast<CKV2PopupMenu*>(sender);
            return menu ? OnPopupChosen(menu->descriptionId, kMsgPopupItemChosen.Arg(param)) : zResult(kSuccess);
        }
        case kMsgTextPromptDone.id: {
            const zCString* text = kMsgTextPromptDone.Arg(param);
            if (!text) return 0;
            CLayerValue value;
            value.index = item;
            // The typed value is sent on, not drawn here; drawing belongs to the kMsgLayerOpacity
            // case above.
            value.f = TypedOpacity(*text);
            (void)Send(MsgTo::kBackbone, kMsgLayerOpacity, this, &value);
            return 0;
        }
        default: return 0;
    }
}

// Follows a press on the opacity bar until it ends. A drag previews the value as the pointer moves
// and sends it once at the end, returning kHandledResult. A press without a drag returns 0, which
// leaves it to the release, where OnControlReleased opens the prompt for typing a value.
int32_t CKV3LayerInfo::OnOpacityBarPressed(CKV2Control* control) {
    if (!control || !control->widget || control->widget->resourceId != kInfoOpacityButtonId) return 0;
    CWidget* bar = control->widget;
    const zCPoint start = [bar] {
        zCPoint p = PaneMouseGlobal();
        bar->PointFromGlobal(p);
        return p;
    }();
    bool dragging = false;
    float f = 0.0f;
    const HeldPressEnd end = FollowHeldPress(
        bar, life_,
        [&] {
            zCPoint p = PaneMouseGlobal();
            bar->PointFromGlobal(p);
            // The threshold counts just until the first real move. Once dragging is set, coming
            // back close to the start still changes the value.
            if (!dragging && std::abs(p.x - start.x) < kOpacityDragThreshold) return true;
            dragging = true;
            // The pointer may leave the bar, so the fraction is clamped: on a bar 200 wide, x = 50
            // gives 0.25, x = -10 gives 0 and x = 250 gives 1. A bar of zero width gives 0 instead
            // of a division by zero.
            f = bar->GetWidth() > 0 ? static_cast<float>(p.x) / static_cast<float>(bar->GetWidth()) : 0.0f;
            f = std::min(std::max(f, 0.0f), 1.0f);
            (void)ShowOpacity(static_cast<int32_t>(std::lround(100.0f * f)), 1);
            return true;
        },
        {.watchWidget = false});
    // This return must come before item or another member is used, as the pane may no longer exist
    // at this point.
    if (end == HeldPressEnd::kGone) return kHandledResult;
    if (!dragging) return 0;
    CLayerValue value;
    value.index = item;
    // A drag that ends on the stored value sends nothing. If the stored value can't be read, the
    // new one is sent anyway.
    if (Query(MsgTo::kBackbone, kMsgLayerOpacity, this, &value) != kSuccess || value.f != f) {
        value.f = f;
        (void)Send(MsgTo::kBackbone, kMsgLayerOpacity, this, &value);
    }
    return kHandledResult;
}

zResult CKV3LayerInfo::OpenOpacityPrompt(CWidget* bar) {
    CPGXBackdrop* backdrop = MainBackdrop();
    CBackdropPane* prompt = backdrop ? backdrop->Pane(CPaneKind::kStringPrompt) : nullptr;
    if (!prompt) return kResourceNotFound;
    zCPoint centre(bar->GetWidth() / 2, bar->GetHeight() / 2);
    bar->PointToWindow(centre);
    zCString label = PresetStringField(kInfoOpacityLabelId);
    // The last character is dropped before the percent text is appended, so a label such as
    // "Opacity:" becomes "Opacity" followed by a space and the percent text. The length test
    // protects an empty label.
    if (label.Length() > 0) label = label.Left(label.Length() - 1);
    label += zCString(u" ");
    label += PresetStringField(kPercentTextId);
    CLayerValue opacity;
    opacity.index = item;
    (void)Query(MsgTo::kBackbone, kMsgLayerOpacity, this, &opacity);
    zCString value;
    value.FromInt(static_cast<int32_t>(std::lround(100.0f * opacity.f)));
    // setup lives on the stack and is passed by address, so it is valid just until Show returns.
    // The typed text comes back separately as kMsgTextPromptDone.
    CStringPrompt::CStringPromptSetup setup(0, centre, value, 1, label);
    return prompt->Show(1, 1, reinterpret_cast<intptr_t>(&setup), 0, this);
}

zResult CKV3LayerInfo::OpenBlendMenu(CWidget* button) {
    CKV2PopupManager* manager = MainPopupManager();
    if (!manager) return kResourceNotFound;
    CLayerValue blend;
    blend.index = item;
    CLayerValue combine;
    combine.index = item;
    // Holds the current blend value and the current height-combine value. count grows just for a
    // query that succeeded, so the filled entries are contiguous from the start.
    int32_t ticked[2] = {};
    int32_t count = 0;
    if (Query(MsgTo::kBackbone, kMsgLayerBlendMode, this, &blend) == kSuccess) ticked[count++] = blend.i;
    if (Query(MsgTo::kBackbone, kMsgLayerHeightCombine, this, &combine) == kSuccess) ticked[count++] = combine.i;
    // The menu is anchored at the button's lower right corner, moved 2 down, in window
    // coordinates.
    zCPoint at(button->GetWidth(), button->GetHeight());
    button->PointToWindow(at);
    at.y += 2;
    return manager->ShowPopup(this, mode == 1 ? kGroupBlendMenuId : kBlendMenuId,
                              static_cast<int32_t>(kInfoBlendButtonId), at, 1, nullptr, 0, ticked, count);
}

zResult CKV3LayerInfo::OnPopupChosen(int32_t menuId, int32_t chosen) {
    // -1 means the menu closed without a choice, so nothing is sent. Otherwise the menu's id
    // decides whether the number is a blend mode or a height-combine mode.
    if (chosen == -1) return kSuccess;
    CLayerValue value;
    value.index = item;
    value.i = chosen;
    if (menuId == kBlendMenuId || menuId == kBlendMenu2Id || menuId == kGroupBlendMenuId ||
        menuId == kGroupBlendMenu2Id)
        return Send(MsgTo::kBackbone, kMsgLayerBlendMode, this, &value);
    if (menuId == kCombineMenuId) {
        const zResult result = Send(MsgTo::kBackbone, kMsgLayerHeightCombine, this, &value);
        (void)rootWidget->Present();
        return result;
    }
    return kSuccess;
}

// Looks below the opener for the end marker that names item as its start, then asks for the copy
// with the pair from GroupDuplicatePair. If none is found, e stays -1 and both indexes are item.
zResult CKV3LayerInfo::DuplicateGroup() {
    int32_t e = -1;
    for (int32_t i = 0; i < item; ++i) {
        CLayerGroupState record;
        record.layerIndex = i;
        // A failed query stops the work before anything is sent, and the caller then leaves the
        // pane open.
        if (const int32_t r = Query(MsgTo::kBackbone, kMsgGetGroupState, this, &record)) return r;
        if (record.kind == kLayerKindGroupEnd && record.groupStart == item) {
            e = i;
            break;
        }
    }
    CLayerIndexPair pair;
    GroupDuplicatePair(item, e, &pair.first, &pair.second);
    {
        // The inner braces limit the guard to this one send.
        const CBackdropStateGuard guard(BackdropOf(rootWidget));
        (void)Send(MsgTo::kBackbone, kMsgDuplicateLayer, StackSender(), &pair);
    }
    return kSuccess;
}

// Runs the command behind a released control. Most cases send their message and close the pane;
// those that open another panel or dialog hide this one first, and the opacity and blend fields
// keep it open.
zResult CKV3LayerInfo::OnControlReleased(CKV2Control* control) {
    if (!control) return kSuccess;
    const auto id = static_cast<uint32_t>(control->id);
    CPGXBackdrop* backdrop = MainBackdrop();
    const auto close = [this] { return Hide(0, 1, 0, 0); };
    CLayerIndexPair pair;
    CLayerValue value;
    value.index = item;
    switch (id) {
        case kItemDelete:
        case kItemDeleteGroup: (void)Send(MsgTo::kBackbone, kMsgDeleteLayer, StackSender(), item); return close();
        case kItemDuplicate:
            // The copy of layer 3 is asked for at 4. This is what GroupDuplicatePair gives for a
            // span of one entry.
            pair = {item, item + 1};
            (void)Send(MsgTo::kBackbone, kMsgDuplicateLayer, StackSender(), &pair);
            return close();
        case kItemDuplicateGroup:
            if (const zResult r = DuplicateGroup()) return r;
            return close();
        case kItemMergeDown:
            // Layer 0 has nothing below it, so the index -1 is not sent and the pane stays open.
            // For item 4 the pair is 4 and 3.
            if (item == 0) return kSuccess;
            pair = {item, item - 1};
            (void)Send(MsgTo::kBackbone, kMsgMergeLayers, StackSender(), &pair);
            return close();
        case kItemMergeGroup: (void)Send(MsgTo::kBackbone, kMsgMergeGroup, StackSender(), item); return close();
        case kItemFlatten: (void)Send(MsgTo::kBackbone, kMsgFlatten, this); return close();
        case kItemClear: (void)Send(MsgTo::kBackbone, kMsgClearLayer, StackSender(), item); return close();
        case kItemNewLayer:
            // A non-zero result is a failure: it is reported and the pane stays open.
            if (const zResult added = Send(MsgTo::kBackbone, kMsgNewLayer, StackSender(), 0)) {
                ReportFailure(added, kNewLayerFailedTextId);
                return kSuccess;
            }
            return close();
        case kItemNewLayerInGroup: {
            // A group's entries lie below its opener, and the new-layer request itself names no
            // group. The entry just under the opener is therefore selected first: item 5 selects
            // 4, and item 0 selects 0. If the selection fails, no layer is requested.
            int32_t below = item > 0 ? item - 1 : 0;
            zResult added = Send(MsgTo::kBackbone, kMsgSelectLayer, StackSender(), &below);
            if (added == kSuccess) added = Send(MsgTo::kBackbone, kMsgNewLayer, StackSender(), 0);
            if (added != kSuccess) {
                ReportFailure(added, kNewLayerFailedTextId);
                return kSuccess;
            }
            return close();
        }
        case kItemExportPng:
            if (backdrop) (void)backdrop->ExportPNG(item);
            return close();
        case kItemToStencil:
            if (backdrop) (void)backdrop->LayerToStencil(item);
            return close();
        case kItemShowLayer:
        case kItemHideLayer:
            value.f = id == kItemShowLayer ? 1.0f : 0.0f;
            (void)Send(MsgTo::kBackbone, kMsgLayerVisibility, this, &value);
            return close();
        case kItemCloseGroup: {
            CLayerGroupState record;
            if (!AskRecord(this, item, &record)) return close();
            // The message needs the index of the group's opener. An opener uses its own index, and
            // a layer inside a group uses the start its record names: layer 2 in a group opened at
            // 5 sends 5.
            value.index = record.kind == kLayerKindGroupOpen ? item : record.groupStart;
            value.i = 2;
            (void)Send(MsgTo::kBackbone, kMsgGroupOpenState, this, &value);
            return close();
        }
        case kItemPaper: {
            (void)Hide(0, 0, 0, 0);
            // This pane is already hidden here. A missing paper pane and one that fails to show
            // are reported with the same text.
            CBackdropPane* paper = backdrop ? backdrop->Pane(CPaneKind::kPaperControls) : nullptr;
            if (!paper || paper->Show(1, 1, item, 0, StackSender()) != kSuccess) ReportFailure(kCreateObjectError, kPaperFailedTextId);
            return kSuccess;
        }
        case kItemTransform:
        case kItemTransformGroup:
            (void)Hide(0, 0, 0, 0);
            if (backdrop) (void)backdrop->ShowLayerTransformPanel(item);
            return kSuccess;
        case kItemImportImage:
            // Out of the way of the open dialog and of the transform panel the new layer opens.
            (void)Hide(0, 0, 0, 0);
            if (backdrop) (void)backdrop->ImportImage();  // the import tells its own failures
            return kSuccess;
        // Reached after a press that did not become a drag. The pane stays open behind the prompt,
        // since item is still needed when the typed value arrives.
        case kInfoOpacityButtonId: return OpenOpacityPrompt(control->widget);
        case kInfoBlendButtonId: return item != 0 ? OpenBlendMenu(control->widget) : kSuccess;
        // An id without a case of its own just closes the pane.
        default: return close();
    }
}

// ---- keys and commands ----

int32_t CKV3LayerInfo::OnRootKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* pane = reinterpret_cast<CKV3LayerInfo*>(data);
    // Other keys return with handled unchanged, so they are not claimed here. Enter (3) is among
    // them; the name field's handler accepts it.
    if (key != kKeyReturn && key != kKeyEscape) return 0;
    *handled = reinterpret_cast<zHandledCell>(widget);
    (void)pane->Hide(1, 1, 0, 0);
    return 0;
}

int32_t CKV3LayerInfo::OnNameKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    auto* pane = reinterpret_cast<CKV3LayerInfo*>(data);
    // Sends the field's text even when it is empty or unchanged. RenameLayer also updates
    // shownName, so the hide that follows finds nothing left to send.
    if (key == kKeyReturn || key == kKeyEnter) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        (void)pane->RenameLayer(pane->FieldText());
        (void)pane->Hide(1, 1, 0, 0);
        return 0;
    }
    if (key == kKeyEscape) {
        *handled = reinterpret_cast<zHandledCell>(widget);
        (void)pane->Hide(1, 1, 0, 0);
        return 0;
    }
    *handled = 0;
    // This handler stands in front of the edit widget, so the remaining keys are passed to the
    // widget's own handler; without this call, typing in the field would have no effect.
    return widget->OnKeyDown(handled, key);
}

int32_t CKV3LayerInfo::OnRootCommand(uintptr_t data, CWidget*, uint32_t id, intptr_t p1, intptr_t) {
    auto* pane = reinterpret_cast<CKV3LayerInfo*>(data);
    // Commands that arrive while the pane is hidden are ignored, so it is not hidden a second time
    // and no name is sent from a stale field.
    if (!pane->rootWidget || !pane->rootWidget->IsVisible()) return 0;
    if (id == kCmdWidget0005 || id == kCmdWidget0006 || id == kCmdWidget0007) {
        (void)pane->Hide(0, 1, 0, 0);
        return 0;
    }
    CTxEdWidget* edit = pane->nameEntry_ ? pane->nameEntry_->GetEditWidget() : nullptr;
    // p1 is compared as an address and not dereferenced. The name is sent just when the command
    // refers to the name field itself.
    if (id == kCmdWidget0001 && edit && reinterpret_cast<CWidget*>(p1) == edit) pane->CommitName();
    return 0;
}
