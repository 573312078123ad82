// The program in German on a German keyboard, as a German user starts it: ß picks the
// crayon (tool 4902), which Ctrl+Q keeps in the preferences.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

constexpr uint32_t kToolPreferenceTag = 0xFF003004;
constexpr uint32_t kCrayon = 4902;

TEST(KelvranGermanKeys, SharpSPicksTheCrayon) {
    XvfbSession session("kelvran-german-keys");
    ASSERT_TRUE(session.UseLanguage("GERMAN"));
    // The display's keyboard is German before the program connects to it.
    const std::string start = session.Folder() + "/german-keyboard.sh";
    std::ofstream(start) << "#!/bin/sh\nsetxkbmap -layout de || exit 1\nexec '" << KELVRAN_EXECUTABLE << "' \"$@\"\n";
    ASSERT_EQ(chmod(start.c_str(), 0755), 0);
    session.SetProgram(start);
    std::string why;
    ASSERT_TRUE(session.Open(&why, 20.0, "Unbenannt")) << why;

    ASSERT_EQ(session.Key("ssharp"), 0) << session.Log();
    ASSERT_EQ(session.Run({"xdotool", "key", "ctrl+q"}), 0) << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.IsRunning(); }, 15.0)) << session.Log();
    EXPECT_EQ(session.ExitStatus(), 0) << session.Log();

    std::string tool;
    ASSERT_TRUE(session.ReadPreference(kToolPreferenceTag, &tool)) << session.Log();
    ASSERT_GE(tool.size(), 4u);
    EXPECT_EQ(uint8_t(tool[0]) | uint8_t(tool[1]) << 8 | uint8_t(tool[2]) << 16 | uint32_t(uint8_t(tool[3])) << 24,
              kCrayon)
        << session.Log();
}

}  // namespace
