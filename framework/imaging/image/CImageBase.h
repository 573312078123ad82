#pragma once
// The abstract image: a rectangle of pixels in one buffer from the allocation hooks,
// rows rowBytes apart. Pixel loops never touch the buffer directly; they open a
// navigator (CImNavBase), which locks the pixels through the image.
//
// States: empty (valid 0, no buffer), plain (valid 1, a buffer) and coded (valid 1, no
// buffer; the pixels sit in a run-length block of the concrete class). Locking a coded
// image succeeds and hands out null.
//
// Buffers are limited to INT32_MAX bytes, so that y·rowBytes + x·bytesPerPixel fits
// the 32-bit arithmetic of every pixel loop.

#include <cstddef>
#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/base/zResult.h"

namespace host {
class Surface;
}
class zCResourceDirectory;
class zCStream;
class zCString;
struct zResourceRecord;

// 'imag', the resource type of images.
constexpr uint32_t kImageResourceType = 0x696D6167;
// The application's resource pool that holds loaded images of every depth.
constexpr int32_t kImagePoolKind = 1;

class CImageBase : public zCResourceObject {
public:
    explicit CImageBase(bool alignedRows);
    ~CImageBase() override;
    CImageBase(const CImageBase&) = delete;
    CImageBase& operator=(const CImageBase&) = delete;

    // Frees the buffer; the image becomes empty.
    virtual void FreeBits();
    // With the current size and a buffer the pixels are only zeroed; otherwise Create.
    virtual zResult SetSize(int32_t newWidth, int32_t newHeight);
    virtual zResult SetSize(const zCPoint& size);
    // Loads the 'imag' record of that id or name. A null stream, or the system
    // resource stream, stands for the system resource file with the application's
    // directory. kBadParameter without any resource stream; the scan's code (22 when
    // absent) unreported; failures after the record was found are reported. Image
    // classes without a resource form (working images of other depths) keep these,
    // which load nothing and answer kNotImplemented.
    virtual zResult GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory);
    virtual zResult GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory);
    virtual zResult LockPixels(void** out);
    virtual zResult UnlockPixels();
    // Zeroes every byte of the buffer, padding included; an image without a buffer is
    // left alone.
    virtual void Clear();
    // Run-length coding; plain images of this class keep their pixels as they are.
    virtual zResult Compress();
    virtual int32_t IsCompressed();
    virtual zResult Decompress();
    // Opens a drawing pass on the window's surface, draws as DrawToContext and closes
    // the pass. Drawing never fails visibly: every problem ends with 0 and nothing drawn.
    virtual zResult DrawToWindow(host::Surface* window, const zCRect* source,
                                 const zCPoint* destination);
    // Draws the source rectangle (clipped to the image) with its top-left at
    // destination, inside a pass the caller has opened.
    virtual zResult DrawToContext(host::Surface* context, const zCRect* source,
                                  const zCPoint* destination);
    // Hands out the buffer, or the address of pixel `at` (not checked against the
    // size), and recomputes rowBytes and rowPixels. 1 for an empty image (*out null);
    // a coded image answers 0 with *out null.
    virtual zResult LockPixels(void** out, const zCPoint* at);
    // The buffer stays where it is.
    virtual zResult UnlockPixels(const zCPoint* at);
    // A zeroed image of packed rows. kBadParameter for a negative size,
    // kOutOfMemory when the buffer is too large or cannot be had; the image is then
    // empty with size 0 x 0.
    virtual zResult Create(int32_t newWidth, int32_t newHeight);
    // As Create, with every row starting on a 4-byte boundary.
    virtual zResult CreateAligned(int32_t newWidth, int32_t newHeight);

    // The row stride in bytes of an image of this width, or -1 when it does not fit in
    // 32 bits.
    static int64_t StrideFor(int32_t width, int32_t bytesPerPixel, bool aligned);

    // Sharing among users that each name the image (paint layers and their grain): a
    // user retains the image it takes and releases it once when it lets go. The last
    // release deletes the image unless a container holds it (held non-zero); a release
    // of an image never retained does nothing. Users share it on one thread.
    void Retain() { ++references_; }
    void Release();
    int32_t References() const { return references_; }

    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 32;
    int32_t valid = 0;
    int32_t alignedRows = 0;
    // Added to every rectangle a navigator is opened with; a drawing pass that sets it
    // resets it afterwards.
    int32_t originX = 0;
    int32_t originY = 0;
    void* pixels = nullptr;
    int32_t rowBytes = 0;
    int32_t rowPixels = 0;
    int32_t bytesPerPixel = 0;

    // Decodes a picture held in a memory stream into the image.
    using PictureDecoder = zResult (*)(zCStream* picture, CImageBase* image);
    // What the loading of one depth reports on failure.
    struct PictureMessages {
        const char* size;
        const char* load;
    };

protected:
    // Finds the record and decodes its picture: a u32 byte count, then the picture
    // file, which must lie within the record.
    zResult LoadFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory,
                        PictureDecoder decode, const PictureMessages& messages);
    zResult LoadFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory,
                        PictureDecoder decode, const PictureMessages& messages);

private:
    int32_t references_ = 0;

    zResult ReadPicture(zCStream* stream, const zResourceRecord& record, PictureDecoder decode,
                        const PictureMessages& messages);
    zResult Allocate(int32_t newWidth, int32_t newHeight, bool aligned);
    void ReleaseBuffer();
};
