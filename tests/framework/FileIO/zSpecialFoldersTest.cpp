/*
 * Checks how the special folders are found or created, how a path is split into volume, folder and
 * name, and which texts reach the system's opener. The folder tests point HOME into a temporary
 * folder and set the XDG variables themselves, so the account running them has no influence.
 * Results come back through a reference argument, which several tests fill with "/keep/"
 * beforehand to see whether a failure leaves it alone. The dialog and launcher fakes are not
 * passed to the calls; they take effect by being alive, and the launcher records what it was asked
 * to open.
 */
#include "framework/FileIO/zSpecialFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/FileIO/zCFRelative.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/host/fake/FakeLauncher.h"
#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using fileiotest::Utf8;

using Lookup = zResult (*)(zCFolderRef&);

// A home of its own, with no XDG variable set.
class SpecialFoldersTest : public ::testing::Test {
protected:
    // The text is appended as it is, so it has to begin with '/'.
    std::string Home(const std::string& below = "") const { return folder.File("home") + below; }
    // Must stay the first member: the initializer of "home" below already uses it, and as members
    // are destroyed in reverse order the folder outlives the variables that point into it.
    TempFolder folder;
    // Names the home folder without making it; each test creates as much of it as it needs.
    ScopedEnv home{"HOME", folder.File("home").c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", nullptr};
    ScopedEnv data{"XDG_DATA_HOME", nullptr};
};

TEST_F(SpecialFoldersTest, NamedFoldersAreTheDesktopsPlaces) {
    // The folders have to exist beforehand, because these lookups fail for a missing one. With no
    // user-dirs.dirs written, the plain names Documents and Music are expected.
    for (const char* sub : {"/Documents", "/Music", "/.config", "/.local/share"}) fs::create_directories(Home(sub));
    const struct {
        const char* what;
        Lookup lookup;
        std::string expected;
    } rows[] = {
        {"documents", GetDocumentsFolder, Home("/Documents/")},
        {"music", GetMusicFolder, Home("/Music/")},
        {"preferences", GetPreferencesFolder, Home("/.config/")},
        {"application support", GetAppSupportFolder, Home("/.local/share/")},
    };
    for (const auto& row : rows) {
        zCFolderRef found;
        EXPECT_EQ(row.lookup(found), kSuccess) << row.what;
        EXPECT_EQ(found.GetPath().ToUTF8(), row.expected) << row.what;
    }
}

TEST_F(SpecialFoldersTest, XdgVariablesAndTheUserDirsFileDecide) {
    const std::string cfg = folder.File("cfg");
    const std::string share = folder.File("share");
    // Home's Music is made too, although the file names another folder. This shows that the entry
    // wins over the default, and the last part of the test falls back to it.
    for (const std::string& made : {cfg, share, Home("/Dokumente"), folder.File("Musik \"laut\""), Home("/Music")}) {
        fs::create_directories(made);
    }
    // The stream is a temporary and closes at the end of the statement, so the text is on the disk
    // before any lookup. The entries cover a comment, a key nobody asks for, $HOME at the start,
    // leading blanks, and quotes written as \" inside the value.
    std::ofstream(cfg + "/user-dirs.dirs") << "# written by the desktop\n"
                                              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                              "  XDG_MUSIC_DIR=\""
                                           << folder.File("Musik \\\"laut\\\"") << "\"\n";
    // Set only now, over the unset variables of the fixture; user-dirs.dirs is looked for in the
    // folder this one names.
    ScopedEnv configHome("XDG_CONFIG_HOME", cfg.c_str());
    ScopedEnv dataHome("XDG_DATA_HOME", share.c_str());
    const struct {
        const char* what;
        Lookup lookup;
        std::string expected;
    } rows[] = {
        {"documents", GetDocumentsFolder, Home("/Dokumente/")},
        {"music", GetMusicFolder, folder.File("Musik \"laut\"/")},
        {"preferences", GetPreferencesFolder, cfg + "/"},
        {"application support", GetAppSupportFolder, share + "/"},
    };
    for (const auto& row : rows) {
        zCFolderRef found;
        EXPECT_EQ(row.lookup(found), kSuccess) << row.what;
        EXPECT_EQ(found.GetPath().ToUTF8(), row.expected) << row.what;
    }

    // A relative value is no place: the file's entry and the variable are passed over.
    std::ofstream(cfg + "/user-dirs.dirs") << "XDG_MUSIC_DIR=\"Musik\"\n";
    // Replaces the absolute value for the rest of the test. The default below home is created
    // next, so the lookup has somewhere to fall back to.
    ScopedEnv relativeData("XDG_DATA_HOME", "share");
    fs::create_directories(Home("/.local/share"));
    zCFolderRef found;
    EXPECT_EQ(GetMusicFolder(found), kSuccess);
    EXPECT_EQ(found.GetPath().ToUTF8(), Home("/Music/"));
    EXPECT_EQ(GetAppSupportFolder(found), kSuccess);
    EXPECT_EQ(found.GetPath().ToUTF8(), Home("/.local/share/"));
}

TEST_F(SpecialFoldersTest, TheCacheHomeIsItsVariableWhenAbsoluteElseBelowHome) {
    const std::string cache = folder.File("cache");
    // The path comes back as plain text without a '/' at its end, and succeeds although neither
    // folder exists, unlike the lookups that fill a zCFolderRef.
    const struct {
        const char* value;
        std::string expected;
    } rows[] = {{nullptr, Home("/.cache")}, {cache.c_str(), cache}, {"relative", Home("/.cache")}};
    for (const auto& row : rows) {
        // Lives for one round of the loop, so each row sets the variable anew.
        ScopedEnv variable("XDG_CACHE_HOME", row.value);
        EXPECT_EQ(GetCacheHomePath(), row.expected) << (row.value ? row.value : "(unset)");
    }
    EXPECT_FALSE(fs::exists(Home("/.cache"))) << "a lookup creates nothing";
}

TEST_F(SpecialFoldersTest, AMissingFolderIsNeitherFoundNorCreated) {
    // Home itself exists and is empty, so the failures come from the missing folders inside it.
    fs::create_directories(Home());
    for (Lookup lookup : {GetDocumentsFolder, GetMusicFolder, GetPreferencesFolder, GetAppSupportFolder}) {
        zCFolderRef found;
        // A recognizable value, to show that a failed lookup does not touch the caller's
        // reference.
        EXPECT_EQ(kSuccess, found.SetPath(Utf8("/keep/")));
        EXPECT_EQ(lookup(found), kCreateObjectError);
        EXPECT_EQ(found.GetPath().ToUTF8(), "/keep/");
    }
    // An empty home proves that none of the four lookups made a folder on the way.
    EXPECT_TRUE(fs::is_empty(Home()));
}

// A fresh account has neither ~/.local/share nor ~/.config, nor perhaps the folders
// its variables name: the program's own folders are made with their parents.
TEST_F(SpecialFoldersTest, TheProgramsFoldersAreMadeWithTheirParents) {
    fs::create_directories(Home());
    std::ofstream(folder.File("a-file")) << "x";
    // Where a-file is in the way, the path would need a regular file as a parent, so nothing can
    // be made and the reference keeps "/keep/". An unset variable leads to the default below home.
    const struct {
        const char* what;
        const char* variable;
        std::string value;  // empty: unset
        Lookup make;
        zResult result;
        std::string expected;  // the folder set
    } rows[] = {
        {"support, below a home without .local", "XDG_DATA_HOME", "", MakeAppSupportFolder, kSuccess,
         Home("/.local/share/")},
        {"preferences, below a home without .config", "XDG_CONFIG_HOME", "", MakePreferencesFolder, kSuccess,
         Home("/.config/")},
        {"support, three missing levels", "XDG_DATA_HOME", folder.File("new/a/share"), MakeAppSupportFolder,
         kSuccess, folder.File("new/a/share/")},
        {"preferences, three missing levels", "XDG_CONFIG_HOME", folder.File("new/b/config"),
         MakePreferencesFolder, kSuccess, folder.File("new/b/config/")},
        {"support, a file in the way", "XDG_DATA_HOME", folder.File("a-file/share"), MakeAppSupportFolder,
         kCreateObjectError, "/keep/"},
        {"preferences, a file in the way", "XDG_CONFIG_HOME", folder.File("a-file/config"), MakePreferencesFolder,
         kCreateObjectError, "/keep/"},
    };
    for (const auto& row : rows) {
        // The empty text is turned into null, which unsets the variable; a variable set to an
        // empty value would be a different case.
        ScopedEnv variable(row.variable, row.value.empty() ? nullptr : row.value.c_str());
        zCFolderRef made;
        EXPECT_EQ(kSuccess, made.SetPath(Utf8("/keep/")));
        EXPECT_EQ(row.make(made), row.result) << row.what;
        EXPECT_EQ(made.GetPath().ToUTF8(), row.expected) << row.what;
        if (row.result == kSuccess) {
            // Masked to the permission bits, the mode must be exactly 0700: full rights for the
            // owner and none for anyone else. Just the last folder of the path is looked at.
            EXPECT_EQ(fs::status(row.expected).permissions() & fs::perms::all, fs::perms::owner_all) << row.what;
        }
    }
    // Made again, what is there stays.
    zCFolderRef again;
    // The variable of the loop is gone, so the lookup is back at home, where the first row has
    // already made the folder.
    EXPECT_EQ(MakeAppSupportFolder(again), kSuccess);
    EXPECT_EQ(again.GetPath().ToUTF8(), Home("/.local/share/"));

    // Empty and relative paths are refused. The fourth path is the third with a doubled and a
    // closing '/', so it meets folders that are there and succeeds. An existing file is no folder,
    // hence the failure of the last.
    const struct {
        std::string path;
        zResult result;
    } paths[] = {{"", kCreateObjectError},
                 {"relative/folder", kCreateObjectError},
                 {folder.File("c/d/e"), kSuccess},
                 {folder.File("c//d/e/"), kSuccess},
                 {folder.File("a-file"), kCreateObjectError}};
    for (const auto& row : paths) EXPECT_EQ(MakeFolderWithParents(row.path), row.result) << row.path;
    EXPECT_TRUE(fs::is_directory(folder.File("c/d/e")));
    // Checked from the working directory, where a relative path would have been created.
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(SpecialFoldersTest, ChooseFolderSetsTheReferenceOnlyWhenAFolderWasChosen) {
    fs::create_directories(folder.File("picked"));
    using host::DialogAnswer;
    // An accepted dialog without a path counts as cancelled, with kHandledResult. A chosen folder
    // that does not exist fails like a broken dialog, with kCreateObjectError.
    const struct {
        const char* what;
        DialogAnswer answer;
        std::string chosen;
        zResult result;
        std::string after;
    } rows[] = {
        {"chosen", DialogAnswer::kChosen, folder.File("picked"), kSuccess, folder.File("picked/")},
        {"cancelled", DialogAnswer::kCancelled, "", kHandledResult, "/keep/"},
        {"nothing chosen", DialogAnswer::kChosen, "", kHandledResult, "/keep/"},
        {"dialog failed", DialogAnswer::kFailed, "", kCreateObjectError, "/keep/"},
        {"no memory", DialogAnswer::kNoMemory, "", kOutOfMemory, "/keep/"},
        {"folder gone", DialogAnswer::kChosen, folder.File("gone"), kCreateObjectError, "/keep/"},
    };
    for (const auto& row : rows) {
        host::FakeDialogs dialogs;
        // Queues the one answer ChooseFolder will receive; the dialogs object is new in each row,
        // so no answer is left over from another.
        dialogs.script.push_back({row.answer, row.chosen, {}, {}, {}});
        zCFolderRef target;
        EXPECT_EQ(kSuccess, target.SetPath(Utf8("/keep/")));
        EXPECT_EQ(ChooseFolder(target), row.result) << row.what;
        EXPECT_EQ(target.GetPath().ToUTF8(), row.after) << row.what;
    }
}

TEST(SplitFSRefPathTest, SplitsIntoVolumeFolderAndName) {
    TempFolder folder;
    fs::create_directories(folder.File("a/b"));
    std::ofstream(folder.File("a/b/x.png")) << "x";
    // The temporary folder's own components: the first makes the volume part.
    std::vector<std::string> parts;
    // relative_path drops the leading '/', so a folder /tmp/abc gives "tmp" and "abc". The volume
    // is then "tmp:", the middle part "abc:", and the folder expected for the file "abc:a:b:".
    for (const auto& part : fs::path(folder.Path()).relative_path()) parts.push_back(part.string());
    std::string volume = parts[0] + ":";
    std::string middle;
    // Starts at 1 because the first component already went into the volume; every folder is closed
    // by its own ':'.
    for (size_t i = 1; i < parts.size(); ++i) middle += parts[i] + ":";

    zCString v, f, n;
    const zFSRef file{folder.File("a/b/x.png")};
    EXPECT_EQ(SplitFSRefPath(&file, v, f, n), kSuccess);
    EXPECT_EQ(v.ToUTF8(), volume);
    EXPECT_EQ(f.ToUTF8(), middle + "a:b:");
    EXPECT_EQ(n.ToUTF8(), "x.png");

    // Run only where /proc is present. Its single component becomes the volume, which leaves
    // nothing for the folder and the name.
    if (fs::exists("/proc/self")) {
        const zFSRef mountPoint{"/proc"};
        EXPECT_EQ(SplitFSRefPath(&mountPoint, v, f, n), kSuccess);
        EXPECT_EQ(v.ToUTF8(), "proc:") << "a volume's root";
        EXPECT_EQ(f.ToUTF8(), "");
        EXPECT_EQ(n.ToUTF8(), "");
    }

    // v still holds text from an earlier split, so the checks below can see it cleared, while n
    // must keep this value when the path is missing.
    n = Utf8("kept");
    const zFSRef missing{folder.File("missing")};
    EXPECT_EQ(SplitFSRefPath(&missing, v, f, n), kBadParameter);
    EXPECT_EQ(v.ToUTF8() + f.ToUTF8(), "");
    EXPECT_EQ(n.ToUTF8(), "kept");
}

TEST(LaunchTest, PathsAreOpenedOnlyWhenSomethingIsThere) {
    TempFolder folder;
    std::ofstream(folder.File("doc.txt")) << "x";
    const std::u16string base = UnitsOf(Utf8(folder.Path() + "/"));
    FakeAppFolders app(base.c_str(), base.c_str());
    // "-doc.txt" and the empty text are refused with the same code as a missing file, so the
    // caller cannot tell these cases apart.
    const struct {
        const char* what;
        std::string path;
        zResult result;
    } rows[] = {
        {"file", folder.File("doc.txt"), kSuccess},
        {"folder", folder.Path(), kSuccess},
        {"missing", folder.File("none.txt"), kFileNotFound},
        {"option", "-doc.txt", kFileNotFound},
        {"empty", "", kFileNotFound},
    };
    for (const auto& row : rows) {
        // New in each row, so the list of opened texts starts empty.
        host::FakeLauncher launcher;
        EXPECT_EQ(LaunchPath(Utf8(row.path)), row.result) << row.what;
        // A successful call hands over exactly the given text, once; a refused one must not reach
        // the opener at all.
        const std::vector<std::string> expected =
            row.result == kSuccess ? std::vector<std::string>{row.path} : std::vector<std::string>{};
        EXPECT_EQ(launcher.opened, expected) << row.what;
    }

    // One launcher collects the calls that follow, so the list compared at the end also fixes
    // their order.
    host::FakeLauncher launcher;
    EXPECT_EQ(LaunchFile(zCFRelative(Utf8("doc.txt"), 0)), kSuccess);
    EXPECT_EQ(LaunchFile(zCFRef(Utf8(folder.File("doc.txt"))), Utf8("")), kSuccess);
    zCFRef missing(Utf8(folder.File("none.txt")));
    // The file is missing but its folder exists, so that folder is opened, with a '/' at the end
    // of its path.
    EXPECT_EQ(LaunchFileRef(missing), kSuccess) << "the folder of a missing file opens";
    zCFRef nowhere(Utf8(folder.File("no/such/file")));
    // Here the containing folder is missing as well, so nothing is opened; the four calls leave
    // three entries.
    EXPECT_EQ(LaunchFileRef(nowhere), kFileNotFound);
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{folder.File("doc.txt"), folder.File("doc.txt"), folder.Path() + "/"}));

    // Makes the fake report failure. The document exists, so kFileNotFound here comes from the
    // opener and not from the path check.
    launcher.result = false;
    EXPECT_EQ(LaunchPath(Utf8(folder.File("doc.txt"))), kFileNotFound) << "the opener could not start";
}

TEST(LaunchTest, OpenURLTakesOnlyAbsoluteURLs) {
    // A URL needs a scheme that begins with a letter, which rules out "1http:" and a leading '-'.
    // Blanks, control characters and letters outside ASCII are refused, not escaped, and a '%'
    // needs two hex digits: "%20" passes, "%zz" and "%4" do not.
    const struct {
        std::string url;
        zResult result;
    } rows[] = {
        {"https://example.org/a/b?c=d&e=f#g", kSuccess},
        {"mailto:someone@example.org", kSuccess},
        {"http://example.org/a%20b", kSuccess},
        {"https://example.org/a b", kFileNotFound},
        {"https://example.org/\n", kFileNotFound},
        {"http://example.org/%zz", kFileNotFound},
        {"http://example.org/%4", kFileNotFound},
        {"https://exämple.org/", kFileNotFound},
        {"example.org/page", kFileNotFound},
        {"-https://example.org", kFileNotFound},
        {"--help", kFileNotFound},
        {"1http://example.org", kFileNotFound},
        {"", kFileNotFound},
    };
    for (const auto& row : rows) {
        host::FakeLauncher launcher;
        EXPECT_EQ(OpenURL(Utf8(row.url)), row.result) << row.url;
        // An accepted URL must arrive unchanged, with its query, fragment and escapes as they were
        // given.
        const std::vector<std::string> expected =
            row.result == kSuccess ? std::vector<std::string>{row.url} : std::vector<std::string>{};
        EXPECT_EQ(launcher.opened, expected) << row.url;
    }
    host::FakeLauncher launcher;
    launcher.result = false;
    // The URL is well formed, so this answer stems from the opener alone.
    EXPECT_EQ(OpenURL(Utf8("https://example.org/")), kFileNotFound);
}

}  // namespace

namespace {

// The system's own text is taken as it stands, so a name that an opener would read as
// an option must be refused here.
TEST(LaunchTest, ATextThatLooksLikeAnOptionOpensNothing) {
    TempFolder folder;
    // A file of this name really exists, so the refusal cannot be put down to a missing file.
    std::ofstream(folder.File("-rf")) << "x";
    std::ofstream(folder.File("ok")) << "x";
    const fs::path before = fs::current_path();
    // The names are relative and resolve only from here. The working directory belongs to the
    // whole process, so the old one is kept to be put back.
    fs::current_path(folder.Path());
    host::FakeLauncher launcher;
    // Plain paths: a file reference would make the text absolute.
    zCFPath option;
    EXPECT_EQ(kSuccess, option.SetOSPath(Utf8("-rf")));
    zCFPath plain;
    EXPECT_EQ(kSuccess, plain.SetOSPath(Utf8("ok")));
    // Both results are stored first, so the working directory is restored before anything is
    // compared and before the temporary folder goes.
    const zResult optionResult = LaunchFile(option);
    const zResult plainResult = LaunchFile(plain);
    fs::current_path(before);
    EXPECT_EQ(optionResult, kFileNotFound);
    EXPECT_EQ(plainResult, kSuccess);
    // The accepted name arrives as the relative text it was, not made absolute, and "-rf" has left
    // no entry.
    EXPECT_EQ(launcher.opened, std::vector<std::string>{"ok"});
}

}  // namespace
