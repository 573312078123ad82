#pragma once
// The processor levels a row test runs at: every level from the lowest it asks for up
// to the machine's best, so each vector form the machine has (the AVX2 forms as well on
// a machine with AVX-512) is held against the scalar loops.

#include <cstdint>
#include <vector>

#include "framework/imaging/pixel/SimdLevel.h"

inline std::vector<SimdLevel> MachineLevelsFrom(SimdLevel lowest) {
    std::vector<SimdLevel> levels;
    for (int32_t level = static_cast<int32_t>(lowest); level <= static_cast<int32_t>(MachineSimdLevel()); ++level)
        levels.push_back(static_cast<SimdLevel>(level));
    return levels;
}

// The level's name, for a failing row's message.
inline const char* SimdLevelName(SimdLevel level) {
    switch (level) {
        case SimdLevel::kScalar: return "scalar";
        case SimdLevel::kSse2: return "SSE2";
        case SimdLevel::kAvx2: return "AVX2";
        case SimdLevel::kAvx512: return "AVX-512";
    }
    return "unknown";
}
