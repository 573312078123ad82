/*
 * Runs the existence checks, creation, deletion, copying, moving and listing against real files in
 * a temporary folder, and compares both the returned code and what the disk holds afterwards.
 * Absolute paths go in through Ref or Folder. Relative names need a FakeAppFolders object alive
 * during the call, because it supplies the base folders they are joined to. Several tests walk a
 * table of rows inside one folder, so an earlier row or call can leave behind what a later one
 * relies on.
 */
#include "framework/FileIO/zFileOperations.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/DiskFull.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using fileiotest::Folder;
using fileiotest::Read;
using fileiotest::Utf8;
using fileiotest::Write;

zCFRef Ref(const std::string& path) { return zCFRef(Utf8(path)); }

// GoogleTest builds a new fixture object for every test, so each starts with its own folder and
// names such as "into" or "d" can recur without meeting.
class FileOperationsTest : public ::testing::Test {
protected:
    // Only builds the path; the tests create what they need there, and a trailing '/' in the name
    // is kept.
    std::string At(const std::string& name) const { return folder.File(name); }
    TempFolder folder;
};

TEST_F(FileOperationsTest, ExistsTestsSeeFilesAndFoldersAlike) {
    Write(At("f.png"), "x");
    fs::create_directory(At("d"));
    // Held in a named string declared before app, so the pointers handed to app stay valid for as
    // long as app lives.
    const std::u16string base = UnitsOf(Utf8(folder.Path() + "/"));
    FakeAppFolders app(base.c_str(), base.c_str());
    const struct {
        const char* name;
        int32_t exists;
    } rows[] = {{"f.png", 1}, {"d", 1}, {"d/", 1}, {"missing", 0}};
    for (const auto& row : rows) {
        // Neither check looks at the kind of entry: FileExists answers 1 for the folder "d", and
        // FolderExists answers 1 for the file "f.png".
        EXPECT_EQ(FileExists(Ref(At(row.name))), row.exists) << row.name;
        EXPECT_EQ(FolderExists(Ref(At(row.name))), row.exists) << row.name;
        // The same name is now given without its folder and joined to the base, where selector 0
        // must lead to the same entry as the absolute path did.
        EXPECT_EQ(FileExists(zCFRelative(Utf8(row.name), 0)), row.exists) << row.name;
        EXPECT_EQ(RelativeFileExists(Utf8(row.name), 0), row.exists) << row.name;
    }
    EXPECT_EQ(FileExists(zCFRef()), 0) << "an empty path";
    EXPECT_EQ(FolderExists(zCFolderRef()), 0) << "an empty path";
}

TEST_F(FileOperationsTest, RelativeFolderExistsJoinsTheNameToTheBaseFolder) {
    // Presets exists below Contents and not directly below App, so the row {"Presets", 1, 0} shows
    // that the selector really changes the base.
    fs::create_directories(At("App/Contents/Presets"));
    fs::create_directories(At("App/Contents/A/B"));
    const std::u16string contents = UnitsOf(Utf8(At("App/Contents/")));
    const std::u16string location = UnitsOf(Utf8(At("App")));  // no '/' at its end
    FakeAppFolders app(contents.c_str(), location.c_str());
    // Selector 0 starts from App/Contents/ and 1 from App. So "Contents/Presets" with 1 becomes
    // App/Contents/Presets, "A:B" with 0 becomes App/Contents/A/B, and an empty name stands for
    // the base itself. A leading '/' or a closing ':' changes nothing.
    const struct {
        const char* name;
        int32_t selector;
        int32_t exists;
    } rows[] = {
        {"Presets", 0, 1}, {"/Presets", 0, 1},       {"A:B", 0, 1},    {"A:B:", 0, 1}, {"", 0, 1},
        {"Missing", 0, 0}, {"Contents/Presets", 1, 1}, {"/Contents", 1, 1}, {"Presets", 1, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RelativeFolderExists(Utf8(row.name), row.selector), row.exists) << row.name << " " << row.selector;
    }
}

TEST_F(FileOperationsTest, CreateFolderMakesOneLevelOnly) {
    Write(At("file"), "x");
    fs::create_directory(At("there"));
    const struct {
        const char* name;
        zResult result;
        // Kept apart from the result, because success does not prove that a folder is there:
        // "file/" answers kSuccess and stays a file.
        bool folderAfter;
    } rows[] = {
        {"new/", kSuccess, true},
        {"there/", kSuccess, true},
        {"file/", kSuccess, false},  // something has the path already
        {"a/b/c/", kCreateObjectError, false},
    };
    for (const auto& row : rows) {
        zCFolderRef target = Folder(At(row.name));
        EXPECT_EQ(CreateFolder(target), row.result) << row.name;
        EXPECT_EQ(fs::is_directory(At(row.name)), row.folderAfter) << row.name;
    }
    EXPECT_FALSE(fs::exists(At("a"))) << "no missing parent is made";

    const std::u16string contents = UnitsOf(Utf8(folder.Path() + "/"));
    FakeAppFolders app(contents.c_str(), contents.c_str());
    EXPECT_EQ(CreateRelativeFolder(Utf8("there"), 0), kSuccess);
    // The ':' separates levels, so this makes "inner" inside "there". One level is enough, as
    // "there" was created at the start of the test.
    EXPECT_EQ(CreateRelativeFolder(Utf8("there:inner"), 0), kSuccess);
    EXPECT_TRUE(fs::is_directory(At("there/inner")));
}

TEST_F(FileOperationsTest, DeletingCountsAMissingFileAsDeleted) {
    Write(At("a.txt"), "a");
    Write(At("b.txt"), "b");
    Write(At("c.txt"), "c");
    fs::create_directories(At("tree/inner"));
    Write(At("tree/inner/x"), "x");
    // Both base folders are the same, so the calls below do not tell which of the two
    // DeleteRelativeFile starts from.
    const std::u16string contents = UnitsOf(Utf8(folder.Path() + "/"));
    FakeAppFolders app(contents.c_str(), contents.c_str());

    EXPECT_EQ(DeleteFile(Ref(At("missing"))), kSuccess);
    EXPECT_EQ(DeleteFile(Ref(At("a.txt"))), kSuccess);
    EXPECT_EQ(DeleteFile(zCFRelative(Utf8("b.txt"), 0)), kSuccess);
    EXPECT_EQ(DeleteRelativeFile(Utf8("c.txt")), kSuccess);
    EXPECT_EQ(DeleteRelativeFile(Utf8("never.txt")), kSuccess);
    EXPECT_EQ(DeletePath(Utf8(At("tree"))), kSuccess) << "a folder goes with everything in it";
    // The tree went with the call before, so this one meets a missing path and must still succeed.
    EXPECT_EQ(DeletePath(Utf8(At("tree"))), kSuccess);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "tree"}) EXPECT_FALSE(fs::exists(At(name))) << name;

    fs::create_directory(At("d"));
    Write(At("d/e.png"), "e");
    // The folder is given without a '/' at its end, so the name has to be joined with one. The
    // repeated call then finds the file gone.
    EXPECT_EQ(DeleteFolderFile(Folder(At("d")), Utf8("e.png")), kSuccess);
    EXPECT_EQ(DeleteFolderFile(Folder(At("d")), Utf8("e.png")), kSuccess);
    EXPECT_FALSE(fs::exists(At("d/e.png")));
}

TEST_F(FileOperationsTest, CopyNeverReplacesAnExistingTarget) {
    const struct {
        const char* what;
        // failIfExists makes no difference in this table: with the target present, true and false
        // both give kFileExists and leave the old content.
        bool sourceThere, targetThere, failIfExists;
        zResult result;
        // The content expected in t.png after the call; null means that no t.png may exist.
        const char* targetAfter;
    } rows[] = {
        {"new target", true, false, true, kSuccess, "source"},
        {"new target, replace allowed", true, false, false, kSuccess, "source"},
        {"existing target", true, true, true, kFileExists, "target"},
        {"existing target, replace allowed", true, true, false, kFileExists, "target"},
        {"missing source", false, false, true, kFileNotFound, nullptr},
    };
    for (const auto& row : rows) {
        // Both files are cleared so that no row sees the files of the one before. remove_all
        // accepts a path that is not there, which is the case in the first row.
        fs::remove_all(At("s.png"));
        fs::remove_all(At("t.png"));
        if (row.sourceThere) Write(At("s.png"), "source");
        if (row.targetThere) Write(At("t.png"), "target");
        EXPECT_EQ(CopyFile(Ref(At("s.png")), Ref(At("t.png")), row.failIfExists), row.result) << row.what;
        if (row.targetAfter) {
            EXPECT_EQ(Read(At("t.png")), row.targetAfter) << row.what;
        } else {
            EXPECT_FALSE(fs::exists(At("t.png"))) << row.what;
        }
        if (row.sourceThere) {
            EXPECT_EQ(Read(At("s.png")), "source") << row.what;
        }
    }
}

TEST_F(FileOperationsTest, CopyIntoAFolderKeepsTheName) {
    fs::create_directory(At("into"));
    Write(At("x.png"), "x");
    Write(At("readme"), "r");
    Write(At("into/taken.png"), "old");
    Write(At("taken.png"), "new");
    // Made without a '/' at the end of the path; the copies must still land inside the folder and
    // not beside it.
    const zCFolderRef into = Folder(At("into"));
    EXPECT_EQ(CopyFileToFolder(Ref(At("x.png")), into, true), kSuccess);
    EXPECT_EQ(CopyFileToFolder(Ref(At("readme")), into, true), kSuccess);
    // The two files hold different text, "new" and "old", so the read below can tell a refused
    // copy from one that replaced the target.
    EXPECT_EQ(CopyFileToFolder(Ref(At("taken.png")), into, true), kFileExists);
    EXPECT_EQ(Read(At("into/x.png")), "x");
    EXPECT_EQ(Read(At("into/readme")), "r");
    EXPECT_EQ(Read(At("into/taken.png")), "old");

    const std::u16string contents = UnitsOf(Utf8(folder.Path() + "/"));
    FakeAppFolders app(contents.c_str(), contents.c_str());
    Write(At("rel.txt"), "rel");
    EXPECT_EQ(CopyFileToFolder(zCFRelative(Utf8("rel.txt"), 0), into, true), kSuccess);
    EXPECT_EQ(Read(At("into/rel.txt")), "rel");
}

// A copy that fails says why: each cause its own code, a failed writing the system's
// reason beside it; nothing is left where the copy was going.
TEST_F(FileOperationsTest, ACopyThatFailsAnswersItsReason) {
    // 4096 bytes are more than the 1024 given to DiskFull below, so the copy in that row has to
    // break off before the whole picture is written.
    Write(At("picture.png"), std::string(4096, 'p'));
    fs::create_directory(At("into"));
    Write(At("into/picture.png"), "old");
    Write(At("file"), "a file");
    fs::create_directories(At("tree/sub"));
    fs::create_directory(At("locked"));
    // Without the write permission no entry can be created in the folder, while the execute
    // permission still lets the test look up names inside it.
    fs::permissions(At("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    const bool permissionsHold = ::access(At("locked").c_str(), W_OK) != 0;  // not so for root
    const struct {
        const char* what;
        const char* source;
        const char* target;
        zResult result;
        int error;  // the write error noted; -1: none looked at
    } rows[] = {
        {"the name taken", "picture.png", "into/picture.png", kFileExists, -1},
        {"a file where the folder is", "picture.png", "file/picture.png", kPathNameError, -1},
        {"no such folder", "picture.png", "gone/picture.png", kPathNameError, -1},
        {"no such source", "missing.png", "into/missing.png", kFileNotFound, -1},
        {"into itself", "tree", "tree/sub/tree", kBadParameter, -1},
        {"a folder that refuses", "picture.png", "locked/picture.png", kStreamError, EACCES},
        {"a disk that takes no more", "picture.png", "into/copy.png", kStreamError, EFBIG},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // An account that may write there regardless would see the copy succeed, so the row is
        // left out for it.
        if (row.error == EACCES && !permissionsHold) continue;
        // symlink_status does not follow links, so even a link that names nothing would count as
        // something being there.
        const bool targetThere = fs::exists(fs::symlink_status(At(row.target)));
        // Drops the error noted by an earlier row; otherwise EACCES from the locked folder could
        // still be standing when the next row reads it.
        ClearFileWriteError();
        // Optional, so that the limit is in force for the EFBIG row alone.
        std::optional<DiskFull> full;
        if (row.error == EFBIG) full.emplace(1024);
        const zResult copied = CopyPath(Utf8(At(row.source)), Utf8(At(row.target)), true);
        // Lifted before the expectations, so the limit covers just the copy. That is why the
        // result is kept in a variable first.
        full.reset();
        EXPECT_EQ(copied, row.result);
        if (row.error >= 0) EXPECT_EQ(LastFileWriteError(), row.error);
        // Compared with the state before the call and not with false, because in the first row the
        // target was there already and must stay.
        EXPECT_EQ(fs::exists(fs::symlink_status(At(row.target))), targetThere);
    }
    EXPECT_EQ(Read(At("into/picture.png")), "old");
    fs::permissions(At("locked"), fs::perms::owner_all);
}

// A link named as the source is copied as the picture it names, whether it names it
// from its own folder or by its whole path: a link copied would name nothing from the
// new folder, or a file outside it.
TEST_F(FileOperationsTest, ALinkIsCopiedAsWhatItNames) {
    fs::create_directories(At("pictures/links"));
    fs::create_directory(At("into"));
    Write(At("pictures/leaf.png"), "leaf");
    // Read from pictures/links this names pictures/leaf.png. The same text read from "into" would
    // name leaf.png directly in the temporary folder, where there is none.
    fs::create_symlink("../leaf.png", At("pictures/links/relative.png"));
    fs::create_symlink(At("pictures/leaf.png"), At("pictures/links/absolute.png"));
    const zCFolderRef into = Folder(At("into"));
    for (const char* name : {"relative.png", "absolute.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CopyFileToFolder(Ref(At(std::string("pictures/links/") + name)), into, true), kSuccess);
        const std::string copy = At(std::string("into/") + name);
        // The status is taken without following links, so a copied link would show as a link here
        // and fail, even if its target could be read.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy)));
        EXPECT_EQ(Read(copy), "leaf");
    }
    EXPECT_EQ(Read(At("pictures/leaf.png")), "leaf");
}

TEST_F(FileOperationsTest, MovesNeverReplaceAndTakeTheNewNameAsItIs) {
    fs::create_directories(At("a/b"));
    fs::create_directory(At("c"));
    Write(At("a/b/x.png"), "x");
    Write(At("a/b/y.png"), "y");
    Write(At("taken"), "taken");

    // A taken target answers kBadParameter here, where a copy answers kFileExists; a missing
    // source gives the same code, so callers cannot tell the two apart.
    EXPECT_EQ(MoveFile(Ref(At("a/b/y.png")), Ref(At("taken"))), kBadParameter);
    EXPECT_EQ(Read(At("a/b/y.png")), "y");
    EXPECT_EQ(Read(At("taken")), "taken");
    EXPECT_EQ(MoveFile(Ref(At("missing")), Ref(At("anything"))), kBadParameter);
    // Folder and name change in one step, from a/b/y.png to c/z.png. The file left in "c" serves
    // as the taken target at the end of the test.
    EXPECT_EQ(MoveFile(Ref(At("a/b/y.png")), Ref(At("c/z.png"))), kSuccess);
    EXPECT_EQ(Read(At("c/z.png")), "y");
    EXPECT_FALSE(fs::exists(At("a/b/y.png")));

    const zCFolderRef c = Folder(At("c"));
    // An empty new name keeps the file's own, so x.png arrives as c/x.png.
    EXPECT_EQ(MoveFileRenamed(Ref(At("a/b/x.png")), c, Utf8("")), kSuccess);
    EXPECT_EQ(Read(At("c/x.png")), "x");
    EXPECT_EQ(MoveFileRenamed(Ref(At("c/x.png")), c, Utf8("y")), kSuccess);
    EXPECT_EQ(Read(At("c/y")), "x") << "no extension is added";
    // z.png came from the first successful move and holds "y", while the file being moved holds
    // "x"; the read below would show a replacement.
    EXPECT_EQ(MoveFileRenamed(Ref(At("c/y")), c, Utf8("z.png")), kBadParameter) << "the target exists";
    EXPECT_EQ(Read(At("c/z.png")), "y");
}

// The listed path texts, sorted (the system's order is its own).
template <class T>
std::vector<std::string> Paths(const zCArray<T*>& list) {
    std::vector<std::string> paths;
    for (int32_t i = 0; i < list.size; ++i) paths.push_back(list.data[i]->GetPath().ToUTF8());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The listing creates its objects with new and hands them to the caller, who has to delete them.
// The list is emptied as well, because the test fills it again and must not keep pointers to
// deleted objects.
template <class T>
void DeleteAll(zCArray<T*>& list) {
    for (int32_t i = 0; i < list.size; ++i) delete list.data[i];
    list.RemoveAll();
}

TEST_F(FileOperationsTest, ListingMakesAPathObjectPerEntry) {
    fs::create_directories(At("d/sub"));
    Write(At("d/a.png"), "a");
    // A ':' is an ordinary character in a name on the disk. It must come through the listing
    // unchanged, although relative names use it to separate levels.
    Write(At("d/b:c.txt"), "b");
    const zCFolderRef d = Folder(At("d"));
    const std::string base = At("d/");
    zCArray<zCFRef*> files;
    zCArray<zCFolderRef*> folders;

    EXPECT_EQ(ListFolderContents(d, &files, &folders), kSuccess);
    EXPECT_EQ(Paths(files), (std::vector<std::string>{base + "a.png", base + "b:c.txt"}));
    EXPECT_EQ(Paths(folders), (std::vector<std::string>{base + "sub/"}));
    // Stops the test if the count is wrong, since the size of 4 expected below rests on it.
    ASSERT_EQ(files.size, 2);
    for (int32_t i = 0; i < files.size; ++i) EXPECT_EQ(FileExists(*files.data[i]), 1) << "names are kept whole";
    EXPECT_EQ(ListFolderContents(d, &files, &folders), kSuccess);
    EXPECT_EQ(files.size, 4) << "a second listing appends";
    EXPECT_EQ(folders.size, 2);
    DeleteAll(files);
    DeleteAll(folders);

    // With no list for folders, "sub" goes among the files and its path has no '/' at the end.
    EXPECT_EQ(ListFolderContents(d, &files, nullptr), kSuccess);
    EXPECT_EQ(Paths(files), (std::vector<std::string>{base + "a.png", base + "b:c.txt", base + "sub"}));
    DeleteAll(files);
    // With no list for files, they are left out and not put among the folders.
    EXPECT_EQ(ListFolderContents(d, nullptr, &folders), kSuccess);
    EXPECT_EQ(Paths(folders), (std::vector<std::string>{base + "sub/"}));
    DeleteAll(folders);

    // A missing folder and a path that names a file both succeed and add nothing. The sum is 0
    // only because both lists were emptied before.
    for (const char* name : {"missing", "d/a.png"}) {
        EXPECT_EQ(ListFolderContents(Folder(At(name)), &files, &folders), kSuccess) << name;
        EXPECT_EQ(files.size + folders.size, 0) << name;
    }
}

}  // namespace
