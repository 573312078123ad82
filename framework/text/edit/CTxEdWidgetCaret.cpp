// The caret and the selection: character positions, inversion drawing, blinking and
// keeping the caret in view.

#include "framework/core/text/CText.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/widgets/widget/OriginShift.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

// Half away from zero, then toward zero, held to the 32-bit range.
int32_t RoundHalfAway(double value) { return ClampToInt32(value > 0 ? value + 0.5 : value - 0.5); }

}  // namespace

// Gives every caret place its x offset in the text child: "abc" has four, one before each
// character and one after the last. Without an image or text the array is emptied and both indexes
// go to 0, so users of positions must cope with size 0. Indexes beyond a shortened text are pulled
// back to its end.
zResult CTxEdWidget::RebuildCharPositions() {
    const int32_t length = TextLength();
    if (!image || length == 0) {
        caret = anchor = 0;
        positions.RemoveAll();
        return kSuccess;
    }
    // The array must have its full size before the renderer writes into it through the bare
    // pointer.
    zResult result = positions.SetSize(length + 1);
    if (result != kSuccess) return result;
    result = text.renderer.GetCharPositions(GetTextObject()->text.Data(), positions.data, 0);
    if (result != kSuccess) return result;
    if (caret > length) caret = length;
    if (anchor > length) anchor = length;
    return kSuccess;
}

// Without an image the widget's own height stands in for the image's.
static void VerticalExtent(CTxEdWidget* widget, int32_t* top, int32_t* bottom) {
    // Centres a band of one line height: with height 20 and line height 12 it runs from 4 to 16.
    const double h = widget->image ? widget->image->height : widget->GetHeight();
    const double s = widget->text.renderer.lineHeight;
    *top = RoundHalfAway((h - s) * 0.5);
    *bottom = RoundHalfAway((h + s) * 0.5);
}

zCRect CTxEdWidget::CaretRect() {
    int32_t top = 0, bottom = 0;
    VerticalExtent(this, &top, &bottom);
    const int32_t n = positions.size;
    // The bar is 2 pixels wide and starts one pixel before its place, so it straddles the gap
    // between characters. Place 0, or one outside the array, uses offset 0.
    const int32_t c = n >= 1 && caret > 0 && caret < n ? positions.data[caret] - 1 : 0;
    const int32_t left = text.bounds.left + c;
    return zCRect(left, top, left + 2, bottom);
}

zCRect CTxEdWidget::SelectionRect() {
    int32_t top = 0, bottom = 0;
    VerticalExtent(this, &top, &bottom);
    const int32_t n = positions.size;
    const int32_t low = caret < anchor ? caret : anchor;
    const int32_t high = caret < anchor ? anchor : caret;
    // Indexes that do not fit the current positions give an empty rectangle rather than a read
    // past the array.
    if (n == 0 || low < 0 || high >= n) return zCRect();
    return zCRect(text.bounds.left + positions.data[low], top, text.bounds.left + positions.data[high], bottom);
}

zResult CTxEdWidget::DrawCaret(const zCRect& area, CImage* target, int32_t) {
    if (focusOnly && !IsWindowFocus()) return kSuccess;
    // The blink phase hides only the bare caret; a selection shows in either phase.
    if (!HasSelection() && caretPhase != 0) return kSuccess;
    OriginShift shift(target, TopLeft());
    // Area arrives in parent coordinates, so it is moved into the widget's own before being cut
    // with the rectangle.
    zCRect inverted = (HasSelection() ? SelectionRect() : CaretRect()) & (area - TopLeft());
    if (inverted.IsEmpty()) return kSuccess;
    CImNav nav(target, &inverted);
    if (!nav.valid || !nav.first) return kOutOfMemory;
    for (int32_t y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row(y);
        // Flips the three low bytes and leaves the top one: 0xFF000000 becomes 0xFFFFFFFF. A
        // second flip restores the pixel, so one drawing pass must apply it just once.
        for (int32_t x = 0; x < nav.width; ++x) row[x] ^= 0x00FFFFFFu;
    }
    return kSuccess;
}

zResult CTxEdWidget::DrawTree(const zCRect& clip, CImage* target, int32_t parentOpacity) {
    // The field and its text are drawn first, because the inversion works on finished pixels.
    const zResult result = CWidget::DrawTree(clip, target, parentOpacity);
    if (result != kSuccess || opaque) return result;
    return DrawCaret(clip, target, parentOpacity);
}

// Only an opaque field is drawn on this path; a plain one is inverted on the tree path,
// so that no pixel is inverted twice in one pass.
zResult CTxEdWidget::RedrawOpaqueArea(const zCRect& area, CImage* target, int32_t parentOpacity, zCRect& drawn) {
    const zResult result = CWidget::RedrawOpaqueArea(area, target, parentOpacity, drawn);
    if (result != kSuccess || !opaque) return result;
    return DrawCaret(area, target, parentOpacity);
}

zResult CTxEdWidget::RefreshCaret(int32_t restart) {
    if (restart) {
        blink.clock.Start();
        blink.running = 1;
    }
    // repainting is best effort: a missed mark is redrawn with the next change
    if (HasSelection()) (void)InvalidateRectInBounds(SelectionRect(), 0);
    (void)InvalidateRectInBounds(CaretRect(), restart);
    return kSuccess;
}

int32_t CTxEdWidget::OnHeartbeat() {
    if (!IsWindowFocus()) return 0;
    const int32_t phase = int32_t(blink.GetValue());
    // Repaints only when the phase flips, not on each heartbeat.
    if (phase == caretPhase) return 0;
    caretPhase = phase;
    // repainting is best effort: a missed mark is redrawn with the next change
    (void)InvalidateRectInBounds(CaretRect(), 1);
    return 0;
}

zResult CTxEdWidget::ScrollToChar(int32_t index) {
    const int32_t n = positions.size;
    if (n > 0 && (index < 0 || index >= n)) index = index < 0 ? 0 : n - 1;
    const int32_t x0 = n > 0 ? positions.data[index] : 0;
    // x1 is the right edge of the character after the caret, so that character is kept in view
    // too; at the last place it equals x0.
    const int32_t x1 = n == 0 || index == n - 1 ? x0 : positions.data[index + 1];
    const int32_t left = text.bounds.left;
    const int32_t right = text.bounds.right;
    const int32_t width = GetWidth();
    CWidgetLayoutSpec* spec = text.GetLayoutSpec();
    // Puts the place at 2: with x0 = 30 and left = -40 it stands at -10, and x = -28 brings it to
    // 2.
    if (x0 + left <= 1) {
        PlaceTextChild(0);
        spec->x = float(2 - x0);
        return text.UpdateLayout(0);
    }
    // Puts x1 two pixels before the right edge: with x1 = 120, left = 2 and width 100, x = -22
    // brings it to 98.
    if (x1 + left > width - 2) {
        PlaceTextChild(0);
        spec->x = float(width - x1 - 2);
        return text.UpdateLayout(0);
    }
    // The place is in view by now. Text wider than the field must not leave a gap, so it is pulled
    // to the right edge or back to the left margin.
    const int32_t textWidth = right - left;
    if (textWidth > width) {
        if (right < width) {
            PlaceTextChild(0);
            spec->x = float(width - textWidth);
        } else if (left > 0) {
            PlaceTextChild(0);
            spec->x = 2;
        } else {
            return kSuccess;
        }
        return text.UpdateLayout(0);
    }
    // Text that fits needs no scrolling and returns to the field's justification.
    if (textWidth < width) {
        spec->x = 2;
        PlaceTextChild(justification);
        return text.UpdateLayout(0);
    }
    return kSuccess;
}
