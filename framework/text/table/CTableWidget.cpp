/*
 * Implements the data side of a table widget: a list of rows and a list of columns, where a row
 * holds one cell pointer per column plus parallel arrays of colours and values. The column type
 * decides what a cell pointer means, text when 0 and an image otherwise, so cells must be freed or
 * read with the type they were stored under. Setters change the stored data first, then render and
 * invalidate the bounds, and changes to rows or columns also send a table event. Sorting reorders
 * the row pointers in place through comparers that read the sort column and direction from the
 * table.
 */
#include "framework/text/table/CTableWidget.h"

#include <charconv>
#include <cstring>

#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zError.h"
#include "framework/core/math/zMath.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/widgets/effects/CreateWidgetEffect.h"
#include "framework/widgets/widget/WidgetData.h"

// Starts with one column. While it stays the sole column and its stored width is 0, EffectiveWidth
// and GetColumnAt treat it as spanning the whole widget.
CTableWidget::CTableWidget() {
    // A constructor cannot report: without memory the table has no column and shows nothing.
    (void)columns.SetSize(1);
    for (CTextRenderer* r : {&normalRenderer, &selectedRenderer}) {
        r->faceName = u"Helvetica";
        r->pointSize = 12.0f;
        r->pixelSize = 0;
        r->justification = 0;
        r->bold = 0;
        r->italic = 0;
        r->underline = 0;
        r->colour = textColour;
    }
    // Or-ing the bit in keeps the events the base class already asked for.
    eventMask |= kEventWheel;
}

CTableWidget::~CTableWidget() {
    // Nothing the teardown does may reach the listener.
    listener = nullptr;
    // Rows go while columns still exists, because FreeRow looks up each cell's type there to
    // choose between freeing text and deleting an image.
    for (int32_t i = 0; i < rows.size; ++i) FreeRow(rows.data[i]);
    rows.RemoveAll();
    FreeColumnImages();
}

// ---- data block ----

zResult CTableWidget::ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* holder) {
    if (tag == WidgetTag("colr")) {
        uint32_t value = 0;
        const zResult result = ReadChunkU32(stream, &value);
        if (result != kSuccess) {
            ReportError(kResourceReadError, "CoWidget colr.");
            return result;
        }
        // Reached only after a successful read, so a failed read leaves the old colour in place.
        // The cast relies on this parser being used with a CTableWidget, as ReadData does.
        static_cast<CTableWidget*>(widget)->colour = value;
        return kSuccess;
    }
    struct EffectChunk {
        uint32_t tag;
        const char* message;
    };
    static constexpr EffectChunk kEffects[] = {
        {WidgetTag("ctot"), "Widget cutout effect failed."},
        {WidgetTag("grdf"), "Widget gradient effect failed."},
        {WidgetTag("shad"), "Widget shadow effect failed."},
    };
    // The three effect chunks differ only in tag and error text. The creator gets the stream
    // positioned at the chunk's data, and a null result is reported and turned into a read error.
    for (const EffectChunk& chunk : kEffects) {
        if (chunk.tag != tag) continue;
        if (!CreateWidgetEffect(tag.Value(), widget, stream)) {
            ReportError(kCreateObjectError, chunk.message);
            return kResourceReadError;
        }
        return kSuccess;
    }
    return CWidget::ParseChunk(widget, tag, stream, holder);
}

zResult CTableWidget::ReadData(zCStream* stream) {
    CWidgetDataHolder holder;
    return ReadDataBlock(stream, &holder, &CTableWidget::ParseChunk);
}

// The lambda supplies the loading step for the new table. It captures the arguments by reference,
// so it must not be kept beyond this call.
CTableWidget* CTableWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CTableWidget>([&](CTableWidget& t) { return t.LoadFromRes(id, file, directory); });
}

CTableWidget* CTableWidget::CreateFromResByName(const zCString& name, zCStream* file,
                                                zCResourceDirectory* directory) {
    return CreateLoadedWith<CTableWidget>([&](CTableWidget& t) { return t.LoadFromResByName(name, file, directory); });
}

// ---- cells and rows ----

char16_t* CTableWidget::CopyText(const zCString& text) {
    const int32_t length = text.Length();
    // Widening to size_t before adding 1 keeps the sum from overflowing int32_t. A text of 3 units
    // takes 4 units, or 8 bytes.
    auto* copy = static_cast<char16_t*>(gAllocHook(sizeof(char16_t) * (size_t(length) + 1), 0));
    if (!copy) return nullptr;
    // Skipped for empty text, because memcpy requires valid pointers even when the count is 0.
    if (length) std::memcpy(copy, text.Data(), sizeof(char16_t) * size_t(length));
    copy[length] = 0;
    return copy;
}

// columnType must be the type the cell was stored under, since the pointer itself does not tell
// text from image. A null cell is accepted and ignored.
void CTableWidget::FreeCell(void* cell, int32_t columnType) {
    if (!cell) return;
    if (columnType == 0) {
        gFreeHook(cell);
        return;
    }
    auto* image = static_cast<CImage*>(cell);
    // An image whose held is not 0 is left alive, so the table drops its pointer without deleting
    // the object.
    if (image->held == 0) delete image;
}

// Frees the cells and then the row itself, but does not take the row out of rows; callers do that.
// Cell types are read from columns, which must still match the row's layout at this point.
void CTableWidget::FreeRow(CTableRow* row) {
    if (!row) return;
    for (int32_t i = 0; i < row->cells.size; ++i)
        FreeCell(row->cells.data[i], i < columns.size ? columns.data[i].type : 0);
    delete row;
}

// Sizes the arrays to the column count and then clears each cell to null. The row's rowTextColour
// must be set beforehand, because it is copied into each cell colour. With withColoursAndValues at
// 0 the colour and value arrays are left alone, so other methods check those sizes separately.
zResult CTableWidget::FillRowCells(CTableRow* row, int32_t withColoursAndValues) {
    const int32_t n = columns.size;
    zResult result = row->cells.SetSize(n);
    if (result == kSuccess && withColoursAndValues) result = row->cellColours.SetSize(n);
    if (result == kSuccess && withColoursAndValues) result = row->cellValues.SetSize(n);
    if (result != kSuccess) return result;
    for (int32_t i = 0; i < n; ++i) {
        row->cells.data[i] = nullptr;
        if (withColoursAndValues) {
            row->cellColours.data[i] = row->rowTextColour;
            row->cellValues.data[i] = 0;
        }
    }
    return kSuccess;
}

zResult CTableWidget::AppendRow(int32_t redraw) {
    CTableRow* row = NewRow();
    if (!row) return kOutOfMemory;
    row->rowTextColour = textColour;
    if (FillRowCells(row, 1) != kSuccess || rows.Add(row) != kSuccess) {
        // Plain delete is enough here instead of FreeRow, as no cell has been given any content
        // yet.
        delete row;
        return kOutOfMemory;
    }
    return SendTableEvent(kCmdTable0001, redraw);
}

zResult CTableWidget::InsertRow(int32_t index, int32_t redraw) {
    // An index equal to rows.size is valid and inserts after the last row.
    if (index < 0 || index > rows.size) return kBadParameter;
    CTableRow* row = NewRow();
    if (!row) return kOutOfMemory;
    row->rowTextColour = 0xFF000000u;
    if (FillRowCells(row, 1) != kSuccess || rows.InsertAt(index, row) != kSuccess) {
        delete row;
        return kOutOfMemory;
    }
    zResult first = kSuccess;
    // Rendering is needed only if the new row can be seen; the event below is sent in both cases.
    if (IsRowVisible(index)) {
        first = RenderAll();
        KeepFirst(first, InvalidateBounds(redraw));
    }
    KeepFirst(first, SendTableEvent(kCmdTable0001, redraw));
    return first;
}

zResult CTableWidget::DeleteRow(int32_t index, int32_t redraw) {
    if (!HasRow(index)) return kBadParameter;
    // Must be asked before the removal, since afterwards the same index refers to the following
    // row or to none.
    const int32_t wasVisible = IsRowVisible(index);
    FreeRow(rows.data[index]);
    rows.RemoveAt(index, 1);
    zResult first = kSuccess;
    // The largest scroll offset for the rows that remain, computed in 64 bits so that the product
    // cannot overflow. With 9 rows of 20 pixels left in a widget 150 high it is 180 - 150 = 30, so
    // an offset of 50 is pulled back to 30. When the rows fit the height, the limit is 0.
    int64_t largest = int64_t(rows.size) * rowHeight - GetHeight();
    if (largest < 0) largest = 0;
    if (scrollOffset > largest) first = ScrollTo(int32_t(largest), 0);
    if (wasVisible) {
        KeepFirst(first, RenderAll());
        KeepFirst(first, InvalidateBounds(redraw));
    }
    KeepFirst(first, SendTableEvent(kCmdTable0001, redraw));
    return first;
}

zResult CTableWidget::DeleteAllRows(int32_t redraw) {
    for (int32_t i = 0; i < rows.size; ++i) FreeRow(rows.data[i]);
    rows.RemoveAll();
    scrollOffset = 0;
    zResult first = RenderAll();
    KeepFirst(first, InvalidateBounds(redraw));
    // This result is kept apart from first because the second event depends on the first event
    // alone: a failed render does not hold it back, but a failed send does.
    const zResult sent = SendTableEvent(kCmdTable0001, redraw);
    KeepFirst(first, sent);
    if (sent == kSuccess) KeepFirst(first, SendTableEvent(kCmdTable0003, redraw));
    return first;
}

CTableRow* CTableWidget::GetRow(int32_t row) { return HasRow(row) ? rows.data[row] : nullptr; }

void CTableWidget::SetRowId(int32_t row, uint32_t id) {
    if (HasRow(row)) rows.data[row]->id = id;
}

// Returns 0 for an invalid index, which callers cannot tell from a row whose id is 0.
uint32_t CTableWidget::GetRowId(int32_t row) { return HasRow(row) ? rows.data[row]->id : 0; }

// Scans from the top, so with duplicate ids the lowest index wins. Sorting and deleting change row
// indices while the id stays with its row, so look a row up again after either.
int32_t CTableWidget::FindRowById(uint32_t id) {
    for (int32_t i = 0; i < rows.size; ++i)
        if (rows.data[i]->id == id) return i;
    return -1;
}

// Recolours the existing cells only. The row's rowTextColour keeps its value, and AddColumn and
// InsertRowCell go on using it for new cells.
zResult CTableWidget::SetRowTextColour(int32_t row, const CPixel& colour, int32_t redraw) {
    if (!HasRow(row)) return kGenericFailure;
    CTableRow* r = rows.data[row];
    for (int32_t i = 0; i < r->cellColours.size; ++i) r->cellColours.data[i] = colour;
    const int32_t top = GetRowTop(row);
    // The strip covers the full widget width at the row's position, so only this row's cells are
    // rendered again. It can reach past the widget, which is why it is clipped to the local bounds
    // before invalidating.
    const zCRect band(0, top, GetWidth(), top + BandHeight(row));
    const zResult result = RenderCells(band);
    // repainting is best effort: a missed mark is redrawn with the next change
    (void)InvalidateRectInBounds(band & LocalBounds(), redraw);
    if (redraw) (void)Present();
    return result;
}

zResult CTableWidget::GetRowTextColour(int32_t row, CPixel& out) {
    if (!HasRow(row)) return kGenericFailure;
    const CTableRow* r = rows.data[row];
    // The first cell's colour stands for the whole row, and a row without cell colours gives 0.
    out = r->cellColours.size ? r->cellColours.data[0] : 0;
    return kSuccess;
}

zResult CTableWidget::SetCellText(int32_t row, int32_t column, const zCString& text, int32_t redraw) {
    if (!HasRow(row) || !HasColumn(column) || columns.data[column].type != 0) return kBadParameter;
    CTableRow* r = rows.data[row];
    if (column >= r->cells.size) return kBadParameter;
    // The old text is released before the copy is made. If the copy fails the cell becomes null,
    // is redrawn as such, and the caller gets kOutOfMemory.
    FreeCell(r->cells.data[column], 0);
    char16_t* copy = CopyText(text);
    r->cells.data[column] = copy;
    const zResult result = RedrawCell(row, column, redraw);
    return copy ? result : kOutOfMemory;
}

// The pointer still belongs to the table. It becomes invalid when the cell is set again, its row
// is deleted or its column changes type. Null means a bad index, an image column or an unset cell.
const char16_t* CTableWidget::GetCellText(int32_t row, int32_t column) {
    if (!HasRow(row) || !HasColumn(column) || columns.data[column].type != 0) return nullptr;
    return static_cast<const char16_t*>(CellOf(rows.data[row], column));
}

// From here on the table may delete the image when the cell is replaced, the row is freed or the
// column type changes, unless its held is nonzero at that moment. A null image clears the cell.
zResult CTableWidget::SetCellImage(int32_t row, int32_t column, CImage* image, int32_t redraw) {
    if (!HasRow(row) || !HasColumn(column) || columns.data[column].type == 0) return kBadParameter;
    CTableRow* r = rows.data[row];
    if (column >= r->cells.size) return kBadParameter;
    auto* previous = static_cast<CImage*>(r->cells.data[column]);
    // Setting the same image again must not free it, or the cell would be left pointing at a
    // deleted object.
    if (previous != image) FreeCell(previous, 1);
    r->cells.data[column] = image;
    return RedrawCell(row, column, redraw);
}

CImage* CTableWidget::GetCellImage(int32_t row, int32_t column) {
    if (!HasRow(row) || !HasColumn(column) || columns.data[column].type == 0) return nullptr;
    return static_cast<CImage*>(CellOf(rows.data[row], column));
}

void CTableWidget::SetCellValue(int32_t row, int32_t column, uint32_t value) {
    // Checked against the row's own array and not the column count, because a row can be filled
    // without values.
    if (!HasRow(row) || column < 0 || column >= rows.data[row]->cellValues.size) return;
    rows.data[row]->cellValues.data[column] = value;
}

uint32_t CTableWidget::GetCellValue(int32_t row, int32_t column) {
    if (!HasRow(row) || column < 0 || column >= rows.data[row]->cellValues.size) return 0;
    return rows.data[row]->cellValues.data[column];
}

// Opens a gap at column, where a column equal to the current size appends. The value and colour
// arrays are extended only if they reach that far, so a row built without them keeps them empty.
zResult CTableWidget::InsertRowCell(CTableRow* row, int32_t column) {
    if (!row || column < 0 || column > row->cells.size) return kBadParameter;
    zResult result = row->cells.InsertAt(column, nullptr);
    if (result != kSuccess) return result;
    if (column <= row->cellValues.size) result = row->cellValues.InsertAt(column, 0u);
    if (result == kSuccess && column <= row->cellColours.size)
        result = row->cellColours.InsertAt(column, row->rowTextColour);
    return result;
}

// The caller passes the column's type, so the cell can be freed correctly without consulting
// columns. Each array is checked on its own because their sizes can differ.
void CTableWidget::RemoveRowCell(CTableRow* row, int32_t column, int32_t columnType) {
    if (!row || column < 0) return;
    if (column < row->cells.size) {
        FreeCell(row->cells.data[column], columnType);
        row->cells.RemoveAt(column, 1);
    }
    if (column < row->cellValues.size) row->cellValues.RemoveAt(column, 1);
    if (column < row->cellColours.size) row->cellColours.RemoveAt(column, 1);
}

// ---- columns ----

int32_t CTableWidget::EffectiveWidth(int32_t column) {
    if (!HasColumn(column)) return 0;
    const int32_t stored = columns.data[column].width;
    return columns.size == 1 && stored == 0 ? GetWidth() : stored;
}

// Gives an offset derived from the cell margin. With a margin of 10, justification 1 yields 0,
// justification 2 yields 5, and the rest, including an invalid column, yield 10.
int32_t CTableWidget::ContentPlacement(int32_t column) {
    const int32_t justification = HasColumn(column) ? columns.data[column].justification : 0;
    if (justification == 1) return 0;
    if (justification == 2) return cellMargin / 2;
    return cellMargin;
}

zResult CTableWidget::AddColumn(int32_t width, int32_t textColumn, int32_t redraw) {
    // A stored width of 0 means full width only while there is a single column, so it is made
    // explicit before a second one arrives. In a widget 300 wide, the first column becomes 300 and
    // the new one starts at position 300.
    if (columns.size == 1 && columns.data[0].width == 0) columns.data[0].width = GetWidth();
    CTableColumn added;
    added.width = width;
    added.type = textColumn ? 0 : 1;
    if (columns.size > 0) {
        const CTableColumn& last = columns.data[columns.size - 1];
        added.position = last.position + last.width;
    }
    if (columns.Add(added) != kSuccess) return kOutOfMemory;
    // Rows must grow along with the columns, since cell, colour and value are all looked up by
    // column index.
    for (int32_t i = 0; i < rows.size; ++i) {
        CTableRow* row = rows.data[i];
        const int32_t cells = row->cells.size, colours = row->cellColours.size, values = row->cellValues.size;
        if (row->cells.Add(nullptr) != kSuccess || row->cellColours.Add(row->rowTextColour) != kSuccess ||
            row->cellValues.Add(0u) != kSuccess) {
            // Shrinking back cannot fail.
            (void)row->cells.SetSize(cells);
            (void)row->cellColours.SetSize(colours);
            (void)row->cellValues.SetSize(values);
            return kOutOfMemory;
        }
    }
    zResult first = BuildColumnImages();
    KeepFirst(first, RenderAll());
    KeepFirst(first, InvalidateBounds(redraw));
    KeepFirst(first, SendTableEvent(kCmdTable0002, 0));
    return first;
}

zResult CTableWidget::SetColumnWidth(int32_t column, int32_t width, int32_t redraw) {
    if (!HasColumn(column)) return kBadParameter;
    columns.data[column].width = width;
    // Positions are running sums, so only the columns to the right move, and they must be updated
    // from left to right. With widths 100, 50 and 80, setting the first to 120 moves the others to
    // 120 and 170.
    for (int32_t i = column + 1; i < columns.size; ++i)
        columns.data[i].position = columns.data[i - 1].position + columns.data[i - 1].width;
    zResult first = BuildColumnImages();
    KeepFirst(first, RenderAll());
    KeepFirst(first, InvalidateBounds(redraw));
    KeepFirst(first, SendTableEvent(kCmdTable0002, 0));
    return first;
}

int32_t CTableWidget::GetColumnWidth(int32_t column) {
    if (!HasColumn(column)) return 0;
    return columns.size == 1 ? GetWidth() : columns.data[column].width;
}

zResult CTableWidget::SetColumnType(int32_t column, int32_t type, int32_t redraw) {
    if (!HasColumn(column)) return kBadParameter;
    CTableColumn& c = columns.data[column];
    // With the type unchanged the cells must survive, so nothing is freed or rendered and at most
    // the table is presented.
    if (c.type == type) return redraw ? Present() : kSuccess;
    for (int32_t i = 0; i < rows.size; ++i) {
        CTableRow* row = rows.data[i];
        if (column >= row->cells.size) continue;
        // Old cells mean nothing under the new type, so they are freed and cleared. This uses the
        // old c.type, which is why the new one is stored only after the loop.
        FreeCell(row->cells.data[column], c.type);
        row->cells.data[column] = nullptr;
    }
    c.type = type;
    zResult first = RenderAll();
    KeepFirst(first, InvalidateBounds(redraw));
    return first;
}

int32_t CTableWidget::GetColumnType(int32_t column) { return HasColumn(column) ? columns.data[column].type : 0; }

namespace {

// Stores a column value, renders all and invalidates the bounds.
template <class Setter>
zResult SetColumnValue(CTableWidget* table, int32_t column, int32_t redraw, Setter set) {
    if (column < 0 || column >= table->columns.size) return kBadParameter;
    set(table->columns.data[column]);
    zResult first = table->RenderCells(table->LocalBounds());
    KeepFirst(first, table->InvalidateBounds(redraw));
    return first;
}

}  // namespace

zResult CTableWidget::SetColumnLeftFade(int32_t column, int32_t pixels, int32_t redraw) {
    return SetColumnValue(this, column, redraw, [&](CTableColumn& c) { c.leftFade = pixels; });
}

zResult CTableWidget::SetColumnRightFade(int32_t column, int32_t pixels, int32_t redraw) {
    return SetColumnValue(this, column, redraw, [&](CTableColumn& c) { c.rightFade = pixels; });
}

zResult CTableWidget::SetColumnJustification(int32_t column, int32_t justification, int32_t redraw) {
    return SetColumnValue(this, column, redraw, [&](CTableColumn& c) { c.justification = justification; });
}

int32_t CTableWidget::GetColumnLeftFade(int32_t column) { return HasColumn(column) ? columns.data[column].leftFade : 0; }

int32_t CTableWidget::GetColumnRightFade(int32_t column) {
    return HasColumn(column) ? columns.data[column].rightFade : 0;
}

int32_t CTableWidget::GetColumnJustification(int32_t column) {
    return HasColumn(column) ? columns.data[column].justification : 0;
}

zCFPoint CTableWidget::GetColumnTextOffset(int32_t column) {
    return HasColumn(column) ? columns.data[column].textOffset : zCFPoint();
}

void CTableWidget::SetColumnTextOffset(int32_t column, const zCFPoint& offset) {
    if (HasColumn(column)) columns.data[column].textOffset = offset;
}

int32_t CTableWidget::GetColumnLeft(int32_t column) { return HasColumn(column) ? columns.data[column].position : 0; }

// Returns the first column whose last pixel is at or beyond x, or -1 outside. With widths 100 and
// 50, x = 99 gives column 0, x = 100 gives column 1 and x = 150 gives -1. The sum is done in 64
// bits so that large positions cannot overflow.
int32_t CTableWidget::GetColumnAt(int32_t x) {
    if (x < 0) return -1;
    if (columns.size == 1 && columns.data[0].width == 0) return x < GetWidth() ? 0 : -1;
    for (int32_t i = 0; i < columns.size; ++i) {
        const CTableColumn& c = columns.data[i];
        if (int64_t(c.position) + c.width - 1 >= x) return i;
    }
    return -1;
}

zResult CTableWidget::SetCellMargin(int32_t pixels, int32_t redraw) {
    // Negative margins are stored as 0.
    cellMargin = pixels < 1 ? 0 : pixels;
    zResult first = BuildColumnImages();
    KeepFirst(first, RenderAll());
    KeepFirst(first, InvalidateBounds(redraw));
    return first;
}

// ---- colours and styles ----

zResult CTableWidget::SetTextColour(const CPixel& colour, int32_t applyToCells, int32_t redraw) {
    textColour = colour;
    for (int32_t i = 0; i < rows.size; ++i) {
        CTableRow* row = rows.data[i];
        // Updated even when applyToCells is 0, so cells added to this row later take the new
        // colour while existing cells keep theirs.
        row->rowTextColour = colour;
        if (!applyToCells) continue;
        for (int32_t c = 0; c < row->cellColours.size; ++c) row->cellColours.data[c] = colour;
    }
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CTableWidget::SetEvenRowColour(const CPixel& colour, int32_t redraw) {
    evenRowColour = colour;
    return InvalidateBounds(redraw);
}

zResult CTableWidget::SetSelectionColour(const CPixel& colour, int32_t redraw) {
    selectionColour = colour;
    return InvalidateBounds(redraw);
}

zResult CTableWidget::SetRenderer(const CTextRenderer& renderer, int32_t redraw) {
    normalRenderer.Assign(renderer);
    zResult first = RenderAll();
    KeepFirst(first, InvalidateBounds(redraw));
    return first;
}

zResult CTableWidget::SetSelectedRenderer(const CTextRenderer& renderer, int32_t redraw) {
    selectedRenderer.Assign(renderer);
    zResult first = RenderAll();
    KeepFirst(first, InvalidateBounds(redraw));
    return first;
}

// Shadow offset, colour, opacity and blur are stored even while shadows are off, so switching the
// flag on renders with the latest values.
zResult CTableWidget::SetImageShadow(int32_t flag) {
    imageShadow = flag;
    return RenderAll();
}

zResult CTableWidget::SetTextShadow(int32_t flag) {
    textShadow = flag;
    return RenderAll();
}

namespace {

// Stores a shadow value; re-renders only while some cells draw a shadow.
template <class Store>
zResult SetShadowValue(CTableWidget* table, int32_t redraw, Store store) {
    store();
    if (!table->imageShadow && !table->textShadow) return redraw ? table->Present() : kSuccess;
    zResult first = table->RenderCells(table->LocalBounds());
    KeepFirst(first, table->InvalidateBounds(redraw));
    return first;
}

}  // namespace

zResult CTableWidget::SetShadowOffset(const zCPoint& offset, int32_t redraw) {
    return SetShadowValue(this, redraw, [&] { shadowOffset = offset; });
}

zResult CTableWidget::SetShadowColour(const CPixel& colour, int32_t redraw) {
    return SetShadowValue(this, redraw, [&] { shadowColour = colour; });
}

zResult CTableWidget::SetShadowOpacity(int32_t value, int32_t redraw) {
    return SetShadowValue(this, redraw, [&] { shadowOpacity = value; });
}

zResult CTableWidget::SetShadowBlur(float radius, int32_t redraw) {
    return SetShadowValue(this, redraw, [&] { shadowBlur = radius; });
}

zResult CTableWidget::SetGridColour(const CPixel& colour, int32_t redraw) {
    gridColour = colour;
    // repainting is best effort: a missed mark is redrawn with the next change
    if (gridLines) (void)InvalidateBounds(0);
    return redraw ? Present() : kSuccess;
}

zResult CTableWidget::SetGridLines(int32_t flag, int32_t redraw) {
    gridLines = flag;
    return InvalidateBounds(redraw);
}

zResult CTableWidget::SetHoverColour(const CPixel& colour, int32_t redraw) {
    hoverColour = colour;
    // Forgets the hovered row, so no row counts as hovered until hoverRow is set again.
    hoverRow = kNoHoverRow;
    return redraw ? Present() : kSuccess;
}

zResult CTableWidget::SetTopMargin(int32_t pixels, int32_t redraw) {
    topMargin = pixels;
    // Calls SetRowHeight with the height already in force and leaves the refresh and the redraw
    // flag to it. The margin must be stored first.
    return SetRowHeight(rowHeight, redraw);
}

zResult CTableWidget::SetBottomMargin(int32_t pixels, int32_t redraw) {
    bottomMargin = pixels;
    return SetRowHeight(rowHeight, redraw);
}

// ---- sorting ----

namespace {

// Carries the row comparer and its own context through the single context value of the generic
// sort.
struct SortContext {
    CTableWidget::RowCompare compare;
    uintptr_t context;
};

// The sort passes pointers to array elements, and the elements are themselves row pointers, hence
// the extra dereference before the comparer is called.
int32_t CompareRowElements(const void* element, const void* pivot, uintptr_t context) {
    const auto* sort = reinterpret_cast<const SortContext*>(context);
    return sort->compare(*static_cast<CTableRow* const*>(element), *static_cast<CTableRow* const*>(pivot),
                         sort->context);
}

// The decimal number at the start of a text: white space, a sign, digits with a point,
// an exponent; 0.0 when there is none.
double LeadingNumber(const char16_t* text) {
    if (!text) return 0.0;
    int32_t i = 0;
    while (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')) ++i;
    char buffer[128];
    int32_t n = 0;
    auto take = [&](char16_t c) {
        if (n < int32_t(sizeof(buffer)) - 1) buffer[n++] = char(c);
    };
    bool negative = false;
    // The sign is kept aside and not copied, because from_chars does not accept a leading plus.
    if (text[i] == u'+' || text[i] == u'-') negative = text[i++] == u'-';
    bool digits = false;
    while (text[i] >= u'0' && text[i] <= u'9') take(text[i++]), digits = true;
    if (text[i] == u'.') {
        take(text[i++]);
        while (text[i] >= u'0' && text[i] <= u'9') take(text[i++]), digits = true;
    }
    if (!digits) return 0.0;
    if (text[i] == u'e' || text[i] == u'E') {
        // An exponent counts only if a digit follows it; otherwise the number ends before the
        // letter. For "-12.5e+2 kg" the buffer receives "12.5e2", which reads as 1250 and is
        // returned as -1250.
        int32_t j = i + 1;
        if (text[j] == u'+' || text[j] == u'-') ++j;
        if (text[j] >= u'0' && text[j] <= u'9') {
            take(u'e');
            if (text[i + 1] == u'-') take(u'-');
            for (i = j; text[i] >= u'0' && text[i] <= u'9'; ++i) take(text[i]);
        }
    }
    double value = 0.0;
    // from_chars ignores the locale, so the point is always the decimal separator. It leaves value
    // untouched when it fails, so the result is then zero.
    std::from_chars(buffer, buffer + n, value);
    return negative ? -value : value;
}

template <class T>
int32_t Ordered(T a, T b, int32_t ascending) {
    if (a > b) return ascending ? 1 : -1;
    if (a < b) return ascending ? -1 : 1;
    return 0;
}

}  // namespace

// The context must be the table itself, which supplies the column and direction. Unset cells come
// after all texts when ascending and before them when descending.
int32_t CTableWidget::CompareTextCells(const CTableRow* a, const CTableRow* b, uintptr_t context) {
    const auto* table = reinterpret_cast<const CTableWidget*>(context);
    const auto* ta = static_cast<const char16_t*>(CellOf(a, table->sortColumn));
    const auto* tb = static_cast<const char16_t*>(CellOf(b, table->sortColumn));
    const int32_t ascending = table->sortAscending;
    if (!ta && !tb) return 0;
    if (!ta) return ascending ? 1 : -1;
    if (!tb) return ascending ? -1 : 1;
    zCString la(ta), lb(tb);
    la.MakeLower();
    lb.MakeLower();
    for (int32_t i = 0;; ++i) {
        const int16_t ca = int16_t(la[i]), cb = int16_t(lb[i]);
        // Stops at the first difference or at either terminator. For "ab" against "abc" the third
        // units are 0 and 99, so ascending order gets -99 and the shorter text comes first.
        if (ca != cb || ca == 0 || cb == 0) {
            const int32_t difference = int32_t(ca) - int32_t(cb);
            return ascending ? difference : -difference;
        }
    }
}

int32_t CTableWidget::CompareNumericCells(const CTableRow* a, const CTableRow* b, uintptr_t context) {
    const auto* table = reinterpret_cast<const CTableWidget*>(context);
    const double va = LeadingNumber(static_cast<const char16_t*>(CellOf(a, table->sortColumn)));
    const double vb = LeadingNumber(static_cast<const char16_t*>(CellOf(b, table->sortColumn)));
    return Ordered(va, vb, table->sortAscending);
}

// Orders by address, which brings rows sharing one image together but says nothing about what the
// images show.
int32_t CTableWidget::CompareImageCells(const CTableRow* a, const CTableRow* b, uintptr_t context) {
    const auto* table = reinterpret_cast<const CTableWidget*>(context);
    const auto ia = reinterpret_cast<uintptr_t>(CellOf(a, table->sortColumn));
    const auto ib = reinterpret_cast<uintptr_t>(CellOf(b, table->sortColumn));
    return Ordered(ia, ib, table->sortAscending);
}

void CTableWidget::SortWith(RowCompare compare, uintptr_t context) {
    // Lives on this stack frame, which is enough because the sort finishes before the method
    // returns.
    SortContext sort{compare, context};
    QuickSortSized(rows.data, rows.size, int32_t(sizeof(CTableRow*)),
                   reinterpret_cast<QuickSortAnyCompare>(&CompareRowElements), reinterpret_cast<uintptr_t>(&sort));
}

zResult CTableWidget::SortRows(int32_t column, int32_t numeric, int32_t ascending, int32_t redraw) {
    if (!HasColumn(column)) return kBadParameter;
    // Must be stored before sorting, as the built-in comparers read both fields through the table
    // passed as context. They are also kept when there are no rows to sort.
    sortColumn = column;
    sortAscending = ascending;
    if (rows.size == 0) return kSuccess;
    // The column type takes precedence: an image column is sorted by image even if numeric is set.
    RowCompare compare = columns.data[column].type != 0 ? &CompareImageCells
                         : numeric                      ? &CompareNumericCells
                                                        : &CompareTextCells;
    SortWith(compare, reinterpret_cast<uintptr_t>(this));
    zResult first = RenderAll();
    KeepFirst(first, InvalidateBounds(redraw));
    return first;
}

// The comparer receives only the caller's context, and the direction is stored but not applied to
// its result. A comparer that should honour ascending has to do so itself.
zResult CTableWidget::SortRowsWith(int32_t column, RowCompare compare, uintptr_t context, int32_t ascending,
                                   int32_t redraw) {
    if (!HasColumn(column) || !compare) return kBadParameter;
    sortColumn = column;
    sortAscending = ascending;
    if (rows.size == 0) return kSuccess;
    SortWith(compare, context);
    zResult first = RenderAll();
    KeepFirst(first, InvalidateBounds(redraw));
    return first;
}
