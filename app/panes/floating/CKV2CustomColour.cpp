#include "app/panes/floating/CKV2CustomColour.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/FileReports.h"
#include "app/core/sound/CPGXSound.h"
#include "app/panes/PaneKinds.h"
#include "app/panes/colour/CColPick.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/HeldPress.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageCopy.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kClickSound = 0;
constexpr float kGlowLit = 80.0f;
constexpr float kGlowLitInterval = 2.6f;
constexpr float kGlowRestInterval = 3.6f;

}  // namespace

CKV2CustomColour::CKV2CustomColour() {
    rootResourceId = kCustomColourId;
    rootKind = kPaneKindImage;
    handleId = kCustomColourHandleId;
    modal = 1;
}

zResult CKV2CustomColour::Setup() {
    rootBinding_.Bind<kCallbackKeyDown>(OnFrameKey, reinterpret_cast<uintptr_t>(this));
    rootBinding_.Bind<kCallbackLeftDown>(DragFrame, reinterpret_cast<uintptr_t>(this));
    rootWidget->EnableEvents(kEventKeys | kEventLeftButton, 1);
    // The handle drags the frame instead of collapsing it.
    if (handle) handleBinding_.Bind<kCallbackLeftDown>(DragFrame, reinterpret_cast<uintptr_t>(this));
    const struct {
        int32_t id;
        CWidgetBinding* binding;
    } buttons[] = {{kCustomColourOkId, &okBinding_}, {kCustomColourCancelId, &cancelBinding_}};
    for (const auto& entry : buttons) {
        CWidget* button = rootWidget->FindById(static_cast<uint32_t>(entry.id));
        if (!button) return kResourceNotFound;
        auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
        if (!step) return kCreateObjectError;
        zCCmdTarget* previous = button->GetUserObject(0);
        button->SetUserObject(0, step);
        delete previous;
        entry.binding->Attach(button);
        entry.binding->Bind<kCallbackHeartbeat>(OnFrameButtonHeartbeat, reinterpret_cast<uintptr_t>(this));
        entry.binding->Bind<kCallbackLeftDown>(OnFrameButtonPressed, reinterpret_cast<uintptr_t>(this));
        button->EnableEvents(kEventHeartbeat | kEventLeftButton, 1);
    }
    return kSuccess;
}

void CKV2CustomColour::FadePanes(int32_t restore) {
    const int32_t word = restore;
    (void)Send(MsgTo::kRoot, kMsgStepPanesAside, this, &word);
}

zResult CKV2CustomColour::OnShowing(int32_t, int32_t, intptr_t, intptr_t) {
    for (int32_t id : {kCustomColourOkId, kCustomColourCancelId}) {
        CWidget* button = rootWidget->FindById(static_cast<uint32_t>(id));
        if (CTimeStep* step = GlowStep(button)) JumpStepTo(step, 0.0f);
        if (CWidgetEffectBase* glow = button ? button->GetFrontEffect(0) : nullptr) (void)glow->SetOpacity(0, 0);
    }
    rootWidget->BringToFront(0);
    if (CWidget* parent = rootWidget->parent) {
        const int32_t cx = parent->GetWidth() / 2;
        const int32_t cy = parent->GetHeight() / 2;
        const int32_t w = rootWidget->GetWidth();
        const int32_t h = rootWidget->GetHeight();
        (void)rootWidget->SetPosition(cx - (w - kCustomFrameLeft - kCustomFrameRight) / 2 - kCustomFrameLeft,
                                      cy - (h - kCustomFrameTop - kCustomFrameBottom) / 2 - kCustomFrameTop, 0);
    }
    FadePanes(0);
    return kSuccess;
}

zResult CKV2CustomColour::OnHidden(int32_t reason, int32_t) {
    hideReason = reason;
    return kSuccess;
}

CImage* CKV2CustomColour::CapturePicture(zResult* result) {
    *result = kCreateObjectError;
    CBackdrop* window = BackdropOf(rootWidget);
    if (!window || !window->offscreen) return nullptr;
    zCRect area = rootWidget->bounds;
    area.left += kCustomFrameLeft;
    area.top += kCustomFrameTop;
    area.right -= kCustomFrameRight;
    area.bottom -= kCustomFrameBottom;
    if (rootWidget->parent) rootWidget->parent->RectToWindow(area);
    if (area.right <= area.left || area.bottom <= area.top) return nullptr;
    // The frame is gone from the window: what the window shows there now is what lay
    // under it.
    (void)window->InvalidateRect(area, 0);
    window->RenderDirtyArea();
    auto picture = std::make_unique<CImage>(area.right - area.left, area.bottom - area.top);
    if (!picture->valid) return nullptr;
    if (window->offscreen->IsCompressed() && window->offscreen->Decompress() != kSuccess) return nullptr;
    CImNav from(window->offscreen, &area);
    CImNav to(picture.get(), nullptr);
    if (!from.valid || !to.valid || from.width != to.width || from.height != to.height) return nullptr;
    if (CopyNav(&to, &from) != kSuccess) return nullptr;
    *result = kSuccess;
    return picture.release();
}

zResult CKV2CustomColour::SavePicture(CImage& picture, uint32_t* textId) {
    *textId = kCustomColourCaptureFailedId;
    zCFolderRef folder;
    if (GetSupportFolder(folder) != kSuccess) return kCreateObjectError;
    if (folder.Append(PaneText(kCustomColourFolderNameId)) != kSuccess) return kCreateObjectError;
    if (folder.Create() != kSuccess) return kCreateObjectError;
    *textId = kCustomColourSaveFailedId;
    zCFTypeList types;
    BuildFileTypeList(types, kFirstReadWriteType);
    (void)types.SelectTypeByName(zCString(u"PNG"));
    zCString path = folder.GetPath();
    path += PaneText(kCustomColourFileNameId);
    zCFRef file(path);
    const zResult asked = ChooseSaveFile(file, &types);
    if (asked == kHandledResult) return kHandledResult;
    if (asked != kSuccess) return kStreamError;
    eFileType type = file.GetImportFileType();
    if (type == eFileType(0)) type = types.selected;
    // Written beside the chosen file and renamed over it: a failed write leaves a file
    // that was there as it was, and is told here by the file's name and the system's
    // reason.
    zCSaveBeside beside;
    zCFile stream;
    zResult written = beside.Begin(file, stream);
    if (written == kSuccess) written = SaveImageByType(&stream, picture, type);
    if (written == kSuccess) written = beside.Commit(stream);
    if (written == kSuccess) return kSuccess;
    ReportWriteProblem(written, file);
    return kHandledResult;
}

zResult CKV2CustomColour::OnHideFinished() {
    if (hideReason == kCustomColourOkId) {
        zResult captured = kSuccess;
        std::unique_ptr<CImage> picture(CapturePicture(&captured));
        if (!picture) {
            ReportAppError(kCreateObjectError, kCustomColourCaptureFailedId);
        } else {
            uint32_t textId = 0;
            const zResult saved = SavePicture(*picture, &textId);
            if (saved == kSuccess) {
                CPGXBackdrop* main = MainBackdrop();
                auto* picker = PaneIn<CColPick>(main);
                if (picker) (void)picker->SetCustomPickerImage(picture.get(), 1);
            } else if (saved != kHandledResult) {
                ReportAppError(saved, textId);
            }
        }
    }
    FadePanes(1);
    return kSuccess;
}

int32_t CKV2CustomColour::OnFrameKey(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2CustomColour*>(data);
    if (key == kKeyReturn) return pane->Hide(0, 1, kCustomColourOkId, 0);
    if (key == kKeyEscape) return pane->Hide(1, 1, 0, 0);
    return 0;
}

int32_t CKV2CustomColour::OnFrameButtonPressed(uintptr_t data, CWidget* button, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(button);
    auto* pane = reinterpret_cast<CKV2CustomColour*>(data);
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, button, pane->life_) || !lives.Alive()) return 0;
    (void)Send(MsgTo::kRoot, kMsgPlaySound, pane, kClickSound);
    const auto id = static_cast<int32_t>(button->resourceId);
    return pane->Hide(id == kCustomColourOkId ? 1 : 0, 1, id, 0);
}

int32_t CKV2CustomColour::OnFrameButtonHeartbeat(uintptr_t, CWidget* button) {
    CTimeStep* step = GlowStep(button);
    CWidgetEffectBase* glow = button->GetFrontEffect(0);
    if (!step || !glow) return 0;
    CBackdrop* window = BackdropOf(button);
    const bool over = window && window->GetRolloverWidget() == button;
    if (over && step->target != kGlowLit) {
        step->interval = kGlowLitInterval;
        RetargetStep(step, kGlowLit);
    } else if (!over && step->target != 0.0f) {
        step->interval = kGlowRestInterval;
        RetargetStep(step, 0.0f);
    }
    const float now = step->running ? step->StepValue() : step->current;
    const auto opacity = static_cast<int32_t>(std::lround(now));
    if (opacity != glow->GetOpacity()) (void)glow->SetOpacity(opacity, 1);
    return 0;
}

int32_t CKV2CustomColour::DragFrame(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2CustomColour*>(data);
    CWidget* root = pane->rootWidget;
    CBackdrop* window = BackdropOf(widget);
    if (!root || !window) return 0;
    CCursorStateGuard cursors;
    zCPoint last = PaneMouseGlobal();
    window->PointFromGlobal(last);
    const HeldPressEnd end = FollowHeldPress(
        widget, pane->life_,
        [&] {
            zCPoint now = PaneMouseGlobal();
            window->PointFromGlobal(now);
            if (now.x == last.x && now.y == last.y) return true;
            CWidget* parent = root->parent;
            const int32_t pw = parent ? parent->GetWidth() : window->GetWidth();
            const int32_t ph = parent ? parent->GetHeight() : window->GetHeight();
            const int32_t x = std::max(
                std::min(root->bounds.left + now.x - last.x, pw - root->GetWidth() + kCustomFrameRight),
                -kCustomFrameLeft);
            const int32_t y = std::max(
                std::min(root->bounds.top + now.y - last.y, ph - root->GetHeight() + kCustomFrameRight),
                -kCustomFrameTop);
            (void)root->SetPosition(x, y, 1);
            last = now;
            return true;
        },
        {.watchWidget = false});
    if (end == HeldPressEnd::kGone) return 0;
    return 0;
}
