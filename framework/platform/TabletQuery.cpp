/*
 * Answers how many drivers, tablets, tool kinds or buttons the host's tablet list holds. The list
 * is fetched afresh for a query, and the reference words are then checked from the tablet inward,
 * so an index is used only once it is known to be in range.
 */
#include "framework/platform/TabletQuery.h"

#include <vector>

#include "framework/host/tablet.h"

zResult CountDriverElements(const uint32_t reference[4], uint32_t* count) {
    if (!count) return kBadParameter;
    *count = 0;
    if (!reference) return kBadParameter;
    std::vector<host::TabletDevice> tablets;
    // Comes before the class is looked at, so even the driver count fails without a list.
    if (!host::GetTablet().ListTablets(tablets)) return kGenericFailure;
    const uint32_t kind = reference[0];
    if (kind == kDriverClassDriver) {
        *count = 1;
        return kSuccess;
    }
    if (kind == kDriverClassTablet) {
        *count = uint32_t(tablets.size());
        return kSuccess;
    }
    if (kind != kDriverClassCapability && kind != kDriverClassButton) return kResourceNotFound;
    const uint32_t tablet = reference[1];
    // Indexes start at 1: with two tablets, 1 and 2 pass while 0 and 3 are refused.
    if (tablet < 1 || tablet > tablets.size()) return kResourceNotFound;
    const std::vector<host::TabletTool>& tools = tablets[tablet - 1].tools;
    if (kind == kDriverClassCapability) {
        *count = uint32_t(tools.size());
        return kSuccess;
    }
    const uint32_t tool = reference[2];
    if (tool < 1 || tool > tools.size() || reference[3] != 1) return kResourceNotFound;
    *count = uint32_t(tools[tool - 1].buttons > 0 ? tools[tool - 1].buttons : 0);
    return kSuccess;
}
