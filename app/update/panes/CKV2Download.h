#pragma once
// CKV2Download: the modal pane through which the user fetches and installs an update.
// It covers the window with a frosted copy of what the window showed and in its middle
// lists the transfer's status lines, shows the download's progress, links to the update
// web page and offers a two-part button: the left part does the pane's current action
// (request the update, install it, or open a web page), the right part closes the pane,
// which always cancels the transfer.
//
// A status line "text|link" is a row that opens its link when clicked; the row owns its
// copy of the link, which goes with the row. Only web addresses are ever opened.

#include <cstdint>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/update/panes/CKVUpdatePane.h"
#include "framework/core/app/MsgId.h"
#include "framework/core/math/zCRect.h"
#include "framework/core/text/zCString.h"

class CMLTableWidget;


// The pane's tree and its widgets.
constexpr int32_t kDownloadPaneId = 60000;
constexpr uint32_t kDownloadBackgroundId = 60001;
constexpr uint32_t kDownloadFrameId = 60200;
constexpr uint32_t kDownloadListAreaId = 60201;
constexpr uint32_t kDownloadTrackId = 60202;
constexpr uint32_t kDownloadThumbId = 60204;
constexpr uint32_t kDownloadStripId = 60300;
constexpr uint32_t kDownloadActionId = 60310;
constexpr uint32_t kDownloadActionLabelId = 60311;
constexpr uint32_t kDownloadSecondLabelId = 60313;
constexpr uint32_t kDownloadLinkTextId = 60400;
constexpr uint32_t kDownloadLinkId = 60401;
constexpr uint32_t kDownloadUnderlineId = 60402;
constexpr uint32_t kDownloadProgressId = 60500;
constexpr uint32_t kDownloadCaptionId = 60502;
constexpr uint32_t kDownloadPercentId = 60503;
constexpr uint32_t kDownloadFillId = 60504;
// Pictures and the background gradient.
constexpr uint32_t kDownloadFrameImageId = 4151;
constexpr uint32_t kDownloadListImageId = 60106;
constexpr uint32_t kDownloadTrackImageId = 60203;
constexpr uint32_t kDownloadThumbImageId = 9043;
// The plain string the progress caption shows.
constexpr uint32_t kDownloadCaptionTextId = 60502;

// Texts (3,000,000,000 + n).
enum : uint32_t {
    kDownloadTextWebPage = 430,
    kDownloadTextWebPageFailed = 432,
    kDownloadTextInstall = 437,
    kDownloadTextCleared = 440,
    kDownloadTextRequested = 441,
    kDownloadTextComplete = 443,
    kDownloadTextAlternate = 474,
    kDownloadTextWebNotice = 481,
    kDownloadTextOpenPage = 493,
    kDownloadTextSaveFailed = 297,
};

// The action part of the strip is this wide; the rest closes.
constexpr int32_t kDownloadActionWidth = 199;
constexpr int32_t kDownloadLinkCentre = 165;
constexpr float kDownloadHoverLit = 80.0f;
constexpr uint32_t kDownloadNoticeColour = 0xFF800000;
constexpr uint32_t kDownloadBlack = 0xFF000000;
constexpr uint32_t kDownloadRed = 0xFFFF0000;

class CKV2Download : public CKVUpdatePane {
public:
    enum : int32_t { kModeRequest = 0, kModeInstall = 1, kModeOpenPage = 2 };

    CKV2Download();
    ~CKV2Download() override;

    zResult Setup() override;
    int32_t OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // arg, arg2: either non-zero makes the pane quiet (no request of its own).
    zResult OnShowing(int32_t fade, int32_t redraw, intptr_t arg, intptr_t arg2) override;
    zResult OnHiding(int32_t fade, int32_t redraw, int32_t reason, int32_t value) override;
    zResult OnHidden(int32_t reason, int32_t value) override;

    // ---- status lines ----
    // "text|link": a row in the colour; 22 without the list.
    zResult AppendStatusLine(const zCString& text, uint32_t colour, int32_t redraw);
    // Every row gone, then the first line of a cleared list.
    zResult ClearStatus(int32_t redraw);
    // The row's link (entry 0); null when the row has none.
    const zCString* GetEntry(int32_t row, int32_t entry) const;
    zResult SetEntry(int32_t row, int32_t entry, const zCString& link);
    // The clicked row, its point {column, row}: 2 when taken, 0 past the last row.
    int32_t OnRowClick(const zCPoint& point);
    // The link, or the pane's own link field when none is given; only web addresses.
    zResult OpenLink(const zCString* link);

    // ---- the action and the progress ----
    zResult SetProgress(float fraction, int32_t redraw);
    void SetActionEnabled(int32_t flag);
    zResult RequestUpdate();
    zResult Install();
    void OnDownloadComplete();
    void OfferWebPage();
    void ResetStripHover();

    // ---- scrolling ----
    void UpdateThumb(int32_t redraw);
    void PlaceThumb(int32_t redraw);
    // Follows the pointer while the button is down and scrolls the list by the thumb's
    // movement.
    virtual zResult DragScroll();
    // On Escape: the window goes back to where it stood when the pane was set up.
    virtual int32_t RestoreWindowOnEscape(CWidget** handler, int32_t key);

    static int32_t OnActionClick(uintptr_t pane, CWidget* strip, zHandledCell* handled, zCPoint* point);
    static int32_t OnStripHover(uintptr_t pane, CWidget* strip);
    static int32_t OnThumbDrag(uintptr_t pane, CWidget* thumb, zHandledCell* handled, zCPoint* point);
    static int32_t OnWebLinkClick(uintptr_t pane, CWidget* link, zHandledCell* handled, zCPoint* point);

    CMLTableWidget* statusList = nullptr;
    CWidget* actionStrip = nullptr;
    CWidget* scrollThumb = nullptr;
    CWidget* actionLabel = nullptr;
    CWidget* percentText = nullptr;
    CWidget* progressArea = nullptr;
    CWidget* progressFill = nullptr;
    zCRect windowRect = zCRect(0, 0, 0, 0);
    int32_t actionEnabled = 1;
    int32_t actionMode = kModeRequest;
    zCString link;
    zCString labelText;
    int32_t hiding = 0;
    int32_t installPending = 0;
    int32_t quiet = 0;

private:
    // Builds the frosted copy of the window into the root's image.
    zResult FrostWindow();
    void SetPercentText(const zCString& text);
    void ReleaseRowLinks();

    // One link per row (empty: none), kept with the rows of the status list.
    std::vector<zCString> rowLinks_;
    CWidgetBinding stripBinding_;
    CWidgetBinding thumbBinding_;
    CWidgetBinding webLinkBinding_;
};
