#pragma once
// Mac OS Roman, the system's 8-bit encoding: 0x00-0x7F are ASCII, 0x80-0xFF map one
// to one onto 128 Unicode characters. The mapping is strict: no fallbacks, no loose
// matches.

#include <cstdint>

namespace host {

class MacRoman {
public:
    virtual ~MacRoman() = default;
    // The UTF-16 unit for a byte; every byte has one.
    virtual char16_t ToUnicode(uint8_t byte) = 0;
    // The byte for a unit; false (and *byte untouched) when Mac OS Roman has none.
    virtual bool FromUnicode(char16_t unit, uint8_t* byte) = 0;
};

// The backend in use: the one last installed, else the built-in table; never null.
MacRoman& GetMacRoman();
// Installs a backend and returns the one it replaces, null for the default; null
// restores the default.
MacRoman* SetMacRoman(MacRoman* macRoman);

// Shorthands on the backend in use.
char16_t MacRomanToUnicode(uint8_t byte);
bool UnicodeToMacRoman(char16_t unit, uint8_t* byte);

}  // namespace host
