#pragma once
// Lets the host picture codecs read from and write to a zCStream at its position.

#include <cstddef>

#include "framework/core/base/zResult.h"
#include "framework/host/codecs.h"

class zCStream;

// Sends encoded bytes to the stream; remembers the stream's first failure.
class StreamByteSink final : public host::ByteSink {
public:
    explicit StreamByteSink(zCStream* stream) : stream_(stream) {}
    bool Write(const void* data, size_t count) override;
    zResult Failure() const { return failure_; }

private:
    zCStream* stream_;
    zResult failure_ = kSuccess;
};

// Takes encoded bytes from the stream; ends at the end of its data.
class StreamByteSource final : public host::ByteSource {
public:
    explicit StreamByteSource(zCStream* stream) : stream_(stream) {}
    size_t Read(void* buffer, size_t count) override;
    int64_t Left() const override;

private:
    zCStream* stream_;
};

// The result code for a decoder's status: 0, 5 for memory, 16 for everything else (the
// picture could not be opened or decoded).
zResult CodecResult(host::CodecStatus status);
// The result code for an encoder's status into the sink: 0; 5 for memory, the encoder's
// or the stream's that refused the bytes; 16 for any other refusal of the stream; 12 for
// a picture larger than the type holds; kPictureNotWritten for every other failure of
// the encoder.
zResult EncodeResult(host::CodecStatus status, const StreamByteSink& sink);
