// The new painting pane and the grain picker on the real backbone and canvas: the size
// entries' limits and units, the layout, the paper dials, the presets' pages, the size
// presets, the grain picker's choice and the painting it makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/file/PaintingPictures.h"
#include "app/core/preset/CKV3SizePreset.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/canvas/CKV2GrainPicker.h"
#include "app/panes/canvas/CKV2PaperControls.h"
#include "app/panes/canvas/CNewFile.h"
#include "app/panes/canvas/CPaperPane.h"
#include "app/panes/canvas/PaintingSize.h"
#include "app/panes/dials/CKV2DialControl.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/tools/canvas/CProxyCanvas.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/zError.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/CTextList.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageTile.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/app/panes/canvas/GrainPickerClicks.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PngHeader.h"
#include "tests/support/ProgressStartListener.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs the new painting pane and the grain picker inside a started harness. Each test begins with
// a 720 by 720 painting open and the pane shown on it. The tests then act on the pane, either by
// calling its methods or through clicks and keys, and read the outcome from its fields, its entry
// texts, the alerts told or the project the backbone returns. Where a test makes a painting, it
// first points the shell's current window at the first window of the list and puts the old one
// back afterwards.
class NewFilePaneFixture : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use `pane` and `picker`
    // without checking them for null again.
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        pane = PaneIn<CNewFile>(harness.backdrop);
        picker = PaneIn<CKV2GrainPicker>(harness.backdrop);
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(picker, nullptr);
        // The painting comes before the pane is shown, because the pane fills its entries from the
        // painting open at that moment.
        NewPainting(720, 720);
        ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
        ASSERT_TRUE(pane->IsShown());
    }
    // Sets up a blank painting named "new" through the backbone. A failed assertion leaves this
    // helper alone, not its caller, so the caller's next steps still run. Tests also call it
    // between cases to get back to a known size.
    void NewPainting(int32_t width, int32_t height) {
        CProjectInfo project(width, height, zCString(u"new"), zCString(u""), 0);
        CWindowBase* tag = harness.Shell().currentWindow;
        // The setup message is sent with the first window of the list as the current one, so the
        // list must not be empty.
        harness.Shell().currentWindow = GetWindowList().data[0];
        const int32_t result = Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project);
        // The old window is put back before the result is asserted, so a failure cannot leave the
        // shell on the wrong window.
        harness.Shell().currentWindow = tag;
        ASSERT_EQ(result, kSuccess);
    }
    std::string Text(uint32_t id) { return pane->EntryText(id).ToUTF8(); }
    // Replaces the entry's text without committing it: `pixelSize` and `resolution` follow only
    // once a commit method or CreatePainting reads the entry.
    void Type(uint32_t id, const char16_t* text) { ASSERT_EQ(pane->SetEntryText(id, zCString(text), 0), kSuccess); }
    CKV2Control* Control(uint32_t id) { return pane->ControlById(id); }

    PaneHarness harness;
    // Both pointers are borrowed from the harness's backdrop; the fixture never deletes them.
    CNewFile* pane = nullptr;
    CKV2GrainPicker* picker = nullptr;
};

TEST_F(NewFilePaneFixture, OpensOnTheCurrentPainting) {
    EXPECT_EQ(pane->pixelSize, zCPoint(720, 720));
    EXPECT_EQ(Text(kNewFileWidthId), "720");
    EXPECT_EQ(Text(kNewFileResolutionId), "72");
    EXPECT_EQ(pane->paper->grainName.ToUTF8(), "PP_FinePaper");
    EXPECT_EQ(pane->paper->paperAmount, 255);
    EXPECT_FALSE(harness.SavePaneShot("new-painting-pane").empty());
}

// Sizes below 50 are raised and sizes above 32000 are lowered, in the pixels and in the text
// alike. 999999999999 does not fit in 32 bits, so it also shows that a huge entry ends at the
// limit instead of wrapping round. The last case, 640, shows that a size in range still passes
// unchanged after three limited ones.
TEST_F(NewFilePaneFixture, PixelEntriesStayWithinLimits) {
    const struct {
        const char16_t* typed;
        int32_t pixels;
        const char* shown;
    } cases[] = {{u"0", 50, "50"}, {u"40000", 32000, "32000"}, {u"999999999999", 32000, "32000"},
                 {u"640", 640, "640"}};
    for (const auto& c : cases) {
        Type(kNewFileWidthId, c.typed);
        ASSERT_EQ(pane->CommitSizeEntry(kNewFileWidthId, 0), kSuccess);
        EXPECT_EQ(pane->pixelSize.x, c.pixels) << Text(kNewFileWidthId);
        EXPECT_EQ(Text(kNewFileWidthId), c.shown);
    }
}

// The resolution is held between 10 and 6000. The floats are compared exactly, which works because
// the expected values are whole numbers that a float holds without rounding.
TEST_F(NewFilePaneFixture, ResolutionStaysWithinLimits) {
    const struct {
        const char16_t* typed;
        const char* shown;
        float resolution;
    } cases[] = {{u"5", "10", 10.0f}, {u"9000", "6000", 6000.0f}, {u"72", "72", 72.0f}};
    for (const auto& c : cases) {
        Type(kNewFileResolutionId, c.typed);
        ASSERT_EQ(pane->CommitResolutionEntry(0), kSuccess);
        EXPECT_EQ(Text(kNewFileResolutionId), c.shown);
        EXPECT_EQ(pane->resolution, c.resolution);
    }
}

TEST_F(NewFilePaneFixture, CentimetresKeepTheirLengthWhenTheResolutionChanges) {
    pane->unit = kUnitCentimetres;
    pane->resolution = 72.0f;
    // The unit and resolution were set straight into the fields, so the entries are refreshed to
    // match before anything is typed.
    ASSERT_EQ(pane->UpdateSizeEntries(0), kSuccess);
    Type(kNewFileWidthId, u"10.00");
    ASSERT_EQ(pane->CommitSizeEntry(kNewFileWidthId, 0), kSuccess);
    EXPECT_EQ(pane->pixelSize.x, 283);
    EXPECT_EQ(Text(kNewFileWidthId), "10.00");
    Type(kNewFileResolutionId, u"144");
    ASSERT_EQ(pane->CommitResolutionEntry(0), kSuccess);
    EXPECT_EQ(pane->pixelSize.x, 567);
    EXPECT_EQ(Text(kNewFileWidthId), "10.00");
}

TEST_F(NewFilePaneFixture, AUnitSwitchKeepsThePixels) {
    ASSERT_EQ(pane->OnPopupChosen(static_cast<int32_t>(kNewFileUnitMenuId), static_cast<int32_t>(kUnitInchesStringId), 0),
              kSuccess);
    EXPECT_EQ(pane->unit, kUnitInches);
    EXPECT_EQ(harness.backdrop->sizeUnit, kUnitInches);
    EXPECT_EQ(Text(kNewFileWidthId), "10.00");
    EXPECT_EQ(Text(kNewFileHeightId), "10.00");
    EXPECT_EQ(pane->pixelSize, zCPoint(720, 720));
}

TEST_F(NewFilePaneFixture, ThePresetSectionNeedsAWindowTallerThan699) {
    // The two heights sit on either side of the edge: at 699 the preset section is hidden, at 700
    // it shows.
    for (const auto& [height, shown] : {std::pair{699, 0}, std::pair{700, 1}}) {
        ASSERT_EQ(pane->rootWidget->SetSize(1000, height, 0), kSuccess);
        pane->LayOut();
        EXPECT_EQ(pane->presetSection->IsVisible(), shown) << height;
        // The sections stack downwards without overlapping.
        EXPECT_LE(pane->sizeSection->bounds.bottom, pane->sourceSection->bounds.top);
        EXPECT_LE(pane->paperSection->bounds.bottom, pane->confirmBar->bounds.top);
        // 500 is half the window width of 1000 set above, so this checks that the section is
        // centred.
        EXPECT_EQ(pane->sizeSection->bounds.left, 500 - pane->sizeSection->GetWidth() / 2);
    }
}

TEST_F(NewFilePaneFixture, DialsAndRecordMoveTogether) {
    *pane->paper = CCanvasInfo();
    // The fresh record was assigned over the old one, so `pane->paper` still points to the same
    // object; the dials show the new values after this call.
    ASSERT_EQ(pane->SyncPaperControls(0), kSuccess);
    const struct {
        uint32_t id;
        float shown;
    } fresh[] = {{kPaperDepthDialId, 0.5f}, {kPaperScaleDialId, 0.5f}, {kPaperAmountDialId, 1.0f}, {kPaperSheenDialId, 0.0f}};
    for (const auto& c : fresh) {
        // The value starts at -1, which no row expects, so a query that wrote nothing would fail
        // the comparison.
        float value = -1.0f;
        ASSERT_NE(Control(c.id), nullptr);
        (void)Query(*Control(c.id), kMsgControlSetValue, nullptr, &value);
        EXPECT_FLOAT_EQ(value, c.shown) << c.id;
    }
    // A dial at half gives 0.5 * 255 = 127.5, which is stored rounded up as 128.
    ASSERT_EQ(pane->OnSliderChanged(Control(kPaperAmountDialId), 0.5f), kSuccess);
    EXPECT_EQ(pane->paper->paperAmount, 128);

    // The sign box makes the depth negative, and back.
    ASSERT_EQ(pane->ToggleSign(), kSuccess);
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, -0.5f);
    // The dial carries the size of the depth and the box carries its sign. Turning the dial to 0.4
    // while the box is set must store -0.4, not clear the sign.
    ASSERT_EQ(pane->OnSliderChanged(Control(kPaperDepthDialId), 0.4f), kSuccess);
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, -0.4f);
    ASSERT_EQ(pane->ToggleSign(), kSuccess);
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, 0.4f);
}

TEST_F(NewFilePaneFixture, APaperWithoutGrainShowsAWhiteSwatch) {
    pane->paper->grainName = zCString(u"");
    // Name and image are cleared together, so the swatch has no grain left to draw from.
    pane->paper->grainImage = nullptr;
    ASSERT_EQ(pane->UpdateGrainSwatch(0), kSuccess);
    CWidget* swatch = pane->paperSection->FindById(kPaperGrainSwatchId);
    // The swatch's first child is the image widget that holds the drawn face.
    auto* face = dynamic_cast<CImWidget*>(swatch->children.data[0]);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->GetImage(), nullptr);
    CImNav nav(face->GetImage(), nullptr);
    ASSERT_TRUE(nav.valid);
    // The mask drops the top byte, so the colour is compared without its alpha. A pixel near one
    // corner and the last pixel of the opposite corner are read, so white in just one part of the
    // face would not pass.
    EXPECT_EQ(nav.At(3, 3) & 0x00FFFFFFu, 0x00FFFFFFu);
    EXPECT_EQ(nav.At(face->GetImage()->width - 1, face->GetImage()->height - 1) & 0x00FFFFFFu, 0x00FFFFFFu);
}

// Six slots make a page, so 14 presets fill pages of 6, 6 and 2. The count relies on the preset
// list being empty when the test starts.
TEST_F(NewFilePaneFixture, FourteenPresetsFillThreePages) {
    for (int32_t i = 0; i < 14; ++i) {
        // Presets and files are two lists matched by index, so each preset gets a file reference,
        // here an empty one, at the same place.
        ASSERT_EQ(pane->presets.presets.Add(new CCanvasInfo()), kSuccess);
        ASSERT_EQ(pane->presets.files.Add(new zCFRef()), kSuccess);
    }
    pane->page = 0;
    ASSERT_EQ(pane->ShowPresetPage(0), kSuccess);
    // On the first page there is a way forward and none back; on the last page it is the other way
    // round.
    EXPECT_EQ(Control(kNewFilePageNextId)->IsEnabled(), 1);
    EXPECT_EQ(Control(kNewFilePageBackId)->IsEnabled(), 0);
    ASSERT_EQ(pane->ChangePresetPage(1, 0), kSuccess);
    ASSERT_EQ(pane->ChangePresetPage(1, 0), kSuccess);
    EXPECT_EQ(pane->page, 2);
    // The four empty slots show neither a card nor the papers of the pages before.
    int32_t shown = 0;
    int32_t thumbnails = 0;
    // Cards and thumbnails are counted apart, because a thumbnail left over from the page before
    // could stay visible in a slot whose card is already hidden.
    for (int32_t i = 0; i < pane->presetSlots.size; ++i) {
        shown += pane->presetSlots.data[i]->FindById(kNewFileSlotButtonId)->IsVisible() ? 1 : 0;
        thumbnails += pane->presetSlots.data[i]->FindById(kNewFileSlotImageId)->IsVisible() ? 1 : 0;
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(thumbnails, 2);
    EXPECT_EQ(Control(kNewFilePageNextId)->IsEnabled(), 0);
    EXPECT_EQ(Control(kNewFilePageBackId)->IsEnabled(), 1);
    // Stepping past the last page still succeeds but leaves the page at 2.
    ASSERT_EQ(pane->ChangePresetPage(1, 0), kSuccess);
    EXPECT_EQ(pane->page, 2);
    harness.SavePaneShot("new-painting-last-preset-page");
}

// The paper previews paint with their own crayon: picking a tool leaves them alone.
TEST_F(NewFilePaneFixture, ThePaperPreviewsDoNotFollowTheCurrentTool) {
    // The tool change goes to the backbone first. Each preview canvas is then handed the same
    // message directly, and must answer 0 and still have no current tool.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4901), kSuccess);
    for (CProxyCanvas* proxy : {pane->previewCanvas, pane->thumbnailCanvas}) {
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->IsProxy(), kProxyPaperPreview);
        EXPECT_EQ(proxy->HandleMessage(kMsgToolChanged.id, nullptr, 0, 1), 0);
        EXPECT_EQ(proxy->currentTool, nullptr);
    }
}

TEST_F(NewFilePaneFixture, SizePresetsAreAppliedInTheirUnit) {
    ASSERT_EQ(pane->BuildSizeMenu(), kSuccess);
    // Taken before the user sizes are added, this is the number of entries the menu has of its
    // own; it has to be above 0.
    const int32_t standard = pane->sizeMenu.menu->texts.size;
    auto* a4 = new CKV3SizePreset();
    a4->width = 21.0f;
    a4->height = 29.7f;
    a4->resolution = 300.0f;
    a4->units = kUnitCentimetres;
    auto* odd = new CKV3SizePreset();
    odd->width = 100.0f;
    odd->height = 100.0f;
    odd->resolution = 0.0f;
    odd->units = kUnitInches;
    // ApplyUserSize takes an index into this list, so `a4` is 0 and `odd` is 1.
    ASSERT_EQ(pane->sizeMenu.userSizes.Add(a4), kSuccess);
    ASSERT_EQ(pane->sizeMenu.userSizes.Add(odd), kSuccess);
    EXPECT_GT(standard, 0);

    ASSERT_EQ(pane->ApplyUserSize(0), kSuccess);
    EXPECT_EQ(pane->pixelSize, zCPoint(2480, 3508));
    EXPECT_EQ(Text(kNewFileWidthId), "21.00");
    EXPECT_EQ(Text(kNewFileHeightId), "29.70");
    // A resolution of 0 would divide by zero: it is taken as 10.
    ASSERT_EQ(pane->ApplyUserSize(1), kSuccess);
    // With the resolution taken as 10, 100 inches come to 1000 pixels on each side.
    EXPECT_EQ(pane->resolution, 10.0f);
    EXPECT_EQ(pane->pixelSize, zCPoint(1000, 1000));
    // The separator and unknown ids change nothing.
    ASSERT_EQ(pane->ApplyUserSize(static_cast<int32_t>(kSizeItemSeparator)), kSuccess);
    EXPECT_EQ(pane->pixelSize, zCPoint(1000, 1000));

    // A standard size goes through the popup instead. It switches the unit back to pixels and the
    // resolution from 10 to 72.
    ASSERT_EQ(pane->OnPopupChosen(static_cast<int32_t>(kSizeMenuListId), static_cast<int32_t>(kSizeItem800), 0),
              kSuccess);
    EXPECT_EQ(pane->pixelSize, zCPoint(800, 600));
    EXPECT_EQ(pane->unit, kUnitPixels);
    EXPECT_EQ(Text(kNewFileResolutionId), "72");
    // Choosing from the menu empties the list of user sizes, so `a4` and `odd` must not be used
    // from here on.
    EXPECT_EQ(pane->sizeMenu.userSizes.size, 0);
}

TEST_F(NewFilePaneFixture, TheGrainPickerHandsTheMiddleGrainToItsOwner) {
    // Show receives the place as the address of this point cast to an integer.
    zCPoint at(40, 40);
    // The pane is passed as the picker's owner, and that is how the chosen grain finds its way
    // into `pane->paper`.
    ASSERT_EQ(picker->Show(0, 1, reinterpret_cast<intptr_t>(&at), 0, pane), kSuccess);
    EXPECT_FALSE(harness.SavePaneShot("grain-picker").empty());
    CKV2Control* middle = nullptr;
    for (int32_t i = 0; i < picker->controls.size; ++i)
        if (picker->controls.data[i]->id == 100961) middle = picker->controls.data[i];
    ASSERT_NE(middle, nullptr);
    CImage grain;
    // The expected name is read from the built-in image itself, so the test does not have to spell
    // it out.
    ASSERT_EQ(grain.GetFromRes(81, nullptr, nullptr), kSuccess);
    // The release is delivered straight to the picker without a click. It must both close the
    // picker and write the grain's name into the owner's paper.
    ASSERT_EQ(picker->OnControlReleased(middle), kSuccess);
    EXPECT_FALSE(picker->IsShown());
    EXPECT_EQ(pane->paper->grainName.ToUTF8(), grain.name.ToUTF8());
}

// The window shows each built-in grain repeated over its swatch, not plain white.
TEST_F(NewFilePaneFixture, TheGrainPickerShowsItsBuiltInGrains) {
    zCPoint at(40, 40);
    ASSERT_EQ(picker->Show(0, 1, reinterpret_cast<intptr_t>(&at), 0, pane), kSuccess);
    const std::vector<uint32_t> window = harness.RenderWindow();
    ASSERT_FALSE(window.empty());
    EXPECT_FALSE(harness.SavePaneShot("grain-picker-grains").empty());
    // The rendered window is one flat run of pixels, so row y starts at y times the width of the
    // offscreen image.
    const int32_t stride = harness.backdrop->offscreen->width;
    for (uint32_t slotId = kGrainSlotFirstId; slotId <= kGrainSlotLastId; ++slotId) {
        SCOPED_TRACE(slotId);
        CWidget* slot = picker->rootWidget->FindById(slotId);
        ASSERT_NE(slot, nullptr);
        CWidget* swatch = slot->FindById(kGrainSwatchId);
        ASSERT_NE(swatch, nullptr);
        CImage grain;
        // A slot's id less kGrainImageOffset is the resource id of the grain it shows.
        ASSERT_EQ(grain.GetFromRes(slotId - kGrainImageOffset, nullptr, nullptr), kSuccess);
        // The expected picture is made at the swatch's own size by repeating the grain over it,
        // and then compared with the window pixel by pixel.
        CImage tiled(swatch->GetWidth(), swatch->GetHeight());
        ASSERT_EQ(TileImage(&tiled, &grain, 0), kSuccess);
        CImNav expected(&tiled, nullptr);
        zCPoint origin(0, 0);
        // Turns the swatch's own top left corner into window coordinates, the ones the rendered
        // pixels are indexed by.
        swatch->PointToWindow(origin);
        // Differences are counted and checked once, so a wrong swatch gives one message instead of
        // one for each pixel. The expected pixels get a full alpha byte first, since the
        // comparison takes in all 32 bits.
        int32_t differing = 0;
        for (int32_t y = 0; y < tiled.height; ++y)
            for (int32_t x = 0; x < tiled.width; ++x)
                differing += window[size_t((origin.y + y) * stride + origin.x + x)] != (expected.At(x, y) | 0xFF000000u);
        EXPECT_EQ(differing, 0) << "of " << tiled.width * tiled.height << " pixels";
    }
    ASSERT_EQ(picker->Hide(0, 1, 0, 0), kSuccess);
}

// A click on the grain swatch opens the picker whole inside the window, its close strip
// in view, and a click on a built-in grain picks it (last to first: each differs from
// the grain before).
TEST_F(NewFilePaneFixture, AClickOnABuiltInGrainPicksIt) {
    CWidget* swatch = pane->paperSection->FindById(kPaperGrainSwatchId);
    ASSERT_NE(swatch, nullptr);
    // The ids are unsigned, so counting down ends properly as long as kGrainSlotFirstId is above
    // 0.
    for (uint32_t slotId = kGrainSlotLastId; slotId >= kGrainSlotFirstId; --slotId) {
        SCOPED_TRACE(slotId);
        // The helper returns null when the picker did not open, so comparing with `picker` checks
        // both that it opened and that it is the pane the fixture found.
        ASSERT_EQ(OpenGrainPickerByClick(harness, swatch), picker);
        if (slotId == kGrainSlotLastId) (void)harness.SavePaneShot("new-painting-grain-picker");
        // The helper hides a picker that failed to close, so the next round starts from a closed
        // one even after a failure.
        ClickGrainSlot(harness, picker, slotId);
        CImage grain;
        ASSERT_EQ(grain.GetFromRes(slotId - kGrainImageOffset, nullptr, nullptr), kSuccess);
        EXPECT_EQ(pane->paper->grainName.ToUTF8(), grain.name.ToUTF8());
    }
}

TEST_F(NewFilePaneFixture, EscapeInThePickerChangesNothing) {
    ASSERT_EQ(picker->Show(0, 1, 0, 0, pane), kSuccess);
    zHandledCell handled = 0;
    // 27 is the Escape key. The handler is static and takes the picker as an integer, so the key
    // reaches it here without going through the window's focus.
    CKV2GrainPicker::OnKeyDown(reinterpret_cast<uintptr_t>(picker), picker->rootWidget, &handled, 27);
    EXPECT_FALSE(picker->IsShown());
    // This is the grain the pane opened with, so closing by Escape handed nothing to the owner.
    EXPECT_EQ(pane->paper->grainName.ToUTF8(), "PP_FinePaper");
}

TEST_F(NewFilePaneFixture, ThePaintingGetsTheSizeAndThePaper) {
    // Neither entry is committed before CreatePainting, which therefore has to read and limit them
    // itself.
    Type(kNewFileWidthId, u"10");
    Type(kNewFileHeightId, u"300");
    ASSERT_EQ(pane->SetPaperColour(0xFF336699u, 0), kSuccess);
    CWindowBase* tag = harness.Shell().currentWindow;
    // Making a painting needs the same switch of the current window as NewPainting does.
    harness.Shell().currentWindow = GetWindowList().data[0];
    ASSERT_EQ(pane->CreatePainting(), kSuccess);
    harness.Shell().currentWindow = tag;
    EXPECT_FALSE(pane->IsShown());
    // The backbone fills in a pointer to its own project; the tests read it and do not free it.
    CProjectInfo* project = nullptr;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgProjectInfo, nullptr, &project), kSuccess);
    ASSERT_NE(project, nullptr);
    // An uncommitted 10 still meets the lower limit.
    EXPECT_EQ(project->width, 50);
    EXPECT_EQ(project->height, 300);
    CCanvasInfo layerPaper;
    // The request carries the address of `layerPaper`, and the backbone writes the paper it finds
    // into it.
    CLayerPaperRequest request{&layerPaper, -1};
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerPaper, nullptr, &request), kSuccess);
    EXPECT_EQ(layerPaper.paperColour, 0xFF336699u);
    // Made whole, it is the blank painting that a later open sets up again, not sets aside.
    auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get());
    ASSERT_NE(backbone, nullptr);
    EXPECT_TRUE(backbone->PaintingOrigin().blank);
}

// 30000 is below the entry limit of 32000, so the refusal has to come from the memory needed: at
// four bytes a pixel, one image of this size takes 3.6 GB.
TEST_F(NewFilePaneFixture, ASizeMemoryCannotHoldKeepsThePaintingAndNamesTheSize) {
    ASSERT_EQ(pane->SetPaperColour(0xFF336699u, 0), kSuccess);
    Type(kNewFileWidthId, u"30000");
    Type(kNewFileHeightId, u"30000");
    harness.alerts.shown.clear();
    CWindowBase* tag = harness.Shell().currentWindow;
    harness.Shell().currentWindow = GetWindowList().data[0];
    // CreatePainting reports success even though no painting is made. The refusal shows in the
    // alert, in the pane staying open and in the project keeping its old size and name.
    ASSERT_EQ(pane->CreatePainting(), kSuccess);
    harness.Shell().currentWindow = tag;
    EXPECT_TRUE(pane->IsShown()) << "the pane stays for another size";
    ASSERT_EQ(harness.alerts.shown.size(), 1u);
    // The expected text is built from the string table, with ^1 standing for the width and ^2 for
    // the height, so it follows the table's wording.
    std::string told = harness.app.GetStringTable()->GetStringField(0xB2D06142, 0).ToUTF8();
    told.replace(told.find("^1"), 2, "30000");
    told.replace(told.find("^2"), 2, "30000");
    EXPECT_EQ(harness.alerts.shown[0].text, told);
    CProjectInfo* project = nullptr;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgProjectInfo, nullptr, &project), kSuccess);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->width, 720);
    EXPECT_EQ(project->height, 720);
    EXPECT_EQ(project->name.ToUTF8(), "new");
}

// A new painting that cannot be made leaves the open painting whole (its layers, tracing
// image, name, modified mark and history), told once, and the pane stays for another size:
// one whose size passes the weighing but whose canvas memory then cannot make, told in the
// size's words, and one for which the open painting, changed, cannot be set aside (its
// folder missing), told naming the folder.
TEST_F(NewFilePaneFixture, ANewPaintingThatCannotBeMadeLeavesTheOpenPaintingWhole) {
    TempFolder tmp;
    // The path is named but never created, so a TMPDIR set to it points at a folder that does not
    // exist.
    const std::string missing = tmp.File("missing");
    // Gathers the painting's state into one string, so that before and after are compared in a
    // single check that prints both. It uses EXPECT because a fatal assertion cannot stand in a
    // function that returns a value.
    const auto state = [&] {
        CProjectInfo* project = nullptr;
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgProjectInfo, nullptr, &project), kSuccess);
        int32_t layers = 0;
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgLayerCount, nullptr, &layers), kSuccess);
        CImage* tracing = nullptr;
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgTracingImage, nullptr, &tracing), kSuccess);
        int32_t undo = 0;
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgCanUndo, nullptr, &undo), kSuccess);
        return std::to_string(project->width) + "x" + std::to_string(project->height) + " " +
               project->name.ToUTF8() + " modified " + std::to_string(project->modified) + " layers " +
               std::to_string(layers) + " tracing " + (tracing ? std::to_string(tracing->width) : "none") +
               " undo " + std::to_string(undo);
    };
    const auto text = [&](uint32_t id) { return harness.app.GetStringTable()->GetStringField(id, 0).ToUTF8(); };
    std::string tooLarge = text(0xB2D06142);
    tooLarge.replace(tooLarge.find("^1"), 2, "2000");
    tooLarge.replace(tooLarge.find("^2"), 2, "2000");
    // The alert's text up to ^2, followed by the folder's path. Whatever the alert says after that
    // is not compared.
    const std::string notAside = text(0xB2D062A0).substr(0, text(0xB2D062A0).find("^2")) + missing;
    const struct {
        const char* name;
        std::string tmpdir;
        size_t largestBlock;  // 0: every allocation comes
        std::string told;     // the alert's text starts so
    } rows[] = {
        // The new canvas's images take blocks of 4 and 16 MB; the open painting's, 2 MB.
        {"a canvas memory cannot make", tmp.Path(), 3 * 1024 * 1024, tooLarge},
        {"the open painting not set aside", missing, 0, notAside},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts again from a fresh painting, so the layer and the tracing image added
        // below do not pile up from one row to the next.
        NewPainting(720, 720);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, new CImage(40, 30)), kSuccess);
        const std::string before = state();
        // The starting state is pinned to exact values so that the later comparison means
        // something: a modified painting with two layers, a tracing image 40 wide and one step to
        // undo.
        ASSERT_EQ(before, "720x720 new modified 1 layers 2 tracing 40 undo 1");
        // The pane is still open after a refused painting, so it is shown here only when it is
        // not.
        if (!pane->IsShown()) ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
        Type(kNewFileWidthId, u"2000");
        Type(kNewFileHeightId, u"2000");
        harness.alerts.shown.clear();
        CWindowBase* tag = harness.Shell().currentWindow;
        harness.Shell().currentWindow = GetWindowList().data[0];
        {
            ScopedEnv scope("TMPDIR", row.tmpdir.c_str());
            std::optional<LargeAllocFails> shortOfMemory;
            // The limit of 3 * 1024 * 1024 = 3145728 bytes lies between 720 * 720 * 4 = 2073600
            // for the open painting and the smallest of the new canvas's blocks, 2000 * 2000 =
            // 4000000. The old painting's images can thus still be allocated while the new ones
            // cannot. A row with 0 sets no limit at all.
            if (row.largestBlock > 0) shortOfMemory.emplace(row.largestBlock);
            ASSERT_EQ(pane->CreatePainting(), kSuccess);
        }
        harness.Shell().currentWindow = tag;
        EXPECT_TRUE(pane->IsShown());
        EXPECT_EQ(state(), before);
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        EXPECT_EQ(harness.alerts.shown[0].text.substr(0, row.told.size()), row.told);
    }
}

// The source image becomes the tracing image: one past the pictures' budget is refused
// with the budget's one alert, as the tracing menu refuses it, and the painting stays.
TEST_F(NewFilePaneFixture, ASourceImagePastThePicturesBudgetIsToldOnceAndKeepsThePainting) {
    TempFolder folder;
    const std::string small = folder.File("small.png");
    CImage picture(4, 4);
    ASSERT_EQ(SaveImageToPathString(zCString(small.c_str()), picture, zCString(u"PNG")), kSuccess);
    const struct {
        const char* name;
        uint32_t side;  // the side the source's header declares
        bool made;
    } rows[] = {{"a source within the budget", 4, true}, {"a source past the budget", 16000, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NewPainting(720, 720);
        if (!pane->IsShown()) {
            ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
        }
        std::ifstream in(small, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only the size declared in the header changes; the picture data stays that of the 4 by 4
        // image. The refusal therefore has to rest on what the header declares.
        const std::vector<uint8_t> declared = pngheader::WithDeclaredSize(bytes, row.side, row.side);
        const std::string path = folder.File("source-" + std::to_string(row.side) + ".png");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(declared.data()),
                                                    static_cast<std::streamsize>(declared.size()));
        // The pane owns its source image, so the old reference is deleted before a new one takes
        // its place. Setting the field directly goes round ChooseSourceImage, and CreatePainting
        // has to weigh the source on its own.
        delete pane->sourceImage;
        pane->sourceImage = new zCFRef(zCString(path.c_str()));
        // 640 differs from the open painting's 720, so the project's width tells whether a new
        // painting was made.
        Type(kNewFileWidthId, u"640");
        harness.alerts.shown.clear();
        CWindowBase* tag = harness.Shell().currentWindow;
        harness.Shell().currentWindow = GetWindowList().data[0];
        ASSERT_EQ(pane->CreatePainting(), kSuccess);
        harness.Shell().currentWindow = tag;
        CProjectInfo* project = nullptr;
        ASSERT_EQ(Query(MsgTo::kBackbone, kMsgProjectInfo, nullptr, &project), kSuccess);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->width, row.made ? 640 : 720);
        // The pane closes when the painting is made and stays open when it is refused.
        EXPECT_EQ(pane->IsShown(), !row.made);
        if (row.made) {
            EXPECT_TRUE(harness.alerts.shown.empty());
            continue;
        }
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        EXPECT_EQ(harness.alerts.shown[0].title,
                  harness.app.GetStringTable()->GetStringField(kPicturesTooLargeTitleStringId, 0).ToUTF8());
    }
}

// Chosen, a source is weighed as the tracing image it becomes before it is decoded to
// learn its size: one past the budget is told once in the budget's words, and none is
// chosen; one within it gives its size.
TEST_F(NewFilePaneFixture, ASourceImageIsWeighedBeforeItIsDecoded) {
    TempFolder folder;
    const std::string small = folder.File("small.png");
    // The sides differ, so a width and height taken the wrong way round would show.
    CImage picture(4, 3);
    ASSERT_EQ(SaveImageToPathString(zCString(small.c_str()), picture, zCString(u"PNG")), kSuccess);
    std::ifstream in(small, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string past = folder.File("past.png");
    const std::vector<uint8_t> declared = pngheader::WithDeclaredSize(bytes, 16000, 16000);
    std::ofstream(past, std::ios::binary).write(reinterpret_cast<const char*>(declared.data()),
                                                static_cast<std::streamsize>(declared.size()));
    const struct {
        const char* name;
        std::string path;
        zCPoint size;
    } rows[] = {{"within the budget", small, zCPoint(4, 3)}, {"past the budget", past, zCPoint(-1, -1)}};
    NewPainting(720, 720);
    if (!pane->IsShown()) {
        ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host::FakeDialogs dialogs;
        // One answer is scripted for each row: the dialog returns the row's file as the one
        // chosen.
        dialogs.script.push_back({host::DialogAnswer::kChosen, row.path, "", {}, {row.path}});
        harness.alerts.shown.clear();
        // Clears what the row before chose, so the size and the reference checked below come from
        // this row's choice.
        ASSERT_EQ(pane->ForgetSourceImage(), kSuccess);
        ASSERT_EQ(pane->ChooseSourceImage(), kSuccess);
        EXPECT_EQ(pane->sourceImageSize, row.size);
        // A size of -1 by -1 goes with having no source image, so the size and the pointer must
        // agree.
        EXPECT_EQ(pane->sourceImage != nullptr, row.size.x >= 0);
        if (row.size.x >= 0) {
            EXPECT_TRUE(harness.alerts.shown.empty());
            continue;
        }
        ASSERT_EQ(harness.alerts.shown.size(), 1u);
        EXPECT_EQ(harness.alerts.shown[0].title,
                  harness.app.GetStringTable()->GetStringField(kPicturesTooLargeTitleStringId, 0).ToUTF8());
    }
}

TEST_F(NewFilePaneFixture, APresetIsDeletedByItsOwnFile) {
    TempFolder folder;
    const std::string path = folder.File("kept.kvpaper");
    const std::string decoy = folder.File("x");
    // Empty files are enough, since the test only asks whether each still exists.
    for (const std::string& file : {path, decoy}) {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    auto* preset = new CCanvasInfo();
    // The name deliberately disagrees with the file, kept.kvpaper. The deletion has to take its
    // path from `presets.files`, not build one from the name, and the file x must survive.
    preset->name = zCString(u"../x");
    auto* file = new zCFRef();
    zCString text;
    text.AssignUTF8(path);
    ASSERT_EQ(file->SetPath(text), kSuccess);
    ASSERT_EQ(pane->presets.presets.Add(preset), kSuccess);
    ASSERT_EQ(pane->presets.files.Add(file), kSuccess);
    // The pair was added last, so the last index names it in both lists, whatever they held
    // before.
    const int32_t index = pane->presets.Count() - 1;
    ASSERT_EQ(pane->DeletePaperPreset(index), kSuccess);
    EXPECT_EQ(pane->presets.Count(), index);
    // Failing to open the file for reading is taken as proof that it is gone.
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
    std::FILE* still = std::fopen(decoy.c_str(), "rb");
    EXPECT_NE(still, nullptr);
    if (still) std::fclose(still);
}

// Checks the arithmetic behind the entries without a pane or a harness.
TEST(PaintingSizeRules, LimitsAndTexts) {
    EXPECT_EQ(LimitedPixels(10.0f, 72.0f, kUnitCentimetres), 283);
    EXPECT_EQ(LimitedPixels(10.0f, 144.0f, kUnitCentimetres), 567);
    // 1e12 is far outside the range of a 32-bit integer, so the limit has to apply before the size
    // becomes a whole number. The negative size below ends at the lower limit instead.
    EXPECT_EQ(LimitedPixels(1e12f, 72.0f, kUnitPixels), 32000);
    EXPECT_EQ(LimitedPixels(-5.0f, 72.0f, kUnitInches), 50);
    EXPECT_EQ(LimitedResolution(5.0f), 10.0f);
    EXPECT_EQ(LimitedResolution(9000.0f), 6000.0f);
    // Every ordered comparison with NaN is false, so a plain "less than 10" test would let it
    // through; it has to come out as the lower limit.
    EXPECT_EQ(LimitedResolution(std::nanf("")), 10.0f);
    EXPECT_EQ(SizeText(720, 72.0f, kUnitInches).ToUTF8(), "10.00");
    // The ending is added only when the name does not have it yet, so "Rough" and "Rough.kvpaper"
    // lead to the same file name.
    EXPECT_EQ(PresetFileName(zCString(u"Rough.kvpaper"), zCString(u".kvpaper")).ToUTF8(), "Rough.kvpaper");
    EXPECT_EQ(PresetFileName(zCString(u"Rough"), zCString(u".kvpaper")).ToUTF8(), "Rough.kvpaper");
}

TEST_F(NewFilePaneFixture, SizesAreTypedIntoTheClickedEntries) {
    const struct {
        uint32_t id;
        const char16_t* typed;
    } entries[] = {
        {kNewFileHeightId, u"480"},
        {kNewFileWidthId, u"640"},
    };
    for (const auto& entry : entries) {
        CTxEdWidget* field = pane->EntryField(entry.id);
        ASSERT_NE(field, nullptr) << entry.id;
        // The click gives the entry the key focus with its whole text selected.
        harness.Click(PaneHarness::CentreOf(field));
        // Each character goes in as its own key press, and the old text must be gone afterwards:
        // 480 stands alone, with nothing left of 720.
        for (const char16_t* c = entry.typed; *c; ++c) EXPECT_EQ(harness.KeyDown(*c), kSuccess);
        EXPECT_EQ(Text(entry.id), zCString(entry.typed).ToUTF8()) << entry.id;
    }
}

// While an entry holds the keys, Return makes the painting with what was typed in it and
// Escape closes the pane without one, as they do on the pane.
TEST_F(NewFilePaneFixture, ReturnInAnEntryMakesThePaintingAndEscapeClosesThePane) {
    const struct {
        const char* name;
        int32_t key;
        int32_t width;  // the painting's width afterwards
    } cases[] = {{"Return", 13, 640}, {"Escape", 27, 720}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!pane->IsShown()) {
            ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
        }
        CTxEdWidget* field = pane->EntryField(kNewFileWidthId);
        ASSERT_NE(field, nullptr);
        harness.Click(PaneHarness::CentreOf(field));
        for (const char16_t* c16 = u"640"; *c16; ++c16) EXPECT_EQ(harness.KeyDown(*c16), kSuccess);
        // Makes sure the key below goes to the entry and not to the pane, since that is the case
        // under test.
        ASSERT_EQ(harness.backdrop->focusedWidget, field);
        CWindowBase* tag = harness.Shell().currentWindow;
        // Return makes the painting inside the key press, so the switch of the current window has
        // to surround KeyDown.
        harness.Shell().currentWindow = GetWindowList().data[0];
        EXPECT_EQ(harness.KeyDown(c.key), kSuccess);
        harness.Shell().currentWindow = tag;
        harness.RunFor(500);
        EXPECT_FALSE(pane->IsShown());
        CProjectInfo* project = nullptr;
        ASSERT_EQ(Query(MsgTo::kBackbone, kMsgProjectInfo, nullptr, &project), kSuccess);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->width, c.width);
        // Puts the width back to 720. Without it, the Escape case would find the 640 that Return
        // made and could not tell that Escape made nothing.
        NewPainting(720, 720);
    }
}

// Typing past the largest painting shows the largest in the entry at once, so that
// Create makes what the entry shows.
TEST_F(NewFilePaneFixture, ASizeTypedPastTheLimitShowsTheLimit) {
    CTxEdWidget* field = pane->EntryField(kNewFileWidthId);
    ASSERT_NE(field, nullptr);
    harness.Click(PaneHarness::CentreOf(field));
    // The first five digits reach 10000, which is within the limit; the sixth makes 100000, and
    // the entry changes to 32000 without a commit.
    for (const char16_t* c = u"100000"; *c; ++c) EXPECT_EQ(harness.KeyDown(*c), kSuccess);
    EXPECT_EQ(Text(kNewFileWidthId), "32000");
    harness.Click(PaneHarness::CentreOf(pane->EntryField(kNewFileHeightId)));
    // The lower limit has to wait until typing is done. The first digit, 3, is below 50, and
    // raising it at once would spoil the rest of the number.
    for (const char16_t* c = u"3000"; *c; ++c) EXPECT_EQ(harness.KeyDown(*c), kSuccess);
    EXPECT_EQ(Text(kNewFileHeightId), "3000");
}

// A painting that takes a while to make, or to read its source into, shows the busy ring
// meanwhile; a small one does not flash it.
TEST_F(NewFilePaneFixture, ALargePaintingIsMadeUnderTheBusyRing) {
    // The listener notes the style of each progress that starts; the test counts those of style 1.
    ProgressStartListener listener;
    ASSERT_EQ(gApplication->AddCommandTarget(&listener), kSuccess);
    TempFolder folder;
    const std::string largeSource = folder.File("large.png");
    const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF336699u, 2000, 2000);
    std::ofstream(largeSource, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // The third case pairs a small painting with a large source, so the ring there comes from
    // reading the source and not from the size of the canvas.
    const struct {
        const char* name;
        const char16_t* width;
        const char16_t* height;
        const std::string source;  // empty: none
        bool busy;
    } cases[] = {{"small", u"640", u"480", "", false},
                 {"large", u"2500", u"2000", "", true},
                 {"small, of a large source", u"640", u"480", largeSource, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the count below covers one painting: exactly one start when
        // busy, none otherwise.
        listener.styles.clear();
        if (!pane->IsShown()) {
            ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
        }
        delete pane->sourceImage;
        pane->sourceImage = c.source.empty() ? nullptr : new zCFRef(zCString(c.source.c_str()));
        Type(kNewFileWidthId, c.width);
        Type(kNewFileHeightId, c.height);
        CWindowBase* tag = harness.Shell().currentWindow;
        harness.Shell().currentWindow = GetWindowList().data[0];
        ASSERT_EQ(pane->CreatePainting(), kSuccess);
        harness.Shell().currentWindow = tag;
        EXPECT_FALSE(pane->IsShown());
        EXPECT_EQ(std::count(listener.styles.begin(), listener.styles.end(), 1), c.busy ? 1 : 0);
    }
    // The listener lives on the stack, so the application must let go of it before the test
    // returns.
    gApplication->RemoveCommandTarget(&listener);
}

// The save button's label stays 4 pixels inside the preset section's frame (where the
// section's face turns opaque) in French, whose label is the longest.
TEST(NewFilePaneFrench, TheSaveButtonsLabelStaysInsideItsSectionsFrame) {
    PaneHarness harness(PaneHarness::Language::kFrench);
    ASSERT_EQ(harness.Started(), kSuccess);
    auto* pane = PaneIn<CNewFile>(harness.backdrop);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
    auto* section = dynamic_cast<CImWidget*>(pane->rootWidget->FindById(kNewFilePresetSectionId));
    ASSERT_NE(section, nullptr);
    CWidget* button = section->FindById(kNewFileSavePresetId);
    ASSERT_NE(button, nullptr);
    auto* label = dynamic_cast<CTxWidget*>(button->GetChildAt(0));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(section->GetImage(), nullptr);
    CImNav nav(section->GetImage(), nullptr);
    ASSERT_TRUE(nav.valid);
    // A pixel counts as opaque from half alpha (128) upwards, which decides where the section's
    // soft edge ends.
    const auto opaque = [&](int32_t x, int32_t y) { return (nav.At(x, y) >> 24) >= 128; };
    // The edge is looked for in the row through the button's middle, held to the image's last row
    // so that the read stays inside the image.
    const int32_t row = std::min(nav.height - 1, button->bounds.top + button->GetHeight() / 2);
    // The frame starts as the whole image, and its left and right sides move inwards to the first
    // opaque pixel of that row. The right side stops at the left one, so a row with nothing opaque
    // gives an empty frame.
    zCRect frame(0, 0, nav.width, nav.height);
    while (frame.left < nav.width && !opaque(frame.left, row)) ++frame.left;
    while (frame.right > frame.left && !opaque(frame.right - 1, row)) --frame.right;
    // Frame and label are each measured in their own widget's coordinates, so both are turned into
    // window coordinates before they are compared.
    section->RectToWindow(frame);
    // The margin of 4 is taken off the left and right sides alone; top and bottom stay as they
    // are.
    const zCRect inner(frame.left + 4, frame.top, frame.right - 4, frame.bottom);
    zCRect box(0, 0, label->GetWidth(), label->GetHeight());
    label->RectToWindow(box);
    EXPECT_TRUE(inner.Contains(box)) << label->GetText().ToUTF8() << " from " << box.left << " to " << box.right
                                     << ", frame from " << frame.left << " to " << frame.right;
}

}  // namespace

namespace {

// The first paper dial's value ("50%") keeps 4 pixels from the sign's check box beside it
// in every language, however wide the dial's label makes the dial.
class PaperSignBoxTest : public ::testing::TestWithParam<PaneHarness::Language> {};

TEST_P(PaperSignBoxTest, TheDepthValueKeepsClearOfTheCheckBox) {
    PaneHarness harness(GetParam());
    ASSERT_EQ(harness.Started(), kSuccess);
    auto* pane = PaneIn<CNewFile>(harness.backdrop);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
    CWidget* dial = pane->rootWidget->FindById(kPaperDepthDialId);
    CWidget* box = pane->rootWidget->FindById(kPaperSignBoxId);
    ASSERT_NE(dial, nullptr);
    ASSERT_NE(box, nullptr);
    auto* value = dynamic_cast<CTxWidget*>(dial->FindById(kDialValueTextId));
    ASSERT_NE(value, nullptr);
    // Confirms that the measured widget is the depth value at its starting 0.5 and not some other
    // text.
    ASSERT_EQ(value->GetText().ToUTF8(), "50%");
    zCRect text(0, 0, value->GetWidth(), value->GetHeight());
    // The value and the box are laid out in different widgets, so window coordinates are the
    // common ground on which the gap can be measured.
    value->RectToWindow(text);
    zCRect square(0, 0, box->GetWidth(), box->GetHeight());
    box->RectToWindow(square);
    // Clear by 4 pixels across or up and down.
    const bool apart = text.left >= square.right + 4 || square.left >= text.right + 4 ||
                       text.top >= square.bottom + 4 || square.top >= text.bottom + 4;
    EXPECT_TRUE(apart) << "\"50%\" at " << text.left << "," << text.top << " to " << text.right << ","
                       << text.bottom << "; the box at " << square.left << "," << square.top << " to "
                       << square.right << "," << square.bottom;
}

// Runs the test once for each language; the parameter goes straight to the harness that builds the
// panes.
INSTANTIATE_TEST_SUITE_P(Languages, PaperSignBoxTest,
                         ::testing::Values(PaneHarness::Language::kEnglish, PaneHarness::Language::kFrench,
                                           PaneHarness::Language::kGerman));

}  // namespace

namespace {

// Pixels of the window in the rectangle (window coordinates) near the lit green of the
// buttons and check marks.
int32_t LitGreenPixels(PaneHarness& harness, const zCRect& r) {
    const std::vector<uint32_t> pixels = harness.RenderWindow();
    const int32_t width = harness.backdrop->offscreen->width;
    const int32_t height = harness.backdrop->offscreen->height;
    int32_t count = 0;
    // The rectangle is cut to the window, so a caller may pass one that reaches past its edges.
    for (int32_t y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
        for (int32_t x = std::max(0, r.left); x < std::min(width, r.right); ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            const int32_t red = (p >> 16) & 0xFF;
            const int32_t green = (p >> 8) & 0xFF;
            const int32_t blue = p & 0xFF;
            // Green has to be bright, ahead of red and more than 100 above a low blue. A pixel of
            // red 100, green 200 and blue 50 counts; white does not, because its blue is far over
            // 80.
            count += green > 150 && blue < 80 && green - blue > 100 && red < green;
        }
    return count;
}

// The units beside the sizes are a menu's face: nothing lit stands under them.
TEST_F(NewFilePaneFixture, NoBarStandsUnderTheUnits) {
    CWidget* units = pane->GetRootWidget()->FindById(kNewFileUnitButtonId);
    ASSERT_NE(units, nullptr);
    zCRect r = units->bounds;
    // The bounds are relative to the parent, so it is the parent that turns them into window
    // coordinates.
    units->parent->RectToWindow(r);
    // Reaches 20 pixels below the units, where a bar under them would stand.
    r.bottom += 20;
    EXPECT_EQ(LitGreenPixels(harness, r), 0);
}

}  // namespace

namespace {

// The window's pixels inside the rectangle (window coordinates), after the heartbeats of
// `ms` milliseconds.
std::vector<uint32_t> PixelsAfter(PaneHarness& harness, const zCRect& r, uint64_t ms) {
    // Time runs before the reading, so that what changes gradually after a pointer move has
    // settled in the pixels.
    harness.RunFor(ms);
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(harness.RenderWindowArea(r, &pixels));
    return pixels;
}

// How many pixels of the columns [from, to) differ between two readings of a rectangle
// `width` pixels wide.
int32_t ChangedIn(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t width, int32_t from,
                  int32_t to) {
    int32_t changed = 0;
    // Stops at the shorter reading. If a reading came back empty no change is counted, and the
    // failure shows in PixelsAfter's own check.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // The rectangle is stored row by row, so the remainder gives the column: in one 100 wide,
        // pixel 250 lies in column 50.
        const auto x = static_cast<int32_t>(i % static_cast<size_t>(width));
        changed += x >= from && x < to && a[i] != b[i];
    }
    return changed;
}

// How far green leads blue over the columns [from, to), summed: a lit half gains it, a
// shaded one does not.
int64_t GreenLead(const std::vector<uint32_t>& pixels, int32_t width, int32_t from, int32_t to) {
    int64_t lead = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto x = static_cast<int32_t>(i % static_cast<size_t>(width));
        // Both channels are made signed before the subtraction, so a pixel with more blue than
        // green lowers the sum instead of wrapping to a huge number.
        if (x >= from && x < to) lead += static_cast<int32_t>((pixels[i] >> 8) & 0xFF) - static_cast<int32_t>(pixels[i] & 0xFF);
    }
    return lead;
}

// The confirm bar of the new painting pane and of the layer paper pane, which share it:
// only the half under the pointer changes, as the floating colour's bar does: the right
// half (Create, OK) lights green, the left half (Cancel) is shaded.
TEST_F(NewFilePaneFixture, TheConfirmBarLightsTheHalfUnderThePointer) {
    // Pane animation is switched off so that the differences between readings come from the bar
    // and not from a pane still moving.
    harness.backdrop->paneAnimationEnabled = 0;
    auto* paperPane = PaneIn<CKV2PaperControls>(harness.backdrop);
    ASSERT_NE(paperPane, nullptr);
    // Both panes are handled through their common base, CPaperPane, which holds the `confirmBar`
    // being tested.
    for (CPaperPane* shown : {static_cast<CPaperPane*>(pane), static_cast<CPaperPane*>(paperPane)}) {
        const char* name = shown == pane ? "new painting" : "layer paper";
        // The new painting pane is already open from the fixture's setup, so only the other one
        // has to be shown here.
        if (!shown->IsShown()) {
            ASSERT_EQ(shown->Show(0, 1, 0, 0, nullptr), kSuccess) << name;
        }
        CWidget* bar = shown->confirmBar;
        ASSERT_NE(bar, nullptr) << name;
        zCRect r(0, 0, bar->GetWidth(), bar->GetHeight());
        bar->RectToWindow(r);
        const int32_t width = r.right - r.left;
        // With an odd width, the extra column belongs to the right half.
        const int32_t half = width / 2;
        // The pointer is parked 40 pixels up and left of the bar, so the first reading shows the
        // bar with neither half lit.
        harness.MoveTo(zCPoint(r.left - 40, r.top - 40));
        const std::vector<uint32_t> resting = PixelsAfter(harness, r, 400);
        for (const bool right : {false, true}) {
            SCOPED_TRACE(std::string(name) + (right ? ", the right half" : ", the left half"));
            // Near the bar's end, clear of the label in the half's middle.
            harness.MoveTo(zCPoint(right ? r.right - 6 : r.left + 6, (r.top + r.bottom) / 2));
            // Without this, a pointer that missed the bar would look like a bar that does not
            // react.
            ASSERT_EQ(harness.backdrop->GetRolloverWidget(), bar);
            const std::vector<uint32_t> lit = PixelsAfter(harness, r, 400);
            const int32_t underPointer = right ? ChangedIn(resting, lit, width, half, width)
                                               : ChangedIn(resting, lit, width, 0, half);
            const int32_t other = right ? ChangedIn(resting, lit, width, 0, half)
                                        : ChangedIn(resting, lit, width, half, width);
            // More than a quarter of the half's pixels must change, so a few stray pixels do not
            // count as lighting. The other half is held to no change at all.
            EXPECT_GT(underPointer, half * (r.bottom - r.top) / 4);
            EXPECT_EQ(other, 0);
            const int32_t from = right ? half : 0;
            const int32_t to = right ? width : half;
            // Lighting must raise the lead of green over blue by more than 8 for each changed
            // pixel on average, while shading must not raise it at all. This tells the two effects
            // apart where a count of changed pixels could not.
            if (right)
                EXPECT_GT(GreenLead(lit, width, from, to), GreenLead(resting, width, from, to) + underPointer * 8);
            else
                EXPECT_LE(GreenLead(lit, width, from, to), GreenLead(resting, width, from, to));
            if (shown == pane) (void)harness.SavePaneShot(std::string("new-painting-bar-") + (right ? "create" : "cancel"));
            // The pointer leaves the bar and time passes, so the next half is again compared from
            // a bar at rest.
            harness.MoveTo(zCPoint(r.left - 40, r.top - 40));
            (void)PixelsAfter(harness, r, 400);
        }
        // Each pane is closed before the next one is shown, so that it cannot cover the other's
        // bar.
        ASSERT_EQ(shown->Hide(0, 1, 0, 0), kSuccess) << name;
    }
}

// A source image chosen, the source button says "Forget Source Image" and has grown to
// hold it: it still ends 5 pixels left of the section's centre, clear of the file's name
// that starts 5 pixels right of it; and so when the image is forgotten again. The name
// shows whole, or up to the section's frame when it is longer than the room there.
TEST_F(NewFilePaneFixture, TheSourceButtonKeepsItsRightEdgeAndTheNameShows) {
    TempFolder folder;
    CWidget* section = pane->sourceSection;
    ASSERT_NE(section, nullptr);
    CWidget* button = section->FindById(kNewFileSourceButtonId);
    auto* label = dynamic_cast<CTxWidget*>(section->FindById(kNewFileSourceLabelId));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(label, nullptr);
    const int32_t centre = section->GetWidth() / 2;
    // The width before a file is chosen, which the check below uses to be sure that the button
    // really grew.
    const int32_t widthBefore = button->GetWidth();
    // The first name is short enough to be shown whole; the second is long, to reach the case
    // where it is cut.
    const std::u16string names[] = {u"Harbour at dusk.png",
                                    u"Harbour at dusk from the lighthouse steps, second sketch, 1999.png"};
    for (const std::u16string& name : names) {
        SCOPED_TRACE(zCString(name.c_str()).ToUTF8());
        const std::string path = folder.File(zCString(name.c_str()).ToUTF8());
        CImage picture(4, 4);
        ASSERT_EQ(SaveImageToPathString(zCString(path.c_str()), picture, zCString(u"PNG")), kSuccess);
        delete pane->sourceImage;
        pane->sourceImage = new zCFRef(zCString(path.c_str()));
        ASSERT_EQ(pane->UpdateSourceImage(1), kSuccess);
        // The label's text decides the width: the fault shows only once it grew.
        ASSERT_GT(button->GetWidth(), widthBefore);
        EXPECT_EQ(button->bounds.right, centre - 5);
        EXPECT_EQ(label->bounds.left, centre + 5);
        // The room runs from the label's left edge to 10 pixels before the section's right side.
        const int32_t room = section->GetWidth() - 10 - label->bounds.left;
        EXPECT_LE(label->bounds.right, section->GetWidth() - 10);
        const std::string shown = label->GetText().ToUTF8();
        // Its box holds all it shows.
        EXPECT_GE(label->GetWidth(), label->GetRenderer()->GetTextWidth(label->GetText().Data()));
        const std::string whole = zCString(name.c_str()).ToUTF8();
        // The full name is measured with the label's own renderer, so the test picks the expected
        // form from the real text width and not from the number of letters.
        if (label->GetRenderer()->GetTextWidth(name.c_str()) <= room) {
            EXPECT_EQ(shown, whole);
        } else {
            // As much of it as the room holds, and an ellipsis.
            ASSERT_GT(shown.size(), std::string("\u2026").size() + 10);
            // The ellipsis takes three bytes in UTF-8, so the last three bytes are compared with
            // it and everything before them must match the start of the file's name.
            EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
            EXPECT_EQ(whole.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << shown;
        }
        if (name == names[0]) (void)harness.SavePaneShot("new-painting-source-image");
        // Forgetting the image changes the button's text again, and the same two edges must hold
        // at the new width.
        ASSERT_EQ(pane->ForgetSourceImage(), kSuccess);
        EXPECT_EQ(button->bounds.right, centre - 5);
        EXPECT_EQ(label->bounds.left, centre + 5);
    }
}

}  // namespace

// The new painting pane, the resize pane and the grain picker made with memory failing
// at one allocation in turn (every other one, to keep it quick): the making fails or
// succeeds, and never reaches through a button, an entry or a paper memory refused.
TEST_F(NewFilePaneFixture, APaneMadeShortOfMemoryFailsWhole) {
    for (CPaneKind kind : {CPaneKind::kGrainPicker, CPaneKind::kNewFile, CPaneKind::kResize}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The loop has no limit of its own; it ends once n lies past the last allocation. If
        // Create made 5 allocations each time, rounds 0, 2 and 4 would have one fail, and round 6
        // would run through and stop.
        for (int n = 0;; n += 2) {
            // Each round makes a new pane and destroys it at the end, so a pane left half made by
            // a refused allocation must also come apart properly.
            std::unique_ptr<CBackdropPane> made(harness.factory.MakePane(kind));
            ASSERT_NE(made, nullptr);
            int calls = 0;
            zResult created = kSuccess;
            {
                const zCHeldReports quiet;
                FailingAlloc failing(n, 1);
                created = made->Create(nullptr, nullptr);
                // The count is read while the failing allocator is still in place, before the
                // block ends.
                calls = FailingAlloc::Calls();
            }
            // No allocation was refused in this round, so Create has to succeed. In the earlier
            // rounds either result is accepted; what they check is that Create and the destructor
            // get through without a crash.
            if (n >= calls) {
                EXPECT_EQ(created, kSuccess);
                break;
            }
        }
    }
}
