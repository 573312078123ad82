#pragma once
// Stands in for the application's base folders while it lives, then puts back whatever
// was installed before.

#include "framework/FileIO/zAppFolders.h"
#include "framework/core/base/zCValueRestore.h"

class FakeAppFolders final : public zCAppFolders {
public:
    FakeAppFolders(const char16_t* contentsFolder, const char16_t* locationFolder)
        : contents(contentsFolder), location(locationFolder), restore_(&gAppFolders, this) {}
    FakeAppFolders(const FakeAppFolders&) = delete;
    FakeAppFolders& operator=(const FakeAppFolders&) = delete;

    zCString GetContentsPath() const override { return zCString(contents); }
    zCString GetLocationPath() const override { return zCString(location); }

    zCString contents;
    zCString location;

private:
    zCValueRestore<zCAppFolders*> restore_;
};
