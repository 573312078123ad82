#pragma once
// Reading the shape widgets' chunks: a payload that cannot be read is reported with the
// chunk's message (kResourceReadError) and the stream's result is returned.

#include <cstddef>
#include <cstdint>

#include "framework/core/base/zError.h"
#include "framework/widgets/widget/CChunkTag.h"
#include "framework/widgets/widget/WidgetData.h"

namespace shape_chunks {

[[nodiscard]] inline zResult ReadPayload(zCMemFile* stream, uint32_t* value) { return ReadChunkU32(stream, value); }
[[nodiscard]] inline zResult ReadPayload(zCMemFile* stream, float* value) { return ReadChunkFloat(stream, value); }

template <class T>
[[nodiscard]] zResult ReadReported(zCMemFile* stream, T* value, const char* message) {
    const zResult result = ReadPayload(stream, value);
    if (result != kSuccess) ReportError(kResourceReadError, message);
    return result;
}

// A chunk whose value 1 turns a bit of a mask on and any other value turns it off.
struct BitChunk {
    uint32_t tag;
    uint32_t bit;
    const char* message;
};

// For a tag of the table: reads the value, calls set(bit, on) when it could be read,
// leaves the read's result in *result and answers true. False for any other tag.
template <size_t N, class Set>
bool ParseBitChunk(const BitChunk (&table)[N], CChunkTag tag, zCMemFile* stream, zResult* result, Set&& set) {
    for (const BitChunk& chunk : table) {
        if (chunk.tag != tag) continue;
        uint32_t value = 0;
        *result = ReadReported(stream, &value, chunk.message);
        if (*result == kSuccess) set(chunk.bit, value == 1);
        return true;
    }
    return false;
}

}  // namespace shape_chunks
