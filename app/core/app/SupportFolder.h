#pragma once
// The application's own folder inside the user's application-support folder, named by
// the application's name string; what the preset and picture files of the panes keep
// there lives in sub-folders of it.

#include <cstdint>

#include "framework/FileIO/zCFolderRef.h"
#include "framework/core/base/zResult.h"

// The string whose first field names the application's folder.
constexpr uint32_t kAppFolderNameStringId = 0xB2D05E01;

// Sets the folder to the support folder's application folder, created when missing: 0,
// or 24 when the support folder cannot be found or the folder cannot be made.
zResult GetSupportFolder(zCFolderRef& folder);
// Sets the folder to where GetSupportFolder has it, making nothing: 0, or 24 when the
// support folder or the name cannot be found.
zResult FindSupportFolder(zCFolderRef& folder);
