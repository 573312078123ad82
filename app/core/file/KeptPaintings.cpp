/*
 * Keeps a copy of a painting that would otherwise be lost, and later recognises such a copy by
 * where it lies. At a toolkit failure the open painting is written into a private temporary
 * folder, then handed to KeepAsideCopy, which tries the kept folder inside the support folder
 * first and falls back to keeping the temporary one. IsKeptPainting tests for both places, so the
 * folder name and the prefix must stay the same on the writing and the recognising side.
 */
#include "app/core/file/KeptPaintings.h"

#include <limits.h>
#include <stdlib.h>

#include <cstring>

#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/file/PaintingFile.h"
#include "framework/core/stream/zCFile.h"
#include "framework/FileIO/zCPrivateTempFolder.h"
#include "framework/FileIO/zSpecialFolders.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/stream/zCBasePath.h"
#include "framework/core/text/zCStringTable.h"

namespace {

// The name of the folder kept paintings go in, inside the application's data folder.
constexpr uint32_t kKeptFolderNameId = 0xB2D06278;

// The path as the system resolves it (links followed); empty when it is not there.
std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string ParentFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // A bare file name gives an empty parent, which realpath refuses, so IsKeptPainting answers
    // false for it.
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder's name from the string table; empty when the table lacks it.
zCString KeptFolderName() {
    zCStringTable* table = gApplication ? gApplication->GetStringTable() : nullptr;
    const zCString name = table ? table->GetStringField(kKeptFolderNameId, 0) : zCString();
    // A table without the text answers one beginning with '%'.
    if (name.Length() == 0 || name[0] == u'%') return zCString();
    // A separator would turn the name into more than one folder level, so such a text counts as no
    // name.
    for (int32_t i = 0; i < name.Length(); ++i)
        if (name[i] == u'/') return zCString();
    return name;
}

}  // namespace

zResult MakeKeptPaintingsFolder(std::string& path) {
    zCFolderRef folder;
    if (zResult r = GetSupportFolder(folder)) return r;
    const zCString name = KeptFolderName();
    if (name.Length() == 0 || folder.Append(name) != kSuccess) return kCreateObjectError;
    std::string made = folder.GetPathString().ToUTF8();
    while (made.size() > 1 && made.back() == '/') made.pop_back();
    if (zResult r = MakeFolderWithParents(made)) return r;
    // Set only once the folder exists; on failure the caller's string is left as it was.
    path = made;
    return kSuccess;
}

std::string KeptPaintingStem(const zCString& name) {
    std::string stem;
    int32_t characters = 0;
    for (const char c : name.ToUTF8()) {
        // Counted by characters, never cutting one in two.
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // In UTF-8 "é" is C3 A9: C3 counts, A9 masks to 0x80 and does not. Stopping at the 101st
        // starting byte leaves the 100th character whole.
        if (starts && ++characters > 100) break;
        // The stem stays empty while dots are dropped, so a whole run goes: "..a" gives "a".
        if (stem.empty() && c == '.') continue;
        stem += c == '/' || c == '\0' ? '-' : c;
    }
    return stem.empty() ? std::string("painting") : stem;
}

bool IsKeptPainting(const zCBasePath& file, const char* asidePrefix) {
    // Only the folder is resolved, so the file itself need not exist.
    const std::string folder = Resolved(ParentFolderOf(file.GetPathString().ToUTF8()));
    if (folder.empty()) return false;
    // A copy kept in the temporary folder when the data folder could not take it.
    const std::string name = NameOf(folder);
    const std::string prefix = asidePrefix ? asidePrefix : "";
    // With "KVO" the folder name must have 9 characters, the last six free. A base folder that
    // does not resolve is empty and matches nothing, since the parent of a resolved path never is.
    if (ParentFolderOf(folder) == Resolved(zCPrivateTempFolder::BaseFolder()) && name.size() == prefix.size() + 6 &&
        name.compare(0, prefix.size(), prefix) == 0)
        return true;
    zCFolderRef support;
    const zCString kept = KeptFolderName();
    if (kept.Length() == 0 || FindSupportFolder(support) != kSuccess || support.Append(kept) != kSuccess) return false;
    return folder == Resolved(support.GetPathString().ToUTF8());
}

CopyKept KeepAsideCopy(zCPrivateTempFolder& folder, const zCString& asideName, const zCString& name,
                       std::string& kept) {
    std::string data;
    if (MakeKeptPaintingsFolder(data) == kSuccess &&
        folder.MoveFileOut(asideName, data, KeptPaintingStem(name), kAsideFileSuffix, kept) == kSuccess)
        return CopyKept::kInDataFolder;
    // Filled before Keep is tried, so kUnmarked also comes with a path.
    kept = folder.Path() + "/" + asideName.ToUTF8();
    return folder.Keep() == kSuccess ? CopyKept::kInTemporaryFolder : CopyKept::kUnmarked;
}

void KeepPaintingAtToolkitFailure(CPGXBackbone& backbone) {
    CopyKept how = CopyKept::kNone;
    std::string kept;
    if (backbone.GetProject().modified && backbone.GetCanvas()) {
        zCPrivateTempFolder folder(kAsideFolderPrefix);
        zCFile file;
        zCString asideName;
        // Close belongs to the test: an error that shows only on closing must not pass for a whole
        // copy.
        if (folder.CreateFile(kAsideFileStem, kAsideFileSuffix, file, asideName) == kSuccess &&
            WritePaintingInto(backbone, file) == kSuccess && file.Close() == kSuccess)
            how = KeepAsideCopy(folder, asideName, backbone.GetProject().name, kept);
        else
            how = CopyKept::kNotKept;
    }
    // Reached with kNone and an empty path too, when nothing was unsaved or there is no canvas.
    ReportToolkitFailure(how, kept);
}

void EndAtToolkitFailure(int32_t) {
    CPGXApp* app = GetPGXApp();
    if (CPGXBackbone* backbone = app ? app->GetBackbone() : nullptr) KeepPaintingAtToolkitFailure(*backbone);
}
