/*
 * Appends values byte by byte to one growing vector, lowest byte first whatever the machine's own
 * order. Calls return the object, so they chain; a nested chunk is built as its own object first
 * and then copied in as payload, which is how its size is known when the header is written.
 */
#include "tests/support/ChunkBytes.h"

#include <cstring>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"

ChunkBytes& ChunkBytes::U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
}

ChunkBytes& ChunkBytes::I64(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
}

ChunkBytes& ChunkBytes::F32(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

// "nois" becomes 0x6E6F6973, and U32 then stores it lowest byte first, so the bytes read "sion".
// Exactly four characters are taken from the code.
ChunkBytes& ChunkBytes::Tag(const char* code) {
    return U32(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
               uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])));
}

ChunkBytes& ChunkBytes::Append(const ChunkBytes& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
}

ChunkBytes& ChunkBytes::Chunk(const char* tag, const ChunkBytes& payload) {
    return ChunkWithSize(tag, static_cast<int64_t>(payload.bytes_.size()), payload);
}

// The size is written as given and not compared with the payload, so a test can state one that
// disagrees. A true size leaves out the 12 header bytes: "type" around one I32 has size 4 and
// takes 16 bytes in its parent.
ChunkBytes& ChunkBytes::ChunkWithSize(const char* tag, int64_t size, const ChunkBytes& payload) {
    Tag(tag).I64(size);
    return Append(payload);
}

ChunkBytes& ChunkBytes::Chunk(uint32_t tag, const ChunkBytes& payload) {
    return ChunkWithSize(tag, static_cast<int64_t>(payload.bytes_.size()), payload);
}

ChunkBytes& ChunkBytes::ChunkWithSize(uint32_t tag, int64_t size, const ChunkBytes& payload) {
    U32(tag).I64(size);
    return Append(payload);
}

// Stops at the zero unit and stores neither it nor a length.
ChunkBytes& ChunkBytes::Units(const char16_t* text) {
    for (; *text; ++text) {
        bytes_.push_back(static_cast<uint8_t>(*text & 0xFF));
        bytes_.push_back(static_cast<uint8_t>(*text >> 8));
    }
    return *this;
}

ChunkBytes& ChunkBytes::Fill(uint8_t value, size_t count) {
    bytes_.insert(bytes_.end(), count, value);
    return *this;
}

void ChunkBytes::LoadInto(zCMemFile& stream) const {
    if (!bytes_.empty()) (void)stream.WriteBytes(bytes_.data(), static_cast<int32_t>(bytes_.size()));  // a memory buffer grows
    (void)stream.Rewind();  // a memory buffer seeks to its start
}

std::vector<uint8_t> StreamContent(zCMemFile& stream) {
    // Copies straight from the block, so the stream's position neither matters nor moves.
    const uint8_t* data = stream.GetBlock()->data;
    return std::vector<uint8_t>(data, data + stream.GetSize());
}
