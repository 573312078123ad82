// The stencil record in the painting file and the undo records: chunk 0xFF003800 whose
// payload is one tagged chunk per field and, for image stencils when asked, the shape's
// level 0 as PNG (written last).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/core/file/PaintingPictures.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zChunk.h"
#include "framework/core/text/zCString.h"
#include "framework/imagefiles/ImageStreams.h"

namespace {

enum : uint32_t {
    kTag3800 = 0xFF003800u,
    kTag3801 = 0xFF003801u,
    kTag3802 = 0xFF003802u,
    kTag3803 = 0xFF003803u,
    kTag3804 = 0xFF003804u,
    kTag3805 = 0xFF003805u,
    kTag3806 = 0xFF003806u,
    kTag3807 = 0xFF003807u,
    kTag3808 = 0xFF003808u,
    kTag3809 = 0xFF003809u,
    kTag380A = 0xFF00380Au,
    kTag380B = 0xFF00380Bu,
    kTag380C = 0xFF00380Cu,
    kTag380D = 0xFF00380Du,
    kTag380E = 0xFF00380Eu,
};

// The payload bytes a field chunk must hold at least; 0 for chunks that are no field.
int64_t FieldSize(uint32_t tag) {
    switch (tag) {
        case kTag3803:
        case kTag3804:
            return 8;
        case kTag3801:
        case kTag3802:
        case kTag3805:
        case kTag3806:
        case kTag3807:
        case kTag3808:
        case kTag3809:
        case kTag380A:
        case kTag380B:
        case kTag380C:
        case kTag380E:
            return 4;
        default:
            return 0;
    }
}

zResult ReadFinite(zCStream* stream, float& field) {
    float value = 0.0f;
    if (zResult r = stream->ReadFloat(&value)) return r;
    if (!std::isfinite(value)) return kInvalidFile;
    field = value;
    return kSuccess;
}

zResult ReadFinitePoint(zCStream* stream, zCFPoint& field) {
    zCFPoint value;
    if (zResult r = ReadFinite(stream, value.x)) return r;
    if (zResult r = ReadFinite(stream, value.y)) return r;
    field = value;
    return kSuccess;
}

zResult ReadFlag(zCStream* stream, uint32_t& field) { return stream->ReadU32(&field); }

int32_t ClampUnits(int32_t units) { return units < 0 ? 0 : (units > 4 ? 4 : units); }

// The scale a stencil can be given (its least is SetScale's), and a ruler's length in
// canvas pixels: never under what is drawn, never beyond the largest painting's side.
constexpr float kLeastScale = 0.001f;
constexpr float kMostScale = 1000.0f;
constexpr float kShortestRuler = 10.0f;
constexpr float kLongestRuler = 32000.0f;

float Bounded(float value, float least, float most) { return value < least ? least : (value > most ? most : value); }

}  // namespace

zResult CFrisketWidget::Save(zCStream* stream, int32_t withImage) {
    if (!stream) return kBadParameter;
    if (zResult r = stream->WriteU32(kTag3800)) return r;
    int64_t sizeAt = 0;
    if (zResult r = stream->GetPosition64(&sizeAt)) return r;
    if (zResult r = stream->WriteU64(0)) return r;
    const int64_t payloadStart = sizeAt + 8;
    zResult r = WriteFloatChunk(stream, kTag3801, scale);
    if (!r) r = WriteFloatChunk(stream, kTag3802, rotation);
    if (!r) r = WriteFPointChunk(stream, kTag3803, pivot);
    if (!r) r = WriteFPointChunk(stream, kTag3804, centre);
    if (!r) r = WriteU32Chunk(stream, kTag3805, flippedH);
    if (!r) r = WriteU32Chunk(stream, kTag3806, flippedV);
    if (!r) r = WriteU32Chunk(stream, kTag3807, inverted);
    if (!r) r = WriteI32Chunk(stream, kTag3808, kind);
    if (!r) r = WriteI32Chunk(stream, kTag3809, static_cast<int32_t>(style));
    if (!r) r = WriteFloatChunk(stream, kTag380A, rulerLength);
    if (!r) r = WriteI32Chunk(stream, kTag380B, rulerUnitsA);
    if (!r) r = WriteI32Chunk(stream, kTag380C, rulerUnitsB);
    if (!r) r = WriteU32Chunk(stream, kTag380E, IsVisible() ? 1u : 0u);
    if (!r && withImage && kind != kStencilRuler && GetShapeImage())
        r = encodedShape.WriteChunk(stream, kTag380D, *GetShapeImage(), zCString(u"PNG"));
    if (r) return r;
    int64_t end = 0;
    if (zResult e = stream->GetPosition64(&end)) return e;
    if (zResult e = stream->Seek(sizeAt)) return e;
    if (zResult e = stream->WriteU64(static_cast<uint64_t>(end - payloadStart))) return e;
    return stream->Seek(end);
}

zResult CFrisketWidget::Load(zCStream* stream, int64_t limit) {
    if (!stream) return kBadParameter;
    shownFlag = 1;
    if (zResult walked = WalkStencilRecord(*stream, limit, [&](uint32_t tag, int64_t size) -> zResult {
            if (size < FieldSize(tag)) return kInvalidFile;
            switch (tag) {
                case kTag3801:
                    return ReadFinite(stream, scale);
                case kTag3802:
                    return ReadFinite(stream, rotation);
                case kTag380A:
                    return ReadFinite(stream, rulerLength);
                case kTag3803:
                    return ReadFinitePoint(stream, pivot);
                case kTag3804:
                    return ReadFinitePoint(stream, centre);
                case kTag3805:
                    return ReadFlag(stream, flippedH);
                case kTag3806:
                    return ReadFlag(stream, flippedV);
                case kTag3807:
                    return ReadFlag(stream, inverted);
                case kTag380E:
                    return ReadFlag(stream, shownFlag);
                case kTag3808:
                    return stream->ReadI32(&kind);
                case kTag3809: {
                    int32_t value = 0;
                    if (zResult r = stream->ReadI32(&value)) return r;
                    style = static_cast<uint32_t>(value);
                    if (style <= 2) {
                        const CFrisketStyle& look = FrisketStyle(style);
                        colour = look.colour;
                        styleOpacity = look.opacity;
                        opacity = static_cast<int32_t>(look.opacity);
                    }
                    return kSuccess;
                }
                case kTag380B:
                case kTag380C: {
                    int32_t value = 0;
                    if (zResult r = stream->ReadI32(&value)) return r;
                    (tag == kTag380B ? rulerUnitsA : rulerUnitsB) = ClampUnits(value);
                    return kSuccess;
                }
                case kTag380D:
                    return ReadShapeChunk(stream, size);
                default:
                    return kSuccess;
            }
        }))
        return walked;
    scale = Bounded(scale, kLeastScale, kMostScale);
    rulerLength = Bounded(rulerLength, kShortestRuler, kLongestRuler);
    dirty = 1;
    return kSuccess;
}

zResult CFrisketWidget::ReadShapeChunk(zCStream* stream, int64_t size) {
    if (size > INT32_MAX) return kSuccess;
    CMemBlock block(static_cast<uint32_t>(size));
    if (!block.data) return kOutOfMemory;
    const int64_t at = stream->Tell();
    if (stream->ReadBytes(block.data, static_cast<int32_t>(size)) != kSuccess) {
        ++unreadShapes;
        return kSuccess;
    }
    zCMemFile bytes(&block);
    auto* image = new CImage8;
    if (!image) return kOutOfMemory;
    // A shape is read within the decoders' own limits, as the stencil picker's "Add a
    // stencil image" took it: the painting's file was weighed against its pictures'
    // budget, shapes included, before it was read.
    zResult r = LoadImage8FromStream(&bytes, image);
    if (r == kSuccess) {
        // The next save copies these bytes while the shape stays as decoded.
        encodedShape.Remember(stream, at, size, *image);
        r = SetShape(image);
        if (r == kSuccess) return kSuccess;
        encodedShape.Forget();
    }
    delete image;
    // A shape that cannot be read leaves the stencil without one; one that memory cannot
    // hold stops the read, for the stencil would be saved without it.
    if (r == kOutOfMemory) return r;
    ++unreadShapes;
    return kSuccess;
}
