#include <gtest/gtest.h>

#include "app/paint/shading/LightMap.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/core/stream/zCFile.h"
#include "framework/imagefiles/zCImageFileDecoder.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/StreamBytes.h"

namespace {

// The light map the build generated loads as image resource 10 with the levels the
// shading was written against.
TEST(LightMapResource, GeneratedRecordLoadsAsImageTen) {
    zCImageFileDecoder decoder;
    zCValueRestore<zCImageDecoder*> installed(&gImageDecoder, &decoder);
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

}  // namespace
