#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "bench/PaintedLayers.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/alert.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/platform/CAppBase.h"
#include "tests/support/QuietCanvasView.h"

// Saving and opening a 4096 x 4096 painting of 10 paint layers (strokes and fills over
// most tiles, some tiles left empty) through the painting file, beside memcpy of its cell
// bytes and, in the same iterations, ImageMagick writing the same 10 layers (rendered,
// given as PNG files) as one layered Photoshop file and reading that file back.
// x_write / x_read: our save / open over ImageMagick's write / read (goal: 1 or less);
// x_memcpy_save / x_memcpy_open: over memcpy of the cell bytes. The part_* counters
// split one save: the plane chunks, the PNG thumbnail and composite, and the sync before
// the rename; part_open_render_s is the full render an open ends with; in seconds.
namespace {

constexpr int32_t kSide = kBenchSide;
constexpr int32_t kLayers = kBenchLayers;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class QuietAlert : public host::Alert {
protected:
    void ShowAlert(host::AlertKind, const std::string&, const std::string&) override {}
};

class QuietRoot : public zCCmdTarget {
public:
    int32_t HandleMessage(uint32_t, zCCmdTarget*, int64_t, int32_t) override { return 0; }
};

// The layer's colours as a picture, as the layer would be handed to another program.
zResult LayerPng(CLayer& layer, const std::string& path) {
    CImage image(kSide, kSide);
    if (!image.valid) return kOutOfMemory;
    CPaintCellNav nav(layer.GetCells());
    for (int32_t y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image.pixels) + int64_t{y} * image.rowBytes);
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < kSide; ++x) {
            const CPaintCell* c = nav.Next(1);
            row[x] = c ? c->colour : 0;
        }
    }
    zCString text;
    text.AssignUTF8(path);
    return SaveImageToPathString(text, image, zCString(u"PNG"));
}

// The 10-layer painting on a headless backbone, each layer also as a PNG file, and
// ImageMagick's command writing those pictures as one layered Photoshop file.
class BenchPainting {
public:
    static constexpr const char* kMagick = "/usr/bin/convert-im6.q16";

    // False (the state skipped) without ImageMagick or a temporary folder.
    bool Make(benchmark::State& state) {
        char folder[] = "/tmp/painting-bench-XXXXXX";
        if (access(kMagick, X_OK) != 0 || !mkdtemp(folder)) {
            state.SkipWithError("ImageMagick's convert-im6.q16 or a temporary folder is missing");
            return false;
        }
        static QuietAlert alert;
        host::SetAlert(&alert);
        static CAppBase* app = new CAppBase;
        (void)app;
        Require(BuildFileTypeRegistry());
        backbone.CanvasHost().windowView = &view;
        Require(Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr));
        CProjectInfo info(kSide, kSide, zCString(u"bench"), zCString(u""), 0);
        Require(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info));
        CCanvas& canvas = *backbone.GetCanvas();
        for (int32_t i = 1; i < kLayers; ++i) Require(canvas.layerManager.AddLayer(0, 0, kLayerKindPaint, i));
        base = folder;
        // The system's policy keeps ImageMagick to 1 GiB of pixel cache, below 10 layers of
        // this size: the folder's own policy lets it hold them.
        if (FILE* policy = std::fopen((base + "/policy.xml").c_str(), "w")) {
            std::fputs("<policymap>\n"
                       "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                       "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                       "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                       "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                       "</policymap>\n",
                       policy);
            std::fclose(policy);
        }
        ::setenv("MAGICK_CONFIGURE_PATH", folder, 1);
        write = {kMagick};
        for (int32_t i = 0; i < kLayers; ++i) {
            auto* layer = static_cast<CLayer*>(canvas.layerManager.GetLayer(i));
            PaintBenchLayer(*layer, i);
            const std::string png = base + "/layer" + std::to_string(i) + ".png";
            Require(LayerPng(*layer, png));
            write.push_back(png);
        }
        magickPsd = base + "/layers.psd";
        write.insert(write.end(), {"-adjoin", magickPsd});
        Require(Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1));
        return true;
    }
    ~BenchPainting() {
        if (!base.empty()) {
            const std::string cleanup = "rm -rf '" + base + "'";
            if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "%s stays\n", base.c_str());
        }
        ClearFileTypeRegistry();
    }
    CCanvas& Canvas() { return *backbone.GetCanvas(); }

    QuietCanvasView view{1024, 768};
    QuietRoot root;
    CPGXBackbone backbone;
    std::string base;
    std::vector<std::string> write;
    std::string magickPsd;

private:
    zCServiceScope<zCCmdTarget> backboneScope_{gBackbone, &backbone};
    zCServiceScope<zCCmdTarget> rootScope_{gRootWidget, &root};
};

void BM_PaintingFileSaveOpen(benchmark::State& state) {
    BenchPainting painting;
    if (!painting.Make(state)) return;
    CCanvas& canvas = painting.Canvas();
    const std::string& base = painting.base;
    const std::vector<std::string>& write = painting.write;
    const std::string& psd = painting.magickPsd;
    const char* magick = BenchPainting::kMagick;
    const int64_t cellBytes = AllocatedCellBytes(canvas);

    zCString pathText;
    const std::string path = base + "/painting.paint";
    pathText.AssignUTF8(path);
    Beside beside(state);
    double openSeconds = 0;
    for (auto _ : state) {
        CProjectInfo request;
        Require(request.name.Assign(u"bench"));
        request.file = zCFRef(pathText);
        // Through the backbone's messages, as Ctrl+S and Ctrl+O send them, so that each
        // open finds the painting as the program leaves it after a save.
        beside.Ours([&] { Require(Send(MsgTo::kBackbone, kMsgSavePainting, nullptr, &request)); });
        beside.Yardstick("x_write", [&] {
            if (!RunPeerProgram(write)) std::abort();
        });
        beside.Memcpy("x_memcpy_save", static_cast<size_t>(cellBytes));
        const auto start = Clock::now();
        Require(Send(MsgTo::kBackbone, kMsgOpenPainting, nullptr, &request));
        openSeconds += Since(start);
        beside.Yardstick("x_read", [&] {
            if (!RunPeerProgram({magick, psd, "null:"})) std::abort();
        });
    }
    beside.Report();
    // The open's ratios: Report gives ours (the save) over each yardstick.
    state.counters["x_read"] = openSeconds / beside.SecondsOf("x_read");
    state.counters["x_memcpy_open"] = openSeconds / beside.SecondsOf("x_memcpy_save");
    state.counters["open_s"] = openSeconds / static_cast<double>(state.iterations());
    state.counters["save_s"] = beside.OursSeconds() / static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(zCFRef(pathText).GetFileSize()) / 1e6;

    // One save taken apart.
    {
        zCFile planes;
        zCFRef scratch(pathText);
        Require(planes.Open(scratch, zCFile::kWriteTruncate));
        auto start = Clock::now();
        for (int32_t i = 0; i < canvas.layerManager.CountAll(); ++i)
            Require(canvas.layerManager.GetLayer(i)->Write(&planes, 0, nullptr));
        state.counters["part_planes_s"] = Since(start);
        start = Clock::now();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        state.counters["part_sync_s"] = Since(start);
        start = Clock::now();
        int32_t w = 0;
        int32_t h = 0;
        PaintingThumbnailSize(kSide, kSide, w, h);
        CImage thumbnail(w, h);
        zCMemFile thumbPng;
        zCMemFile composite;
        Require(ScaleImage(&thumbnail, canvas.displayImage, 1));
        Require(SaveImageToMemFile(&thumbPng, thumbnail, zCString(u"PNG")));
        Require(SaveImageToMemFile(&composite, *canvas.displayImage, zCString(u"PNG")));
        state.counters["part_png_s"] = Since(start);
        // The open ends with a full render of the display.
        start = Clock::now();
        Require(Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1));
        state.counters["part_open_render_s"] = Since(start);
    }
}
BENCHMARK(BM_PaintingFileSaveOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The same painting saved and opened as a layered Photoshop file, beside ImageMagick
// writing the same layers as one and reading that back. x_write / x_read: our save /
// open over ImageMagick's (goal: 1 or less).
void BM_LayeredPsdSaveOpen(benchmark::State& state) {
    BenchPainting painting;
    if (!painting.Make(state)) return;
    zCString pathText;
    pathText.AssignUTF8(painting.base + "/painting.psd");
    Beside beside(state);
    double openSeconds = 0;
    for (auto _ : state) {
        CProjectInfo request;
        Require(request.name.Assign(u"bench"));
        request.file = zCFRef(pathText);
        beside.Ours([&] { Require(SavePaintingFile(painting.backbone, request)); });
        beside.Yardstick("x_write", [&] {
            if (!RunPeerProgram(painting.write)) std::abort();
        });
        const auto start = Clock::now();
        Require(LoadPaintingFile(painting.backbone, request));
        openSeconds += Since(start);
        beside.Yardstick("x_read", [&] {
            if (!RunPeerProgram({BenchPainting::kMagick, painting.magickPsd, "null:"})) std::abort();
        });
    }
    beside.Report();
    state.counters["x_read"] = openSeconds / beside.SecondsOf("x_read");
    state.counters["open_s"] = openSeconds / static_cast<double>(state.iterations());
    state.counters["save_s"] = beside.OursSeconds() / static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(zCFRef(pathText).GetFileSize()) / 1e6;
}
BENCHMARK(BM_LayeredPsdSaveOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace
