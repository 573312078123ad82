#pragma once
// The rows a tool's property table is written with: one builder per kind of property,
// refined by the row's own modifiers (Saved, Deriving, Unlisted, OnFrom, Inverted,
// ReadsAs).

#include <cstdint>

#include "app/tools/base/CToolBase.h"

namespace toolprop {

// A row of the kind with nothing else said yet.
constexpr CToolPropertyRow Row(uint32_t stringId, ToolPropertyKind kind) {
    CToolPropertyRow r;
    r.stringId = stringId;
    r.kind = kind;
    return r;
}

// A value in [0, 1] held in a float field of the tool.
template <class Tool>
constexpr CToolPropertyRow Value(uint32_t stringId, float Tool::*field) {
    CToolPropertyRow r = Row(stringId, ToolPropertyKind::kValue);
    r.real = static_cast<float CToolBase::*>(field);
    return r;
}

// A check box held as 0 or 1 in a whole-number field.
template <class Tool>
constexpr CToolPropertyRow CheckBox(uint32_t stringId, int32_t Tool::*field) {
    CToolPropertyRow r = Row(stringId, ToolPropertyKind::kCheckBox);
    r.whole = static_cast<int32_t CToolBase::*>(field);
    return r;
}

// One of `count` entries, whose names are the string ids first to last.
template <class Tool>
constexpr CToolPropertyRow Choice(uint32_t stringId, int32_t Tool::*field, uint32_t count, uint32_t first,
                                  uint32_t last) {
    CToolPropertyRow r = Row(stringId, ToolPropertyKind::kChoice);
    r.whole = static_cast<int32_t CToolBase::*>(field);
    r.hi = static_cast<float>(count - 1);
    r.words[0] = count;
    r.words[1] = first;
    r.words[2] = last;
    return r;
}

// The pressure setting every painting tool shows first.
constexpr CToolPropertyRow Pressure(uint32_t stringId) {
    CToolPropertyRow r = Row(stringId, ToolPropertyKind::kValue);
    r.get = [](CToolBase& tool) { return tool.GetPressure(); };
    r.set = [](CToolBase& tool, float value) { tool.SetPressure(value); };
    return r;
}

// The base's option flag as a check box; the base record stores it.
constexpr CToolPropertyRow OptionFlag(uint32_t stringId) {
    CToolPropertyRow r = Row(stringId, ToolPropertyKind::kCheckBox);
    r.get = [](CToolBase& tool) { return tool.GetOptionFlag() != 0 ? 1.0f : 0.0f; };
    r.set = [](CToolBase& tool, float on) { tool.SetOptionFlag(on != 0 ? 1 : 0); };
    return r;
}

// The reset control; it has no value.
constexpr CToolPropertyRow Button(uint32_t stringId) {
    return Row(stringId, ToolPropertyKind::kButton);
}

}  // namespace toolprop
