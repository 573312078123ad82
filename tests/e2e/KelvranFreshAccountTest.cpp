// A new account as a fresh desktop leaves it: the data, configuration and cache homes
// the XDG variables name are not there, nor the folders above them. Ctrl+T opens the
// chooser in the user's tracing folder, made with its parents and holding the
// program's tracing images, and quitting writes the preferences.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

TEST(KelvranFreshAccount, CtrlTOffersTheTracingImagesAndQuittingWritesThePreferences) {
    XvfbSession session("kelvran-fresh-account");
    const std::string fresh = session.Folder() + "/fresh";
    session.AddEnvironment("XDG_DATA_HOME=" + fresh + "/data/share");
    session.AddEnvironment("XDG_CONFIG_HOME=" + fresh + "/config/home");
    session.AddEnvironment("XDG_CACHE_HOME=" + fresh + "/cache/home");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const std::string window = session.Window();

    const std::string tracing = fresh + "/data/share/Kelvran Painter/Resources/Tracing Images";
    ASSERT_EQ(session.KeyIn(window, "ctrl+t", XvfbSession::KeyBrings::kDialog), 0);
    std::string dialog;
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return !(dialog = session.FindWindow("Open")).empty(); }, 20.0))
        << session.Log();
    EXPECT_TRUE(std::filesystem::is_regular_file(tracing + "/Still Life.png")) << session.Log();
    EXPECT_FALSE(session.Screenshot("chooser").empty());

    // A bare name is found in the folder the chooser opened in: the tracing image loads.
    EXPECT_TRUE(session.AnswerFileDialog("Open", "Still Life.png"))
        << "the chooser did not open in the tracing folder\n"
        << session.Log();
    EXPECT_EQ(session.Log().find("could not"), std::string::npos) << session.Log();

    // The tracing image counts as a change: the quit's save prompt is answered "Don't Save".
    int status = -1;
    ASSERT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
    EXPECT_EQ(status, 0) << session.Log();
    EXPECT_TRUE(std::filesystem::is_regular_file(fresh + "/config/home/Tessivar/Kelvran Painter/Kelvran.prs"))
        << session.Log();
}

}  // namespace
