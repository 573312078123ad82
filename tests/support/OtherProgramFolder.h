#pragma once
// Another program, forked from the test, that makes a private temporary folder of the
// prefix with a file in it (under the TMPDIR of the moment) and then either is killed,
// leaving both behind, keeps the folder and is killed, or runs on until the object goes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/FileIO/zCPrivateTempFolder.h"
#include "framework/core/stream/zCFile.h"

class OtherProgramFolder {
public:
    enum class Ends { kKilled, kKeptThenKilled, kRunning };

    // The file is named as CreateFile(stem, suffix) names it.
    OtherProgramFolder(const char* prefix, Ends ends, const char* stem = "painting", const char* suffix = ".kvp") {
        const bool killed = ends != Ends::kRunning;
        int toParent[2];
        if (::pipe(toParent) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toParent[0]);
            ::close(release_[1]);
            // The other programs' ends, so that each ends when its own object goes,
            // whatever the order.
            for (const int other : Releases()) ::close(other);
            zCPrivateTempFolder folder(prefix);
            zCFile file;
            zCString name;
            if (folder.CreateFile(stem, suffix, file, name) != kSuccess) ::_exit(1);
            const std::string path = folder.Path() + "\n";
            if (ends == Ends::kKeptThenKilled && folder.Keep() != kSuccess) ::_exit(1);
            if (::write(toParent[1], path.data(), path.size()) < 0) ::_exit(1);
            if (killed) ::raise(SIGKILL);
            char byte = 0;
            (void)!::read(release_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(toParent[1]);
        ::close(release_[0]);
        Releases().push_back(release_[1]);
        char c = 0;
        while (::read(toParent[0], &c, 1) == 1 && c != '\n') path_ += c;
        ::close(toParent[0]);
        if (killed) Reap();
    }
    ~OtherProgramFolder() {
        std::vector<int>& releases = Releases();
        releases.erase(std::remove(releases.begin(), releases.end(), release_[1]), releases.end());
        ::close(release_[1]);
        Reap();
    }
    OtherProgramFolder(const OtherProgramFolder&) = delete;
    OtherProgramFolder& operator=(const OtherProgramFolder&) = delete;

    // The folder's path; empty when it could not be made.
    const std::string& Folder() const { return path_; }

private:
    // The ends that release the programs still running.
    static std::vector<int>& Releases() {
        static std::vector<int> releases;
        return releases;
    }
    void Reap() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    std::string path_;
};
