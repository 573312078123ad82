/*
 * Writes an image as a PSD stream: header, image resources, layer section, then merged pixel data.
 * Images with four bytes per pixel go out as colour, the rest as greyscale, and a layer is added
 * only when a colour image has transparency. Packed row sizes are measured before pixel data is
 * written, so one set of measurements decides between packed and raw rows and serves both the
 * layer and the merged data. Layer lengths are first written as zero and overwritten once known,
 * which needs a stream that can seek back. The first failing step ends the write and leaves the
 * earlier output in the stream.
 */
#include <algorithm>
#include <cmath>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imagefiles/psd/PsdBytes.h"
#include "framework/imagefiles/psd/PsdChannels.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"

using namespace psd;

namespace {

// Default value of gPsdThumbnailEncoder, called by WriteThumbnail with a memory stream as the
// target.
zResult SaveThumbnailAsJpeg(zCStream* stream, CImage& thumbnail) {
    return SaveImageToMemFile(stream, thumbnail, zCString(u"JPG"));
}

// Longest side of the thumbnail in pixels. The scale is chosen against it in both directions, so
// smaller images are enlarged to it.
constexpr int32_t kThumbnailSide = 112;

// Writes the value at an earlier position and comes back.
zResult FillIn(zCStream* stream, int64_t at, uint32_t value) {
    int64_t here = 0;
    zResult result = stream->GetPosition64(&here);
    // The four bytes at the earlier position are overwritten, so a placeholder of that size must
    // already be there. If the seek or the write fails, the stream is not moved back, and callers
    // must stop on the error.
    if (result || (result = stream->Seek(at)) || (result = WriteBE32(stream, value))) return result;
    return stream->Seek(here);
}

// Copies the first size bytes of a memory stream to the output. An empty stream returns before its
// block is touched, and size must fit in an int32_t because of the cast.
zResult WriteMemStream(zCStream* stream, zCMemFile& mem, int64_t size) {
    if (size == 0) return kSuccess;
    return stream->WriteBytes(mem.GetBlock()->data, int32_t(size));
}

// Packed when every row fits its count and the packed data is smaller than the raw.
bool PackedIsSmaller(int64_t packedRows, int64_t rowCount, int32_t largest, int64_t rawBytes) {
    // Each packed row costs two extra bytes for its count. One row of 10 equal pixels that packs
    // to 2 bytes gives 2 + 2 = 4 < 10, so it is packed. A tie stays raw, and so does an empty
    // image, because 0 < 0 is false.
    return largest <= kLargestCount && packedRows + 2 * rowCount < rawBytes;
}

// The merged data of a colour image: the channels red, green, blue (and alpha), measured
// already in sizes (by channel index: alpha, red, green, blue).
zResult WriteMergedColour(zCStream* stream, CImNav& nav, int32_t k, const ChannelSizes* sizes) {
    // Maps the output order to the index in sizes. Alpha comes last, so with k = 3 the entry
    // sizes[0], which Write leaves unmeasured for opaque images, is never read.
    static constexpr int32_t kOrder[4] = {1, 2, 3, 0};
    int64_t total = 0;
    int32_t largest = 0;
    for (int32_t c = 0; c < k; ++c) {
        total += sizes[kOrder[c]].total;
        largest = std::max(largest, sizes[kOrder[c]].largest);
    }
    const int64_t rows = int64_t(k) * nav.height;
    // One compression code covers the whole merged block, so the totals and the largest row of all
    // k channels are judged together. A single row above the limit makes every channel raw.
    const bool packed = PackedIsSmaller(total, rows, largest, rows * nav.width);
    zResult result = WriteBE16(stream, packed ? 1 : 0);
    // The counts of all channels come before the first packed row, so this loop has to finish
    // before the pixel loop starts.
    for (int32_t c = 0; c < k && !result && packed; ++c) result = WriteRowCounts(stream, sizes[kOrder[c]], nav.height);
    for (int32_t c = 0; c < k && !result; ++c) {
        const int32_t shift = kChannelShift[kOrder[c]];
        result = packed ? WritePackedRows(stream, nav, shift, sizes[kOrder[c]]) : WriteRawChannel(stream, nav, shift);
    }
    return result;
}

// The merged data of a greyscale image.
zResult WriteMergedGrey(zCStream* stream, CImNav8& nav) {
    // At least one element is requested, so that an image of zero height does not ask for an empty
    // block and a null pointer can be read as an allocation failure.
    CMemBlockT<int32_t> sizes{uint32_t(std::max(nav.height, 1))};
    if (!sizes.data) return kOutOfMemory;
    int64_t total = 0;
    int32_t largest = 0;
    for (int32_t y = 0; y < nav.height; ++y) {
        sizes.data[y] = PackBitsByteRowSize(nav.Row(y), nav.width);
        total += sizes.data[y];
        largest = std::max(largest, sizes.data[y]);
    }
    const bool packed = PackedIsSmaller(total, nav.height, largest, int64_t(nav.height) * nav.width);
    zResult result = WriteBE16(stream, packed ? 1 : 0);
    // An empty image ends after its compression code, which is 0 here since nothing can pack
    // smaller than zero raw bytes.
    if (result || nav.width == 0 || nav.height == 0) return result;
    if (!packed) {
        for (int32_t y = 0; y < nav.height && !result; ++y) result = stream->WriteBytes(nav.Row(y), nav.width);
        return result;
    }
    CMemBlock counts{uint32_t(nav.height) * 2};
    // A single buffer, sized for the longest packed row, is reused for each row.
    CMemBlock row{uint32_t(std::max(largest, 1))};
    if (!counts.data || !row.data) return kOutOfMemory;
    for (int32_t y = 0; y < nav.height; ++y) {
        // Counts are stored high byte first: 300 becomes 1, 44. PackedIsSmaller has already
        // refused rows above kLargestCount.
        counts.data[2 * y] = uint8_t(sizes.data[y] >> 8);
        counts.data[2 * y + 1] = uint8_t(sizes.data[y]);
    }
    if ((result = stream->WriteBytes(counts.data, int32_t(counts.count)))) return result;
    for (int32_t y = 0; y < nav.height && !result; ++y) {
        // The size measured in the first loop is passed on and also written, so the encoder must
        // produce exactly that many bytes or the count table no longer matches the rows.
        PackBitsEncodeBytes(nav.Row(y), nav.width, row.data, sizes.data[y]);
        result = stream->WriteBytes(row.data, sizes.data[y]);
    }
    return result;
}

// The layer's four channel blocks, measured already in sizes.
zResult WriteLayerChannels(zCStream* stream, CImNav& nav, PsdLayerRecord& record, const ChannelSizes* sizes) {
    // WriteLayerRecord must have run on this record first: it creates the four entries and stores
    // the lengthPos values used below.
    if (record.channels.size < 4) return kOutOfMemory;
    const int64_t raw = int64_t(nav.width) * nav.height;
    for (int32_t i = 0; i < 4; ++i) {
        // Unlike the merged data, each layer channel has its own compression code, so a flat alpha
        // channel can be packed while a noisy colour channel stays raw.
        const bool packed = PackedIsSmaller(sizes[i].total, nav.height, sizes[i].largest, raw);
        // The length includes the 2-byte compression code. For 100 x 50 pixels a raw channel gives
        // 5000 + 2 = 5002; packed rows totalling 900 bytes give 2 * 50 + 900 + 2 = 1002.
        const int64_t length = (packed ? 2 * int64_t(nav.height) + sizes[i].total : raw) + 2;
        record.channels.data[i].length = uint32_t(length);
        // Overwrites the zero left in the layer record, then returns to the end of the stream so
        // that the channel data follows on.
        zResult result = FillIn(stream, int64_t(record.channels.data[i].lengthPos), uint32_t(length));
        if (result || (result = WriteBE16(stream, packed ? 1 : 0))) return result;
        if (packed) {
            if ((result = WriteRowCounts(stream, sizes[i], nav.height)) ||
                (result = WritePackedRows(stream, nav, kChannelShift[i], sizes[i]))) {
                return result;
            }
        } else if ((result = WriteRawChannel(stream, nav, kChannelShift[i]))) {
            return result;
        }
    }
    return kSuccess;
}

// Measures the channels from index `from` to 3.
zResult MeasureChannels(CImNav& nav, int32_t from, ChannelSizes* sizes) {
    for (int32_t i = from; i < 4; ++i) {
        zResult result = MeasureChannel(nav, kChannelShift[i], sizes[i]);
        if (result) return result;
    }
    return kSuccess;
}

// Resource 1036: a JPEG of the image scaled to fit 112 x 112, after its 28-byte header.
zResult WriteThumbnail(zCStream* data, CImageBase* image) {
    // The smaller ratio wins, so both sides fit: 448 x 224 gives min(0.25, 0.5) = 0.25 and a
    // thumbnail of 112 x 56.
    const float scale = std::min(float(kThumbnailSide) / float(image->width),
                                 float(kThumbnailSide) / float(image->height));
    // A side never comes out below one pixel, however long and thin the image.
    const int32_t width = std::max<int32_t>(1, int32_t(std::lround(scale * float(image->width))));
    // For 1120 x 2 the scale is 0.1 and the height rounds from 0.2 to 0, which is raised to 1.
    const int32_t height = std::max<int32_t>(1, int32_t(std::lround(scale * float(image->height))));
    CImage thumbnail(width, height);
    if (!thumbnail.valid || !thumbnail.pixels) return kOutOfMemory;
    zResult result = ScaleImage(&thumbnail, image, 1);
    if (result) return result;
    zCMemFile jpeg;
    // Encoding goes to memory first because the header written below holds the JPEG's size and
    // comes before its data.
    if ((result = gPsdThumbnailEncoder(&jpeg, thumbnail))) return result;
    const int64_t jpegSize = jpeg.GetSize();
    // Bytes per row at 24 bits per pixel, rounded up to a multiple of four: a width of 111 needs
    // 333 bytes and gives 336.
    const uint32_t rowBytes = uint32_t((24 * width + 31) / 32 * 4);
    // Six 4-byte and two 2-byte fields make up the 28 bytes. The JPEG size is taken before
    // WriteImageResource adds any padding.
    if ((result = WriteBE32(data, 1)) || (result = WriteBE32(data, uint32_t(width))) ||
        (result = WriteBE32(data, uint32_t(height))) || (result = WriteBE32(data, rowBytes)) ||
        (result = WriteBE32(data, rowBytes * uint32_t(height))) ||
        (result = WriteBE32(data, uint32_t(jpegSize))) || (result = WriteBE16(data, 24)) ||
        (result = WriteBE16(data, 1))) {
        return result;
    }
    return WriteMemStream(data, jpeg, jpegSize);
}

}  // namespace

// Held in a variable, so assigning another encoder changes how thumbnails are compressed without
// touching WriteThumbnail.
PsdThumbnailEncoder gPsdThumbnailEncoder = SaveThumbnailAsJpeg;

// Writes one resource block: signature, id, two zero bytes, length and data. The data is collected
// in memory first because its length precedes it. An id without a case below yields a block of
// length 0.
zResult zCPsdIO::WriteImageResource(zCStream* stream, uint16_t id, CImageBase* image) {
    zResult result;
    if ((result = WriteBE32(stream, Code("8BIM"))) || (result = WriteBE16(stream, id)) ||
        (result = WriteBE16(stream, 0))) {
        return result;
    }
    zCMemFile data;
    switch (id) {
        case 1005: {
            const PsdResolutionInfo& r = gPsdResolution;
            if ((result = WriteBE32(&data, r.hRes)) || (result = WriteBE16(&data, r.hResUnit)) ||
                (result = WriteBE16(&data, r.widthUnit)) || (result = WriteBE32(&data, r.vRes)) ||
                (result = WriteBE16(&data, r.vResUnit)) || (result = WriteBE16(&data, r.heightUnit))) {
                return result;
            }
            break;
        }
        case 1011:
            if ((result = WriteBE32(&data, 0)) || (result = WriteBE32(&data, 0))) return result;
            break;
        case 1034:
            if ((result = WriteU8(&data, 0))) return result;
            break;
        case 1036:
            // Without an image or its pixels the data stays empty and the resource is still
            // written, with length 0.
            if (image && image->pixels && (result = WriteThumbnail(&data, image))) return result;
            break;
        case 1037:
            if ((result = WriteBE32(&data, 30))) return result;
            break;
        case 1044:
            if ((result = WriteBE32(&data, 0))) return result;
            break;
        case 10000:
            if ((result = WriteBE16(&data, 1)) || (result = WriteU8(&data, 0)) ||
                (result = WriteU8(&data, 0)) || (result = WriteBE32(&data, 0)) ||
                (result = WriteBE16(&data, 2))) {
                return result;
            }
            break;
        default:
            break;
    }
    int64_t length = data.GetSize();
    // Odd data gets a zero byte so that the next block starts on an even offset. The stored length
    // counts that byte: the single byte of resource 1034 is written with length 2.
    if (length & 1) {
        if ((result = WriteU8(&data, 0))) return result;
        ++length;
    }
    if ((result = WriteBE32(stream, uint32_t(length)))) return result;
    return WriteMemStream(stream, data, length);
}

// Writes the record of one layer covering the whole image and remembers where each channel length
// sits. Those lengths stay zero until WriteLayerChannels fills them in, so it must follow with the
// same record and stream.
zResult zCPsdIO::WriteLayerRecord(zCStream* stream, CImageBase* image, PsdLayerRecord& record) {
    zResult result = record.channels.SetSize(4);
    if (result) return kOutOfMemory;
    const int32_t width = image->width;
    const int32_t height = image->height;
    record.bounds.Set(0, 0, width, height);
    if ((result = WriteBE32(stream, 0)) || (result = WriteBE32(stream, 0)) ||
        (result = WriteBE32(stream, uint32_t(height))) || (result = WriteBE32(stream, uint32_t(width))) ||
        (result = WriteBE16(stream, 4))) {
        return result;
    }
    for (int32_t i = 0; i < 4; ++i) {
        PsdChannelInfo& channel = record.channels.data[i];
        // Ids run from -1 (alpha) through 0, 1 and 2 (red, green, blue), the same order as sizes
        // and kChannelShift. The cast writes -1 as 0xFFFF.
        channel.id = int16_t(i - 1);
        channel.length = 0;
        int64_t at = 0;
        if ((result = WriteBE16(stream, uint16_t(channel.id))) || (result = stream->GetPosition64(&at))) {
            return result;
        }
        // Taken after the id and before the placeholder, so it points at the length field itself.
        channel.lengthPos = uint64_t(at);
        if ((result = WriteBE32(stream, 0))) return result;
    }
    // A length byte of 11 followed by 11 characters, the trailing space included. That makes 12
    // bytes, a multiple of four, so no padding is needed.
    static const uint8_t kName[12] = {11, 'B', 'a', 'c', 'k', 'g', 'r', 'o', 'u', 'n', 'd', ' '};
    // The value 20 is the size of what follows it: two 4-byte zeros and the 12-byte name. It must
    // change if the name does.
    if ((result = WriteBE32(stream, Code("8BIM"))) || (result = WriteBE32(stream, Code("norm"))) ||
        (result = WriteU8(stream, 255)) || (result = WriteU8(stream, 0)) || (result = WriteU8(stream, 8)) ||
        (result = WriteU8(stream, 0)) || (result = WriteBE32(stream, 20)) || (result = WriteBE32(stream, 0)) ||
        (result = WriteBE32(stream, 0))) {
        return result;
    }
    return stream->WriteBytes(kName, 12);
}

// Stand-alone counterpart of the layer step in Write: it measures all four channels itself, then
// relies on a record already filled by WriteLayerRecord.
zResult zCPsdIO::WriteLayerChannelData(zCStream* stream, CImageBase* image, PsdLayerRecord& record) {
    CImNav nav(image, nullptr);
    if (!nav.valid) return kOutOfMemory;
    ChannelSizes sizes[4];
    zResult result = MeasureChannels(nav, 0, sizes);
    if (result) return result;
    return WriteLayerChannels(stream, nav, record, sizes);
}

// Parameters are checked before any output. A missing image or missing pixels count as success
// with nothing written, even when the stream is null too.
zResult zCPsdIO::Write(zCStream* stream, CImageBase* image) {
    if (!image || !image->pixels) return kSuccess;
    if (image->width > kPsdMaxSide || image->height > kPsdMaxSide) return kBadParameter;
    if (!stream) return kInvalidFile;
    const bool wide = image->bytesPerPixel == 4;
    bool transparent = false;
    // Greyscale images leave this navigator without an image; each later use of it is reached only
    // when wide is true.
    CImNav nav(wide ? image : nullptr, nullptr);
    if (wide) {
        if (!nav.valid) return kOutOfMemory;
        transparent = nav.HasTransparency() != 0;
    }
    const uint16_t colourMode = wide ? 3 : 1;
    // Also passed to WriteMergedColour as its channel count, so the header and the merged data
    // agree.
    const uint16_t channels = wide ? (transparent ? 4 : 3) : 1;
    static const uint8_t kReserved[6] = {};
    zResult result;
    if ((result = WriteBE32(stream, Code("8BPS"))) || (result = WriteBE16(stream, 1)) ||
        (result = stream->WriteBytes(kReserved, 6)) || (result = WriteBE16(stream, channels)) ||
        (result = WriteBE32(stream, uint32_t(image->height))) ||
        (result = WriteBE32(stream, uint32_t(image->width))) || (result = WriteBE16(stream, 8)) ||
        (result = WriteBE16(stream, colourMode)) || (result = WriteBE32(stream, 0))) {
        return result;
    }

    // Buffered in memory because the section's total length goes in front of it.
    zCMemFile resources;
    for (uint16_t id : {uint16_t(1005), uint16_t(1037), uint16_t(1034), uint16_t(1036)}) {
        if ((result = WriteImageResource(&resources, id, image))) return result;
    }
    const int64_t resourceBytes = resources.GetSize();
    if ((result = WriteBE32(stream, uint32_t(resourceBytes))) ||
        (result = WriteMemStream(stream, resources, resourceBytes))) {
        return result;
    }

    // The layer and the merged data hold the same rows: each channel is measured once.
    ChannelSizes sizes[4];
    // Opaque images start at index 1, since neither the merged data nor a layer will read the
    // alpha sizes.
    if (wide && (result = MeasureChannels(nav, transparent ? 0 : 1, sizes))) return result;

    int64_t layerStart = 0;
    // For greyscale and opaque images this zero stays and marks an empty layer section. Otherwise
    // it is a placeholder filled in below.
    if ((result = stream->GetPosition64(&layerStart)) || (result = WriteBE32(stream, 0))) return result;
    if (transparent) {
        int64_t infoStart = 0;
        // As a signed 16-bit layer count 0xFFFF is -1: one layer, with the sign telling PSD
        // readers that the merged data carries transparency in its first alpha channel.
        if ((result = stream->GetPosition64(&infoStart)) || (result = WriteBE32(stream, 0)) ||
            (result = WriteBE16(stream, 0xFFFF))) {
            return result;
        }
        {
            PsdLayerRecord record;
            if ((result = WriteLayerRecord(stream, image, record)) ||
                (result = WriteLayerChannels(stream, nav, record, sizes))) {
                return result;
            }
        }
        int64_t infoEnd = 0;
        // The length leaves out its own four bytes: a start at 100 and an end at 1104 give 1000.
        // The zero written afterwards lies outside this inner length but inside the outer one, so
        // the outer end is read after it.
        if ((result = stream->GetPosition64(&infoEnd)) ||
            (result = FillIn(stream, infoStart, uint32_t(infoEnd - infoStart - 4))) ||
            (result = WriteBE32(stream, 0))) {
            return result;
        }
        int64_t layerEnd = 0;
        if ((result = stream->GetPosition64(&layerEnd)) ||
            (result = FillIn(stream, layerStart, uint32_t(layerEnd - layerStart - 4)))) {
            return result;
        }
    }

    // Reuses the sizes measured above, so the pixels must not change between the layer and this
    // step.
    if (wide) return WriteMergedColour(stream, nav, channels, sizes);
    CImNav8 grey(image, nullptr);
    if (!grey.valid) return kOutOfMemory;
    return WriteMergedGrey(stream, grey);
}
