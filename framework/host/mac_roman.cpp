#include "framework/host/mac_roman.h"

#include "framework/host/table/TableMacRoman.h"

namespace host {

namespace {
MacRoman* gMacRoman = nullptr;

MacRoman& DefaultMacRoman() {
    static TableMacRoman table;
    return table;
}
}  // namespace

MacRoman& GetMacRoman() { return gMacRoman ? *gMacRoman : DefaultMacRoman(); }

MacRoman* SetMacRoman(MacRoman* macRoman) {
    MacRoman* previous = gMacRoman;
    gMacRoman = macRoman;
    return previous;
}

char16_t MacRomanToUnicode(uint8_t byte) { return GetMacRoman().ToUnicode(byte); }

bool UnicodeToMacRoman(char16_t unit, uint8_t* byte) { return GetMacRoman().FromUnicode(unit, byte); }

}  // namespace host
