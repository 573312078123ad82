#pragma once
// One file of an update file list: where it belongs below the application's contents
// folder, its id and version, whether the server's copy differs from the installed one,
// and where the downloaded copy lies.

#include <cstdint>

#include "framework/FileIO/zCFRelative.h"
#include "framework/core/text/zCString.h"

class CFileData {
public:
    CFileData() = default;
    // Every field, the path by value: its relative text and base, not the resolved path.
    CFileData(const CFileData& other);
    CFileData& operator=(const CFileData& other);
    virtual ~CFileData() = default;

    // The folder, ':' and the name; the name alone when the folder is empty.
    zCString GetFullPath() const;

    zCString folder;  // ':'-separated, relative to the contents folder; may be empty
    zCString name;
    int32_t version = 0;
    int32_t fileId = 0;
    int32_t marked = 0;  // the server's file differs from the installed one
    int32_t reserved = 0;
    zCFRelative path;  // the downloaded copy (base 0)
};

// Sets `to` to the relative text and base of `from`.
void CopyRelativePath(const zCFRelative& from, zCFRelative& to);
