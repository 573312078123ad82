#pragma once
// Mac OS Roman, the system's 8-bit encoding: 0x00-0x7F are ASCII, 0x80-0xFF map one
// to one onto 128 Unicode characters. The mapping is strict: no fallbacks, no loose
// matches.

#include <cstdint>

namespace host {

// The UTF-16 unit for a byte; every byte has one.
char16_t MacRomanToUnicode(uint8_t byte);
// The byte for a unit; false (and *byte untouched) when Mac OS Roman has none.
bool UnicodeToMacRoman(char16_t unit, uint8_t* byte);

}  // namespace host
