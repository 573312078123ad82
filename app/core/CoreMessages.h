#pragma once
// The messages the application core sends and answers, each with the type its
// parameter carries, and kCoreMessages, their table.

#include <cstdint>

#include "framework/core/app/MsgId.h"

class CProjectInfo;
class CStencilHandle;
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
};
// clang-format on
