/*
 * Checks how a server's file list becomes records and how the marked records are installed. The
 * parsing tests hand text or raw bytes to a transfer manager, then read its records, its state and
 * the messages it sent. The installing tests point the contents folder at a temporary folder and
 * look at what is on disk afterwards. Records are filled in by hand where a step needs the result
 * of an earlier one, so each step is tested alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "app/update/CKVUTransferManager.h"
#include "app/update/UpdateFiles.h"
#include "tests/app/update/UpdateRecorder.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/TempFolder.h"

namespace file_list_test {

struct FileLists : ::testing::Test {
    // The file is not rewound after the write, so ParseFileList may not depend on the position it
    // is given. Empty input skips the write and passes a file that nothing was written to.
    zResult ParseList(const std::string& bytes) {
        zCMemFile body;
        if (!bytes.empty()) {
            EXPECT_EQ(kSuccess, body.WriteBytes(bytes.data(), int32_t(bytes.size())));
        }
        return manager.ParseFileList(body);
    }
    UpdateRecorder recorder;
    CKVUTransferManager manager;
};

TEST_F(FileLists, LinesGiveFolderIdVersionAndName) {
    // A line has the form folder|number%name. The first two characters of the number give the id
    // and the rest the version: 0712 is id 7, version 12, and 0x2 is id 0, version 2. Blanks and
    // tabs around folder and name are dropped, those inside a name stay. Without a bar the folder
    // is empty.
    const struct {
        const char16_t* line;
        const char* folder;
        int32_t id;
        int32_t version;
        const char* name;
    } cases[] = {
        {u"|0103%Readme.txt", "", 1, 3, "Readme.txt"},
        {u"Brushes|0712%Pencil.dat", "Brushes", 7, 12, "Pencil.dat"},
        {u" Data:Sub |\t0x2 % a b ", "Data:Sub", 0, 2, "a b"},
        {u"0305%NoFolder", "", 3, 5, "NoFolder"},
    };
    for (const auto& c : cases) {
        CFileData record;
        EXPECT_EQ(manager.ParseFileDataLine(zCString(c.line), record), kSuccess);
        EXPECT_EQ(record.folder.ToUTF8(), c.folder) << zCString(c.line).ToUTF8();
        EXPECT_EQ(record.fileId, c.id) << zCString(c.line).ToUTF8();
        EXPECT_EQ(record.version, c.version) << zCString(c.line).ToUTF8();
        EXPECT_EQ(record.name.ToUTF8(), c.name) << zCString(c.line).ToUTF8();
    }
}

TEST_F(FileLists, StarAndPlusLinesSetTheVersionTextAndNotes) {
    CFileData record;
    // A marker value: star and plus lines speak about the whole list, so the record passed along
    // must keep its 9.
    record.fileId = 9;
    EXPECT_EQ(kSuccess, manager.ParseFileDataLine(zCString(u"*Kelvran 2.6"), record));
    EXPECT_EQ(kSuccess, manager.ParseFileDataLine(zCString(u"+Faster brushes"), record));
    EXPECT_EQ(manager.versionText.ToUTF8(), "Kelvran 2.6");
    ASSERT_EQ(manager.notes.size, 1);
    EXPECT_EQ(manager.notes.data[0].ToUTF8(), "Faster brushes");
    EXPECT_EQ(record.fileId, 9);
}

TEST_F(FileLists, ServerRecordsAreMarkedWhenTheInstalledVersionDiffers) {
    CFileData local;
    EXPECT_EQ(kSuccess, manager.ParseFileDataLine(zCString(u"|0103%Readme.txt"), local));
    // Stands for an installed file, which the parsed list is then compared with.
    manager.localFiles.push_back(local);
    manager.state = CKVUTransferManager::kWaitingForFileList;
    EXPECT_EQ(ParseList("*Kelvran 2.6\n+note\n|0103%Readme.txt\n|0204%New.dat\nBin|0901%kelvranupdater.exe\n"),
              kSuccess);
    // Five lines leave two records, since the star and plus lines fill the texts and the updater's
    // line goes to updaterEntry. Readme.txt has version 3 on both sides and stays unmarked;
    // New.dat has no local record and is marked.
    ASSERT_EQ(manager.serverFiles.size(), 2u);
    EXPECT_EQ(manager.serverFiles[0].marked, 0);
    EXPECT_EQ(manager.serverFiles[1].marked, 1);
    EXPECT_EQ(manager.updaterEntry.name.ToUTF8(), "kelvranupdater.exe");
    EXPECT_EQ(manager.updaterEntry.folder.ToUTF8(), "Bin");
    ASSERT_EQ(recorder.answers.size(), 1u);
    // The version text comes first in the answer, followed by the notes.
    EXPECT_EQ(recorder.answers[0], (std::vector<std::string>{"Kelvran 2.6", "note"}));
    EXPECT_EQ(manager.state, CKVUTransferManager::kAnswerDelivered);
}

TEST_F(FileLists, AUtf16ListIsReadInUnits) {
    // FF FE marks little-endian UTF-16, so each ASCII character below is followed by a zero byte.
    std::string bytes("\xFF\xFE", 2);
    for (const char c : std::string("|0103%A\n|0204%B")) {
        bytes += c;
        bytes += '\0';
    }
    EXPECT_EQ(ParseList(bytes), kSuccess);
    ASSERT_EQ(manager.serverFiles.size(), 2u);
    // An empty folder also shows that the byte-order mark was skipped and not taken as the start
    // of the first line.
    EXPECT_EQ(manager.serverFiles[0].folder.ToUTF8(), "");
    EXPECT_EQ(manager.serverFiles[0].name.ToUTF8(), "A");
    EXPECT_EQ(manager.serverFiles[1].name.ToUTF8(), "B");
}

TEST_F(FileLists, UpdateNamesArePlainNames) {
    for (const char16_t* good : {u"Kelvran-2.6.kvu", u"a", u"x..y", u"\u00e9t\u00e9.pkg"}) {
        EXPECT_TRUE(IsSafeUpdateName(zCString(good))) << zCString(good).ToUTF8();
    }
    // Refused for its length alone, as a single a is accepted above.
    const std::u16string longName(256, u'a');
    // Two dots are refused as a whole name but allowed inside one, as in x..y. A leading hyphen
    // could be taken for a command option, and U+0085 shows that control characters beyond ASCII
    // count too.
    for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"a\\b", u"a:b", u"-rf", u"a\tb", u"a\u0085b",
                                longName.c_str()}) {
        EXPECT_FALSE(IsSafeUpdateName(zCString(bad))) << zCString(bad).ToUTF8();
    }
}

// Adds a real contents folder. The manager belongs to the base class and is built before these
// members, so it has to look the folder up at the time of use.
struct InstalledFiles : FileLists {
    InstalledFiles() { folders.contents.AssignUTF8(base.Path() + "/"); }
    // The unnamed stream closes at the end of its statement, so the bytes are on disk before the
    // path is returned. A second call overwrites the first file.
    std::string Download(const std::string& bytes) {
        const std::string path = downloads.Path() + "/download";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    TempFolder base;
    TempFolder downloads;
    FakeAppFolders folders{u"", u""};
};

TEST_F(InstalledFiles, MarkedFilesGoBeneathTheContentsFolder) {
    CFileData record;
    EXPECT_EQ(kSuccess, manager.ParseFileDataLine(zCString(u"Brushes:Soft|0712%Pencil.dat"), record));
    zCString downloaded;
    downloaded.AssignUTF8(Download("pencil"));
    // path says where the downloaded bytes lie now, while folder and name say where they are to
    // go.
    CopyRelativePath(zCFRelative(downloaded, 1), record.path);
    record.marked = 1;
    manager.serverFiles.push_back(record);
    // These bytes are what InstallMarkedFiles writes to kvufiledatareplacement.txt, set by hand
    // because no list was parsed here.
    manager.fileListBytes.Resize(4, 0);
    std::memcpy(manager.fileListBytes.data, "list", 4);
    ASSERT_EQ(manager.InstallMarkedFiles(), kSuccess);
    std::ifstream installed(base.Path() + "/Brushes/Soft/Pencil.dat");
    std::string text;
    installed >> text;
    EXPECT_EQ(text, "pencil");
    struct stat info {};
    ASSERT_EQ(::stat((base.Path() + "/Brushes/Soft/Pencil.dat").c_str(), &info), 0);
    // None of the three execute bits, for owner, group or others, may be set.
    EXPECT_EQ(info.st_mode & 0111, 0u);
    // The file was moved, so nothing remains in the download folder.
    EXPECT_NE(::access((downloads.Path() + "/download").c_str(), F_OK), 0);
    std::ifstream replacement(base.Path() + "/kvufiledatareplacement.txt");
    // If this file could not be opened, text would still hold pencil and the check would fail.
    replacement >> text;
    EXPECT_EQ(text, "list");
}

TEST_F(InstalledFiles, PathsLeavingTheContentsFolderOrThroughLinksAreRefused) {
    // The link lies inside the contents folder but leads out of it, into the download folder.
    ASSERT_EQ(::symlink(downloads.Path().c_str(), (base.Path() + "/Linked").c_str()), 0);
    const std::string source = Download("x");
    // In order: a step to the parent as folder, a link as folder, a path in the name, an empty
    // step between two colons, and a name already taken by a link.
    const struct {
        const char16_t* folder;
        const char16_t* name;
    } cases[] = {{u"..", u"a"}, {u"Linked", u"a"}, {u"", u"../a"}, {u"a::b", u"c"}, {u"", u"Linked"}};
    for (const auto& c : cases) {
        EXPECT_NE(InstallBeneath(base.Path(), zCString(c.folder), zCString(c.name), source), kSuccess)
            << zCString(c.folder).ToUTF8() << " " << zCString(c.name).ToUTF8();
    }
    // Nothing came through the link, and the source is still there: a refused install does not use
    // it up, which is also why one source serves all the cases.
    EXPECT_NE(::access((downloads.Path() + "/a").c_str(), F_OK), 0);
    EXPECT_EQ(::access(source.c_str(), F_OK), 0);
}

TEST_F(InstalledFiles, TheUpdaterProgramGetsAFreshNameAndNoExecuteBits) {
    // Numbers 1 to 3 are taken, so the program has to be saved under 4 and may not overwrite one
    // of these.
    for (const char* name : {"/KelvranUpdater1.exe", "/KelvranUpdater2.exe", "/KelvranUpdater3.exe"}) {
        std::ofstream(base.Path() + name) << "old";
    }
    zCMemFile body;
    EXPECT_EQ(kSuccess, body.WriteBytes("MZ", 2));
    ASSERT_EQ(manager.SaveUpdaterProgram(body), kSuccess);
    const std::string saved = base.Path() + "/KelvranUpdater4.exe";
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 2);
    EXPECT_EQ(info.st_mode & 0111, 0u);
    EXPECT_EQ(manager.updaterEntry.path.GetPath().ToUTF8(), saved);
    zCFRelative package;
    manager.MakePackagePath(package);
    EXPECT_EQ(package.GetPath().ToUTF8(), base.Path() + "/KVUTemp1.kvu");
}

}  // namespace file_list_test
