#pragma once
// Saving a file so that its previous content survives any failure: the data goes to a
// new file in the target's folder, which replaces the target only once all of it is
// written and synced. A link at the target keeps pointing at the saved file (the file it
// names is the one replaced); a replaced file keeps its permission bits. A save that is
// not committed removes its file when the object goes.

#include <string>

#include "framework/core/base/zResult.h"

class zCBasePath;
class zCFile;

class zCSaveBeside {
public:
    zCSaveBeside() = default;
    ~zCSaveBeside();
    zCSaveBeside(const zCSaveBeside&) = delete;
    zCSaveBeside& operator=(const zCSaveBeside&) = delete;

    // Opens the stream for writing on a new, empty file beside the target. 6 for an
    // empty or invalid path; 17 when the folder is missing or the target is not a plain
    // file; 16 when the file cannot be made.
    zResult Begin(const zCBasePath& target, zCFile& stream);
    // Syncs and closes the stream and renames its file over the target: 0, or 16 (the
    // target then stays as it was). 6 without a Begin.
    zResult Commit(zCFile& stream);
    // The target's path as the system spells it (a link resolved); empty before Begin.
    const std::string& TargetPath() const { return target_; }

    // Removes the save files that saves killed part-way left in the target's folder:
    // files of this user named exactly as Begin names them that no save holds (each
    // save keeps an exclusive lock on its file until it ends). Begin runs it too.
    static void RemoveStale(const zCBasePath& target);

private:
    void Discard();

    std::string target_;
    std::string temporary_;
    int syncFd_ = -1;
};
