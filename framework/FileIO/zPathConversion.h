#pragma once
// Conversions between path text and the system's names of files: the file-system
// reference (an existing file or folder, named as the system spells it) and file://
// URLs, which drops and dialogs hand over.

#include <cstdint>
#include <string>

#include "framework/core/text/zCString.h"

// A reference to an existing file or folder: its path as the system spells it (UTF-8).
// Empty when it names nothing.
struct zFSRef {
    std::string path;
};

// A URL as text (UTF-8), as drops and dialogs deliver it.
struct zURLText {
    std::string text;
};

// 0 with out naming the file or folder at the path; 1 when nothing exists there or the
// text names no file (out is then cleared). Program-made text is taken from the root
// ('/' put in front when missing) with ':' and '\' as separators; system text
// (`osText`) is taken exactly as given. No percent escape is decoded: a '%' in a name is
// a '%'.
int32_t PathToFSRef(const zCString& path, zFSRef* out, bool osText = false);

// The path of a file:// URL ("file:///a/My%20b.png" or "file://localhost/a/b"), every
// percent escape decoded as UTF-8; 0, or kBadParameter (out untouched) for any other
// URL, a malformed escape or an escape that decodes to U+0000. The text is kept as the
// system spells it (not normalised), so the name matches the file on disk.
zResult URLToPath(const zURLText& url, zCString& out);

// Whether the path lies inside the folder (strictly below it): both are made absolute
// and canonical (links resolved as far as they exist) and compared with the folder's
// trailing '/'. False for any text holding U+0000 or a ".." component, and for empty
// text. The guard to use before acting on a path from outside; the text-prefix tests
// of the path objects are not.
bool IsPathInsideFolder(const zCString& path, const zCString& folder);
