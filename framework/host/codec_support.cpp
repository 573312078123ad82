/*
 * Gathers encoded pictures in memory for codecs that cannot work on a stream. ReadWhole joins the
 * head bytes already taken with the rest of the source; MemoryFile lets an encoder write, seek
 * back and patch before CopyTo sends the result. Running out of memory is reported by status or
 * false, not by an exception.
 */
#include "framework/host/codec_support.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace host {

CodecStatus ReadWhole(const uint8_t* head, size_t size, ByteSource& rest,
                      std::vector<uint8_t>& out) {
    constexpr size_t kPiece = 1 << 14;
    uint8_t piece[kPiece];
    try {
        out.assign(head, head + size);
        // Taken at once when the source can tell its length, so that the buffer holds
        // the file and no more: grown as it comes it would pass it by up to half again.
        const int64_t left = rest.Left();
        // Only a hint: an unknown or oversized length reserves nothing, and the loop still
        // enforces the limit.
        if (left > 0 && static_cast<uint64_t>(left) <= kMaxEncodedBytes) out.reserve(size + static_cast<size_t>(left));
        for (;;) {
            // Tested before each read, so the buffer passes the limit by at most one piece.
            if (out.size() > kMaxEncodedBytes) return CodecStatus::kTooLarge;
            const size_t got = rest.Read(piece, kPiece);
            if (got == 0) break;
            out.insert(out.end(), piece, piece + got);
        }
    } catch (const std::bad_alloc&) {
        return CodecStatus::kOutOfMemory;
    }
    return CodecStatus::kOk;
}

bool MemoryFile::Write(const void* data, size_t count) {
    if (failed_) return false;
    if (count == 0) return true;
    try {
        if (position_ + count > bytes_.size()) {
            if (bytes_.capacity() < position_ + count) {
                bytes_.reserve(std::max(position_ + count, bytes_.capacity() * 2));
            }
            // After a seek past the end, this fills the gap with zeros.
            bytes_.resize(position_ + count);
        }
    } catch (const std::bad_alloc&) {
        // Remembered so that CopyTo cannot send a file with a hole in it.
        failed_ = true;
        return false;
    }
    std::memcpy(bytes_.data() + position_, data, count);
    position_ += count;
    return true;
}

size_t MemoryFile::Read(void* buffer, size_t count) {
    if (position_ >= bytes_.size()) return 0;
    size_t n = std::min(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

bool MemoryFile::Seek(int64_t position) {
    if (position < 0 || static_cast<uint64_t>(position) > kMaxEncodedBytes * 4ull) return false;
    position_ = static_cast<size_t>(position);
    return true;
}

CodecStatus MemoryFile::CopyTo(ByteSink& sink) const {
    if (failed_) return CodecStatus::kOutOfMemory;
    return sink.Write(bytes_.data(), bytes_.size()) ? CodecStatus::kOk : CodecStatus::kWriteFailed;
}

}  // namespace host
