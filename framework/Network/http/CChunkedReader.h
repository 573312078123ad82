#pragma once
// Undoes the chunked transfer coding as bytes arrive, in pieces of any size: a small
// state machine that hands each run of data bytes out as soon as it has it, so nothing
// is buffered and a size line split across arrivals needs no second look.

#include <cstdint>

#include "framework/core/base/zResult.h"

class CChunkedReader {
public:
    // Receives the data bytes in order; a non-zero result stops the reader with it.
    using Sink = zResult (*)(void* context, const char* bytes, int64_t count);

    // Reads count bytes. 0 while the body goes on or once it is complete; the sink's
    // failure; 1 when the coding is malformed (a size of no or more than 16 hex digits,
    // a chunk not ended by CR LF, a line too long or a stray byte). After a failure, and
    // after the end, further bytes are refused with the same result (1 after the end,
    // since nothing may follow it). `used` (may be null) receives the bytes consumed.
    zResult Feed(const char* bytes, int64_t count, Sink sink, void* context, int64_t* used = nullptr);

    // The last chunk and the trailer lines after it have been read.
    bool IsComplete() const { return state_ == State::kDone; }
    // The data bytes handed out so far.
    uint64_t DataBytes() const { return dataBytes_; }

private:
    enum class State { kSize, kExtension, kSizeLF, kData, kDataCR, kDataLF, kTrailer, kTrailerLF, kDone, kFailed };

    State state_ = State::kSize;
    zResult failure_ = kSuccess;
    int32_t digits_ = 0;
    int32_t lineBytes_ = 0;  // bytes of the current extension or trailer line
    uint64_t size_ = 0;
    uint64_t remaining_ = 0;
    uint64_t dataBytes_ = 0;
};
