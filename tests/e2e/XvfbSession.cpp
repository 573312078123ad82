#include "tests/e2e/XvfbSession.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The preferences chunk of the automatic update check: a 32-bit word, 0 off.
constexpr uint32_t kAutomaticUpdateCheckTag = 0xFF003203;
// How often StartAndWaitForWindow starts a program that ends before its window shows.
constexpr int kStartAttempts = 3;
// How long AwaitWork gives one pointer move to be answered before it makes another.
constexpr double kNudgeSeconds = 5.0;
// Every wait ends this long before the run's time limit: room for the test to say what it
// waited for and to stop the program it started.
constexpr double kTimeLimitMargin = 20.0;

// When the test program started: its run's time limit counts from here.
const Clock::time_point kRunStart = Clock::now();

// Seconds left before the run's time limit, less the margin; without a limit, infinity.
double SecondsBeforeLimit() {
    static const double limit = [] {
        const char* seconds = std::getenv("ZORVIK_E2E_TIME_LIMIT");
        return seconds && *seconds ? std::atof(seconds) : 0.0;
    }();
    if (limit <= 0.0) return INFINITY;
    const double spent = std::chrono::duration<double>(Clock::now() - kRunStart).count();
    return std::max(0.0, limit - kTimeLimitMargin - spent);
}

// A wait of `seconds`, shortened to end before the run's time limit.
double Bounded(double seconds) { return std::min(seconds, SecondsBeforeLimit()); }

// After a wait that ran out of time: when it was the run's time limit that ended it, says
// so, once; what was awaited the test's own failure tells.
void TellIfTimeLimit() {
    static bool told = false;
    if (told || SecondsBeforeLimit() > 0.0) return;
    told = true;
    std::fprintf(stderr, "A wait ended %.0f s before the run's time limit of %s s.\n", kTimeLimitMargin,
                 std::getenv("ZORVIK_E2E_TIME_LIMIT"));
}

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

void MakeFolder(const std::string& path) { mkdir(path.c_str(), 0700); }

// Runs argv with the extra environment, output to `outputFd` (or /dev/null), and
// returns the child's id.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int outputFd,
            int errorFd) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // A test that ends before it could stop what it started (a time-out that kills it)
    // takes it along: with-xvfb.sh stops the program and the server when told to end.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(outputFd >= 0 ? outputFd : devNull, 1);
    dup2(errorFd >= 0 ? errorFd : devNull, 2);
    // Its own process group, so that a stop reaches everything it started.
    setpgid(0, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Waits for the child at most `seconds`; its exit status, or -1 (stopped) on time-out.
int WaitChild(pid_t pid, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(Bounded(seconds));
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -1;
        if (Clock::now() >= deadline) {
            TellIfTimeLimit();
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A screenshot's pixels, 0xRRGGBB row after row.
struct ShotPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> rgb;
};

// Reads a screenshot as its file holds it: a palette or grey expanded to RGB, no gamma
// applied, so that each pixel is the sample ImageMagick would report; false when the
// file cannot be read or holds 16-bit samples, which no screenshot of the display has.
bool ReadShot(const std::string& path, ShotPixels* shot) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by a long jump back here: nothing below is resized or
    // assigned between a jump's setjmp and the calls that may take it.
    uint32_t width = 0;
    uint32_t height = 0;
    bool shaped = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
        png_read_update_info(png, info);
        shaped = png_get_bit_depth(png, info) == 8 && png_get_channels(png, info) == 3 &&
                 png_get_rowbytes(png, info) == size_t(png_get_image_width(png, info)) * 3;
        width = png_get_image_width(png, info);
        height = png_get_image_height(png, info);
    }
    std::vector<png_byte> bytes(shaped ? size_t(width) * height * 3 : 0);
    std::vector<png_bytep> rows(bytes.empty() ? 0 : height);
    for (uint32_t y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + size_t(width) * 3 * y;
    bool read = false;
    if (!rows.empty() && setjmp(png_jmpbuf(png)) == 0) {
        png_read_image(png, rows.data());
        read = true;
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    if (!read) return false;
    shot->width = int32_t(width);
    shot->height = int32_t(height);
    shot->rgb.resize(size_t(width) * height);
    for (size_t i = 0; i < shot->rgb.size(); ++i)
        shot->rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
    return true;
}

}  // namespace

XvfbSession::XvfbSession(std::string name, std::vector<std::string> args)
    : name_(std::move(name)), args_(std::move(args)) {
    char pattern[] = "/tmp/kelvran-e2e-XXXXXX";
    if (mkdtemp(pattern)) folder_ = pattern;
    MakeFolder(ZORVIK_E2E_LOGS_DIR);
    MakeFolder(ZORVIK_SCREENSHOTS_DIR);
    logPath_ = std::string(ZORVIK_E2E_LOGS_DIR) + "/" + name_ + ".log";
    if (!folder_.empty()) statePath_ = folder_ + "/state";
}

XvfbSession::~XvfbSession() {
    if (IsRunning()) {
        int status = 0;
        if (!Terminate(&status, 5.0)) {
            kill(-runner_, SIGKILL);
            waitpid(runner_, nullptr, 0);
        }
    }
    if (!folder_.empty()) {
        const std::string command = "rm -rf '" + folder_ + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }
}

bool XvfbSession::Start(std::string* why, double seconds) {
    if (folder_.empty()) {
        *why = "no temporary folder";
        return false;
    }
    for (const char* sub : {"/home", "/config", "/data", "/cache", "/runtime"}) MakeFolder(folder_ + sub);
    if (!automaticUpdateCheck_ && !ReadPreference(kAutomaticUpdateCheckTag, nullptr) &&
        !AddPreference(kAutomaticUpdateCheckTag, std::string(4, '\0'))) {
        *why = "the preferences file could not be written";
        return false;
    }
    const std::string ready = folder_ + "/session";
    unlink(ready.c_str());  // an earlier start's
    unlink(statePath_.c_str());
    stateRead_ = 0;
    // The script tells the test its display, its authority file and the program's id,
    // then becomes the program.
    const std::string script = "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$$\" > '" + ready +
                               ".tmp' && mv '" + ready + ".tmp' '" + ready + "' && exec \"$0\" \"$@\"";
    std::vector<std::string> argv = {ZORVIK_WITH_XVFB, "1280x1024x24", "/bin/sh", "-c", script,
                                     programPath_.empty() ? std::string(KELVRAN_EXECUTABLE) : programPath_};
    argv.insert(argv.end(), args_.begin(), args_.end());
    std::vector<std::string> environment = {
        "HOME=" + folder_ + "/home",
        "XDG_CONFIG_HOME=" + folder_ + "/config",
        "XDG_DATA_HOME=" + folder_ + "/data",
        "XDG_CACHE_HOME=" + folder_ + "/cache",
        "XDG_RUNTIME_DIR=" + folder_ + "/runtime",
        "ZORVIK_ALERTS=stderr",
        "QT_QPA_PLATFORM=xcb",
        std::string("LSAN_OPTIONS=suppressions=") + ZORVIK_E2E_LSAN_SUPPRESSIONS + ":print_suppressions=0",
        "ZORVIK_TEST_STATE=" + statePath_,
    };
    environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    // Appending, as the commands Run starts do: a descriptor of its own offset would write
    // the program's lines over theirs, before a place the test has already read up to.
    const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    runner_ = Spawn(argv, environment, log, log);
    if (log >= 0) close(log);
    if (runner_ < 0) {
        *why = "the virtual display could not be started";
        return false;
    }
    if (!WaitFor([&] { return access(ready.c_str(), R_OK) == 0 || !IsRunning(); }, seconds) || !IsRunning()) {
        *why = "the program did not start on a virtual display:\n" + Log();
        return false;
    }
    std::istringstream lines(ReadFile(ready));
    std::string pid;
    std::getline(lines, display_);
    std::getline(lines, xauthority_);
    std::getline(lines, pid);
    program_ = pid.empty() ? -1 : pid_t(std::atoi(pid.c_str()));
    if (display_.empty() || program_ <= 0) {
        *why = "the session did not say its display";
        return false;
    }
    return true;
}

bool XvfbSession::StartAndWaitForWindow(const std::string& title, std::string* window, std::string* why,
                                        double seconds) {
    // Now and then a program cannot connect to the display it was just given and ends at
    // once; such a start is tried again, on a new display, before the test hears of it.
    for (int attempt = 1;; ++attempt) {
        if (!Start(why, seconds)) return false;
        (void)WaitFor([&] { return !(*window = FindWindow(title)).empty() || !IsRunning(); }, seconds);
        if (!window->empty()) return true;
        if (IsRunning() || attempt == kStartAttempts) break;
        std::fprintf(stderr, "%s: the program ended before its window showed; starting it again:\n%s\n",
                     name_.c_str(), Log().c_str());
        program_ = -1;
        display_.clear();
        xauthority_.clear();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    *why = "no window \"" + title + "\"\n" + Log();
    return false;
}

bool XvfbSession::WaitFor(const std::function<bool()>& condition, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(Bounded(seconds));
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) {
            TellIfTimeLimit();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int XvfbSession::Run(const std::vector<std::string>& command, std::string* output, double seconds) {
    const std::string outputPath = folder_ + "/command-output";
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(logPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const pid_t pid = Spawn(command, {"DISPLAY=" + display_, "XAUTHORITY=" + xauthority_}, out, err);
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    if (pid < 0) return -1;
    const int status = WaitChild(pid, seconds);
    if (output) *output = ReadFile(outputPath);
    return status;
}

std::string XvfbSession::FindWindow(const std::string& title) {
    std::string found;
    if (Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &found) != 0) return std::string();
    std::istringstream lines(found);
    std::string first;
    std::getline(lines, first);
    return Trim(first);
}

bool XvfbSession::GetGeometry(const std::string& window, Geometry* geometry) {
    std::string text;
    if (Run({"xdotool", "getwindowgeometry", "--shell", window}, &text) != 0) return false;
    std::istringstream lines(text);
    std::string line;
    int found = 0;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const int32_t value = std::atoi(line.c_str() + equals + 1);
        if (key == "X") geometry->x = value, ++found;
        if (key == "Y") geometry->y = value, ++found;
        if (key == "WIDTH") geometry->width = value, ++found;
        if (key == "HEIGHT") geometry->height = value, ++found;
    }
    return found == 4;
}

std::string XvfbSession::Screenshot(const std::string& shot) {
    const std::string path = std::string(ZORVIK_SCREENSHOTS_DIR) + "/" + name_ + "-" + shot + ".png";
    return Run({KELVRAN_X_SCREENSHOT, path}) == 0 ? path : std::string();
}

// The screenshots are read here rather than by ImageMagick: its start alone costs more
// than reading a whole screen, and the tests read pixels while they wait.
bool XvfbSession::PixelAt(const std::string& png, int32_t x, int32_t y, uint32_t* rgb) {
    ShotPixels shot;
    if (!ReadShot(png, &shot) || x < 0 || y < 0 || x >= shot.width || y >= shot.height) return false;
    *rgb = shot.rgb[size_t(y) * size_t(shot.width) + size_t(x)];
    return true;
}

namespace {

// Calls `each` with the two screenshots' pixels at every point of the area that lies on
// the screen; false when they are not of one size.
bool EachPixelPair(const ShotPixels& a, const ShotPixels& b, const XvfbSession::Geometry& area,
                   const std::function<void(uint32_t, uint32_t)>& each) {
    if (a.width != b.width || a.height != b.height) return false;
    const int32_t x0 = std::max(area.x, 0);
    const int32_t y0 = std::max(area.y, 0);
    const int32_t x1 = std::min(area.x + area.width, a.width);
    const int32_t y1 = std::min(area.y + area.height, a.height);
    for (int32_t y = y0; y < y1; ++y) {
        const size_t row = size_t(y) * size_t(a.width);
        for (int32_t x = x0; x < x1; ++x) each(a.rgb[row + size_t(x)], b.rgb[row + size_t(x)]);
    }
    return true;
}

// The same for two screenshot files; false when they cannot be read either.
bool EachPixelPair(const std::string& first, const std::string& second, const XvfbSession::Geometry& area,
                   const std::function<void(uint32_t, uint32_t)>& each) {
    ShotPixels a;
    ShotPixels b;
    return ReadShot(first, &a) && ReadShot(second, &b) && EachPixelPair(a, b, area, each);
}

}  // namespace

int32_t XvfbSession::DifferingPixels(const std::string& before, const std::string& after, const Geometry& area) {
    int32_t differing = 0;
    const bool read = EachPixelPair(before, after, area, [&](uint32_t a, uint32_t b) { differing += a != b ? 1 : 0; });
    return read ? differing : -1;
}

double XvfbSession::LargestDifference(const std::string& a, const std::string& b, const Geometry& area) {
    int32_t largest = 0;
    const bool read = EachPixelPair(a, b, area, [&](uint32_t p, uint32_t q) {
        for (int shift : {16, 8, 0})
            largest = std::max(largest, std::abs(int32_t(p >> shift & 0xFF) - int32_t(q >> shift & 0xFF)));
    });
    return read ? largest / 255.0 : 2.0;
}

bool XvfbSession::Terminate(int* status, double seconds) {
    if (program_ > 0) kill(program_, SIGTERM);
    const int result = WaitChild(runner_, seconds);
    runner_ = -1;
    exitStatus_ = result;
    *status = result;
    return result >= 0;
}

bool XvfbSession::RequestQuit(double seconds) {
    SkipState();
    if (program_ <= 0 || kill(program_, SIGTERM) != 0) return false;
    return AwaitState("quit", 1, seconds);
}

bool XvfbSession::TerminateDiscarding(int* status, double seconds) {
    SkipState();
    if (program_ > 0) kill(program_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::duration<double>(Bounded(seconds));
    // The prompt is up once the program went idle after the request; a program with
    // nothing to ask about has ended by then.
    (void)AwaitState("quit", 1, seconds);
    while (IsRunning() && Clock::now() < deadline) {
        (void)Run({"xdotool", "key", "n"});
        (void)WaitFor([&] { return !IsRunning(); }, 1.0);
    }
    // IsRunning reaps the runner when it has ended and keeps its status.
    const int result = runner_ > 0 ? WaitChild(runner_, 1.0) : exitStatus_;
    runner_ = -1;
    exitStatus_ = result;
    *status = result;
    return result >= 0;
}

bool XvfbSession::IsRunning() {
    if (runner_ <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(runner_, &status, WNOHANG);
    if (done == 0) return true;
    if (done == runner_) exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    runner_ = -1;
    return false;
}

std::string XvfbSession::Log() const { return ReadFile(logPath_); }

std::string XvfbSession::ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string XvfbSession::PreferencesFile() const {
    return folder_ + "/config/Tessivar/Kelvran Painter/Kelvran.prs";
}

bool XvfbSession::UseLanguage(const std::string& language) const {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(PreferencesFile()).parent_path();
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / "Language.txt");
    out << language << "\n";
    return bool(out.flush());
}

bool XvfbSession::AddPreference(uint32_t tag, const std::string& payload) const {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(PreferencesFile()).parent_path(), error);
    std::string chunk;
    for (int i = 0; i < 4; ++i) chunk += char(tag >> (8 * i) & 0xFF);
    for (int i = 0; i < 8; ++i) chunk += char(uint64_t(payload.size()) >> (8 * i) & 0xFF);
    std::ofstream out(PreferencesFile(), std::ios::binary | std::ios::app);
    out << chunk << payload;
    return bool(out.flush());
}

bool XvfbSession::ReadPreference(uint32_t tag, std::string* payload) const {
    const std::string bytes = ReadFile(PreferencesFile());
    const auto read = [&](size_t at, int count) {
        uint64_t value = 0;
        for (int i = count - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
        return value;
    };
    size_t at = 0;
    while (at + 12 <= bytes.size()) {
        const uint64_t size = read(at + 4, 8);
        if (size > bytes.size() - at - 12) return false;
        if (uint32_t(read(at, 4)) == tag) {
            if (payload) *payload = bytes.substr(at + 12, size_t(size));
            return true;
        }
        at += 12 + size_t(size);
    }
    return false;
}

bool XvfbSession::ShotUntil(const std::string& name, const std::function<bool(const std::string&)>& holds,
                            std::string* shot, double seconds) {
    return WaitFor(
        [&] {
            *shot = Screenshot(name);
            return !shot->empty() && holds(*shot);
        },
        seconds);
}

std::string XvfbSession::Settled(const std::string& shot, const Geometry& area, int32_t frames, double seconds) {
    ShotPixels previous;
    int32_t agreeing = 0;
    std::string path;
    const bool settled = WaitFor(
        [&] {
            ShotPixels now;
            path = Screenshot(shot);
            if (path.empty() || !ReadShot(path, &now)) return false;
            bool same = true;
            const bool comparable =
                EachPixelPair(now, previous, area, [&](uint32_t a, uint32_t b) { same = same && a == b; });
            agreeing = comparable && same ? agreeing + 1 : 1;
            previous = std::move(now);
            return agreeing >= frames;
        },
        seconds);
    return settled ? path : std::string();
}

int XvfbSession::Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t steps) {
    // Only the press's arrival: a held press may keep its pane drawing.
    SkipState();
    if (const int pressed = Run({"xdotool", "mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1"});
        pressed != 0)
        return pressed;
    if (!AwaitState("press", 1, kStuckAfterSeconds, false)) return -1;
    std::vector<std::string> drag = {"xdotool"};
    for (int32_t i = 1; i <= steps; ++i) {
        drag.insert(drag.end(), {"sleep", "0.04", "mousemove", std::to_string(x0 + (x1 - x0) * i / steps),
                                 std::to_string(y0 + (y1 - y0) * i / steps)});
    }
    drag.insert(drag.end(), {"mouseup", "1"});
    return Act(drag, "release");
}

bool XvfbSession::Open(std::string* why, double seconds, const std::string& title) {
    if (!StartAndWaitForWindow(title, &window_, why, seconds)) return false;
    if (!AwaitState("started", 1, seconds)) {
        *why = "the program never went idle after starting\n" + Log();
        return false;
    }
    if (Run({"xdotool", "windowfocus", "--sync", window_}) != 0 || !GetGeometry(window_, &geometry_)) {
        *why = "the window could not be focused or placed\n" + Log();
        return false;
    }
    return true;
}

bool XvfbSession::AwaitState(const std::string& prefix, int32_t count, double seconds, bool untilIdle) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(Bounded(seconds));
    for (;;) {
        // Whole lines only: the program may be writing the next one.
        const std::string text = ReadFile(statePath_);
        int32_t seen = 0;
        for (size_t at = stateRead_, end; at < text.size() && (end = text.find('\n', at)) != std::string::npos;
             at = end + 1) {
            const std::string_view line(text.data() + at, end - at);
            if (seen < count && line.substr(0, prefix.size()) == prefix) {
                ++seen;
                if (seen == count && !untilIdle) {
                    stateRead_ = end + 1;
                    return true;
                }
            } else if (seen == count && line == "idle") {
                stateRead_ = end + 1;
                return true;
            }
        }
        if (!IsRunning()) return false;
        if (Clock::now() >= deadline) {
            TellIfTimeLimit();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void XvfbSession::SkipState() { stateRead_ = ReadFile(statePath_).size(); }

int XvfbSession::Act(const std::vector<std::string>& xdotool, const std::string& until, int32_t count,
                     double seconds) {
    SkipState();
    if (const int status = Run(xdotool, nullptr, seconds + 20.0); status != 0) return status;
    return AwaitState(until, count, seconds) ? 0 : -1;
}

int XvfbSession::Click(int32_t x, int32_t y) {
    return Act({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"}, "release");
}

int XvfbSession::Key(const std::string& key) {
    // One key up for each key of the chord, the modifiers' last.
    const int32_t keys = int32_t(std::count(key.begin(), key.end(), '+')) + 1;
    return Act({"xdotool", "key", key}, "key up", keys);
}

int XvfbSession::KeyIn(const std::string& window, const std::string& key, KeyBrings brings) {
    if (Run({"xdotool", "windowfocus", "--sync", window}) != 0) return -1;
    return brings == KeyBrings::kAnswer ? Key(key) : Run({"xdotool", "key", key});
}

int XvfbSession::AwaitWork(double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(Bounded(seconds));
    const int32_t middle = geometry_.x + geometry_.width / 2;
    const std::string y = std::to_string(geometry_.y + geometry_.height / 2);
    // A move the program never hears of (the pointer already there, or a window that an
    // open put under the pointer, which enters it without moving) is made again, a pixel
    // aside, until one is answered; the answer comes once the work has ended.
    for (int32_t round = 0;; ++round) {
        const std::string x = std::to_string(middle + round % 2);
        SkipState();
        if (const int status = Run({"xdotool", "mousemove", x, y}); status != 0) return status;
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (AwaitState("move ", 1, std::min(left, kNudgeSeconds))) return MoveAway();
        if (!IsRunning() || Clock::now() >= deadline) return -1;
    }
}

bool XvfbSession::AnswerFileDialog(const std::string& title, const std::string& path, AnswerWaits waits,
                                   Geometry* where) {
    std::string dialog;
    // The program may still be reading what was chosen before.
    if (!WaitFor([&] { return !(dialog = FindWindow(title)).empty(); }, kStuckAfterSeconds)) {
        (void)Screenshot("no-" + title);
        return false;
    }
    if (where && !GetGeometry(dialog, where)) return false;
    // The dialog takes its keys once it has settled in.
    if (Run({"xdotool", "windowfocus", "--sync", dialog, "sleep", "0.3"}) != 0) return false;
    if (!path.empty() &&
        (Run({"xdotool", "key", "alt+n", "ctrl+a"}) != 0 || Run({"xdotool", "type", "--delay", "15", path}) != 0))
        return false;
    if (Run({"xdotool", "key", "Return"}) != 0 ||
        !WaitFor([&] { return FindWindow(title).empty(); }, kStuckAfterSeconds))
        return false;
    // The keyboard back in the main window, as a desktop gives it back when a dialog
    // closes; a window that is no longer there is left to the test.
    if (!window_.empty()) (void)Run({"xdotool", "windowfocus", "--sync", window_}, nullptr, 10.0);
    return waits == AnswerWaits::kForDialog || AwaitWork() == 0;
}

int XvfbSession::MoveTo(int32_t x, int32_t y) {
    std::string at;
    // A pointer already there moves nowhere, and the program hears of nothing.
    if (Run({"xdotool", "getmouselocation"}, &at) == 0 &&
        at.rfind("x:" + std::to_string(x) + " y:" + std::to_string(y) + " ", 0) == 0)
        return 0;
    return Act({"xdotool", "mousemove", std::to_string(x), std::to_string(y)},
               "move " + std::to_string(x) + " " + std::to_string(y));
}

int XvfbSession::MoveAway() {
    std::string at;
    int32_t x = -1;
    int32_t y = -1;
    if (Run({"xdotool", "getmouselocation"}, &at) != 0 || std::sscanf(at.c_str(), "x:%d y:%d", &x, &y) != 2)
        return -1;
    const Geometry& g = geometry_;
    const bool inside = x >= g.x && x < g.x + g.width && y >= g.y && y < g.y + g.height;
    if (!inside) return Run({"xdotool", "mousemove", "5", "5"});
    return Act({"xdotool", "mousemove", "5", "5"}, "leave");
}
