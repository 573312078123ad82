#include "app/core/cursor/CBackdropCursorRoot.h"

#include "app/paint/canvas/CCanvasPort.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/widgets/backdrop/CBackdrop.h"

void CBackdropCursorRoot::QueryCursor(CCanvasPort* view, int32_t* id) {
    auto* sender = dynamic_cast<zCCmdTarget*>(view);
    const int64_t param = reinterpret_cast<int64_t>(id);
    if (backdrop_) backdrop_->HandleMessage(kMsgCursorQuery, sender, param, 0);
    if (CKV2CursorManager* manager = GetCursorManager()) manager->HandleMessage(kMsgCursorQuery, sender, param, 0);
}

int32_t CBackdropCursorRoot::IsCapturedByOther(CCanvasPort* view) {
    if (!backdrop_ || backdrop_->captureStack.size == 0) return 0;
    const CWidget* top = backdrop_->captureStack.data[backdrop_->captureStack.size - 1];
    return top != dynamic_cast<CWidget*>(view) ? 1 : 0;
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
    if (backdrop_ && backdrop_->GetCursorWidget()) backdrop_->HideCursor();
}

int32_t CBackdropCursorRoot::IsSystemCursorShown() {
    zCAppServices* app = gApplication.Get();
    return app ? app->IsSystemCursorShown() : 1;
}

void CBackdropCursorRoot::ShowSystemCursor() {
    if (zCAppServices* app = gApplication.Get()) app->ShowSystemCursor();
}

void CBackdropCursorRoot::HideSystemCursor() {
    if (zCAppServices* app = gApplication.Get()) app->HideSystemCursor();
}
