// The stencil collections on disk: where the folders are, the scan that finds and orders
// them, the files of a selection, the ruler entry, the recent list, and the operations
// that change the disk (import, new collection) or show the user's folder.

#include <algorithm>
#include <optional>
#include <string>

#include "app/core/app/CPGXApp.h"
#include "app/core/app/SupportFolder.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/core/file/FileReports.h"
#include "app/panes/kit/PaneAccess.h"
#include "app/stencils/CKV3FrisketPicker.h"
#include "app/stencils/PickerSupport.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/FileIO/zFileOperations.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imagefiles/ImageStreams.h"

using picker::Same;
using picker::SameNoCase;
using picker::Text;

namespace {

// "All image files" in the type lists.
constexpr eFileType kPickerAllImageFiles = static_cast<eFileType>(5);

// A folder's listing in the order of its names (letter case aside, then exactly), so that
// the entries stand in the same places whatever order the file system returns them in.
template <typename Entry, typename Path>
void SortListing(zCArray<Entry*>& entries, int32_t from, Path path) {
    if (from < 0 || from >= entries.size) return;
    std::stable_sort(entries.data + from, entries.data + entries.size, [&](const Entry* a, const Entry* b) {
        const zCString pa = path(*a);
        const zCString pb = path(*b);
        const int32_t folded = pa.Length() > 0 && pb.Length() > 0 ? pa.CompareNoCase(pb) : pa.Length() - pb.Length();
        return folded != 0 ? folded < 0 : picker::View(pa) < picker::View(pb);
    });
}
zResult SortedFolders(const zCFolderRef& folder, zCArray<zCFolderRef*>* folders) {
    const zResult result = ListFolderContents(folder, nullptr, folders);
    SortListing(*folders, 0, [](const zCFolderRef& f) { return f.GetPath(); });
    return result;
}

}  // namespace

zCString picker::Text(uint32_t id, int32_t field) {
    return PaneText(id, field);
}

zCString picker::ThreeLines(uint32_t id) {
    zCString text = Text(id, 0);
    for (int32_t field = 1; field < 3; ++field) {
        text += u"\n";
        text += Text(id, field);
    }
    return text;
}

bool IsPlainFolderName(const zCString& name) {
    const std::u16string_view units = picker::View(name);
    if (units.empty() || units == u"." || units == u"..") return false;
    for (char16_t u : units)
        if (u < 0x20 || u == 0x7F || u == u'/' || u == u'\\' || u == u':') return false;
    return name.ToUTF8().size() <= 255;
}

bool CKV3FrisketPicker::IsRulerEntry(const zCFRef* file) {
    return file && Same(file->GetPathString(), Text(picker::kTextRulerEntry, 0));
}

zResult CKV3FrisketPicker::UserStencilFolder(zCFolderRef& folder, bool create) {
    if (const zResult r = GetSupportFolder(folder)) return r;
    if (const zResult r = folder.Append(Text(picker::kTextStencilFolder))) return r;
    if (create && !folder.Exists()) return folder.Create();
    return kSuccess;
}

bool CKV3FrisketPicker::IsShippedCollection(const zCFolderRef& folder) {
    zCFolderRef program;
    if (program.SetRelative(Text(picker::kTextStencilFolder), 0) != kSuccess || program.GetPath().Length() == 0)
        return false;
    zCFolderRef parent;
    return folder.IsSamePath(program) || (folder.GetParentFolder(parent) == kSuccess && parent.IsSamePath(program));
}

zResult CKV3FrisketPicker::ScanCollections() {
    FreeFolderLists();
    // The program's own folder is only read: a missing one (a damaged install) stays
    // missing, and the user's folder holds what would have been made there.
    const zCString name = Text(picker::kTextStencilFolder);
    zCFolderRef appFolder;
    (void)appFolder.SetRelative(name, 0);

    zCFolderRef user;
    const zResult supportCode = GetSupportFolder(user);
    if (supportCode == kSuccess && user.Append(name) == kSuccess && !user.Exists()) (void)user.Create();
    if (supportCode != kSuccess) user = zCFolderRef();
    const bool userUsable = user.GetPath().Length() > 0 && user.Exists();
    if (!appFolder.Exists() && !userUsable) {
        ReportAppError(supportCode != kSuccess ? supportCode : kFileNotFound, picker::kTextNoStencilFolder);
        return kSuccess;
    }

    auto* own = new zCFolderRef(appFolder);
    if (collections.Add(own) != kSuccess) delete own;
    zCArray<zCFolderRef*> subFolders;
    (void)SortedFolders(appFolder, &subFolders);
    for (int32_t i = 0; i < subFolders.size; ++i)
        if (collections.Add(subFolders.data[i]) != kSuccess) delete subFolders.data[i];

    // The default collection goes first.
    const zCString defaultName = Text(picker::kTextDefaultCollection);
    const auto findDefault = [&] {
        for (int32_t i = 0; i < collections.size; ++i)
            if (Same(collections.data[i]->GetName(), defaultName)) return i;
        return -1;
    };
    const int32_t found = findDefault();
    if (found > 0) {
        zCFolderRef* moved = collections.data[found];
        collections.RemoveAt(found, 1);
        (void)collections.InsertAt(0, moved);
    }
    for (int32_t i = 0; i < collections.size; ++i) (void)userFolders.Add(nullptr);
    if (userFolders.size != collections.size) {
        FreeFolderLists();
        return kSuccess;
    }

    if (!userUsable) return kSuccess;
    // Missing from the program's folder, the default collection is the user's folder of
    // its name, made when missing; the scan below lists it among the user's collections.
    if (found < 0 && defaultName.Length() > 0) {
        zCFolderRef made(user);
        if (made.Append(defaultName) == kSuccess) (void)CreateFolder(made);  // not made: no default collection
    }
    const zCString userName = user.GetName();
    for (int32_t i = 0; i < collections.size; ++i) {
        if (!SameNoCase(collections.data[i]->GetName(), userName)) continue;
        userFolders.data[i] = new zCFolderRef(user);
        break;
    }
    zCArray<zCFolderRef*> userSubFolders;
    (void)SortedFolders(user, &userSubFolders);
    for (int32_t s = 0; s < userSubFolders.size; ++s) {
        zCFolderRef* sub = userSubFolders.data[s];
        int32_t match = -1;
        for (int32_t i = 0; i < collections.size && match < 0; ++i)
            if (SameNoCase(collections.data[i]->GetName(), sub->GetName())) match = i;
        if (match >= 0) {
            if (userFolders.data[match]) {
                delete sub;
                continue;
            }
            userFolders.data[match] = sub;
            continue;
        }
        if (collections.Add(sub) != kSuccess) {
            delete sub;
            continue;
        }
        if (userFolders.Add(nullptr) != kSuccess) {
            collections.RemoveAt(collections.size - 1, 1);
            delete sub;
        }
    }
    if (const int32_t own = found < 0 ? findDefault() : -1; own > 0) {
        std::rotate(collections.data, collections.data + own, collections.data + own + 1);
        std::rotate(userFolders.data, userFolders.data + own, userFolders.data + own + 1);
    }
    return kSuccess;
}

int32_t CKV3FrisketPicker::FindCollectionByName(const zCString& name) const {
    for (int32_t i = 0; i < collections.size; ++i)
        if (collections.data[i] && SameNoCase(collections.data[i]->GetName(), name)) return i;
    return -1;
}

zResult CKV3FrisketPicker::FillFiles(int32_t request) {
    FreeFiles();
    if (request == kPickerPaintingSelection) return kSuccess;
    bool whole = true;
    if (request == kPickerRecentSelection) {
        for (int32_t i = 0; i < recentFiles.size; ++i) {
            // A null entry is the add slot: a copy memory refused is left out.
            auto* copy = new zCFRef(*recentFiles.data[i]);
            if (copy && files.Add(copy) == kSuccess) continue;
            delete copy;
            whole = false;
        }
        return whole ? kSuccess : kOutOfMemory;
    }
    if (request < 0 || request >= collections.size) return kSuccess;
    for (zCFolderRef* folder : {collections.data[request], userFolders.data[request]}) {
        if (!folder) continue;
        zCArray<zCFolderRef*> subFolders;
        const int32_t from = files.size;
        (void)ListFolderContents(*folder, &files, &subFolders);
        picker::DeleteAll(subFolders);
        SortListing(files, from, [](const zCFRef& f) { return f.GetPathString(); });
    }
    for (int32_t i = files.size - 1; i >= 0; --i) {
        zCFile stream;
        const bool keep = stream.Open(*files.data[i], zCFile::kReadOnly) == kSuccess && IsImageFile(&stream);
        if (keep) continue;
        delete files.data[i];
        files.RemoveAt(i, 1);
    }
    if (Same(collections.data[request]->GetName(), Text(picker::kTextDefaultCollection))) {
        auto* ruler = new zCFRef();
        // The built-in ruler's mark, no file's name: it is kept as it is.
        if (!ruler || ruler->SetPath(Text(picker::kTextRulerEntry, 0)) != kSuccess ||
            files.InsertAt(0, ruler) != kSuccess) {
            delete ruler;
            whole = false;
        }
    }
    if (files.Add(nullptr) != kSuccess) whole = false;
    return whole ? kSuccess : kOutOfMemory;
}

zResult CKV3FrisketPicker::AddRecentStencil(const zCFRef& file) {
    const zCString path = file.GetPathString();
    for (int32_t i = 0; i < recentFiles.size; ++i)
        if (Same(recentFiles.data[i]->GetPathString(), path)) return kSuccess;
    auto* entry = new zCFRef(file);
    if (recentFiles.Add(entry) != kSuccess) {
        delete entry;
        return kSuccess;
    }
    while (recentFiles.size > kPickerRecentLimit) {
        delete recentFiles.data[0];
        recentFiles.RemoveAt(0, 1);
    }
    return kSuccess;
}

zResult CKV3FrisketPicker::GetStencilPaths(zCArray<zCString>* paths) {
    if (!paths) return kBadParameter;
    for (int32_t i = 0; i < recentFiles.size; ++i) (void)paths->Add(recentFiles.data[i]->GetPathString());
    return kSuccess;
}

zResult CKV3FrisketPicker::ImportStencilFile(int32_t index) {
    if (index < 0 || index >= collections.size || !collections.data[index]) return kSuccess;
    zCFTypeList types;
    BuildFileTypeList(types, kFirstReadWriteType, kPickerAllImageFiles);
    (void)types.SelectTypeByName(zCString(u"PNG"));
    zCFRef file;
    const zResult asked = ChooseOpenFile(file, &types);
    if (asked == kHandledResult) return kSuccess;
    if (asked != kSuccess) {
        ReportAppError(kStreamError, picker::kTextImportFailed);
        return kSuccess;
    }
    {
        // A file that cannot be read or is no picture, and a picture refused or damaged,
        // are told as every door that takes a picture file in tells them, and nothing
        // reaches the collection. Read as a stencil takes it.
        zCFile stream;
        if (const zResult opened = stream.Open(file, zCFile::kReadOnly)) {
            ReportPictureProblem(opened, file);
            return kSuccess;
        }
        if (!IsImageFile(&stream)) {
            ReportPictureProblem(kStreamError, file);
            return kSuccess;
        }
        CPGXBackdrop* backdrop = MainBackdrop();
        std::optional<zCProgress> busy;
        if (backdrop && !backdrop->ReadStencilPicture(stream, file, busy)) return kSuccess;
    }
    zCFolderRef* target = userFolders.data[index];
    if (!target && IsShippedCollection(*collections.data[index])) {
        // The program's own folders are not the user's to fill (they may be read-only,
        // and go with the next install): a shipped collection takes imports in its
        // folder among the user's, which the scan pairs with it by name.
        auto* prepared = new zCFolderRef();
        const zCString collectionName = collections.data[index]->GetName();
        bool ready = UserStencilFolder(*prepared, true) == kSuccess;
        if (ready && !SameNoCase(prepared->GetName(), collectionName))
            ready = prepared->Append(collectionName) == kSuccess &&
                    (prepared->Exists() || CreateFolder(*prepared) == kSuccess);
        if (!ready) {
            delete prepared;
            ReportAppError(kCreateObjectError, picker::kTextImportFailed);
            return kSuccess;
        }
        userFolders.data[index] = prepared;
        target = prepared;
    }
    if (!target) target = collections.data[index];
    ClearFileWriteError();
    const zResult copied = CopyFileToFolder(file, *target, true);
    if (copied == kHandledResult) return kSuccess;
    if (copied != kSuccess) {
        ReportCopyProblem(copied, file, picker::kTextCopyFailed);
        return kSuccess;
    }
    TellNotWhole(SelectCollection(selection, 1));
    return kSuccess;
}

zResult CKV3FrisketPicker::CreateCollection(const zCString& name) {
    // One new folder inside the user's stencil folder: a path or a special name would
    // reach somewhere else.
    if (!IsPlainFolderName(name)) {
        ReportAppError(kBadParameter, picker::kTextCollectionFailed);
        return kSuccess;
    }
    auto* folder = new zCFolderRef();
    zResult r = GetSupportFolder(*folder);
    if (r == kSuccess) {
        zCString relative = Text(picker::kTextStencilFolder);
        relative += u":";
        relative += name;
        r = folder->Append(relative);
    }
    if (r == kSuccess) r = CreateFolder(*folder);
    if (r != kSuccess) {
        delete folder;
        ReportAppError(r, picker::kTextCollectionFailed);
        return kSuccess;
    }
    if (collections.Add(folder) != kSuccess) {
        delete folder;
        return kSuccess;
    }
    if (userFolders.Add(nullptr) != kSuccess) {
        collections.RemoveAt(collections.size - 1, 1);
        delete folder;
        return kSuccess;
    }
    const zResult list = BuildCollectionList(0);
    const zResult grid = SelectCollection(collectionButtons.size - 1, 1);
    TellNotWhole(list != kSuccess ? list : grid);
    return kSuccess;
}

zResult CKV3FrisketPicker::OpenUserStencilFolder() {
    zCFolderRef folder;
    if (UserStencilFolder(folder, true) != kSuccess || folder.LaunchFolder() != kSuccess)
        ReportAppError(kCreateObjectError, picker::kTextOpenFolderFailed);
    return kSuccess;
}
