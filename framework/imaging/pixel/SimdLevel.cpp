/*
 * Probes the processor once and answers the lower of that result and the settable limit, which is
 * read afresh on each call.
 */
#include "framework/imaging/pixel/SimdLevel.h"

SimdLevel gSimdLimit = SimdLevel::kAvx512;

SimdLevel MachineSimdLevel() {
#if defined(__x86_64__) || defined(__i386__)
    // A machine with AVX-512 F and BW but without VBMI, for instance, gets kAvx2.
    static const SimdLevel level = [] {
        if (!__builtin_cpu_supports("avx2")) return SimdLevel::kSse2;
        const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
        return wide ? SimdLevel::kAvx512 : SimdLevel::kAvx2;
    }();
    return level;
#else
    return SimdLevel::kScalar;
#endif
}

SimdLevel ActiveSimdLevel() {
    const SimdLevel machine = MachineSimdLevel();
    return static_cast<int32_t>(gSimdLimit) < static_cast<int32_t>(machine) ? gSimdLimit : machine;
}
