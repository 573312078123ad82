#include "framework/platform/CAppBase.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/zMath.h"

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

TEST(CAppBase, FillsTheSineTableBeforeAnyoneReadsIt) {
    std::memset(SinCosTable, 0, sizeof SinCosTable);
    CAppBase app;
    EXPECT_EQ(SinCosTable[0].cos, 1.0f);
    EXPECT_NEAR(SinCosTable[7999 / 4].sin, 1.0f, 1e-6f);
    EXPECT_NE(SinCosTable[8000].sin, 0.0f);
}

}  // namespace
