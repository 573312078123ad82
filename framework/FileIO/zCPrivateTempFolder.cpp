#include "framework/FileIO/zCPrivateTempFolder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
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

// Deletes the plain files of the open folder; sub-folders, which no private folder has,
// stay.
void DeleteFilesIn(int folder) {
    const int listing = ::dup(folder);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (IsPlainName(entryName)) ::unlinkat(folder, entryName.c_str(), 0);
    }
    ::closedir(dir);
}

// The folder opened and locked for as long as the descriptor stays open; -1 with errno
// set when it cannot be. A folder that a start removed as stale between its making and
// its lock is gone by then (no links left), and is refused too.
int LockFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
    const int error = errno != 0 ? errno : ENOENT;
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

std::string zCPrivateTempFolder::BaseFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string folder = base && base[0] == '/' ? base : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void zCPrivateTempFolder::RemoveStale(const char* prefix) {
    const std::string start = prefix ? prefix : "";
    DIR* base = ::opendir(BaseFolder().c_str());
    if (!base) return;
    const int baseFd = ::dirfd(base);
    while (const dirent* entry = ::readdir(base)) {
        const std::string name = entry->d_name;
        // The names mkdtemp makes: the prefix and six characters.
        if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0) continue;
        const int folder = ::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat info {};
        // The lock is free only once the program that holds it has ended; a folder is
        // marked kept before its lock goes.
        struct stat mark {};
        if (::fstat(folder, &info) == 0 && info.st_uid == ::geteuid() && ::flock(folder, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, kKeptMark, &mark, AT_SYMLINK_NOFOLLOW) != 0) {
            DeleteFilesIn(folder);
            ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
        }
        ::close(folder);
    }
    ::closedir(base);
}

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
    // A folder another start took for stale before it was locked is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string folder = BaseFolder();
        if (folder.back() != '/') folder += '/';
        folder += prefix_ + "XXXXXX";
        if (!::mkdtemp(folder.data())) {
            error_ = errno;
            return kStreamError;
        }
        const int lock = LockFolder(folder);
        if (lock >= 0) {
            path_ = folder;
            lock_ = lock;
            return kSuccess;
        }
        error_ = errno;
        ::rmdir(folder.c_str());
    }
    return kStreamError;
}

zResult zCPrivateTempFolder::CreateFile(const char* stem, const char* suffix, zCFile& file, zCString& name) {
    error_ = 0;
    if (zResult result = Ensure()) return result;
    const std::string tail = suffix ? suffix : "";
    std::string pattern = path_ + "/" + (stem ? stem : "") + "XXXXXX" + tail;
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(tail.size()));
    if (fd < 0) {
        error_ = errno;
        return kStreamError;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (file.Adopt(fd) != kSuccess) {
        error_ = errno;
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

zResult zCPrivateTempFolder::Keep() {
    if (path_.empty()) return kSuccess;
    zResult result = kSuccess;
    const int mark = ::openat(lock_, kKeptMark, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark < 0) {
        error_ = errno;
        result = kStreamError;
    } else {
        ::close(mark);
    }
    // Only now may a start see the lock free.
    ::close(lock_);
    lock_ = -1;
    path_.clear();
    return result;
}

void zCPrivateTempFolder::Remove() {
    if (path_.empty()) return;
    // Only our own files are inside: one level, no sub-folders. The folder is held open
    // for its lock from its making on.
    if (lock_ >= 0) DeleteFilesIn(lock_);
    ::rmdir(path_.c_str());
    path_.clear();
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}
