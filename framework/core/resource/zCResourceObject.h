#pragma once
// The base of every object that can be loaded from the resource file. Loaded objects
// are shared through the application's resource pools; the held flag says that a
// container (a pool, an image list) owns the object, so code that merely refers to it
// deletes it only while the flag is 0.

#include <cstdint>

#include "framework/core/app/zCCmdTarget.h"
#include "framework/core/text/zCString.h"

class zCResourceObject : public zCCmdTarget {
public:
    zCResourceObject() = default;
    // Subclasses pass the four-character record kind they load ('imag', 'txlt', ...).
    explicit zCResourceObject(uint32_t typeTag) : typeTag(typeTag) {}
    ~zCResourceObject() override = default;

    // The same for every class.
    virtual float GetVersion() const { return 0.7f; }

    // The id and name of the record the object was loaded from.
    uint32_t resourceId = 0;
    uint32_t typeTag = 0;
    int32_t held = 0;
    zCString name;
    zCString secondName;
};
