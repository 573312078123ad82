#pragma once
// Picture file codecs: whole picture files encoded from, and decoded into, plain pixel
// buffers. Pixels are either 32-bit words 0xAARRGGBB in host byte order (straight
// alpha) or 8-bit grey levels. Encoded bytes travel through a sink and a source so
// that callers can stream them to and from their own storage.

#include <cstddef>
#include <cstdint>
#include <span>

namespace host {

enum class CodecStatus {
    kOk,
    kUnsupportedType,  // no codec for the named type, or the bytes are of no known type
    kBadData,          // corrupt or truncated picture data
    kTooLarge,         // the picture's size exceeds what the caller or the codec accepts
    kOutOfMemory,
    kWriteFailed,      // the sink refused bytes
};

// The largest picture any decoder accepts, checked from the file's header before
// anything is allocated for it: each side at most kMaxPictureSide pixels, and at most
// kMaxPicturePixels pixels in all (1 GiB of 32-bit pixels).
constexpr int64_t kMaxPictureSide = 1000000;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;
// kOk for a picture within those limits, kBadData for a side of 0 or less, kTooLarge
// otherwise.
CodecStatus CheckPictureSize(int64_t width, int64_t height);

// The most memory one decode may hold: the picture's pixels and the decoder's own work
// buffers together. The largest picture's 32-bit pixels fit, with room for a decoder's
// row buffers, but not a second whole-picture copy beside them.
constexpr int64_t kMaxDecodeBytes = kMaxPicturePixels * 4 + (int64_t{1} << 28);
// kOk when `bytes` bytes of coded data (-1: the source cannot tell) can hold the
// leastBits bits the header's picture needs at the least in its coding; kBadData
// otherwise: the picture is cut short or damaged.
CodecStatus CheckCodedBits(int64_t leastBits, int64_t bytes);

// Compression quality of lossy encoders, 0..1024; kDefaultQuality leaves each codec
// to its own setting (lossless where the codec can be).
constexpr int32_t kDefaultQuality = -1;
constexpr int32_t kBestQuality = 1024;

// Receives encoded bytes in order.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes count bytes; false stops the encoding with kWriteFailed.
    virtual bool Write(const void* data, size_t count) = 0;
};

// Supplies encoded bytes in order.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to count bytes into buffer and returns how many; fewer than asked only at
    // the end of the data (or on an error), 0 when nothing is left.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // The bytes still to come, or -1 when the source cannot tell.
    virtual int64_t Left() const { return -1; }
};

// Where decoded pixels go. The decoder learns the picture's size first and asks the
// target for storage before it decodes a single row.
class PixelTarget {
public:
    virtual ~PixelTarget() = default;
    // Returns the first of height rows of width pixels, rows rowBytes apart (rowBytes
    // at least width x pixel size), or null to refuse the picture (kTooLarge).
    virtual void* Prepare(int32_t width, int32_t height, ptrdiff_t* rowBytes) = 0;
    // Told first, before the decoder takes any memory for the picture: its size and the
    // bytes the decoder will hold beside the target's pixels (whole-picture work buffers
    // such as a progressive JPEG's coefficients). False refuses the picture (kTooLarge).
    virtual bool Weigh(int32_t width, int32_t height, int64_t workBytes);
};

// What every decoder does once it has read its header, before it takes any memory for
// the picture: CheckPictureSize, then the pixels at pixelBytes each with the work bytes
// against kMaxDecodeBytes (kTooLarge), then the target's Weigh (kTooLarge when refused).
CodecStatus WeighDecode(PixelTarget& target, int64_t width, int64_t height, int64_t pixelBytes,
                        int64_t workBytes);

// One picture file type.
class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    // The file type's name as callers give it ("PNG").
    virtual const char* Name() const = 0;
    // The four-character code of the type's row in CodecTypes(), 'PNGf'.
    virtual uint32_t Subtype() const = 0;
    // Bytes at the start of a file that identify the type; Sniff reads no more.
    virtual size_t SignatureSize() const = 0;
    // True when the first SignatureSize() bytes are this type's.
    virtual bool Sniff(const uint8_t* head) const = 0;
    // Encodes width x height words, rows rowWords words apart, at quality (0..1024 or
    // kDefaultQuality; codecs without a quality setting ignore it).
    virtual CodecStatus EncodeArgb(const uint32_t* pixels, int32_t width, int32_t height,
                                   ptrdiff_t rowWords, int32_t quality,
                                   ByteSink& sink) const = 0;
    // Encodes width x height grey bytes, rows rowBytes apart.
    virtual CodecStatus EncodeGrey(const uint8_t* pixels, int32_t width, int32_t height,
                                   ptrdiff_t rowBytes, int32_t quality,
                                   ByteSink& sink) const = 0;
    // Decodes a whole file into 0xAARRGGBB words; the signature bytes are passed in
    // because the caller has already taken them from the source.
    virtual CodecStatus DecodeArgb(const uint8_t* head, ByteSource& rest,
                                   PixelTarget& target) const = 0;
    // Decodes a whole file into 8-bit grey levels (colour is reduced to its luminance,
    // alpha is dropped).
    virtual CodecStatus DecodeGrey(const uint8_t* head, ByteSource& rest,
                                   PixelTarget& target) const = 0;
    // The most pixels a whole file of this type can hold in `bytes` bytes, judged from
    // its first `size` bytes (the signature and as much of the header as was read): a
    // header naming more is cut short or damaged, and is refused before anything is
    // allocated for it. INT64_MAX where the type's coding sets no such bound.
    virtual int64_t MostPixels(const uint8_t* head, size_t size, int64_t bytes) const;
};

// What the file-type registry is told about one picture file type this build reads or
// writes. A codec that reads offers its entry as an importer, one that writes as an
// exporter; both sides share the codec's subtype.
struct CodecTypeInfo {
    uint32_t subtype;           // four-character code naming the codec, 'PNGf'
    const char* description;    // display text, "PNG"; null when the codec gives none
    const char* mimeType;       // "image/png"; null when the codec gives none
    const char* extensions;     // what the reader lists, "png" or "jpg,jpeg"; null for none
    uint32_t defaultExtension;  // the writer's extension as a code, 'png '; 0 for none
    bool reads;
    bool writes;
};

// The picture file types of this build's codecs, in the order they are offered.
std::span<const CodecTypeInfo> CodecTypes();

// The codec that writes the named type (compared without regard to ASCII case), or null.
const ImageCodec* FindEncoder(const char* typeName);
// The codec of the CodecTypes() row with that subtype, or null.
const ImageCodec* FindCodec(uint32_t subtype);
// The CodecTypes() row of the codec.
const CodecTypeInfo* TypeInfoFor(const ImageCodec& codec);

// The longest signature of any codec: the bytes IdentifyCodec wants to see.
size_t MaxSignatureSize();
// The codec whose signature starts the size bytes at head, or null.
const ImageCodec* IdentifyCodec(const uint8_t* head, size_t size);
// The first bytes MostPixelsIn wants to see: the longest header it weighs.
constexpr size_t kWeighedHeadBytes = 64;
// MostPixels of the codec whose signature starts head, for a file of `bytes` bytes;
// INT64_MAX for bytes of no known type.
int64_t MostPixelsIn(const uint8_t* head, size_t size, int64_t bytes);

// Encodes through the codec of the named type.
CodecStatus EncodeArgb(const char* typeName, const uint32_t* pixels, int32_t width,
                       int32_t height, ptrdiff_t rowWords, ByteSink& sink,
                       int32_t quality = kDefaultQuality);
CodecStatus EncodeGrey(const char* typeName, const uint8_t* pixels, int32_t width,
                       int32_t height, ptrdiff_t rowBytes, ByteSink& sink,
                       int32_t quality = kDefaultQuality);

// Reads the start of the source, picks the codec whose signature matches and decodes
// the rest; kUnsupportedType when none matches (including an empty or short source).
CodecStatus DecodeArgb(ByteSource& source, PixelTarget& target);
CodecStatus DecodeGrey(ByteSource& source, PixelTarget& target);

}  // namespace host
