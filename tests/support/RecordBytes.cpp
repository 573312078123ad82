/*
 * Builds test byte sequences by appending to one vector, each writer returning the object so that
 * calls chain. Integers, floats and tags all pass through U32, which alone fixes the byte order,
 * while text and nested data arrive as finished byte runs. Whole records are chains of these small
 * writers, so the order of the calls is the order of the fields in the output.
 */
#include "tests/support/RecordBytes.h"

#include <cstring>

#include "framework/core/text/zCString.h"
#include "tests/support/StreamBytes.h"

// The code must hold at least four characters. Going through uint8_t first keeps a character above
// 0x7F from sign-extending into the higher bytes.
uint32_t FourCC(const char* code) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

RecordBytes& RecordBytes::U32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(uint8_t(value >> shift));
    return *this;
}

RecordBytes& RecordBytes::F32(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

// Little-endian output reverses the letters: 'txlt' is 0x74786C74 and lands as the bytes 74 6C 78
// 74.
RecordBytes& RecordBytes::Tag(const char* code) { return U32(FourCC(code)); }

RecordBytes& RecordBytes::Units(const std::u16string& units) { return Bytes(LittleEndianUnits(units)); }

RecordBytes& RecordBytes::Append(const RecordBytes& other) { return Bytes(other.bytes_); }

RecordBytes& RecordBytes::Bytes(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// The size 4 covers the version word alone; this record has neither id nor name.
RecordBytes& RecordBytes::Version(uint32_t version) { return Tag("vers").I32(4).U32(version); }

RecordBytes& RecordBytes::Record(const char* tag, uint32_t id, const std::u16string& nameUnits,
                                 const RecordBytes& data) {
    // Four bytes of id, two per name unit, then the data. The name "Menu\n\r" (6 units) with 18
    // bytes of data gives 4 + 12 + 18 = 34; the tag and the size word itself are not counted.
    int32_t size = 4 + 2 * int32_t(nameUnits.size()) + data.size();
    return RecordWithSize(tag, size, id, nameUnits, data);
}

// The size is written as given, without a check against the data, so a test can state a record
// whose size disagrees with its contents.
RecordBytes& RecordBytes::RecordWithSize(const char* tag, int32_t size, uint32_t id, const std::u16string& nameUnits,
                                         const RecordBytes& data) {
    return Tag(tag).I32(size).U32(id).Units(nameUnits).Append(data);
}

RecordBytes& RecordBytes::StringRecord(uint32_t id, const std::u16string& key, const std::u16string& text) {
    return U32(id).I32(0).Line(key).Line(text);
}
