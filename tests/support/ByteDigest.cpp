/*
 * Xors each byte in before multiplying, so data fed in pieces, each continuing the last digest,
 * matches one call.
 */
#include "tests/support/ByteDigest.h"

uint64_t Fnv1a(const void* bytes, size_t count, uint64_t digest) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) digest = (digest ^ p[i]) * 1099511628211ull;
    return digest;
}
