/*
 * Implements a check box and a two-way toggle whose states live in their widgets, not in fields:
 * the check box reads its mark's image index, the toggle the index of the text it shows. The
 * toggle wraps a CKV2FreeButton that it owns, and turns that button's release into a value change
 * for its own owner.
 */
#include "app/panes/kit/CKV2Checkbox.h"

#include <algorithm>

#include "app/panes/PaneMessages.h"
#include "framework/core/text/CTextList.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CImWidget.h"

// ---- CKV2Checkbox ----

zResult CKV2Checkbox::Setup(void*) {
    Listen<kCallbackLeftDown>(OnClick, kEventLeftButton);
    return SetLabelFromTable(kCheckLabelId, widget->resourceId, 0);
}

// Reports the state the click asks for, 0 from a checked box and 1 from an unchecked one, and
// leaves the mark alone. The picture changes only through SetChecked.
int32_t CKV2Checkbox::OnClick(uintptr_t data, CWidget* target, zHandledCell* handled, zCPoint* point) {
    auto* box = reinterpret_cast<CKV2Checkbox*>(data);
    if (!box->TrackPress(target, handled, point, 0, 0, nullptr)) return 0;
    box->Tell(kMsgCheckBoxReleased, box->IsChecked() ? 0 : 1);
    return 0;
}

// A missing widget or mark counts as unchecked, as does any image index other than 1.
int32_t CKV2Checkbox::IsChecked() {
    auto* mark = widget ? dynamic_cast<CImWidget*>(widget->FindById(kCheckMarkId)) : nullptr;
    return mark && mark->GetImageIndex() == 1 ? 1 : 0;
}

zResult CKV2Checkbox::SetChecked(int32_t checked, int32_t redraw) {
    auto* mark = widget ? dynamic_cast<CImWidget*>(widget->FindById(kCheckMarkId)) : nullptr;
    if (!mark) return kResourceNotFound;
    if (IsChecked() == (checked ? 1 : 0)) return kSuccess;
    return mark->SetImageIndex(checked ? 1 : 0, 0, redraw);
}

// Takes the label's right edge as the width, with a floor of 10: an edge at 73 gives 73, one at 6
// gives 10.
zResult CKV2Checkbox::FitWidth(int32_t redraw) {
    if (!widget) return kBadParameter;
    int32_t width = 10;
    if (CWidget* label = widget->FindById(kCheckLabelId)) width = std::max(width, label->bounds.right);
    if (const zResult result = widget->SetWidth(width, 0)) return result;
    if (redraw) (void)widget->Present();
    return kSuccess;
}

// ---- CKV2ToggleControl ----

CKV2ToggleControl::~CKV2ToggleControl() { delete inner; }

// arg is null, which leaves the label's text as it is, or points to the id of the text to load.
zResult CKV2ToggleControl::Setup(void* arg) {
    auto* label = dynamic_cast<CTxWidget*>(widget->FindById(kToggleLabelId));
    if (label && arg)
        if (const zResult result = SetLabelFromTable(kToggleLabelId, *static_cast<const uint32_t*>(arg), 0))
            return result;
    const int32_t width = std::max(label ? label->GetWidth() + kToggleRoom : 0, kToggleMinimumWidth);
    if (width > widget->GetWidth())
        if (const zResult result = widget->SetWidth(width, 0)) return result;
    CWidget* area = widget->FindById(kToggleAreaId);
    if (!area) return kResourceNotFound;
    // The inner button draws its cells at the area's size, so the area gets its width before the
    // button is attached.
    if (const zResult result = area->SetWidth(width - kToggleRoom, 0)) return result;
    inner = new CKV2FreeButton();
    if (!inner) return kCreateObjectError;
    // The toggle makes itself the inner button's owner, which is how the release reaches
    // OnControlMessage. On failure inner goes back to null, the value the other methods test for.
    if (inner->Attach(area, this, nullptr, static_cast<int32_t>(area->resourceId)) != kSuccess) {
        delete inner;
        inner = nullptr;
        return kCreateObjectError;
    }
    auto* shown = dynamic_cast<CTxWidget*>(area->FindById(kFreeButtonLabelId));
    CTextList* texts = shown ? CTextList::CreateFromRes(kToggleTextsId, nullptr, nullptr) : nullptr;
    if (!texts) {
        delete inner;
        inner = nullptr;
        return kCreateObjectError;
    }
    (void)shown->SetTextList(texts);
    // Starts on entry 0, which reads back as the value 0.
    return shown->SelectText(0, 1, 0);
}

int32_t CKV2ToggleControl::ShownEntry() {
    CWidget* area = inner ? inner->widget : nullptr;
    auto* shown = area ? dynamic_cast<CTxWidget*>(area->FindById(kFreeButtonLabelId)) : nullptr;
    return shown && shown->GetTextIndex() == 1 ? 1 : 0;
}

// Handles the inner button's release and the set-value message, which writes when set is nonzero
// and otherwise reads into the caller's float. Other messages return 0 untouched.
int32_t CKV2ToggleControl::OnControlMessage(uint32_t message, zCCmdTarget* sender, int64_t param, int32_t set) {
    if (message == kMsgControlReleased && inner && sender == inner) {
        float value = ShownEntry() == 1 ? 0.0f : 1.0f;
        // The text is switched before the owner is told, so an owner asking for the value
        // meanwhile gets the new one. The parameter is the address of a local float, good only
        // during the call.
        HandleMessage(kMsgControlSetValue, this, reinterpret_cast<intptr_t>(&value), 1);
        const CLifeToken::Watch lives(life_);
        Tell(kMsgControlValueChanged, reinterpret_cast<intptr_t>(&value));
        // The owner may delete the toggle while handling the change, so the widget is presented
        // only if it is still alive.
        if (lives.Alive() && widget) (void)widget->Present();
        return 0;
    }
    if (message != kMsgControlSetValue) return 0;
    float* value = kMsgControlSetValue.Arg(param);
    if (!value) return 0;
    if (!set) {
        *value = static_cast<float>(ShownEntry());
        return 0;
    }
    CWidget* area = inner ? inner->widget : nullptr;
    auto* shown = area ? dynamic_cast<CTxWidget*>(area->FindById(kFreeButtonLabelId)) : nullptr;
    // Any nonzero value selects entry 1, so setting 0.3 reads back as 1.
    if (shown) (void)shown->SelectText(*value != 0.0f ? 1 : 0, 1, 1);
    return 0;
}

// The area is resized first because the inner Layout builds its cells from that width.
zResult CKV2ToggleControl::Relayout(int32_t redraw) {
    CWidget* area = widget ? widget->FindById(kToggleAreaId) : nullptr;
    if (!area || !inner) return kResourceNotFound;
    if (const zResult result = area->SetWidth(widget->GetWidth() - kToggleRoom, 0)) return result;
    if (const zResult result = inner->Layout(0)) return result;
    if (redraw) (void)widget->Present();
    return kSuccess;
}

int32_t CKV2ToggleControl::IsEnabled() { return widget && widget->IsActive() ? 1 : 0; }

// SetActive is called only on a real change, but a requested redraw happens either way. A toggle
// without a widget counts as success.
zResult CKV2ToggleControl::SetEnabled(int32_t enable, int32_t, int32_t redraw) {
    if (!widget) return kSuccess;
    if (IsEnabled() != (enable ? 1 : 0)) widget->SetActive(enable ? 1 : 0);
    if (redraw) (void)widget->Present();
    return kSuccess;
}
