#include "app/panes/CPaneKitFactory.h"

namespace {

using PaneMaker = CBackdropPane* (*)();

// The maker of each kind the program has; each pane class adds its row.
PaneMaker MakerOf(CPaneKind /*kind*/) { return nullptr; }

}  // namespace

int32_t CPaneKitFactory::Provides(CPaneKind kind) { return MakerOf(kind) ? 1 : 0; }

CBackdropPane* CPaneKitFactory::MakePane(CPaneKind kind) {
    const PaneMaker maker = MakerOf(kind);
    return maker ? maker() : nullptr;
}
