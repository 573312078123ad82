// Opens the input as a painting file on a headless backbone (its canvas, tools and
// renderer; documents up to 4096 x 4096) under a root widget that does what the main
// backdrop does with what the reader hands it: each reference record goes to a reference
// pane's own reader, every other message to the stencil manager, which reads and
// installs the stencils. Files of this generation and of the earlier one go through
// LoadPaintingFile, so every picture a painting holds (references, tracing image,
// grains, stencil shapes) is weighed and decoded by the program's own code, against the
// targets' own budget.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/BackdropIds.h"
#include "app/core/file/PaintingFile.h"
#include "app/core/file/PaintingPictures.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/panes/reference/CKV2Reference.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/platform/CAppBase.h"
#include "framework/widgets/widget/CWidget.h"
#include "tools/fuzz/headless_backbone.h"
#include "tools/fuzz/picture_limits.h"

namespace {

// Large enough for a layer to take the largest grain (twice its side) and for stencil
// shapes of the most pixels a smaller painting allows.
constexpr int32_t kMaxPaintingSide = 4096;

// The main window as the stencils see it: a root with the canvas view and the stencil
// layer the stencils are installed on.
class StencilWindow {
public:
    StencilWindow() {
        (void)root.SetSize(320, 240, 0);
        AddPlain(kCanvasViewId);
        AddPlain(kStencilLayerId);
    }
    CWidget root;

private:
    void AddPlain(uint32_t id) {
        auto* widget = new CWidget;
        widget->resourceId = id;
        (void)widget->SetSize(320, 240, 0);
        (void)widget->SetVisible(1, 0);
        if (root.AddChild(widget, 0) != kSuccess) delete widget;
    }
};

class Root : public zCCmdTarget {
public:
    Root() { (void)stencils.AttachView(&window.root); }
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (id == kMsgAddReferencePane) {
            const CBackdropPaneLoadRequest* request = kMsgAddReferencePane.Arg(param);
            if (!request || !request->stream) return 0;
            // Kept until the input is done, as the program keeps its panes open.
            auto pane = std::make_unique<CKV2Reference>();
            if (const zResult r = pane->LoadImageData(request->stream, request->size)) return r;
            references.push_back(std::move(pane));
            return 0;
        }
        return stencils.HandleMessage(id, sender, param, set);
    }

    StencilWindow window;
    // After the window, so that it goes first, as in the main backdrop: the stencils
    // belong to the window's stencil layer.
    CKV3FrisketManager stencils;
    std::vector<std::unique_ptr<CKV2Reference>> references;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zResult registry = BuildFileTypeRegistry();
    if (registry != kSuccess) __builtin_trap();
    fuzz::DocumentApp();
    // A painting of many layers with their grains may take megabytes.
    if (size > (16u << 20)) return 0;
    static const std::string path = fuzz::InputFileFor("painting_file");
    zCFile input;
    if (!fuzz::OpenInputAsFile(path, data, size, &input)) return 0;
    (void)input.Close();  // fuzzing: any failure is a fine answer; only crashes and leaks count

    const ScopedPaintingLimits limits(fuzz::TargetPaintingLimits());
    Root root;
    zCServiceScope<zCCmdTarget> rootScope(gRootWidget, &root);
    fuzz::HeadlessBackbone headless(kMaxPaintingSide);
    CPGXBackbone& backbone = headless.backbone;

    zCString text;
    text.AssignUTF8(path);
    CProjectInfo request;
    request.file = zCFRef(text);
    (void)LoadPaintingFile(backbone, request);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    // No file opens more reference panes than a painting may hold.
    if (root.references.size() > static_cast<size_t>(kPaintingMostReferences)) __builtin_trap();
    // Whatever was read, the layer list holds layers only.
    CLayerManager& layers = backbone.GetCanvas()->layerManager;
    for (int32_t i = 0; i < layers.CountAll(); ++i)
        if (!layers.GetLayer(i)) __builtin_trap();
    return 0;
}
