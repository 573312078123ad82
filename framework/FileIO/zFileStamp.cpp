/*
 * Asks the system about a path with stat or about an open stream with fstat, and both answers pass
 * through StampOf. On failure the default stamp comes back, with known still false.
 */
#include "framework/FileIO/zFileStamp.h"

#include <sys/stat.h>

#include <string>

#include "framework/core/stream/zCBasePath.h"
#include "framework/core/stream/zCFile.h"

namespace {

zFileStamp StampOf(const struct stat& info) {
    zFileStamp stamp;
    stamp.known = true;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.size = static_cast<int64_t>(info.st_size);
    // Seconds and nanoseconds join in one count: 2 s and 5 ns give 2000000005, so writes within
    // the same second can still differ.
    stamp.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

zFileStamp FileStampOf(const zCBasePath& path) {
    struct stat info {};
    const std::string system = path.GetPathString().ToUTF8();
    if (system.empty() || ::stat(system.c_str(), &info) != 0) return zFileStamp();
    return StampOf(info);
}

zFileStamp FileStampOf(const zCFile& file) {
    struct stat info {};
    if (file.Descriptor() < 0 || ::fstat(file.Descriptor(), &info) != 0) return zFileStamp();
    return StampOf(info);
}
