// The start of the program removes the paintings that programs killed during an open
// left set aside, and leaves those of a program that runs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/OtherProgramFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/TempFolder.h"

using startuptest::StartupTest;

TEST_F(StartupTest, AStartRemovesThePaintingsSetAsideByProgramsKilledDuringAnOpen) {
    TempFolder tmp;
    ScopedEnv scope("TMPDIR", tmp.Path().c_str());
    OtherProgramFolder killed("KVO", true);
    OtherProgramFolder running("KVO", false);
    ASSERT_FALSE(killed.Folder().empty());
    ASSERT_FALSE(running.Folder().empty());
    ASSERT_EQ(Start(), kSuccess);
    struct stat info {};
    EXPECT_NE(::lstat(killed.Folder().c_str(), &info), 0);
    EXPECT_EQ(::lstat(running.Folder().c_str(), &info), 0);
}
