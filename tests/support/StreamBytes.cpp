/*
 * Carries test bytes between disk files, vectors and memory streams, and turns the UTF-8 text of a
 * TextPath into a zCString.
 */
#include "tests/support/StreamBytes.h"

#include <fstream>
#include <iterator>

#include "framework/core/stream/zCMemFile.h"

ByteVector ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const ByteVector& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ByteVector LittleEndianUnits(const std::u16string& units) {
    ByteVector bytes;
    for (char16_t u : units) {
        // The cast keeps the low eight bits, so the unit 0x20AC goes out as AC 20 whatever the
        // machine's own byte order.
        bytes.push_back(static_cast<uint8_t>(u));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return bytes;
}

zCString TextPath::GetPathString() const {
    zCString text;
    text.AssignCFString(utf8_);
    return text;
}

void LoadMemoryStream(zCMemFile& stream, const ByteVector& bytes) {
    // An empty vector skips the write, since its data() may be null.
    if (!bytes.empty()) (void)stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));  // a memory buffer grows
    (void)stream.Rewind();  // a memory buffer seeks to its start
}
