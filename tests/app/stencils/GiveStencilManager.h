#pragma once
// The stencil manager the program's factory gives the backdrop, installed in a pane
// harness as the program installs it: the backdrop's stencil store, over its guide mask
// and view, told of the painting's canvas.

#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/tools/ToolMessages.h"
#include "tests/support/PaneHarness.h"

// The manager, now the backdrop's; null when the factory's store is no stencil manager or
// it could not take the view.
inline CKV3FrisketManager* GiveStencilManager(PaneHarness& harness) {
    auto* manager = dynamic_cast<CKV3FrisketManager*>(MakeFrisketManager());
    if (!manager) return nullptr;
    harness.backdrop->stencilStore.reset(manager);
    manager->SetGuideMask(&harness.backdrop->guideMask);
    if (manager->AttachView(harness.backdrop) != kSuccess) return nullptr;
    CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
    (void)manager->HandleMessage(kMsgCurrentCanvas, nullptr, msg_detail::Pack(canvas), 1);
    return manager;
}
