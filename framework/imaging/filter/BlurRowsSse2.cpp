// The vector blur passes, 4 values per step.
#include "framework/imaging/filter/BlurRowKernels.h"

const blur_rows_detail::Table blur_rows_detail::kBlurRowsSse2 = {
    {BlurRowKernels<4>::kTable[0][0], BlurRowKernels<4>::kTable[0][1]},
    {BlurRowKernels<4>::kTable[1][0], BlurRowKernels<4>::kTable[1][1]},
    {BlurRowKernels<4>::kTable[2][0], BlurRowKernels<4>::kTable[2][1]},
};
