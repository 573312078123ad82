#pragma once
// The two application base folders that relative paths and folder references hang
// from: the application's contents folder (base selector 0) and the folder that holds
// the application (any other selector). The application object supplies them by
// installing itself here; until it does, both are empty and a relative path resolves to
// its relative text alone.

#include "framework/core/base/zCServiceSlot.h"
#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class zCAppFolders {
public:
    virtual ~zCAppFolders() = default;
    // The contents folder, ending in '/'; empty when the application's place is unknown.
    virtual zCString GetContentsPath() const = 0;
    // The folder that holds the application, ending in '/'; empty when unknown.
    virtual zCString GetLocationPath() const = 0;
};

// The installed supplier, or null.
extern zCServiceSlot<zCAppFolders> gAppFolders;

// out = the contents folder text; 0.
zResult GetAppContentsPath(zCString& out);
// out = the text of the folder that holds the application; 0.
zResult GetAppLocationPath(zCString& out);
// The base folder a selector names: the contents folder for 0, else the location.
zCString GetAppBasePath(int32_t baseSelector);
