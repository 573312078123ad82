/*
 * Turns path objects into text, hands that text to the Cocoa bridge calls and translates the
 * answers into zResult codes. Overloads for zCFRef and zCFRelative share templates or the
 * path-text functions, so both kinds follow the same rules. Deleting a file and making a folder
 * test for existence first, as there may be nothing to do. Targets inside a folder are built by
 * joining texts, so the slash between folder and name must be settled before the bridge is called.
 */
#include "framework/FileIO/zFileOperations.h"

#include <cerrno>

#include "framework/FileIO/zAppFolders.h"
#include "framework/FileIO/zCocoaFileIO.h"
#include "framework/FileIO/zPathConversion.h"
#include "framework/core/stream/zCFile.h"

namespace {

// One body for both kinds of file object: each acts at its GetPathString.
template <class File>
int32_t ExistsAt(const File& file) {
    const zCString text = file.GetPathString();
    return CocoaPathExists(text.Data(), text.Length());
}

template <class File>
zResult DeleteAt(const File& file) {
    if (!FileExists(file)) return kSuccess;
    return DeletePath(file.GetPathString());
}

// The file's own name: its name without extension, then the extension when it has one.
zCString OwnName(const zCFPath& file) {
    zCString name = file.GetNameWithoutExtension();
    name += file.GetExtension();
    return name;
}

template <class File>
zResult CopyIntoFolder(const File& source, const zCBasePath& folder, bool failIfExists) {
    zCString target = folder.GetPath();
    // The name goes straight behind the folder text with no separator: "/b/" and "a.txt" give
    // "/b/a.txt", while "/b" would give "/ba.txt".
    const zResult appended =
        target.Append(source.GetExtension().Length() == 0 ? source.GetNameWithoutExtension() : source.GetFileName());
    // A target cut short for want of memory would be the folder itself.
    if (appended != kSuccess) return appended;
    return CopyPath(source.GetPathString(), target, failIfExists);
}

template <class File>
zResult MoveRenamed(const File& source, const zCBasePath& folder, const zCString& name) {
    // Built like the copy target, so the folder text must bring its own trailing '/'. There is no
    // overwrite choice: MovePath refuses an existing target.
    zCString target = folder.GetPath();
    if (const zResult appended = target.Append(name.Length() > 0 ? name : OwnName(source)); appended != kSuccess)
        return appended;
    return MovePath(source.GetPathString(), target);
}

}  // namespace

zResult DeletePath(const zCString& path) {
    return CocoaDeletePath(path.Data(), path.Length()) ? kSuccess : kStreamError;
}

zResult CopyPath(const zCString& source, const zCString& target, bool failIfExists) {
    // Zero matches no case below, so a failure for which the bridge sets no reason ends in the
    // default branch.
    int why = 0;
    if (CocoaCopyPath(source.Data(), source.Length(), target.Data(), target.Length(), failIfExists, &why)) return kSuccess;
    // Only the default branch notes a write error. A full disk (ENOSPC) goes there, while a
    // missing source returns its own code and notes nothing.
    switch (why) {
        case ENOENT: return kFileNotFound;
        case EEXIST: return kFileExists;
        case ENOTDIR: return kPathNameError;
        case EINVAL: return kBadParameter;
        case ENOMEM: return kOutOfMemory;
        default:
            // The writing failed: the caller tells the system's reason (a full disk, no
            // permission) as a failed write's.
            NoteFileWriteError(why);
            return kStreamError;
    }
}

zResult MovePath(const zCString& source, const zCString& target) {
    // No errno comes back from this call, so a caller cannot tell a missing source from an
    // existing target.
    return CocoaMovePath(source.Data(), source.Length(), target.Data(), target.Length()) ? kSuccess : kBadParameter;
}

int32_t FileExists(const zCFRef& file) { return ExistsAt(file); }
int32_t FileExists(const zCFRelative& file) { return ExistsAt(file); }

int32_t FolderExists(const zCBasePath& path) {
    const zCString text = path.GetPath();
    return CocoaPathExists(text.Data(), text.Length());
}

int32_t RelativeFileExists(const zCString& relative, int32_t baseSelector) {
    const zCFRelative file(relative, baseSelector);
    // The zCBasePath test looks at the GetPath text, where FileExists would use GetPathString.
    return FolderExists(file);
}

int32_t RelativeFolderExists(const zCString& name, int32_t baseSelector) {
    zCString joined = GetAppBasePath(baseSelector);
    zCString relative(name);
    // Converted before the slash tests, so a leading ':' counts as a leading '/'.
    relative.ReplaceChar(u':', u'/');
    const bool baseSlash = joined.Length() > 0 && joined[joined.Length() - 1] == u'/';
    const bool nameSlash = relative.Length() > 0 && relative[0] == u'/';
    // One slash is kept at the joint: "/a/" with "/b" loses one, "/a" with "b" gains one, and both
    // give "/a/b". When just one side has it, nothing changes.
    if (baseSlash && nameSlash) {
        relative.DeleteLeft(1);
    } else if (!baseSlash && !nameSlash) {
        joined.Append(u'/');
    }
    joined += relative;
    return FolderExists(zCFolderRef(joined));
}

zResult CreateFolder(zCFolderRef& folder) {
    if (FolderExists(folder)) return kSuccess;
    zFSRef parent;
    // The folder's own IsOSPath flag decides whether ':' in the parent text is a separator or part
    // of a name.
    if (PathToFSRef(folder.GetParentPath(), &parent, folder.IsOSPath()) != 0) return kCreateObjectError;
    const zCString name = folder.GetName();
    // Without a name the target would be the parent itself.
    if (name.Length() == 0) return kCreateObjectError;
    zCString target(u"");
    target.AssignUTF8(parent.path);
    // A parent of "/" already ends in the separator and gives "/x"; "/a" needs one and gives
    // "/a/x".
    if (target.Length() == 0 || target[target.Length() - 1] != u'/') target.Append(u'/');
    if (const zResult appended = target.Append(name); appended != kSuccess) return appended;
    return CocoaCreateDirectory(target.Data(), target.Length()) ? kSuccess : kCreateObjectError;
}

zResult CreateRelativeFolder(const zCString& name, int32_t baseSelector) {
    zCFolderRef folder;
    (void)folder.SetRelative(name, baseSelector);  // only out of memory fails: the text is then left short
    return CreateFolder(folder);
}

zResult DeleteFile(const zCFRef& file) { return DeleteAt(file); }
zResult DeleteFile(const zCFRelative& file) { return DeleteAt(file); }

zResult DeleteRelativeFile(const zCString& relative) { return DeleteFile(zCFRelative(relative, 0)); }

zResult DeleteFolderFile(const zCFolderRef& folder, const zCString& name) {
    zCFRef* file = folder.NewFileRef(name);
    if (!file) return kStreamError;
    const zResult result = DeleteFile(*file);
    delete file;
    return result;
}

zResult CopyFile(const zCFRef& source, const zCFRef& target, bool failIfExists) {
    return CopyPath(source.GetPathString(), target.GetPathString(), failIfExists);
}
zResult CopyFile(const zCFRelative& source, const zCFRelative& target, bool failIfExists) {
    return CopyPath(source.GetPathString(), target.GetPathString(), failIfExists);
}

zResult MoveFile(const zCFRef& source, const zCFRef& target) {
    return MovePath(source.GetPathString(), target.GetPathString());
}
zResult MoveFile(const zCFRelative& source, const zCFRelative& target) {
    return MovePath(source.GetPathString(), target.GetPathString());
}

zResult CopyFileToFolder(const zCFRef& source, const zCBasePath& folder, bool failIfExists) {
    return CopyIntoFolder(source, folder, failIfExists);
}
zResult CopyFileToFolder(const zCFRelative& source, const zCBasePath& folder, bool failIfExists) {
    return CopyIntoFolder(source, folder, failIfExists);
}

zResult MoveFileRenamed(const zCFRef& source, const zCBasePath& folder, const zCString& name) {
    return MoveRenamed(source, folder, name);
}
zResult MoveFileRenamed(const zCFRelative& source, const zCBasePath& folder, const zCString& name) {
    return MoveRenamed(source, folder, name);
}

zResult ListFolderContents(const zCBasePath& folder, zCArray<zCFRef*>* files, zCArray<zCFolderRef*>* folders) {
    zCString base = folder.GetPath();
    // Entries are set as system paths further down, so separators must be settled here; in a
    // system path ':' belongs to a name and stays.
    if (!folder.IsOSPath()) base.ReplaceChar(u':', u'/');
    char16_t** names = nullptr;
    uint8_t* isFolder = nullptr;
    int32_t count = 0;
    if (!CocoaListDirectory(base.Data(), base.Length(), &names, &isFolder, &count) || !names) return kSuccess;
    for (int32_t i = 0; i < count; ++i) {
        if (!names[i]) continue;
        zCString entry(base);
        entry += names[i];
        if (isFolder[i] && folders) {
            auto* sub = new zCFolderRef;
            if (!sub) continue;
            (void)sub->SetOSPath(entry);
            // The list takes the object over only when Add succeeds; after a failure it still
            // belongs to this loop.
            if (folders->Add(sub) != kSuccess) delete sub;
        } else if (files) {
            auto* file = new zCFRef;
            if (!file) continue;
            (void)file->SetOSPath(entry);  // only out of memory fails: the text is then left short
            if (files->Add(file) != kSuccess) delete file;
        }
    }
    // The arrays from the bridge are freed here, the names first because their pointers live in
    // the outer array. Entries skipped as null need no test, since delete[] accepts null.
    for (int32_t i = 0; i < count; ++i) delete[] names[i];
    delete[] names;
    delete[] isFolder;
    return kSuccess;
}
