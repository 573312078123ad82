#pragma once
// Small rules shared by the readers of shipped resource and string-table files.

#include <cstdint>

#include "framework/core/stream/zCStream.h"
#include "framework/core/text/zCString.h"

// Removes the line end that a line reader leaves on a line (one LF, or a lone CR at the
// very end of the data). A line without one, such as the last line of a file or a
// zero-terminated text, keeps every unit.
inline void RemoveLineEnd(zCString& line) {
    int32_t length = line.Length();
    if (length > 0 && (line[length - 1] == u'\n' || line[length - 1] == u'\r')) line.Delete(length - 1, 1);
}

// Names and keys match unit for unit, case included; a text with no units matches
// nothing, not even another empty one.
inline bool SameText(const zCString& a, const zCString& b) {
    int32_t length = a.Length();
    if (length == 0 || !a.IsAllocated() || !b.IsAllocated() || b.Length() != length) return false;
    for (int32_t i = 0; i < length; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// True when the stream has data to position in: an open file or a memory stream with
// a block.
inline bool IsStreamOpen(zCStream* stream) {
    int64_t position = 0;
    return stream && stream->GetPosition64(&position) == kSuccess;
}
