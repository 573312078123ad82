// The dial and the radial selector on the application's window: the disc's maths, the
// drag around the disc and on the value text, typed values, the selector's segments,
// its icon drag and its menu's answers, and how both look at known values.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/panes/PaneKinds.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/dials/CKV2PieWidget.h"
#include "app/panes/dials/CKV2RadialControl.h"
#include "app/panes/dials/CKV3RadSelectorControl.h"
#include "app/panes/dials/CKV3RadWidget.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/tools/base/CToolProperty.h"
#include "framework/core/text/CTextList.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/zCImageList.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "tests/app/panes/kit/KitFixture.h"

namespace kittest {

namespace {

// A point at `radius` from the disc's centre, `turn` of the way round clockwise from the
// top, in window coordinates.
zCPoint DialPointAt(CWidget* disc, float turn, float radius) {
    // Turn 0 points up and the turn grows clockwise: sine gives x, and cosine is subtracted
    // because y grows downwards. On a 50 by 50 disc, turn 0.25 at radius 15 gives (40, 25).
    // Rounding to whole pixels shifts the angle slightly, so the drag tests compare such values
    // with a tolerance of 0.01.
    const double angle = turn * 2.0 * std::numbers::pi;
    zCPoint at(static_cast<int32_t>(std::lround(disc->GetWidth() / 2.0 + radius * std::sin(angle))),
               static_cast<int32_t>(std::lround(disc->GetHeight() / 2.0 - radius * std::cos(angle))));
    disc->PointToWindow(at);
    return at;
}

// The dial that records the prompts it would open.
class PromptingDial : public CKV2RadialControl {
public:
    // Answers success without opening anything, so a press on the value text leaves a request to
    // inspect and no pane that would take later input.
    zResult OpenValuePrompt(const DialPromptRequest& request) override {
        prompts.push_back(request);
        return kSuccess;
    }
    std::vector<DialPromptRequest> prompts;
};

// The selector that records the menus it would open.
class MenuSelector : public CKV3RadSelectorControl {
public:
    // The ids are copied into a vector during the call, because `checked` is only a reference to
    // the caller's array.
    zResult OpenOptionsMenu(const zCPoint& position, const zCArray<uint32_t>& checked) override {
        menuPositions.push_back(position);
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < checked.size; ++i) ids.push_back(checked.data[i]);
        menuChecked.push_back(ids);
        return kSuccess;
    }
    std::vector<zCPoint> menuPositions;
    std::vector<std::vector<uint32_t>> menuChecked;
};

// The ids of one list follow its order, so an item's index is its id less the first one:
// 3000050104 - 3000050101 = 3, the ragged dome. The tests rely on this when they write
// kFlakeSquareId + 1 for option 1. The smudge id belongs to list 50130 and serves as an answer
// from a foreign menu.
constexpr uint32_t kFlakeSquareId = 3000050101u;
constexpr uint32_t kFlakeRaggedDomeId = 3000050104u;
constexpr uint32_t kKnifeSmudgeId = 3000050133u;

// Describes a choice of five options whose menu has description 50100. The selector tests meet
// both numbers again, as the segment count and as the description an answer must carry.
CToolProperty FlakeShapes() {
    CToolProperty property;
    property.stringId = 3000000164u;
    property.kind = ToolPropertyKind::kChoice;
    property.words[0] = 5;
    property.words[1] = 50100;
    property.words[2] = 50105;
    return property;
}

}  // namespace

class DialTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The message carries a pointer, so the float is copied at delivery instead of keeping the
        // pointer. Other messages are answered with 0 and left out of `reported`.
        owner.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgControlValueChanged) reported.push_back(*kMsgControlValueChanged.Arg(param));
            return 0;
        };
    }
    // The control goes into `controls` before Attach, so it is owned even when attaching fails;
    // callers get a plain pointer that they must not delete. Attach receives the address of a
    // parameter, which is valid only during this call. The check is an EXPECT because gtest's
    // ASSERT macros need a function returning void.
    PromptingDial* MakeDial(int32_t x, int32_t y, uint32_t labelId = 100753) {
        CWidget* widget = Place(kDialRecordId, x, y);
        auto* control = new PromptingDial();
        controls.emplace_back(control);
        EXPECT_EQ(control->Attach(widget, &owner, &labelId, -1), kSuccess);
        return control;
    }
    // Works as MakeDial does, with a tool property in place of the label id. The string id
    // 3000000164 is too large for a signed 32-bit integer, so the cast passes the same bits as
    // -1294967132.
    MenuSelector* MakeSelector(int32_t x, int32_t y, CToolProperty property = FlakeShapes()) {
        CWidget* widget = Place(kDialRecordId, x, y);
        auto* control = new MenuSelector();
        controls.emplace_back(control);
        EXPECT_EQ(control->Attach(widget, &owner, &property, static_cast<int32_t>(property.stringId)), kSuccess);
        return control;
    }
    // A missing widget, or one that is no text widget, gives an empty string through the null
    // cast, so a comparison with a real value fails instead of crashing.
    std::string ValueText(CKV2Control* control) {
        auto* text = dynamic_cast<CTxWidget*>(control->widget->FindById(kDialValueTextId));
        return text ? text->GetText().ToUTF8() : std::string();
    }
    // Presses at the first point and moves through the rest, one idle pass each.
    void DragThrough(const std::vector<zCPoint>& points) {
        // The list must not be empty, since front() is taken without a check. There are as many
        // passes as points and pass 0 sets the first point again, so the press itself has a pass
        // in which the control can report.
        harness.Click(points.front(), static_cast<int>(points.size()),
                      [&](int pass) { harness.Shell().mouse = points[static_cast<size_t>(pass)]; });
    }

    // Members are destroyed in reverse order and before those of the base class, so the controls
    // go first, while the owner they were attached to and the inherited harness still exist.
    RecordingTarget owner;
    std::vector<float> reported;
    std::vector<std::unique_ptr<CKV2Control>> controls;
};

TEST_F(DialTest, APointGivesTheValueOfItsAngleAroundTheGap) {
    CKV2PieWidget pie;
    ASSERT_EQ(pie.SetSize(50, 50, 0), kSuccess);
    // The gap is split evenly about the top, so the value is (turn - gap / 2) / (1 - gap), held to
    // 0..1. Straight right is turn 0.25: 0.21 / 0.92 is about 0.228. The points one pixel beside
    // the top lie only about 0.006 of a turn from it, inside the half gap of 0.04, and so give the
    // end on their own side.
    struct Row {
        const char* name;
        zCPoint point;
        float gap;
        float expected;
    } rows[] = {
        {"just right of the top", {26, 0}, 0.08f, 0.0f},
        {"just left of the top", {24, 0}, 0.08f, 1.0f},
        {"straight below", {25, 50}, 0.08f, 0.5f},
        {"straight right", {50, 25}, 0.08f, (0.25f - 0.04f) / 0.92f},
        {"straight left", {0, 25}, 0.08f, (0.75f - 0.04f) / 0.92f},
        {"right without a gap", {50, 25}, 0.0f, 0.25f},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(pie.SetGap(row.gap, 0), kSuccess);
        EXPECT_NEAR(pie.ValueFromPoint(row.point), row.expected, 1e-5f) << row.name;
    }
    // A bipolar range scales the same fraction.
    ASSERT_EQ(pie.SetGap(0.08f, 0), kSuccess);
    // Straight below is the fraction 0.5, and -1 + 0.5 * 2 gives 0.
    ASSERT_EQ(pie.SetRange(-1.0f, 1.0f, 0), kSuccess);
    EXPECT_NEAR(pie.SetValueFromPoint({25, 50}, 0), 0.0f, 1e-5f);
    // A range whose ends are equal is refused with an error, whereas a value or a gap outside its
    // limits is accepted and clamped: below, -3 becomes 0 and a gap of 2 becomes 1.
    EXPECT_EQ(pie.SetRange(1.0f, 1.0f, 0), kBadParameter);
    EXPECT_EQ(pie.SetRange(0.0f, 1.0f, 0), kSuccess);
    ASSERT_EQ(pie.SetValue(-3.0f, 0), kSuccess);
    EXPECT_EQ(pie.value, 0.0f);
    ASSERT_EQ(pie.SetGap(2.0f, 0), kSuccess);
    EXPECT_EQ(pie.gap, 1.0f);
}

// Near the top a small move could jump the value from one end to the other. These drags cross the
// top in both directions and check that the end already reached is kept, where the plain angle
// would give the opposite end.
TEST_F(DialTest, DraggingPastEitherEndHoldsThereUntilThePointerComesBack) {
    PromptingDial* dial = MakeDial(40, 40);
    ASSERT_NE(dial->dial, nullptr);
    CWidget* disc = dial->dial;
    const float r = 15.0f;
    // Clockwise from 0.7 over the top: the value stays at the maximum on the far side and
    // follows again once the pointer is back in the top quarter.
    DragThrough({DialPointAt(disc, 0.70f, r), DialPointAt(disc, 0.9f, r), DialPointAt(disc, 0.01f, r),
                 DialPointAt(disc, 0.12f, r), DialPointAt(disc, 0.9f, r)});
    // One report for each point, the press included, even where the held value does not change.
    ASSERT_EQ(reported.size(), 5u);
    EXPECT_NEAR(reported[2], 1.0f, 1e-6f);
    // Turn 0.12 alone would give 0.08 / 0.92, about 0.087; the value stays at 1 because the
    // pointer came over the top. Back at turn 0.9 it follows the angle again with 0.86 / 0.92,
    // about 0.935.
    EXPECT_NEAR(reported[3], 1.0f, 1e-6f);
    EXPECT_NEAR(reported[4], (0.9f - 0.04f) / 0.92f, 0.01f);
    // Anticlockwise over the top from the bottom quarter: held at the minimum.
    reported.clear();
    DragThrough({DialPointAt(disc, 0.3f, r), DialPointAt(disc, 0.1f, r), DialPointAt(disc, 0.97f, r),
                 DialPointAt(disc, 0.85f, r)});
    ASSERT_EQ(reported.size(), 4u);
    // Exact zeros, since the value is held at the minimum and not computed from the angle: turn
    // 0.97 alone would give 1 and turn 0.85 about 0.88.
    EXPECT_EQ(reported[2], 0.0f);
    EXPECT_EQ(reported[3], 0.0f);
    EXPECT_EQ(dial->dial->value, 0.0f);
    EXPECT_EQ(ValueText(dial), "0%");
}

TEST_F(DialTest, WithoutLiveUpdatesTheOwnerHearsOnlyTheEnd) {
    PromptingDial* dial = MakeDial(40, 40);
    // With live updates off the disc still follows the pointer, but three points give a single
    // report, holding the value of the last one: (0.5 - 0.04) / 0.92 = 0.5.
    dial->liveUpdate = 0;
    CWidget* disc = dial->dial;
    DragThrough({DialPointAt(disc, 0.3f, 15), DialPointAt(disc, 0.4f, 15), DialPointAt(disc, 0.5f, 15)});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NEAR(reported[0], 0.5f, 0.01f);
    EXPECT_EQ(ValueText(dial), "50%");
}

TEST_F(DialTest, TypedValuesAreWholePercentsKeptToTheRange) {
    PromptingDial* dial = MakeDial(40, 40);
    // The rows share one dial and their order matters: "abc" and the empty text expect the 0.35
    // that "35" left behind. Text without a number is ignored, while a number outside the range is
    // clamped and reported, so "-20" gives 0 in a unipolar dial and -0.2 in a bipolar one.
    struct Row {
        const char* typed;
        int32_t bipolar;
        bool heard;
        float expected;
        const char* shown;
    } rows[] = {
        {"150", 0, true, 1.0f, "100%"},
        {"-20", 0, true, 0.0f, "0%"},
        {"35", 0, true, 0.35f, "35%"},
        {"abc", 0, false, 0.35f, "35%"},
        {"", 0, false, 0.35f, "35%"},
        {"-20", 1, true, -0.2f, "-20%"},
        {"-250", 1, true, -1.0f, "-100%"},
    };
    for (const Row& row : rows) {
        // Runs for every row, also when the mode stays the same, so repeating a mode must keep the
        // current value.
        ASSERT_EQ(dial->SetBipolar(row.bipolar, 0), kSuccess);
        reported.clear();
        zCString typed(row.typed);
        // The message carries the address of the typed string, which therefore has to outlive the
        // call.
        EXPECT_EQ(dial->HandleMessage(kMsgTextPromptDone, &owner, reinterpret_cast<intptr_t>(&typed), 1), 0);
        EXPECT_EQ(reported.size(), row.heard ? 1u : 0u) << row.typed;
        EXPECT_NEAR(dial->dial->value, row.expected, 1e-6f) << row.typed;
        EXPECT_EQ(ValueText(dial), row.shown) << row.typed;
    }
    // Back to unipolar, -1 becomes its magnitude.
    ASSERT_EQ(dial->SetBipolar(0, 0), kSuccess);
    EXPECT_EQ(dial->dial->value, 1.0f);
    EXPECT_EQ(dial->dial->minimum, 0.0f);
}

TEST_F(DialTest, AShortPressOnTheValueTextOpensThePromptAndALongerMoveDrags) {
    PromptingDial* dial = MakeDial(40, 40);
    float start = 0.4f;
    // The last argument 1 sets the value from the float behind the pointer. Setting is silent:
    // `reported` is still empty after the short press below, although nothing cleared it in
    // between.
    ASSERT_EQ(dial->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&start), 1), 0);
    CWidget* area = dial->widget->FindById(kDialValueAreaId);
    const zCPoint from = PaneHarness::CentreOf(area);
    // 3 pixels up: no drag, the prompt opens over the value text.
    DragThrough({from, zCPoint(from.x, from.y - 3)});
    EXPECT_TRUE(reported.empty());
    ASSERT_EQ(dial->prompts.size(), 1u);
    // The prompt is placed at the press point, not at the release 3 pixels higher. Its text is the
    // value as a whole percent without the sign, 0.4 giving "40", and the sign stands in the
    // message after the label instead.
    const DialPromptRequest& request = dial->prompts[0];
    EXPECT_EQ(request.messageId, -1);
    EXPECT_EQ(request.position, from);
    EXPECT_EQ(request.text.ToUTF8(), "40");
    EXPECT_EQ(request.editMode, 1u);
    EXPECT_EQ(request.message.ToUTF8(), "Opacity %");
    // 5 pixels up: a drag of a hundredth a pixel, reported as it goes; no prompt.
    DragThrough({from, zCPoint(from.x, from.y - 5)});
    // Still the one prompt from the short press, so the longer move added none.
    EXPECT_EQ(dial->prompts.size(), 1u);
    ASSERT_EQ(reported.size(), 1u);
    // All 5 pixels count, including those needed to start the drag: 0.4 + 5 * 0.01 = 0.45. The
    // pass without movement reports nothing, unlike a press on the disc.
    EXPECT_NEAR(reported[0], 0.45f, 1e-5f);
    EXPECT_EQ(ValueText(dial), "45%");
    // Dragging far down stops at the minimum.
    DragThrough({from, zCPoint(from.x, from.y + 200)});
    // 200 pixels down would take 2.0 from 0.45, so the result is clamped to 0.
    EXPECT_EQ(dial->dial->value, 0.0f);
}

TEST_F(DialTest, AClickOnTheValueTextTypesTheValueInTheTextPrompt) {
    // The prompt's shown state is checked straight after the click and after the key, with no time
    // run in between, so the panes must not animate.
    harness.backdrop->paneAnimationEnabled = 0;
    CWidget* widget = Place(kDialRecordId, 40, 40);
    // The plain control is used here because PromptingDial would record the request and open
    // nothing.
    auto* dial = new CKV2RadialControl();
    controls.emplace_back(dial);
    uint32_t labelId = 100753;
    ASSERT_EQ(dial->Attach(widget, &owner, &labelId, -1), kSuccess);
    float start = 0.4f;
    ASSERT_EQ(dial->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&start), 1), 0);
    auto* prompt = PaneIn<CStringPrompt>(harness.backdrop);
    ASSERT_NE(prompt, nullptr);
    const zCPoint at = PaneHarness::CentreOf(widget->FindById(kDialValueAreaId));
    // Escape comes first because it leaves the value at 0.4, so the prompt holds 40 again when
    // Return is tried.
    for (const int32_t key : {27, 13}) {
        reported.clear();
        harness.Click(at);
        ASSERT_TRUE(prompt->IsShown()) << key;
        auto* message = dynamic_cast<CTxWidget*>(prompt->rootWidget->FindById(kStringPromptMessageId));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetText().ToUTF8(), "Opacity %");
        zHandledCell handled = 0;
        (void)harness.backdrop->DispatchKeyDown(&handled, key);
        EXPECT_FALSE(prompt->IsShown()) << key;
        // Escape gives nothing; Return gives the text shown, 40, back to the dial.
        EXPECT_EQ(reported, key == 13 ? std::vector<float>{0.4f} : std::vector<float>{}) << key;
    }
}

// The control takes the larger of 54 and the label's width, and the 50 pixel disc is centred in
// it. An odd width leaves half a pixel over, so the doubled offset may be off by one: at 151 the
// disc starts at 50, and 2 * 50 - 101 is -1.
TEST_F(DialTest, TheControlIsAsWideAsItsLabelAndAtLeast54) {
    PromptingDial* dial = MakeDial(40, 40);
    CWidget* label = dial->widget->FindById(kDialLabelId);
    ASSERT_EQ(dial->SetLabel(zCString(u"A"), 0), kSuccess);
    EXPECT_EQ(dial->widget->GetWidth(), 54);
    ASSERT_EQ(dial->SetLabel(zCString(u"A rather long label for a dial"), 0), kSuccess);
    EXPECT_GT(label->GetWidth(), 54);
    EXPECT_EQ(dial->widget->GetWidth(), label->GetWidth());
    // The disc stays centred.
    EXPECT_LE(std::abs(2 * dial->dial->bounds.left - (dial->widget->GetWidth() - 50)), 1);
    EXPECT_EQ(dial->dial->bounds.top, 14);
}

TEST_F(DialTest, ADisabledDialDimsAllButTheValueArea) {
    PromptingDial* dial = MakeDial(40, 40);
    ASSERT_EQ(dial->Disable(), kSuccess);
    EXPECT_EQ(dial->enabled, 0);
    EXPECT_EQ(dial->widget->FindById(kDialLabelId)->opacity, 60);
    EXPECT_EQ(dial->widget->FindById(kDialValueTextId)->opacity, 60);
    // The value area keeps full opacity, so a change that dims every part alike breaks this check.
    EXPECT_EQ(dial->widget->FindById(kDialValueAreaId)->opacity, 255);
    EXPECT_EQ(dial->dial->opacity, 60);
    // Besides the dimming, a press on the disc must neither move the value nor reach the owner.
    harness.Click(PaneHarness::CentreOf(dial->dial));
    EXPECT_TRUE(reported.empty());
}

TEST_F(DialTest, DiscsLightUnderThePointerAndFadeBack) {
    PromptingDial* dial = MakeDial(40, 40);
    MenuSelector* selector = MakeSelector(140, 40);
    harness.MoveTo(DialPointAt(dial->dial, 0.25f, 10));
    // Lets the fade run to its end; a colour read earlier would lie somewhere between rest and
    // hover.
    harness.RunFor(400);
    // The hover runs to 255 of 256 toward the accent.
    CPixel lit = 0;
    // The expected colour comes from the same blend function, since a blend of 255 of 256 can stop
    // just short of the hover colour itself.
    LerpPixels(lit, kDialRestColour, kDialHoverColour, 255);
    EXPECT_EQ(dial->dial->fillColour, lit);
    harness.MoveTo(zCPoint(1000, 700));
    harness.RunFor(400);
    EXPECT_EQ(dial->dial->fillColour, 0xFF999999u);
    // The selector marks the segment under the pointer and lets go of it once faded.
    harness.MoveTo(DialPointAt(selector->dial, 0.5f, 10));
    harness.RunFor(400);
    // Turn 0.5 of five segments is 2.5, which falls in segment 2.
    EXPECT_EQ(selector->dial->marked, 2);
    EXPECT_EQ(selector->dial->markColour, 0xFFA9C240u);
    harness.MoveTo(zCPoint(1000, 700));
    harness.RunFor(400);
    EXPECT_EQ(selector->dial->marked, -1);
    // Only the alpha byte has to be zero; the colour bytes below it may keep what the fade left
    // there.
    EXPECT_EQ(selector->dial->markColour >> 24, 0u);
    EXPECT_TRUE(reported.empty());
}

TEST_F(DialTest, SelectorSegmentsRunClockwiseFromTheTop) {
    CKV3RadWidget rad;
    ASSERT_EQ(rad.SetSize(50, 50, 0), kSuccess);
    // With five segments the index is the turn times 5, rounded down and kept to 4 at most. (35,
    // 10) is about 0.094 of a turn and gives 0.47, so segment 0; (24, 0) is about 0.994 and gives
    // 4.97, so segment 4.
    struct Row {
        const char* name;
        zCPoint point;
        int32_t segment;
    } rows[] = {
        {"top-right fifth", {35, 10}, 0},
        {"just right of the top", {26, 0}, 0},
        {"straight below", {25, 50}, 2},
        {"just left of the top", {24, 0}, 4},
        // A full turn is the last segment, not one past it.
        {"straight above", {25, 0}, 4},
    };
    for (const Row& row : rows) EXPECT_EQ(rad.SegmentFromPoint(row.point), row.segment) << row.name;
    // Counts, dot sizes and insets outside their limits are refused with an error, whereas a
    // selection is clamped.
    EXPECT_EQ(rad.SetSegmentCount(1, 0), kBadParameter);
    EXPECT_EQ(rad.SetSegmentCount(1000, 0), kBadParameter);
    ASSERT_EQ(rad.SetSelected(4, 0), kSuccess);
    // Lowering the count pulls the selection along: index 4 does not exist among three segments
    // and becomes 2, the new last one.
    ASSERT_EQ(rad.SetSegmentCount(3, 0), kSuccess);
    EXPECT_EQ(rad.selected, 2);
    ASSERT_EQ(rad.SetSelected(-4, 0), kSuccess);
    EXPECT_EQ(rad.selected, 0);
    EXPECT_EQ(rad.SetDotSize(0.5f, 0), kBadParameter);
    EXPECT_EQ(rad.SetDotInset(1000.0f, 0), kBadParameter);
}

TEST_F(DialTest, TheSelectorReadsItsOptionsFromTheToolProperty) {
    MenuSelector* selector = MakeSelector(40, 40);
    ASSERT_NE(selector->dial, nullptr);
    EXPECT_EQ(selector->dial->count, 5);
    EXPECT_EQ(selector->menuDescriptionId, 50100u);
    // The selector has no value text; the value area holds one image widget instead, with one
    // picture per option, and its image index follows the selection.
    EXPECT_EQ(selector->widget->FindById(kDialValueTextId), nullptr);
    CWidget* area = selector->widget->FindById(kDialValueAreaId);
    ASSERT_EQ(area->GetChildCount(), 1);
    auto* icon = dynamic_cast<CImWidget*>(area->GetChildAt(0));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->GetImageList(), nullptr);
    EXPECT_EQ(icon->GetImageList()->images.size, 5);
    EXPECT_EQ(icon->GetWidth(), area->GetWidth());
    // 2.6 selects 3, read back as a float.
    float value = 2.6f;
    ASSERT_EQ(selector->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&value), 1), 0);
    EXPECT_EQ(selector->dial->selected, 3);
    EXPECT_EQ(icon->GetImageIndex(), 3);
    // Starts at a value no option has, so a read that leaves the float untouched is noticed. The
    // last argument 0 makes the same message read instead of set.
    float read = -1;
    ASSERT_EQ(selector->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&read), 0), 0);
    EXPECT_EQ(read, 3.0f);
    // Without a property there are no options to build from, so attaching is refused.
    MenuSelector unset;
    EXPECT_EQ(unset.Attach(Place(kDialRecordId, 200, 40), &owner, nullptr, -1), kBadParameter);
}

TEST_F(DialTest, DraggingAroundTheSelectorReportsEachChangeOnce) {
    MenuSelector* selector = MakeSelector(40, 40);
    CWidget* disc = selector->dial;
    DragThrough({DialPointAt(disc, 0.1f, 15), DialPointAt(disc, 0.15f, 15), DialPointAt(disc, 0.3f, 15),
                 DialPointAt(disc, 0.35f, 15), DialPointAt(disc, 0.5f, 15)});
    // The five points fall in segments 0, 0, 1, 1 and 2. The selection starts at 0, so the press
    // reports nothing and only the two changes are heard, unlike the dial, which reports every
    // pass.
    EXPECT_EQ(reported, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(selector->dial->selected, 2);
}

TEST_F(DialTest, AHundredPixelsUpTheIconGoesFromTheFirstOptionToTheLast) {
    MenuSelector* selector = MakeSelector(40, 40);
    const zCPoint from = PaneHarness::CentreOf(selector->widget->FindById(kDialValueAreaId));
    DragThrough({from, zCPoint(from.x, from.y - 50), zCPoint(from.x, from.y - 100)});
    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 4.0f);
    EXPECT_EQ(selector->dial->selected, 4);
    EXPECT_TRUE(selector->menuPositions.empty());
}

TEST_F(DialTest, AClickOnTheIconOpensTheMenuAndOnlyItsOwnAnswersCount) {
    MenuSelector* selector = MakeSelector(40, 40);
    float value = 1;
    ASSERT_EQ(selector->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&value), 1), 0);
    CWidget* area = selector->widget->FindById(kDialValueAreaId);
    const zCPoint from = PaneHarness::CentreOf(area);
    DragThrough({from, zCPoint(from.x, from.y - 3)});
    ASSERT_EQ(selector->menuPositions.size(), 1u);
    EXPECT_EQ(selector->menuPositions[0], from);
    // The menu is asked to tick the current option, index 1, which is passed as its text id and
    // not as its index.
    EXPECT_EQ(selector->menuChecked[0], (std::vector<uint32_t>{kFlakeSquareId + 1}));
    EXPECT_TRUE(reported.empty());
    // An answer counts only when its description is the selector's own and its item is in the
    // list. The second row carries a valid item id under another description, so checking the item
    // alone would wrongly accept it. The accepted answer comes last because it moves the selection
    // from 1 to 3, which the rows before it expect unchanged.
    struct Row {
        const char* name;
        int32_t description;
        int32_t item;
        bool heard;
        int32_t selected;
    } rows[] = {
        {"another description", 50130, static_cast<int32_t>(kKnifeSmudgeId), false, 1},
        {"the same item id from another menu", 50130, static_cast<int32_t>(kFlakeRaggedDomeId), false, 1},
        {"an id the list lacks", 50100, 12345, false, 1},
        {"dismissed", -1, -1, false, 1},
        {"its own menu", 50100, static_cast<int32_t>(kFlakeRaggedDomeId), true, 3},
    };
    for (const Row& row : rows) {
        reported.clear();
        // Ignored answers return success too, so only `reported` and the selection tell them
        // apart.
        ASSERT_EQ(selector->OnMenuChosen(row.description, row.item), kSuccess);
        EXPECT_EQ(reported.size(), row.heard ? 1u : 0u) << row.name;
        EXPECT_EQ(selector->dial->selected, row.selected) << row.name;
    }
    EXPECT_EQ(reported, (std::vector<float>{3.0f}));
    // A dismissed menu's answer through the message changes nothing.
    reported.clear();
    EXPECT_EQ(selector->HandleMessage(kMsgPopupItemChosen, nullptr, -1, 1), 0);
    EXPECT_TRUE(reported.empty());
}

TEST_F(DialTest, TheSelectorsMenuComesFromTheBackdropsPopupManager) {
    CWidget* widget = Place(kDialRecordId, 40, 40);
    // The plain selector, because MenuSelector would keep the menu from opening.
    auto* selector = new CKV3RadSelectorControl();
    controls.emplace_back(selector);
    CToolProperty property = FlakeShapes();
    ASSERT_EQ(selector->Attach(widget, &owner, &property, static_cast<int32_t>(property.stringId)), kSuccess);
    float one = 1;
    ASSERT_EQ(selector->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&one), 1), 0);
    auto* manager = PaneIn<CKV2PopupManager>(harness.backdrop);
    ASSERT_NE(manager, nullptr);
    harness.Click(PaneHarness::CentreOf(widget->FindById(kDialValueAreaId)));
    ASSERT_EQ(manager->openMenus.size, 1);
    CKV2PopupMenu* menu = manager->openMenus.data[0];
    EXPECT_EQ(menu->descriptionId, 50100);
    ASSERT_EQ(menu->items.size, 5);
    for (int32_t i = 0; i < menu->items.size; ++i) {
        // The check mark may sit in the item's own widget or beside it under the same parent, so
        // both are searched. Each item has one, and only that of the selected option is visible.
        CWidget* tick = menu->items.data[i]->widget->FindById(kPopupCheckMarkId);
        if (!tick && menu->items.data[i]->widget->parent)
            tick = menu->items.data[i]->widget->parent->FindById(kPopupCheckMarkId);
        ASSERT_NE(tick, nullptr);
        EXPECT_EQ(tick->visible, i == 1 ? 1 : 0) << i;
    }
    EXPECT_FALSE(harness.SavePaneShot("dial-selector-menu").empty());
    // Choosing the ragged dome by mouse selects it and reports it once.
    harness.Click(PaneHarness::CentreOf(menu->items.data[3]->widget));
    EXPECT_EQ(reported, (std::vector<float>{3.0f}));
    EXPECT_EQ(selector->dial->selected, 3);
    EXPECT_EQ(manager->openMenus.size, 0);
}

// The dials' look: the disc's own picture at known angles, and the window's.
class DialLookTest : public DialTest {
protected:
    // Reads the disc's own picture, before any blending with the window. The centre is fixed at
    // 25, so this fits 50 by 50 discs only. An unusable picture gives 0, which no row expects.
    static uint32_t DialPixel(CImWidget* disc, float turn, float radius) {
        zCPoint at(static_cast<int32_t>(std::lround(25.0 + radius * std::sin(turn * 2.0 * std::numbers::pi))),
                   static_cast<int32_t>(std::lround(25.0 - radius * std::cos(turn * 2.0 * std::numbers::pi))));
        CImNav nav(disc->GetImage(), nullptr);
        return nav.valid && nav.first ? nav.At(at.x, at.y) : 0;
    }
    // Reads the same spot from the window's buffer. The alpha byte is forced on, so that only the
    // colour is compared.
    uint32_t ShownPixel(CWidget* disc, float turn, float radius) {
        const zCPoint at = DialPointAt(disc, turn, radius);
        CImNav nav(harness.backdrop->offscreen, nullptr);
        return nav.valid && nav.first ? nav.At(at.x, at.y) | 0xFF000000u : 0;
    }
};

TEST_F(DialLookTest, DialsAtNoneHalfAndFullAndASelector) {
    // Keeps the pointer off the discs, since hovering would tint the fill.
    harness.MoveTo(zCPoint(1000, 700));
    const float values[] = {0.0f, 0.5f, 1.0f};
    std::vector<PromptingDial*> dials;
    for (int i = 0; i < 3; ++i) {
        dials.push_back(MakeDial(40 + 80 * i, 60));
        float v = values[i];
        ASSERT_EQ(dials.back()->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&v), 1), 0);
    }
    MenuSelector* selector = MakeSelector(280, 60);
    float two = 2;
    ASSERT_EQ(selector->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&two), 1), 0);
    const std::string shot = harness.SavePaneShot("dials");
    EXPECT_FALSE(shot.empty());
    const uint32_t rest = dials[0]->dial->GetColour() | 0xFF000000u;
    constexpr uint32_t kFill = 0xFF999999u;
    constexpr uint32_t kGap = 0xFFDDDDDDu;
    // Radius 12 lies well inside the disc. The gap covers 0.04 of a turn on each side of the top,
    // so a value of 0.5 fills up to turn 0.04 + 0.5 * 0.92 = 0.5: turn 0.45 is filled and 0.55 is
    // not.
    struct Row {
        int dial;
        float turn;
        uint32_t colour;
    } rows[] = {
        {0, 0.0f, kGap},  {0, 0.25f, rest}, {0, 0.5f, rest}, {0, 0.75f, rest},
        {1, 0.0f, kGap},  {1, 0.25f, kFill}, {1, 0.45f, kFill}, {1, 0.55f, rest}, {1, 0.75f, rest},
        {2, 0.0f, kGap},  {2, 0.25f, kFill}, {2, 0.5f, kFill}, {2, 0.75f, kFill},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DialPixel(dials[static_cast<size_t>(row.dial)]->dial, row.turn, 12), row.colour)
            << row.dial << " at " << row.turn;
        EXPECT_EQ(ShownPixel(dials[static_cast<size_t>(row.dial)]->dial, row.turn, 12), row.colour)
            << "shown: " << row.dial << " at " << row.turn;
    }
    // Outside the rim the picture is clear.
    {
        CImNav nav(dials[1]->dial->GetImage(), nullptr);
        ASSERT_TRUE(nav.valid && nav.first);
        // The corner must be zero in all bytes. The second point is 24 pixels right of the centre
        // and only has to be transparent, so the rim ends short of the picture's edge.
        EXPECT_EQ(nav.At(0, 0), 0u);
        EXPECT_EQ(nav.At(49, 25) >> 24, 0u);
    }
    // The selector: segment 2 (the bottom fifth) selected, the others the disc's colour,
    // the dividers between them.
    const uint32_t selectorRest = selector->dial->GetColour() | 0xFF000000u;
    EXPECT_EQ(DialPixel(selector->dial, 0.5f, 12), 0xFFDDDDDDu);
    EXPECT_EQ(ShownPixel(selector->dial, 0.5f, 12), 0xFFDDDDDDu);
    EXPECT_EQ(DialPixel(selector->dial, 0.1f, 12), selectorRest);
    EXPECT_EQ(DialPixel(selector->dial, 0.3f, 12), selectorRest);
    // The divider between segments 0 and 1 darkens toward its colour.
    const uint32_t divider = DialPixel(selector->dial, 0.2f, 16);
    // Turn 0.2 is the border between the first two of five segments. Only the lowest colour byte
    // is compared, and only as a range, so the exact strength of the line is left open.
    EXPECT_LT(divider & 0xFFu, selectorRest & 0xFFu);
    EXPECT_GE(divider & 0xFFu, 0x99u);
    EXPECT_EQ(selector->dial->dirty, 0);
}

TEST(DialStrings, TheOptionMenusFollowTheInterfaceLanguage) {
    struct Row {
        PaneHarness::Language language;
        const char* firstFlake;
        const char* smudge;
        const char* percent;
    } rows[] = {
        {PaneHarness::Language::kEnglish, "Square", "Smudge", "%"},
        {PaneHarness::Language::kFrench, "Carré", "Estompe", "%"},
        {PaneHarness::Language::kGerman, "Quadrat", "Verwischen", "%"},
    };
    for (const Row& row : rows) {
        // Each language gets a harness of its own, gone before the next one starts. The lists are
        // declared after it and are therefore destroyed first.
        PaneHarness harness(row.language);
        ASSERT_EQ(harness.Started(), kSuccess);
        std::unique_ptr<CTextList> flakes(CTextList::CreateFromRes(50100, nullptr, nullptr));
        std::unique_ptr<CTextList> modes(CTextList::CreateFromRes(50130, nullptr, nullptr));
        ASSERT_NE(flakes, nullptr);
        ASSERT_NE(modes, nullptr);
        EXPECT_EQ(flakes->texts.size, 5);
        EXPECT_EQ(modes->texts.size, 3);
        EXPECT_EQ(flakes->GetTextAt(0).ToUTF8(), row.firstFlake);
        // The id is the same in every language and only the text changes, so a menu answer can be
        // matched by id whatever the language.
        EXPECT_EQ(flakes->GetIdAt(0), kFlakeSquareId);
        EXPECT_EQ(modes->GetTextAt(2).ToUTF8(), row.smudge);
        EXPECT_EQ(PercentSign().ToUTF8(), row.percent);
    }
}

}  // namespace kittest
