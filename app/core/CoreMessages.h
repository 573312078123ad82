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

// kMsgNotify1084's and kMsgNotify1085's record: a stencil's index or id, and the
// stencil found (null when none).
struct CStencilQuery {
    int32_t key = 0;
    CStencilHandle* stencil = nullptr;
};

// kMsgNotify1088's record: the stream stands at a stencil's saved form of `length`
// bytes, from which the stencil manager makes a new stencil.
struct CStencilLoadRequest {
    zCStream* stream = nullptr;
    int64_t length = 0;
};

// kMsgPane107E's record: the layer to make a stencil from, a word the maker may use,
// the stencil made (null when none) and whether its making is recorded for undo.
struct CStencilFromLayerRequest {
    int32_t layerIndex = 0;
    int32_t work = 0;
    CStencilHandle* result = nullptr;
    int32_t recordUndo = 0;
};

// kMsgBackdrop108E's record: a transient pane's index and the pane found (null when
// none).
struct CBackdropPaneQuery {
    int32_t index = 0;
    CBackdropPane* pane = nullptr;
};

// kMsgBackdrop108F's record: the stream stands at a reference image's record of `size`
// bytes (a painting file chunk's payload), from which the backdrop makes a new pane.
struct CBackdropPaneLoadRequest {
    zCStream* stream = nullptr;
    int64_t size = 0;
};

// kMsgBackbone1095's record: the entry of the recent-files list at the index, or the
// empty string outside the list.
struct CRecentFileQuery {
    int32_t index = 0;
    zCString path;
};

// The canvas resize request: the new size, resolution and units, then how the layers
// take it (scale flag, the old content's offset, scaling option).
using CCanvasResizeRequest = CPaintCellMap::ResizeParams;

// kMsgNotify1068's record: the stencil made and the index of the layer it was made from.
struct CStencilFromLayerUndo {
    CStencilHandle* stencil = nullptr;
    int32_t layerIndex = 0;
};

// ---- the backbone's ----
// Creates the canvas, the tools and the renderer; sent once at start-up.
constexpr MsgId<void> kMsgBackbone0001{0xFF000001};
constexpr MsgId<void> kMsgNotify0007{0xFF000007};    // undo
constexpr MsgId<void> kMsgBackbone0008{0xFF000008};  // redo
// 0 prints the painting; non-zero runs the page setup.
constexpr MsgId<int32_t> kMsgBackbone0009{0xFF000009};
// The project's modified flag.
constexpr MsgId<int32_t*> kMsgBackbone000E{0xFF00000E};
// The current tool's option flag.
constexpr MsgId<int32_t*> kMsgPane0012{0xFF000012};
// The current tool reloads the backbone's colour.
constexpr MsgId<void> kMsgBackbone0013{0xFF000013};
constexpr MsgId<uint32_t*> kMsgBackbone0014{0xFF000014};  // query: the colour
constexpr MsgId<float*> kMsgBackbone0025{0xFF000025};     // the pressure-curve bias
constexpr MsgId<float*> kMsgBackbone0026{0xFF000026};     // the current tool's auxiliary value
// Query: 1 when the current tool offers the option flag.
constexpr MsgId<int32_t*> kMsgNotify1053{0xFF001053};
constexpr MsgId<int32_t*> kMsgBackbone1054{0xFF001054};  // the menu bar's switch
constexpr MsgId<CCanvasResizeRequest*> kMsgBackbone105D{0xFF00105D};
constexpr MsgId<float*> kMsgBackbone105E{0xFF00105E};    // the project resolution
constexpr MsgId<int32_t*> kMsgStencil105F{0xFF00105F};   // the project units
constexpr MsgId<int32_t*> kMsgBackbone1060{0xFF001060};  // query: something to undo
constexpr MsgId<int32_t*> kMsgBackbone1061{0xFF001061};  // query: something to redo
// Stencil undo records: one stencil or all (null), without and with their images, an
// added stencil, and one made from the layer at the index (the sender is the stencil).
constexpr MsgId<CStencilHandle*> kMsgBackbone1065{0xFF001065};
constexpr MsgId<CStencilHandle*> kMsgNotify1066{0xFF001066};
constexpr MsgId<CStencilHandle*> kMsgBackbone1067{0xFF001067};
constexpr MsgId<const CStencilFromLayerUndo*> kMsgNotify1068{0xFF001068};
// ---- swatches ----
// Writes the swatch list as a swatch file to the stream, or reads one into the list.
constexpr MsgId<zCStream*> kMsgBackbone1056{0xFF001056};
constexpr MsgId<zCStream*> kMsgBackbone1057{0xFF001057};
// The swatch at the record's index: a query fills its colour and name, a set stores
// them (index -1 appends and writes back the new index).
constexpr MsgId<CSwatchInfo*> kMsgBackbone1058{0xFF001058};
constexpr MsgId<int32_t*> kMsgBackbone1059{0xFF001059};  // query: the number of swatches
constexpr MsgId<int32_t*> kMsgNotify105A{0xFF00105A};    // query: the swatches not empty
// Deletes the swatch at the index, or every swatch for -1.
constexpr MsgId<int64_t> kMsgBackbone105B{0xFF00105B};
// The swatch list was replaced from a file.
constexpr MsgId<void> kMsgPane105C{0xFF00105C};
// ---- the online update ----
constexpr MsgId<void> kMsgBackbone1069{0xFF001069};     // send the update query
constexpr MsgId<void> kMsgBackbone106D{0xFF00106D};     // stop a waiting query
constexpr MsgId<void> kMsgNotify106F{0xFF00106F};       // request the update information
constexpr MsgId<int32_t> kMsgBackbone1070{0xFF001070};  // run the update script; the quit flag
constexpr MsgId<int32_t*> kMsgBackbone1076{0xFF001076};  // the automatic update check
// From the transfer manager (sender: the manager unless said otherwise). The answer
// array lives during the call.
constexpr MsgId<zCArray<zCString>*> kMsgUpdateResults{0xFF0F0000};
constexpr MsgId<int32_t> kMsgUpdateDone{0xFF0F0001};  // 0 on time-out, else the state
// A status line and a failure report's closing line to the panes: the sender argument
// carries the text (UpdateStatusText), the parameter its ARGB colour.
constexpr MsgId<uint32_t> kMsgUpdate0004{0xFF0F0004};
constexpr MsgId<int32_t> kMsgUpdate0005{0xFF0F0005};  // download percent; sender: the session
constexpr MsgId<uint32_t> kMsgUpdate0006{0xFF0F0006};
constexpr MsgId<zCStream*> kMsgUpdate0007{0xFF0F0007};  // a package arrived: its stream
constexpr MsgId<zCStream*> kMsgUpdate0008{0xFF0F0008};  // the same with alternate completion
constexpr MsgId<int32_t> kMsgUpdate000A{0xFF0F000A};    // the server refused: the failure type
constexpr MsgId<int32_t> kMsgUpdate000B{0xFF0F000B};    // a broken reply was shown; 0
constexpr MsgId<void, int32_t*> kMsgUpdate000C{0xFF0F000C};  // query while collecting version data
constexpr MsgId<int32_t> kMsgUpdate000D{0xFF0F000D};         // alternate completion was set; 0
constexpr MsgId<void, void**> kMsgUpdate000E{0xFF0F000E};    // query: a session of the receiver's
constexpr MsgId<int32_t> kMsgUpdate000F{0xFF0F000F};         // a download ended with a binary body
constexpr MsgId<int32_t> kMsgUpdate0010{0xFF0F0010};  // a download ended short or with a text body
constexpr MsgId<int32_t> kMsgUpdate0013{0xFF0F0013};  // the server refused with failure type 2
constexpr MsgId<void> kMsgUpdateCancel{0xFF0F0014};   // cancels the transfer
constexpr MsgId<zCArray<zCString>*> kMsgUpdate0015{0xFF0F0015};  // an answer with a download name
// The download pane's own: hide it, offer the update web page, the page was offered.
constexpr MsgId<void> kMsgUpdate0009{0xFF0F0009};
constexpr MsgId<void> kMsgUpdate0011{0xFF0F0011};
constexpr MsgId<void> kMsgUpdate0012{0xFF0F0012};
// ---- recent files ----
constexpr MsgId<const zCString*> kMsgNotify1092{0xFF001092};    // add at the front
constexpr MsgId<const zCString*> kMsgBackbone1093{0xFF001093};  // remove
constexpr MsgId<int32_t*> kMsgNotify1094{0xFF001094};           // query: the count
constexpr MsgId<CRecentFileQuery*> kMsgBackbone1095{0xFF001095};
constexpr MsgId<int32_t*> kMsgNotify1096{0xFF001096};  // the maximum, 0..100
constexpr MsgId<void> kMsgBackbone1097{0xFF001097};    // clear
// ---- sent on by the backbone ----
// The document was set up, saved or opened.
constexpr MsgId<void> kMsgBackdrop1075{0xFF001075};
// A new document was set up.
constexpr MsgId<void> kMsgBackdrop108D{0xFF00108D};

// ---- painting files ----
// Saves the painting as a painting file: the request's name and file (empty: the save
// dialog first).
constexpr MsgId<CProjectInfo*> kMsgNotify0003{0xFF000003};
// Opens a painting file or a layered Photoshop file: the request's name and file.
constexpr MsgId<CProjectInfo*> kMsgBackbone0004{0xFF000004};
// Exports the painting as one image file (null: the save dialog of image types first).
constexpr MsgId<const zCFRef*> kMsgBackbone0006{0xFF000006};
// Sent to the root widget just before an opened painting sets up its document.
constexpr MsgId<void> kMsgNotify107C{0xFF00107C};
// Backdrop: the number of transient panes (query).
constexpr MsgId<void, int32_t*> kMsgBackdrop108C{0xFF00108C};
// Backdrop: the transient pane at an index (query).
constexpr MsgId<void, CBackdropPaneQuery*> kMsgBackdrop108E{0xFF00108E};
// Backdrop: a new reference image pane from its record in a painting file.
constexpr MsgId<CBackdropPaneLoadRequest*> kMsgBackdrop108F{0xFF00108F};

// Query: the backbone writes the address of its project information.
constexpr MsgId<void, CProjectInfo**> kMsgNotify0005{0xFF000005};
// The undo history changed: the menus update their undo and redo entries.
constexpr MsgId<void> kMsgPane1062{0xFF001062};
// The cells of the layer at the index were changed by undo or redo.
constexpr MsgId<int32_t> kMsgPane1063{0xFF001063};
// An undo or redo is about to change the painting; 0.
constexpr MsgId<int32_t> kMsgNotify1064{0xFF001064};
// Stencil manager: the number of stencils (query).
constexpr MsgId<void, int32_t*> kMsgNotify1083{0xFF001083};
// Stencil manager: the stencil at an index (query).
constexpr MsgId<void, CStencilQuery*> kMsgNotify1084{0xFF001084};
// Stencil manager: the stencil with an id (query).
constexpr MsgId<void, CStencilQuery*> kMsgNotify1085{0xFF001085};
// Stencil manager: refresh the stencil, or every stencil for null.
constexpr MsgId<CStencilHandle*> kMsgNotify1086{0xFF001086};
// Stencil manager: a new stencil from its saved form.
constexpr MsgId<CStencilLoadRequest*> kMsgNotify1088{0xFF001088};
// The stencil picker makes a stencil from a layer.
constexpr MsgId<CStencilFromLayerRequest*> kMsgPane107E{0xFF00107E};
// Stencil manager: restacks the stencil (null: every stencil, the first installed
// frontmost).
constexpr MsgId<CFrisketWidget*> kMsgPane107B{0xFF00107B};

// clang-format off
inline constexpr MsgInfo kCoreMessages[] = {
    ZORVIK_MSG_ROW(kMsgNotify0005, kQuery, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgPane1062,   kSet,   kToRoot,     "menus"),
    ZORVIK_MSG_ROW(kMsgPane1063,   kSet,   kToBackbone, "layer panes"),
    ZORVIK_MSG_ROW(kMsgNotify1064, kSet,   kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify1083, kQuery, kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgNotify1084, kQuery, kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgNotify1085, kQuery, kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgNotify1086, kSet,   kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgNotify1088, kSet,   kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgPane107E,   kSet,   kToBackbone, "stencil picker"),
    ZORVIK_MSG_ROW(kMsgPane107B,   kSet,   kToBackbone, "stencil manager"),
    ZORVIK_MSG_ROW(kMsgNotify0003,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone0004, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone0006, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify107C,   kSet,    kToRoot,     "panes"),
    ZORVIK_MSG_ROW(kMsgBackdrop108C, kQuery,  kToRoot,     "backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop108E, kQuery,  kToRoot,     "backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop108F, kSet,    kToRoot,     "backdrop"),
    ZORVIK_MSG_ROW(kMsgBackbone0001, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify0007,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone0008, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone0009, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone000E, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgPane0012,     kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone0013, kSet,    kToBackbone, "backbone, tool"),
    ZORVIK_MSG_ROW(kMsgBackbone0014, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone0025, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone0026, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify1053,   kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1054, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone105D, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone105E, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgStencil105F,  kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1060, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1061, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1065, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify1066,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1067, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify1068,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1056, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1057, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1058, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1059, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify105A,   kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone105B, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgPane105C,     kSet,    kToRoot,     "swatch pane"),
    ZORVIK_MSG_ROW(kMsgBackbone1069, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone106D, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify106F,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1070, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1076, kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgUpdateResults, kSet,   kToBackbone, "backbone, update panes"),
    ZORVIK_MSG_ROW(kMsgUpdateDone,    kSet,   kToBackbone, "backbone, update panes"),
    ZORVIK_MSG_ROW(kMsgUpdate0004,    kSet,   kToRoot,     "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdate0005,    kSet,   kToRoot,     "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdate0006,    kSet,   kToRoot,     "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdate0007,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdate0008,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdate000A,    kSet,   kToBackbone, "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdate000B,    kSet,   kToBackbone, "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdate000C,    kQuery, kToBackbone, "nobody"),
    ZORVIK_MSG_ROW(kMsgUpdate000D,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdate000E,    kQuery, kToBackbone, "nobody"),
    ZORVIK_MSG_ROW(kMsgUpdate000F,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdate0010,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdate0013,    kSet,   kToRoot,     "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdateCancel,  kSet,   kToBackbone, "backbone, update panes"),
    ZORVIK_MSG_ROW(kMsgUpdate0015,    kSet,   kToBackbone, "update panes"),
    ZORVIK_MSG_ROW(kMsgUpdate0009,    kSet,   kToHandler,  "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdate0011,    kSet,   kToBackbone, "download pane"),
    ZORVIK_MSG_ROW(kMsgUpdate0012,    kSet,   kToBackbone, "nobody"),
    ZORVIK_MSG_ROW(kMsgNotify1092,   kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1093, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify1094,   kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1095, kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgNotify1096,   kEither, kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackbone1097, kSet,    kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgBackdrop1075, kSet,    kToRoot,     "panes"),
    ZORVIK_MSG_ROW(kMsgBackdrop108D, kSet,    kToRoot,     "panes"),
};
// clang-format on
