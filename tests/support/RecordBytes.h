#pragma once
// Builds resource-file and string-table bytes in memory, so that a test states its
// fixture in a few lines:
//   RecordBytes().Version(2).Record("txlt", 7, u"Menu\n\r", RecordBytes().I32(0).I32(1).Line(u"One"))
// Values are little-endian; lines are UTF-16 units followed by LF CR unless the text
// given already says otherwise (Units writes exactly what it is given).

#include <cstdint>
#include <string>
#include <vector>

class RecordBytes {
public:
    RecordBytes& U32(uint32_t value);
    RecordBytes& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    RecordBytes& F32(float value);
    // A four-character code as the value whose high byte is the first character.
    RecordBytes& Tag(const char* code);
    // The units exactly as given.
    RecordBytes& Units(const std::u16string& units);
    // The units, then LF CR.
    RecordBytes& Line(const std::u16string& text) { return Units(text + u"\n\r"); }
    RecordBytes& Append(const RecordBytes& other);
    RecordBytes& Bytes(const std::vector<uint8_t>& bytes);

    // A 'vers' record holding the version.
    RecordBytes& Version(uint32_t version);
    // A resource record: tag, size, id, the name units exactly as given (line end
    // included), then the type data. The size counts the bytes after it unless one is
    // given.
    RecordBytes& Record(const char* tag, uint32_t id, const std::u16string& nameUnits,
                        const RecordBytes& data = RecordBytes());
    RecordBytes& RecordWithSize(const char* tag, int32_t size, uint32_t id, const std::u16string& nameUnits,
                                const RecordBytes& data = RecordBytes());
    // A string-table record: id, an ignored word, the key line and the text line.
    RecordBytes& StringRecord(uint32_t id, const std::u16string& key, const std::u16string& text);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int32_t size() const { return static_cast<int32_t>(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
};

// The 32-bit value of a four-character code ('txlt' -> 0x74786C74).
uint32_t FourCC(const char* code);

