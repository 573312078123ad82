// Rendering of the table: the scratch images, cells (text, fitted images, fades, the
// blurred drop shadow), the row backgrounds drawn under the cell image, and the
// re-rendering steps the other operations call.

#include <algorithm>
#include <cmath>

#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/pixel/PixelHelpers.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/text/table/CTableWidget.h"

namespace {

// Cells are painted into cellImage, a transparent picture the size of the widget, and Draw later
// lays that picture over row backgrounds it works out line by line. RenderCells and RedrawCell
// clear a rectangle and then call DrawCell, which prepares the content in the column's scratch
// image, fades it, and either copies it across or lets ComposeShadow merge it with its shadow. The
// scratch images are shared by all rows of a column, so drawing a cell overwrites what the
// previous one left there. BuildColumnImages has to run before cells are drawn and again whenever
// rowHeight changes.
bool Reaches(const CImNav& nav) { return nav.valid && nav.first; }

// Content pixel c over shadow pixel s, with 16-bit alphas.
CPixel ContentOverShadow(CPixel c, CPixel s) {
    // Multiplying by 257 widens an 8-bit alpha so that 255 becomes exactly 65535. The tests below
    // settle clear and opaque pixels early, and they also keep the combined alpha a above zero for
    // the division.
    const uint32_t ac = (c >> 24) * 257, as = (s >> 24) * 257;
    if (ac == 0) return s;
    if (ac == 65535) return c;
    if (as == 0) return c;
    if (as == 65535) {
        BlendPixelLerp(s, c);
        return s;
    }
    const uint32_t a = 65535 - (((65535 - as) * (65535 - ac)) >> 16);
    const uint32_t ws = ((65535 - ac) * as) >> 16;
    // Colours are not premultiplied, so the weighted sum must be divided by a. This reciprocal
    // does it in 32 bits: ac + ws never exceeds a, so the product stays within 255 * 0x1010101,
    // which is 0xFFFFFFFF. White at alpha 128 over black at alpha 128 gives a = 49280, k = 341, a
    // channel of 170 and an alpha of 192.
    const uint32_t k = 0x1010101u / a;
    CPixel out = (a >> 8) << 24;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t channel = ((((c >> shift) & 0xFF) * ac + ((s >> shift) & 0xFF) * ws) * k) >> 24;
        out |= (channel & 0xFF) << shift;
    }
    return out;
}

}  // namespace

void CTableWidget::FreeColumnImages() {
    for (int32_t i = 0; i < textAreaImages.size; ++i) delete textAreaImages.data[i];
    for (int32_t i = 0; i < fullWidthImages.size; ++i) delete fullWidthImages.data[i];
    textAreaImages.RemoveAll();
    fullWidthImages.RemoveAll();
}

// Makes two scratch images per column, both one row high: the content area, narrower by
// cellMargin, and a full-width one for the shadow. A failure leaves the lists shorter than the
// column list, which DrawCell detects by index before using them.
zResult CTableWidget::BuildColumnImages() {
    FreeColumnImages();
    for (int32_t i = 0; i < columns.size; ++i) {
        const int32_t w = EffectiveWidth(i);
        auto* area = new CImage(std::max(w - cellMargin, 1), rowHeight);
        if (!area || !area->valid || textAreaImages.Add(area) != kSuccess) {
            delete area;
            return kOutOfMemory;
        }
        auto* full = new CImage(std::max(w, 1), rowHeight);
        if (!full || !full->valid || fullWidthImages.Add(full) != kSuccess) {
            delete full;
            return kOutOfMemory;
        }
    }
    return kSuccess;
}

// The part of a row inside the widget. For a row wholly above the view, say top -40 and height 20,
// this gives top 0 and bottom -20, and RenderCells treats such an inverted band as empty.
zCRect CTableWidget::RowBand(int32_t row) {
    const int32_t top = GetRowTop(row);
    const int64_t bottom = std::min<int64_t>(int64_t(top) + BandHeight(row), GetHeight());
    return zCRect(0, std::max(top, 0), GetWidth(), int32_t(bottom));
}

// Clears the rectangle, then draws the cells that touch it, starting from the row and column at
// its top left corner and stopping at the first one past its edge.
zResult CTableWidget::RenderCells(const zCRect& r) {
    if (r.top == r.bottom || r.right <= r.left || r.top > r.bottom) return kSuccess;
    {
        // The clearing is needed because DrawCell without a shadow writes only its content area,
        // so old pixels in the margin would otherwise stay.
        CImNav nav(&cellImage, &r);
        if (!Reaches(nav)) return kOutOfMemory;
        nav.Fill(0);
    }
    const int32_t firstColumn = GetColumnAt(r.left);
    if (firstColumn < 0) return kSuccess;
    for (int32_t row = std::max(GetRowAt(r.top), 0); row < rows.size && GetRowTop(row) < r.bottom; ++row) {
        for (int32_t column = firstColumn; column < columns.size && GetColumnLeft(column) < r.right; ++column) {
            const zResult result = DrawCell(row, column, &r);
            if (result != kSuccess) return result;
        }
    }
    return kSuccess;
}

// Pictures are shrunk to fit but never enlarged, with their proportions kept. A 200 x 100 picture
// in an 80 x 20 area takes the smaller ratio, 0.2, and becomes 40 x 20.
zResult CTableWidget::DrawImageInArea(CImage* picture, CImage* area, int32_t justification) {
    // The area still holds the previous cell's content, so it is cleared even when there is no
    // picture to draw.
    area->Clear();
    if (!picture) return kSuccess;
    const int32_t W = area->width, H = area->height, w = picture->width, h = picture->height;
    int32_t fw = w, fh = h;
    if (w > W || h > H) {
        const double s = std::min(double(W) / double(w), double(H) / double(h));
        fw = int32_t(std::lround(double(w) * s));
        fh = int32_t(std::lround(double(h) * s));
    }
    // Justification 1 places the picture at the right, 2 in the centre, and other values at the
    // left; vertically it is always centred.
    const int32_t x = justification == 1 ? W - fw : justification == 2 ? (W - fw) / 2 : 0;
    const int32_t y = (H - fh) / 2;
    const zCRect placed(x, y, x + fw, y + fh);
    CImNav to(area, &placed);
    CImNav from(picture, nullptr);
    if (!Reaches(to) || !Reaches(from)) return kOutOfMemory;
    if (fw == w && fh == h) return CopyNav(&to, &from);
    return ScaleNav(&to, &from, 0);
}

// Scales the opacity of the edge pixels in place, so it must follow the drawing of the content and
// precede the copy or the shadow, which takes its shape from the faded alpha. Where the two fades
// overlap, both apply.
void CTableWidget::ApplyFades(CImage* area, int32_t column) {
    const int32_t L = columns.data[column].leftFade, R = columns.data[column].rightFade;
    if (L <= 0 && R <= 0) return;
    CImNav nav(area, nullptr);
    if (!Reaches(nav)) return;
    const int32_t W = nav.width;
    for (int32_t y = 0; y < nav.height; ++y) {
        CPixel* line = nav.Row(y);
        // The left ramp starts above zero and ends at full opacity: a fade of 4 gives 63, 127,
        // 191, 255.
        if (L > 0)
            for (int32_t i = 0; i < std::min(L, W); ++i) line[i] = EffectiveColour(line[i], 255 * (i + 1) / L);
        // The right ramp covers one pixel more than its length and ends fully clear: a fade of 4
        // gives 255, 191, 127, 63, 0.
        if (R > 0)
            for (int32_t i = std::max(W - 1 - R, 0); i <= W - 1; ++i)
                line[i] = EffectiveColour(line[i], (W - 1 - i) * 255 / R);
    }
}

// Draws one cell into cellImage, limited to clip, or to the widget's bounds when clip is null. A
// cell outside that limit succeeds without rendering anything.
zResult CTableWidget::DrawCell(int32_t row, int32_t column, const zCRect* clip) {
    if (!HasRow(row) || !HasColumn(column)) return kBadParameter;
    if (column >= textAreaImages.size || column >= fullWidthImages.size) return kOutOfMemory;
    CImage* area = textAreaImages.data[column];
    const int32_t left = columns.data[column].position, top = GetRowTop(row);
    const zCRect cell =
        zCRect(left, top, left + fullWidthImages.data[column]->width, top + rowHeight) & (clip ? *clip : LocalBounds());
    if (cell.IsEmpty()) return kSuccess;
    CTableRow* r = rows.data[row];
    const CTableColumn& c = columns.data[column];
    int32_t shadow = 0;
    // The column type decides what the cell's pointer means: UTF-16 text for type 0, an image
    // otherwise.
    if (c.type == 0) {
        CTextRenderer& renderer = r->selected ? selectedRenderer : normalRenderer;
        // The list of cell colours may be shorter than the column list; columns past its end use
        // the row's text colour.
        const CPixel colour = column < r->cellColours.size ? r->cellColours.data[column] : r->rowTextColour;
        // The renderers are shared by all text cells, so every per-cell setting is written again
        // before each use.
        renderer.justification = c.justification;
        renderer.colour = colour;
        // Text counts as light when the mean of its three channels is above 126: yellow (255, 255,
        // 0) gives 170 and is light, pure red gives 85 and is not.
        renderer.lightText = (((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF)) / 3 > 126;
        renderer.xOffset = c.textOffset.x;
        renderer.yOffset = c.textOffset.y;
        const auto* text = static_cast<const char16_t*>(CellOf(r, column));
        const zResult result = renderer.DrawWrappedText(zCString(text ? text : u""), area, 0);
        if (result != kSuccess) return result;
        shadow = textShadow;
    } else {
        auto* picture = static_cast<CImage*>(CellOf(r, column));
        const zResult result = DrawImageInArea(picture, area, c.justification);
        if (result != kSuccess) return result;
        shadow = picture ? imageShadow : 0;
    }
    ApplyFades(area, column);
    // The shadow path writes content and shadow together over the whole cell rectangle, so the
    // plain copy below must not follow it.
    if (shadow) return DrawCellShadow(column, cell, left, top);
    const int32_t x = left + ContentPlacement(column);
    const zCRect placed = zCRect(x, top, x + area->width, top + rowHeight) & cell;
    if (placed.IsEmpty()) return kSuccess;
    const zCRect source = placed - zCPoint(x, top);
    CImNav to(&cellImage, &placed);
    CImNav from(area, &source);
    if (!Reaches(to) || !Reaches(from)) return kOutOfMemory;
    return CopyNav(&to, &from);
}

zResult CTableWidget::DrawCellShadow(int32_t column, const zCRect& target, int32_t cellLeft, int32_t cellTop) {
    if (!HasColumn(column) || column >= textAreaImages.size || column >= fullWidthImages.size) return kBadParameter;
    return ComposeShadow(textAreaImages.data[column], fullWidthImages.data[column], target, cellLeft, cellTop,
                         ContentPlacement(column));
}

// Works in three steps: the content's alpha is written into b as a shifted mask, b is blurred, and
// each target pixel becomes the content over the tinted mask. t is in cellImage coordinates, x0
// and y0 are the cell's corner there, and p is the content's offset inside the cell.
zResult CTableWidget::ComposeShadow(CImage* a, CImage* b, const zCRect& t, int32_t x0, int32_t y0, int32_t p) {
    {
        CImNav na(a, nullptr), nb(b, nullptr);
        if (!Reaches(na) || !Reaches(nb)) return kOutOfMemory;
        nb.Fill(0);
        const int32_t dx = shadowOffset.x, dy = shadowOffset.y;
        const int32_t sw = nb.width - cellMargin - std::abs(dx), sh = nb.height - std::abs(dy);
        if (sw < 1 || sh < 1) return kSuccess;
        // A negative offset skips the first columns or lines of the content, whose shadow would
        // fall before the start of b.
        const zCRect source =
            zCRect(std::max(-dx, 0), std::max(-dy, 0), std::max(-dx, 0) + sw, std::max(-dy, 0) + sh) &
            zCRect(0, 0, na.width, na.height);
        for (int32_t v = source.top; v < source.bottom; ++v) {
            const int32_t by = v + dy;
            if (by < 0 || by >= nb.height) continue;
            const CPixel* from = na.Row(v);
            CPixel* to = nb.Row(by);
            for (int32_t u = source.left; u < source.right; ++u) {
                // From here until the end b holds plain 16-bit coverage values, not colours.
                const int32_t bx = u + dx + p;
                if (bx >= 0 && bx < nb.width) to[bx] = (from[u] >> 24) * 257;
            }
        }
    }
    if (!BlurHalf(b, shadowBlur, false)) return kOutOfMemory;
    const CPixel effective = EffectiveColour(shadowColour, shadowOpacity);
    CImNav cells(&cellImage, &t);
    CImNav na(a, nullptr), nb(b, nullptr);
    if (!Reaches(cells) || !Reaches(na) || !Reaches(nb)) return kOutOfMemory;
    // Row(y) and x count from the corner of the rectangle actually reached, so its position is
    // turned back into cell coordinates before the two scratch images are read.
    const int32_t left = cells.rect.left - cellImage.originX, top = cells.rect.top - cellImage.originY;
    for (int32_t y = 0; y < cells.height; ++y) {
        const int32_t v = top + y - y0;
        CPixel* line = cells.Row(y);
        for (int32_t x = 0; x < cells.width; ++x) {
            const int32_t u = left + x - x0;
            const uint32_t blurred = u >= 0 && u < nb.width && v >= 0 && v < nb.height ? nb.At(u, v) : 0;
            // Scales the shadow's alpha by the coverage. Adding 1 turns 255 into 256, so full
            // coverage keeps an alpha of 128 at 128, while zero coverage still comes out as 0.
            const CPixel s =
                (effective & 0x00FFFFFFu) | (((((blurred >> 8) + 1) * (effective >> 8)) >> 24) << 24);
            const int32_t au = u - p;
            if (au >= 0 && au < na.width && v >= 0 && v < na.height)
                line[x] = ContentOverShadow(na.At(au, v), s);
            else
                line[x] = s;
        }
    }
    return kSuccess;
}

// Renders the row again, including its text, since selection changes the renderer. A row out of
// view needs no rendering because scrolling it in draws it afresh, but a requested redraw still
// presents earlier marks.
zResult CTableWidget::RedrawRow(int32_t row, int32_t redraw) {
    if (!HasRow(row)) return kBadParameter;
    if (!IsRowVisible(row)) return redraw ? Present() : kSuccess;
    const zCRect band = RowBand(row);
    const zResult result = RenderCells(band);
    // repainting is best effort: a missed mark is redrawn with the next change
    (void)InvalidateRectInBounds(band, redraw);
    return result;
}

// Unlike RedrawRow, a row or column outside the table is not an error here; only the requested
// redraw is carried out.
zResult CTableWidget::RedrawCell(int32_t row, int32_t column, int32_t redraw) {
    if (HasRow(row) && HasColumn(column)) {
        const int32_t left = GetColumnLeft(column), top = GetRowTop(row);
        const zCRect cell =
            zCRect(left, top, left + GetColumnWidth(column), int32_t(std::min<int64_t>(int64_t(top) + BandHeight(row),
                                                                                       INT32_MAX))) &
            LocalBounds();
        if (!cell.IsEmpty()) {
            zResult result = kSuccess;
            {
                CImNav nav(&cellImage, &cell);
                if (Reaches(nav)) nav.Fill(0);
            }
            result = DrawCell(row, column, &cell);
            // repainting is best effort: a missed mark is redrawn with the next change
            (void)InvalidateRectInBounds(cell, 0);
            if (redraw) (void)Present();
            return result;
        }
    }
    return redraw ? Present() : kSuccess;
}

zResult CTableWidget::SetRowHeight(int32_t height, int32_t redraw) {
    if (height < 1) return kBadParameter;
    // The first visible row has to be taken with the old height. Going from 20 to 30 at offset 50
    // keeps row 2 at the top, so the offset becomes 60 unless the content ends sooner.
    const int32_t first = scrollOffset / rowHeight;
    rowHeight = height;
    const int64_t wanted = std::min<int64_t>(int64_t(height) * rows.size - GetHeight(), int64_t(first) * height);
    scrollOffset = int32_t(std::max<int64_t>(0, wanted));
    // The scratch images are as high as a row, so they are replaced before anything is rendered.
    zResult result = BuildColumnImages();
    if (result != kSuccess) return result;
    result = RenderAll();
    if (result != kSuccess) return result;
    (void)InvalidateBounds(redraw);  // repainting is best effort: a missed mark is redrawn with the next change
    return SendTableEvent(kCmdTable0001, redraw);
}

zResult CTableWidget::SizeImageToWidget() {
    // Rounds the offset down to a whole row, 50 becoming 40 for rows of 20; the limit below still
    // wins when the view would pass the end of the content.
    const int64_t snapped = int64_t(rowHeight) * (scrollOffset / rowHeight);
    scrollOffset = int32_t(std::max<int64_t>(0, std::min<int64_t>(int64_t(rows.size) * rowHeight - GetHeight(), snapped)));
    zResult result = cellImage.SetSize(GetWidth(), GetHeight());
    if (result != kSuccess) return result;
    if (columns.size == 1) result = BuildColumnImages();
    KeepFirst(result, RenderAll());
    KeepFirst(result, SendTableEvent(kCmdTable0001, 0));
    KeepFirst(result, SendTableEvent(kCmdTable0002, 0));
    return result;
}

// Writes one line of background b with the cells on top. The caller has already scaled b by the
// opacity o, while the cells are scaled here. An opaque background replaces the target without
// reading it.
void CTableWidget::DrawLine(CPixel* out, const CPixel* cells, int32_t width, CPixel b, int32_t o) {
    if ((b >> 24) == 255) {
        // At full opacity the cells need no scaling; clear and opaque cells need no blend.
        for (int32_t x = 0; x < width; ++x) {
            const CPixel c = o == 255 ? cells[x] : EffectiveColour(cells[x], o);
            const uint32_t a = c >> 24;
            if (a == 0) {
                out[x] = b;
            } else if (a == 255) {
                out[x] = c;
            } else {
                CPixel pixel = b;
                BlendPixelLerp(pixel, c);
                out[x] = pixel;
            }
        }
        return;
    }
    // A translucent background lets the target show through, so both layers are blended onto it,
    // background first.
    for (int32_t x = 0; x < width; ++x) {
        const CPixel c = EffectiveColour(cells[x], o);
        gBlendPixel(&out[x], &b);
        gBlendPixel(&out[x], &c);
    }
}

zResult CTableWidget::Draw(const zCRect& area, CImage* target, int32_t o) {
    if (o == 0) return kSuccess;
    CPixel odd = EffectiveColour(colour, o), even = EffectiveColour(evenRowColour, o);
    CPixel selection = EffectiveColour(selectionColour, o), hover = EffectiveColour(hoverColour, o);
    const CPixel grid = EffectiveColour(gridColour, o);
    // Set after the opacity scaling, so an opaque table hides what is behind its rows at any
    // opacity above zero.
    if (opaque) {
        odd |= 0xFF000000u;
        even |= 0xFF000000u;
        selection |= 0xFF000000u;
        hover |= 0xFF000000u;
    }
    CImNav to(target, &area);
    CImNav from(&cellImage, &area);
    if (!Reaches(to) || !Reaches(from)) return kOutOfMemory;
    const int32_t width = std::min(to.width, from.width), height = std::min(to.height, from.height);
    const int32_t areaHeight = area.bottom - area.top;
    for (int32_t line = 0; line < height; ++line) {
        const int32_t y = area.top + line;
        const int32_t row = int32_t((int64_t(y) + scrollOffset) / rowHeight);
        const bool exists = row >= 0 && row < rows.size;
        const int32_t left = exists ? GetRowTop(row + 1) - y : areaHeight + 1;
        CPixel b;
        if (exists && rows.data[row]->selected) {
            b = selection;
        } else {
            // Row 0 takes the even colour, and the striping continues below the last row.
            // Selection has priority over hover.
            b = row % 2 != 0 ? odd : even;
            if (hoverHighlight && row == hoverRow && row < rows.size) b = hover;
        }
        if (gridLines && left == 1) b = grid;
        DrawLine(to.Row(line), from.Row(line), width, b, o);
    }
    return kSuccess;
}
