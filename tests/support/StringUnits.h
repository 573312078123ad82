#pragma once
// A string's units as a std::u16string, for comparisons in tests. UnitsOf reads a
// string without a buffer as kUnallocated, so the two empty states stay apart; TextOf
// reads it as empty, for tests where only the text matters.

#include <string>

class zCString;

inline constexpr const char16_t* kUnallocated = u"<unallocated>";

std::u16string UnitsOf(const zCString& s);
std::u16string TextOf(const zCString& s);
