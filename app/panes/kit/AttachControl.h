#pragma once
// The way a pane gives a widget of its tree behaviour: a new control of type T attached
// to the widget for the owner and kept in the pane's list of controls, which deletes it
// with the pane.

#include <cstdint>

#include "app/panes/kit/CKV2Control.h"

// The control, or null when it cannot be made, attached (a null widget among the causes)
// or kept (then nothing is left behind: the control is deleted again).
template <class T, class List>
T* AttachControl(CWidget* widget, zCCmdTarget* owner, List& list, void* arg = nullptr, int32_t id = -1) {
    auto* control = new T();
    if (!control || control->Attach(widget, owner, arg, id) != kSuccess || list.Add(control) != kSuccess) {
        delete control;
        return nullptr;
    }
    return control;
}
