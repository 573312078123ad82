#include "framework/FileIO/zCSaveBeside.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "framework/core/stream/zCBasePath.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCString.h"

zCSaveBeside::~zCSaveBeside() { Discard(); }

void zCSaveBeside::Discard() {
    if (syncFd_ >= 0) ::close(syncFd_);
    syncFd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

zResult zCSaveBeside::Begin(const zCBasePath& target, zCFile& stream) {
    Discard();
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
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::string temporary = parent.empty() ? std::string(".") : parent.string();
    temporary += "/.zorvik-save-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? kInvalidFile : kStreamError;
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
    ok = stream.Close() == kSuccess && ok;
    ok = ok && ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        Discard();
        return kStreamError;
    }
    temporary_.clear();
    Discard();
    return kSuccess;
}
