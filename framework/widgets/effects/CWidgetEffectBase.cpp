#include "framework/widgets/effects/CWidgetEffectBase.h"

#include "framework/widgets/widget/CWidget.h"

zResult CWidgetEffectBase::Prepare(const zCRect&, CImage*, int32_t) { return kSuccess; }

zResult CWidgetEffectBase::OnAreaChanged(CWidget*, const zCRect&) { return kSuccess; }

zResult CWidgetEffectBase::SetOpacity(int32_t value, int32_t redraw) {
    opacity = value;
    if (owner) owner->Invalidate(redraw);
    return kSuccess;
}

zResult CWidgetEffectBase::AddArea(const zCRect& r, int32_t present) {
    zResult result = excludedArea.Add(r);
    if (result != kSuccess) return result;
    if (owner) {
        owner->InvalidateRect(r, 0);
        if (present) owner->Present();
    }
    return kSuccess;
}

zResult CWidgetEffectBase::RemoveArea(const zCRect& r, int32_t present) {
    zResult result = excludedArea.Subtract(r);
    if (result != kSuccess) return result;
    if (owner) {
        owner->InvalidateRect(r, 0);
        if (present) owner->Present();
    }
    return kSuccess;
}

void CWidgetEffectBase::ClearArea(int32_t redraw) {
    excludedArea.MakeEmpty();
    if (owner) owner->Invalidate(redraw);
}
