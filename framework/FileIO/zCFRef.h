#pragma once
// A file reference: names a file as a path does, but zCFile opens it for reading and
// writing under any access mode it does not know, where a path reports the mode.

#include "framework/FileIO/zCFPath.h"

class zCFRef : public zCFPath {
public:
    zCFRef() = default;
    // The file the path text names; a text with no characters gives an empty reference.
    explicit zCFRef(const zCString& text) : zCFPath(text) {}

    int32_t IsFileReference() const override { return 1; }
};
