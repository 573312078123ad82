#pragma once
// A painting of three paint layers with distinct paint, played by the paint harness,
// with the undo manager installed as the engine's undo service and the fake stencil
// manager answering the root widget's and the backbone's stencil messages.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/stroke/CStrokeTarget.h"
#include "tests/support/FakeStencilManager.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/PaintHarness.h"
#include "tests/support/RecordingCanvasView.h"

namespace undotest {

// The backbone: the stencil picker's request goes to the fake, the rest to the harness;
// the painting's modified mark is counted.
class Backbone : public zCCmdTarget {
public:
    Backbone(paintharness::PaintHarness& harness, FakeStencilManager& stencils) : h_(harness), s_(stencils) {}
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (id == kMsgSetModified) ++marks;
        int32_t answer = 0;
        if (id == kMsgStencilFromLayer && s_.Answer(id, param, answer)) return answer;
        return h_.HandleMessage(id, sender, param, set);
    }

    // How often the painting was marked modified.
    int32_t marks = 0;

private:
    paintharness::PaintHarness& h_;
    FakeStencilManager& s_;
};

// Paint that differs per layer and per cell.
inline CPaintCell PaintAt(int32_t layer, int32_t x, int32_t y) {
    CPaintCell c{};
    c.colour = 0xFF000000u | static_cast<uint32_t>((layer * 70 + x * 3) & 255) << 16 |
               static_cast<uint32_t>((y * 5) & 255) << 8 | static_cast<uint32_t>((x * y) & 255);
    c.amount = static_cast<uint16_t>(100 + layer * 1000 + x);
    c.wetness = static_cast<uint16_t>(y * 100);
    c.gloss = static_cast<uint8_t>(layer * 40);
    c.sheen = static_cast<uint8_t>(x + y);
    return c;
}

struct UndoFixture {
    static constexpr int32_t kWidth = 64;
    static constexpr int32_t kHeight = 48;

    explicit UndoFixture(int32_t width = kWidth, int32_t height = kHeight, int32_t layers = 3)
        : h(width, height, layers) {
        h.canvas.viewPort = &view;
        h.root.onMessage = [this](uint32_t id, int64_t param) {
            int32_t answer = 0;
            stencils.Answer(id, param, answer);
            return answer;
        };
        for (int32_t i = 0; i < layers; ++i) {
            const int32_t paintWidth = width - 8 * i;
            h.Fill(i, zCRect(4 * i, 2 * i, paintWidth, height - 3 * i),
                   [i](int32_t x, int32_t y) { return PaintAt(i, x, y); });
        }
        initResult = undo.Init(width, height, &h.canvas);
    }

    CLayerManager& Layers() { return h.canvas.layerManager; }

    // A stroke's target on the paint layer at the index, as the canvas makes it.
    std::unique_ptr<CStrokeTarget> Target(int32_t index) {
        std::unique_ptr<CStrokeTarget> made;
        EXPECT_EQ(MakeStrokeTarget(h.canvas, *h.Layer(index), made), kSuccess);
        return made;
    }

    // What undo must restore: the canvas size and every layer's kind, name, settings
    // and cells.
    std::string Snapshot() {
        std::string out = std::to_string(h.canvas.width) + "x" + std::to_string(h.canvas.height) + ";";
        for (int32_t i = 0; i < Layers().CountAll(); ++i) {
            CLayerBase* layer = Layers().GetLayer(i);
            out += std::to_string(layer->GetKind()) + " " + layer->GetName().ToUTF8() + " " +
                   std::to_string(layer->GetOpacity()) + " " + std::to_string(layer->GetVisible()) + " " +
                   std::to_string(layer->GetBlendMode());
            if (layer->GetKind() == kLayerKindPaint)
                out += " " + std::to_string(layer->GetWidth()) + "x" + std::to_string(layer->GetHeight()) + " " +
                       std::to_string(h.MapHash(i));
            out += ";";
        }
        return out;
    }

    // The bytes of step file `index`.
    std::vector<uint8_t> StepFile(int32_t index) {
        std::ifstream in(undo.folder.Path() + "/" + undo.fileNames.data[index].ToUTF8(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Layers save their grain image as PNG.
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    RecordingView view;  // before the canvas, so that it outlives it
    paintharness::PaintHarness h;
    FakeStencilManager stencils;
    Backbone backbone{h, stencils};
    CPGXUndoManager undo;
    zResult initResult = kSuccess;

private:
    zCServiceScope<zCCmdTarget> backboneScope_{gBackbone, &backbone};
    zCServiceScope<CPaintUndo> undoScope_{gPaintUndo, &undo};
};

// The index of the first group start marker, or -1.
inline int32_t GroupStart(CLayerManager& layers) {
    for (int32_t i = 0; i < layers.CountAll(); ++i)
        if (IsGroupStart(layers.GetLayer(i))) return i;
    return -1;
}

// The painting resized to 80 x 40, its content scaled, the step recorded.
inline void ResizeTo80x40(UndoFixture& f) {
    CLayerResize size;
    size.width = 80;
    size.height = 40;
    size.scale = 1;
    size.filter = 1;
    ASSERT_EQ(f.h.canvas.Resize(size, 1), kSuccess);
}

// Little-endian 32-bit words of a byte run.
inline std::vector<int32_t> Words(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < count && from + 4 * i + 4 <= bytes.size(); ++i) {
        const uint8_t* p = bytes.data() + from + 4 * i;
        out.push_back(static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24));
    }
    return out;
}

}  // namespace undotest
