// The drawn menu bar's strip: its layout, the zoom percentage and the inline zoom entry,
// the handle's click and drag, the window resize, undo and redo greyed, and the titles.

#include <gtest/gtest.h>

#include "app/core/app/CPGXApp.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/app/panes/menubar/MenuBarWindow.h"
#include "tests/support/ScopedTableText.h"

namespace {

using StripTest = MenuBarWindow;

// The expected left edge is half the backdrop's width less 125, half of the strip's 250. Both
// stored placements start from that same x, so neither has a sideways offset from the other.
TEST_F(StripTest, SetUpCentresTheStripAndMakesItsButtonsInOrder) {
    CWidget* root = bar->rootWidget;
    EXPECT_EQ(root->GetWidth(), 250);
    EXPECT_EQ(root->bounds.left, harness.backdrop->GetWidth() / 2 - 125);
    EXPECT_EQ(bar->expandedPosition.x, static_cast<float>(root->bounds.left));
    EXPECT_EQ(bar->collapsedPosition.x, static_cast<float>(root->bounds.left));
    // The ids are gathered in array order, so the one vector comparison checks which buttons
    // exist, how many there are and the order they were made in.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < bar->buttons.size; ++i) ids.push_back(bar->buttons.data[i]->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{8051, 8052, 8053, 8062, 8063, 8070, 8083, 8084}));
    // The window buttons from the right edge, 2 pixels apart.
    EXPECT_EQ(root->FindById(kMenuBarQuitHolderId)->bounds.right, 250 - 12);
    EXPECT_EQ(root->FindById(kMenuBarWindowHolderId)->bounds.right,
              root->FindById(kMenuBarQuitHolderId)->bounds.left - 2);
    EXPECT_EQ(root->FindById(kMenuBarZoomGroupId)->bounds.left, 12);
    // A fatal check, since the next line goes through the label and a null pointer would end the
    // whole test program.
    ASSERT_NE(bar->zoomLabel, nullptr);
    EXPECT_EQ(bar->zoomLabel->GetText().ToSystemCString(), std::string("100%"));
    harness.SavePaneShot("menubar-expanded");
}

TEST_F(StripTest, TheZoomShowsAsAWholePercentage) {
    struct Case {
        float zoom;
        const char* shown;
    };
    // The percentages are rounded, not cut off: 0.125 is 12.5 percent and shows as 13%, while
    // 0.333 is 33.3 percent and shows as 33%. The last row shows that a single digit gets no
    // leading zero.
    for (const Case& c : {Case{0.333f, "33%"}, Case{0.125f, "13%"}, Case{2.5f, "250%"}, Case{0.05f, "5%"}}) {
        ASSERT_EQ(bar->ShowZoom(0, c.zoom), kSuccess);
        EXPECT_EQ(std::string(bar->zoomLabel->GetText().ToSystemCString()), c.shown) << c.zoom;
    }
}

// The field keeps its pixel size, except in the language whose texts sit lower, where it
// takes 8 points.
TEST_F(StripTest, TheZoomFieldsTextSizeFollowsTheInterfaceLanguage) {
    // The fixture's own bar is the reference here. The second bar, made further down in the other
    // language, is compared with it.
    const CTextRenderer* shown = bar->zoomField->text.GetRenderer();
    EXPECT_EQ(shown->pixelSize, 12);
    auto* app = dynamic_cast<CPGXApp*>(gApplication.Get());
    ASSERT_NE(app, nullptr);
    // The language is changed only around Create and put back before the result is checked. A
    // failing ASSERT returns from the test at once and would otherwise leave the application in
    // the other language.
    const uint32_t kept = app->languageId;
    app->languageId = kLowTextLanguageId;
    CKV2MenuBar lowText;
    const zResult created = lowText.Create(harness.backdrop, nullptr);
    app->languageId = kept;
    ASSERT_EQ(created, kSuccess);
    ASSERT_NE(lowText.zoomField, nullptr);
    const CTextRenderer* compact = lowText.zoomField->text.GetRenderer();
    // The two sizes exclude each other in this case: the pixel size drops to 0 while the point
    // size holds 8.
    EXPECT_EQ(compact->pixelSize, 0);
    EXPECT_FLOAT_EQ(compact->pointSize, 8.0f);
    EXPECT_EQ(compact->justification, shown->justification) << "only the size changes";
}

// In the language that shows the base texts, the menus' own texts come back from the
// resources' system string table over whatever the chosen table says.
TEST_F(StripTest, TheBaseTextsLanguageTakesTheMenuTextsFromTheSystemTable) {
    auto* app = dynamic_cast<CPGXApp*>(gApplication.Get());
    ASSERT_NE(app, nullptr);
    zCStringTable* table = app->GetStringTable();
    ASSERT_NE(table, nullptr);
    // The entry is given a different text first. The English text found at the end can then only
    // come from the creation of the second bar, not from what the table held before.
    const ScopedTableText translated(table, 8040, zCString(u"Ablage>FileMenu"));
    ASSERT_TRUE(translated.Set());
    const uint32_t kept = app->languageId;
    app->languageId = kBaseTextsLanguageId;
    CKV2MenuBar baseTexts;
    const zResult created = baseTexts.Create(harness.backdrop, nullptr);
    app->languageId = kept;
    ASSERT_EQ(created, kSuccess);
    // An entry holds the shown title, a ">" and the menu's name. Both parts must come back, not
    // just the title.
    EXPECT_EQ(std::string(table->GetString(8040).ToSystemCString()), "File>FileMenu");
}

// A typed value is limited, not refused: 900 ends at a zoom of 8.0 and 1 is raised to 0.05. Keys
// 13 and 9 both apply the text, key 27 drops it even though 300 would be a valid value, and an
// empty field changes nothing.
TEST_F(StripTest, TheZoomEntryAppliesATypedPercentageWithinItsLimits) {
    struct Case {
        const char16_t* typed;
        int32_t key;
        float zoom;  // 0: unchanged
    };
    const Case cases[] = {{u"250", 13, 2.5f}, {u"900", 13, 8.0f}, {u"1", 13, 0.05f}, {u"", 13, 0.0f},
                          {u"300", 27, 0.0f}, {u"50", 9, 0.5f}};
    for (const Case& c : cases) {
        float start = 1.0f;
        // Each case starts again from 100 percent, so the zoom one case leaves behind cannot
        // decide the next, and "unchanged" has the one meaning of 1.0.
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSetZoom, nullptr, &start), kSuccess);
        ASSERT_EQ(bar->BeginZoomEntry(), kSuccess);
        EXPECT_TRUE(bar->zoomField->IsVisible());
        EXPECT_EQ(harness.backdrop->ModalPaneCount(), 1);
        // The field opens with the bare number. The percent sign belongs to the label and is not
        // part of the text being edited.
        EXPECT_EQ(std::string(bar->zoomField->GetText().ToSystemCString()), "100");
        (void)bar->zoomField->SetText(zCString(c.typed), 0, 0);
        // The key handler is called directly, with the bar passed as its integer context, so this
        // covers the entry's own handling and not the way a key reaches the field. The handler
        // must report the key as handled in each case, the one that drops the text included.
        zHandledCell handled = 0;
        (void)CKV2MenuBar::OnZoomFieldKey(reinterpret_cast<uintptr_t>(bar), bar->zoomField, &handled, c.key);
        EXPECT_NE(handled, 0);
        EXPECT_FALSE(bar->zoomField->IsVisible());
        EXPECT_EQ(harness.backdrop->ModalPaneCount(), 0);
        EXPECT_FLOAT_EQ(Zoom(), c.zoom == 0.0f ? 1.0f : c.zoom) << static_cast<int>(c.key);
        // The label is compared only where the zoom was meant to change; in the other cases 100%
        // is the right text.
        if (c.zoom != 0.0f) {
            zCString shown;
            shown = bar->zoomLabel->GetText();
            EXPECT_NE(std::string(shown.ToSystemCString()), "100%") << "the label follows the new zoom";
        }
    }
}

// The zoom entry opens showing the percentage it edits, laid out over the field.
TEST_F(StripTest, TheZoomEntryShowsThePercentage) {
    ASSERT_EQ(bar->BeginZoomEntry(), kSuccess);
    CTxEdWidget* field = bar->zoomField;
    // The positions must exist before the last one is read. The last position is where the
    // laid-out text ends, so it has to equal the text's width; a field that had not been laid out
    // would fail here.
    ASSERT_GT(field->positions.size, 1);
    EXPECT_EQ(field->text.GetWidth(), field->positions.data[field->positions.size - 1]);
    EXPECT_GT(field->text.GetHeight(), 0);
    (void)CKV2MenuBar::OnZoomFieldMessage(reinterpret_cast<uintptr_t>(bar), field, kCmdWidget0005, 0, 0);
}

TEST_F(StripTest, AClickOutsideTheZoomFieldEndsTheEntryUnchanged) {
    // The widget message that ends the entry is handed straight to the field's handler, with no
    // mouse involved. The click itself is covered by the modal test that follows.
    ASSERT_EQ(bar->BeginZoomEntry(), kSuccess);
    harness.SavePaneShot("menubar-zoom-entry");
    (void)CKV2MenuBar::OnZoomFieldMessage(reinterpret_cast<uintptr_t>(bar), bar->zoomField, kCmdWidget0005, 0, 0);
    EXPECT_FALSE(bar->zoomField->IsVisible());
    EXPECT_FLOAT_EQ(Zoom(), 1.0f);
    EXPECT_EQ(harness.backdrop->ModalPaneCount(), 0);
}

// While open the zoom entry holds the window as a modal capture: the keys are its own (the
// backdrop's '2' picks no tool), the rest of the window keeps its heartbeat, and a click on
// the canvas only ends the entry, painting nothing.
TEST_F(StripTest, TheZoomEntryHoldsTheWindowModally) {
    // A plain child that only counts its heartbeats shows whether the rest of the window stays
    // alive. Its callback writes to a local variable through an address, so the child is taken out
    // of the backdrop before the test returns.
    auto* beating = new CWidget();
    ASSERT_EQ(harness.backdrop->AddChild(beating, 0), kSuccess);
    int32_t beats = 0;
    beating->SetHeartbeatCallback(
        [](uintptr_t count, CWidget*) {
            ++*reinterpret_cast<int32_t*>(count);
            return 0;
        },
        reinterpret_cast<uintptr_t>(&beats));
    beating->EnableEvents(kEventHeartbeat, 1);
    (void)beating->SetVisible(1, 0);
    int32_t tool = 0;
    (void)Query(MsgTo::kBackbone, kMsgCurrentToolId, nullptr, &tool);
    // The tool is noted before the entry opens, as the '2' typed later must leave it as it was,
    // whichever tool that is.
    const int32_t toolBefore = tool;

    ASSERT_EQ(bar->BeginZoomEntry(), kSuccess);
    // A reference to the live stack, not a copy, so the size check after the click sees the entry
    // leave it.
    const zCArray<CWidget*>& stack = harness.backdrop->captureStack;
    ASSERT_EQ(stack.size, 1);
    EXPECT_EQ(stack.data[0], bar->zoomField);
    EXPECT_EQ(bar->zoomField->modal, 1);
    harness.RunFor(100);
    EXPECT_GT(beats, 0) << "the window's heartbeat stopped while the entry is open";
    (void)harness.KeyDown('2');
    // The field read "100" when it opened. Getting "2" and not "1002" shows that the first key
    // typed replaces the whole percentage.
    EXPECT_EQ(std::string(bar->zoomField->GetText().ToSystemCString()), "2");
    (void)Query(MsgTo::kBackbone, kMsgCurrentToolId, nullptr, &tool);
    EXPECT_EQ(tool, toolBefore);

    CWidget* view = harness.backdrop->CanvasView();
    ASSERT_NE(view, nullptr);
    (void)harness.Click(PaneHarness::CentreOf(view), 3);
    EXPECT_FALSE(bar->zoomField->IsVisible());
    EXPECT_EQ(stack.size, 0);
    EXPECT_FLOAT_EQ(Zoom(), 1.0f);
    // Starting from -1 keeps a query that was never answered from passing as "nothing to undo".
    int32_t undoable = -1;
    (void)Query(MsgTo::kBackbone, kMsgCanUndo, nullptr, &undoable);
    EXPECT_EQ(undoable, 0) << "the click painted";
    (void)harness.backdrop->DeleteChild(beating, 0);
}

TEST_F(StripTest, AClickOnTheHandleTogglesThePlacement) {
    ASSERT_NE(bar->handle, nullptr);
    const zCPoint at = PaneHarness::CentreOf(bar->handle);
    // The pointer moves 4 pixels while the button is down. That is still within the click band, so
    // the press counts as a click and not as a drag.
    harness.Click(at, 3, [&](int) { harness.MoveTo(zCPoint(at.x + 4, at.y)); });
    EXPECT_EQ(bar->placement, 1);
    // The window is given time to run before the position is read. In the collapsed placement the
    // strip's top lies 29 pixels above the window's edge.
    harness.RunFor(1000);
    EXPECT_EQ(bar->rootWidget->bounds.top, -29);
    harness.SavePaneShot("menubar-collapsed");
    // The handle's centre is worked out again because the strip has moved up since the first
    // click.
    harness.Click(PaneHarness::CentreOf(bar->handle));
    EXPECT_EQ(bar->placement, 0);
}

TEST_F(StripTest, ADragMovesTheStripSidewaysAndStopsAtTheEdges) {
    const int32_t left = bar->rootWidget->bounds.left;
    const zCPoint at = PaneHarness::CentreOf(bar->handle);
    // 10 pixels to leave the click band, then 30 more.
    harness.Click(at, 3, [&](int pass) { harness.MoveTo(zCPoint(at.x + (pass == 0 ? 10 : 40), at.y)); });
    // A drag must not also count as a click, so the placement stays as it was.
    EXPECT_EQ(bar->placement, 0);
    EXPECT_EQ(bar->rootWidget->bounds.left, left + 30);
    EXPECT_EQ(bar->expandedPosition.x, static_cast<float>(left + 30));

    const zCPoint from = PaneHarness::CentreOf(bar->handle);
    // Far more movement than the window has room for. The strip stops with its left edge at 0, and
    // on the way back with its right edge at the window's right edge.
    harness.Click(from, 3, [&](int pass) { harness.MoveTo(zCPoint(from.x - (pass == 0 ? 10 : 2000), from.y)); });
    EXPECT_EQ(bar->rootWidget->bounds.left, 0);
    const zCPoint again = PaneHarness::CentreOf(bar->handle);
    harness.Click(again, 3, [&](int pass) { harness.MoveTo(zCPoint(again.x + (pass == 0 ? 10 : 3000), again.y)); });
    EXPECT_EQ(bar->rootWidget->bounds.left, harness.backdrop->GetWidth() - 250);
}

TEST_F(StripTest, AfterAResizeTheStripKeepsItsRelativePlaceInsideTheWindow) {
    // A window twice as wide before: the centre at a quarter of the old width.
    ASSERT_EQ(bar->OnWindowResized(zCPoint(harness.backdrop->GetWidth() * 2, 768), 0), kSuccess);
    // The argument is the old size. With a backdrop 1024 wide, the strip's centre at 512 was a
    // quarter of the old 2048, and a quarter of 1024 is 256; less half the strip's width, the left
    // edge is 131.
    EXPECT_EQ(bar->rootWidget->bounds.left, 256 - 125);
    // A window far narrower before: the strip would leave the window on the right.
    ASSERT_EQ(bar->OnWindowResized(zCPoint(200, 768), 0), kSuccess);
    // The centre is now at 256, which is 1.28 times the old width of 200 and would land near 1310.
    // The strip is held at 1024 - 250 = 774.
    EXPECT_EQ(bar->rootWidget->bounds.left, harness.backdrop->GetWidth() - 250);
    // The stored position of the other placement has to follow too, or the strip would jump
    // sideways at the next toggle.
    EXPECT_EQ(bar->collapsedPosition.x, static_cast<float>(bar->rootWidget->bounds.left));
}

TEST_F(StripTest, UndoAndRedoAreGreyedExactlyWhenThereIsNothingToUndoOrRedo) {
    CKV2Control* undo = Button(kMenuBarUndoId);
    CKV2Control* redo = Button(kMenuBarRedoId);
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    // A fresh window has no history, so both buttons start grey.
    EXPECT_EQ(undo->widget->GetOpacity(), kMenuBarGreyOpacity);
    EXPECT_EQ(redo->widget->GetOpacity(), kMenuBarGreyOpacity);
    // Adding a layer gives the history one step to undo. The message sent next tells the window
    // that the history changed, and the buttons are read only after it.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    (void)Send(MsgTo::kRoot, kMsgUndoHistoryChanged, nullptr);
    EXPECT_EQ(undo->IsEnabled(), 1);
    EXPECT_NE(undo->widget->GetOpacity(), kMenuBarGreyOpacity);
    // Redo has to stay grey, since nothing has been undone yet. This also shows that the two
    // buttons are not switched together.
    EXPECT_EQ(redo->widget->GetOpacity(), kMenuBarGreyOpacity);
    EXPECT_EQ(redo->IsEnabled(), 0);
}

TEST_F(StripTest, TheTitlesComeFromTheTitleListAndAreFoundByPoint) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < bar->titles.size; ++i) ids.push_back(bar->titles.data[i]->id);
    EXPECT_EQ(ids, (std::vector<int32_t>{8040, 8041, 8042, 8045}));
    for (int32_t i = 0; i < bar->titles.size; ++i) {
        CWidget* title = bar->titles.data[i]->widget;
        // The centre of each drawn title must lead back to that title's own id, which ties the
        // layout to the lookup by point.
        EXPECT_EQ(bar->FindMenuAt(PaneHarness::CentreOf(title)), bar->titles.data[i]->id);
        auto* label = dynamic_cast<CTxWidget*>(title->GetChildAt(0));
        ASSERT_NE(label, nullptr);
        // FindFrom answers -1 when the text is not found. The table's "File>FileMenu" must
        // therefore be drawn as "File".
        EXPECT_EQ(label->GetText().FindFrom(0, zCString(u">")), -1) << "only the text before the menu's name";
    }
    // A point in the middle of the window lies on no title, and the lookup says so with -1.
    EXPECT_EQ(bar->FindMenuAt(zCPoint(600, 400)), -1);
}

}  // namespace
