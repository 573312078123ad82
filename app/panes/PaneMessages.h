#pragma once
// The messages of the pane kit: how a control reports to its owner, how the owner sets
// or reads a control's value, and the disabled control's broadcast. kPaneMessages is
// their table. (The window-size message the panes hear is the main backdrop's,
// kMsgPaneReposition.)

#include <cstdint>

#include "app/tools/ToolMessages.h"
#include "framework/core/app/MsgId.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/text/zCString.h"

class CKV2Button;

// ---- from a control to its owner (sent to the owner's handler, sender the control) ----
// Check box released over itself: the state asked for, 1 when it shows unchecked.
constexpr MsgId<int32_t> kMsgCheckBoxReleased{0xFF001026};
// Left press and release over the control: the point in the widget's coordinates. An
// owner answering the press with 2 takes it: no tracking, no release message.
constexpr MsgId<zCPoint*> kMsgControlPressed{0xFF001027};
constexpr MsgId<zCPoint*> kMsgControlReleased{0xFF001028};
// The same for the right button.
constexpr MsgId<zCPoint*> kMsgControlRightPressed{0xFF001029};
constexpr MsgId<zCPoint*> kMsgControlRightReleased{0xFF00102A};
// The pointer came over the control, and left it.
constexpr MsgId<void> kMsgPointerOverControl{0xFF00102B};
constexpr MsgId<void> kMsgPointerLeftControl{0xFF00102C};
// The user changed the value: a pointer to the new value.
constexpr MsgId<float*> kMsgControlValueChanged{0xFF00102D};

// A popup menu's answer to the owner that opened it: the chosen item's id (sender the
// menu holding it), or -1 (sender null) when the menu was dismissed.
constexpr MsgId<int32_t> kMsgPopupItemChosen{0xFF00102F};
// The text prompt was closed with OK: a pointer to the entered text.
constexpr MsgId<zCString*> kMsgTextPromptDone{0xFF001042};

// ---- from the owner to a control ----
// Set: the value is read from the float; query: the value is written into it.
constexpr MsgId<float*> kMsgControlSetValue{0xFF00102E};

// ---- popup menus ----
// kMsgPopupItemChosen is also a menu's report of its chosen item to the manager.
// From a menu to the manager: close the submenus of the item given as param.
constexpr MsgId<CKV2Button*> kMsgPopupClosed{0xFF001030};

// ---- prompts, to their owner ----
// The numeric entry's value (percent / 100).
constexpr MsgId<const float*> kMsgNumericEntryValue{0xFF001043};

// The grain picker's choice for its owner: the grain's name (a built-in grain image's
// resource name, or an image file's path), valid during the call.
constexpr MsgId<const zCString*> kMsgGrainChosen{0xFF001045};

// ---- broadcasts ----
// A disabled control was clicked; sent to the root widget, which passes it to the panes.
constexpr MsgId<void> kMsgDisabledControlClicked{0xFF001074};

// clang-format off
inline constexpr MsgInfo kPaneMessages[] = {
    ZORVIK_MSG_ROW(kMsgCheckBoxReleased,            kSet,    kToHandler, "control owners"),
    ZORVIK_MSG_ROW(kMsgControlPressed,      kSet,    kToHandler, "control owners"),
    ZORVIK_MSG_ROW(kMsgControlReleased,     kSet,    kToHandler, "control owners"),
    ZORVIK_MSG_ROW(kMsgControlRightPressed,          kSet,    kToHandler, "control owners"),
    ZORVIK_MSG_ROW(kMsgControlRightReleased,            kSet,    kToHandler, "control owners"),
    ZORVIK_MSG_ROW(kMsgPointerOverControl,           kSet,    kToHandler, "control owners"),
    ZORVIK_MSG_ROW(kMsgPointerLeftControl,          kSet,    kToHandler, "control owners"),
    ZORVIK_MSG_ROW(kMsgControlValueChanged, kSet,    kToHandler, "control owners"),
    ZORVIK_MSG_ROW(kMsgPopupItemChosen,     kSet,    kToHandler, "popup owners"),
    ZORVIK_MSG_ROW(kMsgTextPromptDone,         kSet,    kToHandler, "prompt owners"),
    ZORVIK_MSG_ROW(kMsgControlSetValue,     kEither, kToHandler, "controls"),
    ZORVIK_MSG_ROW(kMsgPopupClosed,         kSet,    kToHandler, "popup manager"),
    ZORVIK_MSG_ROW(kMsgNumericEntryValue,            kSet,    kToHandler, "prompt owners"),
    ZORVIK_MSG_ROW(kMsgGrainChosen,            kSet,    kToHandler, "grain picker owners"),
    ZORVIK_MSG_ROW(kMsgDisabledControlClicked,          kSet,    kToRoot,    "panes"),
};
// clang-format on
