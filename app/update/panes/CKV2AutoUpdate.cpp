/*
 * Builds and runs a small pane with a turning spinner while an update query is under way. Setup
 * makes the spinner in code, sizes the panel round the widest text and binds the callbacks. Once
 * the pane is up, OnShown starts the query, and OnMessage passes its outcome to ShowUpdateDialog,
 * which hides this pane and opens the update dialog. A click on cancel hides the pane with reason
 * and value 0, and that pair makes OnHiding stop the query.
 */
#include "app/update/panes/CKV2AutoUpdate.h"

#include <algorithm>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/sound/CPGXSound.h"
#include "app/panes/kit/CKV2Control.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/core/math/zMath.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/core/time/CTimeTrack.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/widgets/effects/CWidgetEffectBase.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/widgets/image/CRotaterWidget.h"

namespace {

constexpr int32_t kClickSound = 0;
constexpr float kTurn = 6.2831855f;

// The track hangs on the spinner as user object 0, put there by Setup. The result is null for a
// null widget or when that object is of another type.
CTimeTrack* SpinTrack(CWidget* spinner) {
    return spinner ? dynamic_cast<CTimeTrack*>(spinner->GetUserObject(0)) : nullptr;
}

}  // namespace

// The state is local, so the same two words give the same answer. Of the sixteen values the low
// four bits can take, one passes: a draw of 0x3A shows the widgets, 0x3B does not.
bool AutoUpdateShowsExtra(uint32_t w0, uint32_t w1) {
    RandomState state{w0, w1};
    return (DrawRandom(state) & 0xF) == 10;
}

CKV2AutoUpdate::CKV2AutoUpdate() : CKVUpdatePane(kAutoUpdatePaneId) {}

zResult CKV2AutoUpdate::Setup() {
    CWidget* panel = rootWidget->FindById(kAutoUpdatePanelId);
    if (!panel) return kCreateObjectError;
    ListenForDismissKeys();

    if (const zResult r = SetUpPromptButton(this, rootWidget->FindById(kAutoUpdateCancelId), cancelBinding_,
                                            OnCloseHover, OnCancelClick))
        return r;

    auto* turning = new CRotaterWidget();
    if (!turning) return kCreateObjectError;
    CImage* picture = CImage::CreateFromRes(kAutoUpdateSpinnerImageId, nullptr, nullptr);
    if (!picture) {
        delete turning;
        return kResourceNotFound;
    }
    // Until the rotater accepts the picture, both objects belong to this function and must be
    // deleted here.
    if (const zResult r = turning->SetSourceImage(picture, 0)) {
        delete picture;
        delete turning;
        return r;
    }
    (void)turning->SetSize(picture->width + 1, picture->height + 1, 0);
    (void)turning->SetScale(0.97f, 0);
    turning->dirty = 1;
    turning->GetLayoutSpec()->y = 10.0f;
    (void)turning->SetVisible(1, 0);
    // The panel owns the spinner only once AddChild succeeds, so the member and the binding are
    // set after this point.
    if (panel->AddChild(turning, 0) != kSuccess) {
        delete turning;
        return kCreateObjectError;
    }
    spinner = turning;
    spinnerBinding_.Attach(turning);
    spinnerBinding_.Bind<kCallbackHeartbeat>(OnSpinnerTick, reinterpret_cast<uintptr_t>(this));
    turning->EnableEvents(kEventHeartbeat, 1);
    // The track runs from 0 to 1 and repeats; OnSpinnerTick turns that fraction into an angle.
    auto* track = new CTimeTrack(0.0f, 1.0f, 1000.0f, 360.0f, CTimeTrack::kRepeat, 1);
    if (!track) return kCreateObjectError;
    track->easing = 0;
    track->clock.Start();
    turning->SetUserObject(0, track);
    if (auto* shadow = new CWidgetEffectShadow()) {
        shadow->radius = 4.0f;
        (void)shadow->SetOffset(zCPoint(2, 2), 0);
        (void)shadow->SetOpacity(100, 0);
        // An effect the widget did not take is still ours to delete.
        if (turning->SetUnderEffect(shadow, 0, 0) != kSuccess) delete shadow;
    }

    // The width: the widest text, the spinner beside its text.
    CWidget* widthText = rootWidget->FindById(kAutoUpdateWidthTextId);
    CWidget* text = rootWidget->FindById(kAutoUpdateTextId);
    // With a width text of 200, a text of 230 and a spinner of 35, the row is 230 + 5 + 35 = 270.
    // The candidates are then 300, 220 and 310, so the panel becomes 310 wide and the root 392.
    int32_t width = std::max(kAutoUpdateMinWidth, (widthText ? widthText->GetWidth() : 0) + 20);
    int32_t row = 0;
    if (text) {
        row = text->GetWidth() + 5 + turning->GetWidth();
        width = std::max(width, row + 40);
    }
    (void)panel->SetWidth(width, 0);
    (void)rootWidget->SetSize(width + 82, panel->GetHeight() + 90, 0);
    (void)panel->SetPosition(10, 70, 0);
    // Text and spinner are centred as one row: in a panel of 310 with a row of 270 the text starts
    // at 155 - 135 = 20. The spinner reads the text's right edge, so the text must be moved first.
    if (text) {
        (void)text->SetX(width / 2 - row / 2, 0);
        (void)turning->SetX(text->bounds.right + 5, 0);
    } else {
        (void)turning->SetX(width / 2 - turning->GetWidth() / 2, 0);
    }
    (void)panel->UpdateLayout(0);

    // The panel's face, and the hover overlay's area.
    auto* face = dynamic_cast<CImWidget*>(panel);
    CImage* frame = CImage::FindOrCreateFromRes(kAutoUpdateFrameImageId, nullptr, nullptr);
    // The frame is drawn into an image of the panel's size, so this has to follow the width and
    // layout changes above.
    if (face && frame && face->SizeImageToWidget() == kSuccess && face->GetImage() &&
        StretchImageNinePart(face->GetImage(), frame, 1) == kSuccess) {
        (void)face->RefreshEffects(0);
        if (CWidgetEffectBase* overlay = panel->GetFrontEffect(1)) {
            CWidget* limit = rootWidget->FindById(kAutoUpdateLimitId);
            // Without the limit widget the hover area ends 34 above the panel's bottom edge.
            const int32_t bottom = limit ? limit->bounds.bottom : panel->GetHeight() - 34;
            (void)panel->ApplyEffect(overlay, 0);
            overlay->ClearArea(0);
            (void)overlay->AddArea(zCRect(0, 0, panel->GetWidth(), bottom), 0);
        }
    }

    (void)rootWidget->MoveBy(41, -45, 0);

    // One draw decides for both widgets, so they appear together. The second is looked up only
    // when the first exists.
    if (CWidget* extra = rootWidget->FindById(kAutoUpdateExtraId)) {
        RandomState seed;
        SeedRandomFromTime(&seed);
        const bool shown = AutoUpdateShowsExtra(seed.w0, seed.w1);
        (void)extra->SetVisible(shown ? 1 : 0, 0);
        if (CWidget* second = rootWidget->FindById(kAutoUpdateExtra2Id)) (void)second->SetVisible(shown ? 1 : 0, 0);
    }
    return kSuccess;
}

zResult CKV2AutoUpdate::OnShowing(int32_t, int32_t, intptr_t, intptr_t) {
    // Clears the glow and overlay left from an earlier showing, so the pane opens unlit.
    CWidget* cancel = rootWidget->FindById(kAutoUpdateCancelId);
    if (cancel) JumpStepTo(dynamic_cast<CTimeStep*>(cancel->GetUserObject(0)), 0.0f);
    CWidget* panel = rootWidget->FindById(kAutoUpdatePanelId);
    if (CWidgetEffectBase* overlay = panel ? panel->GetFrontEffect(1) : nullptr) (void)overlay->SetOpacity(0, 0);
    return kSuccess;
}

// The query starts only when the pane is up, because OnMessage drops answers while it is not
// shown.
zResult CKV2AutoUpdate::OnShown() {
    Send(MsgTo::kBackbone, kMsgSendUpdateQuery, this);
    return kSuccess;
}

zResult CKV2AutoUpdate::OnHiding(int32_t, int32_t, int32_t reason, int32_t value) {
    // ShowUpdateDialog hides with reason 1, so handing over the answer sends no stop.
    if (reason == 0 && value == 0) Send(MsgTo::kBackbone, kMsgStopUpdateQuery, this);
    return kSuccess;
}

int32_t CKV2AutoUpdate::OnMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) {
    // An answer that arrives after a cancel is dropped here and opens no dialog.
    if (!IsShown()) return 0;
    if (id == kMsgUpdateResults) (void)ShowUpdateDialog(kMsgUpdateResults.Arg(param));
    // A check that failed or timed out still ends in the update dialog: it opens without
    // an answer, asks the server again and reports what became of it.
    if (id == kMsgUpdateDone) (void)ShowUpdateDialog(nullptr);
    return 0;
}

zResult CKV2AutoUpdate::ShowUpdateDialog(const zCArray<zCString>* answer) {
    CPGXBackdrop* main = MainBackdrop();
    if (!main) return kBadParameter;
    // The dialog is made and found before this pane hides, so a failure up to that point leaves
    // the pane on screen.
    if (const zResult r = main->CreateUpdatePanes()) return r;
    CBackdropPane* dialog = main->Pane(CPaneKind::kUpdate);
    if (!dialog) return kCreateObjectError;
    (void)Hide(0, 0, 1, 0);
    // The answer travels as a bare pointer in the first show argument, and null tells the dialog
    // there is none.
    return dialog->Show(0, 1, reinterpret_cast<intptr_t>(answer), 0, nullptr);
}

int32_t CKV2AutoUpdate::OnCancelClick(uintptr_t data, CWidget* widget, zHandledCell* handled, zCPoint*) {
    *handled = reinterpret_cast<zHandledCell>(widget);
    auto* pane = reinterpret_cast<CKV2AutoUpdate*>(data);
    // The pane can be destroyed while the button is tracked, so it is touched afterwards only if
    // the watch still reports it alive.
    const CLifeToken::Watch lives(pane->life_);
    if (!TrackPromptButton(pane, widget, pane->life_) || !lives.Alive()) return 0;
    (void)Send(MsgTo::kRoot, kMsgPlaySound, pane, kClickSound);
    (void)pane->Hide(1, 1, 0, 0);
    return 0;
}

int32_t CKV2AutoUpdate::OnSpinnerTick(uintptr_t data, CWidget* widget) {
    auto* pane = reinterpret_cast<CKV2AutoUpdate*>(data);
    auto* turning = dynamic_cast<CRotaterWidget*>(widget);
    CTimeTrack* track = SpinTrack(widget);
    if (!pane->IsShown() || !turning || !turning->IsVisible() || !track) return 0;
    // A track value of 0.25 gives about 1.571, a quarter turn in radians.
    const float angle = track->GetValue() * kTurn;
    // An unchanged angle needs no redraw.
    if (angle == turning->angle) return 0;
    turning->angle = angle;
    turning->dirty = 1;
    (void)turning->Invalidate(0);
    return 0;
}

int32_t CKV2AutoUpdate::OnCloseHover(uintptr_t, CWidget* widget) {
    StepPromptGlow(widget, 1);
    return 0;
}
