/*
 * Builds strings from blocks of raw text and turns strings back into bytes. A reader calls Empty
 * once and then appends block after block, so one line can span many blocks. In the other
 * direction, ToMacRoman converts a whole string in memory, while WriteUnits sends UTF-16 through a
 * small buffer to the stream's WriteBytes.
 */
#include "framework/core/stream/zStreamText.h"

#include <cstring>

#include "framework/core/stream/zCStream.h"
#include "framework/core/text/zCString.h"

zResult zStreamText::Empty(zCString& text) {
    zResult result = text.Reserve(1);
    if (result) return result;
    text.Data()[0] = 0;
    return kSuccess;
}

zResult zStreamText::AppendUnits(zCString& text, const char16_t* units, int32_t count) {
    if (count <= 0) return kSuccess;
    int32_t old = text.Length();
    // Keeps old + count + 1 within int32_t. With old at INT32_MAX - 10, a count of 9 passes and 10
    // is refused.
    if (count > INT32_MAX - 1 - old) return kOutOfMemory;
    zResult result = text.Reserve(old + count + 1);
    if (result) return result;
    std::memcpy(text.Data() + old, units, static_cast<size_t>(count) * sizeof(char16_t));
    text.Data()[old + count] = 0;
    return kSuccess;
}

zResult zStreamText::AppendMacRoman(zCString& text, const uint8_t* bytes, int32_t count) {
    if (count <= 0) return kSuccess;
    zCString converted;
    zResult result = converted.Assign(reinterpret_cast<const char*>(bytes), count);
    if (result) return result;
    return text.Append(converted);
}

const char* zStreamText::ToMacRoman(const zCString& text, int32_t newline) {
    zCString line(text);
    // The copy constructor returns no result, so a failed copy is detected here.
    if (!line.IsAllocated()) return nullptr;
    if (newline && line.Append(u"\n\r")) return nullptr;
    zResult result = kSuccess;
    const char* bytes = line.ToSystemCString(&result);
    // Only running out of memory gives null; with any other conversion result the bytes are still
    // handed back.
    return result == kOutOfMemory ? nullptr : bytes;
}

zResult zStreamText::WriteUnits(zCStream& stream, const zCString& text, int32_t newline,
                                int32_t terminate) {
    uint8_t block[2048];
    int32_t filled = 0;
    auto put = [&](char16_t unit) -> zResult {
        // The test for equality is enough because filled grows by 2 and the block size is even.
        if (filled == static_cast<int32_t>(sizeof block)) {
            zResult result = stream.WriteBytes(block, filled);
            if (result) return result;
            filled = 0;
        }
        PutLittleEndianUnit(block + filled, unit);
        filled += 2;
        return kSuccess;
    };
    zResult result = kSuccess;
    const char16_t* units = text.Data();
    for (int32_t i = 0; i < text.Length() && !result; ++i) result = put(units[i]);
    if (newline && !result) result = put(u'\n');
    if (newline && !result) result = put(u'\r');
    if (terminate && !result) result = put(0);
    if (!result && filled) result = stream.WriteBytes(block, filled);
    return result;
}
