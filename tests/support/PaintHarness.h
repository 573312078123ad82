#pragma once
// A headless stand-in for the application around the paint engine: it plays the
// backbone (current colour and sheen, the tools of the application's factory, the
// current tool, its project information, the renderer set-up, the message routing to
// the canvas, the renderer and the current tool), the tool host, the canvas host and the canvas's pointer input, and
// keeps the undo blocks a stroke saves. A test opens a
// painting, picks a tool, sets it up through the same messages the panes send, plays
// scripted pen samples and reads back the cells.
//
// The canvas, its layer manager, the renderer and the tools are the real ones; the
// window, the pen driver and the undo manager are what is stood in for. Header-only, so
// only the tests and benchmarks that paint need the tools.
//
//   paintharness::PaintHarness h(160, 120, 2);  // two paint layers, the top one current
//   h.SelectTool(kToolPencil);
//   h.SetToolSize(0.3f);
//   h.SetColour(0xFF2040C0);
//   h.Stroke(paintharness::Line(10, 10, 150, 100, 40, 0.2f, 1.0f));       // straight to the tool
//   h.PressStroke(paintharness::Line(10, 10, 150, 100, 40, 0.2f, 1.0f));  // through the canvas's press
//   uint64_t hash = h.MapHash();

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CCanvasHost.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellMap.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/render/CKV3Renderer.h"
#include "app/paint/stroke/CPaintTarget.h"
#include "app/tools/base/CStrokeInput.h"
#include "app/tools/canvas/CToolCanvas.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/base/ToolHost.h"
#include "app/tools/airbrush/CAirBrushNew.h"
#include "app/tools/crayon/CCrayonNew.h"
#include "app/tools/eraser/CEraserNew.h"
#include "app/tools/factory/ToolFactory.h"
#include "app/tools/glitter/CGlitterGun.h"
#include "app/tools/oil/COilPaintNew.h"
#include "app/tools/pen/CPenNew.h"
#include "app/tools/pencil/CPencilNew.h"
#include "app/tools/roller/CPaintRoller.h"
#include "app/tools/shape/BrushShape.h"
#include "app/tools/smudge/CPaletteKnifeNew.h"
#include "app/tools/tube/CTubeNew.h"
#include "app/tools/view/CViewTools.h"
#include "framework/core/app/RunWhileHeld.h"
#include "framework/core/math/zMath.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/imaging/pixel/CGammaTables.h"
#include "tests/support/ByteDigest.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordingPaintUndo.h"
#include "tests/support/RecordingTarget.h"

namespace paintharness {

// A tablet stroke of n samples from (x0, y0) to (x1, y1), the pressure ramping from p0
// to p1, the pen at altitude 0.9 and azimuth 0.1 turns.
inline std::vector<CStrokeSample> Line(float x0, float y0, float x1, float y1, int32_t n, float p0, float p1) {
    std::vector<CStrokeSample> out;
    for (int32_t i = 0; i < n; ++i) {
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        out.emplace_back(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, p0 + (p1 - p0) * t, 0.9f, 0.1f, 1);
    }
    return out;
}

// A tablet stroke of n samples: x from x0 to x1, y waving `amplitude` about y0 over
// `waves` periods, the pressure ramping from p0 to p1.
inline std::vector<CStrokeSample> Wave(float x0, float x1, float y0, float amplitude, float waves, int32_t n, float p0,
                                       float p1) {
    std::vector<CStrokeSample> out;
    for (int32_t i = 0; i < n; ++i) {
        const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        out.emplace_back(x0 + (x1 - x0) * t, y0 + amplitude * std::sin(t * waves * 6.2831853f), p0 + (p1 - p0) * t,
                         0.9f, 0.1f, 1);
    }
    return out;
}

// The start of HashCells, which the tools' known hashes were taken from.
constexpr uint64_t kCellHashStart = 1469598103934665603ull;

// FNV-1a over the bytes of a cell sequence: each cell's fields back to back,
// little-endian, as the cell keeps them.
inline uint64_t HashCells(const std::vector<CPaintCell>& cells) {
    static_assert(sizeof(CPaintCell) == 10, "a cell is its ten bytes");
    return Fnv1a(cells.data(), cells.size() * sizeof(CPaintCell), kCellHashStart);
}

// Every cell of the layer, row by row; missing tiles read as empty cells.
inline std::vector<CPaintCell> LayerCells(CLayer* layer) {
    if (!layer) return {};
    const int32_t width = std::max(layer->GetWidth(), 0);
    const int32_t height = std::max(layer->GetHeight(), 0);
    // Sized once and written through a pointer: the checks read every cell of every
    // layer many times over.
    std::vector<CPaintCell> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    CPaintCell* to = out.data();
    CPaintCellNav nav(layer->GetCells());
    for (int32_t y = 0; y < height; ++y) {
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < width; ++x) {
            const CPaintCell* c = nav.Next(1);
            *to++ = c ? *c : CPaintCell{};
        }
    }
    return out;
}

inline bool SameCell(const CPaintCell& a, const CPaintCell& b) {
    return a.colour == b.colour && a.amount == b.amount && a.wetness == b.wetness && a.gloss == b.gloss &&
           a.sheen == b.sheen;
}

// The undo manager's part in a paint step: the 16 x 16 blocks each dab is about to
// change are read from the stroke's cell map the first time the open step meets them.
// The layer operations are only recorded.
class BlockUndo : public RecordingPaintUndo {
public:
    static constexpr int32_t kBlock = 16;
    using Block = std::vector<CPaintCell>;  // kBlock x kBlock, row by row

    void BeginPaintStep(int32_t kind, int32_t layerIndex) override {
        RecordingPaintUndo::BeginPaintStep(kind, layerIndex);
        open = 1;
        saved.clear();
    }
    zResult EndPaintStep() override {
        const zResult answer = RecordingPaintUndo::EndPaintStep();
        open = 0;
        if (!saved.empty()) lastStep = saved;
        saved.clear();
        return answer;
    }
    // rect is inclusive, as the dab reports it.
    void SavePaintRect(const zCRect& rect, CPaintTarget* target) override {
        RecordingPaintUndo::SavePaintRect(rect, target);
        if (!open || !target || !target->cells || !target->cells->map) return;
        CPaintCellMap* map = target->cells->map;
        // A navigator of its own, so the stroke's stays where the rasteriser left it.
        CPaintCellNav nav(map);
        const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
        const int32_t right = std::min(rect.right, map->Width() - 1), bottom = std::min(rect.bottom, map->Height() - 1);
        for (int32_t by = top / kBlock; by <= bottom / kBlock && top <= bottom; ++by)
            for (int32_t bx = left / kBlock; bx <= right / kBlock && left <= right; ++bx) {
                const std::pair<int32_t, int32_t> key{bx, by};
                if (saved.count(key)) continue;
                Block block(kBlock * kBlock);
                for (int32_t y = 0; y < kBlock; ++y) {
                    const int32_t cy = by * kBlock + y;
                    if (cy >= map->Height()) break;
                    for (int32_t x = 0; x < kBlock; ++x) {
                        const int32_t cx = bx * kBlock + x;
                        if (cx >= map->Width()) break;
                        nav.MoveTo(cx, cy);
                        const CPaintCell* c = nav.GetCell();
                        block[static_cast<size_t>(y * kBlock + x)] = c ? *c : CPaintCell{};
                    }
                }
                saved.emplace(key, std::move(block));
            }
    }

    // The saved cell at (x, y) of the last closed step, or null when its block was not saved.
    const CPaintCell* SavedCell(int32_t x, int32_t y) const {
        const auto it = lastStep.find({x / kBlock, y / kBlock});
        if (it == lastStep.end()) return nullptr;
        return &it->second[static_cast<size_t>((y % kBlock) * kBlock + x % kBlock)];
    }
    // Writes the last closed step's blocks back into the map: the undo of the stroke.
    void Restore(CPaintCellMap* map) const {
        CPaintCellNav nav(map);
        for (const auto& [key, block] : lastStep)
            for (int32_t y = 0; y < kBlock; ++y)
                for (int32_t x = 0; x < kBlock; ++x) {
                    const int32_t cx = key.first * kBlock + x, cy = key.second * kBlock + y;
                    if (cx >= map->Width() || cy >= map->Height()) continue;
                    nav.MoveTo(cx, cy);
                    nav.WriteCell(&block[static_cast<size_t>(y * kBlock + x)]);
                }
    }

    int32_t open = 0;
    std::map<std::pair<int32_t, int32_t>, Block> saved;
    std::map<std::pair<int32_t, int32_t>, Block> lastStep;
};

// The real canvas, recording the rectangles the tools hand to RenderDirty.
class HarnessCanvas : public CToolCanvas {
public:
    zResult RenderDirty(zCRect& rect, int32_t updateNow) override {
        rendered.push_back(rect);
        return CCanvas::RenderDirty(rect, updateNow);
    }
    std::vector<zCRect> rendered;  // as the tools passed them (inclusive)
};

class PaintHarness : public zCCmdTarget, public CToolHost, public CCanvasHost {
public:
    // A painting of width x height with `paintLayers` paint layers (the top one current),
    // every tool created and activated, the renderer installed unless `render` is 0.
    PaintHarness(int32_t width, int32_t height, int32_t paintLayers = 1, int32_t render = 1) {
        result = render ? SetUpRenderer(renderer) : kSuccess;
        SetGrain(16, 16, [](int32_t x, int32_t y) { return static_cast<uint8_t>((x * 37 + y * 91) & 255); });
        const zResult initialised = canvas.Init();
        if (result == kSuccess) result = initialised;
        MakeTools(canvas, tools);
        if (result == kSuccess) {
            CProjectInfo info(width, height, zCString(u"harness"), zCString(u""), 0);
            project.width = width;
            project.height = height;
            // The backbone's part of a new document, then the canvas's set-up itself: the
            // document message would also attach the view, which a headless painting
            // has not.
            for (auto& tool : tools) tool->ClearStrokeCount();
            if (renderer) renderer->lighting = 1;
            result = canvas.SetupDocument(info);
        }
        for (int32_t i = 1; i < paintLayers && result == kSuccess; ++i)
            result = canvas.layerManager.AddLayer(1, 0, kLayerKindPaint, canvas.layerManager.CountAll());
        for (int32_t i = 0; i < canvas.layerManager.CountAll(); ++i) {
            if (CLayer* layer = Layer(i)) {
                const zResult taken = layer->SetGrainImage(&grain);
                if (result == kSuccess) result = taken;
                layer->SetPaperAmount(0.0f);
            }
        }
        if (result == kSuccess) result = RenderAll();
        canvas.rendered.clear();
    }

    ~PaintHarness() override { delete renderer; }
    PaintHarness(const PaintHarness&) = delete;
    PaintHarness& operator=(const PaintHarness&) = delete;

    // ---- the backbone ----
    // Colour, sheen, the current tool's id and the renderer's lighting switch are
    // answered here. Everything else goes on to the canvas (and through it the layer
    // manager), the renderer and the current tool. The first non-zero answer is returned.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        received.push_back(id);
        if (id == kMsgCurrentColour && set) {
            colour = kMsgCurrentColour.Arg(param);
            return current ? current->HandleMessage(id, sender, param, set) : 0;
        }
        if (id == kMsgCurrentToolId && !set && param) {
            *kMsgCurrentToolId.Arg(param) = current ? current->GetToolId() : 0;
            return 0;
        }
        if (id == kMsgLighting && renderer) return HandleLightingMessage(*renderer, param, set);
        if (id == kMsgToolList && !set && param) {
            zCArray<CToolBase*>* list = kMsgToolList.Arg(param);
            for (auto& tool : tools) (void)list->Add(tool.get());  // only out of memory fails
            return 0;
        }
        if (id == kProjectInfoQuery && !set && param) {
            *reinterpret_cast<CProjectInfo**>(static_cast<intptr_t>(param)) = &project;
            return 0;
        }
        if (id == kMsgSheen && param) {
            float* value = kMsgSheen.Arg(param);
            if (set)
                sheen = *value;
            else
                *value = sheen;
            return 0;
        }
        int32_t answer = canvas.HandleMessage(id, sender, param, set);
        if (renderer && answer == 0) answer = renderer->HandleMessage(id, sender, param, set);
        if (current && answer == 0) answer = current->HandleMessage(id, sender, param, set);
        return answer;
    }

    // ---- the tool host ----
    CPixel GetCurrentColour() override { return colour; }
    float GetCurrentSheen() override { return sheen; }
    void SetCurrentColour(CPixel c, float s) override {
        colour = c;
        sheen = s;
    }
    int32_t IsKeyDown(int32_t code) override { return code == kShiftKey ? shiftDown : 0; }
    int32_t IsLeftButtonDown() override { return buttonDown; }
    void IdlePass() override { ++idlePasses; }
    void UpdateToolOutline(CToolBase*, const CStrokeSample&, int32_t) override {}
    // The pen plays `pressSamples`, the clock moving `sampleMs` before each after the
    // first; the button rises once the last has been read.
    int32_t GetPressureSample(CStrokeSample& sample) override {
        if (pressSamples.empty()) return 1;
        if (nextPress > 0 && nextPress < pressSamples.size()) clock.AdvanceMilliseconds(sampleMs);
        sample = nextPress >= pressSamples.size() && liftedSample ? *liftedSample
                                                                    : pressSamples[std::min(nextPress, pressSamples.size() - 1)];
        ++nextPress;
        buttonDown = nextPress < pressSamples.size() ? 1 : 0;
        if (!sample.tablet) eraserEnd = 0;
        return sample.tablet ? 0 : 1;
    }
    void SetTrackingPress(int32_t) override {}
    int32_t IsSecondaryButtonDown() override { return 0; }
    zCPoint GetMousePosition() override { return zCPoint(0, 0); }
    void FlushMouseEvents() override {}
    void CursorFollowStep() override {}
    void SetMousePressure(float pressure) override { mousePressure = pressure; }
    float GetMousePressure() override { return mousePressure; }
    float GetPressureBias() override { return pressureBias; }
    int32_t IsEraserEnd() override { return eraserEnd; }
    void ReportError(zResult code, uint32_t) override { errors.push_back(code); }
    int32_t CursorFlag() override { return 0; }
    void SetStockCursor(int32_t) override {}
    void RefreshCursor() override {}
    int32_t IsOverlayRunning() override { return 0; }
    void StopOverlay() override {}
    void CapturePointer(int32_t) override {}
    int32_t IsRolloverOnView() override { return 1; }
    int32_t IsViewAt(const zCPoint&) override { return 1; }
    CPixel ShownPixelAt(const zCPoint&) override { return 0xFF000000; }
    int32_t DisplayMode() override { return 0; }

    // ---- the canvas host ----
    CToolBase* CurrentTool() override { return current; }
    void TrackPointer(CCanvas&) override { ++pointerTracks; }
    void ShowLayerTransformPanel(int32_t layerIndex) override { transformPanels.push_back(layerIndex); }
    // A headless painting has no window to show it in.
    CCanvasPort* WindowView() override { return nullptr; }
    CViewBackground GetViewBackground() override { return CViewBackground{}; }
    void DrawToolOutline(const zCRect&, CImage*) override {}

    // ---- set-up, as the panes do it ----
    // The tool made for the id, or null.
    CToolBase* Tool(int32_t id) {
        for (auto& tool : tools)
            if (tool->GetToolId() == id) return tool.get();
        return nullptr;
    }
    // Makes the tool current and tells the canvas, which caches it; false when there is
    // none for the id.
    bool SelectTool(int32_t id) {
        current = Tool(id);
        if (current) {
            Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 0);
        } else {
            Send(MsgTo::kBackbone, kMsgNoTool, nullptr);
        }
        return current != nullptr;
    }
    void SetToolSize(float size) { Send(MsgTo::kBackbone, kMsgToolSize, nullptr, &size); }
    float ToolSize() {
        float size = 0;
        Query(MsgTo::kBackbone, kMsgToolSize, nullptr, &size);
        return size;
    }
    zResult SetToolProperty(uint32_t stringId, float value) {
        CToolPropertyValue property{stringId, value};
        return Send(MsgTo::kBackbone, kMsgToolProperty, nullptr, &property);
    }
    void SetColour(CPixel value) { Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, value); }
    void SetSheen(float value) { Send(MsgTo::kBackbone, kMsgSheen, nullptr, &value); }
    void SelectLayer(int32_t index) { Send(MsgTo::kBackbone, kMsgSelectLayer, nullptr, &index); }

    // Replaces the grain every paint layer shares with a w x h image of `value` (x, y).
    template <typename F>
    void SetGrain(int32_t w, int32_t h, F value) {
        (void)grain.Create(w, h);  // an empty grain shows in every stroke the tests compare
        grain.held = 1;
        CImNav8 nav(&grain, nullptr);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) nav.At(x, y) = value(x, y);
    }

    // ---- cells ----
    // The paint layer at the index, or null.
    CLayer* Layer(int32_t index) {
        CLayerBase* layer = canvas.layerManager.GetLayer(index);
        return layer && layer->GetKind() == kLayerKindPaint ? static_cast<CLayer*>(layer) : nullptr;
    }
    int32_t CurrentIndex() const { return canvas.layerManager.currentIndex; }
    // Fills the rectangle (exclusive right and bottom) of a layer with `cell(x, y)`.
    template <typename F>
    void Fill(int32_t layerIndex, const zCRect& r, F cell) {
        CLayer* layer = Layer(layerIndex);
        if (!layer) return;
        CPaintCellNav nav(layer->GetCells());
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                const CPaintCell c = cell(x, y);
                nav.MoveTo(x, y);
                nav.WriteCell(&c);
            }
    }
    // Every cell of the layer (the current one for -1), row by row; missing tiles read
    // as empty cells.
    std::vector<CPaintCell> Cells(int32_t layerIndex = -1) {
        return LayerCells(Layer(layerIndex < 0 ? CurrentIndex() : layerIndex));
    }
    CPaintCell Cell(int32_t x, int32_t y, int32_t layerIndex = -1) {
        CLayer* layer = Layer(layerIndex < 0 ? CurrentIndex() : layerIndex);
        if (!layer) return CPaintCell{};
        CPaintCellNav nav(layer->GetCells());
        nav.MoveTo(x, y);
        const CPaintCell* c = nav.GetCell();
        return c ? *c : CPaintCell{};
    }
    uint64_t MapHash(int32_t layerIndex = -1) { return HashCells(Cells(layerIndex)); }

    // ---- rendering ----
    // A full render of every layer into the display image (0 without a renderer).
    zResult RenderAll() { return canvas.RenderFull(-1, 0); }
    // The display image's pixels, row by row.
    std::vector<CPixel> Display() {
        std::vector<CPixel> out;
        if (!canvas.displayImage) return out;
        CImNav nav(canvas.displayImage, nullptr);
        for (int32_t y = 0; y < nav.height; ++y)
            for (int32_t x = 0; x < nav.width; ++x) out.push_back(nav.Row(y)[x]);
        return out;
    }

    // ---- the pointer ----
    // Plays one drag as the canvas's left press does for a painting tool (the eraser
    // when the pen's eraser end is down): the press with the first sample, a drag with
    // every later one (the clock moving `sampleMs` before each, after one idle pass),
    // the release with the last. The samples are in canvas coordinates. The stroke's
    // failure, or 0.
    zResult Stroke(const std::vector<CStrokeSample>& samples) {
        CToolBase* tool = eraserEnd && canvas.eraserTool ? canvas.eraserTool : current;
        if (!tool || samples.empty()) return kBadParameter;
        CStrokeInput input(canvas);
        buttonDown = 1;
        zResult r = input.Press(tool, samples.front());
        if (input.Target()) lastTarget = *input.Target();
        // The pen's button stays down while samples remain.
        size_t next = 1;
        const auto held = [&] {
            buttonDown = next < samples.size() ? 1 : 0;
            return buttonDown != 0;
        };
        if (r == kSuccess)
            r = RunWhileHeld(held, [&] { IdlePass(); }, [] { return true; }, [&] {
                clock.AdvanceMilliseconds(sampleMs);
                return input.Drag(samples[next++]);
            });
        buttonDown = 0;
        if (r == kSuccess) r = input.Release(samples.back());
        return r;
    }

    // Plays the samples (window coordinates; at zoom 1 with the view at the window's
    // origin, canvas coordinates) through the canvas's own left press, as the pen
    // would. The press's result.
    zResult PressStroke(const std::vector<CStrokeSample>& samples) {
        pressSamples = samples;
        nextPress = 0;
        buttonDown = 1;
        intptr_t handled = 0;
        zCPoint at(0, 0);
        const zResult r = canvas.OnLeftMouseDown(&handled, &at);
        buttonDown = 0;
        return r;
    }

    // The pointer hovering over the canvas between strokes: the current tool tracks it
    // (nothing while a stroke runs or without a tool).
    zResult Track(const CStrokeSample& sample) {
        if (!current || canvas.strokeActive) return kSuccess;
        CStrokeSample moved = sample;
        return current->TrackPointer(&canvas, moved);
    }

    static constexpr int32_t kShiftKey = 129;
    // The application core's query for the backbone's project information.
    static constexpr uint32_t kProjectInfoQuery = 0xFF000005;

    // Declared first so that it outlives everything that may name it.
    CImage8 grain;
    FakeAppServices app;
    host::FakeClock clock{1000000};
    BlockUndo undo;
    RecordingTarget root;  // the main window's root widget
    CKV3Renderer* renderer = nullptr;  // owned; null without rendering
    HarnessCanvas canvas;
    std::vector<std::unique_ptr<CToolBase>> tools;  // in creation order
    CToolBase* current = nullptr;
    CPixel colour = 0xFF000000;
    float sheen = 0;
    int32_t eraserEnd = 0;
    int32_t shiftDown = 0;
    int32_t buttonDown = 0;
    int32_t idlePasses = 0;
    int32_t pointerTracks = 0;
    std::vector<int32_t> transformPanels;
    uint64_t sampleMs = 8;
    std::vector<CStrokeSample> pressSamples;  // what the pen plays to PressStroke
    // What the pen gives once the button has risen (the release's sample); without it,
    // the last of `pressSamples` again.
    std::optional<CStrokeSample> liftedSample;
    size_t nextPress = 0;
    float mousePressure = 0.5f;
    float pressureBias = 0.5f;
    std::vector<zResult> errors;  // reported
    CPaintTarget lastTarget;  // the last stroke's (its navigators are gone)
    std::vector<uint32_t> received;  // message ids the backbone was sent
    CProjectInfo project;            // the backbone's, answered to kProjectInfoQuery
    zResult result = kSuccess;       // of the set-up

private:
    // Last, so the harness is whole while it is installed; the renderer installs itself.
    zCServiceScope<zCCmdTarget> backbone_{gBackbone, this};
    zCServiceScope<CToolHost> toolHost_{gToolHost, this};
    zCServiceScope<CCanvasHost> canvasHost_{gCanvasHost, this};
    zCServiceScope<zCCmdTarget> root_{gRootWidget, &root};
    zCServiceScope<CCanvasRenderer> keptRenderer_{gCanvasRenderer};
    zCServiceScope<CLayerTransformPreview> keptPreview_{gLayerTransformPreview};
};

}  // namespace paintharness
