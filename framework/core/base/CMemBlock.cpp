/*
 * Resize records the storage it obtained, and Lengthen uses up that room before asking for more.
 */
#include "framework/core/base/CMemBlock.h"

#include <algorithm>

CMemBlock::CMemBlock(uint32_t count, int32_t clear) : CMemBlockT(count, clear) {
    // The parameter hides the member, which is 0 when the allocation failed.
    storage_ = this->count;
    storageData_ = data;
}

int32_t CMemBlock::Resize(uint32_t newCount, int32_t clear) {
    if (!CMemBlockT::Resize(newCount, clear)) return 0;
    storage_ = count;
    storageData_ = data;
    return 1;
}

int32_t CMemBlock::Lengthen(uint32_t newCount) {
    if (newCount <= count) return newCount == count ? 1 : Resize(newCount, 0);
    if (data && data == storageData_ && newCount <= storage_) {
        count = newCount;
        return 1;
    }
    const uint32_t roomy = uint32_t(std::min<uint64_t>(uint64_t(newCount) + newCount / 2, UINT32_MAX));
    // Without memory for the room, the exact size may still fit.
    if (roomy > newCount && Resize(roomy, 0)) {
        // Resize left count at the roomy size: for 100 it drops from 150 to 100.
        count = newCount;
        return 1;
    }
    return Resize(newCount, 0);
}
