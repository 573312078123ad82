#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/stroke/CPaintTarget.h"
#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "tests/support/QuietCanvasView.h"

// The undo history's own work, without rendering: a stroke's cell record over 1024 x
// 1024 cells, and the deletion of a fully painted layer of a 4096 x 4096 canvas, each
// recorded, undone and redone. Beside them, in the same iterations, memcpy of the
// record's bytes and a plain write and read of them in the history's own folder.
// x_write_read is the history's time over the plain write and read; x_memcpy over memcpy.
// The goal is x_write_read within 3.
namespace {

uint32_t NextRandom(uint32_t& x) {
    x = x * 1664525u + 1013904223u;
    return x ^ (x >> 13);
}

// The backbone: the project information; every other message to the canvas.
class Backbone : public zCCmdTarget {
public:
    explicit Backbone(CCanvas& canvas, int32_t side) : canvas_(canvas), project(side, side, zCString(u"bench"), zCString(u""), 0) {}
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (id == kMsgProjectInfo) {
            if (!set && param) *kMsgProjectInfo.QueryArg(param) = &project;
            return 0;
        }
        return canvas_.HandleMessage(id, sender, param, set);
    }

private:
    CCanvas& canvas_;

public:
    CProjectInfo project;
};

// A painting of two layers of the side, the top one painted with noise in every cell.
struct Painting {
    explicit Painting(int32_t side) : backbone(canvas, side) {
        Require(canvas.Init());
        Require(canvas.SetupDocument(backbone.project));
        canvas.viewPort = &view;
        Require(canvas.layerManager.AddLayer(1, 0, kLayerKindPaint, 1));
        CLayer* layer = static_cast<CLayer*>(canvas.layerManager.GetLayer(1));
        CPaintCellNav nav(&layer->cells);
        uint32_t seed = 11;
        for (int32_t y = 0; y < side; ++y) {
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < side; ++x) {
                const uint32_t r = NextRandom(seed);
                CPaintCell c{};
                c.colour = r | 0xFF000000u;
                c.amount = static_cast<uint16_t>(r >> 8);
                c.wetness = static_cast<uint16_t>(r);
                c.gloss = static_cast<uint8_t>(r >> 3);
                c.sheen = static_cast<uint8_t>(r >> 5);
                nav.WriteCell(&c);
            }
        }
        Require(undo.Init(side, side, &canvas));
    }

    QuietCanvasView view{1024, 768};
    CCanvas canvas;
    Backbone backbone;
    CPGXUndoManager undo;
    zCServiceScope<zCCmdTarget> backboneScope{gBackbone, &backbone};
    zCServiceScope<CPaintUndo> undoScope{gPaintUndo, &undo};
};

// A plain write and read of the bytes in the folder, as a yardstick.
void WriteAndRead(const std::string& folder, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& back) {
    back.resize(bytes.size());
    const std::string path = folder + "/plain.tmp";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool ok = fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
                    ::pread(fd, back.data(), back.size(), 0) == static_cast<ssize_t>(back.size());
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    if (!ok) std::abort();
}

void BM_StrokeRecord(benchmark::State& state) {
    constexpr int32_t kSide = 1024;
    Painting painting(kSide);
    CLayer* layer = static_cast<CLayer*>(painting.canvas.layerManager.GetLayer(1));
    CPaintCellNav cells(&layer->cells);
    CPaintTarget target;
    target.cells = &cells;
    Beside beside(state);
    std::vector<uint8_t> back;
    for (auto _ : state) {
        const int64_t bytes = beside.Ours([&] {
            painting.undo.BeginCellRecord(0, 1);
            // Dabs of 32 x 32 cells sweeping the layer row by row, overlapping by half.
            for (int32_t y = 0; y < kSide; y += 16)
                for (int32_t x = 0; x < kSide; x += 16)
                    painting.undo.SavePaintRect(zCRect(x, y, x + 31, y + 31), &target);
            Require(painting.undo.EndCellRecord());
            const int64_t recorded = painting.undo.position;
            Require(painting.undo.ApplyStep(1));
            Require(painting.undo.ApplyStep(0));
            return recorded;
        });
        const std::vector<uint8_t> record(static_cast<size_t>(bytes), 7);
        beside.Memcpy("x_memcpy", record.size());
        beside.Yardstick("x_write_read", [&] { WriteAndRead(painting.undo.folder.Path(), record, back); });
        Require(painting.undo.Init(kSide, kSide, &painting.canvas));
    }
    beside.Report();
}

void BM_LayerDeletion(benchmark::State& state) {
    constexpr int32_t kSide = 4096;
    Painting painting(kSide);
    Beside beside(state);
    std::vector<uint8_t> back;
    for (auto _ : state) {
        const int64_t bytes = beside.Ours([&] {
            Require(painting.canvas.layerManager.DeleteLayer(1));
            const int64_t recorded = painting.undo.position;
            Require(painting.undo.ApplyStep(1));
            Require(painting.undo.ApplyStep(0));
            return recorded;
        });
        const std::vector<uint8_t> record(static_cast<size_t>(bytes), 7);
        beside.Memcpy("x_memcpy", record.size());
        beside.Yardstick("x_write_read", [&] { WriteAndRead(painting.undo.folder.Path(), record, back); });
        Require(painting.undo.ApplyStep(1));  // the layer back for the next iteration
        Require(painting.undo.Init(kSide, kSide, &painting.canvas));
        if (painting.canvas.layerManager.CountAll() != 2) state.SkipWithError("the layer did not come back");
    }
    beside.Report();
}

BENCHMARK(BM_StrokeRecord)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerDeletion)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
