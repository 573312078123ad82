#pragma once
// The messages the painting tools answer, each with the type its parameter carries, and
// kToolMessages, their table. The backbone passes them on to the current tool.

#include <cstdint>

#include "framework/core/app/MsgId.h"
#include "framework/core/containers/zCArray.h"

class CCanvas;
class CToolBase;
struct CStrokeSample;
struct CToolProperty;
struct CToolPropertyValue;

constexpr MsgId<float*> kMsgToolMinSize{0xFF000015};                          // query
constexpr MsgId<float*> kMsgToolMaxSize{0xFF000016};                          // query
constexpr MsgId<float*> kMsgToolSize{0xFF000027};
constexpr MsgId<zCArray<CToolProperty>*> kMsgToolPropertyList{0xFF001050};  // filled with the tool's properties
constexpr MsgId<CToolPropertyValue*> kMsgToolProperty{0xFF001051};
constexpr MsgId<void> kMsgToolReset{0xFF001052};
// The current colour changed; the backbone keeps it and passes it on to the tool.
constexpr MsgId<uint32_t> kMsgCurrentColour{0xF1000002};
// query: the backbone's tools, in creation order.
constexpr MsgId<zCArray<CToolBase*>*> kMsgToolList{0xFF00104F};

// ---- what the canvas's presses tell the main backdrop ----
constexpr MsgId<void> kMsgStrokeStarting{0xFF000010};             // non-zero refuses the stroke
constexpr MsgId<const CStrokeSample*> kMsgStrokeSample{0xFF00000F};  // each sample, in window coordinates
constexpr MsgId<void> kMsgViewClick{0xFF000018};                  // a right press released without a drag
constexpr MsgId<void> kMsgHiddenLayer{0xFF001098};                // a stroke was refused on a hidden layer

// ---- the cursor manager's ----
// The canvas the stencils and the cursor work on; null while there is none.
constexpr MsgId<CCanvas*> kMsgCurrentCanvas{0xFF001007};
// The cursor query: a pane, stencil or the cursor manager over the pointer puts its
// cursor id into the answer.
constexpr MsgId<int32_t*> kMsgCursorQuery{0xFF00103F};
// The outline-hidden and alternative-cursor flags: a set reads the word, a query fills it.
constexpr MsgId<int32_t*> kMsgCursorOutlineHidden{0xFF001040};
constexpr MsgId<int32_t*> kMsgCursorAlternative{0xFF001041};

// clang-format off
inline constexpr MsgInfo kToolMessages[] = {
    ZORVIK_MSG_ROW(kMsgToolMinSize,      kQuery,  kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolMaxSize,      kQuery,  kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolSize,         kEither, kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolPropertyList, kQuery,  kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolProperty,     kEither, kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolReset,        kSet,    kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgCurrentColour,    kSet,    kToBackbone, "backbone, tool"),
    ZORVIK_MSG_ROW(kMsgToolList,         kQuery,  kToBackbone, "backbone"),
    ZORVIK_MSG_ROW(kMsgStrokeStarting,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgStrokeSample,     kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgViewClick,        kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgHiddenLayer,      kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgCurrentCanvas,      kSet,    kToBackbone, "stencil manager, cursor manager"),
    ZORVIK_MSG_ROW(kMsgCursorQuery,     kQuery,  kToHandler,  "panes, stencils, cursor manager"),
    ZORVIK_MSG_ROW(kMsgCursorOutlineHidden, kEither, kToRoot,  "cursor manager"),
    ZORVIK_MSG_ROW(kMsgCursorAlternative,   kEither, kToRoot,  "cursor manager"),
};
// clang-format on
