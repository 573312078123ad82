#pragma once
// The framework's file-manager bridge: stateless free functions over the system's file
// calls (std::filesystem and POSIX) and the path-text operations everything above
// splits and joins paths with.
//
// File-system operations take a path as UTF-16 units and a count (no terminator read)
// and take it exactly as given: only '/' separates, and the text reaches the system as
// UTF-8. A path holding U+0000 names nothing and fails every operation. They answer 1
// for success and 0 for failure.
//
// Path-text operations (Cocoa...) take program-made path text: they first turn every
// '\' and then every ':' of their argument into '/', in place. The zPathText functions
// do the same work on text that only '/' separates (paths from the system or the user),
// leaving the argument alone.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/text/zCString.h"

// Nothing to load on this system; answers 1.
int32_t LoadCocoa();

// Copies a file or a folder tree; a link named as the source is copied as the file or
// folder it names, links inside a folder as links. 0 when the source is missing, when
// the target exists (with failIfExists set, and also without it: an existing target is
// never replaced or merged into), when the target's folder is missing or no folder, when
// the target lies inside the source folder (nothing is written for these), or when the
// copy fails. `why`, when given, gets the system's error number of a failure: ENOENT,
// EEXIST, ENOTDIR and EINVAL for those in that order, else the copy's own (ENOSPC,
// EACCES...); 0 after a copy.
int32_t CocoaCopyPath(const char16_t* source, int32_t sourceCount, const char16_t* target, int32_t targetCount,
                      bool failIfExists, int* why = nullptr);
// Copies what is left of the open file `from` into the open file `to`: whether all of it
// was written; errno says why not.
bool CocoaCopyRest(int from, int to);
// 1 when the path is the folder itself or lies beneath it, once the links on the way to
// each are followed; the path need not exist.
int32_t CocoaPathInside(const char16_t* folder, int32_t folderCount, const char16_t* path, int32_t pathCount);
// Makes one folder (its parent must exist). 1 when something already has the path.
int32_t CocoaCreateDirectory(const char16_t* path, int32_t count);
// Removes a file, a link or a whole folder tree. 1 when nothing has the path.
int32_t CocoaDeletePath(const char16_t* path, int32_t count);
// 1 when a file or folder has the path (links are followed).
int32_t CocoaPathExists(const char16_t* path, int32_t count);
// The absolute path of a text that names a file relative to the current folder: the
// current folder and the text's folders with their links followed and "." and ".."
// resolved, then its last name as given (a link there is the file that was named). An
// absolute text, one that cannot name a file, and every text while the current folder
// cannot be found come back unchanged; the empty text when memory runs out.
zCString CocoaAbsolutePath(const zCString& path);
// Moves only when the source exists and nothing has the target; across file systems by
// copy and remove (a failed copy leaves the source and removes the partial target).
int32_t CocoaMovePath(const char16_t* source, int32_t sourceCount, const char16_t* target, int32_t targetCount);
// Lists a folder's entries in the system's order ("." and ".." left out). The outputs
// are zeroed first; for a folder with entries, *names gets count zero-terminated names
// and *isFolder count flags (1 for a sub-folder), each array and name allocated with
// new[] for the caller to delete[]; a name that could not be allocated stays null.
// 1 for a folder, also an empty one; 0 when the path is no folder or memory ran out
// before the arrays existed.
int32_t CocoaListDirectory(const char16_t* path, int32_t count, char16_t*** names, uint8_t** isFolder,
                           int32_t* outCount);

// The last component, trailing '/' ignored ("/a/b/" gives "b", "/" gives "/").
zCString CocoaLastPathComponent(zCString& path);
// Appends the components to the list: "/" first for an absolute path, "/" last for a
// path ending in '/'. 6 without a list; 0 otherwise (an empty path adds nothing).
zResult CocoaPathComponents(zCString& path, zCArray<zCString>* list);
// The first component ("/" for an absolute path); empty when there is none.
zCString CocoaFirstPathComponent(zCString& path);
// The path without its first and last component ("a/b/" for "/a/b/c.png").
zCString CocoaMiddleComponents(zCString& path);
// The path without as many units from its end as the last component holds.
zCString CocoaContainingFolder(zCString& path);
// The last component's extension with its '.'; empty when it has none (".profile" has
// none).
zCString CocoaPathExtension(zCString& path);
// The last component without its extension.
zCString CocoaNameWithoutExtension(zCString& path);
// base + '/' + folder + '/' + name (+ '.' + extension), one leading '/' of folder and
// name dropped, no '/' doubled at the joins; an empty extension adds nothing.
zCString CocoaJoinPath(const zCString& base, const zCString& folder, const zCString& name, const zCString& extension);

namespace zPathText {
// Turns every '\' and then every ':' into '/', in place.
void ToSlashes(zCString& path);
zCString LastComponent(const zCString& path);
zResult Components(const zCString& path, zCArray<zCString>* list);
zCString FirstComponent(const zCString& path);
zCString MiddleComponents(const zCString& path);
zCString ContainingFolder(const zCString& path);
zCString Extension(const zCString& path);
zCString NameWithoutExtension(const zCString& path);
}  // namespace zPathText

// A mounted volume list, filled by GetVolumeList.
struct VolumeList {
    // In: below 0 asks for the number of volumes, else the entries the arrays hold.
    int32_t count = 0;
    // Each entry a zero-terminated name allocated with new[] (the caller deletes it).
    char16_t** names = nullptr;
    // The volume's reference number, a 16-bit value widened with its sign.
    int32_t* refNums = nullptr;
};

// Volumes are the mounted file systems of the mount table that hold files (the root and
// those of block devices), named by their mount folder, numbered -1, -2, ... in the
// table's order. count < 0: stores and returns their number; count 0: 0; else fills up
// to count entries and returns count, or the number filled when fewer exist.
int32_t GetVolumeList(VolumeList& list);
