// Scrolling, thumbs, selection by clicks, hover tracking and the table events.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "tests/framework/text/table/TableFixtures.h"

namespace {

using table_test::Recording;
using table_test::RectsText;
using table_test::TableTest;

// Checks how a table turns scroll calls, clicks, mouse position and wheel turns into a scroll
// offset, a selection, a hover row and listener events. TableScroll works on tables alone,
// TableClicks calls the press handler directly, and TableHover puts a table inside a backdrop,
// because the hover row and the wheel depend on the widget under the mouse. The listener logs
// event numbers in order: here 3 follows a scroll, 6 announces a press, 5 a changed selection and
// 7 a click on a row. Calls that change the selection directly send none of these; clicks do.
class TableScroll : public TableTest {};

TEST_F(TableScroll, OffsetStaysWithinTheContent) {
    struct Case {
        const char* name;
        int32_t rows;
        std::function<zResult(CTableWidget&)> scroll;
        int32_t offset;
    };
    // Ten rows of 16 make 160 pixels in a view of 100, so the largest offset is 60. Given 8 rows,
    // the fraction runs over 128 - 100 = 28 instead, and -1 stands for the table's own rows. A
    // thumb of 62 on a track of 100 can travel 38, so y 19 is half way, offset 30. With no travel
    // the expected offset is the end, and with negative travel the top. Five rows need 80 pixels,
    // so nothing moves.
    const Case cases[] = {
        {"far down", 10, [](CTableWidget& t) { return t.ScrollTo(1000, 0); }, 60},
        {"above the top", 10, [](CTableWidget& t) { return t.ScrollTo(-5, 0); }, 0},
        {"half way", 10, [](CTableWidget& t) { return t.SetScrollFraction(0.5f, -1, 0); }, 30},
        {"fraction above 1", 10, [](CTableWidget& t) { return t.SetScrollFraction(7.0f, -1, 0); }, 60},
        {"fraction over 8 rows", 10, [](CTableWidget& t) { return t.SetScrollFraction(1.0f, 8, 0); }, 28},
        {"to the bottom", 10, [](CTableWidget& t) { return t.ScrollToBottom(); }, 60},
        {"to the top", 10, [](CTableWidget& t) { return t.ScrollToTop(); }, 0},
        {"a page down", 10, [](CTableWidget& t) { return t.ScrollDownPage(0); }, 60},
        {"a row down", 10, [](CTableWidget& t) { return t.ScrollDownRow(0); }, 16},
        {"a pixel down", 10, [](CTableWidget& t) { return t.ScrollDownPixel(0); }, 1},
        {"thumb half way", 10, [](CTableWidget& t) { return t.ScrollToThumb(100, 62, zCPoint(0, 19), 0); }, 30},
        {"thumb at the end", 10, [](CTableWidget& t) { return t.ScrollToThumb(100, 62, zCPoint(0, 38), 0); }, 60},
        {"thumb past the end", 10, [](CTableWidget& t) { return t.ScrollToThumb(100, 62, zCPoint(0, 90), 0); }, 60},
        {"thumb as long as its track", 10, [](CTableWidget& t) { return t.ScrollToThumb(10, 10, zCPoint(0, 3), 0); }, 60},
        {"thumb longer than its track", 10, [](CTableWidget& t) { return t.ScrollToThumb(8, 10, zCPoint(0, 3), 0); }, 0},
        {"rows that fit", 5, [](CTableWidget& t) { return t.ScrollTo(40, 0); }, 0},
        {"rows that fit, bottom", 5, [](CTableWidget& t) { return t.ScrollToBottom(); }, 0},
        {"rows that fit, page", 5, [](CTableWidget& t) { return t.ScrollDownPage(0); }, 0},
    };
    for (const Case& c : cases) {
        CTableWidget table;
        Prepare(table, 120, 100, c.rows);
        listener.events.clear();
        EXPECT_EQ(c.scroll(table), kSuccess) << c.name;
        EXPECT_EQ(table.GetScrollOffset(), c.offset) << c.name;
        // One scroll event is sent even where the offset stays as it was, as with rows that fit.
        EXPECT_EQ(listener.Ids(), "3") << c.name;
    }
}

TEST_F(TableScroll, PagesMoveOneRowLessThanAScreenful) {
    CTableWidget table;
    Prepare(table, 120, 100, 20);
    ASSERT_EQ(table.ScrollDownPage(0), kSuccess);
    // 100 / 16 gives 6 whole rows, less one kept for context, so a page is 5 * 16 = 80. Twenty
    // rows allow an offset up to 220, so the limit does not interfere here.
    EXPECT_EQ(table.GetScrollOffset(), 80);
    ASSERT_EQ(table.ScrollUpPage(0), kSuccess);
    EXPECT_EQ(table.GetScrollOffset(), 0);
}

TEST_F(TableScroll, ThumbFollowsTheOffset) {
    CTableWidget table;
    Prepare(table, 120, 100, 10);
    // The thumb takes the visible share of the track: 100 * 100 / 160 = 62.5, rounded down to 62.
    EXPECT_EQ(table.GetThumbLength(100), 62);
    struct Case {
        int32_t offset, position;
    };
    // The position is the offset's share of the 38 free pixels: 30 / 60 * 38 = 19.
    for (const Case& c : {Case{60, 38}, Case{30, 19}, Case{0, 0}}) {
        ASSERT_EQ(table.ScrollTo(c.offset, 0), kSuccess);
        EXPECT_EQ(table.GetThumbPosition(100, 62), c.position) << "offset " << c.offset;
    }
    // With all rows in view the thumb fills the track, and the scroll fraction is 0 instead of a
    // division by an empty scroll range.
    CTableWidget few;
    Prepare(few, 120, 100, 5);
    EXPECT_EQ(few.GetThumbLength(100), 100);
    EXPECT_EQ(few.GetThumbPosition(100, 62), 0);
    EXPECT_EQ(few.GetVisibleFraction(-1), 1.0f);
    EXPECT_EQ(few.GetScrollFraction(-1), 0.0f);
    ASSERT_EQ(table.ScrollTo(30, 0), kSuccess);
    EXPECT_FLOAT_EQ(table.GetScrollFraction(-1), 0.5f);
    EXPECT_FLOAT_EQ(table.GetVisibleFraction(-1), 100.0f / 160.0f);
}

TEST_F(TableScroll, EnsureRowVisibleScrollsTheLeastNeeded) {
    struct Case {
        const char* name;
        int32_t from, row, offset;
    };
    // A row above the view is brought to the top edge: 1 * 16 = 16. A row below it, or cut by its
    // lower edge, is brought to the bottom edge: row 7 ends at 128, so 128 - 100 = 28, and row 6
    // ends at 112, giving 12. Row 4 covers 64 to 79, inside 30 to 129, so the offset stays.
    const Case cases[] = {
        {"row above the view", 60, 1, 16},
        {"row below the view", 0, 7, 28},
        {"row cut at the bottom", 0, 6, 12},
        {"row in view", 30, 4, 30},
    };
    for (const Case& c : cases) {
        CTableWidget table;
        Prepare(table, 120, 100, 10);
        ASSERT_EQ(table.ScrollTo(c.from, 0), kSuccess);
        ASSERT_EQ(table.EnsureRowVisible(c.row, 0), kSuccess);
        EXPECT_EQ(table.GetScrollOffset(), c.offset) << c.name;
    }
}

TEST_F(TableScroll, RowGeometryAtAnOffset) {
    CTableWidget table;
    Prepare(table, 120, 100, 10);
    ASSERT_EQ(table.ScrollTo(20, 0), kSuccess);
    // Row 2 starts at 2 * 16 - 20 = 12. GetRowBottom gives the row's last line, 27, not the line
    // after it.
    EXPECT_EQ(table.GetRowTop(2), 12);
    EXPECT_EQ(table.GetRowBottom(2), 27);
    EXPECT_EQ(table.GetRowAt(0), 1);
    EXPECT_EQ(table.GetRowAt(12), 2);
    EXPECT_EQ(table.IsRowVisible(1), 1);   // lines -4 .. 11
    EXPECT_EQ(table.IsRowVisible(0), 0);   // ends at line -5
    EXPECT_EQ(table.IsRowVisible(7), 1);   // starts at line 92
    EXPECT_EQ(table.IsRowVisible(8), 0);   // starts at line 108
}

// Scrolling moves the rendered cells and renders what comes into view: the cell image
// equals one rendered from scratch at the new offset.
TEST_F(TableScroll, ScrolledCellsMatchAFreshRendering) {
    auto make = [&](CTableWidget& table) {
        Prepare(table, 90, 100, 30);
        ASSERT_EQ(table.AddColumn(40, 1, 0), kSuccess);
        // A different last character in each row makes a band copied to the wrong place show up as
        // differing pixels.
        for (int32_t row = 0; row < 30; ++row)
            ASSERT_EQ(
                table.SetCellText(row, 0, zCString((u"Row " + std::u16string(1, char16_t(u'A' + row))).c_str()), 0),
                kSuccess);
    };
    struct Case {
        const char* name;
        std::function<void(CTableWidget&)> scroll;
    };
    // The cases cover a move by whole rows, moves that leave rows cut at the edges, and both
    // directions, so new cells come into view at the bottom as well as at the top.
    const Case cases[] = {
        {"a row down", [](CTableWidget& t) { ASSERT_EQ(t.ScrollDownRow(0), kSuccess); }},
        {"a page down", [](CTableWidget& t) { ASSERT_EQ(t.ScrollDownPage(0), kSuccess); }},
        {"seven pixels down then three up",
         [](CTableWidget& t) {
             ASSERT_EQ(t.ScrollTo(7, 0), kSuccess);
             ASSERT_EQ(t.ScrollTo(4, 0), kSuccess);
         }},
        {"to the bottom and a page up",
         [](CTableWidget& t) {
             ASSERT_EQ(t.ScrollToBottom(), kSuccess);
             ASSERT_EQ(t.ScrollUpPage(0), kSuccess);
         }},
    };
    for (const Case& c : cases) {
        CTableWidget scrolled, fresh;
        make(scrolled);
        make(fresh);
        c.scroll(scrolled);
        // Setting the field moves no pixels; the RenderCells call then draws the whole area anew,
        // which gives a reference that did not go through the scrolling code.
        fresh.scrollOffset = scrolled.GetScrollOffset();
        ASSERT_EQ(fresh.RenderCells(fresh.LocalBounds()), kSuccess);
        int32_t differing = 0;
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 90; ++x)
                differing += table_test::PixelAt(scrolled.cellImage, x, y) != table_test::PixelAt(fresh.cellImage, x, y);
        EXPECT_EQ(differing, 0) << c.name;
    }
}

TEST_F(TableScroll, ScrollMarksTheMovedBandDirty) {
    Recording<CTableWidget> table;
    Prepare(table, 120, 100, 10);
    table.dirty.clear();
    ASSERT_EQ(table.ScrollTo(16, 0), kSuccess);
    // Moved cells and the newly shown band together cover the whole table, so all of it is dirty
    // and not just the 16 new lines.
    EXPECT_EQ(RectsText(table.dirty), "0,0,120,100");
}

class TableClicks : public TableTest {
protected:
    void SetUp() override {
        Prepare(table, 120, 100, 4);
        ASSERT_EQ(table.AddColumn(60, 1, 0), kSuccess);  // column 0: 0..119, column 1: 120..179
        // AddColumn reports an event of its own, which would otherwise come first in the clicks'
        // logs.
        listener.events.clear();
    }
    int32_t Click(int32_t x, int32_t y) {
        zHandledCell handled = 0;
        zCPoint p(x, y);
        const int32_t result = table.OnLeftDown(&handled, &p);
        // The press must be marked as handled by this table whatever its result, also when the
        // listener consumes it or returns an error.
        EXPECT_EQ(handled, reinterpret_cast<zHandledCell>(&table));
        return result;
    }
    std::string Selected() {
        std::string out;
        for (int32_t i = 0; i < table.GetRowCount(); ++i) out += table.GetRow(i)->selected ? '1' : '0';
        return out;
    }
    CTableWidget table;
};

TEST_F(TableClicks, PlainClickSelectsOnlyTheRow) {
    ASSERT_EQ(table.SelectRow(0, 0), kSuccess);
    ASSERT_EQ(table.SelectRow(3, 0), kSuccess);
    // x 130 lies in column 1, which starts at 120, and 20 / 16 is row 1. The event's cell holds
    // the column in x and the row in y.
    ASSERT_EQ(Click(130, 20), kSuccess);
    EXPECT_EQ(Selected(), "0100");
    EXPECT_EQ(listener.Ids(), "6 5 7");
    EXPECT_EQ(listener.events[0].cell.x, 1);
    EXPECT_EQ(listener.events[0].cell.y, 1);
    EXPECT_EQ(listener.events[2].cell.y, 1);
    EXPECT_EQ(listener.sender, &table);
    EXPECT_FALSE(listener.events[0].message);
}

TEST_F(TableClicks, ClickBelowTheRowsClearsTheSelection) {
    ASSERT_EQ(table.SelectRow(2, 0), kSuccess);
    ASSERT_EQ(Click(10, 80), kSuccess);
    EXPECT_EQ(Selected(), "0000");
    EXPECT_EQ(listener.Ids(), "6 5");
    // 80 / 16 = 5 is reported as it is, although the table has just rows 0 to 3. Event 7 is
    // missing since no row was hit.
    EXPECT_EQ(listener.events[0].cell.y, 5);
}

TEST_F(TableClicks, ListenerCanConsumeThePress) {
    ASSERT_EQ(table.SelectRow(2, 0), kSuccess);
    // Event 6 is sent before the selection changes, so the listener can stop the press.
    // kHandledResult ends it as a success; another failing answer, such as 12 below, goes back to
    // the caller unchanged.
    listener.answers[kCmdTable0006] = kHandledResult;
    EXPECT_EQ(Click(10, 5), kSuccess);
    EXPECT_EQ(Selected(), "0010");
    EXPECT_EQ(listener.Ids(), "6");
    listener.answers[kCmdTable0006] = 12;
    EXPECT_EQ(Click(10, 5), 12);
    EXPECT_EQ(Selected(), "0010");
}

TEST_F(TableClicks, CommandClickTogglesOrKeepsTheRow) {
    struct Case {
        const char* name;
        int32_t multiple;
        const char* before;
        int32_t row;
        const char* after;
    };
    const Case cases[] = {
        {"toggle off with multiple selection", 1, "1100", 1, "1000"},
        {"toggle on with multiple selection", 1, "1000", 2, "1010"},
        {"single selection keeps the row alone", 0, "0100", 1, "0100"},
        {"single selection moves to the row", 0, "1000", 3, "0001"},
    };
    shell.keysDown.insert(kKeyCommand);
    for (const Case& c : cases) {
        // Multiple selection has to be on while the starting state is built, since a state such as
        // "1100" has two selected rows. The mode under test is set only afterwards.
        ASSERT_EQ(table.SetMultipleSelection(1, 0), kSuccess);
        for (int32_t i = 0; i < 4; ++i)
            ASSERT_EQ(c.before[i] == '1' ? table.SelectRow(i, 0) : table.DeselectRow(i, 0), kSuccess);
        ASSERT_EQ(table.SetMultipleSelection(c.multiple, 0), kSuccess);
        listener.events.clear();
        // Row 3 is clicked at 3 * 16 + 3 = 51, a few pixels inside it.
        ASSERT_EQ(Click(5, c.row * 16 + 3), kSuccess) << c.name;
        EXPECT_EQ(Selected(), c.after) << c.name;
        EXPECT_EQ(listener.Ids(), "6 5 7") << c.name;
    }
}

TEST_F(TableClicks, UnselectableTableStillReportsTheClick) {
    table.SetSelectable(0);
    ASSERT_EQ(Click(5, 20), kSuccess);
    EXPECT_EQ(Selected(), "0000");
    EXPECT_EQ(listener.Ids(), "6 7");
}

TEST_F(TableClicks, MessageChannelCarriesTheEvents) {
    table.messageChannel = 1;
    ASSERT_EQ(Click(5, 20), kSuccess);
    EXPECT_EQ(listener.Ids(), "6 5 7");
    // With messageChannel set, the same events in the same order arrive as messages; by default
    // the flag is false.
    EXPECT_TRUE(listener.events[1].message);
    EXPECT_EQ(listener.sender, &table);
}

TEST_F(TableClicks, WorksWithoutAListener) {
    table.listener = nullptr;
    EXPECT_EQ(Click(5, 20), kSuccess);
    EXPECT_EQ(Selected(), "0100");
    EXPECT_EQ(table.ScrollTo(10, 0), kSuccess);
}

TEST_F(TableClicks, SelectionRules) {
    ASSERT_EQ(table.SetMultipleSelection(0, 0), kSuccess);
    ASSERT_EQ(table.SelectAllRows(1, 0), kSuccess);
    // In single mode each newly selected row replaces the one before, so the last row remains.
    EXPECT_EQ(Selected(), "0001") << "select all, single";
    ASSERT_EQ(table.SetMultipleSelection(1, 0), kSuccess);
    ASSERT_EQ(table.SelectAllRows(1, 0), kSuccess);
    EXPECT_EQ(Selected(), "1111") << "select all, multiple";
    EXPECT_EQ(table.CountSelectedRows(), 4);
    ASSERT_EQ(table.SelectAllRows(0, 0), kSuccess);
    ASSERT_EQ(table.SelectRow(1, 0), kSuccess);
    ASSERT_EQ(table.SelectRow(3, 0), kSuccess);
    // The search starts at the given row and includes it: from 2 it finds 3, and from 4, past the
    // last row, it gives -1.
    EXPECT_EQ(table.FindSelectedRow(2), 3);
    EXPECT_EQ(table.FindSelectedRow(4), -1);
    ASSERT_EQ(table.SetMultipleSelection(0, 0), kSuccess);
    // Rows 1 and 3 were selected; turning multiple selection off keeps the first of them.
    EXPECT_EQ(Selected(), "0100") << "multiple turned off";
    ASSERT_EQ(table.SelectOnlyRow(2, 0), kSuccess);
    EXPECT_EQ(Selected(), "0010");
    EXPECT_EQ(listener.Ids(), "");
}

class TableHover : public TableTest {
protected:
    void SetUp() override {
        ASSERT_EQ(backdrop.SetSize(300, 300, 0), kSuccess);
        table = new Recording<CTableWidget>;
        *table->GetLayoutSpec() = {.x = 10, .y = 20, .width = 120, .height = 100};
        table->visible = 1;
        ASSERT_EQ(backdrop.AddChild(table, 0), kSuccess);
        ASSERT_EQ(table->AppendRow(0), kSuccess);
        for (int32_t i = 0; i < 9; ++i) ASSERT_EQ(table->AppendRow(0), kSuccess);
        shell.root = &backdrop;
        // The hover row is taken up only while the table is the backdrop's rollover widget.
        backdrop.rolloverWidget = table;
    }
    // The table sits at (10, 20) in the backdrop, so this point is 5 pixels inside the row. It
    // holds only while the table is not scrolled.
    void MouseAtRow(int32_t row) { shell.mouse = zCPoint(15, 20 + row * 16 + 5); }
    CBackdrop backdrop;
    Recording<CTableWidget>* table;
};

TEST_F(TableHover, HeartbeatMarksTheOldAndNewRowOnce) {
    ASSERT_EQ(table->SetHoverHighlight(1, 0), kSuccess);
    MouseAtRow(3);
    table->OnHeartbeat();
    EXPECT_EQ(table->hoverRow, 3);
    MouseAtRow(4);
    table->dirty.clear();
    table->presents = 0;
    table->OnHeartbeat();
    EXPECT_EQ(RectsText(table->dirty), "0,48,120,64 0,64,120,80");
    EXPECT_EQ(table->presents, 1);
    table->dirty.clear();
    // The mouse has not moved since the last heartbeat, so nothing may be marked dirty.
    table->OnHeartbeat();
    EXPECT_EQ(RectsText(table->dirty), "");
}

TEST_F(TableHover, NoHoverAwayFromTheTableOrWhenOff) {
    MouseAtRow(2);
    table->OnHeartbeat();
    EXPECT_EQ(table->hoverRow, kNoHoverRow) << "highlight off";
    ASSERT_EQ(table->SetHoverHighlight(1, 0), kSuccess);
    backdrop.rolloverWidget = &backdrop;
    table->OnHeartbeat();
    EXPECT_EQ(table->hoverRow, kNoHoverRow) << "another rollover widget";
    backdrop.rolloverWidget = table;
    table->OnHeartbeat();
    EXPECT_EQ(table->hoverRow, 2);
    ASSERT_EQ(table->SetHoverColour(0xFF00FF00u, 0), kSuccess);
    // Setting the hover colour drops the current hover row; it stays unset until a later heartbeat
    // finds it again.
    EXPECT_EQ(table->hoverRow, kNoHoverRow);
}

TEST_F(TableHover, WheelScrollsUnlessAnotherFocusableWidgetIsUnderTheMouse) {
    table->SetWheelStep(2);
    zHandledCell handled = 0;
    // A negative turn scrolls down by the step in rows: 2 * 16 = 32.
    ASSERT_EQ(table->ScrollByWheel(&handled, -1), kSuccess);
    EXPECT_EQ(table->GetScrollOffset(), 32);
    EXPECT_EQ(handled, reinterpret_cast<zHandledCell>(table));
    ASSERT_EQ(table->ScrollByWheel(&handled, 1), kSuccess);
    EXPECT_EQ(table->GetScrollOffset(), 0);
    auto* other = new CWidget;
    ASSERT_EQ(backdrop.AddChild(other, 0), kSuccess);
    backdrop.rolloverWidget = other;
    // Cleared so that the check below shows the table left the wheel event to others. The call
    // still returns success.
    handled = 0;
    ASSERT_EQ(table->ScrollByWheel(&handled, -1), kSuccess);
    EXPECT_EQ(table->GetScrollOffset(), 0);
    EXPECT_EQ(handled, 0);
}

}  // namespace
