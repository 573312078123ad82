// Image load and save find types through the file-type registry: every test of this
// folder runs with the registry built from this build's codecs, as the application
// builds it at start-up.

#include <gtest/gtest.h>

#include "framework/FileIO/types/zFileTypeRegistry.h"

namespace {

class RegistryEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(BuildFileTypeRegistry(), kSuccess); }
    void TearDown() override { ClearFileTypeRegistry(); }
};

[[maybe_unused]] ::testing::Environment* const kRegistry =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

}  // namespace
