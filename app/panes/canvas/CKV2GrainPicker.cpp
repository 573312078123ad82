/*
 * Runs the pane in which a paper grain is picked, from the first wiring of its widgets to the
 * message that tells the owner what was taken. Setup gives each slot button the slot's id and its
 * grain's name, so a released button carries its whole answer with it. Built-in grains and image
 * files both end in Choose, which stores the name in chosen_ and hides the pane with kGrainChosen;
 * OnHidden passes the name on for that reason alone. The close strip's glow runs beside this, fed
 * by a time step that the strip itself carries.
 */
#include "app/panes/canvas/CKV2GrainPicker.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/core/sound/CPGXSound.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/panes/PaneMessages.h"
#include "app/panes/kit/AttachControl.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/panes/prompt/CStringPrompt.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/imaging/transform/ImageTile.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/image/CImWidget.h"
#include "framework/text/widgets/CTxWidget.h"

namespace {

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kOpenSound = 2;
constexpr int32_t kCloseSound = 0;
constexpr uint32_t kPaneSkinId = 4151;
constexpr uint32_t kLowerLabelLanguageId = kLanguageJapanese;
constexpr int32_t kLowerLabelShift = 5;
constexpr auto kAllImagesType = static_cast<eFileType>(5);
// The hide reason that carries a choice.
constexpr int32_t kGrainChosen = 1;
constexpr float kLitOpacity = 80.0f;
constexpr float kFadeInInterval = 2.6f;
constexpr float kFadeOutInterval = 3.6f;

// The fade state sits in the strip's user object 0, where Setup puts it. The cast gives null for
// an empty slot or an object of another type, so callers test the result.
CTimeStep* StripStep(CWidget* strip) { return strip ? dynamic_cast<CTimeStep*>(strip->GetUserObject(0)) : nullptr; }

// Copies the application's grain files into the user's grain folder the first time it
// is made.
void SeedGrainFolder(zCFolderRef& folder, const zCString& name) {
    // A folder that is already there is left alone, so a grain the user removed from it does not
    // come back.
    if (folder.Exists()) return;
    (void)folder.Create();
    // Whether the folder now exists decides, not the result of Create.
    if (!folder.Exists()) return;
    zCFolderRef shipped;
    if (shipped.SetRelative(name, 0) != kSuccess || !shipped.Exists()) return;
    zCArray<zCFRef*> files;
    if (ListFolderContents(shipped, &files, nullptr) == kSuccess)
        for (int32_t i = 0; i < files.size; ++i) (void)CopyFileToFolder(*files.data[i], folder, true);
    // The list hands over its file references, so they are deleted here even when the listing
    // failed after adding some.
    for (int32_t i = 0; i < files.size; ++i) delete files.data[i];
}

}  // namespace

CKV2GrainPicker::CKV2GrainPicker() {
    rootResourceId = kGrainPickerId;
    rootKind = kPaneKindImage;
    modal = 1;
}

CKV2GrainPicker::~CKV2GrainPicker() {
    // The array holds bare pointers to the controls made in Setup, and they end with the picker.
    DeleteControls(controls);
}

zResult CKV2GrainPicker::Setup() {
    const auto self = reinterpret_cast<uintptr_t>(this);
    rootBinding_.Bind<kCallbackKeyDown>(OnKeyDown, self);
    rootWidget->EnableEvents(kEventKeys, 1);
    closeStrip = rootWidget->FindById(kGrainCloseStripId);
    CWidget* other = rootWidget->FindById(kGrainOtherButtonId);
    // The close strip and the button for other images are required, while a missing slot is merely
    // passed over further down.
    if (!closeStrip || !other) return kResourceNotFound;
    auto* step = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
    // The old step is fetched before the new one takes its place and deleted afterwards, so the
    // strip never points at a deleted object.
    zCCmdTarget* previous = closeStrip->GetUserObject(0);
    closeStrip->SetUserObject(0, step);
    delete previous;
    stripBinding_.Attach(closeStrip);
    stripBinding_.Bind<kCallbackHeartbeat>(OnCloseStripHeartbeat, self);
    stripBinding_.Bind<kCallbackLeftDown>(OnCloseStripDown, self);
    closeStrip->EnableEvents(kEventHeartbeat | kEventLeftButton, 1);

    if (InterfaceLanguageId() == kLowerLabelLanguageId)
        if (CWidget* label = rootWidget->FindById(kGrainLowLabelId)) (void)label->MoveBy(0, kLowerLabelShift, 0);
    if (auto* glow = dynamic_cast<CWidgetEffectGradient*>(rootWidget->GetFrontEffect(2))) {
        glow->blend = 1;
        (void)glow->Apply();
        // The glow covers the area above the close strip and ends at its top edge. ResetHighlight
        // and the heartbeat reach it through the same front effect number, 2.
        glow->effectRect = zCRect(0, 0, rootWidget->GetWidth(), closeStrip->bounds.top);
    }
    // Without the pane frame the picker keeps its plain face.
    CImage* skin = CImage::FindOrCreateFromRes(kPaneSkinId, nullptr, nullptr);
    if (auto* face = skin ? dynamic_cast<CImWidget*>(rootWidget) : nullptr) {
        // The face image must have the widget's size before the nine-part stretch, which draws
        // into that image.
        if (const zResult r = face->SizeImageToWidget()) return r;
        if (!face->GetImage()) return kCreateObjectError;
        if (const zResult r = StretchImageNinePart(face->GetImage(), skin, 1)) return r;
        (void)face->InvalidateBounds(0);
    }

    for (uint32_t slotId = kGrainSlotFirstId; slotId <= kGrainSlotLastId; ++slotId) {
        CWidget* slot = rootWidget->FindById(slotId);
        if (!slot) continue;
        CImage grain;
        // Slot 100960 takes image 100960 - 100880 = 80, and the next two slots take 81 and 82.
        const bool loaded = grain.GetFromRes(slotId - kGrainImageOffset, nullptr, nullptr) == kSuccess && grain.valid;
        auto* swatch = dynamic_cast<CImWidget*>(slot->FindById(kGrainSwatchId));
        if (swatch && loaded && swatch->GetImage()) {
            (void)TileImage(swatch->GetImage(), &grain, 0);
            slot->name = grain.name;
        }
        if (auto* label = dynamic_cast<CTxWidget*>(slot->FindById(kGrainLabelId))) {
            zCString text;
            if (PaneLabelText(slotId, &text)) (void)label->SetText(text, 1, 0);
        }
        CWidget* buttonWidget = slot->FindById(kGrainButtonId);
        if (!buttonWidget) continue;
        auto* button = new CKV2Button();
        if (!button) return kOutOfMemory;
        // The slot id becomes the control's id, which OnControlReleased checks against the slot
        // range.
        if (const zResult r = button->Attach(buttonWidget, this, nullptr, static_cast<int32_t>(slotId))) {
            delete button;
            return r;
        }
        // The name on the button's widget is what a choice hands on. When the image did not load,
        // the widget keeps the name it had.
        if (loaded) buttonWidget->name = grain.name;
        // Until the array has accepted the button nothing else would delete it, hence the delete
        // on both failure paths.
        if (controls.Add(button) != kSuccess) {
            delete button;
            return kCreateObjectError;
        }
    }
    if (!AttachControl<CKV2FreeButton>(other, this, controls)) return kCreateObjectError;
    return kSuccess;
}

int32_t CKV2GrainPicker::OnMessage(uint32_t id, zCCmdTarget* sender, int64_t, int32_t) {
    if (id != kMsgControlReleased.id) return 0;
    return OnControlReleased(dynamic_cast<CKV2Control*>(sender));
}

zResult CKV2GrainPicker::OnShowing(int32_t, int32_t, intptr_t arg, intptr_t) {
    (void)Send(MsgTo::kRoot, kMsgPlaySound, this, kOpenSound);
    ResetHighlight();
    // Clearing the last choice keeps a name from an earlier showing from lingering.
    chosen_ = zCString();
    if (const auto* at = reinterpret_cast<const zCPoint*>(arg)) {
        // Kept inside the window: a swatch low in a pane would put the grains and the
        // close strip below its bottom edge.
        (void)rootWidget->SetPosition(InsideParent(rootWidget, *at), 0);
    }
    return kSuccess;
}

zResult CKV2GrainPicker::OnHidden(int32_t reason, int32_t) {
    if (reason != kGrainChosen || !owner) return kSuccess;
    // The owner gets a local copy, which stays whole even if its handler opens the picker again
    // and OnShowing clears chosen_.
    const zCString name(chosen_);
    (void)Send(*owner, kMsgGrainChosen, this, &name);
    return kSuccess;
}

void CKV2GrainPicker::Choose(const zCString& name) {
    // The name is stored before Hide because OnHidden reads it from there.
    chosen_ = name;
    (void)Hide(1, 1, kGrainChosen, 0);
}

zResult CKV2GrainPicker::OnControlReleased(CKV2Control* control) {
    if (!control) return kSuccess;
    const auto id = static_cast<uint32_t>(control->id);
    if (id >= kGrainSlotFirstId && id <= kGrainSlotLastId && control->widget) {
        Choose(control->widget->name);
        return kSuccess;
    }
    // The other button is known by its widget's resource id, since it was attached without a slot
    // id.
    if (control->widget && control->widget->resourceId == kGrainOtherButtonId) return ChooseCustomGrain();
    return kSuccess;
}

void CKV2GrainPicker::ResetHighlight() {
    if (CTimeStep* step = StripStep(closeStrip)) JumpStepTo(step, 0.0f);
    if (CWidgetEffectBase* glow = rootWidget ? rootWidget->GetFrontEffect(2) : nullptr) (void)glow->SetOpacity(0, 0);
    for (int32_t i = 0; i < controls.size; ++i) (void)controls.data[i]->ClearHighlight();
}

zResult CKV2GrainPicker::ChooseCustomGrain() {
    zCFTypeList types;
    BuildFileTypeList(types, kFirstReadWriteType, kAllImagesType);
    (void)types.SetSelectedType(kAllImagesType);  // a type the list lacks leaves its first one selected
    zCFRef file;
    zCFolderRef folder;
    // If the support folder or the grain folder cannot be had, file stays unset and the dialog is
    // opened all the same.
    if (GetSupportFolder(folder) == kSuccess) {
        const zCString name = PresetStringField(kGrainFolderNameStringId);
        if (folder.Append(name) == kSuccess) {
            SeedGrainFolder(folder, name);
            folder.GetFileRef(zCString(u""), file);
        }
    }
    // The guard spans just the file dialog and is released before an error is reported or the pane
    // is hidden.
    std::optional<CBackdropStateGuard> hold;
    if (CBackdrop* backdrop = BackdropOf(rootWidget)) hold.emplace(backdrop);
    const zResult asked = ChooseOpenFile(file, &types);
    hold.reset();
    if (asked == kHandledResult) return kSuccess;
    zCFile stream;
    // The tests run in order: the file is opened only after a successful dialog and examined only
    // once it is open.
    if (asked != kSuccess || stream.Open(file, zCFile::kReadOnly) != kSuccess || !IsImageFile(&stream)) {
        ReportAppError(kStreamError, kGrainFileFailedStringId);
        return kSuccess;
    }
    (void)stream.Close();  // closing after use: the work it ends is already done or reported
    // A grain from a file goes by its path string, whereas a built-in one goes by its image's
    // name; the owner receives both in the same message.
    Choose(file.GetPathString());
    return kSuccess;
}

int32_t CKV2GrainPicker::OnKeyDown(uintptr_t data, CWidget* widget, zHandledCell* handled, int32_t key) {
    // Both keys close with reason 0, so OnHidden tells the owner nothing.
    if (key != kKeyReturn && key != kKeyEscape) return 0;
    *handled = reinterpret_cast<zHandledCell>(widget);
    (void)reinterpret_cast<CKV2GrainPicker*>(data)->Hide(1, 1, 0, 0);
    return 0;
}

int32_t CKV2GrainPicker::OnCloseStripHeartbeat(uintptr_t data, CWidget* strip) {
    auto* picker = reinterpret_cast<CKV2GrainPicker*>(data);
    CTimeStep* step = StripStep(strip);
    CWidget* root = strip ? strip->parent : nullptr;
    CWidgetEffectBase* glow = root ? root->GetFrontEffect(2) : nullptr;
    if (!step) return 0;
    CBackdrop* backdrop = BackdropOf(strip);
    const bool over = backdrop && backdrop->GetRolloverWidget() == strip;
    // The step is retargeted only when its target differs from the wanted one. Otherwise each beat
    // would start the fade afresh.
    if (over && step->target != kLitOpacity) {
        step->interval = kFadeInInterval;
        RetargetStep(step, kLitOpacity);
    } else if (!over && step->target != 0.0f) {
        step->interval = kFadeOutInterval;
        RetargetStep(step, 0.0f);
    }
    const float now = step->running ? step->StepValue() : step->current;
    const int32_t opacity = static_cast<int32_t>(std::lround(now));
    // Opacity is set only when the rounded value moves: going from 41.1 to 41.4 leaves it at 41
    // and causes no redraw.
    if (glow && opacity != glow->GetOpacity()) (void)glow->SetOpacity(opacity, 1);
    (void)picker;
    return 0;
}

int32_t CKV2GrainPicker::OnCloseStripDown(uintptr_t data, CWidget* strip, zHandledCell* handled, zCPoint*) {
    auto* picker = reinterpret_cast<CKV2GrainPicker*>(data);
    *handled = reinterpret_cast<zHandledCell>(strip);
    // The picker may be destroyed while the press is tracked. The watch is a local, so it can be
    // asked before the picker is touched again.
    const CLifeToken::Watch lives(picker->life_);
    if (!TrackPromptButton(picker, strip, picker->life_) || !lives.Alive()) return 0;
    (void)Send(MsgTo::kRoot, kMsgPlaySound, picker, kCloseSound);
    (void)picker->Hide(1, 1, 0, 0);
    return 0;
}
