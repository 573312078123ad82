// Layers keep their grain pictures as PNG, and presets load theirs by file type: both find
// the type through the file-type registry, which the application builds at start-up. The
// paint tests run with it built from this build's codecs.

#include <gtest/gtest.h>

#include "framework/FileIO/types/zFileTypeRegistry.h"

namespace {

class PaintRegistryEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(BuildFileTypeRegistry(), kSuccess); }
    void TearDown() override { ClearFileTypeRegistry(); }
};

[[maybe_unused]] ::testing::Environment* const kPaintRegistry =
    ::testing::AddGlobalTestEnvironment(new PaintRegistryEnvironment);

}  // namespace
