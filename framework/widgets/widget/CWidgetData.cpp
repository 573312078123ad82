// Loading a widget from its record: the data block's framing, CWidget's chunks, the
// hierarchy entries and the children they name.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/WidgetData.h"

// ---- chunk payloads ----

namespace {

// Compares the bytes left with the width before reading, so a payload cut off by the end of the
// block gives kStreamError and leaves the caller's value as it was. The callers below all pass a
// width of 4.
zResult ReadChunkValue(zCMemFile* stream, void* value, int32_t width) {
    if (stream->GetLength64() - stream->Tell() < width) return kStreamError;
    return stream->ReadBytes(value, width);
}

}  // namespace

zResult ReadChunkI32(zCMemFile* stream, int32_t* value) { return ReadChunkValue(stream, value, 4); }

zResult ReadChunkU32(zCMemFile* stream, uint32_t* value) { return ReadChunkValue(stream, value, 4); }

zResult ReadChunkFloat(zCMemFile* stream, float* value) { return ReadChunkValue(stream, value, 4); }

// Only an exact 1 counts as set: a stored 2 or -1 gives 0. When the read fails, *flag keeps its
// former value.
zResult ReadChunkFlag(zCMemFile* stream, int32_t* flag) {
    int32_t value = 0;
    zResult result = ReadChunkI32(stream, &value);
    if (result == kSuccess) *flag = value == 1 ? 1 : 0;
    return result;
}

// The last character of what ReadString delivers is not part of the text and is cut off here, so
// five characters become four. An empty text is left alone, since there is no index length - 1 to
// delete.
zResult ReadChunkText(zCMemFile* stream, zCString* text) {
    zResult result = stream->ReadString(*text);
    if (result != kSuccess) return result;
    const int32_t length = text->Length();
    if (length > 0) text->Delete(length - 1, 1);
    return kSuccess;
}

// Converting a double outside the int32_t range is undefined in C++, so the limits are tested
// before the cast. NaN compares false with both limits and needs its own test. In range the cast
// drops the fraction: 2.9 gives 2, -2.9 gives -2, while 3e9 gives INT32_MAX.
int32_t ClampToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// ---- chunk tags ----

namespace {

// The innermost tally alive on this thread, or null when nobody is recording; a null here turns
// NoteCompared into a no-op.
thread_local CChunkTagTally* gTally = nullptr;

}  // namespace

void CChunkTag::NoteCompared(uint32_t known) {
    if (gTally) gTally->compared.push_back(known);
}

// Tallies form a stack through outer_: the new one takes over recording and the destructor hands
// it back. They must therefore end in reverse order of creation, on the thread that made them, and
// an outer tally receives nothing while an inner one lives.
CChunkTagTally::CChunkTagTally() : outer_(gTally) { gTally = this; }

CChunkTagTally::~CChunkTagTally() { gTally = outer_; }

// ---- loading ----

namespace {

// Keeps the record's end in the widget while its block is read.
class RecordEndScope {
public:
    // The former end is put back on every way out of the load, errors included, so a limit that
    // belongs to one record cannot be applied to a later read of the same widget.
    RecordEndScope(CWidget* widget, int64_t end) : widget_(widget), saved_(widget->recordEnd) {
        widget->recordEnd = end;
    }
    ~RecordEndScope() { widget_->recordEnd = saved_; }

private:
    CWidget* widget_;
    int64_t saved_;
};

}  // namespace

// The scope has to be in place before ReadData, because ReadChunks takes its upper limit from
// recordEnd. The source is a local that supplies the stream, so it must stay in scope until
// ReadData has returned, children included.
zResult CWidget::LoadFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    zResourceSource source;
    zResourceRecord record;
    zResult result = LocateResource(this, GetClassTag(), id, file, directory, &source, &record);
    if (result != kSuccess) return result;
    RecordEndScope scope(this, record.end);
    return ReadData(source.stream);
}

zResult CWidget::LoadFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    zResourceSource source;
    zResourceRecord record;
    zResult result = LocateResource(this, GetClassTag(), name, file, directory, &source, &record);
    if (result != kSuccess) return result;
    RecordEndScope scope(this, record.end);
    return ReadData(source.stream);
}

// The holder lives for one load only: 'hier' chunks fill it while the block is parsed, and
// CreateChildren uses it up afterwards.
zResult CWidget::ReadData(zCStream* stream) {
    CWidgetDataHolder holder;
    return ReadDataBlock(stream, &holder, &CWidget::ParseChunk);
}

// Filled by position, so the texts must keep the order in which BlockMessages declares its fields.
const CWidget::BlockMessages CWidget::kWidgetBlockMessages = {
    "Error reading widget data block size.",  "Error setting widget memfile size",
    "Error reading widget data block.",       "Error rewinding widget data block.",
    "Error reading widget data chunk type.",  "Error parsing widget data chunk type.",
};

// The block is a 4-byte size followed by that many bytes, which are copied into memory and then
// walked as tag and payload pairs. The parser works on the copy, so the stream itself has moved
// past the block before the first chunk is parsed. A load that fails midway keeps the values
// already stored by earlier chunks.
zResult CWidget::ReadChunks(zCStream* stream, CWidgetDataHolder* holder, ChunkParser parser,
                            const BlockMessages& messages) {
    // Neither the size nor the block may run past the record (or the stream): a block
    // larger than what is left is refused before anything is allocated for it.
    const int64_t end = recordEnd >= 0 ? recordEnd : stream->GetLength64();
    uint32_t size = 0;
    // With fewer than four bytes left the read is not attempted, and the missing size is reported
    // like any failed read.
    zResult result = end - stream->Tell() < 4 ? kStreamError : stream->ReadU32(&size);
    if (result != kSuccess) {
        ReportError(kResourceReadError, messages.size);
        return result;
    }
    // The size is widened to 64 bits so that the comparison with the signed remainder is a signed
    // one.
    if (int64_t(size) > end - stream->Tell()) {
        ReportError(kResourceReadError, messages.block);
        return kStreamError;
    }
    zCMemFile block;
    if ((result = block.Extend(static_cast<int32_t>(size))) != kSuccess) {
        ReportError(kResourceReadError, messages.memFile);
        return result;
    }
    CMemBlock* bytes = block.GetBlock();
    // With size 0 there is nothing to copy and bytes is not touched here; the null test below
    // decides what becomes of it. An empty block does not load in any case, because the loop needs
    // at least one tag.
    if (size > 0 && (result = stream->ReadBytes(bytes->data, static_cast<int32_t>(size))) != kSuccess) {
        ReportError(kResourceReadError, messages.block);
        return result;
    }
    if (!bytes || !bytes->data || block.Rewind() != kSuccess) {
        ReportError(kResourceReadError, messages.rewind);
        return kInvalidFile;
    }
    // With a size of 8, a tag and a 4-byte payload end at 8 and the lower test leaves the loop.
    // With a size of 12, the second tag ends at 12 and the upper test leaves before it is parsed.
    for (;;) {
        uint32_t tag = 0;
        if ((result = ReadChunkU32(&block, &tag)) != kSuccess) {
            ReportError(kResourceReadError, messages.chunkType);
            return result;
        }
        // A tag that ends the block exactly is read but not parsed.
        if (block.Tell() >= int64_t(size)) break;
        // Chunks carry no length of their own, so the parser must consume exactly its payload: the
        // next tag is read from wherever it stopped.
        if ((result = parser(this, CChunkTag(tag), &block, holder)) != kSuccess) {
            ReportError(kResourceReadError, messages.parse);
            return result;
        }
        if (block.Tell() >= int64_t(size)) break;
    }
    return kSuccess;
}

// Children are built only after the whole block is parsed, so the parent's own flags and layout
// are set by then, wherever 'hier' stands among the chunks. The same stream is passed on as the
// file the children are looked up in.
zResult CWidget::ReadDataBlock(zCStream* stream, CWidgetDataHolder* holder, ChunkParser parser) {
    zResult result = ReadChunks(stream, holder, parser);
    if (result != kSuccess) return result;
    if ((result = CreateChildren(holder, stream)) != kSuccess) {
        ReportError(kCreateObjectError, "Error constructing widget hierarchy.");
        return result;
    }
    return kSuccess;
}

// ---- CWidget's chunks ----

namespace {

// The kind decides how the payload is read and which member of the rule names its destination:
// Flag and Integer go through own or spec, Float through real, EventBit and SizeMode use bit. Each
// of these payloads is four bytes wide.
enum class Field { Flag, Integer, Float, EventBit, SizeMode, Ignored };

// Pointers to members let one table reach fields of both the widget and its layout. The message
// may be null only for Ignored rows, which return before it would be used.
struct ChunkRule {
    uint32_t tag;
    Field kind;
    const char* message;
    // Where the value goes: a field of the widget or of its layout spec; the event
    // bit; for the size modes, 0 width and 1 height.
    int32_t CWidget::* own = nullptr;
    int32_t CWidgetLayoutSpec::* spec = nullptr;
    float CWidgetLayoutSpec::* real = nullptr;
    uint32_t bit = 0;
};

// Searched from the top, and the first row with the tag wins. A plain new field needs only a row
// here; 'usrd' and 'hier' are taken out before the search because their payloads vary in length.
const ChunkRule kRules[] = {
    {.tag = WidgetTag("actv"), .kind = Field::Flag, .message = "Widget actv.", .own = &CWidget::active},
    {.tag = WidgetTag("focs"), .kind = Field::Flag, .message = "Widget focs.", .own = &CWidget::canFocus},
    {.tag = WidgetTag("vsbl"), .kind = Field::Flag, .message = "Widget vsbl.", .own = &CWidget::visible},
    {.tag = WidgetTag("sipr"), .kind = Field::Flag, .message = "Widget sipr.", .own = &CWidget::stayInParent},
    {.tag = WidgetTag("prop"), .kind = Field::Flag, .message = "Widget prop.", .own = &CWidget::inheritOpacity},
    {.tag = WidgetTag("oblt"), .kind = Field::Flag, .message = "Widget oblt.", .own = &CWidget::opaque},
    {.tag = WidgetTag("opac"), .kind = Field::Integer, .message = "Widget opac.", .own = &CWidget::opacity},
    {.tag = WidgetTag("opct"), .kind = Field::Integer, .message = "Widget opct.", .own = &CWidget::hitThreshold},
    {.tag = WidgetTag("xpos"), .kind = Field::Float, .message = "Widget xpsp.", .real = &CWidgetLayoutSpec::x},
    {.tag = WidgetTag("ypos"), .kind = Field::Float, .message = "Widget ypsp.", .real = &CWidgetLayoutSpec::y},
    {.tag = WidgetTag("xsiz"), .kind = Field::Float, .message = "Widget xszp.", .real = &CWidgetLayoutSpec::width},
    {.tag = WidgetTag("ysiz"), .kind = Field::Float, .message = "Widget yszp.", .real = &CWidgetLayoutSpec::height},
    {.tag = WidgetTag("xpsr"), .kind = Field::Flag, .message = "Widget xpsr.", .spec = &CWidgetLayoutSpec::xRelative},
    {.tag = WidgetTag("ypsr"), .kind = Field::Flag, .message = "Widget ypsr.", .spec = &CWidgetLayoutSpec::yRelative},
    {.tag = WidgetTag("xpsd"), .kind = Field::Flag, .message = "Widget xpsd.", .spec = &CWidgetLayoutSpec::xFromFarEdge},
    {.tag = WidgetTag("ypsd"), .kind = Field::Flag, .message = "Widget ypsd.", .spec = &CWidgetLayoutSpec::yFromFarEdge},
    {.tag = WidgetTag("xszr"), .kind = Field::SizeMode, .message = "Widget xszr.", .bit = 0},
    {.tag = WidgetTag("yszr"), .kind = Field::SizeMode, .message = "Widget yszr.", .bit = 1},
    {.tag = WidgetTag("xgrd"), .kind = Field::Flag, .message = "Widget xgrd.", .spec = &CWidgetLayoutSpec::xAnchoredFar},
    {.tag = WidgetTag("ygrd"), .kind = Field::Flag, .message = "Widget ygrd.", .spec = &CWidgetLayoutSpec::yAnchoredFar},
    {.tag = WidgetTag("xcnt"), .kind = Field::Flag, .message = "Widget xcnt.", .spec = &CWidgetLayoutSpec::xCentred},
    {.tag = WidgetTag("ycnt"), .kind = Field::Flag, .message = "Widget ycnt.", .spec = &CWidgetLayoutSpec::yCentred},
    {.tag = WidgetTag("kydn"), .kind = Field::EventBit, .message = "Widget kydn.", .bit = kEventKeys},
    {.tag = WidgetTag("kyup"), .kind = Field::EventBit, .message = "Widget kyup.", .bit = kEventKeys},
    {.tag = WidgetTag("timr"), .kind = Field::EventBit, .message = "Widget timr.", .bit = kEventTimer},
    {.tag = WidgetTag("hrtb"), .kind = Field::EventBit, .message = "Widget hrtb.", .bit = kEventHeartbeat},
    {.tag = WidgetTag("msmv"), .kind = Field::EventBit, .message = "Widget msmv.", .bit = kEventMouseMove},
    {.tag = WidgetTag("lbdn"), .kind = Field::EventBit, .message = "Widget lbdn.", .bit = kEventLeftButton},
    {.tag = WidgetTag("lbup"), .kind = Field::EventBit, .message = "Widget lbup.", .bit = kEventLeftButton},
    {.tag = WidgetTag("mbdn"), .kind = Field::EventBit, .message = "Widget mbdn.", .bit = kEventMiddleButton},
    {.tag = WidgetTag("mbup"), .kind = Field::EventBit, .message = "Widget mbup.", .bit = kEventMiddleButton},
    {.tag = WidgetTag("rbdn"), .kind = Field::EventBit, .message = "Widget rbdn.", .bit = kEventRightButton},
    {.tag = WidgetTag("rbup"), .kind = Field::EventBit, .message = "Widget rbup.", .bit = kEventRightButton},
    {.tag = WidgetTag("mswh"), .kind = Field::EventBit, .message = "Widget mswh.", .bit = kEventWheel},
    {.tag = WidgetTag("autt"), .kind = Field::Ignored, .message = nullptr},
    {.tag = WidgetTag("tfpt"), .kind = Field::Ignored, .message = nullptr},
    {.tag = WidgetTag("ttrg"), .kind = Field::Ignored, .message = nullptr},
    {.tag = WidgetTag("ttrt"), .kind = Field::Ignored, .message = nullptr},
};

// A rule without own must have spec set, or a null member pointer would be followed. Flag and
// Integer rows meet this; the other kinds must not come here.
int32_t& FlagOf(CWidget* widget, const ChunkRule& rule) {
    return rule.own ? widget->*rule.own : widget->layout.*rule.spec;
}

zResult Failed(const char* message, zResult result) {
    ReportError(kResourceReadError, message);
    return result;
}

// 'usrd': "index|type|value", type "real" (the float's bit pattern) or "int".
zResult ParseUserValue(CWidget* widget, zCMemFile* stream) {
    // For "3|real|1.5" the first split gives "3" and "real|1.5", the second "real" and "1.5", and
    // slot 3 receives 0x3FC00000, the bits of 1.5f. For "2|int|7.9" slot 2 receives 7.
    zCString text;
    zResult result = ReadChunkText(stream, &text);
    if (result != kSuccess) return Failed("Widget usrd.", result);
    const zCString bar(u"|");
    zCString indexText;
    zCString rest;
    // A text without the separator (or an empty one) does not split: result 1.
    if (text.SplitAt(indexText, rest, bar) != kSuccess) return Failed("Widget usrd.", kGenericFailure);
    const int32_t index = indexText.ToInt();
    if (index >= 8) return Failed("Widget usrd index too high.", kBadParameter);
    zCString type;
    zCString value;
    if (rest.SplitAt(type, value, bar) != kSuccess) return Failed("Widget usrd.", kGenericFailure);
    const char* number = value.ToSystemCString();
    // Both types are parsed as a double first, so an "int" beyond the range is clamped rather than
    // wrapped: "3000000000" is stored as 2147483647. Text that is not a number gives 0.
    const double parsed = number ? std::atof(number) : 0.0;
    uint32_t stored = 0;
    if (type.Equals("real")) {
        const float real = static_cast<float>(parsed);
        // Copies the bits without converting the value; a cast to uint32_t would turn 1.5 into 1.
        std::memcpy(&stored, &real, sizeof stored);
    } else if (type.Equals("int")) {
        stored = static_cast<uint32_t>(ClampToInt32(parsed));
    } else {
        return Failed("Widget usrd.", kBadParameter);
    }
    // A negative index is refused here without failing the chunk.
    widget->SetUserValue(static_cast<uint32_t>(index), stored);
    return kSuccess;
}

// 'hier': a count, then count pairs of a name and a class tag.
zResult ParseHierarchy(zCMemFile* stream, CWidget::CWidgetDataHolder* holder) {
    // Names and types are parallel lists: entry i of one belongs to entry i of the other, so each
    // path here adds to both or to neither. A count of zero or less adds nothing and succeeds; one
    // larger than the data ends in a failed read.
    int32_t count = 0;
    zResult result = ReadChunkI32(stream, &count);
    if (result != kSuccess) return Failed("Widget hierarchy entries.", result);
    for (int32_t i = 0; i < count; ++i) {
        zCString name;
        if ((result = ReadChunkText(stream, &name)) != kSuccess) return Failed("Widget hierarchy names.", result);
        // A name that cannot be added is not an error yet, because its type must still be read to
        // keep the stream in step with the next entry.
        const bool named = holder->names.Add(name) == kSuccess;
        uint32_t type = 0;
        if ((result = ReadChunkU32(stream, &type)) != kSuccess) {
            if (named) holder->names.RemoveAt(holder->names.size - 1, 1);
            return Failed("Widget hierarchy type.", result);
        }
        // An entry that finds no room is left out whole.
        if (named && holder->types.Add(type) != kSuccess) holder->names.RemoveAt(holder->names.size - 1, 1);
    }
    return kSuccess;
}

}  // namespace

// Values are stored only after a successful read, so a short payload leaves the field as it was.
// When a tag occurs twice, the later chunk is applied over the earlier one.
zResult CWidget::ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream, CWidgetDataHolder* holder) {
    if (tag == WidgetTag("usrd")) return ParseUserValue(widget, stream);
    if (tag == WidgetTag("hier")) return ParseHierarchy(stream, holder);
    for (const ChunkRule& rule : kRules) {
        if (rule.tag != tag) continue;
        int32_t value = 0;
        zResult result = kSuccess;
        switch (rule.kind) {
            case Field::Flag:
                if ((result = ReadChunkFlag(stream, &value)) == kSuccess) FlagOf(widget, rule) = value;
                break;
            case Field::Integer:
                if ((result = ReadChunkI32(stream, &value)) == kSuccess) FlagOf(widget, rule) = value;
                break;
            case Field::Float: {
                float real = 0;
                if ((result = ReadChunkFloat(stream, &real)) == kSuccess) widget->layout.*rule.real = real;
                break;
            }
            // The down and up tags of a key or button share one bit, so the later of the two in
            // the block decides it.
            case Field::EventBit:
                if ((result = ReadChunkFlag(stream, &value)) != kSuccess) break;
                if (value)
                    widget->EnableEvents(rule.bit, 0);
                else
                    widget->DisableEvents(rule.bit);
                break;
            // The two settings are not always written together: 1 sets relative and leaves
            // fromFar, 2 sets fromFar and leaves relative, 0 clears relative alone, and any other
            // value clears both. A 1 followed by a 2 thus leaves both set.
            case Field::SizeMode: {
                if ((result = ReadChunkI32(stream, &value)) != kSuccess) break;
                CWidgetLayoutSpec& spec = widget->layout;
                // For this kind, bit selects the axis and is not an event mask.
                int32_t& relative = rule.bit ? spec.heightRelative : spec.widthRelative;
                int32_t& fromFar = rule.bit ? spec.heightFromFarEdge : spec.widthFromFarEdge;
                if (value == 1) {
                    relative = 1;
                } else if (value == 2) {
                    fromFar = 1;
                } else if (value == 0) {
                    relative = 0;
                } else {
                    relative = 0;
                    fromFar = 0;
                }
                break;
            }
            case Field::Ignored:
                // The value is only consumed, and even a failed read is not an error.
                (void)ReadChunkI32(stream, &value);
                return kSuccess;
        }
        return result == kSuccess ? kSuccess : Failed(rule.message, result);
    }
    // An unknown tag has to fail the block: its payload length is not known, so there is no way to
    // step over it to the next tag.
    ReportError(kResourceReadError, "Unrecognised chunk in widget.");
    return kBadParameter;
}

// ---- children ----

namespace {

// Trees in a file are bounded: a record that names itself, or a lattice of records
// naming each other many times over, would otherwise build without end.
constexpr int32_t kMaxTreeDepth = 64;
// Counted over the whole tree, not per parent.
constexpr int32_t kMaxTreeWidgets = 4096;

// Kept per thread rather than passed along, because a nested load comes back through the widget
// constructor, whose call carries no such counters.
struct TreeBuild {
    int32_t depth = 0;
    int32_t built = 0;
};
thread_local TreeBuild gTreeBuild;

// Marks one running CreateChildren. Only the outermost, which finds depth 0, resets the count, so
// siblings and their descendants add up in one total; the destructor lowers the depth on error
// returns too.
class TreeLevel {
public:
    TreeLevel() {
        if (gTreeBuild.depth++ == 0) gTreeBuild.built = 0;
    }
    ~TreeLevel() { --gTreeBuild.depth; }
    TreeLevel(const TreeLevel&) = delete;
    TreeLevel& operator=(const TreeLevel&) = delete;
};

}  // namespace

// Builds the children in the order of their entries and stops at the first that fails; those built
// before it are not removed here.
zResult CWidget::CreateChildren(CWidgetDataHolder* holder, zCStream* file) {
    TreeLevel level;
    const int32_t count = holder->names.size < holder->types.size ? holder->names.size : holder->types.size;
    for (int32_t i = 0; i < count; ++i) {
        const zCString& name = holder->names.data[i];
        CWidget* child = nullptr;
        // Depth 64 and the 4096th widget still pass; depth 65 or the 4097th leaves child null and
        // takes the same error path as a failed load. Counting before the child is built includes
        // it ahead of its own descendants.
        if (gTreeBuild.depth <= kMaxTreeDepth && ++gTreeBuild.built <= kMaxTreeWidgets)
            child = CWidgetConstructor().CreateFromResByName(name, holder->types.data[i], this, file);
        if (!child) {
            ReportError(kCreateObjectError, name.ToSystemCString());
            return kResourceReadError;
        }
    }
    return kSuccess;
}

// The lambda supplies only the loading step, so the lookup by id and the one by name share the
// rest in CreateLoadedWith. It captures the arguments by reference and must not be kept beyond
// this call.
CWidget* CWidget::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CWidget>([&](CWidget& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CWidget* CWidget::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CWidget>([&](CWidget& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}
