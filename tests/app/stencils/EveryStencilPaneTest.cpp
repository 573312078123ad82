// Every pane the stencil library makes or opens (the stencil picker on each of its lists,
// its options menu and new-collection prompt, a stencil's menu and rotation prompt),
// opened in English, French and German in the 1024 x 768 window over the shipped
// stencil collections and held to PaneTextCheck: each text fits its box, its pane and
// the window, and stands out from what is behind it over the default paper and over a
// dark painting. The panes of each language are kept side by side in
// <build>/screenshots/every-pane-stencils-<language>.png.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/backbone/CPGXBackbone.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/popup/CKV2PopupManager.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/stencils/CFrisketWidget.h"
#include "app/stencils/CKV3FrisketManager.h"
#include "app/stencils/CKV3FrisketPicker.h"
#include "app/stencils/FrisketRender.h"
#include "app/stencils/PickerSupport.h"
#include "tests/app/stencils/PickerPaneFactory.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/PaneTextCheck.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

class EveryStencilPaneTest : public ::testing::TestWithParam<PaneHarness::Language> {
protected:
    static constexpr int32_t kDrawnOutHeight = 400;

    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        ASSERT_TRUE(check.LayDarkPainting());
        // The collections as the program ships them.
        std::filesystem::create_directories(contents.File("Resources"));
        std::filesystem::copy(std::string(ZORVIK_SKIN_FOLDER) + "/Stencils", contents.File("Resources/Stencils"),
                              std::filesystem::copy_options::recursive);
        // The painting's own stencils: a ruler and one of the shipped shapes.
        auto* made = dynamic_cast<CKV3FrisketManager*>(MakeFrisketManager());
        ASSERT_NE(made, nullptr);
        harness.backdrop->stencilStore.reset(made);
        manager = made;
        manager->SetGuideMask(&harness.backdrop->guideMask);
        ASSERT_EQ(manager->AttachView(harness.backdrop), kSuccess);
        CCanvas* canvas = harness.app.GetBackbone()->GetCanvas();
        (void)manager->HandleMessage(kMsgCurrentCanvas, nullptr, msg_detail::Pack(canvas), 1);
        ASSERT_NE(manager->AddStencil(nullptr, kStencilRuler, 1, zCPoint(500, 400)), nullptr);
        const std::string star = contents.File("Resources/Stencils/Basic Shapes/Star.png");
        ASSERT_EQ(manager->AddStencil(zCString(star.c_str())), kSuccess);
        harness.RunFor(500);
    }
    // The rulers' label images are shared by every stencil and kept until let go.
    void TearDown() override { FreeLabelImages(); }

    CKV3FrisketPicker* Picker() { return PaneIn<CKV3FrisketPicker>(harness.backdrop); }
    CKV2PopupManager* Popups() { return PaneIn<CKV2PopupManager>(harness.backdrop); }
    CStringPrompt* Prompt() { return PaneIn<CStringPrompt>(harness.backdrop); }
    // The picker as the toolbox's button shows it, on the list asked for.
    CBackdropPane* ShowPicker(int32_t selection) {
        if (!Picker() || !Picker()->IsShown()) {
            EXPECT_EQ(harness.backdrop->ToggleStencilPicker(), kSuccess);
        }
        if (!Picker()) return nullptr;
        // Drawn out by its grip as far as its whole grid needs: at its first height the
        // grid's last row shows only in part, as a scrolled list does.
        if (Picker()->rootWidget->GetHeight() != kDrawnOutHeight) {
            EXPECT_EQ(Picker()->rootWidget->SetHeight(kDrawnOutHeight, 0), kSuccess);
            Picker()->ClampListsAfterResize(1);
        }
        if (selection != kPickerDefaultSelection) {
            EXPECT_EQ(Picker()->SelectCollection(selection, 1), kSuccess);
        }
        return Picker();
    }
    // The picker's control of the id (the options button, an entry's menu button).
    static CKV2Control* ControlOf(const zCArray<CKV2Button*>& buttons, uint32_t id) {
        for (int32_t i = 0; i < buttons.size; ++i)
            if (buttons.data[i]->id == static_cast<int32_t>(id)) return buttons.data[i];
        return nullptr;
    }
    // The options menu, as the picker's options button opens it.
    CBackdropPane* ShowOptionsMenu() {
        CKV2Control* options = Picker() ? ControlOf(Picker()->paneButtons, kPickerOptionsId) : nullptr;
        EXPECT_NE(options, nullptr);
        if (options) (void)Picker()->OnControlReleased(options);
        return Popups();
    }

    PaneHarness harness{GetParam()};
    PaneTextCheck check{harness};
    TempFolder contents;
    TempFolder data;
    ScopedEnv dataHome{"XDG_DATA_HOME", data.Path().c_str()};
    zCString contentsText{(contents.Path() + "/").c_str()};
    FakeAppFolders folders{contentsText.Data(), contentsText.Data()};
    PickerPaneFactory factory;
    zCServiceScope<CPaneFactory> factoryInstalled{gPaneFactory, &factory};
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    CKV3FrisketManager* manager = nullptr;
};

// How each pane is opened, with what it shows then; closed again after.
struct StencilOpening {
    const char* name;
    std::function<CBackdropPane*()> open;
};

TEST_P(EveryStencilPaneTest, EveryTextFitsItsBoxAndItsPaneAndStandsOutFromWhatIsBehindIt) {
    ASSERT_TRUE(factory.Provides(CPaneKind::kStencilPicker));
    const auto basicShapes = [this] {
        return Picker() ? Picker()->FindCollectionByName(picker::Text(picker::kTextDefaultCollection)) : -1;
    };
    const std::vector<StencilOpening> openings = {
        {"stencil picker", [&] { return ShowPicker(kPickerDefaultSelection); }},
        {"stencil picker on the shipped shapes", [&] { return ShowPicker(basicShapes()); }},
        {"stencil picker on the recent stencils", [&] { return ShowPicker(kPickerRecentSelection); }},
        {"stencil picker on the painting's stencils", [&] { return ShowPicker(kPickerPaintingSelection); }},
        {"stencil picker options", [&] { return ShowPicker(kPickerDefaultSelection) ? ShowOptionsMenu() : nullptr; }},
        {"new collection prompt",
         [&]() -> CBackdropPane* {
             if (!ShowPicker(kPickerDefaultSelection) || !ShowOptionsMenu() || Popups()->menus.size == 0) return nullptr;
             CKV2PopupMenu* menu = Popups()->menus.data[Popups()->menus.size - 1];
             (void)Picker()->OnMenuItem(menu, picker::kItemNewCollection);
             (void)Popups()->CloseAll();
             return Prompt();
         }},
        {"stencil menu",
         [&]() -> CBackdropPane* {
             if (!ShowPicker(kPickerPaintingSelection)) return nullptr;
             CKV2Control* menuButton = ControlOf(Picker()->entrySubButtons, kPickerMenuButtonId);
             EXPECT_NE(menuButton, nullptr);
             if (menuButton) (void)Picker()->OnControlReleased(menuButton);
             return Popups();
         }},
        {"stencil rotation prompt",
         [&]() -> CBackdropPane* {
             EXPECT_EQ(manager->stencils.data[0]->ShowRotationPrompt(), kSuccess);
             return Prompt();
         }},
    };
    for (const StencilOpening& opening : openings) {
        SCOPED_TRACE(opening.name);
        CBackdropPane* pane = opening.open();
        ASSERT_NE(pane, nullptr) << opening.name;
        harness.RunFor(1500);
        auto* popups = dynamic_cast<CKV2PopupManager*>(pane);
        if (popups) {
            EXPECT_GT(popups->menus.size, 0) << opening.name;
        } else {
            EXPECT_TRUE(pane->IsShown()) << opening.name;
        }
        // The names in the picker's lists rest faint only in their face: they are read there.
        check.Check(opening.name, PaneTextCheck::ShownRoot(pane), {kPickerListLabelId});
        if (popups) (void)popups->CloseAll();
        if (pane == Prompt() && pane->IsShown()) (void)pane->Hide(0, 1, 0, 0);
        harness.RunFor(500);
    }
    EXPECT_FALSE(check.SaveSheet("every-pane-stencils-" + PaneTextCheck::LanguageCode(GetParam())).empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryStencilPaneTest,
                         ::testing::Values(PaneHarness::Language::kEnglish, PaneHarness::Language::kFrench,
                                           PaneHarness::Language::kGerman));

}  // namespace
