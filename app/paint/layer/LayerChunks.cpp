// How layers travel as tagged chunks: the header every layer has, a paint layer's data
// chunk (paper record, grain picture, the five cell planes), the settings-only form of
// in-memory records, and the loop that reads them back.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>

#include "app/paint/PaintMessages.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/LayerBlend.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/core/stream/zChunk.h"
#include "framework/core/stream/zStreamText.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage8.h"

namespace {

// Bytes of the nested chunks after the name: blend, height-combine, visible, opacity, kind.
constexpr int64_t kHeaderFieldBytes = 5 * (kChunkHeaderSize + 4);
// The name chunk and its padding in the fixed-size form.
constexpr int64_t kFixedNameBytes = 528;
// The paper settings record.
constexpr int32_t kPaperRecordBytes = 40;
constexpr int32_t kPlaneWeights[CPaintCellMap::kPlaneCount] = {4, 2, 2, 1, 1};

int64_t MemoryExtra(zCStream* stream) { return stream->GetKind() == zCStream::kKindMemory ? 2 : 0; }

zResult Position(zCStream* stream, int64_t& at) { return stream->GetPosition64(&at); }

// The size's bytes announced against those written since start.
zResult CheckWritten(zCStream* stream, int64_t start, int64_t size) {
    int64_t end = 0;
    if (zResult result = Position(stream, end)) return result;
    return end - start == size ? kSuccess : kStreamError;
}

zResult WriteChunkHeader(zCStream* stream, uint32_t tag, int64_t size) {
    zResult result = stream->WriteU32(tag);
    if (result == kSuccess) result = stream->WriteI64(size);
    return result;
}

// The position within the whole file: a layer read through a window of the painting file
// reports where the file's reading stands, so that the bar goes on from the chunks before.
void ReportPosition(zCStream* stream, zCProgress* progress, int64_t length) {
    if (!progress || length <= 0) return;
    int64_t at = stream->Tell();
    int64_t whole = length;
    for (auto* view = dynamic_cast<zCStreamView*>(stream); view; view = dynamic_cast<zCStreamView*>(view->GetBase())) {
        at += view->GetStart();
        whole = view->GetBase() ? view->GetBase()->GetLength64() : whole;
    }
    if (whole <= 0) return;
    // the progress display is best effort
    (void)progress->SetProgress(static_cast<float>(static_cast<double>(at) / static_cast<double>(whole)));
}

// A grain is tiled over its layer at up to two texels a cell (the smallest grain scale),
// so no more of it than twice the layer's sides can show; a smaller layer may still
// carry a grain tile of this side.
constexpr int64_t kGrainTileSide = 1024;

// The most of a name chunk's payload read: far beyond the longest name stored.
constexpr int64_t kNameBytesMax = 64 * 1024;

// A value read from a file as a finite number inside lo..hi; NaN and infinities take
// the fallback.
float Sane(float value, float lo, float hi, float fallback) {
    if (!std::isfinite(value)) return fallback;
    return value < lo ? lo : (value > hi ? hi : value);
}

// A float with its sign bit cleared, as the record stores an absolute depth.
float WithoutSign(float value) { return std::fabs(value); }

}  // namespace

// ---- header chunk ----

zResult CLayerBase::WriteHeader(zCStream* stream, int32_t fixed) {
    if (!stream) return kBadParameter;
    if (name.Length() > kLayerNameMax) name = name.Left(kLayerNameMax);
    const int64_t n = name.Length();
    const int64_t extra = MemoryExtra(stream);
    const int64_t size = (fixed ? kFixedNameBytes : 2 * n + 16) + kHeaderFieldBytes + extra;
    const uint32_t tag = GetKind() == kLayerKindPaint ? kTagLayerHeaderPaint : kTagLayerHeaderMarker;
    if (zResult result = WriteChunkHeader(stream, tag, size)) return result;
    int64_t start = 0;
    if (zResult result = Position(stream, start)) return result;
    zResult result = WriteStringChunk(stream, kTagLayerName, name);
    if (result == kSuccess && fixed) {
        static const uint8_t kZeros[2 * kLayerNameMax] = {};
        result = WriteDataChunk(stream, kTagLayerNamePadding, kZeros, static_cast<int32_t>(2 * (kLayerNameMax - n)));
    }
    if (result == kSuccess) result = WriteU32Chunk(stream, kTagLayerBlendMode, static_cast<uint32_t>(blendMode));
    if (result == kSuccess) {
        result = WriteU32Chunk(stream, kTagLayerHeightCombine, static_cast<uint32_t>(heightCombineMode));
    }
    if (result == kSuccess) result = WriteU32Chunk(stream, kTagLayerVisible, static_cast<uint32_t>(visible));
    if (result == kSuccess) result = WriteFloatChunk(stream, kTagLayerOpacity, opacity);
    if (result == kSuccess) result = WriteU32Chunk(stream, kTagLayerKind, static_cast<uint32_t>(GetKind()));
    if (result) return result;
    return CheckWritten(stream, start, size);
}

zResult CLayerBase::Write(zCStream* stream, int32_t /*flag*/, zCProgress* /*progress*/) {
    return WriteHeader(stream, 0);
}

zResult CLayerBase::WriteState(zCStream* stream) { return WriteHeader(stream, 1); }

// ---- reading ----

namespace {

// The walk every layer record is read by, and weighed by before it is read: each chunk
// until byteCount bytes (headers included) are consumed or the stream ends, the header
// and data containers opened where they stand and their nested chunks walked in turn.
// visit(tag, size) reads one chunk, the stream at its payload; it may grow size by what
// it consumed after the chunk. A container of the other sort of layer than `paint` is
// refused.
template <typename Visit>
zResult WalkLayerChunks(zCStream* stream, int64_t byteCount, bool paint, zCProgress* progress, Visit&& visit) {
    if (!stream) return kBadParameter;
    const int64_t length = stream->GetLength64();
    int64_t consumed = 0;
    for (;;) {
        if (stream->IsAtEnd() || consumed >= byteCount) return kSuccess;
        int64_t start = 0;
        if (zResult result = Position(stream, start)) return result;
        uint32_t tag = 0;
        int64_t size = 0;
        if (zResult result = stream->ReadU32(&tag)) return result;
        if (zResult result = stream->ReadI64(&size)) return result;
        // The name's padding is empty for the longest name: the one chunk of size 0 a
        // layer writes. Any chunk must end inside the stream.
        if (size < 0 || (size == 0 && tag != kTagLayerNamePadding) || size > length) return kInvalidFile;
        if (start + kChunkHeaderSize + size > length) return kInvalidFile;
        if (tag == kTagLayerHeaderMarker || tag == kTagLayerHeaderPaint || tag == kTagLayerData) {
            // A container: its nested chunks follow at once. Only the object it was
            // written for may open it.
            if ((tag != kTagLayerHeaderMarker) != paint) return kInvalidFile;
            size = 0;
        } else if (zResult result = visit(tag, size)) {
            return result;
        }
        if (zResult result = stream->Seek(start + kChunkHeaderSize + size)) return result;
        ReportPosition(stream, progress, length);
        consumed += size + kChunkHeaderSize;
    }
}

// Steps over the plane records that follow a plane-count chunk of `count` planes as the
// read takes them, calling plane(index, start) for each, the stream at the record's
// start; size grows by each record taken.
template <typename Plane>
zResult WalkPlaneRecords(zCStream* stream, int32_t count, int64_t& size, Plane&& plane) {
    const int64_t length = stream->GetLength64();
    for (int32_t i = 0; i < count; ++i) {
        uint32_t planeTag = 0;
        if (zResult result = stream->ReadU32(&planeTag)) return result;
        if (planeTag != kTagLayerPlane) continue;
        int64_t planeSize = 0;
        if (zResult result = stream->ReadI64(&planeSize)) return result;
        int64_t planeStart = 0;
        if (zResult result = Position(stream, planeStart)) return result;
        // A plane must end inside the record that holds it.
        if (planeSize <= 0 || planeSize > length - planeStart) return kInvalidFile;
        if (zResult result = plane(i, planeStart)) return result;
        // The next plane starts where this one's size says, whatever its record read.
        if (zResult result = stream->Seek(planeStart + planeSize)) return result;
        size += planeSize + kChunkHeaderSize;
    }
    return kSuccess;
}

// A plane-count chunk's count: kInvalidFile beyond the five planes a layer has.
zResult ReadPlaneCount(zCStream* stream, int32_t& count) {
    if (zResult result = stream->ReadI32(&count)) return result;
    return count < 0 || count > CPaintCellMap::kPlaneCount ? kInvalidFile : kSuccess;
}

}  // namespace

zResult CLayerBase::ReadChunks(zCStream* stream, int64_t byteCount, zCProgress* progress) {
    if (!stream) return kBadParameter;
    blendMode = 0;
    const bool paint = dynamic_cast<CLayer*>(this) != nullptr;
    return WalkLayerChunks(stream, byteCount, paint, progress,
                           [&](uint32_t tag, int64_t& size) { return ReadChunk(stream, tag, size, progress); });
}

zResult CLayerBase::WalkRecord(zCStream* stream, int64_t byteCount, bool paint) {
    if (paint) return CLayer::WalkGrains(stream, byteCount, [](int64_t, int64_t) { return kSuccess; });
    return WalkLayerChunks(stream, byteCount, false, nullptr, [](uint32_t, int64_t&) { return kSuccess; });
}

zResult CLayer::WalkGrains(zCStream* stream, int64_t byteCount, const GrainVisit& grain) {
    return WalkLayerChunks(stream, byteCount, true, nullptr, [&](uint32_t tag, int64_t& size) -> zResult {
        if (tag == kTagLayerGrainPng) {
            int64_t at = 0;
            if (zResult result = Position(stream, at)) return result;
            return grain(at, size);
        }
        if (tag != kTagLayerPlaneCount) return kSuccess;
        int32_t count = 0;
        if (zResult result = ReadPlaneCount(stream, count)) return result;
        return WalkPlaneRecords(stream, count, size, [](int32_t, int64_t) { return kSuccess; });
    });
}

void CLayer::GrainLimits(int32_t width, int32_t height, int64_t& side, int64_t& pixels) {
    side = std::max<int64_t>(2 * int64_t{std::max(width, height)}, kGrainTileSide);
    pixels = std::max(4 * int64_t{width} * height, kGrainTileSide * kGrainTileSide);
}

bool CLayer::TakesGrain(int32_t width, int32_t height, int64_t grainWidth, int64_t grainHeight) {
    int64_t side = 0;
    int64_t pixels = 0;
    GrainLimits(width, height, side, pixels);
    return grainWidth <= side && grainHeight <= side && grainWidth * grainHeight <= pixels;
}

zResult CLayer::ReadTakenGrainSize(zCStream* picture, int32_t width, int32_t height, int64_t& grainWidth,
                                   int64_t& grainHeight) {
    if (zResult r = ReadImageSize(picture, grainWidth, grainHeight)) return r;
    if (width > 0 && height > 0 && !TakesGrain(width, height, grainWidth, grainHeight)) return kOutOfRange;
    return kSuccess;
}

bool CLayer::GrainCost(zCStream& picture, zCPoint& grain, int64_t& work) {
    int64_t width = 0;
    int64_t height = 0;
    int64_t cost = 0;
    if (ReadImageCost(&picture, 8, width, height, cost) != kSuccess || !KeepsGrain(width, height)) return false;
    grain = zCPoint(static_cast<int32_t>(width), static_cast<int32_t>(height));
    work = cost - width * height;
    return true;
}

zResult CLayerBase::ReadChunk(zCStream* stream, uint32_t tag, int64_t& size, zCProgress* /*progress*/) {
    switch (tag) {
    case kTagLayerBlendMode: {
        int32_t value = 0;
        if (zResult result = stream->ReadI32(&value)) return result;
        blendMode = value < 0 ? 0 : (value > kLayerBlendPassThrough ? kLayerBlendPassThrough : value);
        return kSuccess;
    }
    case kTagLayerName: {
        // The line is decoded from the chunk's own payload, so that a name without its
        // line end never runs into the chunks after it.
        const int32_t bytes = static_cast<int32_t>(size < kNameBytesMax ? size : kNameBytesMax);
        CMemBlock payload(static_cast<uint32_t>(bytes));
        if (!payload.data) return kOutOfMemory;
        if (zResult result = stream->ReadBytes(payload.data, bytes)) return result;
        zCString text(u"");
        int32_t units = 0;
        for (int32_t i = 0; i + 1 < bytes; i += 2) {
            const char16_t unit = zStreamText::LittleEndianUnit(payload.data + i);
            if (unit == 0 || unit == u'\n' || unit == u'\r') break;
            text.Append(unit);
            ++units;
        }
        // A name memory could not hold would be saved short.
        if (text.Length() != units) return kOutOfMemory;
        int32_t n = text.Length();
        while (n > 0 && text[n - 1] == u'\t') --n;
        name = text.Left(n);
        return name.Length() == n ? kSuccess : kOutOfMemory;
    }
    case kTagLayerKind: {
        int32_t value = 0;
        if (zResult result = stream->ReadI32(&value)) return result;
        // A marker record never becomes a paint layer, nor the reverse.
        const bool paint = dynamic_cast<CLayer*>(this) != nullptr;
        if (paint ? value != kLayerKindPaint : (value < kLayerKindGroupOpen || value > kLayerKindGroupEnd)) {
            return kInvalidFile;
        }
        kind = value;
        return kSuccess;
    }
    case kTagLayerHeightCombine: {
        int32_t value = 0;
        if (zResult result = stream->ReadI32(&value)) return result;
        heightCombineMode = value < 0 ? 0 : (value > 2 ? 2 : value);
        return kSuccess;
    }
    case kTagLayerVisible: {
        int32_t value = 0;
        if (zResult result = stream->ReadBool(&value)) return result;
        visible = value != 0;
        return kSuccess;
    }
    case kTagLayerOpacity: {
        float value = 0;
        if (zResult result = stream->ReadFloat(&value)) return result;
        // NaN would reach the integer alpha scale; it reads as fully opaque.
        opacity = std::isnan(value) ? 1.0f : (value >= 1.0f ? 1.0f : (value <= 0.0f ? 0.0f : value));
        return kSuccess;
    }
    default:
        return kSuccess;
    }
}

// ---- paint layer ----

zResult CLayer::WritePaperSettings(zCStream* stream, int32_t absoluteDepth) {
    if (!stream) return kBadParameter;
    zResult result = stream->WriteU32(paperColour);
    if (result == kSuccess) result = stream->WriteFloat(paperGloss);
    if (result == kSuccess) result = stream->WriteFloat(absoluteDepth ? WithoutSign(grainDepth) : grainDepth);
    if (result == kSuccess) result = stream->WriteFloat(paperSheen);
    if (result == kSuccess) result = stream->WriteFloat(grainScale);
    if (result == kSuccess) result = stream->WriteFloat(paperExtra);
    if (result == kSuccess) result = stream->WriteFloat(opacity);
    if (result == kSuccess) result = stream->WriteFloat(paperAmount);
    if (result == kSuccess) result = stream->WriteBool(visible);
    if (result == kSuccess) result = stream->WriteBool(paperFlag);
    return result;
}

zResult CLayer::Write(zCStream* stream, int32_t flag, zCProgress* progress) {
    if (!stream) return kBadParameter;
    zCMemFile paper;
    if (zResult result = WritePaperSettings(&paper, 1)) return result;
    zCMemFile png;
    int64_t pngSize = 0;
    if (grainImage) {
        // The type's name that memory could not make names no type: that is memory's.
        const zCString type(u"PNG");
        if (!type.IsAllocated()) return kOutOfMemory;
        if (zResult result = SaveImage(&png, *grainImage, type)) return result;
        pngSize = png.GetSize();
        if (pngSize > INT32_MAX) return kOutOfMemory;
    }
    int64_t planeSizes[CPaintCellMap::kPlaneCount] = {};
    int32_t runLength[CPaintCellMap::kPlaneCount] = {};
    for (int32_t d = 0; d < CPaintCellMap::kPlaneCount; ++d) planeSizes[d] = cells.MeasurePlane(d, runLength[d]);
    if (progress) (void)progress->Advance(1);  // the progress display is best effort

    const bool negative = grainDepth < 0.0f;
    int64_t size = kChunkHeaderSize + kPaperRecordBytes + kChunkHeaderSize + 4;
    if (grainImage) size += kChunkHeaderSize + pngSize;
    for (const int64_t planeSize : planeSizes) size += kChunkHeaderSize + planeSize;
    if (negative) size += kChunkHeaderSize + 4;

    if (zResult result = WriteChunkHeader(stream, kTagLayerData, size)) return result;
    int64_t start = 0;
    if (zResult result = Position(stream, start)) return result;
    const CMemBlock* paperBytes = paper.GetBlock();
    zResult result = WriteDataChunk(stream, kTagLayerPaper, paperBytes->data, kPaperRecordBytes);
    if (result == kSuccess && grainImage) {
        result = WriteDataChunk(stream, kTagLayerGrainPng, png.GetBlock()->data, static_cast<int32_t>(pngSize));
    }
    if (result == kSuccess) result = WriteU32Chunk(stream, kTagLayerPlaneCount, CPaintCellMap::kPlaneCount);
    for (int32_t d = 0; result == kSuccess && d < CPaintCellMap::kPlaneCount; ++d) {
        result = WriteChunkHeader(stream, kTagLayerPlane, planeSizes[d]);
        if (result == kSuccess) result = cells.WritePlane(stream, d, !runLength[d]);
        // the progress display is best effort
        if (result == kSuccess && progress) (void)progress->Advance(kPlaneWeights[d]);
    }
    if (result == kSuccess && negative) result = WriteU32Chunk(stream, kTagLayerNegativeDepth, 1);
    if (result) return result;
    if (zResult check = CheckWritten(stream, start, size)) return check;
    return CLayerBase::Write(stream, flag, progress);
}

zResult CLayer::WriteState(zCStream* stream) {
    if (!stream) return kBadParameter;
    zCMemFile paper;
    if (zResult result = WritePaperSettings(&paper, 0)) return result;
    zResult result = WriteDataChunk(stream, kTagLayerPaper, paper.GetBlock()->data, kPaperRecordBytes);
    // The image is named by its address: the record is valid only inside this process.
    if (result == kSuccess) {
        result = WriteI64Chunk(stream, kTagLayerGrainIdentity,
                               static_cast<int64_t>(reinterpret_cast<intptr_t>(grainImage)));
    }
    if (result) return result;
    return CLayerBase::WriteState(stream);
}

zResult CLayer::ReadChunk(zCStream* stream, uint32_t tag, int64_t& size, zCProgress* progress) {
    switch (tag) {
    case kTagLayerPlaneCount: {
        int32_t count = 0;
        if (zResult result = ReadPlaneCount(stream, count)) return result;
        ResetContentRect();
        const int64_t length = stream->GetLength64();
        // A layer from another painting keeps the size it was made with: its planes are
        // cut to it, so that no more of them is made than this painting holds. They must
        // still agree with one another.
        const bool cut = takesPlaneSize && cells.sized && cells.Width() > 0 && cells.Height() > 0;
        int32_t firstWidth = -1;
        int32_t firstHeight = -1;
        if (zResult result = WalkPlaneRecords(stream, count, size, [&](int32_t i, int64_t planeStart) -> zResult {
                // A plane of another size than the layer's is refused before any cell is
                // made: its rows would otherwise fill a map the painting never asked for.
                int32_t planeWidth = 0;
                int32_t planeHeight = 0;
                if (zResult r = stream->ReadI32(&planeWidth)) return r;
                if (zResult r = stream->ReadI32(&planeHeight)) return r;
                if (zResult r = stream->Seek(planeStart)) return r;
                const bool ownSize = !cut && (takesPlaneSize || !cells.sized);
                if (cut && firstWidth >= 0 && (planeWidth != firstWidth || planeHeight != firstHeight))
                    return kInvalidFile;
                if (!cut && !ownSize && (planeWidth != cells.Width() || planeHeight != cells.Height()))
                    return kInvalidFile;
                firstWidth = planeWidth;
                firstHeight = planeHeight;
                if (!cut) takesPlaneSize = 0;
                if (zResult r = cells.ReadPlane(stream, i, cut ? CPaintCellMap::kCutToMap : 1)) return r;
                ReportPosition(stream, progress, length);
                return kSuccess;
            }))
            return result;
        takesPlaneSize = 0;
        return kSuccess;
    }
    case kTagLayerPaper: {
        uint32_t colour = 0;
        float values[7] = {};
        int32_t flags[2] = {};
        zResult result = stream->ReadU32(&colour);
        for (float& v : values) {
            if (result == kSuccess) result = stream->ReadFloat(&v);
        }
        for (int32_t& f : flags) {
            if (result == kSuccess) result = stream->ReadBool(&f);
        }
        if (result) return result;
        // Values from a file are made finite and kept to the ranges new layers use before
        // anything turns them into integers.
        paperColour = colour;
        paperGloss = Sane(values[0], 0.0f, 1.0f, 0.2f);
        grainDepth = Sane(values[1], -1.0f, 1.0f, 0.5f);
        paperSheen = Sane(values[2], 0.0f, 1.0f, 0.0f);
        grainScale = Sane(values[3], 0.0f, 1.0f, 0.5f);
        paperExtra = Sane(values[4], -FLT_MAX, FLT_MAX, 0.0f);
        opacity = Sane(values[5], 0.0f, 1.0f, 1.0f);
        paperAmount = Sane(values[6], 0.0f, 1.0f, 1.0f);
        visible = flags[0] != 0;
        paperFlag = flags[1] != 0;
        ResetContentRect();
        return kSuccess;
    }
    case kTagLayerGrainPng: {
        // A grain picture that cannot be read leaves the grain as it was; one that memory
        // cannot hold stops the read, for the layer would be saved without it.
        if (size > INT32_MAX) return kSuccess;
        CMemBlock bytes(static_cast<uint32_t>(size));
        if (!bytes.data) return kOutOfMemory;
        if (stream->ReadBytes(bytes.data, static_cast<int32_t>(size))) {
            ++unreadGrains;
            return kSuccess;
        }
        zCMemFile memory(&bytes);
        zCPoint grain;
        int64_t work = 0;
        if (grainRead != GrainRead::kDecode && GrainCost(memory, grain, work)) {
            if (grainRead == GrainRead::kWeighed) {
                weighedGrain = grain;
                weighedWork = std::max(weighedWork, work);
                return kSuccess;
            }
            CPaintingChange change;
            change.grainLayer = static_cast<const CLayerBase*>(this);
            change.grainWidth = grain.x;
            change.grainHeight = grain.y;
            change.decodeWork = work;
            change.addsLayers = true;
            if (Send(MsgTo::kRoot, kMsgAdmitPaintingChange, this, &change) != kSuccess) return kHandledResult;
        }
        std::unique_ptr<CImage8> image(new CImage8());
        if (!image) return kOutOfMemory;
        // Weighed from its header before it is decoded (a grain no layer keeps is never
        // made).
        int64_t side = 0;
        int64_t pixels = 0;
        GrainLimits(kLargestPaintingSide, kLargestPaintingSide, side, pixels);
        zResult taken = LoadImageWithin(&memory, image.get(), side, pixels);
        if (taken == kSuccess) taken = SetGrainImage(image.get());
        if (taken == kSuccess) image.release();
        if (taken == kOutOfMemory) return taken;
        if (taken != kSuccess) ++unreadGrains;
        return kSuccess;
    }
    case kTagLayerNegativeDepth: {
        int32_t value = 0;
        if (zResult result = stream->ReadBool(&value)) return result;
        if (value) grainDepth = -std::fabs(grainDepth);
        return kSuccess;
    }
    case kTagLayerGrainIdentity: {
        int64_t identity = 0;
        if (stream->ReadI64(&identity)) identity = 0;
        // The identity is only compared with the images the application keeps; it is
        // used as an image only when one of them has that address.
        auto* image = reinterpret_cast<CImage8*>(static_cast<intptr_t>(identity));
        // An image that cannot be taken leaves the grain as it was.
        if (identity != 0 && IsGrainImageKnown(GetGlobalBackbone(), image)) (void)SetGrainImage(image);
        return kSuccess;
    }
    default:
        return CLayerBase::ReadChunk(stream, tag, size, progress);
    }
}
