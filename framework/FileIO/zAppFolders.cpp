#include "framework/FileIO/zAppFolders.h"

constinit zCServiceSlot<zCAppFolders> gAppFolders;

zResult GetAppContentsPath(zCString& out) {
    out.Assign(gAppFolders ? gAppFolders->GetContentsPath() : zCString(u""));
    return kSuccess;
}

zResult GetAppLocationPath(zCString& out) {
    out.Assign(gAppFolders ? gAppFolders->GetLocationPath() : zCString(u""));
    return kSuccess;
}

zCString GetAppBasePath(int32_t baseSelector) {
    zCString base(u"");
    if (baseSelector == 0) {
        GetAppContentsPath(base);
    } else {
        GetAppLocationPath(base);
    }
    return base;
}
