#include "tests/support/BytesFile.h"

#include "tests/support/StreamBytes.h"

BytesFile::BytesFile(const std::vector<uint8_t>& bytes) {
    if (folder.Path().empty()) return;
    WriteWholeFile(folder.File("data.bin"), bytes);
    (void)file.Open(TextPath(folder.File("data.bin")), zCFile::kReadOnly);  // a file that does not open reads as no bytes
}
