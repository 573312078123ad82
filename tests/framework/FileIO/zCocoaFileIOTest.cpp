/*
 * Exercises the bridge's path and file functions: cutting and joining path text, testing, making,
 * deleting, copying and moving paths, and listing folders and volumes. The text functions work on
 * zCString, while the file functions take UTF-16 units with a length, which Units supplies from a
 * UTF-8 path. The file functions answer 1 for done or true and 0 for refused or false, and the
 * tests then look at the disk itself through std::filesystem. The lists come back in memory that
 * the caller must free.
 */
#include "framework/FileIO/zCocoaFileIO.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using fileiotest::Narrow;
using fileiotest::Read;
using fileiotest::Write;

// A path as the bridge's file operations take it.
struct Units {
    explicit Units(const std::string& utf8) {
        EXPECT_EQ(kSuccess, text.Assign(u""));
        text.AssignUTF8(utf8);
    }
    // The pointer leads into text, so it holds only while this object lives; the tests keep each
    // Units in a named variable across the call.
    const char16_t* data() const { return text.Data(); }
    int32_t size() const { return text.Length(); }
    zCString text;
};

TEST(CocoaFileIOTest, PathTextOperations) {
    // For a path such as /a/b/c.png the first, middle and last parts, "/", "a/b/" and "c.png",
    // join up to the whole again, and the folder is the first two together. A name by itself is
    // both first and last. The extension starts at the last dot, so c.tar.gz gives .gz and c.tar.
    // A dot that opens or closes the name starts no extension, so .hidden and name. remain whole
    // as stems.
    const struct {
        std::u16string path, last, first, middle, folder, extension, stem;
    } rows[] = {
        {u"/a/b/c.png", u"c.png", u"/", u"a/b/", u"/a/b/", u".png", u"c"},
        {u"c.png", u"c.png", u"c.png", u"", u"", u".png", u"c"},
        {u"/a/b/readme", u"readme", u"/", u"a/b/", u"/a/b/", u"", u"readme"},
        // A folder path: the cuts take the length of its last name ("b") from the end.
        {u"/a/b/", u"b", u"/", u"a/b", u"/a/b", u"", u"b"},
        {u"/", u"/", u"/", u"", u"", u"", u"/"},
        {u"", u"", u"", u"", u"", u"", u""},
        {u"a\\b:c.tar.gz", u"c.tar.gz", u"a", u"/b/", u"a/b/", u".gz", u"c.tar"},
        {u"/a/.hidden", u".hidden", u"/", u"a/", u"/a/", u"", u".hidden"},
        {u"/a/name.", u"name.", u"/", u"a/", u"/a/", u"", u"name."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.path));
        auto run = [&row](zCString (*op)(zCString&)) {
            // Every operation gets a fresh copy, since a call may rewrite the separators in its
            // argument and so change the input of the next one.
            zCString path(row.path.c_str());
            return UnitsOf(op(path));
        };
        EXPECT_EQ(run(CocoaLastPathComponent), row.last);
        EXPECT_EQ(run(CocoaFirstPathComponent), row.first);
        EXPECT_EQ(run(CocoaMiddleComponents), row.middle);
        EXPECT_EQ(run(CocoaContainingFolder), row.folder);
        EXPECT_EQ(run(CocoaPathExtension), row.extension);
        EXPECT_EQ(run(CocoaNameWithoutExtension), row.stem);
    }
    zCString argument(u"a\\b:c");
    CocoaLastPathComponent(argument);
    EXPECT_EQ(UnitsOf(argument), u"a/b/c") << "the caller's text gets '/' separators";
}

TEST(CocoaFileIOTest, PathComponents) {
    // In the joined text a '|' follows each component. A leading '/' is a component of its own and
    // so is a closing one after a name, while doubled separators count once: //a//b gives "/",
    // "a", "b".
    const struct {
        std::u16string path;
        std::u16string joined;
    } rows[] = {
        {u"/a/b/c.png", u"/|a|b|c.png|"}, {u"a/b", u"a|b|"}, {u"/a/b/", u"/|a|b|/|"},
        {u"//a//b", u"/|a|b|"},         {u"", u""},         {u"/", u"/|"},
    };
    for (const auto& row : rows) {
        zCArray<zCString> list;
        // An entry that is there beforehand shows that the call appends to the list; the joined
        // text therefore starts at index 1.
        EXPECT_EQ(kSuccess, list.Add(zCString(u"kept")));
        zCString path(row.path.c_str());
        ASSERT_EQ(CocoaPathComponents(path, &list), kSuccess);
        std::u16string joined;
        for (int32_t i = 1; i < list.size; ++i) joined += UnitsOf(list.data[i]) + u"|";
        EXPECT_EQ(joined, row.joined) << Narrow(row.path);
        EXPECT_EQ(UnitsOf(list.data[0]), u"kept");
    }
    zCString path(u"/a");
    EXPECT_EQ(CocoaPathComponents(path, nullptr), kBadParameter);
}

TEST(CocoaFileIOTest, JoinPath) {
    // A separator goes in only where neither side brings one, and likewise a single dot between
    // name and extension, whether the name ("c.") or the extension (".png") has it. An empty
    // folder adds nothing, so /a and c. give /a/c.png. Doubled separators inside a part stay: /a
    // with //b and /c gives /a//b/c.
    const struct {
        std::u16string base, folder, name, extension, joined;
    } rows[] = {
        {u"/a", u"/b/", u"c", u"png", u"/a/b/c.png"},
        {u"/a", u"/b/", u"c", u".png", u"/a/b/c.png"},
        {u"/a", u"/b/", u"c", u"", u"/a/b/c"},
        {u"/a/", u"b", u"c", u"png", u"/a/b/c.png"},
        {u"", u"b", u"c", u"", u"/b/c"},
        {u"/a", u"", u"c.", u"png", u"/a/c.png"},
        {u"/a", u"//b", u"/c", u"", u"/a//b/c"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(UnitsOf(CocoaJoinPath(zCString(row.base.c_str()), zCString(row.folder.c_str()),
                                        zCString(row.name.c_str()), zCString(row.extension.c_str()))),
                  row.joined)
            << Narrow(row.base) << " + " << Narrow(row.folder) << " + " << Narrow(row.name);
    }
}

TEST(CocoaFileIOTest, ExistsCreateAndDelete) {
    TempFolder folder;
    Write(folder.File("file"), "x");
    const Units file(folder.File("file"));
    const Units sub(folder.File("sub"));
    const Units deep(folder.File("missing/deeper"));

    EXPECT_EQ(CocoaPathExists(file.data(), file.size()), 1);
    EXPECT_EQ(CocoaPathExists(sub.data(), sub.size()), 0);
    EXPECT_EQ(CocoaCreateDirectory(sub.data(), sub.size()), 1);
    EXPECT_TRUE(fs::is_directory(folder.File("sub")));
    // The answer 1 says only that the path is taken. A caller that needs a folder there has to
    // check the kind itself, as the next line does.
    EXPECT_EQ(CocoaCreateDirectory(file.data(), file.size()), 1) << "something already has the path";
    EXPECT_TRUE(fs::is_regular_file(folder.File("file")));
    EXPECT_EQ(CocoaCreateDirectory(deep.data(), deep.size()), 0) << "parents are not made here";

    Write(folder.File("sub/inner"), "y");
    // The folder still holds a file here, so the delete has to take the contents along.
    EXPECT_EQ(CocoaDeletePath(sub.data(), sub.size()), 1);
    EXPECT_FALSE(fs::exists(folder.File("sub")));
    EXPECT_EQ(CocoaDeletePath(sub.data(), sub.size()), 1) << "nothing there counts as deleted";

    // A name holding U+0000 names nothing, however the system would cut it.
    std::u16string units(file.data(), size_t(file.size()));
    units += u'\0';
    units += u"x";
    zCString withNul;
    ASSERT_EQ(withNul.Reserve(int32_t(units.size()) + 1), kSuccess);
    std::copy(units.begin(), units.end(), withNul.Data());
    withNul.Data()[units.size()] = 0;
    EXPECT_EQ(CocoaPathExists(withNul.Data(), withNul.Length()), 0);
    EXPECT_EQ(CocoaDeletePath(withNul.Data(), withNul.Length()), 0);
    // Had the name been cut at the U+0000, the delete would have taken this file.
    EXPECT_TRUE(fs::exists(folder.File("file")));
}

TEST(CocoaFileIOTest, PathInsideFollowsLinksAndWholeNames) {
    TempFolder folder;
    fs::create_directories(folder.File("tree/sub"));
    fs::create_directories(folder.File("tree2"));
    fs::create_directory_symlink(folder.File("tree"), folder.File("alias"));
    struct Row {
        const char* name;
        const char* folder;
        const char* path;
        int32_t inside;
    } rows[] = {
        {"itself", "tree", "tree", 1},
        {"itself with a final separator", "tree/", "tree", 1},
        {"an existing sub-folder", "tree", "tree/sub", 1},
        {"a place not made yet", "tree", "tree/sub/new/deeper", 1},
        {"through a link to it", "tree", "alias/sub/new", 1},
        {"through a dot-dot", "tree/sub", "tree/sub/../sub/x", 1},
        {"a sibling sharing the name's start", "tree", "tree2/x", 0},
        {"its parent", "tree/sub", "tree", 0},
    };
    for (const Row& row : rows) {
        // The folder comes first and the path second. Swapping them changes the answer: tree/sub
        // is inside tree, but tree is not inside tree/sub.
        const Units outer(folder.File(row.folder)), inner(folder.File(row.path));
        EXPECT_EQ(CocoaPathInside(outer.data(), outer.size(), inner.data(), inner.size()), row.inside) << row.name;
    }
}

TEST(CocoaFileIOTest, CopyRefusesATargetInsideTheSourceFolder) {
    TempFolder folder;
    fs::create_directories(folder.File("tree/sub"));
    Write(folder.File("tree/leaf"), "leaf");
    const Units tree(folder.File("tree")), copy(folder.File("tree/sub/copy"));
    // A recursive copy into its own source would keep finding what it had just written. The
    // refusal must come before the target is made, hence the check that no copy folder appears.
    EXPECT_EQ(CocoaCopyPath(tree.data(), tree.size(), copy.data(), copy.size(), true), 0);
    EXPECT_FALSE(fs::exists(folder.File("tree/sub/copy")));
}

TEST(CocoaFileIOTest, CopyAndMoveNeverReplace) {
    TempFolder folder;
    Write(folder.File("a"), "alpha");
    Write(folder.File("b"), "beta");
    fs::create_directory(folder.File("tree"));
    Write(folder.File("tree/leaf"), "leaf");
    const Units a(folder.File("a")), b(folder.File("b")), c(folder.File("c")), d(folder.File("d"));
    const Units tree(folder.File("tree")), copy(folder.File("copy")), none(folder.File("none"));

    // An existing target is refused with either value of the last argument, and its text stays as
    // it was.
    EXPECT_EQ(CocoaCopyPath(a.data(), a.size(), b.data(), b.size(), true), 0);
    EXPECT_EQ(CocoaCopyPath(a.data(), a.size(), b.data(), b.size(), false), 0);
    EXPECT_EQ(Read(folder.File("b")), "beta");
    EXPECT_EQ(CocoaCopyPath(none.data(), none.size(), c.data(), c.size(), false), 0);
    EXPECT_EQ(CocoaCopyPath(a.data(), a.size(), c.data(), c.size(), true), 1);
    EXPECT_EQ(Read(folder.File("c")), "alpha");
    // The same call copies a whole folder with its files when the target name is free.
    EXPECT_EQ(CocoaCopyPath(tree.data(), tree.size(), copy.data(), copy.size(), true), 1);
    EXPECT_EQ(Read(folder.File("copy/leaf")), "leaf");

    // A refused move must leave both ends alone, so the source is read back as well as the target.
    EXPECT_EQ(CocoaMovePath(a.data(), a.size(), b.data(), b.size()), 0);
    EXPECT_EQ(Read(folder.File("a")), "alpha");
    EXPECT_EQ(Read(folder.File("b")), "beta");
    EXPECT_EQ(CocoaMovePath(none.data(), none.size(), d.data(), d.size()), 0);
    EXPECT_EQ(CocoaMovePath(a.data(), a.size(), d.data(), d.size()), 1);
    EXPECT_FALSE(fs::exists(folder.File("a")));
    EXPECT_EQ(Read(folder.File("d")), "alpha");
}

TEST(CocoaFileIOTest, ListDirectory) {
    TempFolder folder;
    fs::create_directory(folder.File("sub"));
    // The name is stored with its ':' and '\\' as they are. The listing must return them
    // unchanged, unlike the path text functions, which turn both into '/'. The two bytes C3 A4
    // come back as the single unit U+00E4.
    Write(folder.File("n\xC3\xA4me:with\\marks"), "x");
    const Units path(folder.Path());
    char16_t** names = nullptr;
    uint8_t* isFolder = nullptr;
    int32_t count = -1;
    ASSERT_EQ(CocoaListDirectory(path.data(), path.size(), &names, &isFolder, &count), 1);
    ASSERT_EQ(count, 2);
    std::set<std::u16string> seen;
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_NE(names[i], nullptr);
        std::u16string name(names[i]);
        seen.insert(name);
        EXPECT_EQ(isFolder[i], name == u"sub" ? 1 : 0) << Narrow(name);
        // Each name is an array of its own, freed before the array of pointers that leads to it.
        delete[] names[i];
    }
    delete[] names;
    delete[] isFolder;
    // Collecting into a set keeps the check independent of the order in which the system lists
    // entries.
    EXPECT_EQ(seen, (std::set<std::u16string>{u"sub", u"n\u00E4me:with\\marks"}));

    const Units empty(folder.File("sub"));
    ASSERT_EQ(CocoaListDirectory(empty.data(), empty.size(), &names, &isFolder, &count), 1);
    EXPECT_EQ(count, 0);
    // The variable still held the freed array of the first call, so this shows that an empty
    // folder resets it to null and leaves no names to free.
    EXPECT_EQ(names, nullptr);
    const Units file(folder.File("n\xC3\xA4me:with\\marks"));
    EXPECT_EQ(CocoaListDirectory(file.data(), file.size(), &names, &isFolder, &count), 0);
}

TEST(CocoaFileIOTest, VolumeList) {
    VolumeList none;
    none.count = 0;
    EXPECT_EQ(GetVolumeList(none), 0);

    VolumeList list;
    // A count of -1 asks just for the number of volumes, which is then used to size the arrays for
    // the second call.
    list.count = -1;
    const int32_t n = GetVolumeList(list);
    ASSERT_GE(n, 1) << "the root file system is always mounted";
    // One entry more than needed is set to null; it must still be null at the end, which shows
    // that nothing is written past the last volume.
    std::vector<char16_t*> names(size_t(n) + 1, nullptr);
    std::vector<int32_t> numbers(size_t(n) + 1, 0);
    list.count = n + 1;  // more entries than volumes: only the volumes are filled
    list.names = names.data();
    list.refNums = numbers.data();
    EXPECT_EQ(GetVolumeList(list), n);
    bool root = false;
    for (int32_t i = 0; i < n; ++i) {
        ASSERT_NE(names[size_t(i)], nullptr);
        root = root || std::u16string(names[size_t(i)]) == u"/";
        // Numbers count down from -1, so index 0 has -1 and index 1 has -2.
        EXPECT_EQ(numbers[size_t(i)], -(i + 1));
        // The names are allocated by the call and belong to the caller, while the two arrays are
        // the test's own.
        delete[] names[size_t(i)];
    }
    EXPECT_TRUE(root);
    EXPECT_EQ(names[size_t(n)], nullptr);
}

}  // namespace
