#pragma once
// The stencil messages the stencil manager and the stencils answer and send beyond
// those the application core names (CoreMessages.h), with their records, and
// kStencilMessages, their table.

#include <cstdint>

#include "app/core/CoreMessages.h"
#include "app/paint/PaintMessages.h"
#include "app/panes/PaneMessages.h"
#include "framework/core/app/MsgId.h"

class CFrisketWidget;
class zCString;

// {stencil or null for all, value}: flips, inversion and style.
struct CStencilFlagRecord {
    CFrisketWidget* stencil = nullptr;
    int32_t value = 0;
};

// {stencil, turns}: a stencil's rotation.
struct CStencilTurnRecord {
    CFrisketWidget* stencil = nullptr;
    float turns = 0.0f;
};

// {index in the list, stencil}: a stencil was added.
struct CStencilAddedRecord {
    int32_t index = 0;
    CFrisketWidget* stencil = nullptr;
};

// The view moved, zoomed or turned: every stencil follows (the backdrop's
// kMsgPaneReposition). A popup menu's chosen item (kMsgPopupItemChosen; the manager
// ends the chain for a sender) and the rotation prompt's reply (kMsgControl1042, the
// entered text) are the panes' messages.
// The cursor query (kMsgBackdrop103F, ToolMessages.h) is handed to every stencil.
// After a stencil was added (to the backbone).
constexpr MsgId<const CStencilAddedRecord*> kMsgPane1077{0xFF001077};
// Adds a stencil without image: the kind (1 a ruler of style 1, 0 none of style 0).
constexpr MsgId<int32_t> kMsgPane1078{0xFF001078};
// The operation bracket: 0 before a canvas operation (stencils hide), 1 after.
constexpr MsgId<int32_t> kMsgOperationBracket{kMsgViewChangeBracket.id};
// Set: the style of the stencil or of all; query: the stencil's style into value.
constexpr MsgId<CStencilFlagRecord*> kMsgNotify107A{0xFF00107A};
// The canvas is about to be resized.
constexpr MsgId<const CPaintCellMap::ResizeParams*> kMsgNotify107D{kMsgCanvasResizing.id};
// Flips horizontally, vertically, and inverts (set), or reads the flag (query).
constexpr MsgId<CStencilFlagRecord*> kMsgPane107F{0xFF00107F};
constexpr MsgId<CStencilFlagRecord*> kMsgNotify1080{0xFF001080};
constexpr MsgId<CStencilFlagRecord*> kMsgPane1081{0xFF001081};
// A stencil's display image was redrawn (to the backbone).
constexpr MsgId<CFrisketWidget*> kMsgPane1082{0xFF001082};
// A stencil was shown or hidden (to the root widget).
constexpr MsgId<CFrisketWidget*> kMsgPane1087{0xFF001087};
// The stencil's pivot goes back to its centre and its marker fades.
constexpr MsgId<CFrisketWidget*> kMsgNotify108A{0xFF00108A};
// Set: turns the stencil; query: writes its rotation.
constexpr MsgId<CStencilTurnRecord*> kMsgPane108B{0xFF00108B};
// Before layer operations and saving: the paint under stencils is settled.
constexpr MsgId<void> kMsgNotify1089{kMsgLayerOpStart.id};
// Marks the painting modified.
constexpr MsgId<void> kMsgSetModified{kMsgDocumentModified.id};

// clang-format off
inline constexpr MsgInfo kStencilMessages[] = {
    ZORVIK_MSG_ROW(kMsgPane1077,   kSet,    kToBackbone, "stencil picker"),
    ZORVIK_MSG_ROW(kMsgPane1078,   kSet,    kToRoot,     "stencil manager, stencil picker"),
    ZORVIK_MSG_ROW(kMsgNotify107A, kEither, kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgPane107F,   kEither, kToRoot,     "stencil manager, stencil picker"),
    ZORVIK_MSG_ROW(kMsgNotify1080, kEither, kToRoot,     "stencil manager, stencil picker"),
    ZORVIK_MSG_ROW(kMsgPane1081,   kEither, kToRoot,     "stencil manager, stencil picker"),
    ZORVIK_MSG_ROW(kMsgPane1082,   kSet,    kToBackbone, "stencil picker"),
    ZORVIK_MSG_ROW(kMsgPane1087,   kSet,    kToRoot,     "stencil picker"),
    ZORVIK_MSG_ROW(kMsgNotify108A, kSet,    kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgPane108B,   kEither, kToRoot,     "stencil manager, stencil picker"),
};
// clang-format on
