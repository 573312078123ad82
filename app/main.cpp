// The program: its one application object, made before main runs, and main.

#include "app/core/app/CPGXApp.h"
#include "app/core/file/KeptPaintings.h"
#include "app/paint/layer/CSystemLayerClipboard.h"
#include "app/panes/CPaneKitFactory.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/CKV3FrisketPicker.h"
#include "app/update/CKVUTransferManager.h"
#include "app/update/panes/UpdatePanes.h"
#include "framework/host/events.h"
#include "framework/shell/ShellEntry.h"

namespace {

// Made by a static initializer, before main runs. It goes at the end of main rather
// than among the static destructors: those of the framework's own tables (the file-type
// registry, for one) may run before it, and it still empties them.
CPGXApp* const gKelvran = new CPGXApp();

// The panes: the kit's, the update panes and the stencil picker; and the stencil manager
// the main backdrop embeds.
class CProgramPaneFactory : public CPaneKitFactory {
public:
    int32_t Provides(CPaneKind kind) override {
        if (ProvidesUpdatePane(kind) || kind == CPaneKind::kStencilPicker) return 1;
        return CPaneKitFactory::Provides(kind);
    }
    CBackdropPane* MakePane(CPaneKind kind) override {
        if (ProvidesUpdatePane(kind)) return MakeUpdatePane(kind);
        if (kind == CPaneKind::kStencilPicker) return MakeStencilPicker();
        return CPaneKitFactory::MakePane(kind);
    }
    CStencilStore* MakeStencilStore() override { return MakeFrisketManager(); }
};

}  // namespace

int main(int argc, char** argv) {
    // Layers are copied and pasted through the system clipboard.
    CSystemLayerClipboard layerClipboard;
    zCServiceScope<CLayerClipboard> installedLayerClipboard(gLayerClipboard, &layerClipboard);
    // The online update's transfer manager, which the backbone drives.
    CKVUTransferManager updates;
    zCServiceScope<CUpdateService> installedUpdates(gUpdateService, &updates);
    // The panes the main backdrop owns.
    CProgramPaneFactory panes;
    zCServiceScope<CPaneFactory> installedPanes(gPaneFactory, &panes);
    // A toolkit that failed under the program ends it, the painting kept first.
    host::SetToolkitFailureEnd(EndAtToolkitFailure);
    const int status = RunApplicationMain(argc, argv);
    delete gKelvran;
    return status;
}
