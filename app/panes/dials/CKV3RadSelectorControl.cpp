/*
 * Lets the user pick one option by a segment of the disc, a vertical drag on the icon or a popup
 * menu. Each way changes the selection in the disc widget, shows the matching icon and reports the
 * index read back from the widget. That one index also addresses the icon list and the option
 * list, so segments, icons and menu entries must be in the same order. Setup builds the disc
 * before the icon, since the first icon shown depends on the disc's selection.
 */
#include "app/panes/dials/CKV3RadSelectorControl.h"

#include <algorithm>
#include <cmath>

#include "app/panes/PaneMessages.h"
#include "app/panes/dials/CKV3RadWidget.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/tools/base/CToolProperty.h"
#include "framework/core/text/CTextList.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/zCImageList.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr uint32_t kMarkColour = 0xFFA9C240u;
// The mark's alpha for a hover amount 0..255: ((amount + 1) x this) >> 24.
constexpr uint64_t kMarkAlphaScale = 16755138u;

}  // namespace

CKV3RadWidget* CKV3RadSelectorControl::Rad() const { return Disc() ? dial : nullptr; }

// Looked up by id on every call, so no pointer to the list is kept; a description id of 0 means
// there is no menu.
CTextList* CKV3RadSelectorControl::Options() const {
    return menuDescriptionId ? CTextList::FindOrCreateFromRes(menuDescriptionId, nullptr, nullptr) : nullptr;
}

zResult CKV3RadSelectorControl::Setup(void* arg) {
    if (!arg) return kBadParameter;
    const auto* property = static_cast<const CToolProperty*>(arg);
    menuDescriptionId = property->words[1];
    auto* rad = new CKV3RadWidget();
    if (!rad) return kCreateObjectError;
    dial = rad;
    const zResult adopted = AdoptDisc(rad, OnWidgetPressed, OnWidgetHeartbeat);
    // AdoptDisc deletes the disc only when it could not be added; once added it is held
    // even when a later step fails.
    if (!Disc()) dial = nullptr;
    if (adopted != kSuccess) return adopted;
    if (const zResult result = rad->SetSegmentCount(static_cast<int32_t>(property->words[0]), 0); result != kSuccess)
        return result;
    CWidget* area = ValueArea();
    (void)ListenToValueArea(OnValueAreaPressed);
    // The control's own id doubles as the string id of its label.
    labelStringId = static_cast<uint32_t>(id);
    if (const zResult result = TakeLabel(labelStringId); result != kSuccess) return result;
    // The selector shows an icon where the dial shows its number.
    if (CWidget* text = widget->FindById(kDialValueTextId)) (void)text->parent->DeleteChild(text, 0);
    // The icon has to be the value area's first child, where ShowSegmentIcon looks for it, which
    // is why the text is removed beforehand. From here on a failure still returns success: the
    // disc works without an icon.
    auto* icon = new CImWidget();
    if (!icon) return kSuccess;
    CWidgetLayoutSpec* spec = icon->GetLayoutSpec();
    // A relative size of 1 in both directions makes the icon fill the value area.
    spec->width = 1.0f;
    spec->height = 1.0f;
    spec->widthRelative = 1;
    spec->heightRelative = 1;
    (void)icon->SetVisible(1, 0);
    zCImageList* icons = zCImageList::CreateFromRes(property->words[2], nullptr, nullptr);
    // A list the icon refuses still belongs to this method and is deleted here.
    if (icons && icon->SetImageList(icons) != kSuccess) delete icons;
    if (!area || area->AddChild(icon, 0) != kSuccess) {
        delete icon;
        return kSuccess;
    }
    (void)ShowSegmentIcon(rad->selected, 0);
    return kSuccess;
}

zResult CKV3RadSelectorControl::ShowSegmentIcon(int32_t index, int32_t redraw) {
    CWidget* area = ValueArea();
    auto* icon = area && area->GetChildCount() > 0 ? dynamic_cast<CImWidget*>(area->GetChildAt(0)) : nullptr;
    zCImageList* icons = icon ? icon->GetImageList() : nullptr;
    // An index beyond the image list leaves the present icon standing and counts as success.
    if (!icons || index < 0 || index >= icons->images.size) return kSuccess;
    return icon->SetImageIndex(index, 0, redraw);
}

bool CKV3RadSelectorControl::SelectAndReport(int32_t index) {
    CKV3RadWidget* rad = Rad();
    // True without a disc, because false is kept for a deleted control and would end the press.
    if (!rad) return true;
    (void)rad->SetSelected(index, 1);
    (void)ShowSegmentIcon(rad->selected, 1);
    return ReportValue(static_cast<float>(rad->selected));
}

zResult CKV3RadSelectorControl::OnMenuChosen(int32_t descriptionId, int32_t itemId) {
    // The first test matters for a control without a menu: its id of 0 would otherwise match an
    // answer whose description id is 0.
    if (menuDescriptionId == 0 || static_cast<uint32_t>(descriptionId) != menuDescriptionId) return kSuccess;
    CTextList* options = Options();
    CKV3RadWidget* rad = Rad();
    if (!options || !rad) return kSuccess;
    for (int32_t i = 0; i < options->ids.size; ++i) {
        // Turns the item id into its position: with ids 70, 71, 72 the answer 71 selects segment 1
        // and reports 1.0. The first match wins.
        if (options->ids.data[i] != static_cast<uint32_t>(itemId)) continue;
        (void)rad->SetSelected(i, 0);
        (void)ShowSegmentIcon(rad->selected, 0);
        (void)ReportValue(static_cast<float>(rad->selected));
        return kSuccess;
    }
    return kSuccess;
}

int32_t CKV3RadSelectorControl::OnControlMessage(uint32_t message, zCCmdTarget* sender, int64_t param, int32_t set) {
    if (message == kMsgControlSetValue) {
        float* value = kMsgControlSetValue.Arg(param);
        CKV3RadWidget* rad = Rad();
        if (!value) return 0;
        if (!rad) return set ? 0 : kHandledResult;
        // A set is not reported back to the owner. The float is rounded, so 1.6 selects option 2.
        if (set) {
            (void)rad->SetSelected(static_cast<int32_t>(std::lround(*value)), 0);
            (void)ShowSegmentIcon(rad->selected, 0);
        } else {
            *value = static_cast<float>(rad->selected);
        }
        return 0;
    }
    if (message == kMsgPopupItemChosen) {
        (void)OnMenuChosen(DialMenuDescription(sender), kMsgPopupItemChosen.Arg(param));
        return 0;
    }
    return 0;
}

int32_t CKV3RadSelectorControl::OnWidgetHeartbeat(uintptr_t data, CWidget* target) {
    auto* control = reinterpret_cast<CKV3RadSelectorControl*>(data);
    CKV3RadWidget* rad = control->Rad();
    if (!rad) return 0;
    const bool over = control->IsUnderPointer(target) != 0;
    // The mark follows the pointer only while it is over the disc. After it leaves, the last
    // segment stays marked so that its colour can fade out.
    if (over) {
        const int32_t segment = rad->SegmentFromPoint(PointerIn(rad));
        if (segment != rad->marked) (void)rad->SetMarked(segment, 1);
    }
    const float amount = control->StepHover(over);
    const auto step = static_cast<uint64_t>(std::lround(amount)) + 1;
    // The scaling returns the rounded amount itself as alpha: 0 gives 0, 127 gives 128 x 16755138
    // >> 24 = 127, and 255 gives 255.
    const CPixel mark = (kMarkColour & 0x00FFFFFFu) | (static_cast<uint32_t>((step * kMarkAlphaScale) >> 24) << 24);
    if (mark != rad->markColour) (void)rad->SetMarkColour(&mark, 1);
    const CTimeStep* hover = control->DiscStep();
    // The mark is removed only once the fade has run down to 0; doing it sooner would cut the fade
    // short.
    if (!over && hover && !hover->running && hover->target == 0.0f && amount <= 0.0f && rad->marked != -1)
        (void)rad->SetMarked(-1, 1);
    return 0;
}

int32_t CKV3RadSelectorControl::OnWidgetPressed(uintptr_t data, CWidget* target, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(target);
    reinterpret_cast<CKV3RadSelectorControl*>(data)->FollowPress(target);
    return 0;
}

void CKV3RadSelectorControl::FollowPress(CWidget* target) {
    const CLifeToken::Watch lives(life_);
    // The first report below happens before FollowHeldPress takes over, and the owner may remove
    // the pressed widget in it, so its place in the tree is checked before it is followed.
    const CWidgetBinding watch(target);
    CKV3RadWidget* rad = Rad();
    if (!rad) return;
    // Starting from the press position keeps the first pass from handling the same point twice.
    zCPoint last = PointerIn(rad);
    if (const int32_t segment = rad->SegmentFromPoint(last); segment != rad->selected) {
        if (!SelectAndReport(segment) || !watch.InTree()) return;
    }
    (void)FollowHeldPress(target, life_, [&] {
        rad = Rad();
        if (!rad) return true;
        const zCPoint at = PointerIn(rad);
        if (at == last) return true;
        last = at;
        const int32_t segment = rad->SegmentFromPoint(at);
        // Moving within the selected segment reports nothing; false from SelectAndReport ends the
        // following, since the control is gone.
        return segment == rad->selected || SelectAndReport(segment);
    });
}

int32_t CKV3RadSelectorControl::OnValueAreaPressed(uintptr_t data, CWidget* target, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(target);
    auto* control = reinterpret_cast<CKV3RadSelectorControl*>(data);
    CKV3RadWidget* rad = control->Rad();
    // The selection as a fraction of the way through the options: option 1 of 3 gives 0.5. The
    // lower limit of 1 avoids dividing by zero with a single option.
    const float startFraction =
        rad ? static_cast<float>(rad->selected) / static_cast<float>(std::max(1, rad->count - 1)) : 0.0f;
    const HeldDrag press = FollowVerticalDrag(target, control->life_, kDialDragSlack, true, [&](int32_t rise) {
        rad = control->Rad();
        if (!rad) return true;
        (void)rad->SetSelectedFraction(std::clamp(startFraction + static_cast<float>(rise) * kDialDragStep, 0.0f, 1.0f));
        (void)control->ShowSegmentIcon(rad->selected, 1);
        return control->ReportValue(static_cast<float>(rad->selected));
    });
    // Anything but a plain release without a drag leaves here, before the control is used again.
    if (press.end != HeldPressEnd::kReleased || press.dragged) return 0;
    // A click: the options' menu, the selected one ticked.
    CTextList* options = control->Options();
    rad = control->Rad();
    if (!options) return 0;
    zCArray<uint32_t> checked;
    // The segment count comes from the property and the list from a resource, so the index is
    // checked against the list before its id is ticked.
    if (rad && rad->selected < options->ids.size) (void)checked.Add(options->ids.data[rad->selected]);
    // Nothing is selected at this point; the choice arrives later as kMsgPopupItemChosen and goes
    // through OnMenuChosen.
    zCPoint centre(target->GetWidth() / 2, target->GetHeight() / 2);
    target->PointToWindow(centre);
    (void)control->OpenOptionsMenu(centre, checked);
    return 0;
}
