#include "framework/FileIO/zThumbnailCache.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/FileIO/zSpecialFolders.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

// The cache is the one the session's environment names: XDG_CACHE_HOME, else HOME's
// .cache. Without either no thumbnail is written, even where the account names a home
// the other lookups fall back to.
TEST(ThumbnailCache, TheCacheFolderIsTheOneTheEnvironmentNames) {
    TempFolder folder;
    const std::string cache = folder.File("cache");
    const std::string home = folder.File("home");
    const std::string uri = "file:///pictures/a%20b.paint";
    const std::string file = "/thumbnails/large/" + MD5Hex(uri.data(), uri.size()) + ".png";
    const struct {
        const char* name;
        const char* cacheHome;
        const char* home;
        std::string expected;
    } rows[] = {
        {"cache home", cache.c_str(), home.c_str(), cache + file},
        {"cache home, no HOME", cache.c_str(), nullptr, cache + file},
        {"HOME alone", nullptr, home.c_str(), home + "/.cache" + file},
        {"relative cache home", "cache", home.c_str(), home + "/.cache" + file},
        {"neither", nullptr, nullptr, ""},
        {"relative HOME", nullptr, "home", ""},
    };
    for (const auto& row : rows) {
        ScopedEnv cacheHome("XDG_CACHE_HOME", row.cacheHome);
        ScopedEnv homeVariable("HOME", row.home);
        EXPECT_EQ(ThumbnailCachePathFor(uri), row.expected) << row.name;
    }
}

}  // namespace
