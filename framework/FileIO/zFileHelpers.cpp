/*
 * Opens streams on path objects, asking through a dialog when a reference is empty, and moves
 * whole contents between memory files, streams and folders. The open functions end in zCFile::Open
 * and the load functions in LoadMemFileFromFile. Saving to a path runs SaveMemFile between the
 * Begin and Commit of a zCSaveBeside, so the target is replaced only after a complete write.
 * CopyFolder checks the two folders once; CopyFolderContents then walks the tree and hands each
 * pair of opened streams to CopyStream.
 */
#include "framework/FileIO/zFileHelpers.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/FileIO/zCFileDlg.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zCocoaFileIO.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zError.h"

namespace {

constexpr int32_t kCopyChunk = 0x40000;

// The memory file's bytes: its block's data for its whole length.
const uint8_t* MemoryData(zCMemFile& memory) {
    CMemBlock* block = memory.GetBlock();
    return block ? static_cast<const uint8_t*>(block->data) : nullptr;
}

// Deletes what the listings handed over that nobody has taken yet.
struct ListedEntries {
    zCArray<zCFRef*> files;
    zCArray<zCFolderRef*> folders;
    // Runs on every way out of CopyFolderContents, early error returns included, so an entry
    // deleted there by hand would be deleted twice.
    ~ListedEntries() {
        for (int32_t i = 0; i < files.size; ++i) delete files.data[i];
        for (int32_t i = 0; i < folders.size; ++i) delete folders.data[i];
    }
};

// A listed folder that is really a link to one: copying through it could loop forever.
bool IsLink(const zCFolderRef& folder) {
    // lstat follows a link whose path ends in '/', so the separators must come off first or no
    // link would be recognised. The size test keeps "/" from becoming empty.
    std::string text = folder.GetPath().ToUTF8();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    struct stat info {};
    return ::lstat(text.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

zResult OpenFileAtPath(zCFile& stream, const zCFPath& path, int32_t mode) {
    if (!path.IsValid()) return kBadParameter;
    return stream.Open(path, mode);
}

zResult OpenFileAtRelative(zCFile& stream, const zCFRelative& file, int32_t mode) {
    return OpenFileAtPath(stream, file, mode);
}

zResult OpenRelativeFile(zCFile& stream, const zCString& relative, int32_t mode, int32_t baseSelector) {
    return OpenFileAtRelative(stream, zCFRelative(relative, baseSelector), mode);
}

zResult OpenAppRelativeFile(zCFile& stream, const zCString& relative, int32_t mode) {
    return OpenFileAtRelative(stream, zCFRelative(relative, 0), mode);
}

zResult ChooseOpenFile(zCFRef& file, zCFTypeList* list) {
    zCFileDlg dialog;
    // The dialog works on a copy of the path text, so a cancelled dialog leaves the reference as
    // it was.
    zCString path = file.GetPathString();
    const zResult result = dialog.RunOpenDialog(path, list);
    if (result != kSuccess) return result;
    if (path.Length() == 0) return kBadParameter;
    // The chosen path is the system's text: kept whole.
    (void)file.SetOSPath(path);  // only out of memory fails: the text is then left short
    // The result of SetOSPath is dropped, so the reference itself is tested to see whether it
    // holds a path.
    return file.IsValid() ? kSuccess : kBadParameter;
}

zResult ChooseSaveFile(zCFRef& file, zCFTypeList* list) {
    zCFileDlg dialog;
    // Here the dialog gets the reference itself, unlike in ChooseOpenFile, so it is the dialog
    // that sets the chosen file.
    const zResult result = dialog.RunSaveDialog(file, list);
    if (result == kSuccess && !file.IsValid()) return kBadParameter;
    return result;
}

zResult OpenOrChooseFile(zCFile& stream, zCFRef& file, zCFTypeList* list, int32_t mode) {
    // The dialog's choice stays in the caller's reference, so the next call with it opens the same
    // file without asking.
    if (!file.IsValid()) {
        const zResult result = ChooseOpenFile(file, list);
        if (result != kSuccess) return result;
    }
    if (!file.IsValid()) return kBadParameter;
    return stream.Open(file, mode);
}

zResult SaveOrChooseFile(zCFile& stream, zCFRef& file, zCFTypeList* list, int32_t mode) {
    if (!file.IsValid()) {
        const zResult result = ChooseSaveFile(file, list);
        if (result != kSuccess) return result;
    }
    if (!file.IsValid()) return kBadParameter;
    // Only the mode decides what happens to an existing file's contents; going through the save
    // dialog does not by itself empty it.
    return stream.Open(file, mode);
}

zResult SaveMemFile(zCMemFile& memory, zCFile& stream) {
    if (!stream.IsOpen()) {
        ReportError(kBadParameter, "Invalid file passed to SaveMemFile.");
        return kBadParameter;
    }
    const uint8_t* data = MemoryData(memory);
    int64_t left = memory.GetSize();
    // A write of 0 bytes goes first, so that an empty memory file, which never enters the loop,
    // still returns the stream's own result.
    zResult result = stream.WriteBytes(data, 0);
    while (result == kSuccess && left > 0) {
        // The size is 64-bit but WriteBytes takes a 32-bit count. 3 GiB, 3221225472 bytes, goes
        // out as 2147483647 and then 1073741825.
        const int32_t count = int32_t(std::min<int64_t>(left, INT_MAX));
        result = stream.WriteBytes(data, count);
        data += count;
        left -= count;
    }
    return result;
}

zResult SaveMemFileToPath(zCMemFile& memory, const zCBasePath& path) {
    zCSaveBeside beside;
    zCFile stream;
    // Begin opens the stream on the new file, so it must come before the write. The condition
    // relies on kSuccess being 0.
    if (const zResult result = beside.Begin(path, stream)) return result;
    // Returning without Commit is what leaves the previous file in place.
    if (SaveMemFile(memory, stream) != kSuccess) return kStreamError;
    return beside.Commit(stream);
}

zResult SaveMemFileToRelative(zCMemFile& memory, const zCString& relative) {
    zCFRelative file;
    const zResult result = file.SetPath(relative);
    if (result != kSuccess) {
        std::string message = "Failed to set file reference:\n";
        message += relative.ToSystemCString();
        ReportError(result, message.c_str());
        return result;
    }
    return SaveMemFileToPath(memory, file);
}

zResult LoadMemFileFromFile(zCMemFile& memory, zCFile* stream) {
    if (!stream || !stream->IsOpen()) return kBadParameter;
    const int32_t length = stream->GetLength();
    if (length < 0) return kOutOfMemory;
    const zResult grown = memory.Extend(length);
    if (grown != kSuccess) return grown;
    CMemBlock* block = memory.GetBlock();
    // The block is fetched after Extend so that it is the grown one. Having no data is fine only
    // for an empty file; otherwise there would be nowhere to read to.
    if (!block || !block->data) return length == 0 ? kSuccess : kOutOfMemory;
    // The count is the length of the whole file, so the stream must stand at its start for that
    // many bytes to be there.
    return stream->ReadBytes(block->data, length);
}

zResult LoadMemFileFromPath(zCMemFile& memory, const zCFPath* path) {
    if (!path || !path->IsValid()) return kBadParameter;
    zCFile stream;
    const zResult opened = stream.Open(*path, zCFile::kReadOnly);
    if (opened != kSuccess) return opened;
    return LoadMemFileFromFile(memory, &stream);
}

// A null reference stays null when converted to the base pointer, so the test in
// LoadMemFileFromPath covers it.
zResult LoadMemFileFromRef(zCMemFile& memory, const zCFRef* file) { return LoadMemFileFromPath(memory, file); }

zResult LoadMemFileFromRelative(zCMemFile& memory, const zCString& relative) {
    const zCFRelative file(relative, 0);
    // Tested here although LoadMemFileFromPath tests again, because an empty relative path has its
    // own result, not kBadParameter.
    if (!file.IsValid()) return kCreateObjectError;
    return LoadMemFileFromPath(memory, &file);
}

zResult CopyStream(zCStream& input, zCStream& output) {
    // Taken once before copying, so bytes added to the input meanwhile are not chased.
    const int64_t total = input.GetLength64();
    zResult result = input.Rewind();
    if (result != kSuccess) return result;
    void* buffer = nullptr;
    int64_t copied = 0;
    while (result == kSuccess && !input.IsAtEnd() && copied < total) {
        // 600000 bytes go in steps of 262144, 262144 and 75712. The last step is cut to what is
        // left, so no read asks for bytes beyond the total.
        const int32_t chunk = int32_t(std::min<int64_t>(kCopyChunk, total - copied));
        // The new pointer is kept apart from buffer: if resizing fails, buffer still holds the
        // earlier block and is freed at the end.
        void* resized = buffer ? gReallocHook(buffer, size_t(chunk)) : gAllocHook(size_t(chunk), 0);
        if (!resized) {
            result = kOutOfMemory;
            break;
        }
        buffer = resized;
        result = input.ReadBytes(buffer, chunk);
        if (result == kSuccess) result = output.WriteBytes(buffer, chunk);
        copied += chunk;
    }
    if (buffer) gFreeHook(buffer);
    return result;
}

namespace {

zResult CopyFolderContents(const zCFolderRef& source, const zCFolderRef& target, bool recurse) {
    zCFile reader;
    zCFile writer;
    ListedEntries listed;
    // The listing is complete before anything is written, so files this level creates do not turn
    // up in its own loop.
    const zResult listedResult = ListFolderContents(source, &listed.files, &listed.folders);
    if (listedResult != kSuccess) return listedResult;
    for (int32_t i = 0; i < listed.files.size; ++i) {
        zCFRef& file = *listed.files.data[i];
        // A reference that is set opens without a dialog; the null list means no type filter if
        // one were shown.
        zResult result = OpenOrChooseFile(reader, file, nullptr, zCFile::kReadOnly);
        if (result != kSuccess) return result;
        zCFRef copy;
        target.GetFileRef(file.GetFileName(), copy);
        result = SaveOrChooseFile(writer, copy, nullptr, zCFile::kWriteTruncate);
        if (result == kSuccess) result = CopyStream(reader, writer);
        // The first error ends the copy at every level, and what was copied before it stays in the
        // target.
        if (result != kSuccess) return result;
    }
    if (!recurse) return kSuccess;
    for (int32_t i = 0; i < listed.folders.size; ++i) {
        const zCFolderRef& sub = *listed.folders.data[i];
        if (IsLink(sub)) continue;
        zCFolderRef* made = target.NewSubFolderRef(sub.GetName());
        if (!made) return kOutOfMemory;
        // The folder must exist before the recursion, which opens files for writing inside it.
        zResult result = CreateFolder(*made);
        if (result == kSuccess) result = CopyFolderContents(sub, *made, recurse);
        // Deleted before the result is tested, so both the error return and the next round leave
        // nothing behind.
        delete made;
        if (result != kSuccess) return result;
    }
    return kSuccess;
}

}  // namespace

zResult CopyFolder(const zCFolderRef& source, const zCFolderRef& target, bool recurse) {
    if (!source.IsValid()) return kGenericFailure;
    if (!source.Exists()) return kSuccess;
    // Onto itself every file would be emptied before it is read; into a sub-folder the
    // copy would meet its own copy at every level.
    const zCString from = source.GetPathString(), to = target.GetPathString();
    // Without recurse, only the same folder is refused, which shows as each lying inside the
    // other. Copying "/a" to "/a/b" then passes, since "/a" is not inside "/a/b"; with recurse the
    // first test alone refuses it.
    if (CocoaPathInside(from.Data(), from.Length(), to.Data(), to.Length()) &&
        (recurse || CocoaPathInside(to.Data(), to.Length(), from.Data(), from.Length())))
        return kBadParameter;
    return CopyFolderContents(source, target, recurse);
}
