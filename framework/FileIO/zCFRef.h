#pragma once
// A file reference: the path object the system passes around for a file. Dialogs,
// drops and the system hand files over as references, and zCFile opens any access mode
// it does not know for reading and writing on a reference.

#include "framework/FileIO/zCFPath.h"

class zCFolderRef;
class zCFRelative;

class zCFRef : public zCFPath {
public:
    zCFRef() : zCFPath() { kind = kFileReference; }
    // The text is stored unchanged.
    explicit zCFRef(const zCString& text) : zCFPath(text) { kind = kFileReference; }
    zCFRef(const zCFRef& other) : zCFPath() { zCFPath::operator=(other); }
    zCFRef& operator=(const zCFPath& other) {
        zCFPath::operator=(other);
        return *this;
    }
    zCFRef& operator=(const zCFRef& other) { return operator=(static_cast<const zCFPath&>(other)); }

    // 1 when a file or folder exists at the path.
    int32_t Exists() const override;
    // Both store a copy of the text unchanged (program text: read operations still take
    // ':' and '\' as separators).
    zResult SetPath(const zCString& text) override;
    zResult AssignPath(const zCString& text) override;
    // The system's or the user's text kept exactly, as the absolute path it means when
    // it names the file relative to the current folder (the command line's): the
    // reference names that file wherever the program runs from afterwards.
    zResult SetOSPath(const zCString& text) override;
    int32_t IsFileReference() const override { return 1; }

    // The first chosen item, kept exactly as the system spells it; 6 when the reply has
    // none (the reference is then unchanged).
    zResult SetFromNavReply(const zNavReply& reply) override;
    // The referenced file's or folder's path (a folder's ends in '/'); 6 for a missing
    // or empty reference.
    zResult SetFromFSRef(const zFSRef* ref) override;
    // The path of a file:// URL, escapes decoded; 6 for any other URL.
    zResult SetFromCFURL(const zURLText& url) override;

    // 0 with out = this file relative to the base folder the selector names; 1 when the
    // file does not lie below it (out unchanged); else out's SetPath result.
    zResult MakeRelative(zCFRelative& out, int32_t baseSelector) const;
    // folder = this file's folder (the folder rule applies); its SetPath result.
    zResult GetFolder(zCFolderRef& folder) const;
};
