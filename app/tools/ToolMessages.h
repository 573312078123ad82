#pragma once
// The messages the painting tools answer, each with the type its parameter carries, and
// kToolMessages, their table. The backbone passes them on to the current tool.

#include <cstdint>

#include "framework/core/app/MsgId.h"
#include "framework/core/containers/zCArray.h"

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

// clang-format off
inline constexpr MsgInfo kToolMessages[] = {
    ZORVIK_MSG_ROW(kMsgToolMinSize,      kQuery,  kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolMaxSize,      kQuery,  kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolSize,         kEither, kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolPropertyList, kQuery,  kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolProperty,     kEither, kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgToolReset,        kSet,    kToBackbone, "tool"),
    ZORVIK_MSG_ROW(kMsgCurrentColour,    kSet,    kToBackbone, "backbone, tool"),
};
// clang-format on
