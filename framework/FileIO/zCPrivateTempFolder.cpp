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

#include "framework/FileIO/zCocoaFileIO.h"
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

// Whether the name is one mkstemps makes of stem + "XXXXXX" + suffix.
bool IsMadeFileName(const std::string& name, const std::string& stem, const std::string& suffix) {
    return name.size() == stem.size() + 6 + suffix.size() && name.compare(0, stem.size(), stem) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Whether the open folder is one made here: it holds the mark, as a plain file, and
// besides it only plain files of the names CreateFile(stem, suffix) makes.
bool HoldsOnlyWhatIsMadeHere(int folder, const std::string& stem, const std::string& suffix) {
    const int listing = ::dup(folder);
    if (listing < 0) return false;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    // The copy shares its position with the folder's descriptor: an earlier listing left it
    // at the end.
    ::rewinddir(dir);
    bool marked = false;
    bool onlyOurs = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        const bool plain = ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
        if (plain && name == zCPrivateTempFolder::kMadeMark)
            marked = true;
        else if (!plain || !IsMadeFileName(name, stem, suffix))
            onlyOurs = false;
    }
    ::closedir(dir);
    return marked && onlyOurs;
}

// Deletes the plain files of the open folder, its mark last, so that a sweep cut short
// leaves a folder the next one still knows; sub-folders, which no private folder has,
// stay.
void DeleteFilesIn(int folder) {
    const int listing = ::dup(folder);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (IsPlainName(entryName) && entryName != zCPrivateTempFolder::kMadeMark)
            ::unlinkat(folder, entryName.c_str(), 0);
    }
    ::closedir(dir);
    ::unlinkat(folder, zCPrivateTempFolder::kMadeMark, 0);
}

// Makes the folder's new entries last through a crash; a folder that cannot be synced
// keeps them as the system does.
void SyncFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// The folder opened and locked for as long as the descriptor stays open; -1 with errno
// set when it cannot be, as while a start's sweep looks into it.
int LockFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int error = errno != 0 ? errno : EWOULDBLOCK;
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

void zCPrivateTempFolder::RemoveStale(const char* prefix, const char* stem, const char* suffix) {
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
        // The lock is free only once the program that holds it has ended; a folder loses
        // its mark before its lock goes when it is kept.
        if (::fstat(folder, &info) == 0 && info.st_uid == ::geteuid() && ::flock(folder, LOCK_EX | LOCK_NB) == 0 &&
            HoldsOnlyWhatIsMadeHere(folder, stem ? stem : "", suffix ? suffix : "")) {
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
    // A folder that cannot be locked (a start's sweep looks into it) is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string folder = BaseFolder();
        if (folder.back() != '/') folder += '/';
        folder += prefix_ + "XXXXXX";
        if (!::mkdtemp(folder.data())) {
            error_ = errno;
            return kStreamError;
        }
        const int lock = LockFolder(folder);
        if (lock < 0) {
            error_ = errno;
            ::rmdir(folder.c_str());
            continue;
        }
        // Marked only once locked: a start never takes a folder being made for stale.
        const int mark = ::openat(lock, kMadeMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (mark < 0) {
            error_ = errno;
            ::rmdir(folder.c_str());
            ::close(lock);
            return kStreamError;
        }
        ::close(mark);
        path_ = folder;
        lock_ = lock;
        return kSuccess;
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
    error_ = 0;
    zResult result = kSuccess;
    if (::unlinkat(lock_, kMadeMark, 0) != 0 && errno != ENOENT) {
        error_ = errno;
        result = kStreamError;
    }
    // Only now may a start see the lock free.
    ::close(lock_);
    lock_ = -1;
    path_.clear();
    return result;
}

zResult zCPrivateTempFolder::MoveFileOut(const zCString& name, const std::string& target, const std::string& stem,
                                         const char* suffix, std::string& moved) {
    error_ = 0;
    const std::string plain = name.ToUTF8();
    if (path_.empty() || !IsPlainName(plain)) return kInvalidFile;
    const int source = ::openat(lock_, plain.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return kInvalidFile;
    // Written under a hidden name first: the file's own name never shows part of it.
    std::string partial = target + "/.moving-XXXXXX";
    const int out = ::mkstemp(partial.data());
    if (out < 0) {
        error_ = errno;
        ::close(source);
        return kStreamError;
    }
    bool written = CocoaCopyRest(source, out) && ::fsync(out) == 0;
    if (!written) error_ = errno != 0 ? errno : EIO;
    ::close(source);
    if (::close(out) != 0 && written) {
        written = false;
        error_ = errno;
    }
    std::string shown;
    for (int number = 1; written && shown.empty() && number < 1000; ++number) {
        const std::string candidate =
            target + "/" + stem + (number > 1 ? " " + std::to_string(number) : std::string()) + (suffix ? suffix : "");
        // A link is made only where no file is: nothing of the user's is replaced.
        if (::link(partial.c_str(), candidate.c_str()) == 0) {
            shown = candidate;
        } else if (errno != EEXIST) {
            error_ = errno;
            written = false;
        }
    }
    ::unlink(partial.c_str());
    if (shown.empty()) {
        if (error_ == 0) error_ = EEXIST;
        return kStreamError;
    }
    SyncFolder(target);
    ::unlinkat(lock_, plain.c_str(), 0);
    moved = shown;
    return kSuccess;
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
