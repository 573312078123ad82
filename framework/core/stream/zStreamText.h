#pragma once
// Text helpers shared by the stream classes: building a zCString from units and bytes
// read in blocks, and putting UTF-16 units down little-endian.

#include <cstdint>

#include "framework/core/base/zResult.h"

class zCString;
class zCStream;

struct zStreamText {
    // Makes the string allocated and empty.
    static zResult Empty(zCString& text);
    // Appends count units (which hold no zero unit).
    static zResult AppendUnits(zCString& text, const char16_t* units, int32_t count);
    // Appends count Mac OS Roman bytes (which hold no zero byte).
    static zResult AppendMacRoman(zCString& text, const uint8_t* bytes, int32_t count);

    // The text, followed by LF CR when newline is set, as zero-terminated Mac OS Roman
    // in the shared conversion buffer; null when memory ran out.
    static const char* ToMacRoman(const zCString& text, int32_t newline);
    // Writes the text's units little-endian, then LF CR when newline is set, then a
    // zero unit when terminate is set.
    static zResult WriteUnits(zCStream& stream, const zCString& text, int32_t newline,
                              int32_t terminate);

    static char16_t LittleEndianUnit(const uint8_t* bytes) {
        return static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
    }
    static void PutLittleEndianUnit(uint8_t* bytes, char16_t unit) {
        bytes[0] = static_cast<uint8_t>(unit);
        bytes[1] = static_cast<uint8_t>(unit >> 8);
    }
};
