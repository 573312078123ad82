/*
 * Checks that abandoned save files are swept from a painting's folder while those still in use
 * stay. The tests drive zCSaveBeside through Begin, a write to the stream it hands back, and
 * Commit, or call RemoveStale by itself, then look at what the folder holds. Which files go
 * depends on both their name and whether a save still holds them. HeldFile plays the other program
 * by keeping a lock on a file for as long as the object lives.
 */
#include "framework/FileIO/zCSaveBeside.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCFile.h"
#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using fileiotest::Read;
using fileiotest::Utf8;
using fileiotest::Write;

zCFRef Ref(const std::string& path) { return zCFRef(Utf8(path)); }

// The save files in the folder: every name that starts as ours.
int CountSaveFiles(const std::string& folder) {
    int n = 0;
    // Asking rfind for a match at position 0 makes this a test of how the name starts.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".zorvik-save-", 0) == 0) ++n;
    return n;
}

// Holds a save file locked as a save in progress does.
class HeldFile {
public:
    // LOCK_NB makes a lock that is already taken fail at once instead of stalling the test. A
    // flock lock belongs to one opening of the file, so a second opening in this same process
    // meets it just as another program would.
    explicit HeldFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ >= 0) locked_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldFile() {
        // Closing the only descriptor also gives the lock up.
        if (fd_ >= 0) ::close(fd_);
    }
    bool Locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

TEST(SaveBeside, StaleSaveFilesGoAndOnlyThose) {
    // The prefix must be followed by exactly six letters or digits: Ab3xYz has six and goes, Ab3xY
    // has five and Ab3xYz7 seven, so both stay.
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {".zorvik-save-Ab3xYz", true},
        {".zorvik-save-000000", true},
        {".zorvik-save-Ab3xY", false},    // one short
        {".zorvik-save-Ab3xYz7", false},  // one long
        {".zorvik-save-Ab3x.z", false},   // not a name mkstemp makes
        {"zorvik-save-Ab3xYz", false},    // not hidden
        {".zorvik-save-Ab3xYz.paint", false},
        {"painting.paint.bak", false},
    };
    // Both moments: a new save beside the painting, and the painting opened.
    for (const bool saving : {true, false}) {
        // Each pass needs a new folder, because the first one has already removed the stale files.
        TempFolder folder;
        const std::string target = folder.File("painting.paint");
        Write(target, "before");
        for (const auto& c : cases) Write(folder.File(c.name), "left by a killed save");
        if (saving) {
            zCSaveBeside save;
            zCFile stream;
            ASSERT_EQ(save.Begin(Ref(target), stream), kSuccess);
            ASSERT_EQ(stream.WriteBytes("after", 5), kSuccess);
            ASSERT_EQ(save.Commit(stream), kSuccess);
        } else {
            zCSaveBeside::RemoveStale(Ref(target));
        }
        for (const auto& c : cases)
            EXPECT_EQ(fs::exists(folder.File(c.name)), !c.removed) << c.name << (saving ? " saving" : " opening");
        EXPECT_EQ(Read(target), saving ? "after" : "before");
    }
}

TEST(SaveBeside, SaveFilesInUseStay) {
    TempFolder folder;
    const std::string target = folder.File("painting.paint");
    Write(target, "before");
    // Another program's save in progress holds its file locked.
    const std::string other = folder.File(".zorvik-save-Held01");
    Write(other, "being written");
    HeldFile held(other);
    ASSERT_TRUE(held.Locked());

    // This program's own save in progress, and a second save beside it.
    zCSaveBeside first;
    zCFile firstStream;
    ASSERT_EQ(first.Begin(Ref(target), firstStream), kSuccess);
    ASSERT_EQ(firstStream.WriteBytes("first", 5), kSuccess);
    zCSaveBeside second;
    zCFile secondStream;
    // The second save has another target but the same folder, so its Begin comes across the files
    // of both saves in progress.
    ASSERT_EQ(second.Begin(Ref(folder.File("other.paint")), secondStream), kSuccess);
    zCSaveBeside::RemoveStale(Ref(target));

    EXPECT_TRUE(fs::exists(other));
    // The three are Held01 and the files of the two open saves.
    EXPECT_EQ(CountSaveFiles(folder.Path()), 3);
    // The commit shows that the first save's file is still usable after the sweeps, not merely
    // present.
    ASSERT_EQ(first.Commit(firstStream), kSuccess);
    EXPECT_EQ(Read(target), "first");
}

TEST(SaveBeside, ALinkedPaintingIsSweptInTheFolderOfItsFile) {
    TempFolder folder;
    fs::create_directory(folder.File("real"));
    const std::string file = folder.File("real/painting.paint");
    Write(file, "before");
    fs::create_symlink(file, folder.File("link.paint"));
    Write(folder.File("real/.zorvik-save-Stale1"), "x");
    // The stale file lies in real/, not beside the link, so it goes only if the link is resolved
    // before the folder is chosen.
    zCSaveBeside::RemoveStale(Ref(folder.File("link.paint")));
    EXPECT_FALSE(fs::exists(folder.File("real/.zorvik-save-Stale1")));
}

}  // namespace
