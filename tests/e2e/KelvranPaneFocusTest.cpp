// A pane that closes gives up the keyboard focus its field held: after the layer
// information pane, opened with its name field ready for typing, is closed by Escape,
// Return, a click outside or one of its commands, Ctrl+C copies the layer (the program's
// own clipboard flavour), not the name field's text.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

// The layer stack's only row at start-up: its information button, from the window's
// bottom-right corner.
constexpr int32_t kInfoFromRight = 16;
constexpr int32_t kInfoFromBottom = 298;
// The information pane's command "Clear", from that button.
constexpr int32_t kClearFromInfoX = -196;
constexpr int32_t kClearFromInfoY = 119;
// A copied layer's own flavour on the clipboard.
const std::string kLayerFlavour = "com.Tessivar.Kelvran2.Layer";

struct Closing {
    const char* name;
    // Closes the open pane; 0 when the program answered.
    int (*close)(XvfbSession& session, int32_t infoX, int32_t infoY);
};

const Closing kClosings[] = {
    {"Escape", [](XvfbSession& s, int32_t, int32_t) { return s.Key("Escape"); }},
    {"Return", [](XvfbSession& s, int32_t, int32_t) { return s.Key("Return"); }},
    {"a click outside",
     [](XvfbSession& s, int32_t, int32_t) {
         const XvfbSession::Geometry& g = s.WindowGeometry();
         return s.Click(g.x + g.width / 2, g.y + g.height / 3);
     }},
    {"its command Clear", [](XvfbSession& s, int32_t x, int32_t y) { return s.Click(x + kClearFromInfoX, y + kClearFromInfoY); }},
};

TEST(KelvranPaneFocus, AClosedPaneLeavesCtrlCToTheWindow) {
    XvfbSession session("kelvran-pane-focus");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    const XvfbSession::Geometry& g = session.WindowGeometry();
    const int32_t infoX = g.x + g.width - kInfoFromRight;
    const int32_t infoY = g.y + g.height - kInfoFromBottom;
    for (const Closing& closing : kClosings) {
        SCOPED_TRACE(closing.name);
        // Whatever the last round left on the clipboard goes first.
        ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-i", "/dev/null"}), 0);
        ASSERT_EQ(session.Click(infoX, infoY), 0) << session.Log();
        ASSERT_EQ(closing.close(session, infoX, infoY), 0) << session.Log();
        ASSERT_EQ(session.Key("ctrl+c"), 0) << session.Log();
        std::string targets;
        EXPECT_TRUE(XvfbSession::WaitFor(
            [&] {
                return session.Run({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}, &targets) == 0 &&
                       targets.find(kLayerFlavour) != std::string::npos;
            },
            10.0))
            << "the clipboard holds:\n"
            << targets << session.Log();
    }
    int status = -1;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

}  // namespace
