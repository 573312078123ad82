// The row forms of the blend modes, 4 pixels per step.
#include "framework/imaging/blend/MixRowKernels.h"

namespace {
const MixRowKernels<4>::Tables kTables;
}  // namespace

const PixelRowFn* mix_rows_detail::LayerMixRowsSse2() { return kTables.layerMix; }
const PixelRowFn* mix_rows_detail::CompositeRowsSse2() { return kTables.composite; }
