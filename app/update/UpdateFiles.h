#pragma once
// The file-system side of the online update: which names a server may give, files
// written beside their target and put in place only when whole, and installing beneath
// the application's contents folder without following links.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"
#include "framework/host/signature.h"

// The most bytes of one name.
constexpr size_t kUpdateNameMaxBytes = 255;

// Whether the text is one plain file name: not empty, not "." or "..", no '/', '\',
// ':' or control character, no leading '-', at most 255 bytes of UTF-8.
bool IsSafeUpdateName(const zCString& name);

// Splits a ':'-separated relative folder and a name into their components; false when
// any component is not a safe name (an empty folder gives none of its own).
bool SplitUpdatePath(const zCString& folder, const zCString& name, std::vector<std::string>& components);

// A new file created exclusively in the target's folder, under a name of its own, that
// replaces the target only at Commit. Dropped uncommitted, it is deleted.
class CBesideFile {
public:
    CBesideFile() = default;
    ~CBesideFile();
    CBesideFile(const CBesideFile&) = delete;
    CBesideFile& operator=(const CBesideFile&) = delete;

    // Creates the file beside the target path (UTF-8) with mode 0644 less the umask;
    // 16 when it cannot be made. The descriptor stays open for writing.
    zResult Create(const std::string& target);
    // The same in the folder open as folderFd (kept by the caller) for the name there.
    zResult CreateAt(int folderFd, const std::string& name);
    // The open descriptor; -1 before Create or after Commit / Discard.
    int Descriptor() const { return fd_; }
    // A second descriptor of the file for reading from its start; -1 on failure.
    int OpenForReading() const;
    // Writes all the bytes; 16 on failure.
    zResult Write(const void* bytes, size_t count);
    // Flushes, closes and renames over the target; 16 on failure (the file is gone then).
    zResult Commit();
    // Closes and deletes the file.
    void Discard();
    // The file's path (UTF-8), for a folder-relative one its name.
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    int folderFd_ = -1;  // AT_FDCWD-like: -100 for a plain path
    std::string path_;
    std::string target_;
};

// Puts the source file's bytes at folder:name beneath the base path, creating missing
// folders; no component may be a link. The bytes go to a file beside the target that
// replaces it when whole, without execute bits. 6 for an unsafe path, 9 when the source
// cannot be read, 16 for a failed write, 19 when a component is a link or no folder.
zResult InstallBeneath(const std::string& base, const zCString& folder, const zCString& name,
                       const std::string& source);

// The folder "kelvran-update" of the user's cache home ($XDG_CACHE_HOME, else
// ~/.cache), made with mode 0700 when missing, where the package an update script uses
// is copied: no one but this user can change a file there, whoever may write to the
// folder the package was saved in. Its open descriptor (the caller closes it) and its
// path ending in '/'; -1 when there is no cache home, or the folder is a link, another
// user's or open to others.
int OpenPrivateUpdateFolder(std::string& path);

// Copies the regular file at source, read through one descriptor and not through a
// link, into the folder as name, after removing the folder's earlier files, and keeps
// the copy only when the bytes read have the digest: 0; 9 when the source cannot be
// read, 17 when its bytes are not those, 16 when the copy cannot be written.
zResult CopyVerifiedPackage(const std::string& source, int folderFd, const std::string& name,
                            const host::Sha256Digest& digest);
