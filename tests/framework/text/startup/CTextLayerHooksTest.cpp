/*
 * Builds and destroys an application object with the text layer's hooks installed, and checks that
 * the font engine, the text widget class, the inspector panel and the gamma tables follow its
 * lifetime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/platform/CAppBase.h"
#include "framework/text/font/zCFont.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/startup/CTextLayerHooks.h"
#include "framework/widgets/backdrop/InspectorPanel.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

TEST(CTextLayerHooks, TheApplicationObjectStartsAndStopsTheTextLayer) {
    // Installed before the application object and removed after it, so both its start and its stop
    // reach the hooks.
    zCServiceScope<CAppLayerHooks> installed(gAppLayerHooks, GetTextLayerHooks());
    // Zeroed so that tables left by an earlier test cannot pass for ones built at the start.
    std::fill(std::begin(gTextGammaDark), std::end(gTextGammaDark), uint8_t(0));
    std::vector<uint8_t> dark;
    {
        CAppBase app;
        EXPECT_EQ(zCFont::HasFreeType(), 1);
        EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("txwg")), 1);
        EXPECT_NE(GetInspectorPanelMaker(), nullptr) << "the inspector opens the debugging panel";
        dark.assign(std::begin(gTextGammaDark), std::end(gTextGammaDark));
    }
    EXPECT_EQ(zCFont::HasFreeType(), 0) << "the engine stops with the application object";
    EXPECT_EQ(CWidgetConstructor::CanCreate(WidgetTag("txwg")), 0);
    EXPECT_EQ(GetInspectorPanelMaker(), nullptr);
    BuildTextGammaTables(1.3f);
    EXPECT_TRUE(std::equal(dark.begin(), dark.end(), std::begin(gTextGammaDark))) << "tables built with 1.3";
    EXPECT_NE(dark[128], 0);
}

}  // namespace
