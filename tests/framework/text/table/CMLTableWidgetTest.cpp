// The multi-line table: measured rows, their geometry and scrolling, per-row colours,
// drawing and the moves of the cell image when rows change height.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "framework/imaging/image/CImNav.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "tests/framework/text/table/TableFixtures.h"

namespace {

using table_test::PixelAt;
using table_test::Recording;
using table_test::RectsText;
using table_test::TableTest;

class MLTable : public TableTest {
protected:
    // Rows of heights 24, 40, 24, 24, 24 (content 136) in a 100-pixel table.
    void FiveRows(CMLTableWidget& table) {
        Prepare(table, 100, 100, 5);
        // A text height of 32 and margins of 8 make row 1 40 high; the other rows keep the minimum
        // of 16 + 8 = 24.
        ASSERT_EQ(table.SetRowTextHeight(1, 32, 0), kSuccess);
    }
    // Expected heights come from the table's own renderer, so they hold for whatever line height
    // the font has. The width is that of the text, which is the column's width less 8 for the
    // margins.
    int32_t Lines(CMLTableWidget& table, const char16_t* text, int32_t width) {
        return table.normalRenderer.GetTextHeight(text, width);
    }
};

TEST_F(MLTable, EmptyRowsTakeTheMinimumAndMargins) {
    CMLTableWidget table;
    Prepare(table, 100, 100, 2);
    EXPECT_EQ(table.GetClassTag(), kMLTableWidgetClassTag);
    EXPECT_EQ(table.GetRowHeightOf(0), 24);
    EXPECT_EQ(table.GetRowTextHeight(1), 16);
    EXPECT_EQ(table.GetContentHeight(-1), 48);
    EXPECT_EQ(table.GetHoverHighlight(), 1);
}

TEST_F(MLTable, RowGeometryFollowsMeasuredHeights) {
    CMLTableWidget table;
    FiveRows(table);
    EXPECT_EQ(table.GetContentHeight(-1), 136);
    // A count of 2 adds up the rows above row 2, 24 + 40 = 64, and -1 stands for all rows.
    EXPECT_EQ(table.GetContentHeight(2), 64);
    EXPECT_EQ(table.GetContentHeight(0), 0);
    struct Case {
        int32_t y, row;
    };
    // A row owns its first line but not the one after its last: 23 is still row 0 and 24 is row 1.
    // Past the content the answer is the row count, 5, and above it -1, so a caller must check
    // both ends before using it as an index.
    for (const Case& c : {Case{30, 1}, Case{0, 0}, Case{23, 0}, Case{24, 1}, Case{63, 1}, Case{64, 2}, Case{136, 5},
                          Case{-1, -1}})
        EXPECT_EQ(table.GetRowAt(c.y), c.row) << "y " << c.y;
    EXPECT_EQ(table.GetRowTop(2), 64);
    EXPECT_EQ(table.GetRowTop(5), 136);
    ASSERT_EQ(table.ScrollTo(1000, 0), kSuccess);
    EXPECT_EQ(table.GetScrollOffset(), 36);
    EXPECT_EQ(table.GetRowTop(2), 28);
    EXPECT_EQ(table.GetRowAt(0), 1);
    EXPECT_EQ(table.IsRowVisible(0), 0);  // lines -36 .. -13
    EXPECT_EQ(table.IsRowVisible(1), 1);
    // The thumb takes the visible share of the track, 100 * 100 / 136 = 73 cut to whole pixels. At
    // the full offset it stands at the end of its travel, 100 - 73 = 27.
    EXPECT_EQ(table.GetThumbLength(100), 73);
    EXPECT_EQ(table.GetThumbPosition(100, 73), 27);
}

TEST_F(MLTable, ScrollingUsesTheMeasuredContent) {
    struct Case {
        const char* name;
        std::function<zResult(CMLTableWidget&)> scroll;
        int32_t offset;
    };
    // Each case starts from offset 0 with a range of 36. The thumb's travel is 27, so position 27
    // gives the whole range, while a thumb longer than its track has no travel and gives 0. A row
    // below the view is brought to its bottom edge: row 3 ends at 24 + 40 + 24 + 24 = 112, and 112
    // - 100 = 12.
    const Case cases[] = {
        {"fraction half", [](CMLTableWidget& t) { return t.ScrollToFraction(0.5f, 0); }, 18},
        {"fraction past the end", [](CMLTableWidget& t) { return t.ScrollToFraction(3.0f, 0); }, 36},
        {"thumb at the end", [](CMLTableWidget& t) { return t.ScrollToThumb(100, 73, zCPoint(0, 27), 0); }, 36},
        {"thumb at the top", [](CMLTableWidget& t) { return t.ScrollToThumb(100, 73, zCPoint(0, 0), 0); }, 0},
        {"thumb longer than its track", [](CMLTableWidget& t) { return t.ScrollToThumb(8, 10, zCPoint(0, 3), 0); }, 0},
        {"last row into view", [](CMLTableWidget& t) { return t.EnsureRowVisible(4, 0); }, 36},
        {"tall row into view", [](CMLTableWidget& t) { return t.EnsureRowVisible(3, 0); }, 12},
    };
    for (const Case& c : cases) {
        CMLTableWidget table;
        FiveRows(table);
        listener.events.clear();
        EXPECT_EQ(c.scroll(table), kSuccess) << c.name;
        EXPECT_EQ(table.GetScrollOffset(), c.offset) << c.name;
        // One event with id 3 is expected even where the offset stays at 0.
        EXPECT_EQ(listener.Ids(), "3") << c.name;
    }
    CMLTableWidget table;
    FiveRows(table);
    ASSERT_EQ(table.ScrollTo(30, 0), kSuccess);
    ASSERT_EQ(table.EnsureRowVisible(0, 0), kSuccess);
    EXPECT_EQ(table.GetScrollOffset(), 0) << "row above the view";
}

TEST_F(MLTable, RowsAreAsTallAsTheirTallestText) {
    CMLTableWidget table;
    Prepare(table, 260, 200, 2);
    ASSERT_EQ(table.AddColumn(60, 1, 0), kSuccess);  // column 0 becomes 260 wide, column 1 is 60
    const char16_t* longText = u"one two three four five six seven";
    const int32_t wrapped = Lines(table, longText, 60 - 8);
    const int32_t single = Lines(table, u"one", 1000);
    // Wrapped heights add 1.5 once to the lines, so two lines stay below twice a single height and
    // only three or more can pass.
    ASSERT_GT(wrapped, 2 * single) << "the text needs three lines";
    ASSERT_EQ(table.SetCellText(0, 1, zCString(longText), 0), kSuccess);
    // The short text is set last, so a height taken from the latest cell instead of the tallest
    // would show up here.
    ASSERT_EQ(table.SetCellText(0, 0, zCString(u"short"), 0), kSuccess);
    EXPECT_EQ(table.GetRowTextHeight(0), wrapped);
    EXPECT_EQ(table.GetRowHeightOf(0), wrapped + 8);
    EXPECT_EQ(table.GetRowHeightOf(1), 24);
}

TEST_F(MLTable, NewRowsAlternateTheirBackgrounds) {
    CMLTableWidget table;
    Prepare(table, 100, 100, 0);
    ASSERT_EQ(table.SetColour(0xFF0000FFu, 0), kSuccess);
    ASSERT_EQ(table.SetEvenRowColour(0xFFFF0000u, 0), kSuccess);
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(table.AppendRow(0), kSuccess);
    ASSERT_EQ(table.InsertRow(1, 0), kSuccess);
    // A row takes its colour from its index when it is created and keeps it when it moves. The
    // appended rows are red, blue, red, blue; the one inserted at 1 is blue, and the old rows 1 to
    // 3 move down unchanged.
    const CPixel expected[] = {0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u, 0xFF0000FFu};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(table.GetRowBackground(i), expected[i]) << "row " << i;
}

TEST_F(MLTable, ColumnWidthChangeRemeasuresAndKeepsTheTopRow) {
    CMLTableWidget table;
    Prepare(table, 200, 60, 6);
    ASSERT_EQ(table.AddColumn(120, 1, 0), kSuccess);
    const char16_t* text = u"alpha beta gamma delta epsilon";
    for (int32_t i = 0; i < 6; ++i) ASSERT_EQ(table.SetCellText(i, 1, zCString(text), 0), kSuccess);
    const int32_t before = table.GetRowTextHeight(0);
    // Rows 3 to 5 are at least 24 high each, 72 in all and more than the view of 60, so the offset
    // is not cut short and row 3 can reach the top.
    ASSERT_EQ(table.ScrollTo(table.GetContentHeight(3), 0), kSuccess);
    ASSERT_EQ(table.GetRowAt(0), 3);
    ASSERT_EQ(table.SetColumnWidth(1, 40, 0), kSuccess);
    EXPECT_EQ(table.GetRowTextHeight(0), Lines(table, text, 40 - 8));
    EXPECT_GT(table.GetRowTextHeight(0), before);
    // The rows above have grown, so the old offset would now point into an earlier row; the offset
    // has to be worked out again from the top row.
    EXPECT_EQ(table.GetRowAt(0), 3);
    EXPECT_EQ(table.GetRowTop(3), 0);
}

TEST_F(MLTable, NarrowingALoneColumnRewrapsItsRows) {
    CMLTableWidget table;
    Prepare(table, 300, 100, 2);
    const char16_t* text = u"alpha beta gamma delta epsilon";
    ASSERT_EQ(table.SetCellText(0, 0, zCString(text), 0), kSuccess);
    // The minimum of 16 applies when the text is lower than that.
    ASSERT_EQ(table.GetRowTextHeight(0), std::max(16, Lines(table, text, 300 - 8)));
    listener.events.clear();
    ASSERT_EQ(table.SetSize(70, 100, 0), kSuccess);
    EXPECT_EQ(table.GetRowTextHeight(0), Lines(table, text, 70 - 8));
    // Rules out a text that still fits on a single line, which would prove no wrapping.
    EXPECT_GT(table.GetRowTextHeight(0), 2 * Lines(table, u"alpha", 1000) - 2);
    // The lone column follows the table's width, and its text image has to shrink with it: 70 - 8
    // = 62.
    EXPECT_EQ(table.textAreaImages.data[0]->width, 62);
    EXPECT_EQ(listener.Ids(), "3 1 1 2");  // the top row kept in view, rows measured, size
}

TEST_F(MLTable, TextColourRedrawsTheRowAtOnce) {
    Recording<CMLTableWidget> table;
    Prepare(table, 80, 100, 2);
    // Without the shadow every inked pixel carries the text colour alone, which the loop below
    // relies on.
    ASSERT_EQ(table.SetTextShadow(0), kSuccess);
    ASSERT_EQ(table.SetCellText(0, 0, zCString(u"Hi"), 0), kSuccess);
    // Forgets what the setup marked and presented, so only the colour change is counted.
    table.dirty.clear();
    table.presents = 0;
    ASSERT_EQ(table.SetRowTextColour(0, 0xFFFF0000u, 1), kSuccess);
    const int32_t height = table.GetRowHeightOf(0);
    EXPECT_EQ(RectsText(table.dirty), "0,0,80," + std::to_string(height));
    EXPECT_EQ(table.presents, 1);
    int32_t ink = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const CPixel p = PixelAt(table.cellImage, x, y);
            // Pixels with no alpha hold no ink. The others are compared without their alpha, since
            // the edges of a glyph are only partly covered.
            if (!(p >> 24)) continue;
            ++ink;
            EXPECT_EQ(p & 0x00FFFFFFu, 0x00FF0000u);
        }
    EXPECT_GT(ink, 0);
}

TEST_F(MLTable, RefusesRowsOutsideTheTableAndHeightsBelowOne) {
    CMLTableWidget table;
    Prepare(table, 80, 100, 2);
    struct Case {
        const char* name;
        zResult result, expected;
    };
    // The calls run in order while the array is built, all on the same table, so the checks after
    // the loop show that none of them changed it. A row height of 8 is refused because the margins
    // use all of it, and the text colour setter reports a different error from the rest.
    const Case cases[] = {
        {"text height of row 2", table.SetRowTextHeight(2, 20, 0), kBadParameter},
        {"text height 0", table.SetRowTextHeight(0, 0, 0), kBadParameter},
        {"row height leaving no text", table.SetRowHeightOf(1, 8), kBadParameter},
        {"background of row -1", table.SetRowBackground(-1, 0xFF000000u, 0), kBadParameter},
        {"text colour of row 2", table.SetRowTextColour(2, 0xFF000000u, 0), kGenericFailure},
        {"minimum 0", table.SetRowHeight(0, 0), kBadParameter},
        {"text in row 3", table.SetCellText(3, 0, zCString(u"x"), 0), kBadParameter},
        {"insert at 4", table.InsertRow(4, 0), kBadParameter},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_EQ(table.GetRowTextHeight(2), 0);
    EXPECT_EQ(table.GetRowHeightOf(-1), 0);
    EXPECT_EQ(table.GetRowBackground(5), 0u);
    EXPECT_EQ(table.GetRowHeight(), 16);
    // Still two rows of 24, so neither the refused text nor the refused insertion added a row.
    EXPECT_EQ(table.GetContentHeight(-1), 48);
}

// Rows that grow or arrive move what lies below them in the cell image; the result
// equals a rendering from scratch (above the band a growth uncovers at the bottom).
TEST_F(MLTable, ChangedRowsMoveTheCellsBelow) {
    auto make = [&](CMLTableWidget& table) {
        Prepare(table, 90, 120, 5);
        for (int32_t i = 0; i < 5; ++i)
            ASSERT_EQ(table.SetCellText(i, 0, zCString((u"Row " + std::u16string(1, char16_t(u'A' + i))).c_str()), 0),
                      kSuccess);
    };
    struct Case {
        const char* name;
        std::function<void(CMLTableWidget&)> change;
        int32_t rendered;  // lines that must match
    };
    const Case cases[] = {
        {"longer text",
         [](CMLTableWidget& t) {
             ASSERT_EQ(t.SetCellText(1, 0, zCString(u"a much longer text that wraps"), 0), kSuccess);
         },
         120 - 24},
        {"taller row", [](CMLTableWidget& t) { ASSERT_EQ(t.SetRowTextHeight(0, 30, 0), kSuccess); }, 120 - 14},
        {"shorter row",
         [](CMLTableWidget& t) {
             ASSERT_EQ(t.SetRowTextHeight(2, 40, 0), kSuccess);
             ASSERT_EQ(t.SetRowTextHeight(2, 16, 0), kSuccess);
         },
         60},
        {"inserted row",
         [](CMLTableWidget& t) {
             ASSERT_EQ(t.InsertRow(1, 0), kSuccess);
             ASSERT_EQ(t.SetCellText(1, 0, zCString(u"New"), 0), kSuccess);
         },
         120},
    };
    for (const Case& c : cases) {
        CMLTableWidget changed, fresh;
        make(changed);
        make(fresh);
        c.change(changed);
        c.change(fresh);
        // Both tables get the same change, but this one then draws all its cells again, so a
        // difference can only come from the pixels the other one moved.
        ASSERT_EQ(fresh.RenderCells(fresh.LocalBounds()), kSuccess);
        int32_t differing = 0;
        for (int32_t y = 0; y < c.rendered; ++y)
            for (int32_t x = 0; x < 90; ++x)
                differing += PixelAt(changed.cellImage, x, y) != PixelAt(fresh.cellImage, x, y);
        EXPECT_EQ(differing, 0) << c.name;
    }
}

TEST_F(MLTable, DrawsEachRowsOwnBackground) {
    CMLTableWidget table;
    Prepare(table, 20, 100, 3);
    ASSERT_EQ(table.SetColour(0xFF0000FFu, 0), kSuccess);
    ASSERT_EQ(table.SetGridColour(0xFF808080u, 0), kSuccess);
    ASSERT_EQ(table.SetSelectionColour(0xFF00FF00u, 0), kSuccess);
    ASSERT_EQ(table.SetRowBackground(0, 0xFFFF0000u, 0), kSuccess);
    ASSERT_EQ(table.SetRowBackground(2, 0xFFFFFF00u, 0), kSuccess);
    ASSERT_EQ(table.SelectRow(1, 0), kSuccess);
    CImage target(20, 100);
    ASSERT_EQ(table.Draw(table.LocalBounds(), &target, 255), kSuccess);
    struct Case {
        int32_t y;
        CPixel colour;
    };
    const Case cases[] = {{0, 0xFFFF0000u},  {22, 0xFFFF0000u}, {23, 0xFF808080u}, {24, 0xFF00FF00u},
                          {47, 0xFF808080u}, {48, 0xFFFFFF00u}, {71, 0xFF808080u}, {72, 0xFF0000FFu},
                          {99, 0xFF0000FFu}};
    for (const Case& c : cases) EXPECT_EQ(PixelAt(target, 5, c.y), c.colour) << "line " << c.y;
}

TEST_F(MLTable, OpaqueTableDrawsTheGridOpaque) {
    CMLTableWidget table;
    Prepare(table, 20, 40, 1);
    table.SetOpaque(1);
    ASSERT_EQ(table.SetRowBackground(0, 0x40FF0000u, 0), kSuccess);
    CImage target(20, 40);
    ASSERT_EQ(table.Draw(table.LocalBounds(), &target, 255), kSuccess);
    EXPECT_EQ(PixelAt(target, 3, 23), 0xFF808080u);
    // The background's alpha of 0x40 is raised to full while its colour stays as it is, with no
    // blending.
    EXPECT_EQ(PixelAt(target, 3, 5), 0xFFFF0000u);
}

TEST_F(MLTable, HeartbeatMarksOnlyRowsThatExist) {
    CBackdrop backdrop;
    ASSERT_EQ(backdrop.SetSize(200, 200, 0), kSuccess);
    auto* table = new Recording<CMLTableWidget>;
    *table->GetLayoutSpec() = {.width = 100, .height = 100};
    table->visible = 1;
    ASSERT_EQ(backdrop.AddChild(table, 0), kSuccess);
    for (int32_t i = 0; i < 2; ++i) ASSERT_EQ(table->AppendRow(0), kSuccess);
    backdrop.rolloverWidget = table;
    shell.mouse = zCPoint(5, 30);
    table->OnHeartbeat();
    EXPECT_EQ(table->hoverRow, 1);
    table->dirty.clear();
    table->presents = 0;
    shell.mouse = zCPoint(5, 90);  // below the rows
    table->OnHeartbeat();
    // Below the rows the hover row becomes the row count, 2, which is no row. Only the row the
    // mouse left is marked, as left, top, right and bottom, and no rectangle is added for row 2.
    EXPECT_EQ(table->hoverRow, 2);
    EXPECT_EQ(RectsText(table->dirty), "0,24,100,48");
    EXPECT_EQ(table->presents, 1);
}

}  // namespace
