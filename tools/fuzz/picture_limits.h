#pragma once
// The limits on a painting's pictures in the targets that decode them. The program's
// budget (512 MiB) is beyond the fuzzer's limit on one allocation (256 MiB), and a
// picture it admits takes seconds to decode under the sanitizers. Here the largest
// grain a layer of the targets' largest painting takes (8192 x 8192 levels, 64 MiB)
// still fits, and a picture beyond is refused from its header at once, as the program
// refuses one beyond its own budget.

#include <cstdint>

#include "app/core/file/PaintingPictures.h"

namespace fuzz {

inline PaintingLimits TargetPaintingLimits() {
    PaintingLimits limits;
    limits.budget = int64_t{64} << 20;
    return limits;
}

}  // namespace fuzz
