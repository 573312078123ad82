/*
 * Gives file references and relative paths their own ways to store and resolve text. A reference
 * makes system paths absolute, and dialog replies, file-system references and URLs are all turned
 * into text that goes through its SetOSPath. MakeRelative cuts a base folder off a reference;
 * zCFRelative::GetPath puts the base back in front at each call, so the result follows the base
 * folder's current place.
 */
#include "framework/FileIO/zCFRef.h"

#include <filesystem>
#include <system_error>

#include "framework/FileIO/zAppFolders.h"
#include "framework/FileIO/zCFRelative.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zCocoaFileIO.h"

namespace {

zCString Slashed(const zCString& text) {
    zCString copy(text);
    zPathText::ToSlashes(copy);
    return copy;
}

}  // namespace

// ---- file reference ----

int32_t zCFRef::Exists() const {
    const zCString text = GetPathString();
    return CocoaPathExists(text.Data(), text.Length());
}

zResult zCFRef::SetPath(const zCString& text) {
    const zCString copy(text);
    return zCFPath::SetPath(copy);
}

zResult zCFRef::AssignPath(const zCString& text) {
    const zCString copy(text);
    return zCFPath::AssignPath(copy);
}

zResult zCFRef::SetOSPath(const zCString& text) {
    if (text.Length() == 0 || text[0] == u'/') return zCFPath::SetOSPath(text);
    const zCString absolute = CocoaAbsolutePath(text);
    if (absolute.Length() == 0) return kOutOfMemory;
    return zCFPath::SetOSPath(absolute);
}

zResult zCFRef::SetFromNavReply(const zNavReply& reply) {
    // Only the first chosen item is used; further ones are ignored.
    if (reply.count < 1 || !reply.selection || !reply.selection[0]) return kBadParameter;
    zCString text(u"");
    text.AssignUTF8(reply.selection[0]);
    return SetOSPath(text);
}

zResult zCFRef::SetFromFSRef(const zFSRef* ref) {
    if (!ref || ref->path.empty()) return kBadParameter;
    std::error_code error;
    if (!std::filesystem::exists(ref->path, error)) return kBadParameter;
    zCString text(u"");
    text.AssignUTF8(ref->path);
    // The closing '/' marks a folder, so that GetFolderPath answers the folder itself and not its
    // parent.
    if (std::filesystem::is_directory(ref->path, error) && text[text.Length() - 1] != u'/') text.Append(u'/');
    return SetOSPath(text);
}

zResult zCFRef::SetFromCFURL(const zURLText& url) {
    zCString text;
    if (URLToPath(url, text) != kSuccess) return kBadParameter;
    return SetOSPath(text);
}

zResult zCFRef::MakeRelative(zCFRelative& out, int32_t baseSelector) const {
    zCString folder = GetFolderPath();
    zCString base = GetAppBasePath(baseSelector);
    folder.ReplaceChar(u'\\', u':');
    base.ReplaceChar(u'\\', u':');
    if (base.Length() > folder.Length()) return 1;
    // Only these copies are upper-cased, so the stored text keeps its spelling: base "/Apps/X/"
    // and file "/apps/x/img/a.png" give "img/a.png". A mismatch returns 1 before out is touched.
    zCString head = folder.Left(base.Length());
    zCString upperBase(base);
    head.MakeUpper();
    upperBase.MakeUpper();
    if (!SameUnits(head, upperBase)) return 1;
    zCString relative = folder.Mid(base.Length());
    relative += GetFileName();
    out.baseSelector = baseSelector;
    const zResult result = out.SetPath(relative);
    if (result == kSuccess) out.typeCode = typeCode;
    return result;
}

zResult zCFRef::GetFolder(zCFolderRef& folder) const {
    // The folder is stored by the same origin as this path, so its text is split by the same
    // separator rule.
    return IsOSPath() ? folder.SetOSPath(GetFolderPath()) : folder.SetPath(GetFolderPath());
}

// ---- relative path ----

zCFRelative::zCFRelative(const zCString& relative, int32_t selector) : zCFPath(Slashed(relative)) {
    kind = kRelativePath;
    baseSelector = selector;
}

void zCFRelative::Clear() {
    zCFPath::Clear();
    baseSelector = 0;
}

int32_t zCFRelative::Exists() const {
    const zCString text = GetPath();
    return CocoaPathExists(text.Data(), text.Length());
}

zResult zCFRelative::SetPath(const zCString& text) { return zCFPath::SetPath(Slashed(text)); }

zCString zCFRelative::GetPath() const {
    if (!IsValid()) return zCString(u"");
    zCString resolved = GetAppBasePath(baseSelector);
    // Drops one of two meeting separators: "/Apps/X/" and "/img/a.png" give "/Apps/X/img/a.png".
    if (resolved.Length() > 0 && resolved[resolved.Length() - 1] == u'/' && path[0] == u'/') {
        resolved.MidInPlace(0, resolved.Length() - 1);
    }
    resolved += path;
    return resolved;
}
