#pragma once
// FNV-1a over bytes, for tests that compare pictures and cell maps by a hash. Compiled
// with the optimised test support: the checks hash every cell of every layer, again and
// again.

#include <cstddef>
#include <cstdint>

constexpr uint64_t kFnv1aStart = 1469598103934665603ull;

// The hash of `size` bytes at `data`, continuing from `h`.
uint64_t Fnv1a(const void* data, size_t size, uint64_t h = kFnv1aStart);
