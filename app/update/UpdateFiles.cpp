/*
 * Writes new content to a dot file in the target's own folder and renames it over the target once
 * it is complete. InstallBeneath turns folder and name into checked components, walks them one
 * open folder at a time and copies the source to the last one. CopyVerifiedPackage hashes the same
 * bytes it copies and commits only on a matching digest. Both go through CopyToEnd and
 * CBesideFile, whose order is create, Write, Commit; leaving before Commit lets the destructor
 * delete the unfinished file.
 */
#include "app/update/UpdateFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/containers/zCArray.h"

namespace {

// With this value the *at calls resolve a relative path against the working directory and ignore
// it for an absolute one, so Commit and Discard serve both Create and CreateAt.
constexpr int kPlainPath = AT_FDCWD;

// A name for the file beside `name` that nobody else picked: a dot, the name and six
// random letters.
std::string BesideName(const std::string& name, uint32_t seed) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string beside(1, '.');
    // The cut keeps the result within the usual 255-byte limit for one name: at most 1 + 200 + 6 +
    // 6 = 213 bytes.
    beside.append(name, 0, 200);
    beside += ".part-";
    // Takes the seed's base-36 digits, lowest first: seed 37 gives "bbaaaa", as 37 % 36 and 37 /
    // 36 are both 1. There are about 2.18 billion endings, fewer than the 32-bit seeds.
    for (int i = 0; i < 6; ++i) {
        beside += kLetters[seed % 36];
        seed /= 36;
    }
    return beside;
}

uint32_t RandomSeed() {
    static std::random_device device;
    return device();
}

// Writes what the descriptor reads up to its end into the file, feeding the hash when
// given: 0, readError when reading fails, or the write's error.
zResult CopyToEnd(int input, CBesideFile& out, host::Sha256Stream* hash, zResult readError) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        // A signal that arrives before any byte was read is no failure, so the read is repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return readError;
        if (got == 0) return kSuccess;
        // Hashing the very buffer that is written makes the digest describe the copy, even if the
        // source changes meanwhile.
        if (hash) hash->Update(reinterpret_cast<const uint8_t*>(buffer), size_t(got));
        if (const zResult r = out.Write(buffer, size_t(got))) return r;
    }
}

}  // namespace

bool IsSafeUpdateName(const zCString& name) {
    if (name.Length() == 0) return false;
    const std::string bytes = name.ToUTF8();
    // The limit counts UTF-8 bytes, not units: 200 times U+00E9 is 400 bytes and is refused. A
    // leading '-' could be read as an option by a program given the name.
    if (bytes.empty() || bytes.size() > kUpdateNameMaxBytes || bytes == "." || bytes == ".." || bytes[0] == '-') {
        return false;
    }
    for (int32_t i = 0; i < name.Length(); ++i) {
        const char16_t unit = name[i];
        // Covers both control ranges and DEL. The ':' has to go because SplitUpdatePath cuts
        // folders at it, and '/' because a component must stay one step of the walk.
        if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0) || unit == u'/' || unit == u'\\' ||
            unit == u':') {
            return false;
        }
    }
    return true;
}

// Folder "a:b" with name "c" gives "a", "b", "c". The name comes last, which InstallBeneath relies
// on. After false the list may hold the parts accepted so far.
bool SplitUpdatePath(const zCString& folder, const zCString& name, std::vector<std::string>& components) {
    components.clear();
    if (folder.Length() > 0) {
        zCArray<zCString> parts;
        folder.Split(parts, u':');
        for (int32_t i = 0; i < parts.size; ++i) {
            if (!IsSafeUpdateName(parts.data[i])) return false;
            components.push_back(parts.data[i].ToUTF8());
        }
    }
    if (!IsSafeUpdateName(name)) return false;
    components.push_back(name.ToUTF8());
    return true;
}

CBesideFile::~CBesideFile() { Discard(); }

zResult CBesideFile::Create(const std::string& target) {
    const size_t slash = target.rfind('/');
    // The folder keeps its slash: "/a/b.txt" gives "/a/" and "b.txt". Without a slash the new path
    // is just the beside name.
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A target ending in '/' names no file. It is refused before Discard, so a file this object
    // already holds is left alone.
    if (name.empty()) return 16;
    Discard();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string path = (slash == std::string::npos ? std::string() : folder) + BesideName(name, RandomSeed());
        // O_EXCL makes the open fail if the name exists, even as a link, so no existing file is
        // truncated or written. Only that clash is worth another random name; other errors end the
        // loop.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ >= 0) {
            folderFd_ = kPlainPath;
            path_ = path;
            target_ = target;
            return kSuccess;
        }
        if (errno != EEXIST) break;
    }
    return 16;
}

// The descriptor is borrowed, not duplicated: it must stay open until Commit or Discard has run,
// the destructor's call included. Both stored names are relative to it.
zResult CBesideFile::CreateAt(int folderFd, const std::string& name) {
    Discard();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string beside = BesideName(name, RandomSeed());
        fd_ = ::openat(folderFd, beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ >= 0) {
            folderFd_ = folderFd;
            path_ = beside;
            target_ = name;
            return kSuccess;
        }
        if (errno != EEXIST) break;
    }
    return 16;
}

int CBesideFile::OpenForReading() const {
    if (fd_ < 0) return -1;
    // The object's own descriptor is write-only, so the file is opened again by name; that also
    // gives the reader its own offset, starting at 0.
    return ::openat(folderFd_, path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

zResult CBesideFile::Write(const void* bytes, size_t count) {
    if (fd_ < 0) return 16;
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        // A write may take only part: if 40000 of 65536 bytes go out, the next round writes the
        // other 25536. Zero counts as failure, as it would otherwise loop forever.
        const ssize_t done = ::write(fd_, at, count);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return 16;
        at += done;
        count -= size_t(done);
    }
    return kSuccess;
}

zResult CBesideFile::Commit() {
    if (fd_ < 0) return 16;
    // The data is flushed before the rename, so that after a crash the target's name does not
    // stand for content that never reached the disk. The close happens even when the flush failed.
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || ::renameat(folderFd_, path_.c_str(), folderFd_, target_.c_str()) != 0) {
        ::unlinkat(folderFd_, path_.c_str(), 0);
        path_.clear();
        return 16;
    }
    // After the rename the beside name is gone; clearing it keeps a later Discard from deleting
    // whatever might bear that name.
    path_.clear();
    return kSuccess;
}

// Resets both fields, so it may be called repeatedly, and after Commit it does nothing.
void CBesideFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlinkat(folderFd_, path_.c_str(), 0);
    path_.clear();
}

zResult InstallBeneath(const std::string& base, const zCString& folder, const zCString& name,
                       const std::string& source) {
    std::vector<std::string> components;
    if (base.empty() || !SplitUpdatePath(folder, name, components)) return kBadParameter;
    // The source is opened before any folder is made, so a missing source leaves no empty folders
    // behind.
    const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (input < 0) return kFileNotFound;
    // The base may itself be reached through a link; only the components beneath it are held to
    // O_NOFOLLOW.
    int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    zResult result = dir < 0 ? kPathNameError : kSuccess;
    // Stops before the last component, which is the file: for "a", "b", "c" it enters "a", then
    // "b". Each step opens relative to the folder already held, so swapping a parent's path midway
    // cannot redirect it.
    for (size_t i = 0; result == kSuccess && i + 1 < components.size(); ++i) {
        const char* part = components[i].c_str();
        int next = ::openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Only a missing folder is created. A link or a plain file fails with another error and
        // ends as kPathNameError.
        if (next < 0 && errno == ENOENT && ::mkdirat(dir, part, 0755) == 0) {
            next = ::openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        ::close(dir);
        // One folder descriptor is held at a time. After a failed step it is -1, which the final
        // close checks for.
        dir = next;
        if (dir < 0) result = kPathNameError;
    }
    if (result == kSuccess) {
        // The target itself may not be a link either: it is replaced, never written through.
        struct stat info;
        // A target that does not exist makes fstatat fail and so passes, as a first install needs.
        if (::fstatat(dir, components.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            result = kPathNameError;
        }
    }
    if (result == kSuccess) {
        // The inner block destroys the beside file before dir is closed, because its cleanup still
        // deletes through that descriptor.
        CBesideFile out;
        result = out.CreateAt(dir, components.back());
        if (result == kSuccess) result = CopyToEnd(input, out, nullptr, kStreamError);
        if (result == kSuccess) result = out.Commit();
    }
    if (dir >= 0) ::close(dir);
    ::close(input);
    return result;
}

int OpenPrivateUpdateFolder(std::string& path) {
    const std::string base = GetCacheHomePath();
    // A fresh account may have no cache home yet, nor the folders above it.
    if (MakeFolderWithParents(base) != kSuccess) return -1;
    const std::string folder = base + "/kelvran-update";
    (void)::mkdir(folder.c_str(), 0700);
    // The mkdir result is ignored, since the folder often exists already; this open and the checks
    // below decide.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    // Checks the opened descriptor rather than the path, so the folder examined is the one
    // returned. Mode 0700 passes; 0750 leaves 0050 after the mask and is refused.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0) {
        ::close(fd);
        return -1;
    }
    path = folder + "/";
    return fd;
}

zResult CopyVerifiedPackage(const std::string& source, int folderFd, const std::string& name,
                            const host::Sha256Digest& digest) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return 16;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the
    // regular-file test then refuses.
    const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (input < 0) return kFileNotFound;
    struct stat info {};
    if (::fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(input);
        return kFileNotFound;
    }
    // Only the package of the latest install is kept.
    if (const int listing = ::dup(folderFd); listing >= 0) {
        // fdopendir takes over the descriptor and closedir closes it, hence the duplicate. A
        // duplicate shares its offset with folderFd, hence the rewind.
        if (DIR* dir = ::fdopendir(listing)) {
            ::rewinddir(dir);
            while (const dirent* entry = ::readdir(dir)) {
                const std::string entryName = entry->d_name;
                // Flag 0 removes files but not subfolders, and failures are ignored. The source is
                // already open, so its bytes stay readable even if its name is removed here.
                if (entryName != "." && entryName != "..") (void)::unlinkat(folderFd, entryName.c_str(), 0);
            }
            ::closedir(dir);
        } else {
            ::close(listing);
        }
    }
    CBesideFile copy;
    host::Sha256Stream hash;
    zResult result = copy.CreateAt(folderFd, name);
    if (result == kSuccess) result = CopyToEnd(input, copy, &hash, kFileNotFound);
    ::close(input);
    // Compared before Commit, so bytes with a wrong digest do not get the final name; the
    // destructor deletes them.
    if (result == kSuccess && hash.Finish() != digest) result = kInvalidFile;
    if (result == kSuccess) result = copy.Commit();
    return result;
}
