#include "framework/FileIO/zCPrivateTempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "framework/core/stream/zCFile.h"

namespace {

// The folders alive now, removed at exit when their owners were never destroyed. Never
// freed, so that it is still there for the exit handler and for owners destroyed late.
std::set<zCPrivateTempFolder*>& LiveFolders() {
    static auto* folders = new std::set<zCPrivateTempFolder*>;
    return *folders;
}

void RemoveLiveFolders() {
    for (zCPrivateTempFolder* folder : LiveFolders()) folder->Remove();
}

void RegisterAtExit() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(RemoveLiveFolders); });
}

// Only plain names made here: no separator, no parent reference.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

zCPrivateTempFolder::zCPrivateTempFolder(const char* prefix) : prefix_(prefix ? prefix : "") {
    RegisterAtExit();
    LiveFolders().insert(this);
}

zCPrivateTempFolder::~zCPrivateTempFolder() {
    Remove();
    LiveFolders().erase(this);
}

zResult zCPrivateTempFolder::Ensure() {
    if (!path_.empty()) return kSuccess;
    const char* base = std::getenv("TMPDIR");
    std::string folder = base && base[0] == '/' ? base : "/tmp";
    if (folder.back() != '/') folder += '/';
    folder += prefix_ + "XXXXXX";
    if (!::mkdtemp(folder.data())) return kStreamError;
    path_ = folder;
    return kSuccess;
}

zResult zCPrivateTempFolder::CreateFile(const char* stem, const char* suffix, zCFile& file, zCString& name) {
    if (zResult result = Ensure()) return result;
    const std::string tail = suffix ? suffix : "";
    std::string pattern = path_ + "/" + (stem ? stem : "") + "XXXXXX" + tail;
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(tail.size()));
    if (fd < 0) return kStreamError;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (file.Adopt(fd) != kSuccess) {
        ::unlink(pattern.c_str());
        return kStreamError;
    }
    name.AssignUTF8(pattern.substr(path_.size() + 1));
    return kSuccess;
}

zResult zCPrivateTempFolder::OpenFile(const zCString& name, zCFile& file) {
    const std::string plain = name.ToUTF8();
    if (path_.empty() || !IsPlainName(plain)) return kInvalidFile;
    const int fd = ::open((path_ + "/" + plain).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return kInvalidFile;
    return file.Adopt(fd);
}

void zCPrivateTempFolder::DeleteFile(const zCString& name) {
    const std::string plain = name.ToUTF8();
    if (path_.empty() || !IsPlainName(plain)) return;
    ::unlink((path_ + "/" + plain).c_str());
}

void zCPrivateTempFolder::Remove() {
    if (path_.empty()) return;
    // Only our own files are inside: one level, no sub-folders.
    if (DIR* dir = ::opendir(path_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string entryName = entry->d_name;
            if (IsPlainName(entryName)) ::unlink((path_ + "/" + entryName).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path_.c_str());
    path_.clear();
}
