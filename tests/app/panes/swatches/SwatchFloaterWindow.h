#pragma once
// The swatch floater's tests: the program's window through PaneHarness with the real
// backbone, which keeps the swatch list and broadcasts every change to the panes, and
// the floater shown.

#include <gtest/gtest.h>

#include <string>

#include "app/core/CoreMessages.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/swatches/CKV3SwatchFloater.h"
#include "tests/support/PaneHarness.h"

namespace swatchpanes {

class SwatchFloaterWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        floater = PaneIn<CKV3SwatchFloater>(harness.backdrop);
        ASSERT_NE(floater, nullptr);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgDeleteSwatch, nullptr, -1), 0);
        ASSERT_EQ(floater->Show(0, 1, 0, 0, nullptr), kSuccess);
        harness.Heartbeat();
    }
    // Appends a swatch to the backbone's list; the floater hears of it.
    void AddSwatch(uint32_t colour, const char* name = "%%") {
        CSwatchInfo info;
        info.index = -1;
        info.colour = colour;
        info.name.AssignUTF8(name);
        ASSERT_EQ(Send(MsgTo::kBackbone, kMsgSwatch, nullptr, &info), 0);
    }
    int32_t SwatchCount() {
        int32_t n = -1;
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgSwatchCount, nullptr, &n), 0);
        return n;
    }
    std::string NameOf(int32_t index) {
        CSwatchInfo info;
        info.index = index;
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgSwatch, nullptr, &info), 0);
        return info.name.ToUTF8();
    }
    uint32_t ColourOf(int32_t index) {
        CSwatchInfo info;
        info.index = index;
        EXPECT_EQ(Query(MsgTo::kBackbone, kMsgSwatch, nullptr, &info), 0);
        return info.colour;
    }
    CWidget* Child(uint32_t id) { return floater->rootWidget->FindById(id); }
    CWidget* Cell(int32_t i) { return floater->swatchControls.data[i]->widget; }

    PaneHarness harness;
    CKV3SwatchFloater* floater = nullptr;
};

}  // namespace swatchpanes
