#pragma once
// Reading the payloads of widget data-block chunks. A chunk has no length of its own:
// its tag says what follows, so every read is checked against what is left of the
// block and a short payload fails with 16, as a read at the end of a stream does.

#include <cstdint>

#include "framework/core/base/zResult.h"

class zCMemFile;
class zCString;

// The 32-bit value of a four-character code: 'abcd' is 'a' << 24 | 'b' << 16 | ...
constexpr uint32_t WidgetTag(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

[[nodiscard]] zResult ReadChunkI32(zCMemFile* stream, int32_t* value);
[[nodiscard]] zResult ReadChunkU32(zCMemFile* stream, uint32_t* value);
[[nodiscard]] zResult ReadChunkFloat(zCMemFile* stream, float* value);
// A flag counts as set only when it is exactly 1.
[[nodiscard]] zResult ReadChunkFlag(zCMemFile* stream, int32_t* flag);
// A zero-ended UTF-16 text whose last unit before the zero is dropped; the scan stops
// at the block's end (kStreamError).
[[nodiscard]] zResult ReadChunkText(zCMemFile* stream, zCString* text);

// A value from outside made a 32-bit integer: truncated toward zero, clamped to the
// range, NaN as 0.
int32_t ClampToInt32(double value);
