#include "framework/imaging/pixel/CGammaTables.h"

#include <cmath>

namespace {

// Rounds half away from zero and confines the result to 0..top, also for NaN.
int32_t RoundIntoRange(double v, int32_t top) {
    if (!(v > 0.0)) return 0;
    if (v >= top) return top;
    return static_cast<int32_t>(v + 0.5);
}

}  // namespace

void BuildGammaTables(CGammaTables& tables, double gamma) {
    for (int32_t i = 0; i < 256; ++i) {
        tables.forward[i] =
            static_cast<uint16_t>(RoundIntoRange(std::pow(i / 255.0, gamma) * 4095.0, 4095));
    }
    for (int32_t j = 0; j < 4096; ++j) {
        tables.inverse[j] = static_cast<uint8_t>(
            RoundIntoRange(std::pow(j / 4095.0, 1.0 / gamma) * 255.0, 255));
    }
}
