#pragma once
// A file named by a path relative to one of the application's base folders: the
// contents folder (selector 0) or the folder that holds the application (any other).
// `path` holds the relative text; GetPath, and so every read operation, the stream and
// assignment to another path object, sees the resolved path.

#include "framework/FileIO/zCFPath.h"

class zCFRelative : public zCFPath {
public:
    zCFRelative() : zCFPath() { kind = kRelativePath; }
    // ':' and '\' in the relative text become '/'.
    zCFRelative(const zCString& relative, int32_t selector);

    // Empty text, both codes '????', selector 0.
    void Clear() override;
    // 1 when a file or folder exists at the resolved path.
    int32_t Exists() const override;
    // ':' and '\' become '/'; the relative text is stored.
    zResult SetPath(const zCString& text) override;
    // The base folder followed by the relative text (one '/' dropped where both meet);
    // empty for an empty relative text.
    zCString GetPath() const override;

    int32_t baseSelector = 0;
};
