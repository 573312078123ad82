#pragma once
// A tool's properties, described once per tool in a table of rows. A row says how the
// tool controls pane shows the property, where its value lives, where the tool's
// settings block stores it and whether a change derives the tool's tables again;
// CToolBase lists, sets, gets, writes and reads every property from these rows.

#include <cstdint>
#include <span>

class CToolBase;

// How the tool controls pane shows a property; the numbers are the pane's.
enum class ToolPropertyKind : int32_t {
    kValue = 0,     // a value kept to [lo, hi], [0, 1] unless the row says otherwise
    kCheckBox = 2,  // 0 or 1
    kButton = 3,    // no value: the pane sends the reset message
    kChoice = 4,    // a whole number kept to [lo, hi]
};

// One control of a tool's property list. A choice's words are its count of entries and
// the string ids of its first and last entry; other kinds leave them 0.
struct CToolProperty {
    uint32_t stringId = 0;  // a text id, 3,000,000,000 + n
    ToolPropertyKind kind = ToolPropertyKind::kValue;
    uint32_t words[3] = {0, 0, 0};
};

struct CToolPropertyRow {
    uint32_t stringId = 0;  // 0: kept in the settings block but not answered by id
    ToolPropertyKind kind = ToolPropertyKind::kValue;
    bool listed = true;
    // Where the value lives: a float field, a whole-number field, or two accessors that
    // take and give the kept value.
    float CToolBase::*real = nullptr;
    int32_t CToolBase::*whole = nullptr;
    float (*get)(CToolBase&) = nullptr;
    void (*set)(CToolBase&, float) = nullptr;
    int32_t savedAt = -1;  // the field's place in the settings block; -1 not stored
    bool derives = false;  // a change derives the tool's tables again
    float lo = 0;
    float hi = 1;
    float onFrom = 0;       // a check box turns on for a value above 0 and at least this
    bool inverted = false;  // a check box shows the opposite of its field
    uint32_t words[3] = {0, 0, 0};
    // A stored value's own rule where it differs from the kind's clamp.
    float (*readReal)(float) = nullptr;
    int32_t (*readWhole)(int32_t) = nullptr;

private:
    // Defined before its callers: clang will not evaluate a constant expression through
    // a member template defined later in the class.
    template <class T>
    constexpr CToolPropertyRow With(T CToolPropertyRow::*field, T value) const {
        CToolPropertyRow r = *this;
        r.*field = value;
        return r;
    }

public:
    constexpr CToolPropertyRow Saved(int32_t at) const { return With(&CToolPropertyRow::savedAt, at); }
    constexpr CToolPropertyRow Deriving() const { return With(&CToolPropertyRow::derives, true); }
    constexpr CToolPropertyRow Unlisted() const { return With(&CToolPropertyRow::listed, false); }
    constexpr CToolPropertyRow OnFrom(float threshold) const { return With(&CToolPropertyRow::onFrom, threshold); }
    constexpr CToolPropertyRow Inverted() const { return With(&CToolPropertyRow::inverted, true); }
    constexpr CToolPropertyRow ReadsAs(float (*rule)(float)) const { return With(&CToolPropertyRow::readReal, rule); }
    constexpr CToolPropertyRow ReadsAs(int32_t (*rule)(int32_t)) const {
        return With(&CToolPropertyRow::readWhole, rule);
    }
};

using CToolPropertyTable = std::span<const CToolPropertyRow>;
