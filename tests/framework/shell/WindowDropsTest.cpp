/*
 * Sends file drops to fake host windows and follows them to the application's OpenDocuments.
 * SetWindowDropsEnabled is the switch in between: while it is off a drop goes nowhere, and turning
 * it on reaches windows already open as well as later ones. Each drop makes one call with its
 * paths in order, and a nonzero answer ends in an alert.
 */
#include "framework/shell/WindowDrops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/shell/ShellEntry.h"
#include "tests/framework/shell/ShellFixture.h"

class WindowDropsTest : public ShellTest {
protected:
    void TearDown() override {
        // The switch is not part of the fixture, so left on it would change what the next test's
        // windows accept.
        SetWindowDropsEnabled(false);
        ShellTest::TearDown();
    }
};

TEST_F(WindowDropsTest, EachDropOpensItsDocumentsOnce) {
    struct Row {
        const char* name;
        std::vector<std::string> paths;
    };
    const Row rows[] = {
        {"three files", {"/tmp/a.kvr", "/tmp/b c.png", "/tmp/\xC3\xA9t\xC3\xA9.psd"}},
        {"one file", {"/tmp/a.kvr"}},
        {"nothing to open (a text clipping)", {}},
    };
    LoggedWindow* window = MakeWindow();
    SetWindowDropsEnabled(true);
    // A drop with no files still makes one call, with an empty list.
    for (const Row& row : rows) {
        app.opened.clear();
        HostOf(window)->SendDrop(row.paths);
        ASSERT_EQ(app.opened.size(), 1u) << row.name;
        EXPECT_EQ(app.opened[0], row.paths) << row.name;
    }
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(WindowDropsTest, ARefusedDropIsReportedAsABadParameter) {
    LoggedWindow* window = MakeWindow();
    SetWindowDropsEnabled(true);
    app.openAnswer = 1;
    HostOf(window)->SendDrop({"/tmp/a.kvr"});
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_NE(alerts.shown[0].text.find("Zorvik drag & drop handler failed"), std::string::npos);
    // The refusal comes back as an error even with no paths. Without an application there is
    // nobody to ask, and that counts as success.
    EXPECT_EQ(HandleDroppedFiles(&app, {}), kBadParameter);
    EXPECT_EQ(HandleDroppedFiles(nullptr, {"/tmp/a.kvr"}), kSuccess);
}

TEST_F(WindowDropsTest, WindowsTakeDropsOnlyOnceEnabled) {
    LoggedWindow* before = MakeWindow();
    EXPECT_FALSE(HostOf(before)->acceptsDrops);
    HostOf(before)->SendDrop({"/tmp/a.kvr"});
    EXPECT_TRUE(app.opened.empty());
    SetWindowDropsEnabled(true);
    EXPECT_TRUE(HostOf(before)->acceptsDrops) << "a window open already";
    LoggedWindow* after = MakeWindow();
    EXPECT_TRUE(HostOf(after)->acceptsDrops) << "a window made later";
}

// StartApplication turns the switch on itself, so no call to SetWindowDropsEnabled is needed here.
TEST_F(WindowDropsTest, StartingTheApplicationEnablesDrops) {
    EXPECT_EQ(kSuccess, StartApplication(&app, zCString()));
    ASSERT_EQ(app.GetStartState(), 2);
    auto* main = static_cast<CMacWindow*>(GetCurrentWindowGlobal());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(HostOf(main)->acceptsDrops);
    HostOf(main)->SendDrop({"/tmp/x.kvr", "/tmp/y.kvr"});
    ASSERT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(app.opened[0].size(), 2u);
}
