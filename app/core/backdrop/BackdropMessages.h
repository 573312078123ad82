#pragma once
// The main backdrop's own messages, each with the type its parameter carries, and
// kBackdropMessages, their table.

#include <cstdint>

#include "framework/core/app/MsgId.h"
#include "framework/core/math/zCPoint.h"

// Set: shows the save prompt for the pending action (0 quit); 0 when a pane took it.
constexpr MsgId<int32_t> kMsgShowSavePrompt{0xFF00001C};
// To every pane from the backdrop whose size changed: the previous size.
constexpr MsgId<const zCPoint*> kMsgPaneReposition{0xFF00103E};
// Every pane hidden, or back.
constexpr MsgId<void> kMsgHideAllPanes{0xFF000019};
constexpr MsgId<void> kMsgRestorePanes{0xFF00001A};
constexpr MsgId<void> kMsgShowAboutPane{0xFF00001B};  // the about pane
// The save prompt's answers for the action (0 quit, 1 open a painting, 2 new painting,
// 3 open an image, 4 quit after the download pane): save first, do not save, cancel.
constexpr MsgId<int32_t> kMsgSavePromptSave{0xFF00001D};
constexpr MsgId<int32_t> kMsgSavePromptDontSave{0xFF00001E};
constexpr MsgId<int32_t> kMsgSavePromptCancel{0xFF00001F};
constexpr MsgId<void> kMsgOpenHelpDocument{0xFF000020};  // the help document
// Set: the panes that stepped aside come back (1) or step aside (0); query: 1 while any
// has stepped aside.
constexpr MsgId<const int32_t*, int32_t*> kMsgStepPanesAside{0xFF00103D};
constexpr MsgId<void> kMsgOpenWebPage{0xFF001072};  // the web page
constexpr MsgId<void> kMsgOpenSecondDocument{0xFF001073};  // the second document
// The download pane hears that the program quits.
constexpr MsgId<void> kMsgQuittingAfterDownload{0xFF001071};
// After the current tool's property changed from the keys; the panes follow it.
constexpr MsgId<void> kMsgToolPropertyStepped{0xFF001038};

// clang-format off
inline constexpr MsgInfo kBackdropMessages[] = {
    ZORVIK_MSG_ROW(kMsgShowSavePrompt,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgPaneReposition, kSet,    kToHandler,  "panes"),
    ZORVIK_MSG_ROW(kMsgHideAllPanes,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgRestorePanes,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgShowAboutPane,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgSavePromptSave,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgSavePromptDontSave,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgSavePromptCancel,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgOpenHelpDocument,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgStepPanesAside,   kEither, kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgOpenWebPage,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgOpenSecondDocument,   kSet,    kToRoot,     "main backdrop"),
    ZORVIK_MSG_ROW(kMsgQuittingAfterDownload,     kSet,    kToRoot,     "download pane"),
    ZORVIK_MSG_ROW(kMsgToolPropertyStepped,       kSet,    kToBackbone, "panes"),
};
// clang-format on
