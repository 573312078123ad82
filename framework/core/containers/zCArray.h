#pragma once
// The framework's growable array. Elements live in one buffer from the allocation
// hooks and move by plain byte copies, so an element type must not point into itself.
// Plain element types get zero-filled new slots; types with a constructor or
// destructor have them run as slots come into being and go. Growth failures return
// kOutOfMemory with the array unchanged; nothing throws.
//
// Owners read the four fields directly; elements [0, size) are live.

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"

// Gives `to` the value of `from`. Element types whose assignment can run out of memory
// overload this to report it; the default is the type's own assignment.
template <class T>
zResult zAssignElement(T& to, const T& from) {
    to = from;
    return kSuccess;
}

class zCString;
zResult zAssignElement(zCString& to, const zCString& from);

template <class T>
class zCArray : public zCBaseObject {
public:
    // The growth step of the automatic rule (growBy -1) for an array of `size` elements.
    static int32_t AutoGrowStep(int32_t size) {
        int32_t step = size / 4;
        if (step < 8) step = 8;
        if (step > 2048) step = 2048;
        return step;
    }

    zCArray() = default;
    ~zCArray() { RemoveAll(); }
    zCArray(const zCArray&) = delete;
    zCArray& operator=(const zCArray&) = delete;

    // Destroys every element and frees the buffer; a stored growth step is kept.
    void RemoveAll() {
        DestroyRange(0, size);
        if (data) gFreeHook(data);
        data = nullptr;
        size = 0;
        capacity = 0;
    }

    // Grows or shrinks to `newSize` elements. A `step` of 0 or more is stored as the
    // growth step first. Shrinking keeps the buffer unless the new size is 0.
    zResult SetSize(int32_t newSize, int32_t step = -1) {
        if (step >= 0) growBy = step;
        if (newSize < 0) return kBadParameter;
        if (newSize == size) return kSuccess;
        if (newSize == 0) {
            RemoveAll();
            return kSuccess;
        }
        if (!data) {
            T* fresh = static_cast<T*>(gAllocHook(Bytes(newSize), 0));
            if (!fresh) return kOutOfMemory;
            data = fresh;
            capacity = newSize;
            CreateRange(0, newSize);
            size = newSize;
            return kSuccess;
        }
        if (newSize > capacity) {
            int64_t grow = growBy == -1 ? AutoGrowStep(size) : growBy;
            int64_t newCapacity = int64_t(size) + grow;
            if (newSize > newCapacity) newCapacity = int64_t(newSize) + grow;
            if (newCapacity > INT32_MAX) newCapacity = INT32_MAX;
            T* moved = static_cast<T*>(gReallocHook(data, Bytes(int32_t(newCapacity))));
            if (!moved) return kOutOfMemory;
            data = moved;
            capacity = int32_t(newCapacity);
            CreateRange(size, newSize);
        } else if (newSize > size) {
            CreateRange(size, newSize);
        } else {
            DestroyRange(newSize, size);
        }
        size = newSize;
        return kSuccess;
    }

    // Appends a copy of `element` (which may be an element of this array).
    zResult Add(const T& element) {
        int32_t alias = IndexOfAddress(&element);
        zResult result = SetSize(size + 1, -1);
        if (result != kSuccess) return result;
        const T& from = alias >= 0 ? data[alias] : element;
        result = zAssignElement(data[size - 1], from);
        if (result != kSuccess) (void)SetSize(size - 1, -1);  // shrinking cannot fail
        return result;
    }

    // Inserts a copy of `element` at `index`, moving later elements up. An index at or
    // beyond the end grows the array to index + 1 with new elements in between.
    zResult InsertAt(int32_t index, const T& element) {
        if (index < 0) return kBadParameter;
        int32_t alias = IndexOfAddress(&element);
        if (index >= size) {
            int32_t oldSize = size;
            zResult result = SetSize(index + 1, -1);
            if (result != kSuccess) return result;
            const T& from = alias >= 0 ? data[alias] : element;
            result = zAssignElement(data[index], from);
            if (result != kSuccess) (void)SetSize(oldSize, -1);  // shrinking cannot fail
            return result;
        }
        zResult result = SetSize(size + 1, -1);
        if (result != kSuccess) return result;
        // The slot the growth created at the end is overwritten by the move.
        DestroyRange(size - 1, size);
        std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index),
                     Bytes(size - 1 - index));
        CreateRange(index, index + 1);
        if (alias >= index) ++alias;
        const T& from = alias >= 0 ? data[alias] : element;
        result = zAssignElement(data[index], from);
        if (result != kSuccess) RemoveAt(index, 1);
        return result;
    }

    // Removes `count` elements from `index`; the caller keeps the range inside the array.
    void RemoveAt(int32_t index, int32_t count) {
        DestroyRange(index, index + count);
        std::memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + count),
                     Bytes(size - index - count));
        size -= count;
    }

    // Appends copies of the other array's elements. On failure this array is as before.
    zResult Append(const zCArray& other) {
        int32_t oldSize = size;
        int32_t count = other.size;
        zResult result = SetSize(oldSize + count, -1);
        if (result != kSuccess) return result;
        const T* from = &other == this ? data : other.data;
        for (int32_t i = 0; i < count; ++i) {
            result = zAssignElement(data[oldSize + i], from[i]);
            if (result != kSuccess) {
                (void)SetSize(oldSize, -1);  // shrinking cannot fail
                return result;
            }
        }
        return kSuccess;
    }

    // Makes this array a copy of the other. On failure the elements already assigned
    // keep their new values; the size is the other's.
    zResult Copy(const zCArray& other) {
        if (&other == this) return kSuccess;
        zResult result = SetSize(other.size, -1);
        if (result != kSuccess) return result;
        for (int32_t i = 0; i < size; ++i) {
            result = zAssignElement(data[i], other.data[i]);
            if (result != kSuccess) return result;
        }
        return kSuccess;
    }

    // Pointer arrays: the element at `index`, null outside [0, size).
    T GetAt(int32_t index) const
        requires std::is_pointer_v<T>
    {
        return index >= 0 && index < size ? data[index] : nullptr;
    }

    T* data = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
    int32_t growBy = -1;

private:
    static size_t Bytes(int32_t count) { return size_t(count) * sizeof(T); }

    void CreateRange(int32_t from, int32_t to) {
        if (from >= to) return;
        if constexpr (std::is_trivially_default_constructible_v<T>) {
            std::memset(static_cast<void*>(data + from), 0, Bytes(to - from));
        } else {
            for (int32_t i = from; i < to; ++i) ::new (static_cast<void*>(data + i)) T;
        }
    }

    void DestroyRange(int32_t from, int32_t to) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int32_t i = from; i < to; ++i) data[i].~T();
        }
    }

    // The index of the live element at `address`, or -1; lets Add and InsertAt take an
    // element of this array, whose storage the growth may move.
    int32_t IndexOfAddress(const T* address) const {
        if (!data || size == 0) return -1;
        auto at = reinterpret_cast<uintptr_t>(address);
        auto first = reinterpret_cast<uintptr_t>(data);
        auto end = reinterpret_cast<uintptr_t>(data + size);
        if (at < first || at >= end) return -1;
        return int32_t((at - first) / sizeof(T));
    }
};
