// The table's model: columns, rows, cells, colours, sorting, its data block and
// destruction.

#include <gtest/gtest.h>

#include <string>

#include "framework/host/fake/FakeAlert.h"
#include "tests/framework/text/table/TableFixtures.h"
#include "tests/support/BytesFile.h"
#include "tests/support/RecordBytes.h"

namespace {

using table_test::Recording;
using table_test::TableTest;

// Checks the data a table keeps and the rules for changing it: columns and their positions, rows,
// cell contents, colours, sorting, and loading from a record. TableModel tests build a table with
// Prepare, change it through its setters and read it back with its getters or from the row
// objects. Sorting tests give each row its starting index as id through FillTexts, then read the
// new order with IdOrder. TableData wraps chunks in a record in memory and loads a table from it,
// with a fake alert that collects the messages shown. Event 1 in the listener's log stands for
// changed rows, 2 for changed columns and 3 for scrolling.
class TableModel : public TableTest {};

TEST_F(TableModel, LoneColumnTakesTheWidgetsWidth) {
    CTableWidget table;
    Prepare(table, 300, 100, 0);
    EXPECT_EQ(table.GetColumnCount(), 1);
    EXPECT_EQ(table.GetColumnWidth(0), 300);
    struct Case {
        int32_t x, column;
    };
    // The column covers x 0 to 299; the first pixel past it and negative positions belong to no
    // column.
    for (const Case& c : {Case{0, 0}, Case{150, 0}, Case{299, 0}, Case{300, -1}, Case{-1, -1}})
        EXPECT_EQ(table.GetColumnAt(c.x), c.column) << "x " << c.x;
}

TEST_F(TableModel, ColumnPositionsFollowWidths) {
    CTableWidget table;
    Prepare(table, 300, 100, 2);
    // The first column keeps the width of 300 it took from the widget, so the new one covers 300
    // to 399, beyond the widget's own edge.
    ASSERT_EQ(table.AddColumn(100, 1, 0), kSuccess);
    EXPECT_EQ(table.GetColumnWidth(0), 300);
    EXPECT_EQ(table.GetColumnLeft(1), 300);
    EXPECT_EQ(table.GetColumnAt(399), 1);
    EXPECT_EQ(table.GetColumnAt(400), -1);
    // Rows that already exist get a cell for the new column too, so a row's cells keep matching
    // the columns.
    EXPECT_EQ(table.GetRow(1)->cells.size, 2);
    EXPECT_EQ(listener.Ids(), "2");

    ASSERT_EQ(table.SetColumnWidth(0, 50, 0), kSuccess);
    // Positions are the sums of the widths to the left, so narrowing column 0 to 50 pulls column 1
    // from 300 to 50.
    EXPECT_EQ(table.GetColumnLeft(1), 50);
    EXPECT_EQ(table.GetColumnAt(49), 0);
    EXPECT_EQ(table.GetColumnAt(50), 1);
}

TEST_F(TableModel, NewRowsTakeTheirTextColour) {
    CTableWidget table;
    Prepare(table, 200, 100, 0);
    ASSERT_EQ(table.SetTextColour(0xFFFFFFFFu, 0, 0), kSuccess);
    ASSERT_EQ(table.AppendRow(0), kSuccess);
    // Inserting at 0 pushes the appended row to index 1. The inserted row has opaque black text
    // despite the table's white, which only the appended row takes.
    ASSERT_EQ(table.InsertRow(0, 0), kSuccess);
    CPixel colour = 0;
    ASSERT_EQ(table.GetRowTextColour(0, colour), kSuccess);
    EXPECT_EQ(colour, 0xFF000000u) << "inserted";
    ASSERT_EQ(table.GetRowTextColour(1, colour), kSuccess);
    EXPECT_EQ(colour, 0xFFFFFFFFu) << "appended";
    EXPECT_EQ(listener.Ids(), "1 1");
}

TEST_F(TableModel, TextColourReachesCellsOnlyWhenAsked) {
    CTableWidget table;
    Prepare(table, 200, 100, 1);
    CPixel colour = 0;
    ASSERT_EQ(table.SetTextColour(0xFF00FF00u, 0, 0), kSuccess);
    ASSERT_EQ(table.GetRowTextColour(0, colour), kSuccess);
    EXPECT_EQ(colour, 0xFF000000u);
    // The row stores the new colour while its cell keeps the old one, and GetRowTextColour reports
    // the cell's. With the second argument at 1 the cells change as well.
    EXPECT_EQ(table.GetRow(0)->rowTextColour, 0xFF00FF00u);
    ASSERT_EQ(table.SetTextColour(0xFF0000FFu, 1, 0), kSuccess);
    ASSERT_EQ(table.GetRowTextColour(0, colour), kSuccess);
    EXPECT_EQ(colour, 0xFF0000FFu);
}

TEST_F(TableModel, CellsKeepTextsImagesAndValues) {
    CTableWidget table;
    Prepare(table, 200, 100, 2);
    // A second argument of 0 makes this an image column; in SetColumnType the same value makes a
    // text column.
    ASSERT_EQ(table.AddColumn(50, 0, 0), kSuccess);
    ASSERT_EQ(table.SetCellText(0, 0, zCString(u""), 0), kSuccess);
    // An empty text is still a text: the getter returns a pointer to a terminator, while a cell
    // that was never set gives nullptr.
    ASSERT_NE(table.GetCellText(0, 0), nullptr);
    EXPECT_EQ(table.GetCellText(0, 0)[0], u'\0');
    EXPECT_EQ(table.GetCellText(1, 0), nullptr);
    ASSERT_EQ(table.SetCellText(1, 0, zCString(u"Ab"), 0), kSuccess);
    EXPECT_EQ(std::u16string(table.GetCellText(1, 0)), u"Ab");

    auto* owned = new CImage(2, 2);
    ASSERT_EQ(table.SetCellImage(0, 1, owned, 0), kSuccess);
    EXPECT_EQ(table.GetCellImage(0, 1), owned);
    EXPECT_EQ(table.GetCellText(0, 1), nullptr);
    CImage shared(3, 3);
    // The held flag keeps the table from deleting an image it does not own, here one on the stack.
    shared.held = 1;
    ASSERT_EQ(table.SetCellImage(0, 1, &shared, 0), kSuccess);  // deletes `owned`
    table.SetCellValue(1, 1, 77);
    EXPECT_EQ(table.GetCellValue(1, 1), 77u);
    table.SetRowId(1, 9);
    EXPECT_EQ(table.FindRowById(9), 1);
    EXPECT_EQ(table.FindRowById(8), -1);
    // This also takes the cell's pointer away before shared goes out of scope, which happens
    // before the table is destroyed because shared is declared later.
    ASSERT_EQ(table.DeleteAllRows(0), kSuccess);  // must leave the held image alone
    EXPECT_EQ(shared.width, 3);
}

TEST_F(TableModel, RefusesIndicesOutsideTheTable) {
    CTableWidget table;
    Prepare(table, 200, 100, 2);
    ASSERT_EQ(table.AddColumn(50, 0, 0), kSuccess);
    CImage image(2, 2);
    // Held, so that the table would not delete this stack object even if one of the calls took it.
    image.held = 1;
    CPixel colour = 0;
    struct Case {
        const char* name;
        zResult result, expected;
    };
    // The calls run while the array is filled, from top to bottom on the same table; the loop
    // below only compares the stored results. The row colour functions answer a bad row with
    // kGenericFailure, the others with kBadParameter.
    const Case cases[] = {
        {"text in an image column", table.SetCellText(0, 1, zCString(u"x"), 0), kBadParameter},
        {"image in a text column", table.SetCellImage(0, 0, &image, 0), kBadParameter},
        {"text in row 2", table.SetCellText(2, 0, zCString(u"x"), 0), kBadParameter},
        {"text in row -1", table.SetCellText(-1, 0, zCString(u"x"), 0), kBadParameter},
        {"text in column 2", table.SetCellText(0, 2, zCString(u"x"), 0), kBadParameter},
        {"image in row 5", table.SetCellImage(5, 1, &image, 0), kBadParameter},
        {"row colour of row 2", table.SetRowTextColour(2, 0xFFFF0000u, 0), kGenericFailure},
        {"row colour of row -1", table.GetRowTextColour(-1, colour), kGenericFailure},
        {"insert at 3", table.InsertRow(3, 0), kBadParameter},
        {"insert at -1", table.InsertRow(-1, 0), kBadParameter},
        {"delete row 2", table.DeleteRow(2, 0), kBadParameter},
        {"width of column 2", table.SetColumnWidth(2, 10, 0), kBadParameter},
        {"type of column -1", table.SetColumnType(-1, 1, 0), kBadParameter},
        {"fade of column 2", table.SetColumnLeftFade(2, 4, 0), kBadParameter},
        {"select row 2", table.SelectRow(2, 0), kBadParameter},
        {"deselect row -1", table.DeselectRow(-1, 0), kBadParameter},
        {"redraw row 9", table.RedrawRow(9, 0), kBadParameter},
        {"draw cell of row 2", table.DrawCell(2, 0, nullptr), kBadParameter},
        {"sort column 2", table.SortRows(2, 0, 1, 0), kBadParameter},
        {"row height 0", table.SetRowHeight(0, 0), kBadParameter},
        {"row height -3", table.SetRowHeight(-3, 0), kBadParameter},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    // The refused calls must have changed nothing: the row height and the row count are still
    // those from Prepare.
    EXPECT_EQ(table.GetRowHeight(), 16);
    EXPECT_EQ(table.GetRowCount(), 2);
    // Getters have no result code and answer a bad index with nullptr, or with 0 for values and
    // widths.
    EXPECT_EQ(table.GetCellText(2, 0), nullptr);
    EXPECT_EQ(table.GetCellImage(0, -1), nullptr);
    EXPECT_EQ(table.GetRow(2), nullptr);
    EXPECT_EQ(table.GetCellValue(7, 0), 0u);
    EXPECT_EQ(table.GetColumnWidth(3), 0);
    // These two return nothing, so the test can only show that they come back from indices that do
    // not exist.
    table.SetRowId(4, 1);
    table.SetCellValue(0, 9, 1);
}

TEST_F(TableModel, CellMarginBelowOneIsZero) {
    CTableWidget table;
    Prepare(table, 200, 100, 0);
    ASSERT_EQ(table.SetCellMargin(-5, 0), kSuccess);
    EXPECT_EQ(table.GetCellMargin(), 0);
    ASSERT_EQ(table.SetCellMargin(3, 0), kSuccess);
    EXPECT_EQ(table.GetCellMargin(), 3);
}

TEST_F(TableModel, ColumnTypeChangeEmptiesItsCells) {
    CTableWidget table;
    Prepare(table, 200, 100, 1);
    ASSERT_EQ(table.SetCellText(0, 0, zCString(u"gone"), 0), kSuccess);
    // The cell loses its text when the column turns to images, and turning the column back to text
    // does not restore it.
    ASSERT_EQ(table.SetColumnType(0, 1, 0), kSuccess);
    EXPECT_EQ(table.GetCellImage(0, 0), nullptr);
    ASSERT_EQ(table.SetColumnType(0, 0, 0), kSuccess);
    EXPECT_EQ(table.GetCellText(0, 0), nullptr);
}

// Fills column 0 of a fresh table with the texts (nullptr: an empty cell), ids 0, 1, ...
void FillTexts(CTableWidget& table, std::initializer_list<const char16_t*> texts) {
    int32_t row = 0;
    for (const char16_t* text : texts) {
        ASSERT_EQ(table.AppendRow(0), kSuccess);
        // The id records where the row started, which lets IdOrder show where a sort moved it.
        table.SetRowId(row, uint32_t(row));
        // With nullptr no text is set at all, which the table keeps apart from an empty text.
        if (text) {
            ASSERT_EQ(table.SetCellText(row, 0, zCString(text), 0), kSuccess);
        }
        ++row;
    }
}

std::string IdOrder(CTableWidget& table) {
    std::string out;
    // The ids are joined without a separator, so the result is clear only for ids from 0 to 9.
    for (int32_t i = 0; i < table.GetRowCount(); ++i) out += std::to_string(table.GetRowId(i));
    return out;
}

TEST_F(TableModel, SortsRowsByTheirCells) {
    struct Case {
        const char* name;
        int32_t numeric, ascending;
        const char* order;
    };
    // As text the order is alice, Bob, Carol and then the empty cell, so "1023". By code units the
    // capitals would come before "alice". As numbers the values are 10, 9 and 9.5, and the empty
    // cell comes before them all, so "3120". Descending gives the exact reverse in both cases.
    const Case cases[] = {
        {"text ascending", 0, 1, "1023"},
        {"text descending", 0, 0, "3201"},
        {"numbers ascending", 1, 1, "3120"},
        {"numbers descending", 1, 0, "0213"},
    };
    for (const Case& c : cases) {
        CTableWidget table;
        Prepare(table, 200, 100, 0);
        // "B.." and "a.." compare without case; 10 and 9 as numbers; row 3 is empty.
        FillTexts(table, {u"Bob 10", u"alice 9", u"Carol 9.5e0", nullptr});
        if (c.numeric) {
            for (int32_t i = 0; i < 3; ++i)
                ASSERT_EQ(table.SetCellText(i, 0, zCString(i == 0 ? u" +10" : i == 1 ? u"9x" : u"9.5e0"), 0), kSuccess);
        }
        ASSERT_EQ(table.SortRows(0, c.numeric, c.ascending, 0), kSuccess) << c.name;
        EXPECT_EQ(IdOrder(table), c.order) << c.name;
    }
}

TEST_F(TableModel, SortingMovesWholeRows) {
    CTableWidget table;
    Prepare(table, 200, 100, 0);
    FillTexts(table, {u"b", u"a"});
    ASSERT_EQ(table.SelectRow(0, 0), kSuccess);
    table.SetCellValue(0, 0, 5);
    ASSERT_EQ(table.SortRows(0, 0, 1, 0), kSuccess);
    // Row 0, the one with "b", moves to index 1, and its selection, cell value and text have to
    // arrive there with it.
    EXPECT_EQ(IdOrder(table), "10");
    EXPECT_EQ(table.GetRow(1)->selected, 1);
    EXPECT_EQ(table.GetCellValue(1, 0), 5u);
    EXPECT_EQ(std::u16string(table.GetCellText(1, 0)), u"b");
}

TEST_F(TableModel, SortsWithTheCallersComparator) {
    CTableWidget table;
    Prepare(table, 200, 100, 0);
    FillTexts(table, {u"x", u"y", u"z"});
    auto byIdDescending = [](const CTableRow* a, const CTableRow* b, uintptr_t context) -> int32_t {
        // The context reaches the comparator unchanged, here as the address of the call counter.
        ++*reinterpret_cast<int*>(context);
        // A positive result puts a after b, so the larger id comes first even though the sort is
        // ascending. Both ids are made signed before subtracting, since an unsigned difference
        // could not be negative.
        return int32_t(b->id) - int32_t(a->id);
    };
    int calls = 0;
    ASSERT_EQ(table.SortRowsWith(0, byIdDescending, reinterpret_cast<uintptr_t>(&calls), 1, 0), kSuccess);
    EXPECT_EQ(IdOrder(table), "210");
    // The exact number of calls depends on the sorting algorithm, so it is left open.
    EXPECT_GT(calls, 0);
}

TEST_F(TableModel, DeletingRowsPullsTheOffsetBack) {
    CTableWidget table;
    Prepare(table, 100, 100, 10);  // 160 pixels of rows
    ASSERT_EQ(table.ScrollTo(60, 0), kSuccess);
    ASSERT_EQ(table.DeleteRow(9, 0), kSuccess);
    // Nine rows take 144 pixels, so the largest offset is 144 - 100 = 44, and the old 60 is pulled
    // back to it.
    EXPECT_EQ(table.GetScrollOffset(), 44);  // 9 rows end at the bottom
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(table.DeleteRow(0, 0), kSuccess);
    // Six rows take 96 pixels, less than the 100 of the view, so there is nothing left to scroll.
    EXPECT_EQ(table.GetScrollOffset(), 0);
}

TEST_F(TableModel, DeletingAllRowsReportsRowsThenScroll) {
    CTableWidget table;
    Prepare(table, 100, 100, 3);
    ASSERT_EQ(table.DeleteAllRows(1), kSuccess);
    EXPECT_EQ(listener.Ids(), "1 3");
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[1].param, 1);
    listener.events.clear();
    // A failing answer to event 1 ends DeleteAllRows at once: the answer becomes its result and
    // event 3 is not sent. The table has no rows by now, yet event 1 is still reported.
    listener.answers[kCmdTable0001] = 9;
    EXPECT_EQ(table.DeleteAllRows(0), 9);
    EXPECT_EQ(listener.Ids(), "1");
}

TEST_F(TableModel, DestroyingATableTellsTheListenerNothing) {
    {
        CTableWidget table;
        Prepare(table, 100, 100, 3);
        // Clearing the log leaves the destructor at the end of this block as the only source of
        // events.
        listener.events.clear();
    }
    EXPECT_EQ(listener.Ids(), "");
}

class TableData : public TableTest {
protected:
    zResult Load(CTableWidget& table, const RecordBytes& chunks) {
        // The data block is the byte count of the chunks followed by the chunks themselves.
        const RecordBytes block = RecordBytes().I32(chunks.size()).Append(chunks);
        // Kept in a member so that the bytes outlive the call; the next Load replaces them.
        file = std::make_unique<BytesFile>(RecordBytes().Record("tbwg", 1, u"T\n", block).bytes());
        return table.LoadFromRes(1, &file->file, nullptr);
    }
    host::FakeAlert alerts;
    std::unique_ptr<BytesFile> file;
};

TEST_F(TableData, ReadsItsColourAsTheOddRowBackground) {
    CTableWidget table;
    // The colr chunk fills the same field that SetColour sets, the one used behind odd rows.
    ASSERT_EQ(Load(table, RecordBytes().Tag("colr").U32(0xFF102030u).Tag("vsbl").I32(1)), kSuccess);
    EXPECT_EQ(table.colour, 0xFF102030u);
    EXPECT_EQ(table.IsVisible(), 1);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(TableData, RefusesTheGlowAndBorderChunks) {
    for (const char* tag : {"glow", "brde"}) {
        CTableWidget table;
        // Without this, the alert from the first tag would satisfy the check for the second.
        alerts.shown.clear();
        EXPECT_NE(Load(table, RecordBytes().Tag(tag).I32(0)), kSuccess) << tag;
        ASSERT_FALSE(alerts.shown.empty()) << tag;
        EXPECT_NE(alerts.shown[0].text.find("Unrecognised chunk in widget."), std::string::npos) << tag;
    }
}

TEST_F(TableData, MadeFromItsRecord) {
    // The length 8 is the four bytes of the tag plus the four of the colour.
    const RecordBytes block = RecordBytes().I32(8).Tag("colr").U32(0xFF0000FFu);
    BytesFile bytes(RecordBytes().Record("tbwg", 4, u"List\n", block).bytes());
    CTableWidget* table = CTableWidget::CreateFromRes(4, &bytes.file, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->colour, 0xFF0000FFu);
    EXPECT_EQ(table->GetClassTag(), kTableWidgetClassTag);
    // CreateFromRes hands the new table to its caller, who has to delete it. For an id without a
    // record, such as 5, it returns nullptr.
    delete table;
    EXPECT_EQ(CTableWidget::CreateFromRes(5, &bytes.file, nullptr), nullptr);
}

}  // namespace
