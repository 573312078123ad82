/*
 * Checks how the transfer manager collects the version, language, build and platform for an update
 * query. Most tests write system.zsf and version.zsf into a private resources folder, run Collect,
 * and then compare the fixture's strings and the messages the recorder caught. The last one points
 * the application at the build's own tables instead and calls the manager directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/update/CKVUTransferManager.h"
#include "tests/app/update/UpdateRecorder.h"
#include "tests/app/update/UpdateTexts.h"
#include "tests/app/update/VersionFiles.h"

namespace version_info_test {

struct VersionInfo : ::testing::Test {
    // The language comes from this table: text 37 is "ENGLISH|English", and the tests expect the
    // part before the bar.
    VersionInfo() { AddUpdateTexts(app.stringTable); }
    zResult Collect() {
        zCString name;
        return manager.GetVersionInfo(version, language, name, build, platform);
    }

    FakeAppServices app;
    // Must stay below app: members are built in declaration order, and this constructor sets
    // app.resourcesFolder.
    VersionFiles files{app};
    UpdateRecorder recorder;
    CKVUTransferManager manager;
    zCString version;
    zCString language;
    zCString build;
    zCString platform;
};

TEST_F(VersionInfo, TheBuildStringGivesVersionAndBuild) {
    files.Write("system.zsf", {{"KV2_Version", "2.5"}, {"PGX_Application", "Kelvran"}});
    // The part before the bar is the build and the part after it the version, so 2.6.0 wins over
    // the 2.5 of system.zsf.
    files.Write("version.zsf", {{"PGX_InternalBuildString", "b123|2.6.0"}});
    ASSERT_EQ(Collect(), kSuccess);
    EXPECT_EQ(version.ToUTF8(), "2.6.0");
    EXPECT_EQ(build.ToUTF8(), "b123");
    EXPECT_EQ(language.ToUTF8(), "ENGLISH");
    EXPECT_EQ(platform.ToUTF8(), "Linux");
    ASSERT_EQ(recorder.With(kMsgUpdateCollectingVersions).size(), 1u);
    EXPECT_EQ(recorder.With(kMsgUpdateCollectingVersions)[0].set, 0);
}

TEST_F(VersionInfo, WithoutABuildStringTheReleaseVersionIsAFullBuild) {
    files.Write("system.zsf", {{"KV2_Version", "2.5"}, {"PGX_Application", "Kelvran"}});
    files.Write("version.zsf", {{"PGX_Other", "x"}});
    ASSERT_EQ(Collect(), kSuccess);
    EXPECT_EQ(version.ToUTF8(), "2.5");
    EXPECT_EQ(build.ToUTF8(), "FULL");
}

TEST_F(VersionInfo, MissingItemsGive1AndNoQuery) {
    EXPECT_EQ(Collect(), kGenericFailure);  // no system.zsf
    files.Write("system.zsf", {{"PGX_Application", "Kelvran"}});
    // Without a bar the build string carries no version, and this system.zsf has no KV2_Version to
    // fall back on.
    files.Write("version.zsf", {{"PGX_InternalBuildString", "b123"}});
    EXPECT_EQ(Collect(), kGenericFailure);  // no release version either
    EXPECT_TRUE(recorder.With(kMsgUpdateCollectingVersions).empty());
}

// The tables the build ships, read from the resources folder as the program reads them.
TEST(ShippedVersionInfo, TheProgramsOwnTablesGiveTheVersionData) {
    FakeAppServices app;
    AddUpdateTexts(app.stringTable);
    app.resourcesFolder = ZORVIK_RESOURCES_DIR;
    UpdateRecorder recorder;
    CKVUTransferManager manager;
    zCString version;
    zCString language;
    zCString name;
    zCString build;
    zCString platform;
    ASSERT_EQ(manager.GetVersionInfo(version, language, name, build, platform), kSuccess);
    EXPECT_GT(version.Length(), 0);
    EXPECT_EQ(build.ToUTF8(), "FULL");
    EXPECT_EQ(name.ToUTF8(), "Kelvran");
}

}  // namespace version_info_test
