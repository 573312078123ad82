#pragma once
// A string's units as a std::u16string, for comparisons in string tests. A string
// without a buffer reads as kUnallocated, so the two empty states stay apart.

#include <string>

class zCString;

inline constexpr const char16_t* kUnallocated = u"<unallocated>";

std::u16string UnitsOf(const zCString& s);
