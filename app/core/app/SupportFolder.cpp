#include "app/core/app/SupportFolder.h"

#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/text/zCString.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/core/app/zCAppServices.h"

zResult GetSupportFolder(zCFolderRef& folder) {
    zCFolderRef support;
    if (MakeAppSupportFolder(support) != kSuccess) return kCreateObjectError;
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    const zCString name = table ? table->GetStringField(kAppFolderNameStringId, 0) : zCString();
    // A table without the name answers a text beginning with '%'.
    if (name.Length() == 0 || name[0] == u'%' || support.Append(name) != kSuccess) return kCreateObjectError;
    if (!support.Exists() && support.Create() != kSuccess) return kCreateObjectError;
    folder = support;
    return kSuccess;
}
