/*
 * Parks controls removed from a pane until deleting them can no longer pull them from under a
 * running callback.
 */
#include "app/panes/tools/RetiredControls.h"

#include "app/panes/kit/CKV2Control.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/widget/CWidget.h"

zResult CRetiredControls::Retire(CKV2Control* control) {
    if (!control) return kSuccess;
    CWidget* widget = control->widget;
    zResult result = kSuccess;
    if (widget && widget->parent) {
        result = widget->parent->DetachChild(widget, 0);
        // Still in the tree, the widget is left out of the record, or Drop would delete it under
        // its parent.
        if (result != kSuccess) widget = nullptr;
    } else {
        widget = nullptr;
    }
    if (retired_.Add(Retired{control, widget}) != kSuccess) {
        // Without room to keep it, the control goes now; its widget stays detached.
        delete control;
        delete widget;
    }
    return result;
}

void CRetiredControls::DropWhenFree(CBackdrop* backdrop) {
    if (retired_.size > 0 && backdrop && backdrop->captureStack.size == 0) Drop();
}

void CRetiredControls::Drop() {
    for (int32_t i = 0; i < retired_.size; ++i) {
        // The control goes first, while the widget it points to still exists.
        delete retired_.data[i].control;
        delete retired_.data[i].widget;
    }
    retired_.RemoveAll();
}
