#pragma once
// A read-only window of `length` bytes of another stream, starting at `start`. Positions
// and the length are the window's own (0 at its start), so a reader handed a view can
// neither see nor reach the bytes around it: a size read inside is checked against the
// window, and the end of the window is the end of the data. The underlying stream must
// outlive the view; the view moves its position and leaves it wherever the last read
// ended. Lines are read by the file's rules (zCFile), ending at the window's end.

#include "framework/core/stream/zCStream.h"

class zCStreamView : public zCStream {
public:
    // A window that reaches past the underlying stream's end is cut to it; a negative
    // start or length gives an empty window.
    zCStreamView(zCStream* base, int64_t start, int64_t length);

    zResult ReadCString(zCString& text) override;
    zResult ReadString(zCString& text) override;
    zResult ReadStringToCR(zCString& text) override;
    zResult ReadBytes(void* buffer, int32_t count) override;

    // The view writes nothing: 6.
    zResult WriteCString(const zCString& text, int32_t newline) override;
    zResult WriteString(const zCString& text, int32_t newline) override;
    zResult WriteBytes(const void* data, int32_t count) override;

    zResult Rewind() override;
    zResult SeekToEnd() override;
    zResult GetPosition64(int64_t* position) override;
    // 6 outside 0..length.
    zResult Seek(int64_t position) override;
    int32_t IsAtEnd() override;
    int64_t GetLength64() override;

    int64_t GetStart() const { return start_; }
    zCStream* GetBase() const { return base_; }

protected:
    zResult ReadAvailable(void* buffer, int32_t count, int32_t* done) override;
    zResult ReadValue(void* value, int32_t width) override;
    zResult WriteValue(const void* value, int32_t width) override;

private:
    // Reads a line of 8-bit (unitBytes 1) or UTF-16 (unitBytes 2) text.
    zResult ReadLine(zCString& text, int32_t unitBytes);

    zCStream* base_;
    int64_t start_ = 0;
    int64_t length_ = 0;
    int64_t position_ = 0;
};
