/*
 * Builds a turning ring once in Setup and afterwards moves it just when the work reports a value;
 * no heartbeat or timer turns it here. StepSpinner takes the angle from a clock that hangs on the
 * ring as user object 0, so the two live and are looked up together. OnShowing lays the cover
 * first, then fits the pane's width to the title and the ring.
 */
#include "app/panes/progress/CKV2Busy.h"

#include "framework/core/time/CTimeTrack.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/image/CRotaterWidget.h"

CKV2Busy::CKV2Busy() : CKV2WorkPane(1) {
    rootResourceId = kBusyPaneId;
    rootKind = kPaneKindImage;
}

void CKV2Busy::OnProgressValue(intptr_t) {
    StepSpinner();
    RunEventPasses(kWorkPaneEventPasses);
}

zResult CKV2Busy::Setup() {
    if (const zResult result = CKV2WorkPane::Setup()) return result;
    // Until AddChild succeeds the ring belongs to this method, so the failures before that delete
    // it by hand; afterwards the root's tree holds it.
    auto* ring = new CRotaterWidget();
    if (!ring) return kCreateObjectError;
    CImage* picture = CImage::CreateFromRes(kBusySpinnerImageId, nullptr, nullptr);
    if (!picture) {
        delete ring;
        return kResourceNotFound;
    }
    if (const zResult result = ring->SetSourceImage(picture, 0)) {
        delete picture;
        delete ring;
        return result;
    }
    zResult result = ring->SetSize(picture->width + 1, picture->height + 1, 0);
    if (result == kSuccess) result = ring->SetScale(kBusySpinnerScale, 0);
    if (result != kSuccess) {
        delete ring;
        return result;
    }
    ring->dirty = 1;
    (void)ring->Invalidate(0);
    // The ring is placed from the far edge, so it keeps its distance from that edge when
    // SetRootWidth gives the pane another width.
    CWidgetLayoutSpec* spec = ring->GetLayoutSpec();
    spec->yCentred = 1;
    spec->x = static_cast<float>(kBusySpinnerInset);
    spec->xFromFarEdge = 1;
    spec->xAnchoredFar = 1;
    if (ring->SetVisible(1, 0) != kSuccess || rootWidget->AddChild(ring, 0) != kSuccess) {
        delete ring;
        return kCreateObjectError;
    }
    spinner = ring;
    (void)spinner->UpdateLayout(0);
    auto* clock = new CTimeTrack(0.0f, 1.0f, kBusySpinDuration, kBusySpinSteps, CTimeTrack::kRepeat, 1);
    if (!clock) return kCreateObjectError;
    spinner->SetUserObject(0, clock);
    auto* shadow = new CWidgetEffectShadow();
    if (!shadow) return kCreateObjectError;
    shadow->radius = 4.0f;
    (void)shadow->SetOffset(zCPoint(2, 2), 0);
    shadow->opacity = 100;
    // A refused shadow is released from the ring before it is deleted, so that the ring keeps no
    // pointer to it.
    if (spinner->SetUnderEffect(shadow, 0, 0) != kSuccess) {
        spinner->ReleaseEffect(0, 0, shadow);
        delete shadow;
        return kCreateObjectError;
    }
    return kSuccess;
}

zResult CKV2Busy::OnShowing(int32_t, int32_t, intptr_t title, intptr_t) {
    if (const zResult result = ShowCover()) return result;
    const auto* text = reinterpret_cast<const zCString*>(title);
    // A null or empty title is replaced by the untitled text.
    zCString shown = text && text->Length() > 0 ? *text : TitleOf(nullptr);
    const int32_t titleWidth = ShowTitle(dynamic_cast<CTxWidget*>(rootWidget->FindById(kBusyTitleId)), shown);
    // A title 120 pixels wide beside a ring of 33 gives 120 + 30 + 33 = 183.
    const int32_t width = titleWidth + kBusyTitleRoom + (spinner ? spinner->GetWidth() : 0);
    bool changed = false;
    // The cover already holds the input here; left in place after a failure it would block the
    // window with no pane to end it.
    if (const zResult result = SetRootWidth(width, &changed)) {
        RemoveCover();
        return result;
    }
    return kSuccess;
}

void CKV2Busy::StepSpinner() {
    auto* clock = spinner ? dynamic_cast<CTimeTrack*>(spinner->GetUserObject(0)) : nullptr;
    if (!clock) return;
    // A clock that has stopped counts as standing at its end value.
    const float angle = clock->running ? clock->GetValue() : clock->to;
    // Values that arrive within the same clock position cost no redraw, though OnProgressValue
    // still runs the event passes.
    if (angle == spinner->GetAngle()) return;
    spinner->dirty = 1;
    (void)spinner->SetAngle(angle, 1);
}
