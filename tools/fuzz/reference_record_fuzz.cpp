// Reads the input as a reference image record, the way the painting file reader hands
// one to a new reference pane: weighed first against the targets' budget for a
// painting's pictures, then read with the input's size as the record's limit. Whatever
// loads must be safe to show: finite values, a zoom of at least 1, sides within
// 1..32000 and a picture with pixels.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/core/file/PaintingFile.h"
#include "app/core/file/PaintingPictures.h"
#include "app/panes/reference/CKV2Reference.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/zCImageFileDecoder.h"
#include "framework/imaging/image/CImage.h"
#include "tools/fuzz/picture_limits.h"

namespace {

struct ReferenceRecordSetup {
    ReferenceRecordSetup() { (void)BuildFileTypeRegistry(); }
    zCImageFileDecoder decoder;
    zCServiceScope<zCImageDecoder> installed{gImageDecoder, &decoder};
};

bool SideOk(int32_t side) { return side >= 1 && side <= kReferenceLargestSide; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ReferenceRecordSetup setup;
    if (size < 1 || size > (1u << 18)) return 0;
    CMemBlock block(static_cast<uint32_t>(size));
    if (!block.data) return 0;
    std::memcpy(block.data, data, size);
    zCMemFile stream(&block);
    {
        // A record the painting's reader refuses is never handed to a pane.
        const ScopedPaintingLimits limits(fuzz::TargetPaintingLimits());
        CPaintingPictures pictures;
        if (pictures.Weigh(stream, kTag3500, 0, static_cast<int64_t>(size)) != kSuccess) return 0;
        if (stream.Seek(0) != kSuccess) return 0;
    }
    CKV2Reference pane;
    if (pane.LoadImageData(&stream, static_cast<int64_t>(size)) != kSuccess) return 0;
    if (!std::isfinite(pane.pendingRotation) || !std::isfinite(pane.pendingZoom) || pane.pendingZoom < 1.0f ||
        !std::isfinite(pane.pendingCentre.x) || !std::isfinite(pane.pendingCentre.y) ||
        !std::isfinite(pane.pendingPan.x) || !std::isfinite(pane.pendingPan.y) || !SideOk(pane.pendingSize.x) ||
        !SideOk(pane.pendingSize.y))
        __builtin_trap();
    if (pane.sourceImage && (!pane.sourceImage->valid || pane.sourceImage->width < 1 || pane.sourceImage->height < 1))
        __builtin_trap();
    // The view of what loaded draws into a small display image.
    if (pane.sourceImage) {
        CImage display(60, 40);
        pane.zoom = pane.pendingZoom;
        pane.pan = pane.pendingPan;
        (void)pane.RenderView(&display, pane.sourceImage);
    }
    return 0;
}
