/*
 * Hashes bytes one by one; zero bytes return `h` unchanged.
 */
#include "tests/support/Fnv1a.h"

uint64_t Fnv1a(const void* data, size_t size, uint64_t h) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
