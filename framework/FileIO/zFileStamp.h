#pragma once
// A file as the system last left it: its device and inode, its size and its modification
// time. Two stamps are equal only when the file was neither replaced nor written in
// between; a file that cannot be asked gives a stamp equal to no other.

#include <cstdint>

class zCBasePath;
class zCFile;

struct zFileStamp {
    bool known = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const zFileStamp& other) const {
        return known && other.known && device == other.device && inode == other.inode && size == other.size &&
               modifiedNanoseconds == other.modifiedNanoseconds;
    }
    bool operator!=(const zFileStamp& other) const { return !(*this == other); }
};

// The file at the path (a link is followed, as an open follows it).
zFileStamp FileStampOf(const zCBasePath& path);
// The file the stream has open.
zFileStamp FileStampOf(const zCFile& file);
