// The vector blur passes, 8 values per step.
// This unit alone is compiled for AVX2 and is only reached where the processor has it.
#include "framework/imaging/filter/BlurRowKernels.h"

const blur_rows_detail::Table blur_rows_detail::kBlurRowsAvx2 = {
    {BlurRowKernels<8>::kTable[0][0], BlurRowKernels<8>::kTable[0][1]},
    {BlurRowKernels<8>::kTable[1][0], BlurRowKernels<8>::kTable[1][1]},
    {BlurRowKernels<8>::kTable[2][0], BlurRowKernels<8>::kTable[2][1]},
};
