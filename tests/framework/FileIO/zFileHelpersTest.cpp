/*
 * Tests the helpers that open, choose, save, load and copy files and folders, using real files in
 * a temporary folder. Where a helper would ask the user, FakeDialogs answers from a script the
 * test fills beforehand and records what was asked. Memory files stand at one end of most
 * transfers, so contents can be compared byte for byte. Many checks concern what is left after a
 * failure: the old file, the caller's reference, the output stream and the folder's list of names.
 */
#include "framework/FileIO/zFileHelpers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/base/CMemBlock.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakeDialogs.h"
#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using host::DialogAnswer;

namespace {

using fileiotest::Folder;
using fileiotest::Read;
using fileiotest::Utf8;
using fileiotest::Write;

std::string MemoryText(zCMemFile& memory) {
    // The length comes from the file's size and not from a terminator, so zero bytes in the data
    // survive the comparison.
    const auto* data = reinterpret_cast<const char*>(memory.GetBlock()->data);
    return std::string(data, size_t(memory.GetSize()));
}

void Fill(zCMemFile& memory, const std::string& text) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(memory.WriteBytes(text.data(), int32_t(text.size())), kSuccess);
}

// The names in a folder, sorted: a failed save must leave nothing of its own behind.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a new folder and a new set of dialogs with an empty script. A dialog that finds
// no scripted answer counts as cancelled.
class FileHelpersTest : public ::testing::Test {
protected:
    TempFolder folder;
    host::FakeDialogs dialogs;
};

TEST_F(FileHelpersTest, OpeningASetPathNeedsNoDialog) {
    Write(folder.File("a.txt"), "abc");
    const std::u16string base = UnitsOf(Utf8(folder.Path() + "/"));
    // Both arguments name the same folder, so a.txt is found whichever of the two a helper starts
    // from.
    FakeAppFolders app(base.c_str(), base.c_str());
    zCFile stream;
    EXPECT_EQ(OpenFileAtPath(stream, zCFPath(Utf8(folder.File("a.txt"))), zCFile::kReadOnly), kSuccess);
    EXPECT_EQ(OpenFileAtPath(stream, zCFPath(), zCFile::kReadOnly), kBadParameter);
    EXPECT_EQ(OpenFileAtRelative(stream, zCFRelative(Utf8("a.txt"), 0), zCFile::kReadOnly), kSuccess);
    EXPECT_EQ(OpenAppRelativeFile(stream, Utf8("a.txt"), zCFile::kReadOnly), kSuccess);
    EXPECT_EQ(OpenRelativeFile(stream, Utf8("a.txt"), zCFile::kReadOnly, 1), kSuccess);
    // Closing first lets the IsOpen check below show that a refused open leaves the stream closed.
    EXPECT_EQ(kSuccess, stream.Close());
    // An empty name is a bad parameter, but a name with no file behind it is an invalid file;
    // callers can tell the two apart.
    EXPECT_EQ(OpenRelativeFile(stream, Utf8(""), zCFile::kReadOnly, 0), kBadParameter);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(OpenRelativeFile(stream, Utf8("missing.txt"), zCFile::kReadOnly, 0), kInvalidFile);

    zCFRef set(Utf8(folder.File("a.txt")));
    EXPECT_EQ(OpenOrChooseFile(stream, set, nullptr, zCFile::kReadOnly), kSuccess);
    EXPECT_EQ(SaveOrChooseFile(stream, set, nullptr, zCFile::kReadWrite), kSuccess);
    EXPECT_TRUE(dialogs.opens.empty() && dialogs.saves.empty());
}

TEST_F(FileHelpersTest, AnEmptyReferenceAsksTheUserFirst) {
    Write(folder.File("chosen.txt"), "chosen");
    Write(folder.File("old.txt"), "old");
    zCFile stream;

    zCFRef empty;
    // Nothing is scripted yet, so the dialog is cancelled. That has its own result, and neither
    // the stream nor the reference may change.
    EXPECT_EQ(OpenOrChooseFile(stream, empty, nullptr, zCFile::kReadOnly), kHandledResult) << "cancelled";
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(empty.IsValid(), 0);

    // Each entry pushed here answers one dialog. Once the user has chosen, the reference holds the
    // chosen path, so the caller can use it again without asking.
    dialogs.script.push_back({DialogAnswer::kChosen, folder.File("chosen.txt"), {}, {}, {}});
    EXPECT_EQ(OpenOrChooseFile(stream, empty, nullptr, zCFile::kReadOnly), kSuccess);
    EXPECT_EQ(empty.GetPath().ToUTF8(), folder.File("chosen.txt"));
    char byte = 0;
    EXPECT_EQ(stream.ReadBytes(&byte, 1), kSuccess);
    // The first letter tells the files apart: "chosen" starts with c and "old" with o.
    EXPECT_EQ(byte, 'c');

    zCFRef target;
    // A save answer has the folder and the name as separate fields, and the helper puts them
    // together.
    dialogs.script.push_back({DialogAnswer::kChosen, folder.Path(), "old.txt", {}, {}});
    EXPECT_EQ(SaveOrChooseFile(stream, target, nullptr, zCFile::kWriteTruncate), kSuccess);
    EXPECT_EQ(dialogs.saves.back().name, "untitled");
    EXPECT_EQ(kSuccess, stream.Close());
    EXPECT_EQ(Read(folder.File("old.txt")), "") << "mode 2 empties the chosen file";

    zCFRef failed;
    // A dialog that fails is not a cancelled one: it gives an error result instead of
    // kHandledResult.
    dialogs.script.push_back({DialogAnswer::kFailed, {}, {}, {}, {}});
    EXPECT_EQ(SaveOrChooseFile(stream, failed, nullptr, zCFile::kWriteTruncate), kCreateObjectError);
}

TEST_F(FileHelpersTest, ChooseOpenFileStartsAtTheReferenceAndReplacesIt) {
    fs::create_directory(folder.File("in"));
    Write(folder.File("in/start.psd"), "s");
    Write(folder.File("other.psd"), "o");
    zCFRef file(Utf8(folder.File("in/start.psd")));
    dialogs.script.push_back({DialogAnswer::kChosen, folder.File("other.psd"), {}, {}, {}});
    EXPECT_EQ(ChooseOpenFile(file, nullptr), kSuccess);
    // The dialog opens in the folder of the file the reference names, here "in".
    EXPECT_EQ(dialogs.opens.back().startFolder, folder.File("in"));
    EXPECT_EQ(file.GetPath().ToUTF8(), folder.File("other.psd"));
    // The script is used up, so this dialog is cancelled and the reference keeps the earlier
    // choice.
    EXPECT_EQ(ChooseOpenFile(file, nullptr), kHandledResult);
    EXPECT_EQ(file.GetPath().ToUTF8(), folder.File("other.psd"));
}

TEST_F(FileHelpersTest, MemoryFilesGoToDiskAndBack) {
    // The explicit length is needed because the text holds a zero byte: 6 + 1 + 3 + 1 + 5 = 16.
    // Without it the string would end after "pixels".
    const std::string bytes("pixels\0and\xFF more", 16);
    zCMemFile saved;
    Fill(saved, bytes);
    const zCFRef file(Utf8(folder.File("m.bin")));
    EXPECT_EQ(SaveMemFileToPath(saved, file), kSuccess);
    EXPECT_EQ(Read(folder.File("m.bin")), bytes);

    zCMemFile loaded;
    EXPECT_EQ(LoadMemFileFromRef(loaded, &file), kSuccess);
    EXPECT_EQ(MemoryText(loaded), bytes);
    int64_t position = -1;
    EXPECT_EQ(kSuccess, loaded.GetPosition64(&position));
    // A loaded memory file is wound back to its start, so the caller can read from it straight
    // away.
    EXPECT_EQ(position, 0);

    const std::u16string base = UnitsOf(Utf8(folder.Path() + "/"));
    FakeAppFolders app(base.c_str(), base.c_str());
    EXPECT_EQ(SaveMemFileToRelative(saved, Utf8("rel.bin")), kSuccess);
    zCMemFile relative;
    EXPECT_EQ(LoadMemFileFromRelative(relative, Utf8("rel.bin")), kSuccess);
    EXPECT_EQ(MemoryText(relative), bytes);

    zCMemFile none;
    const zCFPath empty;
    EXPECT_EQ(LoadMemFileFromPath(none, nullptr), kBadParameter);
    EXPECT_EQ(LoadMemFileFromPath(none, &empty), kBadParameter);
    // An empty relative name gives another result than an empty path does, so callers cannot test
    // for one value in both cases.
    EXPECT_EQ(LoadMemFileFromRelative(none, Utf8("")), kCreateObjectError);
    EXPECT_EQ(LoadMemFileFromRelative(none, Utf8("missing.bin")), kInvalidFile);
    zCFile closed;
    EXPECT_EQ(LoadMemFileFromFile(none, &closed), kBadParameter);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(FileHelpersTest, SaveMemFileWritesIntoAnOpenStreamOnly) {
    host::FakeAlert alert;
    zCMemFile memory;
    Fill(memory, "data");
    zCFile closed;
    // A stream that is not open is refused with a bad parameter and also shown to the user in an
    // alert.
    EXPECT_EQ(SaveMemFile(memory, closed), kBadParameter);
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_NE(alert.shown[0].text.find("Invalid file passed to SaveMemFile."), std::string::npos);

    zCFile stream;
    ASSERT_EQ(stream.Open(zCFRef(Utf8(folder.File("s.bin"))), zCFile::kWriteTruncate), kSuccess);
    // A byte written first moves the stream off its start, so the end text "<data" shows both
    // where the save begins and that the empty memory file adds nothing.
    ASSERT_EQ(stream.WriteBytes("<", 1), kSuccess);
    EXPECT_EQ(SaveMemFile(memory, stream), kSuccess);
    zCMemFile empty;
    EXPECT_EQ(SaveMemFile(empty, stream), kSuccess);
    EXPECT_EQ(kSuccess, stream.Close());
    EXPECT_EQ(Read(folder.File("s.bin")), "<data") << "written at the stream's position";
}

TEST_F(FileHelpersTest, SavingReplacesTheOldFileOnlyWhenComplete) {
    Write(folder.File("keep.bin"), "old contents");
    // These permissions are set so that the successful save further down can be seen to carry them
    // over to the new contents.
    chmod(folder.File("keep.bin").c_str(), 0640);
    zCMemFile memory;
    Fill(memory, std::string(4096, 'n'));

    // The file-size limit makes writing fail part way, as a full disk would.
    struct sigaction ignore {}, previous {};
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write return an error that the helper can handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    // Only the soft limit drops, to 100 bytes against the 4096 to be written. The hard limit
    // stays, so the process may raise the soft one again afterwards.
    limit.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The result is kept and checked later, because the limit holds for every file the process
    // writes and has to be lifted before anything else happens.
    const zResult failed = SaveMemFileToPath(memory, zCFRef(Utf8(folder.File("keep.bin"))));
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(failed, kStreamError);
    EXPECT_EQ(Read(folder.File("keep.bin")), "old contents");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"keep.bin"}) << "nothing left behind";

    EXPECT_EQ(SaveMemFileToPath(memory, zCFRef(Utf8(folder.File("keep.bin")))), kSuccess);
    EXPECT_EQ(Read(folder.File("keep.bin")), std::string(4096, 'n'));
    struct stat info {};
    stat(folder.File("keep.bin").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file's permissions stay";

    // The link's target is relative and so is looked up in the link's own folder. Saving through
    // it must change keep.bin and leave the link a link.
    fs::create_symlink("keep.bin", folder.File("link.bin"));
    zCMemFile other;
    Fill(other, "through the link");
    EXPECT_EQ(SaveMemFileToPath(other, zCFRef(Utf8(folder.File("link.bin")))), kSuccess);
    EXPECT_TRUE(fs::is_symlink(folder.File("link.bin")));
    EXPECT_EQ(Read(folder.File("keep.bin")), "through the link");

    fs::create_directory(folder.File("dir"));
    // A folder as the target and a target in a folder that does not exist give the same result,
    // whereas an unset reference is a bad parameter.
    EXPECT_EQ(SaveMemFileToPath(other, zCFRef(Utf8(folder.File("dir")))), kInvalidFile);
    EXPECT_EQ(SaveMemFileToPath(other, zCFRef(Utf8(folder.File("no/such.bin")))), kInvalidFile);
    EXPECT_EQ(SaveMemFileToPath(other, zCFRef()), kBadParameter);
}

// Records the size of every write.
class WriteSizes final : public zCMemFile {
public:
    // Notes the size and then passes the call on, so the output still receives its bytes and both
    // can be checked.
    zResult WriteBytes(const void* data, int32_t count) override {
        sizes.push_back(count);
        return zCMemFile::WriteBytes(data, count);
    }
    std::vector<int32_t> sizes;
};

TEST_F(FileHelpersTest, CopyStreamCopiesInBoundedChunks) {
    std::string bytes(600000, '\0');
    // The term i * 7 repeats every 256 bytes, and 262144 is a multiple of 256, so alone it would
    // make all chunks start alike. Adding i / 1000 sets them apart: the first chunk starts with 0
    // and the second with 262, which is 6 as a byte. A chunk copied twice or out of order
    // therefore shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 1000);
    zCMemFile input;
    Fill(input, bytes);
    WriteSizes output;
    ASSERT_EQ(output.WriteBytes("#", 1), kSuccess);
    // The size of the '#' write is dropped so that only the copy's own writes are counted.
    output.sizes.clear();
    EXPECT_EQ(CopyStream(input, output), kSuccess);
    // 600000 bytes make two full chunks of 262144 and a rest of 600000 - 524288 = 75712.
    EXPECT_EQ(output.sizes, (std::vector<int32_t>{262144, 262144, 75712}));
    EXPECT_EQ(MemoryText(output), "#" + bytes);

    zCMemFile empty;
    WriteSizes none;
    EXPECT_EQ(CopyStream(empty, none), kSuccess);
    // An empty input causes no write at all, not one of zero bytes.
    EXPECT_TRUE(none.sizes.empty());

    WriteSizes starved;
    FailingAlloc noMemory(0);
    // When no memory can be had the copy must give up before its first write, so the output stays
    // untouched.
    EXPECT_EQ(CopyStream(input, starved), kOutOfMemory);
    EXPECT_TRUE(starved.sizes.empty());
}

TEST_F(FileHelpersTest, CopyFolderCopiesFilesThenSubFolders) {
    fs::create_directories(folder.File("src/sub/deeper"));
    fs::create_directories(folder.File("dst"));
    Write(folder.File("src/a.png"), "a");
    Write(folder.File("src/sub/b.txt"), "b");
    Write(folder.File("src/sub/deeper/c"), "c");
    Write(folder.File("dst/a.png"), "replaced");
    // The link leads from src/sub back up to src, so a copy that followed it would go round
    // without end.
    fs::create_directory_symlink("..", folder.File("src/sub/up"));

    EXPECT_EQ(CopyFolder(Folder(folder.File("src")), Folder(folder.File("dst")), false), kSuccess);
    // Files of the same name in the target are overwritten, unlike with the bridge's copy and
    // move.
    EXPECT_EQ(Read(folder.File("dst/a.png")), "a");
    EXPECT_FALSE(fs::exists(folder.File("dst/sub"))) << "no sub-folders without recursion";

    EXPECT_EQ(CopyFolder(Folder(folder.File("src")), Folder(folder.File("dst")), true), kSuccess);
    // The target had no sub folder before, so the recursive copy makes the folders it needs below
    // the target.
    EXPECT_EQ(Read(folder.File("dst/sub/b.txt")), "b");
    EXPECT_EQ(Read(folder.File("dst/sub/deeper/c")), "c");
    EXPECT_FALSE(fs::exists(folder.File("dst/sub/up"))) << "a link to a folder is not followed";

    EXPECT_EQ(CopyFolder(zCFolderRef(), Folder(folder.File("dst")), true), kGenericFailure);
    // A source folder that is not there counts as having nothing to copy and succeeds; an unset
    // source or a missing target folder is an error.
    EXPECT_EQ(CopyFolder(Folder(folder.File("missing")), Folder(folder.File("dst")), true), kSuccess);
    EXPECT_EQ(CopyFolder(Folder(folder.File("src")), Folder(folder.File("nowhere")), false), kInvalidFile)
        << "the target folder must exist";
}

// Every file and folder beneath the root, relative to it, sorted, with the files' text.
std::string TreeOf(const std::string& root) {
    // The set sorts the entries, so the text does not depend on the order the system lists them
    // in. A file reads as name=text and a folder as name/, for example "a.png=a sub/ ".
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        entries.insert(entry.is_regular_file() ? name + "=" + Read(entry.path().string()) : name + "/");
    }
    std::string text;
    for (const std::string& entry : entries) text += entry + " ";
    return text;
}

TEST_F(FileHelpersTest, CopyFolderRefusesItselfAndItsOwnSubFolders) {
    const std::string untouched = "a.png=a sub/ sub/b.txt=b sub/deeper/ ";
    struct Row {
        const char* name;
        const char* target;
        bool recurse;
        zResult result;
        std::string tree;
    } rows[] = {
        {"onto itself", "src", false, kBadParameter, untouched},
        {"onto itself, recursing", "src", true, kBadParameter, untouched},
        {"into a sub-folder, recursing", "src/sub", true, kBadParameter, untouched},
        {"into a sub-folder's sub-folder, recursing", "src/sub/deeper", true, kBadParameter, untouched},
        {"into a sub-folder, files only", "src/sub", false, kSuccess, "a.png=a sub/ sub/a.png=a sub/b.txt=b sub/deeper/ "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The source is built anew for every row, because a row that succeeds adds a file to it.
        fs::remove_all(folder.File("src"));
        fs::create_directories(folder.File("src/sub/deeper"));
        Write(folder.File("src/a.png"), "a");
        Write(folder.File("src/sub/b.txt"), "b");
        EXPECT_EQ(CopyFolder(Folder(folder.File("src")), Folder(folder.File(row.target)), row.recurse), row.result);
        EXPECT_EQ(TreeOf(folder.File("src")), row.tree);
    }
}

}  // namespace
