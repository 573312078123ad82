#pragma once
// Putting a file stream on a path object, with the open or save dialog first when the
// path object is still empty; moving memory files to and from disk; copying streams and
// whole folders. Access modes are zCFile's (0 read-write, 1 read, 2 write emptied, 3
// write existing); a type list pointer may be null (no filter, no type popup).

#include <cstdint>

#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCFRelative.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"

// ---- opening a path object that is set: 6 when it is empty, else zCFile::Open's ----
zResult OpenFileAtPath(zCFile& stream, const zCFPath& path, int32_t mode);
zResult OpenFileAtRelative(zCFile& stream, const zCFRelative& file, int32_t mode);
zResult OpenRelativeFile(zCFile& stream, const zCString& relative, int32_t mode, int32_t baseSelector);
// The relative path below the contents folder.
zResult OpenAppRelativeFile(zCFile& stream, const zCString& relative, int32_t mode);

// ---- choosing, and opening with a dialog when the reference is empty ----
// The open dialog, starting in the reference's folder: 0 with the reference set to the
// chosen file; the dialog's 2 or 24 with the reference unchanged; 6 when the answer
// leaves the reference empty.
zResult ChooseOpenFile(zCFRef& file, zCFTypeList* list);
// The save dialog proposing the reference's name: 0 with the reference set to the chosen
// file (and the chosen type in the list); 2 / 24 from the dialog; 6 when the reference
// is empty after a 0.
zResult ChooseSaveFile(zCFRef& file, zCFTypeList* list);
// A set reference opens at once; an empty one asks first (2 when the user cancels, the
// stream untouched). Then zCFile::Open on the reference with the mode.
zResult OpenOrChooseFile(zCFile& stream, zCFRef& file, zCFTypeList* list, int32_t mode);
zResult SaveOrChooseFile(zCFile& stream, zCFRef& file, zCFTypeList* list, int32_t mode);

// ---- memory files ----
// Writes the memory file's data at the stream's position: the write's result; a stream
// that is not open is reported to the user and gives 6.
zResult SaveMemFile(zCMemFile& memory, zCFile& stream);
// Saves the memory file as the file at the path. The data goes to a new file beside the
// target that then replaces it, so a failed save leaves the previous file whole (a link
// keeps pointing at the saved file). 6 for an empty path; 17 when the folder is missing
// or the path names no plain file; 16 when writing or replacing fails.
zResult SaveMemFileToPath(zCMemFile& memory, const zCBasePath& path);
// The same at a path relative to the contents folder; a path that cannot be set is
// reported to the user.
zResult SaveMemFileToRelative(zCMemFile& memory, const zCString& relative);
// Appends the stream's length in bytes to the (empty) memory file and reads that many
// bytes from the stream's position into it, from its first byte. 6 without an open
// stream; 5 when the memory file cannot grow (or the file is too long to hold); else the
// read's result.
zResult LoadMemFileFromFile(zCMemFile& memory, zCFile* stream);
// Open (mode 1) and load: 6 for a missing or empty path, else the open's or load's.
zResult LoadMemFileFromPath(zCMemFile& memory, const zCFPath* path);
zResult LoadMemFileFromRef(zCMemFile& memory, const zCFRef* file);
// The relative path below the contents folder; 24 when it is empty.
zResult LoadMemFileFromRelative(zCMemFile& memory, const zCString& relative);

// ---- copies ----
// Copies the input from its start to its end to the output's position, in chunks of at
// most 256 KiB through one buffer: 0, the first read or write error, or 5 without
// memory.
zResult CopyStream(zCStream& input, zCStream& output);
// Copies the source folder's files into the existing target folder (same names,
// existing files replaced), then with `recurse` its sub-folders, created as needed.
// Links to folders are not followed. 1 for an empty source reference; 0 when the source
// is missing; 6, before anything is written, when the target is the source or, with
// `recurse`, lies inside it; else the first error.
zResult CopyFolder(const zCFolderRef& source, const zCFolderRef& target, bool recurse);
