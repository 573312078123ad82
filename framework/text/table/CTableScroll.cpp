// Row geometry, scrolling, the thumb helpers, selection, hover tracking, clicks and
// the table events.

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/text/table/CTableWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// Scrolling is kept as one pixel offset, scrollOffset, and with rows of equal height the row
// positions follow from it by arithmetic. The scrolling operations and thumb helpers end in
// ScrollTo or read the same offset; ScrollTo limits it, shifts the pixels already in cellImage,
// renders only the uncovered strip and tells the listener. Selection is a flag on each row whose
// change re-renders that row, while hover only marks bands for repainting because its colour is
// applied in Draw. Sums and products are formed in 64 bits and brought back to 32 here.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The backdrop at the root of the widget's tree, or null.
CBackdrop* BackdropOf(CWidget* widget) {
    CWidget* root = widget->GetRoot();
    // The class tag is compared before the cast because the root may be another kind of widget.
    return root && root->GetClassTag() == kBackdropClassTag ? static_cast<CBackdrop*>(root) : nullptr;
}

}  // namespace

// ---- geometry ----

int32_t CTableWidget::GetRowTop(int32_t row) { return Clamp32(int64_t(row) * rowHeight - scrollOffset); }

// The row's last line, inclusive: row 2 with height 20 at offset 10 ends at 49, and row 3 starts
// at 50.
int32_t CTableWidget::GetRowBottom(int32_t row) { return Clamp32((int64_t(row) + 1) * rowHeight - scrollOffset - 1); }

// The result is not limited to existing rows; a point below the last row gives an index at or past
// the row count, so callers test it before using it.
int32_t CTableWidget::GetRowAt(int32_t y) { return Clamp32((int64_t(scrollOffset) + y) / rowHeight); }

// Uses BandHeight rather than rowHeight so that a derived table with rows of differing height is
// judged by each row's own extent.
int32_t CTableWidget::IsRowVisible(int32_t row) {
    const int64_t top = GetRowTop(row);
    return top < GetHeight() && top > 1 - int64_t(BandHeight(row)) ? 1 : 0;
}

// ---- scrolling ----

zResult CTableWidget::ScrollTo(int32_t offset, int32_t redraw) {
    const int64_t content = int64_t(rows.size) * rowHeight;
    // The upper limit stops the last row at the bottom of the view; content shorter than the view
    // would make it negative, and the outer maximum turns that into 0.
    const int32_t next = Clamp32(std::max<int64_t>(0, std::min<int64_t>(content - GetHeight(), offset)));
    const int32_t old = scrollOffset;
    // The new offset is stored before the pixels move, because rendering the uncovered strip
    // places rows through GetRowTop, which reads it.
    scrollOffset = next;
    // Scrolling down gives a negative shift, which moves the picture up. The event below is sent
    // even when the offset has not changed.
    const zResult result = ScrollCellImage(0, Clamp32(content), old - next, 1, redraw);
    if (result != kSuccess) return result;
    return SendTableEvent(kCmdTable0003, redraw);
}

zResult CTableWidget::ScrollCellImage(int32_t top, int32_t height, int32_t d, int32_t rerender, int32_t redraw) {
    if (d == 0) return kSuccess;
    const int64_t W = GetWidth(), H = GetHeight();
    int64_t bottom = int64_t(top) + height;
    int64_t dt = int64_t(top) + d;
    int64_t db = int64_t(top) + height + d;
    if (H <= top || db < 1) return kSuccess;
    int64_t st = std::max<int64_t>(top, 0);
    dt = st + d;
    // Cutting one range at an edge must shorten the other by the same amount, or source and
    // destination would differ in height.
    if (db > H) {
        bottom -= db - H;
        db = H;
    }
    if (dt < 0) {
        st -= dt;
        dt = 0;
    }
    if (bottom > H) {
        db -= bottom - H;
        bottom = H;
    }
    const int64_t count = bottom - st;
    zCRect invalid, uncovered;
    if (d < 0) {
        invalid = zCRect(0, Clamp32(dt), Clamp32(W), Clamp32(bottom));
        uncovered = zCRect(0, Clamp32(std::max<int64_t>(db, 0)), Clamp32(W), Clamp32(bottom));
    } else {
        invalid = zCRect(0, Clamp32(st), Clamp32(W), Clamp32(db));
        uncovered = zCRect(0, Clamp32(st), Clamp32(W), Clamp32(db - std::max<int64_t>(count, 0)));
    }
    if (count > 0) {
        const zCRect from(0, Clamp32(st), Clamp32(W), Clamp32(bottom)), to(0, Clamp32(dt), Clamp32(W), Clamp32(db));
        // Both navigators refer to the same image and their rectangles usually overlap, so this
        // depends on CopyNav handling overlap.
        CImNav source(&cellImage, &from), destination(&cellImage, &to);
        if (!source.valid || !source.first || !destination.valid || !destination.first) return kOutOfMemory;
        const zResult result = CopyNav(&destination, &source);
        if (result != kSuccess) return result;
    }
    if (rerender) {
        const zResult result = RenderCells(uncovered);
        // Without rerender the strip is only cleared, and drawing its rows is left to the caller.
        if (result != kSuccess) return result;
    } else if (!uncovered.IsEmpty()) {
        CImNav nav(&cellImage, &uncovered);
        if (nav.valid && nav.first) nav.Fill(0);
    }
    // repainting is best effort: a missed mark is redrawn with the next change
    (void)InvalidateRectInBounds(invalid, redraw);
    return kSuccess;
}

// Scrolls just far enough: a row above the view goes to its top, one below it to its bottom. With
// rows of 20 and a view of 100, row 7 seen from offset 0 leads to offset 60.
zResult CTableWidget::EnsureRowVisible(int32_t row, int32_t redraw) {
    const int64_t content = int64_t(rows.size) * rowHeight, view = GetHeight();
    const int64_t top = GetRowTop(row);
    if (content <= view) return ScrollTo(0, redraw);
    if (top < 0) return ScrollTo(Clamp32(int64_t(row) * rowHeight), redraw);
    if (top + rowHeight >= view) return ScrollTo(Clamp32((int64_t(row) + 1) * rowHeight - view), redraw);
    // The row is in view but there is empty space under the last row, so the content is pulled
    // down to fill it.
    if (GetRowTop(rows.size) < view) return ScrollTo(Clamp32(content - view), redraw);
    return kSuccess;
}

namespace {

// The fraction limited to 0 .. 1; NaN and values not above 0 read as 0.
float LimitFraction(float f) {
    if (!(f > 0.0f)) return 0.0f;
    return f > 1.0f ? 1.0f : f;
}

}  // namespace

// A rowCount of -1 means the current rows. Another count only changes how the fraction is read,
// since ScrollTo still limits the offset by the real content. Half of 50 rows of 20 in a view of
// 200 is offset 400.
zResult CTableWidget::SetScrollFraction(float fraction, int32_t rowCount, int32_t redraw) {
    const int64_t n = rowCount == -1 ? rows.size : rowCount;
    const float f = LimitFraction(fraction);
    const int64_t content = n * rowHeight, view = GetHeight();
    if (content > view && f != 0.0f) return ScrollTo(Clamp32(std::llround(double(f) * double(content - view))), redraw);
    return ScrollTo(0, redraw);
}

zResult CTableWidget::ScrollToThumb(int32_t trackLength, int32_t thumbLength, const zCPoint& thumbPosition,
                                    int32_t redraw) {
    const int64_t content = int64_t(rows.size) * rowHeight;
    if (content > GetHeight() && thumbPosition.y > 0) {
        const int32_t travel = trackLength - thumbLength;
        // A thumb as long as its track reads as the end; a longer one as the top.
        const float fraction = travel != 0 ? float(thumbPosition.y) / float(travel) : 1.0f;
        // A thumb of 40 in a track of 200 can travel 160, so position 80 gives a fraction of 0.5.
        return SetScrollFraction(std::min(LimitFraction(fraction), 1.0f), -1, redraw);
    }
    return ScrollTo(0, redraw);
}

zResult CTableWidget::ScrollUpPixel(int32_t redraw) { return ScrollTo(Clamp32(int64_t(scrollOffset) - 1), redraw); }
zResult CTableWidget::ScrollDownPixel(int32_t redraw) { return ScrollTo(Clamp32(int64_t(scrollOffset) + 1), redraw); }
zResult CTableWidget::ScrollUpRow(int32_t redraw) {
    return ScrollTo(Clamp32(int64_t(scrollOffset) - rowHeight), redraw);
}
zResult CTableWidget::ScrollDownRow(int32_t redraw) {
    return ScrollTo(Clamp32(int64_t(scrollOffset) + rowHeight), redraw);
}

zResult CTableWidget::ScrollUpPage(int32_t redraw) {
    // A page is one row less than the whole rows that fit, so one row stays in view for
    // orientation: a height of 110 with rows of 20 moves by 80.
    const int64_t page = (int64_t(GetHeight()) / rowHeight - 1) * rowHeight;
    return ScrollTo(Clamp32(scrollOffset - page), redraw);
}

zResult CTableWidget::ScrollDownPage(int32_t redraw) {
    const int64_t page = (int64_t(GetHeight()) / rowHeight - 1) * rowHeight;
    return ScrollTo(Clamp32(scrollOffset + page), redraw);
}

zResult CTableWidget::ScrollToTop() { return SetScrollFraction(0.0f, -1, 1); }
zResult CTableWidget::ScrollToBottom() { return SetScrollFraction(1.0f, -1, 1); }

// The reverse of SetScrollFraction. Content that fits the view gives 0, and the result is limited
// because a smaller rowCount can put the offset past its end.
float CTableWidget::GetScrollFraction(int32_t rowCount) {
    const int64_t n = rowCount == -1 ? rows.size : rowCount;
    const int64_t travel = n * rowHeight - GetHeight();
    if (travel <= 0) return 0.0f;
    return LimitFraction(float(double(scrollOffset) / double(travel)));
}

float CTableWidget::GetVisibleFraction(int32_t rowCount) {
    const int64_t n = rowCount == -1 ? rows.size : rowCount;
    const int64_t content = n * rowHeight;
    // This also covers an empty table, so the division below never meets zero content.
    if (content <= GetHeight()) return 1.0f;
    return float(double(GetHeight()) / double(content));
}

int32_t CTableWidget::GetThumbLength(int32_t trackLength) {
    const int64_t content = int64_t(rows.size) * rowHeight, view = GetHeight();
    // The thumb takes the share of the track that the view takes of the content: a track of 200
    // with 100 of 400 pixels visible gives 50.
    return content > view ? Clamp32(int64_t(trackLength) * view / content) : trackLength;
}

int32_t CTableWidget::GetThumbPosition(int32_t trackLength, int32_t thumbLength) {
    const int64_t content = int64_t(rows.size) * rowHeight, view = GetHeight();
    if (content <= view) return 0;
    const int64_t travel = int64_t(trackLength) - thumbLength;
    // The reverse of ScrollToThumb. Continuing with a thumb of 50 in a track of 200, offset 150 of
    // a possible 300 puts the thumb at 75.
    return Clamp32(std::min(travel, scrollOffset * travel / (content - view)));
}

zResult CTableWidget::ScrollByWheel(zHandledCell* handled, int32_t delta) {
    if (CBackdrop* backdrop = BackdropOf(this)) {
        CWidget* over = backdrop->GetRolloverWidget();
        // When the pointer is over another widget that can take focus, the table does not scroll
        // and leaves handled unset.
        if (over && over != this && over->CanFocus()) return kSuccess;
    }
    const int64_t step = int64_t(wheelStep) * rowHeight;
    // The wheel is taken even when the scroll cannot be drawn.
    (void)ScrollTo(Clamp32(delta > 0 ? scrollOffset - step : scrollOffset + step), 1);
    if (handled) *handled = reinterpret_cast<zHandledCell>(this);
    return kSuccess;
}

// ---- selection ----

zResult CTableWidget::SelectRow(int32_t row, int32_t redraw) {
    // With multiple selection the row is added to those already chosen; otherwise the others are
    // cleared first, without presenting, so that one redraw at the end shows the whole change.
    if (!HasRow(row)) return kBadParameter;
    if (!multipleSelection) {
        for (int32_t i = 0; i < rows.size; ++i) {
            if (i == row || !rows.data[i]->selected) continue;
            rows.data[i]->selected = 0;
            const zResult result = RedrawRow(i, 0);
            if (result != kSuccess) return result;
        }
    }
    rows.data[row]->selected = 1;
    return RedrawRow(row, redraw);
}

// Clears every other row whatever the selection mode, which is what a plain click needs in a table
// allowing several.
zResult CTableWidget::SelectOnlyRow(int32_t row, int32_t redraw) {
    if (!HasRow(row)) return kBadParameter;
    for (int32_t i = 0; i < rows.size; ++i) {
        if (!rows.data[i]->selected) continue;
        rows.data[i]->selected = 0;
        const zResult result = RedrawRow(i, 0);
        if (result != kSuccess) return result;
    }
    rows.data[row]->selected = 1;
    return RedrawRow(row, redraw);
}

zResult CTableWidget::DeselectRow(int32_t row, int32_t redraw) {
    if (!HasRow(row)) return kBadParameter;
    rows.data[row]->selected = 0;
    return RedrawRow(row, redraw);
}

zResult CTableWidget::SelectAllRows(int32_t select, int32_t redraw) {
    const int32_t wanted = select ? 1 : 0;
    for (int32_t i = 0; i < rows.size; ++i) {
        // Rows already in the wanted state are skipped to avoid rendering them again. In
        // single-selection mode each SelectRow call clears the one before it, so selecting all
        // ends with the last row.
        if ((rows.data[i]->selected ? 1 : 0) == wanted) continue;
        const zResult result = wanted ? SelectRow(i, 0) : DeselectRow(i, 0);
        if (result != kSuccess) return result;
    }
    if (redraw) (void)Present();  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

int32_t CTableWidget::CountSelectedRows() {
    int32_t n = 0;
    for (int32_t i = 0; i < rows.size; ++i) n += rows.data[i]->selected ? 1 : 0;
    return n;
}

// Starts at from itself, a negative value counting as 0, so passing the last result plus 1 walks
// through the selection. It gives -1 when none is left.
int32_t CTableWidget::FindSelectedRow(int32_t from) {
    for (int32_t i = std::max(from, 0); i < rows.size; ++i)
        if (rows.data[i]->selected) return i;
    return -1;
}

zResult CTableWidget::SetMultipleSelection(int32_t flag, int32_t redraw) {
    const int32_t was = multipleSelection;
    multipleSelection = flag;
    // Leaving multiple selection must not keep several rows selected, so the topmost one survives
    // and the rest are cleared.
    if (was && !flag) {
        const int32_t first = FindSelectedRow(0);
        if (first >= 0) return SelectOnlyRow(first, redraw);
    }
    return redraw ? Present() : kSuccess;
}

// ---- hover ----

int32_t CTableWidget::RowUnderMouse() {
    CBackdrop* backdrop = BackdropOf(this);
    if (!backdrop || backdrop->GetRolloverWidget() != this) return kNoHoverRow;
    CWidgetShell* shell = GetWidgetShell();
    zCPoint p = shell ? shell->GetMouseGlobal() : zCPoint(0, 0);
    PointFromGlobal(p);
    // May name a row past the last one; Draw checks the row count before it applies the hover
    // colour.
    return GetRowAt(p.y);
}

int32_t CTableWidget::OnHeartbeat() {
    if (!hoverHighlight) return kSuccess;
    // Hover is polled here instead of following mouse events, and nothing is marked while the row
    // stays the same.
    const int32_t next = RowUnderMouse();
    if (next == hoverRow) return kSuccess;
    // repainting is best effort: a missed mark is redrawn with the next change
    (void)InvalidateRectInBounds(RowBand(hoverRow), 0);
    // The old band has to be marked before this assignment and the new one after it. Only the
    // second mark asks for a redraw, so both bands change together.
    hoverRow = next;
    (void)InvalidateRectInBounds(RowBand(hoverRow), 1);
    return kSuccess;
}

zResult CTableWidget::SetHoverHighlight(int32_t flag, int32_t redraw) {
    hoverHighlight = flag;
    if (flag) {
        // Forgetting the row makes the next heartbeat see a change and mark the row under the
        // pointer, so nothing is repainted here.
        hoverRow = kNoHoverRow;
        return kSuccess;
    }
    // The band is worked out from hoverRow, so the reset has to come afterwards.
    const zResult result = InvalidateRectInBounds(RowBand(hoverRow), redraw);
    hoverRow = kNoHoverRow;
    return result;
}

// ---- clicks and events ----

int32_t CTableWidget::IsCommandDown() {
    CWidgetShell* shell = GetWidgetShell();
    return shell ? shell->IsKeyDown(kKeyCommand) : 0;
}

// Events go out in a fixed order: kCmdTable0006 before any change, kCmdTable0005 after the
// selection step, kCmdTable0007 last. The first and last carry the address of a local point,
// column in x and row in y, which is valid only during the call.
int32_t CTableWidget::OnLeftDown(zHandledCell* handled, zCPoint* point) {
    if (handled) *handled = reinterpret_cast<zHandledCell>(this);
    const int32_t column = GetColumnAt(point->x), row = GetRowAt(point->y);
    zCPoint cell(column, row);
    const auto address = reinterpret_cast<intptr_t>(&cell);
    zResult r = SendTableEvent(kCmdTable0006, address);
    // The listener can claim the click, in which case neither the selection nor the later events
    // follow.
    if (r == kHandledResult) return kSuccess;
    if (r != kSuccess) return r;
    if (!HasColumn(column) || !HasRow(row)) {
        // A click outside the cells deselects; the event below is sent whatever that gives.
        (void)SelectAllRows(0, 1);
        return SendTableEvent(kCmdTable0005, 0);
    }
    // In a table that is not selectable the selection and its event are skipped, yet kCmdTable0007
    // is still sent.
    if (selectable) {
        if (!IsCommandDown()) {
            r = SelectOnlyRow(row, 1);
        } else if (!multipleSelection) {
            r = SelectRow(row, 1);
        } else {
            // A command click toggles the row only when several may be selected; in single mode it
            // can select but not deselect.
            rows.data[row]->selected = rows.data[row]->selected ? 0 : 1;
            r = RedrawRow(row, 1);
        }
        if (r != kSuccess) return r;
        r = SendTableEvent(kCmdTable0005, 0);
        if (r != kSuccess) return r;
    }
    return SendTableEvent(kCmdTable0007, address);
}

// Without a listener an event counts as delivered. The messageChannel flag chooses which of the
// listener's two entry points is called, and its answer is returned unchanged, which OnLeftDown
// relies on to recognise kHandledResult.
zResult CTableWidget::SendTableEvent(uint32_t id, intptr_t param) {
    if (!listener) return kSuccess;
    if (messageChannel) return listener->HandleMessage(id, this, param, 1);
    return listener->OnCommand(id, reinterpret_cast<intptr_t>(this), param);
}
