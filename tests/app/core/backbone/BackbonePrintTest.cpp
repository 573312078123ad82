/*
 * Sends the print message to a backbone with a fake printer and compares the printer calls, the
 * rectangle drawn and what the root heard. The parameter chooses the path: zero opens the print
 * dialog and prints, nonzero runs the page setup. The dialogs' answers are laid out before each
 * send.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/core/backbone/BackboneFixture.h"

namespace backboneprinttest {

using backbonetest::Installed;
using Calls = std::vector<std::string>;

// A backbone with its canvas on A3 paper.
struct BackbonePrint : ::testing::Test {
    void SetUp() override {
        // A3 in points, 72 to the inch.
        t.print.pageSize = {842, 1191};
        ASSERT_EQ(t.backbone.CreateCanvas(), kSuccess);
        t.print.calls.clear();
        t.root.messages.clear();
    }
    Installed t;
};

TEST_F(BackbonePrint, ZeroPrintsThePaintingCentredAtTheProjectResolution) {
    struct Case {
        const char* name;
        float resolution;
        // Printing stops at 3000 ppi, though a project may hold 6000.
        float printedAt;
        // The side is pixels / ppi * 72: 750 / 75 * 72 = 720. Centring gives x = (842 - 720) / 2 =
        // 61 and y = (1191 - 720) / 2 = 235.5, rounded down to 235.
        host::PrintRect where;
    } const cases[] = {
        {"75 ppi: 10 inches", 75.0f, 75.0f, {61, 235, 720, 720}},
        {"300 ppi: 2.5 inches", 300.0f, 300.0f, {331, 505, 180, 180}},
        {"beyond what prints", 6000.0f, 3000.0f, {412, 586, 18, 18}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(t.NewDocument(750, 750, c.resolution), kSuccess) << c.name;
        t.print.calls.clear();
        t.print.drawn.clear();
        t.root.messages.clear();
        t.print.printAnswers = {0};
        EXPECT_EQ(Send(MsgTo::kBackbone, kMsgPrint, nullptr, 0), kSuccess) << c.name;
        EXPECT_EQ(t.backbone.GetPrintManager().GetResolution(), c.printedAt) << c.name;
        // The page size is asked for after the page begins and before drawing, since centring
        // needs it.
        EXPECT_EQ(t.print.calls, (Calls{"PrintDialog test", "BeginDocument", "BeginPage", "PageSize", "DrawImage",
                                        "EndPage", "EndDocument"}))
            << c.name;
        ASSERT_EQ(t.print.drawn.size(), 1u) << c.name;
        const host::FakePrint::Drawn& drawn = t.print.drawn[0];
        // All 750 pixels are handed over at any resolution; just the rectangle changes.
        EXPECT_EQ(drawn.width, 750) << c.name;
        EXPECT_EQ(drawn.height, 750) << c.name;
        EXPECT_NEAR(drawn.where.x, c.where.x, 1e-9) << c.name;
        EXPECT_NEAR(drawn.where.y, c.where.y, 1e-9) << c.name;
        EXPECT_NEAR(drawn.where.width, c.where.width, 1e-9) << c.name;
        EXPECT_NEAR(drawn.where.height, c.where.height, 1e-9) << c.name;
        EXPECT_TRUE(t.RootGot(kMsgPrint)) << c.name << ": forwarded";
    }
}

TEST_F(BackbonePrint, ACancelledPrintDialogPrintsNothingAndForwards) {
    ASSERT_EQ(t.NewDocument(750, 750, 75.0f), kSuccess);
    t.root.messages.clear();
    // 2 is a cancel, which counts as success and not as an error.
    t.print.printAnswers = {2};
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgPrint, nullptr, 0), kSuccess);
    EXPECT_EQ(t.print.calls, (Calls{"PrintDialog test"}));
    EXPECT_TRUE(t.print.drawn.empty());
    EXPECT_TRUE(t.RootGot(kMsgPrint));
}

TEST_F(BackbonePrint, NonZeroRunsThePageSetupAndReturnsItsCodeUnforwarded) {
    struct Case {
        const char* name;
        // Of the dialog's codes, 1 alone becomes an error.
        int32_t answer;
        int32_t result;
    } const cases[] = {
        {"accepted", 0, kSuccess},
        {"cancelled", 2, kSuccess},
        {"failed", 1, kCreateObjectError},
    };
    for (const Case& c : cases) {
        t.print.calls.clear();
        t.root.messages.clear();
        t.print.pageSetupAnswers = {c.answer};
        EXPECT_EQ(Send(MsgTo::kBackbone, kMsgPrint, nullptr, 1), c.result) << c.name;
        EXPECT_EQ(t.print.calls, (Calls{"PageSetupDialog"})) << c.name;
        EXPECT_TRUE(t.root.messages.empty()) << c.name;
    }
}

TEST(BackbonePrintWithoutCanvas, PrintingWithoutACanvasOnlyForwards) {
    Installed t;
    // This answer stays unused, because without a canvas the dialog is not opened.
    t.print.printAnswers = {0};
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgPrint, nullptr, 0), kSuccess);
    EXPECT_TRUE(t.print.calls.empty());
    EXPECT_TRUE(t.RootGot(kMsgPrint));
    EXPECT_EQ(Send(MsgTo::kBackbone, kMsgPrint, nullptr, 1), kCreateObjectError) << "no session yet";
}

}  // namespace backboneprinttest
