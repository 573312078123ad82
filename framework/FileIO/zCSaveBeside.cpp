#include "framework/FileIO/zCSaveBeside.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framework/core/stream/zCBasePath.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCString.h"

namespace {

constexpr char kSavePrefix[] = ".zorvik-save-";
constexpr size_t kSavePrefixLength = sizeof kSavePrefix - 1;
// The characters mkstemp puts in place of its six X.
constexpr size_t kUniqueLength = 6;

bool IsSaveFileName(const char* name) {
    if (std::strncmp(name, kSavePrefix, kSavePrefixLength) != 0) return false;
    const char* unique = name + kSavePrefixLength;
    if (std::strlen(unique) != kUniqueLength) return false;
    for (size_t i = 0; i < kUniqueLength; ++i) {
        const char c = unique[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// The folder a save of the path writes its file in, a link at the path resolved.
std::string SaveFolderOf(std::string path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Removes the folder's entry when it is a plain file of this user that nobody holds
// locked, and is still the file that was locked when it goes.
void RemoveIfStale(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat named {};
        if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlinkat(folder, name, 0);
    }
    ::close(fd);
}

}  // namespace

zCSaveBeside::~zCSaveBeside() { Discard(); }

void zCSaveBeside::RemoveStale(const zCBasePath& target) {
    if (!target.IsValid()) return;
    const std::string path = target.GetPathString().ToUTF8();
    if (path.empty() || path.find('\0') != std::string::npos) return;
    const std::string folder = SaveFolderOf(path);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    const int listFd = ::dup(folderFd);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list && listFd >= 0) ::close(listFd);
    if (list) {
        while (const dirent* entry = ::readdir(list)) {
            if (IsSaveFileName(entry->d_name)) RemoveIfStale(folderFd, entry->d_name);
        }
        ::closedir(list);
    }
    ::close(folderFd);
}

void zCSaveBeside::Discard() {
    if (syncFd_ >= 0) ::close(syncFd_);
    syncFd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

zResult zCSaveBeside::Begin(const zCBasePath& target, zCFile& stream) {
    Discard();
    ClearFileWriteError();
    target_.clear();
    if (!target.IsValid()) return kBadParameter;
    std::string path = target.GetPathString().ToUTF8();
    if (path.empty() || path.find('\0') != std::string::npos) return kBadParameter;
    struct stat info {};
    bool exists = ::lstat(path.c_str(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        // Replacing the link itself would cut it off from the file it names.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
        exists = ::stat(path.c_str(), &info) == 0;
    }
    if (exists && !S_ISREG(info.st_mode)) return kInvalidFile;
    RemoveStale(target);
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    std::string temporary;
    int fd = -1;
    // The file is locked for as long as this save lasts, so that no other save takes it
    // for stale. One removed between its making and its locking is made again.
    for (int attempt = 0; fd < 0 && attempt < 4; ++attempt) {
        temporary = folder + "/" + kSavePrefix + "XXXXXX";
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            NoteFileWriteError(errno);
            return (errno == ENOENT || errno == ENOTDIR) ? kInvalidFile : kStreamError;
        }
        // A folder whose system keeps no such locks saves unlocked (and never removes).
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct stat made {};
        if (taken || ::fstat(fd, &made) != 0 || made.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return kStreamError;
    temporary_ = temporary;
    mode_t mode = 0;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    syncFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (syncFd_ < 0 || ::fchmod(fd, mode) != 0) {
        NoteFileWriteError(errno);
        ::close(fd);
        Discard();
        return kStreamError;
    }
    if (stream.Adopt(fd) != kSuccess) {
        Discard();
        return kStreamError;
    }
    target_ = path;
    return kSuccess;
}

zResult zCSaveBeside::Commit(zCFile& stream) {
    if (temporary_.empty() || syncFd_ < 0) return kBadParameter;
    bool ok = ::fsync(syncFd_) == 0;
    if (!ok) NoteFileWriteError(errno);
    ok = stream.Close() == kSuccess && ok;
    if (ok && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        NoteFileWriteError(errno);
        ok = false;
    }
    if (!ok) {
        Discard();
        return kStreamError;
    }
    temporary_.clear();
    Discard();
    return kSuccess;
}
