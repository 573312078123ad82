#pragma once
// Reading and writing HTTP header blocks. Everything here reads bytes by count, never
// up to a terminator that may be missing, and bounds what it keeps.

#include <cstdint>
#include <string>

#include "framework/core/base/zResult.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

// The most bytes a header block may take (the blank line included) and the most lines
// after its first.
constexpr int64_t kMaxHeaderBytes = 32768;
constexpr int32_t kMaxHeaderLines = 100;

// Where the body starts: the index just past the first "\r\n\r\n" in bytes[0, count);
// 0 while none has arrived (or the block would start with it), -1 once the block
// cannot end within kMaxHeaderBytes.
int64_t FindHeaderEnd(const char* bytes, int64_t count);

// Splits a complete header block (bytes up to and including its blank line) into the
// first line and one upper-cased, trimmed name and trimmed value per further line,
// split at the line's first ':' (a line without one is a name with an empty value).
// 1 when the block has no blank line, holds a control character other than tab, or
// has more than kMaxHeaderLines lines; 5 when a pair cannot be kept.
zResult ParseHeaderBlock(const char* bytes, int64_t count, zCString& firstLine, zCArray<zCString>& names,
                         zCArray<zCString>& values);

// Bytes taken one unit each (ISO 8859-1), as header text arrives.
void AssignLatin1(zCString& text, const char* bytes, int64_t count);

// Appends the text to `out` when every unit is printable ASCII (tab allowed when
// `allowTab`); false, leaving `out` as it was, for CR, LF, any other control unit or
// anything beyond ASCII.
bool AppendASCII(std::string& out, const zCString& text, bool allowTab = false);

// A decimal number of digits only (no sign, no space), at most 19 digits, that fits
// in 63 bits.
bool ParseDecimal64(const zCString& text, uint64_t* value);
