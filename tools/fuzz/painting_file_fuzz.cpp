// Opens the input as a painting file on a headless backbone (its canvas, tools and
// renderer; a root widget answering as the stencil manager and the backdrop's reference
// panes do): files of this generation and of the earlier one go through
// LoadPaintingFile. Documents above 1024 x 1024 are not set up, to keep each run small.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/platform/CAppBase.h"
#include "tests/support/FakeStencilManager.h"
#include "tools/fuzz/headless_backbone.h"

namespace {

// A reference pane's record: read whole, at most 64 KiB.
class ReadingPane {
public:
    zResult LoadImageData(zCStream* stream, int64_t size) {
        if (size <= 0 || size > 65536) return kInvalidFile;
        text.assign(static_cast<size_t>(size), '\0');
        return stream->ReadBytes(text.data(), static_cast<int32_t>(size));
    }
    std::string text;
};

class Root : public zCCmdTarget {
public:
    int32_t HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) override {
        int32_t answer = 0;
        if (stencils.Answer(id, param, answer)) return answer;
        if (id == kMsgAddReferencePane) {
            const CBackdropPaneLoadRequest* request = kMsgAddReferencePane.Arg(param);
            ReadingPane pane;
            return pane.LoadImageData(request->stream, request->size);
        }
        return 0;
    }
    FakeStencilManager stencils;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zResult registry = BuildFileTypeRegistry();
    if (registry != kSuccess) __builtin_trap();
    fuzz::DocumentApp();
    if (size > (1u << 20)) return 0;
    static const std::string path = fuzz::InputFileFor("painting_file");
    zCFile input;
    if (!fuzz::OpenInputAsFile(path, data, size, &input)) return 0;
    (void)input.Close();  // fuzzing: any failure is a fine answer; only crashes and leaks count

    Root root;
    zCServiceScope<zCCmdTarget> rootScope(gRootWidget, &root);
    fuzz::HeadlessBackbone headless;
    CPGXBackbone& backbone = headless.backbone;

    zCString text;
    text.AssignUTF8(path);
    CProjectInfo request;
    request.file = zCFRef(text);
    (void)LoadPaintingFile(backbone, request);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    // Whatever was read, the layer list holds layers only.
    CLayerManager& layers = backbone.GetCanvas()->layerManager;
    for (int32_t i = 0; i < layers.CountAll(); ++i)
        if (!layers.GetLayer(i)) __builtin_trap();
    return 0;
}
