#include "framework/imagefiles/ImageStreams.h"

#include <cstdint>
#include <cstring>

#include "framework/FileIO/types/zFileTypeLookup.h"
#include "framework/FileIO/zCFPath.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCFRelative.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"
#include "framework/imagefiles/PsdImageIO.h"
#include "framework/imagefiles/StreamCodecIO.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"

int32_t gImageExportQuality = 75;

namespace {

constexpr uint32_t kFirstBlockBytes = 2048;

// Sizes the image to the picture and hands its pixels to the decoder.
class ImageTarget final : public host::PixelTarget {
public:
    // backedPixels: the most pixels the encoded bytes can hold; more means the picture
    // is cut short or damaged.
    explicit ImageTarget(CImageBase* image, int64_t maxSide = INT64_MAX, int64_t maxPixels = INT64_MAX,
                         int64_t backedPixels = INT64_MAX)
        : image_(image), maxSide_(maxSide), maxPixels_(maxPixels), backedPixels_(backedPixels) {}
    ~ImageTarget() override {
        if (locked_) (void)image_->UnlockPixels();  // unlocking what this locked cannot fail
    }

    // The caller's limits and the bytes behind the header, before the decoder takes
    // anything for the picture.
    bool Weigh(int32_t width, int32_t height, int64_t) override {
        if (!PictureWithin(width, height, maxSide_, maxPixels_)) {
            refused_ = true;
            return false;
        }
        return width <= 0 || height <= backedPixels_ / width;
    }

    void* Prepare(int32_t width, int32_t height, ptrdiff_t* rowBytes) override {
        if (!Weigh(width, height, 0)) return nullptr;
        if (const zResult sized = image_->SetSize(width, height)) {
            outOfMemory_ = sized == kOutOfMemory;
            return nullptr;
        }
        void* pixels = nullptr;
        if (image_->LockPixels(&pixels) != kSuccess || !pixels) return nullptr;
        locked_ = true;
        *rowBytes = image_->rowBytes;
        return pixels;
    }

    // Whether the picture was refused for its size.
    bool Refused() const { return refused_; }
    // Whether its pixels could not be had: memory ran out, the picture is sound.
    bool OutOfMemory() const { return outOfMemory_; }

private:
    CImageBase* image_;
    int64_t maxSide_;
    int64_t maxPixels_;
    int64_t backedPixels_;
    bool locked_ = false;
    bool refused_ = false;
    bool outOfMemory_ = false;
};

// The size a Photoshop header at the stream's position gives; the position is kept.
bool PsdHeaderSize(zCStream* stream, int64_t& width, int64_t& height) {
    const int64_t at = stream->Tell();
    uint8_t head[22];
    const bool read = at >= 0 && stream->GetLength64() - at >= int64_t{sizeof head} &&
                      stream->ReadBytes(head, sizeof head) == kSuccess;
    (void)stream->Seek(at);  // back to a position already read from
    if (!read) return false;
    const auto be32 = [&](int32_t i) {
        return int64_t{head[i]} << 24 | int64_t{head[i + 1]} << 16 | int64_t{head[i + 2]} << 8 | head[i + 3];
    };
    height = be32(14);
    width = be32(18);
    return true;
}

// The most pixels the picture at the stream's position can hold in the bytes left, as
// its codec judges from the header. The position is kept.
int64_t BackedPixels(zCStream* stream) {
    const int64_t at = stream->Tell();
    const int64_t left = at >= 0 ? stream->GetLength64() - at : 0;
    uint8_t head[host::kWeighedHeadBytes] = {};
    const int32_t want = static_cast<int32_t>(left < int64_t{sizeof head} ? left : int64_t{sizeof head});
    const bool read = want > 0 && stream->ReadBytes(head, want) == kSuccess;
    (void)stream->Seek(at);  // back to a position already read from
    return read ? host::MostPixelsIn(head, static_cast<size_t>(want), left) : INT64_MAX;
}

// Learns the picture's size and the decoder's work from its header and refuses it, so
// that nothing is decoded.
class SizeProbe final : public host::PixelTarget {
public:
    bool Weigh(int32_t w, int32_t h, int64_t work) override {
        width = w;
        height = h;
        workBytes = work;
        return false;
    }
    void* Prepare(int32_t w, int32_t h, ptrdiff_t*) override {
        (void)Weigh(w, h, 0);
        return nullptr;
    }
    int64_t width = -1;
    int64_t height = -1;
    int64_t workBytes = 0;
};

// Reads the header of the picture at the stream's position through the decoder of the
// pixels wanted (8-bit grey or 32-bit words); the position is kept. 12 for a header
// beyond the decoders' own limits, 5 when memory ran out reading it, 16 when no known
// header can be read there or it is damaged.
zResult Probe(zCStream* stream, int32_t bitsPerPixel, SizeProbe& probe) {
    if (!stream) return kBadParameter;
    const int64_t at = stream->Tell();
    if (at < 0) return kStreamError;
    host::CodecStatus status = host::CodecStatus::kOk;
    {
        StreamByteSource source(stream);
        status = bitsPerPixel == 8 ? host::DecodeGrey(source, probe) : host::DecodeArgb(source, probe);
    }
    (void)stream->Seek(at);  // back to a position already read from
    // A decoder refuses a picture beyond its own limits before it names the size.
    if (probe.width < 0 || probe.height < 0) {
        if (status == host::CodecStatus::kTooLarge) return kOutOfRange;
        return status == host::CodecStatus::kOutOfMemory ? kOutOfMemory : kStreamError;
    }
    return kSuccess;
}

// Leaves no half-decoded picture behind.
void Empty(CImageBase& image) {
    image.FreeBits();
    image.width = 0;
    image.height = 0;
}

bool IsCoded(CImageBase& image) { return image.IsCompressed() != 0; }

int32_t QualityFor(const zCFileTypeRecord& record) {
    const zCString& mime = record.mimeTypes;
    if (SameUnits(mime, zCString(u"image/jpeg")) || SameUnits(mime, zCString(u"image/jp2"))) {
        return static_cast<int32_t>(int64_t{gImageExportQuality} * 1024 / 100);
    }
    return host::kDefaultQuality;
}

// Opens the file, runs the operation on it and closes it again.
template <class Operation>
zResult WithFile(const zCBasePath& path, int32_t mode, Operation operation) {
    if (!path.IsValid()) return kBadParameter;
    zCFile file;
    zResult result = file.Open(path, mode);
    if (result != kSuccess) return result;
    result = operation(&file);
    zResult closed = file.Close();
    return result != kSuccess ? result : closed;
}

template <class Operation>
zResult WithBlock(CMemBlock* block, Operation operation) {
    if (!block) return kBadParameter;
    zCMemFile stream(block);
    return operation(&stream);
}

// A memory stream cannot write into a block without storage: an empty block is given
// some first, as the writes would grow it anyway.
template <class Operation>
zResult WithWritableBlock(CMemBlock* block, Operation operation) {
    if (block && !block->data && !block->Resize(kFirstBlockBytes, 0)) return kOutOfMemory;
    return WithBlock(block, operation);
}

}  // namespace

// ---- Core operations ----

zResult SaveImage(zCStream* stream, CImageBase& image, const zCString& typeName) {
    if (!stream || IsCoded(image)) return kBadParameter;
    zCFileTypeRecord record;
    zResult result = FindExportTypeByName(typeName, record);
    if (result != kSuccess) return result;
    return SaveImageForRecord(stream, image, record);
}

zResult SaveImageByType(zCStream* stream, CImageBase& image, eFileType type) {
    if (!stream || IsCoded(image)) return kBadParameter;
    zCFileTypeRecord record;
    if (GetFileTypeRecord(type, record) != kSuccess) return kBadParameter;
    return SaveImageForRecord(stream, image, record);
}

zResult SaveImageForRecord(zCStream* stream, CImageBase& image, const zCFileTypeRecord& record) {
    if (!stream) return kBadParameter;
    if (record.fileType == ePhotoshopFile) return WritePsdImage(stream, image);
    if (image.bitsPerPixel != 32 && image.bitsPerPixel != 8) return kStreamError;
    void* pixels = nullptr;
    const zResult locked = image.LockPixels(&pixels);
    if (locked != kSuccess || !pixels) {
        if (locked == kSuccess) (void)image.UnlockPixels();  // unlocking what this locked cannot fail
        // An 8-bit image is reached through a navigator, a 32-bit one through a picture
        // over its pixels: each fails in its own way.
        return image.bitsPerPixel == 8 ? kOutOfMemory : kStreamError;
    }
    zExportImage picture;
    picture.pixels = pixels;
    picture.width = image.width;
    picture.height = image.height;
    picture.rowBytes = image.rowBytes;
    picture.bitsPerPixel = image.bitsPerPixel;
    zResult result = ExportCGImage(stream, &picture, record);
    (void)image.UnlockPixels();  // unlocking what this locked cannot fail
    return result;
}

zResult ExportCGImage(zCStream* stream, const zExportImage* image, const zCFileTypeRecord& record) {
    if (!stream || !image || !image->pixels) return kStreamError;
    const host::ImageCodec* codec = host::FindCodec(record.osType);
    if (!codec) return kStreamError;
    StreamByteSink sink(stream);
    const int32_t quality = QualityFor(record);
    host::CodecStatus status;
    if (image->bitsPerPixel == 8) {
        status = codec->EncodeGrey(static_cast<const uint8_t*>(image->pixels), image->width, image->height,
                                   image->rowBytes, quality, sink);
    } else {
        status = codec->EncodeArgb(static_cast<const uint32_t*>(image->pixels), image->width, image->height,
                                   image->rowBytes / 4, quality, sink);
    }
    return EncodeResult(status, sink);
}

zResult LoadImage(zCStream* stream, CImageBase* image) {
    return LoadImageWithin(stream, image, INT64_MAX, INT64_MAX);
}

bool PictureWithin(int64_t width, int64_t height, int64_t maxSide, int64_t maxPixels) {
    return width <= maxSide && height <= maxSide && (width <= 0 || height <= maxPixels / width);
}

zResult LoadImageWithin(zCStream* stream, CImageBase* image, int64_t maxSide, int64_t maxPixels) {
    if (!image) return kBadParameter;
    if (IsPsdStream(stream)) {
        int64_t width = 0;
        int64_t height = 0;
        if (PsdHeaderSize(stream, width, height) &&
            !PictureWithin(width, height, maxSide, maxPixels)) {
            Empty(*image);
            return kInvalidFile;
        }
        return ReadPsdImage(stream, image);
    }
    if (!stream || (image->bitsPerPixel != 32 && image->bitsPerPixel != 8)) {
        Empty(*image);
        return kStreamError;
    }
    const int64_t backed = BackedPixels(stream);
    StreamByteSource source(stream);
    ImageTarget target(image, maxSide, maxPixels, backed);
    const host::CodecStatus status = image->bitsPerPixel == 32 ? host::DecodeArgb(source, target)
                                                               : host::DecodeGrey(source, target);
    if (status == host::CodecStatus::kOk) return kSuccess;
    Empty(*image);
    if (target.OutOfMemory()) return kOutOfMemory;
    return target.Refused() ? kInvalidFile : kStreamError;
}

zResult ReadImageSize(zCStream* stream, int64_t& width, int64_t& height) {
    width = 0;
    height = 0;
    if (!stream) return kBadParameter;
    if (IsPsdStream(stream)) return PsdHeaderSize(stream, width, height) ? kSuccess : kStreamError;
    SizeProbe probe;
    if (zResult r = Probe(stream, 32, probe)) return r;
    width = probe.width;
    height = probe.height;
    return kSuccess;
}

zResult ReadImageCost(zCStream* stream, int32_t bitsPerPixel, int64_t& width, int64_t& height, int64_t& bytes) {
    width = 0;
    height = 0;
    bytes = 0;
    if (!stream || (bitsPerPixel != 32 && bitsPerPixel != 8)) return kBadParameter;
    int64_t work = 0;
    if (IsPsdStream(stream)) {
        if (!PsdHeaderSize(stream, width, height)) return kStreamError;
    } else {
        SizeProbe probe;
        if (zResult r = Probe(stream, bitsPerPixel, probe)) return r;
        width = probe.width;
        height = probe.height;
        work = probe.workBytes;
    }
    // The decoders' sides are within their limits, but a Photoshop header's may each be
    // up to 2^32: a picture whose bytes pass 64 bits costs the most there is.
    const int64_t pixelBytes = bitsPerPixel / 8;
    if (width > 0 && height > (INT64_MAX - work) / pixelBytes / width) {
        bytes = INT64_MAX;
    } else {
        bytes = width * height * pixelBytes + work;
    }
    return kSuccess;
}

zResult ReadImageFileSize(const zCFRef& file, int64_t& width, int64_t& height) {
    return WithFile(file, zCFile::kReadOnly, [&](zCStream* s) { return ReadImageSize(s, width, height); });
}

eFileType DetectImageFileType(zCStream* stream) {
    if (!stream) return eNoFileType;
    if (IsPsdStream(stream)) return ePhotoshopFile;
    const int64_t at = stream->Tell();
    if (at < 0) return eNoFileType;
    uint8_t head[32];
    const size_t need = host::MaxSignatureSize() < sizeof head ? host::MaxSignatureSize() : sizeof head;
    StreamByteSource source(stream);
    size_t got = 0;
    while (got < need) {
        size_t n = source.Read(head + got, need - got);
        if (n == 0) break;
        got += n;
    }
    (void)stream->Seek(at);  // back to a position already read from
    const host::ImageCodec* codec = host::IdentifyCodec(head, got);
    const host::CodecTypeInfo* info = codec ? host::TypeInfoFor(*codec) : nullptr;
    if (!info || !info->mimeType) return eNoFileType;
    zCFileTypeRecord record;
    if (FindFileTypeByImporterMime(zCString(info->mimeType), record) != kSuccess) return eNoFileType;
    return record.fileType;
}

int32_t IsImageFile(zCStream* stream) { return DetectImageFileType(stream) != eNoFileType ? 1 : 0; }

// ---- Entry points ----

zResult SaveImageToStream(zCStream* stream, CImageBase& image, const zCString& typeName) {
    return SaveImage(stream, image, typeName);
}

zResult SaveImageToMemFile(zCStream* stream, CImageBase& image, const zCString& typeName) {
    return SaveImage(stream, image, typeName);
}

zResult SaveImageToMemBlock(CMemBlock* block, CImageBase& image, const zCString& typeName) {
    return WithWritableBlock(block, [&](zCStream* s) { return SaveImage(s, image, typeName); });
}


zResult SaveImageToFile(const zCFRef& file, CImageBase& image, const zCString& typeName) {
    return WithFile(file, zCFile::kWriteTruncate, [&](zCStream* s) { return SaveImage(s, image, typeName); });
}

zResult SaveImageToPath(const zCFPath& path, CImageBase& image, const zCString& typeName) {
    return WithFile(path, zCFile::kWriteTruncate, [&](zCStream* s) { return SaveImage(s, image, typeName); });
}

zResult SaveImageToPathString(const zCString& path, CImageBase& image, const zCString& typeName) {
    return SaveImageToFile(zCFRef(path), image, typeName);
}

zResult SaveImageByTypeToStream(zCStream* stream, CImageBase& image, eFileType type) {
    return SaveImageByType(stream, image, type);
}

zResult SaveImageByTypeToMemBlock(CMemBlock* block, CImageBase& image, eFileType type) {
    return WithWritableBlock(block, [&](zCStream* s) { return SaveImageByType(s, image, type); });
}

zResult SaveImageByTypeToFile(const zCFRef& file, CImageBase& image, eFileType type) {
    return WithFile(file, zCFile::kWriteTruncate, [&](zCStream* s) { return SaveImageByType(s, image, type); });
}

zResult SaveImageByTypeToPath(const zCFPath& path, CImageBase& image, eFileType type) {
    return WithFile(path, zCFile::kWriteTruncate, [&](zCStream* s) { return SaveImageByType(s, image, type); });
}

zResult SaveImageByTypeToPathString(const zCString& path, CImageBase& image, eFileType type) {
    return SaveImageByTypeToFile(zCFRef(path), image, type);
}

zResult LoadImageFromStream(zCStream* stream, CImage* image) { return LoadImage(stream, image); }

zResult LoadImage8FromStream(zCStream* stream, CImage8* image) { return LoadImage(stream, image); }

zResult LoadImageFromMemBlock(CMemBlock* block, CImage* image) {
    return WithBlock(block, [&](zCStream* s) { return LoadImage(s, image); });
}

zResult LoadImage8FromMemBlock(CMemBlock* block, CImage8* image) {
    return WithBlock(block, [&](zCStream* s) { return LoadImage(s, image); });
}

zResult LoadImageFromFileRef(const zCFRef& file, CImage* image) {
    return WithFile(file, zCFile::kReadOnly, [&](zCStream* s) { return LoadImage(s, image); });
}

zResult LoadImageFromFileRefWithin(const zCFRef& file, CImage* image, int64_t maxSide, int64_t maxPixels) {
    return WithFile(file, zCFile::kReadOnly, [&](zCStream* s) { return LoadImageWithin(s, image, maxSide, maxPixels); });
}

zResult LoadImage8FromFileRef(const zCFRef& file, CImage8* image) {
    return WithFile(file, zCFile::kReadOnly, [&](zCStream* s) { return LoadImage(s, image); });
}

zResult LoadImageFromPath(const zCFPath& path, CImage* image) {
    return WithFile(path, zCFile::kReadOnly, [&](zCStream* s) { return LoadImage(s, image); });
}

zResult LoadImage8FromPath(const zCFPath& path, CImage8* image) {
    return WithFile(path, zCFile::kReadOnly, [&](zCStream* s) { return LoadImage(s, image); });
}

zResult LoadImageFromRelativePath(const zCString& path, CImage* image) {
    return LoadImageFromPath(zCFRelative(path, 0), image);
}

zResult LoadImage8FromRelativePath(const zCString& path, CImage8* image) {
    return LoadImage8FromPath(zCFRelative(path, 0), image);
}
