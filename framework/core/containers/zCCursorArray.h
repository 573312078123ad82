#pragma once
// An array of pointers with a current index, as the layer list keeps it. The index is
// stored as set and clamped to the live elements whenever it is read.

#include <cstdint>

#include "framework/core/containers/zCArray.h"

template <class T>
class zCCursorArray : public zCArray<T*> {
public:
    // Clamps the current index to [0, size - 1] (-1 when empty) and returns it.
    int32_t ClampCurrent() {
        if (current >= this->size) current = this->size - 1;
        if (current < 0) current = this->size > 0 ? 0 : -1;
        return current;
    }

    // The element at the clamped current index; null when empty.
    T* GetCurrent() {
        int32_t index = ClampCurrent();
        return index >= 0 ? this->data[index] : nullptr;
    }

    // Sets the current index, clamped; returns it.
    int32_t SetCurrent(int32_t index) {
        current = index;
        return ClampCurrent();
    }

    int32_t current = 0;
};
