// What an artist feels of the program, on the toolkit's off-screen display in one
// process, with the program's own application object, window, backbone and tools:
//
// - BM_StartUp: from the start of the toolkit to the first frame of the main window
//   presented (the window exposed and one heartbeat pass after it), in ms; one run.
// - BM_PenToPixels/<zoom>/<tool>/<size>: a pen stroke of 40 tablet events, one per pass
//   of the stroke loop, on a 4096 x 4096 painting of 10 painted layers. Each event's
//   time runs from its entering the window to the end of the idle pass that follows
//   the stroke pass that painted it, whose heartbeat presents the changed pixels on the
//   window surface. median_frames and p99_frames: the median and the 99th percentile
//   as shares of one 60 Hz frame (16.7 ms); the goal is p99_frames below 1.
// - BM_ResidentAfterOpen: the painting saved, then opened by a second process of this
//   program as the program opens a file named on its command line; resident_ratio is
//   that process's resident size over the bytes of the tiles the painting holds (goal:
//   1.3 or less), resident_MB and tiles_MB the two.
//
// Open and save of the same painting beside memcpy and ImageMagick: app_bench_painting_file.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWindow>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/factory/ToolFactory.h"
#include "bench/BenchRequire.h"
#include "bench/PaintedLayers.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/host/events.h"
#include "tests/support/QtPenPlayer.h"
#include "tests/support/QtProgram.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int32_t kStrokeEvents = 40;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The application, noting when each idle pass ends: the pass's heartbeat has presented
// what the stroke painted before it.
class SessionApp : public CPGXApp {
public:
    zResult IdlePass() override {
        const size_t painted = delivered ? delivered->size() : 0;
        const zResult r = CPGXApp::IdlePass();
        const Clock::time_point now = Clock::now();
        while (presented.size() < painted) presented.push_back(now);
        return r;
    }
    const std::vector<Clock::time_point>* delivered = nullptr;  // the player's times
    std::vector<Clock::time_point> presented;
};

// The program in this process: its resources and preferences in a private folder.
class Session {
public:
    static Session& Get() {
        static Session* session = new Session();
        return *session;
    }

    double startUpMs = 0;
    SessionApp app;
    QWindow* window = nullptr;
    std::string folder;

    CCanvas& Canvas() { return *app.GetBackbone()->GetCanvas(); }

    // The benchmarks' painting, a new one each call, shown at the zoom.
    void NewPainting(float zoom) {
        CProjectInfo project(kBenchSide, kBenchSide, zCString(u"bench"), zCString(u""), 0);
        Require(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &project));
        CCanvas& canvas = Canvas();
        for (int32_t i = 1; i < kBenchLayers; ++i) Require(canvas.layerManager.AddLayer(0, 0, kLayerKindPaint, i));
        for (int32_t i = 0; i < kBenchLayers; ++i)
            PaintBenchLayer(*static_cast<CLayer*>(canvas.layerManager.GetLayer(i)), i);
        Require(Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1));
        (void)Send(MsgTo::kBackbone, kMsgSetZoom, nullptr, &zoom);
        for (int i = 0; i < 5; ++i) (void)app.IdlePass();
    }

private:
    Session() {
        char pattern[] = "/tmp/kelvran-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        CopyQtProgramResources(folder + "/Resources");
    }

public:
    // Starts the toolkit and the program with the painting at `path` (a new one when
    // empty), until its first frame is presented.
    void Start(const std::string& path) {
        zCString text;
        text.AssignUTF8(path);
        const Clock::time_point start = Clock::now();
        Require(StartQtProgram(app, folder + "/Resources", text, &window));
        while (!window->isExposed()) (void)app.IdlePass();
        (void)app.IdlePass();
        startUpMs = Ms(Clock::now() - start);
    }
};

void BM_StartUp(benchmark::State& state) {
    Session& session = Session::Get();
    for (auto _ : state) {
        if (!session.window) session.Start("");
        state.SetIterationTime(session.startUpMs / 1000.0);
    }
    state.counters["startup_ms"] = session.startUpMs;
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

void BM_PenToPixels(benchmark::State& state, float zoom, int32_t tool, float size) {
    Session& session = Session::Get();
    if (!session.window) session.Start("");
    static float shownZoom = 0;
    if (shownZoom != zoom) {
        session.NewPainting(zoom);
        shownZoom = zoom;
    }
    Require(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, tool));
    Send(MsgTo::kBackbone, kMsgToolSize, nullptr, &size);
    Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, 0xFF3050A0u);
    static QPointingDevice pen(QStringLiteral("pen"), 7, QInputDevice::DeviceType::Stylus,
                               QPointingDevice::PointerType::Pen,
                               QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
                                   QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt,
                               1, 3);
    const auto tablet = [&](QEvent::Type type, double x, double y, double pressure) {
        const QPointF local(x, y);
        return std::make_unique<QTabletEvent>(type, &pen, local, session.window->mapToGlobal(local), pressure, 20.0f,
                                              -10.0f, 0.0f, 0.0, 0.0f, Qt::NoModifier,
                                              type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                                              type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
    };
    std::vector<double> latencies;
    int32_t stroke = 0;
    for (auto _ : state) {
        // Each stroke a little lower, across the middle of the window.
        const double y0 = 250 + 30 * (stroke++ % 10);
        std::deque<std::unique_ptr<QEvent>> rest;
        for (int32_t i = 1; i < kStrokeEvents; ++i) {
            const double t = i / double(kStrokeEvents - 1);
            rest.push_back(tablet(QEvent::TabletMove, 300 + 400 * t, y0 + 60 * std::sin(t * 6.2831853), 0.3 + 0.6 * t));
        }
        rest.push_back(tablet(QEvent::TabletRelease, 700, y0, 0.0));
        QtPenPlayer player(session.window);
        session.app.presented.clear();
        session.app.delivered = &player.times;
        const Clock::time_point start = Clock::now();
        player.Play(tablet(QEvent::TabletPress, 300, y0, 0.3), std::move(rest), true);
        state.SetIterationTime(Ms(Clock::now() - start) / 1000.0);
        session.app.delivered = nullptr;
        // The moves: each from its entering the window to the presenting idle pass.
        for (size_t i = 1; i + 1 < player.times.size() && i < session.app.presented.size(); ++i)
            latencies.push_back(Ms(session.app.presented[i] - player.times[i]));
        (void)session.app.IdlePass();
    }
    state.counters["median_frames"] = Percentile(latencies, 0.5) / kFrameMs;
    state.counters["p99_frames"] = Percentile(latencies, 0.99) / kFrameMs;
    state.counters["samples"] = static_cast<double>(latencies.size());
}

// The resident size of this process, in bytes, as the kernel counts it.
int64_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

// The second process: the program started on the painting; prints its resident bytes
// and the bytes of the painting's tiles.
int ResidentAfterOpen(const std::string& path) {
    Session& session = Session::Get();
    session.Start(path);
    if (session.Canvas().width != kBenchSide) return 1;
    for (int i = 0; i < 5; ++i) (void)session.app.IdlePass();
    std::printf("%lld %lld\n", static_cast<long long>(ResidentBytes()),
                static_cast<long long>(AllocatedCellBytes(session.Canvas())));
    return 0;
}

void BM_ResidentAfterOpen(benchmark::State& state, std::string self) {
    Session& session = Session::Get();
    if (!session.window) session.Start("");
    session.NewPainting(1.0f);
    const std::string path = session.folder + "/resident.kvp";
    zCString text;
    text.AssignUTF8(path);
    CProjectInfo request;
    request.name.Assign(u"resident");
    request.file = zCFRef(text);
    Require(SavePaintingFile(*session.app.GetBackbone(), request));
    long long resident = 0;
    long long tiles = 0;
    for (auto _ : state) {
        const std::string output = session.folder + "/resident.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv = {self.data(), const_cast<char*>("--resident-after-open"),
                                   const_cast<char*>(path.c_str()), nullptr};
        pid_t child = -1;
        const Clock::time_point start = Clock::now();
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the second process did not open the painting");
            return;
        }
        state.SetIterationTime(Ms(Clock::now() - start) / 1000.0);
        std::ifstream(output) >> resident >> tiles;
    }
    if (tiles <= 0) {
        state.SkipWithError("no tiles counted");
        return;
    }
    state.counters["resident_ratio"] = static_cast<double>(resident) / static_cast<double>(tiles);
    state.counters["resident_MB"] = static_cast<double>(resident) / 1e6;
    state.counters["tiles_MB"] = static_cast<double>(tiles) / 1e6;
}

// The session's private folder goes at the end, the painting saved there with it.
void RemoveSessionFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Session::Get().folder, ignored);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--resident-after-open") == 0) {
        const int status = ResidentAfterOpen(argv[2]);
        RemoveSessionFolder();
        return status;
    }
    for (const float zoom : {1.0f, 0.25f}) {
        for (const int32_t tool : kToolCreationOrder) {
            if (tool == kToolMove || tool == kToolRotate || tool == kToolZoom || tool == kToolSampler) continue;
            for (const float size : {0.05f, 0.3f, 1.0f}) {
                char name[96];
                std::snprintf(name, sizeof name, "BM_PenToPixels/zoom_%.2f/tool_%d/size_%.2f", double(zoom), tool,
                              double(size));
                benchmark::RegisterBenchmark(name, BM_PenToPixels, zoom, tool, size)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            }
        }
    }
    benchmark::RegisterBenchmark("BM_ResidentAfterOpen", BM_ResidentAfterOpen, std::string("/proc/self/exe"))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveSessionFolder();
    return 0;
}
