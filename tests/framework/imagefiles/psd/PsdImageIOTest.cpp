/*
 * Saves an image through the general entry points, detects its type from the bytes and loads it
 * back for a pixel by pixel comparison.
 */
#include <gtest/gtest.h>

#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

namespace {

// Image save and load reach the Photoshop writer and reader by type name and signature.
TEST(PsdImageIO, SaveAndLoadByTypeGoThroughThePhotoshopCode) {
    CImage image(40, 30);
    {
        CImNav nav(&image, nullptr);
        for (int32_t y = 0; y < 30; ++y) {
            // Half-transparent pixels. The largest values, 39 x 5 = 195 and 29 x 7 = 203, stay
            // within their bytes.
            for (int32_t x = 0; x < 40; ++x) nav.At(x, y) = 0x80000000u | uint32_t(x * 5) << 16 | uint32_t(y * 7);
        }
    }
    zCMemFile stream;
    ASSERT_EQ(SaveImage(&stream, image, zCString(u"PSD")), 0);
    ASSERT_EQ(stream.Rewind(), 0);
    EXPECT_EQ(DetectImageFileType(&stream), 8);
    CImage back;
    // There is no rewind after the detection, so detection must leave the stream ready for
    // loading.
    ASSERT_EQ(LoadImage(&stream, &back), 0);
    CImNav a(&image, nullptr), b(&back, nullptr);
    ASSERT_EQ(b.width, 40);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 40; ++x) ASSERT_EQ(b.At(x, y), a.At(x, y)) << x << "," << y;
    }
    zCMemFile wide;
    CImage tooWide(30001, 1);
    // One pixel over the format's limit of 30000 is refused.
    EXPECT_EQ(SaveImage(&wide, tooWide, zCString(u"PSD")), 6);
}

}  // namespace
