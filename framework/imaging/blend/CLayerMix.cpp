#include "framework/imaging/blend/CLayerMix.h"

RandomState gDissolveRandom;

LayerMixFn GetBlendFunction(int32_t mode) {
    // Unsigned, so that negative modes fall outside too.
    if (static_cast<uint32_t>(mode) >= static_cast<uint32_t>(kLayerMixModeCount)) return nullptr;
    return kLayerMixFunctions[mode];
}
