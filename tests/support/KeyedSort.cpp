/*
 * Gives sort tests a comparator that looks at half of each element, and a recursive quicksort
 * whose order among equal keys is fixed by its swaps.
 */
#include "tests/support/KeyedSort.h"

#include <gtest/gtest.h>

#include <utility>

int32_t ByKeyDescending(uint32_t element, uint32_t pivot, uintptr_t context) {
    ++*reinterpret_cast<int*>(context);
    // Tested before a failure is built: the sorts call this millions of times.
    if (element == pivot) ADD_FAILURE() << "an element compared with itself: " << element;
    // Keys 5 against pivot 2 give -3, so the larger key goes first; 16-bit keys cannot overflow
    // the difference.
    return static_cast<int32_t>(pivot >> 16) - static_cast<int32_t>(element >> 16);
}

void ReferenceSort(std::vector<uint32_t>& a, int32_t lo, int32_t hi) {
    int calls = 0;
    while (lo < hi) {
        int32_t mid = (lo + hi) >> 1;
        // Parks the pivot at `lo`, outside the scan, so it never meets itself.
        std::swap(a[mid], a[lo]);
        int32_t last = lo;
        for (int32_t i = lo + 1; i <= hi; ++i)
            if (ByKeyDescending(a[i], a[lo], reinterpret_cast<uintptr_t>(&calls)) <= 0) std::swap(a[++last], a[i]);
        std::swap(a[lo], a[last]);
        ReferenceSort(a, lo, last - 1);
        lo = last + 1;
    }
}
