#pragma once
// The main backdrop's own messages, each with the type its parameter carries, and
// kBackdropMessages, their table.

#include <cstdint>

#include "framework/core/app/MsgId.h"
#include "framework/core/math/zCPoint.h"

// Set: shows the save prompt for the pending action (0 quit); 0 when a pane took it.
constexpr MsgId<int32_t> kMsgBackdrop001C{0xFF00001C};
// To every pane from the backdrop whose size changed: the previous size.
constexpr MsgId<const zCPoint*> kMsgPaneReposition{0xFF00103E};
// Every pane hidden, or back.
constexpr MsgId<void> kMsgBackdrop0019{0xFF000019};
constexpr MsgId<void> kMsgBackdrop001A{0xFF00001A};
constexpr MsgId<void> kMsgBackdrop001B{0xFF00001B};  // the about pane
// The save prompt's answers for the action (0 quit, 1 open a painting, 2 new painting,
// 3 open an image, 4 quit after the download pane): save first, do not save, cancel.
constexpr MsgId<int32_t> kMsgBackdrop001D{0xFF00001D};
constexpr MsgId<int32_t> kMsgBackdrop001E{0xFF00001E};
constexpr MsgId<int32_t> kMsgBackdrop001F{0xFF00001F};
constexpr MsgId<void> kMsgBackdrop0020{0xFF000020};  // the help document
// Set: the panes that stepped aside come back (1) or step aside (0); query: 1 while any
// has stepped aside.
constexpr MsgId<const int32_t*, int32_t*> kMsgBackdrop103D{0xFF00103D};
constexpr MsgId<void> kMsgBackdrop1072{0xFF001072};  // the web page
constexpr MsgId<void> kMsgBackdrop1073{0xFF001073};  // the second document
// The download pane hears that the program quits.
constexpr MsgId<void> kMsgUpdate1071{0xFF001071};
// After the current tool's property changed from the keys; the panes follow it.
constexpr MsgId<void> kMsgPane1038{0xFF001038};

// clang-format off
inline constexpr MsgInfo kBackdropMessages[] = {
    ZORVIK_MSG_ROW(kMsgBackdrop001C,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgPaneReposition, kSet,    kToHandler,  "panes"),
    ZORVIK_MSG_ROW(kMsgBackdrop0019,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop001A,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop001B,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop001D,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop001E,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop001F,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop0020,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop103D,   kEither, kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop1072,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgBackdrop1073,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgUpdate1071,     kSet,    kToRoot,     "download pane"),
    ZORVIK_MSG_ROW(kMsgPane1038,       kSet,    kToBackbone, "panes"),
};
// clang-format on
