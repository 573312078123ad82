// Walking a layered or flat Photoshop file before it replaces the open painting: every
// section, every layer record's channels and the merged image must lie whole inside the
// file, and everything the reader would refuse part-way (groups nested too deep, more
// paint than the bytes back, a packed row that does not decode) is refused here, so that
// a refused file leaves the painting as it was.

#include <vector>

#include "app/core/file/LayeredPsd.h"
#include "app/core/file/PaintingFile.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCStream.h"
#include "framework/imagefiles/psd/PsdBytes.h"

namespace {

// The compression kinds of channel data (named apart from the reader's, which a batched
// build may compile beside this file).
enum PsdCoding : uint16_t { kCodedRaw = 0, kCodedPackBits = 1, kCodedZip = 2, kCodedZipPredicted = 3 };

// 17 unless `bytes` more bytes lie between the position and the end of the data.
zResult HasBytes(zCStream* stream, int64_t bytes) {
    return bytes < 0 || psd::Remaining(stream) < bytes ? kInvalidFile : kSuccess;
}

// A section of the file: its u32 length, then that many bytes, skipped.
zResult SkipPsdSection(zCStream* stream) {
    uint32_t length = 0;
    if (psd::ReadBE32(stream, &length) != kSuccess) return kInvalidFile;
    if (zResult r = HasBytes(stream, length)) return r;
    return psd::SeekWithin(stream, stream->Tell() + length);
}

// `planes` planes of `rows` rows of `rowBytes` bytes each, raw or PackBits, the table of
// row counts first; `dataBytes` bounds them (-1: the rest of the file). The first
// `readPlanes` planes are the ones the reader takes: their packed rows must each count
// at least what a whole row packs into and decode inside a row, as the reader demands.
// A ZIP kind's length cannot be told without inflating it, so it passes when `zipPasses`.
zResult CheckPsdPlanes(zCStream* stream, int64_t dataBytes, int64_t rowBytes, int64_t rows, int64_t planes,
                       int64_t readPlanes, bool zipPasses) {
    if (dataBytes < 0) dataBytes = psd::Remaining(stream);
    if (dataBytes < 2) return kInvalidFile;
    uint16_t compression = 0;
    if (psd::ReadBE16(stream, &compression) != kSuccess) return kInvalidFile;
    dataBytes -= 2;
    if (rowBytes <= 0 || rows <= 0 || planes <= 0) return kSuccess;
    if (compression == kCodedRaw) return rowBytes * rows * planes > dataBytes ? kInvalidFile : kSuccess;
    if (compression == kCodedZip || compression == kCodedZipPredicted) return zipPasses ? kSuccess : kNotImplemented;
    if (compression != kCodedPackBits) return kInvalidFile;
    const int64_t entries = rows * planes;
    if (entries * 2 > dataBytes) return kInvalidFile;
    std::vector<uint8_t> counts(static_cast<size_t>(entries) * 2);
    if (psd::ReadExact(stream, counts.data(), entries * 2) != kSuccess) return kInvalidFile;
    const auto count = [&](int64_t i) { return uint32_t{counts[2 * i]} << 8 | counts[2 * i + 1]; };
    const int64_t readRows = rows * std::min(readPlanes, planes);
    int64_t packed = 0;
    for (int64_t i = 0; i < entries; ++i) {
        if (i < readRows && count(i) < psd::SmallestPackedRow(rowBytes)) return kInvalidFile;
        packed += count(i);
    }
    if (packed > dataBytes - entries * 2) return kInvalidFile;
    if (readRows == 0) return kSuccess;
    CMemBlock row(static_cast<uint32_t>(rowBytes));
    if (!row.data) return kOutOfMemory;
    for (int64_t i = 0; i < readRows; ++i) {
        const zResult decoded = DecodePackBitsChannel(stream, row, 1, count(i));
        if (decoded != kSuccess) return decoded == kStreamError ? kInvalidFile : decoded;
    }
    return kSuccess;
}

// The layer and mask section: the records weighed as the reader weighs them for a
// width x height document, every record's channels inside the layer information, and
// the global mask inside the section.
zResult CheckPsdLayerSection(zCStream* stream, int32_t width, int32_t height, int32_t colourMode,
                             int32_t bytesPerSample, uint32_t& mergedAlpha, bool& layered) {
    layered = false;
    uint32_t length = 0;
    if (psd::ReadBE32(stream, &length) != kSuccess) return kInvalidFile;
    if (length == 0) return kSuccess;
    if (zResult r = HasBytes(stream, length)) return r;
    const int64_t sectionEnd = stream->Tell() + length;
    uint32_t infoLength = 0;
    if (length < 4 || psd::ReadBE32(stream, &infoLength) != kSuccess) return kInvalidFile;
    const int64_t infoEnd = stream->Tell() + infoLength;
    if (infoEnd > sectionEnd) return kInvalidFile;
    if (infoLength != 0) {
        zCArray<PsdLayerRecord> records;
        zCPsdIO io;
        if (zResult r = io.ReadLayerRecords(stream, records, colourMode, &mergedAlpha)) return r;
        if (stream->Tell() > infoEnd) return kInvalidFile;
        layered = records.size > 0;
        if (zResult r = WeighPsdLayerRecords(stream, width, height, bytesPerSample, records)) return r;
        for (int32_t i = 0; i < records.size; ++i) {
            const PsdLayerRecord& record = records.data[i];
            const int64_t recordWidth = int64_t{record.bounds.right} - record.bounds.left;
            const int64_t recordHeight = int64_t{record.bounds.bottom} - record.bounds.top;
            // Dividers carry no pixels the reader looks at; their bytes must be there all the same.
            const bool pixels = record.sectionType < 1 || record.sectionType > 3;
            for (int32_t c = 0; c < record.channels.size; ++c) {
                const PsdChannelInfo& channel = record.channels.data[c];
                const int64_t at = stream->Tell();
                if (at + channel.length > infoEnd) return kInvalidFile;
                if (pixels && channel.id >= -1 && channel.id <= 3 && channel.length >= 2)
                    if (zResult r = CheckPsdPlanes(stream, channel.length, recordWidth * bytesPerSample, recordHeight,
                                                   1, 1, false))
                        return r;
                if (zResult r = psd::SeekWithin(stream, at + channel.length)) return r;
            }
        }
        if (zResult r = psd::SeekWithin(stream, infoEnd)) return r;
    }
    if (sectionEnd - stream->Tell() >= 4) {
        uint32_t maskLength = 0;
        if (psd::ReadBE32(stream, &maskLength) != kSuccess) return kInvalidFile;
        if (stream->Tell() + maskLength > sectionEnd) return kInvalidFile;
    }
    return psd::SeekWithin(stream, sectionEnd);
}

}  // namespace

zResult CheckLayeredPsd(zCStream* stream, int32_t& width, int32_t& height) {
    if (!stream) return kInvalidFile;
    const int64_t start = stream->Tell();
    // The 26 bytes of the header: signature, version, 6 reserved, channels, rows,
    // columns, depth, colour mode.
    uint8_t head[26];
    if (psd::ReadExact(stream, head, sizeof head) != kSuccess) return kInvalidFile;
    const auto be16 = [&](int at) { return uint32_t{head[at]} << 8 | head[at + 1]; };
    const auto be32 = [&](int at) { return be16(at) << 16 | be16(at + 2); };
    if (be32(0) != psd::Code("8BPS") || be16(4) != 1) return kInvalidFile;
    const uint32_t channels = be16(12);
    const uint32_t rows = be32(14);
    const uint32_t columns = be32(18);
    const uint32_t depth = be16(22);
    const uint32_t colourMode = be16(24);
    if ((colourMode != 1 && colourMode != 3) || (depth != 8 && depth != 16)) return kNotImplemented;
    if (rows > static_cast<uint32_t>(kPsdMaxSide) || columns > static_cast<uint32_t>(kPsdMaxSide)) return kInvalidFile;
    if (rows < static_cast<uint32_t>(kPaintingMinSide) || columns < static_cast<uint32_t>(kPaintingMinSide))
        return kBadParameter;
    if (channels > static_cast<uint32_t>(kPsdMaxChannels)) return kInvalidFile;
    const int32_t bytesPerSample = static_cast<int32_t>(depth / 8);
    if (psd::Remaining(stream) < SmallestPsdAfterHeader(colourMode, rows, columns, bytesPerSample)) return kInvalidFile;
    const int32_t fileWidth = static_cast<int32_t>(columns);
    const int32_t fileHeight = static_cast<int32_t>(rows);
    // The colour mode data, then the image resources.
    if (zResult r = SkipPsdSection(stream)) return r;
    if (zResult r = WalkPsdResources(stream, [](uint16_t, int64_t) { return zResult(kSuccess); })) return r;
    uint32_t mergedAlpha = 0;
    bool layered = false;
    const int32_t mode = static_cast<int32_t>(colourMode);
    if (zResult r = CheckPsdLayerSection(stream, fileWidth, fileHeight, mode, bytesPerSample, mergedAlpha, layered))
        return r;
    // The merged image, which a layered file holds too, in all of the file's channels;
    // the reader takes its colour planes and its transparency plane when it has one.
    if (!layered && channels < colourMode) return kInvalidFile;
    if (mergedAlpha && channels < colourMode + 1) mergedAlpha = 0;
    const int64_t readPlanes = layered ? 0 : int64_t{colourMode} + (mergedAlpha ? 1 : 0);
    if (zResult r = CheckPsdPlanes(stream, -1, int64_t{columns} * bytesPerSample, rows, channels, readPlanes, layered))
        return r;
    width = fileWidth;
    height = fileHeight;
    return stream->Seek(start);
}
