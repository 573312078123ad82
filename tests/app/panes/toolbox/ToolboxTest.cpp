// The toolbox through widget events: the view tool buttons and their highlight, the
// captions' groups in three languages, the lift of a lower button under the pointer,
// the sideways drag between the neighbours and the window resize after it, and the
// tracing button with and without a tracing image.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/core/CoreMessages.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/toolbox/CKV3Toolbox.h"
#include "app/tools/base/CToolBase.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/support/PaneHarness.h"

namespace {

// Drives the toolbox pane with simulated pointer input, backbone messages and a few direct calls,
// then reads the widgets' bounds, visibility and highlights back. The fixture starts a harness,
// turns pane animation off and finds the toolbox that the backdrop holds, and the tests reach its
// parts by resource id. Checks on the current tool, the tracing image and undo go to the backbone
// by query, so they see the program's state and not just the pane's. The caption tests reuse the
// fixture once per language, while the canvas presses start their own harness for each case.
class ToolboxPaneTest : public ::testing::TestWithParam<PaneHarness::Language> {
protected:
    // The default argument lets the plain TEST_F tests run in English without GetParam, which is
    // valid only in a parameterised test. The language has to arrive here because the harness is
    // built with it, before SetUp runs.
    explicit ToolboxPaneTest(PaneHarness::Language language = PaneHarness::Language::kEnglish) : harness(language) {}
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests use the toolbox
        // pointer without checking it again.
        ASSERT_EQ(harness.Started(), kSuccess);
        // This flag does not stop the lift of a button under the pointer: the lift test still
        // finds the button part-way after a short run.
        harness.backdrop->paneAnimationEnabled = 0;
        toolbox = PaneIn<CKV3Toolbox>(harness.backdrop);
        ASSERT_NE(toolbox, nullptr);
        ASSERT_EQ(toolbox->buttons.size, 6);
    }
    CWidget* Child(uint32_t id) { return toolbox->rootWidget->FindById(id); }
    // Returns the control, which carries the highlight, where Child returns only the widget. An id
    // that no button has gives null, so callers that dereference the result must pass a real
    // button's id.
    CKV2Control* Button(uint32_t id) {
        for (int32_t i = 0; i < toolbox->buttons.size; ++i)
            if (toolbox->buttons.data[i]->widget->resourceId == id) return toolbox->buttons.data[i];
        return nullptr;
    }
    CWidget* NeighbourRoot(CPaneKind kind) { return harness.backdrop->Pane(kind)->GetRootWidget(); }

    PaneHarness harness;
    CKV3Toolbox* toolbox = nullptr;
};

TEST_F(ToolboxPaneTest, AViewToolButtonPicksItsToolAndOnlyAViewToolLightsAButton) {
    const struct {
        uint32_t button;
        uint32_t tool;
    } cases[] = {{51726, kToolMove}, {51727, kToolZoom}, {51728, kToolRotate}};
    for (const auto& c : cases) {
        (void)harness.Click(PaneHarness::CentreOf(Child(c.button)));
        int32_t tool = 0;
        ASSERT_EQ(Query(MsgTo::kBackbone, kMsgCurrentToolId, nullptr, &tool), 0);
        EXPECT_EQ(static_cast<uint32_t>(tool), c.tool) << c.button;
        // Comparing two truth values checks both directions: the clicked button must be lit and
        // the other two must not be.
        for (uint32_t id : {51726u, 51727u, 51728u})
            EXPECT_EQ(Button(id)->highlight == kHighlightLit, id == c.button) << c.button << " " << id;
    }
    // A painting tool lights none of them.
    (void)Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, static_cast<int32_t>(kToolOilBrush));
    // The last click left 51728 lit, so this holds only if the tool change message puts that
    // highlight out.
    for (uint32_t id : {51726u, 51727u, 51728u}) EXPECT_NE(Button(id)->highlight, kHighlightLit) << id;
}

TEST_F(ToolboxPaneTest, ALowerButtonRisesTenPixelsUnderThePointerAndSettlesBack) {
    CWidget* stencils = Child(kToolboxStencilButtonId);
    const int32_t rest = stencils->bounds.top;
    // User value 0 holds the button's resting top.
    EXPECT_EQ(static_cast<int32_t>(stencils->GetUserValue(0)), rest);
    harness.MoveTo(PaneHarness::CentreOf(stencils));
    harness.RunFor(60);
    // Strictly between the two ends, which shows that the button glides and does not jump.
    EXPECT_LT(stencils->bounds.top, rest);
    EXPECT_GT(stencils->bounds.top, rest - kToolboxLift);
    harness.RunFor(300);
    EXPECT_EQ(stencils->bounds.top, rest - kToolboxLift);
    // A point away from the button, so that the pointer leaves it and the lift is undone.
    harness.MoveTo(zCPoint(500, 100));
    harness.RunFor(300);
    EXPECT_EQ(stencils->bounds.top, rest);
}

TEST_F(ToolboxPaneTest, ADragStopsFifteenPixelsOverTheToolPickerAndAResizePushesItBack) {
    CWidget* root = toolbox->rootWidget;
    const int32_t pickerWidth = NeighbourRoot(CPaneKind::kToolPicker)->GetWidth();
    const int32_t colourWidth = NeighbourRoot(CPaneKind::kColourPicker)->GetWidth();
    // Taken once before the drag, since each pass places the pointer relative to where the handle
    // was at the press. The passes move 2, then 10, then 900 pixels.
    const zCPoint grip = PaneHarness::CentreOf(Child(kToolboxHandleId));
    const int32_t top = root->bounds.top;
    // Far to the left, then far to the right.
    (void)harness.Click(grip, 4, [&](int pass) { harness.Shell().mouse = grip + zCPoint(pass == 0 ? -2 : pass == 1 ? -10 : -900, 0); });
    // The picker's width serves as its right edge. With a picker 200 wide and an overlap of 15,
    // the bar would stop at 185.
    EXPECT_EQ(root->bounds.left, pickerWidth - kToolboxOverlap);
    EXPECT_EQ(root->bounds.top, top);
    // Still expanded: the press counted as a drag, not as the click that slides the bar down.
    EXPECT_EQ(toolbox->GetPlacement(), 0);
    EXPECT_EQ(static_cast<int32_t>(toolbox->expandedPosition.x), root->bounds.left);
    // The size passed is the window's own, so the bar's shift comes from the neighbour limit
    // alone, which allows no overlap here.
    ASSERT_EQ(toolbox->OnWindowResized(zCPoint(1024, 768), 0), kSuccess);
    EXPECT_EQ(root->bounds.left, pickerWidth);
    // The bar has moved since the first drag, so the handle's centre must be read again.
    const zCPoint moved = PaneHarness::CentreOf(Child(kToolboxHandleId));
    (void)harness.Click(moved, 4, [&](int pass) { harness.Shell().mouse = moved + zCPoint(pass == 0 ? 2 : pass == 1 ? 10 : 900, 0); });
    // With a colour picker 200 wide and a bar 400 wide, left is 1024 - 200 - 400 + 15 = 439. The
    // bar's right edge is then 839, 15 past the picker's left edge at 824.
    EXPECT_EQ(root->bounds.left, 1024 - colourWidth - root->GetWidth() + kToolboxOverlap);
}

TEST_F(ToolboxPaneTest, AClickOnTheHandleSlidesTheBarDownLeavingTheHandleInView) {
    const int32_t top = toolbox->rootWidget->bounds.top;
    (void)harness.Click(PaneHarness::CentreOf(Child(kToolboxHandleId)));
    // Gives the slide time to finish before the position is read.
    harness.RunFor(1000);
    EXPECT_EQ(toolbox->GetPlacement(), 1);
    EXPECT_EQ(toolbox->rootWidget->bounds.top, top + 45);
    const zCPoint handle = PaneHarness::CentreOf(Child(kToolboxHandleId));
    EXPECT_LT(handle.y, 768);
}

TEST_F(ToolboxPaneTest, TheTracingButtonChoosesAnImageWithoutOneAndOpensTheMenuWithOne) {
    // Must exist before the first click, and stays in scope so that the second click can be shown
    // to open no further dialog.
    host::FakeDialogs dialogs;
    (void)harness.Click(PaneHarness::CentreOf(Child(kToolboxTracingButtonId)));
    EXPECT_EQ(dialogs.opens.size(), 1u);
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    EXPECT_EQ(popups->openMenus.size, 0);

    auto* tracing = new CImage(32, 32);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetTracingImage, nullptr, tracing), 0);
    // Checks only that the backbone now holds an image, not that it is the same object.
    CImage* held = nullptr;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgTracingImage, nullptr, &held), 0);
    ASSERT_NE(held, nullptr);
    (void)harness.Click(PaneHarness::CentreOf(Child(kToolboxTracingButtonId)));
    EXPECT_EQ(dialogs.opens.size(), 1u);
    ASSERT_EQ(popups->openMenus.size, 1);
    EXPECT_EQ(popups->openMenus.data[0]->descriptionId, kToolboxTracingMenuId);
    // The menu's show item toggles the tracing image.
    int32_t shown = -1;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgShowTracingImage, nullptr, &shown), 0);
    // Calls the item's handler directly instead of clicking in the open menu. The state is read
    // before and after, so the test does not depend on whether the image starts out shown.
    EXPECT_EQ(toolbox->OnTracingItem(kTracingShowItem), 2);
    int32_t after = -1;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgShowTracingImage, nullptr, &after), 0);
    EXPECT_NE(after, shown);
}

// A press and release where a pane's image is clear and no control lies paints on the
// canvas like any other: above the toolbox's bar, and beside the tab the menu bar's strip
// hangs down.
TEST(PressesBesideThePanes, APressWhereNothingIsDrawnReachesTheCanvas) {
    const struct {
        const char* name;
        CPaneKind pane;
        bool fromBottom;  // the point's row counted up from the root's bottom edge
        int32_t x, y;     // in the root
    } cases[] = {
        {"above the toolbox's bar, over the view buttons", CPaneKind::kToolbox, false, 20, 6},
        // Above the captions' plates, which are drawn and so take their presses.
        {"above the toolbox's bar and captions, at its right end", CPaneKind::kToolbox, false, -12, 10},
        {"under the menu bar's strip, left of its tab", CPaneKind::kMenuBar, true, 8, 3},
        {"under the menu bar's strip, right of its tab", CPaneKind::kMenuBar, true, -8, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case, so that a stroke from one case cannot leave something to
        // undo in the next.
        PaneHarness harness;
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        CWidget* root = harness.backdrop->Pane(c.pane)->GetRootWidget();
        ASSERT_NE(root, nullptr);
        // A negative x counts from the right edge: -12 in a root 600 wide gives 588. With
        // fromBottom, a y of 3 in a root 40 high gives row 37.
        const zCPoint local(c.x < 0 ? root->GetWidth() + c.x : c.x, c.fromBottom ? root->GetHeight() - c.y : c.y);
        // Nothing of the pane is drawn there.
        CImage8 coverage(root->GetWidth(), root->GetHeight());
        // The mask has the root's size, so the local point indexes it directly. A covered pixel
        // would make the case meaningless, hence the fatal check.
        ASSERT_EQ(root->RenderAlphaMask(&coverage), kSuccess);
        {
            CImNav8 nav(&coverage, nullptr);
            ASSERT_EQ(nav.Row(local.y)[local.x], 0);
        }
        // PointToWindow changes its argument in place, so it works on a copy.
        zCPoint at = local;
        root->PointToWindow(at);
        int32_t undoable = -1;
        ASSERT_EQ(Query(MsgTo::kBackbone, kMsgCanUndo, nullptr, &undoable), kSuccess);
        // The baseline: with nothing to undo beforehand, a 1 after the press can only come from
        // that press.
        ASSERT_EQ(undoable, 0);
        (void)harness.Click(at, 3, [&](int pass) { harness.Shell().mouse = at + zCPoint(pass * 3, 0); });
        ASSERT_EQ(Query(MsgTo::kBackbone, kMsgCanUndo, nullptr, &undoable), kSuccess);
        EXPECT_EQ(undoable, 1) << "the press at " << at.x << ", " << at.y << " painted nothing";
    }
}

// A caption whose string is empty or missing from the table ("%%" then) is hidden; the
// other groups keep theirs.
TEST_F(ToolboxPaneTest, ACaptionWithoutTextIsHidden) {
    zCStringTable* table = harness.app.GetStringTable();
    ASSERT_NE(table, nullptr);
    // The same id names the group's widget and its caption's string.
    const uint32_t middle = kToolboxFirstGroupId + 1;
    struct Case {
        const char* name;
        bool remove;
    };
    for (const Case c : {Case{"empty", false}, Case{"missing", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.remove ? table->RemoveString(middle) : table->SetString(middle, zCString(u"")), kSuccess);
        CWidget* root = nullptr;
        {
            // The fixture's toolbox was created before the table changed, so a second one is built
            // to read the altered string.
            CKV3Toolbox other;
            ASSERT_EQ(other.Create(nullptr, nullptr), kSuccess);
            // Kept outside the block because the widgets outlive the pane object and must still be
            // deleted from the backdrop before the next case.
            root = other.rootWidget;
            for (uint32_t group = kToolboxFirstGroupId; group < kToolboxFirstGroupId + 3; ++group) {
                CWidget* box = root->FindById(group);
                ASSERT_NE(box, nullptr);
                CWidget* caption = box->FindById(kToolboxCaptionId);
                ASSERT_NE(caption, nullptr);
                EXPECT_EQ(caption->IsVisible() != 0, group != middle) << group;
            }
        }
        // The pane is gone; its widgets leave the window.
        ASSERT_EQ(harness.backdrop->DeleteChild(root, 0), kSuccess);
    }
}

// The captions in each language: a group is the caption's width + 10, at least 60,
// and the bar holds all groups between its caps.
class ToolboxCaptionTest : public ToolboxPaneTest {
protected:
    // The test parameter is already set when the fixture is constructed, so GetParam can be used
    // here.
    ToolboxCaptionTest() : ToolboxPaneTest(GetParam()) {}
};

TEST_P(ToolboxCaptionTest, EveryCaptionFitsItsGroup) {
    int32_t right = 0;
    for (uint32_t group = kToolboxFirstGroupId; group < kToolboxFirstGroupId + 3; ++group) {
        CWidget* box = Child(group);
        ASSERT_NE(box, nullptr);
        auto* caption = dynamic_cast<CTxWidget*>(box->FindById(kToolboxCaptionId));
        ASSERT_NE(caption, nullptr);
        EXPECT_TRUE(caption->IsVisible()) << group;
        EXPECT_FALSE(caption->GetText().ToUTF8().empty()) << group;
        // Using the class's figures, a caption 40 wide gives max(50, 60) = 60, and one 70 wide
        // gives 80.
        EXPECT_EQ(box->GetWidth(), std::max(caption->GetWidth() + kToolboxCaptionRoom, kToolboxMinGroupWidth)) << group;
        EXPECT_LE(caption->bounds.right, box->GetWidth()) << group;
        // After the loop this is the last group's right edge, from which the bar's full width is
        // checked.
        right = box->bounds.right;
    }
    EXPECT_EQ(toolbox->rootWidget->GetWidth(), right + kToolboxGap);
    // Centred between the window's edges.
    EXPECT_LE(std::abs(toolbox->rootWidget->bounds.left + toolbox->rootWidget->GetWidth() / 2 - 512), 1);
    // Indexed by the language's enum value, so the order must follow the enum, and a language
    // added to the suite needs a name here.
    const char* names[] = {"toolbox-en", "toolbox-fr", "toolbox-de"};
    EXPECT_FALSE(harness.SavePaneShot(names[static_cast<int32_t>(GetParam())]).empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolboxCaptionTest,
                         ::testing::Values(PaneHarness::Language::kEnglish, PaneHarness::Language::kFrench,
                                           PaneHarness::Language::kGerman));

}  // namespace
