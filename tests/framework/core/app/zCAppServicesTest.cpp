/*
 * Checks the guards that change the cursors and the heartbeat for the length of a scope. They take
 * no arguments and work through gApplication, for which FakeAppServices stands in, and they must
 * put back the state they found rather than a fixed one.
 */
#include "framework/core/app/zCAppServices.h"

#include <gtest/gtest.h>

#include "tests/support/FakeAppServices.h"

namespace {

struct CursorCase {
    const char* name;
    int32_t system;
    int32_t widget;
};

TEST(ModalGuards, PutBackCursorsAndHeartbeatAsTheyWere) {
    const CursorCase cases[] = {
        {"system shown", 1, 0},
        {"widget shown", 0, 1},
        {"none shown", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A heartbeat that was already stopped must stay stopped after the pause, so both starting
        // states are tried.
        for (int32_t heartbeat : {0, 1}) {
            FakeAppServices app;
            app.systemCursor = c.system;
            app.widgetCursor = c.widget;
            app.heartbeat = heartbeat;
            {
                CCursorStateGuard cursorState;
                EXPECT_EQ(app.systemCursor, 0);
                EXPECT_EQ(app.widgetCursor, 0);
                // The guards nest: this one shows the system cursor that the outer guard has just
                // hidden, and is undone before the outer one puts the original state back.
                CSystemCursorGuard arrow;
                EXPECT_EQ(app.systemCursor, 1);
                CHeartbeatPause pause;
                EXPECT_EQ(app.heartbeat, 0);
            }
            EXPECT_EQ(app.systemCursor, c.system);
            EXPECT_EQ(app.widgetCursor, c.widget);
            EXPECT_EQ(app.heartbeat, heartbeat);
        }
    }
}

// Without an application the guards must not reach through the null pointer (a
// fault here crashes) nor install anything.
TEST(ModalGuards, DoNothingWithoutAnApplication) {
    ASSERT_EQ(gApplication.Get(), nullptr);
    {
        CCursorStateGuard cursorState;
        CSystemCursorGuard arrow;
        CHeartbeatPause pause;
        EXPECT_EQ(gApplication.Get(), nullptr);
    }
    EXPECT_EQ(gApplication.Get(), nullptr);
}

}  // namespace
