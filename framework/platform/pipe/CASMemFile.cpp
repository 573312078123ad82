/*
 * Sets a memory stream's length by resizing its data block first, and empties it by returning the
 * block to 2048 bytes and rewinding.
 */
#include "framework/platform/pipe/CASMemFile.h"

#include "framework/core/base/CMemBlock.h"

int32_t CASMemFile::SetLength(uint32_t n) {
    CMemBlock* block = GetBlock();
    if (!block || !block->Resize(n ? n : 1, 0)) return 0;
    SetDataLength(n);
    return 1;
}

void CASMemFile::Empty() {
    CMemBlock* block = GetBlock();
    if (block && block->count != 2048) block->Resize(2048, 0);
    SetDataLength(0);
    (void)Rewind();  // a memory buffer seeks to its start
}
