/*
 * Checks how a path object splits, rebuilds and classifies its text, and how files are opened from
 * it. The object remembers whether its text was program-made, where '/', ':' and '\' all separate,
 * or came from the system, where only '/' does, and later splits and edits follow that. It also
 * carries a type code, which decides the file type when the path has no extension. Tests that need
 * a codec registry, real files or application folders set these up first in scope objects.
 */
#include "framework/FileIO/zCFPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCFRelative.h"
#include "framework/core/stream/zCFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "tests/framework/FileIO/FileIOText.h"
#include "tests/support/FakeAppFolders.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"

namespace {

using fileiotest::Utf8;
using fileiotest::Narrow;
using fileiotest::C;

TEST(FPathTest, Parts) {
    // The folder part keeps its closing separator, and an absolute path's first component is "/".
    // A path ending in '/' still has a name, its last folder. Only the last dot of the name starts
    // an extension, and not when it is the name's first character, so "c.tar.gz" splits into
    // "c.tar" and ".gz" while ".profile" has none.
    const struct {
        std::u16string path, folder, first, name, stem, extension;
    } rows[] = {
        {u"/a/b/c.png", u"/a/b/", u"/", u"c.png", u"c", u".png"},
        {u"/a/b/", u"/a/b/", u"/", u"b", u"b", u""},
        {u"/", u"/", u"/", u"/", u"/", u""},
        {u"c.png", u"", u"c.png", u"c.png", u"c", u".png"},
        {u"/a/b/readme", u"/a/b/", u"/", u"readme", u"readme", u""},
        {u"c.tar.gz", u"", u"c.tar.gz", u"c.tar.gz", u"c.tar", u".gz"},
        {u"/home/.profile", u"/home/", u"/", u".profile", u".profile", u""},
        {u"rel/x.d/name", u"rel/x.d/", u"rel", u"name", u"name", u""},
        // ':' and '\' separate in program-made text.
        {u"Disk:a:c.png", u"Disk/a/", u"Disk", u"c.png", u"c", u".png"},
        {u"\\a\\b\\c.png", u"/a/b/", u"/", u"c.png", u"c", u".png"},
        {u"", u"", u"", u"", u"", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.path));
        zCFPath path(zCString(row.path.c_str()));
        EXPECT_EQ(UnitsOf(path.GetFolderPath()), row.folder);
        EXPECT_EQ(UnitsOf(path.GetFirstComponent()), row.first);
        EXPECT_EQ(UnitsOf(path.GetFileName()), row.name);
        EXPECT_EQ(UnitsOf(path.GetNameWithoutExtension()), row.stem);
        EXPECT_EQ(UnitsOf(path.GetExtension()), row.extension);
        // The free function has to agree with the method on each row.
        EXPECT_EQ(UnitsOf(GetPathExtension(path)), row.extension);
        EXPECT_EQ(UnitsOf(path.GetPath()), row.path) << "the object's own text keeps its separators";
    }
}

TEST(FPathTest, SystemTextSplitsAtSlashesOnly) {
    zCFPath path;
    // Read as system text, the colon and backslash are ordinary characters, so the whole of
    // "a:b\c.png" is the file name.
    EXPECT_EQ(kSuccess, path.SetOSPath(zCString(u"/home/u/a:b\\c.png")));
    EXPECT_EQ(UnitsOf(path.GetFileName()), u"a:b\\c.png");
    EXPECT_EQ(UnitsOf(path.GetFolderPath()), u"/home/u/");
    // The new name is taken by the same rule: its colon survives, and the old extension is put
    // back after it.
    EXPECT_EQ(path.SetName(zCString(u"d:e")), kSuccess);
    EXPECT_EQ(UnitsOf(path.GetPath()), u"/home/u/d:e.png");
    EXPECT_EQ(path.IsOSPath(), 1);
    // SetPath switches the object back to program text, so the colon in "/x:y" separates again and
    // the name is "y".
    EXPECT_EQ(kSuccess, path.SetPath(zCString(u"/x:y")));
    EXPECT_EQ(path.IsOSPath(), 0);
    EXPECT_EQ(UnitsOf(path.GetFileName()), u"y");
}

TEST(FPathTest, Rebuilds) {
    enum Op { kName, kFolder, kRoot, kExtension, kForcedExtension };
    // SetName replaces only the part before the extension, so "d.jpg" gives "d.jpg.png". SetFolder
    // adds missing slashes at both ends, and SetRoot puts its text before the whole path.
    // Unforced, SetExtension only replaces an extension that is there. A rebuilt path comes out
    // with '/' separators. An empty argument is a bad parameter, while an empty path is an invalid
    // object.
    const struct {
        std::u16string path;
        Op op;
        std::u16string argument;
        zResult result;
        std::u16string after;
    } rows[] = {
        {u"/a/b/c.png", kName, u"d", kSuccess, u"/a/b/d.png"},
        {u"/a/b/c.png", kName, u"d.jpg", kSuccess, u"/a/b/d.jpg.png"},
        {u"/a/b/c.png", kFolder, u"x/y", kSuccess, u"/x/y/c.png"},
        {u"/a/b/c.png", kFolder, u"/x/y/", kSuccess, u"/x/y/c.png"},
        {u"/a/b/c.png", kRoot, u"/Volumes/Disk", kSuccess, u"/Volumes/Disk/a/b/c.png"},
        {u"/a/b/c.png", kExtension, u"psd", kSuccess, u"/a/b/c.psd"},
        {u"/a/b/c.png", kExtension, u".psd", kSuccess, u"/a/b/c.psd"},
        {u"/a/b/c", kExtension, u"psd", kSuccess, u"/a/b/c"},
        {u"/a/b/c", kForcedExtension, u"psd", kSuccess, u"/a/b/c.psd"},
        {u"Disk:a:c.png", kName, u"d", kSuccess, u"Disk/a/d.png"},
        {u"/a/b/c.png", kName, u"", kBadParameter, u"/a/b/c.png"},
        {u"/a/b/c.png", kFolder, u"", kBadParameter, u"/a/b/c.png"},
        {u"/a/b/c.png", kRoot, u"", kBadParameter, u"/a/b/c.png"},
        {u"/a/b/c.png", kExtension, u"", kBadParameter, u"/a/b/c.png"},
        {u"", kName, u"d", kInvalidObject, u""},
        {u"", kFolder, u"d", kInvalidObject, u""},
        {u"", kRoot, u"d", kInvalidObject, u""},
        {u"", kExtension, u"d", kInvalidObject, u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << Narrow(row.path) << " op " << row.op << " " << Narrow(row.argument));
        zCFPath path(zCString(row.path.c_str()));
        const zCString argument(row.argument.c_str());
        // Starts as a failure, so an op that no case handles cannot pass for a success.
        zResult result = kGenericFailure;
        switch (row.op) {
            case kName: result = path.SetName(argument); break;
            case kFolder: result = path.SetFolder(argument); break;
            case kRoot: result = path.SetRoot(argument); break;
            case kExtension: result = path.SetExtension(argument, 0, kUnknownTypeCode); break;
            case kForcedExtension: result = path.SetExtension(argument, 1, kUnknownTypeCode); break;
        }
        EXPECT_EQ(result, row.result);
        // The text is compared after failures too, since a refused call must leave the path as it
        // was.
        EXPECT_EQ(UnitsOf(path.GetPath()), row.after);
    }
}

TEST(FPathTest, ExtensionAndFileTypeSetTheTypeCode) {
    // The odd starting code makes it visible that the next call really sets one.
    zCFPath path(zCString(u"/a/b/c"), zCBasePath::kPlainPath, C("JUNK"));
    // With the unknown code as argument, the type is looked up from the extension: psd gives 8BPS.
    EXPECT_EQ(path.SetExtension(zCString(u"psd"), 0, kUnknownTypeCode), kSuccess);
    EXPECT_EQ(path.typeCode, C("8BPS")) << "set even though the path keeps having no extension";
    // A known code given by the caller is stored as it is.
    EXPECT_EQ(path.SetExtension(zCString(u".png"), 0, C("PNGf")), kSuccess);
    EXPECT_EQ(path.typeCode, C("PNGf"));

    // An empty extension stands for the id's own, and a type of 0 for the id's own code; values
    // that are given win over both. Force matters only when the path has no extension: "/a/c"
    // stays so with 0 and becomes "/a/c.psd" with 1. An id without an extension takes the old one
    // away.
    const struct {
        std::u16string path;
        int32_t id, force;
        std::u16string extension;
        uint32_t type;
        std::u16string after;
        uint32_t code;
    } rows[] = {
        {u"/a/c.png", ePhotoshopFile, 0, u"", 0, u"/a/c.psd", C("8BPS")},
        {u"/a/c.png", eTextFile, 0, u"", C("TYPE"), u"/a/c.txt", C("TYPE")},
        {u"/a/c.png", ePhotoshopFile, 0, u".pdd", 0, u"/a/c.pdd", C("8BPS")},
        {u"/a/c", ePhotoshopFile, 0, u"", 0, u"/a/c", C("8BPS")},
        {u"/a/c", ePhotoshopFile, 1, u"", 0, u"/a/c.psd", C("8BPS")},
        // Ids outside the built-in range count as 0: no extension of their own.
        {u"/a/c.png", 0x30000, 0, u"", 0, u"/a/c", C("????")},
        {u"/a/c.png", -5, 0, u"", C("TYPE"), u"/a/c", C("TYPE")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << Narrow(row.path) << " id " << row.id);
        zCFPath file(zCString(row.path.c_str()));
        EXPECT_EQ(file.SetFileType(static_cast<eFileType>(row.id), row.force, zCString(row.extension.c_str()), row.type),
                  kSuccess);
        EXPECT_EQ(UnitsOf(file.GetPath()), row.after);
        EXPECT_EQ(file.typeCode, row.code);
    }
    zCFPath empty;
    // Force cannot help here: there is no name to put an extension on.
    EXPECT_EQ(empty.SetFileType(ePhotoshopFile, 1, zCString(u""), 0), kInvalidObject);
}

TEST(FPathTest, PrefixTests) {
    // The test compares text without regard to case, not whole components: "/a/bc" counts as
    // inside "/a/b", with "c" left over. A path equal to the folder is not inside. The relative
    // text is what follows after as many characters as the folder has, even when the prefix
    // differs: "/x/y" less the three of "/a/" is "y". Callers therefore need IsInside before they
    // use it.
    const struct {
        std::u16string path, folder;
        int32_t inside;
        std::u16string relative;
    } rows[] = {
        {u"/a/b/c.png", u"/a/", 1, u"b/c.png"},
        {u"/A/B/c", u"/a/b", 1, u"/c"},
        {u"/a/bc", u"/a/b", 1, u"c"},
        {u"/a/b", u"/a/b", 0, u""},
        {u"/a", u"/a/b", 0, u""},
        {u"/x/y", u"/a/", 0, u"y"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.path) + " in " + Narrow(row.folder));
        zCFPath path(zCString(row.path.c_str()));
        zCFPath folder(zCString(row.folder.c_str()));
        EXPECT_EQ(path.IsInside(folder), row.inside);
        EXPECT_EQ(UnitsOf(path.GetRelativePath(folder)), row.relative);
    }
}

TEST(FPathTest, FileTypesByExtensionAndCode) {
    // PNG both reads and writes but GIF only reads, so the gif row below has an import type and an
    // export type of 0.
    FileTypeRegistryScope registry{
        {C("PNGf"), "PNG", "image/png", "png", C("png "), true, true},
        {C("GIFf"), "GIF", "image/gif", "gif", 0, true, false},
    };
    // The extension is looked up first, and the code counts only when there is none: "c.xyz" gets
    // 0 although its code is 8BPS, while "/a/c" with the same code is a Photoshop file. An empty
    // path gets 0 whatever its code.
    const struct {
        std::u16string path;
        uint32_t code;
        int32_t exportType, importType;
    } rows[] = {
        {u"/a/c.PSD", 0, ePhotoshopFile, ePhotoshopFile},
        {u"/a/c.psd", 0, ePhotoshopFile, ePhotoshopFile},
        {u"/a/c.png", 0, 0x20000, 0x10000},
        {u"/a/c.gif", 0, 0, 0x10001},
        {u"/a/c.xyz", C("8BPS"), 0, 0},
        {u"/a/c", C("8BPS"), ePhotoshopFile, ePhotoshopFile},
        {u"/a/c", C("TEXT"), eTextFile, eTextFile},
        {u"/a/c", C("????"), 0, 0},
        {u"", C("8BPS"), 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Narrow(row.path));
        zCFPath path(zCString(row.path.c_str()), zCBasePath::kPlainPath, row.code);
        EXPECT_EQ(path.GetExportFileType(), row.exportType);
        EXPECT_EQ(path.GetImportFileType(), row.importType);
    }
}

TEST(FPathTest, FileSystemReferenceFallsBackOnTheFolder) {
    TempFolder folder;
    // The temporary stream is closed at the end of this statement, so the five bytes are in the
    // file before its size is asked for.
    std::ofstream(folder.File("there.dat")) << "12345";
    zCFPath there(Utf8(folder.File("there.dat")));
    EXPECT_EQ(there.GetFSRef()->path, folder.File("there.dat"));
    EXPECT_EQ(there.GetFileSize(), 5);
    zCFPath missing(Utf8(folder.File("missing.dat")));
    // With the file missing, the reference names the folder that should hold it, with a closing
    // slash. The size does not follow that fallback and is -1.
    EXPECT_EQ(missing.GetFSRef()->path, folder.Path() + "/");
    EXPECT_EQ(missing.GetFileSize(), -1);
    zCFPath nowhere(zCString(u"/no/such/folder/x"));
    // When the folder is missing too, the reference stays empty.
    EXPECT_EQ(nowhere.GetFSRef()->path, "");
}

TEST(FPathTest, ClearAndAssignment) {
    FakeAppFolders folders(u"/Apps/Example/", u"/Apps/");
    zCFPath path(zCString(u"/a/b.png"), zCBasePath::kPlainPath, C("PNGf"), C("KVRG"));
    path.Clear();
    EXPECT_EQ(UnitsOf(path.GetPath()), u"");
    EXPECT_EQ(path.typeCode, C("????"));
    EXPECT_EQ(path.creatorCode, C("????"));

    // Selector 0 resolves against the first of the two application folders given above.
    zCFRelative relative(zCString(u"Resources:a.png"), 0);
    relative.typeCode = C("PNGf");
    zCFRef ref;
    // The reference ends up with the resolved absolute path and the type code, not with the text
    // "Resources:a.png".
    ref = relative;
    EXPECT_EQ(UnitsOf(ref.GetPath()), u"/Apps/Example/Resources/a.png");
    EXPECT_EQ(ref.kind, zCBasePath::kRelativePath) << "the source's kind is copied";
    EXPECT_EQ(ref.typeCode, C("PNGf"));
}

TEST(FPathTest, EmptyPathsAreInvalid) {
    zCFile file;
    EXPECT_EQ(zCFPath().IsValid(), 0);
    EXPECT_EQ(zCFRef(zCString(u"")).IsValid(), 0);
    // Opening checks the path before anything else can matter, so an empty one is a bad parameter
    // for both kinds of object.
    EXPECT_EQ(file.Open(zCFPath(), zCFile::kReadWrite), kBadParameter);
    EXPECT_EQ(file.Open(zCFRef(zCString(u"")), zCFile::kReadWrite), kBadParameter);
}

TEST(FPathTest, FileOpensPathsAndReferences) {
    TempFolder folder;
    host::FakeAlert alert;
    // The name holds a two-byte UTF-8 character, so opening it also exercises the conversion to
    // the system's text.
    const zCString name = Utf8(folder.File("n\xC3\xA4me.dat"));
    zCFile file;
    ASSERT_EQ(file.Open(zCFPath(name), zCFile::kWriteTruncate), kSuccess);
    ASSERT_EQ(file.WriteU32(0xA1B2C3D4), kSuccess);
    // The same mode number is refused for a path, with one alert, but accepted for a reference
    // below.
    EXPECT_EQ(file.Open(zCFPath(name), 4), kBadParameter);
    EXPECT_EQ(alert.shown.size(), 1u);
    ASSERT_EQ(file.Open(zCFRef(name), 4), kSuccess) << "a reference takes it as read-write";
    uint32_t value = 0;
    EXPECT_EQ(file.ReadU32(&value), kSuccess);
    // Reading the word back shows that the open by reference did not truncate the file. The test
    // never calls Close, so the written bytes have to be in the file by the time it is opened
    // again.
    EXPECT_EQ(value, 0xA1B2C3D4u);
    EXPECT_EQ(alert.shown.size(), 1u);
}

}  // namespace
