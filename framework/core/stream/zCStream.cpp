/*
 * Supplies the parts of the stream interface that do not depend on where the bytes live. Typed
 * reads and writes hand the value's address and a fixed width to ReadValue and WriteValue, and the
 * position queries rest on GetPosition64; derived classes provide all three. UTF-16 reading shares
 * one piece of state, the swap flag, which TakeUnit changes at a byte-order mark and which then
 * holds across calls until another mark arrives.
 */
#include "framework/core/stream/zCStream.h"

#include "framework/core/text/zCString.h"
#include "framework/core/stream/zStreamText.h"

zResult zCStream::ReadI32(int32_t* value) { return ReadValue(value, 4); }
zResult zCStream::ReadI8(int8_t* value) { return ReadValue(value, 1); }
zResult zCStream::ReadI16(int16_t* value) { return ReadValue(value, 2); }
zResult zCStream::ReadI64(int64_t* value) { return ReadValue(value, 8); }
zResult zCStream::ReadU8(uint8_t* value) { return ReadValue(value, 1); }
zResult zCStream::ReadU16(uint16_t* value) { return ReadValue(value, 2); }
zResult zCStream::ReadU32(uint32_t* value) { return ReadValue(value, 4); }
zResult zCStream::ReadU64(uint64_t* value) { return ReadValue(value, 8); }
zResult zCStream::ReadFloat(float* value) { return ReadValue(value, 4); }
zResult zCStream::ReadDouble(double* value) { return ReadValue(value, 8); }
zResult zCStream::ReadBool(int32_t* value) { return ReadValue(value, 4); }

zResult zCStream::WriteI32(int32_t value) { return WriteValue(&value, 4); }
zResult zCStream::WriteI8(int8_t value) { return WriteValue(&value, 1); }
zResult zCStream::WriteI16(int16_t value) { return WriteValue(&value, 2); }
zResult zCStream::WriteI64(int64_t value) { return WriteValue(&value, 8); }
zResult zCStream::WriteU8(uint8_t value) { return WriteValue(&value, 1); }
zResult zCStream::WriteU16(uint16_t value) { return WriteValue(&value, 2); }
zResult zCStream::WriteU32(uint32_t value) { return WriteValue(&value, 4); }
zResult zCStream::WriteU64(uint64_t value) { return WriteValue(&value, 8); }
zResult zCStream::WriteFloat(float value) { return WriteValue(&value, 4); }
zResult zCStream::WriteDouble(double value) { return WriteValue(&value, 8); }
zResult zCStream::WriteBool(int32_t value) { return WriteValue(&value, 4); }

// The caller's variable is written only on success. A position of 0x100000010 comes back as 0x10,
// so data beyond 4 GB needs Tell or GetPosition64.
zResult zCStream::GetPosition(uint32_t* position) {
    int64_t at = 0;
    zResult result = GetPosition64(&at);
    if (result == kSuccess) *position = static_cast<uint32_t>(at);
    return result;
}

int64_t zCStream::Tell() {
    int64_t at = 0;
    return GetPosition64(&at) == kSuccess ? at : -1;
}

zResult zCStream::WriteBOM() {
    return WriteU16(0xFEFF);
}

void zCStream::SetTextMode8(int32_t on) {
    textMode8_ = on;
}

int32_t zCStream::TakeUnit(char16_t* unit) {
    // The big-endian mark, bytes FE FF, reads as 0xFFFE when taken little-endian. From then on the
    // bytes 00 41 arrive as 0x4100 and leave here as 0x0041.
    if (*unit == 0xFFFE) {
        swapUTF16_ = 1;
        return 1;
    }
    if (*unit == 0xFEFF) {
        swapUTF16_ = 0;
        return 1;
    }
    if (swapUTF16_) *unit = static_cast<char16_t>((*unit >> 8) | (*unit << 8));
    return 0;
}

zResult zCStream::ReadUnitsToCR(zCString& text) {
    zResult result = zStreamText::Empty(text);
    if (result) return result;
    // Blocks are read ahead past the terminator, so the start is kept and the position is set at
    // the end from start plus consumed.
    int64_t start = Tell();
    if (start < 0) return kStreamError;
    uint8_t block[4096];
    char16_t units[2048];
    int64_t consumed = 0;  // bytes taken, terminator included
    bool first = true;
    for (;;) {
        int32_t got = 0;
        result = ReadAvailable(block, sizeof block, &got);
        if (result) return result;
        int32_t whole = got / 2;
        int32_t kept = 0;
        for (int32_t i = 0; i < whole; ++i) {
            char16_t u = zStreamText::LittleEndianUnit(block + 2 * i);
            consumed += 2;
            bool mark = TakeUnit(&u);
            // Only the very first unit gets the LF exception. After a leading mark first is
            // already false, so an LF that follows the mark is kept as text.
            if (first) {
                first = false;
                if (mark || u == u'\n') continue;
            } else if (mark) {
                continue;
            }
            if (u == u'\r' || u == 0) {
                result = zStreamText::AppendUnits(text, units, kept);
                if (result) return result;
                // Starting at 100, the units A, B, CR make consumed 6 and the position 106,
                // however much of the block was read.
                return Seek(start + consumed);
            }
            units[kept++] = u;
        }
        result = zStreamText::AppendUnits(text, units, kept);
        if (result) return result;
        // Data that fills a block exactly takes one more round, which gets 0 bytes and ends here.
        if (got < static_cast<int32_t>(sizeof block)) {
            // The end of the data: an odd last byte belongs to no unit and is dropped.
            return Seek(start + consumed + (got & 1));
        }
    }
}
