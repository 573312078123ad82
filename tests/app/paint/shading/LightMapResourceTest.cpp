#include <gtest/gtest.h>

#include "app/paint/shading/LightMap.h"
#include "framework/core/stream/zCFile.h"
#include "framework/imagefiles/zCImageFileDecoder.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/StreamBytes.h"

namespace {

// The light map the build generated loads as image resource 10 with the levels the
// shading was written against.
TEST(LightMapResource, GeneratedRecordLoadsAsImageTen) {
    zCImageFileDecoder decoder;
    zCServiceScope<zCImageDecoder> installed(gImageDecoder, &decoder);
    zCFile file;
    ASSERT_EQ(file.Open(TextPath(ZORVIK_LIGHTMAP_RESOURCE), zCFile::kReadOnly), kSuccess);
    CImage8* map = CImage8::CreateFromRes(kLightMapResourceId, &file, nullptr);
    ASSERT_NE(map, nullptr);
    {
        CImNav8 nav(map, nullptr);
        ASSERT_EQ(nav.width, kLightMapSize);
        ASSERT_EQ(nav.height, kLightMapSize);
        for (int32_t y = 0; y < kLightMapSize; ++y)
            for (int32_t x = 0; x < kLightMapSize; ++x)
                ASSERT_EQ(nav.At(x, y), LightMapLevel(x, y, kLightMapSize)) << x << "," << y;
    }
    delete map;
}

// The renderer's default light map comes from the application's resources once and is
// shared from the image pool afterwards; without the resource there is none.
TEST(LightMapResource, DefaultLightMapIsFoundThroughTheApplication) {
    zCImageFileDecoder decoder;
    zCServiceScope<zCImageDecoder> installed(gImageDecoder, &decoder);
    FakeAppServices app;
    EXPECT_EQ(FindDefaultLightMap(), nullptr) << "no system resources";

    zCFile file;
    ASSERT_EQ(file.Open(TextPath(ZORVIK_LIGHTMAP_RESOURCE), zCFile::kReadOnly), kSuccess);
    app.systemStream = &file;
    CImage8* first = FindDefaultLightMap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FindDefaultLightMap(), first);
    CImNav8 nav(first, nullptr);
    EXPECT_EQ(nav.width, kLightMapSize);
}

}  // namespace
