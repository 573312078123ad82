#include "framework/platform/CAppBase.h"

#include <gtest/gtest.h>

namespace {

TEST(CAppBase, IsTheApplicationGlobalForItsLifetime) {
    ASSERT_EQ(gApplication, nullptr);
    {
        CAppBase app;
        EXPECT_EQ(gApplication, &app);
        EXPECT_EQ(GetAppBase(), &app);
        EXPECT_EQ(app.GetCreatorCode(), 0x4B565247u);
    }
    EXPECT_EQ(gApplication, nullptr);
    EXPECT_EQ(GetAppBase(), nullptr);
}

TEST(CAppBase, HeartbeatPauseStopsAndRestarts) {
    CAppBase app;
    {
        CHeartbeatPause pause;
        EXPECT_EQ(app.IsHeartbeatEnabled(), 0);
    }
    EXPECT_EQ(app.IsHeartbeatEnabled(), 1);
    app.StopHeartbeat();
    {
        CHeartbeatPause pause;
    }
    EXPECT_EQ(app.IsHeartbeatEnabled(), 0);
}

}  // namespace
