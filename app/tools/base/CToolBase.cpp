/*
 * Supplies the defaults shared by the painting tools, answers their messages and stores their
 * settings. Messages reach the virtual getters and setters, and property requests go through the
 * rows of GetPropertyTable, which say where a value lives, how it is bounded and whether it is
 * stored. The same rows drive the tool's block in the settings record, so a derived tool mostly
 * needs just a table. Changes that affect derived values end in DeriveSettings, and
 * settingsChanged marks that the tool's settings or colour moved.
 */
#include "app/tools/base/CToolBase.h"

#include <algorithm>
#include <type_traits>

#include "app/tools/base/ToolHost.h"
#include "framework/core/math/zMath.h"
#include "framework/core/stream/zCStream.h"

CToolBase::CToolBase() {
    previousTrack.grainMin = -1;
    previousTrack.grainMax = -1;
}

CToolBase::~CToolBase() = default;

// Restores only the pressure setting and recomputes what depends on it; size, flip and texture
// phase keep their values. A derived tool clears its own fields before calling this.
void CToolBase::ResetSettings() {
    pressureSetting = 0.5f;
    DeriveSettings();
}

CToolBase* CToolBase::ClearStrokeCount() {
    strokeCount = 0;
    return this;
}

void CToolBase::Activate() {
    settingsChanged = 1;
    DeriveSettings();
}

int32_t CToolBase::GetToolId() { return toolId; }

void CToolBase::SetSize(float value) {
    // The size is a factor, not a width, and is held to 0.01..10, so a request for 0 becomes 0.01.
    size = value < 0.01f ? 0.01f : (value > 10 ? 10 : value);
    Activate();
}

float CToolBase::GetSize() { return size; }

float CToolBase::GetBrushSize(float) { return GetMinSize() + (GetMaxSize() - GetMinSize()) * size; }

void CToolBase::OnStrokeBegin() {
    const CPixel colour = GetCurrentColour();
    // Every cell of the load starts from the same current colour, so nothing carried by the last
    // stroke remains.
    for (CWidePaintCell& c : currentTrack.load) c = CWidePaintCell{colour, 5, 0, 0};
}

float CToolBase::GetPressure() { return pressureSetting; }
void CToolBase::SetPressure(float pressure) { pressureSetting = pressure; }
int32_t CToolBase::UsesBrushLoad() { return 0; }
int32_t CToolBase::GetOptionFlag() { return optionFlag; }

void CToolBase::SetOptionFlag(int32_t on) {
    optionFlag = on;
    // Only switching on marks the settings as changed; switching off, as CStrokeInput::Press does
    // for the pencil, leaves the mark alone.
    if (on != 0) settingsChanged = 1;
}

float CToolBase::GetTapLength() { return 1.0f; }

int32_t CToolBase::SetStrokeCount(int32_t count) {
    strokeCount = count;
    return 0;
}

int32_t CToolBase::GetStrokeCount() { return strokeCount; }
int32_t CToolBase::GetDabCount() { return dabCount; }
int32_t CToolBase::GetFlip() { return flip; }
void CToolBase::SetFlip(int32_t value) { flip = value; }
int32_t CToolBase::IsContinuous() { return 0; }
int32_t CToolBase::IsStillSilent() { return 0; }
float CToolBase::GetCornerCapLength() { return 1.0f; }
float CToolBase::GetEndCapLength() { return 1.0f; }
float CToolBase::GetStartCapLength() { return 1.0f; }

CPixel CToolBase::GetCurrentColour() {
    CToolHost* host = GetToolHost();
    // Without a host the colour is 0, so callers need no check of their own.
    return host ? host->GetCurrentColour() : 0;
}

float CToolBase::GetCurrentSheen() {
    CToolHost* host = GetToolHost();
    return host ? host->GetCurrentSheen() : 0;
}

void CToolBase::SampleCurvePair(float& a, float& b, float x, float width) {
    ::SampleCurvePair(curves, curves + 1, 2, a, b, x, width);
}

float CToolBase::SampleCurve(const float* curve, float x, float width) { return ::SampleCurve(curve, x, width); }

float CToolBase::GetDirectionWeight() { return 3.0f; }

CToolBase* CToolBase::SetTexturePhase(int32_t phase) {
    texturePhase = phase;
    return this;
}

int32_t CToolBase::GetTexturePhase() { return texturePhase; }

void CToolBase::MarkDirty(CStrokeCanvas* canvas, const zCRect& rect) {
    const int32_t w = canvas->GetWidth();
    const int32_t h = canvas->GetHeight();
    // Edges are pulled to the last valid cell, not to the width: in a canvas 100 wide, a right
    // edge of 120 becomes 99. A rectangle wholly outside collapses onto the border instead of
    // being dropped.
    const auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    canvas->WidenDirtyArea(clamp(rect.left, w - 1), clamp(rect.top, h - 1), clamp(rect.right, w - 1),
                           clamp(rect.bottom, h - 1));
}

// --- Messages ---------------------------------------------------------------------

int32_t CToolBase::HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t set) {
    // A null parameter is accepted and does nothing, and an unknown message returns 0 as well. For
    // the size and property messages, `set` decides whether the parameter is read or filled.
    switch (id) {
    case kMsgToolSize:
        if (float* size = kMsgToolSize.Arg(param)) {
            if (set)
                SetSize(*size);
            else
                *size = GetSize();
        }
        return 0;
    case kMsgToolMinSize:
        if (float* size = kMsgToolMinSize.Arg(param)) *size = GetMinSize();
        return 0;
    case kMsgToolMaxSize:
        if (float* size = kMsgToolMaxSize.Arg(param)) *size = GetMaxSize();
        return 0;
    case kMsgToolPropertyList: {
        auto* list = kMsgToolPropertyList.Arg(param);
        return list ? GetPropertyList(list) : zResult(kSuccess);
    }
    case kMsgToolProperty: {
        CToolPropertyValue* value = kMsgToolProperty.Arg(param);
        if (!value) return 0;
        if (set) return SetProperty(value->stringId, value->value);
        value->value = GetProperty(value->stringId);
        return 0;
    }
    case kMsgToolReset:
        ResetSettings();
        return 0;
    case kMsgCurrentColour:
        // The new colour is not taken from the message; GetCurrentColour asks the host when it is
        // needed.
        settingsChanged = 1;
        return 0;
    default:
        return 0;
    }
}

// --- Settings record --------------------------------------------------------------

namespace {

// Writes `length` as the 32-bit count of the bytes between the word at `at` and the
// stream's present position, and returns to that position.
zResult PatchLength(zCStream* stream, int64_t at) {
    // The 4 bytes of the length word itself are not counted: a word at 4 and a stream now at 30
    // give 22. If a step fails, the position is not restored.
    const int64_t end = stream->Tell();
    zResult r = stream->Seek(at);
    if (r != kSuccess) return r;
    r = stream->WriteI32(static_cast<int32_t>(end - at - 4));
    if (r != kSuccess) return r;
    return stream->Seek(end);
}

}  // namespace

// The record is the tool id, then two blocks, each led by its byte length: the common fields and
// the tool's own. The lengths let ReadSettings skip bytes it does not know. A failure returns at
// once and leaves a partial record in the stream.
zResult CToolBase::WriteSettings(zCStream* stream) {
    zResult r = stream->WriteI32(toolId);
    if (r != kSuccess) return r;
    const int64_t p0 = stream->Tell();
    // Holds the place of the length, which is known only once the fields are written.
    if ((r = stream->WriteI32(0)) != kSuccess) return r;
    if ((r = stream->WriteI32(strokeCount)) != kSuccess) return r;
    if ((r = stream->WriteFloat(size)) != kSuccess) return r;
    if ((r = stream->WriteBool(flip)) != kSuccess) return r;
    if ((r = stream->WriteI32(texturePhase)) != kSuccess) return r;
    if ((r = stream->WriteFloat(pressureSetting)) != kSuccess) return r;
    if ((r = stream->WriteBool(optionFlag)) != kSuccess) return r;
    if ((r = PatchLength(stream, p0)) != kSuccess) return r;
    const int64_t p1 = stream->Tell();
    if ((r = stream->WriteI32(0)) != kSuccess) return r;
    if ((r = WriteToolSettings(stream)) != kSuccess) return r;
    return PatchLength(stream, p1);
}

zResult CToolBase::ReadSettings(zCStream* stream) {
    int32_t id = 0;
    zResult r = stream->ReadI32(&id);
    if (r != kSuccess) return r;
    // Another tool's record is refused before any field of this one changes.
    if (id != toolId) return kStreamError;
    int32_t baseLength = 0;
    if ((r = stream->ReadI32(&baseLength)) != kSuccess) return r;
    const int64_t start = stream->Tell();
    // A block length that runs past the stream's end is a damaged record.
    if (baseLength < 0 || start < 0 || baseLength > stream->GetLength64() - start) return kInvalidFile;
    if ((r = stream->ReadI32(&strokeCount)) != kSuccess) return r;
    // Fields are read in the order WriteSettings writes them, and a block that ends early leaves
    // the later ones at their present values.
    const auto more = [&] { return stream->Tell() - start < baseLength; };
    if (more()) {
        float v = 0;
        if ((r = stream->ReadFloat(&v)) != kSuccess) return r;
        // The negated test also catches NaN, so NaN, zero and negative sizes all become 0.
        size = !(v > 0) ? 0 : (v >= 10 ? 10 : v);
    }
    if (more() && (r = stream->ReadBool(&flip)) != kSuccess) return r;
    if (more() && (r = stream->ReadI32(&texturePhase)) != kSuccess) return r;
    if (more()) {
        float v = 0;
        if ((r = stream->ReadFloat(&v)) != kSuccess) return r;
        pressureSetting = !(v > 0) ? 0 : (v >= 1 ? 1 : v);
    }
    if (more()) {
        int32_t v = 0;
        if ((r = stream->ReadBool(&v)) != kSuccess) return r;
        optionFlag = v != 0 ? 1 : 0;
    }
    // Jumps to the block's stated end, passing over any fields beyond the ones read above.
    if ((r = stream->Seek(start + baseLength)) != kSuccess) return r;
    const int64_t toolStart = stream->Tell();
    int32_t toolLength = 0;
    if ((r = stream->ReadI32(&toolLength)) != kSuccess) return r;
    // The 4 taken off are the length word, which lies between toolStart and the block's first
    // byte.
    if (toolLength < 0 || toolLength > stream->GetLength64() - toolStart - 4) return kInvalidFile;
    if (toolLength != 0 && (r = ReadToolSettings(stream, toolLength)) != kSuccess) return r;
    // Leaves the stream just past this record however much ReadToolSettings consumed, so a
    // following record starts in the right place.
    return stream->Seek(toolStart + 4 + toolLength);
}

// --- Properties -------------------------------------------------------------------

namespace {

const CToolPropertyRow* FindRow(CToolPropertyTable rows, uint32_t stringId) {
    // An id of 0 matches no row, and buttons are passed over because they hold no value to set or
    // get.
    if (stringId == 0) return nullptr;
    for (const CToolPropertyRow& row : rows)
        if (row.stringId == stringId && row.kind != ToolPropertyKind::kButton) return &row;
    return nullptr;
}

// The row's kept value as the property shows it, before a check box's inversion.
float Held(const CToolPropertyRow& row, CToolBase& tool) {
    // A row's getter takes precedence over its members; a row with none of the three reads as 0.
    if (row.get) return row.get(tool);
    if (row.real) return tool.*row.real;
    if (row.whole) return static_cast<float>(tool.*row.whole);
    return 0.0f;
}

// The cast to a whole number truncates, which loses nothing for check boxes and choices because
// Kept has already made them whole.
void Hold(const CToolPropertyRow& row, CToolBase& tool, float value) {
    if (row.set)
        row.set(tool, value);
    else if (row.real)
        tool.*row.real = value;
    else if (row.whole)
        tool.*row.whole = static_cast<int32_t>(value);
}

// NaN takes the lowest value.
float Bounded(const CToolPropertyRow& row, float value) {
    return !(value > row.lo) ? row.lo : (value >= row.hi ? row.hi : value);
}

// The value a property keeps for an input, by its kind.
float Kept(const CToolPropertyRow& row, float value) {
    switch (row.kind) {
    case ToolPropertyKind::kCheckBox: {
        const float v = Bounded(row, value);
        // The separate test against 0 keeps an input of 0 off even when onFrom is 0.
        const bool on = v > 0 && v >= row.onFrom;
        // With onFrom 1 and an inverted row, an input of 1 is on and keeps 0, while an input of 0
        // keeps 1.
        return on != row.inverted ? 1.0f : 0.0f;
    }
    case ToolPropertyKind::kChoice:
        // Bounded before rounding, so with a top of 3 an input of 7.2 gives 3, and 1.5 gives 2.
        return static_cast<float>(RoundHalfAway(Bounded(row, value)));
    default:
        return Bounded(row, value);
    }
}

// The stored properties in block order; the rows are few, so each place is looked up.
template <class Visit>
zResult ForEachStored(CToolPropertyTable rows, Visit visit) {
    // Counting up from 0 ends at the first number no row has, so a gap would hide every row after
    // it from both reading and writing. If two rows share a number, the later one is used.
    for (int32_t at = 0;; ++at) {
        const CToolPropertyRow* found = nullptr;
        for (const CToolPropertyRow& row : rows)
            if (row.savedAt == at) found = &row;
        if (!found) return kSuccess;
        const zResult r = visit(*found);
        if (r != kSuccess) return r;
    }
}

// The bytes of one tool block: a field is read only when all of it lies inside, so a
// short block never reaches into the record that follows.
class BlockView {
public:
    BlockView(zCStream* stream, int32_t length) : stream_(stream), left_(length) {}

    // kSuccess with `*absent` set when the field does not fit in what is left.
    template <class T>
    zResult Read(T* value, bool* absent) {
        *absent = left_ < static_cast<int64_t>(sizeof(T));
        if (*absent) return kSuccess;
        // With 5 bytes left, one 4-byte field is read and the next is absent, since only 1 byte
        // remains.
        left_ -= static_cast<int64_t>(sizeof(T));
        if constexpr (std::is_same_v<T, float>)
            return stream_->ReadFloat(value);
        else
            return stream_->ReadI32(value);
    }

private:
    zCStream* stream_;
    int64_t left_;
};

}  // namespace

// An empty table means no controls and, with the default writer, a tool block of length 0.
CToolPropertyTable CToolBase::GetPropertyTable() { return {}; }

zResult CToolBase::GetPropertyList(zCArray<CToolProperty>* list) {
    for (const CToolPropertyRow& row : GetPropertyTable()) {
        // An unlisted row is only kept from this list; SetProperty, GetProperty and the stored
        // block still use it.
        if (!row.listed) continue;
        CToolProperty control{row.stringId, row.kind, {row.words[0], row.words[1], row.words[2]}};
        (void)list->Add(control);
    }
    return kSuccess;
}

zResult CToolBase::SetProperty(uint32_t stringId, float value) {
    const CToolPropertyRow* row = FindRow(GetPropertyTable(), stringId);
    // An id the tool does not have counts as success and changes nothing.
    if (!row) return kSuccess;
    // The value is bounded and converted before it is held, so DeriveSettings below works from the
    // final one.
    Hold(*row, *this, Kept(*row, value));
    if (row->derives) DeriveSettings();
    return kSuccess;
}

float CToolBase::GetProperty(uint32_t stringId) {
    const CToolPropertyRow* row = FindRow(GetPropertyTable(), stringId);
    if (!row) return 0.0f;
    const float held = Held(*row, *this);
    // Undoes the inversion Kept applied: an inverted row holding 0 shows as 1.
    if (row->kind == ToolPropertyKind::kCheckBox) return (held != 0) != row->inverted ? 1.0f : 0.0f;
    return held;
}

zResult CToolBase::WriteToolSettings(zCStream* stream) {
    return ForEachStored(GetPropertyTable(), [&](const CToolPropertyRow& row) -> zResult {
        // Writes the member itself, bypassing any getter and inversion, so a stored row must name
        // a real or a whole member.
        return row.real ? stream->WriteFloat(this->*row.real) : stream->WriteI32(this->*row.whole);
    });
}

zResult CToolBase::ReadToolSettings(zCStream* stream, int32_t length) {
    const CToolPropertyTable rows = GetPropertyTable();
    BlockView block(stream, length);
    bool derive = false;
    bool absent = false;
    const zResult r = ForEachStored(rows, [&](const CToolPropertyRow& row) -> zResult {
        // Noted before the absence check, so a short block still leads to DeriveSettings when a
        // missing row is one that derives.
        derive = derive || row.derives;
        // After the first field that does not fit, the remaining rows keep their values.
        if (absent) return kSuccess;
        if (row.real) {
            float v = 0;
            const zResult rr = block.Read(&v, &absent);
            // A row's own conversion replaces the bounding and so has to keep the value in range
            // itself.
            if (rr == kSuccess && !absent) this->*row.real = row.readReal ? row.readReal(v) : Bounded(row, v);
            return rr;
        }
        int32_t v = 0;
        const zResult rr = block.Read(&v, &absent);
        if (rr != kSuccess || absent) return rr;
        // A check box is stored as held, so it is only brought to 0 or 1 here and not inverted
        // again.
        if (row.readWhole)
            this->*row.whole = row.readWhole(v);
        else if (row.kind == ToolPropertyKind::kCheckBox)
            this->*row.whole = v != 0 ? 1 : 0;
        else
            this->*row.whole = std::clamp(v, static_cast<int32_t>(row.lo), static_cast<int32_t>(row.hi));
        return rr;
    });
    // A failed read skips DeriveSettings, and rows read before it keep their new values.
    if (r != kSuccess) return r;
    if (derive) DeriveSettings();
    return kSuccess;
}
