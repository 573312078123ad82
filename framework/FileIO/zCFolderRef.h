#pragma once
// A folder named by its path, which ends in '/'. It builds folder paths from program
// text (where ':' and '\' separate too), from the application's base folders and from
// names appended to them; derives the parent, the folder's own name and references to
// entries inside it; creates the folder with its missing parents; tests whether files
// can be written in it.
//
// A folder set from the system or the user (SetOSPath) keeps its text exactly, and the
// entry names added to it (sub-folders, files) are kept as given too; Append and
// SetRelative still take their program-made names with ':' and '\' as separators.

#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zPathConversion.h"
#include "framework/core/stream/zCBasePath.h"

class zCFolderRef : public zCBasePath {
public:
    zCFolderRef() : zCBasePath(zCString(u""), kFolderReference) {}
    // The text is stored unchanged (no separator rule, no trailing '/' added).
    explicit zCFolderRef(const zCString& text) : zCBasePath(text, kFolderReference) {}
    zCFolderRef(const zCFolderRef& other) : zCBasePath(other) {}
    // Copies the kind and the path text.
    zCFolderRef& operator=(const zCFolderRef& other) {
        zCBasePath::operator=(other);
        return *this;
    }

    // ':' and '\' become '/', and a '/' ends the text ("" becomes "/"); 0.
    zResult SetPath(const zCString& text) override;
    // System text kept as it is, a '/' added at its end when missing; 0.
    zResult SetOSPath(const zCString& text) override;
    // 1 when a file or folder has the path.
    int32_t Exists() const override;
    // Creates the folder and its missing parents: 0 (also when something already has
    // the path), 2 when there is no parent folder, 24 when the folder could not be made.
    zResult Create() override;

    // Appends a relative name whose ':' and '\' separate (leading and trailing ':'
    // dropped); an empty name changes nothing. SetPath's result.
    zResult Append(const zCString& name);
    // The base folder the selector names followed by the name (':' and '\' separate, a
    // '/' ends it, one '/' dropped where both meet).
    zResult SetRelative(const zCString& name, int32_t baseSelector);
    // The referenced folder; 6 for a missing or empty reference.
    zResult SetFromFSRef(const zFSRef* ref);
    // The path of the referenced folder, exactly as the system spells it, ending in '/';
    // empty for a null or empty reference.
    static zCString FSRefToFolderPath(const zFSRef* ref);
    // `fsRef` made afresh from the path; it names nothing when the folder is missing.
    const zFSRef* GetFSRef();

    // The folder's own name ("b.c" for /a/b.c/), the parent's path ("/a/b/" for
    // /a/b/c/, "/" for /a/, "" for /) and the first component; "" for an empty path.
    zCString GetName() const;
    zCString GetParentPath() const;
    zCString GetFirstComponent() const;
    // 0 with out set to the parent folder; 2 when there is none (out unchanged).
    zResult GetParentFolder(zCFolderRef& out) const;
    // A new reference to the parent folder (the caller deletes it), or null.
    zCFolderRef* NewParentFolderRef() const;
    // out gets the parent folder's kind and path, or is cleared when there is none.
    void GetParent(zCBasePath& out) const;
    // A new reference to path + name (the caller deletes it); null for an empty folder.
    zCFolderRef* NewSubFolderRef(const zCString& name) const;
    // out set to path + name through its own SetPath; cleared when that fails.
    void GetChildPath(const zCString& name, zCBasePath& out) const;
    // A new reference to the file name inside the folder (':' and '\' in a program-made
    // name separate; a '/' is put between when missing); null only without memory.
    zCFRef* NewFileRef(const zCString& name) const;
    // out = path + name, unchanged.
    void GetFileRef(const zCString& name, zCFRef& out) const;
    // out = the file reference for name inside folder (as NewFileRef); 8 for an empty
    // folder, 6 for an empty name.
    static zResult SetFromParts(const zCFolderRef& folder, const zCString& name, zCFRef& out);

    // Replace the first component, the middle folders or the folder's own name: 8 for
    // an empty path, 6 for an empty argument or an empty result.
    zResult SetRoot(const zCString& root);
    zResult SetFolder(const zCString& folder);
    zResult SetName(const zCString& name);

    // Text-prefix test, case ignored: this path equals the other's or begins with it.
    // Not a guard: use IsPathInsideFolder before acting on outside paths.
    bool IsWithin(const zCBasePath& other) const;
    // Non-zero when both paths are equal after upper-casing.
    int32_t IsSamePath(const zCBasePath& other) const;
    // Whether a file can be created, written, closed and removed in the folder: probed
    // with a new, uniquely named file created exclusively and removed again; no existing
    // file is ever opened, emptied or deleted.
    bool IsWritable() const;
    // Opens the folder with the desktop's file browser: 0, or 9 when it is missing or
    // the browser could not be started.
    zResult LaunchFolder();

    zFSRef fsRef;

private:
    enum class Part { kFirst, kMiddle, kName };
    zCString PathPart(Part part, const zCString& text) const;
    // Stores text the way this folder takes text: as system text when it is one.
    zResult StoreLikeThis(zCBasePath& target, const zCString& text) const;
    zResult Rebuild(const zCString* first, const zCString* middle, const zCString* name);
};
