// The main backdrop's message handling: its own ids, the save prompt's protocol and the
// broadcast to the panes and managers it owns.

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/PaintMessages.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CStrokeSample.h"
#include "framework/core/math/zMath.h"

namespace {

void QuitApplication() {
    if (CPGXApp* app = GetPGXApp()) app->Quit();
}

}  // namespace

int32_t CPGXBackdrop::HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    switch (id) {
        case kMsgStrokeSample:
            if (const CStrokeSample* at = kMsgStrokeSample.Arg(param))
                // a command tells the user of its own failure; the key or message wants no answer
                (void)HidePanesAtPoint(zCPoint(RoundHalfAway(at->x), RoundHalfAway(at->y)));
            break;
        case kMsgStrokeStarting: (void)CollectPaneRects(); break;
        case kMsgStrokeEnded: (void)RestoreCoveredWidgets(); break;
        case kMsgViewClick: (void)ToggleAllPanes(1); break;
        case kMsgHideAllPanes: (void)HideAllPanes(1); break;
        case kMsgRestorePanes: (void)RestorePanes(1); break;
        case kMsgShowAboutPane: (void)ShowAboutPane(); break;
        case kMsgShowSavePrompt: {
            if (const int32_t r = Query(MsgTo::kBackbone, kMsgProjectModified, this, &modifiedAnswer)) return r;
            // Without a save prompt nobody would answer: the caller goes on by itself.
            CBackdropPane* prompt = Pane(CPaneKind::kSavePrompt);
            return prompt ? prompt->Show(1, 1, static_cast<intptr_t>(param), 0, nullptr) : kHandledResult;
        }
        case kMsgSavePromptSave:
        case kMsgSavePromptDontSave: return AnswerSavePrompt(id, static_cast<int32_t>(param));
        case kMsgSavePromptCancel:
            if (param == 2) pendingAction = 0;
            // The file a cancelled open named is not opened by a later one.
            pendingOpenFile = zCFRef();
            return 0;
        // a command tells the user of its own failure; the key or message wants no answer
        case kMsgOpenHelpDocument: (void)OpenHelpDocument(); return 0;
        case kMsgPlaySound: return sound.HandleMessage(id, sender, param, set);
        case kMsgShowLayerTransformPanel: (void)ShowLayerTransformPanel(static_cast<intptr_t>(param)); break;
        case kMsgStepPanesAside:
            if (set) {
                const int32_t* restore = kMsgStepPanesAside.Arg(param);
                return FadePanes(restore ? *restore : 0, 1, 1);
            }
            if (int32_t* answer = kMsgStepPanesAside.QueryArg(param)) *answer = steppedAside.size != 0 ? 1 : 0;
            break;
        // a command tells the user of its own failure; the key or message wants no answer
        case kMsgOpenWebPage: (void)OpenWebPage(); return 0;
        case kMsgOpenSecondDocument: (void)OpenSecondDocument(); return 0;
        case kMsgDocumentChanged: (void)UpdateWindowTitle(); break;
        case kMsgTransientPaneCount:
            if (int32_t* count = kMsgTransientPaneCount.QueryArg(param)) *count = panes_.References().size;
            break;
        case kMsgNewDocument:
            (void)CloseTransientPanes(reinterpret_cast<CBackdropPane*>(static_cast<intptr_t>(param)), 0);
            break;
        case kMsgTransientPaneAt:
            if (CBackdropPaneQuery* query = kMsgTransientPaneAt.QueryArg(param))
                if (query->index >= 0 && query->index < panes_.References().size)
                    query->pane = panes_.References().data[query->index];
            break;
        case kMsgAdmitPaintingChange:
            if (const CPaintingChange* change = kMsgAdmitPaintingChange.Arg(param)) return AdmitChange(*change);
            return 0;
        case kMsgAddReferencePane:
            if (const CBackdropPaneLoadRequest* request = kMsgAddReferencePane.Arg(param))
                if (request->stream)
                    if (const zResult r = AddReferencePaneFromData(request->stream, request->size)) return r;
            break;
        // a command tells the user of its own failure; the key or message wants no answer
        case kMsgHiddenLayer: (void)ShowNoticeOverlay(); break;
        default: break;
    }
    return Broadcast(id, sender, param, set);
}

int32_t CPGXBackdrop::AnswerSavePrompt(uint32_t id, int32_t action) {
    if (id == kMsgSavePromptSave) {
        bool saved = false;
        if (const zResult r = SavePainting(0, nullptr, saved)) return r;
        // The work is not in a file (the failure was told, or the dialog cancelled):
        // nothing that would lose it goes on, and nothing waits for another answer.
        if (!saved) {
            pendingAction = 0;
            pendingOpenFile = zCFRef();
            return 0;
        }
        switch (action) {
            case 0: QuitApplication(); return 0;
            case 1: return OpenPainting(nullptr, 0);
            case 2: pendingAction = 0; return ShowNewFilePane(0);
            case 3: pendingAction = 0; return OpenImageFile(0);
            case 4:
                pendingAction = 0;
                Send(MsgTo::kRoot, kMsgQuittingAfterDownload, this);
                QuitApplication();
                return 0;
            default: return 0;
        }
    }
    int32_t saved = 0;
    switch (action) {
        case 0:
            if (const int32_t r = Send(MsgTo::kBackbone, kMsgProjectModified, this, &saved)) return r;
            QuitApplication();
            return 0;
        case 1: return OpenPainting(nullptr, 1);
        case 2: return ShowNewFilePane(1);
        case 3: return OpenImageFile(1);
        case 4:
            pendingAction = 0;
            Send(MsgTo::kRoot, kMsgQuittingAfterDownload, this);
            if (const int32_t r = Send(MsgTo::kBackbone, kMsgProjectModified, this, &saved)) return r;
            QuitApplication();
            return 0;
        default: return 0;
    }
}

int32_t CPGXBackdrop::Broadcast(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    panes_.Broadcast(id, sender, param, set, {stencilStore.get(), &cursorManager});
    return 0;
}

int32_t CPGXBackdrop::OnHeartbeat() {
    CWidget* widget = GetRolloverWidget();
    int32_t answer = -100;
    if (stencilStore) stencilStore->HandleMessage(kMsgCursorQuery, widget, reinterpret_cast<intptr_t>(&answer), 0);
    if (answer == 0) widget = FindById(kCanvasViewId);
    // Forced: the outline that moved with the pointer shows now, not with the next
    // drawing something else asks for.
    cursorManager.UpdateCursor(widget, nullptr, 1);
    // a command tells the user of its own failure; the key or message wants no answer
    if (sprite_.IsOn()) (void)StepWalkingSprite();
    return 0;
}
