/*
 * Checks how the 8, 16 and 32-bit image classes create, resize, lock, share and delete their pixel
 * buffers, and how they draw. Buffers come from the allocation hook, which the tests replace to
 * record request sizes or to make requests fail. An image counts as usable through its valid flag
 * and not through its buffer alone: a failed create leaves it empty, while a coded image is valid
 * without pixels. The drawing tests use a fake surface that records the pixels it receives and
 * whether each drawing pass was closed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/host/fake/FakeSurface.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage16.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/FailingAlloc.h"

namespace {

// Records the size of every allocation request.
std::vector<size_t> gRequests;
// Notes the size and passes the request on, so creation succeeds as usual. The list is global
// because the hook is a plain function pointer and can carry no state.
void* RecordingAlloc(size_t bytes, unsigned flags) {
    gRequests.push_back(bytes);
    return DefaultAlloc(bytes, flags);
}
// Installs the recording hook for its lifetime, or until Restore is called on the member. The list
// is emptied each time, so every case counts from zero.
struct RecordAllocations {
    RecordAllocations() { gRequests.clear(); }
    zCValueRestore<zAllocFn> recording{&gAllocHook, RecordingAlloc};
};

// Any depth other than 8 or 16 gives the 32-bit class.
std::unique_ptr<CImageBase> MakeImage(int bits) {
    if (bits == 8) return std::make_unique<CImage8>();
    if (bits == 16) return std::make_unique<CImage16>();
    return std::make_unique<CImage>();
}

bool AllBytesZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i]) return false;
    }
    return true;
}

// Without a size the constructors set only the depth and the row layout, and no buffer exists yet.
// With a size they create the pixels at once and the image is valid straight away.
TEST(CImageTest, ConstructorsSetDepthAndTypeTag) {
    CImage image;
    CImage8 image8;
    CImage16 image16(true);
    EXPECT_EQ(image.typeTag, 0x696D6167u);
    EXPECT_EQ(image.bitsPerPixel, 32);
    EXPECT_EQ(image8.bitsPerPixel, 8);
    EXPECT_EQ(image16.bitsPerPixel, 16);
    EXPECT_EQ(image16.alignedRows, 1);
    EXPECT_EQ(image.valid, 0);
    EXPECT_EQ(image.pixels, nullptr);

    CImage sized(7, 3, true);
    EXPECT_EQ(sized.valid, 1);
    EXPECT_EQ(sized.alignedRows, 1);
    CImage8 sized8(5, 2);
    EXPECT_EQ(sized8.valid, 1);
    EXPECT_EQ(sized8.width, 5);
}

// Aligned rows are rounded up to a multiple of 4 bytes: 5 one-byte pixels take 8, and so do 3
// two-byte pixels. Rows of 32-bit pixels already fit, so both layouts agree. An image of 0 by 0 is
// a success and becomes valid.
TEST(CImageTest, CreateSizesTheBufferByRowLayout) {
    struct Case {
        const char* name;
        int bits;
        int32_t width, height;
        bool aligned;
        int32_t rowBytes;
        size_t bytes;
    } cases[] = {
        {"32-bit packed", 32, 10, 8, false, 40, 320},
        {"32-bit aligned equals packed", 32, 10, 8, true, 40, 320},
        {"8-bit width 5 packed", 8, 5, 3, false, 5, 15},
        {"8-bit width 5 aligned", 8, 5, 3, true, 8, 24},
        {"16-bit width 3 aligned", 16, 3, 2, true, 8, 16},
        {"16-bit width 3 packed", 16, 3, 2, false, 6, 12},
        {"zero size (the hook raises it to 1 byte)", 32, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = MakeImage(c.bits);
        RecordAllocations record;
        const zResult r = c.aligned ? image->CreateAligned(c.width, c.height)
                                    : image->Create(c.width, c.height);
        // Stops recording before the checks, so that only the requests made by the create call are
        // in the list.
        record.recording.Restore();
        ASSERT_EQ(r, kSuccess);
        ASSERT_EQ(gRequests.size(), 1u);
        EXPECT_EQ(gRequests[0], c.bytes);
        EXPECT_EQ(image->valid, 1);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->alignedRows, c.aligned ? 1 : 0);
        EXPECT_EQ(image->bytesPerPixel, c.bits / 8);
        void* p = nullptr;
        ASSERT_EQ(image->LockPixels(&p), kSuccess);
        EXPECT_EQ(p, image->pixels);
        EXPECT_EQ(image->rowBytes, c.rowBytes);
        // The stride in pixels includes the padding: 8 bytes at 2 bytes per pixel make 4, although
        // the image is 3 wide.
        EXPECT_EQ(image->rowPixels, c.rowBytes / (c.bits / 8));
        EXPECT_TRUE(AllBytesZero(p, c.bytes));
        EXPECT_EQ(kSuccess, image->UnlockPixels());
    }
}

// Sizes are checked in 64 bits before anything is allocated.
TEST(CImageTest, CreateRejectsBadSizesWithoutAllocating) {
    // The limits concern the signed 32-bit range. A width of 0x20000000 at 4 bytes gives a row of
    // 0x80000000 bytes, one more than fits. The last case comes to 0x20000 * 0x8000 = 2^32 bytes,
    // which would wrap to 0 in 32 bits and pass for a tiny buffer.
    struct Case {
        const char* name;
        int bits;
        int32_t width, height;
        zResult expected;
    } cases[] = {
        {"negative width", 32, -1, 4, kBadParameter},
        {"negative height", 8, 4, -1, kBadParameter},
        {"row wider than 32 bits", 32, 0x20000000, 1, kOutOfMemory},
        {"product overflows 32 bits", 32, 50000, 50000, kOutOfMemory},
        {"widest row, tallest image", 32, 0x1FFFFFFF, 0x7FFFFFFF, kOutOfMemory},
        {"16-bit product over 2 GB", 16, 0x10000, 0x8000, kOutOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool aligned : {false, true}) {
            auto image = MakeImage(c.bits);
            // Starts from a usable image, to show that a refused size also drops the old picture
            // and does not leave it half described.
            ASSERT_EQ(image->Create(2, 2), kSuccess);
            // Used here only to count requests, as its limit is far out of reach. It comes after
            // the first create, whose own request must not be counted.
            FailingAlloc failing(100);
            const zResult r = aligned ? image->CreateAligned(c.width, c.height)
                                      : image->Create(c.width, c.height);
            EXPECT_EQ(r, c.expected);
            EXPECT_EQ(FailingAlloc::Calls(), 0);
            EXPECT_EQ(image->valid, 0);
            EXPECT_EQ(image->pixels, nullptr);
            EXPECT_EQ(image->width, 0);
            EXPECT_EQ(image->height, 0);
        }
    }
}

TEST(CImageTest, FailedAllocationLeavesAnEmptyImage) {
    FailingAlloc failing(0);
    CImage sized(4, 4);
    EXPECT_EQ(sized.valid, 0);
    EXPECT_EQ(sized.pixels, nullptr);
    CImage8 sized8(4, 4);
    EXPECT_EQ(sized8.valid, 0);
    CImage16 image;
    EXPECT_EQ(image.CreateAligned(3, 3), kOutOfMemory);
    EXPECT_EQ(image.valid, 0);
    // The aligned layout was asked for, but a failed create doesn't keep the setting.
    EXPECT_EQ(image.alignedRows, 0);
    // The pointer starts out non-null, so the null found below shows that a failed lock overwrites
    // it.
    void* p = &image;
    EXPECT_EQ(image.LockPixels(&p), kGenericFailure);
    EXPECT_EQ(p, nullptr);
}

// Asking for the current size keeps the buffer and its row layout and only zeroes the pixels. Any
// other size makes a new image with packed rows, even when the old one was aligned. Pointers taken
// before such a change must not be used again.
TEST(CImageTest, SetSizeReusesTheBufferOnlyForTheSameSize) {
    CImage image;
    ASSERT_EQ(image.CreateAligned(3, 2), kSuccess);
    void* buffer = image.pixels;
    std::memset(buffer, 0x5A, 24);

    EXPECT_EQ(image.SetSize(zCPoint(3, 2)), kSuccess);
    EXPECT_EQ(image.pixels, buffer);
    EXPECT_EQ(image.alignedRows, 1);
    EXPECT_TRUE(AllBytesZero(buffer, 24));

    EXPECT_EQ(image.SetSize(4, 2), kSuccess);
    // The new buffer's address isn't compared with the old one, since an allocator may hand out
    // the same address again. The changed layout proves the new creation.
    EXPECT_EQ(image.alignedRows, 0);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.valid, 1);
}

// An image that is empty, whether never created or after a failed create, has no
// buffer to reuse: SetSize must make one rather than report success over nothing.
TEST(CImageTest, SetSizeOnAnEmptyImageCreatesThePixels) {
    // A new image already measures 0 by 0, so comparing sizes alone would wrongly take it as done.
    CImage fresh;
    EXPECT_EQ(fresh.SetSize(0, 0), kSuccess);
    EXPECT_EQ(fresh.valid, 1);

    CImage8 freed(6, 4);
    // Freeing the pixels leaves the width and height in place. The same size is then requested
    // again, and only the missing buffer shows that there is work to do.
    freed.FreeBits();
    EXPECT_EQ(freed.width, 6);
    EXPECT_EQ(freed.SetSize(6, 4), kSuccess);
    EXPECT_EQ(freed.valid, 1);
    EXPECT_NE(freed.pixels, nullptr);
}

TEST(CImageTest, ClearZeroesRowPadding) {
    CImage8 image;
    ASSERT_EQ(image.CreateAligned(5, 3), kSuccess);
    // Three rows of 8 bytes each end in 3 bytes of padding, which have to be cleared as well.
    std::memset(image.pixels, 0xFF, 24);
    image.Clear();
    EXPECT_TRUE(AllBytesZero(image.pixels, 24));
}

TEST(CImageTest, LockPixelsAtAPointOffsetsByRowsAndPixels) {
    CImage image(10, 4);
    const zCPoint at(3, 2);
    void* p = nullptr;
    ASSERT_EQ(image.LockPixels(&p, &at), kSuccess);
    // Three pixels of 4 bytes and two rows of 40 bytes give 92.
    EXPECT_EQ(static_cast<unsigned char*>(p) - static_cast<unsigned char*>(image.pixels), 3 * 4 + 2 * 40);
    EXPECT_EQ(image.UnlockPixels(&at), kSuccess);
}

// A coded image is valid but has no buffer: locking succeeds and lends nothing.
TEST(CImageTest, LockingAnImageWithoutABufferLendsNull) {
    CImage image(4, 4);
    image.FreeBits();
    // Unlike an image that failed to create, for which locking returns an error, this one reports
    // success with a null pointer. Callers therefore have to test the pointer as well as the
    // result.
    image.valid = 1;
    void* p = &image;
    EXPECT_EQ(image.LockPixels(&p), kSuccess);
    EXPECT_EQ(p, nullptr);
}

// Compress returns success although it changes nothing, so its result doesn't tell whether the
// image is now coded. IsCompressed has to be asked for that.
TEST(CImageTest, BaseCodingOperationsDoNothing) {
    CImage16 image(2, 2);
    void* buffer = image.pixels;
    EXPECT_EQ(image.Compress(), kSuccess);
    EXPECT_EQ(image.IsCompressed(), 0);
    EXPECT_EQ(image.Decompress(), kSuccess);
    EXPECT_EQ(image.pixels, buffer);
}

TEST(CImageTest, SizedImagesAreDeletedThroughTheBase) {
    CImageBase* image = new CImage(8, 8);
    ASSERT_NE(image, nullptr);
    delete image;  // the sanitiser checks that the buffer went with it
}

// An image that says when it is deleted.
struct WatchedImage : CImage8 {
    explicit WatchedImage(bool& flag) : CImage8(2, 2), gone(flag) {}
    ~WatchedImage() override { gone = true; }
    bool& gone;
};

// The release that brings the count to zero deletes the image, unless it is marked as held; then
// its container decides when it goes. A release without a matching retain leaves the count at 0
// and deletes nothing.
TEST(CImageTest, SharedImageGoesWithItsLastRelease) {
    struct Row {
        const char* name;
        int32_t retains, releases, held;
        int32_t referencesLeft;
        bool deleted;
    } rows[] = {
        {"one user lets go", 1, 1, 0, 0, true},
        {"two users, one lets go", 2, 1, 0, 1, false},
        {"both users let go", 2, 2, 0, 0, true},
        {"a held image stays with its container", 2, 2, 1, 0, false},
        {"never retained: a release does nothing", 0, 1, 0, 0, false},
    };
    for (const Row& row : rows) {
        bool gone = false;
        auto* image = new WatchedImage(gone);
        image->held = row.held;
        for (int32_t i = 0; i < row.retains; ++i) image->Retain();
        for (int32_t i = 0; i < row.releases; ++i) image->Release();
        EXPECT_EQ(gone, row.deleted) << row.name;
        // From here on the pointer would refer to a deleted object.
        if (gone) continue;
        EXPECT_EQ(image->References(), row.referencesLeft) << row.name;
        // Images that outlived their releases have to be deleted by hand.
        delete image;
    }
}

// Drawing into a window.

TEST(CImageDrawTest, DrawsTheClippedSourceAtTheDestination) {
    // Clipping changes what is drawn but not where. {-2, -1, 10, 2} shrinks to {0, 0, 4, 2} in
    // this 4 by 3 image, and the result still goes to (-3, 1), without a shift for the part cut
    // off. The surface receives negative positions as they are.
    struct Case {
        const char* name;
        zCRect source;
        zCPoint destination;
        int32_t x, y, w, h;
        uint32_t firstPixel;
    } cases[] = {
        {"whole image", zCRect(0, 0, 4, 3), zCPoint(5, 6), 5, 6, 4, 3, 0},
        {"inner rectangle", zCRect(1, 1, 3, 3), zCPoint(0, 0), 0, 0, 2, 2, 5},
        {"clipped to the image", zCRect(-2, -1, 10, 2), zCPoint(-3, 1), -3, 1, 4, 2, 0},
        {"clipped on the right and bottom", zCRect(2, 1, 9, 9), zCPoint(7, 7), 7, 7, 2, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImage image(4, 3);
        auto* p = static_cast<CPixel*>(image.pixels);
        // Each pixel carries its own index, so the first one drawn tells where the source began:
        // (2, 1) is 1 * 4 + 2 = 6.
        for (int i = 0; i < 12; ++i) p[i] = 0x80000000u + uint32_t(i);
        host::FakeSurface surface;
        EXPECT_EQ(image.DrawToWindow(&surface, &c.source, &c.destination), kSuccess);
        ASSERT_EQ(surface.drawn.size(), 1u);
        const auto& d = surface.drawn[0];
        EXPECT_EQ(d.x, c.x);
        EXPECT_EQ(d.y, c.y);
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        ASSERT_EQ(d.pixels.size(), size_t(c.w * c.h));
        EXPECT_EQ(d.pixels[0], 0x80000000u + c.firstPixel);
        // Straight alpha travels unchanged; the surface declares it straight.
        EXPECT_EQ(d.pixels[size_t(c.w)], 0x80000000u + c.firstPixel + 4);
        EXPECT_EQ(surface.openPasses, 0);
        EXPECT_EQ(surface.drawnOutsidePass, 0);
    }
}

// Having nothing to draw is not an error: an area outside, an inverted one, an empty image, no
// surface and a surface that refuses to draw all return success. No pass may be left open on any
// of these ways out.
TEST(CImageDrawTest, NothingDrawnWhenThereIsNothingToDraw) {
    const zCRect outside(10, 10, 20, 20);
    const zCRect inverted(3, 0, 1, 2);
    const zCPoint origin(0, 0);
    CImage image(4, 3);
    CImage empty;
    host::FakeSurface surface;
    EXPECT_EQ(image.DrawToWindow(&surface, &outside, &origin), kSuccess);
    EXPECT_EQ(image.DrawToWindow(&surface, &inverted, &origin), kSuccess);
    EXPECT_EQ(empty.DrawToWindow(&surface, nullptr, &origin), kSuccess);
    EXPECT_EQ(image.DrawToWindow(nullptr, nullptr, &origin), kSuccess);
    host::FakeSurface refusing;
    refusing.canDraw = false;
    EXPECT_EQ(image.DrawToWindow(&refusing, nullptr, &origin), kSuccess);
    EXPECT_TRUE(surface.drawn.empty());
    EXPECT_TRUE(refusing.drawn.empty());
    EXPECT_EQ(surface.openPasses, 0);
    EXPECT_EQ(refusing.openPasses, 0);
}

TEST(CImageDrawTest, GreyImagesShowAsOpaqueGrey) {
    CImage8 image8;
    ASSERT_EQ(image8.CreateAligned(3, 2), kSuccess);
    auto* b = static_cast<uint8_t*>(image8.pixels);
    const uint8_t levels[] = {0, 0x7F, 0xFF, 9, 0x10, 0x20, 0x30, 9};  // rows 4 bytes apart
    std::memcpy(b, levels, sizeof levels);
    CImage16 image16(2, 1);
    auto* w = static_cast<uint16_t*>(image16.pixels);
    // Only the high byte of a 16-bit level reaches the surface, without rounding: 0x12FF shows as
    // 0x12 and not as 0x13.
    w[0] = 0x12FF;
    w[1] = 0xFE01;

    host::FakeSurface surface;
    // DrawToContext draws inside a pass that its caller has opened, so the test begins and ends
    // one here. DrawToWindow needs no such frame around it.
    ASSERT_TRUE(surface.BeginDrawing());
    const zCRect bottomRow(0, 1, 3, 2);
    EXPECT_EQ(image8.DrawToContext(&surface, &bottomRow, nullptr), kSuccess);
    EXPECT_EQ(image16.DrawToContext(&surface, nullptr, nullptr), kSuccess);
    surface.EndDrawing();
    ASSERT_EQ(surface.drawn.size(), 2u);
    // The padding byte 9 at the end of the row is not among the pixels. Each level is repeated in
    // all three colours under full alpha.
    EXPECT_EQ(surface.drawn[0].pixels, (std::vector<uint32_t>{0xFF101010, 0xFF202020, 0xFF303030}));
    EXPECT_EQ(surface.drawn[1].pixels, (std::vector<uint32_t>{0xFF121212, 0xFFFEFEFE}));
}

TEST(CImageDrawTest, GreyImageNotDrawnWhenItsCopyCannotBeMade) {
    CImage8 image(4, 4);
    host::FakeSurface surface;
    // Comes after the image, so its own pixels exist and only the 32-bit copy needed for drawing
    // grey fails. The call still returns success, which means that a caller can't learn from the
    // result that nothing appeared.
    FailingAlloc failing(0);
    EXPECT_EQ(image.DrawToWindow(&surface, nullptr, nullptr), kSuccess);
    EXPECT_TRUE(surface.drawn.empty());
    EXPECT_EQ(surface.openPasses, 0);
}

}  // namespace
