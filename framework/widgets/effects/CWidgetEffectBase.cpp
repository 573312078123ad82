#include "framework/widgets/effects/CWidgetEffectBase.h"

#include "framework/widgets/widget/CWidget.h"

zResult CWidgetEffectBase::Prepare(const zCRect&, CImage*, int32_t) { return kSuccess; }

zResult CWidgetEffectBase::OnAreaChanged(CWidget*, const zCRect&) { return kSuccess; }

zResult CWidgetEffectBase::SetOpacity(int32_t value, int32_t redraw) {
    opacity = value;
    // repainting is best effort: a missed mark is redrawn with the next change
    if (owner) (void)owner->Invalidate(redraw);
    return kSuccess;
}

zResult CWidgetEffectBase::AddArea(const zCRect& r, int32_t present) {
    zResult result = excludedArea.Add(r);
    if (result != kSuccess) return result;
    if (owner) {
        (void)owner->InvalidateRect(r, 0);  // repainting is best effort: a missed mark is redrawn with the next change
        if (present) (void)owner->Present();
    }
    return kSuccess;
}

zResult CWidgetEffectBase::RemoveArea(const zCRect& r, int32_t present) {
    zResult result = excludedArea.Subtract(r);
    if (result != kSuccess) return result;
    if (owner) {
        (void)owner->InvalidateRect(r, 0);  // repainting is best effort: a missed mark is redrawn with the next change
        if (present) (void)owner->Present();
    }
    return kSuccess;
}

void CWidgetEffectBase::ClearArea(int32_t redraw) {
    excludedArea.MakeEmpty();
    // repainting is best effort: a missed mark is redrawn with the next change
    if (owner) (void)owner->Invalidate(redraw);
}
