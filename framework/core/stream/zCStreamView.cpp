/*
 * Presents a stretch of another stream as a read-only stream with its own position. Reads of
 * values, bytes and text all end up in ReadAvailable, which cuts the request to the window, moves
 * the base stream to the matching place and advances position_ by what the base consumed. Seeking
 * changes position_ alone; the base moves only when bytes are read.
 */
#include "framework/core/stream/zCStreamView.h"

#include <algorithm>

#include "framework/core/stream/zStreamText.h"
#include "framework/core/text/zCString.h"

zCStreamView::zCStreamView(zCStream* base, int64_t start, int64_t length)
    : zCStream(base ? base->GetKind() : kKindFile), base_(base) {
    // Returning early leaves start_ and length_ at 0. With a base present the view is then merely
    // at its end, so reads give kStreamError; without one they give kInvalidFile.
    if (!base_ || start < 0 || length < 0) return;
    const int64_t baseLength = base_->GetLength64();
    if (baseLength < 0 || start > baseLength) return;
    start_ = start;
    // A base of 100 bytes with start 90 and length 50 gives 10. Subtracting from baseLength avoids
    // the overflow that start + length could have.
    length_ = std::min(length, baseLength - start);
    // Copied once: a later mode change on the base does not reach the view.
    textMode8_ = base_->IsTextMode8();
}

zResult zCStreamView::ReadAvailable(void* buffer, int32_t count, int32_t* done) {
    *done = 0;
    if (!base_) return kInvalidFile;
    if (count < 0 || (count > 0 && !buffer)) return kBadParameter;
    const int32_t wanted = static_cast<int32_t>(std::min<int64_t>(count, length_ - position_));
    if (wanted <= 0) return kSuccess;
    // The base may have been moved since the last read, so its position is set afresh each time.
    if (zResult result = base_->Seek(start_ + position_)) return result;
    // ReadBytes returns no count, so the distance the base moved serves as the count. If Tell
    // fails with -1, done stays 0.
    const int64_t before = base_->Tell();
    zResult result = base_->ReadBytes(buffer, wanted);
    const int64_t after = base_->Tell();
    if (before >= 0 && after >= before) *done = static_cast<int32_t>(std::min<int64_t>(after - before, wanted));
    position_ += *done;
    return result;
}

zResult zCStreamView::ReadValue(void* value, int32_t width) {
    if (!base_) return kInvalidFile;
    if (IsAtEnd()) return kStreamError;
    int32_t got = 0;
    return ReadAvailable(value, width, &got);
}

zResult zCStreamView::ReadBytes(void* buffer, int32_t count) { return ReadValue(buffer, count); }

zResult zCStreamView::WriteValue(const void*, int32_t) { return kBadParameter; }
zResult zCStreamView::WriteCString(const zCString&, int32_t) { return kBadParameter; }
zResult zCStreamView::WriteString(const zCString&, int32_t) { return kBadParameter; }
zResult zCStreamView::WriteBytes(const void*, int32_t) { return kBadParameter; }

zResult zCStreamView::Rewind() { return Seek(0); }
zResult zCStreamView::SeekToEnd() { return Seek(length_); }

zResult zCStreamView::GetPosition64(int64_t* position) {
    if (!base_) return kInvalidFile;
    *position = position_;
    return kSuccess;
}

zResult zCStreamView::Seek(int64_t position) {
    if (!base_) return kInvalidFile;
    // The position just past the last byte is allowed; SeekToEnd depends on it.
    if (position < 0 || position > length_) return kBadParameter;
    position_ = position;
    return kSuccess;
}

int32_t zCStreamView::IsAtEnd() { return !base_ || position_ >= length_; }

int64_t zCStreamView::GetLength64() { return base_ ? length_ : -1; }

zResult zCStreamView::ReadCString(zCString& text) {
    if (!base_) return kInvalidFile;
    if (IsAtEnd()) return kStreamError;
    return ReadLine(text, 1);
}

zResult zCStreamView::ReadString(zCString& text) {
    if (textMode8_) return ReadCString(text);
    if (!base_) return kInvalidFile;
    if (IsAtEnd()) return kStreamError;
    return ReadLine(text, 2);
}

zResult zCStreamView::ReadStringToCR(zCString& text) {
    if (!base_) return kInvalidFile;
    if (IsAtEnd()) return kStreamError;
    // The inherited routine calls the view's own Tell, Seek and ReadAvailable, so its positions
    // are window-relative and it stops at the window's end.
    return ReadUnitsToCR(text);
}

zResult zCStreamView::ReadLine(zCString& text, int32_t unitBytes) {
    if (zResult result = zStreamText::Empty(text)) return result;
    constexpr char16_t kLF = u'\n';
    constexpr char16_t kCR = u'\r';
    constexpr int32_t kBlock = 512;
    uint8_t bytes8[kBlock];
    char16_t units[kBlock];
    int32_t kept = 0;
    const auto append = [&]() -> zResult {
        const zResult result = unitBytes == 1 ? zStreamText::AppendMacRoman(text, bytes8, kept)
                                              : zStreamText::AppendUnits(text, units, kept);
        kept = 0;
        return result;
    };
    char16_t previous = 0;
    for (;;) {
        uint8_t bytes[2] = {};
        int32_t got = 0;
        if (zResult result = ReadAvailable(bytes, unitBytes, &got)) return result;
        if (got < unitBytes) break;  // the window's end; an odd last byte is dropped
        char16_t unit = unitBytes == 1 ? bytes[0] : zStreamText::LittleEndianUnit(bytes);
        if (unitBytes == 2 && TakeUnit(&unit)) continue;
        // The line has already ended; this unit was read only to see whether it completes a pair.
        // After A LF, a CR is consumed, while a B or a second LF is given back. Stepping position_
        // back is enough, because the next ReadAvailable repositions the base.
        if (previous == kLF || previous == kCR) {
            // A second, different end byte completes the pair; anything else begins the
            // next line.
            const bool pair = (previous == kLF && unit == kCR) || (previous == kCR && unit == kLF);
            if (!pair) position_ -= unitBytes;
            break;
        }
        if (unit == 0) break;
        // Holds the unit as read, not the LF stored in place of a CR; otherwise CR LF would look
        // like LF LF and leave a stray empty line.
        previous = unit;
        // The first byte of the line end stays in the text; a UTF-16 CR becomes LF.
        if (unitBytes == 1) {
            bytes8[kept++] = bytes[0];
        } else {
            units[kept++] = unit == kCR ? kLF : unit;
        }
        // Emptying the block as soon as it is full keeps the next store within the array.
        if (kept == kBlock)
            if (zResult result = append()) return result;
    }
    return append();
}
