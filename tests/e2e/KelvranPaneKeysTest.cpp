// The panes that take numbers, through the real window in each interface language: one
// Return or Escape in a size entry confirms or closes the new painting and image size
// panes, a value typed over the numeric colour entry's clicked field replaces it, and
// the canvas size pane's position button shows the chosen anchor.

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/XvfbSession.h"

namespace {

// Paper: light, nearly white, whatever its grain.
bool IsPaper(uint32_t rgb) { return (rgb >> 16 & 0xFF) >= 0xE8 && (rgb >> 8 & 0xFF) >= 0xE8 && (rgb & 0xFF) >= 0xE0; }
uint32_t Red(uint32_t rgb) { return rgb >> 16 & 0xFF; }
// Two colours a few steps apart in each channel at most.
bool Close(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int32_t d = int32_t(a >> shift & 0xFF) - int32_t(b >> shift & 0xFF);
        if (d > 8 || d < -8) return false;
    }
    return true;
}

// The Edit menu's title in the menu bar (window coordinates) in each language, and the
// rows of its items.
int32_t EditTitleX(const KelvranLanguage& language) {
    const std::string name = language.name;
    return name == "GERMAN" ? 100 : name == "FRENCH" ? 87 : 60;
}
constexpr int32_t kImageSizeRowY = 94;
constexpr int32_t kCanvasSizeRowY = 114;

// One run of the program in a language, with points given in window coordinates.
class LanguageRun {
public:
    LanguageRun(const KelvranLanguage& language, const std::string& what)
        : language(language), session(std::string("kelvran-pane-keys-") + what + "-" + language.name) {}

    bool Start(std::string* why) {
        if (!session.UseLanguage(language.name)) {
            *why = "no Language.txt";
            return false;
        }
        if (!session.Open(why, 20.0, language.untitled)) return false;
        g = session.WindowGeometry();
        return true;
    }
    bool Pixel(const std::string& shot, int32_t x, int32_t y, uint32_t* rgb) {
        const std::string png = session.Screenshot(shot);
        return !png.empty() && session.PixelAt(png, g.x + x, g.y + y, rgb);
    }
    bool PaperAt(const std::string& shot, int32_t x, int32_t y) {
        uint32_t rgb = 0;
        return Pixel(shot, x, y, &rgb) && IsPaper(rgb);
    }
    int ClickAt(int32_t x, int32_t y) { return session.Click(g.x + x, g.y + y); }
    // Edit > the item on the row.
    bool EditItem(int32_t rowY) {
        const int32_t x = EditTitleX(language);
        return ClickAt(x, 10) == 0 && ClickAt(x + 30, rowY) == 0 && session.MoveAway() == 0;
    }
    bool Keys(std::initializer_list<const char*> keys) {
        for (const char* key : keys)
            if (session.Key(key) != 0) return false;
        return true;
    }

    const KelvranLanguage& language;
    XvfbSession session;
    XvfbSession::Geometry g;
};

// While a size entry holds the keys, one Escape closes the new painting pane and the
// image size pane without a change, and one Return closes them with the width typed.
TEST(KelvranPaneKeys, OneReturnOrEscapeInASizeEntryClosesThePane) {
    for (const KelvranLanguage& language : kKelvranLanguages) {
        SCOPED_TRACE(language.name);
        LanguageRun run(language, "size-entries");
        std::string why;
        ASSERT_TRUE(run.Start(&why)) << why;
        const int32_t cx = run.g.width / 2;
        const int32_t cy = run.g.height / 2;
        // Left of a painting 400 pixels wide, and right of the middle of one 200 wide.
        const int32_t outside400 = cx - 300;
        const int32_t outside200 = cx + 150;
        const struct {
            const char* name;
            bool imageSize;
            const char* width;
            const char* key;
            bool paperOutside400;  // afterwards
            bool paperOutside200;
        } rounds[] = {
            {"new painting, Escape", false, "400", "Escape", true, true},
            {"new painting, Return", false, "400", "Return", false, true},
            {"image size, Escape", true, "200", "Escape", false, true},
            {"image size, Return", true, "200", "Return", false, false},
        };
        int32_t shot = 0;
        for (const auto& round : rounds) {
            SCOPED_TRACE(round.name);
            if (round.imageSize) {
                ASSERT_TRUE(run.EditItem(kImageSizeRowY)) << run.session.Log();
            } else {
                ASSERT_EQ(run.session.Key("ctrl+n"), 0) << run.session.Log();
            }
            const std::string tag = std::to_string(shot++);
            ASSERT_TRUE(XvfbSession::WaitFor([&] { return !run.PaperAt("open-" + tag, cx, cy); }, 10.0))
                << "the pane does not open\n" << run.session.Log();
            const std::string w = round.width;
            ASSERT_TRUE(run.Keys({"ctrl+a", w.substr(0, 1).c_str(), "0", "0"})) << run.session.Log();
            ASSERT_TRUE(run.Keys({round.key})) << run.session.Log();
            EXPECT_TRUE(XvfbSession::WaitFor([&] { return run.PaperAt("closed-" + tag, cx, cy); }, 10.0))
                << "one key left the pane open\n" << run.session.Log();
            EXPECT_EQ(run.PaperAt("after-" + tag, outside400, cy), round.paperOutside400) << run.session.Log();
            EXPECT_EQ(run.PaperAt("after-" + tag, outside200, cy), round.paperOutside200) << run.session.Log();
        }
        int status = -1;
        EXPECT_TRUE(run.session.TerminateDiscarding(&status)) << run.session.Log();
    }
}

// From the colour picker's corner: its swatch, which opens the numeric colour entry,
// the entry's red field and its new colour swatch.
constexpr int32_t kSwatchX = 36;
constexpr int32_t kSwatchY = 159;
constexpr int32_t kRedFieldX = -167;
constexpr int32_t kRedFieldY = -81;
constexpr int32_t kNewColourX = -65;
constexpr int32_t kNewColourY = 87;

// The red field has the keys when the entry opens; a click into it, Ctrl+A and 0 make
// the red 0, which OK hands to the colour picker.
TEST(KelvranPaneKeys, ZeroTypedOverTheClickedRedFieldMakesTheRedZero) {
    for (const KelvranLanguage& language : kKelvranLanguages) {
        SCOPED_TRACE(language.name);
        LanguageRun run(language, "numeric-colour");
        std::string why;
        ASSERT_TRUE(run.Start(&why)) << why;
        const KelvranLayout::Point picker = KelvranLayout(run.g).ColourPicker();
        const auto at = [&](int32_t dx, int32_t dy) {
            return XvfbSession::Geometry{picker.x + dx - run.g.x, picker.y + dy - run.g.y, 0, 0};
        };
        uint32_t before = 0;
        ASSERT_TRUE(run.Pixel("start", at(kSwatchX, kSwatchY).x, at(kSwatchX, kSwatchY).y, &before));
        ASSERT_GT(Red(before), 0x40u) << std::hex << before;
        ASSERT_EQ(run.ClickAt(at(kSwatchX, kSwatchY).x, at(kSwatchX, kSwatchY).y), 0) << run.session.Log();
        ASSERT_EQ(run.session.MoveAway(), 0);
        ASSERT_TRUE(XvfbSession::WaitFor(
            [&] {
                uint32_t rgb = 0;
                return run.Pixel("numeric", at(kNewColourX, kNewColourY).x, at(kNewColourX, kNewColourY).y, &rgb) &&
                       Close(rgb, before);
            },
            10.0))
            << "no numeric colour entry\n" << run.session.Log();
        ASSERT_EQ(run.ClickAt(at(kRedFieldX, kRedFieldY).x, at(kRedFieldX, kRedFieldY).y), 0) << run.session.Log();
        ASSERT_TRUE(run.Keys({"ctrl+a", "0", "Return"})) << run.session.Log();
        uint32_t typed = 0;
        EXPECT_TRUE(XvfbSession::WaitFor(
            [&] {
                return run.Pixel("typed", at(kNewColourX, kNewColourY).x, at(kNewColourX, kNewColourY).y, &typed) &&
                       Red(typed) < 0x10;
            },
            10.0))
            << std::hex << typed << "\n" << run.session.Log();
        // The second Return is OK: the picker's swatch takes the colour.
        ASSERT_TRUE(run.Keys({"Return"})) << run.session.Log();
        uint32_t chosen = 0;
        EXPECT_TRUE(XvfbSession::WaitFor(
            [&] {
                return run.Pixel("chosen", at(kSwatchX, kSwatchY).x, at(kSwatchX, kSwatchY).y, &chosen) &&
                       Red(chosen) < 0x10;
            },
            10.0))
            << std::hex << chosen << "\n" << run.session.Log();
        int status = -1;
        EXPECT_TRUE(run.session.TerminateDiscarding(&status)) << run.session.Log();
    }
}

// In the canvas size pane (window coordinates): the position button, where its mark
// stands for the top left and for the centre, the menu's rows "Top Left" and "Centre"
// with the place of a tick, and a point of the frame the painting covers only when it
// stands at the top left, and one it covers only when centred.
constexpr int32_t kPositionButtonX = 676;
constexpr int32_t kPositionButtonY = 391;
constexpr int32_t kMarkTopLeftX = 663;
constexpr int32_t kMarkTopLeftY = 387;
constexpr int32_t kMarkCentreX = 676;
constexpr int32_t kMarkCentreY = 392;
constexpr int32_t kTopLeftRowY = 400;
constexpr int32_t kCentreRowY = 480;
constexpr int32_t kRowX = 642;
constexpr int32_t kTickX = 606;
constexpr int32_t kFrameTopLeftX = 452;
constexpr int32_t kFrameTopLeftY = 412;
constexpr int32_t kFrameCentreX = 540;
constexpr int32_t kFrameCentreY = 475;

// The mark's yellow green, and the grey of a tick.
bool IsAccent(uint32_t rgb) { return (rgb >> 8 & 0xFF) > 0x90 && (rgb & 0xFF) < 0x40; }
bool IsInk(uint32_t rgb) { return (rgb >> 16 & 0xFF) < 0x90 && (rgb >> 8 & 0xFF) < 0x90 && (rgb & 0xFF) < 0x90; }

// After Top Left and then Centre are chosen, the frame shows the painting where it was
// put, the button's mark stands where the painting does, and the menu ticks the choice.
TEST(KelvranPaneKeys, TheCanvasSizePositionShowsTheChosenAnchor) {
    for (const KelvranLanguage& language : kKelvranLanguages) {
        SCOPED_TRACE(language.name);
        LanguageRun run(language, "canvas-size");
        std::string why;
        ASSERT_TRUE(run.Start(&why)) << why;
        ASSERT_TRUE(run.EditItem(kCanvasSizeRowY)) << run.session.Log();
        ASSERT_TRUE(XvfbSession::WaitFor(
            [&] { return !run.PaperAt("open", kPositionButtonX, kPositionButtonY); }, 10.0))
            << run.session.Log();
        // Twice as wide and high, proportions kept.
        ASSERT_TRUE(run.Keys({"ctrl+a", "2", "0", "4", "8", "Tab"})) << run.session.Log();
        const struct Choice {
            const char* name;
            int32_t rowY;
            int32_t markX, markY;
            bool topLeftCovered, centreCovered;
        } choices[] = {
            {"top left", kTopLeftRowY, kMarkTopLeftX, kMarkTopLeftY, true, false},
            {"centre", kCentreRowY, kMarkCentreX, kMarkCentreY, false, true},
        };
        for (const Choice& choice : choices) {
            SCOPED_TRACE(choice.name);
            ASSERT_EQ(run.ClickAt(kPositionButtonX, kPositionButtonY), 0) << run.session.Log();
            ASSERT_EQ(run.ClickAt(kRowX, choice.rowY), 0) << run.session.Log();
            ASSERT_EQ(run.session.MoveAway(), 0);
            const std::string tag = choice.name;
            EXPECT_EQ(run.PaperAt("frame-" + tag, kFrameTopLeftX, kFrameTopLeftY), choice.topLeftCovered);
            EXPECT_EQ(run.PaperAt("frame-" + tag, kFrameCentreX, kFrameCentreY), choice.centreCovered);
            uint32_t mark = 0;
            EXPECT_TRUE(run.Pixel("mark-" + tag, choice.markX, choice.markY, &mark) && IsAccent(mark))
                << std::hex << mark;
            // The menu again: the chosen row has its tick.
            ASSERT_EQ(run.ClickAt(kPositionButtonX, kPositionButtonY), 0) << run.session.Log();
            const std::string png = run.session.Screenshot("menu-" + tag);
            bool tick = false;
            for (int32_t dy = -4; dy <= 4 && !tick; ++dy)
                for (int32_t dx = -4; dx <= 4 && !tick; ++dx) {
                    uint32_t rgb = 0;
                    tick = run.session.PixelAt(png, run.g.x + kTickX + dx, run.g.y + choice.rowY + dy, &rgb) && IsInk(rgb);
                }
            EXPECT_TRUE(tick) << png;
            ASSERT_EQ(run.session.Key("Escape"), 0) << run.session.Log();
        }
        int status = -1;
        EXPECT_TRUE(run.session.TerminateDiscarding(&status)) << run.session.Log();
    }
}

}  // namespace
