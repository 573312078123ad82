#pragma once
// What the resource packer and dumper know of the record types the application reads:
// the widget classes the factory makes, their chunk tags and the payload each tag
// carries. A widget class's chunks include those of the classes it derives from, as
// its reader passes unknown tags down the chain. Each widget class adds its table
// here when its reader is built.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zrf {

// 'abcd' as the 32-bit value whose high byte is 'a'.
constexpr uint32_t Tag(std::string_view code) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}
std::string TagText(uint32_t tag);
// A tag of four printable ASCII characters other than space and '"'.
bool IsPrintableTag(uint32_t tag);

enum class Payload {
    Flag,       // 32-bit integer, 1 = on
    Integer,    // 32-bit integer
    Float,      // 32-bit IEEE float
    Text,       // zero-ended UTF-16 with one dropped unit
    UserValue,  // text "index|real or int|number"
    Hierarchy,  // count, then (text name, class tag) pairs
    Cursor,     // text "record name|x,y"
    Ignored,    // 32-bit integer the reader only consumes
    Effect,     // an effect's items: 32-bit integers ('i') and floats ('f') in the
                // order of `items`; 'n' is a count of (integer, float) pairs that follow
};

struct ChunkSpec {
    const char* tag;
    Payload payload;
    // For a text naming a record: the record's type tag (nullptr: any widget class,
    // "" : not a reference); for the default cursor, "curs".
    const char* names = "";
    // For an effect: its items, e.g. "ififi".
    const char* items = "";
};

// The chunk of that tag in the class's chain; null when its reader would refuse it.
const ChunkSpec* FindChunk(uint32_t classTag, uint32_t chunkTag);
// 1 for a class tag the packer has a chunk table for.
bool IsWidgetClass(uint32_t tag);
// Those class tags, in table order.
std::vector<uint32_t> WidgetClasses();
// Every chunk a record of the class may hold, the class's own first; a tag that a base
// names again appears once, as FindChunk finds it.
std::vector<const ChunkSpec*> ChunksOf(uint32_t classTag);
// 1 for the ten class tags the widget factory builds from records.
bool FactoryMakes(uint32_t tag);

}  // namespace zrf
