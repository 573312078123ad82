#include "framework/FileIO/zCFPath.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "tests/support/TempFolder.h"
#include "tests/support/StringUnits.h"

namespace {

zCString Utf8(const std::string& text) {
    zCString s;
    s.AssignCFString(text);
    return s;
}

TEST(FPathTest, Components) {
    const struct {
        std::u16string path, folder, name, stem, extension;
    } rows[] = {
        {u"/a/b/c.txt", u"/a/b/", u"c.txt", u"c", u".txt"},
        {u"/a/b/", u"/a/b/", u"", u"", u""},
        {u"c.tar.gz", u"", u"c.tar.gz", u"c.tar", u".gz"},
        {u"/x.d/name", u"/x.d/", u"name", u"name", u""},
        {u"/home/.profile", u"/home/", u".profile", u".profile", u""},
        {u"/", u"/", u"", u"", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.path.begin(), row.path.end()));
        zCFPath path(zCString(row.path.c_str()), 0x54455854);
        EXPECT_EQ(path.IsValid(), 1);
        EXPECT_EQ(TextOf(path.GetPathString()), row.path);
        EXPECT_EQ(TextOf(path.GetFolderPath()), row.folder);
        EXPECT_EQ(TextOf(path.GetFileName()), row.name);
        EXPECT_EQ(TextOf(path.GetNameWithoutExtension()), row.stem);
        EXPECT_EQ(TextOf(path.GetExtension()), row.extension);
        EXPECT_EQ(path.GetFileTypeCode(), 0x54455854u);
    }
}

TEST(FPathTest, EmptyPathsAreInvalid) {
    zCFile file;
    EXPECT_EQ(zCFPath().IsValid(), 0);
    EXPECT_EQ(zCFRef(zCString(u"")).IsValid(), 0);
    EXPECT_EQ(file.Open(zCFPath(), zCFile::kReadWrite), kBadParameter);
    EXPECT_EQ(file.Open(zCFRef(zCString(u"")), zCFile::kReadWrite), kBadParameter);
}

TEST(FPathTest, FileOpensPathsAndReferences) {
    TempFolder folder;
    host::FakeAlert alert;
    const zCString name = Utf8(folder.File("n\xC3\xA4me.dat"));
    zCFile file;
    ASSERT_EQ(file.Open(zCFPath(name), zCFile::kWriteTruncate), kSuccess);
    ASSERT_EQ(file.WriteU32(0xA1B2C3D4), kSuccess);
    EXPECT_EQ(file.Open(zCFPath(name), 4), kBadParameter);
    EXPECT_EQ(alert.shown.size(), 1u);
    ASSERT_EQ(file.Open(zCFRef(name), 4), kSuccess) << "a reference takes it as read-write";
    uint32_t value = 0;
    EXPECT_EQ(file.ReadU32(&value), kSuccess);
    EXPECT_EQ(value, 0xA1B2C3D4u);
    EXPECT_EQ(alert.shown.size(), 1u);
}

}  // namespace
