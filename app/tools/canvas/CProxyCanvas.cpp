/*
 * Paints sample strokes on a small canvas that belongs to a pane. A project setup message or
 * SetView sizes the document, tool messages keep currentTool in step with the application, and
 * DrawProxyView lays the rendered image over the pane through its shape mask. Both preview strokes
 * follow one path: empty layer 0 and lay the starting paint, build a stroke target, borrow the
 * application's colour and presenting, feed fixed samples through RunDemonstration, render, and
 * give back what was borrowed. The tool preview runs the live current tool, so it also saves and
 * restores that tool's own fields; the crayon preview uses a throwaway tool and copies its result
 * out.
 */
#include "app/tools/canvas/CProxyCanvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvasHost.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/stroke/CStrokeTarget.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/base/ToolHost.h"
#include "app/tools/crayon/CCrayonNew.h"
#include "app/paint/layer/GrainSample.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/core/base/zError.h"
#include "framework/core/math/zMath.h"
#include "framework/imaging/pixel/PixelHelpers.h"

namespace {

constexpr double kPiD = 3.14159265358979323846;

// The run of one demonstration stroke: offsets along the step and the share of the base
// pressure each sample carries.
struct DemonstrationStep {
    float t;
    float share;
};
// The first entry repeats the point BeginStroke was given, at t = 0. Pressure is full up to t = 20
// and then falls to a tenth at t = 100, so the stroke thins out before EndStroke at t = 102.
constexpr DemonstrationStep kDemonstration[] = {
    {0, 1.0f},     {3, 1.0f},     {7, 1.0f},     {15, 1.0f},     {20, 1.0f},  {50, 0.8f},
    {77, 0.6f},    {94, 0.4f},    {98, 0.25f},   {100, 0.1f},
};
constexpr float kDemonstrationEnd = 102;
constexpr float kEndShare = 0.1f;

// Null when layer 0 is absent or is not a paint layer. Callers take that as nothing to draw and
// return kSuccess, and the kind check is what makes the downcast valid.
CLayer* PreviewLayer(CCanvas& canvas) {
    CLayerBase* layer = canvas.layerManager.GetLayer(0);
    return layer && layer->GetKind() == kLayerKindPaint ? static_cast<CLayer*>(layer) : nullptr;
}

// What a preview borrows of the application for its stroke: the window's presenting is
// held and the current colour and sheen replaced, until Restore puts both back.
class PreviewSettings {
public:
    // The previous hold state is kept rather than assumed to be 0, so a preview drawn while
    // something else holds presenting leaves that hold in place. The colour and sheen are read
    // before they are replaced; without a host both stay 0.
    PreviewSettings(CCanvasPort* view, CPixel colour) : view_(view), host_(GetToolHost()) {
        held_ = view_ ? view_->SetPresentHeld(1) : 0;
        if (host_) {
            colour_ = host_->GetCurrentColour();
            sheen_ = host_->GetCurrentSheen();
            host_->SetCurrentColour(colour, 0.0f);
        }
    }
    // No destructor does this, so every path that leaves a preview after the settings are built
    // has to call it.
    void Restore() {
        if (view_) view_->SetPresentHeld(held_);
        if (host_) host_->SetCurrentColour(colour_, sheen_);
    }
    // The application's colour as saved at construction, not the one the stroke is painted in; it
    // can still be read after Restore.
    CPixel Colour() const { return colour_; }

private:
    CCanvasPort* view_;
    CToolHost* host_;
    int32_t held_ = 0;
    CPixel colour_ = 0;
    float sheen_ = 0;
};

}  // namespace

CProxyCanvas::CProxyCanvas() { proxy = kProxyToolPreview; }

void CProxyCanvas::SaveUndoArea(CPaintTarget*, const zCRect&) {}

// The answer doubles as a zResult: setup and refresh return their failure code, everything else
// returns 0. For the setup message `param` carries a pointer to the project info.
int32_t CProxyCanvas::HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) {
    if (id == kMsgDocumentSetup.id) {
        const CProjectInfo* info = reinterpret_cast<const CProjectInfo*>(param);
        if (!info) return kBadParameter;
        const zResult result = SetupDocument(*info);
        if (result != kSuccess) ReportError(result, "CProxyCanvas Failed to set up a new project.");
        return result;
    }
    if (id == kMsgToolChanged.id) {
        // A paper preview leaves currentTool alone here, so its starting paint does not depend on
        // the tool the user picks.
        if (proxy == kProxyToolPreview) {
            CCanvasHost* host = GetCanvasHost();
            currentTool = host ? host->CurrentTool() : nullptr;
        }
        return 0;
    }
    if (id == kMsgNoTool.id) {
        if (proxy == kProxyToolPreview) currentTool = nullptr;
        return 0;
    }
    if (id == kMsgRefreshCanvas.id) {
        CCanvasRenderer* renderer = GetRenderer();
        if (displayImage && viewPort && renderer) {
            // The third argument chooses the extent: 1 renders the whole image, 0 just the dirty
            // area, as after a finished stroke.
            if (zResult result = renderer->Render(displayImage, this, 1, -1, nullptr, 0)) return result;
            viewPort->Invalidate();
        }
        return 0;
    }
    return 0;
}

zResult CProxyCanvas::SetView(CCanvasPort* port) {
    if (!port) return kBadParameter;
    const zCPoint size = port->Size();
    const CProjectInfo info(size.x, size.y, zCString(), zCString(), 0);
    // A preview that cannot be set up still shows its view.
    (void)SetupDocument(info);
    // The old view gives up this sink only if it is a different one; setting the same view again
    // just attaches once more. A render failure below returns with the new view already in place.
    if (viewPort && viewPort != port) viewPort->DetachInputSink(this);
    viewPort = port;
    port->AttachInputSink(this);
    if (displayImage) {
        if (CCanvasRenderer* renderer = GetRenderer()) {
            if (zResult result = renderer->Render(displayImage, this, 1, -1, nullptr, 0)) return result;
        }
    }
    port->Invalidate();
    return kSuccess;
}

zResult CProxyCanvas::DrawProxyView(const zCRect& rect, CImage* target, int32_t flag) {
    if (!displayImage) return viewPort ? viewPort->DrawOwn(rect, target, flag) : kSuccess;
    CImage* shapeImage = viewPort ? viewPort->OwnImage() : nullptr;
    // Only where all three images have pixels, so that one place is read in each.
    zCRect clip = rect;
    // The clip shrinks image by image, so after the loop it lies inside all three. An image
    // without overlap leaves an empty rectangle.
    for (const CImage* image : {target, displayImage, shapeImage}) {
        if (!image) return kOutOfMemory;
        if (!clip.Intersect(zCRect(0, 0, image->width, image->height))) clip = zCRect();
    }
    // All three navigators share one clip, so the same x and y name the same place in each of
    // them.
    CImNav to(target, &clip);
    CImNav from(displayImage, &clip);
    CImNav mask(shapeImage, &clip);
    if (!to.valid || !from.valid || !mask.valid) return kOutOfMemory;
    for (int32_t y = 0; y < to.height; ++y) {
        CPixel* out = to.Row(y);
        const CPixel* in = from.Row(y);
        const CPixel* shape = mask.Row(y);
        // The shape's top byte is the weight: where it is 0 the target shows through, and where it
        // is 255 the display pixel covers it.
        for (int32_t x = 0; x < to.width; ++x) BlendPixelLerpAlpha(out[x], shape[x] >> 24, in[x]);
    }
    return kSuccess;
}

zResult CProxyCanvas::RenderAndInvalidate(const zCRect& rect) {
    if (CCanvasRenderer* renderer = GetRenderer()) {
        if (zResult result = renderer->Render(displayImage, this, 0, -1, nullptr, 0)) return result;
    }
    if (viewPort) viewPort->InvalidateRect(zCRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1));
    return kSuccess;
}

// The layer is always emptied first, so an earlier demonstration never shows through. Just the
// eraser and the palette knife need something to work on; for other tools, or with no tool, the
// layer stays empty.
zResult CProxyCanvas::PreparePreviewLayer() {
    CLayer* layer = PreviewLayer(*this);
    if (!layer) return kSuccess;
    CPaintCellMap* map = layer->GetCells();
    map->ClearTiles();
    const int32_t w = map->Width();
    const int32_t h = map->Height();
    CPaintCellNav nav(map);
    if (currentTool) {
        const int32_t toolId = currentTool->GetToolId();
        if (toolId == kToolEraser) {
            // Darkened, half-transparent paint for the eraser to take away.
            CPixel colour = kPreviewTemplateColour;
            // A weight of 0xA0 is about 63 percent, so the colour moves that far towards black:
            // the red 0x60 (96) ends near 36. The next line then sets the top byte outright to
            // 0x6E, about 43 percent.
            BlendPixelLerpAlpha(colour, 0xA0, 0xA0000000);
            colour = (colour & 0x00FFFFFF) | 0x6E000000;
            CPaintCell cell{};
            cell.colour = colour;
            // Each row is positioned once and x is never passed on: the loop relies on WriteCell
            // moving the navigator one cell along.
            for (int32_t y = 0; y < h; ++y) {
                nav.MoveTo(0, y);
                for (int32_t x = 0; x < w; ++x) nav.WriteCell(&cell);
            }
        } else if (toolId == kToolPaletteKnife) {
            // The property comes back as a float, so it is rounded to a whole choice: up to 1 lays
            // a ridge of thick paint, anything higher a flat band.
            const int32_t v = RoundHalfAway(currentTool->GetProperty(kKnifePreviewStringId));
            // Both kinds stop at the layer's last row.
            if (v <= 1) {
                for (int32_t y = 0; y < std::min(30, h); ++y) {
                    CPaintCell cell{};
                    cell.colour = kPreviewTemplateColour;
                    cell.gloss = 255;
                    cell.wetness = 65535;
                    // Half a sine wave over 30 rows gives the ridge its section: row 0 holds 0,
                    // row 5 holds 8, row 15 the full 16, and row 29 is back down to 2.
                    cell.amount = static_cast<uint16_t>(
                        RoundHalfAway(static_cast<float>(std::sin(y / 30.0 * kPiD) * 16.0)));
                    nav.MoveTo(0, y);
                    for (int32_t x = 0; x < w; ++x) {
                        CPaintCell* c = nav.Next(0);
                        if (c) *c = cell;
                    }
                }
            } else {
                // The band covers rows 20 to 39. Its first and last rows get half alpha, which
                // softens the edges. The colour's top byte is cleared before the alpha is added,
                // so the sum cannot carry out of 32 bits.
                for (int32_t y = 20; y < std::min(40, h); ++y) {
                    const CPixel colour =
                        (kPreviewTemplateColour & 0xFFFFFF) + ((y == 20 || y == 39) ? 0x80000000u : 0xFF000000u);
                    nav.MoveTo(0, y);
                    for (int32_t x = 0; x < w; ++x) {
                        CPaintCell* c = nav.Next(0);
                        if (c) c->colour = colour;
                    }
                }
            }
        }
    }
    if (displayImage && viewPort) {
        if (CCanvasRenderer* renderer = GetRenderer()) {
            if (zResult result = renderer->Render(displayImage, this, 1, -1, nullptr, 0)) return result;
        }
        viewPort->Invalidate();
    }
    return kSuccess;
}

// The first step bends the response by the bias and the second turns it into a factor on p. With a
// bias of 0.5 the response is unchanged: 0.25 gives 0.625 p, 0.5 gives p, and 1 gives 2p, capped
// at 1. The two branches meet at a factor of 1. The bias must lie strictly between 0 and 1, or the
// division breaks down.
float CProxyCanvas::PreviewPressure(float p, float response, float bias) {
    const float t = std::clamp(response, 0.0f, 1.0f);
    const float b = t / ((1 / bias - 2) * (1 - t) + 1);
    if (b < 0.5f) return (1.5f * b + 0.25f) * p;
    return std::min(2 * b * p, 1.0f);
}

zResult CProxyCanvas::RunDemonstration(CToolBase& tool, CPaintTarget& target, float x0, float y0, float dx,
                                       float dy, float q, float response, int32_t knifeStart, float size) {
    CToolHost* host = GetToolHost();
    // Without a host the bias is 0.5, the value at which the bias curve changes nothing.
    const float bias = host ? host->GetPressureBias() : 0.5f;
    const auto sample = [&](float t, float share) {
        // The knife's first strokes stay on its starting column.
        const bool keepColumn = knifeStart && t > 0 && t <= 20;
        const float x = keepColumn ? x0 : x0 + t * dx;
        return CStrokeSample(x, y0 + t * dy, PreviewPressure(share * q, response, bias), 1.0f, 0.0f, 0);
    };
    CStrokeSample s = sample(0, 1.0f);
    // Any failing call ends the demonstration at once, without EndStroke; restoring the tool and
    // the application is left to the caller.
    if (zResult r = tool.BeginStroke(this, &target, s)) return r;
    for (const DemonstrationStep& step : kDemonstration) {
        s = sample(step.t, step.share);
        if (zResult r = tool.ContinueStroke(this, &target, s, 0)) return r;
    }
    float end = kDemonstrationEnd;
    // A size of 1.5 adds samples at t = 502 and 503 and ends at 504. Just above 1.0 the extra
    // samples start at 102, where the normal stroke ends, so the path has no jump in length.
    if (size > 1.0f) {
        // A large brush runs on past the preview's edge, so its whole width shows.
        const float run = (size - 1) * 800 + 102;
        for (float t : {run, run + 1}) {
            s = sample(t, kEndShare);
            if (zResult r = tool.ContinueStroke(this, &target, s, 0)) return r;
        }
        end = run + 2;
    }
    s = sample(end, kEndShare);
    return tool.EndStroke(this, &target, s);
}

// With `flag` set the view is presented at once instead of waiting for its next draw. Without a
// paint layer or a current tool nothing happens and the answer is kSuccess.
zResult CProxyCanvas::DrawToolPreview(int32_t flag) {
    CLayer* layer = PreviewLayer(*this);
    if (!layer || !currentTool) return kSuccess;
    CToolBase& tool = *currentTool;
    const int32_t toolId = tool.GetToolId();
    lastPressure = 0;
    if (zResult r = PreparePreviewLayer()) return r;

    // A pressure setting of 0.5 gives 0.75 and, with the 0.2 added below, a base pressure of 0.95.
    // From a setting of about 0.67 the first part is capped, so q never exceeds 1.2.
    float q = std::min(tool.pressureSetting * 2 * 0.75f, 1.0f);
    q += 0.2f;
    const float response = std::clamp(tool.pressureSetting, 0.0f, 1.0f);

    const int32_t savedFlip = tool.flip;
    tool.flip = toolId == kToolPencil ? 1 : 0;
    tool.pointerTrackingStarted = 0;
    const int32_t savedPhase = tool.GetTexturePhase();
    if (toolId == kToolOilBrush) tool.SetTexturePhase(0);
    const int64_t savedSeed = tool.noiseSeed;
    // A fixed seed, with the oil brush's texture phase at 0 as well, makes the same settings draw
    // the same stroke each time. Both values are put back at the end so that real strokes go on
    // where they were.
    tool.noiseSeed = 1;
    // The demonstration is no pointer: where the tool last followed the pointer stands.
    const CStrokeSample savedTrack = tool.currentTrack.sample;
    const CStrokeCanvas* savedTrackCanvas = tool.trackCanvas;
    const CPixel colour = toolId == kToolPencil ? 0xFF000000 : kPreviewTemplateColour;
    PreviewSettings settings(viewPort, colour);
    // The tool is told the colour directly too, since it may hold its own copy; the matching
    // message at the end hands it the application's colour again.
    tool.HandleMessage(kMsgCurrentColour.id, this, static_cast<int64_t>(colour), 1);

    // From here on failures are carried in `result` instead of returned, because the tool's fields
    // and the borrowed settings must be put back on every path.
    zResult result = kSuccess;
    std::unique_ptr<CStrokeTarget> made;
    result = MakeStrokeTarget(*this, *layer, made);
    if (result == kSuccess) {
        made->target.scratchCells = nullptr;
        made->target.stencilMask = nullptr;
        // The grain step is fixed here; the crayon preview derives it from the layer's own grain
        // scale instead.
        made->target.grainStep = 65536;
        const bool knife = toolId == kToolPaletteKnife;
        // At t = 100 a brush has gone from (68, 25) to (10, 120), and the knife from (40, 0) to
        // (30, 120), across the paint laid for it.
        const float x0 = knife ? 40.0f : 68.0f;
        const float y0 = knife ? 0.0f : 25.0f;
        const float dx = knife ? (30.0f - 40.0f) / 100 : (10.0f - 68.0f) / 100;
        const float dy = knife ? (120.0f - 0.0f) / 100 : (120.0f - 25.0f) / 100;
        result = RunDemonstration(tool, made->target, x0, y0, dx, dy, q, response, knife ? 1 : 0, tool.size);
    }
    tool.currentTrack.sample = savedTrack;
    tool.currentTrack.sample.corner = 0;
    tool.trackCanvas = savedTrackCanvas;
    tool.flip = savedFlip;
    if (result == kSuccess) {
        if (CCanvasRenderer* renderer = GetRenderer()) result = renderer->Render(displayImage, this, 0, -1, nullptr, 0);
    }
    // The hold on presenting comes off before the view is invalidated and presented; otherwise the
    // Present below would be asked for while this preview still held it.
    settings.Restore();
    if (result == kSuccess && viewPort) {
        viewPort->Invalidate();
        if (flag) viewPort->Present();
    }
    if (toolId == kToolOilBrush) tool.SetTexturePhase(savedPhase);
    tool.noiseSeed = savedSeed;
    tool.HandleMessage(kMsgCurrentColour.id, this, static_cast<int64_t>(settings.Colour()), 1);
    return result;
}

// The stroke is painted and rendered before `target` is looked at, so a null target yields
// kBadParameter only after layer 0 has changed.
zResult CProxyCanvas::DrawCrayonPreview(const zCFPoint& start, CImage* target, CPixel colour) {
    CLayer* layer = PreviewLayer(*this);
    if (!layer) return kSuccess;
    lastPressure = 0;
    if (zResult r = PreparePreviewLayer()) return r;
    // The crayon lives for this call alone, so unlike the tool preview there is no tool state to
    // save.
    auto crayon = std::make_unique<CCrayonNew>();
    crayon->Activate();
    const float q = std::min(crayon->pressureSetting * 2 * 0.75f, 1.0f);
    const float response = std::clamp(crayon->pressureSetting, 0.0f, 1.0f);

    std::unique_ptr<CStrokeTarget> made;
    zResult result = MakeStrokeTarget(*this, *layer, made);
    // Returning directly is fine at this point: nothing has been borrowed from the application
    // yet.
    if (result != kSuccess) return result;
    made->target.scratchCells = nullptr;
    made->target.stencilMask = nullptr;
    made->target.grainStep = static_cast<int32_t>(GrainStep(layer->GetGrainScale()));

    PreviewSettings settings(viewPort, colour);
    crayon->HandleMessage(kMsgCurrentColour.id, this, static_cast<int64_t>(colour), 1);
    // The slope is chosen so that t = 100 lies 50 below the canvas. With a height of 100 and a
    // start at y = 20, dy is 1.3 and the stroke reaches y = 150, running off the bottom edge.
    const float dy = (static_cast<float>(height) + 50 - start.y) / 100;
    // A size of 0 switches off the run-on for large brushes, and the knife's straight start is
    // off.
    result = RunDemonstration(*crayon, made->target, start.x, start.y, -0.58f, dy, q, response, 0, 0.0f);
    if (result == kSuccess) {
        if (CCanvasRenderer* renderer = GetRenderer()) result = renderer->Render(displayImage, this, 1, -1, nullptr, 0);
    }
    settings.Restore();
    if (result != kSuccess) return result;
    if (!displayImage || !target) return kBadParameter;
    // The two images may differ in size, so the copy stops at the smaller width and height.
    const int32_t w = std::min(displayImage->width, target->width);
    const int32_t h = std::min(displayImage->height, target->height);
    CImNav from(displayImage, nullptr);
    CImNav to(target, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) to.At(x, y) = from.At(x, y);
    return kSuccess;
}
