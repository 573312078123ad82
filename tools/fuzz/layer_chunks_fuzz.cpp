// Feeds layer chunks through a memory stream to a layer's chunk reader. The first byte
// chooses the object that reads them (odd: a paint layer, even: a group marker), as the
// file reader creates one or the other before reading.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Grain pictures are written as PNG, found through the registry the application builds.
    static const zResult registry = BuildFileTypeRegistry();
    if (registry != kSuccess) __builtin_trap();
    // Plane records may fill a map of up to 16384 x 16384 cells from a few bytes a row;
    // small inputs keep the fuzzer within its memory.
    if (size < 2 || size > 8192) return 0;
    CMemBlock block(static_cast<uint32_t>(size - 1));
    if (!block.data) return 0;
    std::memcpy(block.data, data + 1, size - 1);
    zCMemFile stream(&block);
    CLayer paint;
    CLayerBase marker;
    marker.SetKind(kLayerKindGroupOpen);
    CLayerBase& layer = (data[0] & 1) ? static_cast<CLayerBase&>(paint) : marker;
    const zResult result = layer.ReadChunks(&stream, static_cast<int64_t>(size - 1), nullptr);
    // Whatever was read keeps the layer within what it may hold.
    const int32_t kind = layer.GetKind();
    if ((data[0] & 1) ? kind != kLayerKindPaint : (kind < kLayerKindGroupOpen || kind > kLayerKindGroupEnd)) {
        __builtin_trap();
    }
    if (layer.GetBlendMode() < 0 || layer.GetBlendMode() > 26 || !(layer.GetOpacity() >= 0.0f) ||
        layer.GetOpacity() > 1.0f || layer.GetHeightCombineMode() < 0 || layer.GetHeightCombineMode() > 2) {
        __builtin_trap();
    }
    if (data[0] & 1) {
        if (!(paint.paperAmount >= 0.0f && paint.paperAmount <= 1.0f) ||
            !(paint.grainScale >= 0.0f && paint.grainScale <= 1.0f)) {
            __builtin_trap();
        }
        // A layer that reads writes again.
        if (result == kSuccess && paint.GetWidth() <= 256 && paint.GetHeight() <= 256) {
            zCMemFile out;
            if (paint.Write(&out, 0, nullptr) != kSuccess) __builtin_trap();
        }
    }
    // Only lets go of the grain image the chunks may have set; it cannot fail.
    (void)paint.SetGrainImage(nullptr);
    return 0;
}
