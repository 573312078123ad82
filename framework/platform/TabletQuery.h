#pragma once
// How many elements of a class the tablet's device list holds: the drivers, the
// tablets, a tablet's tool kinds or a tool's buttons.

#include <cstdint>

#include "framework/core/base/zResult.h"

// Classes to count, as four-character codes.
enum : uint32_t {
    kDriverClassDriver = 0x44727672,      // 'Drvr': always one, the window system's
    kDriverClassTablet = 0x54626C74,      // 'Tblt': the tablets
    kDriverClassCapability = 0x54636170,  // 'Tcap': the tool kinds of tablet word 1
    kDriverClassButton = 0x4275746E,      // 'Butn': the buttons of tool word 2 of tablet word 1
};

// `reference`: the class, then 1-based indexes of the tablet, the tool kind and the
// transducer (always 1: a tool kind is one transducer). 0 with the count; 6 for a null
// reference or count; 1 without a device list; 22 for an unknown class or an index
// with nothing there. On failure the count is 0.
zResult CountDriverElements(const uint32_t reference[4], uint32_t* count);
