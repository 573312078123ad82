#include "framework/shell/ShellEntry.h"

#include <signal.h>

#include <string>
#include <vector>

#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/core/base/zError.h"
#include "framework/host/clipboard.h"
#include "framework/host/events.h"
#include "framework/platform/CPenInputState.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/WindowDrops.h"

namespace {

// The loop's calls, turned into the application's events.
class AppEvents final : public host::EventListener {
public:
    explicit AppEvents(std::vector<zCString> documents) : documents_(std::move(documents)) {}

    void OnFirstPass() override {
        CAppMac* app = GetShellApp();
        if (!app) return;
        if (documents_.empty())
            HandleOpenApplication(app);
        else
            HandleOpenDocuments(app, documents_.data(), int32_t(documents_.size()));
        // Without its main window the user could not even quit: the process ends.
        if (app->GetStartState() != 2) {
            startFailed = true;
            app->Quit();
        }
    }
    void OnTick() override {
        if (CAppMac* app = GetShellApp()) HeartbeatTimerProc(app);
    }
    void OnQuitRequest() override {
        if (CAppMac* app = GetShellApp()) HandleQuitRequest(app);
    }
    void OnActivation(bool active) override {
        CAppMac* app = GetShellApp();
        if (!app) return;
        if (active) {
            app->OnResume();
        } else {
            // Keys and buttons let go of elsewhere are never reported to us.
            app->ClearHeldInput();
            app->OnSuspend();
        }
    }
    // Only while the eraser end is near: one that leaves is no longer in proximity.
    void OnTabletProximity(bool entering, bool eraser) override { gEraserInProximity = entering && eraser ? 1 : 0; }

    bool startFailed = false;

private:
    std::vector<zCString> documents_;
};

// An event whose handling ended by an exception, told as its code says.
void ReportEventFailure(int32_t code) { ReportError(code, nullptr); }

// The window system's clipboard replaces the in-process one, unless a backend of
// someone else's is installed already.
void InstallSystemClipboard() {
    host::Clipboard* system = host::GetSystemClipboard();
    if (!system) return;
    if (host::Clipboard* previous = host::SetClipboard(system)) host::SetClipboard(previous);
}

}  // namespace

void IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    (void)sigaction(SIGXFSZ, &ignore, nullptr);  // only an invalid signal number fails
}

int RunApplicationMain(int argc, char** argv) {
    IgnoreFileSizeSignal();
    host::EventLoop& loop = host::GetEventLoop();
    if (!loop.Start()) {
        const std::string why = "Zorvik internal error - Event handler install failed\n" + loop.GetStartError();
        ReportError(kCreateObjectError, why.c_str());
        return -1;
    }
    InstallSystemClipboard();
    CAppMac* app = GetShellApp();
    if (!app) {
        ReportError(kCreateObjectError, "Have you remembered to remove 'dead strip static init' from CodeWarrior's PPC Linker?");
        return -1;
    }
    std::vector<zCString> documents;
    for (int i = 1; i < argc; ++i) {
        zCString path;
        path.AssignUTF8(argv[i]);
        documents.push_back(path);
    }
    AppEvents events(std::move(documents));
    const host::EventFailureReport previous = host::SetEventFailureReport(ReportEventFailure);
    loop.Run(events);
    host::SetEventFailureReport(previous);
    // Whatever ended the loop, the application's quit runs at its end.
    if (CAppMac* still = GetShellApp()) still->Quit();
    return events.startFailed ? 1 : 0;
}

zResult StartApplication(CAppMac* app, const zCString& path) {
    zResult result = app->LoadSystemResources();
    if (result != kSuccess) {
        ReportError(result, nullptr);
        return result;
    }
    result = app->CreatePenInputState();
    if (result != kSuccess) {
        ReportError(result, nullptr);
        return result;
    }
    app->SetStartState(1);
    result = app->CreateMainWindow(zCString(path));
    if (result == kSuccess) {
        app->SetStartState(2);
        SetWindowDropsEnabled(true);
        return kSuccess;
    }
    ReportError(result, nullptr);
    if (CWindowBase* window = GetCurrentWindowGlobal()) {
        (void)window->Close();  // the start failure was reported above
        SetCurrentWindowGlobal(nullptr);
    }
    const zResult failed = app->OnStartFailed();
    if (failed != kSuccess) ReportError(failed, nullptr);
    return failed;
}

// Start-up reports its own failure; the platform wants no answer.
void HandleOpenApplication(CAppMac* app) { (void)StartApplication(app, zCString()); }

void HandleOpenDocuments(CAppMac* app, const zCString* paths, int32_t count) {
    zCString path;
    if (app->GetStartState() > 0) {
        // only out of memory fails: the text is then left short
        if (count > 0 && FileExists(zCFRef(paths[0]))) (void)path.Assign(paths[0]);
        app->RouteMessage(kCmdOpenDocuments, reinterpret_cast<intptr_t>(app), reinterpret_cast<intptr_t>(&path));
        return;
    }
    // The file the user named goes to the start even when it is not there: its opening
    // tells what is wrong with it, a missing file as well as one that cannot be read.
    if (count > 0) (void)path.Assign(paths[0]);  // only out of memory fails: the text is then left short
    (void)StartApplication(app, path);  // start-up reports its own failure
}

void HeartbeatTimerProc(CAppMac* app) {
    // Ticks that arrive while an idle pass pumps events are left out.
    if (app->IsHeartbeatRunning() || app->IsTrackingInput()) return;
    app->SetHeartbeatRunning(1);
    (void)app->Heartbeat(0);  // a tick reports its own failures; the timer wants no answer
    app->SetHeartbeatRunning(0);
}

void HandleQuitRequest(CAppMac* app) {
    app->OnQuit();
    app->Quit();
}
