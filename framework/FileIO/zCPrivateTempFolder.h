#pragma once
// A folder of temporary files only this user can enter: made with mkdtemp (0700) under
// $TMPDIR, else /tmp, the first time a file is needed, its files made exclusively with
// mkstemps (0600), so no other user can put a file or a link where ours is expected.
// The folder goes with everything in it at Remove, in the destructor and at exit.

#include <string>

#include "framework/core/base/zResult.h"
#include "framework/core/text/zCString.h"

class zCFile;

class zCPrivateTempFolder {
public:
    // prefix: the start of the folder's name.
    explicit zCPrivateTempFolder(const char* prefix);
    ~zCPrivateTempFolder();
    zCPrivateTempFolder(const zCPrivateTempFolder&) = delete;
    zCPrivateTempFolder& operator=(const zCPrivateTempFolder&) = delete;

    // A new empty file named stem + six characters + suffix, opened for reading and
    // writing in `file`; `name` is its name in the folder. 16 when the folder or the
    // file cannot be made.
    zResult CreateFile(const char* stem, const char* suffix, zCFile& file, zCString& name);
    // Opens a file of the folder for reading and writing; 17 when it is not there.
    zResult OpenFile(const zCString& name, zCFile& file);
    // Deletes a file of the folder; a missing one is no error.
    void DeleteFile(const zCString& name);
    // Deletes the folder and its files; the next CreateFile makes a new folder.
    void Remove();
    // The folder's path; empty until it is made.
    const std::string& Path() const { return path_; }

private:
    zResult Ensure();

    std::string prefix_;
    std::string path_;
};
