// The row forms of the bilinear lerps, 8 pixels per step.
// This unit alone is compiled for AVX2 and is only reached where the processor has it.
#include "framework/imaging/transform/ScaleRowKernels.h"

const ScaleRowFns scale_rows_detail::kScaleRowsAvx2 = ScaleRowKernels<8>::kFns;
