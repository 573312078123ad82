/*
 * Owns an image's pixel buffer and does the work common to the depths: allocation, locking,
 * clearing, drawing and loading from a resource record. Create and CreateAligned end in Allocate,
 * which replaces the buffer, and SetSize joins them unless the present buffer fits. LockPixels
 * derives the strides from width, depth and alignment, so rowBytes and rowPixels are to be read
 * after a lock. DrawToContext locks the clipped area and passes it to the surface, converting grey
 * pixels first. LoadFromRes locates a record, and ReadPicture copies its picture into memory for
 * the decoder.
 */
#include "framework/imaging/image/CImageBase.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zAlloc.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/host/surface.h"
#include "framework/imaging/pixel/PixelHelpers.h"

CImageBase::CImageBase(bool aligned) : zCResourceObject(kImageResourceType), alignedRows(aligned) {}

void CImageBase::Release() {
    if (references_ <= 0) return;
    // The object may be gone after this statement, so no member may be touched below it.
    if (--references_ == 0 && held == 0) delete this;
}

// Frees the buffer directly: in a base destructor the derived part is already gone, so a virtual
// FreeBits would not reach an override. CImageT deletes its block in its own destructor.
CImageBase::~CImageBase() {
    ReleaseBuffer();
    valid = 0;
}

void CImageBase::ReleaseBuffer() {
    if (pixels) gFreeHook(pixels);
    pixels = nullptr;
}

void CImageBase::FreeBits() {
    ReleaseBuffer();
    valid = 0;
}

// Here bpp counts bytes, not bits. The product is taken in 64 bits so that it cannot wrap before
// the limit is tested. At 2 bytes per pixel, a width of 3 gives 6 packed and (6 + 3) & ~3 = 8
// aligned.
int64_t CImageBase::StrideFor(int32_t w, int32_t bpp, bool aligned) {
    int64_t stride = int64_t(bpp) * w;
    if (aligned) stride = (stride + 3) & ~int64_t(3);
    return stride > INT32_MAX ? -1 : stride;
}

zResult CImageBase::Allocate(int32_t newWidth, int32_t newHeight, bool aligned) {
    // The old pixels go before the new size is checked, so a failed call does not keep the former
    // image. The call is virtual, which lets CImageT drop its coded block as well.
    FreeBits();
    width = 0;
    height = 0;
    alignedRows = 0;
    bytesPerPixel = bitsPerPixel / 8;
    if (newWidth < 0 || newHeight < 0) return kBadParameter;
    const int64_t stride = StrideFor(newWidth, bytesPerPixel, aligned);
    if (stride < 0) return kOutOfMemory;
    // Both factors are at most INT32_MAX, so the 64-bit product cannot overflow.
    const int64_t bytes = stride * newHeight;
    if (bytes > INT32_MAX) return kOutOfMemory;
    void* buffer = gAllocHook(static_cast<size_t>(bytes), 0);
    if (!buffer) return kOutOfMemory;
    pixels = buffer;
    width = newWidth;
    height = newHeight;
    alignedRows = aligned;
    valid = 1;
    // Must follow the fields above: for aligned rows Clear goes through LockPixels, which refuses
    // while valid is 0 and needs the new width.
    Clear();
    return kSuccess;
}

zResult CImageBase::Create(int32_t newWidth, int32_t newHeight) {
    return Allocate(newWidth, newHeight, false);
}

zResult CImageBase::CreateAligned(int32_t newWidth, int32_t newHeight) {
    return Allocate(newWidth, newHeight, true);
}

zResult CImageBase::SetSize(int32_t newWidth, int32_t newHeight) {
    // Only a buffer of the right size may be reused: an empty or coded image of the
    // same size still needs its pixels made.
    if (pixels && valid && newWidth == width && newHeight == height) {
        // A reused buffer keeps its row alignment, whereas Create below makes packed rows.
        Clear();
        return kSuccess;
    }
    return Create(newWidth, newHeight);
}

zResult CImageBase::SetSize(const zCPoint& size) { return SetSize(size.x, size.y); }

zResult CImageBase::LockPixels(void** out) { return LockPixels(out, nullptr); }

zResult CImageBase::UnlockPixels() { return UnlockPixels(nullptr); }

void CImageBase::Clear() {
    // Packed rows have no padding, so the size follows from the dimensions without a lock. Aligned
    // rows need the rowBytes that LockPixels computes, so that the padding is zeroed too.
    if (!alignedRows) {
        if (pixels) std::memset(pixels, 0, size_t(bytesPerPixel) * size_t(width) * size_t(height));
        return;
    }
    void* p = nullptr;
    if (LockPixels(&p) == kSuccess && p) {
        std::memset(p, 0, size_t(height) * size_t(rowBytes));
        (void)UnlockPixels();  // unlocking what this locked cannot fail
    }
}

zResult CImageBase::Compress() { return kSuccess; }

int32_t CImageBase::IsCompressed() { return 0; }

zResult CImageBase::Decompress() { return kSuccess; }

zResult CImageBase::LockPixels(void** out, const zCPoint* at) {
    *out = nullptr;
    if (!valid) return kGenericFailure;
    rowBytes = static_cast<int32_t>(StrideFor(width, bytesPerPixel, alignedRows));
    if (pixels) {
        unsigned char* p = static_cast<unsigned char*>(pixels);
        // In a packed 32-bit image 10 pixels wide, the point (2, 1) lies at 2 * 4 + 1 * 40 = 48
        // bytes.
        if (at) p += ptrdiff_t(at->x) * bytesPerPixel + ptrdiff_t(at->y) * rowBytes;
        *out = p;
    }
    // Padding counts here: an aligned 16-bit row of 3 pixels takes 8 bytes, so rowPixels is 4.
    rowPixels = rowBytes / bytesPerPixel;
    return kSuccess;
}

zResult CImageBase::UnlockPixels(const zCPoint*) { return kSuccess; }

zResult CImageBase::DrawToWindow(host::Surface* window, const zCRect* source,
                                 const zCPoint* destination) {
    // EndDrawing must pair with a BeginDrawing that succeeded, so a refused pass returns before
    // either drawing or closing.
    if (!window || !window->BeginDrawing()) return kSuccess;
    const zResult result = DrawToContext(window, source, destination);
    window->EndDrawing();
    return result;
}

namespace {

// The display takes 0xAARRGGBB words; grey images show as opaque grey.
uint32_t* GreyAsArgb(const unsigned char* bits, int32_t rowBytes, int32_t w, int32_t h,
                     int32_t bytesPerPixel) {
    // The result has packed rows of w words whatever the source stride, and the caller must free
    // it with gFreeHook.
    auto* out = static_cast<uint32_t*>(gAllocHook(size_t(w) * size_t(h) * 4, 0));
    if (!out) return nullptr;
    for (int32_t y = 0; y < h; ++y) {
        const unsigned char* row = bits + ptrdiff_t(y) * rowBytes;
        uint32_t* to = out + ptrdiff_t(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            // A 16-bit level shows by its high byte.
            uint32_t v;
            if (bytesPerPixel == 1) {
                v = row[x];
            } else {
                uint16_t level;
                // Copying the two bytes avoids reading a uint16_t through a pointer to bytes.
                std::memcpy(&level, row + 2 * x, 2);
                v = level >> 8;
            }
            to[x] = GreyPixel(v);
        }
    }
    return out;
}

}  // namespace

zResult CImageBase::DrawToContext(host::Surface* context, const zCRect* source,
                                  const zCPoint* destination) {
    if (!context) return kSuccess;
    zCRect clipped = source ? *source : zCRect(0, 0, width, height);
    // The source is in buffer coordinates; the image's origin is not added as it is for
    // navigators. Clipping does not shift the destination: a source from -5 to 10 draws columns 0
    // to 10, with column 0 at to.x.
    clipped.left = std::max(clipped.left, 0);
    clipped.top = std::max(clipped.top, 0);
    clipped.right = std::min(clipped.right, width);
    clipped.bottom = std::min(clipped.bottom, height);
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return kSuccess;
    const zCPoint at(clipped.left, clipped.top);
    void* bits = nullptr;
    // A coded image locks with success and null bits, so it draws nothing.
    if (LockPixels(&bits, &at) != kSuccess || !bits) return kSuccess;
    const int32_t w = clipped.right - clipped.left;
    const int32_t h = clipped.bottom - clipped.top;
    const zCPoint to = destination ? *destination : zCPoint();
    if (bytesPerPixel == 4) {
        // The last argument is the row stride in pixels: the image's own here, w for the converted
        // copy below.
        context->DrawPixels(to.x, to.y, w, h, static_cast<const uint32_t*>(bits), rowBytes / 4);
    } else if (bytesPerPixel == 1 || bytesPerPixel == 2) {
        uint32_t* argb =
            GreyAsArgb(static_cast<const unsigned char*>(bits), rowBytes, w, h, bytesPerPixel);
        if (argb) {
            context->DrawPixels(to.x, to.y, w, h, argb, w);
            gFreeHook(argb);
        }
    }
    (void)UnlockPixels(&at);  // unlocking what this locked cannot fail
    return kSuccess;
}

zResult CImageBase::GetFromRes(uint32_t, zCStream*, zCResourceDirectory*) { return kNotImplemented; }

zResult CImageBase::GetFromRes(const zCString&, zCStream*, zCResourceDirectory*) { return kNotImplemented; }

zResult CImageBase::LoadFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory,
                                PictureDecoder decode, const PictureMessages& messages) {
    zResourceSource source;
    zResourceRecord record;
    const zResult result = LocateResource(this, kImageResourceType, id, stream, directory, &source, &record);
    return result == kSuccess ? ReadPicture(source.stream, record, decode, messages) : result;
}

zResult CImageBase::LoadFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory,
                                PictureDecoder decode, const PictureMessages& messages) {
    zResourceSource source;
    zResourceRecord record;
    const zResult result = LocateResource(this, kImageResourceType, name, stream, directory, &source, &record);
    return result == kSuccess ? ReadPicture(source.stream, record, decode, messages) : result;
}

zResult CImageBase::ReadPicture(zCStream* stream, const zResourceRecord& record, PictureDecoder decode,
                                const PictureMessages& messages) {
    int32_t word = 0;
    zResult result = ReadRecordI32(stream, record, &word);
    // The picture must fit in what is left of the record: a count from a damaged
    // record never sizes a buffer or reads past the record.
    const int64_t count = static_cast<uint32_t>(word);
    // Taken as unsigned, a stored -1 becomes 4294967295 and fails this test, where a negative
    // count would pass it.
    if (result == kSuccess && count > record.end - stream->Tell()) result = kResourceReadError;
    if (result != kSuccess) {
        ReportError(kResourceReadError, messages.size);
        return result;
    }
    // The decoder gets a memory copy holding just the picture, so it cannot read on into the rest
    // of the resource stream.
    zCMemFile picture;
    result = picture.Extend(static_cast<int32_t>(count));
    if (result == kSuccess && count > 0) {
        const int64_t before = stream->Tell();
        result = stream->ReadBytes(picture.GetBlock()->data, static_cast<int32_t>(count));
        // A read that succeeds but moves the stream by another distance than count is treated as a
        // read error.
        if (result == kSuccess && stream->Tell() - before != count) result = kResourceReadError;
    }
    if (result == kSuccess) result = picture.Rewind();
    if (result == kSuccess) result = decode(&picture, this);
    // The report carries kResourceReadError, but the caller receives the original code, such as
    // kNotImplemented when no decoder is installed.
    if (result != kSuccess) {
        ReportError(kResourceReadError, messages.load);
        return result;
    }
    return kSuccess;
}
