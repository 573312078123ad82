#pragma once
// Photoshop documents ("8BPS"): the merged image of a greyscale or RGB file read into a
// 32-bit or 8-bit image, and one image written as an 8-bit RGB or greyscale file. Every
// multi-byte value in the file is big-endian; the streams read and write host order, so
// each value is swapped around the stream's typed operations.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/text/zCString.h"

class CImage;
class CImageBase;
class CImNav;
class CMemBlock;
class zCStream;

// One channel entry of a layer.
struct PsdChannelInfo {
    // -1 transparency, 0 red, 1 green, 2 blue; the grey channel of a greyscale file is 3.
    int16_t id;
    // Bytes of the channel's data in the file, compression word included.
    uint32_t length;
    // Where the writer put this channel's length field; the reader leaves it alone.
    uint64_t lengthPos;
};

// One layer. A new record (and every record an array grows by) has the initial values.
struct PsdLayerRecord {
    zCRect bounds;
    zCArray<PsdChannelInfo> channels;
    uint32_t blendKey = 0x6E6F726D;  // 'norm'
    // The type of an 'lsct' section divider; 0 for none.
    uint32_t sectionType = 0;
    uint8_t opacity = 255;
    uint8_t flags = 0;
    zCString name;
};

// Gives every field its initial value (bounds 0, no channels, 'norm', opacity 255) without
// freeing anything the record held.
void InitPsdLayerRecord(PsdLayerRecord& record);

// The data of image resource 1005, host order.
struct PsdResolutionInfo {
    uint32_t hRes;  // pixels per inch, 16.16
    uint16_t hResUnit;
    uint16_t widthUnit;
    uint32_t vRes;  // pixels per inch, 16.16
    uint16_t vResUnit;
    uint16_t heightUnit;
};

// The resolution that every written file carries as resource 1005 and that every resource
// 1005 read replaces. Starts at 75 dpi, units 1 and 5.
extern PsdResolutionInfo gPsdResolution;

// Encodes the thumbnail as a JPEG file into the stream at its position; the resource
// takes the stream's size afterwards as the encoded length. The default saves it as
// "JPG" (SaveImageToMemFile); tests install their own.
using PsdThumbnailEncoder = zResult (*)(zCStream* stream, CImage& thumbnail);
extern PsdThumbnailEncoder gPsdThumbnailEncoder;

// The largest side the format holds, in pixels.
constexpr int32_t kPsdMaxSide = 30000;
// The most pixel memory a read may ask for, in bytes.
constexpr int64_t kPsdMaxImageBytes = int64_t(1) << 30;

class zCPsdIO : public zCBaseObject {
public:
    zCPsdIO() = default;
    virtual ~zCPsdIO() = default;

    // Loads the merged image of the file at the stream's position, resizing the image to
    // it; a 32-bit image of a transparent file that is one full-canvas layer at full
    // opacity, normal and visible, is read from that layer (its colours are straight
    // where the merged image's may be matted against white). 6 for a null image; 17 for a wrong signature or version, a side above 30000,
    // more than 24 channels, fewer channels than the colour mode needs or a size that
    // does not fit the data; 10 for a colour mode other than grey and RGB, a depth other
    // than 8 and 16 or a side below 1; 5 for memory; the stream's errors (16 at the end).
    virtual zResult Read(zCStream* stream, CImageBase* image);
    // Writes the whole file at the stream's position (which must allow seeking back). A
    // null image or one without pixels writes nothing and gives 0; 6 for a side above
    // 30000; 5 for memory; the stream's and the thumbnail's errors.
    virtual zResult Write(zCStream* stream, CImageBase* image);

    // The layer records after the layer info length: the array is sized to the layer
    // count and filled; a negative count sets the merged-alpha flag. Leaves the stream
    // after the last record read. 17 for a count or a channel count the bytes left
    // cannot hold, and for a record without its "8BIM" blend signature.
    zResult ReadLayerRecords(zCStream* stream, zCArray<PsdLayerRecord>& records,
                             int32_t colourMode, uint32_t* mergedAlpha);
    // A count of UTF-16 units and the units; 16 when the count exceeds the maximum or
    // the bytes left, 0 leaving the target alone for a count of 0.
    zResult ReadUnicodeString(zCStream* stream, zCString& target, uint32_t maximum);
    // The image data section: fills the decoded channels into the image.
    zResult ReadImageData(zCStream* stream, CImageBase* image, int32_t colourMode,
                          int32_t bytesPerSample, int32_t fileChannels, uint32_t mergedAlpha);
    // Reads size bytes of one image resource's data; resource 1005 of at least 16 bytes
    // replaces gPsdResolution. 5 for a size of 0 or memory; 16 when fewer bytes remain.
    zResult ReadImageResource(zCStream* stream, uint16_t id, uint32_t size);

    // One complete resource block: "8BIM", id, empty name, even length, data.
    zResult WriteImageResource(zCStream* stream, uint16_t id, CImageBase* image);
    // The single full-canvas layer record of a transparent image; notes where each of
    // the four channel length fields lies.
    zResult WriteLayerRecord(zCStream* stream, CImageBase* image, PsdLayerRecord& record);
    // The four channel data blocks of that layer (alpha, red, green, blue), packed or raw
    // whichever is smaller, filling in their length fields.
    zResult WriteLayerChannelData(zCStream* stream, CImageBase* image, PsdLayerRecord& record);
};

// 1 when the next four bytes are "8BPS"; the position is left where it was.
int32_t IsPsdStream(zCStream* stream);

// Reads count bytes of PackBits data and decodes them into the block from its start. Runs
// and literals count bytes whatever the sample size (1, or 2 for 16-bit data), which
// only decided the block's size. 5 for a count of 0 or memory; 16 when the output would
// pass the block or a header claims bytes beyond the count; the stream's errors.
zResult DecodePackBitsChannel(zCStream* stream, CMemBlock& block, int32_t sampleSize,
                              uint32_t count);

// Encodes the n bytes (words[j] >> shift) & 255 as PackBits into out, stopping before a
// block that would not fit the capacity. Blocks are at most 127 bytes.
void PackBitsEncodeRow(const uint32_t* words, int32_t n, int32_t shift, uint8_t* out,
                       int32_t capacity);
// The same encoding over bytes.
void PackBitsEncodeBytes(const uint8_t* bytes, int32_t n, uint8_t* out, int32_t capacity);
// The packed size of the row's channel bytes (unbounded; above 65535 it cannot be
// counted in the file).
int32_t PackBitsRowSize(const uint32_t* words, int32_t n, int32_t shift);
int32_t PackBitsByteRowSize(const uint8_t* bytes, int32_t n);

// The bytes WritePackBitsChannel writes with the packed flag for channel index 0..3
// (alpha, red, green, blue): 2 x height + the packed rows. A channel with a row whose
// packed size cannot be counted in 16 bits is written raw, so it gives width x height.
uint32_t CalcPackBitsChannelSize(CImNav& nav, int32_t channelIndex);
// One channel of the navigator's area: packed, all row counts then all packed rows (raw
// rows when a row's count would not fit 16 bits); not packed, the raw rows. 5 for packed
// data of height 0 or memory.
zResult WritePackBitsChannel(zCStream* stream, CImNav& nav, int32_t channelIndex, int32_t packed);
