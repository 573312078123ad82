#include "framework/host/alert.h"

#include <gtest/gtest.h>

#include "framework/host/fake/FakeAlert.h"

namespace {

TEST(Alert, FakeCapturesWhileInstalled) {
    {
        host::FakeAlert fake;
        host::GetAlert().Show(host::AlertKind::kWarning, "Error.", "text");
        ASSERT_EQ(fake.shown.size(), 1u);
        EXPECT_EQ(fake.shown[0].title, "Error.");
        EXPECT_EQ(fake.shown[0].text, "text");
    }
    testing::internal::CaptureStderr();
    host::GetAlert().Show(host::AlertKind::kWarning, "Error.", "to stderr");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("to stderr"), std::string::npos);
}

TEST(Alert, FakesPutBackTheAlertTheyReplaced) {
    host::Alert* standard = &host::GetAlert();
    {
        host::FakeAlert outer;
        {
            host::FakeAlert inner;
            host::GetAlert().Show(host::AlertKind::kWarning, "inner", "");
            EXPECT_EQ(inner.shown.size(), 1u);
        }
        EXPECT_EQ(&host::GetAlert(), &outer);
        host::GetAlert().Show(host::AlertKind::kWarning, "outer", "");
        EXPECT_EQ(outer.shown.size(), 1u);
    }
    EXPECT_EQ(&host::GetAlert(), standard);
}

}  // namespace
