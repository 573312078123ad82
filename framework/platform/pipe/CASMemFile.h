#pragma once
// A memory stream whose length can be set outright: the pipe cuts a message's buffer
// to the announced length and empties its buffers between messages.

#include <cstdint>

#include "framework/core/stream/zCMemFile.h"

class CASMemFile : public zCMemFile {
public:
    CASMemFile() = default;

    // Resizes the data block to n bytes and makes n the length, the position held
    // within it: 1, or 0 with nothing changed when the block cannot be resized. An empty
    // stream keeps a byte of block, so that it reads as empty rather than as no data.
    int32_t SetLength(uint32_t n);
    // Length 0, position 0, the block back to 2048 bytes (kept as it is when that
    // cannot be had).
    void Empty();
};
