#pragma once
// CTableWidget: rows of cells in columns, each column holding text or images. Every
// cell is rendered once into the cell image, an off-screen image of the widget's size
// in its own coordinates; drawing composites that image over row backgrounds computed
// line by line (alternating colours, selection, hover, grid line). The table scrolls
// vertically by a pixel offset, moving the rendered pixels and rendering only the band
// that comes into view. It draws no scroll bar: what happens (rows or columns changed,
// scrolled, clicked) goes to one listener as table events, and the owner builds its
// scroll bar from them and the thumb helpers.
//
// Indices are checked: an operation given a row or column outside the table changes
// nothing and answers kBadParameter (a getter null or 0), except SetRowTextColour and
// GetRowTextColour, which answer 1, and RedrawCell, which only presents.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/math/zCFPoint.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/widgets/coloured/CCoWidget.h"

class zCMemFile;
class zCResourceDirectory;
class zCStream;

// 'tbwg'
constexpr uint32_t kTableWidgetClassTag = 0x74627767;

// Table events, sent to the listener (CTableWidget::SendTableEvent).
constexpr uint32_t kCmdTable0001 = 0xF0100001;  // rows or row layout changed; param: redraw flag
constexpr uint32_t kCmdTable0002 = 0xF0100002;  // columns or widths changed; param: 0
constexpr uint32_t kCmdTable0003 = 0xF0100003;  // scrolled, or all rows deleted; param: redraw flag
constexpr uint32_t kCmdTable0005 = 0xF0100005;  // a click changed or cleared the selection; param: 0
constexpr uint32_t kCmdTable0006 = 0xF0100006;  // left button down, before selection; param: zCPoint* {column, row}
constexpr uint32_t kCmdTable0007 = 0xF0100007;  // the click has been handled; param: zCPoint* {column, row}

// The hover row when the mouse is over no row.
constexpr int32_t kNoHoverRow = -1000000;

struct CTableColumn : zCBaseObject {
    int32_t width = 0;  // 0 in a table's only column: as wide as the widget
    int32_t justification = 0;  // 0 left, 1 right, 2 centre
    int32_t type = 0;  // 0 text, non-zero image
    int32_t position = 0;  // sum of the widths of the columns before it
    int32_t leftFade = 0;
    int32_t rightFade = 0;
    zCFPoint textOffset;
};

// A row: per column one cell (a heap copy of a zero-ended UTF-16 text, or a CImage
// owned unless held), one text colour and one value.
struct CTableRow : zCBaseObject {
    virtual ~CTableRow() = default;
    uint32_t id = 0;
    int32_t selected = 0;
    zCArray<void*> cells;
    zCArray<CPixel> cellColours;
    zCArray<uint32_t> cellValues;
    CPixel rowTextColour = 0xFF000000u;
};

class CTableWidget : public CCoWidget {
public:
    // Orders two rows: negative when a belongs before b.
    using RowCompare = int32_t (*)(const CTableRow* a, const CTableRow* b, uintptr_t context);

    CTableWidget();
    ~CTableWidget() override;

    uint32_t GetClassTag() override { return kTableWidgetClassTag; }
    [[nodiscard]] zResult ReadData(zCStream* stream) override;
    // 'colr' and the cut-out, gradient and shadow effects; the rest goes to CWidget's.
    [[nodiscard]] static zResult ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                            CWidgetDataHolder* holder);
    static CTableWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CTableWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    // ---- colours and styles ----
    // Every row's text colour becomes the colour, with applyToCells every cell colour
    // too; nothing is rendered again. 0.
    [[nodiscard]] virtual zResult SetTextColour(const CPixel& colour, int32_t applyToCells, int32_t redraw);
    [[nodiscard]] virtual zResult SetEvenRowColour(const CPixel& colour, int32_t redraw);
    virtual CPixel GetEvenRowColour() { return evenRowColour; }
    [[nodiscard]] virtual zResult SetSelectionColour(const CPixel& colour, int32_t redraw);
    virtual CPixel GetSelectionColour() { return selectionColour; }
    virtual int32_t GetWheelStep() { return wheelStep; }
    virtual void SetWheelStep(int32_t rows) { wheelStep = rows; }
    virtual int32_t GetScrollOffset() { return scrollOffset; }
    [[nodiscard]] virtual zResult SetRenderer(const CTextRenderer& renderer, int32_t redraw);
    virtual void GetRenderer(CTextRenderer& out) { out.Assign(normalRenderer); }
    [[nodiscard]] virtual zResult SetSelectedRenderer(const CTextRenderer& renderer, int32_t redraw);
    virtual void GetSelectedRenderer(CTextRenderer& out) { out.Assign(selectedRenderer); }
    [[nodiscard]] virtual zResult SetImageShadow(int32_t flag);
    virtual int32_t GetImageShadow() { return imageShadow; }
    [[nodiscard]] virtual zResult SetTextShadow(int32_t flag);
    virtual int32_t GetTextShadow() { return textShadow; }
    [[nodiscard]] virtual zResult SetShadowOffset(const zCPoint& offset, int32_t redraw);
    virtual zCPoint GetShadowOffset() { return shadowOffset; }
    [[nodiscard]] virtual zResult SetShadowColour(const CPixel& colour, int32_t redraw);
    virtual CPixel GetShadowColour() { return shadowColour; }
    [[nodiscard]] virtual zResult SetShadowOpacity(int32_t value, int32_t redraw);
    virtual int32_t GetShadowOpacity() { return shadowOpacity; }
    [[nodiscard]] virtual zResult SetShadowBlur(float radius, int32_t redraw);
    virtual float GetShadowBlur() { return shadowBlur; }
    // 1 for a row outside the table.
    [[nodiscard]] virtual zResult SetRowTextColour(int32_t row, const CPixel& colour, int32_t redraw);
    [[nodiscard]] virtual zResult GetRowTextColour(int32_t row, CPixel& out);

    // ---- rows ----
    // kBadParameter for a height below 1: row lookups divide by it.
    [[nodiscard]] virtual zResult SetRowHeight(int32_t height, int32_t redraw);
    virtual int32_t GetRowHeight() { return rowHeight; }
    virtual int32_t GetRowCount() { return rows.size; }
    [[nodiscard]] virtual zResult AppendRow(int32_t redraw);
    // 0 <= index <= row count.
    [[nodiscard]] virtual zResult InsertRow(int32_t index, int32_t redraw);
    [[nodiscard]] virtual zResult DeleteRow(int32_t index, int32_t redraw);
    [[nodiscard]] virtual zResult DeleteAllRows(int32_t redraw);
    virtual int32_t IsRowVisible(int32_t row);
    [[nodiscard]] virtual zResult EnsureRowVisible(int32_t row, int32_t redraw);
    // Widget coordinates; any row index, also beyond the rows.
    virtual int32_t GetRowTop(int32_t row);
    virtual int32_t GetRowBottom(int32_t row);
    virtual int32_t GetRowAt(int32_t y);
    [[nodiscard]] virtual zResult SetTopMargin(int32_t pixels, int32_t redraw);
    [[nodiscard]] virtual zResult SetBottomMargin(int32_t pixels, int32_t redraw);
    virtual int32_t GetTopMargin() { return topMargin; }
    virtual int32_t GetBottomMargin() { return bottomMargin; }
    virtual void SetRowId(int32_t row, uint32_t id);
    virtual uint32_t GetRowId(int32_t row);
    // The first row with the id, or -1.
    virtual int32_t FindRowById(uint32_t id);

    // ---- cells ----
    // kBadParameter on an image column; kOutOfMemory when the copy cannot be had (the
    // cell is then empty).
    [[nodiscard]] virtual zResult SetCellText(int32_t row, int32_t column, const zCString& text, int32_t redraw);
    // The stored text (owned by the table), null for an empty cell or image column.
    virtual const char16_t* GetCellText(int32_t row, int32_t column);
    // kBadParameter on a text column; the table owns the image unless it is held.
    [[nodiscard]] virtual zResult SetCellImage(int32_t row, int32_t column, CImage* image, int32_t redraw);
    virtual CImage* GetCellImage(int32_t row, int32_t column);
    virtual CTableRow* GetRow(int32_t row);
    [[nodiscard]] virtual zResult RedrawRow(int32_t row, int32_t redraw);
    [[nodiscard]] virtual zResult RedrawCell(int32_t row, int32_t column, int32_t redraw);
    [[nodiscard]] virtual zResult SetGridColour(const CPixel& colour, int32_t redraw);
    virtual CPixel GetGridColour() { return gridColour; }
    [[nodiscard]] virtual zResult SetGridLines(int32_t flag, int32_t redraw);
    virtual int32_t GetGridLines() { return gridLines; }

    // ---- columns ----
    virtual int32_t GetColumnCount() { return columns.size; }
    [[nodiscard]] virtual zResult AddColumn(int32_t width, int32_t textColumn, int32_t redraw);
    [[nodiscard]] virtual zResult SetColumnWidth(int32_t column, int32_t width, int32_t redraw);
    // The widget's width whenever the table has exactly one column.
    virtual int32_t GetColumnWidth(int32_t column);
    [[nodiscard]] virtual zResult SetColumnType(int32_t column, int32_t type, int32_t redraw);
    virtual int32_t GetColumnType(int32_t column);
    [[nodiscard]] virtual zResult SetColumnLeftFade(int32_t column, int32_t pixels, int32_t redraw);
    [[nodiscard]] virtual zResult SetColumnRightFade(int32_t column, int32_t pixels, int32_t redraw);
    virtual int32_t GetColumnLeftFade(int32_t column);
    virtual int32_t GetColumnRightFade(int32_t column);
    // The column under x (widget coordinates), or -1.
    virtual int32_t GetColumnAt(int32_t x);
    virtual int32_t GetColumnLeft(int32_t column);
    [[nodiscard]] virtual zResult SetColumnJustification(int32_t column, int32_t justification, int32_t redraw);
    virtual int32_t GetColumnJustification(int32_t column);
    // Values below 1 become 0.
    [[nodiscard]] virtual zResult SetCellMargin(int32_t pixels, int32_t redraw);
    virtual int32_t GetCellMargin() { return cellMargin; }
    virtual void SetCellValue(int32_t row, int32_t column, uint32_t value);
    virtual uint32_t GetCellValue(int32_t row, int32_t column);
    virtual zCFPoint GetColumnTextOffset(int32_t column);
    virtual void SetColumnTextOffset(int32_t column, const zCFPoint& offset);

    // ---- scrolling ----
    [[nodiscard]] virtual zResult ScrollToThumb(int32_t trackLength, int32_t thumbLength, const zCPoint& thumbPosition,
                                                int32_t redraw);
    // rowCount -1: the table's rows.
    [[nodiscard]] virtual zResult SetScrollFraction(float fraction, int32_t rowCount, int32_t redraw);
    // Clamps to 0 .. content height - view height; sends kCmdTable0003 even when the
    // offset stays.
    [[nodiscard]] virtual zResult ScrollTo(int32_t offset, int32_t redraw);
    [[nodiscard]] virtual zResult ScrollUpPixel(int32_t redraw);
    [[nodiscard]] virtual zResult ScrollDownPixel(int32_t redraw);
    [[nodiscard]] virtual zResult ScrollUpRow(int32_t redraw);
    [[nodiscard]] virtual zResult ScrollDownRow(int32_t redraw);
    // One row less than a screenful.
    [[nodiscard]] virtual zResult ScrollUpPage(int32_t redraw);
    [[nodiscard]] virtual zResult ScrollDownPage(int32_t redraw);
    [[nodiscard]] virtual zResult ScrollToTop();
    [[nodiscard]] virtual zResult ScrollToBottom();
    // offset / (content - view) over the first rowCount rows (-1: all), 0.0 when they
    // fit the view.
    virtual float GetScrollFraction(int32_t rowCount);
    // The part of the first rowCount rows (-1: all) the view shows, at most 1.0.
    virtual float GetVisibleFraction(int32_t rowCount);
    // The thumb of a scroll bar whose track is trackLength long.
    int32_t GetThumbLength(int32_t trackLength);
    int32_t GetThumbPosition(int32_t trackLength, int32_t thumbLength);

    // ---- selection (no events; only clicks send them) ----
    [[nodiscard]] virtual zResult SelectRow(int32_t row, int32_t redraw);
    [[nodiscard]] virtual zResult SelectOnlyRow(int32_t row, int32_t redraw);
    [[nodiscard]] virtual zResult DeselectRow(int32_t row, int32_t redraw);
    [[nodiscard]] virtual zResult SelectAllRows(int32_t select, int32_t redraw);
    virtual int32_t CountSelectedRows();
    // The first selected row at or after from, or -1.
    virtual int32_t FindSelectedRow(int32_t from);
    virtual void SetSelectable(int32_t flag) { selectable = flag; }
    virtual int32_t IsSelectable() { return selectable; }
    [[nodiscard]] virtual zResult SetMultipleSelection(int32_t flag, int32_t redraw);
    virtual int32_t GetMultipleSelection() { return multipleSelection; }
    virtual int32_t GetHoverHighlight() { return hoverHighlight; }
    [[nodiscard]] virtual zResult SetHoverHighlight(int32_t flag, int32_t redraw);
    virtual CPixel GetHoverColour() { return hoverColour; }
    [[nodiscard]] virtual zResult SetHoverColour(const CPixel& colour, int32_t redraw);
    // Scrolls by the wheel step unless another focusable widget is under the mouse.
    [[nodiscard]] virtual zResult ScrollByWheel(zHandledCell* handled, int32_t delta);
    // To the listener: a message with the message channel on, else a command; 0
    // without a listener.
    [[nodiscard]] virtual zResult SendTableEvent(uint32_t id, intptr_t param);
    virtual void FreeRow(CTableRow* row);

    // ---- rendering ----
    [[nodiscard]] virtual zResult RenderCells(const zCRect& area);
    virtual void FreeColumnImages();
    [[nodiscard]] virtual zResult BuildColumnImages();
    // clip null: the widget's bounds.
    [[nodiscard]] virtual zResult DrawCell(int32_t row, int32_t column, const zCRect* clip);
    // Moves a band of the cell image by distance (positive: down) and fills what the
    // move uncovers, rendered or cleared.
    [[nodiscard]] virtual zResult ScrollCellImage(int32_t top, int32_t height, int32_t distance, int32_t rerender,
                                                  int32_t redraw);
    [[nodiscard]] virtual zResult DrawCellShadow(int32_t column, const zCRect& target, int32_t cellLeft,
                                                 int32_t cellTop);

    // ---- sorting ----
    [[nodiscard]] zResult SortRows(int32_t column, int32_t numeric, int32_t ascending, int32_t redraw);
    [[nodiscard]] zResult SortRowsWith(int32_t column, RowCompare compare, uintptr_t context, int32_t ascending,
                                       int32_t redraw);
    // The comparators SortRows uses; the context is the table.
    static int32_t CompareTextCells(const CTableRow* a, const CTableRow* b, uintptr_t table);
    static int32_t CompareNumericCells(const CTableRow* a, const CTableRow* b, uintptr_t table);
    static int32_t CompareImageCells(const CTableRow* a, const CTableRow* b, uintptr_t table);

    // Row helpers: an empty cell at a column index of one row, and removing one
    // column index from a row (the cell freed by the given column type).
    [[nodiscard]] zResult InsertRowCell(CTableRow* row, int32_t column);
    void RemoveRowCell(CTableRow* row, int32_t column, int32_t columnType);

    int32_t OnHeartbeat() override;
    int32_t OnLeftDown(zHandledCell* handled, zCPoint* point) override;
    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;
    [[nodiscard]] zResult SizeImageToWidget() override;

    // Written directly by the owner.
    int32_t messageChannel = 0;
    zCCmdTarget* listener = nullptr;

    int32_t rowHeight = 16;
    zCArray<CTableColumn> columns;
    zCArray<CTableRow*> rows;
    int32_t cellMargin = 8;
    CPixel evenRowColour = 0xFFFFFFFFu;
    CPixel selectionColour = 0xA0FFFFFFu;
    CTextRenderer normalRenderer;
    CTextRenderer selectedRenderer;
    CPixel textColour = 0xFF000000u;
    CImage cellImage;
    zCArray<CImage*> textAreaImages;
    zCArray<CImage*> fullWidthImages;
    int32_t scrollOffset = 0;
    int32_t imageShadow = 1;
    int32_t textShadow = 1;
    int32_t shadowOpacity = 255;
    zCPoint shadowOffset{1, 1};
    CPixel shadowColour = 0x80000000u;
    float shadowBlur = 1.5f;
    int32_t selectable = 1;
    int32_t multipleSelection = 1;
    int32_t sortColumn = 0;
    int32_t sortAscending = 1;
    int32_t hoverHighlight = 0;
    int32_t hoverRow = kNoHoverRow;
    CPixel hoverColour = 0x83FFFFFFu;
    int32_t topMargin = 0;
    int32_t bottomMargin = 0;
    int32_t wheelStep = 4;
    CPixel gridColour = 0x80808080u;
    int32_t gridLines = 1;

protected:
    bool HasRow(int32_t row) const { return row >= 0 && row < rows.size; }
    bool HasColumn(int32_t column) const { return column >= 0 && column < columns.size; }
    // The height a row occupies; every row's is the row height here.
    virtual int32_t BandHeight(int32_t) { return rowHeight; }
    // The row's band {0, max(top, 0), width, min(top + height, widget height)}.
    zCRect RowBand(int32_t row);
    // A new row record of the table's kind, not yet in the table.
    virtual CTableRow* NewRow() { return new CTableRow; }
    // Gives the row one empty cell per column, each coloured with its row text colour.
    [[nodiscard]] zResult FillRowCells(CTableRow* row, int32_t withColoursAndValues);
    // The stored width, or the widget's width for a lone column of width 0.
    int32_t EffectiveWidth(int32_t column);
    // Where a cell's content starts right of its column's left edge.
    int32_t ContentPlacement(int32_t column);
    // Renders the whole widget.
    [[nodiscard]] zResult RenderAll() { return RenderCells(LocalBounds()); }
    // Draws a picture into the area image fitted, placed by the column's justification
    // and centred vertically; the area is cleared first.
    [[nodiscard]] zResult DrawImageInArea(CImage* picture, CImage* area, int32_t justification);
    // The column's fades on every line of the area image.
    void ApplyFades(CImage* area, int32_t column);
    // Frees a cell's content by its column type.
    static void FreeCell(void* cell, int32_t columnType);
    // The text copied with its terminator; null when memory runs out.
    static char16_t* CopyText(const zCString& text);
    // Composites area A and its blurred shadow (through scratch B) into the cell image
    // rectangle t, for a cell whose top-left is (x0, y0); p is where A starts in the cell.
    [[nodiscard]] zResult ComposeShadow(CImage* a, CImage* b, const zCRect& t, int32_t x0, int32_t y0, int32_t p);
    // Sorts the rows with a comparator of rows and its context.
    void SortWith(RowCompare compare, uintptr_t context);
    // The row's cell at the column, or null.
    static void* CellOf(const CTableRow* row, int32_t column) {
        return column >= 0 && column < row->cells.size ? row->cells.data[column] : nullptr;
    }
    // 1 while the application says the Command key is held.
    static int32_t IsCommandDown();
    // One line of the drawing: background b under the cells scaled by the opacity; an
    // opaque b is blended in place, any other through the process-wide blend hook.
    static void DrawLine(CPixel* out, const CPixel* cells, int32_t width, CPixel b, int32_t o);
    // The row under the mouse when the backdrop's rollover widget is this table, else none.
    int32_t RowUnderMouse();
};

// Keeps the first failure of a sequence of steps that all run.
inline void KeepFirst(zResult& first, zResult next) {
    if (first == kSuccess) first = next;
}
