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
// - BM_ArtistPenToPixels/<tool>/<size>: the same as the artist feels it, from outside:
//   the program (this build's kelvran) on a virtual X display, its window at its
//   default place on a new painting, the pointer dragged through the X server at 500
//   px/s in 125 Hz steps (ZORVIK_PROBE_SPEED px/s and ZORVIK_PROBE_RATE Hz change them)
//   in rows 30 px apart from (350, 200), each stroke undone after it; the time from the
//   pointer passing a point to the point's pixels changing on the server's screen.
//   median_ms and p90_ms, beside MyPaint's default brush on the same display in the
//   same run, alternating with it (mypaint_*, and the ratios; goal: median ratio 1.25
//   or less, p90 ratio 1.5 or less), inprocess_median_ms (BM_PenToPixels at zoom 1),
//   load1 (the machine's load), and where the time goes, from the program's pen trace:
//   the median ms from the pointer passing the point to the event reaching the shell
//   (shell_ms), the stroke loop reading it (read_ms), the last sample queued before the
//   dab that covers the point (queued_ms), that dab (dab_ms), its render (render_ms),
//   its present into the window's store (present_ms) and its flush to the X server
//   (flushed_ms), and from that flush to the probe seeing P change (screen_ms).
//   rule_ms is the share the stroke rules themselves ask for: until the pointer
//   reached the place read for the sample whose dabs covered the point, and no sooner
//   than 18 ms after the sample before it; rest_ms (median), rest_p90_ms and their
//   ratios to MyPaint's are what is left, the program's own time.
//
// Open and save of the same painting beside memcpy and ImageMagick: app_bench_painting_file.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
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
#include <map>
#include <sstream>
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
#include "bench/XPenProbe.h"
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
    zResult IdlePassAfterInput(int32_t timeoutMs) override {
        const size_t painted = delivered ? delivered->size() : 0;
        const zResult r = CPGXApp::IdlePassAfterInput(timeoutMs);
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
        // The zoom only marks the view; the program's zoom gestures present it at once,
        // else the first stroke after it would draw the whole view.
        if (canvas.viewPort) canvas.viewPort->Present();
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

// BM_PenToPixels's median ms at zoom 1 by tool and size, for the figures from outside.
std::map<std::pair<int32_t, float>, double>& InProcessMedians() {
    static std::map<std::pair<int32_t, float>, double> medians;
    return medians;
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
    if (zoom == 1.0f) InProcessMedians()[{tool, size}] = Percentile(latencies, 0.5);
    state.counters["median_frames"] = Percentile(latencies, 0.5) / kFrameMs;
    state.counters["p99_frames"] = Percentile(latencies, 0.99) / kFrameMs;
    state.counters["samples"] = static_cast<double>(latencies.size());
}

// ---- as the artist feels it: the program on a virtual X display beside MyPaint ----

// The key that picks each painting tool in the program (X keysym names).
const char* ToolKey(int32_t tool) {
    switch (tool) {
        case kToolOilBrush: return "1";
        case kToolPencil: return "2";
        case kToolPaletteKnife: return "3";
        case kToolAirbrush: return "4";
        case kToolChalk: return "5";
        case kToolGlitter: return "6";
        case kToolPaintRoller: return "7";
        case kToolPaintTube: return "8";
        case kToolInkPen: return "0";
        case kToolCrayon: return "minus";
        case kToolEraser: return "equal";
        default: return nullptr;
    }
}

double Load1() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

struct TraceMark {
    double us = 0;
    std::string stage;
    char frame = 'w';
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The two programs on one display, started on first use and ended at exit.
class ArtistSession {
public:
    static std::unique_ptr<ArtistSession>& Instance() {
        static std::unique_ptr<ArtistSession> session;
        return session;
    }
    static ArtistSession* Get(std::string* why) {
        std::unique_ptr<ArtistSession>& session = Instance();
        if (!session) {
            session.reset(new ArtistSession());
            session->ready_ = session->Start(&session->why_);
        }
        *why = session->why_;
        return session->ready_ ? session.get() : nullptr;
    }

    XPenProbe probe;
    int32_t kelvran = -1;
    int32_t mypaint = -1;
    std::string trace;

    XProbeMotion Motion() const {
        const char* speed = std::getenv("ZORVIK_PROBE_SPEED");
        const char* rate = std::getenv("ZORVIK_PROBE_RATE");
        const double pxPerSecond = speed ? std::atof(speed) : 500.0;
        const double hz = rate ? std::atof(rate) : 125.0;
        XProbeMotion motion;
        motion.stepMs = 1000.0 / hz;
        motion.stepPx = std::max(1, static_cast<int32_t>(std::lround(pxPerSecond / hz)));
        return motion;
    }

    // The tool, at the size, by the program's keys (Shift+arrows step 0.1, arrows 0.01).
    void Choose(int32_t tool, float size) {
        probe.Key(ToolKey(tool));
        for (int i = 0; i < 10; ++i) probe.Key("Left", false, true);
        const int tenths = static_cast<int>(size * 10.0f + 0.001f);
        for (int i = 0; i < tenths; ++i) probe.Key("Right", false, true);
        const int hundredths = static_cast<int>(std::lround((size - 0.1f * static_cast<float>(tenths)) * 100.0f));
        for (int i = 0; i < hundredths; ++i) probe.Key("Right");
    }

    // The marks written since `from` bytes into the trace; `from` moves past them.
    std::vector<TraceMark> Marks(size_t& from) const {
        std::vector<TraceMark> marks;
        std::ifstream in(trace);
        in.seekg(static_cast<std::streamoff>(from));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            TraceMark m;
            if (fields >> m.us >> m.stage >> m.frame >> m.left >> m.top >> m.right >> m.bottom) marks.push_back(m);
        }
        in.clear();
        in.seekg(0, std::ios::end);
        from = static_cast<size_t>(in.tellg());
        return marks;
    }

private:
    ArtistSession() = default;

    bool Start(std::string* why) {
        const std::string folder = Session::Get().folder + "/artist";
        for (const char* sub : {"", "/home", "/config", "/data", "/cache", "/runtime", "/mypaint"})
            std::filesystem::create_directories(folder + sub);
        ::chmod((folder + "/runtime").c_str(), 0700);
        // The weekly update check would open its pane over the canvas.
        const std::string preferences = folder + "/config/Tessivar/Kelvran Painter";
        std::filesystem::create_directories(preferences);
        std::ofstream(preferences + "/Kelvran.prs", std::ios::binary)
            .write("\x03\x32\x00\xFF\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16);
        trace = folder + "/pen-trace.txt";
        if (!probe.Start(why)) return false;
        kelvran = probe.Launch({KELVRAN_EXECUTABLE},
                               {"HOME=" + folder + "/home", "XDG_CONFIG_HOME=" + folder + "/config",
                                "XDG_DATA_HOME=" + folder + "/data", "XDG_CACHE_HOME=" + folder + "/cache",
                                "XDG_RUNTIME_DIR=" + folder + "/runtime", "ZORVIK_ALERTS=stderr",
                                "QT_QPA_PLATFORM=xcb", "ZORVIK_PEN_TRACE=" + trace},
                               folder + "/kelvran.log", 30.0, why);
        if (kelvran < 0) return false;
        // The tool outline follows the pointer inside the window's pixels, where the probe
        // would take it for paint: it is hidden (MyPaint's is the X cursor, never read).
        probe.Front(kelvran);
        probe.Key("c");
        if (access("/usr/bin/mypaint", X_OK) == 0) {
            std::string ignored;
            const std::string home = folder + "/mypaint";
            mypaint = probe.Launch({"/usr/bin/mypaint"},
                                   {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                    "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                    "GDK_BACKEND=x11"},
                                   folder + "/mypaint.log", 60.0, &ignored);
        }
        return true;
    }

    bool ready_ = false;
    std::string why_;
};

// Where the time of each stroke went: for the probed point P, ms after the pointer
// passed it until the first event at or past it reached the shell and the stroke loop;
// then, backwards from the flush that showed P (the last before the probe saw it), the
// present before it, the render and the dab that covered P and the sample queued last
// before that dab.
std::map<std::string, std::vector<double>> Breakdown(const std::vector<TraceMark>& marks,
                                                     const std::vector<XProbeStroke>& strokes, double pxPerMs) {
    std::map<std::string, std::vector<double>> stages;
    for (const XProbeStroke& stroke : strokes) {
        if (stroke.seenUs <= 0) continue;
        const TraceMark* window = nullptr;
        const TraceMark* view = nullptr;
        for (const TraceMark& m : marks) {
            if (m.us > stroke.passedUs) break;
            if (m.stage == "window") window = &m;
            if (m.stage == "view") view = &m;
        }
        if (!window || !view || view->right <= 0) continue;
        const double wx = stroke.x - window->left, wy = stroke.y - window->top;
        const double cx = (wx - view->left) / view->right, cy = (wy - view->top) / view->right;
        const auto covers = [&](const TraceMark& m) {
            if (m.frame == 'c') {
                const double extra = m.stage == "dab" ? 1.0 : 0.0;  // a dab's right and bottom are its own
                return m.left <= cx && cx < m.right + extra && m.top <= cy && cy < m.bottom + extra;
            }
            return m.left <= wx && wx < m.right && m.top <= wy && wy < m.bottom;
        };
        const auto note = [&](const char* stage, double us) { stages[stage].push_back((us - stroke.passedUs) / 1e3); };
        const auto first = [&](const char* stage) {
            for (const TraceMark& m : marks)
                if (m.us >= stroke.passedUs - 5e3 && m.us <= stroke.seenUs && m.stage == stage && m.left >= wx)
                    return note(stage, m.us);
        };
        first("shell");
        first("read");
        // Backwards from the flush that showed P.
        double before = stroke.seenUs;
        for (const char* stage : {"flushed", "present", "render", "dab"}) {
            const TraceMark* found = nullptr;
            for (const TraceMark& m : marks)
                if (m.us <= before && m.us >= stroke.passedUs - 1e6 && m.stage == stage && covers(m)) found = &m;
            if (!found) break;
            note(stage, found->us);
            if (std::strcmp(stage, "flushed") == 0) stages["screen"].push_back((stroke.seenUs - found->us) / 1e3);
            before = found->us;
            if (std::strcmp(stage, "dab") == 0) {
                const TraceMark* queued = nullptr;
                const TraceMark* queuedBefore = nullptr;
                for (const TraceMark& m : marks)
                    if (m.us <= before && m.us >= stroke.passedUs - 1e6 && m.stage == "queued") {
                        queuedBefore = queued;
                        queued = &m;
                    }
                if (!queued) break;
                note("queued", queued->us);
                const TraceMark* read = nullptr;
                for (const TraceMark& m : marks)
                    if (m.us <= queued->us && m.us >= stroke.passedUs - 1e6 && m.stage == "read") read = &m;
                if (!read || !queuedBefore) break;
                // The stroke rules' own share: the pointer had to reach the place read
                // for the sample whose dabs covered P, and that sample could not be
                // taken sooner than 18 ms after the one before it. The rest is ours.
                const double reachedUs = stroke.passedUs + (read->left + window->left - stroke.x) / pxPerMs * 1e3;
                const double allowedUs = std::max(reachedUs, queuedBefore->us + 18e3);
                note("rule", allowedUs);
                stages["rest"].push_back((stroke.seenUs - allowedUs) / 1e3);
            }
        }
    }
    return stages;
}

void BM_ArtistPenToPixels(benchmark::State& state, int32_t tool, float size) {
    std::string why;
    ArtistSession* session = ArtistSession::Get(&why);
    if (!session) {
        state.SkipWithError(why.c_str());
        return;
    }
    XPenProbe& probe = session->probe;
    const XProbeMotion motion = session->Motion();
    constexpr int32_t kRounds = 2;
    constexpr int32_t kStrokes = 5;
    constexpr int32_t kRowStep = 30;
    std::vector<XProbeStroke> ours;
    std::vector<XProbeStroke> theirs;
    std::vector<TraceMark> marks;
    double load = 0;
    for (auto _ : state) {
        load = Load1();
        const Clock::time_point start = Clock::now();
        probe.Front(session->kelvran);
        // The eraser and the knife need paint to work on: a broad oil stroke over each row.
        const bool underpaint = tool == kToolEraser || tool == kToolPaletteKnife;
        int32_t underpainted = 0;
        if (underpaint) {
            session->Choose(kToolOilBrush, 1.0f);
            for (int32_t y = 200; y < 200 + kRounds * kStrokes * kRowStep; y += kRowStep / 2, ++underpainted)
                probe.Drag(330, y, motion.leadPx + 200, motion);
        }
        // The tool and its size again before each stroke: after the first stroke and its
        // undo the program's strokes were back at another size.
        const auto choose = [&] { session->Choose(tool, size); };
        size_t from = 0;
        (void)session->Marks(from);
        for (int32_t round = 0; round < kRounds; ++round) {
            const int32_t y = 200 + round * kStrokes * kRowStep;
            probe.Front(session->kelvran);
            std::vector<XProbeStroke> strokes = probe.Strokes(350, y, kStrokes, kRowStep, motion, choose);
            ours.insert(ours.end(), strokes.begin(), strokes.end());
            std::vector<TraceMark> more = session->Marks(from);
            marks.insert(marks.end(), more.begin(), more.end());
            if (session->mypaint >= 0) {
                probe.Front(session->mypaint);
                strokes = probe.Strokes(350, y, kStrokes, kRowStep, motion);
                theirs.insert(theirs.end(), strokes.begin(), strokes.end());
            }
        }
        probe.Front(session->kelvran);
        for (int32_t i = 0; i < underpainted; ++i) probe.Key("z", true);
        state.SetIterationTime(Ms(Clock::now() - start) / 1000.0);
        load = std::max(load, Load1());
    }
    const auto latencies = [](const std::vector<XProbeStroke>& strokes, int32_t* missed) {
        std::vector<double> ms;
        for (const XProbeStroke& s : strokes) {
            if (s.seenUs > 0)
                ms.push_back((s.seenUs - s.passedUs) / 1e3);
            else
                ++*missed;
        }
        return ms;
    };
    int32_t missed = 0;
    int32_t theirMissed = 0;
    const std::vector<double> mine = latencies(ours, &missed);
    const std::vector<double> yardstick = latencies(theirs, &theirMissed);
    state.counters["median_ms"] = Percentile(mine, 0.5);
    state.counters["p90_ms"] = Percentile(mine, 0.9);
    state.counters["missed"] = missed;
    state.counters["load1"] = load;
    const auto inProcess = InProcessMedians().find({tool, size});
    if (inProcess != InProcessMedians().end()) state.counters["inprocess_median_ms"] = inProcess->second;
    if (!yardstick.empty()) {
        state.counters["mypaint_median_ms"] = Percentile(yardstick, 0.5);
        state.counters["mypaint_p90_ms"] = Percentile(yardstick, 0.9);
        state.counters["median_ratio"] = Percentile(mine, 0.5) / Percentile(yardstick, 0.5);
        state.counters["p90_ratio"] = Percentile(mine, 0.9) / Percentile(yardstick, 0.9);
    }
    const double pxPerMs = motion.stepPx / motion.stepMs;
    const std::map<std::string, std::vector<double>> stages = Breakdown(marks, ours, pxPerMs);
    for (const auto& [stage, ms] : stages) state.counters[stage + "_ms"] = Percentile(ms, 0.5);
    const auto rest = stages.find("rest");
    if (rest != stages.end() && !yardstick.empty()) {
        state.counters["rest_p90_ms"] = Percentile(rest->second, 0.9);
        state.counters["rest_median_ratio"] = Percentile(rest->second, 0.5) / Percentile(yardstick, 0.5);
        state.counters["rest_p90_ratio"] = Percentile(rest->second, 0.9) / Percentile(yardstick, 0.9);
    }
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
    Require(request.name.Assign(u"resident"));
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
    for (const int32_t tool : kToolCreationOrder) {
        if (!ToolKey(tool)) continue;
        for (const float size : {0.05f, 0.3f, 1.0f}) {
            char name[96];
            std::snprintf(name, sizeof name, "BM_ArtistPenToPixels/tool_%d/size_%.2f", tool, double(size));
            benchmark::RegisterBenchmark(name, BM_ArtistPenToPixels, tool, size)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    benchmark::RegisterBenchmark("BM_ResidentAfterOpen", BM_ResidentAfterOpen, std::string("/proc/self/exe"))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ArtistSession::Instance().reset();
    RemoveSessionFolder();
    return 0;
}
