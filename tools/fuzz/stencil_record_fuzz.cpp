// Reads the input as a stencil record, the way the stencil manager reads one out of a
// painting file or an undo record, with the input's size as the record's limit; a
// stencil that loads is laid out and written again, and what it writes loads back to
// the same fields.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/zCImageFileDecoder.h"

namespace {

struct StencilRecordSetup {
    StencilRecordSetup() { (void)BuildFileTypeRegistry(); }
    zCImageFileDecoder decoder;
    zCServiceScope<zCImageDecoder> installed{gImageDecoder, &decoder};
    // A manager without a canvas: the view is the canvas at zoom 1.
    CKV3FrisketManager manager;
};

constexpr int64_t kMaxLaidOut = 4096;

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static StencilRecordSetup setup;
    if (size < 1 || size > (1u << 18)) return 0;
    CMemBlock block(static_cast<uint32_t>(size));
    if (!block.data) return 0;
    std::memcpy(block.data, data, size);
    zCMemFile stream(&block);
    CFrisketWidget stencil;
    if (stencil.Load(&stream, static_cast<int64_t>(size)) != kSuccess) return 0;
    stencil.manager = &setup.manager;
    // Without a view to clip to, a stencil is laid out whole: those above 4096 pixels
    // across are not, to keep each run small.
    const zCRect bounds = stencil.GetCanvasBounds();
    if (int64_t{bounds.right} - bounds.left <= kMaxLaidOut && int64_t{bounds.bottom} - bounds.top <= kMaxLaidOut)
        (void)stencil.Rebuild(0);
    stencil.manager = nullptr;

    zCMemFile out;
    if (stencil.Save(&out, 1) != kSuccess) __builtin_trap();
    if (out.Seek(12) != kSuccess) __builtin_trap();
    CFrisketWidget back;
    if (back.Load(&out, out.GetLength64() - 12) != kSuccess) __builtin_trap();
    if (!SameBits(back.scale, stencil.scale) || !SameBits(back.rotation, stencil.rotation) ||
        !SameBits(back.rulerLength, stencil.rulerLength) || back.kind != stencil.kind ||
        back.style != stencil.style || back.rulerUnitsA != stencil.rulerUnitsA ||
        back.rulerUnitsB != stencil.rulerUnitsB || back.flippedH != stencil.flippedH)
        __builtin_trap();
    return 0;
}
