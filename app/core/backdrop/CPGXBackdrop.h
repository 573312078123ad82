#pragma once
// CPGXBackdrop: the main window's root widget. It owns every pane (made through the
// installed pane factory), the cursor manager, the stencil manager and the interface
// sounds, and keeps the preferences it reads from and writes to the preferences file.
// Once its tree is loaded and the window holds it, OnTreeLoaded has the backbone make
// the canvas and the tools, creates the start-up panes, reads the preferences, selects
// the tool and runs the weekly update check.

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>

#include "app/core/backdrop/CBackdropPane.h"
#include "app/core/backdrop/CCanvasViewPort.h"
#include "app/core/backdrop/CPaneFactory.h"
#include "app/core/sound/CPGXSound.h"
#include "app/tools/cursor/CKV2CursorManager.h"
#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/core/app/MsgId.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"
#include "framework/imaging/image/CImage8.h"
#include "framework/widgets/backdrop/CBackdrop.h"

class zCStream;

// Set: shows the save prompt for the pending action (0 quit); 0 when a pane took it.
constexpr MsgId<int32_t> kMsgBackdrop001C{0xFF00001C};

// Widget ids of the "Kelvran" tree the backdrop wires.
constexpr uint32_t kHiddenPanesNoticeId = 3;
constexpr uint32_t kCanvasViewId = 5;
constexpr uint32_t kNoticeOverlayId = 11;
constexpr uint32_t kResizeGripId = 54100;
constexpr uint32_t kReferencePanesId = 100904;
// The software cursors' image widgets.
constexpr uint32_t kFirstCursorId = 30;
constexpr uint32_t kLastCursorId = 42;
// The painting file type's id and type code.
constexpr int32_t kPaintingFileTypeId = 23;
constexpr uint32_t kPaintingTypeCode = 0x5047504A;  // 'PGPJ'
// Resting values of the notices' fade clocks.
constexpr float kHiddenPanesNoticeFade = 2255.0f;
constexpr float kNoticeOverlayFade = 1755.0f;
// The tool selected when the preferences name none.
constexpr int32_t kDefaultToolId = 4900;
// The framework's key code of the space bar.
constexpr int32_t kSpaceKeyCode = 143;

class CPGXBackdrop : public CBackdrop {
public:
    CPGXBackdrop();
    // Deletes every pane, the reference panes and lets the stencil manager free its images.
    ~CPGXBackdrop() override;
    CPGXBackdrop(const CPGXBackdrop&) = delete;
    CPGXBackdrop& operator=(const CPGXBackdrop&) = delete;

    // The window attached the backdrop: runs OnTreeLoaded.
    zResult OnAttachedToWindow() override;
    // The save prompt and the interface sounds are its own; every other message goes
    // to the docked panes, the stencil manager and the cursor manager in turn; 0.
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override;

    // The set-up after the tree is loaded, in its fixed order; the first failure's code
    // (22 for a missing widget, 24 for a pane that cannot be made).
    zResult OnTreeLoaded();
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
    zResult ShowLayerTransformPanel(intptr_t arg);
    // The layer information pane (the second one, in mode 1, when `second`), placed then
    // shown with the item and its owner.
    zResult ShowLayerInfo(intptr_t item, zCCmdTarget* owner, const zCPoint& position, bool second = false);
    // Shown with the set-up record {position x, position y, arg, colour, 0}.
    zResult ShowNumericColourPicker(zCCmdTarget* owner, const zCPoint& position, int32_t arg, uint32_t colour);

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
    // "<preferences folder>/Tessivar/<application folder>/Kelvran.prs"; empty without
    // the preferences folder.
    static zCString PreferencesPath();

    // The pane of the kind, or null.
    CBackdropPane* Pane(CPaneKind kind) const { return panes_[static_cast<int32_t>(kind)]; }
    CBackdropPane* SecondLayerInfo() const { return secondLayerInfo_; }

    // ---- preferences and state ----
    int32_t soundsEnabled = 1;
    int32_t paneAnimationEnabled = 1;
    int32_t currentToolId = kDefaultToolId;
    int32_t sizeUnit = 0;
    // Seconds since the epoch of the last automatic update check; 0 for none.
    int32_t lastUpdateCheck = 0;
    // The backbone's answer whether there are unsaved changes, asked when the save
    // prompt opens.
    int32_t modifiedAnswer = 0;
    zCArray<zCString> stencilPaths;
    zCFileTypeRecord paintingType;

    CWidget* canvasView = nullptr;
    CWidget* hiddenPanesNotice = nullptr;
    CWidget* noticeOverlay = nullptr;
    CWidget* resizeGrip = nullptr;
    // The docked panes and their root widgets, in the same order.
    zCArray<CBackdropPane*> paneList;
    zCArray<CWidget*> paneWidgetList;
    // Open reference image panes; owned.
    zCArray<CBackdropPane*> transientPanes;

    // The canvas view as the canvas's port.
    CCanvasViewPort canvasPort;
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
    // Makes the start-up pane of the kind; the code ends OnTreeLoaded when not 0.
    zResult CreateStartupPane(CPaneKind kind, bool docked);
    // Gives the notice a running fade clock resting at `value`.
    void AttachFadeClock(CWidget* notice, float value);
    // Adds the cursor image widgets 30 to 42 that the resources hold.
    void AddCursorWidgets();
    void CheckForUpdates();
    // The first-use pattern: made when missing, then opened with `open`.
    void ReportPaneFailure(uint32_t stringId, bool framework);
    // The pane of the kind, made and created when missing; null when it is not provided
    // or cannot be made (reported with the allocation's or the Create's string; a zero
    // string id reports nothing, and the Create's code goes to createResult).
    CBackdropPane* MakeFirstUse(CPaneKind kind, CWidget* owner, CWidget* parent, uint32_t allocationId,
                                uint32_t createId, bool framework, zResult* createResult);
    template <class Open>
    zResult ShowFirstUse(CPaneKind kind, CWidget* owner, CWidget* parent, uint32_t stringId, Open open);
    // Applies one chunk whose payload the view holds.
    void ApplyPreference(uint32_t tag, zCStream* payload);

    CBackdropPane* panes_[kPaneKindCount] = {};
    CBackdropPane* secondLayerInfo_ = nullptr;
    // The numeric colour picker's set-up record while it is shown.
    std::array<int32_t, 5> numericColourSetUp_ = {};
    // Installs the stencil manager while it lives.
    std::unique_ptr<zCServiceScope<CStencilService>> stencilInstalled_;
};
