#pragma once
// CMLTableWidget: a table whose rows are as tall as their text needs. Each text cell
// wraps at its column's width; a row takes the height of its tallest cell (at least the
// table's row height, which is the minimum here) plus the top and bottom margins. Every
// row carries its own background and text colour in place of the alternating colours
// and per-cell colours of the plain table. Row backgrounds are fixed when a row is made,
// from its index.

#include <cstdint>

#include "framework/text/table/CTableWidget.h"

// 'mltb'
constexpr uint32_t kMLTableWidgetClassTag = 0x6D6C7462;

struct CMLTableRow : CTableRow {
    int32_t textHeight = 0;
    CPixel background = 0;
    CPixel textColour = 0xFF000000u;
};

class CMLTableWidget : public CTableWidget {
public:
    CMLTableWidget();
    ~CMLTableWidget() override = default;

    uint32_t GetClassTag() override { return kMLTableWidgetClassTag; }

    // kBadParameter for a row outside the table or a height below 1.
    [[nodiscard]] virtual zResult SetRowTextHeight(int32_t row, int32_t height, int32_t redraw);
    [[nodiscard]] virtual zResult SetRowHeightOf(int32_t row, int32_t height);
    // 0 for a row outside the table.
    virtual int32_t GetRowTextHeight(int32_t row);
    virtual int32_t GetRowHeightOf(int32_t row);
    virtual CPixel GetRowBackground(int32_t row);
    [[nodiscard]] virtual zResult SetRowBackground(int32_t row, const CPixel& colour, int32_t redraw);
    // last -1 measures only first; last < first measures nothing. 0.
    [[nodiscard]] virtual zResult MeasureRows(int32_t first, int32_t last);
    // Sum of the heights of the first n rows; n below 0 or above the row count: all.
    virtual int32_t GetContentHeight(int32_t n);
    [[nodiscard]] virtual zResult ScrollToFraction(float fraction, int32_t redraw);
    [[nodiscard]] virtual zResult DrawCellShadow(int32_t column, const zCRect& target, int32_t cellLeft,
                                                 int32_t cellTop, CImage* cell);

    // The thumb helpers over the measured content.
    int32_t GetThumbLength(int32_t trackLength);
    int32_t GetThumbPosition(int32_t trackLength, int32_t thumbLength);

    int32_t OnHeartbeat() override;
    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;
    [[nodiscard]] zResult SizeImageToWidget() override;
    [[nodiscard]] zResult SetRenderer(const CTextRenderer& renderer, int32_t redraw) override;
    [[nodiscard]] zResult SetRowTextColour(int32_t row, const CPixel& colour, int32_t redraw) override;
    [[nodiscard]] zResult SetRowHeight(int32_t minimum, int32_t redraw) override;
    [[nodiscard]] zResult AppendRow(int32_t redraw) override;
    [[nodiscard]] zResult InsertRow(int32_t index, int32_t redraw) override;
    int32_t IsRowVisible(int32_t row) override;
    [[nodiscard]] zResult EnsureRowVisible(int32_t row, int32_t redraw) override;
    int32_t GetRowTop(int32_t row) override;
    int32_t GetRowAt(int32_t y) override;
    [[nodiscard]] zResult SetCellText(int32_t row, int32_t column, const zCString& text, int32_t redraw) override;
    [[nodiscard]] zResult SetColumnWidth(int32_t column, int32_t width, int32_t redraw) override;
    [[nodiscard]] zResult SetColumnType(int32_t column, int32_t type, int32_t redraw) override;
    [[nodiscard]] zResult ScrollToThumb(int32_t trackLength, int32_t thumbLength, const zCPoint& thumbPosition,
                                        int32_t redraw) override;
    [[nodiscard]] zResult ScrollTo(int32_t offset, int32_t redraw) override;
    [[nodiscard]] zResult SetHoverHighlight(int32_t flag, int32_t redraw) override;
    [[nodiscard]] zResult DrawCell(int32_t row, int32_t column, const zCRect* clip) override;
    using CTableWidget::DrawCellShadow;

protected:
    int32_t BandHeight(int32_t row) override { return GetRowHeightOf(row); }
    CTableRow* NewRow() override { return new CMLTableRow; }
    CMLTableRow* MLRow(int32_t row) { return HasRow(row) ? static_cast<CMLTableRow*>(rows.data[row]) : nullptr; }
    // A new row at the index, initialised and measured; kOutOfMemory when memory runs
    // out.
    [[nodiscard]] zResult AddRowAt(int32_t index);
    // Moves the cell image below a row's old bottom edge by the change of its height.
    [[nodiscard]] zResult MoveBelow(int32_t oldBottom, int32_t change);
};
