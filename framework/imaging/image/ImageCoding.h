#pragma once
// Keeping an image's pixels in its run-length block: what CImage (with a CRLE) and
// CImage8 (with a CRLE8) do in Compress, IsCompressed and Decompress.

#include <cmath>
#include <cstdint>

#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zResult.h"
#include "framework/imaging/image/CImageBase.h"

template <class Block>
int32_t ImageIsCoded(const Block* block) {
    return block && block->coded ? 1 : 0;
}

// Codes the pixels when that saves at least a fifth; otherwise the image stays plain.
// Images with aligned rows are never coded.
template <class Block>
zResult CompressImage(CImageBase& image, Block*& block) {
    if (image.alignedRows || ImageIsCoded(block)) return kSuccess;
    delete block;
    // Objects of the framework come from the allocation hooks: null when memory runs out.
    block = new Block;
    if (!block) return kOutOfMemory;
    const int32_t estimate = block->EstimateImageSize(&image);
    const int64_t threshold = std::llround(float(int64_t(image.width) * image.height) * 0.8f);
    if (threshold > estimate) {
        const zResult result = block->EncodeImage(&image);
        // The pixels go only once the block holds them coded.
        if (result == kSuccess && block->coded) {
            image.CImageBase::FreeBits();
            image.valid = 1;
            return kSuccess;
        }
        delete block;
        block = nullptr;
        return result;
    }
    delete block;
    block = nullptr;
    return kSuccess;
}

// Decodes the block into a new buffer of packed rows and deletes it. On failure the
// image stays coded.
template <class Block>
zResult DecompressImage(CImageBase& image, Block*& block) {
    using Value = typename Block::Value;
    if (image.alignedRows || !ImageIsCoded(block)) return kSuccess;
    const size_t count = size_t(image.width) * size_t(image.height);
    auto* buffer = static_cast<Value*>(gAllocHook(count * sizeof(Value), 0));
    if (!buffer) return kOutOfMemory;
    if (image.pixels) gFreeHook(image.pixels);
    image.pixels = buffer;
    for (int32_t y = 0; y < image.height; ++y) {
        Value* row = buffer + size_t(y) * size_t(image.width);
        block->Seek(0, y);
        for (int32_t x = 0; x < image.width; ++x) row[x] = block->Next();
    }
    delete block;
    block = nullptr;
    return kSuccess;
}
