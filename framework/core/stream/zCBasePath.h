#pragma once
// What the file stream needs of a path: the path classes live in the file layer above
// the foundation and implement this, so that zCFile can open any of them without the
// foundation depending on that layer.

#include <cstdint>

class zCString;

class zCBasePath {
public:
    virtual ~zCBasePath() = default;
    // Non-zero when the path holds a non-empty path text.
    virtual int32_t IsValid() const = 0;
    // The path text; it reaches the OS as UTF-8.
    virtual zCString GetPathString() const = 0;
    // Non-zero for a file reference: zCFile then opens any unknown access mode for
    // reading and writing instead of reporting it.
    virtual int32_t IsFileReference() const { return 0; }
};
