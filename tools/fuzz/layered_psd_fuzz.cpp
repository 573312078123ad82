// Walks the input as a layered Photoshop file (CheckLayeredPsd), then reads it into the
// canvas of a headless backbone (ReadLayeredPsd): a file the walk passes must be read
// whole. Documents above 1024 x 1024 are not set up, to keep each run small.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/core/file/LayeredPsd.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "tools/fuzz/headless_backbone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DocumentApp();
    if (size > (1u << 20)) return 0;
    CMemBlock block{uint32_t(size)};
    if (size && !block.data) return 0;
    if (size) std::memcpy(block.data, data, size);
    zCMemFile stream(&block);
    fuzz::HeadlessBackbone headless;
    // The walk made before an open replaces the painting: a file it passes is read
    // whole, so that no refusal comes after the painting was replaced.
    int32_t width = 0;
    int32_t height = 0;
    const zResult checked = CheckLayeredPsd(&stream, width, height);
    // fuzzing: any failure is a fine answer; only crashes, leaks and broken promises count
    const zResult read = ReadLayeredPsd(&stream, headless.Canvas(), headless.backbone.GetProject());
    if (checked == kSuccess && width <= 1024 && height <= 1024 && read != kSuccess && read != kOutOfMemory)
        __builtin_trap();
    // Whatever was read, the layer list holds layers only, each of the document's size.
    CLayerManager& layers = headless.Canvas().layerManager;
    for (int32_t i = 0; i < layers.CountAll(); ++i) {
        CLayerBase* layer = layers.GetLayer(i);
        if (!layer) __builtin_trap();
        if (layer->GetKind() == kLayerKindPaint && layer->GetWidth() != headless.Canvas().width) __builtin_trap();
    }
    return 0;
}
