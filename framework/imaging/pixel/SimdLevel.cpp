#include "framework/imaging/pixel/SimdLevel.h"

SimdLevel gSimdLimit = SimdLevel::kAvx2;

SimdLevel MachineSimdLevel() {
#if defined(__x86_64__) || defined(__i386__)
    static const SimdLevel level = __builtin_cpu_supports("avx2") ? SimdLevel::kAvx2 : SimdLevel::kSse2;
    return level;
#else
    return SimdLevel::kScalar;
#endif
}

SimdLevel ActiveSimdLevel() {
    const SimdLevel machine = MachineSimdLevel();
    return static_cast<int32_t>(gSimdLimit) < static_cast<int32_t>(machine) ? gSimdLimit : machine;
}
