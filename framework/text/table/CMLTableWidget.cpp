/*
 * Lays out, scrolls and paints a table whose rows grow to fit their wrapped text. MeasureRows
 * stores a text height in each row, and row tops, hit tests, scroll limits and thumb sizes are
 * summed from those heights when asked for. Cell contents are rendered into cellImage, while Draw
 * supplies row backgrounds, selection, hover and grid lines underneath at paint time. A change of
 * height must therefore shift or render cellImage again, whereas a change of background only needs
 * the area invalidated.
 */
#include "framework/text/table/CMLTableWidget.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/transform/ImageCopy.h"

namespace {

// Heights are summed in 64 bits and pinned to the int32_t range here, so a very tall table
// saturates instead of wrapping to a negative position.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

float LimitFraction(float f) {
    // The negated test also sends NaN to 0, which a plain f <= 0 would let through.
    if (!(f > 0.0f)) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

}  // namespace

CMLTableWidget::CMLTableWidget() {
    hoverHighlight = 1;
    gridColour = 0x80808080u;
    gridLines = 1;
    normalRenderer.wrap = 1;
    selectedRenderer.wrap = 1;
    // The margins are added to each row's text height: with 4 above and 4 below, a text height of
    // 20 gives a row of 28.
    topMargin = 4;
    bottomMargin = 4;
}

// ---- geometry ----

int32_t CMLTableWidget::GetRowTextHeight(int32_t row) { return HasRow(row) ? MLRow(row)->textHeight : 0; }

int32_t CMLTableWidget::GetRowHeightOf(int32_t row) {
    if (!HasRow(row)) return 0;
    return Clamp32(int64_t(MLRow(row)->textHeight) + topMargin + bottomMargin);
}

// Height of the first n rows, which is also the unscrolled top of row n. A negative n or one past
// the end means the whole table, so callers must not pass a row of -1 when they mean the top.
int32_t CMLTableWidget::GetContentHeight(int32_t n) {
    if (n < 0 || n > rows.size) n = rows.size;
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += GetRowHeightOf(i);
    return Clamp32(sum);
}

// Top of a row in view coordinates, negative when scrolled off above. Passing rows.size gives the
// bottom of the last row, which Draw and EnsureRowVisible use.
int32_t CMLTableWidget::GetRowTop(int32_t row) {
    if (row <= 0) return -scrollOffset;
    return Clamp32(int64_t(GetContentHeight(row)) - scrollOffset);
}

// Finds the row under a view y by adding up heights: -1 above the first row, rows.size below the
// last. With rows of 28 and a scroll offset of 30, y 0 gives bottoms of -2 and then 26, so row 1.
int32_t CMLTableWidget::GetRowAt(int32_t y) {
    if (int64_t(y) < -int64_t(scrollOffset)) return -1;
    int64_t bottom = -int64_t(scrollOffset);
    for (int32_t i = 0; i < rows.size; ++i) {
        bottom += GetRowHeightOf(i);
        if (bottom > y) return i;
    }
    return rows.size;
}

int32_t CMLTableWidget::IsRowVisible(int32_t row) {
    const int64_t top = GetRowTop(row);
    // A row with just its last line in view counts as hidden; that is the line Draw gives to the
    // grid.
    return top < GetHeight() && top > 1 - int64_t(GetRowHeightOf(row)) ? 1 : 0;
}

// ---- rows and measuring ----

zResult CMLTableWidget::AddRowAt(int32_t index) {
    auto* row = static_cast<CMLTableRow*>(NewRow());
    if (!row) return kOutOfMemory;
    // The stripe is chosen from the index at insertion and stored in the row; later insertions do
    // not recompute it.
    row->background = index % 2 == 0 ? evenRowColour : colour;
    row->textColour = 0xFF000000u;
    row->textHeight = rowHeight;
    // The table owns the row once InsertAt succeeds; until then a failure has to delete it here.
    if (FillRowCells(row, 0) != kSuccess || rows.InsertAt(index, row) != kSuccess) {
        delete row;
        return kOutOfMemory;
    }
    return MeasureRows(index, -1);
}

zResult CMLTableWidget::AppendRow(int32_t redraw) {
    const zResult result = AddRowAt(rows.size);
    if (result != kSuccess) return result;
    return SendTableEvent(kCmdTable0001, redraw);
}

zResult CMLTableWidget::InsertRow(int32_t index, int32_t redraw) {
    if (index < 0 || index > rows.size) return kBadParameter;
    const zResult result = AddRowAt(index);
    if (result != kSuccess) return result;
    // Read after AddRowAt has measured the new row, because the image below it moves down by
    // exactly that height.
    const int32_t top = GetRowTop(index), height = GetRowHeightOf(index);
    zResult first = ScrollCellImage(top, Clamp32(int64_t(GetHeight()) - top - height), height, 1, 0);
    KeepFirst(first, SendTableEvent(kCmdTable0001, redraw));
    return first;
}

// Sets each row to the tallest of its text cells, but at least rowHeight: with a minimum of 16 and
// cells needing 20 and 40, the row gets 40. A last of -1 means just the first row. This overwrites
// heights set through SetRowTextHeight and touches neither the image nor the scroll offset, so
// callers must do that.
zResult CMLTableWidget::MeasureRows(int32_t first, int32_t last) {
    if (last == -1) last = first;
    first = std::max(first, 0);
    last = std::min(last, rows.size - 1);
    for (int32_t r = first; r <= last; ++r) {
        CMLTableRow* row = MLRow(r);
        int32_t h = rowHeight;
        for (int32_t c = 0; c < columns.size && c < row->cells.size; ++c) {
            const auto* text = static_cast<const char16_t*>(row->cells.data[c]);
            if (columns.data[c].type != 0 || !text) continue;
            h = std::max(h, normalRenderer.GetTextHeight(text, GetColumnWidth(c) - cellMargin));
        }
        row->textHeight = h;
    }
    return kSuccess;
}

// Shifts the image from oldBottom to the bottom of the view by change pixels, positive for down.
// oldBottom has to be worked out from the height before the change, since that is where the pixels
// still are.
zResult CMLTableWidget::MoveBelow(int32_t oldBottom, int32_t change) {
    return ScrollCellImage(oldBottom, Clamp32(int64_t(GetHeight()) - oldBottom), change, 0, 0);
}

zResult CMLTableWidget::SetRowTextHeight(int32_t row, int32_t height, int32_t redraw) {
    if (!HasRow(row) || height < 1) return kBadParameter;
    const int32_t oldHeight = GetRowHeightOf(row);
    MLRow(row)->textHeight = height;
    zResult first = kSuccess;
    // The last row has no rows beneath it to move.
    if (row != rows.size - 1) {
        first = MoveBelow(Clamp32(int64_t(GetRowTop(row)) + oldHeight), GetRowHeightOf(row) - oldHeight);
        KeepFirst(first, RedrawRow(row + 1, 0));
    }
    KeepFirst(first, RedrawRow(row, 0));
    KeepFirst(first, SendTableEvent(kCmdTable0001, redraw));
    return first;
}

zResult CMLTableWidget::SetRowHeightOf(int32_t row, int32_t height) {
    // Takes the full height including margins, so with the default margins 28 becomes a text
    // height of 20, and 8 or less is refused with kBadParameter.
    return SetRowTextHeight(row, Clamp32(int64_t(height) - topMargin - bottomMargin), 1);
}

// Sets the minimum and lays out the whole table again. SetRenderer, SetColumnWidth, SetColumnType
// and SizeImageToWidget call it with the unchanged minimum just to have the rows measured again.
zResult CMLTableWidget::SetRowHeight(int32_t minimum, int32_t redraw) {
    if (minimum < 1) return kBadParameter;
    // The top row is noted before the heights change, so that the same row can be brought back to
    // the top of the view.
    const int32_t top = GetRowAt(0);
    rowHeight = minimum;
    zResult first = kSuccess;
    if (rows.size > 0) {
        // Rows that cannot be measured keep their heights; the render below reports what fails.
        (void)MeasureRows(0, rows.size - 1);
        const int64_t largest = int64_t(GetContentHeight(-1)) - GetHeight();
        // Limited so the view does not run past the end: if the rows above now take 120, the
        // content 300 and the view 200, the offset becomes 100 rather than 120.
        scrollOffset = Clamp32(std::max<int64_t>(0, std::min<int64_t>(GetContentHeight(top), largest)));
        first = RenderAll();
        (void)InvalidateBounds(0);  // repainting is best effort: a missed mark is redrawn with the next change
    }
    KeepFirst(first, SendTableEvent(kCmdTable0001, redraw));
    return first;
}

zResult CMLTableWidget::SetRenderer(const CTextRenderer& renderer, int32_t redraw) {
    normalRenderer.Assign(renderer);
    return SetRowHeight(rowHeight, redraw);
}

zResult CMLTableWidget::SetColumnWidth(int32_t column, int32_t width, int32_t redraw) {
    // The redraw flag is held back here and passed on by SetRowHeight, after the rows have been
    // measured against the new width. Only kBadParameter ends the call early.
    zResult first = CTableWidget::SetColumnWidth(column, width, 0);
    if (first == kBadParameter) return first;
    KeepFirst(first, SetRowHeight(rowHeight, redraw));
    return first;
}

zResult CMLTableWidget::SetColumnType(int32_t column, int32_t type, int32_t redraw) {
    zResult first = CTableWidget::SetColumnType(column, type, 0);
    if (first == kBadParameter) return first;
    KeepFirst(first, SetRowHeight(rowHeight, redraw));
    return first;
}

zResult CMLTableWidget::SetCellText(int32_t row, int32_t column, const zCString& text, int32_t redraw) {
    if (!HasRow(row) || !HasColumn(column) || columns.data[column].type != 0) return kBadParameter;
    CMLTableRow* r = MLRow(row);
    if (column >= r->cells.size) return kBadParameter;
    // Needed for MoveBelow, and lost once MeasureRows stores the new height.
    const int32_t oldHeight = GetRowHeightOf(row);
    // The old text goes before the copy is made, so a failed copy leaves a null cell, which
    // measures and draws as empty; kOutOfMemory then takes precedence over later results.
    FreeCell(r->cells.data[column], 0);
    char16_t* copy = CopyText(text);
    r->cells.data[column] = copy;
    const zResult stored = copy ? kSuccess : kOutOfMemory;
    // As in SetRowHeight: a row that cannot be measured keeps its height.
    (void)MeasureRows(row, -1);
    if (GetWidth() < 1 || GetHeight() < 1) return stored;
    zResult first = MoveBelow(Clamp32(int64_t(GetRowTop(row)) + oldHeight), GetRowHeightOf(row) - oldHeight);
    KeepFirst(first, RedrawRow(row, 0));
    KeepFirst(first, SendTableEvent(kCmdTable0001, redraw));
    return stored != kSuccess ? stored : first;
}

// ---- colours ----

CPixel CMLTableWidget::GetRowBackground(int32_t row) { return HasRow(row) ? MLRow(row)->background : 0; }

zResult CMLTableWidget::SetRowBackground(int32_t row, const CPixel& colour, int32_t redraw) {
    if (!HasRow(row)) return kBadParameter;
    MLRow(row)->background = colour;
    // Invalidating is enough because Draw reads the background at paint time. SetRowTextColour
    // must render its cells again, as the text colour is part of cellImage.
    return InvalidateRectInBounds(RowBand(row), redraw);
}

zResult CMLTableWidget::SetRowTextColour(int32_t row, const CPixel& colour, int32_t redraw) {
    if (!HasRow(row)) return kGenericFailure;
    MLRow(row)->textColour = colour;
    const zCRect band = RowBand(row);
    const zResult result = RenderCells(band);
    // repainting is best effort: a missed mark is redrawn with the next change
    (void)InvalidateRectInBounds(band, redraw);
    return result;
}

// ---- scrolling ----

zResult CMLTableWidget::ScrollTo(int32_t offset, int32_t redraw) {
    const int64_t content = GetContentHeight(-1);
    // Content shorter than the view makes the upper limit negative, and the outer max brings that
    // back to 0. With content 300 and view 200, an offset of 150 becomes 100.
    const int32_t next = Clamp32(std::max<int64_t>(0, std::min<int64_t>(content - GetHeight(), offset)));
    const int32_t old = scrollOffset;
    scrollOffset = next;
    // The shift is old minus new, so scrolling down from 0 to 30 moves the image by -30, that is,
    // up.
    const zResult result = ScrollCellImage(0, Clamp32(content), old - next, 1, redraw);
    if (result != kSuccess) return result;
    return SendTableEvent(kCmdTable0003, redraw);
}

zResult CMLTableWidget::ScrollToFraction(float fraction, int32_t redraw) {
    const float f = LimitFraction(fraction);
    const int64_t content = GetContentHeight(-1), view = GetHeight();
    if (content > view && f != 0.0f) return ScrollTo(Clamp32(std::llround(double(f) * double(content - view))), redraw);
    return ScrollTo(0, redraw);
}

zResult CMLTableWidget::ScrollToThumb(int32_t trackLength, int32_t thumbLength, const zCPoint& thumbPosition,
                                      int32_t redraw) {
    if (GetContentHeight(-1) > GetHeight() && thumbPosition.y > 0) {
        // The thumb's top can move only this far: a track of 200 with a thumb of 50 leaves 150, so
        // a y of 75 is the fraction 0.5.
        const int32_t travel = trackLength - thumbLength;
        // A thumb as long as its track reads as the end; a longer one as the top.
        const float fraction = travel != 0 ? float(thumbPosition.y) / float(travel) : 1.0f;
        return ScrollToFraction(std::min(LimitFraction(fraction), 1.0f), redraw);
    }
    return ScrollTo(0, redraw);
}

int32_t CMLTableWidget::GetThumbLength(int32_t trackLength) {
    const int64_t content = GetContentHeight(-1), view = GetHeight();
    // The thumb takes the share of the track that the view takes of the content: 200 * 200 / 300
    // gives 133. Content that fits fills the track, and that test also keeps the divisor above
    // zero.
    return content > view ? Clamp32(int64_t(trackLength) * view / content) : trackLength;
}

int32_t CMLTableWidget::GetThumbPosition(int32_t trackLength, int32_t thumbLength) {
    const int64_t content = GetContentHeight(-1), view = GetHeight();
    if (content <= view) return 0;
    const int64_t travel = int64_t(trackLength) - thumbLength;
    // The reverse of ScrollToThumb: with travel 67, offset 50 and 100 pixels to scroll, the thumb
    // sits at 33.
    return Clamp32(std::min(travel, scrollOffset * travel / (content - view)));
}

// Scrolls as little as needed, and the order of the tests matters. Content that fits goes to the
// top, a row cut off above is aligned with the view's top, and one reaching the bottom edge is
// aligned there: a row ending at 238 in a view of 200 gives offset 38. Last, a gap left below the
// final row is closed, as can happen when the view grows.
zResult CMLTableWidget::EnsureRowVisible(int32_t row, int32_t redraw) {
    const int64_t content = GetContentHeight(-1), view = GetHeight();
    const int64_t top = GetRowTop(row);
    if (content <= view) return ScrollTo(0, redraw);
    if (top < 0) return ScrollTo(GetContentHeight(std::max(row, 0)), redraw);
    if (top + GetRowHeightOf(row) >= view) return ScrollTo(Clamp32(GetContentHeight(row + 1) - view), redraw);
    if (GetRowTop(rows.size) < view) return ScrollTo(Clamp32(content - view), redraw);
    return kSuccess;
}

// ---- hover ----

int32_t CMLTableWidget::OnHeartbeat() {
    if (!hoverHighlight) return kSuccess;
    const int32_t next = RowUnderMouse();
    if (next == hoverRow) return kSuccess;
    // repainting is best effort: a missed mark is redrawn with the next change
    if (HasRow(hoverRow)) (void)InvalidateRectInBounds(RowBand(hoverRow), 0);
    hoverRow = next;
    if (HasRow(hoverRow)) (void)InvalidateRectInBounds(RowBand(hoverRow), 0);
    (void)Present();
    return kSuccess;
}

zResult CMLTableWidget::SetHoverHighlight(int32_t flag, int32_t redraw) {
    hoverHighlight = flag;
    zResult result = kSuccess;
    if (!flag && hoverRow != kNoHoverRow) result = InvalidateRectInBounds(RowBand(hoverRow), redraw);
    // Reset when switching on as well, so the next heartbeat finds the row under the mouse afresh.
    hoverRow = kNoHoverRow;
    return result;
}

// ---- rendering ----

zResult CMLTableWidget::DrawCell(int32_t row, int32_t column, const zCRect* clip) {
    if (!HasRow(row) || !HasColumn(column)) return kBadParameter;
    CMLTableRow* r = MLRow(row);
    const CTableColumn& c = columns.data[column];
    const int32_t cellTop = GetRowTop(row) + topMargin;
    const int32_t w = GetColumnWidth(column), left = c.position;
    CImage area(std::max(w - cellMargin, 1), r->textHeight + bottomMargin);
    if (!area.valid) return kOutOfMemory;
    const zCRect cell =
        zCRect(left, cellTop, left + w, cellTop + r->textHeight + bottomMargin) & (clip ? *clip : LocalBounds());
    if (cell.IsEmpty()) return kSuccess;
    int32_t shadow = 0;
    if (c.type != 0) {
        auto* picture = static_cast<CImage*>(CellOf(r, column));
        const zResult result = DrawImageInArea(picture, &area, c.justification);
        if (result != kSuccess) return result;
        shadow = picture ? imageShadow : 0;
    } else {
        CTextRenderer& renderer = r->selected ? selectedRenderer : normalRenderer;
        const CPixel colour = r->textColour;
        // The renderers are shared by all cells, so these fields are set again before each text is
        // drawn, replacing whatever SetRenderer brought in.
        renderer.justification = c.justification;
        renderer.colour = colour;
        // Light text is a mean of red, green and blue above 126: white gives 255 and counts, while
        // pure red gives 85 and does not.
        renderer.lightText = (((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3 > 126;
        const auto* text = static_cast<const char16_t*>(CellOf(r, column));
        const zResult result = renderer.DrawWrappedText(zCString(text ? text : u""), &area, 0);
        if (result != kSuccess) return result;
        shadow = textShadow;
    }
    ApplyFades(&area, column);
    if (shadow) return DrawCellShadow(column, cell, left, cellTop, &area);
    const int32_t x = left + ContentPlacement(column);
    const zCRect placed = zCRect(x, cellTop, x + area.width, cellTop + area.height) & cell;
    if (placed.IsEmpty()) return kSuccess;
    const zCRect source = placed - zCPoint(x, cellTop);
    CImNav to(&cellImage, &placed);
    CImNav from(&area, &source);
    if (!to.valid || !to.first || !from.valid || !from.first) return kOutOfMemory;
    return CopyNav(&to, &from);
}

zResult CMLTableWidget::DrawCellShadow(int32_t column, const zCRect& target, int32_t cellLeft, int32_t cellTop,
                                       CImage* cell) {
    if (!HasColumn(column) || !cell) return kBadParameter;
    CImage scratch(std::max(EffectiveWidth(column), 1), cell->height);
    if (!scratch.valid) return kOutOfMemory;
    return ComposeShadow(cell, &scratch, target, cellLeft, cellTop, ContentPlacement(column));
}

// Paints line by line, giving DrawLine one background colour per line to go with the cell pixels.
// Selection wins over hover, hover over the row's own colour, and the grid line over all three.
zResult CMLTableWidget::Draw(const zCRect& area, CImage* target, int32_t o) {
    if (o == 0) return kSuccess;
    CPixel below = EffectiveColour(colour, o), selection = EffectiveColour(selectionColour, o);
    CPixel hover = EffectiveColour(hoverColour, o), grid = EffectiveColour(gridColour, o);
    if (opaque) {
        below |= 0xFF000000u;
        selection |= 0xFF000000u;
        hover |= 0xFF000000u;
        grid |= 0xFF000000u;
    }
    CImNav to(target, &area);
    CImNav from(&cellImage, &area);
    if (!to.valid || !to.first || !from.valid || !from.first) return kOutOfMemory;
    const int32_t width = std::min(to.width, from.width), height = std::min(to.height, from.height);
    const int32_t areaHeight = area.bottom - area.top;
    int32_t row = GetRowAt(area.top);
    // Lines left in the current row, counting this one. With rows of 28, no scrolling and an area
    // starting at 20, it is 8, so y 27 is the row's last line and takes the grid colour. Outside
    // the rows it starts past the area's height, so no row change falls inside the area.
    int64_t left = HasRow(row) ? int64_t(GetRowTop(row + 1)) - area.top : int64_t(areaHeight) + 1;
    for (int32_t line = 0; line < height; ++line) {
        CPixel b;
        if (HasRow(row)) {
            const CMLTableRow* r = MLRow(row);
            if (r->selected) {
                b = selection;
            } else {
                b = EffectiveColour(r->background, o);
                if (opaque) b |= 0xFF000000u;
                if (hoverHighlight && row == hoverRow) b = hover;
            }
            if (gridLines && left == 1) b = grid;
        } else {
            b = below;
        }
        DrawLine(to.Row(line), from.Row(line), width, b, o);
        if (left-- == 1) {
            ++row;
            left = HasRow(row) ? GetRowHeightOf(row) : GetHeight();
        }
    }
    return kSuccess;
}

zResult CMLTableWidget::SizeImageToWidget() {
    // The image is sized first, since the scrolling and rendering that follow write into it.
    zResult result = cellImage.SetSize(GetWidth(), GetHeight());
    if (result != kSuccess) return result;
    // Brings the scroll offset back within the limits of the new height.
    result = EnsureRowVisible(GetRowAt(0), 0);
    if (columns.size == 1) {
        KeepFirst(result, BuildColumnImages());
        KeepFirst(result, SetRowHeight(rowHeight, 0));
    }
    KeepFirst(result, RenderAll());
    KeepFirst(result, SendTableEvent(kCmdTable0001, 0));
    KeepFirst(result, SendTableEvent(kCmdTable0002, 0));
    return result;
}
