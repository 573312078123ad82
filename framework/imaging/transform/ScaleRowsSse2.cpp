// The row forms of the bilinear lerps, 4 pixels per step.
#include "framework/imaging/transform/ScaleRowKernels.h"

const ScaleRowFns scale_rows_detail::kScaleRowsSse2 = ScaleRowKernels<4>::kFns;
