#pragma once
// The shell on fakes: a test application over a fake window system and event loop,
// with alerts recorded. Windows it makes record their closes and answer scripted
// heartbeats; a fixture closes what a test leaves open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeEventLoop.h"
#include "framework/host/fake/FakeInput.h"
#include "framework/host/fake/FakeTablet.h"
#include "framework/host/fake/FakeWindowSystem.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CAppWindow.h"
#include "framework/widgets/backdrop/CBackdrop.h"

// A window that logs its close and answers its heartbeat as told.
class LoggedWindow : public CAppWindow {
public:
    LoggedWindow(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    zResult Close() override {
        log_.push_back("close " + name_);
        return CAppWindow::Close();
    }
    zResult Heartbeat() override {
        log_.push_back("beat " + name_);
        return heartbeatAnswer != kSuccess ? heartbeatAnswer : CAppWindow::Heartbeat();
    }
    zResult heartbeatAnswer = kSuccess;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

// A backdrop whose set-up, command answer and deletion the test sees.
class TestBackdrop : public CBackdrop {
public:
    explicit TestBackdrop(bool* deleted = nullptr) : deleted_(deleted) {}
    ~TestBackdrop() override {
        if (deleted_) *deleted_ = true;
    }
    zResult OnAttachedToWindow() override { return setUpAnswer; }
    using CBackdrop::SetSize;
    zResult SetSize(int32_t width, int32_t height, int32_t redraw) override {
        return sizeAnswer != kSuccess ? sizeAnswer : CBackdrop::SetSize(width, height, redraw);
    }
    zResult sizeAnswer = kSuccess;
    int32_t DispatchCommand(uint32_t id, intptr_t, intptr_t) override {
        commands.push_back(id);
        return commandAnswer;
    }
    zResult setUpAnswer = kSuccess;
    int32_t commandAnswer = 0;
    std::vector<uint32_t> commands;

private:
    bool* deleted_;
};

class TestApp : public CApp {
public:
    CWindowBase* CreateWindowObject() override {
        return new LoggedWindow(log, "w" + std::to_string(++windowsMade));
    }
    int32_t OnCommand(uint32_t id, intptr_t, intptr_t) override {
        log.push_back("app " + std::to_string(id));
        return id == appTakes ? 11 : 0;
    }
    zResult PerTickWork() override {
        log.push_back("tick work");
        return tickAnswer;
    }
    void OnQuit() override { log.push_back("on quit"); }
    void Quit() override {
        log.push_back("quit");
        CApp::Quit();
    }
    zResult CreateMainWindow(const zCString& path) override {
        mainWindowPaths.push_back(path.ToUTF8());
        if (mainWindowAnswer != kSuccess) return mainWindowAnswer;
        return CreateWindow(new TestBackdrop(), -1, 6, zCFPoint(1024.0f, 768.0f), zCFPoint(-1.0f, -1.0f), nullptr, 1);
    }

    // Documents handed over, each call's paths as UTF-8; answered with openAnswer.
    int32_t OpenDocuments(const zCString* paths, int32_t count) override {
        std::vector<std::string>& call = opened.emplace_back();
        for (int32_t i = 0; i < count; ++i) call.push_back(paths[i].ToUTF8());
        return openAnswer;
    }

    std::vector<std::string> log;
    std::vector<std::vector<std::string>> opened;
    int32_t openAnswer = 0;
    int windowsMade = 0;
    uint32_t appTakes = 0;
    zResult tickAnswer = kSuccess;
    zResult mainWindowAnswer = kSuccess;
    std::vector<std::string> mainWindowPaths;
};

class ShellTest : public ::testing::Test {
protected:
    void TearDown() override {
        zCArray<CWindowBase*>& windows = GetWindowList();
        while (windows.size > 0) (void)windows.data[windows.size - 1]->Close();  // teardown
    }

    // A window of the size at the screen's centre around a new backdrop, made current.
    LoggedWindow* MakeWindow(int32_t width = 400, int32_t height = 300, TestBackdrop** root = nullptr) {
        auto* backdrop = new TestBackdrop();
        EXPECT_EQ(app.CreateWindow(backdrop, -1, 6, zCFPoint(float(width), float(height)), zCFPoint(-1.0f, -1.0f),
                                   nullptr, 1),
                  kSuccess);
        if (root) *root = backdrop;
        return static_cast<LoggedWindow*>(GetCurrentWindowGlobal());
    }
    host::FakeWindow* HostOf(CWindowBase* window) {
        return static_cast<host::FakeWindow*>(static_cast<CMacWindow*>(window)->GetHostWindow());
    }

    host::FakeAlert alerts;
    host::FakeInput input;
    host::FakeTablet tablets;
    host::FakeEventLoop loop;
    host::FakeWindowSystem system;
    TestApp app;
};
