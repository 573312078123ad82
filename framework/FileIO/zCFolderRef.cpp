/*
 * Keeps a folder as path text plus the osPath flag, and works out names, parents, entries and
 * rebuilt paths from that text. The flag decides how the text is read: system text is split as it
 * stands, while program text first has ':' and '\' turned into '/'. New paths are stored through
 * StoreLikeThis or the matching setter, so parents, sub-folders and files take text the way their
 * folder does. fsRef holds the result of the last lookup; changing the path does not refresh it,
 * so GetFSRef, Create and LaunchFolder fill it again before using it.
 */
#include "framework/FileIO/zCFolderRef.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "framework/FileIO/types/zCFileTypeRecord.h"
#include "framework/FileIO/zAppFolders.h"
#include "framework/FileIO/zCocoaFileIO.h"
#include "framework/host/launch.h"

namespace {

bool EndsWith(const zCString& text, char16_t unit) { return text.Length() > 0 && text[text.Length() - 1] == unit; }

zCString WithTrailingSlash(const zCString& text) {
    zCString copy(text);
    if (!EndsWith(copy, u'/')) copy.Append(u'/');
    return copy;
}

zCString Slashed(const zCString& text) {
    zCString copy(text);
    zPathText::ToSlashes(copy);
    return copy;
}

// The folder's text split the way its origin asks.
zCString SplitText(const zCBasePath& folder) {
    // For "/a/b:c/", system text is passed on as it is, so the ':' stays inside a name; program
    // text becomes "/a/b/c/" and gains a component.
    return folder.IsOSPath() ? folder.GetPath() : Slashed(folder.GetPath());
}

zCString WithoutTrailingSlash(const zCString& text) {
    zCString copy(text);
    if (EndsWith(copy, u'/')) copy.MidInPlace(0, copy.Length() - 1);
    return copy;
}

}  // namespace

zResult zCFolderRef::SetPath(const zCString& text) {
    // Separators are converted before the end is tested: "a:b:" becomes "a/b/" and needs nothing
    // more, while the other order would give "a/b//".
    zResult result = path.Assign(WithTrailingSlash(Slashed(text)));
    osPath = 0;
    return result;
}

zResult zCFolderRef::SetOSPath(const zCString& text) {
    zResult result = path.Assign(WithTrailingSlash(text));
    osPath = 1;
    return result;
}

zResult zCFolderRef::StoreLikeThis(zCBasePath& target, const zCString& text) const {
    // The setters are virtual, so the target's own rule applies as well: a folder target gets its
    // closing '/', a file reference does not.
    return IsOSPath() ? target.SetOSPath(text) : target.SetPath(text);
}

int32_t zCFolderRef::Exists() const { return CocoaPathExists(path.Data(), path.Length()); }

zResult zCFolderRef::Append(const zCString& name) {
    if (name.Length() == 0) return kSuccess;
    zCString part(name);
    // Trimming comes before the conversion, as a leading ':' would otherwise become a second '/'
    // at the joint. ":b:c:" added to "/a/" gives "/a/b/c", and the setter closes it as "/a/b/c/".
    part.Trim(u':');
    zPathText::ToSlashes(part);
    zCString text = GetPath();
    // Text stored by the constructor may lack a closing separator or end in '\'. In program text
    // that '\' becomes '/' when stored, so it counts as a separator here.
    if (!EndsWith(text, u'/') && !EndsWith(text, u'\\')) text.Append(u'/');
    // Works on a copy, so a failed append leaves the folder's path as it was.
    if (const zResult appended = text.Append(part); appended != kSuccess) return appended;
    return StoreLikeThis(*this, text);
}

zResult zCFolderRef::SetRelative(const zCString& name, int32_t baseSelector) {
    zCString base = GetAppBasePath(baseSelector);
    // The part holds at least "/", even for an empty name, so reading part[0] is valid. "/App/"
    // and "/x/" join as "/App/x/".
    zCString part = WithTrailingSlash(Slashed(name));
    if (part[0] == u'/' && EndsWith(base, u'/')) base.MidInPlace(0, base.Length() - 1);
    // Must be read before the append, after which base also holds the name and is no longer empty.
    const bool systemBase = base.Length() > 0;
    if (const zResult appended = base.Append(part); appended != kSuccess) return appended;
    // The base folder is the system's text; only the name is program-made.
    return systemBase ? SetOSPath(base) : SetPath(base);
}

zCString zCFolderRef::FSRefToFolderPath(const zFSRef* ref) {
    zCString text(u"");
    if (!ref || ref->path.empty()) return text;
    text.AssignUTF8(ref->path);
    return WithTrailingSlash(text);
}

zResult zCFolderRef::SetFromFSRef(const zFSRef* ref) {
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing; the path is
    // then unchanged.
    if (!ref || ref->path.empty() || !std::filesystem::exists(ref->path, error)) return kBadParameter;
    return SetOSPath(FSRefToFolderPath(ref));
}

const zFSRef* zCFolderRef::GetFSRef() {
    // The returned pointer refers to this object's own member: it lives no longer than the folder,
    // and the next lookup overwrites what it shows.
    PathToFSRef(GetPath(), &fsRef, IsOSPath());
    return &fsRef;
}

// ---- names ----

zCString zCFolderRef::PathPart(Part part, const zCString& text) const {
    switch (part) {
        case Part::kFirst: return zPathText::FirstComponent(text);
        case Part::kMiddle: return zPathText::MiddleComponents(text);
        case Part::kName: return zPathText::LastComponent(text);
    }
    return zCString(u"");
}

zCString zCFolderRef::GetName() const {
    if (!IsValid()) return zCString(u"");
    // The closing '/' is cut first, because the folder's name is the component before it, not the
    // empty text after it.
    return zPathText::LastComponent(WithoutTrailingSlash(SplitText(*this)));
}

zCString zCFolderRef::GetParentPath() const {
    if (!IsValid()) return zCString(u"");
    return zPathText::ContainingFolder(WithoutTrailingSlash(SplitText(*this)));
}

zCString zCFolderRef::GetFirstComponent() const {
    if (!IsValid()) return zCString(u"");
    return zPathText::FirstComponent(SplitText(*this));
}

// ---- parent and entries ----

zResult zCFolderRef::GetParentFolder(zCFolderRef& out) const {
    const zCString parent = GetParentPath();
    // A real parent is at least two units shorter, one for the name and one for its '/'. For "/a/"
    // the parent "/" passes, as 1 is not above 3 - 2; for "/" the empty parent fails, as 0 is
    // above 1 - 2.
    if (parent.Length() > path.Length() - 2) return kHandledResult;
    return StoreLikeThis(out, parent);
}

zCFolderRef* zCFolderRef::NewParentFolderRef() const {
    if (!IsValid()) return nullptr;
    auto* parent = new zCFolderRef();
    if (parent && GetParentFolder(*parent) != kSuccess) {
        delete parent;
        parent = nullptr;
    }
    return parent;
}

void zCFolderRef::GetParent(zCBasePath& out) const {
    zCFolderRef* parent = NewParentFolderRef();
    if (!parent) {
        out.Clear();
        return;
    }
    // The fields are written directly instead of through out's setters, so the parent's text
    // arrives unaltered whatever class out has.
    out.kind = parent->kind;
    (void)out.path.Assign(parent->GetPath());  // only out of memory fails: the text is then left short
    out.osPath = parent->osPath;
    delete parent;
}

zCFolderRef* zCFolderRef::NewSubFolderRef(const zCString& name) const {
    if (!IsValid()) return nullptr;
    auto* sub = new zCFolderRef();
    // No '/' is put between, so the folder's text must already end in one: "/a/" and "b" give
    // "/a/b/".
    if (sub && StoreLikeThis(*sub, GetPath() + name) != kSuccess) {
        delete sub;
        sub = nullptr;
    }
    return sub;
}

void zCFolderRef::GetChildPath(const zCString& name, zCBasePath& out) const {
    if (StoreLikeThis(out, GetPath() + name) != kSuccess) out.Clear();
}

namespace {

// The folder text, a '/' when it ends in neither separator, and the name; a program-made
// name's ':' and '\' separate.
zCString FileInFolder(const zCFolderRef& folder, const zCString& name) {
    zCString text = folder.GetPath();
    if (!EndsWith(text, u'/') && !EndsWith(text, u'\\')) text.Append(u'/');
    text += (folder.IsOSPath() ? name : Slashed(name));
    return text;
}

}  // namespace

zCFRef* zCFolderRef::NewFileRef(const zCString& name) const {
    auto* file = new zCFRef();
    if (!file) return nullptr;
    const zCString text = FileInFolder(*this, name);
    if (IsOSPath()) {
        (void)file->SetOSPath(text);  // only out of memory fails: the text is then left short
    } else {
        (void)file->AssignPath(text);
    }
    return file;
}

void zCFolderRef::GetFileRef(const zCString& name, zCFRef& out) const {
    // Unlike NewFileRef, this neither adds a '/' nor converts the name: with a program-made "/a/",
    // the name "b:c" gives "/a/b:c" here and "/a/b/c" there.
    const zCString text = GetPath() + name;
    if (IsOSPath()) {
        (void)out.SetOSPath(text);  // only out of memory fails: the text is then left short
    } else {
        (void)out.AssignPath(text);
    }
}

zResult zCFolderRef::SetFromParts(const zCFolderRef& folder, const zCString& name, zCFRef& out) {
    // Both checks come before out is touched, so a refused call leaves it unchanged.
    if (!folder.IsValid()) return kInvalidObject;
    if (name.Length() == 0) return kBadParameter;
    const zCString text = FileInFolder(folder, name);
    return folder.IsOSPath() ? out.SetOSPath(text) : out.AssignPath(text);
}

// ---- rebuilding ----

zResult zCFolderRef::Rebuild(const zCString* first, const zCString* middle, const zCString* name) {
    // A null argument means that the folder's present part is kept. The parts are taken from the
    // text without its closing '/', so that the last one is the folder's own name.
    const zCString text = SplitText(*this);
    const bool folderForm = EndsWith(text, u'/');
    const zCString trimmed = WithoutTrailingSlash(text);
    zCString joined = CocoaJoinPath(first ? *first : PathPart(Part::kFirst, trimmed),
                                    middle ? *middle : PathPart(Part::kMiddle, trimmed),
                                    name ? *name : PathPart(Part::kName, trimmed), zCString(u""));
    // Tested before storing, so an empty result leaves the path unchanged instead of turning it
    // into "/".
    if (joined.Length() == 0) return kBadParameter;
    if (folderForm && !EndsWith(joined, u'/')) joined.Append(u'/');
    return StoreLikeThis(*this, joined);
}

zResult zCFolderRef::SetRoot(const zCString& root) {
    if (!IsValid()) return kInvalidObject;
    if (root.Length() == 0) return kBadParameter;
    return Rebuild(&root, nullptr, nullptr);
}

zResult zCFolderRef::SetFolder(const zCString& folder) {
    if (!IsValid()) return kInvalidObject;
    if (folder.Length() == 0) return kBadParameter;
    return Rebuild(nullptr, &folder, nullptr);
}

zResult zCFolderRef::SetName(const zCString& name) {
    if (!IsValid()) return kInvalidObject;
    if (name.Length() == 0) return kBadParameter;
    return Rebuild(nullptr, nullptr, &name);
}

// ---- tests on the folder ----

bool zCFolderRef::IsWithin(const zCBasePath& other) const {
    zCString outer = other.GetPath();
    zCString inner = GetPath();
    outer.MakeUpper();
    inner.MakeUpper();
    if (SameUnits(outer, inner)) return true;
    // A shorter path cannot begin with the longer one. Otherwise inner is cut to outer's length
    // and compared: "/A/b/c/" lies within "/a/B/". The other path's closing '/' is what keeps
    // "/ab/" from matching "/a/".
    if (outer.Length() > inner.Length()) return false;
    inner.MidInPlace(0, outer.Length());
    outer.MakeLower();
    inner.MakeLower();
    return SameUnits(outer, inner);
}

int32_t zCFolderRef::IsSamePath(const zCBasePath& other) const {
    zCString a = GetPath();
    zCString b = other.GetPath();
    a.MakeUpper();
    b.MakeUpper();
    return SameUnits(a, b) ? 1 : 0;
}

zResult zCFolderRef::Create() {
    // Ends the recursion through the parents. With "/a/" present, creating "/a/b/c/" climbs to
    // "/a/", then makes "/a/b" and "/a/b/c" on the way back. Where no existing ancestor is found,
    // it stops at the root, which has no parent.
    if (Exists()) return kSuccess;
    zCFolderRef parent;
    const zResult found = GetParentFolder(parent);
    if (found != kSuccess) return found;
    (void)parent.Create();  // its failure shows as this folder's own
    // Looked up again once the parents are done, so a folder that has appeared in the meantime
    // counts as success.
    if (PathToFSRef(GetPath(), &fsRef, IsOSPath()) == 0) return kSuccess;
    const zCString folder = WithoutTrailingSlash(SplitText(*this));
    return CocoaCreateDirectory(folder.Data(), folder.Length()) ? kSuccess : kCreateObjectError;
}

bool zCFolderRef::IsWritable() const {
    if (!IsValid()) return false;
    std::string probe = SplitText(*this).ToUTF8();
    // The system calls read the path only up to the first zero unit, so a text holding one would
    // probe a different folder.
    if (probe.find('\0') != std::string::npos) return false;
    if (probe.back() != '/') probe += '/';
    // mkstemp needs the six X at the very end and replaces them in place, so probe holds the real
    // file name for the unlink below.
    probe += ".zorvik-write-probe-XXXXXX";
    // mkstemp makes a new file of a name nobody holds, exclusively: an existing file is
    // never touched.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    const char text[] = "X\n";
    bool ok = ::write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1);
    // The call stands before "&& ok" here and in the next step, so the file is closed and removed
    // even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    ok = ::unlink(probe.c_str()) == 0 && ok;
    return ok;
}

zResult zCFolderRef::LaunchFolder() {
    // The lookup also fills fsRef, whose path is what the launcher receives.
    if (PathToFSRef(GetPath(), &fsRef, IsOSPath()) != 0) return kFileNotFound;
    return host::GetLauncher().Open(fsRef.path) ? kSuccess : kFileNotFound;
}
