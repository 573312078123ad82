/*
 * Decodes a chunked body one state at a time, keeping its place in members so that Feed can stop
 * and resume at any byte. Each chunk passes from its size line through the data to the closing CR
 * LF and back to the next size; a size of 0 leads to the trailer lines and the end instead. Data
 * goes to the sink straight from the caller's buffer.
 */
#include "framework/Network/http/CChunkedReader.h"

namespace {

// Longest chunk extension or trailer line accepted, so a peer cannot keep the reader
// busy with one endless line.
constexpr int32_t kMaxLineBytes = 4096;

int32_t HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

zResult CChunkedReader::Feed(const char* bytes, int64_t count, Sink sink, void* context, int64_t* used) {
    int64_t i = 0;
    // Makes the failure permanent. The index i still points at the refused byte, or at the start
    // of the run the sink refused, so neither is counted as used.
    auto fail = [&](zResult result) {
        state_ = State::kFailed;
        failure_ = result;
        if (used) *used = i;
        return result;
    };
    if (state_ == State::kFailed) return fail(failure_);
    while (i < count) {
        char c = bytes[i];
        switch (state_) {
        case State::kSize: {
            int32_t v = HexValue(c);
            if (v >= 0) {
                // Sixteen hex digits fill the 64 bits of size_, and one more would push the top
                // digit out. Leading zeros count too. "1A" builds 1, then 26.
                if (++digits_ > 16) return fail(kGenericFailure);
                size_ = (size_ << 4) | uint64_t(v);
                ++i;
            } else if (digits_ == 0) {
                return fail(kGenericFailure);
            } else if (c == ';' || c == ' ' || c == '\t') {
                state_ = State::kExtension;
                lineBytes_ = 0;
                ++i;
            } else if (c == '\r') {
                state_ = State::kSizeLF;
                ++i;
            } else {
                return fail(kGenericFailure);
            }
            break;
        }
        case State::kExtension:
            if (c == '\r') {
                state_ = State::kSizeLF;
            } else if (c == '\n' || ++lineBytes_ > kMaxLineBytes) {
                return fail(kGenericFailure);
            }
            ++i;
            break;
        case State::kSizeLF:
            if (c != '\n') return fail(kGenericFailure);
            ++i;
            // The size fields are cleared for the next chunk, and lineBytes_ must be 0 here for
            // the trailer to recognise an empty first line.
            remaining_ = size_;
            digits_ = 0;
            size_ = 0;
            lineBytes_ = 0;
            state_ = remaining_ ? State::kData : State::kTrailer;
            break;
        case State::kData: {
            int64_t available = count - i;
            // Compared unsigned because a size can exceed the int64_t range; the cast is reached
            // only when remaining_ fits in the available bytes. With 10 remaining and 4 available,
            // 4 go out and 6 wait for the next Feed.
            int64_t n = uint64_t(available) < remaining_ ? available : int64_t(remaining_);
            if (sink) {
                zResult result = sink(context, bytes + i, n);
                if (result != kSuccess) return fail(result);
            }
            i += n;
            remaining_ -= uint64_t(n);
            dataBytes_ += uint64_t(n);
            if (remaining_ == 0) state_ = State::kDataCR;
            break;
        }
        case State::kDataCR:
            if (c != '\r') return fail(kGenericFailure);
            state_ = State::kDataLF;
            ++i;
            break;
        case State::kDataLF:
            if (c != '\n') return fail(kGenericFailure);
            state_ = State::kSize;
            ++i;
            break;
        case State::kTrailer:
            // Trailer lines are read and dropped; an empty line ends the body.
            if (c == '\r') {
                state_ = State::kTrailerLF;
            } else if (c == '\n' || ++lineBytes_ > kMaxLineBytes) {
                return fail(kGenericFailure);
            }
            ++i;
            break;
        case State::kTrailerLF:
            if (c != '\n') return fail(kGenericFailure);
            ++i;
            // For "0", CR LF, CR LF the second pair arrives with no bytes counted and ends the
            // body.
            state_ = lineBytes_ == 0 ? State::kDone : State::kTrailer;
            lineBytes_ = 0;
            break;
        case State::kDone:
            // A byte after the end turns the state to kFailed, so IsComplete becomes false again.
            return fail(kGenericFailure);
        case State::kFailed:
            return fail(failure_);
        }
    }
    if (used) *used = i;
    return kSuccess;
}
