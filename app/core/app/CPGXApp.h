#pragma once
// CPGXApp: the painting application's application object. It chooses the interface
// language and its string table, applies the provider's texts, makes the main backdrop,
// the backbone and the main window at start-up, opens the first document or a new
// painting, reports errors with their titles, and asks about unsaved work before the
// window closes or the program quits.

#include <cstdint>
#include <memory>

#include "app/core/app/FormatTexts.h"
#include "app/core/app/LanguageIds.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"
#include "framework/host/menus.h"
#include "framework/shell/CApp.h"

class CPGXBackbone;
class CPGXBackdrop;

// The folder named by this text holds the preferences and the language file.
constexpr uint32_t kApplicationFolderNameId = 0xB2D05E01;
constexpr uint32_t kLanguageFileNameId = 0xB2D05F9C;
// Title texts of the error alerts: this plus the result code.
constexpr uint32_t kErrorTitleBaseId = 110000;

// The built-in addresses a provider file may replace in the texts.
extern const char16_t kSupportEmail[];
extern const char16_t kSupportPage[];
extern const char16_t kHomePage[];

class CPGXApp : public CApp, public host::MenuEventListener {
public:
    CPGXApp();
    ~CPGXApp() override;

    // Chooses the string table, loads the system resources, the optional font and
    // the version texts; the first failure.
    zResult LoadSystemResources() override;
    zResult CreateMainWindow(const zCString& path) override;
    // Shows the code's alert title with the message; nothing when the code has no
    // title. 0.
    zResult ReportError(zResult code, const zCString& message);
    // 2: the window may close; 0: the save prompt took over.
    int32_t CloseRequest() override;
    // Defers to the save prompt when there are unsaved changes; otherwise writes the
    // preferences and quits.
    void Quit() override;
    // A quit held back while an open or a save ran is acted on once they have returned,
    // even with the heartbeat paused; 0.
    zResult OwedTickWork() override;
    // While an update transfer runs, one idle pass of the transfer; 0.
    zResult PerTickWork() override;
    // A menu event (a command chosen from a menu, a menu opening) goes to the menu bar
    // pane's menu manager, whose answer is returned; 2 when there is none; 0 for every
    // other event, which is not the menus'.
    int32_t FilterEvent(const host::MenuEvent& event);
    int32_t OnMenuEvent(const host::MenuEvent& event) override { return FilterEvent(event); }
    // Documents handed in: the main backdrop opens the first that exists (reported
    // when none does or it cannot be opened). 0.
    int32_t OpenDocuments(const zCString* paths, int32_t count) override;

    // The string table's file name the language choice set.
    zCString ChosenStringFile() const;
    // Replaces the built-in default in the text of `id` by the provider's text.
    void ReplaceProviderText(uint32_t id, const zCString& defaultText, const zCString& providerText);
    // Applies "Resources:provider.zsf" when it is there.
    void ApplyProviderStrings();
    // The id's format texts, read at the first question after the string table was
    // loaded and kept while they are whole; null when memory ran out.
    const CFormatTexts* FormatTextsOf(uint32_t id);
    // The id of the language the loaded table is written in.
    uint32_t languageId = kFirstLanguageId;

    CPGXBackbone* GetBackbone() const { return backbone_.get(); }
    CPGXBackdrop* GetBackdrop() const;

    // A quit asked for while an open or a save runs (their progress turns the event
    // loop) waits until it has returned and is acted on at the next tick, when the
    // painting is whole and its modified flag true again: a painting just saved quits
    // without asking.
    void HoldQuit() { ++quitHolds_; }
    void ReleaseQuit() {
        if (quitHolds_ > 0) --quitHolds_;
    }

protected:
    // Step by step as LoadSystemResources runs them.
    void ChooseLanguage();
    // The unsaved-changes check of closing and quitting: true when the save prompt took
    // the decision over.
    bool DeferToSavePrompt();

private:
    std::unique_ptr<CPGXBackbone> backbone_;
    zCArray<CFormatTexts> formatTexts_;
    int32_t quitHolds_ = 0;
    bool quitHeld_ = false;
};

// The running painting application, or null.
CPGXApp* GetPGXApp();

// Holds the quit requests for its lifetime (see CPGXApp::HoldQuit).
class CQuitHold {
public:
    CQuitHold() : app_(GetPGXApp()) {
        if (app_) app_->HoldQuit();
    }
    ~CQuitHold() {
        if (app_) app_->ReleaseQuit();
    }
    CQuitHold(const CQuitHold&) = delete;
    CQuitHold& operator=(const CQuitHold&) = delete;

private:
    CPGXApp* app_;
};

// Reports the code with the text of the string through the application's report (the
// framework's when there is no painting application).
void ReportAppError(zResult code, uint32_t stringId);
