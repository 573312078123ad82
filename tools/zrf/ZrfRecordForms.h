#pragma once
// How texts sit in a resource file's records, as the packer writes them and the dumper
// reads them back.

#include <string>
#include <string_view>

namespace zrf {

// Every chunk text is stored with one extra unit before its zero, which the readers
// drop; record names and lines end in LF, which their readers drop.
constexpr char16_t kDroppedUnit = u'\n';

inline bool HasUnit(const std::u16string& units, std::u16string_view set) {
    return units.find_first_of(set.data(), 0, set.size()) != std::u16string::npos;
}

// A line of a resource file ends at LF, CR or a zero; a name or line holding one would
// be cut short when read.
inline bool BreaksLine(const std::u16string& units) {
    return HasUnit(units, std::u16string_view(u"\n\r\0", 3));
}

}  // namespace zrf
