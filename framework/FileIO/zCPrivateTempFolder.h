#pragma once
// A folder of temporary files only this user can enter: made with mkdtemp (0700) under
// $TMPDIR, else /tmp, the first time a file is needed, its files made exclusively with
// mkstemps (0600), so no other user can put a file or a link where ours is expected.
// The folder goes with everything in it at Remove, in the destructor and at exit. While
// it is there the program holds a lock on it, and it holds a mark (kMadeMark) from its
// making on, so that a later start can tell the folders of a program that was killed
// (RemoveStale) from those of one that runs and from folders the user made. A folder
// kept (Keep) holds files the user may still need: it loses its mark, outlives the
// program, and no start removes it.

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
    // Leaves the folder and its files where they are for good: its mark goes before its
    // lock is let go, so that no later start takes it for stale (keeping takes no room on
    // a full disk), and it is no longer this object's to remove; the next CreateFile makes
    // a new folder. 16 with LastError when the mark cannot be removed: the folder is left
    // all the same, but a later start may take it for stale.
    zResult Keep();
    // Moves a file of the folder into `target`, an existing folder, under the name stem +
    // suffix, or stem + " 2" + suffix and so on when that is taken, never over a file;
    // its bytes are written and synced there before the file here goes. `moved` is its
    // new path. 16 with LastError when it cannot be written there (the file stays here),
    // 17 when the folder has no such file.
    zResult MoveFileOut(const zCString& name, const std::string& target, const std::string& stem,
                        const char* suffix, std::string& moved);
    // The file that marks a folder made here, written as it is made.
    static constexpr char kMadeMark[] = ".made-here";
    // The folder's path; empty until it is made.
    const std::string& Path() const { return path_; }
    // The folder the private folders are made in: $TMPDIR when it is an absolute path,
    // else /tmp.
    static std::string BaseFolder();
    // The system's error number of the last CreateFile, Keep or MoveFileOut that failed, 0
    // after one that did not.
    int LastError() const { return error_; }
    // Removes this user's folders of the prefix whose programs have ended without removing
    // them (killed, or crashed): those marked as made here whose lock no program holds and
    // that hold nothing but files CreateFile(stem, suffix) makes. A folder of a program
    // that runs, a kept one, and any folder holding anything else (the user's own of a
    // name that fits, one with a sub-folder) are left whole.
    static void RemoveStale(const char* prefix, const char* stem, const char* suffix);

private:
    zResult Ensure();

    std::string prefix_;
    std::string path_;
    int lock_ = -1;
    int error_ = 0;
};
