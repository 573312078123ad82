#pragma once
// Runs the program end to end on a private virtual display: `kelvran` started under
// tests/e2e/with-xvfb.sh (1280 x 1024 x 24) with HOME and the XDG folders in a temporary folder and
// alerts on standard error, driven with xdotool, photographed with ImageMagick's import
// into <build>/screenshots/. Every wait is bounded; the program's output is kept in
// <build>/e2e-logs/<name>.log.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The longest any wait for the program or a tool lasts. Each wait ends at the event it
// waits for (a log line, a window, a file, the program idle); this only stops a test
// whose program is stuck, far beyond what a large picture takes under the sanitizers on
// a busy machine. Every wait also ends 20 s before the run's time limit, ctest's TIMEOUT
// for the test (ZORVIK_E2E_TIME_LIMIT, in seconds), so that a stuck test fails saying
// what it waited for.
inline constexpr double kStuckAfterSeconds = 600.0;

class XvfbSession {
public:
    // `name` names the log and the screenshots; `args` follow the program's name.
    explicit XvfbSession(std::string name, std::vector<std::string> args = {});
    // Ends a program still running (SIGTERM, then SIGKILL) and removes the temporary
    // folder; the log stays.
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // Before Start: another build of the program to run, and a "NAME=value" added to its
    // environment.
    void SetProgram(std::string path) { programPath_ = std::move(path); }
    void AddEnvironment(std::string entry) { extraEnvironment_.push_back(std::move(entry)); }
    // Before Start: the weekly automatic update check, on in a fresh home, would open its
    // pane and then the update dialog over the canvas. Start turns it off in the
    // preferences unless they already say, or the test keeps it on.
    void KeepAutomaticUpdateCheck() { automaticUpdateCheck_ = true; }

    // Before Start: the interface language the program reads from its Language.txt
    // ("ENGLISH", "FRENCH", "GERMAN"); false when the file cannot be written.
    bool UseLanguage(const std::string& language) const;
    // The program's preferences file in the session's configuration home.
    std::string PreferencesFile() const;
    // Adds a chunk (tag, 64-bit size, payload, little-endian) at the end of the
    // preferences file, which is made when missing; false when it cannot be written.
    bool AddPreference(uint32_t tag, const std::string& payload) const;
    // The payload of the first chunk with the tag; false when there is none.
    bool ReadPreference(uint32_t tag, std::string* payload) const;

    // Starts the program and waits until its display answers; false with *why.
    bool Start(std::string* why, double seconds = kStuckAfterSeconds);
    // Starts the program and waits for its window with this title, as xdotool names it in
    // *window; false with *why (the program's log when the window never came). A program
    // that ends before its window shows is started again, three starts at the most.
    bool StartAndWaitForWindow(const std::string& title, std::string* window, std::string* why,
                               double seconds = kStuckAfterSeconds);
    // Polls the condition every 50 ms until it holds (true) or the time is up (false).
    static bool WaitFor(const std::function<bool()>& condition, double seconds);

    // The opening every test of the main window shares: starts the program, waits for
    // its window (a new painting's, "Untitled" in English) to be drawn, puts the keyboard
    // in it and reads its place; false with *why.
    bool Open(std::string* why, double seconds = kStuckAfterSeconds, const std::string& title = "Untitled");
    // The main window as Open found it, and its place on the screen.
    const std::string& Window() const { return window_; }
    struct Geometry {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    const Geometry& WindowGeometry() const { return geometry_; }

    // The program's own account of what it handled (host/test_state.h), read on from
    // where the last wait ended. Waits until `count` more lines start with `prefix` and
    // (unless `untilIdle` is false) the program went idle after them; false when the time
    // is up or the program ended.
    bool AwaitState(const std::string& prefix, int32_t count = 1, double seconds = kStuckAfterSeconds,
                    bool untilIdle = true);
    // Forgets what the program reported so far: the next wait is for what comes after.
    void SkipState();
    // Runs an xdotool command on the display and waits for the program to have handled
    // its last event: `until` as AwaitState takes it. 0 when both went well.
    int Act(const std::vector<std::string>& xdotool, const std::string& until, int32_t count = 1,
            double seconds = kStuckAfterSeconds);
    // A click of the left button at a point of the screen, answered.
    int Click(int32_t x, int32_t y);
    // Keys as xdotool names them ("ctrl+q"), pressed in the focused main window, answered.
    int Key(const std::string& key);
    // What a key brings: an answer in its window, or a dialog, which takes the keyboard
    // before the keys come up, so that only xdotool's run can be waited for.
    enum class KeyBrings { kAnswer, kDialog };
    // Puts the keyboard in the window (xdotool's name for it), then presses the keys:
    // answered as Key waits for them, or, for a dialog, sent. 0 when all went well.
    int KeyIn(const std::string& window, const std::string& key, KeyBrings brings = KeyBrings::kAnswer);
    // The pointer moved to a point over the program's windows, the move answered.
    int MoveTo(int32_t x, int32_t y);
    // The pointer moved off the main window, to the screen's top-left corner, so that no
    // outline or glow it brings is in a picture; answered.
    int MoveAway();
    // A pointer move over the main window's middle, answered once any long work under way
    // (an open, a save) has ended and a pane's fade with it: the program reports nothing
    // idle while its progress bar or busy ring is up, nor while a fade draws each
    // heartbeat. A move not heard of is made again, a pixel aside. Then the pointer moves
    // away as MoveAway does. 0 when both went well. The step to wait with after a read, a
    // save, or a key or click that opens or closes a pane, whose input the program does
    // not take until then.
    int AwaitWork(double seconds = kStuckAfterSeconds);

    // What answering a file dialog waits for: the program to have read or written the
    // file chosen (the wait before the next key or click, which the program does not take
    // while it works under its ring), or only the dialog to have gone.
    enum class AnswerWaits { kForWork, kForDialog };
    // Waits for the file dialog with this title, puts the keyboard in it, types the path
    // over its name field (empty: the name it proposes stays) and accepts it; then puts
    // the keyboard back in the main window and waits as told. Where the dialog stood in
    // *where. false when a step failed.
    bool AnswerFileDialog(const std::string& title, const std::string& path,
                          AnswerWaits waits = AnswerWaits::kForWork, Geometry* where = nullptr);

    // Runs a command on the session's display, at most `seconds`; its exit status (-1
    // when it could not run or was stopped), its standard output in *output.
    int Run(const std::vector<std::string>& command, std::string* output = nullptr,
            double seconds = kStuckAfterSeconds);
    // The first visible window with exactly this title, as xdotool names it; empty
    // when there is none.
    std::string FindWindow(const std::string& title);
    // The window's place and size on the screen; false when it cannot be read.
    bool GetGeometry(const std::string& window, Geometry* geometry);
    // The whole screen as <build>/screenshots/<name>-<shot>.png; the path, or empty.
    std::string Screenshot(const std::string& shot);
    // Screenshots (named as Screenshot does) until the condition holds on one, within the
    // seconds given; *shot holds the last screenshot's path either way.
    bool ShotUntil(const std::string& name, const std::function<bool(const std::string&)>& holds, std::string* shot,
                   double seconds = kStuckAfterSeconds);
    // Screenshots (named as Screenshot does) until `frames` in a row agree over the area:
    // what the program draws there has stopped changing. The last one, or empty when the
    // area did not settle within the seconds given.
    std::string Settled(const std::string& shot, const Geometry& area, int32_t frames = 2,
                        double seconds = kStuckAfterSeconds);
    // Drags with the left button from (x0, y0) to (x1, y1) in screen coordinates, in steps
    // 40 ms apart as a hand would, and waits until the program answered the release; 0
    // when it did.
    int Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t steps = 24);
    // The 0xRRGGBB colour at a point of a screenshot; false when it cannot be read.
    bool PixelAt(const std::string& png, int32_t x, int32_t y, uint32_t* rgb);
    // How many pixels of the area (screen coordinates) differ between two screenshots; -1
    // when they cannot be read or are not of one size.
    int32_t DifferingPixels(const std::string& before, const std::string& after, const Geometry& area);
    // The largest difference of one colour sample between two screenshots over the area,
    // 0 .. 1 (a difference of 255); 2 when they cannot be read or are not of one size.
    double LargestDifference(const std::string& a, const std::string& b, const Geometry& area);

    // Sends SIGTERM, as the desktop asks a program to quit, and waits until the program
    // went idle after it (a painting with changes: its save prompt is up); false when
    // the request was not seen.
    bool RequestQuit(double seconds = kStuckAfterSeconds);
    // Sends SIGTERM and waits for the program to end; its exit status in *status.
    bool Terminate(int* status, double seconds = kStuckAfterSeconds);
    // The same for a painting with changes: SIGTERM brings the save prompt, which is
    // answered "n" (do not save) once the program is idle, until it ends.
    bool TerminateDiscarding(int* status, double seconds = kStuckAfterSeconds);
    // Whether the program still runs.
    bool IsRunning();
    // The running program's process id (the program itself, not the display's script);
    // -1 before Start.
    pid_t ProgramId() const { return program_; }
    // The program's exit status once IsRunning answered false; -1 before.
    int ExitStatus() const { return exitStatus_; }
    // What the program wrote so far.
    std::string Log() const;
    // The session's private folder; the program's configuration home is its "config".
    const std::string& Folder() const { return folder_; }

private:
    std::string ReadFile(const std::string& path) const;

    std::string name_;
    std::vector<std::string> args_;
    std::string programPath_;
    std::vector<std::string> extraEnvironment_;
    bool automaticUpdateCheck_ = false;
    std::string folder_;
    std::string logPath_;
    std::string statePath_;
    size_t stateRead_ = 0;  // bytes of the state file the waits have gone past
    std::string window_;
    Geometry geometry_;
    std::string display_;
    std::string xauthority_;
    pid_t runner_ = -1;  // with-xvfb.sh, which owns the display
    pid_t program_ = -1;
    int exitStatus_ = -1;
};

// The interface languages a user may choose, with the title of a new painting's window
// in each.
struct KelvranLanguage {
    const char* name;
    const char* untitled;
};
inline constexpr KelvranLanguage kKelvranLanguages[] = {
    {"ENGLISH", "Untitled"}, {"FRENCH", "Sans titre"}, {"GERMAN", "Unbenannt"}};

// Where the program's panes stand, from the main window's place on the screen: each
// pane's top-left corner as its layout puts it.
class KelvranLayout {
public:
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };
    explicit KelvranLayout(const XvfbSession::Geometry& window) : window_(window) {}

    // The tool picker, 176 pixels high: its left edge 3 pixels left of the window's,
    // its bottom 3 below the window's.
    Point ToolPicker() const { return {window_.x - 3, window_.y + window_.height + 3 - 176}; }
    // The colour picker, 176 pixels square: its right and bottom edges 3 pixels beyond
    // the window's.
    Point ColourPicker() const { return {window_.x + window_.width + 3 - 176, window_.y + window_.height + 3 - 176}; }
    // The stencil picker, 440 x 320, centred in the window.
    Point StencilPicker() const { return {window_.x + window_.width / 2 - 220, window_.y + window_.height / 2 - 160}; }

private:
    XvfbSession::Geometry window_;
};
