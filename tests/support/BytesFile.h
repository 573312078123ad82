#pragma once
// A file stream opened read-only over given bytes, in a private temporary folder that
// goes with the object.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "tests/support/TempFolder.h"

class BytesFile {
public:
    explicit BytesFile(const std::vector<uint8_t>& bytes);
    BytesFile(const BytesFile&) = delete;
    BytesFile& operator=(const BytesFile&) = delete;

    TempFolder folder;
    // Open at position 0 (closed when the folder could not be made).
    zCFile file;
};
