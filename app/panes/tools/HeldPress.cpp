/*
 * Runs idle passes in a nested loop while the left button is down, calling back after each pass
 * and leaving at once when the widget or its owner has gone.
 */
#include "app/panes/tools/HeldPress.h"

#include "app/panes/kit/PaneAccess.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/widget/CWidgetBinding.h"

HeldPressEnd FollowHeldPress(CWidget* widget, const CLifeToken& owner, const std::function<bool()>& each) {
    const CLifeToken::Watch ownerLives(owner);
    const CWidgetBinding watch(widget);
    CBackdrop* backdrop = BackdropOf(widget);
    const bool captured = backdrop && backdrop->PushCapture(widget) == kSuccess;
    HeldPressEnd end = HeldPressEnd::kReleased;
    while (IsPaneButtonDown()) {
        RunPaneIdlePass();
        if (!watch.InTree() || !ownerLives.Alive()) return HeldPressEnd::kGone;
        if (!each()) {
            end = HeldPressEnd::kStopped;
            break;
        }
        // The callback can rebuild the pane too, so the test is repeated after it.
        if (!watch.InTree() || !ownerLives.Alive()) return HeldPressEnd::kGone;
    }
    if (captured) backdrop->PopCapture();
    return end;
}
