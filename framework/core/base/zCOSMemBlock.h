#pragma once
// A byte block over memory someone else owns (a system handle, a caller's buffer), so
// that a memory stream can read it in place. It never frees or resizes that memory;
// the owner keeps it alive for the block's life.

#include <cstdint>

#include "framework/core/base/CMemBlock.h"

class zCOSMemBlock : public CMemBlock {
public:
    zCOSMemBlock(void* buffer, uint32_t bytes) {
        // Keeps the block's rule: no buffer exactly when no bytes.
        if (!buffer || bytes == 0) return;
        data = static_cast<unsigned char*>(buffer);
        count = bytes;
    }
    ~zCOSMemBlock() override {
        data = nullptr;
        count = 0;
    }

    // Borrowed memory cannot change size: always 0.
    int32_t Resize(uint32_t, int32_t) override { return 0; }
};
