#pragma once
// Stands in for the application's base folders while it lives, then puts back whatever
// was installed before.

#include "framework/FileIO/zAppFolders.h"

class FakeAppFolders final : public zCAppFolders {
public:
    FakeAppFolders(const char16_t* contentsFolder, const char16_t* locationFolder)
        : contents(contentsFolder), location(locationFolder) {}

    zCString GetContentsPath() const override { return zCString(contents); }
    zCString GetLocationPath() const override { return zCString(location); }

    zCString contents;
    zCString location;

private:
    zCServiceScope<zCAppFolders> installed_{gAppFolders, this};
};
