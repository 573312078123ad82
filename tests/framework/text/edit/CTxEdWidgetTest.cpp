/*
 * Drives a one-line text field with keys, clicks, messages and draw calls, and compares its text,
 * caret, anchor, pixels and answers with expected values. A Field puts the widget into a backdrop,
 * and Start gives it text and a selection. Caret and anchor are places between characters, from 0
 * to the text's length; when they are equal nothing is selected. Held modifiers, the mouse, the
 * clock and the clipboard are state in the fakes, so a test sets them before the call that reads
 * them. Table tests build a fresh Field for each row, except the two click tables, which share
 * one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeClipboard.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "tests/framework/text/ShippedFonts.h"
#include "tests/support/FakeWidgetShell.h"
#include "tests/support/RecordingTarget.h"

namespace {

// A focused 9-pixel field with a width x 20 skin at (10, 10) of a window's backdrop,
// on a clock that moves only when told.
struct Field : ShippedFonts {
    // Focus comes last because root.focusedWidget records it, so the field has to be a child of
    // root first. The checks are EXPECT because the ASSERT macros return from the function and
    // cannot be used in a constructor.
    explicit Field(int32_t width = 200) {
        root.window = shell.TheWindow();
        root.visible = 1;
        EXPECT_EQ(root.SetSize(400, 60, 0), kSuccess);
        shell.root = &root;
        edit = new CTxEdWidget;
        *edit->GetLayoutSpec() = {.x = 10, .y = 10, .width = float(width), .height = 20};
        edit->visible = 1;
        EXPECT_EQ(edit->CTxImWidget::SetPixelSize(9, 0, 0), kSuccess);
        EXPECT_EQ(edit->SetImage(new CImage(width, 20), 0, 0), kSuccess);
        EXPECT_EQ(root.AddChild(edit, 0), kSuccess);
        edit->TakeFocus(0);
    }
    // Puts the text in and the selection from anchor to caret.
    void Start(const char16_t* text, int32_t caret, int32_t anchor) {
        // SetText leaves everything selected, so the caret is always placed afterwards. The first
        // SetCaret, with 0 as its second argument, moves caret and anchor together; the second,
        // with 1, moves the caret alone. Start(u"abc def", 1, 5) thus gives a leftward selection
        // from 5 to 1. A failed ASSERT here leaves Start but not the test that called it.
        ASSERT_EQ(edit->SetText(zCString(text), 1, 0), kSuccess);
        ASSERT_EQ(edit->SetCaret(anchor, 0, 0), kSuccess);
        ASSERT_EQ(edit->SetCaret(caret, 1, 0), kSuccess);
    }
    // Types each code; the last key's result and handled cell.
    int32_t Keys(const std::vector<int32_t>& codes) {
        // The cell is cleared before each code, so an earlier key's mark cannot pass for the last
        // one's. With no codes the result is 0 and the cell keeps its old value.
        int32_t result = 0;
        for (int32_t code : codes) {
            handled = 0;
            result = edit->OnKeyDown(&handled, code);
        }
        return result;
    }
    std::string Text() { return edit->GetText().ToUTF8(); }
    int32_t Click(int32_t x) {
        // The point is in the field's own coordinates, so x can come straight from PlaceX, and y =
        // 5 lies inside the height of 20. The cell is local, so a click does not disturb what Keys
        // left in handled.
        zHandledCell cell = 0;
        zCPoint point(x, 5);
        return edit->OnLeftDown(&cell, &point);
    }
    // The text child's x of the caret place (its left edge in the field).
    int32_t PlaceX(int32_t place) { return edit->text.bounds.left + edit->positions.data[place]; }

    // Members are destroyed in reverse order, so root goes before the shell whose window it points
    // at and before the clock, clipboard and alerts. The fonts come from the base class and
    // outlive them all.
    host::FakeClock clock{1000000};
    host::FakeClipboard clipboard;
    host::FakeAlert alerts;
    FakeWidgetShell shell;
    CBackdrop root;
    // Reached through root as its child; the test that deletes the field does so with
    // root.DeleteChild and then sets this to null.
    CTxEdWidget* edit = nullptr;
    zHandledCell handled = 0;
};

constexpr int32_t kShift = kKeyShift;
constexpr int32_t kCommand = kKeyCommand;

// Calls MoveCaret directly rather than through OnKeyDown, because OnKeyDown does not take an arrow
// while Command is held and the word moves could not be reached that way. An arrow without Shift
// on a selection only collapses it: with caret 5 and anchor 1, Left gives 1, not 4.
TEST(CTxEdWidget, CaretMoves) {
    struct Row {
        const char* name;
        int32_t caret, anchor;
        std::vector<int32_t> modifiers;
        int32_t key;
        int32_t caretAfter, anchorAfter;
    };
    // "abc def": places 0..7, the second word from 4.
    const Row rows[] = {
        {"left", 3, 3, {}, kKeyLeftArrow, 2, 2},
        {"left stops at 0", 0, 0, {}, kKeyLeftArrow, 0, 0},
        {"right stops at the end", 7, 7, {}, kKeyRightArrow, 7, 7},
        {"up is left", 3, 3, {}, kKeyUpArrow, 2, 2},
        {"down is right", 3, 3, {}, kKeyDownArrow, 4, 4},
        {"left ends a rightward selection at its start", 5, 1, {}, kKeyLeftArrow, 1, 1},
        {"right ends a rightward selection at its end", 5, 1, {}, kKeyRightArrow, 5, 5},
        {"right ends a leftward selection at its end", 1, 5, {}, kKeyRightArrow, 5, 5},
        {"left ends a leftward selection where it is", 1, 5, {}, kKeyLeftArrow, 1, 1},
        {"home", 5, 5, {}, kKeyHome, 0, 0},
        {"page up", 5, 5, {}, kKeyPageUp, 0, 0},
        {"end", 2, 2, {}, kKeyEnd, 7, 7},
        {"page down", 2, 2, {}, kKeyPageDown, 7, 7},
        {"command left inside a word", 6, 6, {kCommand}, kKeyLeftArrow, 4, 4},
        {"command left after its first letter", 5, 5, {kCommand}, kKeyLeftArrow, 4, 4},
        {"command left from a word start", 4, 4, {kCommand}, kKeyLeftArrow, 0, 0},
        {"command left from 1", 1, 1, {kCommand}, kKeyLeftArrow, 0, 0},
        {"command right from 0", 0, 0, {kCommand}, kKeyRightArrow, 4, 4},
        {"command right in the last word", 5, 5, {kCommand}, kKeyRightArrow, 7, 7},
        {"shift left extends", 3, 3, {kShift}, kKeyLeftArrow, 2, 3},
        {"shift right extends a selection", 4, 2, {kShift}, kKeyRightArrow, 5, 2},
        {"shift end", 2, 2, {kShift}, kKeyEnd, 7, 2},
        {"shift home", 6, 6, {kShift}, kKeyHome, 0, 6},
        {"shift command left", 7, 7, {kShift, kCommand}, kKeyLeftArrow, 4, 7},
    };
    for (const Row& row : rows) {
        Field f;
        f.Start(u"abc def", row.caret, row.anchor);
        // MoveCaret gets only the key code; the modifiers are read from the shell. Shift leaves
        // the anchor where it was, so Shift with Command and Left from 7 ends with caret 4 and
        // anchor 7.
        f.shell.keysDown = {row.modifiers.begin(), row.modifiers.end()};
        EXPECT_EQ(f.edit->MoveCaret(row.key), kSuccess) << row.name;
        EXPECT_EQ(f.edit->caret, row.caretAfter) << row.name;
        EXPECT_EQ(f.edit->anchor, row.anchorAfter) << row.name;
    }
}

// The result is 0 for taken and untaken keys alike, so the handled cell is what tells them apart.
// A key that is not taken must leave the caret at 2.
TEST(CTxEdWidget, NavigationKeysAreTaken) {
    struct Row {
        std::vector<int32_t> modifiers;
        int32_t key;
        bool taken;
        int32_t caretAfter;
    };
    const Row rows[] = {
        {{}, kKeyLeftArrow, true, 1}, {{kShift}, kKeyEnd, true, 3}, {{}, kKeyF1, false, 2},
        // With Command only the letter shortcuts are looked at.
        {{kCommand}, kKeyLeftArrow, false, 2},
    };
    for (const Row& row : rows) {
        Field f;
        f.Start(u"abc", 2, 2);
        f.shell.keysDown = {row.modifiers.begin(), row.modifiers.end()};
        EXPECT_EQ(f.Keys({row.key}), 0);
        EXPECT_EQ(f.handled != 0, row.taken) << row.key;
        EXPECT_EQ(f.edit->caret, row.caretAfter) << row.key;
    }
}

// A selection is removed as a whole, whichever end the caret is on, and the caret lands on its
// lower end: "abcd" with caret 1 and anchor 3 loses "bc" and leaves the caret at 1. Typing then
// inserts there, so 'z' over "bc" in "abc" gives "az" with the caret at 2. A code is cut to 16
// bits, which turns 0x10041 into 0x41, 'A'.
TEST(CTxEdWidget, TypingAndDeleting) {
    struct Row {
        const char* name;
        const char16_t* text;
        int32_t caret, anchor;
        std::vector<int32_t> keys;
        const char* after;
        int32_t caretAfter;
    };
    const Row rows[] = {
        {"insert at the caret", u"abc", 1, 1, {'X'}, "aXbc", 2},
        {"replace the selection", u"abc", 3, 1, {'z'}, "az", 2},
        {"backspace", u"abc", 2, 2, {kKeyBackspace}, "ac", 1},
        {"backspace at 0", u"abc", 0, 0, {kKeyBackspace}, "abc", 0},
        {"forward delete", u"abc", 1, 1, {kKeyForwardDelete}, "ac", 1},
        {"forward delete at the end", u"abc", 3, 3, {kKeyForwardDelete}, "abc", 3},
        {"backspace removes a selection", u"abcd", 1, 3, {kKeyBackspace}, "ad", 1},
        {"forward delete removes a selection", u"abcd", 3, 1, {kKeyForwardDelete}, "ad", 1},
        {"a character beyond 16 bits keeps its low unit", u"", 0, 0, {0x10041}, "A", 1},
        {"other control codes type nothing", u"ab", 1, 1, {1, 31}, "ab", 1},
    };
    // No modifier is held here. That matters for code 1, which types nothing in this table but
    // selects all in the clipboard table, where Command is down.
    for (const Row& row : rows) {
        Field f;
        f.Start(row.text, row.caret, row.anchor);
        EXPECT_EQ(f.Keys(row.keys), 0) << row.name;
        EXPECT_EQ(f.Text(), row.after) << row.name;
        EXPECT_EQ(f.edit->caret, row.caretAfter) << row.name;
        // The anchor is compared with caretAfter as well, since an edit, or a key with nothing to
        // delete, must leave no selection.
        EXPECT_EQ(f.edit->anchor, row.caretAfter) << row.name;
    }
}

TEST(CTxEdWidget, SetTextSelectsAllAndTypingReplacesIt) {
    Field f;
    ASSERT_EQ(f.edit->SetText(zCString(u"hello"), 1, 0), kSuccess);
    EXPECT_EQ(f.edit->anchor, 0);
    EXPECT_EQ(f.edit->caret, 5);
    // The selection runs from 0 to 5, so this one key takes the replacing path and removes all
    // five letters.
    f.Keys({'x'});
    EXPECT_EQ(f.Text(), "x");
}

TEST(CTxEdWidget, MaximumLengthSwallowsKeys) {
    Field f;
    // The limit counts the text as it would be after the edit. Text of exactly 3 characters is
    // still accepted, while a fourth would make 3 + 1 = 4 and is refused.
    f.edit->maxLength = 3;
    f.Start(u"abc", 3, 3);
    EXPECT_EQ(f.Keys({'d'}), 0);
    EXPECT_NE(f.handled, 0) << "swallowed, not passed on";
    EXPECT_EQ(f.Text(), "abc");
    // One character is selected, so the length stays 3 - 1 + 1 = 3 and the key goes through.
    f.Start(u"abc", 3, 2);
    f.Keys({'d'});
    EXPECT_EQ(f.Text(), "abd") << "a selected character makes room";
    // SetText refuses a text that is too long with kHandledResult, an answer that must stay
    // distinct from kSuccess.
    EXPECT_EQ(f.edit->SetText(zCString(u"abcd"), 1, 0), kHandledResult);
}

// The filter looks at where a character would land and at what the text already holds: a minus
// passes at place 0 and is refused at place 1, and a point needs a real field that has none yet. A
// refused key must not delete the selection first, so "12" with its second digit selected stays
// "12".
TEST(CTxEdWidget, NumericFilterOnKeys) {
    struct Row {
        const char* name;
        int32_t reals;
        const char16_t* text;
        int32_t caret, anchor;
        std::vector<int32_t> keys;
        const char* after;
    };
    const Row rows[] = {
        {"minus over a selected digit", 0, u"12", 2, 1, {'-'}, "12"},
        {"minus at the start", 0, u"12", 0, 0, {'-'}, "-12"},
        {"lone minus", 0, u"", 0, 0, {'-'}, "-"},
        {"decimal point in a real field", 1, u"1", 1, 1, {'.', '5'}, "1.5"},
        {"decimal point in an integer field", 0, u"1", 1, 1, {'.'}, "1"},
        {"second decimal point", 1, u"1.5", 3, 3, {'.'}, "1.5"},
        {"letter", 1, u"12", 2, 2, {'a'}, "12"},
        {"digit", 0, u"12", 1, 1, {'7'}, "172"},
        {"plus sign", 1, u"", 0, 0, {'+'}, ""},
    };
    for (const Row& row : rows) {
        Field f;
        f.Start(row.text, row.caret, row.anchor);
        // Switched on after Start, so the row's starting text goes in without passing the filter.
        f.edit->SetNumeric(1, row.reals);
        EXPECT_EQ(f.Keys(row.keys), 0) << row.name;
        // Refused characters count as handled too, so a key the filter drops does not travel on to
        // another widget.
        EXPECT_NE(f.handled, 0) << row.name;
        EXPECT_EQ(f.Text(), row.after) << row.name;
    }
}

TEST(CTxEdWidget, NumericFilterOnSetText) {
    struct Row {
        const char* name;
        int32_t numeric, reals;
        const char16_t* text;
        zResult result;
        const char* after;
    };
    const Row rows[] = {
        {"half rounds up", 1, 0, u"2.5", kSuccess, "3"},
        {"negative half rounds down", 1, 0, u"-2.5", kSuccess, "-3"},
        {"below half", 1, 0, u"2.49", kSuccess, "2"},
        {"integer stays", 1, 0, u"-17", kSuccess, "-17"},
        {"too large is held to the range", 1, 0, u"99999999999.5", kSuccess, "2147483647"},
        {"letters refused", 1, 0, u"abc", kHandledResult, "old"},
        {"real field keeps decimals", 1, 1, u"2.5", kSuccess, "2.5"},
        {"real field refuses letters", 1, 1, u"1e5", kHandledResult, "old"},
        {"plain field takes anything", 0, 1, u"abc", kSuccess, "abc"},
    };
    for (const Row& row : rows) {
        Field f;
        // Has to come before SetNumeric, since the filter would refuse these letters. A refused
        // SetText must leave this text in place.
        ASSERT_EQ(f.edit->SetText(zCString(u"old"), 1, 0), kSuccess);
        f.edit->SetNumeric(row.numeric, row.reals);
        EXPECT_EQ(f.edit->SetText(zCString(row.text), 1, 0), row.result) << row.name;
        EXPECT_EQ(f.Text(), row.after) << row.name;
    }
}

// Return and code 11 send the same command, Escape another, each with the field's own address as
// p1 so that the receiver can tell which field it came from. Tab is left unhandled and sends
// nothing.
TEST(CTxEdWidget, EnterEscapeAndTab) {
    struct Row {
        const char* name;
        int32_t key;
        uint32_t command;  // 0: nothing sent, not handled
    };
    const Row rows[] = {
        {"return", kKeyReturn, kCmdWidget0003},
        {"code 11", 11, kCmdWidget0003},
        {"escape", kKeyEscape, kCmdWidget0004},
        {"tab", kKeyTab, 0},
    };
    for (const Row& row : rows) {
        Field f;
        f.Start(u"ab", 1, 1);
        // Emptied after Start, so that the count below covers only what the key itself sends.
        f.shell.routed.clear();
        f.shell.routeAnswer = 0;
        EXPECT_EQ(f.Keys({row.key}), 0) << row.name;
        EXPECT_EQ(f.handled != 0, row.command != 0) << row.name;
        if (row.command == 0) {
            EXPECT_TRUE(f.shell.routed.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(f.shell.routed.size(), 1u) << row.name;
        EXPECT_EQ(f.shell.routed[0].id, row.command) << row.name;
        EXPECT_EQ(f.shell.routed[0].p1, reinterpret_cast<intptr_t>(f.edit)) << row.name;
    }
}

// With a notification target set, Return goes to the target instead of the window, and the
// target's answer becomes the result of OnKeyDown.
TEST(CTxEdWidget, EnterGoesToTheNotificationTarget) {
    Field f;
    RecordingTarget target;
    // 9 differs from the 0 that an ordinary key returns, so it can only have come from the target.
    target.onMessage = [](uint32_t, int64_t) { return 9; };
    f.edit->notifyTarget = &target;
    f.shell.routed.clear();
    EXPECT_EQ(f.Keys({kKeyReturn}), 9) << "the target's answer";
    ASSERT_EQ(target.messages.size(), 1u);
    EXPECT_EQ(target.messages[0].id, kCmdWidget0003);
    EXPECT_EQ(target.messages[0].set, 1);
    EXPECT_TRUE(f.shell.routed.empty());
}

// OnKeyDown checks the focus itself: called directly on a field without it, it returns 0, leaves
// the cell at 0 and types nothing.
TEST(CTxEdWidget, KeysNeedTheFocus) {
    Field f;
    f.Start(u"ab", 1, 1);
    CWidget other;
    other.visible = 1;
    ASSERT_EQ(f.root.AddChild(&other, 0), kSuccess);
    other.TakeFocus(0);
    EXPECT_EQ(f.Keys({'x'}), 0);
    EXPECT_EQ(f.handled, 0);
    EXPECT_EQ(f.Text(), "ab");
    // The widget is a local declared after f and so is destroyed first; detaching it keeps root
    // from holding a pointer to a dead child.
    ASSERT_EQ(f.root.DetachChild(&other, 0), kSuccess);
}

// ---- clipboard ----

TEST(CTxEdWidget, ClipboardTransfers) {
    // Clipboard keys are taken even when they change nothing. Copy and cut without a selection
    // leave the clipboard at "keep". A paste into a numeric field is accepted or refused whole and
    // is not rounded as SetText would do: "2.5" over "12" in an integer field leaves "12". Control
    // codes number the letters from A = 1, so C arrives as 3 and V as 22.
    struct Row {
        const char* name;
        int32_t numeric, reals;
        const char16_t* text;
        int32_t caret, anchor;
        std::vector<int32_t> keys;  // typed with Command held
        const char16_t* clipboardBefore;
        const char* after;
        const char16_t* clipboardAfter;
        // An empty paste has its own rules. Over a selection it acts as a delete and the caret
        // goes to the selection's start, 1 in that row; without a selection the caret goes from 3
        // to 0; in a numeric field text and caret stay as they were.
        int32_t caretAfter;
    };
    const Row rows[] = {
        {"copy without a selection", 0, 1, u"abc", 1, 1, {'c'}, u"keep", "abc", u"keep", 1},
        {"cut without a selection", 0, 1, u"abc", 1, 1, {'X'}, u"keep", "abc", u"keep", 1},
        {"copy", 0, 1, u"abc def", 7, 4, {'C'}, u"", "abc def", u"def", 7},
        {"cut", 0, 1, u"abc def", 7, 4, {'x'}, u"", "abc ", u"def", 4},
        {"paste over a selection", 0, 1, u"abc def", 3, 0, {'v'}, u"xy", "xy def", u"xy", 2},
        {"paste at the caret", 0, 1, u"ad", 1, 1, {'V'}, u"bc", "abcd", u"bc", 3},
        {"paste a number with a letter", 1, 1, u"12", 2, 2, {'v'}, u"12a", "12", u"12a", 2},
        {"paste a sign into an integer field", 1, 0, u"12", 2, 0, {'v'}, u"-3", "-3", u"-3", 2},
        {"paste a decimal into an integer field", 1, 0, u"12", 2, 0, {'v'}, u"2.5", "12", u"2.5", 2},
        {"paste nothing deletes the selection", 0, 1, u"abcd", 3, 1, {'v'}, u"", "ad", u"", 1},
        {"paste nothing without a selection", 0, 1, u"abcd", 3, 3, {'v'}, u"", "abcd", u"", 0},
        {"paste nothing into a number", 1, 1, u"12", 2, 0, {'v'}, u"", "12", u"", 2},
        {"select all", 0, 1, u"abc", 1, 1, {'a'}, u"", "abc", u"", 3},
        // The window hands Ctrl with a letter over as the letter's control code.
        {"select all as Ctrl+A comes", 0, 1, u"abc", 1, 1, {1}, u"", "abc", u"", 3},
        {"copy as Ctrl+C comes", 0, 1, u"abc def", 7, 4, {3}, u"", "abc def", u"def", 7},
        {"paste as Ctrl+V comes", 0, 1, u"ad", 1, 1, {22}, u"bc", "abcd", u"bc", 3},
    };
    for (const Row& row : rows) {
        Field f;
        f.Start(row.text, row.caret, row.anchor);
        f.edit->SetNumeric(row.numeric, row.reals);
        f.clipboard.text = row.clipboardBefore;
        // Command is held from here on; without it the same codes would be typed as letters.
        f.shell.keysDown = {kCommand};
        EXPECT_EQ(f.Keys(row.keys), 0) << row.name;
        EXPECT_NE(f.handled, 0) << row.name;
        EXPECT_EQ(f.Text(), row.after) << row.name;
        EXPECT_TRUE(f.clipboard.text == row.clipboardAfter) << row.name;
        EXPECT_EQ(f.edit->caret, row.caretAfter) << row.name;
    }
}

// The three messages use the same clipboard paths as the keys: 000B copies, 000A cuts and 000C
// pastes. Cutting "abc" out of "abc def" leaves " def", and the paste at its end gives " defabc".
// An id the field does not act on is answered with 0.
TEST(CTxEdWidget, EditMenuMessages) {
    Field f;
    f.Start(u"abc def", 3, 0);
    EXPECT_EQ(f.edit->HandleMessage(kCmdWidget000B, nullptr, 0, 1), kSuccess);
    EXPECT_TRUE(f.clipboard.text == u"abc");
    EXPECT_EQ(f.edit->HandleMessage(kCmdWidget000A, nullptr, 0, 1), kSuccess);
    EXPECT_EQ(f.Text(), " def");
    ASSERT_EQ(f.edit->SetCaret(4, 0, 0), kSuccess);
    EXPECT_EQ(f.edit->HandleMessage(kCmdWidget000C, nullptr, 0, 1), kSuccess);
    EXPECT_EQ(f.Text(), " defabc");
    EXPECT_EQ(f.edit->HandleMessage(0xF000000D, nullptr, 0, 1), 0);
}

// A clipboard answer of 5 becomes kOutOfMemory with one alert that names the operation. An answer
// of 2 to a paste is no error: the field returns kSuccess, shows nothing and keeps its text.
TEST(CTxEdWidget, ClipboardFailuresAreReported) {
    struct Row {
        const char* name;
        uint32_t message;
        int32_t setAnswer, getAnswer;
        zResult result;
        const char* reported;  // null: nothing
    };
    const Row rows[] = {
        {"copy refused", kCmdWidget000B, 5, 0, kOutOfMemory, "Failed to copy the requested text."},
        {"cut refused", kCmdWidget000A, 5, 0, kOutOfMemory, "Failed to cut the requested text."},
        {"paste out of memory", kCmdWidget000C, 0, 5, kOutOfMemory, "Failed to paste clipboard text."},
        {"paste answered 2", kCmdWidget000C, 0, 2, kSuccess, nullptr},
    };
    for (const Row& row : rows) {
        Field f;
        f.Start(u"abc", 3, 0);
        f.clipboard.setAnswer = row.setAnswer;
        f.clipboard.getAnswer = row.getAnswer;
        f.alerts.shown.clear();
        EXPECT_EQ(f.edit->HandleMessage(row.message, nullptr, 0, 1), row.result) << row.name;
        // Holds for each row although all the text is selected: a cut may delete only once the
        // clipboard has taken the text, and a paste may replace only once it has text to put in.
        // Otherwise a failure would lose the user's text.
        EXPECT_EQ(f.Text(), "abc") << row.name;
        if (!row.reported) {
            EXPECT_TRUE(f.alerts.shown.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(f.alerts.shown.size(), 1u) << row.name;
        EXPECT_NE(f.alerts.shown[0].text.find(row.reported), std::string::npos) << row.name;
    }
}

// ---- caret, selection and blink ----

TEST(CTxEdWidget, BlinkFollowsTheClock) {
    struct Row {
        int32_t period;
        int32_t ms;
        bool shown;
    };
    const Row rows[] = {
        {500, 0, true},    {500, 249, true},  {500, 250, false}, {500, 749, false},
        {500, 751, true},  {500, 1249, true}, {500, 1251, false}, {300, 149, true},
        {300, 150, false}, {300, 449, false}, {300, 451, true},  {300, 751, false},
    };
    for (const Row& row : rows) {
        Field f;
        f.edit->SetBlinkPeriod(row.period);
        EXPECT_EQ(f.edit->GetBlinkPeriod(), row.period);
        f.Start(u"ab", 1, 1);
        f.Keys({kKeyLeftArrow});  // every key restarts the blink
        f.clock.AdvanceMilliseconds(uint64_t(row.ms));
        // The phase is worked out from the clock on a heartbeat, so moving the clock alone would
        // change nothing. Phase 0 means shown, other values hidden.
        f.edit->OnHeartbeat();
        EXPECT_EQ(f.edit->caretPhase == 0, row.shown) << row.period << " ms " << row.ms;
    }
}

TEST(CTxEdWidget, NoBlinkWithoutTheFocus) {
    Field f;
    f.Start(u"ab", 1, 1);
    // Clearing root's pointer directly sends the field no focus message. Losing the focus by
    // message would set the phase to 1 and hide what is checked here.
    f.root.focusedWidget = nullptr;
    f.clock.AdvanceMilliseconds(300);
    f.edit->OnHeartbeat();
    EXPECT_EQ(f.edit->caretPhase, 0) << "unchanged";
}

TEST(CTxEdWidget, CaretGeometry) {
    Field f;
    f.Start(u"abc", 0, 0);
    // Set by hand so that the expected rows do not depend on the font: in a field 20 high the line
    // starts at (20 - 13) / 2 = 3.5 and ends at 16.5, and both halves round up.
    f.edit->text.renderer.lineHeight = 13;
    const zCRect atStart = f.edit->CaretRect();
    EXPECT_EQ(atStart.top, 4) << "round(3.5)";
    EXPECT_EQ(atStart.bottom, 17) << "round(16.5)";
    EXPECT_EQ(atStart.left, f.edit->text.bounds.left);
    EXPECT_EQ(atStart.right, f.edit->text.bounds.left + 2);
    ASSERT_EQ(f.edit->SetCaret(2, 0, 0), kSuccess);
    // The caret is 2 pixels wide and sits astride its place, starting 1 pixel before it. At place
    // 0 it starts on the text's edge instead, as checked above.
    EXPECT_EQ(f.edit->CaretRect().left, f.PlaceX(2) - 1);
    // The caret is now left of the anchor, and the rectangle still has to run from the lower place
    // to the higher.
    ASSERT_EQ(f.edit->SetCaret(0, 1, 0), kSuccess);
    const zCRect selection = f.edit->SelectionRect();
    EXPECT_EQ(selection.left, f.PlaceX(0));
    EXPECT_EQ(selection.right, f.PlaceX(2));
}

// Inversion flips the colour bits and keeps alpha: 0xFF102030 becomes 0xFFEFDFCF, since 0xFF -
// 0x10 = 0xEF and so on. A second inversion would bring the old colour back, so the check also
// catches a mark drawn twice. A selection ignores the blink phase, but both marks need the focus.
TEST(CTxEdWidget, DrawingInvertsCaretAndSelectionOnce) {
    struct Row {
        const char* name;
        int32_t caret, anchor;
        int32_t focused;
        int32_t phase;
        bool inverted;
    };
    const Row rows[] = {
        {"caret shown", 1, 1, 1, 0, true},
        {"caret hidden by the blink", 1, 1, 1, 50, false},
        {"selection whatever the blink", 2, 0, 1, 50, true},
        {"no focus, nothing", 2, 0, 0, 0, false},
    };
    for (const Row& row : rows) {
        Field f;
        f.Start(u"abc", row.caret, row.anchor);
        if (!row.focused) f.root.focusedWidget = nullptr;
        f.edit->caretPhase = row.phase;
        const zCRect mark = row.caret != row.anchor ? f.edit->SelectionRect() : f.edit->CaretRect();
        CImage target(400, 60);
        CImNav(&target, nullptr).Fill(0xFF102030u);
        ASSERT_EQ(f.edit->DrawCaret(zCRect(0, 0, 400, 60), &target, 255), kSuccess) << row.name;
        CImNav nav(&target, nullptr);
        // The target has the size of root and the field stands at (10, 10), so marks in field
        // coordinates are moved by 10 each way. The right edge is exclusive: the pixel at
        // mark.right keeps its colour.
        const CPixel inside = nav.At(10 + mark.left, 10 + mark.top);
        EXPECT_EQ(inside, row.inverted ? 0xFFEFDFCFu : 0xFF102030u) << row.name;
        EXPECT_EQ(nav.At(10 + mark.right, 10 + mark.top), 0xFF102030u) << row.name << ": right of the mark";
        EXPECT_EQ(target.originX, 0) << "origin restored";
    }
}

TEST(CTxEdWidget, OpaqueFieldInvertsOnlyOnTheOpaquePath) {
    Field f;
    f.Start(u"abc", 2, 0);
    const zCRect mark = f.edit->SelectionRect();
    // Both drawing passes run for either setting, and just one of them may invert the selection.
    // Target and field colour are black, so one inversion gives white, while none or two would
    // leave black.
    for (int32_t opaque : {0, 1}) {
        f.edit->opaque = opaque;
        CImage target(400, 60);
        CImNav(&target, nullptr).Fill(0xFF000000u);
        ASSERT_EQ(f.edit->SetColour(0xFF000000u, 0), kSuccess);
        ASSERT_EQ(f.edit->DrawTree(zCRect(0, 0, 400, 60), &target, 255), kSuccess);
        zCRect drawn;
        ASSERT_EQ(f.edit->RedrawOpaqueArea(zCRect(0, 0, 400, 60), &target, 255, drawn), kSuccess);
        const CPixel at = CImNav(&target, nullptr).At(10 + mark.left, 10 + mark.top);
        EXPECT_EQ(at & 0x00FFFFFFu, 0x00FFFFFFu) << "inverted exactly once, opaque " << opaque;
    }
}

// ---- the mouse ----

TEST(CTxEdWidget, ClickCounting) {
    struct Row {
        int32_t msSincePrevious;
        int32_t count;
        int32_t caret, anchor;  // "abc def" clicked inside 'e'
    };
    const Row rows[] = {
        {1000, 0, 5, 5}, {150, 1, 7, 4}, {150, 2, 7, 0}, {150, 3, 5, 5}, {250, 0, 5, 5},
    };
    Field f;
    f.Start(u"abc def", 0, 0);
    const int32_t inside = f.PlaceX(5) + 1;  // just right of e's left edge
    for (const Row& row : rows) {
        f.clock.AdvanceMilliseconds(uint64_t(row.msSincePrevious));
        f.shell.idlePasses = 0;
        // The button stays down for one idle pass. A click that starts a drag uses that pass up,
        // and one that does not leaves idlePasses at 0.
        f.shell.leftHeldFor = 1;
        EXPECT_EQ(f.Click(inside), 0);
        EXPECT_EQ(f.edit->clickCount, row.count) << row.msSincePrevious;
        EXPECT_EQ(f.edit->caret, row.caret) << "count " << row.count;
        EXPECT_EQ(f.edit->anchor, row.anchor) << "count " << row.count;
        EXPECT_EQ(f.shell.idlePasses, row.count == 0 ? 1 : 0) << "only a single click drags";
    }
}

TEST(CTxEdWidget, ClickHitRule) {
    Field f;
    f.Start(u"abc", 0, 0);
    const int32_t p1 = f.PlaceX(1), p2 = f.PlaceX(2), p3 = f.PlaceX(3);
    const int32_t w = p2 - p1;
    // With fewer than 3 pixels the two probes on b would not fall on different sides of the 60 %
    // line. At w = 3 the line is 1.8 pixels in and the probes sit at 0 and 2; at w = 2 it is 1.2
    // and the second probe, at 1, would be on the left side too.
    ASSERT_GE(w, 3);
    struct Row {
        const char* name;
        int32_t x;
        std::vector<int32_t> modifiers;
        int32_t caret;
    };
    const Row rows[] = {
        {"left 60 % of b", p1 + (w * 6) / 10 - 1, {}, 1},
        {"right 40 % of b", p2 - 1, {}, 2},
        {"right part of the last character", p3 - 1, {}, 3},
        {"beyond the text", p3 + 40, {}, 3},
        {"left of the text", 0, {}, 0},
        {"shift changes nothing", p2 - 1, {kShift}, 2},
    };
    for (const Row& row : rows) {
        // Long enough for each click to count as a first one; otherwise the later rows would
        // select a word or the whole text.
        f.clock.AdvanceMilliseconds(1000);
        // Selects all three characters before each click, so that a click which failed to collapse
        // the selection, or which extended it because of Shift, would show in the anchor.
        ASSERT_EQ(f.edit->SetCaret(0, 0, 0), kSuccess);
        ASSERT_EQ(f.edit->SetCaret(3, 1, 0), kSuccess);
        f.shell.keysDown = {row.modifiers.begin(), row.modifiers.end()};
        f.Click(row.x);
        EXPECT_EQ(f.edit->caret, row.caret) << row.name;
        EXPECT_EQ(f.edit->anchor, row.caret) << row.name << ": the selection collapses";
    }
}

TEST(CTxEdWidget, DragMovesTheCaretAlone) {
    Field f;
    f.Start(u"abc def", 0, 0);
    const int32_t start = f.PlaceX(1);
    f.shell.leftHeldFor = 3;
    int step = 0;
    // The drag loop runs inside OnLeftDown and calls this once per pass, so the mouse has to be
    // moved from here; by the time Click returns the drag is over. The move to just right of place
    // 6 comes on the second of three passes.
    f.shell.onIdle = [&] {
        // The mouse in screen coordinates: the window's content starts at (0, 0).
        if (++step == 2) f.shell.mouse = zCPoint(10 + f.PlaceX(6) + 1, 15);
    };
    f.clock.AdvanceMilliseconds(1000);
    f.Click(start);
    EXPECT_EQ(f.edit->anchor, 1) << "the anchor stays where the click put it";
    EXPECT_EQ(f.edit->caret, 6);
}

// The drag loop lets other code run, and that code may delete the field. After each pass the loop
// has to find out whether the field still exists before it touches a member.
TEST(CTxEdWidget, AFieldDeletedDuringItsDragIsLeftAlone) {
    Field f;
    f.Start(u"abc def", 0, 0);
    f.shell.leftHeldFor = 3;
    int step = 0;
    f.shell.onIdle = [&] {
        if (++step == 1) {
            ASSERT_EQ(f.root.DeleteChild(f.edit, 0), kSuccess);
            f.edit = nullptr;
        }
        // The mouse moves on each pass, so a loop that went on would have a new position to act
        // on.
        f.shell.mouse.x += 5;
    };
    f.clock.AdvanceMilliseconds(1000);
    zHandledCell cell = 0;
    zCPoint point(12, 5);
    // Keeps the address for the call, since f.edit becomes null while the call is running. The
    // object is gone when OnLeftDown returns, so nothing may be read through this pointer
    // afterwards.
    CTxEdWidget* edit = f.edit;
    EXPECT_EQ(edit->OnLeftDown(&cell, &point), kSuccess);
    EXPECT_EQ(step, 1) << "the drag ends with the pass that deleted the field";
}

// ---- focus ----

TEST(CTxEdWidget, FocusChanges) {
    Field f;
    f.edit->SetNumeric(1, 1);
    f.Start(u"12", 2, 0);
    // The argument after the command decides the direction: with 0 the field acts as the one that
    // has the focus and reports itself to the shell as numeric, and with its own address it acts
    // as the one giving the focus up.
    f.edit->DispatchCommand(kCmdWidget0001, 0, 0);
    EXPECT_EQ(f.shell.numericFieldFocused, 1) << "a focused numeric field";
    f.edit->DispatchCommand(kCmdWidget0001, reinterpret_cast<intptr_t>(f.edit), 0);
    EXPECT_EQ(f.edit->caret, f.edit->anchor) << "the selection goes";
    EXPECT_EQ(f.edit->caretPhase, 1) << "the caret stops showing";
    EXPECT_EQ(f.shell.numericFieldFocused, 0);
    f.edit->RequestFocus(0);
    EXPECT_EQ(f.edit->anchor, 0);
    EXPECT_EQ(f.edit->caret, 2) << "focusing by request selects all";
}

// ---- keeping the caret in view ----

TEST(CTxEdWidget, ScrollKeepsTheCaretInside) {
    Field f(40);
    f.Start(u"", 0, 0);
    for (int i = 0; i < 20; ++i) f.Keys({'m'});
    const int32_t width = f.edit->GetWidth();
    EXPECT_EQ(f.edit->text.bounds.right, width - 2) << "the new character ends 2 pixels inside";
    f.Keys({kKeyHome});
    EXPECT_EQ(f.edit->text.bounds.left, 2) << "Home slides the text back";
    f.Keys({kKeyEnd});
    // Leaves 20 - 17 = 3 letters, which fit again. The text must then give up its scrolled
    // position and not stay partly out of view on the left.
    for (int i = 0; i < 17; ++i) f.Keys({kKeyBackspace});
    EXPECT_EQ(f.edit->text.bounds.left, 2) << "a narrower text returns to its justified place";
}

TEST(CTxEdWidget, RightJustifiedTextSitsTwoPixelsFromTheRight) {
    Field f(100);
    ASSERT_EQ(f.edit->SetJustification(1, 1, 0), kSuccess);
    f.Start(u"ab", 2, 2);
    // Typing makes the text wider, so it has to grow to the left for its right edge to stay on the
    // margin.
    f.Keys({'c'});
    EXPECT_EQ(f.edit->text.bounds.right, f.edit->GetWidth() - 2);
}

}  // namespace
