/*
 * Joins the tools and the canvas to the window that shows them, and builds the canvas, the tools,
 * the renderer and the update query. The two hosts take colour, canvas, current tool and pen state
 * from the backbone, and look up the current window's root widget anew for each question about the
 * window, so they give a neutral answer or do nothing while there is no suitable window.
 * CreateCanvas replaces the document side in a fixed order and announces the change by message.
 * The update part puts the server text and the version details together into one query and hands
 * it to the update service.
 */
#include "app/core/backbone/CPGXBackbone.h"

#include <string_view>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/update/CUpdateService.h"
#include "app/core/update/UpdateQuery.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/render/CKV3Renderer.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/tools/base/CToolBase.h"
#include "app/tools/canvas/CToolCanvas.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "app/tools/factory/ToolFactory.h"
#include "app/tools/shape/BrushShape.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/platform/CAppBase.h"
#include "framework/platform/CPenInputState.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/CAppWidgetShell.h"
#include "framework/widgets/backdrop/CBackdrop.h"
#include "framework/widgets/shell/WidgetShell.h"

namespace {

// Field n of the update server's "host[:port]|path prefix" text; empty when missing.
zCString UpdateServerField(const zCString& server, int32_t n) {
    // A field that GetTextField does not find gives an empty text, whatever the call left in
    // `field`.
    zCString field;
    return GetTextField(server, n, &field) ? field : zCString();
}

CWidget* CurrentWindowRoot() {
    CWidgetShell* shell = gWidgetShell.Get();
    return shell ? shell->GetWindowRoot(shell->GetCurrentWindow()) : nullptr;
}

// The cast gives null when the current window's root is of another class, so callers treat such a
// window like no window at all.
CPGXBackdrop* MainWindowBackdrop() { return dynamic_cast<CPGXBackdrop*>(CurrentWindowRoot()); }

}  // namespace

// ---- the hosts ----

CPixel CBackboneToolHost::GetCurrentColour() { return backbone_.GetColour(); }
float CBackboneToolHost::GetCurrentSheen() { return backbone_.GetColourParam(); }
void CBackboneToolHost::SetCurrentColour(CPixel colour, float sheen) { backbone_.SetColour(colour, sheen); }

int32_t CBackboneToolHost::IsKeyDown(int32_t code) {
    CWidgetShell* shell = gWidgetShell.Get();
    return shell ? shell->IsKeyDown(code) : 0;
}

int32_t CBackboneToolHost::IsLeftButtonDown() {
    CWidgetShell* shell = gWidgetShell.Get();
    return shell ? shell->IsLeftButtonDown() : 0;
}

void CBackboneToolHost::UpdateToolOutline(CToolBase*, const CStrokeSample& sample, int32_t forced) {
    CKV2CursorManager* cursors = GetCursorManager();
    CCanvas* canvas = backbone_.GetCanvas();
    if (cursors && canvas && canvas->viewPort) cursors->UpdateViewCursor(canvas->viewPort, &sample, forced);
}

void CBackboneToolHost::IdlePass() {
    if (CWidgetShell* shell = gWidgetShell.Get()) shell->IdlePass();
}

void CBackboneToolHost::IdlePassAfterInput(int32_t timeoutMs) {
    // Only the application's own shell has an event loop to wait on.
    CAppMac* app = dynamic_cast<CAppWidgetShell*>(gWidgetShell.Get()) ? GetShellApp() : nullptr;
    // Without such a shell there is nothing to wait on: a plain idle pass runs and the timeout
    // goes unused.
    if (app)
        (void)app->IdlePassAfterInput(timeoutMs);
    else
        IdlePass();
}

int32_t CBackboneToolHost::GetPressureSample(CStrokeSample& sample) {
    CPenInputState* pen = backbone_.GetPenInputState();
    if (!pen) {
        // The caller's sample is overwritten here too, so it does not keep values from an earlier
        // call.
        sample = CStrokeSample();
        return 1;
    }
    CPenSample read;
    const int32_t mouse = pen->GetPressureSample(read);
    sample = CStrokeSample(read.x, read.y, read.pressure, read.altitude, read.azimuth,
                           static_cast<int32_t>(read.flag));
    return mouse;
}

void CBackboneToolHost::SetTrackingPress(int32_t tracking) {
    if (CPenInputState* pen = backbone_.GetPenInputState()) pen->SetTrackingPress(tracking);
}

zCPoint CBackboneToolHost::GetMousePosition() {
    CWidgetShell* shell = gWidgetShell.Get();
    if (!shell) return zCPoint(0, 0);
    const zCPoint global = shell->GetMouseGlobal();
    const zCPoint origin = shell->GetWindowContentOrigin(shell->GetCurrentWindow());
    // Turns the global position into one relative to the window's content: a pointer at (500, 300)
    // with the content origin at (420, 250) gives (80, 50).
    return zCPoint(global.x - origin.x, global.y - origin.y);
}

int32_t CBackboneToolHost::IsSecondaryButtonDown() {
    CWidgetShell* shell = gWidgetShell.Get();
    return shell ? shell->IsRightButtonHeld() : 0;
}

void CBackboneToolHost::CursorFollowStep() {
    if (CAppMac* app = GetShellApp()) app->UpdateWidgetCursor();
}

// Flushing drops queued pointer events; there is nothing to report.
void CBackboneToolHost::FlushMouseEvents() { (void)CPenInputState::FlushMouseEvents(); }
void CBackboneToolHost::SetMousePressure(float pressure) { SetGlobalFactorClamped01(pressure); }
float CBackboneToolHost::GetMousePressure() { return gMousePressure; }
float CBackboneToolHost::GetPressureBias() { return gPressureCurveBias; }
int32_t CBackboneToolHost::IsEraserEnd() { return gEraserInProximity; }

int32_t CBackboneToolHost::IsViewAt(const zCPoint& rootPoint) {
    CWidget* root = CurrentWindowRoot();
    if (!root) return 0;
    // WidgetAt takes the point through a non-const pointer, so it works on a copy. Any widget
    // other than the canvas view at that point, or none, gives 0.
    zCPoint probe = rootPoint;
    CWidget* under = root->WidgetAt(&probe);
    return under && under == root->FindById(kCanvasViewWidgetId) ? 1 : 0;
}

CPixel CBackboneToolHost::ShownPixelAt(const zCPoint& rootPoint) {
    auto* backdrop = dynamic_cast<CBackdrop*>(CurrentWindowRoot());
    if (!backdrop) return 0;
    CPixel shown = 0;
    backdrop->GetPixelAt(shown, rootPoint);
    // Zero means that no pixel was obtained and is passed on as it is; any other value is made
    // opaque, so 0x00123456 becomes 0xFF123456.
    return shown ? shown | 0xFF000000u : 0;
}

int32_t CBackboneToolHost::CursorFlag() {
    CPGXBackdrop* backdrop = MainWindowBackdrop();
    return backdrop ? backdrop->cursorManager.altCursor : 0;
}

void CBackboneToolHost::SetStockCursor(int32_t cursor) {
    CPGXBackdrop* backdrop = MainWindowBackdrop();
    if (!backdrop) return;
    // Where the outline stands in for the cursor, the shape changes out of sight.
    const int32_t hidden = backdrop->IsCursorVisible() ? 0 : 1;
    if (backdrop->SelectCursorById(static_cast<uint32_t>(cursor)) != kSuccess) return;
    // A cursor that was hidden before the selection is hidden again and the manager's `currentId`
    // stays as it was. For a visible one the id is updated only if it was above 0.
    if (hidden)
        backdrop->HideCursor();
    else if (backdrop->cursorManager.currentId > 0)
        // The manager chooses this cursor's successor knowing what shows.
        backdrop->cursorManager.currentId = cursor;
}

void CBackboneToolHost::RefreshCursor() {
    CKV2CursorManager* cursors = GetCursorManager();
    CCanvas* canvas = backbone_.GetCanvas();
    // With no sample and the forced flag set, the cursor is brought up to date although no new
    // pointer input has come in.
    if (cursors && canvas && canvas->viewPort) cursors->UpdateViewCursor(canvas->viewPort, nullptr, 1);
}

int32_t CBackboneToolHost::IsOverlayRunning() {
    CPGXBackdrop* backdrop = MainWindowBackdrop();
    // Armed (1) and walking (2) both count as running; DisplayMode is the call that tells them
    // apart.
    return backdrop && backdrop->WalkingSpriteState() != 0 ? 1 : 0;
}

void CBackboneToolHost::StopOverlay() {
    if (CPGXBackdrop* backdrop = MainWindowBackdrop()) backdrop->StopWalkingSprite();
}

int32_t CBackboneToolHost::DisplayMode() {
    CPGXBackdrop* backdrop = MainWindowBackdrop();
    return backdrop ? backdrop->WalkingSpriteState() : 0;
}

// `captured_` pairs each release with a capture that succeeded: a repeated capture request pushes
// nothing more, and a release without a held capture pops nothing.
void CBackboneToolHost::CapturePointer(int32_t capture) {
    CPGXBackdrop* backdrop = MainWindowBackdrop();
    if (capture) {
        CWidget* view = backdrop ? backdrop->CanvasView() : nullptr;
        if (captured_ || !view) return;
        // A refused capture leaves the view's drag to run without one.
        if (backdrop->PushCapture(view) == kSuccess) captured_ = view;
        return;
    }
    // Only the hold this host took comes off the stack; another on top stays.
    if (backdrop && captured_ && backdrop->captureStack.size > 0 &&
        backdrop->captureStack.data[backdrop->captureStack.size - 1] == captured_)
        backdrop->PopCapture();
    // Cleared even when nothing was popped, as when the window has changed or another widget is on
    // top; otherwise the next capture request would be ignored.
    captured_ = nullptr;
}

int32_t CBackboneToolHost::IsRolloverOnView() {
    CPGXBackdrop* backdrop = MainWindowBackdrop();
    return backdrop ? backdrop->IsPointerOverCanvas() : 0;
}

void CBackboneToolHost::ReportError(zResult code, uint32_t stringId) {
    // Id 0 stands for no message, so the code is reported alone and no string is looked up.
    if (stringId == 0) {
        ::ReportError(code, nullptr);
        return;
    }
    ::ReportError(code, PresetStringField(stringId).ToSystemCString());
}

void CBackboneCanvasHost::DrawToolOutline(const zCRect& area, CImage* target) {
    if (CKV2CursorManager* cursors = GetCursorManager()) cursors->Draw(area, target);
}

CViewBackground CBackboneCanvasHost::GetViewBackground() {
    // The cast is to the general backdrop class, not the main window's, so any window whose root
    // is a backdrop answers with its own background.
    auto* backdrop = dynamic_cast<CBackdrop*>(CurrentWindowRoot());
    if (!backdrop) return CViewBackground{};
    return CViewBackground{backdrop->backgroundColour, backdrop->backgroundImage};
}

void CBackboneCanvasHost::ShowLayerTransformPanel(int32_t layerIndex) {
    // The panel reports its own failures.
    if (CPGXBackdrop* backdrop = MainWindowBackdrop()) (void)backdrop->ShowLayerTransformPanel(layerIndex);
}

CToolBase* CBackboneCanvasHost::CurrentTool() { return backbone_.GetCurrentTool(); }

void CBackboneCanvasHost::TrackPointer(CCanvas& canvas) {
    CPenInputState* pen = backbone_.GetPenInputState();
    if (!pen) return;
    // Before the window has seen the pointer the pen's sample stands nowhere: the
    // pointer's own place is taken, as a mouse sample.
    if (!pen->HasSample())
        if (CWidgetShell* shell = gWidgetShell.Get()) {
            // The position is stored in global coordinates; unlike in GetMousePosition, no window
            // origin is subtracted.
            const zCPoint at = shell->GetMouseGlobal();
            pen->SetSample(CPenSample{static_cast<float>(at.x), static_cast<float>(at.y), kNoPenPressure, 1.0f, 0.0f, 0});
        }
    // The canvas reads the pen's sample itself, as for a mouse move over the view.
    canvas.OnMouseMove(nullptr, nullptr);
}

// ---- the backbone ----

CPGXBackbone::CPGXBackbone() {
    colour_ = kDefaultColour;
    colourParam_ = 0;
    // The tools share one falloff table; making it here keeps the first stroke even.
    FalloffTable();
}

// The hosts, the undo manager and the service scopes are members and are destroyed only after this
// body, so they still exist while the canvas and the tools are deleted. `currentTool_` owns
// nothing and is cleared before the tools it may point to are gone.
CPGXBackbone::~CPGXBackbone() {
    delete canvas_;
    canvas_ = nullptr;
    delete renderer_;
    renderer_ = nullptr;
    currentTool_ = nullptr;
    tools_.clear();
}

CPenInputState* CPGXBackbone::GetPenInputState() const {
    // Only an application object derived from CAppBase has a pen state. Any other kind gives null,
    // which the hosts check before use.
    CAppBase* app = dynamic_cast<CAppBase*>(gApplication.Get());
    return app ? app->GetPenInputState() : nullptr;
}

CCanvas* CPGXBackbone::NewCanvas() { return new CToolCanvas; }

CToolBase* CPGXBackbone::CreateTool(int32_t id) {
    std::unique_ptr<CToolBase> tool = MakeTool(id);
    if (!tool) return nullptr;
    // The plain pointer is taken before the move empties `tool`. The list owns the object, so
    // callers must not delete it. A second call with the same id adds another tool, while FindTool
    // goes on returning the first.
    CToolBase* made = tool.get();
    tools_.push_back(std::move(tool));
    return made;
}

CToolBase* CPGXBackbone::FindTool(int32_t id) const {
    for (const auto& tool : tools_)
        if (tool->GetToolId() == id) return tool.get();
    return nullptr;
}

zResult CPGXBackbone::CreateCanvas() {
    // Comes before the old canvas is deleted, so a failure here leaves the present canvas in
    // place.
    if (const zResult r = print_.Init()) return r;
    if (canvas_) {
        delete canvas_;
        canvas_ = nullptr;
        // The undo manager has a canvas pointer of its own, which would otherwise still point to
        // the deleted object.
        undo_.canvas = nullptr;
    }
    // Receivers are told of a null canvas first and of the new one only after its Init has
    // succeeded, so this method does not hand them a canvas that is not ready.
    Send(*this, kMsgCurrentCanvas, this, nullptr);
    canvas_ = NewCanvas();
    if (!canvas_) {
        ReportError(kCreateObjectError, "Failed to create the canvas object.");
        return kCreateObjectError;
    }
    if (const zResult r = canvas_->Init()) {
        ReportError(r, "Failed to initialise the canvas object.");
        return r;
    }
    Send(*this, kMsgCurrentCanvas, this, canvas_);
    MakeTools(*canvas_, tools_);
    if (const zResult r = SelectRenderer()) {
        // The report carries the renderer's own code, while the caller gets kCreateObjectError
        // whatever that code was.
        ReportError(r, "Failed to select the standard renderer.");
        return kCreateObjectError;
    }
    // A failure here is returned with the canvas, tools and renderer already in place, so a
    // non-zero result does not by itself mean that there is no canvas. Having no update service
    // counts as success.
    CUpdateService* update = GetUpdateService();
    return update ? update->InitNetworking() : kSuccess;
}

zResult CPGXBackbone::SelectRenderer() {
    const zResult r = SetUpRenderer(renderer_);
    if (r != kSuccess) {
        // Clearing the pointer along with the object makes GetRenderer answer null and keeps the
        // destructor from deleting the renderer a second time.
        delete renderer_;
        renderer_ = nullptr;
    }
    return r;
}

zCString CPGXBackbone::GetUpdateServer() const {
    // The text from the preferences replaces the table's as a whole; a field missing from it is
    // not filled in from the table.
    if (updateServer_.Length() > 0) return updateServer_;
    zCAppServices* app = gApplication.Get();
    zCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(kUpdateServerStringId) : zCString();
}

void CPGXBackbone::SetUpdateKey(const zCString& key) {
    updateKey_ = key.Length() > 0 ? key : zCString(kDefaultUpdateKey);
}

int32_t CPGXBackbone::IsUpdateKeyChanged() const {
    // A null Data() is replaced by an empty literal, since a string view must not be compared
    // through a null pointer with a length. The comparison covers length and content.
    const std::u16string_view key(updateKey_.Data() ? updateKey_.Data() : u"", updateKey_.Length());
    return key != std::u16string_view(kDefaultUpdateKey);
}

zResult CPGXBackbone::RunUpdateIdle() {
    // a pass reports its failures through its own handlers; the loop goes on
    if (CUpdateService* update = GetUpdateService()) (void)update->Idle();
    return kSuccess;
}

zResult CPGXBackbone::BuildUpdateQuery() {
    CUpdateService* update = GetUpdateService();
    // Both cases return success without sending anything, so the caller cannot tell them from a
    // query that was started.
    if (!update || update->GetState() == CUpdateService::kWaitingForAnswer) return kSuccess;
    SetUpdateRunning(1);
    CUpdateVersionInfo info;
    if (const zResult r = update->GetVersionInfo(info)) return r;
    zCString query = UpdateServerField(GetUpdateServer(), 0);
    query += u"|";
    // The path prefix is followed directly by "lang=", so it has to bring its own "?". With the
    // server text "host|/check?" and the language "fr" the query begins
    // "host|/check?lang=fr&version=". The values taken from `info` are percent-encoded; the
    // server's fields and kUpdatePlatform go in as they are.
    query += UpdateServerField(GetUpdateServer(), 1);
    query += u"lang=";
    query += PercentEncodeQueryValue(info.language);
    query += u"&version=";
    query += PercentEncodeQueryValue(info.version);
    query += u"&buildtype=";
    query += kUpdatePlatform;
    query += u"&buildstring=";
    query += PercentEncodeQueryValue(info.buildString);
    query += u"&platform=";
    query += PercentEncodeQueryValue(info.platform);
    return update->StartQuery(query);
}
