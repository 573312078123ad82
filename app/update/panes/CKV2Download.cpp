/*
 * Runs the pane that shows an update's download: status lines with optional links, a progress bar
 * and a strip with an action part and a close part. Setup must come first, since it finds the
 * widgets, creates the status list and binds the mouse callbacks. After that OnMessage takes in
 * the progress and outcome of the download and changes the lines, the bar and the action. The
 * shared actionMode decides whether a click on the action requests the update, installs it or
 * opens a web page, while actionEnabled decides whether it does anything. OnShowing covers the
 * window with a blurred picture of itself and takes the mouse capture; OnHiding gives the capture
 * back and cancels the update.
 */
#include "app/update/panes/CKV2Download.h"

#include <algorithm>
#include <cmath>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/update/UpdateStatus.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/update/panes/UpdatePanes.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/math/zMath.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imagefiles/gradient/CGradient.h"
#include "framework/imaging/filter/Blur.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageScale.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/shell/CWindowBase.h"
#include "framework/text/table/CMLTableWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

// The languages whose labels need other sizes (3,000,000,040 and 3,000,000,044).
constexpr uint32_t kLargeLabelLanguageId = 3000000040u;
constexpr uint32_t kSmallLabelLanguageId = 3000000044u;
// Added to a text number to form the id that ReportAppError is given in Install.
constexpr uint32_t kTextBase = 3000000000u;
constexpr float kFrostRadius = 40.0f;
constexpr int32_t kThumbMargin = 5;
constexpr int32_t kThumbMinimum = 10;
// Trimmed from a status line's text and from its link after the two are split.
const zCString kTrimSet("\t \n\r");

// Skins the image widget with the picture, nine-part or three-part vertical, tiling.
bool SkinWidget(CWidget* widget, uint32_t imageId, bool ninePart) {
    auto* face = dynamic_cast<CImWidget*>(widget);
    CImage* picture = CImage::FindOrCreateFromRes(imageId, nullptr, nullptr);
    if (!face || !picture) return false;
    // The stretch draws into the widget's own image, which must first match the widget's size.
    // After a change of size the skin has to be drawn again, as UpdateThumb does.
    if (face->SizeImageToWidget() != kSuccess || !face->GetImage()) return false;
    const zResult stretched = ninePart ? StretchImageNinePart(face->GetImage(), picture, 1)
                                       : StretchImageThreePart(face->GetImage(), picture, 0, 1);
    if (stretched != kSuccess) return false;
    (void)face->RefreshEffects(0);
    (void)face->Invalidate(0);
    return true;
}

// A null widget, or one that is not a text widget, is passed over, so callers need not check what
// FindById gave them.
void SetLabel(CWidget* widget, const zCString& text) {
    if (auto* label = dynamic_cast<CTxWidget*>(widget)) (void)label->SetText(text, 1, 0);
}

// The window whose root widget holds the pane.
CWindowBase* WindowOf(CWidget* widget) {
    // A widget outside the listed windows gives null, which both callers test for.
    CWidget* root = widget ? widget->GetRoot() : nullptr;
    zCArray<CWindowBase*>& windows = GetWindowList();
    for (int32_t i = 0; i < windows.size; ++i)
        if (windows.data[i] && windows.data[i]->GetRootWidget() == root) return windows.data[i];
    return nullptr;
}

void SetEffectArea(CWidgetEffectBase* effect, const zCRect& area) {
    if (!effect) return;
    // The old area is cleared first so that the effect covers just the new one; SetProgress relies
    // on this each time the bar moves.
    effect->ClearArea(0);
    (void)effect->AddArea(area, 0);
}

}  // namespace

// FrostWindow paints into the root widget's image and does nothing when the root is not an image
// widget.
CKV2Download::CKV2Download() : CKVUpdatePane(kDownloadPaneId) { rootKind = kPaneKindImage; }

CKV2Download::~CKV2Download() {
    // The list may outlive the pane in the tree: it must not call back into it.
    if (statusList) statusList->listener = nullptr;
}

// ---- set-up ----

zResult CKV2Download::Setup() {
    ListenForDismissKeys();
    // The background is searched for from the root's parent, so it may lie outside the pane's own
    // subtree.
    CWidget* window = rootWidget->parent ? rootWidget->parent : rootWidget;

    // The tinted background.
    if (CWidget* background = window->FindById(kDownloadBackgroundId)) {
        if (CGradient* gradient = CGradient::CreateFromResByName(zCString("KVU_BackGrad"), nullptr, nullptr)) {
            auto* effect = new CWidgetEffectGradient();
            if (!effect) {
                delete gradient;
                return kCreateObjectError;
            }
            // The effect is filled from the loaded gradient, which is deleted straight after and
            // must not be used again.
            effect->gradient.Assign(*gradient);
            delete gradient;
            effect->angle = 90.0f;
            // A refused effect has no other owner and is deleted here.
            if (background->SetUnderEffect(effect, 0, 0) != kSuccess) delete effect;
        }
    }

    // The skins.
    if (CWidget* frame = rootWidget->FindById(kDownloadFrameId)) {
        // Collects whether the skins succeeded; one failure hides the whole frame below. A missing
        // list picture is the exception: it switches the list area off and leaves the flag as it
        // was.
        bool skinned = SkinWidget(frame, kDownloadFrameImageId, true);
        if (CWidget* area = rootWidget->FindById(kDownloadListAreaId)) {
            if (!CImage::FindOrCreateFromRes(kDownloadListImageId, nullptr, nullptr)) area->SetActive(0);
            else skinned = SkinWidget(area, kDownloadListImageId, true) && skinned;
        }
        // SkinWidget stands on the left of the && so that it runs even when an earlier skin
        // failed.
        if (CWidget* track = rootWidget->FindById(kDownloadTrackId))
            skinned = SkinWidget(track, kDownloadTrackImageId, false) && skinned;
        if (!skinned) (void)frame->SetVisible(0, 0);
    }

    scrollThumb = rootWidget->FindById(kDownloadThumbId);
    // The thumb is optional, and the scrolling methods return early without it. The strip and the
    // list area are required, and Setup fails if either is absent.
    if (scrollThumb) {
        thumbBinding_.Attach(scrollThumb);
        thumbBinding_.Bind<kCallbackLeftDown>(OnThumbDrag, reinterpret_cast<uintptr_t>(this));
        scrollThumb->EnableEvents(kEventLeftButton, 1);
    }

    actionStrip = rootWidget->FindById(kDownloadStripId);
    if (!actionStrip) return kResourceNotFound;
    stripBinding_.Attach(actionStrip);
    stripBinding_.Bind<kCallbackLeftDown>(OnActionClick, reinterpret_cast<uintptr_t>(this));
    stripBinding_.Bind<kCallbackHeartbeat>(OnStripHover, reinterpret_cast<uintptr_t>(this));
    actionStrip->EnableEvents(kEventLeftButton | kEventHeartbeat, 1);
    // The two glow steps live on the strip as user objects 0 and 1, where ResetStripHover and
    // OnStripHover fetch them by the same index. A step left from before is deleted only after its
    // slot holds the new one.
    for (uint32_t index : {0u, 1u}) {
        auto* step = new CTimeStep(0.0f, 0.0f, 2.0f, 1.0f, 0);
        if (!step) return kCreateObjectError;
        zCCmdTarget* previous = actionStrip->GetUserObject(index);
        actionStrip->SetUserObject(index, step);
        delete previous;
    }
    (void)SkinWidget(actionStrip, kDownloadFrameImageId, true);
    const int32_t stripWidth = actionStrip->GetWidth();
    const int32_t stripHeight = actionStrip->GetHeight();
    // The two effects split the strip at kDownloadActionWidth: the first covers the left part, the
    // second the rest.
    SetEffectArea(actionStrip->GetFrontEffect(1), zCRect(0, 0, kDownloadActionWidth, stripHeight));
    SetEffectArea(actionStrip->GetFrontEffect(2), zCRect(kDownloadActionWidth, 0, stripWidth, stripHeight));

    actionLabel = rootWidget->FindById(kDownloadActionLabelId);
    CWidget* secondLabel = rootWidget->FindById(kDownloadSecondLabelId);
    // OfferWebPage fills labelText; while it is empty the labels keep the text they already have.
    if (labelText.Length() > 0) {
        SetLabel(actionLabel, labelText);
        SetLabel(secondLabel, labelText);
    }
    const uint32_t language = InterfaceLanguageId();
    // In this language only the second label changes size; in the other both labels shrink and
    // move to y 10.
    if (language == kLargeLabelLanguageId) {
        if (auto* label = dynamic_cast<CTxWidget*>(secondLabel)) (void)label->SetPixelSize(18, 1, 0);
    } else if (language == kSmallLabelLanguageId) {
        for (CWidget* widget : {actionLabel, secondLabel}) {
            auto* label = dynamic_cast<CTxWidget*>(widget);
            if (!label) continue;
            (void)label->SetPixelSize(14, 1, 0);
            (void)label->SetY(10, 0);
        }
    }
    // The close caption sits in the middle of the close part, which holds the longer
    // words of other languages ("Schließen") as well.
    if (secondLabel)
        (void)secondLabel->SetX(kDownloadActionWidth + (stripWidth - kDownloadActionWidth - secondLabel->GetWidth()) / 2, 0);

    CWidget* linkText = rootWidget->FindById(kDownloadLinkTextId);
    CWidget* webLink = rootWidget->FindById(kDownloadLinkId);
    // Both texts are centred on the same x: a widget 120 wide starts 60 left of
    // kDownloadLinkCentre.
    for (CWidget* widget : {linkText, webLink})
        if (widget) (void)widget->SetX(kDownloadLinkCentre - widget->GetWidth() / 2, 0);
    if (webLink) {
        webLinkBinding_.Attach(webLink);
        webLinkBinding_.Bind<kCallbackLeftDown>(OnWebLinkClick, reinterpret_cast<uintptr_t>(this));
        webLink->EnableEvents(kEventLeftButton, 1);
        // The underline copies the link's width and position, so it must be placed after the link
        // has been centred.
        if (CWidget* underline = rootWidget->FindById(kDownloadUnderlineId)) {
            (void)underline->SetWidth(webLink->GetWidth(), 0);
            (void)underline->SetPosition(webLink->bounds.left, webLink->bounds.bottom - 2, 0);
        }
    }

    progressArea = rootWidget->FindById(kDownloadProgressId);
    percentText = rootWidget->FindById(kDownloadPercentId);
    progressFill = rootWidget->FindById(kDownloadFillId);
    if (auto* caption = dynamic_cast<CTxWidget*>(rootWidget->FindById(kDownloadCaptionId)))
        (void)caption->SetText(UpdatePlainText(kDownloadCaptionTextId), 1, 0);
    // This effect covers the part of the bar still to be done, so covering the full bounds stands
    // for nothing downloaded.
    if (progressFill)
        SetEffectArea(progressFill->GetFrontEffect(0), progressFill->LocalBounds());

    CWidget* listArea = rootWidget->FindById(kDownloadListAreaId);
    if (!listArea) return kResourceNotFound;
    auto* list = new CMLTableWidget();
    if (!list) return kCreateObjectError;
    CWidgetLayoutSpec* spec = list->GetLayoutSpec();
    spec->x = 10.0f;
    spec->y = 0.0f;
    spec->width = 20.0f;
    spec->height = 1.0f;
    spec->heightRelative = 1;
    spec->widthFromFarEdge = 1;
    (void)list->SetVisible(1, 0);
    (void)list->SetTextColour(0xFFFFFFFFu, 1, 0);
    list->textColour = 0xFFFFFFFFu;
    // The list reports its table messages to OnMessage, which compares the sender with statusList.
    // The destructor clears this pointer again.
    list->listener = this;
    list->messageChannel = 1;
    list->SetSelectable(0);
    // The list area owns the list once AddChild succeeds. The member is set only after that, so it
    // cannot point to the list deleted here.
    if (listArea->AddChild(list, 0) != kSuccess) {
        delete list;
        return kCreateObjectError;
    }
    statusList = list;
    (void)list->UpdateLayout(0);
    list->EnableEvents(kEventLeftButton, 1);
    // A copy of the list's own renderer is changed and handed back, which keeps its other
    // settings.
    CTextRenderer renderer = list->normalRenderer;
    renderer.pixelSize = 0;
    renderer.pointSize = 12.0f;
    (void)list->SetRenderer(renderer, 0);
    // Remembers where the window stood at set-up; RestoreWindowOnEscape moves it back to this left
    // and top.
    if (CWindowBase* window = WindowOf(rootWidget)) windowRect = window->GetBounds();
    return kSuccess;
}

// ---- showing and hiding ----

zResult CKV2Download::FrostWindow() {
    // Paints a blurred copy of the window into the root widget's image. Most of what can be
    // missing here ends in success, so the pane still opens, only without the frost.
    CBackdrop* backdrop = BackdropOf(rootWidget);
    auto* face = dynamic_cast<CImWidget*>(rootWidget);
    if (!backdrop || !face) return kSuccess;
    // OnHiding shrinks the root to 1 by 1, so its full size is restored at each showing. This must
    // precede SizeImageToWidget, which fits the image to the widget.
    if (const zResult r = rootWidget->SetSize(backdrop->GetWidth(), backdrop->GetHeight(), 0)) return r;
    (void)rootWidget->SetPosition(0, 0, 0);
    if (const zResult r = face->SizeImageToWidget()) return r;
    CImage* image = face->GetImage();
    CImage* window = backdrop->offscreen;
    // Below 2 by 3 pixels, halving the width or taking a third of the height would give zero.
    if (!image || !window || window->width < 2 || window->height < 3) return kSuccess;
    // The blur works on a reduced copy: a window of 1200 by 900 becomes 600 by 300. There a radius
    // of 40 spans 80 pixels across and 120 down once the copy is scaled up again, with far fewer
    // pixels to process.
    CImage small(std::max(1, window->width / 2), std::max(1, window->height / 3));
    if (!small.valid) return kSuccess;
    if (ScaleImage(&small, window, 1) != kSuccess) return kSuccess;
    (void)BlurArgb(&small, kFrostRadius);
    (void)ScaleImage(image, &small, 0);
    (void)face->RefreshEffects(0);
    return kSuccess;
}

zResult CKV2Download::OnShowing(int32_t, int32_t redraw, intptr_t arg, intptr_t arg2) {
    ResetStripHover();
    // The window's picture is taken before the root is made visible below, so that the pane does
    // not become part of its own background.
    if (const zResult r = FrostWindow()) return r;
    // Either argument being non-zero makes the pane quiet, and RequestUpdate then sends no
    // request. The || binds before the ?:, so the test covers both arguments.
    quiet = arg != 0 || arg2 != 0 ? 1 : 0;
    (void)ClearStatus(0);
    // Only the enabled state is reset here; actionMode and link keep the values of an earlier
    // showing.
    SetActionEnabled(1);
    if (progressFill) SetEffectArea(progressFill->GetFrontEffect(0), progressFill->LocalBounds());
    // A bare percent sign stands in the text until the first SetProgress puts a number before it.
    SetPercentText(zCString("%"));
    rootWidget->BringToFront(0);
    (void)rootWidget->SetVisible(1, 0);
    if (CPGXBackdrop* main = MainBackdrop()) main->SetFocusPath(nullptr, nullptr, 0);
    // The capture sends the mouse to this pane while it is up; OnHiding releases it.
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) (void)backdrop->PushCapture(rootWidget);
    if (redraw) (void)rootWidget->Present();
    return kHandledResult;
}

zResult CKV2Download::OnHiding(int32_t, int32_t redraw, int32_t, int32_t) {
    hiding = 1;
    // The cancel goes out at every hide, whatever the reason and value passed in.
    Send(MsgTo::kBackbone, kMsgUpdateCancel, this);
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) ReleaseCapture(backdrop);
    if (CPGXBackdrop* main = MainBackdrop()) main->SetFocusPath(nullptr, nullptr, 0);
    (void)rootWidget->SetVisible(0, 0);
    (void)rootWidget->SetSize(1, 1, 0);
    if (redraw) PresentWindowOf(rootWidget);
    // The hide is done here: the base calls no later hook.
    hiding = 0;
    return kHandledResult;
}

zResult CKV2Download::OnHidden(int32_t, int32_t) {
    hiding = 0;
    return kSuccess;
}

// ---- messages ----

int32_t CKV2Download::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    // Status texts do not fit in the param: they are fetched through the sender, and the param
    // carries the line's colour. Apart from a row click, each case returns 0.
    switch (id) {
        case kMsgUpdateStatusLine:
            if (IsShown())
                if (const zCString* text = UpdateStatusText(sender))
                    (void)AppendStatusLine(*text, static_cast<uint32_t>(param), 1);
            return 0;
        // The param is a whole percentage, so 45 becomes a fraction of 0.45.
        case kMsgUpdateDownloadPercent:
            (void)SetProgress(static_cast<float>(static_cast<int32_t>(param)) / 100.0f, 1);
            return 0;
        // Unlike an ordinary status line, this one is added even while the pane is not shown.
        case kMsgUpdateFailureClosingLine:
            if (const zCString* text = UpdateStatusText(sender))
                (void)AppendStatusLine(*text, static_cast<uint32_t>(param), 1);
            return 0;
        case kMsgUpdatePackageArrived:
            OnDownloadComplete();
            (void)rootWidget->Present();
            return 0;
        case kMsgUpdateHideDownloadPane:
            (void)Hide(1, 0, 0, 0);
            return 0;
        // A param of 2 leaves the action as it is; other values enable it again so that the user
        // can retry.
        case kMsgUpdateServerFailure:
        case kMsgUpdateBrokenReply:
            if (param != 2) SetActionEnabled(1);
            return 0;
        case kMsgUpdateAlternateCompletion:
            if (IsShown()) (void)AppendStatusLine(UpdatePaneText(kDownloadTextAlternate), kDownloadNoticeColour, 1);
            return 0;
        case kMsgUpdateOfferWebPage:
            OfferWebPage();
            return 0;
        case kMsgUpdateServerFailureType2:
            SetActionEnabled(param != 0 ? 1 : 0);
            return 0;
        // Acts only while Install has left its request pending, so the message does nothing when
        // the quitting has another cause. The script is started with 0 here, and with 1 when
        // Install starts it directly.
        case kMsgQuittingAfterDownload:
            if (installPending) Send(MsgTo::kBackbone, kMsgRunUpdateScript, this, 0);
            return 0;
        case kCmdTable0001:
            // Messages from other senders are ignored, and the param serves as the redraw flag.
            if (sender == statusList) UpdateThumb(static_cast<int32_t>(param));
            return 0;
        case kCmdTable0003:
            if (sender == statusList) PlaceThumb(static_cast<int32_t>(param));
            return 0;
        case kCmdTable0006:
            // The param holds the address of a point whose y is the clicked row.
            if (sender == statusList && param)
                return OnRowClick(*reinterpret_cast<const zCPoint*>(static_cast<intptr_t>(param)));
            return 0;
        default: return 0;
    }
}

// ---- status lines ----

zResult CKV2Download::AppendStatusLine(const zCString& text, uint32_t colour, int32_t redraw) {
    if (!statusList) return kResourceNotFound;
    zCString shown;
    zCString rowLink;
    // One string carries both parts: "See the notes|page" shows "See the notes" and gives the row
    // the link "page".
    text.SplitAt(shown, rowLink, zCString("|"));
    if (text.Length() == 0) shown = text;
    shown.Trim(kTrimSet);
    rowLink.Trim(kTrimSet);
    if (const zResult r = statusList->AppendRow(0)) return r;
    const int32_t row = statusList->GetRowCount() - 1;
    // Keeps one link slot for each row, so that the row number is also the index. A new slot is
    // empty, which GetEntry reports as no link.
    rowLinks_.resize(static_cast<size_t>(statusList->GetRowCount()));
    (void)statusList->SetRowTextColour(row, colour, 0);
    (void)statusList->SetCellText(row, 0, shown, 0);
    if (rowLink.Length() > 0) (void)SetEntry(row, 0, rowLink);
    (void)statusList->EnsureRowVisible(row, 0);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

void CKV2Download::ReleaseRowLinks() { rowLinks_.clear(); }

// Rows and links are emptied together to keep their indexes in step. The list does not stay empty
// afterwards, because a first line is added at once.
zResult CKV2Download::ClearStatus(int32_t redraw) {
    // Forgets an install that waits for the save prompt, so a late kMsgQuittingAfterDownload runs
    // no script.
    installPending = 0;
    ReleaseRowLinks();
    if (statusList)
        if (const zResult r = statusList->DeleteAllRows(0)) return r;
    (void)AppendStatusLine(UpdatePaneText(kDownloadTextCleared), kDownloadBlack, 0);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

// Each row has a single entry, number 0; another number, a row out of range or an empty link gives
// null. The pointer leads into rowLinks_ and is good only until that vector changes.
const zCString* CKV2Download::GetEntry(int32_t row, int32_t entry) const {
    if (entry != 0 || row < 0 || static_cast<size_t>(row) >= rowLinks_.size()) return nullptr;
    const zCString& found = rowLinks_[static_cast<size_t>(row)];
    return found.Length() > 0 ? &found : nullptr;
}

zResult CKV2Download::SetEntry(int32_t row, int32_t entry, const zCString& rowLink) {
    if (entry != 0 || row < 0) return kBadParameter;
    // Writing past the end grows the vector, and the rows between get empty links.
    if (static_cast<size_t>(row) >= rowLinks_.size()) rowLinks_.resize(static_cast<size_t>(row) + 1);
    rowLinks_[static_cast<size_t>(row)] = rowLink;
    return kSuccess;
}

// With 5 rows, 0 to 4 are real rows and count as handled, with or without a link. Row 5 and
// negative rows return 0, while row 6 and above return kHandledResult.
int32_t CKV2Download::OnRowClick(const zCPoint& point) {
    const int32_t count = statusList ? statusList->GetRowCount() : 0;
    const int32_t row = point.y;
    if (row > count) return kHandledResult;
    if (row == count || row < 0) return 0;
    if (const zCString* rowLink = GetEntry(row, 0)) {
        // The copy keeps the text valid even if the status list is cleared while the link is being
        // opened.
        const zCString copy = *rowLink;
        (void)OpenLink(&copy);
    }
    return kHandledResult;
}

zResult CKV2Download::OpenLink(const zCString* given) {
    // A null argument means the page stored by OfferWebPage. With no target there is nothing to
    // open, and that counts as success.
    const zCString& target = given ? *given : link;
    if (target.Length() == 0) return kSuccess;
    return OpenWebLink(target);
}

// ---- the action and the progress ----

void CKV2Download::SetPercentText(const zCString& text) {
    if (auto* percent = dynamic_cast<CTxWidget*>(percentText)) (void)percent->SetText(text, 1, 0);
}

zResult CKV2Download::SetProgress(float fraction, int32_t redraw) {
    // OnDownloadComplete hides the percent text, so a new run of progress has to bring it back.
    if (progressFill && !progressFill->IsVisible()) (void)progressFill->SetVisible(1, 0);
    if (percentText && !percentText->IsVisible()) (void)percentText->SetVisible(1, 0);
    if (progressFill) {
        const int32_t width = progressFill->GetWidth();
        // For a bar 200 wide and a fraction of 0.45, done is 90: the effect then covers 90 to 200
        // and the text reads 45%. The fraction is expected to lie between 0 and 1.
        const int32_t done = RoundHalfAway(static_cast<float>(width) * fraction);
        SetEffectArea(progressFill->GetFrontEffect(0), zCRect(done, 0, width, progressFill->GetHeight()));
        (void)progressFill->Invalidate(0);
    }
    zCString text;
    text.AppendInt(RoundHalfAway(fraction * 100.0f));
    text.Append(char16_t(u'%'));
    SetPercentText(text);
    if (redraw) (void)rootWidget->Present();
    return kSuccess;
}

void CKV2Download::SetActionEnabled(int32_t flag) {
    actionEnabled = flag;
    // Clears the hover light so that none stays behind on an action that has just been disabled.
    ResetStripHover();
    // The label's parent is dimmed rather than the label, so the whole action part fades with its
    // caption.
    if (actionLabel && actionLabel->parent) (void)actionLabel->parent->SetOpacity(flag ? 255 : 100, 1);
}

// Resets both the steps and the effects: a step left at its old value would bring the light back
// at the next heartbeat.
void CKV2Download::ResetStripHover() {
    for (uint32_t index : {0u, 1u})
        if (CTimeStep* step = GlowStep(actionStrip, index)) JumpStepTo(step, 0.0f);
    for (int32_t place : {1, 2})
        if (CWidgetEffectBase* effect = actionStrip ? actionStrip->GetFrontEffect(place) : nullptr)
            (void)effect->SetOpacity(0, 0);
}

zResult CKV2Download::RequestUpdate() {
    // Blocks a second request while the first runs; the failure messages or a finished download
    // enable the action again.
    SetActionEnabled(0);
    (void)AppendStatusLine(UpdatePaneText(kDownloadTextRequested), kDownloadBlack, 1);
    // A quiet pane shows the line but leaves the backbone alone.
    if (!quiet) return Send(MsgTo::kBackbone, kMsgRequestUpdateInfo, this);
    return kSuccess;
}

zResult CKV2Download::Install() {
    SetActionEnabled(0);
    // Set before the prompt is sent, so the flag already stands when the answer arrives.
    installPending = 1;
    int32_t modified = 0;
    // If the project's state cannot be learned, the install stops here and the script is not
    // started.
    if (const int32_t r = Query(MsgTo::kBackbone, kMsgProjectModified, this, &modified)) return r;
    if (modified) {
        // The save prompt comes first; its answer comes back as kMsgQuittingAfterDownload.
        if (Send(MsgTo::kRoot, kMsgShowSavePrompt, this, 4) != kSuccess)
            ReportAppError(kBadParameter, kTextBase + kDownloadTextSaveFailed);
        // The prompt's answer decides what follows. A prompt that could not be shown has been
        // reported, so this too returns success.
        return kSuccess;
    }
    return Send(MsgTo::kBackbone, kMsgRunUpdateScript, this, 1);
}

void CKV2Download::OnDownloadComplete() {
    SetLabel(actionLabel, UpdatePaneText(kDownloadTextInstall));
    SetActionEnabled(1);
    if (IsShown()) (void)AppendStatusLine(UpdatePaneText(kDownloadTextComplete), kDownloadBlack, 1);
    // From now on a click on the action installs instead of requesting.
    actionMode = kModeInstall;
    (void)SetProgress(0.0f, 0);
    // SetProgress makes the percent text visible, so hiding it has to come after that call.
    if (percentText) (void)percentText->SetVisible(0, 0);
}

void CKV2Download::OfferWebPage() {
    // Notice and page are joined with a bar, the form AppendStatusLine splits, so the new row
    // becomes clickable. The same page goes into link for the action button.
    zCString line = UpdatePaneText(kDownloadTextWebNotice, 0);
    line += zCString("|");
    line += UpdatePaneText(kDownloadTextWebNotice, 1);
    actionMode = kModeOpenPage;
    link = UpdatePaneText(kDownloadTextWebNotice, 1);
    // Kept in the member as well as on the label, because Setup applies a non-empty labelText.
    labelText = UpdatePaneText(kDownloadTextOpenPage, 0);
    SetLabel(actionLabel, labelText);
    SetActionEnabled(1);
    (void)AppendStatusLine(line, kDownloadRed, 1);
    Send(MsgTo::kBackbone, kMsgUpdateWebPageOffered, this);
}

// ---- the mouse ----

int32_t CKV2Download::OnActionClick(uintptr_t data, CWidget* strip, zHandledCell* handled, zCPoint* point) {
    *handled = reinterpret_cast<zHandledCell>(strip);
    auto* pane = reinterpret_cast<CKV2Download*>(data);
    // Taken before the button is tracked. A missing point counts as 0, 0, which falls in the
    // action part.
    const zCPoint at = point ? *point : zCPoint(0, 0);
    // Tracking can outlast the pane, so its members are read afterwards only if it is still alive
    // and the click was completed.
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, strip, pane->life_) || !lives.Alive()) return 0;
    CWidget* action = pane->actionLabel ? pane->actionLabel->parent : nullptr;
    // The action part ends at the right edge of the label's parent. If the label sits directly on
    // the strip, that edge would be the whole strip's, so the fixed width is used.
    const int32_t actionRight = action && action != strip ? action->bounds.right : kDownloadActionWidth;
    if (at.x < actionRight) {
        if (!pane->actionEnabled) return 0;
        switch (pane->actionMode) {
            case kModeRequest: (void)pane->RequestUpdate(); break;
            case kModeInstall: (void)pane->Install(); break;
            case kModeOpenPage: (void)pane->OpenLink(nullptr); break;
            default: break;
        }
        return 0;
    }
    // The close part does not call Hide itself; it sends the message that OnMessage answers with
    // Hide.
    if (CBackdrop* backdrop = BackdropOf(strip)) backdrop->HandleMessage(kMsgUpdateHideDownloadPane, pane, 0, 1);
    return 0;
}

int32_t CKV2Download::OnStripHover(uintptr_t data, CWidget* strip) {
    auto* pane = reinterpret_cast<CKV2Download*>(data);
    CTimeStep* steps[2] = {GlowStep(strip, 0), GlowStep(strip, 1)};
    // Both steps are needed, and without them the strip has no hover light.
    if (!steps[0] || !steps[1]) return 0;
    zCPoint at = PaneMouseGlobal();
    strip->PointFromGlobal(at);
    const bool inside = strip->LocalBounds().Contains(at);
    float targets[2] = {0.0f, 0.0f};
    if (inside && at.x > kDownloadActionWidth) {
        // The left part lights up only while the action is enabled, the close part whenever the
        // mouse is over it.
        targets[0] = kDownloadHoverLit;
    } else if (inside && pane->actionEnabled) {
        targets[1] = kDownloadHoverLit;
    }
    bool changed = false;
    for (int32_t i = 0; i < 2; ++i) {
        CTimeStep* step = steps[i];
        // Retargeting only on a change lets a running fade go on; doing it at each heartbeat would
        // keep restarting it.
        if (step->target != targets[i]) RetargetStep(step, targets[i]);
        const float now = step->running ? step->StepValue() : step->current;
        CWidgetEffectBase* effect = strip->GetFrontEffect(i + 1);
        // Opacity is a whole number, so a move from 12.1 to 12.4 changes nothing, and the strip is
        // presented only when a rounded value differs.
        const auto opacity = static_cast<int32_t>(std::lround(now));
        if (effect && opacity != effect->GetOpacity()) {
            (void)effect->SetOpacity(opacity, 0);
            changed = true;
        }
    }
    if (changed) (void)strip->Present();
    return 0;
}

int32_t CKV2Download::OnWebLinkClick(uintptr_t data, CWidget* webLink, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(webLink);
    auto* pane = reinterpret_cast<CKV2Download*>(data);
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, webLink, pane->life_) || !lives.Alive()) return 0;
    // If the page cannot be opened, a status line says so, provided the pane is still shown.
    if (OpenWebLink(UpdatePaneText(kDownloadTextWebPage, 0)) != kSuccess && pane->IsShown())
        (void)pane->AppendStatusLine(UpdatePaneText(kDownloadTextWebPageFailed), kDownloadBlack, 1);
    return 0;
}

// ---- scrolling ----

void CKV2Download::UpdateThumb(int32_t redraw) {
    // The thumb's parent is the track it moves in.
    CWidget* track = scrollThumb ? scrollThumb->parent : nullptr;
    if (!track || !statusList) return;
    // The margin is left free at both ends: a track 210 high gives a travel of 200.
    const int32_t travel = track->GetHeight() - 2 * kThumbMargin;
    // A long list would shrink the thumb until it could hardly be grabbed, so 10 is the least
    // height.
    const int32_t height = std::max(kThumbMinimum, statusList->GetThumbLength(travel));
    // A thumb as long as the travel means there is nothing to scroll, and it is hidden.
    if (height == travel) {
        (void)scrollThumb->SetVisible(0, 0);
        if (redraw) (void)rootWidget->Present();
        return;
    }
    // The new height comes before the skin, which is drawn to the widget's size, and before
    // PlaceThumb, which reads it.
    if (!scrollThumb->IsVisible()) (void)scrollThumb->SetVisible(1, 0);
    (void)scrollThumb->SetHeight(height, 0);
    (void)SkinWidget(scrollThumb, kDownloadThumbImageId, false);
    (void)scrollThumb->Invalidate(0);
    PlaceThumb(redraw);
}

void CKV2Download::PlaceThumb(int32_t redraw) {
    CWidget* track = scrollThumb ? scrollThumb->parent : nullptr;
    if (!track || !statusList) return;
    const int32_t travel = track->GetHeight() - 2 * kThumbMargin;
    // The list counts positions from the start of the travel, so the margin is added: position 60
    // puts the thumb at y 65.
    const int32_t y = kThumbMargin + statusList->GetThumbPosition(travel, scrollThumb->GetHeight());
    (void)scrollThumb->SetY(y, 0);
    if (redraw) (void)rootWidget->Present();
}

// Runs its own loop until the button is released, moving the thumb with the mouse and the list
// with the thumb. Each round runs an idle pass so that the rest of the program goes on working.
zResult CKV2Download::DragScroll() {
    CWidget* track = scrollThumb ? scrollThumb->parent : nullptr;
    if (!track || !statusList) return kSuccess;
    const CCursorStateGuard cursors;
    CBackdrop* backdrop = BackdropOf(scrollThumb);
    const bool captured = backdrop && backdrop->PushCapture(scrollThumb) == kSuccess;
    // The idle pass can destroy the pane or take the thumb out of the tree, so both are watched.
    const CLifeToken::Watch lives(life_);
    const CWidgetBinding watch(scrollThumb);
    zCPoint last = PaneMouseGlobal();
    zResult result = kSuccess;
    while (IsPaneButtonDown()) {
        const zCPoint now = PaneMouseGlobal();
        const int32_t travel = track->GetHeight() - 2 * kThumbMargin;
        const int32_t height = scrollThumb->GetHeight();
        // With a travel of 200 and a thumb of 40, the top stays between 5 and 165. The inner max
        // keeps the upper limit from falling below the lower one, for which std::clamp is
        // undefined.
        const int32_t top = std::clamp(scrollThumb->bounds.top + (now.y - last.y), kThumbMargin,
                                       std::max(kThumbMargin, kThumbMargin + travel - height));
        // Movement is measured from round to round, so after running past an end the thumb follows
        // as soon as the mouse turns back.
        last = now;
        if (top != scrollThumb->bounds.top) {
            (void)scrollThumb->SetY(top, 1);
            // ScrollToThumb takes the position without the margin, the reverse of the sum in
            // PlaceThumb.
            result = statusList->ScrollToThumb(travel, height, zCPoint(0, top - kThumbMargin), 1);
            // Leaves by break, not return, so that the capture taken above is still popped.
            if (result != kSuccess) break;
        }
        RunPaneIdlePass();
        // With the pane or the thumb gone, nothing of either may be touched, so the method returns
        // at once.
        if (!lives.Alive() || !watch.InTree()) return result;
    }
    if (captured) backdrop->PopCapture();
    return result;
}

int32_t CKV2Download::OnThumbDrag(uintptr_t data, CWidget* thumb, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(thumb);
    (void)reinterpret_cast<CKV2Download*>(data)->DragScroll();
    return 0;
}

int32_t CKV2Download::RestoreWindowOnEscape(CWidget** handler, int32_t key) {
    // Other keys pass through untouched.
    if (key != kUpdatePaneEscapeKey) return 0;
    if (CWindowBase* window = WindowOf(rootWidget)) {
        const zCPoint at = window->GetPosition();
        // Only the position is restored, not the size, and a window already in place is not moved.
        if (at.x != windowRect.left || at.y != windowRect.top) (void)window->MoveTo(windowRect.left, windowRect.top);
    }
    if (handler) *handler = rootWidget;
    return 0;
}
