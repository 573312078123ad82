#pragma once
// The root of the path objects: a path text and the kind of object that holds it. The
// file stream opens any path object through this interface; the file layer above the
// foundation derives plain paths, file references, relative paths and folder
// references from it.
//
// Two ways in: SetPath takes program-made text (subclasses may turn ':' and '\' into
// '/' there); SetOSPath takes text that came from the system or the user (dialog
// replies, drops, folder listings, the command line) and keeps it exactly (a file
// reference makes a relative one absolute), marking the path so that only '/' ever
// separates its names.

#include <cstdint>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class zCBasePath : public zCBaseObject {
public:
    enum : int32_t { kPlainPath = 1, kFileReference = 2, kRelativePath = 3, kFolderReference = 4 };

    zCBasePath() = default;
    zCBasePath(const zCString& text, int32_t pathKind) : kind(pathKind), path(text) {}
    zCBasePath(const zCBasePath& other) : zCBaseObject() { CopyFrom(other); }
    // Copies the kind, the path text as the source's GetPath gives it and its OS mark.
    zCBasePath& operator=(const zCBasePath& other) {
        if (&other != this) CopyFrom(other);
        return *this;
    }
    virtual ~zCBasePath() = default;

    // Non-zero when the path text is not empty.
    virtual int32_t IsValid() const { return path.Length() > 0; }
    // The path becomes the empty text.
    virtual void Clear() {
        (void)path.Assign(u"");  // the empty text needs no memory
        osPath = 0;
    }
    // Non-zero when something exists at the path; a bare path cannot tell (0).
    virtual int32_t Exists() const { return 0; }
    virtual zResult Create() { return kNotImplemented; }
    // Stores program-made text unchanged; 0, or kOutOfMemory when the copy cannot be made.
    virtual zResult SetPath(const zCString& text) {
        zResult result = path.Assign(text);
        osPath = 0;
        return result;
    }
    // Stores system or user text exactly as given; 0, or kOutOfMemory as SetPath.
    virtual zResult SetOSPath(const zCString& text) {
        zResult result = path.Assign(text);
        osPath = 1;
        return result;
    }
    // A copy of the path text (a relative path answers its resolved path).
    virtual zCString GetPath() const { return zCString(path); }
    // The text the file stream opens; it reaches the system as UTF-8.
    virtual zCString GetPathString() const { return GetPath(); }
    // Non-zero for a file reference: zCFile then opens any unknown access mode for
    // reading and writing instead of reporting it.
    virtual int32_t IsFileReference() const { return 0; }

    // SetPath with a copy of the text (the argument may be this path's own text).
    zResult SetPathCopy(const zCString& text) {
        zCString copy(text);
        return SetPath(copy);
    }
    // Non-zero when the text came in through SetOSPath.
    int32_t IsOSPath() const { return osPath; }

    int32_t kind = 0;
    zCString path;
    int32_t osPath = 0;

protected:
    void CopyFrom(const zCBasePath& other) {
        kind = other.kind;
        (void)path.Assign(other.GetPath());  // a copy cannot report; out of memory leaves it empty
        osPath = other.osPath;
    }
};
