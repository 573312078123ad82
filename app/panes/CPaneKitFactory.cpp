#include "app/panes/CPaneKitFactory.h"

#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CNumericEntry.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/panes/reference/CKV2Reference.h"

namespace {

using PaneMaker = CBackdropPane* (*)();

// The maker of each kind the program has; each pane class adds its row.
PaneMaker MakerOf(CPaneKind kind) {
    switch (kind) {
        case CPaneKind::kPopupManager: return [] { return static_cast<CBackdropPane*>(new CKV2PopupManager()); };
        case CPaneKind::kStringPrompt: return [] { return static_cast<CBackdropPane*>(new CStringPrompt()); };
        case CPaneKind::kNumericEntry: return [] { return static_cast<CBackdropPane*>(new CNumericEntry()); };
        case CPaneKind::kReference: return [] { return static_cast<CBackdropPane*>(new CKV2Reference()); };
        default: return nullptr;
    }
}

}  // namespace

int32_t CPaneKitFactory::Provides(CPaneKind kind) { return MakerOf(kind) ? 1 : 0; }

CBackdropPane* CPaneKitFactory::MakePane(CPaneKind kind) {
    const PaneMaker maker = MakerOf(kind);
    return maker ? maker() : nullptr;
}
