// Rendering: row backgrounds, fitted images, fades, the drop shadow, text placement
// and the re-rendering steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "framework/imaging/image/CImNav.h"
#include "tests/framework/text/table/TableFixtures.h"

namespace {

using table_test::PixelAt;
using table_test::Recording;
using table_test::RectsText;
using table_test::TableTest;

// Checks the pixels a table widget produces, both when it draws itself over a white target and
// when it renders its cells into its own cellImage. Tests of backgrounds, grid lines and opacity
// go through DrawOver and read the returned target. Tests of pictures, fades, shadows and text
// read cellImage directly, since the setters bring it up to date without a draw call. The last
// tests look at what a change leaves behind: dirty rectangles, presents, listener events and the
// scroll offset. The expected numbers rest on rows 16 pixels high and a cell margin of 8.
class TableRender : public TableTest {
protected:
    // Draws the whole table over an opaque white target of its size.
    CImage& DrawOver(CTableWidget& table, int32_t opacity) {
        // EXPECT is used because a gtest ASSERT needs a function that returns void. The returned
        // reference is to the shared target, so the next DrawOver overwrites what it shows.
        EXPECT_EQ(kSuccess, target.SetSize(table.GetWidth(), table.GetHeight()));
        CImNav(&target, nullptr).Fill(0xFFFFFFFFu);
        EXPECT_EQ(table.Draw(table.LocalBounds(), &target, opacity), kSuccess);
        return target;
    }
    // An image column of the table's only column, fed a solid picture of w x h.
    void ImageCell(CTableWidget& table, int32_t w, int32_t h, CPixel colour, int32_t justification) {
        // Here 1 makes an image column, while in AddColumn a second argument of 1 makes a text
        // column. This must come before SetCellImage, which refuses a text column.
        ASSERT_EQ(table.SetColumnType(0, 1, 0), kSuccess);
        ASSERT_EQ(table.SetColumnJustification(0, justification, 0), kSuccess);
        // The table takes over this heap image and deletes it later, because its held flag is not
        // set.
        auto* picture = new CImage(w, h);
        CImNav(picture, nullptr).Fill(colour);
        ASSERT_EQ(table.SetCellImage(0, 0, picture, 0), kSuccess);
    }
    CImage target;
};

// All five are opaque and differ from each other and from the white target, so one pixel tells
// which layer was painted last.
constexpr CPixel kEven = 0xFFFF0000u, kOdd = 0xFF0000FFu, kSelection = 0xFF00FF00u, kHover = 0xFFFFFF00u,
                 kGrid = 0xFF808080u;

void Colour(CTableWidget& table) {
    // The table's plain colour serves as the background of the odd rows; the even rows have a
    // setter of their own.
    ASSERT_EQ(table.SetColour(kOdd, 0), kSuccess);
    ASSERT_EQ(table.SetEvenRowColour(kEven, 0), kSuccess);
    ASSERT_EQ(table.SetSelectionColour(kSelection, 0), kSuccess);
    ASSERT_EQ(table.SetHoverColour(kHover, 0), kSuccess);
    ASSERT_EQ(table.SetGridColour(kGrid, 0), kSuccess);
}

TEST_F(TableRender, EmptyTableAlternatesByLineRow) {
    CTableWidget table;
    Prepare(table, 20, 40, 0);
    Colour(table);
    CImage& out = DrawOver(table, 255);
    struct Case {
        int32_t y;
        CPixel colour;
    };
    for (const Case& c : {Case{0, kEven}, Case{15, kEven}, Case{16, kOdd}, Case{31, kOdd}, Case{32, kEven}})
        EXPECT_EQ(PixelAt(out, 7, c.y), c.colour) << "line " << c.y;
}

TEST_F(TableRender, SelectionHoverAndGridLines) {
    CTableWidget table;
    Prepare(table, 20, 80, 4);
    Colour(table);
    ASSERT_EQ(table.SelectRow(1, 0), kSuccess);
    ASSERT_EQ(table.SetHoverHighlight(1, 0), kSuccess);
    struct Case {
        const char* name;
        int32_t hover, y;
        CPixel colour;
    };
    const Case cases[] = {
        {"even row", 2, 0, kEven},
        {"grid under an even row", 2, 15, kGrid},
        {"selected row", 2, 16, kSelection},
        {"grid under the selected row", 2, 31, kGrid},
        {"hover row", 2, 32, kHover},
        {"grid under the hover row", 2, 47, kGrid},
        {"selected row under the mouse", 1, 20, kSelection},
        {"below the rows", 2, 64, kEven},
        {"no grid below the rows", 2, 79, kEven},
        {"hover below the rows", 4, 70, kEven},
    };
    for (const Case& c : cases) {
        // Setting the field directly stands in for a heartbeat with the mouse over that row.
        table.hoverRow = c.hover;
        EXPECT_EQ(PixelAt(DrawOver(table, 255), 3, c.y), c.colour) << c.name;
    }
    ASSERT_EQ(table.SetGridLines(0, 0), kSuccess);
    EXPECT_EQ(PixelAt(DrawOver(table, 255), 3, 15), kEven) << "grid lines off";
}

TEST_F(TableRender, OpacityScalesTheBackground) {
    CTableWidget table;
    Prepare(table, 10, 16, 0);
    ASSERT_EQ(table.SetEvenRowColour(0xFF000000u, 0), kSuccess);
    struct Case {
        int32_t opacity;
        CPixel expected;
    };
    // Black at opacity 128 over white leaves about half the brightness, 0x80 in each colour
    // channel, while the target itself stays opaque.
    for (const Case& c : {Case{0, 0xFFFFFFFFu}, Case{128, 0xFF808080u}, Case{255, 0xFF000000u}})
        EXPECT_EQ(PixelAt(DrawOver(table, c.opacity), 2, 2), c.expected) << "opacity " << c.opacity;
}

// The fitted picture's rectangle in the cell image, for a 40-wide table whose text
// area is 32 x 16 from x 8.
TEST_F(TableRender, PicturesFitTheirCell) {
    struct Case {
        const char* name;
        int32_t w, h, justification;
        zCRect expected;
    };
    // A picture larger than the 32 x 16 area shrinks in proportion: 64 x 8 becomes 32 x 4, with
    // its top at (16 - 4) / 2 = 6. A smaller one keeps its size and is placed between x 8 and 32,
    // leaving a margin on both sides: right justified it starts at 32 - 4 = 28, centred at 8 + (24
    // - 4) / 2 = 18.
    const Case cases[] = {
        {"larger: halved, centred vertically", 64, 8, 0, zCRect(8, 6, 40, 10)},
        {"smaller: copied", 4, 2, 0, zCRect(8, 7, 12, 9)},
        {"right justified", 4, 2, 1, zCRect(28, 7, 32, 9)},
        {"centred", 4, 2, 2, zCRect(18, 7, 22, 9)},
        {"taller: scaled to the height", 8, 32, 0, zCRect(8, 0, 12, 16)},
    };
    for (const Case& c : cases) {
        CTableWidget table;
        Prepare(table, 40, 16, 1);
        // A shadow would colour pixels outside the expected rectangle and be counted as wrong.
        NoShadows(table);
        ImageCell(table, c.w, c.h, 0xFFFF0000u, c.justification);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                const bool inside = x >= c.expected.left && x < c.expected.right && y >= c.expected.top &&
                                    y < c.expected.bottom;
                const CPixel p = PixelAt(table.cellImage, x, y);
                // Inside, some opacity is enough, since scaling may alter the colour; outside, the
                // pixel must be fully blank.
                wrong += inside ? (p >> 24) == 0 : p != 0;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST_F(TableRender, FadesTurnTheEdgesTransparent) {
    CTableWidget table;
    Prepare(table, 40, 16, 1);
    NoShadows(table);
    ImageCell(table, 32, 16, 0xFF000000u, 0);
    ASSERT_EQ(table.SetColumnLeftFade(0, 4, 0), kSuccess);
    ASSERT_EQ(table.SetColumnRightFade(0, 4, 0), kSuccess);
    struct Case {
        int32_t x, alpha;
    };
    // The text area covers x 8 to 39. Over 4 pixels the left ramp is 1/4, 2/4, 3/4 and 4/4 of 255,
    // rounded down; the right ramp is 3/4, 2/4, 1/4 and 0, so the last pixel vanishes while the
    // first does not.
    const Case cases[] = {{7, 0},    {8, 63},   {9, 127},  {10, 191}, {11, 255}, {20, 255},
                          {35, 255}, {36, 191}, {37, 127}, {38, 63},  {39, 0}};
    for (const Case& c : cases) EXPECT_EQ(int32_t(PixelAt(table.cellImage, c.x, 5) >> 24), c.alpha) << "x " << c.x;
}

TEST_F(TableRender, ShadowFallsRightAndDown) {
    CTableWidget table;
    Prepare(table, 40, 16, 1);
    ImageCell(table, 2, 2, 0xFF000000u, 0);  // content at (8, 7) .. (9, 8)
    EXPECT_EQ(PixelAt(table.cellImage, 8, 7), 0xFF000000u) << "content over its shadow";
    const CPixel below = PixelAt(table.cellImage, 10, 9);
    EXPECT_GT(below >> 24, 0u);
    EXPECT_LT(below >> 24, 0x80u);
    EXPECT_EQ(below & 0x00FFFFFFu, 0u);
    // (10, 9) and (7, 6) lie one step diagonally outside opposite corners of the picture, so a
    // shadow without an offset would make them equal.
    EXPECT_GT(PixelAt(table.cellImage, 10, 9) >> 24, PixelAt(table.cellImage, 7, 6) >> 24);
    EXPECT_EQ(PixelAt(table.cellImage, 30, 1), 0u);

    // Turning the shadow off must render the cell again at once, as no draw or redraw call
    // follows.
    ASSERT_EQ(table.SetImageShadow(0), kSuccess);
    EXPECT_EQ(PixelAt(table.cellImage, 10, 9), 0u);
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(table.cellImage, x, 7), 0u) << "margin x " << x;
}

TEST_F(TableRender, TextSitsInsideTheMarginByJustification) {
    struct Case {
        const char* name;
        int32_t justification, minLeft, maxRight;
    };
    const Case cases[] = {
        {"left", 0, 8, 40},
        {"right", 1, 0, 52},
    };
    // The text area starts at x 8, and right-justified text must end before 60 - 8 = 52. The
    // limits are loose because the glyph widths depend on the font.
    for (const Case& c : cases) {
        CTableWidget table;
        Prepare(table, 60, 16, 1);
        NoShadows(table);
        ASSERT_EQ(table.SetColumnJustification(0, c.justification, 0), kSuccess);
        ASSERT_EQ(table.SetCellText(0, 0, zCString(u"Hi"), 0), kSuccess);
        int32_t left = 60, right = -1;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 60; ++x) {
                const CPixel p = PixelAt(table.cellImage, x, y);
                if (!(p >> 24)) continue;
                EXPECT_EQ(p & 0x00FFFFFFu, 0u) << c.name;  // black text
                left = std::min(left, x);
                right = std::max(right, x);
            }
        ASSERT_GE(right, 0) << c.name;
        EXPECT_GE(left, c.minLeft) << c.name;
        EXPECT_LT(right, c.maxRight) << c.name;
        if (c.justification == 1) {
            EXPECT_GT(left, 30) << c.name;
        }
    }
}

TEST_F(TableRender, NarrowColumnKeepsAOnePixelTextArea) {
    CTableWidget table;
    Prepare(table, 60, 32, 1);
    ASSERT_EQ(table.AddColumn(5, 1, 0), kSuccess);
    ASSERT_EQ(table.textAreaImages.size, 2);
    // The text area is the column width less the margin of 8: 60 - 8 = 52, but 5 - 8 is negative
    // and is raised to 1.
    EXPECT_EQ(table.textAreaImages.data[1]->width, 1);
    EXPECT_EQ(table.fullWidthImages.data[1]->width, 5);
    EXPECT_EQ(table.textAreaImages.data[0]->width, 52);
    EXPECT_EQ(table.SetCellText(0, 1, zCString(u"Wide text"), 0), kSuccess);
}

TEST_F(TableRender, RowChangesRenderAndMarkTheirBand) {
    Recording<CTableWidget> table;
    Prepare(table, 50, 40, 4);
    ASSERT_EQ(table.ScrollTo(8, 0), kSuccess);
    struct Case {
        const char* name;
        std::function<zResult()> change;
        const char* dirty;
        int presents;
    };
    const Case cases[] = {
        {"text colour", [&] { return table.SetRowTextColour(1, 0xFF00FF00u, 1); }, "0,8,50,24", 2},
        {"visible row", [&] { return table.RedrawRow(0, 0); }, "0,0,50,8", 0},
        {"hidden row", [&] { return table.RedrawRow(3, 1); }, "", 1},
        {"cell", [&] { return table.RedrawCell(2, 0, 1); }, "0,24,50,40", 1},
        {"selection", [&] { return table.SelectRow(2, 0); }, "0,24,50,40", 0},
    };
    for (const Case& c : cases) {
        table.dirty.clear();
        table.presents = 0;
        EXPECT_EQ(c.change(), kSuccess) << c.name;
        EXPECT_EQ(RectsText(table.dirty), c.dirty) << c.name;
        EXPECT_EQ(table.presents, c.presents) << c.name;
    }
    CPixel colour = 0;
    ASSERT_EQ(table.GetRowTextColour(1, colour), kSuccess);
    EXPECT_EQ(colour, 0xFF00FF00u);
}

TEST_F(TableRender, ResizingSnapsTheOffsetToARow) {
    CTableWidget table;
    Prepare(table, 120, 100, 10);
    // Written straight to the field to get an offset in the middle of a row without a scroll
    // event.
    table.scrollOffset = 37;
    listener.events.clear();
    ASSERT_EQ(table.SetSize(120, 80, 0), kSuccess);
    // 37 / 16 is row 2, so the offset drops to 2 * 16 = 32, below the new limit of 160 - 80 = 80.
    EXPECT_EQ(table.GetScrollOffset(), 32);
    EXPECT_EQ(listener.Ids(), "1 2");
    EXPECT_EQ(table.cellImage.height, 80);
}

TEST_F(TableRender, RowHeightChangeKeepsTheTopRow) {
    CTableWidget table;
    Prepare(table, 120, 100, 10);
    ASSERT_EQ(table.ScrollTo(32, 0), kSuccess);
    listener.events.clear();
    ASSERT_EQ(table.SetRowHeight(20, 1), kSuccess);
    // Row 2 was on top at 32 / 16, and with rows of 20 it starts at 2 * 20 = 40.
    EXPECT_EQ(table.GetScrollOffset(), 40);
    EXPECT_EQ(table.textAreaImages.data[0]->height, 20);
    EXPECT_EQ(listener.Ids(), "1");
    EXPECT_EQ(listener.events[0].param, 1);
}

}  // namespace
