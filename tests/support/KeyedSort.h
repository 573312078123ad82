#pragma once
// The comparator and the reference order the sort tests hold the sorts to. Built
// optimised with the support library: sorting thousands of equal keys compares every
// pair.

#include <cstdint>
#include <vector>

// Descending by the upper 16 bits only, so the order of equal keys shows. Counts its
// calls into the int that `context` points to, and fails the test when an element is
// compared with itself.
int32_t ByKeyDescending(uint32_t element, uint32_t pivot, uintptr_t context);

// Left part by recursion, right part by the loop: the order the sorts must keep.
void ReferenceSort(std::vector<uint32_t>& a, int32_t lo, int32_t hi);
