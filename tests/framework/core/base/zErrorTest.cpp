/*
 * Checks how a result code becomes text and how that text reaches the user. GetErrorText fills a
 * string from a code, and ReportError puts that message and the caller's own line into one alert,
 * which FakeAlert records in its shown list. The reporting tests share global state:
 * gReportingError is 1 while an alert is up, and a zCHeldReports object silences reports for as
 * long as it lives. FormatAssertText stands apart and hands out one reused buffer.
 */
#include "framework/core/base/zError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/text/zCString.h"
#include "framework/host/fake/FakeAlert.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"

namespace {

TEST(GetErrorText, LooksUpTheCodesMessage) {
    struct Row {
        zResult code;
        const char* expected;
    } rows[] = {
        {0, "Success!"},
        {3, "Operation completed successfully"},
        {5, "Not enough memory to perform action."},
        {26, "Whatever you did, it was in really bad taste,\nwe implore you to reconsider."},
        {31, "An action that required a valid key to be found failed due to no key of that value being present in "
             "the dictionary."},
        {32, "Generic Failure."},
        {40, "Generic Failure."},
        {-3, "Generic Failure."},
    };
    // Codes without a message of their own, such as 40 and -3, get the generic text and still
    // return kSuccess: the result tells whether the text was assigned, not whether the code was
    // known.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        zCString text;
        EXPECT_EQ(GetErrorText(row.code, &text), kSuccess);
        EXPECT_EQ(text.Equals(row.expected), 1);
    }
}

// With nowhere to put the text, the code passed in comes back as the result, 7 here.
TEST(GetErrorText, NullStringReturnsTheCode) { EXPECT_EQ(GetErrorText(7, nullptr), 7); }

TEST(GetErrorText, ReturnsTheAssignmentsFailure) {
    zCString text(u"old");
    // Declared after the string, so that "old" is in place before allocations start to fail.
    FailingAlloc fail(0);
    EXPECT_EQ(GetErrorText(22, &text), kOutOfMemory);
    EXPECT_EQ(text.Equals("old"), 1);
}

class ReportErrorTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with no alerts
    // shown and fresh services.
    host::FakeAlert alert;
    FakeAppServices app;
};

TEST_F(ReportErrorTest, ShowsTitleMessageAndCallersLine) {
    struct Row {
        zResult code;
        const char* message;
        const char* text;
    } rows[] = {
        {5, nullptr, "Not enough memory to perform action."},
        {22, "Widget xpsp.", "A requested resource was not found.\nWidget xpsp."},
        {99, "x", "Generic Failure.\nx"},
        {1, "", "Generic Failure.\n"},
        {1, "caf\x8E", "Generic Failure.\ncaf\xC3\xA9"},  // Mac OS Roman in, UTF-8 to the host
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // The alert outlives the rows, so its list is emptied to let each row count exactly one.
        alert.shown.clear();
        ReportError(row.code, row.message);
        ASSERT_EQ(alert.shown.size(), 1u);
        EXPECT_EQ(alert.shown[0].title, "Error.");
        EXPECT_EQ(alert.shown[0].text, row.text);
        EXPECT_EQ(gReportingError, 0);
    }
}

// A handled result was told where it was handled (a refusal shows its own alert): a
// door that passes it on never shows "Handled result." after it.
TEST_F(ReportErrorTest, AHandledResultIsNeverToldAgain) {
    ReportError(kHandledResult, "The new layer could not be made.");
    EXPECT_TRUE(alert.shown.empty());
}

TEST_F(ReportErrorTest, ReportsWhileTheAlertIsUpAreDropped) {
    int inner = 0;
    // Plays the part of code that runs while the alert is open. If the report made in here showed
    // an alert of its own, the callback would run again and inner would go past 1.
    alert.onShow = [&] {
        EXPECT_EQ(gReportingError, 1);
        ++inner;
        ReportError(6, "inner");
    };
    ReportError(5, "outer");
    EXPECT_EQ(inner, 1);
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_EQ(alert.shown[0].text, "Not enough memory to perform action.\nouter");
    EXPECT_EQ(gReportingError, 0);
    // The callback would report a second time and expects to run inside an alert, so it is taken
    // out before checking that later reports show again. The total is then two: the outer one and
    // this one.
    alert.onShow = nullptr;
    ReportError(6, nullptr);
    EXPECT_EQ(alert.shown.size(), 2u);
}

// A task that tells its own failure once holds the reports of its steps, nested holds
// included, and only while it lasts.
TEST_F(ReportErrorTest, ReportsAreHeldWhileATaskHoldsThem) {
    {
        const zCHeldReports task;
        ReportError(kOutOfMemory, "a step");
        ReportProblem(zCString("Title"), zCString("a step's own alert"));
        {
            const zCHeldReports inner;
            ReportError(kCreateObjectError, "an inner step");
        }
        // The inner hold has ended but the outer one has not, so the next report must still be
        // silent.
        EXPECT_TRUE(ReportsHeld());
        ReportError(kCreateObjectError, "after the inner hold");
    }
    // Held reports are dropped, not queued: none appears once the hold ends, and the next report
    // gives the first alert.
    EXPECT_TRUE(alert.shown.empty());
    EXPECT_FALSE(ReportsHeld());
    ReportError(kOutOfMemory, "the task's reason");
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_EQ(alert.shown[0].text, "Not enough memory to perform action.\nthe task's reason");
}

TEST_F(ReportErrorTest, HoldsCursorsAndHeartbeatAndPutsThemBack) {
    struct Row {
        const char* name;
        int32_t heartbeat;
        int32_t systemCursor;
        int32_t widgetCursor;
    } rows[] = {
        {"running, arrow shown", 1, 1, 0},
        {"stopped, widget cursor", 0, 0, 1},
        {"running, no cursor", 1, 0, 0},
    };
    // The callback checks the state while the alert is up, the lines after ReportError the state
    // put back. The row with heartbeat 0 shows that the old value is restored, not that the
    // heartbeat is simply started again.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        app.heartbeat = row.heartbeat;
        app.systemCursor = row.systemCursor;
        app.widgetCursor = row.widgetCursor;
        alert.onShow = [&] {
            EXPECT_EQ(app.heartbeat, 0);
            EXPECT_EQ(app.systemCursor, 1);  // the user has an arrow over the alert
            EXPECT_EQ(app.widgetCursor, 0);
        };
        ReportError(1, nullptr);
        EXPECT_EQ(app.heartbeat, row.heartbeat);
        EXPECT_EQ(app.systemCursor, row.systemCursor);
        EXPECT_EQ(app.widgetCursor, row.widgetCursor);
    }
}

TEST_F(ReportErrorTest, OutOfMemoryStillShowsAnAlert) {
    {
        FailingAlloc fail(0);
        // There is no memory for the message, so the text arrives empty, but the alert still shows
        // and gReportingError still goes back to 0.
        ReportError(5, "lost");
    }
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_EQ(alert.shown[0].text, "");
    EXPECT_EQ(gReportingError, 0);
}

// Uses no fixture, so there is no FakeAppServices whose cursors and heartbeat could be held; the
// alert must not depend on them.
TEST(ReportErrorWithoutApplication, ShowsTheAlert) {
    host::FakeAlert alert;
    ReportError(9, nullptr);
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_EQ(alert.shown[0].text, "A file could not be located.");
}

TEST(FormatAssertText, GivesALengthPrefixedText) {
    const char expected[] = "Debug Assert: File:  paint.cpp   Line: 42\n";
    unsigned char* p = FormatAssertText("paint.cpp", 42);
    // The first byte holds the length and the text starts at p + 1.
    ASSERT_EQ(p[0], std::strlen(expected));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), expected);
    // Has to come after the checks above, as it overwrites the text p points to.
    EXPECT_EQ(FormatAssertText("x", -1), p);  // one buffer for all calls
}

TEST(FormatAssertText, LongNamesAreCutToWhatALengthByteCounts) {
    std::string name(400, 'n');
    unsigned char* p = FormatAssertText(name.c_str(), 7);
    // The name alone is longer than one byte can count, so the length stops at 255. The 21
    // characters of the prefix stay whole and the cut falls in the name.
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), 21), "Debug Assert: File:  ");
}

}  // namespace
