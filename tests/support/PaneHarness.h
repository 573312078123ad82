#pragma once
// The painting application's main window for pane tests: the real start-up on the
// shell's fakes (its resources copied from the build, its preferences in a private
// configuration home, the string table of the chosen language), the main backdrop at
// 1024 x 768 with the real backbone or a recording one, and the pane kinds the program
// has. Input is scripted through a FakeWidgetShell installed over the application's:
// every idle pass of a press or a drag runs the test's step, then one heartbeat (the
// rollover and the widgets' heartbeats). Time is a fake clock.
//
// SavePaneShot writes what the window shows to <build>/screenshots/<name>.png.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/panes/CPaneKitFactory.h"
#include "framework/host/codecs.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeAudio.h"
#include "framework/host/fake/FakeClock.h"
#include "framework/host/fake/FakeEventLoop.h"
#include "framework/host/fake/FakeInput.h"
#include "framework/host/fake/FakeTablet.h"
#include "framework/host/fake/FakeWindowSystem.h"
#include "framework/imaging/image/CImage.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/transition/CTransitionWidget.h"
#include "tests/support/FakeWidgetShell.h"
#include "tests/support/RecordingBackbone.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowPixels.h"

class PaneHarness {
public:
    // The interface languages with a string table of their own.
    enum class Language : int32_t { kEnglish = 0, kFrench = 1, kGerman = 2 };

    // The application in the language, knowing nothing of the system's own; of the keys
    // held, only the modifiers the test's input holds.
    class HarnessApp : public CPGXApp {
    public:
        int32_t GetInterfaceLanguage() override { return language; }
        int32_t IsKeyDown(int32_t code) override { return code >= 129 && code <= 133 ? CPGXApp::IsKeyDown(code) : 0; }
        int32_t language = 0;
    };

    // `systemResource`: the system resource file the application ships with; `startPath`:
    // the file named on the command line, opened as the window is made.
    explicit PaneHarness(Language language = Language::kEnglish, bool recordingBackbone = false,
                         const std::string& systemResource = ZORVIK_SYSTEM_RESOURCE,
                         const std::string& startPath = "") {
        namespace fs = std::filesystem;
        fs::create_directories(resources_);
        for (const char* name : {"system.zsf", "system_FR.zsf", "system_DE.zsf", "version.zsf"})
            fs::copy_file(std::string(ZORVIK_RESOURCES_DIR) + "/" + name, resources_ + "/" + name);
        fs::copy_file(systemResource, resources_ + "/system.zrf");
        // The language is the system's when the application folder exists and holds no
        // language file.
        fs::create_directories(config_.Path() + "/Tessivar/Kelvran Painter");
        app.language = static_cast<int32_t>(language);
        app.SetResourcesFolder(resources_);
        started_ = app.LoadSystemResources();
        if (started_ == kSuccess) started_ = app.CreatePenInputState();
        zCString path;
        path.AssignUTF8(startPath);
        if (started_ == kSuccess) started_ = app.CreateMainWindow(path);
        backdrop = app.GetBackdrop();
        if (recordingBackbone) backbone.emplace();
        // Installed over the application's shell once the window exists.
        shell_.emplace();
        shell_->root = backdrop;
        // Panes are read from the backdrop's own image; the window need not keep each frame.
        shell_->surface.keepPixels = false;
        // The main window itself, so that what retitles or asks it reaches a real one.
        if (GetWindowList().size > 0) shell_->UseWindow(GetWindowList().data[0]);
        // Every idle pass of a nested loop: the test's step, then one heartbeat.
        shell_->onIdle = [this] {
            if (step) step(pass_);
            ++pass_;
            Heartbeat();
        };
    }

    ~PaneHarness() {
        shell_.reset();
        zCArray<CWindowBase*>& windows = GetWindowList();
        while (windows.size > 0) (void)windows.data[windows.size - 1]->Close();  // teardown
    }
    PaneHarness(const PaneHarness&) = delete;
    PaneHarness& operator=(const PaneHarness&) = delete;

    // The start-up's result: 0 when the window and its backdrop exist.
    zResult Started() const { return backdrop ? started_ : (started_ ? started_ : kCreateObjectError); }

    // One heartbeat: the widget under the pointer, then the widgets' heartbeats.
    void Heartbeat() {
        if (!backdrop) return;
        backdrop->TrackRollover();
        (void)backdrop->DispatchHeartbeat();
    }
    // Heartbeats every `stepMs` milliseconds of the fake clock for `ms` milliseconds.
    void RunFor(uint64_t ms, uint64_t stepMs = 10) {
        for (uint64_t t = 0; t < ms; t += stepMs) {
            clock.AdvanceMilliseconds(stepMs);
            Heartbeat();
        }
    }
    // The pointer at a window point, and the heartbeat that notices it.
    void MoveTo(const zCPoint& point) {
        shell_->mouse = point;
        Heartbeat();
    }
    // A left press at the window point; the button stays down for `heldPasses` idle
    // passes, each running `during` (with the pass's index) first. The release is
    // dispatched where the pointer then is. The press's dispatch result.
    int32_t Click(const zCPoint& at, int heldPasses = 1, std::function<void(int)> during = {}) {
        MoveTo(at);
        step = std::move(during);
        pass_ = 0;
        shell_->leftHeldFor = heldPasses;
        zHandledCell handled = 0;
        zCPoint point = at;
        const int32_t result = backdrop->DispatchLeftDown(&handled, &point);
        shell_->leftHeldFor = 0;
        step = nullptr;
        handled = 0;
        point = shell_->mouse;
        (void)backdrop->DispatchLeftUp(&handled, &point);
        return result;
    }
    // A key pressed on the window: the dispatch's result.
    int32_t KeyDown(int32_t key) {
        zHandledCell handled = 0;
        return backdrop->DispatchKeyDown(&handled, key);
    }
    // Whether a fade runs: a transition lies on the window.
    bool Fading() const {
        for (int32_t i = 0; backdrop && i < backdrop->children.size; ++i)
            if (dynamic_cast<CTransitionWidget*>(backdrop->children.data[i])) return true;
        return false;
    }
    // A widget's centre in window coordinates.
    static zCPoint CentreOf(CWidget* widget) {
        zCPoint centre(widget->GetWidth() / 2, widget->GetHeight() / 2);
        widget->PointToWindow(centre);
        return centre;
    }

    // Renders the window's content and writes it as <build>/screenshots/<name>.png;
    // the file's path, or empty when it cannot be written.
    std::string SavePaneShot(const std::string& name) {
        const std::vector<uint32_t> pixels = RenderWindow();
        if (pixels.empty()) return "";
        return SavePicture(name, pixels, backdrop->offscreen->width, backdrop->offscreen->height);
    }
    // Renders what became dirty since the last rendering and gives the window's pixels
    // (0xAARRGGBB, rows from the top, alpha set); empty when there is nothing to read.
    // `whole`: the whole window is rendered again first.
    std::vector<uint32_t> RenderWindow(bool whole = true) {
        std::vector<uint32_t> pixels;
        if (backdrop && backdrop->offscreen)
            (void)RenderWindowArea(zCRect(0, 0, backdrop->offscreen->width, backdrop->offscreen->height), &pixels,
                                   whole);
        return pixels;
    }
    // As RenderWindow, but only the pixels inside `area` (within the window) are read, into
    // `pixels`; false, `pixels` empty, when there is nothing to read. The rendering is the
    // same: a check that looks at a few widgets need not copy the whole window.
    bool RenderWindowArea(const zCRect& area, std::vector<uint32_t>* pixels, bool whole = true) {
        if (!backdrop || !backdrop->offscreen) {
            pixels->clear();
            return false;
        }
        if (whole) (void)backdrop->InvalidateBounds(0);
        backdrop->RenderDirtyArea();
        return ReadImagePixels(backdrop->offscreen, area, pixels);
    }
    // Writes the pixels as <build>/screenshots/<name>.png; the path, or empty.
    static std::string SavePicture(const std::string& name, const std::vector<uint32_t>& pixels, int32_t width,
                                   int32_t height) {
        const std::string folder = ZORVIK_SCREENSHOTS_DIR;
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name + ".png";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return "";
        FileSink sink(file);
        const bool encoded =
            host::EncodeArgb("PNG", pixels.data(), width, height, width, sink) == host::CodecStatus::kOk;
        const bool closed = std::fclose(file) == 0;
        return encoded && closed ? path : "";
    }

    // Declared first: the application's resources and preferences live here.
    TempFolder folder_;
    TempFolder config_;
    std::string resources_ = folder_.File("Resources");
    ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.Path().c_str()};
    ScopedEnv dataHome_{"XDG_DATA_HOME", config_.File("data").c_str()};
    // A saved painting's thumbnail goes to the cache home: the harness's own, not the account's.
    ScopedEnv cacheHome_{"XDG_CACHE_HOME", config_.File("cache").c_str()};

    host::FakeClock clock{1'000'000'000};
    host::FakeAlert alerts;
    host::FakeInput input;
    host::FakeTablet tablets;
    host::FakeEventLoop loop;
    host::FakeWindowSystem system;
    host::FakeAudio audio;
    CPaneKitFactory factory;
    zCServiceScope<CPaneFactory> factoryInstalled{gPaneFactory, &factory};
    HarnessApp app;
    CPGXBackdrop* backdrop = nullptr;
    std::optional<RecordingBackbone> backbone;
    // The scripted input: the pointer, the button, the idle passes.
    FakeWidgetShell& Shell() { return *shell_; }
    // Run in every idle pass of a press, with the pass's index.
    std::function<void(int)> step;

private:
    class FileSink : public host::ByteSink {
    public:
        explicit FileSink(std::FILE* file) : file_(file) {}
        bool Write(const void* data, size_t count) override { return std::fwrite(data, 1, count, file_) == count; }

    private:
        std::FILE* file_;
    };

    std::optional<FakeWidgetShell> shell_;
    zResult started_ = kSuccess;
    int pass_ = 0;
};
