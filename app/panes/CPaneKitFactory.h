#pragma once
// The factory of the kit's panes: the main backdrop asks it for every pane it owns, by
// kind. The update panes and the stencil picker lie above the kit; the program's own
// factory adds them, so a kind not made here is not provided, and the backdrop goes on
// without it.

#include "app/core/backdrop/CPaneFactory.h"

class CPaneKitFactory : public CPaneFactory {
public:
    int32_t Provides(CPaneKind kind) override;
    CBackdropPane* MakePane(CPaneKind kind) override;
    // The stencil manager lies above the panes; the program's factory makes it. Null here.
    CStencilStore* MakeStencilStore() override { return nullptr; }
};
