/*
 * Turns an update answer, a list of text entries, into a sized and tinted dialog with clickable
 * news rows. An answer reaches the layout either at once, while the pane is being shown, or
 * through a single waiting slot that the heartbeat empties once its delay has passed. Each layout
 * throws away the rows of the one before and rebuilds them, so the lists of rows, links and
 * bindings must change together. Hiding empties the slot and stops the query, and showing starts
 * again from cleared state.
 */
#include "app/update/panes/CKV2Update.h"

#include <algorithm>

#include "app/core/CoreMessages.h"
#include "app/core/update/UpdateStatus.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/sound/CPGXSound.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Checkbox.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "app/update/panes/UpdatePanes.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/text/render/CTextRenderer.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/image/CImWidget.h"

namespace {

constexpr int32_t kClickSound = 0;
constexpr uint32_t kPanelFrameImageId = 4151;
// The panel's top band (the title) and the start of its content, which effect 1 tints.
constexpr int32_t kTitleBandBottom = 26;
constexpr int32_t kContentTop = 58;
// The panel's bottom strip (footer and check box), which the hover overlay leaves alone.
constexpr int32_t kFooterStrip = 32;
const zCString kTrimSet("\t \n\r");

const char16_t* Units(const zCString& text) { return text.Data() ? text.Data() : u""; }

// Gives null both for a missing widget and for one of another type. LayoutAnswer goes on without a
// title or footer but gives up without the message widget.
CTxWidget* TextWidget(CWidget* root, uint32_t id) {
    return root ? dynamic_cast<CTxWidget*>(root->FindById(id)) : nullptr;
}

// The text wraps at the width and the widget takes the text's height.
zResult WrapText(CTxWidget* widget, const zCString& text, int32_t width) {
    (void)widget->SetWrap(1, 0, 0);
    // The height is worked out here for the given width, so automatic sizing is switched off
    // before the size is set. Empty text still gets a height of 1.
    widget->SetAutoSize(0);
    const int32_t height = widget->GetRenderer()->GetTextHeight(Units(text), width);
    if (const zResult r = widget->SetSize(width, std::max(1, height), 0)) return r;
    return widget->SetText(text, 0, 0);
}

}  // namespace

// A null array gives an empty list. The pane keeps this copy and not the pointer, because a
// scheduled layout runs on a later heartbeat, after the message that brought the array has
// returned.
std::vector<zCString> CopyUpdateAnswer(const zCArray<zCString>* answer) {
    std::vector<zCString> copy;
    if (!answer) return copy;
    copy.reserve(static_cast<size_t>(answer->size));
    for (int32_t i = 0; i < answer->size; ++i) copy.push_back(answer->data[i]);
    return copy;
}

// For example, "2.5, yes" gives version "2.5" and flag "YES", so the result is 0, while "2.5,NO"
// gives 1. An empty flag also gives 1, since only "YES" means that there is nothing to fetch.
int32_t ReadUpdateFlag(const zCString& entry, zCString* version) {
    zCString left;
    zCString flag;
    entry.SplitAt(left, flag, zCString(","));
    if (entry.Length() == 0) left = entry;
    left.Trim(kTrimSet);
    flag.Trim(kTrimSet);
    flag.MakeUpper();
    if (version) *version = left;
    return flag.Equals("YES") ? 0 : 1;
}

zCString UpdateAvailableTitle(const zCString& lead, const zCString& appName, const zCString& entry,
                              const zCString& version, const zCString& tail) {
    zCString text = lead;
    text += appName;
    // With the name "Painter 2" and the entry "2.5,NO", the last character equals the entry's
    // first, so two characters go and the title continues as "Painter 2.5". With "3.0,NO" nothing
    // is cut and it reads "Painter 2 3.0". The length test keeps the count passed to Left from
    // going negative.
    if (text.Length() >= 2 && entry.Length() > 0 && text[text.Length() - 1] == entry[0])
        text = text.Left(text.Length() - 2);
    text.Append(char16_t(u' '));
    text += version;
    text += tail;
    return text;
}

CKV2Update::CKV2Update() : CKVUpdatePane(kUpdateDialogId) {}

CKV2Update::~CKV2Update() {
    rowBindings_.clear();
    // The check box object is made in Setup and owned by the pane through a plain pointer, so it
    // has to be deleted here.
    delete autoCheckBox;
}

zResult CKV2Update::Setup() {
    ListenForDismissKeys();
    rootBinding_.Bind<kCallbackHeartbeat>(OnDialogHeartbeat, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventHeartbeat, 1);
    // The close button is required, and a failure here ends the setup. The download button and the
    // check box below are optional, and the code that uses them tests for null.
    if (const zResult r = SetUpPromptButton(this, rootWidget->FindById(kUpdateCloseId), closeBinding_, OnCloseHover,
                                            OnButtonClick))
        return r;
    if (CWidget* download = rootWidget->FindById(kUpdateDownloadButtonId)) {
        downloadBinding_.Attach(download);
        downloadBinding_.Bind<kCallbackLeftDown>(OnButtonClick, reinterpret_cast<uintptr_t>(this));
        download->EnableEvents(kEventLeftButton, 1);
    }
    CWidget* box = rootWidget->FindById(kUpdateAutoCheckId);
    // The test for an existing object keeps a repeated Setup from making a second check box and
    // losing the first.
    if (box && !autoCheckBox) {
        autoCheckBox = new CKV2Checkbox();
        if (!autoCheckBox) return kCreateObjectError;
        // If the box cannot be attached, the pointer goes back to null and the dialog works
        // without it.
        if (autoCheckBox->Attach(box, this, nullptr, -1) != kSuccess) {
            delete autoCheckBox;
            autoCheckBox = nullptr;
        }
    }
    return kSuccess;
}

// ---- showing and hiding ----

zResult CKV2Update::OnShowing(int32_t, int32_t, intptr_t arg, intptr_t) {
    // What the last showing left behind is cleared before the layout, so an old waiting answer
    // cannot replace the new one a moment later.
    updateAvailable = 0;
    answerShown = 0;
    pendingLayout = 0;
    pendingAnswer.clear();
    ResetHover();
    const auto* answer = reinterpret_cast<const zCArray<zCString>*>(arg);
    // OnShown reads this to decide whether the pane must ask the server itself.
    openedWithAnswer = answer ? 1 : 0;
    // The answer is laid out directly, without the waiting slot, so the dialog already has its
    // final size when it appears. Without an answer the same call lays out the "checking" text.
    const std::vector<zCString> copy = CopyUpdateAnswer(answer);
    if (const zResult r = LayoutAnswer(answer ? &copy : nullptr, 1, 0)) return r;
    // The setting is asked for at each showing, so the box follows changes made elsewhere while
    // the dialog was hidden.
    int32_t check = 0;
    Query(MsgTo::kBackbone, kMsgAutoUpdateCheck, this, &check);
    if (autoCheckBox) (void)autoCheckBox->SetChecked(check, 0);
    return kSuccess;
}

zResult CKV2Update::OnShown() {
    if (!openedWithAnswer) Send(MsgTo::kBackbone, kMsgSendUpdateQuery, this);
    return kSuccess;
}

zResult CKV2Update::OnHiding(int32_t, int32_t, int32_t, int32_t) {
    // Set before the stop message is sent, so that a kMsgUpdateDone arriving while the query is
    // being stopped does not schedule a failure layout in a dialog that is going away.
    closing = 1;
    pendingLayout = 0;
    pendingAnswer.clear();
    Send(MsgTo::kBackbone, kMsgStopUpdateQuery, this);
    return kSuccess;
}

zResult CKV2Update::OnHidden(int32_t, int32_t) {
    closing = 0;
    return kSuccess;
}

// ---- messages ----

void CKV2Update::Schedule(int32_t kind, const zCArray<zCString>* answer) {
    answerShown = 1;
    // There is only one slot: a second call before the delay ends replaces the waiting layout and
    // starts the delay again.
    pendingLayout = kind;
    pendingAnswer = CopyUpdateAnswer(answer);
    pendingClock.Start();
}

int32_t CKV2Update::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t) {
    switch (id) {
        case kMsgUpdateResults: {
            const zCArray<zCString>* answer = kMsgUpdateResults.Arg(param);
            // A hidden dialog is opened with the answer as its argument, and OnShowing copies it
            // during the call. A shown one gets it through the slot.
            if (!IsShown()) {
                (void)Show(1, 1, reinterpret_cast<intptr_t>(answer), 0, nullptr);
            } else {
                Schedule(1, answer);
            }
            return 0;
        }
        case kMsgUpdateDone:
            if (IsShown() && !closing) Schedule(kMsgUpdateDone.Arg(param) == kUpdateDoneUntrusted ? 3 : 2, nullptr);
            return 0;
        case kMsgCheckBoxReleased: {
            // Only the pane's own check box counts; the same message from another sender is
            // ignored.
            if (!autoCheckBox || sender != autoCheckBox) return 0;
            // The message carries the address of a 32-bit value, so the parameter is first
            // narrowed into a local variable. The box is then drawn from that same variable.
            int32_t state = static_cast<int32_t>(param);
            Send(MsgTo::kBackbone, kMsgAutoUpdateCheck, this, &state);
            (void)autoCheckBox->SetChecked(state, 1);
            return 0;
        }
        default: return 0;
    }
}

int32_t CKV2Update::OnDialogHeartbeat(uintptr_t data, CWidget* root) {
    auto* pane = reinterpret_cast<CKV2Update*>(data);
    (void)OnRootHeartbeat(data, root);
    // The base class's heartbeat work has run by now, so returning early here skips only the
    // layout.
    if (pane->pendingLayout == 0 || pane->pendingClock.ElapsedMs() < kUpdateLayoutDelayMs) return 0;
    const int32_t kind = pane->pendingLayout;
    std::vector<zCString> answer;
    // The slot is emptied before the layout starts, so an answer scheduled while the layout runs
    // is kept for a later beat and not wiped afterwards.
    answer.swap(pane->pendingAnswer);
    pane->pendingLayout = 0;
    // The dialog may have been hidden since the layout was scheduled, and then the answer is
    // dropped. Otherwise kinds 1, 2 and 3 become the failure values 0, 1 and 2.
    if (!pane->IsShown()) return 0;
    (void)pane->LayoutAnswer(kind == 1 ? &answer : nullptr, 1, kind == 1 ? 0 : kind - 1);
    return 0;
}

// ---- the layout ----

void CKV2Update::DeleteRows() {
    // The bindings are attached to the row widgets, so they are released before the rows are
    // deleted.
    rowBindings_.clear();
    rowLinks.clear();
    for (int32_t i = 0; i < newsRows.size; ++i) {
        CWidget* row = newsRows.data[i];
        if (row->parent) {
            (void)row->parent->DeleteChild(row, 0);
        } else {
            delete row;
        }
    }
    newsRows.RemoveAll();
}

// The three ways to fail all return before a link or binding is stored, so a failed row leaves no
// entry in any list.
int32_t CKV2Update::AddNewsRow(CWidget* panel, const zCString& item, int32_t x, int32_t y, int32_t width) {
    CTxWidget* row = CTxWidget::CreateFromRes(kUpdateRowResourceId, nullptr, nullptr);
    if (!row) return -1;
    if (panel->AddChild(row, 0) != kSuccess) {
        delete row;
        return -1;
    }
    // DeleteRows finds rows through this list alone. A row that cannot be listed is therefore
    // taken out of the panel again, or it would stay there through later layouts.
    if (newsRows.Add(row) != kSuccess) {
        (void)panel->DeleteChild(row, 0);
        return -1;
    }
    zCString shown = item;
    zCString link;
    const int32_t brace = item.Find(zCString("{"));
    // An item "New brushes{page}" has its brace at 11: the row shows the 11 characters before it,
    // and the link is "page}" without its last character. An item without a brace, or with one at
    // the very start, is shown whole as a plain row.
    if (brace > 0) {
        shown = item.Left(brace);
        link = item.Mid(brace + 1);
        if (link.Length() > 0) link = link.Left(link.Length() - 1);
        (void)row->SetColour(kUpdateLinkColour, 0);
        row->SetActive(1);
        row->SetHitThreshold(0);
        // The vector holds pointers to the bindings, so a binding stays at its address when later
        // rows make the vector grow.
        auto binding = std::make_unique<CWidgetBinding>(row);
        binding->Bind<kCallbackLeftDown>(OnLinkClick, reinterpret_cast<uintptr_t>(this));
        row->EnableEvents(kEventLeftButton, 1);
        rowBindings_.push_back(std::move(binding));
    }
    // Plain rows add an empty link too, because OnLinkClick uses a row's index in newsRows to find
    // its link here.
    rowLinks.push_back(link);
    (void)WrapText(row, shown, width);
    (void)row->SetVisible(1, 0);
    (void)row->SetPosition(x, y, 0);
    return row->bounds.bottom;
}

zResult CKV2Update::LayoutAnswer(const std::vector<zCString>* answer, int32_t redraw, int32_t failed) {
    auto* panel = dynamic_cast<CImWidget*>(rootWidget->FindById(kUpdatePanelId));
    if (!panel) return kCreateObjectError;
    DeleteRows();
    CTxWidget* title = TextWidget(rootWidget, kUpdateTitleId);
    CTxWidget* message = TextWidget(rootWidget, kUpdateMessageId);
    CTxWidget* footer = TextWidget(rootWidget, kUpdateFooterId);
    CWidget* download = rootWidget->FindById(kUpdateDownloadButtonId);
    CWidgetEffectBase* tint = panel->GetFrontEffect(1);
    // The message widget is essential: it shows the text when there is no news, and its position
    // is where the news rows begin.
    if (!message) return kResourceNotFound;

    updateAvailable = 0;
    bool marker = false;
    int32_t contentBottom = 0;
    int32_t paneWidth = kUpdateNoAnswerWidth;
    if (download) (void)download->SetVisible(0, 0);

    // An answer needs at least two entries. Entry 0 holds the version and flag, entry 1 is not
    // read here, and news starts at entry 2, so a shorter list is treated like no answer.
    if (!answer || answer->size() < 2) {
        if (title) (void)title->SetText(UpdatePaneText(failed ? kUpdateTextFailed : kUpdateTextChecking), 1, 0);
        if (tint) {
            if (failed) {
                SetEffectColour(tint, kUpdateFailedColour);
                (void)panel->ApplyEffect(tint, 0);
            }
            (void)tint->SetOpacity(failed ? kUpdateTintOpacity : 0, 0);
        }
        const uint32_t shown = failed == 2 ? kUpdateTextUntrustedMessage
                               : failed    ? kUpdateTextFailedMessage
                                           : kUpdateTextCheckingMessage;
        (void)WrapText(message, UpdatePaneText(shown), kUpdateTextWidth);
        (void)message->SetVisible(1, 0);
        contentBottom = message->bounds.bottom;
        if (footer) (void)footer->SetText(UpdatePaneText(kUpdateTextFooterNoAnswer), 1, 0);
    } else {
        const std::vector<zCString>& entries = *answer;
        zCString version;
        updateAvailable = ReadUpdateFlag(entries[0], &version);
        if (!updateAvailable) {
            if (title) (void)title->SetText(UpdatePaneText(kUpdateTextUpToDate), 1, 0);
            if (tint) (void)tint->SetOpacity(0, 0);
        } else {
            const zCString text =
                UpdateAvailableTitle(UpdatePaneText(kUpdateTextAvailable), UpdatePaneText(kUpdateTextAppName),
                                     entries[0], version, UpdatePaneText(kUpdateTextAvailable, 1));
            if (title) (void)title->SetText(text, 1, 0);
            if (tint) {
                SetEffectColour(tint, kUpdateAvailableColour);
                (void)panel->ApplyEffect(tint, 0);
                (void)tint->SetOpacity(kUpdateTintOpacity, 0);
            }
            if (download) (void)download->SetVisible(1, 0);
        }
        // Measured after the title has its text, so a long title widens the whole dialog. A title
        // of 430 gives text 430 wide and a pane of 532; one of 380 or less gives 482, the same
        // width as without an answer.
        const int32_t width = std::max(kUpdateTextWidth, title ? title->GetWidth() : 0);
        if (entries.size() == 2) {
            (void)WrapText(message, UpdatePlainText(kUpdateNoNewsTextId), width);
            (void)message->SetVisible(1, 0);
            contentBottom = message->bounds.bottom;
            // With so little text the download button can reach lower than the message, and the
            // pane must be tall enough for both.
            if (download && download->IsVisible()) contentBottom = std::max(contentBottom, download->bounds.bottom);
        } else {
            (void)message->SetVisible(0, 0);
            const zCString markerText = UpdatePaneText(kUpdateTextMarker);
            // The hidden message still supplies the top left corner of the first row.
            const int32_t x = message->bounds.left;
            int32_t y = message->bounds.top;
            contentBottom = y;
            for (size_t i = 2; i < entries.size(); ++i) {
                const int32_t bottom = AddNewsRow(panel, entries[i], x, y, width);
                // A row that could not be made leaves y unchanged, so the next one takes its place
                // without a gap. A row ending at 80 puts the next at 90.
                if (bottom < 0) continue;
                contentBottom = bottom;
                y = bottom + kUpdateRowGap;
                zCString upper = entries[i];
                upper.MakeUpper();
                // One matching entry is enough to show both marker widgets. An empty marker text
                // is ruled out first, so it cannot count as found in every entry.
                if (markerText.Length() > 0 && upper.Find(markerText) >= 0) marker = true;
            }
        }
        if (footer) (void)footer->SetText(UpdatePaneText(kUpdateTextFooter), 1, 0);
        paneWidth = width + kUpdateWidthRoom;
    }

    const int32_t paneHeight = contentBottom + kUpdateHeightRoom;
    // Resizing, centring and redrawing the frame are skipped when the size is unchanged. In that
    // case the dialog also keeps its present position in the window.
    if (paneWidth != rootWidget->GetWidth() || paneHeight != rootWidget->GetHeight()) {
        if (const zResult r = rootWidget->SetSize(paneWidth, paneHeight, 0)) return r;
        CWidget* window = rootWidget->parent;
        if (window) {
            // In a window 1000 wide, a pane of 482 is placed at 500 - 241 + 31 = 290. The offsets
            // shift it from the exact centre, 31 to the right and 25 up.
            const int32_t x = window->GetWidth() / 2 - paneWidth / 2 + 31;
            const int32_t y = window->GetHeight() / 2 - paneHeight / 2 - 25;
            (void)rootWidget->SetPosition(x, y, 0);
        }
        // The panel is smaller than the pane around it. Content ending at 200 gives a pane height
        // of 353 and a panel height of 263, which leaves 63 below the content.
        if (const zResult r = panel->SetSize(paneWidth - 82, paneHeight - 90, 0)) return r;
        (void)panel->SetPosition(10, 70, 0);
        (void)panel->UpdateLayout(0);
        CImage* frame = CImage::FindOrCreateFromRes(kPanelFrameImageId, nullptr, nullptr);
        if (!frame) return kCreateObjectError;
        // The panel's image must have the new size before the frame is stretched into it in nine
        // parts.
        if (const zResult r = panel->SizeImageToWidget()) return r;
        if (panel->GetImage()) (void)StretchImageNinePart(panel->GetImage(), frame, 1);
        (void)panel->RefreshEffects(0);
    }
    for (uint32_t id : {kUpdateMarkerId, kUpdateMarker2Id})
        if (CWidget* m = rootWidget->FindById(id)) (void)m->SetVisible(marker ? 1 : 0, 0);

    const int32_t pw = panel->GetWidth();
    const int32_t ph = panel->GetHeight();
    // The tinted areas depend on the panel's size and on whether the download button shows, so
    // they are rebuilt at each layout, even when the pane was not resized. The band from 26 to 58
    // belongs to neither of the first two areas.
    if (tint) {
        (void)panel->ApplyEffect(tint, 0);
        tint->ClearArea(0);
        (void)tint->AddArea(zCRect(0, 0, pw, kTitleBandBottom), 0);
        (void)tint->AddArea(zCRect(0, kContentTop, pw, ph), 0);
        // The download button keeps its own face: its caption under the tint would fade
        // to olive on green.
        if (download && download->IsVisible()) (void)tint->AddArea(download->bounds, 0);
    }
    if (CWidgetEffectBase* overlay = panel->GetFrontEffect(2)) {
        (void)panel->ApplyEffect(overlay, 0);
        overlay->ClearArea(0);
        (void)overlay->AddArea(zCRect(0, 0, pw, ph - kFooterStrip), 0);
    }
    (void)rootWidget->InvalidateBounds(0);
    // The whole layout is done with redraw off and presented once here, so no half-built state
    // appears on screen.
    if (redraw) PresentWindowOf(rootWidget);
    return kSuccess;
}

// Called before each showing, so that a glow or overlay left from the last time the pointer was
// over the dialog does not appear with it.
void CKV2Update::ResetHover() {
    CWidget* close = rootWidget ? rootWidget->FindById(kUpdateCloseId) : nullptr;
    if (close) JumpStepTo(dynamic_cast<CTimeStep*>(close->GetUserObject(0)), 0.0f);
    CWidget* panel = rootWidget ? rootWidget->FindById(kUpdatePanelId) : nullptr;
    if (CWidgetEffectBase* overlay = panel ? panel->GetFrontEffect(2) : nullptr) (void)overlay->SetOpacity(0, 0);
}

// ---- the mouse ----

int32_t CKV2Update::OnCloseHover(uintptr_t, CWidget* widget) {
    StepPromptGlow(widget, 2);
    return 0;
}

int32_t CKV2Update::OnButtonClick(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2Update*>(data);
    // The pane may be destroyed while the button press is being tracked. The watch is therefore
    // taken first, and the pane is not touched again unless it is still alive.
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, widget, pane->life_) || !lives.Alive()) return 0;
    if (widget->resourceId == kUpdateCloseId) {
        (void)Send(MsgTo::kRoot, kMsgPlaySound, pane, kClickSound);
        (void)pane->Hide(1, 1, 0, 0);
        return 0;
    }
    // The button does its work only while the laid out answer offers an update. The dialog then
    // hides without a fade, since the download pane opens right after it.
    if (widget->resourceId != kUpdateDownloadButtonId || !pane->updateAvailable) return 0;
    (void)pane->Hide(0, 1, 0, 0);
    CPGXBackdrop* main = MainBackdrop();
    CBackdropPane* download = main ? main->Pane(CPaneKind::kDownload) : nullptr;
    // A missing backdrop, a missing pane and a failed Show all end in the same error report. The
    // dialog is already hidden by then.
    if (!download || download->Show(1, 1, 0, 0, nullptr) != kSuccess)
        ReportAppError(kCreateObjectError, 3000000000u + kUpdateTextDownloadFailed);
    return 0;
}

int32_t CKV2Update::OnLinkClick(uintptr_t data, CWidget* row, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(row);
    auto* pane = reinterpret_cast<CKV2Update*>(data);
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, row, pane->life_) || !lives.Alive()) return 0;
    // The row is found by its pointer, and its index selects the link. The size test keeps the
    // index within rowLinks.
    for (int32_t i = 0; i < pane->newsRows.size; ++i) {
        if (pane->newsRows.data[i] != row || static_cast<size_t>(i) >= pane->rowLinks.size()) continue;
        (void)OpenWebLink(pane->rowLinks[static_cast<size_t>(i)]);
        break;
    }
    return 0;
}
