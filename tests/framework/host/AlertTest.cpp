#include "framework/host/alert.h"

#include <gtest/gtest.h>

#include "framework/host/fake/FakeAlert.h"

namespace {

TEST(Alert, FakeCapturesWhileInstalled) {
    {
        host::FakeAlert fake;
        host::GetAlert().Show("Error.", "text");
        ASSERT_EQ(fake.shown.size(), 1u);
        EXPECT_EQ(fake.shown[0].title, "Error.");
        EXPECT_EQ(fake.shown[0].text, "text");
    }
    testing::internal::CaptureStderr();
    host::GetAlert().Show("Error.", "to stderr");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("to stderr"), std::string::npos);
}

}  // namespace
