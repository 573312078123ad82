// The custom colour frame on the application's window: where its drag stops, the keys
// and buttons that close it, the picture it captures and saves, and the other panes'
// return, once, on every way out.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/colour/CColPick.h"
#include "app/panes/floating/CKV2CustomColour.h"
#include "framework/FileIO/zCFPath.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/RefusedWrites.h"
#include "tests/support/TempFolder.h"

namespace {

class CustomColourTest : public ::testing::Test {
public:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // started harness.
        ASSERT_EQ(harness.Started(), kSuccess);
        // Panes then appear and vanish at once, so the tests can check them without running time.
        // The Return test switches animation back on for itself.
        harness.backdrop->paneAnimationEnabled = 0;
        std::filesystem::create_directories(harness.config_.File("data"));
        // May be null, so the tests check it before use.
        picker = PaneIn<CColPick>(harness.backdrop);
    }
    // A failed opening is only recorded here, because ASSERT cannot be used in a function that
    // returns a value. The result can be null, and callers have to test it.
    CKV2CustomColour* Open() {
        EXPECT_EQ(harness.backdrop->ShowCustomColourPane(), kSuccess);
        auto* pane = PaneIn<CKV2CustomColour>(harness.backdrop);
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    int32_t Key(int32_t key) { return harness.KeyDown(key); }
    // The backdrop's 0xFF00103D words, heard by a recorder standing in for the root.
    // Read at delivery: the word is the sender's local.
    std::vector<int32_t> FadeWords() const { return fadeWords; }
    void HearFadeWords() {
        fadeWords.clear();
        root.onMessage = [this](uint32_t id, int64_t param) {
            // A message without a word is kept as -1, so it still counts and breaks the comparison
            // with the expected single 1.
            if (id == kMsgStepPanesAside) fadeWords.push_back(param ? *reinterpret_cast<const int32_t*>(param) : -1);
            return 0;
        };
    }

    PaneHarness harness;
    host::FakeDialogs dialogs;
    TempFolder folder;
    CColPick* picker = nullptr;
    RecordingTarget root;
    std::vector<int32_t> fadeWords;
};

TEST_F(CustomColourTest, ShowingCentresThePictureArea) {
    CKV2CustomColour* pane = Open();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsShown());
    const zCRect& b = pane->rootWidget->bounds;
    const int32_t w = b.right - b.left;
    const int32_t h = b.bottom - b.top;
    // The window's centre is (512, 384). The picture area starts 5 pixels inside the frame and is
    // 14 narrower and 39 lower than it. A frame 214 wide has an area of 200, so it starts at 512 -
    // 100 - 5 = 407 and the area at 412.
    EXPECT_EQ(b.left, 512 - (w - 14) / 2 - 5);
    EXPECT_EQ(b.top, 384 - (h - 39) / 2 - 5);
    ASSERT_FALSE(harness.SavePaneShot("custom-colour").empty());
}

TEST_F(CustomColourTest, TheDragStopsAtTheEdges) {
    CKV2CustomColour* pane = Open();
    ASSERT_NE(pane, nullptr);
    // The handle moves with the frame, so its centre is worked out again for the second drag.
    CWidget* handle = pane->rootWidget->FindById(kCustomColourHandleId);
    ASSERT_NE(handle, nullptr);
    const int32_t w = pane->rootWidget->GetWidth();
    const int32_t h = pane->rootWidget->GetHeight();
    (void)harness.Click(PaneHarness::CentreOf(handle), 3,
                        [this](int) { harness.Shell().mouse = zCPoint(-3000, -3000); });
    // The frame's 5 pixel border may leave the window, which puts the picture area exactly at the
    // edge.
    EXPECT_EQ(pane->rootWidget->bounds.left, -5);
    EXPECT_EQ(pane->rootWidget->bounds.top, -5);
    (void)harness.Click(PaneHarness::CentreOf(handle), 3,
                        [this](int) { harness.Shell().mouse = zCPoint(9000, 9000); });
    // On the right, 14 - 5 = 9 pixels of border may leave, so the area again ends at the window's
    // edge. At the bottom also only 9 leave, although 39 - 5 = 34 lie below the area, so 25 pixels
    // of the lower strip stay in view.
    EXPECT_EQ(pane->rootWidget->bounds.left, 1024 - w + 9);
    EXPECT_EQ(pane->rootWidget->bounds.top, 768 - h + 9);
    EXPECT_TRUE(pane->IsShown());
}

TEST_F(CustomColourTest, ReturnCapturesWhatLayUnderTheFrameWithoutAFade) {
    CKV2CustomColour* pane = Open();
    ASSERT_NE(pane, nullptr);
    // Switched on after opening, so a closing fade would be possible; the checks after the key run
    // no time and so demand that the frame is gone at once.
    harness.backdrop->paneAnimationEnabled = 1;
    dialogs.script.push_back({host::DialogAnswer::kChosen, folder.Path(), "", {}, {}});
    // Copied before the key, so the later checks use the place where the frame stood when the
    // picture was taken.
    const zCRect b = pane->rootWidget->bounds;
    (void)Key(13);
    EXPECT_FALSE(pane->IsShown());
    // At once: the capture and the dialog have run before the key's dispatch ends.
    for (const auto& shown : harness.alerts.shown) ADD_FAILURE() << shown.text;
    // Fatal, because the next line reads the first save to learn the proposed file name.
    ASSERT_EQ(dialogs.saves.size(), 1u);
    const std::string saved = folder.Path() + "/" + dialogs.saves[0].name;
    ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
    CImage picture;
    zCString savedPath;
    savedPath.AssignUTF8(saved);
    ASSERT_EQ(LoadImageFromPath(zCFPath(savedPath), &picture), kSuccess);
    EXPECT_EQ(picture.width, (b.right - b.left) - 14);
    EXPECT_EQ(picture.height, (b.bottom - b.top) - 39);
    // What the window shows there now that the frame is gone.
    CImNav shown(harness.backdrop->offscreen, nullptr);
    CImNav captured(&picture, nullptr);
    ASSERT_TRUE(shown.valid && captured.valid);
    // The first, middle and last pixels are compared, so a capture shifted or cut at either end
    // can show. The offset of 5 is the frame's border, and the alpha byte is forced on because
    // only the colour matters.
    for (const zCPoint& at : {zCPoint(0, 0), zCPoint(picture.width / 2, picture.height / 2),
                              zCPoint(picture.width - 1, picture.height - 1)})
        EXPECT_EQ(captured.At(at.x, at.y) | 0xFF000000u, shown.At(b.left + 5 + at.x, b.top + 5 + at.y) | 0xFF000000u);
    if (picker) {
        EXPECT_EQ(picker->CustomPickerOn(), 1);
    }
}

TEST_F(CustomColourTest, ThePanesComeBackOnceOnEveryRoad) {
    struct Road {
        const char* name;
        std::function<void(CustomColourTest&, CKV2CustomColour*)> close;
        host::DialogAnswer answer;
        bool dialog;
    };
    const Road roads[] = {
        {"Escape", [](CustomColourTest& t, CKV2CustomColour*) { (void)t.Key(27); }, host::DialogAnswer::kCancelled, false},
        {"Cancel", [](CustomColourTest& t, CKV2CustomColour* p) {
             (void)t.harness.Click(PaneHarness::CentreOf(p->rootWidget->FindById(kCustomColourCancelId)));
         }, host::DialogAnswer::kCancelled, false},
        {"OK, dialog cancelled", [](CustomColourTest& t, CKV2CustomColour* p) {
             (void)t.harness.Click(PaneHarness::CentreOf(p->rootWidget->FindById(kCustomColourOkId)));
         }, host::DialogAnswer::kCancelled, true},
        {"Return, saved", [](CustomColourTest& t, CKV2CustomColour*) { (void)t.Key(13); }, host::DialogAnswer::kChosen, true},
    };
    for (const Road& road : roads) {
        CKV2CustomColour* pane = Open();
        ASSERT_NE(pane, nullptr);
        // The recorder takes the root's place only after the pane has opened, so what the opening
        // sends is not counted and the list holds the closing alone.
        zCServiceScope<zCCmdTarget> recording(gRootWidget, &root);
        root.messages.clear();
        HearFadeWords();
        dialogs.saves.clear();
        dialogs.script.clear();
        // Each road gets a fresh answer, even those that open no dialog. Clearing the script first
        // keeps an unused answer from reaching the next road.
        dialogs.script.push_back({road.answer, folder.Path(), "", {}, {}});
        const int32_t pickerWas = picker ? picker->CustomPickerOn() : 0;
        road.close(*this, pane);
        // Runs on well past the closing, so that a second, late message would be caught as well.
        harness.RunFor(600);
        EXPECT_FALSE(pane->IsShown()) << road.name;
        EXPECT_EQ(FadeWords(), std::vector<int32_t>{1}) << road.name;
        EXPECT_EQ(dialogs.saves.size(), road.dialog ? 1u : 0u) << road.name;
        // The saved road is left out because saving switches the custom picker on; every other
        // road must leave it as it was.
        if (picker && road.answer != host::DialogAnswer::kChosen) {
            EXPECT_EQ(picker->CustomPickerOn(), pickerWas) << road.name;
        }
        EXPECT_TRUE(harness.alerts.shown.empty()) << road.name;
    }
}

// A picture the system refuses to write is told once by the file's name and the system's
// reason; the picker keeps the picture it had.
TEST_F(CustomColourTest, APictureThatCannotBeWrittenIsToldByNameAndWhy) {
    for (const RefusedWrite& row : kRefusedWrites) {
        SCOPED_TRACE(row.name);
        // All that is to be checked returns as one string: the file name on the first line, then
        // each alert's title and text, then the picker's state. One comparison thus covers them
        // all, and a second alert would break it.
        const std::string told = RunRefusingWrites(row.refusal, [&] {
            CKV2CustomColour* pane = Open();
            if (!pane) return std::string("no pane");
            dialogs.script.push_back({host::DialogAnswer::kChosen, folder.Path(), "", {}, {}});
            harness.alerts.shown.clear();
            (void)Key(13);
            std::string text = dialogs.saves.empty() ? std::string("no dialog") : dialogs.saves[0].name;
            for (const auto& shown : harness.alerts.shown) text += "\n" + shown.title + " | " + shown.text;
            return text + "\npicker " + std::to_string(picker ? picker->CustomPickerOn() : 0);
        });
        const zCStringTable& table = *harness.app.GetStringTable();
        // The name proposed in the dialog is taken from the first line, so the test does not fix
        // it. Without a line break, as with "no pane", the whole text is taken and the comparison
        // below fails.
        const std::string file = told.substr(0, told.find('\n'));
        EXPECT_EQ(told, file + "\n" + table.GetStringField(110012, 0).ToUTF8() + " | " +
                            NotSavedText(table, file, row.reasonId) + "\npicker 0");
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "nothing is left";
    }
}

}  // namespace
