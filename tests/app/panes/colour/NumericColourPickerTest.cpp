// The numeric colour picker on the application's window: typed values clamped and
// applied when a field loses the focus, hue kept exactly through greys, Tab walking the
// fields, the anchor corner, and what the owner hears for OK, Cancel and Escape.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "app/panes/PaneKinds.h"
#include "app/panes/colour/CKV2NumericColPick.h"
#include "app/panes/colour/ColourPickerMessages.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"
#include "tests/support/ScopedTableText.h"

namespace {

class NumericColourPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        owner.onMessage = [this](uint32_t id, int64_t param) {
            if (id == kMsgColourChosen.id) handed.push_back(kMsgColourChosen.Arg(param));
            return 0;
        };
        ASSERT_EQ(harness.backdrop->ShowNumericColourPicker(&owner, zCPoint(600, 500), 3, 0xFF336699u), kSuccess);
        pick = PaneIn<CKV2NumericColPick>(harness.backdrop);
        ASSERT_NE(pick, nullptr);
        ASSERT_TRUE(pick->IsShown());
        ASSERT_EQ(pick->fields.size, kChannelCount);
    }
    CTxEdWidget* Edit(int32_t channel) { return pick->Field(channel)->GetEditWidget(); }
    std::string FieldText(int32_t channel) {
        const zCString text = Edit(channel)->GetText();
        std::string out;
        for (int32_t i = 0; i < text.Length(); ++i) out.push_back(static_cast<char>(text[i]));
        return out;
    }
    // Types the text into the field and takes the focus away, as the backdrop reports.
    void Type(int32_t channel, const char16_t* text) {
        // A numeric field refuses an empty text set in one go, which deleting its digits
        // leaves all the same: the text is set with the field's number rule off.
        pick->Field(channel)->SetInputFlags(0, 0);
        (void)Edit(channel)->SetText(zCString(text), 0, 0);
        pick->Field(channel)->SetInputFlags(1, 1);
        (void)CKV2NumericColPick::OnFieldCommand(reinterpret_cast<uintptr_t>(pick), pick->rootWidget, kCmdWidget0001,
                                                 reinterpret_cast<intptr_t>(Edit(channel)), 0);
    }
    void PickerKey(int32_t key) {
        zHandledCell handled = 0;
        (void)harness.backdrop->DispatchKeyDown(&handled, key);
    }

    PaneHarness harness;
    RecordingTarget owner;
    CKV2NumericColPick* pick = nullptr;
    std::vector<uint32_t> handed;
};

TEST_F(NumericColourPickerTest, OpensWithTheColourAndItsCornerOnThePoint) {
    EXPECT_EQ(pick->NewColour(), 0xFF336699u);
    EXPECT_EQ(FieldText(kChannelRed), "51");
    EXPECT_EQ(FieldText(kChannelGreen), "102");
    EXPECT_EQ(FieldText(kChannelBlue), "153");
    zCPoint corner(pick->rootWidget->GetWidth(), pick->rootWidget->GetHeight());
    pick->rootWidget->PointToWindow(corner);
    EXPECT_EQ(corner, zCPoint(600, 500));
    EXPECT_FALSE(harness.SavePaneShot("numeric-colour-picker").empty());
}

// The six dials and their fields stand in three columns: no two overlap, and the two
// dials of a column share its centre, however wide their labels make them.
TEST_F(NumericColourPickerTest, DialsStandInThreeColumns) {
    CWidget* root = pick->rootWidget;
    std::vector<CWidget*> parts;
    for (int32_t i = 0; i < kChannelCount; ++i) {
        parts.push_back(root->FindById(kNumericColPickDialId + static_cast<uint32_t>(i)));
        parts.push_back(root->FindById(kNumericColPickFieldId + static_cast<uint32_t>(i)));
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        ASSERT_NE(parts[i], nullptr);
        EXPECT_GE(parts[i]->bounds.left, 0) << i;
        EXPECT_LE(parts[i]->bounds.right, root->GetWidth()) << i;
        for (size_t j = i + 1; j < parts.size(); ++j) {
            const zCRect& a = parts[i]->bounds;
            const zCRect& b = parts[j]->bounds;
            const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << "parts " << i << " and " << j << " overlap";
        }
    }
    const auto centre = [root](int32_t channel) {
        const zCRect& r = root->FindById(kNumericColPickDialId + static_cast<uint32_t>(channel))->bounds;
        return (r.left + r.right) / 2;
    };
    for (int32_t column = 0; column < 3; ++column) EXPECT_NEAR(centre(column), centre(column + 3), 1) << column;
}

// The section labels, the swatches' labels and the buttons speak the interface language.
TEST_F(NumericColourPickerTest, LabelsSpeakTheInterfaceLanguage) {
    zCStringTable* table = gApplication->GetStringTable();
    ASSERT_NE(table, nullptr);
    const struct {
        uint32_t id;
        const char16_t* text;
    } cases[] = {{103012, u"Rot, Grün, Blau"}, {103013, u"Farbton, Helligkeit, Sättigung"},
                 {103032, u"Alt"}, {103033, u"Neu"}, {100518, u"Abbrechen"}};
    std::deque<ScopedTableText> translated;
    for (const auto& c : cases) ASSERT_TRUE(translated.emplace_back(table, c.id, zCString(c.text)).Set()) << c.id;
    CKV2NumericColPick other;
    ASSERT_EQ(other.Create(harness.backdrop, nullptr), kSuccess);
    for (const auto& c : cases) {
        auto* label = dynamic_cast<CTxWidget*>(other.rootWidget->FindById(c.id));
        ASSERT_NE(label, nullptr) << c.id;
        EXPECT_EQ(label->GetText().ToUTF8(), zCString(c.text).ToUTF8()) << c.id;
    }
}

TEST_F(NumericColourPickerTest, TypedValuesAreClampedToAByte) {
    struct Case {
        const char16_t* typed;
        uint32_t red;
        const char* shown;
    };
    for (const Case c : {Case{u"300", 255, "255"}, Case{u"-7", 0, "0"}, Case{u"40", 40, "40"}, Case{u"", 0, "0"}}) {
        SCOPED_TRACE(c.shown);
        Type(kChannelGreen, u"17");
        Type(kChannelRed, u"9");
        Type(kChannelRed, c.typed);
        EXPECT_EQ((pick->NewColour() >> 16) & 0xFFu, c.red);
        EXPECT_EQ(FieldText(kChannelRed), c.shown);
        EXPECT_EQ((pick->NewColour() >> 8) & 0xFFu, 17u);
    }
}

TEST_F(NumericColourPickerTest, HueIsKeptExactlyAndSurvivesGrey) {
    Type(kChannelHue, u"128");
    EXPECT_EQ(pick->Picked().hue, static_cast<float>(128.0 / 255.0));
    EXPECT_EQ(FieldText(kChannelHue), "128");
    Type(kChannelSaturation, u"0");
    const CPixel grey = pick->NewColour();
    EXPECT_EQ((grey >> 16) & 0xFFu, grey & 0xFFu);
    EXPECT_EQ((grey >> 8) & 0xFFu, grey & 0xFFu);
    Type(kChannelHue, u"20");
    EXPECT_EQ(pick->NewColour(), grey);
    EXPECT_EQ(FieldText(kChannelHue), "20");
    EXPECT_EQ(pick->Picked().hue, static_cast<float>(20.0 / 255.0));
    // The red byte typed as it stands changes nothing: the hue stays.
    Type(kChannelRed, zCString().FromInt(static_cast<int32_t>((grey >> 16) & 0xFFu)).Data());
    EXPECT_EQ(FieldText(kChannelHue), "20");
}

// Keys typed on the window, field after field: the focus passing through a field the user
// left as it was (hue, lightness, saturation show rounded numbers) changes nothing.
TEST_F(NumericColourPickerTest, TheColourHandedOverIsTheOneTyped) {
    const struct {
        const char* keys;
        uint32_t handed;
    } cases[] = {
        {"200\t30\t40\t\r\r", 0xFFC81E28u},
        {"\t7\t\t\t\t\r\r", 0xFF330799u},
        {"\t\t\t\t\t\t\r\r", 0xFF336699u},
        {"\t\t\t\t\t0\r\r", 0xFF666666u},
    };
    // The focus leaving a field is told through the application, as in the program.
    harness.Shell().onRoute = [this](uint32_t id, intptr_t p1, intptr_t p2) { return harness.app.RouteMessage(id, p1, p2); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        handed.clear();
        ASSERT_EQ(harness.backdrop->ShowNumericColourPicker(&owner, zCPoint(600, 500), 3, 0xFF336699u), kSuccess);
        for (const char* key = c.keys; *key; ++key) (void)harness.KeyDown(*key);
        EXPECT_FALSE(pick->IsShown());
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0], c.handed);
    }
}

TEST_F(NumericColourPickerTest, TabWalksTheFieldsRound) {
    CBackdrop* backdrop = harness.backdrop;
    Edit(kChannelSaturation)->TakeFocus(1);
    zHandledCell handled = 0;
    (void)CKV2NumericColPick::OnFieldKey(reinterpret_cast<uintptr_t>(pick), Edit(kChannelSaturation), &handled, 9);
    EXPECT_EQ(backdrop->focusedWidget, Edit(kChannelRed));
    harness.Shell().keysDown.insert(kKeyShift);
    (void)CKV2NumericColPick::OnFieldKey(reinterpret_cast<uintptr_t>(pick), Edit(kChannelRed), &handled, 9);
    harness.Shell().keysDown.erase(kKeyShift);
    EXPECT_EQ(backdrop->focusedWidget, Edit(kChannelSaturation));
}

TEST_F(NumericColourPickerTest, OkHandsTheColourOverAndCancelOrEscapeDoNot) {
    // The first Escape only takes the key focus out of the red field the pane opened
    // with; the second is the pane's own.
    PickerKey(27);
    EXPECT_TRUE(pick->IsShown());
    PickerKey(27);
    EXPECT_FALSE(pick->IsShown());
    EXPECT_TRUE(handed.empty());
    ASSERT_EQ(harness.backdrop->ShowNumericColourPicker(&owner, zCPoint(600, 500), 3, 0xFF336699u), kSuccess);
    (void)harness.Click(PaneHarness::CentreOf(pick->rootWidget->FindById(kNumericColPickCancelId)));
    EXPECT_FALSE(pick->IsShown());
    EXPECT_TRUE(handed.empty());
    ASSERT_EQ(harness.backdrop->ShowNumericColourPicker(&owner, zCPoint(600, 500), 3, 0xFF336699u), kSuccess);
    Type(kChannelBlue, u"0");
    (void)harness.Click(PaneHarness::CentreOf(pick->rootWidget->FindById(kNumericColPickOkId)));
    EXPECT_FALSE(pick->IsShown());
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], 0xFF336600u);
}

TEST_F(NumericColourPickerTest, TheStartingSwatchTakesTheOpeningColourBack) {
    Type(kChannelRed, u"250");
    ASSERT_NE(pick->NewColour(), 0xFF336699u);
    (void)harness.Click(PaneHarness::CentreOf(pick->rootWidget->FindById(kNumericColPickStartSwatchId)));
    EXPECT_EQ(pick->NewColour(), 0xFF336699u);
    EXPECT_EQ(FieldText(kChannelRed), "51");
}

}  // namespace
