/*
 * Paints a widget as two regions of rectangles, each with its own colour. Adding or removing a
 * frame rectangle moves it between the regions through MoveRect, and a size change rebuilds the
 * interior from the widget's bounds. Draw clips both regions to the requested area. Keeping the
 * regions disjoint matters for translucent colours, since a pixel in both would be blended twice.
 */
#include "framework/widgets/shape/CFrameWidget.h"

#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/blend/BlendPixelHooks.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/widgets/shape/ShapeChunks.h"
#include "framework/widgets/widget/WidgetData.h"

zResult CFrameWidget::SetFrameColour(const CPixel& value, int32_t redraw) {
    frameColour = value;
    return InvalidateBounds(redraw);
}

// In a 100 x 50 widget, adding the frame rectangle (0, 0, 100, 2) leaves the interior rows 2 to
// 49. The rectangle is not clipped to the widget here, and the whole of it joins the second
// region.
zResult CFrameWidget::MoveRect(CRegion& from, CRegion& to, const zCRect& r, int32_t redraw) {
    zResult result = from.Subtract(r);
    if (result == kSuccess) result = to.Add(r);
    if (result != kSuccess) return result;
    (void)InvalidateRectInBounds(r, redraw);  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CFrameWidget::AddFrameRect(const zCRect& r, int32_t redraw) { return MoveRect(interior, frame, r, redraw); }

zResult CFrameWidget::RemoveFrameRect(const zCRect& r, int32_t redraw) { return MoveRect(frame, interior, r, redraw); }

// Leaves the frame alone, so the regions overlap until the caller empties the frame or subtracts
// it.
zResult CFrameWidget::ResetInterior() {
    interior.MakeEmpty();
    return interior.Add(LocalBounds());
}

zResult CFrameWidget::ClearFrame(int32_t redraw) {
    const zResult result = ResetInterior();
    if (result != kSuccess) return result;
    // Emptied only after the interior was rebuilt, so a failure above keeps the frame rectangles.
    frame.MakeEmpty();
    (void)InvalidateBounds(redraw);  // repainting is best effort: a missed mark is redrawn with the next change
    return kSuccess;
}

zResult CFrameWidget::SizeImageToWidget() {
    const zResult result = ResetInterior();
    if (result != kSuccess) return result;
    if (clearOnResize) {
        frame.MakeEmpty();
        return kSuccess;
    }
    // Kept rectangles do not follow the edges: a strip at x 98 to 100 stays there when the width
    // grows from 100 to 120, and the new columns become interior.
    return interior.SubtractRegion(frame);
}

namespace {

// Paints the region's rectangles that meet the area: opaque colours are stored, others
// blended.
zResult PaintRegion(const CRegion& region, const zCRect& area, CImage* target, CPixel colour) {
    for (int32_t i = 0; i < region.rects.size; ++i) {
        zCRect part = region.rects.data[i];
        // Intersect narrows the copy in part; the region's own rectangle is unchanged.
        if (!part.Intersect(area)) continue;
        CImNav nav(target, &part);
        if (!nav.valid || !nav.first) return kOutOfMemory;
        if ((colour >> 24) == 255) {
            nav.Fill(colour);
            continue;
        }
        for (int32_t y = 0; y < nav.height; ++y) {
            CPixel* row = nav.Row(y);
            for (int32_t x = 0; x < nav.width; ++x) gBlendPixel(&row[x], &colour);
        }
    }
    return kSuccess;
}

}  // namespace

zResult CFrameWidget::Draw(const zCRect& area, CImage* target, int32_t opacity) {
    if (opacity == 0) return kSuccess;
    CPixel inside = EffectiveColour(colour, opacity);
    CPixel edge = EffectiveColour(frameColour, opacity);
    // Forcing full alpha cancels the opacity and sends both colours down the plain fill path.
    if (IsOpaque()) {
        inside |= 0xFF000000u;
        edge |= 0xFF000000u;
    }
    const zResult result = PaintRegion(interior, area, target, inside);
    if (result != kSuccess) return result;
    return PaintRegion(frame, area, target, edge);
}

// ---- data block ----

zResult CFrameWidget::ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* holder) {
    // The value goes straight into the widget, so the widget must be a CFrameWidget and the holder
    // needs no extra fields.
    if (tag != WidgetTag("frcl")) return CCoWidget::ParseChunk(widget, tag, stream, holder);
    uint32_t value = 0;
    const zResult result = shape_chunks::ReadReported(stream, &value, "FrameWidget frcl.");
    // Stored directly: nothing to invalidate while loading.
    if (result == kSuccess) static_cast<CFrameWidget*>(widget)->frameColour = value;
    return result;
}

zResult CFrameWidget::ReadData(zCStream* stream) {
    CWidgetDataHolder holder;
    return ReadDataBlock(stream, &holder, &CFrameWidget::ParseChunk);
}

CFrameWidget* CFrameWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CFrameWidget>([&](CFrameWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CFrameWidget* CFrameWidget::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CFrameWidget>(
        [&](CFrameWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
