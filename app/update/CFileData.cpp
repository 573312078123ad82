/*
 * Copies file records by value and joins folder and name into one path: "a:b" and "c.txt" give
 * "a:b:c.txt".
 */
#include "app/update/CFileData.h"

zCString CFileData::GetFullPath() const {
    if (folder.Length() == 0) return name;
    zCString full = folder;
    full += u":";
    full += name;
    return full;
}

void CopyRelativePath(const zCFRelative& from, zCFRelative& to) {
    to.Clear();
    (void)to.SetPath(from.path);  // only out of memory fails: the text is then left short
    to.baseSelector = from.baseSelector;
}

CFileData::CFileData(const CFileData& other) { *this = other; }

CFileData& CFileData::operator=(const CFileData& other) {
    // CopyRelativePath clears its target before it reads the source, so self-assignment would lose
    // the path.
    if (this == &other) return *this;
    folder = other.folder;
    name = other.name;
    version = other.version;
    fileId = other.fileId;
    marked = other.marked;
    reserved = other.reserved;
    CopyRelativePath(other.path, path);
    return *this;
}
