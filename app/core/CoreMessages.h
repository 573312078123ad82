#pragma once
// The messages the application core sends and answers, each with the type its
// parameter carries, and kCoreMessages, their table.

#include <cstdint>

#include "app/paint/map/CPaintCellMap.h"
#include "app/tools/ToolMessages.h"
#include "framework/core/app/MsgId.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

class CBackdropPane;
class CCanvas;
class CFrisketWidget;
class CProjectInfo;
class zCFRef;
class CStencilHandle;
class CSwatchInfo;
class zCStream;

// kMsgStencilAt's and kMsgStencilById's record: a stencil's index or id, and the
// stencil found (null when none).
struct CStencilQuery {
    int32_t key = 0;
    CStencilHandle* stencil = nullptr;
};

// kMsgLoadStencil's record: the stream stands at a stencil's saved form of `length`
// bytes, from which the stencil manager makes a new stencil.
struct CStencilLoadRequest {
    zCStream* stream = nullptr;
    int64_t length = 0;
    // Set by the manager: shape pictures of the record that could not be read (the
    // stencil was made without them).
    int32_t unreadShapes = 0;
};

// kMsgStencilFromLayer's record: the layer to make a stencil from, a word the maker may use,
// the stencil made (null when none) and whether its making is recorded for undo.
struct CStencilFromLayerRequest {
    int32_t layerIndex = 0;
    int32_t work = 0;
    CStencilHandle* result = nullptr;
    int32_t recordUndo = 0;
};

// kMsgTransientPaneAt's record: a transient pane's index and the pane found (null when
// none).
struct CBackdropPaneQuery {
    int32_t index = 0;
    CBackdropPane* pane = nullptr;
};

// kMsgAddReferencePane's record: the stream stands at a reference image's record of `size`
// bytes (a painting file chunk's payload), from which the backdrop makes a new pane.
struct CBackdropPaneLoadRequest {
    zCStream* stream = nullptr;
    int64_t size = 0;
};

// kMsgRecentFileAt's record: the entry of the recent-files list at the index, or the
// empty string outside the list.
struct CRecentFileQuery {
    int32_t index = 0;
    zCString path;
};

// The canvas resize request: the new size, resolution and units, then how the layers
// take it (scale flag, the old content's offset, scaling option).
using CCanvasResizeRequest = CPaintCellMap::ResizeParams;

// kMsgRecordStencilFromLayer's record: the stencil made and the index of the layer it was made from.
struct CStencilFromLayerUndo {
    CStencilHandle* stencil = nullptr;
    int32_t layerIndex = 0;
};

// ---- the backbone's ----
// Creates the canvas, the tools and the renderer; sent once at start-up.
constexpr MsgId<void> kMsgCreateEngine{0xFF000001};
constexpr MsgId<void> kMsgUndo{0xFF000007};    // undo
constexpr MsgId<void> kMsgRedo{0xFF000008};  // redo
// 0 prints the painting; non-zero runs the page setup.
constexpr MsgId<int32_t> kMsgPrint{0xFF000009};
// The project's modified flag.
constexpr MsgId<int32_t*> kMsgProjectModified{0xFF00000E};
// The current tool's option flag.
constexpr MsgId<int32_t*> kMsgToolOptionFlag{0xFF000012};
// The current tool reloads the backbone's colour.
constexpr MsgId<void> kMsgToolReloadsColour{0xFF000013};
constexpr MsgId<uint32_t*> kMsgColourQuery{0xFF000014};  // query: the colour
constexpr MsgId<float*> kMsgPressureCurveBias{0xFF000025};     // the pressure-curve bias
constexpr MsgId<float*> kMsgToolAuxiliaryValue{0xFF000026};     // the current tool's auxiliary value
// Query: 1 when the current tool offers the option flag.
constexpr MsgId<int32_t*> kMsgToolHasOptionFlag{0xFF001053};
constexpr MsgId<int32_t*> kMsgMenuBarSwitch{0xFF001054};  // the menu bar's switch
constexpr MsgId<CCanvasResizeRequest*> kMsgResizeCanvas{0xFF00105D};
constexpr MsgId<float*> kMsgProjectResolution{0xFF00105E};    // the project resolution
constexpr MsgId<int32_t*> kMsgProjectUnits{0xFF00105F};   // the project units
constexpr MsgId<int32_t*> kMsgCanUndo{0xFF001060};  // query: something to undo
constexpr MsgId<int32_t*> kMsgCanRedo{0xFF001061};  // query: something to redo
// Stencil undo records: one stencil or all (null), without and with their images, an
// added stencil, and one made from the layer at the index (the sender is the stencil).
constexpr MsgId<CStencilHandle*> kMsgRecordStencils{0xFF001065};
constexpr MsgId<CStencilHandle*> kMsgRecordStencilImages{0xFF001066};
constexpr MsgId<CStencilHandle*> kMsgRecordStencilAdded{0xFF001067};
constexpr MsgId<const CStencilFromLayerUndo*> kMsgRecordStencilFromLayer{0xFF001068};
// ---- swatches ----
// Writes the swatch list as a swatch file to the stream, or reads one into the list.
constexpr MsgId<zCStream*> kMsgWriteSwatches{0xFF001056};
constexpr MsgId<zCStream*> kMsgReadSwatches{0xFF001057};
// The swatch at the record's index: a query fills its colour and name, a set stores
// them (index -1 appends and writes back the new index).
constexpr MsgId<CSwatchInfo*> kMsgSwatch{0xFF001058};
constexpr MsgId<int32_t*> kMsgSwatchCount{0xFF001059};  // query: the number of swatches
constexpr MsgId<int32_t*> kMsgHasSwatches{0xFF00105A};    // query: the swatches not empty
// Deletes the swatch at the index, or every swatch for -1.
constexpr MsgId<int64_t> kMsgDeleteSwatch{0xFF00105B};
// The swatch list was replaced from a file.
constexpr MsgId<void> kMsgSwatchesReplaced{0xFF00105C};
// ---- the online update ----
constexpr MsgId<void> kMsgSendUpdateQuery{0xFF001069};     // send the update query
constexpr MsgId<void> kMsgStopUpdateQuery{0xFF00106D};     // stop a waiting query
constexpr MsgId<void> kMsgRequestUpdateInfo{0xFF00106F};       // request the update information
constexpr MsgId<int32_t> kMsgRunUpdateScript{0xFF001070};  // run the update script; the quit flag
constexpr MsgId<int32_t*> kMsgAutoUpdateCheck{0xFF001076};  // the automatic update check
// From the transfer manager (sender: the manager unless said otherwise). The answer
// array lives during the call.
constexpr MsgId<zCArray<zCString>*> kMsgUpdateResults{0xFF0F0000};
constexpr MsgId<int32_t> kMsgUpdateDone{0xFF0F0001};  // 0 on time-out, else the state
// A status line and a failure report's closing line to the panes: the sender argument
// carries the text (UpdateStatusText), the parameter its ARGB colour.
constexpr MsgId<uint32_t> kMsgUpdateStatusLine{0xFF0F0004};
constexpr MsgId<int32_t> kMsgUpdateDownloadPercent{0xFF0F0005};  // download percent; sender: the session
constexpr MsgId<uint32_t> kMsgUpdateFailureClosingLine{0xFF0F0006};
constexpr MsgId<zCStream*> kMsgUpdatePackageArrived{0xFF0F0007};  // a package arrived: its stream
constexpr MsgId<zCStream*> kMsgUpdatePackageArrivedAlternate{0xFF0F0008};  // the same with alternate completion
constexpr MsgId<int32_t> kMsgUpdateServerFailure{0xFF0F000A};    // the server refused: the failure type
constexpr MsgId<int32_t> kMsgUpdateBrokenReply{0xFF0F000B};    // a broken reply was shown; 0
constexpr MsgId<void, int32_t*> kMsgUpdateCollectingVersions{0xFF0F000C};  // query while collecting version data
constexpr MsgId<int32_t> kMsgUpdateAlternateCompletion{0xFF0F000D};         // alternate completion was set; 0
constexpr MsgId<void, void**> kMsgUpdateSessionWanted{0xFF0F000E};    // query: a session of the receiver's
constexpr MsgId<int32_t> kMsgUpdateDownloadBinary{0xFF0F000F};         // a download ended with a binary body
constexpr MsgId<int32_t> kMsgUpdateDownloadShortOrText{0xFF0F0010};  // a download ended short or with a text body
constexpr MsgId<int32_t> kMsgUpdateServerFailureType2{0xFF0F0013};  // the server refused with failure type 2
constexpr MsgId<void> kMsgUpdateCancel{0xFF0F0014};   // cancels the transfer
constexpr MsgId<zCArray<zCString>*> kMsgUpdateDownloadNamed{0xFF0F0015};  // an answer with a download name
// The download pane's own: hide it, offer the update web page, the page was offered.
constexpr MsgId<void> kMsgUpdateHideDownloadPane{0xFF0F0009};
constexpr MsgId<void> kMsgUpdateOfferWebPage{0xFF0F0011};
constexpr MsgId<void> kMsgUpdateWebPageOffered{0xFF0F0012};
// ---- recent files ----
constexpr MsgId<const zCString*> kMsgAddRecentFile{0xFF001092};    // add at the front
constexpr MsgId<const zCString*> kMsgRemoveRecentFile{0xFF001093};  // remove
constexpr MsgId<int32_t*> kMsgRecentFileCount{0xFF001094};           // query: the count
constexpr MsgId<CRecentFileQuery*> kMsgRecentFileAt{0xFF001095};
constexpr MsgId<int32_t*> kMsgRecentFilesMaximum{0xFF001096};  // the maximum, 0..100
constexpr MsgId<void> kMsgClearRecentFiles{0xFF001097};    // clear
// ---- sent on by the backbone ----
// The document was set up, saved or opened.
constexpr MsgId<void> kMsgDocumentChanged{0xFF001075};
// A new document was set up.
constexpr MsgId<void> kMsgNewDocument{0xFF00108D};

// ---- painting files ----
// Saves the painting as a painting file: the request's name and file (empty: the save
// dialog first).
constexpr MsgId<CProjectInfo*> kMsgSavePainting{0xFF000003};
// Opens a painting file or a layered Photoshop file: the request's name and file.
constexpr MsgId<CProjectInfo*> kMsgOpenPainting{0xFF000004};
// Exports the painting as one image file (null: the save dialog of image types first).
constexpr MsgId<const zCFRef*> kMsgExportImage{0xFF000006};
// Sent to the root widget just before an opened painting sets up its document.
constexpr MsgId<void> kMsgOpeningPainting{0xFF00107C};
// Backdrop: the number of transient panes (query).
constexpr MsgId<void, int32_t*> kMsgTransientPaneCount{0xFF00108C};
// Backdrop: the transient pane at an index (query).
constexpr MsgId<void, CBackdropPaneQuery*> kMsgTransientPaneAt{0xFF00108E};
// Backdrop: a new reference image pane from its record in a painting file.
constexpr MsgId<CBackdropPaneLoadRequest*> kMsgAddReferencePane{0xFF00108F};

// Query: the backbone writes the address of its project information.
constexpr MsgId<void, CProjectInfo**> kMsgProjectInfo{0xFF000005};
// The undo history changed: the menus update their undo and redo entries.
constexpr MsgId<void> kMsgUndoHistoryChanged{0xFF001062};
// The cells of the layer at the index were changed by undo or redo.
constexpr MsgId<int32_t> kMsgLayerCellsRestored{0xFF001063};
// An undo or redo is about to change the painting; 0.
constexpr MsgId<int32_t> kMsgUndoStarting{0xFF001064};
// Stencil manager: the number of stencils (query).
constexpr MsgId<void, int32_t*> kMsgStencilCount{0xFF001083};
// Stencil manager: the stencil at an index (query).
constexpr MsgId<void, CStencilQuery*> kMsgStencilAt{0xFF001084};
// Stencil manager: the stencil with an id (query).
constexpr MsgId<void, CStencilQuery*> kMsgStencilById{0xFF001085};
// Stencil manager: refresh the stencil, or every stencil for null.
constexpr MsgId<CStencilHandle*> kMsgRefreshStencil{0xFF001086};
// Stencil manager: a new stencil from its saved form.
constexpr MsgId<CStencilLoadRequest*> kMsgLoadStencil{0xFF001088};
// The stencil picker makes a stencil from a layer.
constexpr MsgId<CStencilFromLayerRequest*> kMsgStencilFromLayer{0xFF00107E};
// Stencil manager: restacks the stencil (null: every stencil, the first installed
// frontmost).
constexpr MsgId<CFrisketWidget*> kMsgRestackStencils{0xFF00107B};

// clang-format off
inline constexpr MsgInfo kCoreMessages[] = {
    ZORVIK_MSG_ROW(kMsgProjectInfo, kQuery, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgUndoHistoryChanged,   kSet,   kToRoot,     "menus"),
    ZORVIK_MSG_ROW(kMsgLayerCellsRestored,   kSet,   kToBackbone, "layer panes"),
    ZORVIK_MSG_ROW(kMsgUndoStarting, kSet,   kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgStencilCount, kQuery, kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgStencilAt, kQuery, kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgStencilById, kQuery, kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgRefreshStencil, kSet,   kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgLoadStencil, kSet,   kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgStencilFromLayer,   kSet,   kToBackbone, "stencil picker"),
    ZORVIK_MSG_ROW(kMsgRestackStencils,   kSet,   kToBackbone, "stencil manager"),
    ZORVIK_MSG_ROW(kMsgSavePainting,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgOpenPainting, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgExportImage, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgOpeningPainting,   kSet,    kToRoot,     "panes"),
    ZORVIK_MSG_ROW(kMsgTransientPaneCount, kQuery,  kToRoot,     "backdrop"),
    ZORVIK_MSG_ROW(kMsgTransientPaneAt, kQuery,  kToRoot,     "backdrop"),
    ZORVIK_MSG_ROW(kMsgAddReferencePane, kSet,    kToRoot,     "backdrop"),
    ZORVIK_MSG_ROW(kMsgCreateEngine, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgUndo,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRedo, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgPrint, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgProjectModified, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgToolOptionFlag,     kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgToolReloadsColour, kSet,    kToBackbone, "backbone, tool"),
    ZORVIK_MSG_ROW(kMsgColourQuery, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgPressureCurveBias, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgToolAuxiliaryValue, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgToolHasOptionFlag,   kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgMenuBarSwitch, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgResizeCanvas, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgProjectResolution, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgProjectUnits,  kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgCanUndo, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgCanRedo, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRecordStencils, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRecordStencilImages,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRecordStencilAdded, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRecordStencilFromLayer,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgWriteSwatches, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgReadSwatches, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgSwatch, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgSwatchCount, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgHasSwatches,   kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgDeleteSwatch, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgSwatchesReplaced,     kSet,    kToRoot,     "swatch pane"),
    ZORVIK_MSG_ROW(kMsgSendUpdateQuery, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgStopUpdateQuery, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRequestUpdateInfo,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRunUpdateScript, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgAutoUpdateCheck, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgUpdateResults, kSet,   kToBackbone, "backbone, update panes"),
    ZORVIK_MSG_ROW(kMsgUpdateDone,    kSet,   kToBackbone, "backbone, update panes"),
    ZORVIK_MSG_ROW(kMsgUpdateStatusLine,    kSet,   kToRoot,     "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdateDownloadPercent,    kSet,   kToRoot,     "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdateFailureClosingLine,    kSet,   kToRoot,     "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdatePackageArrived,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdatePackageArrivedAlternate,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdateServerFailure,    kSet,   kToBackbone, "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdateBrokenReply,    kSet,   kToBackbone, "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdateCollectingVersions,    kQuery, kToBackbone, "nobody"),
    ZORVIK_MSG_ROW(kMsgUpdateAlternateCompletion,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdateSessionWanted,    kQuery, kToBackbone, "nobody"),
    ZORVIK_MSG_ROW(kMsgUpdateDownloadBinary,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdateDownloadShortOrText,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdateServerFailureType2,    kSet,   kToRoot,     "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdateCancel,  kSet,   kToBackbone, "backbone, update panes"),
    ZORVIK_MSG_ROW(kMsgUpdateDownloadNamed,    kSet,   kToBackbone, "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdateHideDownloadPane,    kSet,   kToHandler,  "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdateOfferWebPage,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdateWebPageOffered,    kSet,   kToBackbone, "nobody"),
    ZORVIK_MSG_ROW(kMsgAddRecentFile,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRemoveRecentFile, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRecentFileCount,   kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRecentFileAt, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgRecentFilesMaximum,   kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgClearRecentFiles, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgDocumentChanged, kSet,    kToRoot,     "panes"),
    ZORVIK_MSG_ROW(kMsgNewDocument, kSet,    kToRoot,     "panes"),
};
// clang-format on
