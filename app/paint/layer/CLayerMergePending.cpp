// Stands in for the layer merge until the merge itself lands: it bakes nothing and
// reports success, so the layer manager's stack operations can be built against it.
#include "app/paint/layer/CLayer.h"

zResult CLayer::MergeLayers(zCArray<CLayerBase*>& /*layers*/, int32_t /*from*/, int32_t /*to*/,
                            zCProgress* /*progress*/) {
    return kSuccess;
}
