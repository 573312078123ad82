#pragma once
// The byte block that streams, file and clipboard code hold.

#include <cstdint>

#include "framework/core/base/CMemBlockT.h"

class CMemBlock : public CMemBlockT<unsigned char> {
public:
    explicit CMemBlock(uint32_t count = 0, int32_t clear = 0);
    ~CMemBlock() override = default;

    // As for every block: the storage becomes exactly the new count.
    int32_t Resize(uint32_t newCount, int32_t clear) override;
    // Lengthens the block to newCount bytes, keeping its content and leaving the added
    // bytes as they come; `count` says exactly newCount. When the storage must grow it
    // grows to half as much again, so a block lengthened in many small steps is copied
    // only a logarithmic number of times. 1 on success; 0 when memory runs out (the
    // block unchanged) or the block cannot be resized.
    int32_t Lengthen(uint32_t newCount);

private:
    // The bytes allocated at storageData_; they serve Lengthen only while `data` is
    // still that storage (a subclass may point `data` elsewhere).
    uint32_t storage_ = 0;
    unsigned char* storageData_ = nullptr;
};
