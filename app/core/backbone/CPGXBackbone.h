#pragma once
// CPGXBackbone: the application's central command target. It owns the document side of
// the program (the canvas, the renderer, every tool and the current one, the current
// colour, the project information, the swatches, the recent files, the undo history
// and printing) and every part of the program reaches the document through its
// messages. While it lives it is the engine's undo service, tool host and canvas host.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/core/file/PaintingFile.h"
#include "app/core/print/CPGXPrintManager.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/canvas/CCanvasHost.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/tools/base/ToolHost.h"
#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/imaging/pixel/CPixel.h"

class CCanvas;
class CKV3Renderer;
class CPenInputState;
class CPGXBackbone;
class CStencilHandle;
class CToolBase;
class CWidget;
class zCProgress;
struct CLayerTransform;

// Strings the backbone reports with or builds its update query from.
constexpr uint32_t kUpdateServerStringId = 0xB2D05E3C;  // host|query path
constexpr uint32_t kResizeFailedStringId = 0xB2D05F32;
// "The canvas could not be resized to ^1 × ^2 pixels: there is not enough memory for it. …"
constexpr uint32_t kResizeTooLargeStringId = 0xB2D06180;

// The key the update-info request carries unless the preferences hold another.
inline constexpr char16_t kDefaultUpdateKey[] = u"kv2-linux-7f3c19";

// The tool host the engine's tools ask: the backbone's colour and sheen, and the input
// state of the installed widget shell.
class CBackboneToolHost : public CToolHost {
public:
    explicit CBackboneToolHost(CPGXBackbone& backbone) : backbone_(backbone) {}
    CPixel GetCurrentColour() override;
    float GetCurrentSheen() override;
    void SetCurrentColour(CPixel colour, float sheen) override;
    int32_t IsKeyDown(int32_t code) override;
    int32_t IsLeftButtonDown() override;
    void IdlePass() override;
    void IdlePassAfterInput(int32_t timeoutMs) override;
    // The cursor manager the main backdrop installs moves the outline over the view.
    void UpdateToolOutline(CToolBase* tool, const CStrokeSample& sample, int32_t forced) override;

    // ---- the pen input state of the application ----
    int32_t GetPressureSample(CStrokeSample& sample) override;
    void SetTrackingPress(int32_t tracking) override;
    int32_t IsSecondaryButtonDown() override;
    zCPoint GetMousePosition() override;
    void FlushMouseEvents() override;
    // The application's software cursor moved to the pointer.
    void CursorFollowStep() override;
    void SetMousePressure(float pressure) override;
    float GetMousePressure() override;
    float GetPressureBias() override;
    int32_t IsEraserEnd() override;

    // ---- the application and the main backdrop ----
    void ReportError(zResult code, uint32_t stringId) override;
    // The cursor, overlay, capture and rollover questions are the main backdrop's: its
    // cursor manager's alternative cursor, its walking sprite, its capture stack and its
    // rollover widget. Without one they answer 0 and do nothing.
    int32_t CursorFlag() override;
    void SetStockCursor(int32_t cursor) override;
    void RefreshCursor() override;
    int32_t IsOverlayRunning() override;
    void StopOverlay() override;
    void CapturePointer(int32_t capture) override;
    int32_t IsRolloverOnView() override;
    // The current window's root widget answers these: the widget under the point is
    // the canvas view (id 5), and the opaque pixel its backdrop shows there.
    int32_t IsViewAt(const zCPoint& rootPoint) override;
    CPixel ShownPixelAt(const zCPoint& rootPoint) override;
    // The walking sprite's state: 0 off, 1 armed, 2 walking.
    int32_t DisplayMode() override;

private:
    CPGXBackbone& backbone_;
    // The canvas view this host put on the backdrop's capture stack, while it is there.
    CWidget* captured_ = nullptr;
};

// The canvas host: the backbone's current tool and the pointer tracking of its canvas.
class CBackboneCanvasHost : public CCanvasHost {
public:
    explicit CBackboneCanvasHost(CPGXBackbone& backbone) : backbone_(backbone) {}
    CToolBase* CurrentTool() override;
    void TrackPointer(CCanvas& canvas) override;
    // The main backdrop's layer transform panel, opened on the layer.
    void ShowLayerTransformPanel(int32_t layerIndex) override;
    CCanvasPort* WindowView() override { return windowView; }
    // The background colour and image of the current window's backdrop; the plain
    // default without one.
    CViewBackground GetViewBackground() override;
    // The installed cursor manager draws the outline.
    void DrawToolOutline(const zCRect& area, CImage* target) override;

    // The main window's canvas view, once there is one; not owned.
    CCanvasPort* windowView = nullptr;

private:
    CPGXBackbone& backbone_;
};

class CPGXBackbone : public zCCmdTarget {
public:
    static constexpr CPixel kDefaultColour = 0xFF6060FF;
    static constexpr int32_t kDefaultRecentMaximum = 5;
    static constexpr int32_t kMaxRecentMaximum = 100;
    static constexpr int32_t kMaxCanvasSide = 32000;
    static constexpr float kMinResolution = 10.0f;
    static constexpr float kMaxResolution = 6000.0f;

    CPGXBackbone();
    // The canvas, the renderer and the tools go, then the rest.
    ~CPGXBackbone() override;
    CPGXBackbone(const CPGXBackbone&) = delete;
    CPGXBackbone& operator=(const CPGXBackbone&) = delete;

    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // The print session, then a new canvas with the full set of tools and a renderer;
    // the network started last. 24 when the print session or the canvas cannot be made,
    // the canvas initialisation's code, 24 when the renderer fails, else the network
    // start's code.
    virtual zResult CreateCanvas();
    CKV3Renderer* GetRenderer() const { return renderer_; }
    CToolBase* GetCurrentTool() const { return currentTool_; }
    // The application's pen input state, or null.
    CPenInputState* GetPenInputState() const;
    CPixel GetColour() const { return colour_; }
    float GetColourParam() const { return colourParam_; }
    // Stores both; nothing is sent.
    void SetColour(const CPixel& colour, float param) {
        colour_ = colour;
        colourParam_ = param;
    }

    // ---- the undo history, forwarded to the undo manager ----
    void BeginCellRecord(int32_t type, int32_t param) { undo_.BeginCellRecord(type, param); }
    zResult EndCellRecord() { return undo_.EndCellRecord(); }
    void RecordRegion(const zCRect& rect, CPaintTarget* source) { undo_.RecordRegion(rect, source); }
    zResult RecordLayerAdded(int32_t index, int32_t kind) { return undo_.RecordLayerAdded(index, kind); }
    zResult RecordLayerAddedWithContent(CLayerBase* layer, int32_t index) {
        return undo_.RecordLayerAddedWithContent(layer, index);
    }
    zResult RecordLayerDeleted(int32_t index, CLayerBase* layer, zCProgress* progress) {
        return undo_.RecordLayerDeleted(index, layer, progress);
    }
    zResult RecordLayerMoved(const CLayerIndexPair& pair, zCProgress* progress = nullptr) {
        return undo_.RecordLayerMoved(pair, progress);
    }
    zResult RecordLayersMerged(const CLayerIndexPair& pair, CLayer* first, CLayer* second, zCProgress* progress) {
        return undo_.RecordLayersMerged(pair, first, second, progress);
    }
    zResult RecordLayerDuplicated(const CLayerIndexPair& pair, zCProgress* progress = nullptr) {
        return undo_.RecordLayerDuplicated(pair, progress);
    }
    zResult RecordFlatten(zCArray<CLayerBase*>& layers, zCProgress* progress) {
        return undo_.RecordFlatten(layers, progress);
    }
    zResult RecordGroupMerged(const CLayerIndexPair& pair, zCArray<CLayerBase*>& layers, zCProgress* progress) {
        return undo_.RecordGroupMerged(pair, layers, progress);
    }
    zResult RecordGroupTransformed(zCArray<CLayerBase*>& layers, int32_t index, const CLayerTransform& transform,
                                   zCProgress* progress) {
        return undo_.RecordGroupTransformed(layers, index, transform, progress);
    }
    zResult RecordGroupDeleted(int32_t higher, int32_t lower, zCArray<CLayerBase*>& layers, zCProgress* progress) {
        return undo_.RecordGroupDeleted(higher, lower, layers, progress);
    }
    zResult RecordCanvasResized(zCArray<CLayerBase*>& layers, const CLayerResize& request, zCProgress* progress) {
        return undo_.RecordCanvasResized(layers, request, progress);
    }
    zResult RecordAllLayersTransformed(zCArray<CLayerBase*>& layers, const CLayerTransform& transform,
                                       zCProgress* progress) {
        return undo_.RecordAllLayersTransformed(layers, transform, progress);
    }
    zResult RecordLayerProperties(int32_t index, zCArray<CLayerBase*>& layers) {
        return undo_.RecordLayerProperties(index, layers);
    }
    zResult RecordLayerPropertiesPending(int32_t index, zCArray<CLayerBase*>& layers) {
        return undo_.RecordLayerPropertiesPending(index, layers);
    }

    // A new, activated tool of the class for the id, kept in the tools; null for an id
    // that names no tool. A tool the list cannot keep is still returned.
    CToolBase* CreateTool(int32_t id);
    // A new renderer with the default lighting, installed as the canvas's renderer and
    // the layer transform preview; the lighting's failure deletes it again.
    zResult SelectRenderer();
    // The first tool made for the id, or null.
    CToolBase* FindTool(int32_t id) const;
    // Sends the update query unless one is waiting for its answer.
    zResult BuildUpdateQuery();

    // ---- state the messages read and write ----
    CCanvas* GetCanvas() const { return canvas_; }
    const std::vector<std::unique_ptr<CToolBase>>& GetTools() const { return tools_; }
    CProjectInfo& GetProject() { return project_; }
    CPGXUndoManager& GetUndoManager() { return undo_; }
    CPGXPrintManager& GetPrintManager() { return print_; }
    CSwatchList& GetSwatches() { return swatches_; }
    const zCArray<zCString>& GetRecentFiles() const { return recentFiles_; }
    int32_t GetRecentMaximum() const { return recentMaximum_; }
    int32_t GetAutoUpdateCheck() const { return autoUpdateCheck_; }
    int32_t GetMenuSwitch() const { return menuSwitch_; }
    CBackboneCanvasHost& CanvasHost() { return canvasHost_; }
    // The painting file reader's values for the open under way.
    CPaintingReadState& PaintingReadState() { return paintingRead_; }
    CPaintingOrigin& PaintingOrigin() { return paintingOrigin_; }
    // The application's flag that an update transfer is running.
    int32_t IsUpdateRunning() const { return updateRunning_; }
    void SetUpdateRunning(int32_t running) { updateRunning_ = running; }
    // The transfer manager's idle step; 0.
    zResult RunUpdateIdle();

    // ---- the update settings ----
    // The update server, "host[:port]|path prefix": the preferences' text, else text
    // kUpdateServerStringId of the string table.
    zCString GetUpdateServer() const;
    // An empty text returns to the string table's server.
    void SetUpdateServer(const zCString& server) { updateServer_ = server; }
    // Whether the preferences hold a server of their own (kept only then).
    int32_t IsUpdateServerChanged() const { return updateServer_.Length() > 0; }
    // The update-info request's key. It is never written to a log.
    const zCString& GetUpdateKey() const { return updateKey_; }
    // An empty text returns to the built-in key.
    void SetUpdateKey(const zCString& key);
    int32_t IsUpdateKeyChanged() const;

protected:
    // The canvas CreateCanvas makes.
    virtual CCanvas* NewCanvas();

private:
    // The canvas, the renderer and the current tool in turn, then for a set the root
    // widget; nothing while the application quits.
    int32_t Forward(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set);
    // The tables' rows: `handled` cleared when the id is none of that table's.
    int32_t DocumentMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled);
    int32_t UndoMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled);
    int32_t ToolMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled);
    int32_t SwatchMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled);
    int32_t RecentMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled);
    int32_t UpdateMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled);
    int32_t PaintingFileMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set, bool& handled);
    int32_t NewDocument(zCCmdTarget* sender, int64_t param, int32_t set);
    int32_t ResizeCanvas(zCCmdTarget* sender, int64_t param, int32_t set);
    // Tells why a resize failed, once; the resize itself left the painting as it was.
    int32_t TellResizeFailed(zResult code, const CLayerResize& request);
    int32_t SelectTool(zCCmdTarget* sender, int64_t param, int32_t set);
    // 0xFF001058: a query fills the record from its swatch, a set stores the record.
    int32_t SwatchAt(zCCmdTarget* sender, int64_t param, int32_t set);
    // Page setup for a non-zero parameter, else the painting printed.
    int32_t PrintMessage(zCCmdTarget* sender, int64_t param, int32_t set);
    int32_t SetModified();
    int32_t ClearModified();
    void TrimRecent();

    uint32_t colour_ = 0;
    float colourParam_ = 0;
    CProjectInfo project_;
    CKV3Renderer* renderer_ = nullptr;
    CCanvas* canvas_ = nullptr;
    CToolBase* currentTool_ = nullptr;
    std::vector<std::unique_ptr<CToolBase>> tools_;
    CPGXPrintManager print_;
    CPGXUndoManager undo_;
    int32_t autoUpdateCheck_ = 1;
    CSwatchList swatches_;
    zCArray<zCString> recentFiles_;
    int32_t recentMaximum_ = kDefaultRecentMaximum;
    int32_t menuSwitch_ = 1;
    int32_t updateRunning_ = 0;
    zCString updateServer_;
    zCString updateKey_{kDefaultUpdateKey};
    CPaintingReadState paintingRead_;
    CPaintingOrigin paintingOrigin_;
    CBackboneToolHost toolHost_{*this};
    CBackboneCanvasHost canvasHost_{*this};

    // Last, so the backbone is whole while they are installed.
    zCServiceScope<CPaintUndo> undoService_{gPaintUndo, &undo_};
    zCServiceScope<CToolHost> toolHostService_{gToolHost, &toolHost_};
    zCServiceScope<CCanvasHost> canvasHostService_{gCanvasHost, &canvasHost_};
};
