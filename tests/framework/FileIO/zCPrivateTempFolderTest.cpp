#include "framework/FileIO/zCPrivateTempFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "framework/core/stream/zCFile.h"
#include "tests/support/TempFolder.h"

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// TMPDIR set to the folder while it lives.
class TmpDirScope {
public:
    explicit TmpDirScope(const std::string& folder) {
        if (const char* previous = std::getenv("TMPDIR")) previous_ = previous, had_ = true;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TmpDirScope() {
        if (had_)
            ::setenv("TMPDIR", previous_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TmpDirScope(const TmpDirScope&) = delete;
    TmpDirScope& operator=(const TmpDirScope&) = delete;

private:
    std::string previous_;
    bool had_ = false;
};

// Another program that makes a private folder with a file in it and then either is
// killed, leaving both behind, or runs on until the test lets it go.
class OtherProgram {
public:
    explicit OtherProgram(bool killed) {
        int toParent[2];
        if (::pipe(toParent) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toParent[0]);
            ::close(release_[1]);
            zCPrivateTempFolder folder("KVO");
            zCFile file;
            zCString name;
            if (folder.CreateFile("painting", ".kvp", file, name) != kSuccess) ::_exit(1);
            const std::string path = folder.Path() + "\n";
            if (::write(toParent[1], path.data(), path.size()) < 0) ::_exit(1);
            if (killed) ::raise(SIGKILL);
            char byte = 0;
            (void)!::read(release_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(toParent[1]);
        ::close(release_[0]);
        char c = 0;
        while (::read(toParent[0], &c, 1) == 1 && c != '\n') path_ += c;
        ::close(toParent[0]);
        if (killed) Reap();
    }
    ~OtherProgram() {
        ::close(release_[1]);
        Reap();
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    const std::string& Folder() const { return path_; }

private:
    void Reap() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    std::string path_;
};

// A start removes the private folders that programs killed part-way left behind, with
// their files, and leaves the folders of programs that run (another one, and its own)
// and whatever is no such folder.
TEST(PrivateTempFolder, AStartRemovesTheFoldersOfProgramsThatHaveEndedOnly) {
    TempFolder base;
    TmpDirScope tmp(base.Path());
    OtherProgram killed(true);
    OtherProgram running(false);
    zCPrivateTempFolder own("KVO");
    zCFile file;
    zCString name;
    ASSERT_EQ(own.CreateFile("painting", ".kvp", file, name), kSuccess);
    // Not folders of this kind: another length of name, and a plain file.
    ASSERT_EQ(::mkdir(base.File("KVOtoolong1").c_str(), 0700), 0);
    std::ofstream(base.File("KVOabcdef")) << "x";
    ASSERT_FALSE(killed.Folder().empty());
    ASSERT_FALSE(running.Folder().empty());
    ASSERT_TRUE(Exists(killed.Folder()));

    zCPrivateTempFolder::RemoveStale("KVO");

    const struct {
        const char* name;
        std::string path;
        bool kept;
    } rows[] = {
        {"a killed program's", killed.Folder(), false},
        {"a running program's", running.Folder(), true},
        {"this program's own", own.Path(), true},
        {"a longer name", base.File("KVOtoolong1"), true},
        {"a plain file", base.File("KVOabcdef"), true},
    };
    for (const auto& row : rows) EXPECT_EQ(Exists(row.path), row.kept) << row.name;
    // The folder that stays is still this program's to write in.
    zCFile second;
    EXPECT_EQ(own.CreateFile("painting", ".kvp", second, name), kSuccess);
}

// A folder that cannot be made under TMPDIR answers 16 and the system's reason.
TEST(PrivateTempFolder, AFolderThatCannotBeMadeTellsTheSystemsReason) {
    TempFolder base;
    TmpDirScope tmp(base.File("missing"));
    zCPrivateTempFolder folder("KVO");
    zCFile file;
    zCString name;
    EXPECT_EQ(folder.CreateFile("painting", ".kvp", file, name), kStreamError);
    EXPECT_EQ(folder.LastError(), ENOENT);
    EXPECT_EQ(zCPrivateTempFolder::BaseFolder(), base.File("missing"));
}

}  // namespace
