/*
 * Reads the merged picture of a greyscale or RGB document into a 32-bit or 8-bit image. Read
 * checks the header against the bytes left before it resizes the image, then takes the layer
 * records for the transparency flag and a possible flat layer. Pixels come from ReadFlatLayer or
 * else from ReadImageData; both decode one channel row at a time into a small buffer and merge it
 * into the pixels. The stream position is shared by all steps, so nested blocks are left by
 * seeking to an end computed from their length.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/CMemBlockT.h"
#include "framework/imagefiles/psd/PsdBytes.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImageBase.h"

using namespace psd;

// The resolutions are 16.16 fixed point, so 75 << 16 is 75.0.
PsdResolutionInfo gPsdResolution = {75u << 16, 1, 5, 75u << 16, 1, 5};

namespace {

constexpr uint32_t kSignature = Code("8BPS");
constexpr uint32_t kResourceSignature = Code("8BIM");
constexpr int32_t kMaxFileChannels = 24;
constexpr int32_t kMaxLayerChannels = 1000;
// A layer record without channels: bounds, channel count, blend signature and key,
// opacity, clipping, flags, filler and the extra data's length.
constexpr int64_t kLayerRecordMinBytes = 16 + 2 + 4 + 4 + 4 + 4;

// Puts one channel's samples of row y into the pixels. Kind selects the pixel change.
enum class Change { kRed, kRedOpaque, kGreen, kBlue, kAlpha, kGrey, kGreyColour, kGreyMean2, kGreyMean3, kNone };

// Picks how one channel of the merged data changes a pixel. The choices assume that channels
// arrive in ascending order: channel 0 sets the base value, and later ones add to it or replace
// the alpha it left.
Change ChangeFor(bool wide, int32_t colourMode, int32_t channel, bool packed) {
    if (wide) {
        if (colourMode == 3) {
            switch (channel) {
                // Packed red also makes the pixel opaque, while raw red keeps the alpha already
                // there. A decoded alpha channel comes later and overwrites either.
                case 0: return packed ? Change::kRedOpaque : Change::kRed;
                case 1: return Change::kGreen;
                case 2: return Change::kBlue;
                default: return Change::kAlpha;
            }
        }
        return channel == 0 ? Change::kGrey : Change::kAlpha;
    }
    // An 8-bit image has no place for transparency, so channels after the colours are ignored.
    if (colourMode == 1) return channel == 0 ? Change::kGrey : Change::kNone;
    switch (channel) {
        case 0: return Change::kGrey;
        case 1: return Change::kGreyMean2;
        case 2: return Change::kGreyMean3;
        default: return Change::kNone;
    }
}

// v is the byte itself or the high byte of each big-endian sample.
template <int32_t Step, class F>
void ForSamples(const uint8_t* in, int32_t width, F&& f) {
    // With a step of 2 only the first byte of each sample is used, so the 16-bit sample 0x80FF
    // becomes 0x80.
    for (int32_t x = 0; x < width; ++x) f(x, in[x * Step]);
}

template <int32_t Step>
void ConvertRow32(CPixel* row, const uint8_t* in, int32_t width, Change change) {
    // The colour and alpha cases mask out just their own byte, which lets each pixel be built up
    // over several passes.
    switch (change) {
        case Change::kRed:
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = (row[x] & 0xFF00FFFFu) | v << 16; });
            break;
        case Change::kRedOpaque:
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = (row[x] & 0x0000FFFFu) | v << 16 | 0xFF000000u; });
            break;
        case Change::kGreen:
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = (row[x] & 0xFFFF00FFu) | v << 8; });
            break;
        case Change::kBlue:
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = (row[x] & 0xFFFFFF00u) | v; });
            break;
        case Change::kAlpha:
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = (row[x] & 0x00FFFFFFu) | v << 24; });
            break;
        case Change::kGrey:
            // Multiplying by 0x010101 copies the value into red, green and blue: 0x80 becomes
            // 0x808080. Alpha is forced to 255 here.
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = 0xFF000000u | v * 0x010101u; });
            break;
        case Change::kGreyColour:
            // Same grey copy, but alpha is kept, so a layer's transparency channel may come before
            // or after its grey one.
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = (row[x] & 0xFF000000u) | v * 0x010101u; });
            break;
        default:
            break;
    }
}

template <int32_t Step>
void ConvertRow8(uint8_t* row, const uint8_t* in, int32_t width, Change change) {
    switch (change) {
        case Change::kGrey:
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = uint8_t(v); });
            break;
        case Change::kGreyMean2:
            // First half of a running mean of red, green and blue that needs no extra buffer: red
            // 90 and green 120 give 105.
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = uint8_t((row[x] + v) / 2); });
            break;
        case Change::kGreyMean3:
            // Weights the stored mean of two by 2 before adding blue: (2 * 105 + 30) / 3 = 80, the
            // mean of 90, 120 and 30. Both divisions round down, so 1, 2, 3 gives 1.
            ForSamples<Step>(in, width, [&](int32_t x, uint32_t v) { row[x] = uint8_t((2 * row[x] + v) / 3); });
            break;
        default:
            break;
    }
}

// Converts decoded rows into one image of either depth.
class RowSink {
public:
    // Only the navigator that matches the image's depth receives the image; the other gets null
    // and is not used. Valid() must be checked before any row is put.
    RowSink(CImageBase* image, int32_t colourMode, int32_t bytesPerSample)
        : wide_(image->bytesPerPixel == 4),
          nav32_(wide_ ? image : nullptr, nullptr),
          nav8_(wide_ ? nullptr : image, nullptr),
          colourMode_(colourMode),
          step_(bytesPerSample) {}

    bool Valid() const { return wide_ ? nav32_.valid != 0 : nav8_.valid != 0; }
    int32_t Width() const { return wide_ ? nav32_.width : nav8_.width; }
    int32_t Height() const { return wide_ ? nav32_.height : nav8_.height; }

    // Merges one decoded row into image row y. The input must hold a full row of samples at the
    // step given to the constructor.
    void Put(int32_t channel, int32_t y, const uint8_t* in, bool packed) {
        const Change change = ChangeFor(wide_, colourMode_, channel, packed);
        if (wide_) {
            if (step_ == 1) ConvertRow32<1>(nav32_.Row(y), in, nav32_.width, change);
            else ConvertRow32<2>(nav32_.Row(y), in, nav32_.width, change);
        } else {
            if (step_ == 1) ConvertRow8<1>(nav8_.Row(y), in, nav8_.width, change);
            else ConvertRow8<2>(nav8_.Row(y), in, nav8_.width, change);
        }
    }

private:
    // Must stay declared before the navigators: members are initialised in declaration order, and
    // both navigators are built from this flag.
    bool wide_;
    CImNav nav32_;
    CImNav8 nav8_;
    int32_t colourMode_;
    int32_t step_;
};

// A layer's channels in a 32-bit image: the pixel change of a channel id.
Change LayerChange(int16_t id) {
    switch (id) {
        case -1: return Change::kAlpha;
        case 0: return Change::kRed;
        case 1: return Change::kGreen;
        case 2: return Change::kBlue;
        // Grey goes through the change that keeps alpha, since kGrey would wipe out a transparency
        // channel already read.
        case 3: return Change::kGreyColour;
        default: return Change::kNone;
    }
}

// Whether the records are one layer that shows exactly as the flat image: the whole
// canvas, full opacity, normal mode, visible, no group divider, and its channels just
// the transparency and each colour (no mask).
bool IsFlatLayer(const zCArray<PsdLayerRecord>& records, int32_t width, int32_t height, int32_t colourMode) {
    constexpr uint8_t kHidden = 0x02;
    if (records.size != 1) return false;
    const PsdLayerRecord& r = records.data[0];
    // A layer smaller than the canvas or shifted on it would leave pixels that its channels do not
    // cover.
    if (r.bounds.left != 0 || r.bounds.top != 0 || r.bounds.right != width || r.bounds.bottom != height) return false;
    if (r.opacity != 255 || r.blendKey != Code("norm") || (r.flags & kHidden) || r.sectionType != 0) return false;
    // Bit id + 1 for each channel id -1..3; grey is stored as 3.
    const uint32_t wanted = colourMode == 3 ? 0x0Fu : 0x11u;
    uint32_t seen = 0;
    for (int32_t c = 0; c < r.channels.size; ++c) {
        const int16_t id = r.channels.data[c].id;
        // Refuses other channels, such as masks with ids below -1, and keeps the shift below
        // between 0 and 4.
        if (id < -1 || id > 3) return false;
        // An RGB layer with ids -1, 0, 1, 2 sets bits 0 to 3, which is 0x0F; a grey one with -1
        // and 3 sets bits 0 and 4, which is 0x11.
        seen |= 1u << (id + 1);
    }
    // The count is compared as well because a repeated id sets the same bit twice and would not
    // show in the mask.
    return seen == wanted && r.channels.size == (colourMode == 3 ? 4 : 2);
}

// Fills the 32-bit image from the flat layer's channel data, which starts at the
// stream's position and ends at `end` but for the layer info's padding. Any result but
// 0 means the layer cannot stand in for the merged image.
zResult ReadFlatLayer(zCStream* stream, CImageBase* image, const PsdLayerRecord& record, int32_t bytesPerSample,
                      int64_t end) {
    // The caller must leave the stream just after the last layer record, where the first channel's
    // data begins.
    int64_t at = stream->Tell();
    int64_t total = 0;
    for (int32_t c = 0; c < record.channels.size; ++c) total += record.channels.data[c].length;
    // More bytes than padding left over means the records were not read to their end.
    const int64_t slack = end - at - total;
    // With data from 200 to 1000 and channels totalling 798 bytes, the slack is 2 and passes as
    // padding. A negative slack means that the channels claim more than the layer info holds.
    if (at < 0 || slack < 0 || slack > 3) return kInvalidFile;
    CImNav nav(image, nullptr);
    if (!nav.valid) return kOutOfMemory;
    const int32_t height = nav.height;
    const int64_t rowBytes = int64_t(nav.width) * bytesPerSample;
    CMemBlock row{uint32_t(rowBytes)};
    CMemBlockT<uint16_t> counts{uint32_t(height)};
    if (!row.data || !counts.data) return kOutOfMemory;
    auto put = [&](int32_t y, Change change) {
        if (bytesPerSample == 1) ConvertRow32<1>(nav.Row(y), row.data, nav.width, change);
        else ConvertRow32<2>(nav.Row(y), row.data, nav.width, change);
    };
    for (int32_t c = 0; c < record.channels.size; ++c) {
        const PsdChannelInfo& channel = record.channels.data[c];
        // The channel length counts its two-byte compression word, so a length below 2 is refused
        // before anything is read.
        const int64_t data = int64_t(channel.length) - 2;
        const Change change = LayerChange(channel.id);
        uint16_t compression = 0;
        zResult result = data < 0 ? kInvalidFile : ReadBE16(stream, &compression);
        if (result) return result;
        if (compression == 0) {
            // The rows must fit the length that the channel declares, or reading would run on into
            // the next channel.
            if (rowBytes * height > data) return kInvalidFile;
            for (int32_t y = 0; y < height; ++y) {
                if ((result = ReadExact(stream, row.data, rowBytes))) return result;
                put(y, change);
            }
        } else if (compression == 1) {
            if (int64_t(height) * 2 > data) return kInvalidFile;
            if ((result = ReadExact(stream, counts.data, int64_t(height) * 2))) return result;
            // The running sum starts with the count table itself, because the declared length
            // covers both the table and the rows.
            int64_t packed = int64_t(height) * 2;
            for (int32_t y = 0; y < height; ++y) {
                const auto* b = reinterpret_cast<const uint8_t*>(counts.data + y);
                // Swaps in place: both file bytes are read through b before the host-order value
                // replaces them, so this works on either byte order.
                counts.data[y] = uint16_t(b[0] << 8 | b[1]);
                packed += counts.data[y];
            }
            if (packed > data) return kInvalidFile;
            for (int32_t y = 0; y < height; ++y) {
                if ((result = DecodePackBitsChannel(stream, row, bytesPerSample, counts.data[y]))) return result;
                put(y, change);
            }
        } else {
            // Read takes this, like any other failure here, as a sign to use the merged image
            // instead.
            return kNotImplemented;
        }
        // The next channel starts where the declared length says, even if the rows used fewer
        // bytes.
        at += channel.length;
        if ((result = SeekWithin(stream, at))) return result;
    }
    return kSuccess;
}

}  // namespace

// Constructs a fresh record over the memory without running a destructor, so it suits memory that
// holds no live record yet; channels or a name already there would be lost.
void InitPsdLayerRecord(PsdLayerRecord& record) {
    ::new (static_cast<void*>(&record)) PsdLayerRecord;
}

int32_t IsPsdStream(zCStream* stream) {
    if (!stream) return 0;
    const int64_t start = stream->Tell();
    if (start < 0) return 0;
    uint32_t raw = 0;
    // The four bytes are taken as stored and put together by hand below, so the comparison does
    // not depend on the host's byte order.
    const zResult result = stream->ReadU32(&raw);
    (void)stream->Seek(start);  // back to a position already read from
    if (result != kSuccess) return 0;
    uint8_t b[4];
    std::memcpy(b, &raw, 4);
    return (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]) == kSignature;
}

// Each header byte, read as signed, selects a literal, a run or nothing. Output and input limits
// are both checked before a block is copied, so a bad header ends the decoding without writing
// past the block; blocks decoded before it stay.
zResult DecodePackBitsChannel(zCStream* stream, CMemBlock& block, int32_t /*sampleSize*/,
                              uint32_t count) {
    if (count == 0) return kOutOfMemory;
    // The counts come from 16-bit fields, so a row's bytes never need more than this.
    if (count > 65535) return kBadParameter;
    CMemBlock packed(count);
    if (!packed.data) return kOutOfMemory;
    zResult result = ReadExact(stream, packed.data, count);
    if (result) return result;
    const uint8_t* in = packed.data;
    const uint8_t* end = in + count;
    uint8_t* out = block.data;
    const size_t capacity = block.count;
    size_t o = 0;
    while (in < end) {
        const int32_t h = int8_t(*in++);
        if (h >= 0) {
            // Headers 0 to 127 announce one byte more than their value: 4 is followed by five
            // bytes to copy.
            const size_t n = size_t(h) + 1;
            if (o + n > capacity) return kStreamError;
            if (size_t(end - in) < n) return kStreamError;
            std::memcpy(out + o, in, n);
            in += n;
            o += n;
        } else if (h != -128) {
            // A header of -4 repeats the next byte 1 + 4 = 5 times. The header -128 matches
            // neither branch and is skipped alone.
            const size_t n = size_t(1 - h);
            if (o + n > capacity) return kStreamError;
            // A run header may be the last byte of the data, with no value after it to repeat.
            if (in == end) return kStreamError;
            std::memset(out + o, *in++, n);
            o += n;
        }
    }
    return kSuccess;
}

zResult zCPsdIO::Read(zCStream* stream, CImageBase* image) {
    if (!image) return kBadParameter;
    if (!stream) return kInvalidFile;
    uint32_t signature = 0;
    zResult result = ReadBE32(stream, &signature);
    if (result) return result;
    if (signature != kSignature) return kInvalidFile;
    uint16_t version = 0;
    if ((result = ReadBE16(stream, &version))) return result;
    if (version != 1) return kInvalidFile;
    uint8_t reserved[6];
    uint16_t channels = 0, depth = 0, colourMode = 0;
    uint32_t rows = 0, columns = 0;
    if ((result = ReadExact(stream, reserved, 6)) || (result = ReadBE16(stream, &channels)) ||
        (result = ReadBE32(stream, &rows)) || (result = ReadBE32(stream, &columns)) ||
        (result = ReadBE16(stream, &depth)) || (result = ReadBE16(stream, &colourMode))) {
        return result;
    }
    // A side of 2^31 or more turns negative here and is refused by the test for sides below 1.
    const int32_t height = int32_t(rows);
    const int32_t width = int32_t(columns);
    if (colourMode != 1 && colourMode != 3) return kNotImplemented;
    if (depth != 8 && depth != 16) return kNotImplemented;
    if (height > kPsdMaxSide || width > kPsdMaxSide) return kInvalidFile;
    if (height < 1 || width < 1) return kNotImplemented;
    // The two accepted mode numbers equal their count of colour channels, 1 for grey and 3 for
    // RGB, so the mode serves as the minimum here and as a channel count further on.
    if (channels > kMaxFileChannels || channels < colourMode) return kInvalidFile;

    const int32_t bytesPerSample = depth / 8;
    // Nothing is allocated for a size the memory cap or the data cannot hold.
    if (int64_t(width) * height * (image->bitsPerPixel / 8) > kPsdMaxImageBytes) return kOutOfMemory;
    // Three section lengths and the compression word take 14 bytes. For a 100 x 10 RGB file with
    // 8-bit samples, a row needs at least min(100, 2 + 2) = 4 bytes, so the total is 14 + 3 * 10 *
    // 4 = 134.
    const int64_t smallest = 3 * 4 + 2 + int64_t(colourMode) * height * SmallestRow(int64_t(width) * bytesPerSample);
    if (Remaining(stream) < smallest) return kStreamError;

    // The image is first touched here, after the header checks, so a refused header leaves it as
    // it was. Later errors leave it resized.
    if ((result = image->SetSize(width, height))) return result;

    // The colour mode data and the image resources are stepped over by their lengths; nothing in
    // them is used here.
    for (int32_t section = 0; section < 2; ++section) {
        uint32_t length = 0;
        if ((result = ReadBE32(stream, &length))) return result;
        if ((result = SeekWithin(stream, stream->Tell() + int64_t(length)))) return result;
    }

    uint32_t layerLength = 0;
    if ((result = ReadBE32(stream, &layerLength))) return result;
    int64_t layerStart = 0;
    if ((result = Position(stream, &layerStart))) return result;
    if (int64_t(layerLength) > Remaining(stream)) return kInvalidFile;
    uint32_t mergedAlpha = 0;
    bool fromLayer = false;
    // An image of fewer than 32 bits cannot hold transparency, so its layer section is skipped
    // whole.
    if (layerLength >= 4 && image->bitsPerPixel > 31) {
        uint32_t infoLength = 0;
        if ((result = ReadBE32(stream, &infoLength))) return result;
        if (infoLength > layerLength - 4) return kInvalidFile;
        if (infoLength != 0) {
            const int64_t infoStart = layerStart + 4;
            zCArray<PsdLayerRecord> records;
            // Only the merged image is wanted here: records that cannot be used (a count
            // beyond the bytes, a record without its signature) leave it to be read as it
            // is, with the transparency flag their count gave.
            result = ReadLayerRecords(stream, records, colourMode, &mergedAlpha);
            // Only a malformed record is tolerated; stream and memory errors still end the read.
            // Emptying the array makes IsFlatLayer refuse what was read so far.
            if (result == kInvalidFile) {
                records.RemoveAll();
            } else if (result) {
                return result;
            }
            // Other editors keep the merged image matted against white where it is partly
            // transparent, and only their layers straight: a file that is one plain
            // layer is read from that layer.
            if (mergedAlpha && channels > colourMode && IsFlatLayer(records, width, height, colourMode)) {
                fromLayer = ReadFlatLayer(stream, image, records.data[0], bytesPerSample, infoStart + infoLength) ==
                            kSuccess;
                CImNav nav(image, nullptr);
                // A layer that failed part way may have written some channels; clearing them gives
                // the merged image a blank start.
                if (!fromLayer && nav.valid) nav.Fill(0);
            }
            // The record reader may have stopped anywhere, so the position is set from the
            // declared length and not from what was read.
            if ((result = SeekWithin(stream, infoStart + infoLength))) return result;
        }
    }
    if ((result = SeekWithin(stream, layerStart + layerLength))) return result;
    if (fromLayer) return kSuccess;
    return ReadImageData(stream, image, colourMode, bytesPerSample, channels, mergedAlpha);
}

zResult zCPsdIO::ReadLayerRecords(zCStream* stream, zCArray<PsdLayerRecord>& records,
                                  int32_t colourMode, uint32_t* mergedAlpha) {
    uint16_t rawCount = 0;
    zResult result = ReadBE16(stream, &rawCount);
    if (result) return result;
    // The sign carries the transparency flag: 0xFFFF is -1, meaning one layer with merged alpha.
    // Widening to 32 bits first lets even -32768 be negated.
    int32_t count = int16_t(rawCount);
    *mergedAlpha = count < 0 ? 1 : 0;
    if (count < 0) count = -count;
    // Every record takes at least its fixed part: a count the bytes left cannot hold is
    // refused before a record is made for it.
    if (int64_t(count) * kLayerRecordMinBytes > Remaining(stream)) return kInvalidFile;
    if ((result = records.SetSize(count))) return result;
    const int64_t streamLength = stream->GetLength64();
    for (int32_t i = 0; i < count; ++i) {
        PsdLayerRecord& record = records.data[i];
        uint32_t edge[4];  // top, left, bottom, right
        for (uint32_t& e : edge) {
            if ((result = ReadBE32(stream, &e))) return result;
        }
        // The file stores top before left and bottom before right; the rectangle takes left, top,
        // right, bottom.
        record.bounds.Set(int32_t(edge[1]), int32_t(edge[0]), int32_t(edge[3]), int32_t(edge[2]));
        // Inverted bounds become an empty rectangle instead of an error, so the remaining records
        // can still be read.
        if (record.bounds.left > record.bounds.right || record.bounds.top > record.bounds.bottom) {
            record.bounds.Set(0, 0, 0, 0);
        }
        uint16_t channelCount = 0;
        if ((result = ReadBE16(stream, &channelCount))) return result;
        // Each entry is a two-byte id and a four-byte length, so 6 bytes per channel must remain
        // before the array is sized.
        if (channelCount > kMaxLayerChannels || int64_t(channelCount) * 6 > Remaining(stream)) return kInvalidFile;
        if ((result = record.channels.SetSize(channelCount))) return result;
        for (int32_t c = 0; c < channelCount; ++c) {
            PsdChannelInfo& channel = record.channels.data[c];
            uint16_t id = 0;
            if ((result = ReadBE16(stream, &id)) || (result = ReadBE32(stream, &channel.length))) return result;
            if (int64_t(channel.length) > streamLength) return kInvalidFile;
            channel.id = int16_t(id);
            // Grey files store their grey channel as 0, the id of red. Renaming it to 3 lets
            // LayerChange tell the two apart without knowing the colour mode.
            if (channel.id == 0 && colourMode == 1) channel.id = 3;
        }
        uint32_t signature = 0;
        if ((result = ReadBE32(stream, &signature))) return result;
        if (signature != kResourceSignature) return kInvalidFile;
        uint8_t skipped = 0;
        if ((result = ReadBE32(stream, &record.blendKey)) || (result = ReadU8(stream, &record.opacity)) ||
            (result = ReadU8(stream, &skipped)) || (result = ReadU8(stream, &record.flags)) ||
            (result = ReadU8(stream, &skipped))) {
            return result;
        }
        uint32_t extraLength = 0;
        if ((result = ReadBE32(stream, &extraLength))) return result;
        if (extraLength == 0) continue;
        int64_t extraStart = 0;
        if ((result = Position(stream, &extraStart))) return result;
        // This end limits everything read below for the record, and the final seek goes to it.
        const int64_t extraEnd = extraStart + extraLength;
        if (extraEnd > streamLength) return kInvalidFile;
        // Mask data, then blending ranges: each a length and bytes inside the block.
        for (int32_t part = 0; part < 2; ++part) {
            uint32_t length = 0;
            if ((result = ReadBE32(stream, &length))) return result;
            const int64_t next = stream->Tell() + int64_t(length);
            if (next > extraEnd) return kInvalidFile;
            if ((result = SeekWithin(stream, next))) return result;
        }
        const int64_t nameStart = stream->Tell();
        uint8_t nameLength = 0;
        if ((result = ReadU8(stream, &nameLength))) return result;
        // The length byte and the name are padded together to a multiple of 4: for 5 characters,
        // (5 + 4) & ~3 = 8 bytes, of which 6 are used.
        const int64_t nameEnd = nameStart + ((int64_t(nameLength) + 4) & ~int64_t(3));
        if (nameEnd > extraEnd) return kInvalidFile;
        // A one-byte length is at most 255, so every name fits.
        char text[256];
        if ((result = ReadExact(stream, text, nameLength))) return result;
        if ((result = record.name.Assign(text, nameLength))) return result;
        if ((result = SeekWithin(stream, nameEnd))) return result;
        // Tagged blocks up to the end of the extra data.
        while (stream->Tell() < extraEnd) {
            const int64_t blockStart = stream->Tell();
            uint32_t blockSignature = 0, key = 0, length = 0;
            if ((result = ReadBE32(stream, &blockSignature))) return result;
            // Anything but a tagged block ends the walk without an error; the seek after the loop
            // still reaches the next record.
            if (blockSignature != kResourceSignature) break;
            if ((result = ReadBE32(stream, &key)) || (result = ReadBE32(stream, &length))) return result;
            // The signature, key and length take 12 bytes. What is left before the extra data ends
            // must hold the block's contents.
            const int64_t room = extraEnd - blockStart - 12;
            if (room < 0 || room < int64_t(length)) break;
            if (key == Code("lsct") && length >= 4) {
                if ((result = ReadBE32(stream, &record.sectionType))) return result;
                // The key follows the type in every divider of 12 bytes or more (16 adds
                // a sub type after it); a divider without one passes through.
                if (length < 12) {
                    record.blendKey = Code("pass");
                } else {
                    uint32_t mark = 0;
                    if ((result = ReadBE32(stream, &mark))) return result;
                    // A divider's own blend key replaces the one read from the record. Without the
                    // signature in front of it, the record's key stays.
                    if (mark == kResourceSignature && (result = ReadBE32(stream, &record.blendKey))) return result;
                }
            } else if (key == Code("luni") && length >= 4) {
                // The Unicode name is optional: one that cannot be read leaves the Pascal name, and the seek below resynchronises.
                (void)ReadUnicodeString(stream, record.name, (length - 4) / 2);
            }
            // Moves on by the declared length, so unknown blocks are skipped and it does not
            // matter how much of a known one was read.
            if ((result = SeekWithin(stream, blockStart + 12 + int64_t(length)))) return result;
        }
        if ((result = SeekWithin(stream, extraEnd))) return result;
    }
    return kSuccess;
}

zResult zCPsdIO::ReadUnicodeString(zCStream* stream, zCString& target, uint32_t maximum) {
    uint32_t count = 0;
    zResult result = ReadBE32(stream, &count);
    if (result) return result;
    // The maximum comes from the size of the enclosing block, so a larger count would read past
    // it.
    if (count > maximum) return kStreamError;
    if (count == 0) return kSuccess;
    if (int64_t(count) * 2 > Remaining(stream)) return kStreamError;
    // The extra unit is for the terminator: Assign below gets a pointer without a length.
    CMemBlockT<char16_t> units(count + 1, 1);
    if (!units.data) return kOutOfMemory;
    if ((result = ReadExact(stream, units.data, int64_t(count) * 2))) return result;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* b = reinterpret_cast<const uint8_t*>(units.data + i);
        units.data[i] = char16_t(b[0] << 8 | b[1]);
    }
    return target.Assign(units.data);
}

zResult zCPsdIO::ReadImageData(zCStream* stream, CImageBase* image, int32_t colourMode,
                               int32_t bytesPerSample, int32_t fileChannels, uint32_t mergedAlpha) {
    if (!image) return kBadParameter;
    // A file that flags merged alpha without holding the channel loads opaque.
    if (mergedAlpha && fileChannels < colourMode + 1) mergedAlpha = 0;
    // Colour channels come first and the transparency follows them, so an RGB file with merged
    // alpha decodes 4 channels. Further channels are ignored.
    const int32_t decoded = colourMode + int32_t(mergedAlpha != 0);
    if (fileChannels < decoded) return kInvalidFile;
    // Raw colour channels leave alpha alone, so without a transparency channel the pixels must be
    // made opaque before the rows arrive.
    if (!mergedAlpha && image->bytesPerPixel == 4) {
        CImNav nav(image, nullptr);
        if (!nav.valid) return kOutOfMemory;
        nav.Fill(0xFF000000u);
    }
    uint16_t compression = 0;
    zResult result = ReadBE16(stream, &compression);
    if (result) return result;
    RowSink sink(image, colourMode, bytesPerSample);
    if (!sink.Valid()) return kOutOfMemory;
    const int32_t width = sink.Width();
    const int32_t height = sink.Height();
    const int64_t rowBytes = int64_t(width) * bytesPerSample;
    if (compression == 0) {
        // Tests all the rows at once, which is why the loop can read each one without asking again
        // how much remains.
        if (rowBytes * height * decoded > Remaining(stream)) return kStreamError;
        CMemBlock row{uint32_t(rowBytes)};
        if (!row.data) return kOutOfMemory;
        for (int32_t c = 0; c < decoded; ++c) {
            for (int32_t y = 0; y < height; ++y) {
                if ((result = stream->ReadBytes(row.data, int32_t(rowBytes)))) return result;
                sink.Put(c, y, row.data, false);
            }
        }
        return kSuccess;
    }
    if (compression != 1) return kSuccess;
    // The count table covers all channels in the file, even undecoded ones, and must be read whole
    // to reach the first row. With 10 rows and 5 channels it has 50 entries in 100 bytes, of which
    // RGB with alpha uses the first 40.
    const int64_t entries = int64_t(height) * fileChannels;
    if (entries == 0) return kOutOfMemory;
    if (entries * 2 > Remaining(stream)) return kStreamError;
    CMemBlockT<uint16_t> counts{uint32_t(entries)};
    if (!counts.data) return kOutOfMemory;
    if ((result = ReadExact(stream, counts.data, entries * 2))) return result;
    int64_t packedBytes = 0;
    for (int64_t i = 0; i < entries; ++i) {
        const auto* b = reinterpret_cast<const uint8_t*>(counts.data + i);
        counts.data[i] = uint16_t(b[0] << 8 | b[1]);
        // Only the decoded channels are summed, because the rows of later channels are never read.
        if (i < int64_t(height) * decoded) packedBytes += counts.data[i];
    }
    if (packedBytes > Remaining(stream)) return kStreamError;
    CMemBlock row{uint32_t(rowBytes)};
    if (!row.data) return kOutOfMemory;
    for (int32_t c = 0; c < decoded; ++c) {
        for (int32_t y = 0; y < height; ++y) {
            // Counts and rows are both stored channel by channel, so reading in this order needs
            // no seeks. A count of 0 is refused by the decoder and ends the read.
            result = DecodePackBitsChannel(stream, row, bytesPerSample, counts.data[int64_t(c) * height + y]);
            if (result) return result;
            sink.Put(c, y, row.data, true);
        }
    }
    return kSuccess;
}

zResult zCPsdIO::ReadImageResource(zCStream* stream, uint16_t id, uint32_t size) {
    if (size == 0) return kOutOfMemory;
    if (int64_t(size) > Remaining(stream)) return kStreamError;
    CMemBlock data(size, 1);
    if (!data.data) return kOutOfMemory;
    // The data is read for every id, so the stream ends up past the resource even when its
    // contents are dropped.
    zResult result = ReadExact(stream, data.data, size);
    if (result) return result;
    if (id == 1005 && size >= 16) {
        const uint8_t* b = data.data;
        auto be32 = [](const uint8_t* p) {
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        };
        auto be16 = [](const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); };
        // The 16 bytes hold two groups of a 32-bit resolution and two 16-bit units, at offsets 0,
        // 4, 6 and 8, 12, 14. The shared value is replaced as a whole; shorter data leaves it
        // unchanged.
        gPsdResolution = {be32(b), be16(b + 4), be16(b + 6), be32(b + 8), be16(b + 12), be16(b + 14)};
    }
    return kSuccess;
}
