/*
 * Builds a modal pane and routes the root widget's key-down events back to it;
 * ListenForDismissKeys dereferences rootWidget, so the root must exist by then.
 */
#include "app/update/panes/CKVUpdatePane.h"

CKVUpdatePane::CKVUpdatePane(int32_t resourceId) {
    rootResourceId = resourceId;
    modal = 1;
}

int32_t CKVUpdatePane::OnDismissKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    // Other keys return 0 and leave *handled untouched.
    if (key != kUpdatePaneReturnKey && key != kUpdatePaneEscapeKey) return 0;
    *handled = reinterpret_cast<zHandledCell>(widget);
    return reinterpret_cast<CKVUpdatePane*>(data)->Hide(1, 1, 0, 0);
}

void CKVUpdatePane::ListenForDismissKeys() {
    rootBinding_.Bind<kCallbackKeyDown>(OnDismissKey, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys, 1);
}
