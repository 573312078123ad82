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
        case kMsgBackbone0011: (void)RestoreCoveredWidgets(); break;
        case kMsgViewClick: (void)ToggleAllPanes(1); break;
        case kMsgBackdrop0019: (void)HideAllPanes(1); break;
        case kMsgBackdrop001A: (void)RestorePanes(1); break;
        case kMsgBackdrop001B: (void)ShowAboutPane(); break;
        case kMsgBackdrop001C: {
            if (const int32_t r = Query(MsgTo::kBackbone, kMsgBackbone000E, this, &modifiedAnswer)) return r;
            // Without a save prompt nobody would answer: the caller goes on by itself.
            CBackdropPane* prompt = Pane(CPaneKind::kSavePrompt);
            return prompt ? prompt->Show(1, 1, static_cast<intptr_t>(param), 0, nullptr) : kHandledResult;
        }
        case kMsgBackdrop001D:
        case kMsgBackdrop001E: return AnswerSavePrompt(id, static_cast<int32_t>(param));
        case kMsgBackdrop001F:
            if (param == 2) pendingAction = 0;
            return 0;
        // a command tells the user of its own failure; the key or message wants no answer
        case kMsgBackdrop0020: (void)OpenHelpDocument(); return 0;
        case kMsgPlaySound: return sound.HandleMessage(id, sender, param, set);
        case kMsgShowLayerTransformPanel: (void)ShowLayerTransformPanel(static_cast<intptr_t>(param)); break;
        case kMsgBackdrop103D:
            if (set) {
                const int32_t* restore = kMsgBackdrop103D.Arg(param);
                return FadePanes(restore ? *restore : 0, 1, 1);
            }
            if (int32_t* answer = kMsgBackdrop103D.QueryArg(param)) *answer = steppedAside.size != 0 ? 1 : 0;
            break;
        // a command tells the user of its own failure; the key or message wants no answer
        case kMsgBackdrop1072: (void)OpenWebPage(); return 0;
        case kMsgBackdrop1073: (void)OpenSecondDocument(); return 0;
        case kMsgBackdrop1075: (void)UpdateWindowTitle(); break;
        case kMsgBackdrop108C:
            if (int32_t* count = kMsgBackdrop108C.QueryArg(param)) *count = transientPanes.size;
            break;
        case kMsgBackdrop108D:
            // a command tells the user of its own failure; the key or message wants no answer
            (void)CloseTransientPanes(reinterpret_cast<CBackdropPane*>(static_cast<intptr_t>(param)), 0);
            break;
        case kMsgBackdrop108E:
            if (CBackdropPaneQuery* query = kMsgBackdrop108E.QueryArg(param))
                if (query->index >= 0 && query->index < transientPanes.size)
                    query->pane = transientPanes.data[query->index];
            break;
        case kMsgBackdrop108F:
            if (const CBackdropPaneLoadRequest* request = kMsgBackdrop108F.Arg(param))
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
    if (id == kMsgBackdrop001D) {
        if (const zResult r = SavePainting(0, nullptr)) return r;
        switch (action) {
            case 0: QuitApplication(); return 0;
            case 1: return OpenPainting(nullptr, 0);
            case 2: pendingAction = 0; return ShowNewFilePane(0);
            case 3: pendingAction = 0; return OpenImageFile(0);
            case 4:
                pendingAction = 0;
                Send(MsgTo::kRoot, kMsgUpdate1071, this);
                QuitApplication();
                return 0;
            default: return 0;
        }
    }
    int32_t saved = 0;
    switch (action) {
        case 0:
            if (const int32_t r = Send(MsgTo::kBackbone, kMsgBackbone000E, this, &saved)) return r;
            QuitApplication();
            return 0;
        case 1: return OpenPainting(nullptr, 1);
        case 2: return ShowNewFilePane(1);
        case 3: return OpenImageFile(1);
        case 4:
            pendingAction = 0;
            Send(MsgTo::kRoot, kMsgUpdate1071, this);
            if (const int32_t r = Send(MsgTo::kBackbone, kMsgBackbone000E, this, &saved)) return r;
            QuitApplication();
            return 0;
        default: return 0;
    }
}

int32_t CPGXBackdrop::Broadcast(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) {
    const auto pass = [&](CBackdropPane* pane) {
        if (pane) pane->HandleMessage(id, sender, param, set);
    };
    pass(Pane(CPaneKind::kCleanBrush));
    pass(Pane(CPaneKind::kLayerStack));
    pass(Pane(CPaneKind::kSwatchFloater));
    pass(Pane(CPaneKind::kToolbox));
    if (stencilStore) stencilStore->HandleMessage(id, sender, param, set);
    pass(Pane(CPaneKind::kStencilPicker));
    pass(Pane(CPaneKind::kLayerTransform));
    pass(Pane(CPaneKind::kColourPicker));
    pass(Pane(CPaneKind::kPopupManager));
    pass(Pane(CPaneKind::kMenuBar));
    pass(Pane(CPaneKind::kTraceControls));
    pass(Pane(CPaneKind::kToolPicker));
    pass(Pane(CPaneKind::kToolControls));
    pass(Pane(CPaneKind::kNewFile));
    pass(Pane(CPaneKind::kLayerInfo));
    pass(SecondLayerInfo());
    pass(Pane(CPaneKind::kAutoUpdate));
    if (id == kMsgCursorQuery)
        for (int32_t i = 0; i < transientPanes.size; ++i) pass(transientPanes.data[i]);
    pass(Pane(CPaneKind::kUpdate));
    pass(Pane(CPaneKind::kDownload));
    cursorManager.HandleMessage(id, sender, param, set);
    return 0;
}

int32_t CPGXBackdrop::OnHeartbeat() {
    CWidget* widget = GetRolloverWidget();
    int32_t answer = -100;
    if (stencilStore) stencilStore->HandleMessage(kMsgCursorQuery, widget, reinterpret_cast<intptr_t>(&answer), 0);
    if (answer == 0) widget = FindById(kCanvasViewId);
    cursorManager.UpdateCursor(widget, nullptr, 0);
    // a command tells the user of its own failure; the key or message wants no answer
    if (spriteState != 0) (void)StepWalkingSprite();
    return 0;
}
