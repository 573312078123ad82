#pragma once
// The pane factory of the program: the main backdrop asks it for every pane it owns,
// by kind. A kind whose pane class is not part of the program yet is not provided, and
// the backdrop goes on without it.

#include "app/core/backdrop/CPaneFactory.h"

class CPaneKitFactory : public CPaneFactory {
public:
    int32_t Provides(CPaneKind kind) override;
    CBackdropPane* MakePane(CPaneKind kind) override;
    // The stencil manager lies above the panes; the program's factory makes it. Null here.
    CStencilStore* MakeStencilStore() override { return nullptr; }
};
