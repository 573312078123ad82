#pragma once
// The painting application on the shell's fakes: its resources copied from the build
// into a private folder, its preferences in a private configuration home, and every
// pane made by a recording factory.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/backdrop/CPaneFactory.h"
#include "app/core/backdrop/PaneRoles.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeAudio.h"
#include "framework/host/fake/FakeEventLoop.h"
#include "framework/host/fake/FakeInput.h"
#include "framework/host/fake/FakeTablet.h"
#include "framework/host/fake/FakeWindowSystem.h"
#include "framework/shell/CWindowBase.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace startuptest {

// A pane that writes what is done to it into the shared log, as "<name> <call>"; it
// answers as every kind whose own calls the start-up and the preferences make.
class RecordingPane : public CBackdropPane,
                      public CPopupManagerRole,
                      public CColourPickerRole,
                      public CLayerStackRole,
                      public CMenuBarRole,
                      public CReferenceRole {
public:
    RecordingPane(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~RecordingPane() override { log_.push_back(name_ + " deleted"); }
    zResult Create(CWidget*, CWidget* parent) override {
        log_.push_back(name_ + " create");
        if (rootInTree && parent) {
            // As a real pane's, the root belongs to the tree once added.
            auto* made = new CWidget();
            if (parent->AddChild(made, 0) == kSuccess)
                treeRoot = made;
            else
                delete made;
        }
        return createAnswer;
    }
    zResult Init() override {
        log_.push_back(name_ + " init");
        return createAnswer;
    }
    zResult Show(int32_t fade, int32_t redraw, intptr_t arg, intptr_t, zCCmdTarget*) override {
        log_.push_back(name_ + " show " + std::to_string(fade) + std::to_string(redraw) + " " + std::to_string(arg));
        if (showAnswer != kSuccess) return showAnswer;
        shown = 1;
        return kSuccess;
    }
    zResult Hide(int32_t, int32_t, int32_t, int32_t) override {
        log_.push_back(name_ + " hide");
        shown = 0;
        return kSuccess;
    }
    int32_t IsShown() override { return shown; }
    zResult SetPlacement(int32_t placement, int32_t) override {
        this->placement = placement;
        return kSuccess;
    }
    int32_t GetPlacement() override { return placement; }
    CWidget* GetRootWidget() override { return treeRoot ? treeRoot : &root; }
    zResult SetPickerMode(uint32_t mode) override {
        pickerMode = mode;
        return kSuccess;
    }
    zResult GetPickerMode(uint32_t* mode) override {
        *mode = pickerMode;
        return kSuccess;
    }
    // Moves the root so that its bottom edge is there, as the layer stack does.
    zResult SetTop(int32_t bottom) override {
        top = bottom;
        root.bounds.top += bottom - root.bounds.bottom;
        root.bounds.bottom = bottom;
        return kSuccess;
    }
    COSMenuManager* GetMenuManager() override { return menuManager; }
    int32_t CanRestore() override { return canRestore; }
    zResult StepAside(int32_t fade, int32_t, int32_t, int32_t) override {
        log_.push_back(name_ + " step aside " + std::to_string(fade));
        return stepAsideAnswer;
    }
    zResult Restore(int32_t fade, int32_t, intptr_t, intptr_t, zCCmdTarget*) override {
        log_.push_back(name_ + " restore " + std::to_string(fade));
        return kSuccess;
    }
    // Every message the backdrop passes on is kept in `messages`, with the arguments of
    // the last one; also in `heard` when it is set, as "<name> <id in hex>".
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        messages.push_back(id);
        if (heard) heard->push_back(name_ + " " + Hex(id));
        lastSender = sender;
        lastParam = param;
        lastSet = set;
        if (id == kMsgCursorQuery && param && cursorFor && sender == cursorFor)
            *reinterpret_cast<int32_t*>(param) = cursorAnswer;
        return messageAnswer;
    }
    static std::string Hex(uint32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", id);
        return text;
    }
    zResult LoadImageData(zCStream*, int64_t size) override {
        log_.push_back(name_ + " load " + std::to_string(size));
        return loadAnswer;
    }
    // It keeps no record.
    zResult WriteChunks(zCStream*) override { return kBadParameter; }
    zCPoint PictureSize() override { return pictureSize; }

    zResult createAnswer = kSuccess;
    zResult stepAsideAnswer = kSuccess;
    zResult loadAnswer = kSuccess;
    zResult showAnswer = kSuccess;
    // Create puts a root of its own under the parent, which then owns it.
    int32_t rootInTree = 0;
    CWidget* treeRoot = nullptr;
    int32_t canRestore = 1;
    std::vector<uint32_t> messages;
    int32_t shown = 0;
    int32_t placement = 0;
    uint32_t pickerMode = 0;
    int32_t top = -1;
    COSMenuManager* menuManager = nullptr;
    std::vector<std::string>* heard = nullptr;
    zCCmdTarget* lastSender = nullptr;
    int64_t lastParam = 0;
    int32_t lastSet = -1;
    int32_t messageAnswer = 0;
    // The cursor query for this widget is answered with cursorAnswer.
    zCCmdTarget* cursorFor = nullptr;
    int32_t cursorAnswer = -1;
    // The size of the picture it holds as a reference pane.
    zCPoint pictureSize{0, 0};
    CWidget root;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// Makes a recording pane of every kind it provides; `failing` kinds come back null,
// `refusing` ones fail their Create.
class FakePaneFactory : public CPaneFactory {
public:
    int32_t Provides(CPaneKind kind) override { return missing.count(kind) ? 0 : 1; }
    CBackdropPane* MakePane(CPaneKind kind) override {
        made.push_back(kind);
        if (failing.count(kind)) return nullptr;
        auto* pane = new RecordingPane(log, "pane" + std::to_string(static_cast<int32_t>(kind)));
        if (refusing.count(kind)) pane->createAnswer = kCreateObjectError;
        if (rooted.count(kind)) pane->rootInTree = 1;
        pane->loadAnswer = loadAnswer;
        pane->showAnswer = showAnswer;
        pane->heard = heard;
        panes.push_back(pane);
        return pane;
    }
    CStencilStore* MakeStencilStore() override { return stencilStoreMaker ? stencilStoreMaker() : nullptr; }

    RecordingPane* Last(CPaneKind kind) {
        for (size_t i = made.size(); i-- > 0;)
            if (made[i] == kind) {
                size_t n = 0;
                for (size_t j = 0; j < i; ++j) n += failing.count(made[j]) ? 0 : 1;
                return failing.count(kind) ? nullptr : panes.at(n);
            }
        return nullptr;
    }

    std::vector<std::string> log;
    std::vector<CPaneKind> made;
    std::vector<RecordingPane*> panes;  // not owned
    std::set<CPaneKind> missing;
    std::set<CPaneKind> failing;
    std::set<CPaneKind> refusing;
    // Kinds whose panes put their root under the parent, and what the panes made from
    // now on answer to loading and showing.
    std::set<CPaneKind> rooted;
    zResult loadAnswer = kSuccess;
    zResult showAnswer = kSuccess;
    // Where the panes made from now on log the messages they hear; null: nowhere.
    std::vector<std::string>* heard = nullptr;
    std::function<CStencilStore*()> stencilStoreMaker;
};

// The application with the system's language and the held keys set by the test.
class StartupApp : public CPGXApp {
public:
    int32_t GetInterfaceLanguage() override { return systemLanguage; }
    // The space bar as the test holds it; every other key as the fake input has it.
    int32_t IsKeyDown(int32_t code) override { return code == kSpaceKeyCode ? spaceHeld : CPGXApp::IsKeyDown(code); }
    int32_t systemLanguage = 0;
    int32_t spaceHeld = 0;
};

class StartupTest : public ::testing::Test {
protected:
    StartupTest() {
        namespace fs = std::filesystem;
        fs::create_directories(resources);
        for (const char* name : {"system.zsf", "system_FR.zsf", "system_DE.zsf", "version.zsf"})
            fs::copy_file(std::string(ZORVIK_RESOURCES_DIR) + "/" + name, resources + "/" + name);
        fs::copy_file(ZORVIK_SYSTEM_RESOURCE, resources + "/system.zrf");
        app.SetResourcesFolder(resources);
    }
    void TearDown() override {
        zCArray<CWindowBase*>& windows = GetWindowList();
        while (windows.size > 0) (void)windows.data[windows.size - 1]->Close();  // teardown
    }

    // The application folder inside the configuration home.
    std::string AppFolder() const { return config.Path() + "/Tessivar/Kelvran Painter"; }
    std::string PreferencesFile() const { return AppFolder() + "/Kelvran.prs"; }
    // Loads the resources and makes the main window, as the shell's start does.
    zResult Start(const zCString& path = zCString(u"")) {
        if (const zResult r = app.LoadSystemResources()) return r;
        if (const zResult r = app.CreatePenInputState()) return r;
        return app.CreateMainWindow(path);
    }
    CPGXBackdrop* Backdrop() { return app.GetBackdrop(); }

    TempFolder folder;
    TempFolder config;
    std::string resources = folder.File("Resources");
    ScopedEnv configHome{"XDG_CONFIG_HOME", config.Path().c_str()};
    ScopedEnv dataHome{"XDG_DATA_HOME", config.File("data").c_str()};
    // A saved painting's thumbnail goes to the cache home: the test's own, not the account's.
    ScopedEnv cacheHome{"XDG_CACHE_HOME", config.File("cache").c_str()};
    host::FakeAlert alerts;
    host::FakeInput input;
    host::FakeTablet tablets;
    host::FakeEventLoop loop;
    host::FakeWindowSystem system;
    host::FakeAudio audio;
    FakePaneFactory factory;
    zCServiceScope<CPaneFactory> factoryInstalled{gPaneFactory, &factory};
    StartupApp app;
};

}  // namespace startuptest
