// Every pane the pane kit's factory makes, opened in English, French and German in the
// 1024 x 768 window and held to PaneTextCheck: each text fits its box, its pane and the
// window, and stands out from what is behind it over the default paper and over a dark
// painting. The panes of each language are kept side by side in
// <build>/screenshots/every-pane-<language>.png. The update panes and the stencil
// picker, which their own libraries make, are checked beside those libraries' tests.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/layers/CKV3LayerInfo.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CNumericEntry.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/panes/toolbox/CKV3Toolbox.h"
#include "app/tools/base/CToolBase.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PaneTextCheck.h"
#include "tests/support/RecordingTarget.h"

namespace {

// Runs once per language, with a fresh harness each time. The first test goes through the pane
// kinds, opens each by its entries in Openings, lets the harness run, hands the shown widgets to
// the text check and closes what should not stay. The second does the same check for the notices
// that the backdrop draws itself. Both save the collected pictures at the end, under a name that
// carries the language.
class EveryPaneTest : public ::testing::TestWithParam<PaneHarness::Language> {
protected:
    void SetUp() override {
        // A constructor can't return a result, so the harness keeps that of its start and it is
        // asked for here. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        ASSERT_TRUE(check.LayDarkPainting());
    }

    // The check is built from the harness, so the harness has to be declared before it.
    PaneHarness harness{GetParam()};
    PaneTextCheck check{harness};
    RecordingTarget owner;
};

// How each kind of pane is opened as the program opens it, with what it shows then.
struct Opening {
    CPaneKind kind;
    const char* name;
    // Opens the pane and returns it for checking; null fails the test. The second argument is the
    // target for panes that need someone to answer to.
    std::function<CBackdropPane*(PaneHarness&, RecordingTarget&)> open;
    // Closed again before the next pane opens.
    bool close = true;
};

// A docked pane may already be up from the start of the program, and is then returned as it is,
// without a second Show. A null pane is passed on for the test to report.
CBackdropPane* ShowPlain(PaneHarness& h, CPaneKind kind) {
    CBackdropPane* pane = h.backdrop->Pane(kind);
    if (pane && !pane->IsShown()) {
        EXPECT_EQ(pane->Show(0, 1, 0, 0, nullptr), kSuccess);
    }
    return pane;
}

// A work pane as a piece of work opens it, with the title of the string.
CBackdropPane* ShowWork(PaneHarness& h, CPaneKind kind, uint32_t titleId) {
    CBackdropPane* pane = h.backdrop->Pane(kind);
    // Show receives the address of this local string as an integer, so it is valid only until the
    // function returns.
    zCString title = h.app.GetStringTable()->GetStringField(titleId, 0);
    if (pane) {
        EXPECT_EQ(pane->Show(0, 1, reinterpret_cast<intptr_t>(&title), 0, nullptr), kSuccess);
    }
    return pane;
}

// Built once and shared by the languages, which works because the functions capture nothing and
// get harness and owner as arguments. The test picks entries by kind, so the order of the list
// counts only between entries of the same kind: "layer information" is checked before the entry
// that lowers the opacity.
const std::vector<Opening>& Openings() {
    static const std::vector<Opening> openings = {
        {CPaneKind::kMenuBar, "menu bar", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kMenuBar); }, false},
        {CPaneKind::kToolbox, "toolbox", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kToolbox); }, false},
        {CPaneKind::kToolPicker, "tool picker", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kToolPicker); }, false},
        {CPaneKind::kToolControls, "tool controls", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kToolControls); }, false},
        {CPaneKind::kColourPicker, "colour picker", [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kColourPicker); }, false},
        {CPaneKind::kLayerStack, "layer stack",
         [](PaneHarness& h, RecordingTarget&) {
             // A named layer above the unnamed one: its row shows its name.
             EXPECT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
             zCString name(u"Evening sky");
             CLayerNameValue value;
             // Index 1 is the layer just added, above the one at 0. The value only points to the
             // local name, so it must be used before this function returns.
             value.index = 1;
             value.name = &name;
             EXPECT_EQ(Send(MsgTo::kBackbone, kMsgLayerName, nullptr, &value), kSuccess);
             return ShowPlain(h, CPaneKind::kLayerStack);
         },
         false},
        {CPaneKind::kCleanBrush, "clean brush",
         [](PaneHarness& h, RecordingTarget&) {
             // It rises for a brush without automatic cleaning while the pointer is over
             // the window.
             (void)SendToBackbone(kMsgToolChanged, nullptr, kToolOilBrush);
             CBackdropPane* pane = h.backdrop->Pane(CPaneKind::kCleanBrush);
             // The option message carries the address of the flag, not its value; 0 switches
             // automatic cleaning off.
             int32_t autoClean = 0;
             if (pane) {
                 (void)pane->HandleMessage(kMsgToolChanged, nullptr, kToolOilBrush, 1);
                 (void)pane->HandleMessage(kMsgToolOptionFlag, nullptr, reinterpret_cast<intptr_t>(&autoClean), 1);
             }
             // Nothing here calls Show. The pane comes up by itself, and the 1500 that the test
             // runs after opening gives it time before IsShown is asked.
             h.MoveTo(zCPoint(600, 300));
             return pane;
         }},
        {CPaneKind::kSwatchFloater, "swatches",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kSwatchFloater); }},
        {CPaneKind::kPaperControls, "paper",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kPaperControls); }},
        {CPaneKind::kTraceControls, "tracing controls",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kTraceControls); }},
        {CPaneKind::kNewFile, "new painting",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kNewFile); }},
        {CPaneKind::kGrainPicker, "grain picker",
         [](PaneHarness& h, RecordingTarget& owner) {
             CBackdropPane* pane = h.backdrop->Pane(CPaneKind::kGrainPicker);
             zCPoint at(400, 300);
             // It answers the pane that opened it.
             auto* paper = dynamic_cast<zCCmdTarget*>(h.backdrop->Pane(CPaneKind::kPaperControls));
             if (pane) {
                 // The cast gives null for a missing paper pane as well as for one that is no
                 // command target, and the recording target then takes its place.
                 EXPECT_EQ(pane->Show(0, 1, reinterpret_cast<intptr_t>(&at), 0, paper ? paper : &owner), kSuccess);
             }
             return pane;
         }},
        {CPaneKind::kSavePrompt, "save prompt",
         [](PaneHarness& h, RecordingTarget&) { return ShowPlain(h, CPaneKind::kSavePrompt); }},
        {CPaneKind::kStringPrompt, "text prompt",
         [](PaneHarness& h, RecordingTarget& owner) {
             CBackdropPane* pane = h.backdrop->Pane(CPaneKind::kStringPrompt);
             // The setup record is a local whose address is handed to Show, so it lasts only as
             // long as this call.
             CStringPrompt::CStringPromptSetup record(0xB2D05F54u, zCPoint(300, 300), zCString(u"Untitled"), 0,
                                                      zCString(u""));
             if (pane) {
                 EXPECT_EQ(pane->Show(0, 1, reinterpret_cast<intptr_t>(&record), 0, &owner), kSuccess);
             }
             return pane;
         }},
        {CPaneKind::kNumericEntry, "numeric entry",
         [](PaneHarness& h, RecordingTarget& owner) {
             CBackdropPane* pane = h.backdrop->Pane(CPaneKind::kNumericEntry);
             // Being static, the words outlive this call, unlike the record of the text prompt.
             // They are filled again at each opening, so nothing is carried over from the language
             // before; words past the six given become 0.
             static std::array<int32_t, kNumericWordCount> record{};
             record = {0, -1, 300, 200, 40, 0};
             if (pane) {
                 EXPECT_EQ(pane->Show(0, 1, reinterpret_cast<intptr_t>(record.data()), 0, &owner), kSuccess);
             }
             return pane;
         }},
        {CPaneKind::kPopupManager, "popup menu",
         [](PaneHarness& h, RecordingTarget& owner) {
             auto* popups = dynamic_cast<CKV2PopupManager*>(h.backdrop->Pane(CPaneKind::kPopupManager));
             if (popups) {
                 EXPECT_EQ(popups->ShowPopup(&owner, kToolboxTracingMenuId, 0, zCPoint(300, 200), 0, nullptr, 0, nullptr, 0),
                           kSuccess);
             }
             return static_cast<CBackdropPane*>(popups);
         }},
        {CPaneKind::kPopupManager, "more blend modes",
         [](PaneHarness& h, RecordingTarget&) {
             // Layer information > Blend > More Modes, for a layer whose row stands low in
             // the window: every mode inside the window.
             EXPECT_EQ(Send(MsgTo::kBackbone, kMsgNewLayer, nullptr, 0), kSuccess);
             auto* stack = dynamic_cast<zCCmdTarget*>(h.backdrop->Pane(CPaneKind::kLayerStack));
             EXPECT_EQ(h.backdrop->ShowLayerInfo(1, stack, zCPoint(700, 560)), kSuccess);
             // The pane gets time to settle before the button is looked up, since the click goes
             // to where the button's centre is at that moment.
             h.RunFor(1500);
             CBackdropPane* info = h.backdrop->Pane(CPaneKind::kLayerInfo);
             // A missing pane, root or button all end as null, so one expectation covers the
             // three.
             CWidget* blend = info && info->GetRootWidget() ? info->GetRootWidget()->FindById(kInfoBlendButtonId) : nullptr;
             EXPECT_NE(blend, nullptr);
             if (blend) (void)h.Click(PaneHarness::CentreOf(blend));
             auto* popups = dynamic_cast<CKV2PopupManager*>(h.backdrop->Pane(CPaneKind::kPopupManager));
             // Without an open menu there is no data[0] to read, so the function leaves early.
             // ADD_FAILURE is used because, unlike ASSERT, it doesn't return and so works in a
             // function that has a result.
             if (!popups || popups->openMenus.size == 0) {
                 ADD_FAILURE() << "no blend menu";
                 return static_cast<CBackdropPane*>(popups);
             }
             CKV2PopupMenu* menu = popups->openMenus.data[0];
             for (int32_t i = 0; i < menu->items.size; ++i) {
                 // The same spelling is compared in all three languages, so the step depends on
                 // SubmenuOf giving a name that isn't translated.
                 if (menu->SubmenuOf(menu->items.data[i]).ToUTF8() != "More Blend Modes") continue;
                 // Resting the pointer on the row is what opens the submenu; no click is sent.
                 h.MoveTo(PaneHarness::CentreOf(menu->items.data[i]->widget));
                 h.RunFor(100);
             }
             // The blend menu itself and the submenu make two. With one, the check would look only
             // at the first menu and miss the modes this entry is for.
             EXPECT_EQ(popups->openMenus.size, 2) << "More Modes did not open";
             return static_cast<CBackdropPane*>(popups);
         }},
        {CPaneKind::kBusy, "busy",
         [](PaneHarness& h, RecordingTarget&) { return ShowWork(h, CPaneKind::kBusy, 0xB2D05F04u); }},
        {CPaneKind::kProgress, "progress",
         [](PaneHarness& h, RecordingTarget&) { return ShowWork(h, CPaneKind::kProgress, 0xB2D05F06u); }},
        {CPaneKind::kAbout, "about",
         [](PaneHarness& h, RecordingTarget&) {
             EXPECT_EQ(h.backdrop->ShowAboutPane(), kSuccess);
             // Its panels come in one after the other.
             h.RunFor(4000);
             return h.backdrop->Pane(CPaneKind::kAbout);
         }},
        {CPaneKind::kResize, "image size",
         [](PaneHarness& h, RecordingTarget&) {
             EXPECT_EQ(h.backdrop->ShowResizePane(0), kSuccess);
             return h.backdrop->Pane(CPaneKind::kResize);
         }},
        {CPaneKind::kResize, "canvas size",
         [](PaneHarness& h, RecordingTarget&) {
             // The same pane as "image size", opened with 1 instead of 0. It has its own entry
             // because the texts of both forms need checking.
             EXPECT_EQ(h.backdrop->ShowResizePane(1), kSuccess);
             return h.backdrop->Pane(CPaneKind::kResize);
         }},
        {CPaneKind::kCustomColour, "custom colours",
         [](PaneHarness& h, RecordingTarget&) {
             EXPECT_EQ(h.backdrop->ShowCustomColourPane(), kSuccess);
             return h.backdrop->Pane(CPaneKind::kCustomColour);
         }},
        {CPaneKind::kFloatingColour, "floating colour",
         [](PaneHarness& h, RecordingTarget& owner) {
             // The result is dropped, but a pane that did not open still fails the test, through
             // its null check or IsShown. The colour is passed by address and is a local.
             const uint32_t colour = 0xFF336699u;
             (void)h.backdrop->ShowFloatingColour(nullptr, &colour, &owner);
             return h.backdrop->Pane(CPaneKind::kFloatingColour);
         }},
        {CPaneKind::kNumericColourPicker, "colour numbers",
         [](PaneHarness& h, RecordingTarget& owner) {
             EXPECT_EQ(h.backdrop->ShowNumericColourPicker(&owner, zCPoint(600, 500), 3, 0xFF336699u), kSuccess);
             return h.backdrop->Pane(CPaneKind::kNumericColourPicker);
         }},
        {CPaneKind::kLayerInfo, "layer information",
         [](PaneHarness& h, RecordingTarget&) {
             CBackdropPane* stack = h.backdrop->Pane(CPaneKind::kLayerStack);
             EXPECT_EQ(h.backdrop->ShowLayerInfo(0, dynamic_cast<zCCmdTarget*>(stack), zCPoint(700, 300)), kSuccess);
             return h.backdrop->Pane(CPaneKind::kLayerInfo);
         }},
        {CPaneKind::kLayerInfo, "layer information at 40%",
         [](PaneHarness& h, RecordingTarget&) {
             // The bar's tint covers what lies beyond the value, where its text stands.
             CLayerValue opacity;
             opacity.index = 0;
             opacity.f = 0.4f;
             // The opacity is sent before the pane opens, so the pane starts out with 40%. It
             // isn't put back afterwards, so layer 0 keeps it for the kinds that follow.
             EXPECT_EQ(Send(MsgTo::kBackbone, kMsgLayerOpacity, nullptr, &opacity), kSuccess);
             CBackdropPane* stack = h.backdrop->Pane(CPaneKind::kLayerStack);
             EXPECT_EQ(h.backdrop->ShowLayerInfo(0, dynamic_cast<zCCmdTarget*>(stack), zCPoint(700, 300)), kSuccess);
             return h.backdrop->Pane(CPaneKind::kLayerInfo);
         }},
        {CPaneKind::kLayerTransform, "layer transform",
         [](PaneHarness& h, RecordingTarget&) {
             EXPECT_EQ(h.backdrop->ShowLayerTransformPanel(0), kSuccess);
             return h.backdrop->Pane(CPaneKind::kLayerTransform);
         }},
    };
    return openings;
}

// The outer loop goes over the kinds, not over the list, so that a kind the factory provides but
// nobody listed is noticed. Kinds it doesn't provide are skipped. One kind may have several
// entries, such as the two for kPopupManager, and each is opened and checked in turn.
TEST_P(EveryPaneTest, EveryTextFitsItsBoxAndItsPaneAndStandsOutFromWhatIsBehindIt) {
    const std::string language = PaneTextCheck::LanguageCode(GetParam());
    // The window as the program starts, with its docked panes.
    EXPECT_FALSE(harness.SavePaneShot("every-pane-window-" + language).empty());
    for (int32_t k = 0; k < kPaneKindCount; ++k) {
        const auto kind = static_cast<CPaneKind>(k);
        if (!harness.factory.Provides(kind)) continue;
        bool listed = false;
        for (const Opening& opening : Openings()) {
            if (opening.kind != kind) continue;
            listed = true;
            SCOPED_TRACE(opening.name);
            CBackdropPane* pane = opening.open(harness, owner);
            // This ends the whole test for the language, as the lines below use the pane. The
            // other expectations let the remaining panes be checked after a failure.
            ASSERT_NE(pane, nullptr) << opening.name;
            // Lets panes that come up gradually finish before their texts are measured.
            harness.RunFor(1500);
            auto* popups = dynamic_cast<CKV2PopupManager*>(pane);
            // The popup manager is let off IsShown; for it, the entries look at the result of
            // ShowPopup or at the number of open menus.
            EXPECT_TRUE(popups || pane->IsShown()) << opening.name;
            check.Check(opening.name, PaneTextCheck::ShownRoot(pane));
            // Escape closes the menu on top; a submenu's menu stays until its own Escape.
            for (int32_t i = 0; popups && popups->openMenus.size > 0 && i < 4; ++i) {
                (void)harness.KeyDown(27);
                harness.RunFor(100);
            }
            // A menu opened from the layer information pane leaves that pane over the toolbox.
            if (CBackdropPane* info = popups ? harness.backdrop->Pane(CPaneKind::kLayerInfo) : nullptr;
                info && info->IsShown())
                (void)info->Hide(0, 1, 0, 0);
            // Panes marked false, such as the toolbox and the layer stack, stay up beside the
            // later ones. The others must go, or they could stand in front of the next pane.
            if (opening.close && pane->IsShown()) (void)pane->Hide(0, 1, 0, 0);
            harness.RunFor(500);
        }
        // kReference is the one kind that may be provided without an entry. Any other new kind
        // fails here until Openings has one.
        if (!listed && kind != CPaneKind::kReference) ADD_FAILURE() << "pane kind " << k << " is not opened here";
    }
    EXPECT_FALSE(check.SaveSheet("every-pane-" + language).empty());
}

// The two notices over the canvas as the program shows them: every pane hidden, and a
// stroke started on a hidden layer. Each says its words, inside its box and legible.
TEST_P(EveryPaneTest, TheNoticesOverTheCanvasSayWhatTheyMean) {
    // Each row pairs the call that brings up a notice with the id of its box in the backdrop's own
    // widget tree. The rows share one backdrop, and the panes hidden by the first are not shown
    // again before the second.
    const struct {
        const char* name;
        int32_t widgetId;
        std::function<zResult(CPGXBackdrop*)> show;
    } notices[] = {
        {"hidden-panes notice", 3, [](CPGXBackdrop* b) { return b->HideAllPanes(1); }},
        {"notice overlay", 11, [](CPGXBackdrop* b) { return b->ShowNoticeOverlay(); }},
    };
    for (const auto& notice : notices) {
        SCOPED_TRACE(notice.name);
        ASSERT_EQ(notice.show(harness.backdrop), kSuccess);
        CWidget* box = harness.backdrop->FindById(notice.widgetId);
        ASSERT_NE(box, nullptr);
        // A box can be found while it is hidden, so finding it doesn't yet prove that the notice
        // came up.
        ASSERT_TRUE(box->IsVisible());
        // Only direct children that are text widgets count; the cast gives null for the rest.
        std::string words;
        for (int32_t i = 0; i < box->GetChildCount(); ++i)
            if (auto* text = dynamic_cast<CTxWidget*>(box->GetChildAt(i))) words += text->GetText().ToUTF8();
        // The size is in UTF-8 bytes, so at least eleven are needed. This catches a box that
        // appears without its string, which the text check alone might have nothing to measure in.
        EXPECT_GT(words.size(), 10u) << "an empty box";
        // A percent sign left in the text would be a placeholder that was never filled in.
        EXPECT_EQ(words.find('%'), std::string::npos) << words;
        check.Check(notice.name, box);
    }
    EXPECT_FALSE(check.SaveSheet("notices-" + PaneTextCheck::LanguageCode(GetParam())).empty());
}

// Both tests run once for each value here. A language added to the list is covered by them without
// further changes, and LanguageCode keeps its pictures apart from the others.
INSTANTIATE_TEST_SUITE_P(Languages, EveryPaneTest,
                         ::testing::Values(PaneHarness::Language::kEnglish, PaneHarness::Language::kFrench,
                                           PaneHarness::Language::kGerman));

}  // namespace
