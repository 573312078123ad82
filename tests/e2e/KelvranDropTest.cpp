// A file dropped on the program's window from another program, through the window
// system's own drag and drop protocol (XDND): a layered Photoshop file ImageMagick
// wrote opens as the painting.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

bool DropNear(uint32_t rgb, uint32_t want) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int32_t(rgb >> shift & 0xFF) - int32_t(want >> shift & 0xFF)) > 12) return false;
    }
    return true;
}

TEST(KelvranDrop, AFileDroppedOnTheWindowOpens) {
    XvfbSession session("kelvran-drop");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const std::string& window = session.Window();
    // A name with a space and a non-ASCII letter, as the file manager's URI encodes them.
    const std::string picture = session.Folder() + "/Dropped Blü.psd";
    ASSERT_EQ(session.Run({"/usr/bin/convert-im6.q16", "-size", "240x180", "xc:#E07020", "(", "-size", "240x180",
                           "xc:#E07020", "-set", "label", "paper", ")", "-depth", "8", picture}),
              0);

    std::string output;
    EXPECT_EQ(session.Run({KELVRAN_XDND_SOURCE, window, "640", "512", picture}, &output, 20.0), 0)
        << output << "\n" << session.Log();
    EXPECT_TRUE(XvfbSession::WaitFor([&] { return !session.FindWindow("Dropped Blü").empty(); }, 30.0))
        << session.Log();
    // Centred in the window.
    uint32_t rgb = 0;
    const bool shown = XvfbSession::WaitFor(
        [&] {
            const std::string shot = session.Screenshot("dropped");
            return !shot.empty() && session.PixelAt(shot, 640, 512, &rgb) && DropNear(rgb, 0xE07020);
        },
        20.0);
    EXPECT_TRUE(shown) << std::hex << rgb << "\n" << session.Log();
    int status = -1;
    ASSERT_TRUE(session.Terminate(&status)) << session.Log();
}

}  // namespace
