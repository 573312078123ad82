#pragma once
// Messages of the layer panes that no lower layer names.

#include <cstdint>

#include "framework/core/app/MsgId.h"

// To the root widget: 1 when the layer stack opens, 0 when it closes.
constexpr MsgId<int32_t> kMsgLayerStackOpened{0xFF00103C};
// The layer paper pane's answer to its owner: the layer whose paper changed, or -1 for
// every layer.
constexpr MsgId<int32_t> kMsgLayerPaperChanged{0xFF001046};

// clang-format off
inline constexpr MsgInfo kLayerPaneMessages[] = {
    ZORVIK_MSG_ROW(kMsgLayerStackOpened, kSet, kToRoot,    "panes"),
    ZORVIK_MSG_ROW(kMsgLayerPaperChanged,   kSet, kToHandler, "layer stack"),
};
// clang-format on
