#pragma once
// CKV2Busy: the pane shown while work that reports no fraction runs (a progress object
// of style 1): its title beside a turning ring. Each value the work reports turns the
// ring to where its clock stands; the pane sizes itself to the title.

#include <cstdint>

#include "app/panes/progress/CKV2WorkPane.h"

class CRotaterWidget;

constexpr int32_t kBusyPaneId = 106000;
constexpr uint32_t kBusyTitleId = 106001;
constexpr uint32_t kBusySpinnerImageId = 106002;
// The ring's clock: one turn of its track a second, in 360 steps.
constexpr float kBusySpinDuration = 1000.0f;
constexpr float kBusySpinSteps = 360.0f;
constexpr float kBusySpinnerScale = 0.97f;
// Pixels between the ring and the pane's right edge, and beside the title.
constexpr int32_t kBusySpinnerInset = 10;
constexpr int32_t kBusyTitleRoom = 30;

class CKV2Busy : public CKV2WorkPane {
public:
    CKV2Busy();
    ~CKV2Busy() override = default;

    // The ring turns; then the event passes.
    void OnProgressValue(intptr_t p2) override;
    // The keys, the hub, then the ring with its clock and shadow: 24 when it cannot be
    // made, 22 without its picture.
    zResult Setup() override;
    // arg: the title (a zCString*).
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t title, intptr_t arg2) override;

    // The ring takes the angle its clock gives now.
    void StepSpinner();

    CRotaterWidget* spinner = nullptr;
};
