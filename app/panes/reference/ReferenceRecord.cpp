// The reference pane's record in the painting file: chunk 0xFF003500 holding the
// picture as PNG, the angle, the image widget's size, the pane's relative centre, the
// zoom and the pan. The reader keeps inside the record: every chunk lies within the
// given size and within the chunk that holds it, the fixed fields have their exact
// sizes, and the picture is decoded from its own bytes only.

#include <algorithm>
#include <cmath>

#include "app/panes/reference/CKV2Reference.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zChunk.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/image/CRotaterWidget.h"

namespace {

// Containers inside containers are followed this deep.
constexpr int32_t kDeepestContainer = 8;
// A stored centre is kept within this many backdrop sizes of the backdrop.
constexpr float kFarthestCentre = 10.0f;

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

int32_t SideWithin(int32_t side) { return std::clamp(side, 1, kReferenceLargestSide); }

// The payload size a field must have; 0 for chunks of any size.
int64_t FieldSize(uint32_t tag) {
    switch (tag) {
        case kReferenceAngleTag:
        case kReferenceZoomTag: return 4;
        case kReferenceSizeTag:
        case kReferenceCentreTag:
        case kReferencePanTag: return 8;
        default: return 0;
    }
}

}  // namespace

zCPoint CKV2Reference::PictureSize() {
    return sourceImage ? zCPoint(sourceImage->width, sourceImage->height) : zCPoint(0, 0);
}

zResult CKV2Reference::WriteChunks(zCStream* stream) {
    if (!rotater || !rootWidget || !sourceImage) return kOutOfMemory;
    if (!stream) return kBadParameter;
    CBackdrop* backdrop = OwnBackdrop();
    const float backW = backdrop && backdrop->GetWidth() > 0 ? static_cast<float>(backdrop->GetWidth()) : 1.0f;
    const float backH = backdrop && backdrop->GetHeight() > 0 ? static_cast<float>(backdrop->GetHeight()) : 1.0f;
    const zCRect& b = rootWidget->bounds;
    const zCFPoint centre(static_cast<float>(b.left + b.right) / 2.0f / backW,
                          static_cast<float>(b.top + b.bottom) / 2.0f / backH);

    if (const zResult r = stream->WriteU32(kReferenceRecordTag)) return r;
    const int64_t sizeAt = stream->Tell();
    if (const zResult r = stream->WriteI64(0)) return r;
    const int64_t start = stream->Tell();
    zResult r = encodedPicture.WriteChunk(stream, kReferenceImageTag, *sourceImage, zCString(u"PNG"));
    if (r == kSuccess) r = WriteFloatChunk(stream, kReferenceAngleTag, rotater->GetAngle());
    if (r == kSuccess)
        r = WritePointChunk(stream, kReferenceSizeTag, zCPoint(rotater->GetWidth(), rotater->GetHeight()));
    if (r == kSuccess) r = WriteFPointChunk(stream, kReferenceCentreTag, centre);
    if (r == kSuccess) r = WriteFloatChunk(stream, kReferenceZoomTag, zoom);
    if (r == kSuccess) r = WriteFPointChunk(stream, kReferencePanTag, pan);
    if (r) return r;
    const int64_t end = stream->Tell();
    if (const zResult s = stream->Seek(sizeAt)) return s;
    if (const zResult s = stream->WriteI64(end - start)) return s;
    return stream->SeekToEnd();
}

namespace {

// Reads the chunks between the stream's position and `end` into the pane.
class ReferenceRecordReader {
public:
    explicit ReferenceRecordReader(CKV2Reference& pane) : pane_(pane) {}

    zResult ReadChunks(zCStream* stream, int64_t end, int32_t depth) {
        int64_t at = stream->Tell();
        while (at < end && !stream->IsAtEnd()) {
            if (end - at < kChunkHeaderSize) return kInvalidFile;
            uint32_t tag = 0;
            int64_t size = 0;
            if (const zResult r = stream->ReadU32(&tag)) return r;
            if (const zResult r = stream->ReadI64(&size)) return r;
            if (size <= 0 || size > end - at - kChunkHeaderSize) return kInvalidFile;
            const int64_t next = at + kChunkHeaderSize + size;
            if (tag == kReferenceRecordTag) {
                if (depth >= kDeepestContainer) return kInvalidFile;
                if (const zResult r = ReadChunks(stream, next, depth + 1)) return r;
            } else if (const zResult r = ReadField(stream, tag, size)) {
                return r;
            }
            if (const zResult r = stream->Seek(next)) return r;
            at = next;
        }
        return kSuccess;
    }

private:
    zResult ReadField(zCStream* stream, uint32_t tag, int64_t size) {
        const int64_t fixed = FieldSize(tag);
        if (fixed != 0 && size != fixed) return kInvalidFile;
        float a = 0.0f;
        float b = 0.0f;
        int32_t w = 0;
        int32_t h = 0;
        switch (tag) {
            case kReferenceImageTag: return ReadPicture(stream, size);
            case kReferenceAngleTag:
                if (const zResult r = stream->ReadFloat(&a)) return r;
                pane_.pendingRotation = FiniteOr(a, 0.0f);
                return kSuccess;
            case kReferenceSizeTag:
                if (const zResult r = stream->ReadI32(&w)) return r;
                if (const zResult r = stream->ReadI32(&h)) return r;
                pane_.pendingSize = zCPoint(SideWithin(w), SideWithin(h));
                return kSuccess;
            case kReferenceCentreTag:
                if (const zResult r = stream->ReadFloat(&a)) return r;
                if (const zResult r = stream->ReadFloat(&b)) return r;
                pane_.pendingCentre = zCFPoint(std::clamp(FiniteOr(a, 0.25f), -kFarthestCentre, kFarthestCentre),
                                               std::clamp(FiniteOr(b, 0.25f), -kFarthestCentre, kFarthestCentre));
                return kSuccess;
            case kReferenceZoomTag:
                if (const zResult r = stream->ReadFloat(&a)) return r;
                pane_.pendingZoom = std::max(FiniteOr(a, 1.0f), 1.0f);
                return kSuccess;
            case kReferencePanTag:
                if (const zResult r = stream->ReadFloat(&a)) return r;
                if (const zResult r = stream->ReadFloat(&b)) return r;
                pane_.pendingPan = zCFPoint(FiniteOr(a, 0.0f), FiniteOr(b, 0.0f));
                return kSuccess;
            default: return kSuccess;
        }
    }

    // The picture from its own bytes. An image or buffer that cannot be had is out of
    // memory, never a picture passed over: the painting would be saved without it.
    zResult ReadPicture(zCStream* stream, int64_t size) {
        pane_.DropSourceImage();
        if (size > INT32_MAX) return kOutOfMemory;
        CMemBlock bytes;
        if (!bytes.Resize(static_cast<uint32_t>(size), 0) || !bytes.data) return kOutOfMemory;
        const int64_t at = stream->Tell();
        if (const zResult r = stream->ReadBytes(bytes.data, static_cast<int32_t>(size))) return r;
        auto* image = new CImage();
        if (!image) return kOutOfMemory;
        zCMemFile encoded(&bytes);
        const zResult r = LoadImageWithin(&encoded, image, kReferenceLargestSide, kReferenceLargestPicture);
        if (r == kSuccess && image->valid && image->width > 0 && image->height > 0) {
            pane_.sourceImage = image;
            // The next save copies these bytes while the picture stays as decoded.
            pane_.encodedPicture.Remember(stream, at, size, *image);
            return kSuccess;
        }
        delete image;
        return r != kSuccess ? r : kInvalidFile;
    }

    CKV2Reference& pane_;
};

}  // namespace

zResult CKV2Reference::LoadImageData(zCStream* stream, int64_t size) {
    pendingRotation = 0.0f;
    pendingSize = zCPoint(300, 300);
    pendingCentre = zCFPoint(0.25f, 0.25f);
    pendingZoom = 1.0f;
    pendingPan = zCFPoint(0.0f, 0.0f);
    if (!stream) return kBadParameter;
    if (size < 0) return kInvalidFile;
    const int64_t start = stream->Tell();
    const int64_t length = stream->GetLength64();
    if (start < 0 || length < start) return kInvalidFile;
    const int64_t end = start + std::min(size, length - start);
    return ReferenceRecordReader(*this).ReadChunks(stream, end, 0);
}
