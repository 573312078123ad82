#pragma once
// The folder in the user's data folder where the copy of a painting that an open could
// not bring back whole is kept, so that it outlives a restart and every cleaner of the
// temporary folder; and telling a painting file read from there (or from a copy kept in
// the temporary folder) from the user's own, so that opening it gives a painting with no
// file of its own, whose first save asks where.

#include <string>

#include "app/core/file/FileReports.h"
#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class CPGXBackbone;
class zCBasePath;
class zCPrivateTempFolder;

// The prefix of the private folders of the temporary folder a painting is set aside in,
// and the start and end of the name of the copy written there.
inline constexpr char kAsideFolderPrefix[] = "KVO";
inline constexpr char kAsideFileStem[] = "painting";
inline constexpr char kAsideFileSuffix[] = ".kvp";

// The folder's path, made with its missing parents: 0, or 24 when the data folder
// cannot be found or the folder cannot be made.
zResult MakeKeptPaintingsFolder(std::string& path);
// The file name (without its extension) a painting of that name is kept under: the name
// with no separator, no leading dot and at most 100 characters; "painting" for none.
std::string KeptPaintingStem(const zCString& name);
// Whether the file lies in the folder of kept paintings, or in a private folder of the
// temporary folder whose name starts with `asidePrefix`.
bool IsKeptPainting(const zCBasePath& file, const char* asidePrefix);

// Keeps the whole copy `asideName` of the painting `name` written in the private folder:
// moved into the kept paintings' folder, or else kept where it is from every later start's
// sweep; `kept` names where it is then.
CopyKept KeepAsideCopy(zCPrivateTempFolder& folder, const zCString& asideName, const zCString& name,
                       std::string& kept);

// The program's end after the window system's toolkit failed under it: the open painting,
// when it has unsaved changes, is written aside and kept as a failed open keeps its copy,
// and the user told once that the program ends and where the painting is.
void KeepPaintingAtToolkitFailure(CPGXBackbone& backbone);
// The end the application installs in the host: the above for its own painting.
void EndAtToolkitFailure(int32_t code);
