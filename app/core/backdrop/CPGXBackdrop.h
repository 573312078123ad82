#pragma once
// CPGXBackdrop: the main window's root widget, which wires the application's pieces
// together. Its pane registry (CPaneRegistry.h) owns every pane, made through the
// installed pane factory, and passes messages on to them in a fixed order; the keyboard
// shortcuts (Shortcut.h) and the preferences (PreferenceRow.h) are tables it walks; the
// walking sprite is its own machine (CWalkingSprite.h). The backdrop keeps the cursor
// manager, the stencil manager and the interface sounds. Once its tree is loaded and the
// window holds it, OnTreeLoaded has the backbone make the canvas and the tools, creates
// the start-up panes, reads the preferences, selects the tool and runs the weekly update
// check.
//
// Where its operations live: CPGXBackdrop.cpp (start-up, panes made on first use),
// CPGXBackdropMessages.cpp (messages, heartbeat), CPGXBackdropKeys.cpp (shortcuts),
// CPGXBackdropPanes.cpp (hiding, fading, notices, window size), CPGXBackdropFiles.cpp
// (file commands), CPGXPreferences.cpp (preferences), CPGXBackdropCommands.cpp (tracing,
// language, documents, layers and stencils, the sprite, the update helpers).

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "app/core/backdrop/BackdropIds.h"
#include "app/core/backdrop/BackdropMessages.h"
#include "app/core/backdrop/CBackdropPane.h"
#include "app/core/backdrop/CCanvasViewPort.h"
#include "app/core/backdrop/CPaneFactory.h"
#include "app/core/backdrop/CPaneRegistry.h"
#include "app/core/backdrop/CWalkingSprite.h"
#include "app/core/cursor/CBackdropCursorRoot.h"
#include "app/core/file/PaintingPictures.h"
#include "app/core/sound/CPGXSound.h"
#include "app/core/stencil/CStencilHandle.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/app/MsgId.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/core/math/zCRect.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/widgets/backdrop/CBackdrop.h"

struct CPaintingChange;

class CPGXBackbone;
struct PreferenceRow;
struct ShortcutRow;
class CStencilHandle;
class CSwatchInfo;
class zCFTypeList;
class zCFile;
class zCStream;

class CPGXBackdrop : public CBackdrop {
public:
    CPGXBackdrop();
    // Deletes every pane, the reference panes and lets the stencil manager free its images.
    ~CPGXBackdrop() override;
    CPGXBackdrop(const CPGXBackdrop&) = delete;
    CPGXBackdrop& operator=(const CPGXBackdrop&) = delete;

    // ---- the root widget ----
    // The window attached the backdrop: runs OnTreeLoaded.
    zResult OnAttachedToWindow() override;
    // The set-up after the tree is loaded, in its fixed order; the first failure's code
    // (22 for a missing widget, 24 for a pane that cannot be made).
    zResult OnTreeLoaded();
    // Its own ids first (the save prompt, the panes' hiding, the reference panes, the
    // interface sounds...); then, unless one of them ends it, the broadcast; 0.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;
    // The keyboard shortcuts: the backdrop takes every key of its table (some do
    // nothing), and leaves the others unhandled. Any key while the walking sprite runs
    // only stops it.
    int32_t OnKeyDown(zHandledCell* handled, int32_t key) override;
    // A key whose row in the shortcuts has no action (F7, F8, F11 among them).
    bool TakesKeyAsNothing(int32_t key) override;
    // The shortcuts in the order they are tried (Shortcut.h).
    static std::span<const ShortcutRow> Shortcuts();
    // Undoes (backwards 1) or redoes one step of the painting's history, for the keys, the
    // menus and the menu bar's buttons alike; a step that cannot be applied is told here.
    // The backbone's answer.
    static zResult StepHistory(zCCmdTarget* sender, int32_t backwards);
    // The cursor for the widget under the pointer, and the sprite's step; 0.
    int32_t OnHeartbeat() override;
    // At least 30 x 30; keeps the painting's point at the middle of the canvas view,
    // remakes the stencil mask (5 when it cannot be made) and tells the panes.
    zResult SetSize(int32_t width, int32_t height, int32_t redraw) override;
    using CBackdrop::SetSize;
    // 1 when the widget under the pointer is the canvas view.
    int32_t IsPointerOverCanvas();

    // ---- panes made on first use ----
    zResult ShowAboutPane();
    zResult CreateUpdatePanes();
    zResult ShowUpdatePane();
    zResult ToggleStencilPicker();
    zResult ShowCustomColourPane();
    zResult ShowResizePane(int32_t flag);
    // Centres the floating colour on the owner widget (the backdrop without one), shows
    // it with the colour and lets it follow the pointer; a failed Create is returned.
    zResult ShowFloatingColour(CWidget* owner, const uint32_t* colour, zCCmdTarget* ownerTarget);
    // 2 while there is no floating colour.
    zResult HideFloatingColour();
    zResult ShowLayerTransformPanel(intptr_t arg);
    // The layer information pane, placed then shown with the item and its owner; the
    // second one, for layer groups, is in mode 1.
    zResult ShowLayerInfo(intptr_t item, zCCmdTarget* owner, const zCPoint& position);
    zResult ShowSecondLayerInfo(intptr_t item, zCCmdTarget* owner, const zCPoint& position);
    // Shown with the set-up record {position x, position y, arg, colour, 0}.
    zResult ShowNumericColourPicker(zCCmdTarget* owner, const zCPoint& position, int32_t arg, uint32_t colour);
    // With unsaved changes and no force: the save prompt for a new painting (its
    // answer); otherwise the new-painting pane shown. The backbone's query's failure.
    zResult ShowNewFilePane(int32_t force);
    zResult ToggleSwatchFloater();

    // ---- hiding every pane, and stepping aside; the two modes exclude each other ----
    zResult HideAllPanes(int32_t redraw);
    zResult RestorePanes(int32_t redraw);
    zResult ToggleAllPanes(int32_t redraw);
    // restore 0: every shown pane steps aside (by `arg`); 1: they come back.
    zResult FadePanes(int32_t restore, int32_t arg, int32_t redraw);
    // While every pane is hidden, the pane stays hidden and comes back with the others.
    zResult RememberHiddenPane(CBackdropPane* pane);
    // At a stroke's start: the docked panes' rectangles over the canvas view, in its
    // own coordinates, one for each entry of the pane widget list.
    zResult CollectPaneRects();
    // Hides the panes whose rectangle holds the point (canvas-view coordinates).
    zResult HidePanesAtPoint(const zCPoint& point);
    zResult HidePaneWidget(int32_t index);
    // At the stroke's end the hidden panes come back.
    zResult RestoreCoveredWidgets();
    zResult ShowNoticeOverlay();
    // The notices' heartbeat: full opacity until the fade clock falls below 255, then
    // fading out, hidden at 0.
    static int32_t OnOverlayHeartbeat(uintptr_t userData, CWidget* widget);
    // Hides and forgets the reference pane (every one for null), newest first.
    zResult CloseTransientPanes(CBackdropPane* pane, int32_t fade);
    // A new reference pane from its record in a painting file; the failing code.
    zResult AddReferencePaneFromData(zCStream* stream, int64_t size);
    // Full screen to a centred window and back.
    zResult ToggleWindowMode();
    // The resize grip's press: the window follows the pointer, at least 200 x 200.
    static int32_t OnResizeGripDown(uintptr_t userData, CWidget* widget, zHandledCell* handled, zCPoint* point);

    // ---- file commands ----
    // They report their own failures and then answer 0; a cancelled dialog is never
    // reported. Saves the painting: at `path`, else at its own file when it has unsaved
    // changes (nothing without), else (and always with `saveAs`) where the save dialog
    // says. 6 without project information.
    zResult SavePainting(int32_t saveAs, const zCFRef* path);
    // As above; `saved` tells whether the painting's work is in its file now: false after
    // a failure (told) or a cancelled dialog.
    zResult SavePainting(int32_t saveAs, const zCFRef* path, bool& saved);
    // The painting as one image file of the type the save dialog names; the backbone's
    // answer.
    zResult ExportImage();
    // Opens a painting file: `path`, else the file waiting for the save prompt's answer,
    // else the one the open dialog names. With unsaved changes and no `force`, the save
    // prompt (action 1) decides first and its answer is returned.
    zResult OpenPainting(const zCFRef* path, int32_t force);
    // An image file as a new painting of its size (at least 50 x 50); with unsaved
    // changes and no `force` the save prompt (action 3) decides first. The first failing
    // answer of the backbone.
    zResult OpenImageFile(int32_t force);
    // An image file as a new layer under the layer transform; 5 when no image can be made.
    zResult ImportImage();
    // The layer `value` as a PNG (or the chosen type) file; with Shift held, its colour,
    // relief, gloss and sheen maps as four files (the name, then "_bm", "_sh", "_rf").
    // 5 when the images cannot be made.
    zResult ExportPNG(int32_t value);
    // A stencil from a grey image file (`path`, else the open dialog's), of the kind, at
    // the position; null when none was made. A position of (-2, -2) records no undo step.
    CStencilHandle* LoadStencilImage(const zCFRef* path, int32_t kind, const zCPoint& position);
    // The picture of the stencil file open in `stream`, as a stencil takes it: weighed
    // from its header with the painting's pictures, then decoded as a grey image. Null,
    // the user told, when refused by the pictures' rule or when it cannot be read (in the
    // words every door that opens a picture file uses). A picture admitted that takes a
    // while is decoded under the busy ring, started in `busy`, which the caller keeps
    // through its own work on the picture.
    std::unique_ptr<CImage8> ReadStencilPicture(zCFile& stream, const zCFRef& file, std::optional<zCProgress>& busy);
    // Starts the busy ring in `busy` when the picture at the stream's start takes long
    // enough to decode that the user is shown the program at work (a small one does not
    // flash it); the stream is left at its start.
    static void ShowBusyFor(zCStream& picture, PaintingPicture kind, std::optional<zCProgress>& busy);
    // A reference image pane over the image file (`path`, else the open dialog's).
    zResult OpenReferenceImage(const zCFRef* path);
    // The painting's one rule, which every change to what it holds passes before it is
    // kept (kMsgAdmitPaintingChange): the open painting as its file would be read back
    // (without the tracing image when the change replaces it) with what the change adds
    // beside it, against the pictures' budget, the most reference panes and the most
    // image stencils. kSuccess; or kHandledResult, the user told which limit it passed
    // (for pasted layers that pass only with their grain's decoder, that decoding), and
    // the caller changes nothing (or undoes what it placed), so that every painting saved
    // opens again. Admits everything while a painting is being read.
    [[nodiscard]] zResult AdmitChange(const CPaintingChange& change);
    // Lists a reference pane whose picture is loaded, once the painting's rule admits it:
    // kHandledResult (told) when refused, the pane still the caller's.
    [[nodiscard]] zResult KeepReference(std::unique_ptr<CBackdropPane>& pane);
    // The same for a new picture of that kind and size, from its header at a door, before
    // it is decoded: true when refused (and told).
    // decodeWork: what its decoder holds beside its pixels while it decodes. A picture
    // of `file` the painting would hold but for that work is told as the file's decoding
    // that would take too much memory.
    bool RefusesPicture(PaintingPicture kind, int64_t width, int64_t height, int64_t decodeWork = 0,
                        const zCFRef* file = nullptr);
    // The same for the picture at the stream's position (kept), weighed from its header
    // with its decoder's work. A header that cannot be read weighs nothing: its loader
    // refuses it (a damaged one as damaged, not at the size it names); so does one beyond
    // the decoders' own limits, unless beyondLimitsWeighs, when it weighs as a picture
    // beyond any budget.
    bool RefusesPictureAt(PaintingPicture kind, zCStream& picture, bool beyondLimitsWeighs,
                          const zCFRef* file = nullptr);
    // How many changes the rule has refused so far: a door that made nothing tells a
    // refusal from a file it could not read.
    int32_t RefusalCount() const { return refusals_; }
    // Documents handed in (dropped files, the system): the first path naming an existing
    // file is opened as a painting; none, or a failed open, is reported. 0.
    zResult OpenDocuments(const zCString* paths, int32_t count);
    // Tells that the file named to be opened is not there, in the words of every open.
    static void TellMissingFile(const zCFRef& file);

    // ---- the preferences file ----
    // Writes every preference; 0 also when the folder or the file cannot be made.
    zResult WritePreferences();
    // Reads the preferences file: 0 (also after a damaged chunk, and without the
    // preferences folder), 2 when the file cannot be opened.
    zResult ReadPreferences();
    // Applies the chunks of a preferences stream from its start until its end or the
    // first damaged chunk; 0.
    zResult ReadPreferencesFrom(zCStream* stream);
    // Writes the chunks; the first write failure.
    zResult WritePreferencesTo(zCStream* stream);
    // Every preference, in the order the file is written (PreferenceRow.h).
    static std::span<const PreferenceRow> PreferenceRows();

    // ---- tracing image, language, documents, title, layers, stencils, sprite ----
    zResult ChooseTracingImage();
    // Writes the language file for the menu item and tells the user it counts from the
    // next start.
    zResult SetLanguage(uint32_t itemId);
    zResult OpenHelpDocument();
    zResult OpenSecondDocument();
    zResult OpenWebPage();
    zResult UpdateWindowTitle();
    int32_t LayerToStencil(int32_t layerIndex);
    // The new stencil (its undo step recorded), or null.
    CStencilHandle* AddStencilAt(const zCPoint& position);
    zResult ShowAllStencils(int32_t visible);
    // 2 for an index outside the layers.
    zResult SelectLayer(int32_t index, int32_t flag);
    zResult SelectAdjacentLayer(int32_t up, int32_t flag);
    // The sprite's heartbeat: its next step drawn straight to the window.
    zResult StepWalkingSprite();
    // Its state (0 off, 1 armed, 2 walking), and stopping it, which repaints the window
    // over it.
    int32_t WalkingSpriteState() const { return sprite_.State(); }
    void StopWalkingSprite();

    // ---- for the application and the backbone ----
    static zResult RunUpdateIdle(CPGXBackbone* backbone);
    static zResult StartUpdateCheck(CPGXBackbone* backbone);
    // The swatch at the record's index; white and "%%" outside the list.
    static zResult GetSwatchEntry(CPGXBackbone* backbone, CSwatchInfo* record);

    // ---- what panes read and set ----
    // The pane of the kind, or null; every pane the backdrop owns.
    CBackdropPane* Pane(CPaneKind kind) const { return panes_.Get(kind); }
    CPaneRegistry& Panes() { return panes_; }
    const CPaneRegistry& Panes() const { return panes_; }
    CWidget* CanvasView() const { return canvasView; }
    // 1 while every pane is hidden at once.
    int32_t PanesHidden() const { return panesHidden; }
    // The modal panes shown now: each counts itself in (+1) while it is shown and out
    // (-1); the count after the step.
    int32_t ModalPaneCount() const { return modalPaneCount; }
    int32_t CountModalPane(int32_t step) { return modalPaneCount += step; }
    // The new-painting pane clears the save prompt's pending action when it closes, and
    // records whether there are unsaved changes when it asks itself.
    void SetPendingAction(int32_t action) { pendingAction = action; }
    int32_t ModifiedAnswer() const { return modifiedAnswer; }
    void SetModifiedAnswer(int32_t answer) { modifiedAnswer = answer; }

    // The preferences.
    int32_t soundsEnabled = 1;
    int32_t paneAnimationEnabled = 1;
    int32_t currentToolId = kDefaultToolId;
    int32_t sizeUnit = 0;
    // Seconds since the epoch of the last automatic update check; 0 for none.
    int32_t lastUpdateCheck = 0;
    zCArray<zCString> stencilPaths;

    // The managers.
    CKV2CursorManager cursorManager;
    CPGXSound sound;
    // Where guiding stencils cover the window, window-sized; the stencil manager keeps
    // it. Declared before the manager, so that it outlives it.
    CImage8 guideMask;
    // Made by the pane factory; null while there is none.
    std::unique_ptr<CStencilStore> stencilStore;

protected:
    // Seconds since the epoch now.
    virtual std::time_t CurrentTime() { return std::time(nullptr); }
    // Whether the space bar is held now (the application's key state).
    virtual int32_t IsSpaceHeld();

private:
    // The rule's weighing of the change into `pictures`, untold: kSuccess or 12.
    zResult WeighChange(const CPaintingChange& change, CPaintingPictures& pictures);
    // Tells which limit the weighed change passed and counts the refusal: kHandledResult.
    zResult TellRefused(const CPaintingChange& change, const CPaintingPictures& pictures);
    // Whether a refused change with its decoder's work would be admitted without it: what
    // is too large is then the picture's decoding, not the picture.
    bool AdmittedButForDecoding(const CPaintingChange& change);

    // Tests set up and look at the inner state below.
    friend struct BackdropProbe;

    // ---- start-up and first use ----
    // Makes the start-up pane of the kind; the code ends OnTreeLoaded when not 0.
    zResult CreateStartupPane(CPaneKind kind, bool docked);
    // Gives the notice a running fade clock resting at `value`.
    void AttachFadeClock(CWidget* notice, float value);
    // Adds the cursor image widgets 30 to 42 that the resources hold.
    void AddCursorWidgets();
    void CheckForUpdates();
    void ReportPaneFailure(uint32_t stringId, bool framework, zResult code = kCreateObjectError);
    // A first use that failed is reported with the string for a pane that could not be
    // made, or for one whose set-up failed (0: nothing).
    void ReportFirstUse(const CPaneRegistry::Made& made, uint32_t notMadeId, uint32_t notSetUpId, bool framework);
    // The set-up of most panes: Create under the owner and parent.
    static CPaneRegistry::SetUp CreatePane(CWidget* owner, CWidget* parent);
    // The pane of the kind, made on first use, then opened with `open`; failures reported
    // with the string.
    template <class Open>
    zResult ShowFirstUse(CPaneKind kind, uint32_t stringId, Open open);
    zResult ShowLayerInfoPane(intptr_t item, zCCmdTarget* owner, const zCPoint& position, bool second);

    // ---- messages and keys ----
    // The message to every pane and manager in their fixed order, results ignored; 0.
    int32_t Broadcast(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set);
    // The save prompt's answer save (kMsgSavePromptSave) or do not save (kMsgSavePromptDontSave)
    // for the action. A save that is not made drops the action, as cancel does.
    int32_t AnswerSavePrompt(uint32_t id, int32_t action);
    // While the key is held, the canvas's view flag `message` is turned over and the
    // pointer kept on the colour picker; nothing while another hold runs.
    zResult RunHoldLoop(uint32_t message, int32_t keyCode);

    // ---- the file commands' helpers ----
    // The image file as a new painting of its size (at least 50 x 50); a file that cannot
    // be read is reported with its name and why. The first failing answer of the backbone.
    zResult OpenImageAsPainting(const zCFRef& file);
    // Whether the file is an image of a type the program reads, other than Photoshop.
    static bool IsReadableImage(const zCFRef& file);
    // The export's proposal: the painting's name with the selected type's extension, in
    // the painting's folder when it has one.
    zCFRef ProposedImageFile(const zCFTypeList& types);
    // The open painting's own file, where the file dialogs start; empty without one.
    zCFRef PaintingFile();
    // "<preferences folder>/Tessivar/<application folder>/Kelvran.prs"; empty without
    // the preferences folder.
    static zCString PreferencesPath();
    // "<support folder>/Resources/Tracing Images/"; empty when there is no support folder.
    static zCString UserTracingFolder();

    // ---- the walking sprite ----
    // Shows the area of the off-screen image on the window's surface.
    void ShowSpriteArea(const zCRect& area);

    CPaneRegistry panes_;
    // The canvas view as the canvas's port.
    CCanvasViewPort canvasPort;
    // The widgets of the tree the backdrop wires.
    CWidget* canvasView = nullptr;
    CWidget* hiddenPanesNotice = nullptr;
    CWidget* noticeOverlay = nullptr;
    CWidget* resizeGrip = nullptr;
    zCFileTypeRecord paintingType;
    // The painting file to open once the save prompt has been answered; empty for none.
    zCFRef pendingOpenFile;
    // 1 while the save prompt decides about a new, open or open-image action.
    int32_t pendingAction = 0;
    // The backbone's answer whether there are unsaved changes, asked when the save
    // prompt opens.
    int32_t modifiedAnswer = 0;
    // Raised by every modal pane while it is shown.
    int32_t modalPaneCount = 0;
    // Panes to show again after every pane was hidden, and panes that stepped aside.
    zCArray<CBackdropPane*> hiddenPanes;
    zCArray<CBackdropPane*> steppedAside;
    int32_t panesHidden = 0;
    // The docked panes' rectangles during a stroke, and the widgets it hid.
    zCArray<zCRect> paneRects;
    zCArray<CWidget*> coveredWidgets;
    // The stencil manager's mask, of the backdrop's size.
    std::unique_ptr<CImage8> stencilMask;
    CWalkingSprite sprite_;
    // The placement (0 expanded, 1 collapsed) that Tab takes the docked panes out of next.
    int32_t dockedPlacementToggle = 0;
    // 1 while a hold loop runs.
    int32_t holdKeyGuard = 0;
    // The changes the painting's rule has refused.
    int32_t refusals_ = 0;
    // The numeric colour picker's set-up record while it is shown.
    std::array<int32_t, 5> numericColourSetUp_ = {};
    // Installs the stencil manager while it lives.
    std::unique_ptr<zCServiceScope<CStencilService>> stencilInstalled_;
    // The cursor manager and the root it shows its cursors through, installed while the
    // backdrop lives, so that the stroke machinery, the stencils and the panes reach them.
    CBackdropCursorRoot cursorRoot_{this};
    std::unique_ptr<zCServiceScope<CKV2CursorManager>> cursorManagerInstalled_;
    std::unique_ptr<zCServiceScope<CCursorRoot>> cursorRootInstalled_;
};
