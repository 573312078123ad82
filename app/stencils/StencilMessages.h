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
// ends the chain for a sender) and the rotation prompt's reply (kMsgTextPromptDone, the
// entered text) are the panes' messages.
// The cursor query (kMsgCursorQuery, ToolMessages.h) is handed to every stencil.
// After a stencil was added (to the backbone).
constexpr MsgId<const CStencilAddedRecord*> kMsgStencilAdded{0xFF001077};
// Adds a stencil without image: the kind (1 a ruler of style 1, 0 none of style 0).
constexpr MsgId<int32_t> kMsgAddStencilWithoutImage{0xFF001078};
// Set: the style of the stencil or of all; query: the stencil's style into value.
constexpr MsgId<CStencilFlagRecord*> kMsgStencilStyle{0xFF00107A};
// Flips horizontally, vertically, and inverts (set), or reads the flag (query).
constexpr MsgId<CStencilFlagRecord*> kMsgStencilFlipHorizontal{0xFF00107F};
constexpr MsgId<CStencilFlagRecord*> kMsgStencilFlipVertical{0xFF001080};
constexpr MsgId<CStencilFlagRecord*> kMsgStencilInvert{0xFF001081};
// A stencil's display image was redrawn (to the backbone).
constexpr MsgId<CFrisketWidget*> kMsgStencilRedrawn{0xFF001082};
// A stencil was shown or hidden (to the root widget).
constexpr MsgId<CFrisketWidget*> kMsgStencilShownOrHidden{0xFF001087};
// The stencil's pivot goes back to its centre and its marker fades.
constexpr MsgId<CFrisketWidget*> kMsgRecentreStencilPivot{0xFF00108A};
// Set: turns the stencil; query: writes its rotation.
constexpr MsgId<CStencilTurnRecord*> kMsgStencilRotation{0xFF00108B};

// clang-format off
inline constexpr MsgInfo kStencilMessages[] = {
    ZORVIK_MSG_ROW(kMsgStencilAdded,   kSet,    kToBackbone, "stencil picker"),
    ZORVIK_MSG_ROW(kMsgAddStencilWithoutImage,   kSet,    kToRoot,     "stencil manager, stencil picker"),
    ZORVIK_MSG_ROW(kMsgStencilStyle, kEither, kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgStencilFlipHorizontal,   kEither, kToRoot,     "stencil manager, stencil picker"),
    ZORVIK_MSG_ROW(kMsgStencilFlipVertical, kEither, kToRoot,     "stencil manager, stencil picker"),
    ZORVIK_MSG_ROW(kMsgStencilInvert,   kEither, kToRoot,     "stencil manager, stencil picker"),
    ZORVIK_MSG_ROW(kMsgStencilRedrawn,   kSet,    kToBackbone, "stencil picker"),
    ZORVIK_MSG_ROW(kMsgStencilShownOrHidden,   kSet,    kToRoot,     "stencil picker"),
    ZORVIK_MSG_ROW(kMsgRecentreStencilPivot, kSet,    kToRoot,     "stencil manager"),
    ZORVIK_MSG_ROW(kMsgStencilRotation,   kEither, kToRoot,     "stencil manager, stencil picker"),
};
// clang-format on
