#pragma once
// A stream over a growable memory block. Values are laid out exactly as in a file, so
// a memory image of a stream can be written to disk byte for byte. Unlike a file,
// WriteCString and WriteString end their text with a zero, and ReadCString and
// ReadString read up to that zero rather than a line end.

#include "framework/core/stream/zCStream.h"

class CMemBlock;

class zCMemFile : public zCStream {
public:
    // An empty stream over a new block of 2048 bytes that it owns; when memory cannot
    // give that block, every call that needs the data answers kOutOfMemory.
    zCMemFile();
    // A stream whose data is the caller's whole block, positioned at 0; the block is
    // grown when written past its end and must outlive the stream.
    explicit zCMemFile(CMemBlock* block);
    ~zCMemFile() override;
    zCMemFile(const zCMemFile&) = delete;
    zCMemFile& operator=(const zCMemFile&) = delete;

    // Mac OS Roman bytes up to a zero byte. Without a zero before the end of the data
    // the text read is kept, the position is left one byte before the end and the
    // result is 16.
    zResult ReadCString(zCString& text) override;
    // UTF-16 units up to a zero unit, taken as they are; the same rule at the end.
    zResult ReadString(zCString& text) override;
    zResult ReadStringToCR(zCString& text) override;
    zResult ReadBytes(void* buffer, int32_t count) override;

    zResult WriteCString(const zCString& text, int32_t newline) override;
    zResult WriteString(const zCString& text, int32_t newline) override;
    zResult WriteBytes(const void* data, int32_t count) override;

    zResult Rewind() override;
    zResult SeekToEnd() override;
    zResult GetPosition64(int64_t* position) override;
    // A position past the end lengthens the data to it first.
    zResult Seek(int64_t position) override;
    int32_t IsAtEnd() override;
    int64_t GetLength64() override;

    // The length of the data.
    int64_t GetSize();
    // Lengthens the data by count bytes, growing the block to 2048 bytes beyond the new
    // length when it would fill it; the added bytes are not cleared. 6 without a block
    // (or for a negative count), 5 when the block cannot grow.
    zResult Extend(int32_t count);

    CMemBlock* GetBlock() const { return block_; }

protected:
    // For subclasses that resize the block themselves: the data length becomes `length`
    // (within the block) and the position is held within it.
    void SetDataLength(int64_t length);

    zResult ReadAvailable(void* buffer, int32_t count, int32_t* done) override;
    zResult ReadValue(void* value, int32_t width) override;
    zResult WriteValue(const void* value, int32_t width) override;

private:
    // Takes the length down to the block's capacity (the block may have been changed
    // behind the stream's back) and answers whether there is data storage at all.
    bool HasData();
    // What a call that needs the data answers without it: kOutOfMemory for a block of its
    // own that memory could not give, else `otherwise`.
    zResult NoData(zResult otherwise) const;
    // Extend for any count the block can hold.
    zResult Grow(int64_t count);

    int64_t length_ = 0;
    int64_t position_ = 0;
    int32_t ownsBlock_ = 0;
    CMemBlock* block_ = nullptr;
};
