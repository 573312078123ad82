#pragma once
// The program's pane factory as far as the stencil tests need it: the kit's panes and
// the stencil picker.

#include "app/panes/CPaneKitFactory.h"
#include "app/stencils/CKV3FrisketPicker.h"

class PickerPaneFactory : public CPaneKitFactory {
public:
    int32_t Provides(CPaneKind kind) override {
        return kind == CPaneKind::kStencilPicker ? 1 : CPaneKitFactory::Provides(kind);
    }
    CBackdropPane* MakePane(CPaneKind kind) override {
        return kind == CPaneKind::kStencilPicker ? MakeStencilPicker() : CPaneKitFactory::MakePane(kind);
    }
};
