// The row forms of the blend modes, 8 pixels per step.
// This unit alone is compiled for AVX2 and is only reached where the processor has it.
#include "framework/imaging/blend/MixRowKernels.h"

namespace {
const MixRowKernels<8>::Tables kTables;
}  // namespace

const PixelRowFn* mix_rows_detail::LayerMixRowsAvx2() { return kTables.layerMix; }
const PixelRowFn* mix_rows_detail::CompositeRowsAvx2() { return kTables.composite; }
