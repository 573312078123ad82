// The file-list mode of the transfer manager: the server's list compared with the
// installed one, changed files put in place beneath the contents folder, and the
// updater program saved under a fresh name.

#include "app/core/CoreMessages.h"
#include "app/update/CKVUTransferManager.h"
#include "app/update/UpdateFiles.h"
#include "framework/FileIO/zAppFolders.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCFile.h"
#include "framework/host/mac_roman.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace {

const zCString& TrimSet() {
    static const zCString set("\t \n\r");
    return set;
}

// The manager's file-list bytes as a memory file.
zResult WriteBytesTo(const CMemBlockT<unsigned char>& bytes, const zCFRelative& path) {
    zCMemFile memory;
    if (bytes.count > 0) {
        if (const zResult r = memory.WriteBytes(bytes.data, int32_t(bytes.count))) return r;
    }
    return SaveMemFileToPath(memory, path);
}

// stem n suffix in the contents folder for the first n = 1, 2, ... that names nothing.
void MakeFreshPath(const char* stem, const char16_t* suffix, zCFRelative& path) {
    for (int32_t n = 1;; ++n) {
        zCString name(stem);
        name.AppendInt(n);
        name += suffix;
        path.Clear();
        (void)path.SetPath(name);
        path.baseSelector = 0;
        if (!path.Exists()) return;
    }
}

}  // namespace

zResult CKVUTransferManager::ParseFileDataLine(const zCString& line, CFileData& record) {
    if (line.Length() > 0 && line[0] == u'*') {
        versionText = line.Mid(1);
        return kSuccess;
    }
    if (line.Length() > 0 && line[0] == u'+') {
        return notes.Add(line.Mid(1));
    }
    zCString folder;
    zCString rest;
    if (line.SplitAt(folder, rest, zCString("|")) != 0) {
        folder = zCString();
        rest = line;
    }
    zCString code;
    zCString name;
    if (rest.SplitAt(code, name, zCString("%")) != 0) {
        code = rest;
        name = zCString();
    }
    folder.Trim(TrimSet());
    code.Trim(TrimSet());
    name.Trim(TrimSet());
    record.folder = folder;
    record.name = name;
    record.fileId = code.Left(2).ToInt();
    record.version = code.Length() > 2 ? code.Mid(2).ToInt() : 0;
    return kSuccess;
}

zResult CKVUTransferManager::LoadLocalFileList() {
    zCFile file;
    if (const zResult r = OpenRelativeFile(file, zCString("kvufiledata.txt"), zCFile::kReadOnly, 0)) return r;
    (void)file.Rewind();  // a memory buffer seeks to its start
    while (!file.IsAtEnd()) {
        zCString line;
        if (const zResult r = file.ReadString(line)) return r;
        line.Trim(TrimSet());
        if (line.Length() == 0) continue;
        localFiles.emplace_back();
        if (const zResult r = ParseFileDataLine(line, localFiles.back())) return r;
    }
    return kSuccess;
}

zResult CKVUTransferManager::ParseFileList(zCMemFile& body) {
    CMemBlock* block = body.GetBlock();
    const int64_t size = body.GetSize();
    if (size > int64_t(kUpdateTextBodyLimit)) return kStreamError;
    fileListBytes.Resize(uint32_t(size), 0);
    if (size > 0 && (!fileListBytes.data || !block)) return kOutOfMemory;
    if (size > 0) std::memcpy(fileListBytes.data, block->data, size_t(size));
    notes.RemoveAll();

    (void)body.Rewind();  // a memory buffer seeks to its start
    uint16_t mark = 0;
    const bool wide = size >= 2 && body.ReadU16(&mark) == kSuccess && (mark == 0xFEFF || mark == 0xFFEF);
    (void)body.Rewind();
    const unsigned char* bytes = size > 0 ? block->data : nullptr;
    // The byte-order mark is no part of the first line.
    int64_t position = wide ? 2 : 0;
    while (position < size) {
        // The next NUL-terminated string, 8-bit or UTF-16 (little-endian) units.
        std::u16string units;
        const int64_t start = position;
        if (wide) {
            while (position + 2 <= size) {
                const char16_t unit = char16_t(bytes[position] | (bytes[position + 1] << 8));
                position += 2;
                if (unit == 0) break;
                units.push_back(unit);
            }
            if (position + 1 == size) position = size;
        } else {
            while (position < size) {
                const unsigned char byte = bytes[position++];
                if (byte == 0) break;
                units.push_back(host::MacRomanToUnicode(byte));
            }
        }
        if (position == start) break;
        zCString text(units.c_str());
        text.Trim(TrimSet());
        if (text.Length() == 0) continue;
        zCArray<zCString> lines;
        text.Split(lines, u'\n');
        for (int32_t i = 0; i < lines.size; ++i) {
            zCString line = lines.data[i].Trimmed(TrimSet());
            if (line.Length() == 0) continue;
            // A version or note line fills no record: it names no file.
            if (line[0] == u'*' || line[0] == u'+') {
                CFileData unused;
                (void)ParseFileDataLine(line, unused);  // read for its side effects only; a bad line fills nothing
                continue;
            }
            serverFiles.emplace_back();
            CFileData& record = serverFiles.back();
            if (const zResult r = ParseFileDataLine(line, record)) return r;
            record.marked = MatchesLocalFile(record) ? 0 : 1;
            record.reserved = 0;
            if (record.name.CompareNoCase(zCString("KELVRANUPDATER.EXE")) == 0 && record.name.Length() == 18) {
                updaterEntry = record;
                serverFiles.pop_back();
            }
        }
    }
    zCArray<zCString> answer;
    if (answer.Add(versionText) != kSuccess) return kOutOfMemory;
    for (int32_t i = 0; i < notes.size; ++i) {
        if (answer.Add(notes.data[i]) != kSuccess) return kOutOfMemory;
    }
    if (const int32_t r = Send(MsgTo::kBackbone, kMsgUpdateResults, this, &answer)) return r;
    state = kAnswerDelivered;
    return kSuccess;
}

int32_t CKVUTransferManager::MatchesLocalFile(const CFileData& record) const {
    for (const CFileData& local : localFiles) {
        if (local.fileId == record.fileId) return local.version == record.version ? 1 : 0;
    }
    return 0;
}

zResult CKVUTransferManager::InstallFile(const CFileData& record) {
    // Only beneath the contents folder, one checked component at a time, no link
    // followed; the copy replaces the target when whole.
    const zResult result = InstallBeneath(GetAppBasePath(0).ToUTF8(), record.folder, record.name,
                                          record.path.GetPath().ToUTF8());
    if (result == kSuccess) ::unlink(record.path.GetPath().ToUTF8().c_str());
    return result;
}

zResult CKVUTransferManager::InstallMarkedFiles() {
    for (const CFileData& record : serverFiles) {
        if (!record.marked) continue;
        if (const zResult r = InstallFile(record)) return r;
    }
    return WriteBytesTo(fileListBytes, zCFRelative(zCString("kvufiledatareplacement.txt"), 0));
}

zResult CKVUTransferManager::SaveUpdaterProgram(zCMemFile& body) {
    zCFRelative path;
    MakeUpdaterProgramPath(path);
    if (!currentItem) currentItem = &updaterEntry;
    CopyRelativePath(path, currentItem->path);
    // Written beside and put in place whole; the program gets no execute bits here.
    CBesideFile out;
    if (const zResult r = out.Create(path.GetPath().ToUTF8())) return r;
    CMemBlock* block = body.GetBlock();
    const int64_t size = body.GetSize();
    if (size > 0 && block) {
        if (const zResult r = out.Write(block->data, size_t(size))) return r;
    }
    return out.Commit();
}

void CKVUTransferManager::MakeUpdaterProgramPath(zCFRelative& path) const {
    MakeFreshPath("KelvranUpdater", u".exe", path);
}

void CKVUTransferManager::MakePackagePath(zCFRelative& path) const { MakeFreshPath("KVUTemp", u".kvu", path); }
