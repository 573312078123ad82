// Drives the layer paste from clipboard bytes: the first byte chooses the type the rest
// is held as (the own layer flavour, or one of the image types read through the image
// loader), the paste runs on a small painting, and the list must come out whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/paint/PaintMessages.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/layer/CSystemLayerClipboard.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/host/clipboard.h"
#include "framework/imagefiles/ClipboardImages.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/FixedMemory.h"

namespace {

class SmallCanvas final : public CLayerCanvas {
public:
    int32_t GetWidth() override { return 24; }
    int32_t GetHeight() override { return 16; }
    int32_t IsProxy() override { return 0; }
    CImage8* GetStencilMask() override { return nullptr; }
    zResult LayerChanged(CLayer*) override { return kSuccess; }
    CImage8* GetCanvasGrain() override { return nullptr; }
};

// Takes a pasted image as the canvas does and keeps its size.
class ImageTaker final : public zCCmdTarget {
public:
    int32_t HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) override {
        if (id == kMsgPasteAsTransform) taken.reset(kMsgPasteAsTransform.Arg(param));
        return 0;
    }
    std::unique_ptr<CImage> taken;
};

constexpr int64_t kMemoryLeft = int64_t{192} << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A layer's grain picture is PNG, found through the registry the application builds.
    static const zResult registry = BuildFileTypeRegistry();
    if (registry != kSuccess) __builtin_trap();
    // Pictures are weighed against the memory left, here kept below the fuzzer's limit on
    // one allocation, so that what a valid header of a large picture costs is refused.
    static const FixedMemory memoryLeft(kMemoryLeft);
    // Plane records and picture headers may ask for large maps from a few bytes: what
    // they cost is the readers' to weigh, so inputs up to a large clipboard item are taken.
    if (size < 1 || size > (1u << 20)) return 0;
    const size_t choice = data[0] % (1 + kClipboardLoadedTypes.size());
    const std::string type = choice == 0 ? std::string(kLayerClipboardType) : kClipboardLoadedTypes[choice - 1];
    if (host::GetClipboard().PutFlavours({{type, std::vector<uint8_t>(data + 1, data + size)}}) != 0) return 0;

    SmallCanvas canvas;
    ImageTaker backbone;
    zCCmdTarget* previous = gBackbone.Install(&backbone);
    {
        CLayerManager manager;
        manager.canvas = &canvas;
        if (manager.InsertLayer(0, kLayerKindPaint) != kSuccess) __builtin_trap();
        CSystemLayerClipboard clipboard;
        const zResult result = clipboard.PasteLayer(manager);
        const int32_t count = manager.CountAll();
        if (result == kSuccess) {
            // Either a layer of the painting's size above the first, or an image handed on.
            if (count == 2) {
                CLayerBase* added = manager.GetLayer(1);
                if (!added || added->GetKind() != kLayerKindPaint || added->GetSize().x != 24 ||
                    added->GetSize().y != 16) {
                    __builtin_trap();
                }
            } else if (count != 1 || !backbone.taken || backbone.taken->width < 1) {
                __builtin_trap();
            }
        } else if (count != 1 || backbone.taken) {
            // A failure leaves nothing behind.
            __builtin_trap();
        }
    }
    gBackbone.Install(previous);
    return 0;
}
