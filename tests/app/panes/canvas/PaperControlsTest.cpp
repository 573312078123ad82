// The layer paper pane on the real backbone and layers: the rows of preset slots the
// window's height leaves room for, the pages of presets, the grain swatch in grey, and
// how the pane closes: Return and the right half of the confirm bar apply the paper to
// the layer and tell the owner, Escape and the left half leave the layer's paper.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/canvas/CKV2PaperControls.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/layers/LayerPaneMessages.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/app/panes/canvas/GrainPickerClicks.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace {

// An opaque colour, alpha in the top byte. The cancelling test relies on its differing from the
// paper the layer starts with, since otherwise an applied colour would look the same as an
// untouched one.
constexpr uint32_t kPaperTestColour = 0xFF336699u;

// GoogleTest builds a new fixture for each test, so the harness, the project and the recorded
// messages start afresh and no test depends on another's order.
class PaperControlsFixture : public ::testing::Test {
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the tests use pane without
    // checking it for null again.
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        pane = PaneIn<CKV2PaperControls>(harness.backdrop);
        ASSERT_NE(pane, nullptr);
        // The painting's size matters to the grain tests: at 800 x 600 a grain of 1600 x 1200 is
        // taken and one of 1601 x 1200 is refused.
        CProjectInfo project(800, 600, zCString(u"paper"), zCString(u""), 0);
        // The setup message goes out while the first window in the list is the current one. The
        // previous value is kept in tag and put back, so the tests run with the current window the
        // harness had set.
        CWindowBase* tag = harness.Shell().currentWindow;
        harness.Shell().currentWindow = GetWindowList().data[0];
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project), kSuccess);
        harness.Shell().currentWindow = tag;
    }
    // Gives the window the height asked for, draws it, shows the pane with owner as the target of
    // its messages, and runs the harness on until the pane is open. It returns void because the
    // ASSERT macros need that.
    void Open(int32_t windowHeight = 768) {
        if (harness.backdrop->GetHeight() != windowHeight) {
            ASSERT_EQ(harness.backdrop->SetSize(1024, windowHeight, 0), kSuccess);
            ASSERT_EQ(harness.backdrop->UpdateLayout(0), kSuccess);
        }
        // The window drawn once at its size: the pane blurs what it shows.
        (void)harness.backdrop->InvalidateBounds(0);
        harness.backdrop->RenderDirtyArea();
        ASSERT_EQ(pane->Show(1, 1, 0, 0, &owner), kSuccess);
        harness.RunFor(500);
        ASSERT_TRUE(pane->IsShown());
    }
    // Asks the backbone for the paper rather than reading pane->paper, so it tells what was
    // applied to the layer and not what the pane is still editing. A function that returns a value
    // can't use ASSERT, hence the EXPECT.
    uint32_t LayerColour() {
        CCanvasInfo record;
        CLayerPaperRequest request{&record, 0};
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &request), kSuccess);
        return record.paperColour;
    }
    // The pane's colour changed as the floating colour pane answers it.
    void PickColour(uint32_t colour) {
        ASSERT_EQ(pane->HandleMessage(kMsgColourChosen.id, nullptr, colour, 1), 0);
        // Makes sure the pane holds the new colour before it closes; without this, a pick that had
        // no effect would pass for a successful cancel.
        ASSERT_EQ(pane->paper->paperColour, colour);
    }
    // Writes count preset files into the preset folder. The paging test calls it before Open and
    // then finds the files in pane->presets.
    void WritePresets(int32_t count) {
        // The user's data folder, where the support folder is made.
        std::filesystem::create_directories(harness.config_.File("data"));
        zCFolderRef folder;
        ASSERT_EQ(GetSupportFolder(folder), kSuccess);
        ASSERT_EQ(folder.Append(PresetStringField(kPaperPresetFolderStringId)), kSuccess);
        if (!folder.Exists()) {
            ASSERT_EQ(folder.Create(), kSuccess);
        }
        for (int32_t i = 0; i < count; ++i) {
            CCanvasInfo preset;
            // Each preset gets its own colour, so a click can be traced to one file: i = 12 gives
            // 0xFF00000C.
            preset.paperColour = 0xFF000000u + static_cast<uint32_t>(i);
            zCFRef file;
            // Counting from 100 keeps the numbers at three digits, so the order by name is the
            // order by number; with bare numbers "Preset 10" would sort before "Preset 2". This
            // holds up to 900 presets.
            folder.GetFileRef(zCString(("Preset " + std::to_string(100 + i) + ".kvpaper").c_str()), file);
            ASSERT_EQ(preset.Save(file), kSuccess);
        }
    }
    // A blank PNG of that size in the configuration folder: its path.
    std::string WriteGrain(int32_t width, int32_t height) {
        CImage grain(width, height);
        EXPECT_TRUE(grain.valid);
        zCMemFile png;
        EXPECT_EQ(SaveImageToMemFile(&png, grain, zCString(u"PNG")), kSuccess);
        // Every call writes to the same path, so a second grain replaces the first, and a path
        // returned earlier then leads to the new picture.
        const std::string path = harness.config_.File("grain.png");
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before its path is handed out.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(png.GetBlock()->data), static_cast<std::streamsize>(png.GetSize()));
        return path;
    }
    CWidget* GrainSwatch() { return pane->paperSection->FindById(kPaperGrainSwatchId); }
    // The grain swatch's pixels as shown.
    std::vector<uint32_t> SwatchPixels() {
        // The swatch's picture is its first child. If that is no image widget the cast gives null,
        // and the result is an empty list.
        auto* face = dynamic_cast<CImWidget*>(GrainSwatch()->children.data[0]);
        std::vector<uint32_t> pixels;
        CImNav nav(face ? face->GetImage() : nullptr, nullptr);
        if (!nav.valid) return pixels;
        for (int32_t y = 0; y < face->GetImage()->height; ++y)
            for (int32_t x = 0; x < face->GetImage()->width; ++x) pixels.push_back(nav.At(x, y));
        return pixels;
    }
    // The grain as the backbone has it for the layer, to set beside pane->paper->grainName, which
    // is the pane's own.
    zCString LayerGrainName() {
        CCanvasInfo record;
        CLayerPaperRequest request{&record, 0};
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &request), kSuccess);
        return record.grainName;
    }
    // Slots without a preset stay in presetSlots with their button hidden, so the visible buttons
    // are counted, not the slots.
    int32_t ShownSlots() {
        int32_t shown = 0;
        for (int32_t i = 0; i < pane->presetSlots.size; ++i)
            shown += pane->presetSlots.data[i]->FindById(kNewFileSlotButtonId)->IsVisible() ? 1 : 0;
        return shown;
    }

    PaneHarness harness;
    // Borrowed from the harness's backdrop; the fixture doesn't delete it.
    CKV2PaperControls* pane = nullptr;
    RecordingTarget owner;
};

TEST_F(PaperControlsFixture, OpensOnTheLayersPaper) {
    CCanvasInfo record;
    record.paperColour = kPaperTestColour;
    CLayerPaperRequest request{&record, 0};
    // Sent, this message sets the layer's paper from the record; the helpers above use it as a
    // query to read the paper back. It has to come before Open, which is when the pane takes up
    // the layer's paper.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &request), kSuccess);
    Open();
    EXPECT_EQ(pane->layerIndex, 0);
    EXPECT_EQ(pane->paper->paperColour, kPaperTestColour);
    EXPECT_EQ(pane->rootWidget->GetWidth(), 1024);
    // The sections lie one below the other: presets, paper, confirm bar. Edges may touch but not
    // overlap.
    EXPECT_LE(pane->presetSection->bounds.bottom, pane->paperSection->bounds.top);
    EXPECT_LE(pane->paperSection->bounds.bottom, pane->confirmBar->bounds.top);
    EXPECT_FALSE(harness.SavePaneShot("layer-paper-pane").empty());
}

TEST_F(PaperControlsFixture, RowsFollowTheWindowsHeight) {
    // One row makes the section 261 high and each further row adds 108: two rows give 369, four
    // give 261 + 3 * 108 = 585. The 480 case shows that one row is kept however little room there
    // is.
    const struct {
        int32_t windowHeight;
        int32_t rows;
        int32_t sectionHeight;
    } cases[] = {{768, 2, 369}, {900, 4, 585}, {600, 1, 261}, {480, 1, 261}};
    for (const auto& c : cases) {
        Open(c.windowHeight);
        EXPECT_EQ(pane->rowsPerPage, c.rows) << c.windowHeight;
        EXPECT_EQ(pane->presetSlots.size, 3 * c.rows) << c.windowHeight;
        EXPECT_EQ(pane->presetSection->GetHeight(), c.sectionHeight) << c.windowHeight;
        // Escape (27) closes the pane, so that the next pass opens it again and the rows are
        // worked out for the new height.
        ASSERT_EQ(harness.KeyDown(27), kSuccess);
        harness.RunFor(500);
        EXPECT_FALSE(pane->IsShown());
    }
}

TEST_F(PaperControlsFixture, ThirteenPresetsFillTwoPagesOfFourRows) {
    WritePresets(13);
    // A height of 900 gives four rows of three slots, so twelve presets fill the first page and
    // the thirteenth falls on the second.
    Open(900);
    ASSERT_EQ(pane->presets.Count(), 13);
    EXPECT_EQ(pane->presetSlots.size, 12);
    EXPECT_EQ(ShownSlots(), 12);
    EXPECT_EQ(pane->ControlById(kNewFilePageNextId)->IsEnabled(), 1);
    EXPECT_EQ(pane->ControlById(kNewFilePageBackId)->IsEnabled(), 0);
    ASSERT_EQ(pane->ChangePresetPage(1, 0), kSuccess);
    EXPECT_EQ(pane->page, 1);
    EXPECT_EQ(ShownSlots(), 1);
    EXPECT_EQ(pane->ControlById(kNewFilePageNextId)->IsEnabled(), 0);
    // A click on the slot of page 1 takes the thirteenth preset.
    (void)harness.Click(PaneHarness::CentreOf(pane->presetSlots.data[0]->FindById(kNewFileSlotButtonId)));
    // Pages count from 0, so slot 0 of page 1 stands for preset 1 * 12 + 0 = 12.
    EXPECT_EQ(pane->paper->paperColour, pane->presets.At(12)->paperColour);
    EXPECT_FALSE(harness.SavePaneShot("layer-paper-pane-four-rows").empty());
}

// A click on the grain swatch opens the grain picker over the pane, and a click on the
// colour swatch the floating colour pane.
TEST_F(PaperControlsFixture, TheSwatchesOpenTheirPickers) {
    Open();
    const struct {
        uint32_t swatch;
        CPaneKind kind;
    } cases[] = {{kPaperGrainSwatchId, CPaneKind::kGrainPicker}, {kPaperColourSwatchId, CPaneKind::kFloatingColour}};
    for (const auto& c : cases) {
        CWidget* swatch = pane->paperSection->FindById(c.swatch);
        ASSERT_NE(swatch, nullptr);
        (void)harness.Click(PaneHarness::CentreOf(swatch));
        harness.RunFor(500);
        CBackdropPane* picker = harness.backdrop->Pane(c.kind);
        ASSERT_NE(picker, nullptr) << c.swatch;
        EXPECT_TRUE(picker->IsShown()) << c.swatch;
        EXPECT_TRUE(pane->IsShown()) << c.swatch;
        (void)harness.SavePaneShot("paper-swatch-" + std::to_string(c.swatch));
        (void)picker->Hide(0, 1, 0, 0);
        // Lets the picker finish hiding before the next pass clicks the other swatch.
        harness.RunFor(300);
    }
}

TEST_F(PaperControlsFixture, TheGrainSwatchShowsTheLayersGrainInGrey) {
    Open();
    pane->paper->grainName = zCString(u"");
    pane->paper->grainImage = nullptr;
    ASSERT_EQ(pane->UpdateGrainSwatch(0), kSuccess);
    auto* face = dynamic_cast<CImWidget*>(pane->paperSection->FindById(kPaperGrainSwatchId)->children.data[0]);
    ASSERT_NE(face, nullptr);
    CImNav nav(face->GetImage(), nullptr);
    ASSERT_TRUE(nav.valid);
    // Equal channels alone would also hold for a blank white swatch, so at least one darker pixel
    // is required as proof that a grain was drawn.
    bool anyDarker = false;
    for (int32_t y = 0; y < face->GetImage()->height; ++y)
        for (int32_t x = 0; x < face->GetImage()->width; ++x) {
            // A pixel is grey when its red (bits 16 to 23) and green (bits 8 to 15) equal its blue
            // (bits 0 to 7), as in 0xFF808080.
            const uint32_t p = nav.At(x, y);
            ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF) << x << "," << y;
            ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF) << x << "," << y;
            anyDarker = anyDarker || (p & 0xFF) < 0xFF;
        }
    EXPECT_TRUE(anyDarker);
}

TEST_F(PaperControlsFixture, CancellingLeavesTheLayersPaper) {
    const uint32_t before = LayerColour();
    for (const bool throughBar : {false, true}) {
        Open();
        PickColour(kPaperTestColour);
        if (throughBar) {
            // A quarter of the width is the middle of the left half. PointToWindow changes the
            // point in place, from the bar's coordinates to the window's that Click takes.
            const zCPoint left(pane->confirmBar->GetWidth() / 4, pane->confirmBar->GetHeight() / 2);
            zCPoint at = left;
            pane->confirmBar->PointToWindow(at);
            harness.Click(at);
        } else {
            ASSERT_EQ(harness.KeyDown(27), kSuccess);
        }
        harness.RunFor(500);
        EXPECT_FALSE(pane->IsShown()) << throughBar;
        EXPECT_EQ(LayerColour(), before) << throughBar;
    }
    // The messages aren't cleared between the passes, so this covers both ways of cancelling.
    EXPECT_TRUE(owner.messages.empty());
}

// The preview weighs a grain chosen from a file against the painting's size (800 x 600:
// sides up to 1600, pixels up to 1600 x 1200), not against the small preview's: it warns
// only of a grain the painting's layers would refuse.
TEST_F(PaperControlsFixture, ThePreviewWarnsOnlyOfAGrainThePaintingRefuses) {
    const struct {
        const char* name;
        int32_t width;
        int32_t height;
        bool warned;
    } rows[] = {
        {"as large as the painting takes", 1600, 1200, false},
        {"one column larger", 1601, 1200, true},
    };
    Open();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows use the same path with a different picture behind it, so the second
        // expectation holds only if the preview looks at the file again and doesn't go by an
        // unchanged name.
        pane->paper->grainName.AssignUTF8(WriteGrain(row.width, row.height));
        harness.alerts.shown.clear();
        ASSERT_EQ(pane->UpdatePreview(0), kSuccess);
        EXPECT_EQ(harness.alerts.shown.size(), row.warned ? 1u : 0u);
    }
}

// A click on the grain swatch opens the picker inside the window, and a click on a
// built-in grain picks it (last to first: each differs from the grain before).
TEST_F(PaperControlsFixture, AClickOnABuiltInGrainPicksIt) {
    Open();
    // slotId is unsigned, so the loop ends only while kGrainSlotFirstId is above 0; at 0 the
    // decrement would wrap round to the largest value.
    for (uint32_t slotId = kGrainSlotLastId; slotId >= kGrainSlotFirstId; --slotId) {
        SCOPED_TRACE(slotId);
        CKV2GrainPicker* picker = OpenGrainPickerByClick(harness, GrainSwatch());
        ASSERT_NE(picker, nullptr);
        if (slotId == kGrainSlotLastId) (void)harness.SavePaneShot("layer-paper-grain-picker");
        ClickGrainSlot(harness, picker, slotId);
        CImage grain;
        // A slot's id less kGrainImageOffset is the resource id of its grain, and the name that
        // resource loads with is the one the pane must hold.
        ASSERT_EQ(grain.GetFromRes(slotId - kGrainImageOffset, nullptr, nullptr), kSuccess);
        EXPECT_EQ(pane->paper->grainName.ToUTF8(), grain.name.ToUTF8());
    }
}

// Other Grain… with a picture the layers of the 800 x 600 painting refuse (sides up to
// 1600): one alert, and the swatch, the pane's paper and what Return applies keep the
// grain in use.
TEST_F(PaperControlsFixture, ARefusedGrainLeavesThePaneAsItWas) {
    const std::string refused = WriteGrain(1601, 1200);
    Open();
    const std::string before = pane->paper->grainName.ToUTF8();
    const std::string layerBefore = LayerGrainName().ToUTF8();
    const std::vector<uint32_t> shown = SwatchPixels();
    ASSERT_FALSE(shown.empty());
    host::FakeDialogs dialogs;
    // The scripted answer must be in place before the click on the other-grain button, which opens
    // the file dialog.
    dialogs.script.push_back({host::DialogAnswer::kChosen, refused, {}, {}, {}});
    CKV2GrainPicker* picker = OpenGrainPickerByClick(harness, GrainSwatch());
    ASSERT_NE(picker, nullptr);
    harness.alerts.shown.clear();
    (void)harness.Click(PaneHarness::CentreOf(picker->rootWidget->FindById(kGrainOtherButtonId)));
    harness.RunFor(500);
    ASSERT_EQ(dialogs.opens.size(), 1u);
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(harness.alerts.shown.size(), 1u);
    EXPECT_EQ(pane->paper->grainName.ToUTF8(), before);
    EXPECT_TRUE(SwatchPixels() == shown);
    (void)harness.SavePaneShot("layer-paper-refused-grain");

    // Cleared again so that the check after Return counts only alerts raised by applying: a
    // refused grain still held by the pane could show up there.
    harness.alerts.shown.clear();
    ASSERT_EQ(harness.KeyDown(13), kSuccess);
    harness.RunFor(500);
    EXPECT_FALSE(pane->IsShown());
    EXPECT_TRUE(harness.alerts.shown.empty());
    EXPECT_EQ(LayerGrainName().ToUTF8(), layerBefore);
}

TEST_F(PaperControlsFixture, ReturnAndTheRightHalfApplyAndClose) {
    // Two colours, so the second pass can't succeed on what the first left on the layer.
    const uint32_t colours[2] = {kPaperTestColour, 0xFF884422u};
    for (const bool throughBar : {false, true}) {
        owner.messages.clear();
        Open();
        PickColour(colours[throughBar ? 1 : 0]);
        if (throughBar) {
            zCPoint at(pane->confirmBar->GetWidth() * 3 / 4, pane->confirmBar->GetHeight() / 2);
            pane->confirmBar->PointToWindow(at);
            harness.Click(at);
        } else {
            ASSERT_EQ(harness.KeyDown(13), kSuccess);
        }
        harness.RunFor(500);
        EXPECT_FALSE(pane->IsShown()) << throughBar;
        EXPECT_EQ(LayerColour(), colours[throughBar ? 1 : 0]) << throughBar;
        // Exactly one message for each closing; the ASSERT also guards the access to messages[0]
        // below.
        ASSERT_EQ(owner.messages.size(), 1u) << throughBar;
        EXPECT_EQ(owner.messages[0].id, kMsgLayerPaperChanged.id);
        EXPECT_EQ(owner.messages[0].param, 0);
    }
}

}  // namespace
