#include "app/core/app/SupportFolder.h"

#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/text/zCString.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/app/zCAppServices.h"

namespace {

// Appends the application's folder name to the support folder: 0, or 24 when the table
// lacks the name.
zResult AppendAppFolderName(zCFolderRef& support) {
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    const zCString name = table ? table->GetStringField(kAppFolderNameStringId, 0) : zCString();
    // A table without the name answers a text beginning with '%'.
    if (name.Length() == 0 || name[0] == u'%' || support.Append(name) != kSuccess) return kCreateObjectError;
    return kSuccess;
}

}  // namespace

zResult GetSupportFolder(zCFolderRef& folder) {
    zCFolderRef support;
    if (MakeAppSupportFolder(support) != kSuccess || AppendAppFolderName(support) != kSuccess)
        return kCreateObjectError;
    if (!support.Exists() && support.Create() != kSuccess) return kCreateObjectError;
    folder = support;
    return kSuccess;
}

zResult FindSupportFolder(zCFolderRef& folder) {
    zCFolderRef support;
    if (GetAppSupportFolder(support) != kSuccess || AppendAppFolderName(support) != kSuccess)
        return kCreateObjectError;
    folder = support;
    return kSuccess;
}
