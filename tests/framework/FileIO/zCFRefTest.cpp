/*
 * Covers file references, paths relative to an application folder, and the conversions from system
 * references, chosen files, URLs and plain text. A reference stores the text it is given, while a
 * relative path normalizes separators and joins its text to a base folder when asked. Text that
 * comes from the system is marked as such, so that characters like ':' stay part of a name. The
 * last tests convert text to references on real files and check whether a path lies strictly
 * within a folder, links included.
 */
#include "framework/FileIO/zCFRef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/FileIO/zCFRelative.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/FileIO/zPathConversion.h"
#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/ScopedCurrentFolder.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"

namespace {

using fileiotest::Utf8;
using fileiotest::Narrow;
using fileiotest::C;

TEST(FRefTest, ReferencesKeepTextRelativePathsTakeSeparators) {
    zCFRef ref(zCString(u"Resources:a\\b.png"));
    EXPECT_EQ(UnitsOf(ref.GetPath()), u"Resources:a\\b.png");
    EXPECT_EQ(ref.kind, zCBasePath::kFileReference);
    EXPECT_EQ(kSuccess, ref.SetPath(zCString(u"x:y")));
    EXPECT_EQ(UnitsOf(ref.GetPath()), u"x:y");

    // Empty base folders make GetPath return the relative text itself, so the separators can be
    // compared without a prefix.
    FakeAppFolders folders(u"", u"");
    for (const char16_t* text : {u"Resources\\a.png", u"Resources:a.png", u"Resources/a.png"}) {
        // The constructor and SetPath have to normalize alike, so both are tried with each
        // spelling.
        zCFRelative relative(zCString(text), 0);
        EXPECT_EQ(UnitsOf(relative.path), u"Resources/a.png") << Narrow(text);
        zCFRelative set;
        EXPECT_EQ(kSuccess, set.SetPath(zCString(text)));
        EXPECT_EQ(UnitsOf(set.path), u"Resources/a.png") << Narrow(text);
        EXPECT_EQ(UnitsOf(relative.GetPath()), u"Resources/a.png") << "no base folder: the relative text alone";
    }
}

TEST(FRefTest, RelativeResolution) {
    // Selector 0 takes the contents folder and any other value tried, even -3, the location.
    // Joining drops one of two meeting slashes but adds none, so "/X" and "a.png" give "/Xa.png":
    // a base folder must end in '/'. Empty relative text resolves to nothing rather than to the
    // base folder.
    const struct {
        const char16_t *contents, *location, *relative;
        int32_t selector;
        std::u16string resolved;
    } rows[] = {
        {u"/Apps/Example/", u"/Apps/", u"Resources:provider.zsf", 0, u"/Apps/Example/Resources/provider.zsf"},
        {u"/Apps/Example/", u"/Apps/", u"/Resources/provider.zsf", 0, u"/Apps/Example/Resources/provider.zsf"},
        {u"/Apps/Example/", u"/Apps/", u"Other/x.txt", 1, u"/Apps/Other/x.txt"},
        {u"/Apps/Example/", u"/Apps/", u"Other/x.txt", -3, u"/Apps/Other/x.txt"},
        {u"/X", u"/", u"a.png", 0, u"/Xa.png"},
        {u"/X/", u"/", u"/a.png", 0, u"/X/a.png"},
        {u"/X/", u"/", u"", 0, u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.relative));
        FakeAppFolders folders(row.contents, row.location);
        zCFRelative relative(zCString(row.relative), row.selector);
        EXPECT_EQ(UnitsOf(relative.GetPath()), row.resolved);
        EXPECT_EQ(UnitsOf(relative.GetPathString()), row.resolved);
    }
}

TEST(FRefTest, RelativeClearAndExists) {
    TempFolder folder;
    std::ofstream(folder.File("here.txt")) << "x";
    // The closing slash is needed because joining does not supply one.
    const std::u16string base = UnitsOf(Utf8(folder.Path() + "/"));
    FakeAppFolders folders(u"/nowhere/", base.c_str());
    zCFRelative relative(zCString(u"here.txt"), 1);
    relative.typeCode = C("TEXT");
    EXPECT_EQ(relative.Exists(), 1);
    EXPECT_EQ(UnitsOf(relative.GetFileName()), u"here.txt");
    // The selector is read at each call, so changing it moves the same object to the other base,
    // where the file does not exist.
    relative.baseSelector = 0;
    EXPECT_EQ(relative.Exists(), 0);
    // Set back to 1 so that the 0 after Clear can only come from Clear.
    relative.baseSelector = 1;
    relative.Clear();
    EXPECT_EQ(relative.baseSelector, 0);
    EXPECT_EQ(relative.typeCode, C("????"));
    EXPECT_EQ(UnitsOf(relative.GetPath()), u"");
}

TEST(FRefTest, MakeRelative) {
    FakeAppFolders folders(u"/Apps/Example.app/Contents/", u"/Apps/");
    // The base folder is matched without regard to case and cut off. A file outside the chosen
    // base gives 1, even if it lies under the other one, as "/Apps/a.png" does for selector 0.
    const struct {
        std::u16string file;
        int32_t selector;
        zResult result;
        std::u16string relative;
    } rows[] = {
        {u"/Apps/Example.app/Contents/Resources/a.png", 0, kSuccess, u"Resources/a.png"},
        {u"/apps/example.APP/contents/a.png", 0, kSuccess, u"a.png"},
        {u"/Apps/Other/b.png", 1, kSuccess, u"Other/b.png"},
        {u"/Elsewhere/a.png", 0, 1, u"kept"},
        {u"/Apps/a.png", 0, 1, u"kept"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.file));
        zCFRef file(zCString(row.file.c_str()));
        file.typeCode = C("PNGf");
        // These starting values show whether a refused call has touched the output.
        zCFRelative out(zCString(u"kept"), 7);
        EXPECT_EQ(file.MakeRelative(out, row.selector), row.result);
        EXPECT_EQ(UnitsOf(out.path), row.relative);
        if (row.result == kSuccess) {
            EXPECT_EQ(out.baseSelector, row.selector);
            EXPECT_EQ(out.typeCode, C("PNGf"));
            // Lengths are compared, not texts, because the resolved path takes its case from the
            // base folder: "/apps/example.APP/contents/a.png" comes back as
            // "/Apps/Example.app/Contents/a.png", 32 characters either way.
            EXPECT_EQ(UnitsOf(out.GetPath()).size(), row.file.size());
        } else {
            EXPECT_EQ(out.baseSelector, 7);
        }
    }
}

TEST(FRefTest, SetFromSystemReferencesKeepsTheTextAsItIs) {
    TempFolder folder;
    // The name has a blank, a colon, a non-ASCII letter, a backslash and "%41", which URL decoding
    // would turn into "A"; each must come through unchanged.
    const std::string name = "My Pic:\xC3\xA9\\%41.png";
    std::ofstream(folder.File(name)) << "x";
    zFSRef file{folder.File(name)};
    zCFRef ref;
    ASSERT_EQ(ref.SetFrom(&file), kSuccess);
    EXPECT_EQ(UnitsOf(ref.GetPath()), UnitsOf(Utf8(folder.File(name))));
    EXPECT_EQ(UnitsOf(ref.GetFileName()), u"My Pic:\u00E9\\%41.png") << "no separator or escape is read in it";
    EXPECT_EQ(ref.Exists(), 1);

    // A folder given without a closing slash is stored with one, so that its text can be told from
    // a file's.
    zFSRef dir{folder.Path()};
    ASSERT_EQ(ref.SetFromFSRef(&dir), kSuccess);
    EXPECT_EQ(UnitsOf(ref.GetPath()), UnitsOf(Utf8(folder.Path() + "/")));

    zFSRef missing{folder.File("missing")};
    EXPECT_EQ(ref.SetFromFSRef(&missing), kBadParameter);
    EXPECT_EQ(ref.SetFromFSRef(nullptr), kBadParameter);
    EXPECT_EQ(UnitsOf(ref.GetPath()), UnitsOf(Utf8(folder.Path() + "/"))) << "unchanged by the failures";

    // Of several chosen files the first is taken, and its colon stays in the name.
    const char* chosen[] = {"/home/u/a:b.png", "/second"};
    EXPECT_EQ(ref.SetFrom(zNavReply{chosen, 2}), kSuccess);
    EXPECT_EQ(UnitsOf(ref.GetFileName()), u"a:b.png");
    // A reply with no files is refused, and the earlier path is kept.
    EXPECT_EQ(ref.SetFromNavReply(zNavReply{}), kBadParameter);
    EXPECT_EQ(UnitsOf(ref.GetFileName()), u"a:b.png");
}

// A file named relative to the current folder (as on the command line) is held by its
// absolute path, so that it is the same file wherever the program runs from later.
TEST(FRefTest, TheSystemsTextRelativeToTheCurrentFolderBecomesItsFilesAbsolutePath) {
    TempFolder folder;
    // Linked folders are followed in the results, so the expected paths must start from the
    // temporary folder's own resolved path, in case that is reached through a link.
    const std::string work = std::filesystem::canonical(folder.Path()).string() + "/work";
    std::filesystem::create_directories(work + "/files");
    std::ofstream(work + "/files/first.kvp") << "x";
    std::filesystem::create_directory_symlink(work + "/files", work + "/linked");
    std::filesystem::create_symlink(work + "/files/first.kvp", work + "/files/named.kvp");
    // Links, '.' and '..' are resolved in the folder part only; the last name is kept as typed, so
    // "named.kvp" does not turn into its target and "new.kvp" need not exist. A folder's path ends
    // in '/'. Absolute text is not even tidied, and empty text is accepted and stays empty.
    const struct {
        const char* name;
        std::string text;
        std::string path;
    } rows[] = {
        {"a file in a folder", "files/first.kvp", work + "/files/first.kvp"},
        {"through '.'", "./files/./first.kvp", work + "/files/first.kvp"},
        {"through '..'", "../work/files/first.kvp", work + "/files/first.kvp"},
        {"a linked folder is followed", "linked/first.kvp", work + "/files/first.kvp"},
        {"a linked file keeps its name", "files/named.kvp", work + "/files/named.kvp"},
        {"a name alone, not there yet", "new.kvp", work + "/new.kvp"},
        {"no separator read in the name", "files/a:b\\c.kvp", work + "/files/a:b\\c.kvp"},
        {"a folder", "files/", work + "/files/"},
        {"the current folder", ".", work + "/"},
        {"an absolute path stays as given", "/a/./b/../c.kvp", "/a/./b/../c.kvp"},
        {"no text", "", ""},
    };
    // The relative rows are read against the process's current folder, which therefore has to be
    // the work folder before the loop starts.
    ScopedCurrentFolder current(work);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        zCFRef file;
        ASSERT_EQ(file.SetOSPath(Utf8(row.text)), kSuccess);
        EXPECT_EQ(file.GetPath().ToUTF8(), row.path);
        // Rows given as absolute or empty text are marked as system text as well.
        EXPECT_EQ(file.IsOSPath(), 1);
    }
    // Program-made text is stored as it is.
    zCFRef program;
    ASSERT_EQ(program.SetPath(Utf8("files/first.kvp")), kSuccess);
    EXPECT_EQ(program.GetPath().ToUTF8(), "files/first.kvp");
}

TEST(FRefTest, SetFromURLDecodesOnlyRealFileURLs) {
    // Only the file scheme with an empty host or "localhost" is accepted. Escapes are decoded
    // once, so "100%2541" becomes "100%41" and not "100A". An escape that is cut short, is not
    // hexadecimal or stands for a zero byte refuses the whole URL, and the reference keeps its old
    // text.
    const struct {
        std::string url;
        zResult result;
        std::u16string path;
    } rows[] = {
        {"file:///Users/me/My%20Picture.png", kSuccess, u"/Users/me/My Picture.png"},
        {"file:///a/%C3%A9t%C3%A9:x.png", kSuccess, u"/a/\u00E9t\u00E9:x.png"},
        {"file://localhost/a/b", kSuccess, u"/a/b"},
        {"file:///a/folder/", kSuccess, u"/a/folder/"},
        {"file:///a/100%2541.png", kSuccess, u"/a/100%41.png"},
        {"http://host/a.png", kBadParameter, u"kept"},
        {"file://host/a.png", kBadParameter, u"kept"},
        {"file:///a/%zz.png", kBadParameter, u"kept"},
        {"file:///a/b%2", kBadParameter, u"kept"},
        {"file:///a/b%00c", kBadParameter, u"kept"},
        {"/plain/My%20Picture.png", kBadParameter, u"kept"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        zCFRef ref(zCString(u"kept"));
        EXPECT_EQ(ref.SetFromCFURL(zURLText{row.url}), row.result);
        EXPECT_EQ(UnitsOf(ref.GetPath()), row.path);
    }
    zCFRef ref;
    EXPECT_EQ(kSuccess, ref.SetFrom(zURLText{"file:///a/b:c.png"}));
    // The decoded path counts as system text; as program text the name would be only "c.png".
    EXPECT_EQ(UnitsOf(ref.GetFileName()), u"b:c.png");
}

TEST(FRefTest, PlainPathsAreNeverDecoded) {
    TempFolder folder;
    // The percent sign is really part of this name. Decoding it would look for "100A.png", which
    // is not there.
    std::ofstream(folder.File("100%41.png")) << "x";
    std::ofstream(folder.File("My Picture.png")) << "x";
    zFSRef out;
    EXPECT_EQ(PathToFSRef(Utf8(folder.File("100%41.png")), &out), 0);
    EXPECT_EQ(out.path, folder.File("100%41.png"));
    EXPECT_EQ(PathToFSRef(Utf8(folder.File("100A.png")), &out), 1);
    // A failed lookup empties the output, which still held the path found before, so a caller
    // cannot go on with an old file.
    EXPECT_EQ(out.path, "");
    EXPECT_EQ(PathToFSRef(Utf8(folder.File("My Picture.png")), &out), 0);
}

TEST(FRefTest, PathToFSRefTextRules) {
    TempFolder folder;
    std::filesystem::create_directories(folder.File("a"));
    std::ofstream(folder.File("a/b.png")) << "x";
    const std::string root = folder.Path();
    zFSRef out;
    // Program text is taken from the root, with ':' and '\' as separators.
    EXPECT_EQ(PathToFSRef(zCString(u""), &out), 0);
    // Empty program text means the root folder and succeeds.
    EXPECT_EQ(out.path, "/");
    // Dropping the first character leaves text without its leading slash, and it still leads to
    // the same absolute path.
    EXPECT_EQ(PathToFSRef(Utf8(root.substr(1) + "/a/b.png"), &out), 0) << "no leading '/'";
    EXPECT_EQ(out.path, root + "/a/b.png");
    // The colon separates here, so this finds b.png in folder a; the backslash form in the next
    // call does the same.
    EXPECT_EQ(PathToFSRef(Utf8(root + "/a:b.png"), &out), 0);
    EXPECT_EQ(PathToFSRef(Utf8(root + "\\a\\b.png"), &out), 0);
    EXPECT_EQ(PathToFSRef(Utf8(root + "/a/missing.png"), &out), 1);
    // A folder is found as well as a file, with no closing slash needed.
    EXPECT_EQ(PathToFSRef(Utf8(root + "/a"), &out), 0);
    // System text is taken exactly.
    EXPECT_EQ(PathToFSRef(Utf8(root + "/a:b.png"), &out, true), 1);
    // The true argument marks the text as the system's. With it "a:b.png" was one name, which does
    // not exist, while the path with slashes is found.
    EXPECT_EQ(PathToFSRef(Utf8(root + "/a/b.png"), &out, true), 0);
}

TEST(FRefTest, FolderOfAFile) {
    zCFRef file(zCString(u"/a/b/c.png"));
    zCFolderRef folder;
    EXPECT_EQ(file.GetFolder(folder), kSuccess);
    EXPECT_EQ(UnitsOf(folder.GetPath()), u"/a/b/");
    // The folder is split off by the file's own rule, so the colon in "a:b" survives; program text
    // would have been divided there.
    EXPECT_EQ(kSuccess, file.SetOSPath(zCString(u"/a:b/c.png")));
    EXPECT_EQ(file.GetFolder(folder), kSuccess);
    EXPECT_EQ(UnitsOf(folder.GetPath()), u"/a:b/");
}

TEST(FRefTest, InsideFolderGuard) {
    TempFolder folder;
    std::filesystem::create_directories(folder.File("inner/deep"));
    // This sibling's name begins with the whole of "inner", so comparing text alone would take it
    // for inside; the link made next leads to it from within.
    std::filesystem::create_directories(folder.File("innerx"));
    std::filesystem::create_symlink(folder.File("innerx"), folder.File("inner/link"));
    const zCString base = Utf8(folder.File("inner"));
    // The folder itself is not inside, with or without a closing slash. A last name that does not
    // exist is allowed, as "new.png" shows, but links on the way are followed, so
    // "inner/link/a.png" counts as lying in innerx.
    const struct {
        std::string path;
        bool inside;
    } rows[] = {
        {folder.File("inner/deep"), true},
        {folder.File("inner/deep/new.png"), true},
        {folder.File("inner/"), false},
        {folder.File("inner"), false},
        {folder.File("innerx/a.png"), false},
        {folder.File("inner/link/a.png"), false},
        {folder.File("inner/deep/../../innerx"), false},
        {folder.File("inner/.."), false},
        {folder.File("inner/deep/../deep/x"), false},  // inside, but ".." is refused outright
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(IsPathInsideFolder(Utf8(row.path), base), row.inside);
    }
    // A closing slash on the folder argument makes no difference.
    EXPECT_TRUE(IsPathInsideFolder(Utf8(folder.File("inner/deep")), Utf8(folder.File("inner/"))));
    // A U+0000 would cut the text where the system reads it.
    zCString withNul = Utf8(folder.File("inner/a"));
    // A zero inside a literal would end the text early, so a visible character is appended first
    // and then replaced by 0.
    EXPECT_EQ(kSuccess, withNul.Append(zCString(u"\u2400/x")));
    withNul.ReplaceChar(u'\u2400', 0);
    // Makes sure that the zero is really there, third from the end before "/x"; otherwise the next
    // check would prove nothing.
    ASSERT_EQ(withNul[withNul.Length() - 3], 0);
    EXPECT_FALSE(IsPathInsideFolder(withNul, base));
    // The folder argument may not contain ".." either, although this one leads back to the same
    // folder.
    EXPECT_FALSE(IsPathInsideFolder(Utf8(folder.File("inner/deep")), Utf8(folder.File("inner/../inner"))));
}

}  // namespace
