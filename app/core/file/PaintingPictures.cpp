#include "app/core/file/PaintingPictures.h"

#include "app/core/file/PaintingFile.h"
#include "app/paint/layer/CLayerBase.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/core/stream/zChunk.h"
#include "framework/imagefiles/ImageStreams.h"

namespace {

// Reference records are followed into records nested this deep, as their reader does.
constexpr int32_t kDeepestReference = 8;

// Calls visit(tag, position, size) for each chunk nested in the payload at `position`
// of `size` bytes; stops at the first answer other than 0 and returns it. A nested chunk
// that cannot be read or runs past its container ends the walk quietly: the reader
// itself refuses it.
template <typename Visit>
zResult WalkNested(zCStream& file, int64_t position, int64_t size, Visit&& visit) {
    int64_t at = position;
    const int64_t end = position + size;
    while (end - at >= kChunkHeaderSize) {
        uint32_t tag = 0;
        int64_t nested = 0;
        if (file.Seek(at) || file.ReadU32(&tag) || file.ReadI64(&nested)) return kSuccess;
        if (nested < 0 || nested > end - at - kChunkHeaderSize) return kSuccess;
        if (zResult r = visit(tag, at + kChunkHeaderSize, nested)) return r;
        at += kChunkHeaderSize + nested;
    }
    return kSuccess;
}

}  // namespace

zResult CPaintingPictures::AddPicture(zCStream& file, int64_t position, int64_t size, int64_t bytesPerPixel) {
    zCStreamView picture(&file, position, size);
    int64_t width = 0;
    int64_t height = 0;
    const zResult sized = ReadImageSize(&picture, width, height);
    // A header beyond the decoders' own limits is larger than any budget.
    if (sized == kOutOfRange) return kOutOfRange;
    if (sized != kSuccess) return kSuccess;
    // Both sides are within the decoders' limits, so the product cannot overflow.
    bytes_ += width * height * bytesPerPixel;
    return bytes_ > kPaintingPicturesBudget ? kOutOfRange : kSuccess;
}

zResult CPaintingPictures::WeighReference(zCStream& file, int64_t position, int64_t size, int32_t depth) {
    return WalkNested(file, position, size, [&](uint32_t tag, int64_t at, int64_t nested) -> zResult {
        if (tag == kTag3500 && depth < kDeepestReference) return WeighReference(file, at, nested, depth + 1);
        if (tag == kTag3501) return AddPicture(file, at, nested, 4);
        return kSuccess;
    });
}

zResult CPaintingPictures::Weigh(zCStream& file, uint32_t tag, int64_t position, int64_t size) {
    switch (tag) {
        case kTag3011:
            return AddPicture(file, position, size, 4);
        case kTag3500:
            if (++references_ > kPaintingMostReferences) return kOutOfRange;
            return WeighReference(file, position, size, 0);
        case kTag3086:
            // A grain picture is kept as 8-bit levels.
            return WalkNested(file, position, size, [&](uint32_t nestedTag, int64_t at, int64_t nested) {
                return nestedTag == kTagLayerGrainPng ? AddPicture(file, at, nested, 1) : kSuccess;
            });
        default:
            return kSuccess;
    }
}
