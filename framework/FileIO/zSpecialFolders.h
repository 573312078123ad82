#pragma once
// The folders the system names rather than the user (documents, preferences, music,
// application support), a folder the user picks, and opening files, folders and web
// addresses with the programs the user chose for them.
//
// The named folders are the desktop's: documents and music as the user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs) names them, else ~/Documents and ~/Music;
// preferences are the configuration home ($XDG_CONFIG_HOME, else ~/.config) and
// application support the data home ($XDG_DATA_HOME, else ~/.local/share). A lookup
// never creates a folder; the Make operations below do, for the folders the program
// keeps its own files in.

#include <cstdint>
#include <string>

#include "framework/FileIO/zCFPath.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/host/launch.h"

// 0 with the folder set; 24 when the folder is not there (the reference is untouched).
zResult GetDocumentsFolder(zCFolderRef& folder);
zResult GetPreferencesFolder(zCFolderRef& folder);
zResult GetMusicFolder(zCFolderRef& folder);
zResult GetAppSupportFolder(zCFolderRef& folder);
// The same two folders, made with their missing parents first (private to the user) as
// a fresh account needs them: 0 with the folder set; 24 when no home names one or it
// cannot be made (the reference is untouched).
zResult MakePreferencesFolder(zCFolderRef& folder);
zResult MakeAppSupportFolder(zCFolderRef& folder);
// Makes the folder at the absolute path and each missing parent of it (mode 0700); 0
// when a folder is there afterwards, 24 for an empty or relative path, a file in the
// way or a folder that cannot be made.
zResult MakeFolderWithParents(const std::string& path);
// The user's pictures folder (the user-dirs file's, else ~/Pictures) and home folder.
zResult GetPicturesFolder(zCFolderRef& folder);
zResult GetHomeFolder(zCFolderRef& folder);

// Where a home folder is looked for: $HOME, then the account's entry; or $HOME alone,
// for what is written only for a session whose environment names its home.
enum class HomeLookup : int32_t { kEnvironmentThenAccount, kEnvironmentOnly };

// The path of the cache home ($XDG_CACHE_HOME, else ~/.cache), whether it exists or
// not; empty when no home is known.
std::string GetCacheHomePath(HomeLookup lookup = HomeLookup::kEnvironmentThenAccount);

// Asks the user for a folder: 0 with the folder set; 2 when the user cancels or chose
// nothing; 24 when the dialog fails or its answer names no folder. The reference
// changes only on 0.
zResult ChooseFolder(zCFolderRef& folder);

// Splits the referenced item's path into the parts of a colon-separated path: the
// volume part (the first component, and the second too when the first is "Volumes"),
// the folder part (the components between, each followed by ':') and the item's name.
// A volume's root folder (a mount point) gives its name followed by ':' as the volume
// part and an empty name. 6 when the item cannot be read (both parts empty then).
zResult SplitFSRefPath(const zFSRef* ref, zCString& volume, zCString& folder, zCString& name);

// Opens what is at the path with the desktop's program for it: 0, or 9 when nothing is
// there, the text is empty or begins with '-', or no program could be started.
zResult LaunchPath(const zCString& path);
// The same without waiting for the desktop's program: when it fails, at once or after
// all, `lateFailure` is called from the application's heartbeat.
zResult LaunchPath(const zCString& path, host::Launcher::LateFailure lateFailure);
// Opens the path object's file, or its folder when the file is missing: 0 or 9.
zResult LaunchFileRef(zCFPath& file);
// LaunchPath of the object's path (a relative file's resolved path): 0 or 9.
zResult LaunchFile(const zCBasePath& file);
// The same; the text is not used.
zResult LaunchFile(const zCBasePath& file, const zCString& unused);
// Opens the address with the user's program for its scheme: 0, or 9 when the text is no
// absolute URL (a scheme, then only characters a URL may hold, escapes of two hex
// digits) or no program could be started.
zResult OpenURL(const zCString& url);
// The same without waiting for the user's program: when it fails, at once or after all,
// `lateFailure` is called from the application's heartbeat.
zResult OpenURL(const zCString& url, host::Launcher::LateFailure lateFailure);
