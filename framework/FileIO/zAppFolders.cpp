/*
 * Answers the base-folder queries from the supplier installed in the slot; without one the text is
 * empty, so callers can join a relative path onto it with no test of their own.
 */
#include "framework/FileIO/zAppFolders.h"

constinit zCServiceSlot<zCAppFolders> gAppFolders;

zResult GetAppContentsPath(zCString& out) {
    return out.Assign(gAppFolders ? gAppFolders->GetContentsPath() : zCString(u""));
}

zResult GetAppLocationPath(zCString& out) {
    return out.Assign(gAppFolders ? gAppFolders->GetLocationPath() : zCString(u""));
}

zCString GetAppBasePath(int32_t baseSelector) {
    zCString base(u"");
    if (baseSelector == 0) {
        // only out of memory fails: the base is then left empty
        (void)GetAppContentsPath(base);
    } else {
        (void)GetAppLocationPath(base);
    }
    return base;
}
