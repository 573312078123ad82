#pragma once
// The folder in the user's data folder where the copy of a painting that an open could
// not bring back whole is kept, so that it outlives a restart and every cleaner of the
// temporary folder; and telling a painting file read from there (or from a copy kept in
// the temporary folder) from the user's own, so that opening it gives a painting with no
// file of its own, whose first save asks where.

#include <string>

#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class zCBasePath;

// The folder's path, made with its missing parents: 0, or 24 when the data folder
// cannot be found or the folder cannot be made.
zResult MakeKeptPaintingsFolder(std::string& path);
// The file name (without its extension) a painting of that name is kept under: the name
// with no separator, no leading dot and at most 100 characters; "painting" for none.
std::string KeptPaintingStem(const zCString& name);
// Whether the file lies in the folder of kept paintings, or in a private folder of the
// temporary folder whose name starts with `asidePrefix`.
bool IsKeptPainting(const zCBasePath& file, const char* asidePrefix);
