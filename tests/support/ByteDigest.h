#pragma once
// An FNV-1a digest of bytes, for tests that compare large pictures or cell maps through
// a digest. Built optimised with the support library: the pictures run to hundreds of
// megabytes.

#include <cstddef>
#include <cstdint>

constexpr uint64_t kFnv1aStart = 14695981039346656037ull;

// The digest of `count` bytes continued from `digest`.
uint64_t Fnv1a(const void* bytes, size_t count, uint64_t digest = kFnv1aStart);
