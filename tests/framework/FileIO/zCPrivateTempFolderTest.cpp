#include "framework/FileIO/zCPrivateTempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "framework/core/stream/zCFile.h"
#include "tests/support/OtherProgramFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The stale folders removed are those that programs killed part-way left behind, with
// their files, and leaves the folders of programs that run (another one, and its own)
// and whatever is no such folder.
TEST(PrivateTempFolder, RemovingStaleFoldersTakesOnlyThoseOfProgramsThatHaveEnded) {
    TempFolder base;
    ScopedEnv tmp("TMPDIR", base.Path().c_str());
    OtherProgramFolder killed("KVO", true);
    OtherProgramFolder running("KVO", false);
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

// A kept folder outlives the object that made it, with its file where it was, and the
// sweep of every later start leaves it; the object's next file goes into a new folder.
TEST(PrivateTempFolder, AKeptFolderStaysWithItsFilesThroughEverySweep) {
    TempFolder base;
    ScopedEnv tmp("TMPDIR", base.Path().c_str());
    std::string kept;
    std::string keptFile;
    {
        zCPrivateTempFolder folder("KVO");
        zCFile file;
        zCString name;
        ASSERT_EQ(folder.CreateFile("painting", ".kvp", file, name), kSuccess);
        kept = folder.Path();
        keptFile = kept + "/" + name.ToUTF8();
        ASSERT_EQ(folder.Keep(), kSuccess);
        EXPECT_TRUE(folder.Path().empty());
        zCFile next;
        ASSERT_EQ(folder.CreateFile("painting", ".kvp", next, name), kSuccess);
        EXPECT_NE(folder.Path(), kept);
    }
    zCPrivateTempFolder::RemoveStale("KVO");
    zCPrivateTempFolder::RemoveStale("KVO");
    EXPECT_TRUE(Exists(keptFile));
}

// A folder that cannot be made under TMPDIR answers 16 and the system's reason.
TEST(PrivateTempFolder, AFolderThatCannotBeMadeTellsTheSystemsReason) {
    TempFolder base;
    const std::string missing = base.File("missing");
    ScopedEnv tmp("TMPDIR", missing.c_str());
    zCPrivateTempFolder folder("KVO");
    zCFile file;
    zCString name;
    EXPECT_EQ(folder.CreateFile("painting", ".kvp", file, name), kStreamError);
    EXPECT_EQ(folder.LastError(), ENOENT);
    EXPECT_EQ(zCPrivateTempFolder::BaseFolder(), base.File("missing"));
}

}  // namespace
