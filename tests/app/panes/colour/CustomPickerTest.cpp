// The colour picker's custom pickers: a picture in the wheel (unscaled at the wheel's
// size, scaled otherwise, cut by the wheel's shape either way), picking its pixels, the
// picture folders' submenus built from real folders in a temporary home, and the open
// dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/app/SupportFolder.h"
#include "app/core/CoreMessages.h"
#include "app/panes/colour/CColPick.h"
#include "app/tools/ToolMessages.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/resource/CResourcePool.h"
#include "framework/core/text/CTextList.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/app/panes/colour/ColourPickerWindow.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PictureBytes.h"

namespace {

namespace fs = std::filesystem;

// Narrows the text unit by unit with no encoding step, so the result is exact only while each unit
// fits in a char, as it does for the ASCII names compared here.
std::string CustomPickerUtf8(const zCString& text) {
    std::string out;
    for (int32_t i = 0; i < text.Length(); ++i) out.push_back(static_cast<char>(text[i]));
    return out;
}

// Neither picture folder is made by the fixture, only their paths are worked out. A test makes the
// ones it needs, mostly through WritePicture, so a folder that is absent stays a case that can be
// tested.
class CustomPickerTest : public ColourPickerWindow {
protected:
    void SetUp() override {
        ColourPickerWindow::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so without this check
        // the lines below would go on with a window that may not have started.
        if (HasFatalFailure()) return;
        appFolder = harness.resources_ + "/Custom Pickers";
        fs::create_directories(harness.config_.File("data"));
        zCFolderRef support;
        ASSERT_EQ(GetSupportFolder(support), kSuccess);
        userFolder = CustomPickerUtf8(support.GetPath()) + "/Custom Pickers";
    }
    // A solid PNG file at the path, its folders made.
    static void WritePicture(const std::string& path, uint32_t colour, int32_t side = 4) {
        fs::create_directories(fs::path(path).parent_path());
        const std::vector<uint8_t> bytes = SolidPicture("PNG", colour, side, side);
        // As above, a failure leaves this helper alone: the calling test runs on without the file.
        ASSERT_FALSE(bytes.empty());
        // The stream is a temporary, closed at the end of the statement, so the whole file is on
        // disk before a menu build looks for it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    static CTextList* PoolList(uint32_t id) {
        // The cast gives null for a resource of another type as well, so callers test one pointer
        // for both cases.
        return dynamic_cast<CTextList*>(gApplication->GetResourcePool(0)->FindById(id));
    }
    static CTextList* PoolList(const std::string& name) {
        return dynamic_cast<CTextList*>(gApplication->GetResourcePool(0)->FindByName(zCString(name.c_str())));
    }
    // The folder entries of the submenu (after its three fixed entries).
    static std::vector<std::string> FolderEntries() {
        std::vector<std::string> entries;
        CTextList* list = PoolList(kColPickCustomMenuId);
        // A missing list and a list with only its fixed entries both come back empty, so a test
        // that expects no entries has to look at the list itself too.
        if (!list) return entries;
        for (int32_t i = 3; i < list->texts.size; ++i) entries.push_back(CustomPickerUtf8(list->texts.data[i]));
        return entries;
    }
    // Reads the image the wheel holds at the time of the call, not the screen. The top byte of the
    // pixel is its alpha.
    CPixel WheelPixel(int32_t x, int32_t y) {
        CImNav nav(pick->wheel->image, nullptr);
        return nav.At(x, y);
    }
    std::string appFolder;
    std::string userFolder;
};

TEST_F(CustomPickerTest, PicturesOfAnySizeFillTheWheelCutToItsShape) {
    const int32_t w = pick->wheel->image->width;
    // The second size is no whole multiple of the first: a wheel 100 wide would get a picture of
    // 203. That pass also replaces a custom picture already showing, with no mode change in
    // between.
    for (const int32_t side : {w, 2 * w + 3}) {
        SCOPED_TRACE(side);
        // The picture is destroyed at the end of each pass, yet the pane is drawn after the loop,
        // so the wheel must not depend on the caller's picture staying alive.
        CImage picture(side, side);
        ASSERT_TRUE(picture.valid);
        {
            CImNav nav(&picture, nullptr);
            nav.Fill(0xFFC02040u);
        }
        ASSERT_EQ(pick->SetCustomPickerImage(&picture, 0), kSuccess);
        EXPECT_EQ(pick->CustomPickerOn(), 1);
        EXPECT_FALSE(pick->wheelMarker->IsVisible());
        EXPECT_EQ(WheelPixel(w - 1, w - 1), 0xFFC02040u);
        // The shape leaves out the top left corner but reaches the bottom right one. Only the
        // alpha is compared, as the colour bytes of a fully transparent pixel show nothing.
        EXPECT_EQ(WheelPixel(0, 0) >> 24, 0u);
        EXPECT_EQ(WheelPixel(w / 2, w - 1), 0xFFC02040u);
    }
    EXPECT_FALSE(harness.SavePaneShot("colour-picker-custom").empty());
    // A mode ends it.
    ASSERT_EQ(pick->SetPickerMode(1), kSuccess);
    EXPECT_EQ(pick->CustomPickerOn(), 0);
    EXPECT_TRUE(pick->wheelMarker->IsVisible());
    EXPECT_NE(pick->SetCustomPickerImage(nullptr, 0), kSuccess);
}

TEST_F(CustomPickerTest, TransparentPixelsPickNothingUntilTheDragReachesAnOpaqueOne) {
    const int32_t w = pick->wheel->image->width;
    CImage picture(w, w);
    {
        CImNav nav(&picture, nullptr);
        nav.Fill(0xFF30C050u);
    }
    ASSERT_EQ(pick->SetCustomPickerImage(&picture, 0), kSuccess);
    (void)Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, 0xFF000000u);
    std::vector<CPixel> seen;
    // One pixel in from the top left lies in the part the wheel's shape cuts away, although the
    // picture itself is opaque there.
    const zCPoint corner = At(pick->wheel, 1, 1);
    const zCPoint inside = At(pick->wheel, w - 5, w - 5);
    (void)harness.Click(corner, 4, [&](int pass) {
        // Starts at 0 so that a query nobody answers cannot pass for the opaque black set above.
        CPixel colour = 0;
        (void)Query(MsgTo::kBackbone, kMsgColourQuery, nullptr, &colour);
        seen.push_back(colour);
        // The mouse moves after the colour has been read, so this pass still reports what the
        // corner gave, and only later ones can pick the green inside.
        if (pass == 1) harness.Shell().mouse = inside;
    });
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], 0xFF000000u);
    EXPECT_EQ(seen[1], 0xFF000000u);
    EXPECT_EQ(pick->Colour().colour, 0xFF30C050u);
}

TEST_F(CustomPickerTest, AUserFolderWithTwoPicturesMakesOneSubmenu) {
    fs::create_directories(appFolder);
    WritePicture(userFolder + "/a.png", 0xFFFF0000u);
    WritePicture(userFolder + "/b.png", 0xFF00FF00u);
    std::ofstream(userFolder + "/notes.txt") << "not a picture";
    ASSERT_EQ(pick->BuildCustomPickerMenu(), kSuccess);
    const std::vector<std::string> entries = FolderEntries();
    // The text file adds nothing, and the empty application folder gives no entry of its own.
    ASSERT_EQ(entries.size(), 1u);
    // The part before the > is the entry's label, the part after it the name under which the
    // submenu's list is found in the resource pool.
    EXPECT_EQ(entries[0], "Custom Pickers>CUSTOMPICKER-Custom Pickers");
    CTextList* folder = PoolList("CUSTOMPICKER-Custom Pickers");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->texts.size, 2);
    EXPECT_EQ(pick->CustomPickerFiles().size, 2);
    // Choosing one shows it.
    ASSERT_EQ(pick->ChooseCustomPicker(static_cast<int32_t>(folder->ids.data[1]), 1), kSuccess);
    EXPECT_EQ(pick->CustomPickerOn(), 1);
    const int32_t w = pick->wheel->image->width;
    // The order in which a directory lists its files is not fixed, so the expected colour follows
    // from the name that landed at index 1: red for a.png, green for b.png.
    const CPixel expected = CustomPickerUtf8(folder->texts.data[1]) == "a.png" ? 0xFFFF0000u : 0xFF00FF00u;
    EXPECT_EQ(WheelPixel(w - 1, w - 1), expected);
}

TEST_F(CustomPickerTest, SameNamedFoldersShareASubmenuAndTextFilesAreLeftOut) {
    WritePicture(appFolder + "/Warm/red.png", 0xFFFF0000u);
    // The two folder names differ in case only. They must merge into one list of two pictures,
    // labelled with the application folder's spelling.
    WritePicture(userFolder + "/warm/orange.png", 0xFFFF8000u);
    fs::create_directories(appFolder + "/Words");
    std::ofstream(appFolder + "/Words/readme.txt") << "text";
    ASSERT_EQ(pick->BuildCustomPickerMenu(), kSuccess);
    const std::vector<std::string> entries = FolderEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], "Warm>CUSTOMPICKER-Warm");
    CTextList* warm = PoolList("CUSTOMPICKER-Warm");
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(warm->texts.size, 2);
}

TEST_F(CustomPickerTest, TwentyOneFoldersGiveTwentySubmenus) {
    for (int32_t i = 0; i < 21; ++i) WritePicture(appFolder + "/Set " + std::to_string(i) + "/p.png", 0xFF0000FFu);
    // The folder beyond the limit is dropped quietly: the build still succeeds.
    ASSERT_EQ(pick->BuildCustomPickerMenu(), kSuccess);
    EXPECT_EQ(FolderEntries().size(), 20u);
    // Built again, the list is trimmed back first.
    ASSERT_EQ(pick->BuildCustomPickerMenu(), kSuccess);
    // Entries left over from the first build would make this 40.
    EXPECT_EQ(FolderEntries().size(), 20u);
}

TEST_F(CustomPickerTest, MenuMarkupInNamesFromDiskIsReplaced) {
    // A raw > would split the entry in the wrong place, since it parts label from list name. Each
    // of >, ~ and % becomes one underscore, so A>B~C turns into A_B_C.
    WritePicture(appFolder + "/A>B~C/%odd>name.png", 0xFF808080u);
    ASSERT_EQ(pick->BuildCustomPickerMenu(), kSuccess);
    const std::vector<std::string> entries = FolderEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], "A_B_C>CUSTOMPICKER-A_B_C");
    // The list's name is built from the replaced text too, otherwise the entry would point at a
    // list that cannot be found.
    CTextList* folder = PoolList("CUSTOMPICKER-A_B_C");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->texts.size, 1);
    EXPECT_EQ(CustomPickerUtf8(folder->texts.data[0]), "_odd_name.png");
    // The file reference keeps the real name.
    ASSERT_EQ(pick->CustomPickerFiles().size, 1);
    EXPECT_NE(CustomPickerUtf8(pick->CustomPickerFiles().data[0]->GetPath()).find("%odd>name.png"), std::string::npos);
}

TEST_F(CustomPickerTest, AMissingApplicationFolderIsMadeAndGivesNoSubmenu) {
    // Guards the premise: if the fixture ever made this folder, the check after the build would
    // prove nothing.
    ASSERT_FALSE(fs::exists(appFolder));
    ASSERT_EQ(pick->BuildCustomPickerMenu(), kSuccess);
    EXPECT_TRUE(fs::is_directory(appFolder));
    EXPECT_TRUE(FolderEntries().empty());
    ASSERT_NE(PoolList(kColPickCustomMenuId), nullptr);
    EXPECT_EQ(PoolList(kColPickCustomMenuId)->texts.size, 3);
}

TEST_F(CustomPickerTest, ACancelledDialogIsSilentAndAChosenPictureIsShown) {
    host::FakeDialogs dialogs;
    dialogs.script.push_back({host::DialogAnswer::kCancelled, "", "", {}, {}});
    // Cancelling counts as success, raises no alert and leaves the wheel as it was.
    EXPECT_EQ(pick->LoadPickerImage(), kSuccess);
    EXPECT_TRUE(harness.alerts.shown.empty());
    EXPECT_EQ(pick->CustomPickerOn(), 0);
    const std::string file = harness.folder_.File("picked.png");
    WritePicture(file, 0xFF102030u, 16);
    dialogs.script.push_back({host::DialogAnswer::kChosen, file, "", {}, {}});
    EXPECT_EQ(pick->LoadPickerImage(), kSuccess);
    EXPECT_TRUE(harness.alerts.shown.empty());
    EXPECT_EQ(pick->CustomPickerOn(), 1);
    // A file that is no picture is reported.
    const std::string text = harness.folder_.File("words.png");
    // The name ends in .png, so only the contents can give the file away.
    std::ofstream(text) << "words";
    dialogs.script.push_back({host::DialogAnswer::kChosen, text, "", {}, {}});
    // The call succeeds even for an unreadable picture; the failure shows only as an alert, the
    // first one in this test.
    EXPECT_EQ(pick->LoadPickerImage(), kSuccess);
    EXPECT_EQ(harness.alerts.shown.size(), 1u);
}

}  // namespace
