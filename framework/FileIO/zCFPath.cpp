/*
 * Takes a path's text apart, rebuilds it with one part exchanged, and maps it to a file type or a
 * file-system reference. The part getters go through PathPart, which splits a copy of the text.
 * The part setters go through Rebuild, which fetches the parts that stay from PathPart, joins them
 * with the new one and stores the result through AssignPath. The type lookups trust an extension
 * before the type code, and the setters that change the extension set typeCode as well.
 */
#include "framework/FileIO/zCFPath.h"

#include <filesystem>
#include <system_error>

#include "framework/FileIO/types/zFileTypeLookup.h"
#include "framework/FileIO/zCocoaFileIO.h"

namespace {

// The path text split the way its origin asks: program text with ':' and '\' as
// separators too, system text at '/' only.
zCString SplitText(const zCBasePath& path) {
    zCString text = path.GetPath();
    // System text skips this because ':' and '\' can be ordinary characters of a name there:
    // "a:b.png" must stay one component.
    if (!path.IsOSPath()) zPathText::ToSlashes(text);
    return text;
}

// Ids are tried upwards, so the lowest id wins when several built-in types share a code.
eFileType TypeByCode(uint32_t code) {
    for (int32_t id = eNoFileType; id <= eUnknownFileType; ++id) {
        if (BuiltInTypeCode(id) == code) return static_cast<eFileType>(id);
    }
    return eNoFileType;
}

}  // namespace

zCString GetPathExtension(const zCBasePath& path) {
    if (!path.IsValid()) return zCString(u"");
    return zPathText::Extension(SplitText(path));
}

zCFPath::zCFPath(const zCString& text, int32_t pathKind, uint32_t type, uint32_t creator)
    : zCBasePath(text, pathKind), typeCode(type), creatorCode(creator) {}

// fsRef is not copied, since GetFSRef makes it afresh from the path on each call.
zCFPath& zCFPath::operator=(const zCFPath& other) {
    if (&other == this) return *this;
    CopyFrom(other);
    CopyCodes(other);
    return *this;
}

void zCFPath::Clear() {
    zCBasePath::Clear();
    typeCode = kUnknownTypeCode;
    creatorCode = kUnknownTypeCode;
}

zResult zCFPath::AssignPath(const zCString& text) {
    return path.Assign(text);
}

zCString zCFPath::PathPart(Part part) const {
    if (!IsValid()) return zCString(u"");
    zCString text = SplitText(*this);
    switch (part) {
        case Part::kFirst: return zPathText::FirstComponent(text);
        case Part::kMiddle: return zPathText::MiddleComponents(text);
        case Part::kName: return zPathText::LastComponent(text);
        case Part::kNameWithoutExtension: return zPathText::NameWithoutExtension(text);
        case Part::kExtension: return zPathText::Extension(text);
        case Part::kFolder:
            // A folder path names itself: a dummy name makes its folder the path. (The
            // text is empty when memory could not hold it.)
            if (text.Length() > 0 && text[text.Length() - 1] == u'/') text += u"TEMP";
            return zPathText::ContainingFolder(text);
    }
    return zCString(u"");
}

zCString zCFPath::GetFolderPath() const { return PathPart(Part::kFolder); }
zCString zCFPath::GetFirstComponent() const { return PathPart(Part::kFirst); }
zCString zCFPath::GetNameWithoutExtension() const { return PathPart(Part::kNameWithoutExtension); }
zCString zCFPath::GetExtension() const { return PathPart(Part::kExtension); }
zCString zCFPath::GetFileName() const { return PathPart(Part::kName); }

// A null argument means "keep the current part": with only name given as "d", "/a/b/c.png" becomes
// "/a/b/d.png". An empty text is different from null, as it replaces the part with nothing. All
// parts are read before the path is overwritten.
zResult zCFPath::Rebuild(const zCString* first, const zCString* middle, const zCString* name,
                         const zCString* extension) {
    const zCString joined = CocoaJoinPath(first ? *first : PathPart(Part::kFirst),
                                          middle ? *middle : PathPart(Part::kMiddle),
                                          name ? *name : PathPart(Part::kNameWithoutExtension),
                                          extension ? *extension : PathPart(Part::kExtension));
    // Returning here leaves the stored path as it was.
    if (joined.Length() == 0) return kBadParameter;
    return AssignPath(joined);
}

zResult zCFPath::SetName(const zCString& name) {
    if (!IsValid()) return kInvalidObject;
    if (name.Length() == 0) return kBadParameter;
    return Rebuild(nullptr, nullptr, &name, nullptr);
}

zResult zCFPath::SetFolder(const zCString& folder) {
    if (!IsValid()) return kInvalidObject;
    if (folder.Length() == 0) return kBadParameter;
    return Rebuild(nullptr, &folder, nullptr, nullptr);
}

zResult zCFPath::SetRoot(const zCString& root) {
    if (!IsValid()) return kInvalidObject;
    if (root.Length() == 0) return kBadParameter;
    return Rebuild(&root, nullptr, nullptr, nullptr);
}

zResult zCFPath::SetExtension(const zCString& extension, int32_t force, uint32_t type) {
    if (!IsValid()) return kInvalidObject;
    if (extension.Length() == 0) return kBadParameter;
    const bool hasExtension = PathPart(Part::kExtension).Length() > 0;
    typeCode = type == kUnknownTypeCode ? GetOSTypeForExtension(extension) : type;
    const zCString none(u"");
    // Unforced, "/a/b" stays "/a/b" even when ".png" is asked for; forced, it becomes "/a/b.png".
    // The type code above is set in both cases.
    return Rebuild(nullptr, nullptr, nullptr, !hasExtension && force == 0 ? &none : &extension);
}

zResult zCFPath::SetFileType(eFileType id, int32_t force, const zCString& extension, uint32_t type) {
    if (!IsValid()) return kInvalidObject;
    const int32_t known = id < 0 || id > eUnknownFileType ? 0 : id;
    const bool hasExtension = PathPart(Part::kExtension).Length() > 0;
    zCString newExtension(u"");
    if (hasExtension || force != 0) {
        newExtension = extension.Length() > 0 ? extension : zCString(BuiltInTypeExtension(known));
    }
    // Here 0 means that no type was given, whereas SetExtension uses kUnknownTypeCode for that;
    // passing kUnknownTypeCode to this method stores it as the type.
    typeCode = type != 0 ? type : BuiltInTypeCode(known);
    return Rebuild(nullptr, nullptr, nullptr, &newExtension);
}

int32_t zCFPath::IsInside(const zCBasePath& folder) const {
    zCString inner = GetPath();
    zCString outer = folder.GetPath();
    // Equal lengths end here too, so a path is not inside itself.
    if (outer.Length() >= inner.Length()) return 0;
    inner.MakeUpper();
    outer.MakeUpper();
    // Cutting to the folder's length leaves just the prefix to compare: "/A/b/c.png" against
    // "/a/b/" is cut from 10 units to 5, and "/A/B/" matches.
    inner.MidInPlace(0, outer.Length());
    return SameUnits(inner, outer) ? 1 : 0;
}

zCString zCFPath::GetRelativePath(const zCBasePath& base) const {
    const zCString inner = GetPath();
    const int32_t baseLength = base.GetPath().Length();
    if (baseLength >= inner.Length()) return zCString(u"");
    // Only the base's length counts, so the result has a meaning just for a base that this path
    // begins with. For "/a/b/c.png" the base "/a/b/" gives "c.png", while "/a/b" gives "/c.png".
    return inner.Right(inner.Length() - baseLength);
}

// The pointer returned is to this object's own member: it is valid as long as the object, and the
// next call, including one made by GetFileSize, overwrites what it points to.
const zFSRef* zCFPath::GetFSRef() {
    if (PathToFSRef(GetPath(), &fsRef, IsOSPath()) != 0) PathToFSRef(GetFolderPath(), &fsRef, IsOSPath());
    return &fsRef;
}

int64_t zCFPath::GetFileSize() {
    const zFSRef* ref = GetFSRef();
    std::error_code error;
    // For a missing file the reference may name its folder instead, so the regular-file test is
    // what keeps a folder from being measured.
    if (ref->path.empty() || !std::filesystem::is_regular_file(ref->path, error)) return -1;
    const auto size = std::filesystem::file_size(ref->path, error);
    // The file can vanish between the test and the measuring, so the error is checked again.
    return error ? -1 : int64_t(size);
}

eFileType zCFPath::GetExportFileType() const {
    if (!IsValid()) return eNoFileType;
    const zCString extension = PathPart(Part::kExtension);
    // An extension decides alone: when no exporter or built-in type has it, the answer is
    // eNoFileType and the type code is not consulted.
    if (extension.Length() > 0) return FindExporterTypeByExtension(extension);
    return TypeByCode(typeCode);
}

eFileType zCFPath::GetImportFileType() const {
    if (!IsValid()) return eNoFileType;
    const zCString extension = PathPart(Part::kExtension);
    if (extension.Length() > 0) return FindImporterTypeByExtension(extension);
    return TypeByCode(typeCode);
}
