#pragma once
// A path naming a file: '/'-separated UTF-16 text handed to the system as UTF-8, with
// the file's four-character type and creator codes. It takes the path apart (folder,
// first component, name, extension) and rebuilds it with one part replaced, tells which
// registered file type the path means, and turns it into a file-system reference.
//
// Program-made text may use ':' and '\' as separators too: the read and rebuild
// operations turn them into '/' in their own copy. Text that came in through SetOSPath
// is split at '/' only.

#include <cstdint>

#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/FileIO/zPathConversion.h"
#include "framework/core/stream/zCBasePath.h"

// The reply of a file dialog: the chosen items' paths as the system spells them.
struct zNavReply {
    const char* const* selection = nullptr;
    int32_t count = 0;
};

class zCFPath : public zCBasePath {
public:
    zCFPath() : zCFPath(zCString(u"")) {}
    explicit zCFPath(const zCString& text, int32_t pathKind = kPlainPath, uint32_t type = kUnknownTypeCode,
                     uint32_t creator = kUnknownTypeCode);
    // Copies the kind, the path as the source's GetPath gives it and both codes.
    zCFPath(const zCFPath& other) : zCBasePath(other) { CopyCodes(other); }
    zCFPath& operator=(const zCFPath& other);
    ~zCFPath() override = default;

    // Empty path, both codes '????'.
    void Clear() override;
    // Both store the text unchanged; the rebuild operations store through AssignPath.
    virtual zResult AssignPath(const zCString& text);
    virtual zResult SetPathString(const zCString& text) { return AssignPath(text); }

    // Replace the name (the extension stays), the middle folders or the first
    // component: 8 for an empty path, 6 for an empty argument or an empty result.
    virtual zResult SetName(const zCString& name);
    virtual zResult SetFolder(const zCString& folder);
    virtual zResult SetRoot(const zCString& root);
    // Sets the type code (from the built-in extensions when type is '????') and the
    // extension; a path without an extension gets one only when forced. 8 / 6 as above.
    virtual zResult SetExtension(const zCString& extension, int32_t force, uint32_t type);
    // Sets extension and type code from the built-in type table (ids outside 0..21
    // count as 0); ext and type, when given, win. 8 for an empty path, 6 for an empty
    // result.
    virtual zResult SetFileType(eFileType id, int32_t force, const zCString& extension, uint32_t type);

    zResult SetFrom(const zNavReply& reply) { return SetFromNavReply(reply); }
    zResult SetFrom(const zFSRef* ref) { return SetFromFSRef(ref); }
    zResult SetFrom(const zURLText& url) { return SetFromCFURL(url); }
    // A plain path cannot be set from the system's names (10); file references can.
    virtual zResult SetFromNavReply(const zNavReply&) { return kNotImplemented; }
    virtual zResult SetFromFSRef(const zFSRef*) { return kNotImplemented; }
    virtual zResult SetFromCFURL(const zURLText&) { return kNotImplemented; }

    // The folder holding the path, with its separator ("/a/b/" for "/a/b/c.png"); a
    // path ending in '/' is its own folder; "/" gives "/".
    virtual zCString GetFolderPath() const;
    // "/" for an absolute path, else the first name.
    virtual zCString GetFirstComponent() const;
    virtual zCString GetNameWithoutExtension() const;
    // The extension with its '.', or empty (".profile" has none).
    virtual zCString GetExtension() const;
    virtual zCString GetFileName() const;
    // Text-prefix test, case ignored: 1 when the folder's path is shorter and this path
    // begins with it (no separator required: /a/bc is inside /a/b). Not a guard: use
    // IsPathInsideFolder before acting on outside paths.
    virtual int32_t IsInside(const zCBasePath& folder) const;
    // The last (length - base length) units of this path; empty when the base is not
    // shorter. The base is not compared.
    virtual zCString GetRelativePath(const zCBasePath& base) const;

    // The reference of the file, else of its folder; `fsRef` is made afresh each call
    // and names nothing when neither exists.
    const zFSRef* GetFSRef();
    // The file's size in bytes, -1 when it cannot be read.
    int64_t GetFileSize();
    // The registered type for saving / opening, by extension (case ignored), else by
    // type code among the built-in types; 0 when none.
    eFileType GetExportFileType() const;
    eFileType GetImportFileType() const;

    uint32_t typeCode = kUnknownTypeCode;
    uint32_t creatorCode = kUnknownTypeCode;
    zFSRef fsRef;

protected:
    enum class Part { kFirst, kMiddle, kName, kNameWithoutExtension, kExtension, kFolder };
    // One part of the path text, split with the separator rule this path follows.
    zCString PathPart(Part part) const;

private:
    void CopyCodes(const zCFPath& other) {
        typeCode = other.typeCode;
        creatorCode = other.creatorCode;
    }
    // The rebuild frame: replaces one of first/middle/name/extension and stores the join.
    zResult Rebuild(const zCString* first, const zCString* middle, const zCString* name, const zCString* extension);
};

// The extension of any path object's text, with its '.' ("" when none).
zCString GetPathExtension(const zCBasePath& path);
