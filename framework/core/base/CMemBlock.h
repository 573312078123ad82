#pragma once
// The byte block that streams, file and clipboard code hold.

#include <cstdint>

#include "framework/core/base/CMemBlockT.h"

class CMemBlock : public CMemBlockT<unsigned char> {
public:
    explicit CMemBlock(uint32_t count = 0, int32_t clear = 0) : CMemBlockT(count, clear) {}
    ~CMemBlock() override = default;
};
