#pragma once
// Testing, creating, deleting, copying, moving and listing files and folders named by
// path objects. The file-manager bridge's yes/no answers become result codes here:
// deleting fails with 16, moving with 6, making a folder with 24, copying with a code
// for its reason (CopyPath). A file object is a file reference or a relative file
// (tested and acted on at its resolved path); every operation on files exists for both.

#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCFRelative.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/core/containers/zCArray.h"

// ---- on path texts (taken exactly as given) ----
// Removes a file, or a folder with everything in it: 0, also when nothing is there; 16
// when the removal fails.
zResult DeletePath(const zCString& path);
// 0 when copied (a link named as the source copied as what it names); 9 when the source
// is missing, 18 when something has the target (an existing target is never replaced),
// 19 when the target's folder is missing or no folder, 6 when the target lies inside the
// source folder, 5 for memory; 16 when the writing fails, its system error noted as the
// last file write error (LastFileWriteError), and nothing left at the target.
zResult CopyPath(const zCString& source, const zCString& target, bool failIfExists);
// 0 when moved; 6 when the target exists, the source is missing or the move fails.
zResult MovePath(const zCString& source, const zCString& target);

// ---- exists tests: 1 for a file and for a folder alike, else 0 ----
int32_t FileExists(const zCFRef& file);
int32_t FileExists(const zCFRelative& file);
int32_t FolderExists(const zCBasePath& path);
// The relative path below the base folder the selector names.
int32_t RelativeFileExists(const zCString& relative, int32_t baseSelector);
// The name below the base folder (':' separates in the name; one '/' where they meet; an
// empty name tests the base folder itself).
int32_t RelativeFolderExists(const zCString& name, int32_t baseSelector);

// ---- creation ----
// Makes the folder inside its existing parent: 0 when the folder (or anything else) has
// the path afterwards; 24 when the parent is missing or the system refuses. Missing
// parents are not made (zCFolderRef::Create makes them).
zResult CreateFolder(zCFolderRef& folder);
// CreateFolder of the name below the base folder the selector names.
zResult CreateRelativeFolder(const zCString& name, int32_t baseSelector);

// ---- deletion: a missing file counts as deleted (0); a failed removal gives 16 ----
zResult DeleteFile(const zCFRef& file);
zResult DeleteFile(const zCFRelative& file);
// The relative path below the contents folder.
zResult DeleteRelativeFile(const zCString& relative);
// The file of that name inside the folder; 16 when no reference can be made.
zResult DeleteFolderFile(const zCFolderRef& folder, const zCString& name);

// ---- copy and move: 0, or a failure as CopyPath / MovePath ----
zResult CopyFile(const zCFRef& source, const zCFRef& target, bool failIfExists);
zResult CopyFile(const zCFRelative& source, const zCFRelative& target, bool failIfExists);
zResult MoveFile(const zCFRef& source, const zCFRef& target);
zResult MoveFile(const zCFRelative& source, const zCFRelative& target);
// Copies the file under its own name into the folder (whose path ends in '/').
zResult CopyFileToFolder(const zCFRef& source, const zCBasePath& folder, bool failIfExists);
zResult CopyFileToFolder(const zCFRelative& source, const zCBasePath& folder, bool failIfExists);
// Moves the file into the folder under the new name, taken as it is (no extension
// added); an empty name keeps the file's own.
zResult MoveFileRenamed(const zCFRef& source, const zCBasePath& folder, const zCString& name);
zResult MoveFileRenamed(const zCFRelative& source, const zCBasePath& folder, const zCString& name);

// ---- listing ----
// Appends a new path object for each entry of the folder (whose path ends in '/'), in
// the system's order, behind what the lists hold: sub-folders as folder references when
// there is a folder list, else as file references in the file list; files as file
// references. Either list may be null. Entry names are kept exactly as the system spells
// them. Always 0: a missing folder or a file lists as empty; an entry that cannot be
// allocated or added is skipped. The caller deletes the new objects.
zResult ListFolderContents(const zCBasePath& folder, zCArray<zCFRef*>* files, zCArray<zCFolderRef*>* folders);
