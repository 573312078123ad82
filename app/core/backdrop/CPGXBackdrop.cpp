/*
 * Builds the main window's contents once its widget tree is loaded, then makes further panes when
 * they are first asked for. OnTreeLoaded wires the canvas view, cursors, start-up panes, notices
 * and preferences in a fixed order and returns early on an error it cannot go on from. The methods
 * that show a pane get it from the registry, which runs a set-up callback and hands back an
 * outcome; ReportFirstUse turns a bad outcome into a message. ShowFloatingColour passes its errors
 * to the caller, while the other Show methods report them and return kSuccess.
 */
#include "app/core/backdrop/CPGXBackdrop.h"

#include <cmath>
#include <cstdio>

#include "app/core/CoreMessages.h"
#include "app/core/app/CPGXApp.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/update/UpdateServer.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/tools/ToolMessages.h"
#include "framework/core/base/zError.h"
#include "framework/core/time/CTimeStep.h"
#include "framework/shell/CAppMac.h"
#include "framework/widgets/image/CImWidget.h"

zCServiceSlot<CPaneFactory> gPaneFactory;

// Takes ownership of the image even though it returns null, so the caller must not use the image
// after the call.
CStencilHandle* CStencilStore::AddImageStencil(CImage8* image, int32_t, int32_t, const zCPoint&) {
    // A store without image stencils lets the image go.
    delete image;
    return nullptr;
}

namespace {

// Strings of the first-use panes' reports.
constexpr uint32_t kAutoUpdateFailedId = 0xB2D05F12;
constexpr uint32_t kAboutFailedId = 0xB2D05E1D;
constexpr uint32_t kUpdateFailedId = 0xB2D05F07;
constexpr uint32_t kStencilPickerFailedId = 0xB2D05F3F;
constexpr uint32_t kCustomColourFailedId = 0xB2D05F02;
constexpr uint32_t kResizeFailedId = 0xB2D05EF4;
constexpr uint32_t kFloatingColourFailedId = 0xB2D05E22;
constexpr uint32_t kTransformMemoryId = 0xB2D05F7F;
constexpr uint32_t kLayerInfoFailedId = 0xB2D05F85;
constexpr uint32_t kNumericColourFailedId = 0xB2D05EFE;
constexpr uint32_t kPaintingTypeNameId = 0xB2D05E02;
constexpr uint32_t kPaintingTypeExtensionId = 0xB2D05E03;

// The start-up panes in their order, with whether they are docked.
struct StartupPane {
    CPaneKind kind;
    bool docked;
};
// OnTreeLoaded creates the panes in this order and does extra work right after kNewFile, so moving
// that entry also moves the loading of the sounds and the first notice. A docked entry is also
// handed to the registry's Dock.
constexpr StartupPane kStartupPanes[] = {
    {CPaneKind::kCleanBrush, true},     {CPaneKind::kNewFile, false},       {CPaneKind::kBusy, false},
    {CPaneKind::kProgress, false},      {CPaneKind::kSavePrompt, false},    {CPaneKind::kColourPicker, true},
    {CPaneKind::kToolPicker, true},     {CPaneKind::kToolControls, true},   {CPaneKind::kLayerStack, true},
    {CPaneKind::kTraceControls, false}, {CPaneKind::kPaperControls, false}, {CPaneKind::kMenuBar, true},
    {CPaneKind::kStringPrompt, false},  {CPaneKind::kNumericEntry, false},  {CPaneKind::kGrainPicker, false},
    {CPaneKind::kPopupManager, false},  {CPaneKind::kSwatchFloater, true},  {CPaneKind::kToolbox, true},
};

}  // namespace

// Both cursor services are installed before the body runs, so the factory makes the stencil store
// with them in place. Without a factory, or when it returns null, the store stays null, and later
// uses test for that.
CPGXBackdrop::CPGXBackdrop()
    : cursorManagerInstalled_(std::make_unique<zCServiceScope<CKV2CursorManager>>(gCursorManager, &cursorManager)),
      cursorRootInstalled_(std::make_unique<zCServiceScope<CCursorRoot>>(gCursorRoot, &cursorRoot_)) {
    SetWidgetRollover(1);
    if (CPaneFactory* factory = gPaneFactory.Get()) {
        stencilStore.reset(factory->MakeStencilStore());
        if (stencilStore) stencilInstalled_ = std::make_unique<zCServiceScope<CStencilService>>(gStencilService, stencilStore.get());
    }
}

// The panes go first, while the stencil and cursor services they may call are still installed. The
// stencil service leaves its slot before the store itself is destroyed with the members, so the
// slot does not point at a freed store.
CPGXBackdrop::~CPGXBackdrop() {
    panes_.Clear();
    if (stencilStore) stencilStore->FreeStencilImages();
    stencilInstalled_.reset();
    cursorRootInstalled_.reset();
    cursorManagerInstalled_.reset();
    // The backbone holds a plain pointer to the port, which dies with this object. It is cleared
    // only if it still points here, so a port set by another backdrop stays.
    if (auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get()))
        if (backbone->CanvasHost().windowView == &canvasPort) backbone->CanvasHost().windowView = nullptr;
}

zResult CPGXBackdrop::OnAttachedToWindow() { return OnTreeLoaded(); }

int32_t CPGXBackdrop::IsPointerOverCanvas() {
    CWidget* widget = GetRolloverWidget();
    // Only the view widget itself counts: when the rollover widget is another one, such as part of
    // a pane, the answer is 0.
    return widget && widget->resourceId == kCanvasViewId ? 1 : 0;
}

int32_t CPGXBackdrop::IsSpaceHeld() {
    auto* app = dynamic_cast<CAppMac*>(gApplication.Get());
    return app ? app->IsKeyDown(kSpaceKeyCode) : 0;
}

void CPGXBackdrop::AttachFadeClock(CWidget* notice, float value) {
    // The clock gets the resting value for both of its first two arguments and is kept as the
    // notice's user object 0, so code that fades the notice has to look for it there.
    auto* clock = new CTimeStep(value, value, 1.0f, 1.0f, 1);
    if (!clock) return;
    notice->SetUserObject(0, clock);
    notice->SetHeartbeatCallback(OnOverlayHeartbeat, reinterpret_cast<uintptr_t>(this));
}

void CPGXBackdrop::AddCursorWidgets() {
    for (uint32_t id = kFirstCursorId; id <= kLastCursorId; ++id) {
        CImWidget* cursor = CImWidget::CreateFromRes(id, nullptr, nullptr);
        if (!cursor) continue;
        const CWidgetLayoutSpec* spec = cursor->GetLayoutSpec();
        // A cursor's resource carries its hot spot as the layout position, and the cast drops any
        // fraction. Ids that give no widget were skipped above, so gaps between the first and last
        // id do no harm.
        const zCPoint hotSpot(static_cast<int32_t>(spec->x), static_cast<int32_t>(spec->y));
        // The list owns a cursor it took; one it could not take goes.
        if (AddCursor(cursor, hotSpot) != kSuccess) delete cursor;
    }
}

zResult CPGXBackdrop::CreateStartupPane(CPaneKind kind, bool docked) {
    const CPaneRegistry::Made made = panes_.MakeOnce(kind, [kind](CBackdropPane& pane) {
        // The popup manager is set up through its role's Init instead of Create, and a pane of
        // that kind without the role counts as a failed set-up.
        if (kind != CPaneKind::kPopupManager) return pane.Create(nullptr, nullptr);
        CPopupManagerRole* popups = PaneRole<CPopupManagerRole>(&pane);
        return popups ? popups->Init() : kBadParameter;
    });
    switch (made.outcome) {
        // A kind the factory does not provide is no error, so the program starts without that
        // pane. One that could not be made or set up ends the whole start-up with its code.
        case CPaneRegistry::FirstUse::kNotProvided: return kSuccess;
        case CPaneRegistry::FirstUse::kNotMade: return kCreateObjectError;
        case CPaneRegistry::FirstUse::kNotSetUp: return made.setUp;
        case CPaneRegistry::FirstUse::kReady: break;
    }
    if (docked) panes_.Dock(made.pane);
    return kSuccess;
}

// The canvas view and both notices must be in the tree, and a missing one ends the load with
// kResourceNotFound; the resize grip may be absent. An early return leaves the steps already done
// in place.
zResult CPGXBackdrop::OnTreeLoaded() {
    Send(MsgTo::kBackbone, kMsgCreateEngine, this);

    canvasView = FindById(kCanvasViewId);
    if (!canvasView) return kResourceNotFound;
    canvasPort.SetWidget(canvasView, this);
    // The port is given its widget first, so code that reaches it through the backbone does not
    // find it empty.
    if (auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get())) backbone->CanvasHost().windowView = &canvasPort;
    if (stencilStore) {
        // An empty mask is sized again when the view changes.
        (void)guideMask.SetSize(GetWidth(), GetHeight());
        stencilStore->SetGuideMask(&guideMask);
        // A stencil store that cannot take the view only misses its updates.
        (void)stencilStore->AttachView(this);
    }
    // With the relative flags set, 1.0 stands for the parent's full width and height, so the view
    // keeps filling its parent when the window changes size.
    CWidgetLayoutSpec* spec = canvasView->GetLayoutSpec();
    spec->width = 1.0f;
    spec->height = 1.0f;
    spec->widthRelative = 1;
    spec->heightRelative = 1;
    if (const zResult r = canvasView->SetPosition(0, 0, 0)) return r;
    canvasView->SetOpaque(1);

    AddCursorWidgets();

    for (const StartupPane& startup : kStartupPanes) {
        if (const zResult r = CreateStartupPane(startup.kind, startup.docked)) return r;
        // The rest of the body runs once, after the kNewFile pane, so the hidden-panes notice and
        // the sounds are ready before kBusy and the later panes are created.
        if (startup.kind != CPaneKind::kNewFile) continue;
        hiddenPanesNotice = FindById(kHiddenPanesNoticeId);
        if (!hiddenPanesNotice) return kResourceNotFound;
        AttachFadeClock(hiddenPanesNotice, kHiddenPanesNoticeFade);
        if (const zResult r = sound.LoadSounds()) return r;
    }

    noticeOverlay = FindById(kNoticeOverlayId);
    if (!noticeOverlay) return kResourceNotFound;
    AttachFadeClock(noticeOverlay, kNoticeOverlayFade);

    resizeGrip = FindById(kResizeGripId);
    if (resizeGrip) {
        if (const zResult r = resizeGrip->SetVisible(1, 0)) return r;
        // Raised only now, after the start-up panes exist, so the grip lies in front of what they
        // added to the tree.
        resizeGrip->BringToFront(0);
        resizeGrip->SetLeftDownCallback(OnResizeGripDown, reinterpret_cast<uintptr_t>(this));
    }

    paintingType.fileType = static_cast<eFileType>(kPaintingFileTypeId);
    paintingType.name = PresetStringField(kPaintingTypeNameId);
    paintingType.extensions = PresetStringField(kPaintingTypeExtensionId);
    paintingType.osType = kPaintingTypeCode;
    paintingType.mimeTypes = zCString(u"");

    // Holding the space bar during the start skips the preferences, which gives the user a way to
    // start with the defaults.
    if (!IsSpaceHeld()) (void)ReadPreferences();  // missing or damaged preferences leave the defaults

    // Sent after the preferences are read, because they may name the current tool. A nonzero
    // answer becomes the result of the load.
    if (const int32_t r = Send(MsgTo::kBackbone, kMsgToolChanged, this, currentToolId)) return r;
    CheckForUpdates();
    return kSuccess;
}

// Opens the automatic update pane when the setting allows it and the last check is long enough
// ago. It returns nothing, so trouble here does not stop the start.
void CPGXBackdrop::CheckForUpdates() {
    int32_t enabled = 0;
    Query(MsgTo::kBackbone, kMsgAutoUpdateCheck, this, &enabled);
    if (!enabled) return;
    const std::time_t now = CurrentTime();
    const double seconds = std::difftime(now, static_cast<std::time_t>(lastUpdateCheck));
    // A stored time of 0 means no check yet, and a time that is not in the past is ignored; both
    // lead straight to a check.
    if (lastUpdateCheck != 0 && seconds > 0) {
        // Rounding to whole days puts the limit at 6.5 days: 6.4 days rounds to 6 and returns,
        // while 6.5 rounds to 7 and goes on.
        const double days = std::round(seconds / 60.0 / 60.0 / 24.0);
        if (days <= 6) return;
    }
    // A server that cannot exist would greet every start with a failure: the log says
    // why nothing was asked, and Help's check still asks and reports.
    if (auto* backbone = dynamic_cast<CPGXBackbone*>(gBackbone.Get());
        backbone && IsPlaceholderUpdateServer(backbone->GetUpdateServer())) {
        std::fprintf(stderr, "Kelvran: no automatic update check: the update server \"%s\" is a placeholder.\n",
                     UpdateServerHost(backbone->GetUpdateServer()).ToUTF8().c_str());
        return;
    }
    const CPaneRegistry::Made made = panes_.MakeOnce(CPaneKind::kAutoUpdate, CreatePane(nullptr, nullptr));
    ReportFirstUse(made, kAutoUpdateFailedId, kAutoUpdateFailedId, true);
    if (!made.pane) return;
    (void)made.pane->Show(0, 0, 0, 0, nullptr);  // pane layout is best effort: a pane that cannot move keeps its place
    // Stored only once there is a pane, so when none could be made, or the server is a
    // placeholder, the old time stays and the next start tries again.
    lastUpdateCheck = static_cast<int32_t>(now);
}

// How a first-use pane's failure is told: through the application's report, or with the
// string's text through the framework's.
void CPGXBackdrop::ReportPaneFailure(uint32_t stringId, bool framework, zResult code) {
    if (framework)
        ::ReportError(code, PresetStringField(stringId).ToSystemCString());
    else
        ReportAppError(code, stringId);
}

// Stays silent for a pane that is ready and for a kind the factory does not provide. Passing 0 as
// notSetUpId also silences a failed set-up, for callers that return its code themselves.
void CPGXBackdrop::ReportFirstUse(const CPaneRegistry::Made& made, uint32_t notMadeId, uint32_t notSetUpId,
                                  bool framework) {
    // A pane not made is memory that ran out, and is told as such.
    if (made.outcome == CPaneRegistry::FirstUse::kNotMade) ReportPaneFailure(notMadeId, framework, kOutOfMemory);
    if (made.outcome == CPaneRegistry::FirstUse::kNotSetUp && notSetUpId) ReportPaneFailure(notSetUpId, framework);
}

// The pointers are captured by value, so the returned set-up may outlive this call, but the
// widgets must still exist when it runs. A null parent gives the pane its own window root.
CPaneRegistry::SetUp CPGXBackdrop::CreatePane(CWidget* owner, CWidget* parent) {
    return [owner, parent](CBackdropPane& pane) { return pane.Create(owner, parent); };
}

// Makes the pane if needed and then calls open each time there is one, not just on first use.
// Every failure is reported here, so the result is kSuccess either way.
template <class Open>
zResult CPGXBackdrop::ShowFirstUse(CPaneKind kind, uint32_t stringId, Open open) {
    const CPaneRegistry::Made made = panes_.MakeOnce(kind, CreatePane(nullptr, nullptr));
    ReportFirstUse(made, stringId, stringId, false);
    if (made.pane && open(made.pane) != kSuccess) ReportAppError(kCreateObjectError, stringId);
    return kSuccess;
}

zResult CPGXBackdrop::ShowAboutPane() {
    return ShowFirstUse(CPaneKind::kAbout, kAboutFailedId,
                        [](CBackdropPane* p) { return p->Show(1, 1, 0, 0, nullptr); });
}

zResult CPGXBackdrop::ShowCustomColourPane() {
    return ShowFirstUse(CPaneKind::kCustomColour, kCustomColourFailedId,
                        [](CBackdropPane* p) { return p->Show(1, 1, 0, 0, nullptr); });
}

zResult CPGXBackdrop::ShowResizePane(int32_t flag) {
    // Any nonzero flag reaches the pane as 1.
    return ShowFirstUse(CPaneKind::kResize, kResizeFailedId,
                        [flag](CBackdropPane* p) { return p->Show(1, 1, flag != 0, 0, nullptr); });
}

zResult CPGXBackdrop::CreateUpdatePanes() {
    // The update pane stands for the pair: once it exists nothing is made again. Without a factory
    // there is nothing to make and nothing to report.
    if (Pane(CPaneKind::kUpdate) || !gPaneFactory.Get()) return kSuccess;
    for (CPaneKind kind : {CPaneKind::kUpdate, CPaneKind::kDownload}) {
        const CPaneRegistry::Made made = panes_.MakeOnce(kind, CreatePane(nullptr, nullptr));
        ReportFirstUse(made, kUpdateFailedId, kUpdateFailedId, false);
        // Either failure has been reported by now and ends the loop, so trouble with the update
        // pane leaves the download pane unmade. Only a failed set-up is also returned as an error.
        if (made.outcome == CPaneRegistry::FirstUse::kNotMade) return kSuccess;
        if (made.outcome == CPaneRegistry::FirstUse::kNotSetUp) return kCreateObjectError;
    }
    return kSuccess;
}

zResult CPGXBackdrop::ShowUpdatePane() {
    if (!Pane(CPaneKind::kUpdate)) (void)CreateUpdatePanes();  // the update panes report their own failure
    // Looked up again because CreateUpdatePanes may just have added it. It is still null if that
    // failed, and then nothing further is told.
    CBackdropPane* pane = Pane(CPaneKind::kUpdate);
    if (pane && pane->Show(1, 1, 0, 0, nullptr) != kSuccess) ReportAppError(kCreateObjectError, kUpdateFailedId);
    return kSuccess;
}

zResult CPGXBackdrop::ToggleStencilPicker() {
    // The picker is made of the program's own resources, read at the start: one that
    // cannot be made or shown whole now lacks memory, told once in the program's words
    // rather than in the framework's, part by part.
    CPaneRegistry::Made made;
    {
        // The hold must end with this block, before the ReportAppError calls below, or the
        // program's own message would be held as well.
        const zCHeldReports held;
        made = panes_.MakeOnce(CPaneKind::kStencilPicker, CreatePane(this, this));
    }
    CBackdropPane* pane = made.pane;
    if (!pane) {
        if (made.outcome != CPaneRegistry::FirstUse::kNotProvided) ReportAppError(kOutOfMemory, kStencilPickerFailedId);
        return kSuccess;
    }
    // Docked only by the call that made it, since later calls get the same pane back.
    if (made.fresh) panes_.Dock(pane);
    if (pane->IsShown()) {
        if (pane->Hide(1, 1, 0, 0) != kSuccess) ReportPaneFailure(kStencilPickerFailedId, true);
    } else if (pane->Show(1, 1, 0, 0, nullptr) != kSuccess) {
        ReportAppError(kOutOfMemory, kStencilPickerFailedId);
    }
    return kSuccess;
}

zResult CPGXBackdrop::ShowFloatingColour(CWidget* owner, const uint32_t* colour, zCCmdTarget* ownerTarget) {
    const CPaneRegistry::Made made = panes_.MakeOnce(CPaneKind::kFloatingColour, CreatePane(nullptr, nullptr));
    // The 0 keeps a failed set-up quiet here, because its code is returned to the caller just
    // below.
    ReportFirstUse(made, kFloatingColourFailedId, 0, false);
    CBackdropPane* pane = made.pane;
    if (!pane) return made.setUp;
    if (CWidget* root = pane->GetRootWidget()) {
        zCPoint centre(GetWidth() / 2, GetHeight() / 2);
        if (owner) {
            // Owner bounds are relative to its parent, so the parent converts the centre to window
            // coordinates. With the owner's left at 40 and width 20 the centre is 50; a parent at
            // window x 300 makes it 350, and a pane 200 wide starts at 250. Without an owner the
            // pane is centred in the backdrop.
            centre = zCPoint(owner->bounds.left + owner->GetWidth() / 2, owner->bounds.top + owner->GetHeight() / 2);
            if (owner->parent) owner->parent->PointToWindow(centre);
        }
        (void)root->SetPosition(centre.x - root->GetWidth() / 2, centre.y - root->GetHeight() / 2, 0);
    }
    // A null colour is passed as 0, which the pane cannot tell from a colour whose value is 0.
    if (const zResult r = pane->Show(1, 1, colour ? static_cast<intptr_t>(*colour) : 0, 0, ownerTarget)) return r;
    if (CFloatingColourRole* floating = PaneRole<CFloatingColourRole>(pane))
        (void)floating->TrackDrag();  // pane layout is best effort: a pane that cannot move keeps its place
    return kSuccess;
}

zResult CPGXBackdrop::ShowLayerTransformPanel(intptr_t arg) {
    // Created with the backdrop as owner and parent, so its widgets live in the main window's
    // tree. Later calls reuse the pane and hand Show the new arg.
    const CPaneRegistry::Made made = panes_.MakeOnce(CPaneKind::kLayerTransform, CreatePane(this, this));
    ReportFirstUse(made, kTransformMemoryId, kStencilPickerFailedId, true);
    if (made.pane && made.pane->Show(1, 1, arg, 0, nullptr) != kSuccess) ReportPaneFailure(kStencilPickerFailedId, true);
    return kSuccess;
}

zResult CPGXBackdrop::ShowLayerInfo(intptr_t item, zCCmdTarget* owner, const zCPoint& position) {
    return ShowLayerInfoPane(item, owner, position, false);
}

zResult CPGXBackdrop::ShowSecondLayerInfo(intptr_t item, zCCmdTarget* owner, const zCPoint& position) {
    return ShowLayerInfoPane(item, owner, position, true);
}

zResult CPGXBackdrop::ShowLayerInfoPane(intptr_t item, zCCmdTarget* owner, const zCPoint& position, bool second) {
    const CPaneRegistry::SetUp create = [this, second](CBackdropPane& pane) {
        // The second pane's mode is set before Create, so it is already in place when the widgets
        // are built.
        if (CLayerInfoRole* info = PaneRole<CLayerInfoRole>(&pane); second && info)
            (void)info->SetModeWord(1);  // pane layout is best effort: a pane that cannot move keeps its place
        return pane.Create(this, this);
    };
    const CPaneRegistry::Made made =
        second ? panes_.MakeSecondLayerInfo(create) : panes_.MakeOnce(CPaneKind::kLayerInfo, create);
    ReportFirstUse(made, kLayerInfoFailedId, kLayerInfoFailedId, true);
    CBackdropPane* pane = made.pane;
    if (!pane) return kSuccess;
    if (CLayerInfoRole* info = PaneRole<CLayerInfoRole>(pane))
        (void)info->PlaceAt(position, 0);  // pane layout is best effort: a pane that cannot move keeps its place
    // The owner travels as arg2 in integer form while ownerTarget stays null, so the pane has to
    // cast it back to a zCCmdTarget pointer.
    if (pane->Show(0, 1, item, reinterpret_cast<intptr_t>(owner), nullptr) != kSuccess)
        ReportPaneFailure(kLayerInfoFailedId, true);
    return kSuccess;
}

zResult CPGXBackdrop::ShowNumericColourPicker(zCCmdTarget* owner, const zCPoint& position, int32_t arg,
                                              uint32_t colour) {
    return ShowFirstUse(CPaneKind::kNumericColourPicker, kNumericColourFailedId, [&](CBackdropPane* p) {
        // Show receives only the address of these values, so they sit in a member that outlives
        // this call; the next call overwrites them. The cast keeps the colour's bits: 0xFF0000FF
        // is stored as -16776961 and must be cast back to unsigned.
        numericColourSetUp_ = {position.x, position.y, arg, static_cast<int32_t>(colour), 0};
        return p->Show(1, 1, reinterpret_cast<intptr_t>(numericColourSetUp_.data()), 0, owner);
    });
}
