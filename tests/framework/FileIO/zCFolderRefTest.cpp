/*
 * Checks folder references in two ways: as pure text operations on the stored path, and against a
 * temporary directory for creating, probing and launching. Much depends on how a reference got its
 * text. Program text has ':' and '\' turned into separators, a system path keeps them as
 * characters of a name, and the constructor stores its text unchanged. The tests mix these routes
 * on purpose, since later joins behave differently for a stored path with or without its closing
 * '/'.
 */
#include "framework/FileIO/zCFolderRef.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/host/fake/FakeLauncher.h"
#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using fileiotest::Utf8;
using fileiotest::Narrow;

// Goes through SetPath, so the stored path ends with '/'. Rows that need a path without it use the
// constructor instead.
zCFolderRef Folder(const char16_t* text) {
    zCFolderRef folder;
    EXPECT_EQ(kSuccess, folder.SetPath(zCString(text)));
    return folder;
}

// SetPath turns both ':' and '\' into '/' and closes the path with one, so empty text becomes the
// root "/". SetOSPath adds only the closing '/': in "a:b\c" both characters belong to the folder's
// name, and GetName returns them intact.
TEST(FolderRefTest, SettingThePath) {
    const struct {
        std::u16string text, stored;
    } rows[] = {
        {u"a:b\\c", u"a/b/c/"}, {u"/x/", u"/x/"}, {u"", u"/"}, {u"/x", u"/x/"},
    };
    for (const auto& row : rows) {
        zCFolderRef folder;
        EXPECT_EQ(folder.SetPath(zCString(row.text.c_str())), kSuccess);
        EXPECT_EQ(UnitsOf(folder.GetPath()), row.stored) << Narrow(row.text);
        EXPECT_EQ(folder.kind, zCBasePath::kFolderReference);
    }
    EXPECT_EQ(UnitsOf(zCFolderRef(zCString(u"/x")).GetPath()), u"/x") << "the constructor stores text as it is";
    zCFolderRef system;
    EXPECT_EQ(kSuccess, system.SetOSPath(zCString(u"/home/u/a:b\\c")));
    EXPECT_EQ(UnitsOf(system.GetPath()), u"/home/u/a:b\\c/");
    EXPECT_EQ(UnitsOf(system.GetName()), u"a:b\\c");
}

// The appended name is program text, so its colons separate folders and those at either end are
// dropped. A leading '/' is not dropped, which is why "/f/" and "/g" join to "/f//g/". An empty
// name changes nothing and does not even add the closing '/', while ":::" succeeds and leaves
// "/f/" as it is.
TEST(FolderRefTest, AppendAndRelative) {
    // SetRelative's selector picks between these two: 0 is the first folder and 1 the second.
    FakeAppFolders folders(u"/Apps/Example.app/Contents/", u"/Apps/");
    struct {
        const char* what;
        zCFolderRef start;
        std::u16string name;
        std::u16string after;
    } appends[] = {
        {"folder spec", Folder(u"/A/"), u"Resources:Tracing Images:", u"/A/Resources/Tracing Images/"},
        {"no trailing '/'", zCFolderRef(zCString(u"/x")), u"y", u"/x/y/"},
        {"colons trimmed", Folder(u"/f/"), u"::Brushes::", u"/f/Brushes/"},
        {"only colons", Folder(u"/f/"), u":::", u"/f/"},
        {"empty", zCFolderRef(zCString(u"/keep")), u"", u"/keep"},
        {"leading '/' stays", Folder(u"/f/"), u"/g", u"/f//g/"},
    };
    for (auto& row : appends) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.start.Append(zCString(row.name.c_str())), kSuccess);
        EXPECT_EQ(UnitsOf(row.start.GetPath()), row.after);
    }
    zCFolderRef system;
    EXPECT_EQ(kSuccess, system.SetOSPath(zCString(u"/home/u/my:stuff")));
    EXPECT_EQ(kSuccess, system.Append(zCString(u"Presets:Paper")));
    EXPECT_EQ(UnitsOf(system.GetPath()), u"/home/u/my:stuff/Presets/Paper/") << "the system's part is not split";

    const struct {
        std::u16string name;
        int32_t selector;
        std::u16string after;
    } relatives[] = {
        {u"Resources:Tracing Images:", 0, u"/Apps/Example.app/Contents/Resources/Tracing Images/"},
        {u":Stencils:", 0, u"/Apps/Example.app/Contents/Stencils/"},
        {u"Other", 1, u"/Apps/Other/"},
        {u"", 1, u"/Apps/"},
    };
    for (const auto& row : relatives) {
        zCFolderRef folder;
        EXPECT_EQ(folder.SetRelative(zCString(row.name.c_str()), row.selector), kSuccess);
        EXPECT_EQ(UnitsOf(folder.GetPath()), row.after) << Narrow(row.name);
    }
    // This takes over from the fake above while it is in scope. With no application folder to
    // start from, the result is a relative path and still a success.
    FakeAppFolders none(u"", u"");
    zCFolderRef relative;
    EXPECT_EQ(kSuccess, relative.SetRelative(zCString(u"Stencils"), 0));
    EXPECT_EQ(UnitsOf(relative.GetPath()), u"Stencils/");
}

// GetParentPath works on the text alone, while GetParentFolder also demands a closing '/'. So
// "/a/b" has the parent text "/a/" but no parent folder. The root and an empty reference have
// neither. The first component of an absolute path is "/", that of a relative one its first name.
TEST(FolderRefTest, NamesAndParents) {
    const struct {
        zCFolderRef folder;
        std::u16string name, parent, first;
        zResult parentResult;
    } rows[] = {
        {Folder(u"/a/b/c/"), u"c", u"/a/b/", u"/", kSuccess},
        {Folder(u"/a/b.c/"), u"b.c", u"/a/", u"/", kSuccess},
        {Folder(u"/a/"), u"a", u"/", u"/", kSuccess},
        {Folder(u"/"), u"", u"", u"/", kHandledResult},
        {Folder(u"rel/x/"), u"x", u"rel/", u"rel", kSuccess},
        {zCFolderRef(zCString(u"/a/b")), u"b", u"/a/", u"/", kHandledResult},
        {zCFolderRef(), u"", u"", u"", kHandledResult},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(UnitsOf(row.folder.GetPath())));
        EXPECT_EQ(UnitsOf(row.folder.GetName()), row.name);
        EXPECT_EQ(UnitsOf(row.folder.GetParentPath()), row.parent);
        EXPECT_EQ(UnitsOf(row.folder.GetFirstComponent()), row.first);
        // Filled beforehand to show that a failed GetParentFolder leaves its output alone.
        // GetParent differs: on failure it empties the reference it is given, so "/old" does not
        // survive.
        zCFolderRef parent(zCString(u"untouched"));
        EXPECT_EQ(row.folder.GetParentFolder(parent), row.parentResult);
        EXPECT_EQ(UnitsOf(parent.GetPath()), row.parentResult == kSuccess ? row.parent : u"untouched");

        // The caller owns the returned object, and null is the only sign of failure.
        std::unique_ptr<zCFolderRef> fresh(row.folder.NewParentFolderRef());
        EXPECT_EQ(fresh != nullptr, row.parentResult == kSuccess);
        zCFRef out(zCString(u"/old"));
        row.folder.GetParent(out);
        if (row.parentResult == kSuccess) {
            EXPECT_EQ(UnitsOf(out.GetPath()), row.parent);
            EXPECT_EQ(out.kind, zCBasePath::kFolderReference);
        } else {
            EXPECT_EQ(UnitsOf(out.GetPath()), u"");
        }
    }
}

// NewFileRef puts in the '/' a folder path lacks. GetFileRef joins the two texts as they stand, so
// "/x" and "c.png" give "/xc.png"; its folder needs the closing '/' beforehand.
TEST(FolderRefTest, EntriesInside) {
    const zCFolderRef x = Folder(u"/x/");
    std::unique_ptr<zCFRef> file(x.NewFileRef(zCString(u"a:b")));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(UnitsOf(file->GetPath()), u"/x/a/b");
    file.reset(zCFolderRef(zCString(u"/x")).NewFileRef(zCString(u"c.png")));
    EXPECT_EQ(UnitsOf(file->GetPath()), u"/x/c.png");

    zCFRef out;
    x.GetFileRef(zCString(u"c.png"), out);
    EXPECT_EQ(UnitsOf(out.GetPath()), u"/x/c.png");
    zCFolderRef(zCString(u"/x")).GetFileRef(zCString(u"c.png"), out);
    EXPECT_EQ(UnitsOf(out.GetPath()), u"/xc.png");

    std::unique_ptr<zCFolderRef> sub(x.NewSubFolderRef(zCString(u"s:t")));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(UnitsOf(sub->GetPath()), u"/x/s/t/");
    // An empty folder has nothing to hold a subfolder, so the result is null, not a relative path.
    EXPECT_EQ(zCFolderRef().NewSubFolderRef(zCString(u"s")), nullptr);

    zCFolderRef child;
    x.GetChildPath(zCString(u"k"), child);
    EXPECT_EQ(UnitsOf(child.GetPath()), u"/x/k/");

    EXPECT_EQ(zCFolderRef::SetFromParts(x, zCString(u"pic.png"), out), kSuccess);
    EXPECT_EQ(UnitsOf(out.GetPath()), u"/x/pic.png");
    // An empty folder and an empty name are told apart by their result codes.
    EXPECT_EQ(zCFolderRef::SetFromParts(zCFolderRef(), zCString(u"pic.png"), out), kInvalidObject);
    EXPECT_EQ(zCFolderRef::SetFromParts(x, zCString(u""), out), kBadParameter);

    // Names listed in a system folder are kept whole.
    zCFolderRef system;
    // With a folder set by SetOSPath the new names are not split at ':', unlike "a:b" and "s:t"
    // above.
    EXPECT_EQ(kSuccess, system.SetOSPath(zCString(u"/home/u/")));
    file.reset(system.NewFileRef(zCString(u"a:b.png")));
    EXPECT_EQ(UnitsOf(file->GetFileName()), u"a:b.png");
    sub.reset(system.NewSubFolderRef(zCString(u"c:d")));
    EXPECT_EQ(UnitsOf(sub->GetName()), u"c:d");
}

// SetRoot puts the new root in front of the whole path, SetFolder replaces everything before the
// last name, and SetName replaces only that name. On failure the path stays as it was. The last
// row has both an empty reference and an empty name and gets kInvalidObject, so the reference is
// checked first.
TEST(FolderRefTest, Rebuilds) {
    enum Op { kRoot, kFolder, kName };
    struct {
        zCFolderRef folder;
        Op op;
        std::u16string argument;
        zResult result;
        std::u16string after;
    } rows[] = {
        {Folder(u"/a/b/c/"), kName, u"d", kSuccess, u"/a/b/d/"},
        {Folder(u"/a/b/c/"), kRoot, u"/Volumes/Backup", kSuccess, u"/Volumes/Backup/a/b/c/"},
        {Folder(u"/a/b/c/"), kFolder, u"x/y", kSuccess, u"/x/y/c/"},
        {Folder(u"/a/b/c/"), kName, u"", kBadParameter, u"/a/b/c/"},
        {zCFolderRef(), kRoot, u"/r", kInvalidObject, u""},
        {zCFolderRef(), kName, u"", kInvalidObject, u""},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "op " << row.op << " " << Narrow(row.argument));
        const zCString argument(row.argument.c_str());
        zResult result = row.op == kRoot     ? row.folder.SetRoot(argument)
                         : row.op == kFolder ? row.folder.SetFolder(argument)
                                             : row.folder.SetName(argument);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(UnitsOf(row.folder.GetPath()), row.after);
    }
}

// Both comparisons ignore case. IsWithin asks whether the path starts with the other's text, so
// the closing '/' matters: "/a/bc/" counts as within "/a/b" but not within "/a/b/". A folder is
// also within itself.
TEST(FolderRefTest, PrefixComparisons) {
    const struct {
        std::u16string self, other;
        bool within;
        int32_t same;
    } rows[] = {
        {u"/Users/A/Lib/Stencils/", u"/users/a/lib/", true, 0},
        {u"/a/b/", u"/a/b/c/", false, 0},
        {u"/A/b/", u"/a/B/", true, 1},
        {u"/a/bc/", u"/a/b", true, 0},
        {u"/a/bc/", u"/a/b/", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.self) + " / " + Narrow(row.other));
        // The constructor is needed here, as SetPath would add the '/' that the fourth row leaves
        // out.
        const zCFolderRef self(zCString(row.self.c_str()));
        const zCFolderRef other(zCString(row.other.c_str()));
        EXPECT_EQ(self.IsWithin(other), row.within);
        EXPECT_EQ(self.IsSamePath(other), row.same);
    }
}

// Create also makes the missing parent "y", and a second call on an existing folder succeeds
// again. It fails when a parent is a regular file, since nothing can be created below one. An
// empty reference gives kHandledResult, not an error about creation.
TEST(FolderRefTest, CreateMakesMissingParents) {
    TempFolder temp;
    zCFolderRef folder;
    EXPECT_EQ(kSuccess, folder.SetOSPath(Utf8(temp.File("y/z"))));
    EXPECT_EQ(folder.Exists(), 0);
    EXPECT_EQ(folder.Create(), kSuccess);
    EXPECT_TRUE(fs::is_directory(temp.File("y/z")));
    EXPECT_EQ(folder.Create(), kSuccess);
    EXPECT_EQ(folder.GetFSRef()->path, temp.File("y/z/"));

    std::ofstream(temp.File("file")) << "x";
    zCFolderRef file;
    EXPECT_EQ(kSuccess, file.SetOSPath(Utf8(temp.File("file"))));
    EXPECT_EQ(file.Create(), kSuccess) << "a file standing there counts as existing";
    zCFolderRef under;
    EXPECT_EQ(kSuccess, under.SetOSPath(Utf8(temp.File("file/below"))));
    EXPECT_EQ(under.Create(), kCreateObjectError);
    EXPECT_EQ(zCFolderRef().Create(), kHandledResult);

    zCFolderRef programText;
    // Set as program text, "p:q" means q inside p, so two folders are made.
    EXPECT_EQ(kSuccess, programText.SetPath(Utf8(temp.File("p:q"))));
    EXPECT_EQ(programText.Create(), kSuccess);
    EXPECT_TRUE(fs::is_directory(temp.File("p/q")));
}

// IsWritable finds out by creating a file of its own, so the folder must hold exactly the same
// entry afterwards, with its content unchanged.
TEST(FolderRefTest, WritableProbeTouchesNoExistingFile) {
    TempFolder temp;
    std::ofstream(temp.File("test.tst")) << "precious";
    zCFolderRef folder;
    EXPECT_EQ(kSuccess, folder.SetOSPath(Utf8(temp.Path())));
    EXPECT_TRUE(folder.IsWritable());
    std::ifstream in(temp.File("test.tst"));
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "precious");
    size_t entries = 0;
    for (auto it = fs::directory_iterator(temp.Path()); it != fs::directory_iterator(); ++it) ++entries;
    EXPECT_EQ(entries, 1u) << "the probe is gone";

    zCFolderRef missing;
    EXPECT_EQ(kSuccess, missing.SetOSPath(Utf8(temp.File("missing"))));
    EXPECT_FALSE(missing.IsWritable());
    EXPECT_FALSE(zCFolderRef().IsWritable());
    // Permission bits do not stop the superuser from writing, so the read-only case would fail
    // when run as root.
    if (geteuid() != 0) {
        fs::create_directory(temp.File("locked"));
        ::chmod(temp.File("locked").c_str(), 0555);
        zCFolderRef locked;
        EXPECT_EQ(kSuccess, locked.SetOSPath(Utf8(temp.File("locked"))));
        EXPECT_FALSE(locked.IsWritable());
        ::chmod(temp.File("locked").c_str(), 0755);
    }
}

// The name has a blank and a non-ASCII letter in UTF-8, to show that both survive the conversions
// and reach the launcher as the same bytes. The system reference has no closing '/'; the folder
// path made from it gains one.
TEST(FolderRefTest, SystemReferencesAndLaunching) {
    TempFolder temp;
    const std::string name = "with blank \xC3\xA9";
    fs::create_directory(temp.File(name));
    zFSRef ref{temp.File(name)};
    EXPECT_EQ(UnitsOf(zCFolderRef::FSRefToFolderPath(&ref)), UnitsOf(Utf8(temp.File(name) + "/")));
    EXPECT_EQ(UnitsOf(zCFolderRef::FSRefToFolderPath(nullptr)), u"");
    zCFolderRef folder;
    ASSERT_EQ(folder.SetFromFSRef(&ref), kSuccess);
    EXPECT_EQ(UnitsOf(folder.GetName()), UnitsOf(Utf8(name)));

    host::FakeLauncher launcher;
    EXPECT_EQ(folder.LaunchFolder(), kSuccess);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0], temp.File(name) + "/");
    // The folder exists, but a launcher that refuses gives kFileNotFound as well. The call is
    // still recorded, as the second entry.
    launcher.result = false;
    EXPECT_EQ(folder.LaunchFolder(), kFileNotFound);
    zCFolderRef missing;
    EXPECT_EQ(kSuccess, missing.SetOSPath(Utf8(temp.File("missing"))));
    EXPECT_EQ(missing.LaunchFolder(), kFileNotFound);
    // The count is still two, so the missing folder was turned down before the launcher was asked.
    EXPECT_EQ(launcher.opened.size(), 2u);
}

}  // namespace
