/*
 * Sends both conversions through one process-wide slot that is looked up on each call, so a table
 * installed with SetMacRoman already serves the next conversion.
 */
#include "framework/host/mac_roman.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/table/TableMacRoman.h"

namespace host {

namespace {
BackendSlot<MacRoman, TableMacRoman> gMacRoman;
}  // namespace

MacRoman& GetMacRoman() { return gMacRoman.Get(); }
MacRoman* SetMacRoman(MacRoman* macRoman) { return gMacRoman.Set(macRoman); }

char16_t MacRomanToUnicode(uint8_t byte) { return GetMacRoman().ToUnicode(byte); }
bool UnicodeToMacRoman(char16_t unit, uint8_t* byte) { return GetMacRoman().FromUnicode(unit, byte); }

}  // namespace host
