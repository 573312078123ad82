/*
 * Passes cursor queries, capture checks and software cursor changes to the backdrop, and system
 * arrow calls to the application object. Either may be absent: calls that need it then do nothing
 * or return a fixed answer. A query still reaches the installed manager without a backdrop.
 */
#include "app/core/cursor/CBackdropCursorRoot.h"

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/widgets/backdrop/CBackdrop.h"

void CBackdropCursorRoot::QueryCursor(zCCmdTarget* widget, int32_t* id) {
    const int64_t param = reinterpret_cast<int64_t>(id);
    if (backdrop_) backdrop_->HandleMessage(kMsgCursorQuery, widget, param, 0);
    // The main backdrop's broadcast already ends at its own manager.
    const auto* main = dynamic_cast<const CPGXBackdrop*>(backdrop_);
    CKV2CursorManager* manager = GetCursorManager();
    // Skipped only when the main backdrop owns this manager, which would otherwise get the query
    // twice.
    if (manager && (!main || manager != &main->cursorManager))
        manager->HandleMessage(kMsgCursorQuery, widget, param, 0);
}

int32_t CBackdropCursorRoot::IsCapturedByOther(zCCmdTarget* widget) {
    // Also keeps the index below from becoming size - 1 of an empty stack.
    if (!backdrop_ || backdrop_->captureStack.size == 0) return 0;
    const CWidget* top = backdrop_->captureStack.data[backdrop_->captureStack.size - 1];
    // Only the top entry counts: with A then B captured, B gets 0 and A gets 1.
    return static_cast<const zCCmdTarget*>(top) != widget ? 1 : 0;
}

void CBackdropCursorRoot::SelectCursorById(int32_t id) {
    if (backdrop_) (void)backdrop_->SelectCursorById(static_cast<uint32_t>(id));
}

void CBackdropCursorRoot::ShowCursor() {
    if (backdrop_) backdrop_->ShowCursor();
}

void CBackdropCursorRoot::HideCursor() {
    if (backdrop_) backdrop_->HideCursor();
}

void CBackdropCursorRoot::DropCursorWidget() {
    if (backdrop_) backdrop_->SetCursorWidget(nullptr, zCPoint(0, 0));
}

int32_t CBackdropCursorRoot::IsWidgetCursorShown() {
    return backdrop_ && backdrop_->GetCursorWidget() && backdrop_->IsCursorVisible() && !IsSystemCursorShown() ? 1 : 0;
}

void CBackdropCursorRoot::HideWidgetCursor() {
    // With no cursor widget set, a stock cursor stays visible.
    if (backdrop_ && backdrop_->GetCursorWidget()) backdrop_->HideCursor();
}

int32_t CBackdropCursorRoot::IsSystemCursorShown() {
    zCAppServices* app = gApplication.Get();
    // Without an application the arrow counts as shown, so IsWidgetCursorShown answers 0.
    return app ? app->IsSystemCursorShown() : 1;
}

void CBackdropCursorRoot::ShowSystemCursor() {
    if (zCAppServices* app = gApplication.Get()) app->ShowSystemCursor();
}

void CBackdropCursorRoot::HideSystemCursor() {
    if (zCAppServices* app = gApplication.Get()) app->HideSystemCursor();
}
