#pragma once
// CKV2Update: the modal dialog that tells whether an update exists and shows the update
// server's news. The main backdrop makes it together with the download pane. Shown from
// the menu without an answer it starts the news query itself; shown by the automatic
// check it lays out the answer it is given. From it the user opens the download pane,
// follows news links and switches the automatic check on or off.
//
// An answer or failure that arrives while the dialog is shown is laid out a second
// later, timed by the heartbeat from a copy of the answer, so that the transition in
// progress ends first; the transfer manager's callbacks never wait inside the dialog.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/update/panes/CKVUpdatePane.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/core/time/CTimer.h"

class CKV2Checkbox;
class CTxWidget;

// The dialog's tree and its widgets.
constexpr int32_t kUpdateDialogId = 107000;
constexpr uint32_t kUpdatePanelId = 107001;
constexpr uint32_t kUpdateTitleId = 107010;
constexpr uint32_t kUpdateMessageId = 107012;
constexpr uint32_t kUpdateCloseId = 107020;
constexpr uint32_t kUpdateFooterId = 107021;
constexpr uint32_t kUpdateMarkerId = 107030;
constexpr uint32_t kUpdateMarker2Id = 107031;
constexpr uint32_t kUpdateDownloadButtonId = 107040;
constexpr uint32_t kUpdateAutoCheckId = 50401;
// The news row's text widget record, and the plain string shown for an answer without news.
constexpr uint32_t kUpdateRowResourceId = 107012;
constexpr uint32_t kUpdateNoNewsTextId = 107012;

// Texts (3,000,000,000 + n).
enum : uint32_t {
    kUpdateTextAppName = 1,
    kUpdateTextFooterNoAnswer = 9,
    kUpdateTextDownloadFailed = 263,
    kUpdateTextMarker = 264,
    kUpdateTextAvailable = 265,
    kUpdateTextUpToDate = 266,
    kUpdateTextChecking = 267,
    kUpdateTextFailed = 268,
    kUpdateTextCheckingMessage = 269,
    kUpdateTextFailedMessage = 270,
    kUpdateTextFooter = 271,
    // The message when the server's answer failed its signature check.
    kUpdateTextUntrustedMessage = 494,
};

// Sizes and colours of the layout.
constexpr int32_t kUpdateTextWidth = 380;
constexpr int32_t kUpdateNoAnswerWidth = 482;
constexpr int32_t kUpdateWidthRoom = 102;
constexpr int32_t kUpdateHeightRoom = 153;
constexpr int32_t kUpdateRowGap = 10;
constexpr uint32_t kUpdateFailedColour = 0xFFE85942;
constexpr uint32_t kUpdateAvailableColour = 0xFFD3E842;
constexpr uint32_t kUpdateLinkColour = 0xFF394100;
constexpr int32_t kUpdateTintOpacity = 120;
// How long an answer waits before it is laid out in a shown dialog.
constexpr uint64_t kUpdateLayoutDelayMs = 1000;

class CKV2Update : public CKVUpdatePane {
public:
    CKV2Update();
    ~CKV2Update() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // arg: the answer (zCArray<zCString>*), or 0 to ask the server.
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnShown() override;
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;
    zResult OnHidden(int32_t reason, int32_t value) override;

    // Lays out the answer (null: none), or the failure (failed 1: no answer came, 2: the
    // answer could not be trusted); presents when redraw is set.
    zResult LayoutAnswer(const std::vector<zCString>* answer, int32_t redraw, int32_t failed);
    // The close button's fade back to 0 and the panel's hover overlay off.
    void ResetHover();

    static int32_t OnButtonClick(uintptr_t pane, CWidget* widget, zHandledCell* handled, zCPoint* point);
    static int32_t OnLinkClick(uintptr_t pane, CWidget* row, zHandledCell* handled, zCPoint* point);
    static int32_t OnCloseHover(uintptr_t pane, CWidget* widget);
    static int32_t OnDialogHeartbeat(uintptr_t pane, CWidget* root);

    int32_t openedWithAnswer = 0;
    int32_t closing = 0;
    int32_t updateAvailable = 0;
    int32_t answerShown = 0;
    zCArray<CWidget*> newsRows;
    CKV2Checkbox* autoCheckBox = nullptr;

    // The news link of each row (empty for a row without one), in the order of newsRows.
    std::vector<zCString> rowLinks;
    // The layout waiting for its second: 0 none, 1 the copied answer, 2 the failure, 3 an
    // untrusted answer.
    int32_t pendingLayout = 0;
    std::vector<zCString> pendingAnswer;
    CTimer pendingClock;

private:
    void DeleteRows();
    // Adds one news row at y; its bottom, or -1 when it could not be made.
    int32_t AddNewsRow(CWidget* panel, const zCString& item, int32_t x, int32_t y, int32_t width);
    void Schedule(int32_t kind, const zCArray<zCString>* answer);

    CWidgetBinding closeBinding_;
    CWidgetBinding downloadBinding_;
    std::vector<std::unique_ptr<CWidgetBinding>> rowBindings_;
};

// The answer as the dialog keeps it.
std::vector<zCString> CopyUpdateAnswer(const zCArray<zCString>* answer);
// The answer's first entry "version,flag": the version, trimmed, and 1 when an update is
// available (the flag, trimmed and upper-cased, is not "YES").
int32_t ReadUpdateFlag(const zCString& entry, zCString* version);
// The title of an available update: the lead, the application's name (without its last
// two characters when the name ends with the entry's first character, so that "Painter
// 2" and "2.5" do not say the major number twice), a blank, the version and the tail.
zCString UpdateAvailableTitle(const zCString& lead, const zCString& appName, const zCString& entry,
                              const zCString& version, const zCString& tail);
