/*
 * Checks the transition widget from its pixel formulas up to whole frames. A transition holds a
 * start and an end picture with their offsets; SetPhase fits the image to the widget, runs the
 * transition function when there is a picture, and stores the phase if that succeeds. The later
 * tests capture a hidden widget as a picture, then run cross-fade, spin and zoom at chosen phases
 * and compare the image, as pixels or letters, and the rectangle kept in lastFrame.
 */
#include "framework/widgets/transition/CTransitionWidget.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/transition/TransitionPixels.h"
#include "framework/widgets/coloured/CCoWidget.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "tests/framework/widgets/transition/TransitionFixtures.h"

using namespace transition_test;

namespace {

TEST(TransitionPixelRules, TintAndScaleAlphaFollowTheirFormulas) {
    struct Case {
        const char* name;
        CPixel p;
        CPixel colour;
        int32_t m;
        CPixel tinted;
    };
    // The tint keeps the pixel's own alpha and ignores the colour's. Halfway from red 16 to 255 is
    // 135.5, which gives 136, or 0x88. The amount counts in 256ths, so at 255 white keeps 255 x 1
    // / 256 = 0.996, which rounds to 1.
    const Case cases[] = {
        {"half way up toward a bright colour", 0xFF102030u, 0x80FF0000u, 128, 0xFF881018u},
        {"down toward black stops one short", 0x80FFFFFFu, 0xFF000000u, 255, 0x80010101u},
        {"no tint keeps the pixel", 0x40123456u, 0xFFABCDEFu, 0, 0x40123456u},
    };
    for (const Case& c : cases) EXPECT_EQ(transition::Tint(c.p, c.colour, c.m), c.tinted) << c.name;

    struct Scale {
        CPixel p;
        uint32_t k;
        CPixel out;
    };
    // Only the alpha changes, and its fraction is dropped: 255 x 129 / 256 = 128.5 becomes 128,
    // 127.5 becomes 127, and 0.996 becomes 0. The colour bytes stay even when the alpha reaches 0.
    const Scale scales[] = {
        {0xFFFF0000u, 256, 0xFFFF0000u}, {0xFFFF0000u, 129, 0x80FF0000u}, {0xFF0000FFu, 128, 0x7F0000FFu},
        {0xFF0000FFu, 1, 0x000000FFu},
    };
    for (const Scale& s : scales) EXPECT_EQ(transition::ScaleAlpha(s.p, s.k), s.out) << std::hex << s.p << " " << s.k;
}

// Lives outside the test because CountingFrame is a plain function with no state of its own; the
// test resets it before use.
int32_t gCalls = 0;
zResult CountingFrame(uintptr_t, CTransitionWidget*, float) {
    ++gCalls;
    return kSuccess;
}
zResult FailingFrame(uintptr_t, CTransitionWidget*, float) { return kBadParameter; }

TEST(TransitionPhase, SizesTheImageRunsTheFunctionAndStoresThePhase) {
    gCalls = 0;
    CTransitionWidget widget;
    ASSERT_EQ(widget.SetSize(5, 3, 0), kSuccess);
    ASSERT_NE(widget.image, nullptr);
    // The phase is -1 until a frame has been set, which no value from 0 to 1 can be mistaken for.
    EXPECT_EQ(widget.phase, -1.0f);

    // No picture: only the image and the phase.
    widget.transition = CountingFrame;
    EXPECT_EQ(widget.SetPhase(0.25f, 0), kSuccess);
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(widget.phase, 0.25f);

    // A picture but no function.
    widget.startImage = Picture({"R"});
    widget.transition = nullptr;
    EXPECT_EQ(widget.SetPhase(0.5f, 0), kSuccess);
    EXPECT_EQ(widget.phase, 0.5f);

    // Resized between frames: the image follows the widget.
    widget.transition = CountingFrame;
    // The qualified call runs the base class version only, so the image keeps its old 5 x 3 size
    // and SetPhase has to notice the difference.
    ASSERT_EQ(widget.CWidget::SetSize(7, 2, 0), kSuccess);
    EXPECT_EQ(widget.SetPhase(0.75f, 0), kSuccess);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(widget.image->width, 7);
    EXPECT_EQ(widget.image->height, 2);

    // A failing frame is returned and the phase stays.
    widget.transition = FailingFrame;
    EXPECT_EQ(widget.SetPhase(1.0f, 0), kBadParameter);
    EXPECT_EQ(widget.phase, 0.75f);
}

TEST(TransitionPhase, MakesAnImageWhenItHasNone) {
    CTransitionWidget widget;
    *widget.GetLayoutSpec() = {.width = 4, .height = 2};
    // Again the base class version, which gives the widget its 4 x 2 size without the transition's
    // own layout step.
    ASSERT_EQ(widget.CWidget::UpdateLayout(0), kSuccess);
    delete widget.image;
    // SetPhase decides by this pointer whether to make an image, so it must not be left pointing
    // at the deleted one.
    widget.image = nullptr;
    EXPECT_EQ(widget.SetPhase(0.0f, 0), kSuccess);
    ASSERT_NE(widget.image, nullptr);
    EXPECT_EQ(widget.image->width, 4);
}

// Draws a block of black beyond its owner: one pixel up and left of it, two right and
// below, as a drop shadow would.
class ShadowLikeEffect : public CWidgetEffectBase {
public:
    // The black runs from (1, 1) to just before (width + 2, height + 2), counted from the owner's
    // corner. For the 4 x 3 pane that is 5 columns and 4 rows, partly hidden under the pane.
    zResult Render(const zCRect& clip, CImage* target, int32_t) override {
        zCRect shadow(1, 1, owner->GetWidth() + 2, owner->GetHeight() + 2);
        shadow.Intersect(clip);
        CImNav nav(target, &shadow);
        if (nav.valid && nav.first) nav.Fill(0xFF000000u);
        return kSuccess;
    }
    zResult Apply() override {
        // Reaches one pixel further up and left than the owner, though nothing is drawn there. For
        // a 4 x 3 owner the rectangle is 7 x 6, the size of the captured picture.
        effectRect = zCRect(-1, -1, owner->GetWidth() + 2, owner->GetHeight() + 2);
        return kSuccess;
    }
    zResult ApplyImage(CImage*) override { return Apply(); }
};

TEST(TransitionCapture, TakesAHiddenPaneWithItsEffectAsIfShown) {
    CWidget parent;
    *parent.GetLayoutSpec() = {.width = 20, .height = 20};
    parent.visible = 1;
    ASSERT_EQ(parent.UpdateLayout(0), kSuccess);
    auto* pane = new CCoWidget;
    pane->colour = 0xFFFF0000u;
    *pane->GetLayoutSpec() = {.x = 5, .y = 6, .width = 4, .height = 3};
    ASSERT_EQ(parent.AddChild(pane, 0), kSuccess);
    ASSERT_EQ(pane->SetUnderEffect(new ShadowLikeEffect, 0, 0), kSuccess);
    pane->visible = 0;
    auto* transition = new CTransitionWidget;
    *transition->GetLayoutSpec() = {.x = 2, .y = 2, .width = 16, .height = 16};
    ASSERT_EQ(parent.AddChild(transition, 0), kSuccess);

    // The second argument chooses the picture: 0 fills startImage and 1 fills endImage, whatever
    // the method's name suggests.
    ASSERT_EQ(transition->SetEndImage(pane, 0), kSuccess);
    ASSERT_NE(transition->startImage, nullptr);
    EXPECT_EQ(Letters(transition->startImage), Rows({".......",  //
                                                     ".RRRR..",  //
                                                     ".RRRRKK",  //
                                                     ".RRRRKK",  //
                                                     "..KKKKK",  //
                                                     "..KKKKK"}));
    // The shadow's corner lies where it was drawn, one pixel up and left of the pane.
    EXPECT_EQ(transition->startOffset, zCPoint(2, 3));
    // The capture draws the pane as if shown, but must leave it hidden and in its place under the
    // same parent.
    EXPECT_EQ(pane->IsVisible(), 0);
    EXPECT_EQ(pane->parent, &parent);
    EXPECT_GE(parent.IndexOfChild(pane), 0);
    EXPECT_EQ(transition->phase, -1.0f);

    // Capturing the end, then dropping it, keeps the start.
    ASSERT_EQ(transition->SetEndImage(pane, 1), kSuccess);
    ASSERT_NE(transition->endImage, nullptr);
    // A null widget drops the picture chosen by the second argument and leaves the other one
    // alone.
    EXPECT_EQ(transition->SetEndImage(nullptr, 1), kSuccess);
    EXPECT_EQ(transition->endImage, nullptr);
    EXPECT_NE(transition->startImage, nullptr);
}

TEST(TransitionCrossFade, MixesWhereBothLieAndFadesEachAlone) {
    struct Case {
        float t;
        CPixel pixels[4];
    };
    // Start "RR" at column 0, end "BB" at column 1; column 3 has neither.
    const Case cases[] = {
        {0.0f, {0xFFFF0000u, 0xFFFF0000u, 0x000000FFu, 0}},
        {0.5f, {0x80FF0000u, 0xFF7F007Fu, 0x7F0000FFu, 0}},
        {1.0f, {0x00FF0000u, 0xFF0000FFu, 0xFF0000FFu, 0}},
    };
    for (const Case& c : cases) {
        auto widget =
            MakeTransition(4, 1, TransitionCrossFade, Picture({"RR"}), zCPoint(0, 0), Picture({"BB"}), zCPoint(1, 0));
        ASSERT_EQ(widget->SetPhase(c.t, 0), kSuccess);
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(widget->image, x, 0), c.pixels[x]) << "t " << c.t << " column " << x;
        // The rectangle spans both pictures, columns 0 to 2, with its right edge exclusive. It is
        // the same at the three phases, even where one picture has faded out.
        EXPECT_EQ(widget->lastFrame, zCRect(0, 0, 3, 1));
    }
}

TEST(TransitionCrossFade, ALonePictureIsCutWhereItStartsOutsideTheImage) {
    auto widget = MakeTransition(4, 1, TransitionCrossFade, nullptr, zCPoint(), Picture({"RGB"}), zCPoint(-1, 0));
    ASSERT_EQ(widget->SetPhase(1.0f, 0), kSuccess);
    // At offset -1 the R falls left of the image, so G lands in column 0 and B in column 1, and
    // lastFrame covers just those two.
    EXPECT_EQ(Letters(widget->image), "GB..\n");
    EXPECT_EQ(widget->lastFrame, zCRect(0, 0, 2, 1));
}

TEST(TransitionSpin, ALoneStartPictureShowsWholeAtZeroAndIsGoneAtOne) {
    auto widget = MakeTransition(8, 8, TransitionSpin, Picture({"RRBB", "RRBB", "RRBB", "RRBB"}), zCPoint(), nullptr,
                                 zCPoint());
    ASSERT_EQ(widget->SetPhase(0.0f, 0), kSuccess);
    // Sampled between pixels, the inside of the picture keeps its colours unturned.
    const std::string frame = Letters(widget->image);
    // Letters writes a line break after each row, so a row of 8 pixels takes 9 characters.
    auto at = [&frame](int32_t x, int32_t y) { return frame[size_t(y * 9 + x)]; };
    for (int32_t y = 3; y <= 5; ++y) {
        EXPECT_EQ(at(3, y), 'R') << y;
        EXPECT_EQ(at(5, y), 'B') << y;
    }
    EXPECT_EQ(at(0, 0), '.');
    EXPECT_EQ(at(7, 7), '.');
    ASSERT_EQ(widget->SetPhase(1.0f, 0), kSuccess);
    EXPECT_EQ(Letters(widget->image), Rows(std::vector<std::string>(8, "........")));
}

// At phase 0.5 an 8-pixel picture is drawn 4 pixels wide, about columns 6 to 9 around the middle
// of the image. Columns 4 and 11 therefore lie outside the blocks, and the centre at (8, 8) falls
// in the gap between them.
TEST(TransitionSpin, TwoPicturesHalfWayAreHalfSizedOnOppositeSides) {
    std::vector<std::string> red(8, std::string(8, 'R'));
    std::vector<std::string> blue(8, std::string(8, 'B'));
    auto widget = MakeTransition(16, 16, TransitionSpin, Picture(red), zCPoint(), Picture(blue), zCPoint());
    ASSERT_EQ(widget->SetPhase(0.5f, 0), kSuccess);
    // Start below the middle, end above it, each 4 pixels across.
    const std::string frame = Letters(widget->image);
    auto at = [&frame](int32_t x, int32_t y) { return frame[size_t(y * 17 + x)]; };
    EXPECT_EQ(at(7, 11), 'R');
    EXPECT_EQ(at(8, 12), 'R');
    EXPECT_EQ(at(7, 3), 'B');
    EXPECT_EQ(at(8, 4), 'B');
    EXPECT_EQ(at(8, 8), '.');
    EXPECT_EQ(at(4, 12), '.');
    EXPECT_EQ(at(11, 4), '.');
}

TEST(TransitionZoom, ALoneStartPictureShrinksAboutItsCentre) {
    std::vector<std::string> red(8, std::string(8, 'R'));
    auto widget = MakeTransition(8, 8, TransitionZoom, Picture(red), zCPoint(), nullptr, zCPoint());
    ASSERT_EQ(widget->SetPhase(0.0f, 0), kSuccess);
    EXPECT_EQ(Letters(widget->image), Rows(red));
    ASSERT_EQ(widget->SetPhase(0.5f, 0), kSuccess);
    EXPECT_EQ(Letters(widget->image), Rows({"........", "........", "..RRRR..", "..RRRR..", "..RRRR..", "..RRRR..",
                                            "........", "........"}));
    // Half of 8 is 4 pixels, placed around the centre at 4, which gives 2 to 6 with the far edge
    // exclusive.
    EXPECT_EQ(widget->lastFrame, zCRect(2, 2, 6, 6));
}

TEST(TransitionZoom, PicturesWhollyOutsideTheImageDrawAndMarkNothing) {
    auto widget =
        MakeTransition(4, 4, TransitionZoom, Picture({"RR"}), zCPoint(50, 50), Picture({"BB"}), zCPoint(60, 40));
    // Emptied here so that a mark found afterwards can only come from this SetPhase.
    widget->marked.clear();
    ASSERT_EQ(widget->SetPhase(0.3f, 0), kSuccess);
    EXPECT_TRUE(widget->marked.empty());
    EXPECT_EQ(Letters(widget->image), Rows({"....", "....", "....", "...."}));
}

}  // namespace
