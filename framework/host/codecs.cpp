/*
 * Routes whole-picture encoding and decoding to the codecs compiled into the build, and holds the
 * size checks decoders share. Encoding looks a codec up by name. Decoding reads signature bytes,
 * offers them to the codecs in table order, then hands the match its signature and a source that
 * replays the surplus bytes. The tables are constant, so calls share no changing state here.
 */
#include "framework/host/codecs.h"

#include <cstring>
#include <span>

#if ZORVIK_HOST_PNG
#include "framework/host/png/PngCodecs.h"
#endif
#if ZORVIK_HOST_JPEG
#include "framework/host/jpeg/JpegCodecs.h"
#endif
#if ZORVIK_HOST_TIFF
#include "framework/host/tiff/TiffCodecs.h"
#endif
#if ZORVIK_HOST_OPENJPEG
#include "framework/host/openjpeg/Jp2Codecs.h"
#endif
#if ZORVIK_HOST_WEBP
#include "framework/host/webp/WebpCodecs.h"
#endif
#if ZORVIK_HOST_BMP
#include "framework/host/bmp/BmpCodecs.h"
#endif

namespace host {
namespace {

#if ZORVIK_HOST_PNG
const PngCodec kPng;
#endif
#if ZORVIK_HOST_JPEG
const JpegCodec kJpeg;
#endif
#if ZORVIK_HOST_TIFF
const TiffCodec kTiff;
#endif
#if ZORVIK_HOST_OPENJPEG
const Jp2Codec kJp2;
#endif
#if ZORVIK_HOST_WEBP
const WebpCodec kWebp;
#endif
#if ZORVIK_HOST_BMP
const BmpCodec kBmp;
#endif

// The codecs the build chose to compile in, in the order their signatures are tried.
const ImageCodec* const kCompiledIn[] = {
#if ZORVIK_HOST_PNG
    &kPng,
#endif
#if ZORVIK_HOST_JPEG
    &kJpeg,
#endif
#if ZORVIK_HOST_TIFF
    &kTiff,
#endif
#if ZORVIK_HOST_OPENJPEG
    &kJp2,
#endif
#if ZORVIK_HOST_WEBP
    &kWebp,
#endif
#if ZORVIK_HOST_BMP
    &kBmp,
#endif
    nullptr};
// The trailing nullptr keeps the array from being empty when no codec is compiled in; the span
// leaves it out, so loops over kCodecs may dereference each entry.
const std::span<const ImageCodec* const> kCodecs(kCompiledIn, std::size(kCompiledIn) - 1);

constexpr size_t kMaxSignature = 16;

// Packs four characters, the first in the top byte: "PNGf" gives 0x504E4766. The bound of 5 counts
// the terminating zero, so a literal of another length does not compile. Going through uint8_t
// keeps a negative char from spreading its sign bits.
constexpr uint32_t Code(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

// The build's codec set. Each codec that joins the build describes itself here, so that
// the file-type registry, the dialogs' type lists and image load and save all see it.
const CodecTypeInfo kCodecTypes[] = {
    {Code("PNGf"), "PNG", "image/png", "png", Code("png "), true, true},
    {Code("JPEG"), "JPEG", "image/jpeg", "jpg,jpeg,jpe", Code("jpg "), true, true},
    {Code("TIFF"), "TIFF", "image/tiff", "tif,tiff", Code("tif "), true, true},
    {Code("jp2 "), "JPEG 2000", "image/jp2", "jp2", Code("jp2 "), true, true},
    {Code("WEBP"), "WebP", "image/webp", "webp", Code("webp"), true, true},
    {Code("BMPf"), "BMP", "image/bmp", "bmp", Code("bmp "), true, true},
};

// Folds only a to z, so the locale plays no part. A shorter string differs at its terminator,
// which ends the loop before either is read past its end.
bool SameNameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (ca != cb) return false;
        if (!ca) return true;
    }
}

// The bytes read past a codec's own signature while identifying it, then the rest.
class Replay final : public ByteSource {
public:
    // Keeps the pointer and the reference without copying, so both the held bytes and the source
    // must outlive this object.
    Replay(const uint8_t* held, size_t count, ByteSource& rest) : held_(held), left_(count), rest_(rest) {}
    size_t Read(void* buffer, size_t count) override {
        if (left_ == 0) return rest_.Read(buffer, count);
        size_t n = count < left_ ? count : left_;
        std::memcpy(buffer, held_, n);
        held_ += n;
        left_ -= n;
        // Fewer than asked only at the end of the data.
        if (n < count) n += rest_.Read(static_cast<uint8_t*>(buffer) + n, count - n);
        return n;
    }
    int64_t Left() const override {
        // An unknown remainder stays unknown: adding 4 held bytes to -1 would give a false count
        // of 3.
        const int64_t rest = rest_.Left();
        return rest < 0 ? -1 : rest + static_cast<int64_t>(left_);
    }

private:
    const uint8_t* held_;
    size_t left_;
    ByteSource& rest_;
};

// Reads the longest signature any codec needs and finds the codec it names.
const ImageCodec* Identify(ByteSource& source, uint8_t* head, size_t* got) {
    size_t need = MaxSignatureSize();
    *got = 0;
    // A source may deliver less than asked, so reading goes on until the count is reached or a
    // read gives 0. A file shorter than the longest signature can still match a shorter one.
    while (*got < need) {
        size_t n = source.Read(head + *got, need - *got);
        if (n == 0) break;
        *got += n;
    }
    return IdentifyCodec(head, *got);
}

template <class Decode>
CodecStatus DecodeWith(ByteSource& source, Decode decode) {
    uint8_t head[kMaxSignature];
    size_t got = 0;
    const ImageCodec* codec = Identify(source, head, &got);
    if (!codec) return CodecStatus::kUnsupportedType;
    const size_t own = codec->SignatureSize();
    // With 12 bytes read and an 8-byte signature, the 4 bytes from head + 8 are replayed. The
    // subtraction cannot wrap, because IdentifyCodec matches only signatures of at most got bytes.
    // head lives in this frame, so decode must be done with both before it returns.
    Replay rest(head + own, got - own, source);
    return decode(*codec, head, rest);
}

}  // namespace

CodecStatus CheckPictureSize(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0) return CodecStatus::kBadData;
    // Checking the sides alone is not enough: 20000 x 20000 passes here, but its 400,000,000
    // pixels exceed the limit of 268,435,456 below.
    if (width > kMaxPictureSide || height > kMaxPictureSide) return CodecStatus::kTooLarge;
    // Both sides are at most 10^6 here, so the product fits in 64 bits.
    if (width * height > kMaxPicturePixels) return CodecStatus::kTooLarge;
    return CodecStatus::kOk;
}

CodecStatus CheckCodedBits(int64_t leastBits, int64_t bytes) {
    // An unknown length cannot prove the data short, and one above INT64_MAX / 8 would overflow
    // when turned into bits, so both pass. Otherwise 100 bits need 13 bytes; 12 give only 96.
    if (bytes < 0 || bytes > INT64_MAX / 8) return CodecStatus::kOk;
    return leastBits <= bytes * 8 ? CodecStatus::kOk : CodecStatus::kBadData;
}

bool PixelTarget::Weigh(int32_t, int32_t, int64_t) { return true; }

CodecStatus WeighDecode(PixelTarget& target, int64_t width, int64_t height, int64_t pixelBytes,
                        int64_t workBytes) {
    // Must come first: it bounds the product below and makes the casts to int32_t lossless. The
    // work bytes are compared with what the pixels leave over, not added to them, so a huge value
    // cannot overflow. At 2^28 pixels of 4 bytes, exactly 2^28 work bytes still pass.
    const CodecStatus size = CheckPictureSize(width, height);
    if (size != CodecStatus::kOk) return size;
    // Within the size limits the pixels' bytes fit in 64 bits with room to spare.
    if (workBytes < 0 || workBytes > kMaxDecodeBytes - width * height * pixelBytes) return CodecStatus::kTooLarge;
    return target.Weigh(static_cast<int32_t>(width), static_cast<int32_t>(height), workBytes)
               ? CodecStatus::kOk
               : CodecStatus::kTooLarge;
}

std::span<const CodecTypeInfo> CodecTypes() { return kCodecTypes; }

const ImageCodec* FindEncoder(const char* typeName) {
    if (!typeName) return nullptr;
    for (const ImageCodec* c : kCodecs) {
        if (SameNameNoCase(c->Name(), typeName)) return c;
    }
    return nullptr;
}

const ImageCodec* FindCodec(uint32_t subtype) {
    for (const ImageCodec* c : kCodecs) {
        if (c->Subtype() == subtype) return c;
    }
    return nullptr;
}

const CodecTypeInfo* TypeInfoFor(const ImageCodec& codec) {
    for (const CodecTypeInfo& info : kCodecTypes) {
        if (info.subtype == codec.Subtype()) return &info;
    }
    return nullptr;
}

// Capped at kMaxSignature so that Identify never fills more than DecodeWith's head buffer; 0 when
// no codec is compiled in.
size_t MaxSignatureSize() {
    size_t need = 0;
    for (const ImageCodec* c : kCodecs) need = c->SignatureSize() > need ? c->SignatureSize() : need;
    return need < kMaxSignature ? need : kMaxSignature;
}

const ImageCodec* IdentifyCodec(const uint8_t* head, size_t size) {
    if (!head) return nullptr;
    for (const ImageCodec* c : kCodecs) {
        // Sniff is given no length, so the size tests must stand before it. When several codecs
        // would accept the bytes, the earliest in the table wins.
        if (c->SignatureSize() <= size && c->SignatureSize() <= kMaxSignature && c->Sniff(head)) {
            return c;
        }
    }
    return nullptr;
}

int64_t ImageCodec::MostPixels(const uint8_t*, size_t, int64_t) const { return INT64_MAX; }

int64_t MostPixelsIn(const uint8_t* head, size_t size, int64_t bytes) {
    const ImageCodec* codec = IdentifyCodec(head, size);
    return codec ? codec->MostPixels(head, size, bytes) : INT64_MAX;
}

CodecStatus EncodeArgb(const char* typeName, const uint32_t* pixels, int32_t width,
                       int32_t height, ptrdiff_t rowWords, ByteSink& sink, int32_t quality) {
    // The name is resolved before the sink is touched, so an unknown or null type writes nothing.
    const ImageCodec* codec = FindEncoder(typeName);
    if (!codec) return CodecStatus::kUnsupportedType;
    return codec->EncodeArgb(pixels, width, height, rowWords, quality, sink);
}

CodecStatus EncodeGrey(const char* typeName, const uint8_t* pixels, int32_t width,
                       int32_t height, ptrdiff_t rowBytes, ByteSink& sink, int32_t quality) {
    const ImageCodec* codec = FindEncoder(typeName);
    if (!codec) return CodecStatus::kUnsupportedType;
    return codec->EncodeGrey(pixels, width, height, rowBytes, quality, sink);
}

CodecStatus DecodeArgb(ByteSource& source, PixelTarget& target) {
    return DecodeWith(source, [&target](const ImageCodec& codec, const uint8_t* head, ByteSource& rest) {
        return codec.DecodeArgb(head, rest, target);
    });
}

CodecStatus DecodeGrey(ByteSource& source, PixelTarget& target) {
    return DecodeWith(source, [&target](const ImageCodec& codec, const uint8_t* head, ByteSource& rest) {
        return codec.DecodeGrey(head, rest, target);
    });
}

}  // namespace host
