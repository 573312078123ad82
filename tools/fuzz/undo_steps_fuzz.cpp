// Takes the input as a step file of the undo history and walks it: undo to the start,
// redo to the end, and both once more, on a small painting of three paint layers and a
// group with two stencils. Every record the walk reaches is applied.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/core/CoreMessages.h"
#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/map/CPaintCellNav.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "tests/support/FakeStencilManager.h"
#include "tests/support/QuietCanvasView.h"

namespace {

constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 40;
// Each walk stops after this many steps: a step file of this size holds fewer records.
constexpr int32_t kMaxSteps = 512;

// The backbone: the project information, the stencil picker, the canvas.
class Backbone : public zCCmdTarget {
public:
    Backbone(CCanvas& canvas, FakeStencilManager& stencils) : canvas_(canvas), stencils_(stencils) {}
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (id == kMsgProjectInfo) {
            if (!set && param) *kMsgProjectInfo.QueryArg(param) = &project;
            return 0;
        }
        int32_t answer = 0;
        if (id == kMsgStencilFromLayer && stencils_.Answer(id, param, answer)) return answer;
        return canvas_.HandleMessage(id, sender, param, set);
    }
    CProjectInfo project{kWidth, kHeight, zCString(u"fuzz"), zCString(u""), 0};

private:
    CCanvas& canvas_;
    FakeStencilManager& stencils_;
};

class Root : public zCCmdTarget {
public:
    explicit Root(FakeStencilManager& stencils) : stencils_(stencils) {}
    int32_t HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) override {
        int32_t answer = 0;
        stencils_.Answer(id, param, answer);
        return answer;
    }

private:
    FakeStencilManager& stencils_;
};

void Paint(CLayerBase* base, uint32_t seed) {
    if (!base || base->GetKind() != kLayerKindPaint) return;
    CPaintCellNav nav(static_cast<CLayer*>(base)->GetCells());
    for (int32_t y = 4; y < kHeight - 4; ++y) {
        nav.MoveTo(4, y);
        for (int32_t x = 4; x < kWidth - 4; ++x) {
            CPaintCell cell{};
            cell.colour = 0xFF000000u | (seed * 2654435761u + static_cast<uint32_t>(x * 31 + y)) >> 8;
            cell.amount = static_cast<uint16_t>(x * y + seed);
            nav.WriteCell(&cell);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const zResult registry = BuildFileTypeRegistry();
    if (registry != kSuccess) __builtin_trap();
    if (size > (1u << 20)) return 0;

    QuietCanvasView view{kWidth, kHeight};
    CCanvas canvas;
    FakeStencilManager stencils;
    Backbone backbone(canvas, stencils);
    Root root(stencils);
    zCServiceScope<zCCmdTarget> backboneScope(gBackbone, &backbone);
    zCServiceScope<zCCmdTarget> rootScope(gRootWidget, &root);
    zCServiceScope<CPaintUndo> noRecording(gPaintUndo, nullptr);
    if (canvas.Init() || canvas.SetupDocument(backbone.project)) __builtin_trap();
    canvas.viewPort = &view;
    CLayerManager& layers = canvas.layerManager;
    // 0 paint, 1 group end, 2 paint, 3 group start, 4 paint.
    if (layers.AddLayer(0, 0, kLayerKindGroupEnd, 1) || layers.AddLayer(0, 0, kLayerKindPaint, 2) ||
        layers.AddLayer(0, 0, kLayerKindGroupOpen, 3) || layers.AddLayer(0, 0, kLayerKindPaint, 4))
        __builtin_trap();
    for (int32_t i = 0; i < layers.CountAll(); ++i) Paint(layers.GetLayer(i), static_cast<uint32_t>(i + 1));
    stencils.Add("circle", "disc");
    stencils.Add("ruler", "bar");

    CPGXUndoManager undo;
    // A resize record may ask for any size; this painting stays small.
    undo.maxCanvasSide = 256;
    if (undo.Init(kWidth, kHeight, &canvas) || undo.TrimRedo() || !undo.file.IsOpen()) __builtin_trap();
    if (size > 0 && undo.file.WriteBytes(data, static_cast<int32_t>(size))) __builtin_trap();
    undo.endOffsets.data[0] = static_cast<int64_t>(size);
    undo.position = static_cast<int64_t>(size);

    // Whether a step moved the history. One refused leaves it where it was, so the walk
    // would only meet the same refusal again: it stops there.
    const auto moved = [&](int32_t backwards) {
        const int32_t file = undo.fileIndex;
        const int64_t position = undo.position;
        // fuzzing: any failure is a fine answer; only crashes and leaks count
        (void)undo.ApplyStep(backwards);
        return undo.fileIndex != file || undo.position != position;
    };
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < kMaxSteps && undo.CanUndo(); ++i)
            if (!moved(1)) break;
        for (int32_t i = 0; i < kMaxSteps && undo.CanRedo(); ++i)
            if (!moved(0)) break;
    }
    // Whatever the records did, the painting is whole: every entry is a layer.
    for (int32_t i = 0; i < layers.CountAll(); ++i)
        if (!layers.GetLayer(i)) __builtin_trap();
    if (undo.position < 0 || undo.position > undo.endOffsets.data[undo.fileIndex]) __builtin_trap();
    return 0;
}
