#pragma once
// Widget records and data blocks as bytes, for the reader and factory tests:
//   WidgetRecord("wdgt", 1, u"Panel", Chunks().Flag("vsbl", 1).Int("opac", 128))

#include <cstdint>
#include <string>

#include "tests/support/RecordBytes.h"

namespace widget_test {

// A chunk area built chunk by chunk.
class Chunks {
public:
    Chunks& Int(const char* tag, int32_t value) {
        bytes.Tag(tag).I32(value);
        return *this;
    }
    Chunks& Flag(const char* tag, int32_t value) { return Int(tag, value); }
    Chunks& Float(const char* tag, float value) {
        bytes.Tag(tag).F32(value);
        return *this;
    }
    // The text with the extra last unit the readers drop, then the 16-bit zero.
    Chunks& Text(const char* tag, const std::u16string& text) {
        bytes.Tag(tag);
        TextUnits(text);
        return *this;
    }
    // 'hier' with (name, class tag) entries.
    Chunks& Hier(std::initializer_list<std::pair<std::u16string, const char*>> entries) {
        bytes.Tag("hier").I32(int32_t(entries.size()));
        for (const auto& [name, tag] : entries) {
            TextUnits(name);
            bytes.Tag(tag);
        }
        return *this;
    }
    Chunks& Raw(const RecordBytes& raw) {
        bytes.Append(raw);
        return *this;
    }
    void TextUnits(const std::u16string& text) { bytes.Units(text + u"~").Units(std::u16string(1, u'\0')); }

    RecordBytes bytes;
};

// The data block: its size, then the chunks.
inline RecordBytes Block(const Chunks& chunks) { return RecordBytes().I32(chunks.bytes.size()).Append(chunks.bytes); }

// A widget record of the class tag, its name line ending in LF, and the block.
inline RecordBytes WidgetRecord(const char* tag, uint32_t id, const std::u16string& name, const Chunks& chunks) {
    return RecordBytes().Record(tag, id, name + u"\n", Block(chunks));
}

}  // namespace widget_test
