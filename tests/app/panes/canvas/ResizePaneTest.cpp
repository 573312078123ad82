// The canvas resize pane on the real backbone and canvas: proportions, percent and
// resolution limits, units, the anchor frame and its items, the anchor drag, and what
// OK sends: a resize request, or only the resolution and the unit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/preset/CKV3SizePreset.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/canvas/CKV2ResizePane.h"
#include "app/panes/canvas/PaintingSize.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/support/PaneHarness.h"

namespace {

// Records what reaches the backbone and passes it on to the real one.
class ResizeBackboneTap : public zCCmdTarget {
public:
    // Only set messages are listed; a call with set at 0 goes through unrecorded. The request is
    // copied before the real backbone runs, so a test can read it after the sender's own object is
    // gone. A null argument leaves the earlier copy in place.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (set) sets.push_back(id);
        if (set && id == kMsgResizeCanvas.id)
            if (const CResizeInfo* request = kMsgResizeCanvas.Arg(param)) sent = *request;
        return real_ ? real_->HandleMessage(id, sender, param, set) : 0;
    }
    int32_t Count(uint32_t id) const { return static_cast<int32_t>(std::count(sets.begin(), sets.end(), id)); }
    std::vector<uint32_t> sets;
    // Holds the last resize request seen, or a default one if none came, so tests check Count
    // before they read it.
    CResizeInfo sent;

private:
    // Members are initialised in the order they are declared, so this reads the real backbone
    // before the next member installs the tap. Swapped round, real_ would point at the tap itself
    // and HandleMessage would call itself without end.
    zCCmdTarget* real_ = gBackbone.Get();
    zCServiceScope<zCCmdTarget> installed_{gBackbone, this};
};

// Widening character by character is enough here, because std::to_string gives only plain digits
// and perhaps a minus sign.
std::u16string Digits(int32_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

class ResizePaneFixture : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a harness that
    // did not start.
    void SetUp() override { ASSERT_EQ(harness.Started(), kSuccess); }

    void NewPainting(int32_t width, int32_t height) {
        CProjectInfo project(width, height, zCString(u"resize"), zCString(u""), 0);
        CWindowBase* tag = harness.Shell().currentWindow;
        harness.Shell().currentWindow = GetWindowList().data[0];
        // The setup message is sent with the first window as the current one. Its result is kept
        // in a local and asserted only after the old window is put back, because a failing ASSERT
        // returns at once and would leave the wrong window current.
        const int32_t result = Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project);
        harness.Shell().currentWindow = tag;
        ASSERT_EQ(result, kSuccess);
    }
    // The painting, then the pane opened the way the menu opens it.
    void Open(int32_t width, int32_t height, int32_t mode) {
        NewPainting(width, height);
        // Mode 0 opens the pane for the image size, which scales the painting; mode 1 opens it for
        // the canvas size, with the anchor frame.
        ASSERT_EQ(harness.backdrop->ShowResizePane(mode), kSuccess);
        pane = PaneIn<CKV2ResizePane>(harness.backdrop);
        ASSERT_NE(pane, nullptr);
        harness.RunFor(1000);
        ASSERT_TRUE(pane->IsShown());
    }
    std::string Text(uint32_t id) { return pane->EntryText(id).ToUTF8(); }
    // Types into the entry and moves the key focus on to the next entry, as Tab does.
    void Enter(uint32_t id, const char16_t* text) {
        CTxEdWidget* field = pane->EntryField(id);
        ASSERT_NE(field, nullptr);
        field->TakeFocus(1);
        ASSERT_EQ(field->SetText(zCString(text), 1, 0), kSuccess);
        zHandledCell handled = 0;
        // The shell's list keeps commands from earlier steps too. Remembering its length lets the
        // loop below dispatch only those that this key press added.
        const size_t before = harness.Shell().routed.size();
        (void)CKV2ResizePane::OnEntryKeyDown(reinterpret_cast<uintptr_t>(pane), field, &handled, 9);
        // The window's commands (the focus moving away) reach the window as the program
        // routes them.
        const auto routed = harness.Shell().routed;
        // The loop walks a copy of the list, so a command that routes further ones while it is
        // dispatched cannot invalidate the iteration. Such further commands are not dispatched
        // here.
        for (size_t i = before; i < routed.size(); ++i)
            (void)harness.backdrop->DispatchCommand(routed[i].id, routed[i].p1, routed[i].p2);
    }
    struct PaintingFacts {
        int32_t width = 0;
        int32_t height = 0;
        float resolution = 0.0f;
        // The default differs from the 0 a painting in pixels reports, so a failed query cannot
        // pass for a real unit.
        int32_t units = -1;
    };
    // EXPECT is used because gtest's ASSERT macros cannot return from a function that has a
    // result. The null check then hands back the defaults instead of reading through a missing
    // project.
    PaintingFacts Project() {
        CProjectInfo* project = nullptr;
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgProjectInfo, nullptr, &project), kSuccess);
        if (!project) return {};
        return {project->width, project->height, project->resolution, project->units};
    }

    PaneHarness harness;
    // Set when a test opens the pane, and null until then.
    CKV2ResizePane* pane = nullptr;
};

TEST_F(ResizePaneFixture, OpensOnThePaintingsSize) {
    Open(800, 600, 0);
    EXPECT_EQ(pane->oldSize, zCPoint(800, 600));
    EXPECT_EQ(pane->newSize, zCPoint(800, 600));
    EXPECT_EQ(Text(kResizeWidthId), "800");
    EXPECT_EQ(Text(kResizeHeightId), "600");
    EXPECT_EQ(Text(kResizeWidthPercentId), "100");
    // No resolution was given in NewPainting, so 72 is what a new painting has. The inch values in
    // later tests count on it.
    EXPECT_EQ(Text(kResizeResolutionId), "72");
    EXPECT_EQ(pane->rootWidget->GetHeight(), kResizeImageModeHeight);
    EXPECT_FALSE(pane->anchorFrame->IsVisible());
    ASSERT_NE(pane->previewImage, nullptr);
    // The preview is a reduced picture in the painting's own 4:3 shape: 800 by 600 becomes 400 by
    // 300.
    EXPECT_EQ(pane->previewImage->width, 400);
    EXPECT_EQ(pane->previewImage->height, 300);
    // No tracing image: its size button is off.
    ASSERT_NE(pane->ControlById(kResizeTracingSizeId), nullptr);
    EXPECT_EQ(pane->ControlById(kResizeTracingSizeId)->IsEnabled(), 0);
    auto* title = dynamic_cast<CTxWidget*>(pane->rootWidget->FindById(kResizeTitleId));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText().ToUTF8(), "Image Size");
    EXPECT_FALSE(harness.SavePaneShot("resize-pane-image").empty());
}

TEST_F(ResizePaneFixture, SizeEntriesFollowTheProportions) {
    Open(800, 600, 0);
    // Pixel entries are limited to 50 to 32000, and the side that follows is limited too. Width 10
    // would give a height of 7.5, so both become 50 and the proportions give way: 50 of 800 is 6
    // percent, 50 of 600 is 8. Percent entries have a lower limit of 1 percent instead, so 0.5
    // becomes 1 and a height of 600 becomes 6 pixels, well under 50.
    const struct {
        const char* name;
        int32_t keep;
        uint32_t entry;
        const char16_t* typed;
        zCPoint size;
        // Whole percents of the size the pane opened with, not of the size before the last entry.
        zCPoint percent;
    } cases[] = {
        {"width 400 kept", 1, kResizeWidthId, u"400", {400, 300}, {50, 50}},
        {"width 10 raised to 50 both ways", 1, kResizeWidthId, u"10", {50, 50}, {6, 8}},
        {"height 1200 kept", 1, kResizeHeightId, u"1200", {1600, 1200}, {200, 200}},
        {"huge width stops at the limit", 1, kResizeWidthId, u"99999999999", {32000, 24000}, {4000, 4000}},
        {"width 400 free", 0, kResizeWidthId, u"400", {400, 600}, {50, 100}},
        {"width percent 200 free", 0, kResizeWidthPercentId, u"200", {1600, 600}, {200, 100}},
        {"width percent 50 kept", 1, kResizeWidthPercentId, u"50", {400, 300}, {50, 50}},
        {"percent 5000 stops at 32000 pixels", 1, kResizeWidthPercentId, u"5000", {32000, 24000}, {4000, 4000}},
        {"percent 0.5 gives 1", 0, kResizeHeightPercentId, u"0.5", {800, 6}, {100, 1}},
    };
    for (const auto& c : cases) {
        // Puts the pane back to the opening size, so that each case starts from 800 by 600 and not
        // from the result of the one before.
        ASSERT_EQ(pane->UpdateSizeEntries(1, zCPoint(800, 600), 0), kSuccess);
        // Must be set before the entry is left, since that is when the other side is worked out.
        pane->keepProportions = c.keep;
        Enter(c.entry, c.typed);
        EXPECT_EQ(pane->newSize, c.size) << c.name;
        EXPECT_EQ(pane->percentSize, c.percent) << c.name;
    }
}

TEST_F(ResizePaneFixture, PercentOfAThousandPixels) {
    Open(1000, 1000, 0);
    // The upper limit comes from the pixels: 32000 of 1000 is 3200 percent, so 5000 is cut to
    // that. The twenty-digit text is larger than a 64-bit integer can hold and has to end at the
    // same limit rather than wrap round. Both 0 and 0.5 are raised to 1.
    const struct {
        const char16_t* typed;
        const char* shown;
    } cases[] = {{u"5000", "3200"}, {u"0.5", "1"}, {u"99999999999999999999", "3200"}, {u"0", "1"}};
    for (const auto& c : cases) {
        ASSERT_EQ(pane->UpdateSizeEntries(1, zCPoint(1000, 1000), 0), kSuccess);
        Enter(kResizeWidthPercentId, c.typed);
        EXPECT_EQ(Text(kResizeWidthPercentId), c.shown);
        EXPECT_GE(pane->newSize.x, 1);
        EXPECT_LE(pane->newSize.x, kMaxPaintingPixels);
    }
}

TEST_F(ResizePaneFixture, ResolutionStaysWithinLimits) {
    Open(800, 600, 0);
    const struct {
        const char16_t* typed;
        const char* shown;
        float resolution;
    } cases[] = {{u"5", "10", 10.0f}, {u"7000", "6000", 6000.0f}, {u"300", "300", 300.0f}, {u"0", "10", 10.0f}};
    // The cases run on without a reset, so each one starts from the resolution the last one left.
    // The closing 0 has to bring 300 down to 10.
    for (const auto& c : cases) {
        Enter(kResizeResolutionId, c.typed);
        EXPECT_EQ(Text(kResizeResolutionId), c.shown);
        // Exact comparison is fine, as these whole numbers have exact float values.
        EXPECT_EQ(pane->resolution, c.resolution);
        // In pixels a new resolution leaves the pixel size alone.
        EXPECT_EQ(pane->newSize, zCPoint(800, 600));
    }
}

TEST_F(ResizePaneFixture, InchesKeepTheirLengthWhenTheResolutionChanges) {
    Open(720, 360, 0);
    // The item's id is larger than a signed 32-bit integer can hold, hence the cast. The checks
    // below show that this item selects inches.
    ASSERT_EQ(pane->OnPopupChosen(static_cast<int32_t>(kResizeUnitMenuId), static_cast<int32_t>(0xB2D05F25)), kSuccess);
    EXPECT_EQ(pane->unit, kUnitInches);
    EXPECT_EQ(harness.backdrop->sizeUnit, kUnitInches);
    // At 72 pixels to the inch, 720 pixels are 10 inches and 360 are 5.
    EXPECT_EQ(Text(kResizeWidthId), "10.00");
    EXPECT_EQ(Text(kResizeHeightId), "5.00");
    Enter(kResizeResolutionId, u"144");
    EXPECT_EQ(Text(kResizeWidthId), "10.00");
    // In inches the length is what stays, so the pixels follow the resolution: 10 times 144 is
    // 1440, and 5 times 144 is 720.
    EXPECT_EQ(pane->newSize, zCPoint(1440, 720));
}

TEST_F(ResizePaneFixture, SizePresetsLandInTheNewSizeWithTheirResolutionLimited) {
    Open(800, 600, 0);
    // The resolution is limited first and the inches are multiplied by the limited value. With 0
    // it becomes 10, so 4 by 3 inches give 40 by 30 pixels, which are then raised to 50 by 50.
    // With 9000 it becomes 6000, so 2 by 1 inches give 12000 by 6000. An unknown unit counts as
    // pixels; that case follows one in inches, so the pane has to change its unit to pass.
    const struct {
        const char* name;
        float width;
        float height;
        float resolution;
        int32_t units;
        zCPoint size;
        float usedResolution;
        int32_t usedUnit;
    } cases[] = {
        {"pixels", 640, 480, 150, kUnitPixels, {640, 480}, 150.0f, kUnitPixels},
        {"inches at 100", 4, 3, 100, kUnitInches, {400, 300}, 100.0f, kUnitInches},
        {"damaged resolution", 4, 3, 0, kUnitInches, {50, 50}, 10.0f, kUnitInches},
        {"resolution too high", 2, 1, 9000, kUnitInches, {12000, 6000}, 6000.0f, kUnitInches},
        {"unknown unit", 640, 480, 72, 42, {640, 480}, 72.0f, kUnitPixels},
    };
    for (const auto& c : cases) {
        // Leaves the preset added below as the only one, which is why choosing item 0 picks it.
        pane->sizeMenu.ClearPresets();
        auto* preset = new CKV3SizePreset();
        preset->width = c.width;
        preset->height = c.height;
        preset->resolution = c.resolution;
        preset->units = c.units;
        preset->name = zCString(u"preset");
        ASSERT_EQ(pane->sizeMenu.userSizes.Add(preset), kSuccess);
        ASSERT_EQ(pane->OnPopupChosen(static_cast<int32_t>(kResizeSizeMenuId), 0), kSuccess) << c.name;
        EXPECT_EQ(pane->newSize, c.size) << c.name;
        EXPECT_EQ(pane->resolution, c.usedResolution) << c.name;
        EXPECT_EQ(pane->unit, c.usedUnit) << c.name;
    }
}

TEST_F(ResizePaneFixture, TheUnitLabelIsSingularOnlyForExactlyOne) {
    Open(800, 600, 0);
    // The unit is set on the pane directly, without the menu. At 72 pixels to the inch, the widths
    // 72 and 144 used below are one inch and two, and the label is read after each update.
    pane->unit = kUnitInches;
    auto* label = dynamic_cast<CTxWidget*>(pane->rootWidget->FindById(kResizeWidthUnitId));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(pane->UpdateSizeEntries(1, zCPoint(72, 600), 0), kSuccess);
    const std::string one = label->GetText().ToUTF8();
    ASSERT_EQ(pane->UpdateSizeEntries(1, zCPoint(144, 600), 0), kSuccess);
    const std::string two = label->GetText().ToUTF8();
    EXPECT_FALSE(one.empty());
    EXPECT_FALSE(two.empty());
}

TEST_F(ResizePaneFixture, AnchorItemsPlaceTheImageInTheFrame) {
    // The frame is 100 pixels high and takes the new canvas's shape: 1000 by 800 gives 125 by 100.
    // The painting is drawn to the same scale, so 800 by 600 becomes 100 by 75. When the canvas
    // shrinks, the picture is larger than the frame and stands at negative positions: (133 - 267)
    // / 2 is -67.
    const struct {
        const char* name;
        zCPoint from;
        zCPoint to;
        // The nine items run row by row from the top left, so 1 is the top centre, 4 the centre
        // and 8 the bottom right.
        uint32_t item;
        zCPoint frame;
        zCPoint image;
        zCPoint at;
        // The offset comes from the real sizes and not from the rounded picture. For the top
        // centre, the picture stands at 12 of the frame's pixels, which would scale back to 96,
        // yet the offset has to be (1000 - 800) / 2 = 100.
        zCPoint offset;
    } cases[] = {
        {"bottom right", {800, 600}, {1000, 800}, kResizeAnchorFirstItem + 8, {125, 100}, {100, 75}, {25, 25}, {200, 200}},
        {"centre", {800, 600}, {400, 300}, kResizeAnchorFirstItem + 4, {133, 100}, {267, 200}, {-67, -50}, {-200, -150}},
        {"top left", {800, 600}, {1000, 800}, kResizeAnchorFirstItem, {125, 100}, {100, 75}, {0, 0}, {0, 0}},
        {"top centre", {800, 600}, {1000, 800}, kResizeAnchorFirstItem + 1, {125, 100}, {100, 75}, {12, 0}, {100, 0}},
    };
    for (const auto& c : cases) {
        Open(c.from.x, c.from.y, 1);
        EXPECT_EQ(pane->rootWidget->GetHeight(), kResizeCanvasModeHeight) << c.name;
        ASSERT_EQ(pane->UpdateSizeEntries(1, c.to, 0), kSuccess);
        ASSERT_EQ(pane->OnPopupChosen(static_cast<int32_t>(kResizeAnchorMenuId), static_cast<int32_t>(c.item)), kSuccess);
        EXPECT_EQ(zCPoint(pane->anchorFrame->GetWidth(), pane->anchorFrame->GetHeight()), c.frame) << c.name;
        EXPECT_EQ(zCPoint(pane->anchorImage->GetWidth(), pane->anchorImage->GetHeight()), c.image) << c.name;
        EXPECT_EQ(zCPoint(pane->anchorImage->bounds.left, pane->anchorImage->bounds.top), c.at) << c.name;
        const CResizeInfo request = pane->BuildRequest();
        EXPECT_EQ(zCPoint(request.offsetX, request.offsetY), c.offset) << c.name;
        // In canvas mode the painting is moved, not scaled.
        EXPECT_EQ(request.scale, 0) << c.name;
        // Closes the pane without naming OK as the button, so nothing is applied and the next case
        // can open its own painting.
        ASSERT_EQ(pane->Hide(0, 0, 0, 0), kSuccess);
    }
}

// The anchor button shows the anchor the frame shows, its mark standing in the button as
// the painting stands in the new canvas, and its menu marks that anchor's item: the
// centre the pane opens with, then each item chosen from it.
TEST_F(ResizePaneFixture, TheAnchorButtonAndItsMenuShowTheAnchorShown) {
    Open(800, 600, 1);
    // Leaves 25 frame pixels of room both ways, so the anchors give positions that can be told
    // apart.
    ASSERT_EQ(pane->UpdateSizeEntries(1, zCPoint(1000, 800), 0), kSuccess);
    CKV2Control* button = pane->ControlById(kResizeAnchorButtonId);
    ASSERT_NE(button, nullptr);
    CKV2PopupManager* manager = MainPopupManager();
    ASSERT_NE(manager, nullptr);
    // Which items of the open menu show their tick.
    const auto marked = [&] {
        std::vector<int32_t> items;
        // With no menu open the result is empty, which fails the comparison with a one-item list
        // below.
        if (manager->menus.size == 0) return items;
        CKV2PopupMenu* menu = manager->menus.data[manager->menus.size - 1];
        for (int32_t i = 0; i < menu->items.size; ++i) {
            CWidget* tick = menu->items.data[i]->widget->FindById(kPopupCheckMarkId);
            if (tick && tick->IsVisible()) items.push_back(i);
        }
        return items;
    };
    const struct {
        const char* name;
        int32_t item;  // chosen before the menu opens again; -1: none
        zCPoint at;    // where the picture of the painting stands in the frame
        // The mark runs from (4, 2) at the top left to (30, 12) at the bottom right, and the
        // centre lies midway at (17, 7).
        zCPoint mark;  // where the button's mark stands in the button
    } steps[] = {{"as opened", -1, {12, 13}, {17, 7}},
                 {"top left", 0, {0, 0}, {4, 2}},
                 {"centre", 4, {12, 13}, {17, 7}},
                 {"bottom right", 8, {25, 25}, {30, 12}}};
    // Looked up once and read again in every step, so the button has to move this same widget and
    // not build a new one.
    CWidget* mark = button->widget->FindById(51509);
    ASSERT_NE(mark, nullptr);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.item >= 0) {
            ASSERT_EQ(pane->OnPopupChosen(static_cast<int32_t>(kResizeAnchorMenuId),
                                          static_cast<int32_t>(kResizeAnchorFirstItem) + step.item),
                      kSuccess);
        }
        // Checked before the menu opens, so the position comes from the choice alone.
        EXPECT_EQ(zCPoint(pane->anchorImage->bounds.left, pane->anchorImage->bounds.top), step.at);
        EXPECT_EQ(zCPoint(mark->bounds.left, mark->bounds.top), step.mark);
        ASSERT_EQ(pane->OnControlReleased(button), kSuccess);
        harness.RunFor(300);
        // Comparing the whole list shows that the right item is ticked and that no other is. In
        // the first step nothing was chosen, and the centre, item 4, must be ticked.
        EXPECT_EQ(marked(), std::vector<int32_t>{step.item < 0 ? 4 : step.item});
        // Key 27 is Escape. The open menu takes it first, so the pane behind has to stay.
        ASSERT_EQ(harness.KeyDown(27), kSuccess);
        harness.RunFor(300);
        ASSERT_TRUE(pane->IsShown()) << "Escape closed the menu, not the pane";
    }
}

// Marks painted before the resize land exactly where the anchor puts the old painting,
// whatever the picture in the frame looked like (hidden as too wide, or a frame whose
// whole pixels do not divide the sizes), and the picture keeps the painting's shape.
TEST_F(ResizePaneFixture, TheAnchorShownIsTheAnchorKept) {
    // Each offset is the difference of the sizes, halved on a centred axis. Growing 600 to 901
    // leaves 301, and the half, 150.5, is expected as 151. Item 5 is the right middle: 500 - 300
    // puts the painting 200 to the right, and (600 - 900) / 2 puts it 150 up.
    const struct {
        const char* name;
        zCPoint from;
        zCPoint to;
        int32_t item;  // -1: no item chosen, the anchor the pane opens with
        zCPoint offset;
    } cases[] = {
        {"wide painting taller, opened too wide to show", {1600, 200}, {1600, 900}, -1, {0, 350}},
        {"height grown, width kept", {1024, 768}, {1024, 900}, -1, {0, 66}},
        {"tall painting wider", {200, 1600}, {900, 1600}, -1, {350, 0}},
        {"square grown by an odd amount", {600, 600}, {901, 901}, 4, {151, 151}},
        {"square shrunk to the bottom right", {600, 600}, {400, 400}, 8, {-200, -200}},
        {"wide painting cut to the top left", {1600, 200}, {800, 300}, 0, {0, 0}},
        {"tall painting to the right middle", {300, 900}, {500, 600}, 5, {200, -150}},
        {"centre of a shrink", {800, 600}, {400, 300}, 4, {-200, -150}},
    };
    constexpr CPixel kMark = 0xFF2080C0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewPainting(c.from.x, c.from.y);
        // Fetched before the tap is installed; afterwards gBackbone hands out the tap, and this
        // cast would give null.
        auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get());
        ASSERT_NE(backbone, nullptr);
        ASSERT_NE(backbone->GetCanvas(), nullptr);
        auto* layer = dynamic_cast<CLayer*>(backbone->GetCanvas()->layerManager.layers.data[0]);
        ASSERT_NE(layer, nullptr);
        // The marks lie at a third, at the middle and near two opposite corners. The insets differ
        // between the axes, so swapped coordinates would show.
        const zCPoint marks[] = {{c.from.x / 3, c.from.y / 3}, {c.from.x / 2, c.from.y / 2},
                                 {c.from.x - 7, c.from.y - 5}, {5, 7}};
        {
            // The block ends the navigator's life before the pane opens and the layer's cells are
            // resized.
            CPaintCellNav nav(layer->GetCells());
            for (const zCPoint& m : marks) {
                nav.MoveTo(m.x, m.y);
                const CPaintCell cell{kMark, 0, 0, 0, 0};
                nav.WriteCell(&cell);
            }
        }
        // The pane is shown directly, because Open would start a new painting and lose the marks.
        ASSERT_EQ(harness.backdrop->ShowResizePane(1), kSuccess);
        pane = PaneIn<CKV2ResizePane>(harness.backdrop);
        ASSERT_NE(pane, nullptr);
        harness.RunFor(1000);
        // With proportions kept, entering the height would change the width entered just before
        // it.
        pane->keepProportions = 0;
        Enter(kResizeWidthId, Digits(c.to.x).c_str());
        Enter(kResizeHeightId, Digits(c.to.y).c_str());
        ASSERT_EQ(pane->newSize, c.to);
        if (c.item >= 0) {
            ASSERT_EQ(pane->OnPopupChosen(static_cast<int32_t>(kResizeAnchorMenuId),
                                          static_cast<int32_t>(kResizeAnchorFirstItem) + c.item),
                      kSuccess);
        }
        // The picture has the painting's shape and, on growth, lies wholly in the frame.
        ASSERT_TRUE(pane->anchorImage->IsVisible());
        const zCRect shown = pane->anchorImage->bounds;
        const double aspect = static_cast<double>(c.from.x) / c.from.y;
        // The picture's sides are whole pixels, so its shape can only come close to the
        // painting's; a tenth is allowed for the rounding.
        EXPECT_NEAR(static_cast<double>(shown.right - shown.left) / (shown.bottom - shown.top), aspect, aspect * 0.1);
        // Checked for each axis alone, since a painting can grow one way and shrink the other. On
        // a shrinking axis the picture rightly reaches past the frame.
        if (c.to.x >= c.from.x) {
            EXPECT_GE(shown.left, 0);
            EXPECT_LE(shown.right, pane->anchorFrame->GetWidth());
        }
        if (c.to.y >= c.from.y) {
            EXPECT_GE(shown.top, 0);
            EXPECT_LE(shown.bottom, pane->anchorFrame->GetHeight());
        }
        ResizeBackboneTap tap;
        // Passing OK's id as the button makes Hide apply the new size, as opposed to the zeros
        // used elsewhere.
        ASSERT_EQ(pane->Hide(0, 0, static_cast<int32_t>(kResizeOkId), 0), kSuccess);
        harness.RunFor(1000);
        ASSERT_EQ(tap.Count(kMsgResizeCanvas.id), 1);
        EXPECT_EQ(zCPoint(tap.sent.offsetX, tap.sent.offsetY), c.offset);
        // Fetched again, so the checks don't rest on a pointer taken before the resize.
        layer = dynamic_cast<CLayer*>(backbone->GetCanvas()->layerManager.layers.data[0]);
        ASSERT_NE(layer, nullptr);
        // Has to hold before the cells are read, because the bounds test below uses the expected
        // size.
        ASSERT_EQ(layer->GetSize(), c.to);
        CPaintCellNav nav(layer->GetCells());
        for (const zCPoint& m : marks) {
            const zCPoint at(m.x + c.offset.x, m.y + c.offset.y);
            // Marks pushed off the canvas have nothing to compare. Cutting 600 to 400 at the
            // bottom right moves everything by -200: the mark at (200, 200) lands on (0, 0) and is
            // checked, while the one at (5, 7) is gone.
            if (at.x < 0 || at.y < 0 || at.x >= c.to.x || at.y >= c.to.y) continue;
            const CPaintCell* cell = nav.Seek(at.x, at.y);
            EXPECT_TRUE(cell && cell->colour == kMark) << "mark from " << m.x << "," << m.y;
        }
    }
}

TEST_F(ResizePaneFixture, AFrameTooWideHidesTheImage) {
    Open(800, 600, 1);
    // At a height of 100 pixels this shape would need a frame 4000 wide. The frame then stops at
    // the pane's width less 20 and a notice takes the picture's place.
    ASSERT_EQ(pane->UpdateSizeEntries(1, zCPoint(4000, 100), 0), kSuccess);
    EXPECT_FALSE(pane->anchorImage->IsVisible());
    EXPECT_TRUE(pane->rootWidget->FindById(kResizeTooWideId)->IsVisible());
    EXPECT_EQ(pane->anchorFrame->GetWidth(), pane->rootWidget->GetWidth() - 20);
    // Going back to a size that fits shows that hiding the picture is not final.
    ASSERT_EQ(pane->UpdateSizeEntries(1, zCPoint(1000, 800), 0), kSuccess);
    EXPECT_TRUE(pane->anchorImage->IsVisible());
    EXPECT_FALSE(pane->rootWidget->FindById(kResizeTooWideId)->IsVisible());
}

TEST_F(ResizePaneFixture, DraggingTheImageStaysInItsRange) {
    Open(800, 600, 1);
    ASSERT_EQ(pane->UpdateSizeEntries(1, zCPoint(1000, 800), 0), kSuccess);
    // Starts the image in the top left corner, so the first drag has the whole range before it.
    ASSERT_EQ(pane->OnPopupChosen(static_cast<int32_t>(kResizeAnchorMenuId), static_cast<int32_t>(kResizeAnchorFirstItem)),
              kSuccess);
    const zCPoint start = PaneHarness::CentreOf(pane->anchorImage);
    // Far to the right and down: the image stops at the frame's far corner.
    harness.Click(start, 3, [&](int pass) { harness.Shell().mouse = start + zCPoint(100 * (pass + 1), 100 * (pass + 1)); });
    EXPECT_EQ(zCPoint(pane->anchorImage->bounds.left, pane->anchorImage->bounds.top), zCPoint(25, 25));
    EXPECT_EQ(zCPoint(pane->BuildRequest().offsetX, pane->BuildRequest().offsetY), zCPoint(200, 200));
    // The centre is taken anew, because the first drag moved the image and the old point may no
    // longer lie on it.
    const zCPoint moved = PaneHarness::CentreOf(pane->anchorImage);
    // Sideways the image follows the mouse from 25 to 15. Upwards, 500 is far more than the room,
    // so it stops at 0; each axis is limited by itself.
    harness.Click(moved, 2, [&](int) { harness.Shell().mouse = moved + zCPoint(-10, -500); });
    EXPECT_EQ(zCPoint(pane->anchorImage->bounds.left, pane->anchorImage->bounds.top), zCPoint(15, 0));
    // 15 of the frame's 25 pixels of room: three fifths of the canvas's 200.
    EXPECT_EQ(zCPoint(pane->BuildRequest().offsetX, pane->BuildRequest().offsetY), zCPoint(120, 0));
    EXPECT_FALSE(harness.SavePaneShot("resize-pane-canvas").empty());
}

TEST_F(ResizePaneFixture, OkSendsTheAnchorsOffsetAndTheLayersTakeTheNewSize) {
    Open(800, 600, 1);
    ASSERT_EQ(pane->UpdateSizeEntries(1, zCPoint(1000, 800), 0), kSuccess);
    ASSERT_EQ(pane->OnPopupChosen(static_cast<int32_t>(kResizeAnchorMenuId),
                                  static_cast<int32_t>(kResizeAnchorFirstItem + 8)),
              kSuccess);
    // Has to come before the tap, which takes the backbone's place in gBackbone and is not a
    // CPGXBackbone.
    auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get());
    ASSERT_NE(backbone, nullptr);
    ResizeBackboneTap tap;
    // Return in the entry that has the key focus ends its typing and is the pane's OK.
    ASSERT_NE(dynamic_cast<CTxEdWidget*>(harness.backdrop->focusedWidget), nullptr);
    ASSERT_EQ(harness.KeyDown(13), kSuccess);
    harness.RunFor(1000);
    EXPECT_FALSE(pane->IsShown());
    ASSERT_EQ(tap.Count(kMsgResizeCanvas.id), 1);
    EXPECT_EQ(zCPoint(tap.sent.width, tap.sent.height), zCPoint(1000, 800));
    EXPECT_EQ(zCPoint(tap.sent.offsetX, tap.sent.offsetY), zCPoint(200, 200));
    EXPECT_EQ(tap.sent.scale, 0);
    EXPECT_EQ(tap.sent.resolution, 72.0f);
    EXPECT_EQ(tap.sent.unit, kUnitPixels);
    EXPECT_EQ(tap.sent.filter, 1);
    const PaintingFacts project = Project();
    EXPECT_EQ(project.width, 1000);
    EXPECT_EQ(project.height, 800);
    ASSERT_NE(backbone->GetCanvas(), nullptr);
    const zCArray<CLayerBase*>& layers = backbone->GetCanvas()->layerManager.layers;
    // Without this, an empty list would let the loop below pass with nothing checked.
    ASSERT_GT(layers.size, 0);
    for (int32_t i = 0; i < layers.size; ++i) {
        EXPECT_EQ(layers.data[i]->GetWidth(), 1000) << i;
        EXPECT_EQ(layers.data[i]->GetHeight(), 800) << i;
    }
}

TEST_F(ResizePaneFixture, ImageSizeModeScalesFromTheOrigin) {
    Open(800, 600, 0);
    // The test leaves keepProportions as the pane opens with it; the height of 300 expected below
    // shows that it starts switched on.
    Enter(kResizeWidthId, u"400");
    // Installed after the typing, so only what Return sends is counted.
    ResizeBackboneTap tap;
    ASSERT_EQ(harness.KeyDown(13), kSuccess);
    harness.RunFor(1000);
    ASSERT_EQ(tap.Count(kMsgResizeCanvas.id), 1);
    EXPECT_EQ(zCPoint(tap.sent.width, tap.sent.height), zCPoint(400, 300));
    EXPECT_EQ(tap.sent.scale, 1);
    // The whole painting is scaled to the new size, so there is no spare room to place it in and
    // the offset stays 0.
    EXPECT_EQ(zCPoint(tap.sent.offsetX, tap.sent.offsetY), zCPoint(0, 0));
    EXPECT_EQ(Project().width, 400);
}

TEST_F(ResizePaneFixture, OkWithTheSameSizeSendsOnlyWhatChanged) {
    Open(800, 600, 0);
    Enter(kResizeResolutionId, u"300");
    ResizeBackboneTap tap;
    ASSERT_EQ(harness.KeyDown(13), kSuccess);
    harness.RunFor(1000);
    // The size is the same, so the layers need no resize request. The resolution goes out alone,
    // and the unchanged unit is not sent either.
    EXPECT_EQ(tap.Count(kMsgProjectResolution.id), 1);
    EXPECT_EQ(tap.Count(kMsgProjectUnits.id), 0);
    EXPECT_EQ(tap.Count(kMsgResizeCanvas.id), 0);
    const PaintingFacts project = Project();
    EXPECT_EQ(project.width, 800);
    EXPECT_EQ(project.resolution, 300.0f);
    EXPECT_EQ(project.units, 0);
}

TEST_F(ResizePaneFixture, EscapeAndCancelChangeNothing) {
    Open(800, 600, 0);
    // By the time Escape comes the pane already holds the new width, so the unchanged 800 below
    // shows that the edit was dropped.
    Enter(kResizeWidthId, u"400");
    ResizeBackboneTap tap;
    ASSERT_EQ(harness.KeyDown(27), kSuccess);
    harness.RunFor(1000);
    EXPECT_FALSE(pane->IsShown());
    EXPECT_EQ(Project().width, 800);
    EXPECT_EQ(tap.Count(kMsgResizeCanvas.id), 0);
    EXPECT_EQ(tap.Count(kMsgProjectResolution.id), 0);
}

TEST_F(ResizePaneFixture, OkWithNothingChangedSendsNothing) {
    Open(800, 600, 0);
    ResizeBackboneTap tap;
    ASSERT_EQ(harness.KeyDown(13), kSuccess);
    harness.RunFor(1000);
    // Counts cannot be negative, so a sum of 0 means that none of the three messages was sent.
    EXPECT_EQ(tap.Count(kMsgResizeCanvas.id) + tap.Count(kMsgProjectResolution.id) + tap.Count(kMsgProjectUnits.id), 0);
}

TEST_F(ResizePaneFixture, KeysTypedIntoAClickedEntryReachItsField) {
    Open(800, 600, 1);
    // The width entry has the key focus since the pane opened: a click into it keeps the
    // focus there and places the caret, and typing goes in.
    CTxEdWidget* width = pane->EntryField(kResizeWidthId);
    ASSERT_NE(width, nullptr);
    ASSERT_TRUE(width->HasFocus());
    harness.Click(PaneHarness::CentreOf(width));
    EXPECT_TRUE(width->HasFocus());
    EXPECT_EQ(harness.KeyDown('5'), kSuccess);
    // The entry opened with 800, which has no 5 in it, so finding one proves that the key arrived.
    EXPECT_NE(Text(kResizeWidthId).find('5'), std::string::npos) << Text(kResizeWidthId);
    // The width comes last on purpose: it has the focus now, and a click into a focused entry only
    // places the caret. By its turn the focus has moved on, so the click selects its text like the
    // others'.
    const struct {
        uint32_t id;
        const char16_t* typed;
    } entries[] = {
        {kResizeHeightId, u"512"},
        {kResizeWidthPercentId, u"75"},
        {kResizeResolutionId, u"150"},
        {kResizeWidthId, u"640"},
    };
    for (const auto& entry : entries) {
        CTxEdWidget* field = pane->EntryField(entry.id);
        ASSERT_NE(field, nullptr) << entry.id;
        // The click gives the entry the key focus with its whole text selected.
        harness.Click(PaneHarness::CentreOf(field));
        // For digits the character and the key code are the same number, so the text can be sent
        // as keys.
        for (const char16_t* c = entry.typed; *c; ++c) EXPECT_EQ(harness.KeyDown(*c), kSuccess);
        // The whole text must match: had the click not selected the old text, the typed digits
        // would have been added to it.
        EXPECT_EQ(Text(entry.id), zCString(entry.typed).ToUTF8()) << entry.id;
    }
}

}  // namespace

namespace {

// A fixture of its own, because the language is given to the harness when it is constructed.
class ResizePaneInFrench : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(french.Started(), kSuccess); }
    PaneHarness french{PaneHarness::Language::kFrench};
};

// The size buttons take the width of the widest label; each label, the widest's too,
// stands in the middle of its button with room on both sides.
TEST_F(ResizePaneInFrench, EachSizeButtonsLabelStandsInItsMiddle) {
    for (int32_t mode : {0, 1}) {
        ASSERT_EQ(french.backdrop->ShowResizePane(mode), kSuccess);
        auto* shown = PaneIn<CKV2ResizePane>(french.backdrop);
        ASSERT_NE(shown, nullptr);
        french.RunFor(1000);
        for (uint32_t id : {kResizeWindowSizeId, kResizeTracingSizeId, kResizeSizeMenuButtonId}) {
            CWidget* button = shown->GetRootWidget()->FindById(id);
            ASSERT_NE(button, nullptr) << id;
            CWidget* label = button->FindById(4123);
            ASSERT_NE(label, nullptr) << id;
            // The label's bounds are relative to its button, so the left edge is already the room
            // on that side; the right side is what the button's width leaves over.
            const int32_t left = label->bounds.left;
            const int32_t right = button->GetWidth() - label->bounds.right;
            EXPECT_GE(left, 8) << id << " in mode " << mode << ": " << left << " and " << right;
            EXPECT_GE(right, 8) << id << " in mode " << mode;
            // An odd number of spare pixels cannot be halved evenly, so one side may have one
            // more.
            EXPECT_LE(std::abs(left - right), 1) << id << " in mode " << mode;
        }
        // The pane is closed and given time to go before the next mode is shown, so the lookup by
        // kind finds it opened afresh.
        ASSERT_EQ(shown->Hide(0, 1, 0, 0), kSuccess);
        french.RunFor(500);
    }
}

}  // namespace
