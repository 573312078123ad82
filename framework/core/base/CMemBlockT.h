#pragma once
// A counted heap buffer of plain elements, resized as a whole. No spare capacity and
// no element construction; fresh memory is zero-filled only on request.
// Owners read `count` and `data` directly; `data` is null exactly when `count` is 0.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zCBaseObject.h"

template <class T>
class CMemBlockT : public zCBaseObject {
public:
    // A block of `count` elements, zero-filled when `clear` is non-zero. When memory
    // runs out the block is empty; callers test `data`.
    explicit CMemBlockT(uint32_t count = 0, int32_t clear = 0) {
        if (count == 0) return;
        data = static_cast<T*>(gAllocHook(Bytes(count), 0));
        if (!data) return;
        this->count = count;
        if (clear) Clear();
    }
    virtual ~CMemBlockT() {
        if (data) gFreeHook(data);
    }
    CMemBlockT(const CMemBlockT&) = delete;
    CMemBlockT& operator=(const CMemBlockT&) = delete;

    // Answers 1 on success and 0 when memory runs out, leaving the block untouched.
    // With `clear` the whole buffer is zeroed, else the kept elements keep their values.
    virtual int32_t Resize(uint32_t newCount, int32_t clear) {
        if (newCount == 0) {
            if (data) gFreeHook(data);
            data = nullptr;
            count = 0;
            return 1;
        }
        T* fresh = static_cast<T*>(data ? gReallocHook(data, Bytes(newCount)) : gAllocHook(Bytes(newCount), 0));
        if (!fresh) return 0;
        data = fresh;
        count = newCount;
        if (clear) Clear();
        return 1;
    }

    void Clear() {
        if (data) std::memset(static_cast<void*>(data), 0, Bytes(count));
    }

    // Copies at most the block's size of bytes from `source` to its start.
    void CopyFrom(const void* source, size_t bytes) {
        size_t n = std::min(Bytes(count), bytes);
        if (n) std::memcpy(static_cast<void*>(data), source, n);
    }

    uint32_t count = 0;
    T* data = nullptr;

protected:
    static size_t Bytes(uint32_t n) { return size_t(n) * sizeof(T); }
};
