// The layer manager's content operations: clearing, drying and wetting, placing an
// image into the current layer or as a new one, painting the tracing image, baking the
// renderer's pending transform, and exporting a layer as colour, relief, gloss and
// sheen maps.

#include <algorithm>
#include <memory>
#include <vector>

#include "app/paint/layer/CLayerManager.h"
#include "app/paint/layer/GrainSample.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/paint/resample/ImageGrid.h"
#include "app/paint/resample/PaintCellResample.h"
#include "app/paint/stroke/CPaintTarget.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/zError.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

// The % operator keeps the sign of the dividend, so a negative remainder is lifted by one size: -3
// with size 10 gives -3, then 7. The size must be above zero. Tiling uses this to fold positions
// left of or above the image back into it.
int64_t PositiveModulo(int64_t value, int64_t size) {
    const int64_t r = value % size;
    return r < 0 ? r + size : r;
}

// The alpha-aware bilinear mix around the 16.16 position; neighbours outside the image
// read as transparent.
CPixel SampleOrTransparent(const CImNav& image, int64_t u, int64_t v) {
    // The shift rounds down, also for negative positions, so u = -0x8000 (half a pixel left of the
    // image) gives column -1 with fraction 128. The mix is then half transparent and half column
    // 0, which gives the image a soft edge instead of a hard cut.
    const auto ix = static_cast<int32_t>(u >> 16);
    const auto iy = static_cast<int32_t>(v >> 16);
    const auto at = [&image](int32_t c, int32_t r) -> CPixel {
        if (c < 0 || r < 0 || c >= image.width || r >= image.height) return 0;
        return image.At(c, r);
    };
    return BilinearBlendPixelsAlpha(at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1),
                                    static_cast<uint32_t>((u >> 8) & 255), static_cast<uint32_t>((v >> 8) & 255));
}

// The same mix with positions inside the image and the next row and column wrapping.
CPixel SampleWrapped(const CImNav& image, int64_t u, int64_t v) {
    // The position must already lie in 0 up to the size in 16.16, as only the +1 neighbours are
    // wrapped here. Callers fold it with PositiveModulo first; an unfolded position would read
    // outside the image.
    const auto ix = static_cast<int32_t>(u >> 16);
    const auto iy = static_cast<int32_t>(v >> 16);
    const int32_t ix1 = ix + 1 == image.width ? 0 : ix + 1;
    const int32_t iy1 = iy + 1 == image.height ? 0 : iy + 1;
    return BilinearBlendPixelsAlpha(image.At(ix, iy), image.At(ix1, iy), image.At(ix, iy1), image.At(ix1, iy1),
                                    static_cast<uint32_t>((u >> 8) & 255), static_cast<uint32_t>((v >> 8) & 255));
}

int32_t ClampByte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

// Saves the cells as they stand now, so it has to run before the edit it protects. Without an undo
// service it answers kSuccess, which lets the edit go ahead unrecorded.
zResult CLayerManager::RecordPaintStep(int32_t index, CLayer* layer, const zCRect& rect) {
    CPaintUndo* undo = GetPaintUndo();
    if (!undo) return kSuccess;
    CPaintCellNav nav(layer->GetCells());
    CPaintTarget target;
    target.cells = &nav;
    target.grainStep = 0x10000;
    undo->BeginPaintStep(0, index);
    undo->SavePaintRect(rect, &target);
    return undo->EndPaintStep();
}

// A null answer has two meanings, told apart by early: kSuccess when the current index is outside
// the list, so the caller quietly does nothing, and kBadParameter for a group marker. The map's
// size is not tested here; callers check its width and height themselves.
CLayer* CLayerManager::CurrentPaintLayer(zResult& early) {
    early = kSuccess;
    if (currentIndex < 0 || currentIndex >= layers.size) return nullptr;
    CLayerBase* layer = layers.data[currentIndex];
    if (!IsPaintLayer(layer)) {
        early = kBadParameter;
        return nullptr;
    }
    return static_cast<CLayer*>(layer);
}

zResult CLayerManager::ClearLayer(int32_t index, bool* cleared) {
    if (cleared) *cleared = false;
    CLayerBase* base = layers.size ? layers.data[Clamp(index)] : nullptr;
    if (!base) return kSuccess;
    if (!IsPaintLayer(base)) return kBadParameter;
    auto* layer = static_cast<CLayer*>(base);
    // Tested before the root widget is told and before the undo step, so clearing an empty layer
    // leaves no trace in the history.
    if (!layer->GetCells()->HasPaint()) return kSuccess;
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    // an edit is not refused for want of its undo step
    (void)RecordPaintStep(Clamp(index), layer, zCRect(0, 0, layer->GetWidth(), layer->GetHeight()));
    // Must follow RecordPaintStep, which reads the cells that this call empties.
    layer->ClearPaint();
    if (cleared) *cleared = true;
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 0);
    return kSuccess;
}

zResult CLayerManager::DryLayers(int32_t index) {
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    for (int32_t i = 0; i < layers.size; ++i) {
        // -1 is compared before Clamp sees it, since Clamp would turn it into the index of a real
        // layer. An index past the end dries the last layer, provided it is a paint layer.
        if ((index == -1 || i == Clamp(index)) && IsPaintLayer(layers.data[i])) static_cast<CLayer*>(layers.data[i])->DryCells();
    }
    return kSuccess;
}

zResult CLayerManager::WetLayers(int32_t index) {
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    for (int32_t i = 0; i < layers.size; ++i) {
        // The same choice of layers as in DryLayers: -1 takes the paint layers of the whole list,
        // and group markers are passed over.
        if ((index == -1 || i == Clamp(index)) && IsPaintLayer(layers.data[i])) {
            static_cast<CLayer*>(layers.data[i])->WetPaintedCells();
        }
    }
    return kSuccess;
}

zResult CLayerManager::PlaceImage(CImage* image, int32_t mode, int32_t prime) {
    zResult early = kSuccess;
    CLayer* layer = CurrentPaintLayer(early);
    // With a usable layer but no image, early is still kSuccess, so a missing image counts as
    // nothing to do and not as an error.
    if (!layer || !image) return early;
    CPaintCellMap* map = layer->GetCells();
    const int32_t W = map->Width();
    const int32_t H = map->Height();
    if (W <= 0 || H <= 0) return kSuccess;
    {
        CImNav imageNav(image, nullptr);
        CPaintCellNav cells(map);
        // Checked before the root widget is told and before a cell is touched, so an image without
        // pixels leaves the layer as it was.
        if (!imageNav.valid || !imageNav.First()) return kOutOfMemory;
        Send(MsgTo::kRoot, kMsgLayerOpStart, this);
        const int32_t w = imageNav.width;
        const int32_t h = imageNav.height;
        zResult result = kSuccess;
        // An image of exactly the layer's size is copied cell for cell and mode is not looked at.
        if (w == W && h == H) {
            result = CopyImageIntoCells(cells, imageNav);
        } else {
            // The cells are reset first because fit and centred placement can leave a margin that
            // they do not write, where old paint would otherwise stay. It also means that a
            // failure below, or an unknown mode, leaves the layer without its former paint; no
            // undo step is recorded in this method.
            FillPaintCells(cells, nullptr);
            // The two scales from image to layer. Fit uses the smaller one and fill the larger: a
            // 200 x 100 image on a 400 x 400 layer has rx = 2 and ry = 4.
            const float rx = static_cast<float>(W) / static_cast<float>(w);
            const float ry = static_cast<float>(H) / static_cast<float>(h);
            const float fw = static_cast<float>(w);
            const float fh = static_cast<float>(h);
            const float fW = static_cast<float>(W);
            const float fH = static_cast<float>(H);
            const zCRect whole(0, 0, W, H);
            switch (mode) {
                case kPlaceStretch:
                    result = ScaleImageIntoCells(cells, imageNav);
                    break;
                case kPlaceFit: {
                    // The side with the smaller scale spans the layer and the other is centred.
                    // For 200 x 100 on 400 x 400, rx = 2 is used and the target becomes rows 100
                    // to 300 over the full width.
                    const zCRect dst = rx > ry ? zCRect(RoundHalfAway((fW - fw * ry) / 2), 0, RoundHalfAway((fW + fw * ry) / 2), H)
                                               : zCRect(0, RoundHalfAway((fH - fh * rx) / 2), W, RoundHalfAway((fH + fh * rx) / 2));
                    CPaintCellNav part(map, &dst);
                    result = ScaleImageIntoCells(part, imageNav);
                    break;
                }
                case kPlaceFill: {
                    zCRect dst;
                    zCRect src;
                    // The larger scale covers the layer and the overhang is cut on both sides. For
                    // 200 x 100 on 400 x 400, ry = 4 puts dst at columns -200 to 600, while src
                    // keeps the middle columns 50 to 150. Clipped to 0 to 400, dst shows those 100
                    // columns at scale 4.
                    if (rx > ry) {
                        dst = zCRect(0, RoundHalfAway((fH - fh * rx) / 2), W, RoundHalfAway((fH + fh * rx) / 2));
                        src = zCRect(0, RoundHalfAway((fh - fH / rx) / 2), w, RoundHalfAway((fh + fH / rx) / 2));
                    } else {
                        dst = zCRect(RoundHalfAway((fW - fw * ry) / 2), 0, RoundHalfAway((fW + fw * ry) / 2), H);
                        src = zCRect(RoundHalfAway((fw - fW / ry) / 2), 0, RoundHalfAway((fw + fW / ry) / 2), h);
                    }
                    // Rounding can leave no source pixels at all. A 1000 x 10 image on a 1 x 1000
                    // layer needs a hundredth of a column, and both edges round to 500.
                    if (!src.Intersect(zCRect(0, 0, w, h))) {
                        result = kOutOfMemory;
                        break;
                    }
                    // src was already narrowed to the visible part, so clipping dst here keeps the
                    // two describing the same area.
                    dst.Intersect(whole);
                    CImNav source(image, &src);
                    CPaintCellNav part(map, &dst);
                    result = ScaleImageIntoCells(part, source);
                    break;
                }
                case kPlaceScaled: {
                    // src takes its size from the clipped dst, since a 1:1 copy needs both
                    // rectangles equally large. A 100 x 100 image on a 60 x 60 layer gives dst -20
                    // to 80, clipped to 0 to 60, and src becomes 20 to 80, the middle of the
                    // image.
                    zCRect dst(0, 0, w, h);
                    dst.CentreOn(zCPoint(W >> 1, H >> 1));
                    dst.Intersect(whole);
                    zCRect src = dst;
                    src.CentreOn(zCPoint(w >> 1, h >> 1));
                    if (src.IsEmpty()) {
                        result = kOutOfMemory;
                        break;
                    }
                    CImNav source(image, &src);
                    CPaintCellNav part(map, &dst);
                    result = CopyImageIntoCells(part, source);
                    break;
                }
                case kPlaceTiled:
                    result = TileImageIntoCells(cells, imageNav, 4);
                    break;
                default:
                    break;
            }
        }
        // The navigator lets go of the map before PrimeSurface and FreeEmptyTiles work on it.
        cells.Release();
        if (result != kSuccess) return result;
    }
    if (prime) {
        if (zResult result = layer->PrimeSurface(60)) return result;
    }
    map->FreeEmptyTiles();
    layer->SetVisible(1);
    layer->ExtendContentRect(zCRect(0, 0, W, H));
    // The layer may just have been made visible, so the group states are brought up to date. The
    // refresh message is left to the caller.
    UpdateGroupStates();
    return kSuccess;
}

zResult CLayerManager::AddLayerFromImage(CImage* image) {
    // A null image must not be dereferenced for its size, so it travels with 0 x 0 and the other
    // overload rejects it.
    return AddLayerFromImage(image, image ? zCPoint(image->width, image->height) : zCPoint(0, 0));
}

zResult CLayerManager::AddLayerFromImage(CImage* image, const zCPoint& layerSize) {
    // An image nobody else holds is ours to delete whatever happens.
    std::unique_ptr<CImage> owned(image && !image->held ? image : nullptr);
    if (!image) return kBadParameter;
    {
        // The navigator lives in its own block, so it is gone before PlaceImage opens another one
        // on the same image. Testing here, before the list changes, means a bad image adds no
        // layer.
        CImNav nav(image, nullptr);
        if (!nav.valid || !nav.First()) return kBadParameter;
    }
    Send(MsgTo::kRoot, kMsgLayerOpStart, this);
    const int32_t below = Clamp(currentIndex);
    // The new layer goes right above the current one: with 5 layers, current 2 gives 3, and
    // current 4 gives 5, which appends. The limit matters for an empty list, where the place has
    // to be 0 and not 1.
    const int32_t n = std::min(below + 1, layers.size);
    std::unique_ptr<CLayer> layer(new CLayer());
    if (!layer) return kOutOfMemory;
    if (zResult result = layer->SetSize(layerSize.x, layerSize.y)) return result;
    layer->SetKind(kLayerKindPaint);
    // The new layer takes over the paper settings of the current paint layer and shares its grain
    // image. Above a group marker, or in an empty list, it keeps the settings it was built with.
    if (CLayerBase* current = GetLayer(below); IsPaintLayer(current)) {
        auto* paper = static_cast<CLayer*>(current);
        // The current layer holds the image already, so sharing it cannot fail.
        (void)layer->SetGrainImage(paper->GetGrainImage());
        layer->SetPaperColour(paper->GetPaperColour());
        layer->SetPaperGloss(paper->GetPaperGloss());
        layer->SetPaperSheen(paper->GetPaperSheen());
        layer->SetGrainDepth(paper->GetGrainDepth());
        layer->SetGrainScale(paper->GetGrainScale());
        layer->SetPaperExtra(paper->GetPaperExtra());
        layer->SetPaperFlag(paper->GetPaperFlag());
    }
    // Only the bottom layer shows its paper.
    if (n > 0) layer->SetPaperAmount(0.0f);
    // The unique_ptr stays the owner until the list has accepted the pointer, so a failed
    // insertion deletes the layer. Releasing it earlier would leak it on that path.
    const zResult inserted = n >= layers.size ? layers.Add(layer.get()) : layers.InsertAt(n, layer.get());
    if (inserted != kSuccess) return kOutOfMemory;
    CLayer* added = layer.release();
    // It writes the grain it shares as its own.
    if (zResult result = AdmitPlacedLayer(n)) return result;
    // A preview that cannot be drawn only leaves the thumbnail stale.
    (void)added->UpdatePreview(added->GetSize());
    // Set after the layer is admitted, because a refusal deletes it and must leave the selection
    // alone, and before PlaceImage, which works on the current layer.
    currentIndex = n;
    // A pending transform names its target by index, and the insertion may have moved that layer
    // up by one, so the transform is dropped.
    if (CLayerTransformPreview* preview = GetLayerTransformPreview()) preview->ResetTransform();
    // An image owned here is deleted only after this call has returned. If placing fails, the code
    // is passed on and the new layer remains in the list.
    return PlaceImage(image, kPlaceScaled, 0);
}

zResult CLayerManager::ApplyTracingImage(CImage* image, int32_t mode, float scale, const zCPoint& offset) {
    zResult early = kSuccess;
    CLayer* layer = CurrentPaintLayer(early);
    if (!layer || !image) return early;
    CPaintCellMap* map = layer->GetCells();
    const int32_t W = map->Width();
    const int32_t H = map->Height();
    if (W <= 0 || H <= 0) return kSuccess;
    {
        CImNav imageNav(image, nullptr);
        if (!imageNav.valid || !imageNav.First()) return kOutOfMemory;
        const int32_t w = imageNav.width;
        const int32_t h = imageNav.height;
        CImageGrid grid;
        // The grid maps a cell to an image position in 16.16: origin plus the cell's coordinate
        // times the step. When no grid can be made the method ends before the undo step, so
        // nothing is recorded for it.
        if (!MakeImageGrid(mode, w, h, W, H, GrainStep(scale), offset, grid)) return kSuccess;
        // 64 bits are needed: a width of 32768 shifted left by 16 is already 2^31, more than a
        // signed 32-bit value holds.
        const int64_t w16 = int64_t{w} << 16;
        const int64_t h16 = int64_t{h} << 16;
        const bool tiled = mode == kPlaceTiled;
        if (tiled) {
            grid.originX = PositiveModulo(grid.originX, w16);
            grid.originY = PositiveModulo(grid.originY, h16);
        }

        // an edit is not refused for want of its undo step
        (void)RecordPaintStep(currentIndex, layer, zCRect(0, 0, CanvasWidth(), CanvasHeight()));

        CPaintCellNav cells(map);
        for (int32_t y = 0; y < H; ++y) {
            int64_t v = grid.originY + int64_t{y} * grid.stepY;
            if (tiled) v = PositiveModulo(v, h16);
            const int64_t iy = v >> 16;
            // Row -1 still counts as inside, because its mix includes row 0; the columns below
            // follow the same rule. From row h on there is nothing left to mix.
            const bool rowOutside = !tiled && (iy < -1 || iy >= h);
            cells.MoveTo(0, y);
            for (int32_t x = 0; x < W; ++x) {
                int64_t u = grid.originX + int64_t{x} * grid.stepX;
                if (tiled) u = PositiveModulo(u, w16);
                const int64_t ix = u >> 16;
                if (rowOutside || (!tiled && (ix < -1 || ix >= w))) {
                    // Skipped cells must still be stepped over, or the navigator would fall behind
                    // x for the rest of the row.
                    cells.Next(1);
                    continue;
                }
                const CPixel sample = tiled ? SampleWrapped(imageNav, u, v) : SampleOrTransparent(imageNav, u, v);
                const uint32_t a = sample >> 24;
                // A transparent sample asks with 1, as the skip above does, and can get null for
                // an unpainted cell; a sample with alpha asks with 0 for a cell to paint into. The
                // call also advances to the next column, so it has to run once for each x.
                CPaintCell* cell = cells.Next(a == 0 ? 1 : 0);
                if (!cell) continue;
                CPixel colour = cell->colour;
                GammaBlendPixelOver(colour, sample, PaintGammaTables());
                cell->colour = colour;
                // The old paint's body, gloss and sheen fade by the image's alpha. Using 256 - a
                // makes alpha 0 keep the value exactly; an amount of 1000 becomes 500 at alpha 128
                // and 3 at alpha 255. The largest product, 65535 * 256, fits in 32 bits.
                cell->amount = static_cast<uint16_t>((uint32_t{cell->amount} * (256 - a)) >> 8);
                cell->gloss = static_cast<uint8_t>((uint32_t{cell->gloss} * (256 - a)) >> 8);
                cell->sheen = static_cast<uint8_t>((uint32_t{cell->sheen} * (256 - a)) >> 8);
                cell->wetness = 65535;
            }
        }
    }
    // Runs once the block above has closed the cell navigator. On failure the image is already in
    // the cells, and the recorded step holds what was there before.
    if (zResult result = layer->PrimeSurface(60)) return result;
    layer->SetVisible(1);
    layer->ExtendContentRect(zCRect(0, 0, W, H));
    UpdateGroupStates();
    return kSuccess;
}

zResult CLayerManager::ApplyLayerTransform() {
    bool baked = false;
    const zResult result = BakeLayerTransform(baked);
    // baked becomes true only after the layers have taken their new cells, so a failed or empty
    // bake does not mark the painting as modified.
    if (baked) Send(MsgTo::kBackbone, kMsgSetModified, this);
    return result;
}

zResult CLayerManager::BakeLayerTransform(bool& baked) {
    baked = false;
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    if (!preview) return kSuccess;
    const int32_t target = preview->GetTransformTarget();
    // The target is -2 when no transform is pending, -1 for the paint layers of the whole list,
    // and otherwise the index of a layer or a group's start marker.
    if (target == -2) return kSuccess;
    const CLayerTransform transform = preview->GetTransform();
    // Copied first and then reset, so the transform is consumed even if the bake fails. A caller
    // that needs the transform or its target afterwards has to read them before calling.
    preview->ResetTransform();
    zCProgress progress(100, zCString(), 1);
    if (layers.size == 0) return kSuccess;
    std::vector<int32_t> targets;
    if (target == -1) {
        for (int32_t i = 0; i < layers.size; ++i)
            if (IsPaintLayer(layers.data[i])) targets.push_back(i);
    } else {
        const int32_t index = Clamp(target);
        CLayerBase* layer = layers.data[index];
        if (!layer) return kSuccess;
        if (IsGroupStart(layer)) {
            // A group lies between its markers with the start marker on top: start 6 and end 2
            // give layers 5, 4 and 3. Paint layers of nested groups fall in the same range and are
            // included. Without an end marker, -1 lets the loop run down to the bottom.
            const int32_t end = FindGroupEndBelow(index);
            for (int32_t i = index - 1; i > end && i >= 0; --i)
                if (IsPaintLayer(layers.data[i])) targets.push_back(i);
        } else if (IsPaintLayer(layer)) {
            targets.push_back(index);
        }
    }
    // Every target's cells are transformed aside and put in place only once all are
    // made: a bake cut short leaves every layer as it was.
    const zCPoint size(CanvasWidth(), CanvasHeight());
    std::vector<CPaintCellMap> cells(targets.size());
    for (size_t k = 0; k < targets.size(); ++k) {
        auto* layer = static_cast<CLayer*>(layers.data[targets[k]]);
        if (zResult result = layer->TransformCellsInto(cells[k], transform, size)) return result;
    }
    // This loop has no failure exit, so once it starts the targets all change together.
    for (size_t k = 0; k < targets.size(); ++k) static_cast<CLayer*>(layers.data[targets[k]])->TakeCells(cells[k]);
    baked = !targets.empty();
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 1);
    return kSuccess;
}

// The order of bake and undo step depends on targetMade. A layer made for the transform is baked
// first and then recorded in its finished form; an existing layer is recorded first, while its old
// cells are still there. The preview must exist, which FinishLayerTransform has checked.
zResult CLayerManager::CommitLayerTransform(int32_t target, int32_t targetMade) {
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    CPaintUndo* undo = GetPaintUndo();
    zCProgress progress(100, zCString(), 1);
    bool baked = false;
    // Captures by reference, so it sees baked as it stands when called and not as it was here. A
    // failed result passes through without the modified mark.
    const auto marked = [&](zResult result) {
        if (result == kSuccess && (baked || targetMade)) Send(MsgTo::kBackbone, kMsgSetModified, this);
        return result;
    };
    if (targetMade) {
        // No step has been recorded yet, so a failed bake returns without withdrawing one.
        if (zResult result = BakeLayerTransform(baked)) return result;
        if (target < 0 || target >= layers.size) return marked(kSuccess);
        const int32_t before = currentIndex;
        currentIndex = Clamp(target);
        CLayerBase* layer = layers.data[currentIndex];
        const zResult recorded = undo && IsPaintLayer(layer) ? undo->RecordLayerCommitted(layer, currentIndex) : kSuccess;
        if (recorded) {
            // The selection goes back to what it was before the attempt, as the caller will now
            // remove the layer made for the transform.
            currentIndex = before;
            // A step written in part goes.
            if (undo) undo->WithdrawLastStep();
        }
        return marked(recorded);
    }
    // Has to be read before BakeLayerTransform, which resets the preview.
    const CLayerTransform transform = preview->GetTransform();
    zResult recorded = kSuccess;
    if (target == -1) {
        if (undo) recorded = undo->RecordAllTransform(layers, transform, &progress);
    } else {
        // GetLayer does not clamp, so a target that has left the list is noticed here and not
        // replaced by a neighbouring layer.
        CLayerBase* layer = GetLayer(target);
        if (!layer) {
            // Nothing left to transform: the pending transform goes.
            preview->ResetTransform();
            return kSuccess;
        }
        if (IsGroupStart(layer)) {
            if (undo) recorded = undo->RecordGroupTransform(layers, target, transform, &progress);
        } else if (IsPaintLayer(layer)) {
            recorded = RecordPaintStep(target, static_cast<CLayer*>(layer), zCRect(0, 0, CanvasWidth(), CanvasHeight()));
        }
    }
    // The bake comes after recording, and only if that succeeded, so existing layers are not
    // changed by a transform that could not be recorded.
    if (recorded == kSuccess) recorded = BakeLayerTransform(baked);
    // The step of a bake that changed nothing goes with it, as does one written in part.
    if (recorded && undo) undo->WithdrawLastStep();
    return marked(recorded);
}

void CLayerManager::FinishLayerTransform(int32_t commit) {
    CLayerTransformPreview* preview = GetLayerTransformPreview();
    if (!preview) return;
    // Both values are read up front because a commit resets the preview, and the cancel path below
    // still needs them when the commit fails.
    const int32_t target = preview->GetTransformTarget();
    const int32_t targetMade = preview->GetTransformTargetFlag();
    if (commit) {
        const zResult result = CommitLayerTransform(target, targetMade);
        // The bake has already reset the transform and asked for the refresh, so the cancel steps
        // below must not run.
        if (result == kSuccess) return;
        // A transform that cannot be applied or recorded is abandoned as a cancel would:
        // a layer made for it goes, the others stay as they were.
        ReportError(result, PresetStringField(kTransformFailedStringId).ToSystemCString());
    }
    // Reached on a cancel and after a failed commit. The layer made for the transform is removed
    // without an undo step, since none is left for it.
    if (targetMade) {
        if (target >= 0 && target < layers.size && IsPaintLayer(layers.data[target])) {
            RemoveLayerAt(target);
            UpdateGroupStates();
        }
    } else {
        // The existing layers kept their cells, so there is no paint to restore; the content
        // rectangle of the paint layers is widened to the whole layer.
        for (int32_t i = 0; i < layers.size; ++i) {
            CLayerBase* layer = layers.data[i];
            if (IsPaintLayer(layer)) {
                static_cast<CLayer*>(layer)->ExtendContentRect(zCRect(0, 0, layer->GetWidth(), layer->GetHeight()));
            }
        }
    }
    // After a failed bake this has already happened, but on a cancel or a failed recording the
    // transform is still pending.
    preview->ResetTransform();
    Send(MsgTo::kBackbone, kMsgRefreshCanvas, this, 0);
}

zResult CLayerManager::ExportLayerMaps(CLayerMapsRequest& request) {
    CLayerBase* base = layers.size ? layers.data[Clamp(request.layerIndex)] : nullptr;
    if (!IsPaintLayer(base)) return kBadParameter;
    if (!request.colour || !request.relief || !request.gloss || !request.sheen) return kBadParameter;
    auto* layer = static_cast<CLayer*>(base);
    CPaintCellMap* map = layer->GetCells();
    const int32_t W = map->Width();
    const int32_t H = map->Height();
    // The images are sized one after another, so a failure can leave the earlier ones already
    // resized.
    if (zResult result = request.colour->SetSize(W, H)) return result;
    if (zResult result = request.relief->SetSize(W, H)) return result;
    if (zResult result = request.gloss->SetSize(W, H)) return result;
    if (zResult result = request.sheen->SetSize(W, H)) return result;
    CImNav colourNav(request.colour, nullptr);
    CImNav8 reliefNav(request.relief, nullptr);
    CImNav8 glossNav(request.gloss, nullptr);
    CImNav8 sheenNav(request.sheen, nullptr);
    if (!colourNav.First() || !reliefNav.First() || !glossNav.First() || !sheenNav.First()) return kOutOfMemory;

    CImage8* grain = layer->GetGrainImage();
    // The lowest value of the layer's own grain becomes its zero level. It stays 0 when the
    // canvas's grain is used, as that one is not scanned.
    int32_t gmin = 0;
    if (grain) {
        CImNav8 g(grain, nullptr);
        if (g.First() && g.width > 0 && g.height > 0) {
            gmin = 255;
            for (int32_t y = 0; y < g.height; ++y)
                for (int32_t x = 0; x < g.width; ++x) gmin = std::min<int32_t>(gmin, g.At(x, y));
        }
    } else if (canvas) {
        grain = canvas->GetCanvasGrain();
    }
    CImNav8 grainNav(grain, nullptr);
    const bool hasGrain = grain && grainNav.First() && grainNav.width > 0 && grainNav.height > 0;
    const int64_t step = GrainStep(layer->GetGrainScale());
    const int32_t depth = RoundHalfAway(layer->GetGrainDepth() * 512.0f);
    // The paper's opacity as 0 to 255. At 0 the grain is left out as well, and the heights come
    // from the paint alone.
    const int32_t a = request.fullPaper ? 255 : RoundHalfAway(layer->GetPaperAmount() * 255.0f);
    const CPixel paper = PaperPixel(layer->GetPaperColour(), a);
    // Paper gloss and sheen are weighted by the paper's opacity: a gloss of 0.5 at a = 255 gives
    // 128, and at a = 0 nothing.
    const int32_t g0 = RoundHalfAway(layer->GetPaperGloss() * static_cast<float>(a));
    const int32_t s0 = RoundHalfAway(layer->GetPaperSheen() * static_cast<float>(a));
    const bool withGrain = a > 0 && hasGrain;
    const int64_t gw16 = hasGrain ? int64_t{grainNav.width} << 16 : 1;
    const int64_t gh16 = hasGrain ? int64_t{grainNav.height} << 16 : 1;

    uint32_t maxHeight = 0;
    uint32_t minHeight = 0x6FFFFFFF;
    CPaintCellNav cells(map);
    // The first pass only finds the lowest and highest height, and the second works the heights
    // out again and writes the maps. Both must compute h in the same way, or the relief would be
    // spread over the wrong range.
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t y = 0; y < H; ++y) {
            cells.MoveTo(0, y);
            const int64_t v = withGrain ? PositiveModulo(int64_t{y} * step, gh16) : 0;
            int64_t u = 0;
            for (int32_t x = 0; x < W; ++x) {
                const CPaintCell* cell = cells.Next(1);
                const uint32_t alpha = cell ? cell->colour >> 24 : 0;
                int32_t h = 0;
                if (withGrain) {
                    const int32_t g = GrainAt(grainNav.First(), grainNav.rowPixels, grainNav.width, grainNav.height, u, v);
                    u += step;
                    // The column position is folded only after it passes the grain's right edge,
                    // which spares a division for most cells when the step is small.
                    if (u >= gw16) u = PositiveModulo(u, gw16);
                    const int32_t gp = depth < 0 ? g - 3 * gmin : g - gmin;
                    // Grain height scales with paper opacity and depth. With a = 255, a grain
                    // value 100 above the lowest and a depth of 1.0 (512), it is 255 * 51200 >> 8
                    // = 51000.
                    const int32_t hg = (a * (gp * depth)) >> 8;
                    // Paint alpha and paper opacity join into one factor: alpha 64 with a = 128
                    // gives 32 + 128 = 160. On fully opaque paper the factor is 255 whatever the
                    // alpha, so the paint's amount counts in full.
                    const int32_t hc = cell ? cell->amount * (static_cast<int32_t>((alpha * static_cast<uint32_t>(256 - a)) >> 8) + a) : 0;
                    h = hc + hg;
                } else if (cell) {
                    h = cell->amount * static_cast<int32_t>(alpha);
                }
                const auto hu = static_cast<uint32_t>(h);
                if (pass == 0) {
                    maxHeight = std::max(maxHeight, hu);
                    minHeight = std::min(minHeight, hu);
                    continue;
                }
                CPixel colour = paper;
                if (cell) BlendPixelOver(colour, cell->colour);
                colourNav.At(x, y) = colour;
                // Without grain, an unpainted cell gets its colour but no relief, gloss or sheen;
                // those bytes stay as SetSize left them. It also ensures that cell is not null in
                // the last branch below.
                if (!withGrain && !cell) continue;
                // A layer whose heights are all equal has no relief to spread over 0..255.
                const uint32_t range = maxHeight - minHeight;
                // With heights from 1000 to 5000, a cell at 3000 gives 2000 * 255 / 4000 = 127.
                const uint32_t relief = range == 0 ? 0 : std::min<uint32_t>(((hu - minHeight) * 255) / range, 255);
                reliefNav.At(x, y) = static_cast<uint8_t>(relief);
                if (withGrain) {
                    const int32_t ia = static_cast<int32_t>(alpha);
                    // Blends from the paper's gloss to the paint's by alpha. The + 1 makes up for
                    // dividing by 256: with g0 = 100, gloss 200 and alpha 255, 101 * 255 >> 8 is
                    // 100 and the result reaches 200. Sheen is mixed the same way.
                    glossNav.At(x, y) = static_cast<uint8_t>(cell ? ClampByte(g0 + (((cell->gloss - g0 + 1) * ia) >> 8)) : ClampByte(g0));
                    sheenNav.At(x, y) = static_cast<uint8_t>(cell ? ClampByte(s0 + (((cell->sheen - s0 + 1) * ia) >> 8)) : ClampByte(s0));
                } else {
                    glossNav.At(x, y) = cell->gloss;
                    sheenNav.At(x, y) = cell->sheen;
                }
            }
        }
    }
    return kSuccess;
}

zResult CLayerManager::CopyLayerToClipboard(int32_t index) {
    CLayerClipboard* clipboard = GetLayerClipboard();
    // The clipboard receives the manager itself along with the index, which is passed on without
    // being clamped here.
    return clipboard ? clipboard->CopyLayerToClipboard(*this, index) : kSuccess;
}

zResult CLayerManager::PasteLayer() {
    CLayerClipboard* clipboard = GetLayerClipboard();
    return clipboard ? clipboard->PasteLayer(*this) : kSuccess;
}

int32_t CLayerManager::CanPasteLayer() {
    CLayerClipboard* clipboard = GetLayerClipboard();
    // Here 0 means that nothing can be pasted, unlike the two methods above, where it is the
    // success code.
    return clipboard ? clipboard->CanPasteLayer() : 0;
}
