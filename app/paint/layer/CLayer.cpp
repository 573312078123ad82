/*
 * Keeps a paint layer's cells, paper settings and thumbnail in step with one another. Cells lie in
 * the tiles of a map, and a stretch without a tile is drawn as bare paper. A paper record first
 * has its grain image made, which may refuse the record, and is then written into the layer's
 * fields. Transforms build a second map and hand its tiles over once it is complete, while a
 * temporary placement swaps maps and swaps them back. Rows are composited span by span through
 * BlendSpan, and the thumbnail's pixels are made on first demand and redrawn after later changes.
 */
#include "app/paint/layer/CLayer.h"

#include <algorithm>

#include "app/paint/layer/BlendSpan.h"
#include "app/paint/layer/GrainSample.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/paint/resample/PaintCellResample.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"

// The thumbnail size SetSize passes on to a layer; while either side is 0 or less, the layer keeps
// the preview size it had.
zCPoint gLayerPreviewSize(0, 0);

namespace {

int32_t RoundHalfAway(float v) {
    // The cast cuts toward zero, so the half must carry the sign of v: 2.5 gives 3 and -2.5 gives
    // -3.
    return v > 0 ? static_cast<int32_t>(v + 0.5f) : static_cast<int32_t>(v - 0.5f);
}

bool IsEmptyCell(const CPaintCell& c) {
    // Colour bits under alpha 0 are ignored, but wetness counts: a cell that is merely wet is not
    // empty.
    return ((c.colour >> 24) | c.amount | c.wetness | c.gloss | c.sheen) == 0;
}

// Calls visit(cell) for every existing cell of the map, row by row.
template <class Visit>
void ForEachCell(CPaintCellMap& map, Visit visit) {
    CPaintCellNav nav(&map);
    for (int32_t y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < nav.width;) {
            // A span ends at the tile's edge or the map's width, whichever comes first, as the
            // last tile may reach past the width.
            const int32_t n = std::min(nav.SpanInTile(), nav.width - x);
            CPaintCell* span = nav.NextSpan(n, 1);
            if (span) {
                for (int32_t i = 0; i < n; ++i) visit(x + i, y, span[i]);
            }
            // Advances over a missing tile too; its cells are skipped, not created.
            x += n;
        }
    }
}

// Every position of the map holds a cell of alpha 253 or more.
bool IsOpaqueEverywhere(CPaintCellMap& map) {
    CPaintCellNav nav(&map);
    for (int32_t y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < nav.width;) {
            const int32_t n = std::min(nav.SpanInTile(), nav.width - x);
            const CPaintCell* span = nav.NextSpan(n, 1);
            // A missing tile is bare paper, so one gap settles the answer.
            if (!span) return false;
            for (int32_t i = 0; i < n; ++i) {
                if ((span[i].colour >> 24) < 253) return false;
            }
            x += n;
        }
    }
    return true;
}

}  // namespace

CLayer::CLayer() {
    kind = kLayerKindPaint;
    visible = 1;
    blendMode = 0;
    grainName = zCString(u"");
}

CLayer::~CLayer() {
    // Drops the reference that SetGrainImage took.
    if (grainImage) grainImage->Release();
}

int32_t CLayer::HandleMessage(uint32_t id, zCCmdTarget* /*sender*/, int64_t param, int32_t set) {
    if (id != kMsgPaperSettings) return 0;
    // set chooses the direction: non-zero writes the record into the layer, 0 fills the record
    // from it.
    return PaperSettings(kMsgPaperSettings.Arg(param), set);
}

zResult CLayer::Resize(const CLayerResize& size) { return cells.Resize(size); }

zResult CLayer::SetSize(int32_t width, int32_t newHeight) {
    if (zResult result = cells.SetSize(width, newHeight)) return result;
    if (gLayerPreviewSize.x > 0 && gLayerPreviewSize.y > 0) {
        return SetPreviewSize(gLayerPreviewSize.x, gLayerPreviewSize.y);
    }
    return kSuccess;
}

zResult CLayer::SetPreviewSize(int32_t width, int32_t newHeight) {
    // The size is remembered even while there are no pixels, so that HoldPreview can make them
    // later at the size last asked for.
    previewWanted_ = zCPoint(width, newHeight);
    ResetContentRect();
    if (!preview.pixels) return kSuccess;
    return preview.SetSize(width, newHeight);
}

// True just when this call made the pixels; false if they exist already, no size is known or
// making them failed. GetPreview relies on this to draw a new preview once.
bool CLayer::HoldPreview() {
    if (preview.pixels || previewWanted_.x <= 0 || previewWanted_.y <= 0) return false;
    return preview.SetSize(previewWanted_.x, previewWanted_.y) == kSuccess;
}

// Returns the layer's own preview, so the pointer is not null even when no pixels could be made.
// An existing preview is handed out as it stands; keeping it current is the job of whatever
// changes the layer.
CImage* CLayer::GetPreview() {
    // A preview that cannot be drawn only leaves the thumbnail blank.
    if (HoldPreview()) (void)RenderPreview(zCRect(0, 0, preview.width, preview.height), zCFPoint(GetSize()), nullptr, nullptr);
    return &preview;
}

zResult CLayer::CopyFrom(CLayerBase* other) {
    CLayer* source = dynamic_cast<CLayer*>(other);
    if (GetKind() != kLayerKindPaint || !source || source->GetKind() != GetKind()) return kBadParameter;
    if (zResult result = SetSize(source->GetWidth(), source->GetHeight())) return result;
    paperColour = source->paperColour;
    paperGloss = source->paperGloss;
    grainDepth = source->grainDepth;
    paperSheen = source->paperSheen;
    grainScale = source->grainScale;
    paperExtra = source->paperExtra;
    opacity = source->opacity;
    visible = source->visible;
    paperAmount = source->paperAmount;
    paperFlag = source->paperFlag;
    blendMode = source->blendMode;
    heightCombineMode = source->heightCombineMode;
    // The grain image is shared with the source, with a reference taken for this layer, while the
    // cells are copied.
    if (zResult result = SetGrainImage(source->grainImage)) return result;
    if (zResult result = cells.CopyFrom(source->cells)) return result;
    ResetContentRect();
    // A preview that cannot be drawn only leaves the thumbnail stale.
    (void)UpdatePreview(GetSize());
    return kSuccess;
}

void CLayer::SetPaperColour(const CPixel& value) {
    paperColour = value;
    // Raised even when the value is unchanged, which is why TakePaperRecord compares before it
    // calls the setters.
    gLayersChanged = 1;
}

void CLayer::SetPaperAmount(float value) {
    paperAmount = value;
    gLayersChanged = 1;
}

zResult CLayer::SetGrainImage(CImage8* image) {
    // Naming the image the layer already holds changes nothing (releasing it first
    // could delete it).
    if (image == grainImage) return kSuccess;
    if (image) image->Retain();
    CImage8* previous = grainImage;
    grainImage = image;
    // Released last: the new image is already retained and in place, so grainImage does not point
    // at an image that this call may delete.
    if (previous) previous->Release();
    // An image with held at 0 is announced to the backbone; TakePaperRecord sets held to 1 for a
    // while to keep this quiet.
    if (image && image->held == 0) {
        Send(MsgTo::kBackbone, kMsgGrainImageTaken, this, image);
    }
    return kSuccess;
}

void CLayer::AddTileRegion(CRegion& region) { cells.AddTileRects(region); }

// Removes the paint but leaves the paper settings, grain and opacity alone.
void CLayer::ClearPaint() {
    cells.ClearTiles();
    // A preview that cannot be drawn only leaves the thumbnail stale.
    (void)UpdatePreview(GetSize());
}

void CLayer::DryCells() {
    ForEachCell(cells, [](int32_t, int32_t, CPaintCell& c) { c.wetness = 0; });
}

void CLayer::WetPaintedCells() {
    ForEachCell(cells, [](int32_t, int32_t, CPaintCell& c) {
        // Empty cells stay dry, since wetness alone would make them count as painted.
        if (!IsEmptyCell(c)) c.wetness = 65535;
    });
}

// Turns a fully covered layer into a wet, glossy ground whose paint fills the grain: thin over its
// peaks, thick in its hollows. If a single cell is missing or below alpha 253, nothing changes,
// and the result is still success.
zResult CLayer::PrimeSurface(int32_t baseAmount) {
    const bool complete = IsOpaqueEverywhere(cells);
    if (!complete) return kSuccess;

    CImNav8 grain(grainImage, nullptr);
    const uint8_t* first = grainImage ? grain.First() : nullptr;
    if (first && grain.width > 0 && grain.height > 0) {
        const int64_t step = GrainStep(grainScale);
        // With the later shift by 8, a grain depth of 1.0 makes relief twice the grain value:
        // depth 512 and grain 255 give 510.
        const int32_t depth = RoundHalfAway(grainDepth * 512.0f);
        const int32_t gw = grain.width;
        const int32_t gh = grain.height;
        const int32_t stride = grain.rowPixels;
        int32_t largest = 0;
        // With a negative depth the relief runs from 0 at grain 255 downward, so its highest point
        // is 0 and largest stays 0.
        if (depth >= 0) {
            for (int32_t y = 0; y < gh; ++y) {
                const uint8_t* row = first + int64_t{y} * stride;
                largest = std::max(largest, int32_t{*std::max_element(row, row + gw)});
            }
        }
        // The level that grain and paint reach together. With depth 256, largest 200 and
        // baseAmount 100 it is 300: a cell on grain 200 needs 100 of paint, one on grain 50 needs
        // 250.
        const int32_t top = ((depth * largest) >> 8) + baseAmount;
        // Grain positions are in 1/65536 of a grain pixel, and the remainder by these widths
        // repeats the grain across the layer. The products are 64-bit because a coordinate times
        // the step can pass 32 bits.
        const int64_t wrapU = int64_t{gw} * 65536;
        const int64_t wrapV = int64_t{gh} * 65536;
        ForEachCell(cells, [&](int32_t x, int32_t y, CPaintCell& c) {
            const int64_t v = (int64_t{y} * step) % wrapV;
            const int64_t u = (int64_t{x} * step) % wrapU;
            const int32_t g = GrainAt(first, stride, gw, gh, u, v);
            // A negative depth measures down from grain 255: depth -256 and grain 155 give -100,
            // so the paint is 100 thicker there.
            const int32_t h = depth >= 0 ? (depth * g) >> 8 : (depth * (255 - g)) >> 8;
            const uint32_t alpha = c.colour >> 24;
            if (alpha >= 253) {
                // Paint already thicker than the level asks for is kept; priming adds but does not
                // thin.
                c.amount = std::max(c.amount, static_cast<uint16_t>(top - h));
                c.gloss = 250;
            } else {
                c.gloss = static_cast<uint8_t>((alpha * 125) >> 7);
            }
            c.sheen = 0;
            c.wetness = 65535;
        });
        return kSuccess;
    }
    // Without a usable grain the relief is flat, so the amount is just raised to baseAmount.
    ForEachCell(cells, [&](int32_t, int32_t, CPaintCell& c) {
        const uint32_t alpha = c.colour >> 24;
        if (alpha >= 253) {
            c.amount = static_cast<uint16_t>(std::max(int32_t{c.amount}, baseAmount));
            c.gloss = 250;
        } else {
            c.gloss = static_cast<uint8_t>((alpha * 125) >> 7);
        }
        c.sheen = 0;
        c.wetness = 65535;
    });
    return kSuccess;
}

// Makes an 8-bit image of the painted cells' alpha, cut to their bounding box plus margin on each
// side; the caller owns it. originOut is the layer position of the mask's top left pixel. Null
// means that the layer has no size or no paint, that a negative margin left nothing of the box, or
// that the image has no pixels.
CImage8* CLayer::MakeAlphaMask(int32_t margin, zCPoint& originOut) {
    if (!cells.sized) return nullptr;
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
    ForEachCell(cells, [&](int32_t x, int32_t y, CPaintCell& c) {
        if ((c.colour >> 24) == 0) return;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    });
    // Still -1 when no cell had alpha, in which case originOut is left unwritten.
    if (maxX < 0) return nullptr;
    originOut = zCPoint(minX - margin, minY - margin);
    // Painted columns 10 to 19 with margin 2 give width 14 and origin 8, so column 10 lands at
    // mask column 2. A margin of -5 would give width 0, which is turned away below.
    const int64_t w = int64_t{maxX} - minX + 1 + 2 * int64_t{margin};
    const int64_t h = int64_t{maxY} - minY + 1 + 2 * int64_t{margin};
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return nullptr;
    CImage8* mask = new CImage8(static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (!mask) return nullptr;
    CImNav8 nav(mask, nullptr);
    uint8_t* first = nav.First();
    if (!first) {
        delete mask;
        return nullptr;
    }
    const zCRect box(minX, minY, maxX + 1, maxY + 1);
    ForEachCell(cells, [&](int32_t x, int32_t y, CPaintCell& c) {
        const uint32_t alpha = c.colour >> 24;
        if (alpha == 0 || x < box.left || x >= box.right || y < box.top || y >= box.bottom) return;
        const int64_t mx = int64_t{margin} + x - minX;
        const int64_t my = int64_t{margin} + y - minY;
        // A negative margin crops the box: cells outside the image are left out.
        if (mx < 0 || my < 0 || mx >= w || my >= h) return;
        first[my * nav.rowPixels + mx] = static_cast<uint8_t>(alpha);
    });
    return mask;
}

zResult CLayer::TransformCells(const CLayerTransform& transform, const zCPoint& newSize) {
    CPaintCellMap fresh;
    // Built apart from the layer's map, so a failed transform returns before TakeCells replaces
    // anything.
    if (zResult result = TransformCellsInto(fresh, transform, newSize)) return result;
    TakeCells(fresh);
    return kSuccess;
}

zResult CLayer::TransformCellsInto(CPaintCellMap& fresh, const CLayerTransform& transform, const zCPoint& newSize) {
    return cells.TransformInto(fresh, transform, newSize.x, newSize.y);
}

void CLayer::TakeCells(CPaintCellMap& fresh) {
    cells.TakeTilesFrom(fresh);
    // The content rectangle described the old cells, so it is reset; the preview is redrawn last,
    // from the new ones.
    ResetContentRect();
    cells.FreeEmptyTiles();
    // A preview that cannot be drawn only leaves the thumbnail stale.
    (void)UpdatePreview(GetSize());
}

void CLayer::CompositeRow(int32_t layerIndex, int32_t row, CPixel* destRow, float multiplier,
                          int32_t rowWidth) {
    if (GetKind() != kLayerKindPaint) return;
    const int32_t op = LayerAlphaScale(opacity, multiplier);
    if (op == 0 || !visible) return;
    const int32_t width = GetWidth();
    const uint32_t seedRow = DissolveSeedRow(width, row, layerIndex);
    if (!effectiveVisibility || effectiveOpacity == 0.0f) return;
    const LayerBlendSelection selection = SelectLayerBlend(blendMode, kOverBaseFull);
    // Only the overlap of the layer and the destination row is drawn.
    if (!destRow || row < 0 || row >= GetHeight()) return;
    // A negative rowWidth means the layer's whole width.
    const int32_t count = rowWidth < 0 ? width : std::min(width, rowWidth);

    // paperAmount is a fraction that becomes an alpha of 0 to 255: 0.5 gives 128.
    const CPixel paper = PaperPixel(paperColour, RoundHalfAway(paperAmount * 255.0f));
    const SpanBlend how{op, selection, false};

    CPaintCellNav nav(&cells);
    nav.MoveTo(0, row);
    for (int32_t x = 0; x < count;) {
        const int32_t n = std::min(nav.SpanInTile(), count - x);
        // A missing tile gives null cells, for which BlendSpan lays the paper alone. The seed
        // moves on with x, so a dissolve pattern does not depend on where tiles split the row.
        BlendSpan(destRow + x, nav.NextSpan(n, 1), paper, n, seedRow + static_cast<uint32_t>(x), how);
        x += n;
    }
}

void CLayer::ExtendContentRect(const zCRect& rect) {
    // An empty rectangle is replaced, not joined: joining 0, 0, 0, 0 with 40, 30, 60, 50 would
    // wrongly stretch the content to the origin.
    const bool empty = contentRect.right - contentRect.left == 0 || contentRect.bottom - contentRect.top == 0;
    if (empty) {
        contentRect = rect;
        return;
    }
    contentRect.left = std::min(contentRect.left, rect.left);
    contentRect.top = std::min(contentRect.top, rect.top);
    contentRect.right = std::max(contentRect.right, rect.right);
    contentRect.bottom = std::max(contentRect.bottom, rect.bottom);
}

zResult CLayer::UpdatePreview(const zCPoint& canvasSize) {
    return RenderPreview(zCRect(0, 0, preview.width, preview.height), zCFPoint(canvasSize), nullptr, nullptr);
}

// Makes the grain image without changing the layer; on success the caller owns it until
// TakePaperRecord is given it. A null image with success means there is no grain to take.
zResult CLayer::MakePaperGrain(const CCanvasInfo* record, const zCPoint& painting, CImage8*& image) const {
    image = nullptr;
    if (!record) return kSuccess;
    // A grain larger than the layer takes would be dropped when the painting is opened
    // again: the layer keeps its paper as it was.
    const zCPoint size = painting.x > 0 && painting.y > 0 ? painting : zCPoint(GetWidth(), GetHeight());
    bool tooLarge = false;
    image = record->CreateGrainImage8(size, &tooLarge);
    if (!tooLarge) return kSuccess;
    delete image;
    image = nullptr;
    ReportGrainTooLarge();
    // Not a success, so callers stop before writing the record, though the problem has already
    // been reported.
    return kHandledResult;
}

// Writes the record into the layer; record must not be null, and image is what MakePaperGrain made
// from it. A null image takes the present grain away.
zResult CLayer::TakePaperRecord(const CCanvasInfo* record, CImage8* image) {
    grainScale = record->grainScale;
    if (record->paperColour != paperColour) SetPaperColour(record->paperColour);
    paperGloss = record->paperGloss;
    paperSheen = record->paperSheen;
    paperExtra = record->paperExtra;
    grainDepth = record->grainDepth;
    // The record counts 0 to 255 and the layer 0 to 1: 51 becomes 0.2, and PaperSettings turns it
    // back into 51.
    const float amount = static_cast<float>(record->paperAmount) / 255.0f;
    if (amount != paperAmount) SetPaperAmount(amount);
    zResult result;
    if (image && record->quiet) {
        // Held while it is taken, so that it is not announced for registration.
        zCValueRestore<int32_t> quietly(&image->held, 1);
        result = SetGrainImage(image);
    } else {
        result = SetGrainImage(image);
    }
    if (result) {
        delete image;
        return result;
    }
    grainName = record->grainName;
    return kSuccess;
}

zResult CLayer::ApplyPaperRecord(CCanvasInfo* record, const zCPoint& painting) {
    CImage8* image = nullptr;
    // Made before any field is written, so a refused grain leaves the old paper whole.
    if (zResult result = MakePaperGrain(record, painting, image)) return result;
    return TakePaperRecord(record, image);
}

zResult CLayer::PaperSettings(CCanvasInfo* record, int32_t set) {
    if (!record) return kSuccess;
    if (set) {
        if (zResult result = ApplyPaperRecord(record)) return result;
        // A preview that cannot be drawn only leaves the thumbnail stale.
        (void)UpdatePreview(GetSize());
        return Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 0);
    }
    // Reading the settings out only fills the record; it redraws nothing and sends no message.
    record->paperColour = paperColour;
    record->paperAmount = RoundHalfAway(255.0f * paperAmount);
    record->grainScale = grainScale;
    record->paperExtra = paperExtra;
    record->grainDepth = grainDepth;
    record->paperGloss = paperGloss;
    record->paperSheen = paperSheen;
    record->grainName = grainName;
    record->grainImage = grainImage;
    return kSuccess;
}

// Gives the layer cells laid out for the canvas size until Restore puts its own back. Nothing is
// placed for a null layer, a size that already matches or an empty canvas. The layer is kept by
// plain pointer, so it must live until Restore.
zResult CPlacedLayerCells::Place(CLayer* layer, const zCPoint& canvasSize) {
    // Puts back an earlier placement first, since kept_ has room for one layer's cells.
    Restore();
    if (!layer || layer->GetSize() == canvasSize || canvasSize.x <= 0 || canvasSize.y <= 0) return kSuccess;
    CPaintCellMap placed;
    if (zResult result = layer->TransformCellsInto(placed, CLayerTransform{}, canvasSize)) return result;
    layer->GetCells()->SwapWith(placed);
    // The first swap left the layer's own cells in placed; this one moves them to kept_ before
    // placed goes out of scope.
    kept_.SwapWith(placed);
    // Set last, so that a failed transform leaves nothing for Restore to undo.
    layer_ = layer;
    return kSuccess;
}

void CPlacedLayerCells::Restore() {
    if (!layer_) return;
    // After this swap kept_ holds the placed cells, which are dropped below along with any change
    // made to them meanwhile.
    layer_->GetCells()->SwapWith(kept_);
    // Makes a second call do nothing; swapping again would take the layer's own cells away.
    layer_ = nullptr;
    kept_.ClearTiles();
}
