/*
 * Checks how a volume reference cleans its name, copies itself and builds file and folder
 * references, and that listing volumes adds to an array the caller already uses. The volume's name
 * serves as a plain text prefix for the paths below it, so whether it ends in a separator decides
 * the result.
 */
#include "framework/FileIO/zCVolumeRef.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/StringUnits.h"

namespace {

TEST(VolumeRefTest, NameAndAssignment) {
    zCVolumeRef volume;
    EXPECT_EQ(volume.isSet, 0);
    // Blanks and control characters at the ends are cut: two spaces and a carriage return here.
    volume.SetName(zCString(u"  Disk\r"));
    EXPECT_EQ(UnitsOf(volume.GetName()), u"Disk");
    EXPECT_EQ(volume.isSet, 1);
    volume.volumeRefNum = -2;

    zCVolumeRef copy;
    copy.Assign(volume);
    EXPECT_EQ(UnitsOf(copy.GetName()), u"Disk");
    EXPECT_EQ(copy.volumeRefNum, -2);
    EXPECT_EQ(copy.isSet, 0) << "the set mark is not copied";
    EXPECT_EQ(zCVolumeRef(zCString(u"\tBackup ")).isSet, 1);
}

TEST(VolumeRefTest, ReferencesBelowTheVolume) {
    zCVolumeRef volume(zCString(u"/mnt/backup/"));
    std::unique_ptr<zCFRef> file(volume.MakeFileRef(zCString(u"a.png")));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(UnitsOf(file->GetPath()), u"/mnt/backup/a.png");
    zCVolumeRef bare(zCString(u"Disk"));
    file.reset(bare.MakeFileRef(zCString(u"a.png")));
    EXPECT_EQ(UnitsOf(file->GetPath()), u"Diska.png") << "no separator is added";
    // The ':' turns into '/', and a folder path gets a closing '/'.
    std::unique_ptr<zCFolderRef> folder(volume.MakeFolderRef(zCString(u"Pictures:2024")));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(UnitsOf(folder->GetPath()), u"/mnt/backup/Pictures/2024/");
    EXPECT_EQ(IsVolumeAttributeSet(-32000), 0);
}

TEST(VolumeRefTest, ListVolumesAppendsTheMountedOnes) {
    zCArray<zCVolumeRef*> volumes;
    zCVolumeRef* first = new zCVolumeRef(zCString(u"kept"));
    EXPECT_EQ(kSuccess, volumes.Add(first));
    ASSERT_EQ(ListVolumes(volumes), kSuccess);
    ASSERT_GE(volumes.size, 2);
    EXPECT_EQ(volumes.data[0], first);
    bool root = false;
    for (int32_t i = 1; i < volumes.size; ++i) {
        const zCString name = volumes.data[i]->GetName();
        EXPECT_EQ(name[name.Length() - 1], u'/');
        // Index 0 holds the entry added above, so the first listed volume is at 1 with number -1,
        // the next at 2 with -2.
        EXPECT_EQ(volumes.data[i]->volumeRefNum, -i);
        root = root || UnitsOf(name) == u"/";
    }
    EXPECT_TRUE(root);
    // The array holds plain pointers, and the listed volumes are the caller's to delete like its
    // own.
    for (int32_t i = 0; i < volumes.size; ++i) delete volumes.data[i];
}

}  // namespace
