// The program: its one application object, made before main runs, and main.

#include "app/paint/layer/CSystemLayerClipboard.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/ShellEntry.h"
#include "framework/widgets/backdrop/CBackdrop.h"

namespace {

// The application until the painting application's own object takes its place: one
// window of 1024 x 768, centred, around a plain backdrop.
class CKelvranApp final : public CApp {
public:
    zResult CreateMainWindow(const zCString&) override {
        auto* backdrop = new CBackdrop();
        if (!backdrop) return kOutOfMemory;
        backdrop->name.Assign(u"Kelvran");
        // Messages to the root reach it from its set-up on.
        gRootWidget.Install(backdrop);
        const zResult result = CreateWindow(backdrop, -1, kWindowPlaceCentreX | kWindowPlaceCentreY,
                                            zCFPoint(1024.0f, 768.0f), zCFPoint(-1.0f, -1.0f), nullptr, 1);
        // A failed window hands the backdrop back.
        if (result != kSuccess) {
            gRootWidget.Install(nullptr);
            delete backdrop;
            return result;
        }
        HeartbeatOn();
        return kSuccess;
    }
};

// Made by a static initializer, before main runs. It goes at the end of main rather
// than among the static destructors: those of the framework's own tables (the file-type
// registry, for one) may run before it, and it still empties them.
CKelvranApp* const gKelvran = new CKelvranApp();

}  // namespace

int main(int argc, char** argv) {
    // Layers are copied and pasted through the system clipboard.
    CSystemLayerClipboard layerClipboard;
    zCServiceScope<CLayerClipboard> installedLayerClipboard(gLayerClipboard, &layerClipboard);
    const int status = RunApplicationMain(argc, argv);
    delete gKelvran;
    return status;
}
