// The about pane on the application's window: the page its link opens with and without
// the provider's files, the provider's logo text by interface language, the keys and
// buttons that close it, and its column over the blurred window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/panes/PaneKinds.h"
#include "app/panes/about/CKV2About.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/host/fake/FakeLauncher.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/support/PaneHarness.h"
#include "tools/zrf/ZrfPack.h"

namespace {

// The provider's logo panel: a white panel holding the text widget the pane fills.
constexpr const char* kProviderScript = R"(version 3
record imwg 900 "OEM_LogoPane"
  vsbl 1
  colr 0xFFFFFFFF
  xsiz 320
  ysiz 140
  hier
    child txwg "OEM_Text"
end
record txwg 901 "OEM_Text"
  vsbl 1
  colr 0xFF202020
  font "Helvetica"
  fsiz 14
  xpos 10
  ypos 60
  xsiz 300
  ysiz 20
  text "resource text"
end
)";

// The column's lines are drawn inside their panels, their letters clear of the frame:
// what a line changes in the window lies within its panel's face, with at least the
// face on each side its row asks for. The sides keep 4 pixels; the version line keeps
// as much face above it as the other panels' first lines do, and the table's values as
// much beside the frame at their right as the save prompt's texts keep at their left
// (its frame's edge line 10 pixels before their first letter).
void ExpectLinesClearOfTheirFrames(PaneHarness& harness, CKV2About* about) {
    // Open only records a failed lookup and still returns null, so the pointer is checked here
    // before anything reads through it.
    ASSERT_NE(about, nullptr);
    // Two renders of the window are compared below, and a pixel still changing by itself would be
    // counted as the line's, so the window runs on first.
    harness.RunFor(4000);
    constexpr int32_t kSide = 4;
    constexpr int32_t kRoomAbove = 8;
    constexpr int32_t kRoom = 10;
    const struct {
        uint32_t panel;
        uint32_t line;
        int32_t left, top, right, bottom;  // the face kept on each side
    } rows[] = {
        {kAboutTablePanelId, 1121, kSide, kSide, kSide, kSide},
        {kAboutTablePanelId, 1122, kSide, kSide, kSide, kSide},
        {kAboutTablePanelId, 1123, kSide, kSide, kSide, kSide},
        {kAboutTablePanelId, 1124, kSide, kSide, kSide, kSide},
        {kAboutTablePanelId, 1125, kSide, kSide, kRoom, kSide},
        {kAboutTablePanelId, 1126, kSide, kSide, kRoom, kSide},
        {kAboutTablePanelId, 1127, kSide, kSide, kRoom, kSide},
        {kAboutTablePanelId, 1128, kSide, kSide, kRoom, kSide},
        {kAboutVersionPanelId, kAboutVersionLineId, kSide, kRoomAbove, kSide, kSide},
        {kAboutVersionPanelId, kAboutSecondLineId, kSide, kSide, kSide, kSide},
    };
    // The renders are flat arrays of pixels, row after row. This width turns an index back into a
    // column and a row.
    const int32_t width = harness.backdrop->offscreen->width;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "line " << row.line);
        CWidget* panel = about->rootWidget->FindById(row.panel);
        ASSERT_NE(panel, nullptr);
        // The frame is drawn where the panel's face turns opaque, inside its shadow's margin.
        auto* face = dynamic_cast<CImWidget*>(panel);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->GetImage(), nullptr);
        CImNav nav(face->GetImage(), nullptr);
        ASSERT_TRUE(nav.valid);
        // The top byte of a pixel is its alpha. From 128 up it counts as face, below that as
        // shadow or margin.
        const auto opaque = [&](int32_t x, int32_t y) { return (nav.At(x, y) >> 24) >= 128; };
        // The rectangle starts as the whole image and each side moves inwards to the first opaque
        // pixel, searched along the middle column for top and bottom and the middle row for left
        // and right. Right and bottom are one past the last opaque pixel: with columns 6 to 93
        // opaque in an image 100 wide, left is 6 and right 94. The second loop of each pair stops
        // at the first one's result, so an image with no opaque pixel there gives an empty
        // rectangle, not a read out of range.
        zCRect frame(0, 0, nav.width, nav.height);
        while (frame.top < nav.height && !opaque(nav.width / 2, frame.top)) ++frame.top;
        while (frame.bottom > frame.top && !opaque(nav.width / 2, frame.bottom - 1)) --frame.bottom;
        while (frame.left < nav.width && !opaque(frame.left, nav.height / 2)) ++frame.left;
        while (frame.right > frame.left && !opaque(frame.right - 1, nav.height / 2)) --frame.right;
        // The scan gave positions inside the panel, while the pixels compared below are the
        // window's. Both must be in window coordinates before they are subtracted.
        panel->RectToWindow(frame);
        CWidget* line = panel->FindById(row.line);
        ASSERT_NE(line, nullptr);
        const std::vector<uint32_t> with = harness.RenderWindow();
        (void)line->SetVisible(0, 0);
        // Only the line's visibility changes between the two renders, so the pixels that differ
        // are the ones it draws. It is shown again right after, so that the next row starts from
        // the same window.
        const std::vector<uint32_t> without = harness.RenderWindow();
        (void)line->SetVisible(1, 0);
        // One index walks both renders, so they must be equally long.
        ASSERT_EQ(with.size(), without.size());
        // What the line draws, from its first pixel to one past its last.
        zCRect drawn(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
        for (size_t i = 0; i < with.size(); ++i) {
            if (with[i] == without[i]) continue;
            // With a window 800 wide, index 1605 is column 5 of row 2.
            const int32_t x = static_cast<int32_t>(i) % width;
            const int32_t y = static_cast<int32_t>(i) / width;
            drawn.left = std::min(drawn.left, x);
            drawn.top = std::min(drawn.top, y);
            drawn.right = std::max(drawn.right, x + 1);
            drawn.bottom = std::max(drawn.bottom, y + 1);
        }
        // If no pixel differed, the rectangle still holds its starting extremes, with left far
        // greater than right. Stopping here also keeps those extremes out of the subtractions
        // below, which could overflow.
        ASSERT_LT(drawn.left, drawn.right) << "the line draws nothing";
        EXPECT_GE(drawn.left - frame.left, row.left) << "left, the panel from " << frame.left;
        EXPECT_GE(drawn.top - frame.top, row.top) << "above, the panel from " << frame.top;
        // Both right edges are one past the last pixel, so their difference is the number of face
        // columns left free. A face ending at 800 and a line ending at 790 leave 10, just enough
        // for a row that asks for kRoom.
        EXPECT_GE(frame.right - drawn.right, row.right) << "right, the panel to " << frame.right;
        EXPECT_GE(frame.bottom - drawn.bottom, row.bottom) << "below, the panel to " << frame.bottom;
    }
}

class AboutPaneTest : public ::testing::Test {
protected:
    // The default argument lets the test framework build the fixture without arguments, while the
    // derived fixtures pass their language. It has to come through the constructor because the
    // harness takes it when it is built.
    explicit AboutPaneTest(PaneHarness::Language language = PaneHarness::Language::kEnglish) : harness(language) {}

    // A fatal failure in SetUp keeps the test's body from running, so no test works on a program
    // that did not start.
    void SetUp() override { ASSERT_EQ(harness.Started(), kSuccess); }

    // The provider's resource file and its string table (key, text), beside the program.
    void WriteProviderFiles(const std::vector<std::pair<std::u16string, std::u16string>>& keys) {
        const zrf::PackOutput packed = zrf::Pack(kProviderScript, "provider.zrs", "");
        ASSERT_TRUE(packed.errors.empty()) << packed.errors.front();
        // Opening the stream empties an existing file, so a test may call this repeatedly and each
        // call replaces the last one's entries. Both streams close when the function returns, so
        // the files are complete before a pane is created.
        std::ofstream resources(harness.resources_ + "/provider.zrf", std::ios::binary);
        resources.write(reinterpret_cast<const char*>(packed.bytes.data()),
                        static_cast<std::streamsize>(packed.bytes.size()));
        std::ofstream strings(harness.resources_ + "/provider.zsf", std::ios::binary);
        uint32_t id = 1;
        const auto line = [&](const std::u16string& text) {
            // Each UTF-16 unit is written low byte first, and the line ends in a line feed
            // followed by a carriage return, in that order. The 17 units of OEM_LogoString_EN thus
            // take (17 + 2) * 2 = 38 bytes.
            for (char16_t unit : text + u"\n\r") {
                strings.put(static_cast<char>(unit & 0xFF));
                strings.put(static_cast<char>(unit >> 8));
            }
        };
        for (const auto& [key, text] : keys) {
            // An entry is two 32-bit numbers, a running id from 1 and a zero, followed by the key
            // and its text as two ended lines.
            const uint32_t head[2] = {id++, 0};
            strings.write(reinterpret_cast<const char*>(head), sizeof head);
            line(key);
            line(text);
        }
    }

    CKV2About* Open() {
        // Fatal assertions can only stand in functions returning void, so this one records
        // failures and returns what it found. Callers check for null themselves.
        EXPECT_EQ(harness.backdrop->ShowAboutPane(), kSuccess);
        auto* about = PaneIn<CKV2About>(harness.backdrop);
        EXPECT_NE(about, nullptr);
        return about;
    }
    void ClickLink(CKV2About* about) {
        (void)harness.Click(PaneHarness::CentreOf(about->rootWidget->FindById(kAboutLinkId)));
    }
    // The expected address is read from the program's own string table, so the tests hold no copy
    // of it that would have to follow a change.
    std::string BuiltInPage() { return harness.app.GetStringTable()->GetStringField(kAboutPageTextId, 0).ToUTF8(); }
    std::string LogoText(CKV2About* about) {
        auto* text = about->logoPanel ? dynamic_cast<CTxWidget*>(about->logoPanel->FindByName(zCString(u"OEM_Text")))
                                      : nullptr;
        // A missing panel or text widget gives a marker text, so that a comparison fails with a
        // readable value instead of reading through null.
        return text ? text->GetText().ToUTF8() : "(none)";
    }

    PaneHarness harness;
    // The tests read the addresses it was asked to open from its opened list, and set result and
    // failLate to choose how an opening ends.
    host::FakeLauncher launcher;
};

TEST_F(AboutPaneTest, WithoutProviderFilesTheLinkOpensTheBuiltInPage) {
    CKV2About* about = Open();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->IsShown());
    EXPECT_EQ(about->logoPanel, nullptr);
    EXPECT_TRUE(about->providerPage.Length() == 0);
    ClickLink(about);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], BuiltInPage());
    // Following the link leaves the pane open.
    EXPECT_TRUE(about->IsShown());
}

TEST_F(AboutPaneTest, LanguageCodes) {
    // The ids from 0xB2D05E26 to 0xB2D05E2E each have a code. The ids just outside that range on
    // either side, and zero, check that anything else falls back to EN.
    const std::pair<uint32_t, const char*> cases[] = {
        {0xB2D05E26, "EN"}, {0xB2D05E27, "FR"}, {0xB2D05E28, "DE"}, {0xB2D05E29, "NL"}, {0xB2D05E2A, "IT"},
        {0xB2D05E2B, "ES"}, {0xB2D05E2C, "JA"}, {0xB2D05E2D, "RU"}, {0xB2D05E2E, "CH"}, {0xB2D05E2F, "EN"},
        {0xB2D05E25, "EN"}, {0, "EN"},
    };
    for (const auto& [id, code] : cases) EXPECT_EQ(zCString(CKV2About::LanguageCode(id)).ToUTF8(), code) << id;
}

TEST_F(AboutPaneTest, AnUnknownLanguageReadsTheEnglishLogoText) {
    WriteProviderFiles({{u"OEM_LogoString_EN", u"Painted for you by the provider"},
                        {u"OEM_LogoString_FR", u"Peint pour vous"}});
    // This gives 0xB2D05E3A, past the last id with a code of its own, so the EN entry is expected
    // although a French one is there too. It is set before the pane is opened, as the provider's
    // files are written before it.
    harness.app.languageId = 0xB2D05E26 + 20;
    CKV2About* about = Open();
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->logoPanel, nullptr);
    EXPECT_EQ(LogoText(about), "Painted for you by the provider");
    // The panel grew around the wrapped text and stands in the left half.
    auto* text = dynamic_cast<CTxWidget*>(about->logoPanel->FindByName(zCString(u"OEM_Text")));
    EXPECT_EQ(text->GetWidth(), kAboutProviderTextWidth);
    // The height follows the text after wrapping, plus a fixed 101 pixels: a text 40 high gives a
    // panel of 141, whatever the 140 in the script says.
    EXPECT_EQ(about->logoPanel->GetHeight(), text->GetHeight() + 101);
    const int32_t rw = about->rootWidget->GetWidth();
    // The panel's middle lies at a quarter of the window's width. With a root 1000 wide and a
    // panel 320 wide, its left edge is 250 - 160 = 90.
    EXPECT_EQ(about->logoPanel->bounds.left, rw / 4 - about->logoPanel->GetWidth() / 2);
    // Without a purchase page the built-in one stays.
    ClickLink(about);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], BuiltInPage());
}

TEST_F(AboutPaneTest, OnlyWebAddressesAreOpened) {
    struct PageCase {
        const char16_t* page;
        bool opened;
    };
    // The scheme decides, in capitals or small letters: http and https are opened, while other
    // schemes and a text with no scheme are refused.
    const PageCase cases[] = {{u"https://provider.example/buy", true},
                              {u"HTTP://provider.example/", true},
                              {u"file:///etc/passwd", false},
                              {u"javascript:alert(1)", false},
                              {u"-e /bin/sh", false}};
    for (const PageCase& c : cases) {
        WriteProviderFiles({{u"OEM_PurchasePage", c.page}});
        CKV2About about;
        ASSERT_EQ(about.Create(nullptr, nullptr), kSuccess);
        // The pane keeps the page just as the file gives it, even one it will not open. The
        // refusal comes in OpenProviderPage, not on reading.
        EXPECT_EQ(about.providerPage.ToUTF8(), zCString(c.page).ToUTF8());
        launcher.opened.clear();
        harness.alerts.shown.clear();
        about.OpenProviderPage();
        // Exactly one of two things happens in each case: the launcher gets the address and no
        // alert appears, or the launcher gets nothing and one alert does.
        EXPECT_EQ(launcher.opened.size(), c.opened ? 1u : 0u) << zCString(c.page).ToUTF8();
        const std::string failed = harness.app.GetStringTable()->GetStringField(kAboutOpenFailedId, 0).ToUTF8();
        ASSERT_EQ(harness.alerts.shown.size(), c.opened ? 0u : 1u) << zCString(c.page).ToUTF8();
        if (!c.opened) {
            EXPECT_EQ(harness.alerts.shown[0].title, failed);
        }
        // The pane is local to this pass, so its root is taken out of the window before the pane
        // goes, and the next pass does not meet it there.
        CWidget* root = about.GetRootWidget();
        if (root && root->parent) (void)root->parent->DeleteChild(root, 0);
    }
}

// A link the opener cannot show, at once or later, is told once as a page that could not
// be opened, naming it.
TEST_F(AboutPaneTest, ALinkThatCannotBeOpenedIsToldAsAPage) {
    // The result is what the launcher answers at once, and failLate makes an opening it accepted
    // fail when the openers are polled. In the last row the launcher would accept, so the alert
    // can only come from the pane's own check of the address.
    const struct {
        const char* name;
        const char16_t* page;
        bool result;
        bool failLate;
    } rows[] = {
        {"refused at once", u"https://provider.example/buy", false, false},
        {"fails later", u"https://provider.example/buy", true, true},
        {"not a web address", u"file:///etc/passwd", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteProviderFiles({{u"OEM_PurchasePage", row.page}});
        CKV2About about;
        ASSERT_EQ(about.Create(nullptr, nullptr), kSuccess);
        launcher.result = row.result;
        launcher.failLate = row.failLate;
        harness.alerts.shown.clear();
        about.OpenProviderPage();
        (void)launcher.PollOpeners();
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        EXPECT_EQ(harness.alerts.shown[0].title, "The web page could not be opened.");
        EXPECT_NE(harness.alerts.shown[0].text.find(zCString(row.page).ToUTF8()), std::string::npos);
        (void)launcher.PollOpeners();
        // The second poll must add nothing: a failure already told is not told again.
        EXPECT_EQ(harness.alerts.shown.size(), 1u);
        CWidget* root = about.GetRootWidget();
        if (root && root->parent) (void)root->parent->DeleteChild(root, 0);
    }
    launcher.result = true;
    launcher.failLate = false;
}

TEST_F(AboutPaneTest, KeysAndTheCloseButtonHideIt) {
    // With the animation off, a closed pane counts as hidden at once, so IsShown can be checked
    // right after the key.
    harness.backdrop->paneAnimationEnabled = 0;
    // These are the codes of Return and Escape. The 'x' sent before each shows that other keys do
    // not close the pane.
    for (int32_t key : {13, 27}) {
        CKV2About* about = Open();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(harness.backdrop->ModalPaneCount(), 1);
        zHandledCell handled = 0;
        (void)harness.backdrop->DispatchKeyDown(&handled, 'x');
        EXPECT_TRUE(about->IsShown());
        (void)harness.backdrop->DispatchKeyDown(&handled, key);
        EXPECT_FALSE(about->IsShown()) << key;
        // Hiding must also give up the pane's modal place and its capture of input, or the window
        // behind would stay blocked.
        EXPECT_EQ(harness.backdrop->ModalPaneCount(), 0);
        EXPECT_EQ(harness.backdrop->captureStack.size, 0);
    }
    CKV2About* about = Open();
    (void)harness.Click(PaneHarness::CentreOf(about->rootWidget->FindById(kAboutCloseId)));
    EXPECT_FALSE(about->IsShown());
    // Neither the keys nor the close button may open the link on the way out.
    EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(AboutPaneTest, TheColumnStandsRightOfTheMiddle) {
    // A stroke on the canvas, so that the blurred window shows something.
    const zCPoint origin = GetCurrentWindowGlobal()->GetPosition();
    // The pointer is held in two places, relative to the window in the shell and on the screen in
    // the input, so both are moved together and differ by the window's origin.
    const auto pointer = [&](const zCPoint& at) {
        harness.Shell().mouse = at;
        harness.input.pointerX = origin.x + at.x;
        harness.input.pointerY = origin.y + at.y;
    };
    pointer(zCPoint(150, 300));
    (void)harness.Click(zCPoint(150, 300), 40,
                        [&](int pass) { pointer(zCPoint(150 + pass * 14, 300 + pass * 6)); });
    CKV2About* about = Open();
    ASSERT_NE(about, nullptr);
    const int32_t rw = about->rootWidget->GetWidth();
    const int32_t rh = about->rootWidget->GetHeight();
    EXPECT_EQ(rw, harness.backdrop->GetWidth());
    EXPECT_EQ(rh, harness.backdrop->GetHeight());
    ASSERT_EQ(about->panels.size, 6);
    int32_t total = 0;
    // The gap of 10 counts only between panels, hence none before the first. Six panels of 50 make
    // 300 + 5 * 10 = 350, and in a root 800 high the first then starts at 400 - 175 = 225 and the
    // second at 285.
    for (int32_t i = 0; i < about->panels.size; ++i) total += about->panels.data[i]->GetHeight() + (i ? 10 : 0);
    int32_t y = rh / 2 - total / 2;
    for (int32_t i = 0; i < about->panels.size; ++i) {
        CWidget* panel = about->panels.data[i];
        EXPECT_EQ(panel->bounds.left, rw / 2 + 40) << i;
        EXPECT_EQ(panel->bounds.top, y) << i;
        y += panel->GetHeight() + 10;
    }
    CWidget* emblem = about->rootWidget->FindById(kAboutEmblemId);
    // The emblem ends 40 pixels left of the middle and the column starts 40 right of it, which
    // leaves 80 between them.
    EXPECT_EQ(emblem->bounds.right, rw / 2 - 40);
    EXPECT_FALSE(about->rootWidget->FindById(kAboutHiddenChildId)->IsVisible());
    // The long text wraps at 380 pixels.
    EXPECT_EQ(about->rootWidget->FindById(kAboutLongTextId)->GetWidth(), kAboutLongTextWidth);
    ASSERT_FALSE(harness.SavePaneShot("about").empty());
    // The window's own picture is left as it was drawn: only the pane's copy is blurred.
    zHandledCell handled = 0;
    (void)harness.backdrop->DispatchKeyDown(&handled, 27);
    // This test does not switch the pane animation off, so the window runs on after the closing
    // key before its picture is taken.
    harness.RunFor(600);
    ASSERT_FALSE(harness.SavePaneShot("about-closed").empty());
}

class AboutPaneGermanTest : public AboutPaneTest {
protected:
    AboutPaneGermanTest() : AboutPaneTest(PaneHarness::Language::kGerman) {}
};

TEST_F(AboutPaneGermanTest, APurchasePageWithoutTheLanguagesLogoText) {
    WriteProviderFiles({{u"OEM_PurchasePage", u"https://provider.example/kaufen"},
                        {u"OEM_LogoString_EN", u"English only"}});
    CKV2About* about = Open();
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->logoPanel, nullptr);
    // A known language without a logo text of its own keeps the text from the resource script and
    // does not borrow the English one. Only an unknown language reads the EN entry.
    EXPECT_EQ(LogoText(about), "resource text");
    ClickLink(about);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], "https://provider.example/kaufen");
}

// The same check runs in English, German and French, since a translation changes how far a line
// reaches towards its frame.
TEST_F(AboutPaneTest, TheLinesKeepClearOfTheirFrames) { ExpectLinesClearOfTheirFrames(harness, Open()); }

TEST_F(AboutPaneGermanTest, TheLinesKeepClearOfTheirFrames) { ExpectLinesClearOfTheirFrames(harness, Open()); }

class AboutPaneFrenchTest : public AboutPaneTest {
protected:
    AboutPaneFrenchTest() : AboutPaneTest(PaneHarness::Language::kFrench) {}
};

TEST_F(AboutPaneFrenchTest, TheLinesKeepClearOfTheirFrames) { ExpectLinesClearOfTheirFrames(harness, Open()); }

}  // namespace
