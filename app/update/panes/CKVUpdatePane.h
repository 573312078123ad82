#pragma once
// CKVUpdatePane: what the update panes share. Each is a modal pane built from a widget
// resource whose root hides the pane on Return or Escape.

#include <cstdint>

#include "app/panes/kit/CKV2Pane.h"

class CKVUpdatePane : public CKV2Pane {
public:
    // Root widget resource `resourceId`, modal.
    explicit CKVUpdatePane(int32_t resourceId);
    ~CKVUpdatePane() override = default;

    // The root's key-down callback: Return or Escape hides the pane (animate 1, redraw 1).
    static int32_t OnDismissKey(uintptr_t pane, CWidget* widget, zHandledCell* handled, int32_t key);

protected:
    // Gives the root the key-down callback and lets it hear keys.
    void ListenForDismissKeys();
};

// The key codes the panes answer.
constexpr int32_t kUpdatePaneReturnKey = 13;
constexpr int32_t kUpdatePaneEscapeKey = 27;
