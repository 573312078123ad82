#pragma once
// CKV2AutoUpdate: the small modal pane of the weekly update check at start-up. A spinner
// turns while the news query runs; the user may cancel. The answer, or the failure,
// goes to the update dialog, which presents it (after a failure it asks again); this pane
// then stays hidden.

#include <cstdint>

#include "app/update/panes/CKVUpdatePane.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CRotaterWidget;

constexpr int32_t kAutoUpdatePaneId = 50300;
constexpr uint32_t kAutoUpdatePanelId = 50301;
constexpr uint32_t kAutoUpdateLimitId = 50304;
constexpr uint32_t kAutoUpdateTextId = 50310;
constexpr uint32_t kAutoUpdateWidthTextId = 50312;
constexpr uint32_t kAutoUpdateCancelId = 50320;
constexpr uint32_t kAutoUpdateExtraId = 50330;
constexpr uint32_t kAutoUpdateExtra2Id = 50331;
constexpr uint32_t kAutoUpdateSpinnerImageId = 106002;
constexpr uint32_t kAutoUpdateFrameImageId = 4151;
constexpr int32_t kAutoUpdateMinWidth = 300;

class CKV2AutoUpdate : public CKVUpdatePane {
public:
    CKV2AutoUpdate();
    ~CKV2AutoUpdate() override = default;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnShown() override;
    // reason and value both 0: the user closed the pane, and the query stops.
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;

    // Hands the answer (null: none) to the update dialog, which it makes when needed.
    zResult ShowUpdateDialog(const zCArray<zCString>* answer);

    static int32_t OnCancelClick(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnSpinnerTick(uintptr_t pane, CWidget* spinner);
    static int32_t OnCloseHover(uintptr_t pane, CWidget* widget);

    CRotaterWidget* spinner = nullptr;

private:
    CWidgetBinding cancelBinding_;
    CWidgetBinding spinnerBinding_;
};

// Whether the rare extra widgets show for these two random words: the low four bits of
// the words' exclusive or, after one step of each, equal 10.
bool AutoUpdateShowsExtra(uint32_t w0, uint32_t w1);
