/*
 * Keeps a stream's bytes in a memory block, with the data length and the position tracked apart
 * from the block's capacity. Calls that need the data go through HasData first, which fits length
 * and position to the block as it is now, so the arithmetic after it can rely on 0 <= position <=
 * length <= capacity. Writes and seeks past the length end in Grow, the one place that enlarges
 * the block. Reads stop at the length and never see the spare room behind it.
 */
#include "framework/core/stream/zCMemFile.h"

#include <cstring>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/text/zCString.h"
#include "framework/core/stream/zStreamText.h"

namespace {

// Room the block shows beyond the data whenever it grows. The storage beneath grows
// geometrically (CMemBlock::Lengthen), so writing past the end is not a copy each time.
constexpr int64_t kGrowthSlack = 2048;

}  // namespace

// The length stays 0 although the block holds 2048 bytes: those are capacity, not data.
zCMemFile::zCMemFile() : zCStream(kKindMemory), ownsBlock_(1), block_(new CMemBlock(2048)) {}

// ownsBlock_ keeps its default 0, so the destructor leaves the caller's block alone.
zCMemFile::zCMemFile(CMemBlock* block) : zCStream(kKindMemory), block_(block) {
    if (block_) length_ = block_->count;
}

zCMemFile::~zCMemFile() {
    if (ownsBlock_) delete block_;
    block_ = nullptr;
}

// The length is cut before the position because the position is held to the new length. With
// length 3000 and position 2900, a block cut to 2048 bytes brings both to 2048.
bool zCMemFile::HasData() {
    if (!block_) return false;
    if (length_ > block_->count) length_ = block_->count;
    if (position_ > length_) position_ = length_;
    return block_->data != nullptr;
}

zResult zCMemFile::NoData(zResult otherwise) const {
    return ownsBlock_ && (!block_ || !block_->data) ? zResult(kOutOfMemory) : otherwise;
}

// HasData is called for its trimming alone; its answer is not needed.
int64_t zCMemFile::GetSize() {
    HasData();
    return length_;
}

void zCMemFile::SetDataLength(int64_t length) {
    int64_t room = block_ ? block_->count : 0;
    length_ = length < 0 ? 0 : (length > room ? room : length);
    if (position_ > length_) position_ = length_;
}

zResult zCMemFile::Extend(int32_t count) {
    return Grow(count);
}

// Lengthens the data without moving the position. The length changes only once the block has room,
// so a failed growth leaves the data as it was.
zResult zCMemFile::Grow(int64_t count) {
    if (count < 0) return kBadParameter;
    if (!HasData()) return NoData(kBadParameter);
    int64_t needed = length_ + count;
    // Equality grows too, so spare room remains behind the data: length 2000 plus 48 in a
    // 2048-byte block asks for 4096.
    if (needed >= block_->count) {
        int64_t size = needed + kGrowthSlack;
        if (size > UINT32_MAX) return kOutOfMemory;
        if (!block_->Lengthen(static_cast<uint32_t>(size))) return kOutOfMemory;
        block_->data[block_->count - 1] = 0;
    }
    length_ = needed;
    return kSuccess;
}

// A short read succeeds and tells its size through done: with length 10 and position 8, asking for
// 4 bytes copies 2.
zResult zCMemFile::ReadAvailable(void* buffer, int32_t count, int32_t* done) {
    *done = 0;
    if (!HasData()) return NoData(kInvalidFile);
    if (count < 0 || (count > 0 && !buffer)) return kBadParameter;
    int64_t left = length_ - position_;
    int32_t n = count < left ? count : static_cast<int32_t>(left);
    if (n > 0) std::memcpy(buffer, block_->data + position_, static_cast<size_t>(n));
    position_ += n;
    *done = n;
    return kSuccess;
}

zResult zCMemFile::ReadBytes(void* buffer, int32_t count) {
    if (!HasData()) return NoData(kInvalidFile);
    // Being at the end is an error even for a count of 0, while a read that starts before the end
    // and runs out succeeds.
    if (IsAtEnd()) return kStreamError;
    int32_t done = 0;
    return ReadAvailable(buffer, count, &done);
}

zResult zCMemFile::ReadValue(void* value, int32_t width) {
    return ReadBytes(value, width);
}

zResult zCMemFile::WriteBytes(const void* data, int32_t count) {
    if (!HasData()) return NoData(kInvalidFile);
    if (count < 0 || (count > 0 && !data)) return kBadParameter;
    if (position_ + count > length_) {
        // Only the part beyond the data is added: at position 90 of 100, writing 30 bytes extends
        // by 20. The cast is safe because the position never exceeds the length, so the excess is
        // at most count.
        zResult result = Extend(static_cast<int32_t>(position_ + count - length_));
        if (result) return result;
    }
    // The address is taken after Extend, since growing may move the storage.
    if (count > 0) std::memcpy(block_->data + position_, data, static_cast<size_t>(count));
    position_ += count;
    return kSuccess;
}

zResult zCMemFile::WriteValue(const void* value, int32_t width) {
    return WriteBytes(value, width);
}

zResult zCMemFile::Rewind() {
    if (!HasData()) return NoData(kInvalidFile);
    position_ = 0;
    return kSuccess;
}

zResult zCMemFile::SeekToEnd() {
    if (!HasData()) return NoData(kInvalidFile);
    position_ = length_;
    return kSuccess;
}

zResult zCMemFile::GetPosition64(int64_t* position) {
    if (!HasData()) return NoData(kInvalidFile);
    *position = position_;
    return kSuccess;
}

zResult zCMemFile::Seek(int64_t position) {
    if (position < 0) return kBadParameter;
    if (!HasData()) return NoData(kBadParameter);
    if (position > length_) {
        // Grow rather than Extend, as the gap may not fit in 32 bits.
        zResult result = Grow(position - length_);
        if (result) return result;
    }
    position_ = position;
    return kSuccess;
}

int32_t zCMemFile::IsAtEnd() {
    // Without storage the answer is "at end", so a loop reading until the end stops.
    if (!HasData()) return 1;
    return position_ >= length_;
}

int64_t zCMemFile::GetLength64() {
    return HasData() ? length_ : -1;
}

zResult zCMemFile::WriteCString(const zCString& text, int32_t newline) {
    if (!HasData()) return NoData(kInvalidFile);
    const char* bytes = zStreamText::ToMacRoman(text, newline);
    if (!bytes) return kOutOfMemory;
    // The extra byte is the terminating zero that ReadCString looks for.
    return WriteBytes(bytes, static_cast<int32_t>(std::strlen(bytes) + 1));
}

zResult zCMemFile::WriteString(const zCString& text, int32_t newline) {
    if (textMode8_) return WriteCString(text, newline);
    if (!HasData()) return NoData(kInvalidFile);
    return zStreamText::WriteUnits(*this, text, newline, 1);
}

zResult zCMemFile::ReadCString(zCString& text) {
    if (!HasData()) return NoData(kInvalidFile);
    if (IsAtEnd()) return kStreamError;
    const uint8_t* start = block_->data + position_;
    int64_t left = length_ - position_;
    // The search is bounded by the data length, so a zero in the spare room does not count as an
    // end.
    const void* zero = std::memchr(start, 0, static_cast<size_t>(left));
    int64_t count = zero ? static_cast<const uint8_t*>(zero) - start : left;
    if (count > INT32_MAX) return kOutOfMemory;
    zResult result = zStreamText::Empty(text);
    if (!result) result = zStreamText::AppendMacRoman(text, start, static_cast<int32_t>(count));
    if (result) return result;
    if (!zero) {
        // IsAtEnd has ruled out empty data, so this is never negative. "abc" without a zero gives
        // that text and position 2.
        position_ = length_ - 1;
        return kStreamError;
    }
    position_ += count + 1;
    return kSuccess;
}

zResult zCMemFile::ReadString(zCString& text) {
    if (textMode8_) return ReadCString(text);
    if (!HasData()) return NoData(kInvalidFile);
    if (IsAtEnd()) return kStreamError;
    zResult result = zStreamText::Empty(text);
    if (result) return result;
    const uint8_t* bytes = block_->data + position_;
    int64_t units = (length_ - position_) / 2;
    char16_t run[1024];
    int32_t filled = 0;
    for (int64_t i = 0; i < units; ++i) {
        char16_t u = zStreamText::LittleEndianUnit(bytes + 2 * i);
        if (u == 0) {
            result = zStreamText::AppendUnits(text, run, filled);
            if (result) return result;
            // Steps over the zero unit as well: two units and their zero (i = 2) advance 6 bytes.
            position_ += 2 * (i + 1);
            return kSuccess;
        }
        run[filled++] = u;
        // Units are appended in runs of 1024; emptying the full run here keeps the next store
        // inside the array.
        if (filled == 1024) {
            result = zStreamText::AppendUnits(text, run, filled);
            if (result) return result;
            filled = 0;
        }
    }
    result = zStreamText::AppendUnits(text, run, filled);
    if (result) return result;
    position_ = length_ - 1;
    return kStreamError;
}

zResult zCMemFile::ReadStringToCR(zCString& text) {
    if (textMode8_) return ReadCString(text);
    if (!HasData()) return NoData(kInvalidFile);
    if (IsAtEnd()) return kStreamError;
    return ReadUnitsToCR(text);
}
