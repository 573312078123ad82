// The stencil manager: how it adds and places stencils, the messages it answers, and
// the paint and guide masks it keeps in step with the stencils.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/app/stencils/StencilStage.h"

using stencilstage::Bytes;
using stencilstage::MakeShape;
using stencilstage::Resources;
using stencilstage::StencilStage;

namespace {

// A backbone that answers the units query with the document's units.
class FrisketUnitsBackbone : public zCCmdTarget {
public:
    // Answers only a units query, that is, one with set at 0. The returned code comes from a
    // field, so a test can make the query fail; in that case the caller's variable is left
    // unwritten. Everything else gets 0.
    int32_t HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t set) override {
        if (id == kMsgProjectUnits && !set) {
            if (answer == 0) *kMsgProjectUnits.Arg(param) = units;
            return answer;
        }
        return 0;
    }
    int32_t units = 0;
    int32_t answer = 0;

private:
    zCServiceScope<zCCmdTarget> installed_{gBackbone, this};
};

// A shape that gives 255 within about 11.8 pixels (the root of 140) of (20, 15) and a weak pattern
// of 0 to 63 elsewhere. At (0, 0) the squared distance is 625, so the pattern applies and gives 0;
// at (1, 0) it gives 7. The pattern is not symmetric, so a mirrored or shifted image differs from
// the first.
uint8_t FrisketManagerDisc(int32_t x, int32_t y) {
    const int32_t dx = x - 20;
    const int32_t dy = y - 15;
    return dx * dx + dy * dy < 140 ? 255 : static_cast<uint8_t>((x * 7 + y * 3) & 63);
}

// Counts the bytes that are not zero, however weak they are: a coverage of 1 counts as much as
// 255.
int32_t FrisketManagerCount(const std::vector<uint8_t>& bytes) {
    int32_t n = 0;
    for (uint8_t b : bytes) n += b != 0;
    return n;
}

// A shown stencil picker at the window's left edge.
void AddShownPicker(StencilStage& stage) {
    auto* picker = new CWidget;
    // A plain widget is enough here, since this id is what marks it as the picker.
    picker->resourceId = kStencilPickerId;
    (void)picker->SetSize(100, 300, 0);
    (void)picker->SetVisible(1, 0);
    (void)stage.backdrop.AddChild(picker, 0);
}

}  // namespace

TEST(FrisketManagerAdd, RulerLengthFollowsTheViewAndZoom) {
    StencilStage stage(Resources::kFonts);
    (void)stage.view->SetSize(1000, 800, 0);
    struct Case {
        float zoom;
        float length;
    };
    // The length grows as the zoom falls, loses its fraction and stays between 100 and 1000. The
    // 731 at zoom 0.5 is more than twice 365, so the fraction has to be dropped after dividing by
    // the zoom, not before.
    const Case cases[] = {{1.0f, 365.0f}, {0.5f, 731.0f}, {0.1f, 1000.0f}, {4.0f, 100.0f}};
    for (const Case& c : cases) {
        stage.SetView(c.zoom, 0.0f, zCPoint(0, 0));
        CFrisketWidget* ruler = stage.manager.AddStencil(nullptr, kStencilRuler, 1, zCPoint(300, 200));
        ASSERT_NE(ruler, nullptr) << c.zoom;
        EXPECT_EQ(ruler->rulerLength, c.length) << c.zoom;
        // Scale times zoom is 1, so the ruler has the same size on screen at every zoom: at 0.5
        // the scale is 2.
        EXPECT_FLOAT_EQ(ruler->scale, 1.0f / c.zoom);
        EXPECT_EQ(ruler->style, 1u);
    }
}

TEST(FrisketManagerAdd, SecondScaleShowsTheDocumentUnits) {
    StencilStage stage(Resources::kFonts);
    struct Case {
        int32_t units;
        int32_t answer;
        int32_t shown;
    };
    // Units 2 and 3 are shown as they are, while 0 is shown as 1. The last row fails the query
    // with answer 1, and its units of 2 must then be ignored in favour of 1.
    const Case cases[] = {{0, 0, 1}, {2, 0, 2}, {3, 0, 3}, {2, 1, 1}};
    for (const Case& c : cases) {
        // Made anew for each case and after the stage, so that it is the backbone in place when
        // AddStencil asks for the units.
        FrisketUnitsBackbone backbone;
        backbone.units = c.units;
        backbone.answer = c.answer;
        CFrisketWidget* ruler = stage.manager.AddStencil(nullptr, kStencilRuler, 1, zCPoint(100, 100));
        ASSERT_NE(ruler, nullptr);
        EXPECT_EQ(ruler->rulerUnitsB, c.shown) << c.units << " " << c.answer;
        EXPECT_EQ(ruler->rulerUnitsA, 0);
    }
}

TEST(FrisketManagerAdd, ImageStencilIsSizedAndPlacedUnderThePoint) {
    StencilStage stage;
    // Puts the painting's corner at (40, 30) in the view. Without this offset the point (200, 150)
    // would not fall on the middle of the painting.
    stage.SetView(1.0f, 0.0f, zCPoint(40, 30));
    CFrisketWidget* s = stage.manager.AddStencil(MakeShape(70, 35, FrisketManagerDisc), 0, 0, zCPoint(200, 150));
    ASSERT_NE(s, nullptr);
    // d = (400 + 300) / 6 = 116.67 over the longer side 70.
    EXPECT_NEAR(s->scale, 116.6667f / 70.0f, 1e-4);
    // View (200, 150) is canvas (160, 120): the canvas centre.
    EXPECT_NEAR(s->centre.x, 0.0f, 1e-4);
    EXPECT_NEAR(s->centre.y, 0.0f, 1e-4);
    // Adding one stencil must send one notice of it and mark the document modified once, not once
    // for each internal step.
    ASSERT_EQ(stage.backbone.With(kMsgStencilAdded).size(), 1u);
    EXPECT_EQ(stage.backbone.With(kMsgSetModified).size(), 1u);
}

TEST(FrisketManagerAdd, RandomPlacementAvoidsThePickerSide) {
    StencilStage stage(Resources::kFonts);
    AddShownPicker(stage);
    // The place is drawn at random, so one try could pass by luck; twenty make a wrong range
    // likely to show.
    for (int32_t i = 0; i < 20; ++i) {
        ASSERT_EQ(stage.manager.HandleMessage(kMsgAddStencilWithoutImage, nullptr, 1, 1), 0);
        // New stencils go to the end of the manager's list, so the last entry is the one just
        // added.
        CFrisketWidget* s = stage.manager.stencils.data[stage.manager.stencils.size - 1];
        // A stencil's centre is measured from the middle of the canvas, while CanvasToView counts
        // from the canvas corner; half the canvas size is added to get from one to the other.
        const zCFPoint at = stage.manager.CanvasToView(
            zCFPoint(s->centre.x + stage.canvas.width / 2.0f, s->centre.y + stage.canvas.height / 2.0f));
        // The fractions are of the painting's part of the view, (40, 30) to (360, 270).
        EXPECT_GE(at.x, 40.0f + 0.7f * 320.0f - 0.01f);
        EXPECT_LE(at.x, 40.0f + 0.9f * 320.0f + 0.01f);
        // In numbers, x must lie between 264 and 328 and y between 150 and 222. The 0.01 allows
        // for rounding in the way to canvas coordinates and back.
        EXPECT_GE(at.y, 30.0f + 0.5f * 240.0f - 0.01f);
        EXPECT_LE(at.y, 30.0f + 0.8f * 240.0f + 0.01f);
        EXPECT_EQ(s->kind, kStencilRuler);
        EXPECT_EQ(s->style, 1u);
    }
}

// A stencil placed by the manager lands on the painting wherever the painting lies in
// the view: small in a corner, scrolled half out of the view, or zoomed.
TEST(FrisketManagerAdd, RandomPlacementLandsOnTheVisiblePainting) {
    // The painting here is 100 by 80. At zoom 1 and origin (-50, 150) it covers view columns -50
    // to 50, so only its right half can be seen; at zoom 2 and origin (20, 20) it covers (20, 20)
    // to (220, 180).
    struct Row {
        const char* name;
        float zoom;
        float turns;
        zCPoint origin;
        bool picker;
    } rows[] = {
        {"small in the top left corner", 1.0f, 0.0f, zCPoint(10, 10), false},
        {"the same beside the picker", 1.0f, 0.0f, zCPoint(10, 10), true},
        {"half scrolled out to the left", 1.0f, 0.0f, zCPoint(-50, 150), false},
        {"zoomed", 2.0f, 0.0f, zCPoint(20, 20), false},
    };
    for (const Row& row : rows) {
        StencilStage stage(Resources::kFonts, 100, 80);
        stage.SetView(row.zoom, row.turns, row.origin);
        if (row.picker) AddShownPicker(stage);
        for (int32_t i = 0; i < 20; ++i) {
            ASSERT_EQ(stage.manager.HandleMessage(kMsgAddStencilWithoutImage, nullptr, 1, 1), 0) << row.name;
            const CFrisketWidget* s = stage.manager.stencils.data[stage.manager.stencils.size - 1];
            // Half of 100 by 80 turns the centre, measured from the canvas middle, into a position
            // from the canvas corner.
            const zCFPoint at(s->centre.x + 50.0f, s->centre.y + 40.0f);
            EXPECT_TRUE(at.x >= 0.0f && at.x <= 100.0f && at.y >= 0.0f && at.y <= 80.0f)
                << row.name << ": " << at.x << ", " << at.y;
            // Being on the painting is not enough. In the row scrolled to the left, a canvas x of
            // 30 lies on the painting but at view x -20, outside the window.
            const zCFPoint view = stage.manager.CanvasToView(at);
            EXPECT_TRUE(view.x >= 0.0f && view.x <= StencilStage::kWindowW && view.y >= 0.0f &&
                        view.y <= StencilStage::kWindowH)
                << row.name << ": " << view.x << ", " << view.y;
        }
    }
}

TEST(FrisketManagerAdd, WithoutKindAStencilHasNoSizeAndNeverDraws) {
    StencilStage stage;
    // Param 0 asks for no kind. The message still succeeds and the stencil stays in the list,
    // unlike a ruler whose build fails, but it adds nothing to the paint mask.
    ASSERT_EQ(stage.manager.HandleMessage(kMsgAddStencilWithoutImage, nullptr, 0, 1), 0);
    ASSERT_EQ(stage.manager.stencils.size, 1);
    CFrisketWidget* s = stage.manager.stencils.data[0];
    EXPECT_EQ(s->kind, kStencilNone);
    EXPECT_EQ(s->style, 0u);
    EXPECT_EQ(FrisketManagerCount(Bytes(stage.canvas.stencilMask)), 0);
}

TEST(FrisketManagerAdd, TheStoreHandsBackTheNewStencilsHandle) {
    StencilStage stage(Resources::kFonts);
    // The calls go through the store interface, which hands out handles rather than widgets;
    // FindStencilByHandle leads from a handle back to the widget.
    CStencilStore& store = stage.manager;
    CStencilHandle* image = store.AddImageStencil(MakeShape(40, 30, FrisketManagerDisc), 0, 2, zCPoint(200, 150));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(stage.manager.stencils.size, 1);
    EXPECT_EQ(stage.manager.FindStencilByHandle(image), stage.manager.stencils.data[0]);
    EXPECT_EQ(stage.manager.stencils.data[0]->style, 2u);
    CStencilHandle* ruler = store.AddStencilAt(kStencilRuler, 1, zCPoint(100, 100));
    ASSERT_NE(ruler, nullptr);
    ASSERT_EQ(stage.manager.stencils.size, 2);
    EXPECT_EQ(stage.manager.stencils.data[1]->kind, kStencilRuler);
}

TEST(FrisketManagerAdd, AStencilThatFailsToBuildLeavesTheList) {
    // Without fonts a ruler's labels cannot be made, so its first rebuild fails.
    StencilStage stage;
    EXPECT_EQ(stage.manager.AddStencil(nullptr, kStencilRuler, 1, zCPoint(100, 100)), nullptr);
    // The list and the layer hold the stencil separately, so a failed build has to be undone in
    // both.
    EXPECT_EQ(stage.manager.stencils.size, 0);
    EXPECT_EQ(stage.layer->GetChildCount(), 0);
}

TEST(FrisketManagerAdd, WithoutACanvasTheImageIsLetGo) {
    StencilStage stage;
    // A set with param 0 takes the canvas away from the manager.
    stage.manager.HandleMessage(kMsgCurrentCanvas, nullptr, 0, 1);
    // The image is the store's from the call on: nothing leaks when no stencil is made.
    EXPECT_EQ(static_cast<CStencilStore&>(stage.manager).AddImageStencil(MakeShape(8, 8, FrisketManagerDisc), 0, 0,
                                                                          zCPoint(-1, -1)),
              nullptr);
    EXPECT_EQ(stage.manager.stencils.size, 0);
}

TEST(FrisketManagerAdd, NothingWithoutACanvas) {
    StencilStage stage;
    stage.manager.HandleMessage(kMsgCurrentCanvas, nullptr, 0, 1);
    EXPECT_EQ(stage.manager.AddStencil(nullptr, kStencilRuler, 1, zCPoint(-1, -1)), nullptr);
    CStencilFromLayerRequest request;
    // The message returns 0 although no stencil is made, so a caller has to look at the request's
    // result to learn the outcome. No notice may go out either.
    EXPECT_EQ(stage.manager.HandleMessage(kMsgStencilFromLayer, nullptr, msg_detail::Pack(&request), 1), 0);
    EXPECT_EQ(request.result, nullptr);
    EXPECT_TRUE(stage.backbone.messages.empty());
}

// Three stencils whose index is also their style: 0 covers only the paint mask, 1 both masks, 2
// only the guide mask. They are 40 wide with centres 60 apart, at x -60, 0 and 60, so they don't
// overlap and each one's coverage can be seen to come and go by itself.
class FrisketManagerMessages : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t i = 0; i < 3; ++i) {
            CFrisketWidget* s = stage.Install(MakeShape(40, 30, FrisketManagerDisc), static_cast<uint32_t>(i), 1.0f,
                                              0.0f, zCFPoint(-60.0f + 60.0f * i, 0));
            ASSERT_NE(s, nullptr);
            stencils.push_back(s);
        }
        // Installing sends notices of its own; they are dropped so that the tests count only what
        // they cause.
        stage.backbone.messages.clear();
    }
    // Passes the record's address as the message parameter, which is how the manager reads it and
    // writes its answers. Set 1 makes a change, set 0 asks for the present value.
    int32_t Send(uint32_t id, void* record, int32_t set = 1) {
        return stage.manager.HandleMessage(id, nullptr, reinterpret_cast<int64_t>(record), set);
    }

    StencilStage stage;
    std::vector<CFrisketWidget*> stencils;
};

TEST_F(FrisketManagerMessages, FlippingAllFlipsOnlyThoseNotYetFlipped) {
    (void)stencils[1]->SetFlippedHorizontally(1, 1);
    // Stencil 1 is already flipped at this point. Its rotation is kept to check that the message
    // to all passes it over.
    const float turned = stencils[1]->rotation;
    // A null stencil in the record addresses all of them.
    CStencilFlagRecord all{nullptr, 1};
    EXPECT_EQ(Send(kMsgStencilFlipHorizontal, &all), 0);
    for (CFrisketWidget* s : stencils) EXPECT_EQ(s->flippedH, 1u);
    EXPECT_EQ(stencils[1]->rotation, turned);
    const auto notices = stage.backbone.With(kMsgRecordStencils);
    // One record notice stands for the whole change, not one for each stencil flipped.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].param, 0);
    CStencilFlagRecord query{stencils[0], 0};
    EXPECT_EQ(Send(kMsgStencilFlipHorizontal, &query, 0), 0);
    EXPECT_EQ(query.value, 1);
}

TEST_F(FrisketManagerMessages, FlagsOfOneStencil) {
    struct Case {
        uint32_t id;
        // A pointer to member, so that the same loop can read whichever flag the message of the
        // row changes.
        uint32_t CFrisketWidget::*field;
    };
    const Case cases[] = {{kMsgStencilFlipHorizontal, &CFrisketWidget::flippedH},
                          {kMsgStencilFlipVertical, &CFrisketWidget::flippedV},
                          {kMsgStencilInvert, &CFrisketWidget::inverted}};
    for (const Case& c : cases) {
        // Stencil 2 is named, so stencil 0 must keep its flag. Flags set by earlier rows remain,
        // but each row looks only at its own field.
        CStencilFlagRecord one{stencils[2], 1};
        EXPECT_EQ(Send(c.id, &one), 0);
        EXPECT_EQ(stencils[2]->*c.field, 1u);
        EXPECT_EQ(stencils[0]->*c.field, 0u);
        CStencilFlagRecord query{stencils[2], 0};
        EXPECT_EQ(Send(c.id, &query, 0), 0);
        EXPECT_EQ(query.value, 1);
    }
}

TEST_F(FrisketManagerMessages, RotationIsTakenModuloOneTurn) {
    struct Case {
        float turns;
        float stored;
        size_t notices;
    };
    // The rows build on each other, starting from rotation 0. The third asks for the 0.75 that the
    // second left behind (-0.25 plus one turn), so nothing changes and no notice is sent. The last
    // brings the stencil back to 0, which the query below relies on.
    const Case cases[] = {{1.5f, 0.5f, 1}, {-0.25f, 0.75f, 1}, {0.75f, 0.75f, 0}, {2.0f, 0.0f, 1}};
    for (const Case& c : cases) {
        stage.backbone.messages.clear();
        CStencilTurnRecord turn{stencils[0], c.turns};
        EXPECT_EQ(Send(kMsgStencilRotation, &turn), 0);
        EXPECT_FLOAT_EQ(stencils[0]->rotation, c.stored) << c.turns;
        EXPECT_EQ(stage.backbone.With(kMsgRecordStencils).size(), c.notices) << c.turns;
    }
    // The 9 is there to be overwritten: a query that wrote nothing would leave it and fail the
    // check.
    CStencilTurnRecord query{stencils[0], 9.0f};
    EXPECT_EQ(Send(kMsgStencilRotation, &query, 0), 0);
    EXPECT_FLOAT_EQ(query.turns, 0.0f);
}

TEST_F(FrisketManagerMessages, RestackingAllLeavesTheFirstInstalledFrontmost) {
    // Upsets the order first, so that the restacking has something to do. Child 0 of the layer is
    // the frontmost, so a lower index means further forward.
    stencils[2]->BringToFront(0);
    EXPECT_EQ(Send(kMsgRestackStencils, nullptr), 0);
    EXPECT_LT(stage.layer->IndexOfChild(stencils[0]), stage.layer->IndexOfChild(stencils[1]));
    EXPECT_LT(stage.layer->IndexOfChild(stencils[1]), stage.layer->IndexOfChild(stencils[2]));
    EXPECT_EQ(stage.backbone.With(kMsgRecordStencilImages).size(), 1u);
    EXPECT_EQ(stage.backbone.With(kMsgSetModified).size(), 1u);
    // One stencil: only it comes forward.
    EXPECT_EQ(Send(kMsgRestackStencils, stencils[2]), 0);
    EXPECT_EQ(stage.layer->IndexOfChild(stencils[2]), 0);
}

// What is told before a change that may yet fail changes nothing: an open about to
// replace the painting leaves the stencils' stacking (a failed open keeps them as they
// were); a resize is followed only once told that it took, from the size it gives.
TEST_F(FrisketManagerMessages, OnlyWhatHappenedMovesTheStencils) {
    // Moves a stencil out of the installed order; otherwise a restacking by the next message would
    // leave the same indexes and go unnoticed.
    stencils[2]->BringToFront(0);
    std::vector<int32_t> stacking;
    for (CFrisketWidget* s : stencils) stacking.push_back(stage.layer->IndexOfChild(s));
    EXPECT_EQ(Send(kMsgOpeningPainting, nullptr), 0);
    for (size_t i = 0; i < stencils.size(); ++i) EXPECT_EQ(stage.layer->IndexOfChild(stencils[i]), stacking[i]) << i;

    // The canvas goes from 100 by 50 to 300 by 150 with its content scaled, a factor of 3 both
    // ways: the centre moves from x 60 to 180 and the scale triples. The old size must come from
    // the message, since the stage's own canvas has neither size.
    CCanvasResized resized;
    resized.request.width = 300;
    resized.request.height = 150;
    resized.request.scale = 1;
    resized.oldWidth = 100;
    resized.oldHeight = 50;
    const float scale = stencils[2]->scale;
    const zCFPoint centre = stencils[2]->centre;
    EXPECT_EQ(Send(kMsgCanvasResized, &resized), 0);
    EXPECT_FLOAT_EQ(stencils[2]->scale, scale * 3.0f);
    EXPECT_FLOAT_EQ(stencils[2]->centre.x, centre.x * 3.0f);
    // Now the canvas grows without scaling. Centres count from the canvas middle, so a shift by
    // the offset is reduced by half the growth: in x 10 - (320 - 300) / 2 = 0, in y 20 - 0 = 20,
    // as the height stays 150.
    resized.request.scale = 0;
    resized.request.offsetX = 10;
    resized.request.offsetY = 20;
    resized.oldWidth = 300;
    resized.oldHeight = 150;
    resized.request.width = 320;
    resized.request.height = 150;
    EXPECT_EQ(Send(kMsgCanvasResized, &resized), 0);
    EXPECT_FLOAT_EQ(stencils[2]->centre.x, centre.x * 3.0f);
    EXPECT_FLOAT_EQ(stencils[2]->centre.y, centre.y * 3.0f + 20.0f);
}

TEST_F(FrisketManagerMessages, OperationBracketRestoresExactlyTheShown) {
    (void)stencils[1]->SetShown(0, 0, 0);
    // Param 0 opens the bracket and hides all stencils; param 1 closes it. Stencil 1 was hidden
    // beforehand and must stay so, which means the manager has to remember which ones it hid.
    EXPECT_EQ(stage.manager.HandleMessage(kMsgOperationBracket, nullptr, 0, 1), 0);
    for (CFrisketWidget* s : stencils) EXPECT_FALSE(s->IsVisible());
    EXPECT_EQ(FrisketManagerCount(Bytes(&stage.guide)), 0);
    EXPECT_EQ(stage.manager.HandleMessage(kMsgOperationBracket, nullptr, 1, 1), 0);
    EXPECT_TRUE(stencils[0]->IsVisible());
    EXPECT_FALSE(stencils[1]->IsVisible());
    EXPECT_TRUE(stencils[2]->IsVisible());
    EXPECT_EQ(Bytes(&stage.guide), stage.RebuiltGuideMask());
}

TEST_F(FrisketManagerMessages, StyleChangeMovesTheStencilBetweenMasks) {
    // Starts at -1, which is no style, so that the 0 read back must have been written by the
    // query.
    CStencilFlagRecord query{stencils[0], -1};
    EXPECT_EQ(Send(kMsgStencilStyle, &query, 0), 0);
    EXPECT_EQ(query.value, 0);
    CStencilFlagRecord all{nullptr, 2};
    EXPECT_EQ(Send(kMsgStencilStyle, &all), 0);
    for (CFrisketWidget* s : stencils) {
        EXPECT_EQ(s->style, 2u);
        EXPECT_EQ(s->GetColour(), 0xFF4CADFFu);
        EXPECT_EQ(s->styleOpacity, 180u);
    }
    EXPECT_EQ(FrisketManagerCount(Bytes(stage.canvas.stencilMask)), 0);
    // The two canvas flags part here. With every stencil in style 2 nothing covers the paint mask,
    // so it counts as absent, yet the stencils are still shown and stencilsEnabled stays 1. It
    // falls to 0 once all are hidden, as the hiding test below checks.
    EXPECT_EQ(stage.canvas.stencilMaskPresent, 0);
    EXPECT_EQ(stage.canvas.stencilsEnabled, 1);
    EXPECT_EQ(Bytes(&stage.guide), stage.RebuiltGuideMask());
}

TEST_F(FrisketManagerMessages, HidingTouchesOnlyTheMasksOfTheStyle) {
    struct Case {
        int32_t index;
        bool paint;
        bool guide;
    };
    const Case cases[] = {{2, false, true}, {0, true, false}, {1, true, true}};
    for (const Case& c : cases) {
        // Taken anew for each row, because the stencils hidden by earlier rows stay hidden.
        const std::vector<uint8_t> paint = Bytes(stage.canvas.stencilMask);
        const std::vector<uint8_t> guide = Bytes(&stage.guide);
        (void)stencils[static_cast<size_t>(c.index)]->SetShown(0, 0, 0);
        EXPECT_EQ(Bytes(stage.canvas.stencilMask) != paint, c.paint) << c.index;
        EXPECT_EQ(Bytes(&stage.guide) != guide, c.guide) << c.index;
    }
    EXPECT_EQ(stage.canvas.stencilMaskPresent, 0);
    EXPECT_EQ(stage.canvas.stencilsEnabled, 0);
}

TEST_F(FrisketManagerMessages, ListQueries) {
    int32_t count = 0;
    EXPECT_EQ(Send(kMsgStencilCount, &count, 0), 0);
    EXPECT_EQ(count, 3);
    CStencilQuery byIndex{1, nullptr};
    EXPECT_EQ(Send(kMsgStencilAt, &byIndex, 0), 0);
    EXPECT_EQ(byIndex.stencil, &stencils[1]->handle);
    // Index 3 is one past the end. The record starts with a real handle to prove that the manager
    // overwrites it with null rather than leaving it alone.
    CStencilQuery outside{3, &stencils[0]->handle};
    EXPECT_EQ(Send(kMsgStencilAt, &outside, 0), 0);
    EXPECT_EQ(outside.stencil, nullptr);
    CStencilQuery byId{static_cast<int32_t>(stencils[2]->id), nullptr};
    EXPECT_EQ(Send(kMsgStencilById, &byId, 0), 0);
    EXPECT_EQ(byId.stencil, &stencils[2]->handle);
    EXPECT_EQ(byId.stencil->GetId(), static_cast<int32_t>(stencils[2]->id));
    // A set changes nothing.
    CStencilQuery setQuery{0, nullptr};
    EXPECT_EQ(Send(kMsgStencilAt, &setQuery, 1), 0);
    EXPECT_EQ(setQuery.stencil, nullptr);
    // The same item gets 2 when the manager itself is passed as the sender and 0 when the sender
    // is null, so the manager takes only choices from its own menu.
    EXPECT_EQ(stage.manager.HandleMessage(kMsgPopupItemChosen, &stage.manager, 5, 1), 2);
    EXPECT_EQ(stage.manager.HandleMessage(kMsgPopupItemChosen, nullptr, 5, 1), 0);
}

TEST_F(FrisketManagerMessages, RemovingTakesTheCoverageAlong) {
    // The stencil is deleted through its layer, not through the manager, and the manager must
    // still drop it from its list and both masks. From here on the pointer serves only as a value
    // to search for and must not be followed.
    ASSERT_EQ(stage.layer->DeleteChild(stencils[1], 0), kSuccess);
    EXPECT_EQ(stage.manager.stencils.size, 2);
    EXPECT_EQ(stage.manager.IndexOfStencil(stencils[1]), -1);
    EXPECT_EQ(Bytes(stage.canvas.stencilMask), stage.RebuiltPaintMask());
    EXPECT_EQ(Bytes(&stage.guide), stage.RebuiltGuideMask());
}

// After any script of changes, both masks are what a rebuild from scratch gives.
TEST(FrisketManagerMasks, IncrementalMasksEqualAFullRebuild) {
    // Fixed seeds give the same script on each run, so the seed and step in a failure message are
    // enough to reach it again.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        StencilStage stage(Resources::kFonts);
        std::mt19937 random(seed);
        // Gives 0 to n - 1; n must be above 0, as the remainder is taken by it.
        const auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        // Gives a number from lo up to just below hi, in steps of a ten-thousandth of the range:
        // for -2 to 2, a draw of 2500 gives -1.
        const auto value = [&](float lo, float hi) {
            return lo + (hi - lo) * static_cast<float>(random() % 10000) / 10000.0f;
        };
        std::vector<CFrisketWidget*> all;
        for (int32_t step = 0; step < 40; ++step) {
            // With no stencil yet the step must install one, so the other cases can use s without
            // a null check. Later draws give 0 to 8, where 8 falls to the default case.
            const int32_t op = all.empty() ? 0 : pick(9);
            CFrisketWidget* s = all.empty() ? nullptr : all[static_cast<size_t>(pick(static_cast<int32_t>(all.size())))];
            // The bounds before the change. UpdateMasks needs them to clear the place a stencil
            // has left; taken after the move, they would leave its old coverage behind.
            const zCRect oldCanvas = s ? s->GetCanvasBounds() : zCRect();
            const zCRect oldWidget = s ? s->bounds : zCRect();
            switch (op) {
                case 0: {
                    const uint32_t style = static_cast<uint32_t>(pick(3));
                    const zCFPoint at(value(-150, 150), value(-110, 110));
                    CFrisketWidget* added =
                        pick(4) == 0 ? stage.InstallRuler(style, value(0.3f, 1.2f), value(0, 1), at)
                                     : stage.Install(MakeShape(20 + pick(40), 12 + pick(30), FrisketManagerDisc), style,
                                                     value(0.5f, 2.5f), value(0, 1), at);
                    ASSERT_NE(added, nullptr);
                    all.push_back(added);
                    break;
                }
                // SetCentre is called on the widget and not through a manager message, so the
                // masks are brought up to date here by hand. The same holds for the scale case;
                // the cases that send messages leave it to the manager.
                case 1:
                    (void)s->SetCentre(zCFPoint(value(-170, 170), value(-130, 130)), 1);
                    (void)stage.manager.UpdateMasks(s, oldCanvas, oldWidget);
                    break;
                case 2: {
                    CStencilTurnRecord turn{s, value(-2, 2)};
                    (void)stage.manager.HandleMessage(kMsgStencilRotation, nullptr, msg_detail::Pack(&turn), 1);
                    break;
                }
                case 3: {
                    // Half of the draws name no stencil and so change the style of all of them at
                    // once.
                    CStencilFlagRecord style{pick(2) ? s : nullptr, pick(3)};
                    (void)stage.manager.HandleMessage(kMsgStencilStyle, nullptr, msg_detail::Pack(&style), 1);
                    break;
                }
                // No UpdateMasks follows: showing or hiding has to bring the masks up to date by
                // itself.
                case 4:
                    (void)s->SetShown(s->IsVisible() ? 0 : 1, 0, 0);
                    break;
                case 5: {
                    CStencilFlagRecord flip{s, static_cast<int32_t>(s->flippedH ^ 1u)};
                    (void)stage.manager.HandleMessage(pick(2) ? kMsgStencilFlipHorizontal : kMsgStencilInvert, nullptr,
                                                      msg_detail::Pack(&flip), 1);
                    break;
                }
                case 6:
                    (void)s->SetScale(value(0.3f, 3.0f), pick(2), 1);
                    (void)stage.manager.UpdateMasks(s, oldCanvas, oldWidget);
                    break;
                case 7: {
                    const float zooms[] = {1.0f, 0.5f, 0.75f, 2.0f};
                    // Changes zoom, turn and origin together, with origins from -20 to 59 across
                    // and -20 to 39 down, so the painting may start outside the window. Reposition
                    // then makes the stencils follow before the masks are compared.
                    stage.SetView(zooms[pick(4)], pick(2) ? 0.0f : value(0, 1),
                                  zCPoint(pick(80) - 20, pick(60) - 20));
                    stage.Reposition();
                    break;
                }
                // A drag in two halves. The move is made while dragging and updated from the
                // bounds before it; then the bounds are taken again, since the drop has to be
                // updated from where the stencil now is, not from where the drag began.
                default: {
                    (void)s->SetDragging(1, 0);
                    (void)s->SetCentre(zCFPoint(s->centre.x + value(-20, 20), s->centre.y + value(-20, 20)), 1);
                    (void)stage.manager.UpdateMasks(s, oldCanvas, oldWidget);
                    const zCRect c = s->GetCanvasBounds();
                    const zCRect w = s->bounds;
                    (void)s->SetDragging(0, 0);
                    (void)stage.manager.UpdateMasks(s, c, w);
                    break;
                }
            }
            // Compared after every step and not only at the end, so a later change can't cover up
            // an earlier error and the message names the operation that caused it.
            ASSERT_EQ(Bytes(stage.canvas.stencilMask), stage.RebuiltPaintMask()) << "seed " << seed << " step " << step
                                                                                  << " op " << op;
            ASSERT_EQ(Bytes(&stage.guide), stage.RebuiltGuideMask()) << "seed " << seed << " step " << step << " op "
                                                                       << op;
        }
    }
}

TEST(FrisketManagerMasks, FastCaseMatchesTheRasterisedCoverage) {
    StencilStage stage;
    stage.SetView(1.0f, 0.0f, zCPoint(40, 30));
    // Zoom and scale are 1 and nothing is turned, so shape pixels fall one to one on canvas
    // pixels. The mask the manager made this way must equal, byte for byte, what DrawPaintCoverage
    // draws over the whole canvas.
    CFrisketWidget* s = stage.Install(MakeShape(60, 40, FrisketManagerDisc), 0, 1.0f, 0.0f, zCFPoint(-30, 10));
    ASSERT_NE(s, nullptr);
    const std::vector<uint8_t> fast = Bytes(stage.canvas.stencilMask);
    CImage8 drawn(stage.canvas.width, stage.canvas.height);
    ASSERT_EQ(s->DrawPaintCoverage(&drawn, zCRect(0, 0, stage.canvas.width, stage.canvas.height)), kSuccess);
    EXPECT_EQ(fast, Bytes(&drawn));
    // The shape's pixel (20, 15) lies at canvas (160 - 30 - 30 + 20, 120 + 10 - 20 + 15).
    EXPECT_EQ(CImNav8(&drawn, nullptr).Row(125)[120], 255);
    EXPECT_EQ(stage.canvas.stencilMaskPresent, 1);
}

TEST(FrisketManagerMasks, InvertedStencilCoversOnlyInsideItsImage) {
    StencilStage stage;
    stage.SetView(1.0f, 0.0f, zCPoint(0, 0));
    // The shape is zero throughout, so any coverage found below comes from the inversion alone.
    // Centred on canvas (160, 120), the 40 by 40 image reaches 20 pixels each way: column 160 is
    // its middle and column 130 lies beyond its edge.
    CFrisketWidget* s = stage.Install(MakeShape(40, 40, [](int32_t, int32_t) -> uint8_t { return 0; }), 0, 1.0f,
                                      0.0f, zCFPoint(0, 0));
    ASSERT_NE(s, nullptr);
    CStencilFlagRecord invert{s, 1};
    ASSERT_EQ(stage.manager.HandleMessage(kMsgStencilInvert, nullptr, msg_detail::Pack(&invert), 1), 0);
    CImNav8 mask(stage.canvas.stencilMask, nullptr);
    EXPECT_EQ(mask.Row(120)[160], 255);  // inside
    EXPECT_EQ(mask.Row(120)[139], 0);    // the image's border column fades out
    EXPECT_EQ(mask.Row(120)[130], 0);    // outside the image
}
