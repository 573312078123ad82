/*
 * Adapts a zCStream to the byte sink and source the codecs use, and turns codec statuses into
 * result codes. Both directions move data in pieces, because the stream calls take 32-bit counts.
 * The sink keeps its first stream failure so that EncodeResult can later tell lack of memory from
 * other refused writes.
 */
#include "framework/imagefiles/StreamCodecIO.h"

#include <cstdint>

#include "framework/core/stream/zCStream.h"
#include "framework/imagefiles/ImageStreams.h"

namespace {

constexpr size_t kMaxPiece = 1 << 30;

}  // namespace

// Once a write has failed, later calls send nothing and answer false, even for zero bytes.
bool StreamByteSink::Write(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0 && failure_ == kSuccess) {
        size_t piece = count < kMaxPiece ? count : kMaxPiece;
        failure_ = stream_->WriteBytes(p, static_cast<int32_t>(piece));
        p += piece;
        count -= piece;
    }
    return failure_ == kSuccess;
}

size_t StreamByteSource::Read(void* buffer, size_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < count && !stream_->IsAtEnd()) {
        size_t piece = count - total < kMaxPiece ? count - total : kMaxPiece;
        int64_t before = stream_->Tell();
        if (before < 0 || stream_->ReadBytes(p + total, static_cast<int32_t>(piece)) != kSuccess) break;
        int64_t after = stream_->Tell();
        // Progress is measured by the stream's position, so a short read counts only what arrived;
        // a position that stands still ends the loop instead of repeating it forever.
        if (after <= before) break;
        total += static_cast<size_t>(after - before);
    }
    return total;
}

// Answers -1 when the position is negative or past the end.
int64_t StreamByteSource::Left() const {
    const int64_t at = stream_->Tell();
    const int64_t length = stream_->GetLength64();
    return at < 0 || length < at ? -1 : length - at;
}

zResult CodecResult(host::CodecStatus status) {
    switch (status) {
        case host::CodecStatus::kOk: return kSuccess;
        case host::CodecStatus::kOutOfMemory: return kOutOfMemory;
        default: return kStreamError;
    }
}

zResult EncodeResult(host::CodecStatus status, const StreamByteSink& sink) {
    switch (status) {
        case host::CodecStatus::kOk: return kSuccess;
        case host::CodecStatus::kOutOfMemory: return kOutOfMemory;
        // A file's failed write keeps the system's reason for its caller to find.
        case host::CodecStatus::kWriteFailed: return sink.Failure() == kOutOfMemory ? kOutOfMemory : kStreamError;
        case host::CodecStatus::kTooLarge: return kOutOfRange;
        default: return kPictureNotWritten;
    }
}
