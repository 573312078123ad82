// The layer panes on the real backbone, canvas, layer manager, renderer and tools: the
// layer stack's rows, drops and drags, the information pane's rules and values, the
// transform panel's history and keys.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/paint/render/CKV3Renderer.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/panes/layers/CKV2LayerStack.h"
#include "app/panes/menubar/CKV2MenuBar.h"
#include "app/panes/layers/CKV3LayerInfo.h"
#include "app/panes/layers/CKV3LayerTransformPanel.h"
#include "app/tools/base/CToolBase.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/ScopedTableText.h"
#include "tests/support/TempFolder.h"

namespace {

class LayerPanesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        stack = PaneIn<CKV2LayerStack>(harness.backdrop);
        ASSERT_NE(stack, nullptr);
    }
    void NewPainting(int32_t width, int32_t height) {
        CProjectInfo project(width, height, zCString(u"layers"), zCString(u""), 0);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project), kSuccess);
    }
    // Paint layers added above the current one until the painting has `count`.
    void LayersUpTo(int32_t count) {
        while (Count() < count) ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    }
    int32_t Count() {
        int32_t n = 0;
        (void)Query(MsgTo::kBackbone, kMsgLayerCount, nullptr, &n);
        return n;
    }
    int32_t Current() {
        int32_t n = -1;
        (void)Query(MsgTo::kBackbone, kMsgSelectLayer, nullptr, &n);
        return n;
    }
    void Name(int32_t index, const char16_t* name) {
        zCString text(name);
        CLayerNameValue value;
        value.index = index;
        value.name = &text;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerName, nullptr, &value), kSuccess);
    }
    std::string NameOf(int32_t index) {
        zCString text;
        CLayerNameValue value;
        value.index = index;
        value.name = &text;
        (void)Query(MsgTo::kBackbone, kMsgLayerName, nullptr, &value);
        return text.ToUTF8();
    }
    void ShowStack() {
        if (!stack->IsShown()) {
            ASSERT_EQ(stack->Show(0, 1, 0, 0, nullptr), kSuccess);
        }
    }
    // The centre of the row's thumbnail in window coordinates.
    zCPoint ThumbnailCentre(int32_t index) {
        CWidget* row = stack->FindRowWidget(index);
        CWidget* thumbnail = row ? row->FindById(kRowThumbnailId) : nullptr;
        return thumbnail ? PaneHarness::CentreOf(thumbnail) : zCPoint(-1, -1);
    }

    PaneHarness harness;
    CKV2LayerStack* stack = nullptr;
};

// ---- the layer stack ----

TEST(LayerStackMaths, ThumbnailSizeFollowsThePaintingsShape) {
    const struct {
        const char* name;
        int32_t w, h, expected;
    } cases[] = {
        {"three wide", 3000, 1000, 180}, {"tall", 100, 1000, 60},   {"very wide", 10000, 100, 400},
        {"square", 500, 500, 60},        {"four wide", 800, 200, 240}, {"no height", 100, 0, 60},
    };
    for (const auto& c : cases) {
        const zCPoint size = LayerThumbnailSize(c.w, c.h);
        EXPECT_EQ(size.x, c.expected) << c.name;
        EXPECT_EQ(size.y, 60) << c.name;
    }
}

TEST(LayerStackMaths, AutoScrollStepsGrowEveryFifthScroll) {
    const int32_t expected[] = {4, 4, 4, 4, 6, 6, 6, 6, 6, 8};
    for (int32_t n = 0; n < 10; ++n) EXPECT_EQ(AutoScrollStep(n), expected[n]) << n;
    EXPECT_EQ(AutoScrollStep(1000), 40);
}

TEST(LayerStackMaths, ListTopIsZeroWithoutFreeTrack) {
    EXPECT_EQ(ListTopForThumb(5, 0, 100, 300), 0);
    EXPECT_EQ(ListTopForThumb(5, 50, 300, 100), 0);
    EXPECT_EQ(ListTopForThumb(55, 50, 100, 300), -200);
    EXPECT_EQ(ListTopForThumb(30, 50, 100, 300), -100);
}

// The start-up's untitled painting opens the docked stack: its row on the window, at
// the right edge, its bottom above the colour picker.
TEST_F(LayerPanesFixture, TheFirstPaintingOpensTheStackOnTheWindow) {
    ASSERT_TRUE(stack->IsShown());
    EXPECT_EQ(stack->rowButtons.size, 1);
    CWidget* root = stack->GetRootWidget();
    const zCRect window = harness.backdrop->LocalBounds();
    EXPECT_GT(root->bounds.left, window.right / 2);
    EXPECT_LT(root->bounds.left, window.right - 100);
    EXPECT_GE(root->bounds.top, 0);
    CBackdropPane* picker = harness.backdrop->Pane(CPaneKind::kColourPicker);
    ASSERT_NE(picker, nullptr);
    EXPECT_LE(root->bounds.bottom, window.bottom - picker->GetRootWidget()->GetHeight());
    // The row lies inside the pane's viewport, where it is drawn.
    CWidget* row = stack->FindRowWidget(0);
    ASSERT_NE(row, nullptr);
    zCRect shown = row->LocalBounds();
    row->RectToWindow(shown);
    EXPECT_GE(shown.left, root->bounds.left);
    EXPECT_LE(shown.right, window.right);
    EXPECT_GE(shown.top, root->bounds.top);
    EXPECT_LE(shown.bottom, root->bounds.bottom);
    // A second painting keeps the pane open with the new painting's rows.
    NewPainting(400, 300);
    LayersUpTo(2);
    EXPECT_TRUE(stack->IsShown());
    EXPECT_EQ(stack->rowButtons.size, 2);
}

TEST_F(LayerPanesFixture, DocumentSetupSizesTheThumbnails) {
    NewPainting(3000, 1000);
    EXPECT_EQ(stack->thumbnailSize.x, 180);
    EXPECT_EQ(stack->thumbnailSize.y, 60);
    EXPECT_EQ(stack->OnMessage(kMsgDocumentSetup.id, nullptr, 0, 1), kBadParameter);
}

TEST_F(LayerPanesFixture, RowsFollowTheLayers) {
    NewPainting(400, 300);
    LayersUpTo(3);
    ShowStack();
    EXPECT_EQ(stack->rowButtons.size, 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NE(stack->FindRowWidget(i), nullptr) << i;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDeleteLayer, nullptr, 2), kSuccess);
    EXPECT_EQ(stack->rowButtons.size, 2);
    // A one-layer painting still gets a pane of at least 120 pixels.
    EXPECT_GE(stack->GetRootWidget()->GetHeight(), 120);
    (void)harness.SavePaneShot("layer-stack");
}

TEST_F(LayerPanesFixture, DropTargetsAboveBelowAndOnRows) {
    NewPainting(400, 300);
    LayersUpTo(3);
    ShowStack();
    CWidget* top = stack->FindRowWidget(2);
    CWidget* bottom = stack->FindRowWidget(0);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    const int32_t middle = (top->bounds.top + top->bounds.bottom) / 2;
    const struct {
        const char* name;
        int32_t y, expected;
    } cases[] = {
        {"above every row", top->bounds.top - 5, 3},
        {"upper half of the top row", middle - 2, 3},
        {"lower half of the top row", middle + 2, 2},
        {"below every row", bottom->bounds.bottom + 50, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(stack->DropTarget(c.y, nullptr, nullptr), c.expected) << c.name;
}

TEST_F(LayerPanesFixture, ShortDragSelectsLongerDragMoves) {
    NewPainting(400, 300);
    LayersUpTo(3);
    Name(0, u"bottom");
    Name(1, u"middle");
    Name(2, u"top");
    ShowStack();
    ASSERT_EQ(Current(), 2);
    // Four pixels: a click.
    zCPoint at = ThumbnailCentre(0);
    harness.Click(at, 3, [&](int) { harness.Shell().mouse = zCPoint(at.x, at.y - 4); });
    EXPECT_EQ(Current(), 0);
    EXPECT_EQ(NameOf(0), "bottom");
    // A drag onto the upper half of the row above moves the layer up by one.
    CWidget* above = stack->FindRowWidget(1);
    ASSERT_NE(above, nullptr);
    at = ThumbnailCentre(0);
    zCPoint target(at.x, 0);
    {
        zCPoint upper(0, above->bounds.top + 8);
        above->parent->PointToWindow(upper);
        target.y = upper.y;
    }
    harness.Click(at, 6, [&](int pass) {
        harness.Shell().mouse = pass == 0 ? zCPoint(at.x, at.y - 5) : target;
    });
    EXPECT_EQ(NameOf(1), "bottom");
    EXPECT_EQ(NameOf(0), "middle");
    EXPECT_EQ(Current(), 1);
}

// The end of a stroke draws the current thumbnail again and leaves every row in place.
// A wheel turn over the layer stack is the stack's: it scrolls a list longer than the
// pane, a notch a thumbnail's height, within its ends, and leaves the canvas's zoom alone;
// over the canvas the same turn zooms.
TEST_F(LayerPanesFixture, TheWheelOverTheStackScrollsItsListNotTheCanvas) {
    NewPainting(400, 300);
    LayersUpTo(14);
    ShowStack();
    CWidget* viewport = stack->list ? stack->list->parent : nullptr;
    ASSERT_NE(viewport, nullptr);
    const int32_t overhang = stack->list->GetHeight() - viewport->GetHeight();
    ASSERT_GT(overhang, kThumbnailHeight);
    CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
    ASSERT_NE(canvas, nullptr);
    const float zoom = canvas->zoom;
    const auto turn = [&](const zCPoint& at, int32_t dy) {
        zHandledCell handled = 0;
        zCPoint delta(0, dy);
        zCPoint point = at;
        (void)harness.backdrop->DispatchWheel(&handled, &delta, &point);
    };
    ASSERT_EQ(stack->list->SetY(0, 0), kSuccess);
    const zCPoint over = PaneHarness::CentreOf(viewport);
    struct Row {
        const char* name;
        int32_t dy;
        int32_t top;
    } rows[] = {
        {"a notch towards the user shows the rows below", -120, -kThumbnailHeight},
        {"a notch away shows the rows above", 120, 0},
        {"the top stays the top", 120, 0},
        {"the bottom stays the bottom", -120 * 100, -overhang},
    };
    for (const Row& row : rows) {
        turn(over, row.dy);
        EXPECT_EQ(stack->list->bounds.top, row.top) << row.name;
        EXPECT_FLOAT_EQ(canvas->zoom, zoom) << row.name;
    }
    turn(zCPoint(harness.backdrop->GetWidth() / 2, harness.backdrop->GetHeight() / 2), 120);
    EXPECT_NE(canvas->zoom, zoom) << "the canvas took no wheel";
}

// Only the rows the viewport shows take heartbeats, so that a long stack costs each tick
// what the pane shows; rows scrolled into view take them again.
TEST_F(LayerPanesFixture, OnlyTheRowsInViewTakeHeartbeats) {
    NewPainting(400, 300);
    LayersUpTo(14);
    ShowStack();
    CWidget* viewport = stack->list ? stack->list->parent : nullptr;
    ASSERT_NE(viewport, nullptr);
    const auto check = [&](const char* when) {
        harness.RunFor(20);
        int32_t outside = 0;
        for (int32_t i = 0; i < stack->list->children.size; ++i) {
            CWidget* row = stack->list->children.data[i];
            zCRect r = row->bounds;
            stack->list->RectToParent(r);
            const bool shown = r.bottom > 0 && r.top < viewport->GetHeight();
            outside += shown ? 0 : 1;
            EXPECT_EQ((row->GetEventMask() & kEventHeartbeat) != 0, shown) << when << " row " << i;
        }
        EXPECT_GT(outside, 0) << when;
    };
    ASSERT_EQ(stack->list->SetY(0, 0), kSuccess);
    check("at the top");
    zHandledCell handled = 0;
    zCPoint delta(0, -120 * 100);
    zCPoint point = PaneHarness::CentreOf(viewport);
    (void)harness.backdrop->DispatchWheel(&handled, &delta, &point);
    check("at the bottom");
}

TEST_F(LayerPanesFixture, StrokeRefreshesOneThumbnailNotTheRows) {
    NewPainting(400, 300);
    LayersUpTo(3);
    ShowStack();
    CWidget* rows[3] = {};
    for (int32_t i = 0; i < 3; ++i) rows[i] = stack->FindRowWidget(i);
    auto* thumbnail = dynamic_cast<CImWidget*>(rows[Current()]->FindById(kRowThumbnailId));
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_NE(thumbnail->GetImage(), nullptr);
    CImNav(thumbnail->GetImage(), nullptr).Fill(0xFF123456u);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgStrokeEnded, nullptr, -1), kSuccess);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(stack->FindRowWidget(i), rows[i]) << i;
    EXPECT_EQ(stack->rowButtons.size, 3);
    EXPECT_NE(CImNav(thumbnail->GetImage(), nullptr).At(0, 0), 0xFF123456u);
}

// A new layer adds its one row: the rows below stay, the rows above keep their widgets
// under the next index, and their buttons act on the layers they show.
TEST_F(LayerPanesFixture, NewLayerAddsOneRow) {
    NewPainting(400, 300);
    LayersUpTo(3);
    Name(2, u"top");
    ShowStack();
    ASSERT_EQ(stack->SelectLayer(1, 0), kSuccess);
    CWidget* before[3] = {};
    for (int32_t i = 0; i < 3; ++i) before[i] = stack->FindRowWidget(i);
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
    ASSERT_EQ(Count(), 4);
    ASSERT_EQ(Current(), 2);
    EXPECT_EQ(stack->FindRowWidget(0), before[0]);
    EXPECT_EQ(stack->FindRowWidget(1), before[1]);
    EXPECT_EQ(stack->FindRowWidget(3), before[2]);
    CWidget* added = stack->FindRowWidget(2);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added != before[0] && added != before[1] && added != before[2]);
    EXPECT_EQ(stack->rowButtons.size, 4);
    // The highlight follows the new current layer; the rows stack in order.
    EXPECT_TRUE(added->FindById(kRowHighlightId)->IsVisible());
    EXPECT_FALSE(before[1]->FindById(kRowHighlightId)->IsVisible());
    for (int32_t i = 3; i > 0; --i)
        EXPECT_EQ(stack->FindRowWidget(i)->bounds.bottom, stack->FindRowWidget(i - 1)->bounds.top) << i;
    // The moved row's eye hides the layer it shows.
    harness.RunFor(500);
    (void)harness.Click(PaneHarness::CentreOf(before[2]->FindById(kRowEyeId)));
    CLayerValue visibility;
    visibility.index = 3;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerVisibility, nullptr, &visibility), kSuccess);
    EXPECT_EQ(visibility.f, 0.0f);
    EXPECT_EQ(NameOf(3), "top");
    // A deletion rebuilds the rows as before.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDeleteLayer, nullptr, 2), kSuccess);
    EXPECT_EQ(stack->rowButtons.size, 3);
    EXPECT_NE(stack->FindRowWidget(2), nullptr);
    EXPECT_EQ(stack->FindRowWidget(3), nullptr);
}

// New Layer and Merge Down from the Layer menu, memory failing at one allocation in turn
// (every fourth, to keep it quick): the command, gone ahead or stopped, is told at most
// once, under memory's title and never in the framework's own words; one that went ahead
// leaves the pane showing a row for every layer there is once memory allows, without
// waiting for the next change, and one that memory stopped leaves the layers as they were.
TEST_F(LayerPanesFixture, ALayerCommandShortOfMemoryIsToldOnceAndThePaneShowsTheLayersThereAre) {
    CKV2MenuBar* bar = PaneIn<CKV2MenuBar>(harness.backdrop);
    ASSERT_NE(bar, nullptr);
    const std::string memoryTitle = harness.app.GetStringTable()->GetStringField(110000 + kOutOfMemory, 0).ToUTF8();
    const struct {
        const char* name;
        uint32_t item;
        int32_t layersAfter;
    } rows[] = {
        {"new layer", kItemNewLayer, 4},
        {"merge down", kItemMergeDown, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (int n = 0;; n += 4) {
            NewPainting(120, 90);
            ShowStack();
            LayersUpTo(3);
            ASSERT_EQ(stack->SelectLayer(2, 0), kSuccess);
            harness.alerts.shown.clear();
            int calls = 0;
            {
                FailingAlloc failing(n, 1);
                (void)bar->ExecuteMenuItem(kLayerMenuId, row.item);
                calls = FailingAlloc::Calls();
            }
            // The pane's heartbeats for a while, memory back.
            harness.RunFor(600, 100);
            ASSERT_LE(harness.alerts.shown.size(), 1u) << "failing allocation " << n;
            if (!harness.alerts.shown.empty())
                EXPECT_EQ(harness.alerts.shown[0].title, memoryTitle)
                    << "failing allocation " << n << ": " << harness.alerts.shown[0].text;
            if (Count() != row.layersAfter) {
                ASSERT_EQ(Count(), 3) << "failing allocation " << n;
                EXPECT_EQ(Current(), 2) << "failing allocation " << n;
            } else {
                for (int32_t i = 0; i < Count(); ++i)
                    ASSERT_NE(stack->FindRowWidget(i), nullptr) << "failing allocation " << n << ", layer " << i;
            }
            if (n >= calls) break;
        }
    }
}

// Undo and redo of a change to the list leave every row showing its own layer's name,
// eye and blend badge: a merged layer put back by undo shows its own, not the merge's.
TEST_F(LayerPanesFixture, EveryRowShowsItsLayerAfterUndoAndRedo) {
    const auto rowsShowTheirLayers = [&](const std::string& when) {
        for (int32_t i = 0; i < Count(); ++i) {
            CWidget* row = stack->FindRowWidget(i);
            ASSERT_NE(row, nullptr) << when << ", row " << i;
            auto* label = dynamic_cast<CTxWidget*>(row->FindById(kRowNameId));
            auto* eye = dynamic_cast<CImWidget*>(row->FindById(kRowEyeId));
            CWidget* badge = row->FindById(kRowBadgeId);
            ASSERT_TRUE(label && eye && badge) << when << ", row " << i;
            EXPECT_EQ(label->IsVisible() ? label->GetText().ToUTF8() : "", NameOf(i)) << when << ", row " << i;
            CLayerValue visibility;
            visibility.index = i;
            ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerVisibility, nullptr, &visibility), kSuccess);
            EXPECT_EQ(eye->GetImageIndex(), visibility.f == 0.0f ? 1 : 0) << when << ", row " << i;
            CLayerValue blend;
            blend.index = i;
            ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerBlendMode, nullptr, &blend), kSuccess);
            EXPECT_EQ(badge->IsVisible(), i > 0 && blend.id != kFirstBlendNameId ? 1 : 0) << when << ", row " << i;
        }
    };
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"merge down",
         [] {
             CLayerIndexPair pair{2, 1};
             (void)Send(MsgTo::kBackbone, kMsgMergeLayers, nullptr, &pair);
         }},
        {"delete", [] { (void)Send(MsgTo::kBackbone, kMsgDeleteLayer, nullptr, 1); }},
        {"new layer", [] { (void)Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0); }},
        {"flatten", [] { (void)Send(MsgTo::kBackbone, kMsgFlatten, nullptr); }},
    };
    for (const auto& c : cases) {
        NewPainting(400, 300);
        LayersUpTo(3);
        ShowStack();
        const char16_t* names[] = {u"low", u"middle", u"top"};
        for (int32_t i = 0; i < 3; ++i) Name(i, names[i]);
        // The top layer hidden and multiplying: a merge into the one below shows it and
        // takes the lower one's name and blend mode.
        ASSERT_EQ(stack->ToggleVisibility(2), kSuccess);
        CLayerValue multiply;
        multiply.index = 2;
        multiply.id = 0xB2D05EE3;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerBlendMode, nullptr, &multiply), kSuccess);
        rowsShowTheirLayers(std::string(c.name) + " before");
        c.change();
        rowsShowTheirLayers(std::string(c.name) + " done");
        for (const char* step : {"undone", "redone", "undone again"}) {
            const bool undo = step[0] == 'u';
            ASSERT_EQ(Send(MsgTo::kBackbone, undo ? kMsgUndo : kMsgRedo, nullptr), kSuccess) << c.name << " " << step;
            rowsShowTheirLayers(std::string(c.name) + " " + step);
        }
        EXPECT_EQ(NameOf(2), "top") << c.name;
    }
}

// The drag starts (its proxy replaces the thumbnail) past four pixels of travel.
TEST_F(LayerPanesFixture, DragStartsAtFivePixels) {
    NewPainting(400, 300);
    LayersUpTo(3);
    ShowStack();
    const struct {
        int32_t travel;
        bool dragging;
    } cases[] = {{4, false}, {5, true}, {-4, false}, {-5, true}};
    for (const auto& c : cases) {
        const zCPoint at = ThumbnailCentre(1);
        CWidget* thumbnail = stack->FindRowWidget(1)->FindById(kRowThumbnailId);
        int32_t hidden = -1;
        harness.Click(at, 4, [&](int pass) {
            harness.Shell().mouse = zCPoint(at.x, at.y - c.travel);
            if (pass == 2) hidden = thumbnail->IsVisible() ? 0 : 1;
        });
        EXPECT_EQ(hidden, c.dragging ? 1 : 0) << c.travel;
        harness.RunFor(100);
    }
}

TEST_F(LayerPanesFixture, EyeTogglesAndRefreshWalksEveryRow) {
    NewPainting(400, 300);
    LayersUpTo(2);
    ShowStack();
    ASSERT_EQ(stack->ToggleVisibility(1), kSuccess);
    CLayerValue value;
    value.index = 1;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerVisibility, nullptr, &value), kSuccess);
    EXPECT_EQ(value.f, 0.0f);
    auto* eye = dynamic_cast<CImWidget*>(stack->FindRowWidget(1)->FindById(kRowEyeId));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->GetImageIndex(), 1);
    EXPECT_EQ(stack->UpdateEyes(-1, 0), kSuccess);
    EXPECT_EQ(eye->GetImageIndex(), 1);
}

TEST_F(LayerPanesFixture, BlendBadgeShowsOnlyAboveTheBottom) {
    NewPainting(400, 300);
    LayersUpTo(2);
    ShowStack();
    const struct {
        uint32_t id;
        int32_t picture;
    } cases[] = {{0xB2D05ECC, -1}, {0xB2D05EE3, 0}, {0xB2D05EE4, 1}, {0xB2D05EE5, 2}, {0xB2D05ED3, 3}};
    for (const auto& c : cases) {
        CLayerValue value;
        value.index = 1;
        value.id = c.id;
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerBlendMode, nullptr, &value), kSuccess);
        CWidget* badge = stack->FindRowWidget(1)->FindById(kRowBadgeId);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->IsVisible(), c.picture >= 0 ? 1 : 0) << std::hex << c.id;
        if (c.picture >= 0) {
            EXPECT_EQ(dynamic_cast<CImWidget*>(badge->GetChildAt(0))->GetImageIndex(), c.picture) << std::hex << c.id;
        }
    }
    EXPECT_EQ(stack->FindRowWidget(0)->FindById(kRowBadgeId)->IsVisible(), 0);
}

// ---- the information pane ----

TEST(LayerInfoMaths, TypedOpacity) {
    const struct {
        const char16_t* text;
        float expected;
    } cases[] = {{u"50", 0.5f}, {u"150", 1.0f}, {u"-5", 0.0f}, {u"0", 0.0f}, {u"abc", 1.0f}, {u"100", 1.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(TypedOpacity(zCString(c.text)), c.expected);
}

TEST(LayerInfoMaths, GroupDuplicatePair) {
    int32_t first = 0;
    int32_t second = 0;
    GroupDuplicatePair(5, 2, &first, &second);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 9);
    GroupDuplicatePair(5, -1, &first, &second);
    EXPECT_EQ(second, 5);
}

TEST_F(LayerPanesFixture, InfoPaneEnablesByLayer) {
    NewPainting(400, 300);
    ShowStack();
    const zCPoint at(700, 300);
    ASSERT_EQ(harness.backdrop->ShowLayerInfo(0, stack, at), kSuccess);
    auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
    ASSERT_NE(info, nullptr);
    const auto active = [info](uint32_t id) {
        for (int32_t i = 0; i < info->controls.size; ++i)
            if (static_cast<uint32_t>(info->controls.data[i]->id) == id) return info->controls.data[i]->widget->active;
        return -1;
    };
    // One layer: neither flatten, delete nor merge down.
    EXPECT_EQ(active(kItemFlatten), 0);
    EXPECT_EQ(active(kItemDelete), 0);
    EXPECT_EQ(active(kItemMergeDown), 0);
    EXPECT_EQ(active(kItemClear), 1);
    (void)harness.SavePaneShot("layer-info");
    ASSERT_EQ(info->Hide(0, 1, 0, 0), kSuccess);
    LayersUpTo(2);
    ASSERT_EQ(harness.backdrop->ShowLayerInfo(1, stack, at), kSuccess);
    EXPECT_EQ(active(kItemFlatten), 1);
    EXPECT_EQ(active(kItemDelete), 1);
    EXPECT_EQ(active(kItemMergeDown), 1);
    ASSERT_EQ(info->Hide(0, 1, 0, 0), kSuccess);
}

// Enabled command rows all look alike, whether a rule switched them on or not, and
// the separator lines run across the whole pane.
TEST_F(LayerPanesFixture, InfoPaneRowsLookAsTheyWork) {
    NewPainting(400, 300);
    ShowStack();
    LayersUpTo(3);
    ASSERT_EQ(harness.backdrop->ShowLayerInfo(2, stack, zCPoint(700, 300)), kSuccess);
    auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
    ASSERT_NE(info, nullptr);
    CWidget* root = info->GetRootWidget();
    int32_t rows = 0;
    int32_t separators = 0;
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        CWidget* child = root->GetChildAt(i);
        if (child->resourceId == kInfoSeparatorId) {
            ++separators;
            EXPECT_EQ(child->GetWidth(), root->GetWidth());
            continue;
        }
        if (child->resourceId != kInfoRowId) continue;
        ++rows;
        CWidget* label = child->FindById(kInfoRowLabelId);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetOpacity(), child->active ? 180 : 80) << "row " << child->GetUserValue(0);
    }
    EXPECT_GT(rows, 5);
    EXPECT_GT(separators, 1);
    // On the top layer of three, delete, merge down and clear are on.
    for (const uint32_t id : {kItemDelete, kItemMergeDown, kItemClear}) {
        CWidget* row = nullptr;
        for (int32_t i = 0; i < info->controls.size; ++i)
            if (static_cast<uint32_t>(info->controls.data[i]->id) == id) row = info->controls.data[i]->widget;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->active, 1);
        EXPECT_EQ(row->FindById(kInfoRowLabelId)->GetOpacity(), 180);
    }
    (void)harness.SavePaneShot("layer-info-top");
    ASSERT_EQ(info->Hide(0, 1, 0, 0), kSuccess);
}

// Opened beside a row near the window's bottom or top, the pane still shows whole.
TEST_F(LayerPanesFixture, InfoPaneStaysInsideTheWindow) {
    NewPainting(400, 300);
    ShowStack();
    const int32_t height = harness.backdrop->GetHeight();
    for (const int32_t y : {height - 5, 3, 300}) {
        ASSERT_EQ(harness.backdrop->ShowLayerInfo(0, stack, zCPoint(700, y)), kSuccess);
        auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
        ASSERT_NE(info, nullptr);
        zCRect r = info->GetRootWidget()->bounds;
        info->GetRootWidget()->parent->RectToWindow(r);
        EXPECT_GE(r.top, 0) << y;
        EXPECT_LE(r.bottom, height) << y;
        EXPECT_EQ(r.right, 700) << y;
        ASSERT_EQ(info->Hide(0, 1, 0, 0), kSuccess);
    }
}

// The opacity of a row near the window's corner, clicked: the prompt opens whole inside
// the window, its OK button within reach.
TEST_F(LayerPanesFixture, TheOpacityPromptOfARowNearTheCornerOpensInsideTheWindow) {
    NewPainting(400, 300);
    ShowStack();
    harness.backdrop->paneAnimationEnabled = 0;
    const int32_t width = harness.backdrop->GetWidth();
    const int32_t height = harness.backdrop->GetHeight();
    ASSERT_EQ(harness.backdrop->ShowLayerInfo(0, stack, zCPoint(width - 10, height - 5)), kSuccess);
    auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
    ASSERT_NE(info, nullptr);
    CWidget* button = info->GetRootWidget()->FindById(kInfoOpacityButtonId);
    ASSERT_NE(button, nullptr);
    (void)harness.Click(PaneHarness::CentreOf(button));
    CBackdropPane* prompt = harness.backdrop->Pane(CPaneKind::kStringPrompt);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->IsShown());
    CWidget* ok = prompt->GetRootWidget()->FindById(kStringPromptOkId);
    ASSERT_NE(ok, nullptr);
    for (CWidget* widget : {prompt->GetRootWidget(), ok}) {
        zCRect r(0, 0, widget->GetWidth(), widget->GetHeight());
        widget->RectToWindow(r);
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height)
            << widget->resourceId << ": " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
    (void)harness.SavePaneShot("layer-opacity-prompt-corner");
    (void)harness.KeyDown(27);
    EXPECT_FALSE(prompt->IsShown());
}

// The sections' labels come from the string table, in the interface language.
TEST_F(LayerPanesFixture, InfoPaneLabelsSpeakTheInterfaceLanguage) {
    zCStringTable* table = gApplication->GetStringTable();
    ASSERT_NE(table, nullptr);
    const ScopedTableText translated(table, kInfoOpacityLabelId, zCString(u"Deckkraft:"));
    ASSERT_TRUE(translated.Set());
    CKV3LayerInfo other;
    ASSERT_EQ(other.Create(harness.backdrop, nullptr), kSuccess);
    auto* label = dynamic_cast<CTxWidget*>(other.GetRootWidget()->FindById(kInfoOpacityLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText().ToUTF8(), "Deckkraft:");
}

// A layer's name too long for its row ends in an ellipsis inside the row instead of
// running past its edge; a short one shows whole.
TEST_F(LayerPanesFixture, ALongLayerNameEndsInAnEllipsisInsideItsRow) {
    NewPainting(400, 300);
    LayersUpTo(2);
    ShowStack();
    const char16_t* names[] = {u"Blau", u"Blau Multiplizieren Deckkraft"};
    for (int32_t i = 0; i < 2; ++i) {
        Name(i, names[i]);
        CWidget* row = stack->FindRowWidget(i);
        ASSERT_NE(row, nullptr);
        auto* label = dynamic_cast<CTxWidget*>(row->FindById(kRowNameId));
        ASSERT_NE(label, nullptr);
        const zCString shown = label->GetText();
        EXPECT_LE(label->bounds.right, row->GetWidth()) << shown.ToUTF8() << " runs past its row";
        if (i == 0) {
            EXPECT_EQ(shown.ToUTF8(), "Blau");
        } else {
            ASSERT_GT(shown.Length(), 2);
            EXPECT_EQ(shown[shown.Length() - 1], u'\u2026') << shown.ToUTF8();
            EXPECT_EQ(zCString(names[i]).Left(shown.Length() - 1).ToUTF8(), shown.Left(shown.Length() - 1).ToUTF8());
        }
        EXPECT_EQ(NameOf(i), zCString(names[i]).ToUTF8()) << "the layer keeps its whole name";
    }
}

// A named paint row is 23 pixels taller than its thumbnail (12 without a name), and
// the whole line of its name lies in it, under the thumbnail's frame.
TEST_F(LayerPanesFixture, ANamedRowHoldsItsWholeNameUnderTheThumbnail) {
    NewPainting(400, 300);
    LayersUpTo(3);
    ShowStack();
    const char16_t* names[] = {u"", u"Evening sky", u"Ciel du soir"};
    for (int32_t i = 0; i < 3; ++i) Name(i, names[i]);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(zCString(names[i]).ToUTF8());
        CWidget* row = stack->FindRowWidget(i);
        ASSERT_NE(row, nullptr);
        const bool named = names[i][0] != 0;
        EXPECT_EQ(row->GetHeight(), stack->thumbnailSize.y + (named ? 23 : 12));
        CWidget* label = row->FindById(kRowNameId);
        CWidget* frame = row->FindById(kRowFrameId);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(label->IsVisible() != 0, named);
        if (!named) continue;
        EXPECT_GE(label->bounds.top, frame->bounds.bottom) << "the name runs into the thumbnail's frame";
        EXPECT_LE(label->bounds.bottom, row->GetHeight()) << "the name is cut by the row's foot";
        EXPECT_GT(label->GetHeight(), 0);
    }
    EXPECT_FALSE(harness.SavePaneShot("layer-stack-named-rows").empty());
}

TEST_F(LayerPanesFixture, RenameIsSentOnce) {
    NewPainting(400, 300);
    ShowStack();
    ASSERT_EQ(harness.backdrop->ShowLayerInfo(0, stack, zCPoint(700, 300)), kSuccess);
    auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->RenameLayer(zCString(u"sky")), kSuccess);
    EXPECT_EQ(NameOf(0), "sky");
    EXPECT_EQ(info->shownName.ToUTF8(), "sky");
    // The text of an unnamed layer keeps the name empty.
    ASSERT_EQ(info->RenameLayer(PresetStringField(kUnnamedLayerTextId)), kSuccess);
    EXPECT_EQ(NameOf(0), "");
    ASSERT_EQ(info->Hide(0, 1, 0, 0), kSuccess);
}

TEST_F(LayerPanesFixture, TypedOpacityReachesTheLayer) {
    NewPainting(400, 300);
    ShowStack();
    ASSERT_EQ(harness.backdrop->ShowLayerInfo(0, stack, zCPoint(700, 300)), kSuccess);
    auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
    ASSERT_NE(info, nullptr);
    zCString text(u"50");
    (void)info->HandleMessage(kMsgTextPromptDone.id, nullptr, reinterpret_cast<intptr_t>(&text), 1);
    CLayerValue value;
    value.index = 0;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerOpacity, nullptr, &value), kSuccess);
    EXPECT_FLOAT_EQ(value.f, 0.5f);
    ASSERT_EQ(info->Hide(0, 1, 0, 0), kSuccess);
}

// The blend field names the layer's mode when the pane opens, and follows a change.
TEST_F(LayerPanesFixture, InfoPaneNamesTheBlendMode) {
    NewPainting(400, 300);
    LayersUpTo(2);
    ShowStack();
    CLayerValue mode;
    mode.index = 1;
    mode.id = kBadgeBlendIds[1];
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerBlendMode, nullptr, &mode), kSuccess);
    ASSERT_EQ(harness.backdrop->ShowLayerInfo(1, stack, zCPoint(700, 300)), kSuccess);
    auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
    ASSERT_NE(info, nullptr);
    CWidget* field = info->GetRootWidget()->FindById(kInfoBlendFieldId);
    ASSERT_NE(field, nullptr);
    auto* text = dynamic_cast<CTxWidget*>(field->FindById(kInfoValueTextId));
    ASSERT_NE(text, nullptr);
    const std::string expected = PresetStringField(kBadgeBlendIds[1]).ToUTF8();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(text->GetText().ToUTF8(), expected);
    (void)harness.SavePaneShot("layer-info-blend");
    mode.id = kFirstBlendNameId;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgLayerBlendMode, nullptr, &mode), kSuccess);
    EXPECT_EQ(text->GetText().ToUTF8(), PresetStringField(kFirstBlendNameId).ToUTF8());
    ASSERT_EQ(info->Hide(0, 1, 0, 0), kSuccess);
}

// The opacity bar and the blend field take their own presses: a click on the blend field
// opens the blend menu, a drag across the opacity bar sets the opacity, and neither
// closes the pane.
TEST_F(LayerPanesFixture, InfoPaneBarsTakeTheirPresses) {
    LayersUpTo(2);
    ShowStack();
    CWidget* row = stack->FindRowWidget(1);
    ASSERT_NE(row, nullptr);
    harness.RunFor(500);
    (void)harness.Click(PaneHarness::CentreOf(row->FindById(kRowInfoId)));
    auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->IsShown());
    ASSERT_EQ(info->item, 1);
    CWidget* blend = info->GetRootWidget()->FindById(kInfoBlendFieldId);
    ASSERT_NE(blend, nullptr);
    (void)harness.Click(PaneHarness::CentreOf(blend));
    EXPECT_TRUE(info->IsShown());
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    EXPECT_EQ(popups->openMenus.size, 1) << "the blend menu did not open";
    (void)harness.KeyDown(27);
    EXPECT_EQ(popups->openMenus.size, 0);
    CWidget* bar = info->GetRootWidget()->FindById(kInfoOpacityBarId);
    ASSERT_NE(bar, nullptr);
    zCPoint left(2, bar->GetHeight() / 2);
    bar->PointToWindow(left);
    const zCPoint centre = PaneHarness::CentreOf(bar);
    (void)harness.Click(centre, 4, [&](int pass) {
        harness.Shell().mouse = pass == 0 ? centre : zCPoint(left.x + (centre.x - left.x) / 2, centre.y);
    });
    EXPECT_TRUE(info->IsShown());
    CLayerValue value;
    value.index = 1;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerOpacity, nullptr, &value), kSuccess);
    EXPECT_NEAR(value.f, 0.26f, 0.03f);
    ASSERT_EQ(info->Hide(0, 1, 0, 0), kSuccess);
}

// Choosing a blend mode from the info pane's blend menu with the mouse sets it on the
// layer and shows it in the field, and the pane stays open.
TEST_F(LayerPanesFixture, InfoPaneBlendMenuSetsTheMode) {
    LayersUpTo(2);
    ShowStack();
    CWidget* row = stack->FindRowWidget(1);
    ASSERT_NE(row, nullptr);
    harness.RunFor(500);
    (void)harness.Click(PaneHarness::CentreOf(row->FindById(kRowInfoId)));
    auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->IsShown());
    CWidget* blend = info->GetRootWidget()->FindById(kInfoBlendFieldId);
    ASSERT_NE(blend, nullptr);
    (void)harness.Click(PaneHarness::CentreOf(blend));
    auto* popups = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(popups, nullptr);
    ASSERT_EQ(popups->openMenus.size, 1);
    CKV2PopupMenu* menu = popups->openMenus.data[0];
    CWidget* multiply = nullptr;
    for (int32_t i = 0; i < menu->items.size; ++i)
        if (menu->items.data[i]->widget->GetUserValue(0) == 0xB2D05ED3) multiply = menu->items.data[i]->widget;
    ASSERT_NE(multiply, nullptr);
    harness.RunFor(300);
    (void)harness.Click(PaneHarness::CentreOf(multiply));
    harness.RunFor(300);
    CLayerValue value;
    value.index = 1;
    ASSERT_EQ(Query(MsgTo::kBackbone, kMsgLayerBlendMode, nullptr, &value), kSuccess);
    EXPECT_EQ(static_cast<uint32_t>(value.id), 0xB2D05ED3u);
    EXPECT_TRUE(info->IsShown());
    auto* text = dynamic_cast<CTxWidget*>(blend->FindById(kInfoValueTextId));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText().ToUTF8(), "Multiply");
    ASSERT_EQ(info->Hide(0, 1, 0, 0), kSuccess);
}

// ---- the transform panel ----

TEST_F(LayerPanesFixture, TransformPanelKeysCloseAndGiveTheToolBack) {
    NewPainting(400, 300);
    ShowStack();
    const int32_t before = kToolAirbrush;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, before), kSuccess);
    for (const int32_t key : {13, 27}) {
        ASSERT_EQ(harness.backdrop->ShowLayerTransformPanel(0), kSuccess);
        harness.RunFor(600);
        auto* panel = PaneIn<CKV3LayerTransformPanel>(harness.backdrop);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->IsShown());
        int32_t tool = 0;
        (void)Query(MsgTo::kBackbone, kMsgCurrentToolId, nullptr, &tool);
        EXPECT_EQ(tool, kToolMove);
        if (key == 13) (void)harness.SavePaneShot("layer-transform");
        zHandledCell handled = 0;
        (void)CKV3LayerTransformPanel::OnKeyDown(reinterpret_cast<uintptr_t>(panel), panel->GetRootWidget(), &handled,
                                                 key);
        harness.RunFor(600);
        EXPECT_FALSE(panel->IsShown()) << key;
        (void)Query(MsgTo::kBackbone, kMsgCurrentToolId, nullptr, &tool);
        EXPECT_EQ(tool, before) << key;
        EXPECT_EQ(harness.backdrop->ModalPaneCount(), 0) << key;
    }
}

// Return keeps the flip as one undo step; Escape throws it away.
TEST_F(LayerPanesFixture, TransformPanelReturnAppliesEscapeDiscards) {
    const struct {
        int32_t key;
        int32_t undoable;
    } cases[] = {{13, 1}, {27, 0}};
    for (const auto& c : cases) {
        NewPainting(400, 300);
        auto* backbone = dynamic_cast<CPGXBackbone*>(GetGlobalBackbone());
        ASSERT_NE(backbone, nullptr);
        ASSERT_EQ(backbone->GetUndoManager().CanUndo(), 0) << c.key;
        ASSERT_EQ(harness.backdrop->ShowLayerTransformPanel(0), kSuccess);
        harness.RunFor(600);
        auto* panel = PaneIn<CKV3LayerTransformPanel>(harness.backdrop);
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->Flip(1, 0), kSuccess);
        zHandledCell handled = 0;
        (void)CKV3LayerTransformPanel::OnKeyDown(reinterpret_cast<uintptr_t>(panel), panel->GetRootWidget(), &handled,
                                                 c.key);
        harness.RunFor(600);
        EXPECT_EQ(backbone->GetUndoManager().CanUndo(), c.undoable) << c.key;
        EXPECT_EQ(GetInstalledRenderer()->GetTransform().mirrorH, 0) << c.key;
    }
}

TEST_F(LayerPanesFixture, TransformHistoryStepsAndMirrors) {
    NewPainting(400, 300);
    ASSERT_EQ(harness.backdrop->ShowLayerTransformPanel(0), kSuccess);
    auto* panel = PaneIn<CKV3LayerTransformPanel>(harness.backdrop);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->history.size, 1);
    ASSERT_EQ(panel->Flip(1, 0), kSuccess);
    ASSERT_EQ(panel->Flip(1, 0), kSuccess);
    EXPECT_EQ(panel->history.size, 3);
    EXPECT_EQ(GetInstalledRenderer()->GetTransform().mirrorH, 0);
    ASSERT_EQ(panel->StepHistory(1), kSuccess);
    EXPECT_EQ(panel->historyPos, 1);
    EXPECT_EQ(GetInstalledRenderer()->GetTransform().mirrorH, 1);
    // A new change drops the forward state.
    ASSERT_EQ(panel->Flip(0, 0), kSuccess);
    EXPECT_EQ(panel->history.size, 3);
    EXPECT_EQ(panel->historyPos, 2);
    ASSERT_EQ(panel->Hide(0, 1, 0, 0), kSuccess);
}

// A state that memory cannot append leaves the history, forward entries and all, as it
// was; one that takes a forward entry's place needs no memory.
TEST_F(LayerPanesFixture, TransformHistoryRefusedAnAppendKeepsItsEntries) {
    NewPainting(400, 300);
    ASSERT_EQ(harness.backdrop->ShowLayerTransformPanel(0), kSuccess);
    auto* panel = PaneIn<CKV3LayerTransformPanel>(harness.backdrop);
    ASSERT_NE(panel, nullptr);
    const auto mirrors = [panel] {
        std::string out;
        for (int32_t i = 0; i < panel->history.size; ++i)
            out += std::to_string(panel->history.data[i].mirrorH) + std::to_string(panel->history.data[i].mirrorV) + " ";
        return out + "at " + std::to_string(panel->historyPos);
    };
    // Only the state the panel opened with: the next one is appended.
    EXPECT_EQ(mirrors(), "00 at 0");
    CLayerTransform flipped = GetInstalledRenderer()->GetTransform();
    flipped.mirrorH = 1;
    GetInstalledRenderer()->SetTransform(flipped);
    {
        FailingAlloc failing(0, 1);
        EXPECT_EQ(panel->PushState(0), kOutOfMemory);
    }
    EXPECT_EQ(mirrors(), "00 at 0");

    ASSERT_EQ(panel->PushState(0), kSuccess);
    ASSERT_EQ(panel->StepHistory(1), kSuccess);
    EXPECT_EQ(mirrors(), "00 10 at 0");
    flipped.mirrorV = 1;
    GetInstalledRenderer()->SetTransform(flipped);
    {
        FailingAlloc failing(0);
        EXPECT_EQ(panel->PushState(0), kSuccess);
    }
    EXPECT_EQ(mirrors(), "00 11 at 1");
    ASSERT_EQ(panel->Hide(0, 1, 0, 0), kSuccess);
}

// "Import Image as Layer…" in the list does what the File menu's item does: the open
// dialog, and the chosen picture as a new layer.
TEST_F(LayerPanesFixture, InfoPaneImportsAnImageAsTheFileMenuDoes) {
    NewPainting(400, 300);
    ShowStack();
    TempFolder folder;
    const std::string picture = folder.File("photo.png");
    zCString path;
    path.AssignUTF8(picture);
    CImage image(30, 20);
    ASSERT_EQ(SaveImageToPathString(path, image, zCString(u"PNG")), kSuccess);
    host::FakeDialogs dialogs;
    dialogs.script.push_back({host::DialogAnswer::kChosen, picture, {}, {}, {}});
    ASSERT_EQ(harness.backdrop->ShowLayerInfo(0, stack, zCPoint(700, 300)), kSuccess);
    auto* info = PaneIn<CKV3LayerInfo>(harness.backdrop);
    ASSERT_NE(info, nullptr);
    CKV2Control* import = nullptr;
    for (int32_t i = 0; i < info->controls.size; ++i)
        if (static_cast<uint32_t>(info->controls.data[i]->id) == kItemImportImage) import = info->controls.data[i];
    ASSERT_NE(import, nullptr);
    const int32_t before = Count();
    ASSERT_EQ(info->OnControlReleased(import), kSuccess);
    EXPECT_FALSE(info->IsShown());
    EXPECT_EQ(dialogs.opens.size(), 1u) << "the open dialog";
    EXPECT_EQ(Count(), before + 1) << "the picture as a new layer";
    if (auto* panel = PaneIn<CKV3LayerTransformPanel>(harness.backdrop); panel && panel->IsShown())
        (void)panel->Hide(0, 1, 0, 0);
}

// Menu items are string ids with the top bit set: as signed values they are negative and
// must not read as the popup manager's -1 (nothing chosen).
TEST_F(LayerPanesFixture, MenuItemsWithStringIdsAct) {
    NewPainting(400, 300);
    ShowStack();
    LayersUpTo(2);
    ASSERT_EQ(stack->OnPopupChosen(kStackMenuId, static_cast<int32_t>(kItemFlatten)), kSuccess);
    EXPECT_EQ(Count(), 1) << "flatten from the pane menu";

    ASSERT_EQ(harness.backdrop->ShowLayerTransformPanel(0), kSuccess);
    auto* panel = PaneIn<CKV3LayerTransformPanel>(harness.backdrop);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->OnPopupChosen(kTransformViewMenuId, static_cast<int32_t>(kViewFlipHorizontal)), kSuccess);
    EXPECT_EQ(GetInstalledRenderer()->GetTransform().mirrorH, 1) << "flip from the view menu";
    ASSERT_EQ(panel->OnPopupChosen(kTransformViewMenuId, -1), kSuccess);
    EXPECT_EQ(GetInstalledRenderer()->GetTransform().mirrorH, 1) << "no item chosen";
    ASSERT_EQ(panel->Hide(0, 1, 0, 0), kSuccess);
}

}  // namespace
