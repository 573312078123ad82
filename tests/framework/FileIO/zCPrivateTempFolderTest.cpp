#include "framework/FileIO/zCPrivateTempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string Contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A start removes only the folders that programs killed part-way left behind, with their
// files: folders it knows as made here by their mark and holding only files it writes.
// It leaves the folders of programs that run (another one, and its own), kept ones, and
// whole whatever is no such folder: the user's own of a name that fits, one holding a
// sub-folder or a file of another name.
TEST(PrivateTempFolder, RemovingStaleFoldersTakesOnlyThoseOfProgramsThatHaveEnded) {
    TempFolder base;
    ScopedEnv tmp("TMPDIR", base.Path().c_str());
    using Ends = OtherProgramFolder::Ends;
    OtherProgramFolder killed("KVO", Ends::kKilled);
    OtherProgramFolder running("KVO", Ends::kRunning);
    OtherProgramFolder kept("KVO", Ends::kKeptThenKilled);
    OtherProgramFolder withSubFolder("KVO", Ends::kKilled);
    OtherProgramFolder withOtherFile("KVO", Ends::kKilled);
    OtherProgramFolder otherKind("KVO", Ends::kKilled, "KVU", ".tmp");
    zCPrivateTempFolder own("KVO");
    zCFile file;
    zCString name;
    ASSERT_EQ(own.CreateFile("painting", ".kvp", file, name), kSuccess);
    for (const OtherProgramFolder* other : {&killed, &running, &kept, &withSubFolder, &withOtherFile, &otherKind})
        ASSERT_FALSE(other->Folder().empty());
    ASSERT_EQ(::mkdir((withSubFolder.Folder() + "/sketches").c_str(), 0700), 0);
    std::ofstream(withOtherFile.Folder() + "/notes.txt") << "x";
    // The user's own folders of names that fit, and what is no folder of this kind.
    ASSERT_EQ(::mkdir(base.File("KVObackup").c_str(), 0700), 0);
    std::ofstream(base.File("KVObackup/notes.txt")) << "x";
    ASSERT_EQ(::mkdir(base.File("KVOempty").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(base.File("KVOtoolong1").c_str(), 0700), 0);
    std::ofstream(base.File("KVOabcdef")) << "x";

    zCPrivateTempFolder::RemoveStale("KVO", "painting", ".kvp");

    // The file the other program wrote in its folder.
    const auto painting = [](const OtherProgramFolder& other) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(other.Folder(), error))
            if (entry.path().filename().string().rfind("painting", 0) == 0) return entry.path().string();
        return other.Folder() + "/painting?";
    };
    const struct {
        const char* name;
        std::string path;  // a file inside the folder, when it stays whole
        bool kept;
    } rows[] = {
        {"a killed program's", killed.Folder(), false},
        {"a running program's", painting(running), true},
        {"a kept one", painting(kept), true},
        {"this program's own", own.Path() + "/" + name.ToUTF8(), true},
        {"one holding a sub-folder", painting(withSubFolder), true},
        {"one holding a file of another name", painting(withOtherFile), true},
        {"one holding files of another kind", otherKind.Folder(), true},
        {"the user's own", base.File("KVObackup/notes.txt"), true},
        {"the user's own, empty", base.File("KVOempty"), true},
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
    zCPrivateTempFolder::RemoveStale("KVO", "painting", ".kvp");
    zCPrivateTempFolder::RemoveStale("KVO", "painting", ".kvp");
    EXPECT_TRUE(Exists(keptFile));
}

// A file moved out of the folder takes the name asked for, or the first numbered one free,
// never replacing a file there; the folder keeps it when the target cannot take it.
TEST(PrivateTempFolder, AFileMovedOutNeverReplacesOneThere) {
    TempFolder base;
    ScopedEnv tmp("TMPDIR", base.Path().c_str());
    TempFolder target;
    std::ofstream(target.File("saved.kvp")) << "user's";
    zCPrivateTempFolder folder("KVO");
    const struct {
        const char* name;
        std::string target;
        std::string moved;  // empty: not moved
    } rows[] = {
        {"the name taken", target.Path(), target.File("saved 2.kvp")},
        {"the next name taken too", target.Path(), target.File("saved 3.kvp")},
        {"no such folder", target.File("missing"), ""},
    };
    for (const auto& row : rows) {
        zCFile file;
        zCString name;
        ASSERT_EQ(folder.CreateFile("painting", ".kvp", file, name), kSuccess);
        ASSERT_EQ(file.WriteBytes("copy", 4), kSuccess);
        std::string moved;
        const zResult r = folder.MoveFileOut(name, row.target, "saved", ".kvp", moved);
        EXPECT_EQ(r, row.moved.empty() ? kStreamError : kSuccess) << row.name;
        EXPECT_EQ(moved, row.moved) << row.name;
        EXPECT_EQ(Exists(folder.Path() + "/" + name.ToUTF8()), row.moved.empty()) << row.name;
        if (!row.moved.empty()) EXPECT_EQ(Contents(row.moved), "copy") << row.name;
    }
    EXPECT_EQ(Contents(target.File("saved.kvp")), "user's");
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
