#pragma once
// The one interface through which the system reads and writes bytes. Typed values are
// stored little-endian exactly as the machine holds them and are never byte-swapped;
// the only swapping anywhere is of UTF-16 text read after a big-endian byte-order mark.
// Every operation returns a result code unless its comment says otherwise.

#include <cstddef>
#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"

class zCString;

class zCStream : public zCBaseObject {
public:
    enum : int32_t { kKindFile = 1, kKindMemory = 2 };

    virtual ~zCStream() = default;

    // Typed reads and writes move the value's bytes through ReadValue and WriteValue.
    // Typed reads: 17 when the stream holds no data, 16 at the end before reading. A
    // read cut short by the end gives 0 and leaves the caller's remaining bytes as they
    // were; the next read then gives 16.
    virtual zResult ReadI32(int32_t* value);
    virtual zResult ReadI8(int8_t* value);
    virtual zResult ReadI16(int16_t* value);
    virtual zResult ReadI64(int64_t* value);
    virtual zResult ReadU8(uint8_t* value);
    virtual zResult ReadU16(uint16_t* value);
    virtual zResult ReadU32(uint32_t* value);
    virtual zResult ReadU64(uint64_t* value);
    virtual zResult ReadFloat(float* value);
    virtual zResult ReadDouble(double* value);
    // Four bytes; non-zero means true.
    virtual zResult ReadBool(int32_t* value);
    // One line of 8-bit Mac OS Roman text.
    virtual zResult ReadCString(zCString& text) = 0;
    // One line of UTF-16 text.
    virtual zResult ReadString(zCString& text) = 0;
    // UTF-16 text up to a carriage return or a zero unit.
    virtual zResult ReadStringToCR(zCString& text) = 0;
    virtual zResult ReadBytes(void* buffer, int32_t count) = 0;

    virtual zResult WriteI32(int32_t value);
    virtual zResult WriteI8(int8_t value);
    virtual zResult WriteI16(int16_t value);
    virtual zResult WriteI64(int64_t value);
    virtual zResult WriteU8(uint8_t value);
    virtual zResult WriteU16(uint16_t value);
    virtual zResult WriteU32(uint32_t value);
    virtual zResult WriteU64(uint64_t value);
    virtual zResult WriteFloat(float value);
    virtual zResult WriteDouble(double value);
    // Writes the four-byte value as given (callers pass 0 or 1).
    virtual zResult WriteBool(int32_t value);
    // The text as 8-bit Mac OS Roman, followed by LF CR when newline is set.
    virtual zResult WriteCString(const zCString& text, int32_t newline) = 0;
    // The text as UTF-16, followed by LF CR when newline is set.
    virtual zResult WriteString(const zCString& text, int32_t newline) = 0;
    virtual zResult WriteBytes(const void* data, int32_t count) = 0;
    // The UTF-16 byte-order mark: the bytes FF FE.
    virtual zResult WriteBOM();

    virtual zResult Rewind() = 0;
    // Moves to the end of the data; returns the result of that move.
    virtual zResult SeekToEnd() = 0;
    virtual zResult GetPosition64(int64_t* position) = 0;
    // Stores the low 32 bits of GetPosition64's answer.
    virtual zResult GetPosition(uint32_t* position);
    // GetPosition64's answer, or -1 when the stream has none (not open, or the query
    // failed).
    virtual int64_t Tell();
    // Moves to an absolute position from the start.
    virtual zResult Seek(int64_t position) = 0;
    // 1 when the position is at or past the end, and when the stream holds no data.
    virtual int32_t IsAtEnd() = 0;
    // The length of the data, or -1 when the stream has none.
    virtual int64_t GetLength64() = 0;
    // While set, the UTF-16 text operations read and write 8-bit text instead.
    virtual void SetTextMode8(int32_t on);

    int32_t GetKind() const { return kind_; }
    int32_t IsSwappingUTF16() const { return swapUTF16_; }
    int32_t IsTextMode8() const { return textMode8_; }

protected:
    explicit zCStream(int32_t kind) : kind_(kind) {}

    // Takes one UTF-16 unit as read from little-endian bytes. A byte-order mark sets or
    // clears the swap flag and answers 1 (the caller drops it); any other unit is
    // swapped while the flag is set and answers 0. Marks are judged before swapping, so
    // every unit of big-endian text is swapped, whatever its value.
    int32_t TakeUnit(char16_t* unit);

    // Reads up to count bytes at the position, stores how many were read in done and
    // advances by them; fewer than count only at the end of the data.
    virtual zResult ReadAvailable(void* buffer, int32_t count, int32_t* done) = 0;

    // Reads or writes the width bytes of one typed value, with the typed operations'
    // results.
    virtual zResult ReadValue(void* value, int32_t width) = 0;
    virtual zResult WriteValue(const void* value, int32_t width) = 0;

    // The body of ReadStringToCR once the caller has checked that there is data to read:
    // UTF-16 units up to a CR or zero unit, which is consumed but not kept. A byte-order
    // mark or LF as the first unit is skipped (the LF of a CR LF pair left by the
    // previous call).
    zResult ReadUnitsToCR(zCString& text);

    int32_t kind_;
    int32_t swapUTF16_ = 0;
    int32_t textMode8_ = 0;
};
