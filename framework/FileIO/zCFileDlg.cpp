#include "framework/FileIO/zCFileDlg.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "framework/FileIO/zSpecialFolders.h"
#include "framework/host/dialogs.h"

namespace {

zResult FromAnswer(host::DialogAnswer answer) {
    switch (answer) {
        case host::DialogAnswer::kChosen:
            return kSuccess;
        case host::DialogAnswer::kCancelled:
            return kHandledResult;
        case host::DialogAnswer::kNoMemory:
            return kOutOfMemory;
        case host::DialogAnswer::kFailed:
            break;
    }
    return kCreateObjectError;
}

zCString FromUTF8(const std::string& text) {
    zCString out(u"");
    out.AssignUTF8(text);
    return out;
}

bool EndsWithNoCase(const zCString& text, const zCString& end) {
    if (end.Length() == 0) return true;
    if (text.Length() <= end.Length()) return false;
    zCString tail = text.Right(end.Length());
    zCString upperEnd(end);
    tail.MakeUpper();
    upperEnd.MakeUpper();
    return SameUnits(tail, upperEnd);
}

// The popup's codec types carry their extension, as the built-in names already do.
constexpr int32_t kLastBuiltInId = eLastTypeIndex;

bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// The extensions of an extension text (".jpg,.jpeg" or "jpg;jpeg"), each with its '.',
// in lower case.
std::vector<zCString> ExtensionsOf(const zCString& text) {
    std::vector<zCString> out;
    zCArray<zCString> pieces;
    text.Split(pieces, zCString(u",;"));
    for (int32_t i = 0; i < pieces.size; ++i) {
        zCString piece = pieces.data[i];
        piece.Trim(zCString(u" \t"));
        if (piece.Length() == 0) continue;
        if (piece[0] != u'.') (void)piece.InsertChar(u'.', 0);  // only out of memory fails: the text is then left short
        piece.MakeLower();
        if (piece.Length() > 1) out.push_back(piece);
    }
    return out;
}

// A type's extensions as name patterns ("*.jpg"); none for a type that stands for every
// file.
std::vector<std::string> PatternsOf(const zCString& extensions, uint32_t typeCode) {
    std::vector<std::string> patterns;
    if (typeCode == kUnknownTypeCode) return patterns;
    for (const zCString& extension : ExtensionsOf(extensions)) {
        std::string pattern(1, '*');
        pattern += extension.ToUTF8();
        if (pattern != "*.*" && std::find(patterns.begin(), patterns.end(), pattern) == patterns.end())
            patterns.push_back(pattern);
    }
    return patterns;
}

// A type's name as a filter shows it: without the trailing "(*.x)" and '.' that the
// built-in names carry.
std::string PlainName(const zCString& name) {
    std::string text = name.ToUTF8();
    if (!text.empty() && text.back() == ')') {
        const size_t open = text.rfind(" (");
        if (open != std::string::npos) text.erase(open);
    }
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::string zCFileDlg::lastFolder;

std::string zCFileDlg::StartFolder() const {
    // A bare name has no folder of its own: the system would take the program's working
    // folder for it.
    if (startPath.Length() > 0 && startPath[0] == u'/') {
        zCFRef start(startPath);
        const zFSRef* ref = start.GetFSRef();
        std::string folder = ref ? ref->path : std::string();
        if (!folder.empty() && !IsFolder(folder)) folder = std::filesystem::path(folder).parent_path().string();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (IsFolder(folder)) return folder;
    }
    if (IsFolder(zCFileDlg::lastFolder)) return zCFileDlg::lastFolder;
    zCFolderRef place;
    if (GetPicturesFolder(place) == kSuccess || GetHomeFolder(place) == kSuccess) {
        std::string folder = place.GetPathString().ToUTF8();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    return std::string();
}

void zCFileDlg::DescribeOpenFilter(host::OpenDialogRequest& request) const {
    if (!typeList) return;
    zCString name;
    for (int32_t i = 0; i < typeList->EntryCount(); ++i) {
        zCFileTypeRecord record;
        if (typeList->GetEntryRecord(i, record) != kSuccess) continue;
        if (name.Length() == 0 || record.fileType == typeList->selected) name = record.name;
        const std::vector<std::string> patterns = PatternsOf(record.extensions, record.osType);
        // A type that stands for every file makes the whole filter list every file.
        if (record.osType == kUnknownTypeCode) {
            request.filterPatterns.clear();
            break;
        }
        for (const std::string& pattern : patterns)
            if (std::find(request.filterPatterns.begin(), request.filterPatterns.end(), pattern) ==
                request.filterPatterns.end())
                request.filterPatterns.push_back(pattern);
    }
    request.filterName = PlainName(name);
}

eFileType zCFileDlg::OfferedTypeWithExtension(const zCString& extension) const {
    if (!typeList || extension.Length() < 2) return eNoFileType;
    zCString wanted(extension);
    wanted.MakeLower();
    for (int32_t i = 0; i < itemTypes.size; ++i) {
        for (const zCString& offered : ExtensionsOf(typeList->GetTypeExtensions(itemTypes.data[i])))
            if (SameUnits(offered, wanted)) return itemTypes.data[i];
    }
    return eNoFileType;
}

eFileType zCFileDlg::ItemType(int32_t index) const {
    if (index >= itemTypes.size) index = itemTypes.size - 1;
    if (index < 0) index = 0;
    return itemTypes.data[index];
}

zResult zCFileDlg::RunOpenDialog(zCString& path, zCFTypeList* list) {
    // only out of memory fails: the text is then left short
    (void)startPath.Assign(path.IsAllocated() ? path : zCString(u""));
    typeList = list;
    host::OpenDialogRequest request;
    request.startFolder = StartFolder();
    if (typeList) {
        request.showFile = [this](const std::string& item) { return OpenFilterProc(FromUTF8(item), false) != 0; };
        DescribeOpenFilter(request);
    }
    std::string chosen;
    const zResult answer = FromAnswer(host::GetDialogs().Open(request, chosen));
    if (answer != kSuccess) return answer;
    if (chosen.empty()) return kHandledResult;
    zCFRef file;
    const zFSRef ref{chosen};
    if (file.SetFromFSRef(&ref) != kSuccess) return kCreateObjectError;
    (void)path.Assign(file.GetPath());  // only out of memory fails: the text is then left short
    zCFileDlg::lastFolder = std::filesystem::path(chosen).parent_path().string();
    return kSuccess;
}

int32_t zCFileDlg::OpenFilterProc(const zCString& itemPath, bool isFolder) const {
    if (!typeList || isFolder || itemPath.Length() == 0) return 1;
    zCFRef item;
    (void)item.SetOSPath(itemPath);  // only out of memory fails: the text is then left short
    // Files here carry no type code of their own: the item keeps the unknown code, which
    // the all-files types share.
    zCString extension = item.GetExtension();
    extension.MakeUpper();
    const int32_t entries = typeList->EntryCount();
    const eFileType importType = item.GetImportFileType();
    for (int32_t i = 0; i < entries; ++i) {
        if (item.typeCode == typeList->GetEntryOSType(i)) return 1;
        if (importType != eNoFileType && importType == typeList->GetType(i)) return 1;
        if (extension.Length() == 0) return 0;
        zCString probe(extension);
        if (typeList->EntryHasExtension(i, probe)) return 1;
    }
    return 0;
}

zResult zCFileDlg::RunSaveDialog(zCFRef& file, zCFTypeList* list) {
    (void)startPath.Assign(file.GetPathString());  // only out of memory fails: the text is then left short
    itemTypes.RemoveAll();
    currentItem = 0;
    typeList = nullptr;
    host::SaveDialogRequest request;
    if (list && list->EntryCount() > 0) {
        for (int32_t i = 0; i < list->types.size; ++i) {
            zCFileTypeRecord record;
            if (list->GetEntryRecord(i, record) != kSuccess || record.flag == 0) continue;
            const eFileType id = list->types.data[i];
            zCString text(record.name);
            if (id > kLastBuiltInId) {
                zCString extensions(record.extensions);
                extensions.MakeLower();
                text += u" (*";
                text += extensions;
                text += u")";
            }
            if (itemTypes.Add(id) != kSuccess) return kCreateObjectError;
            if (id == list->selected) currentItem = itemTypes.size - 1;
            request.types.push_back(text.ToUTF8());
            request.typePatterns.push_back(PatternsOf(record.extensions, record.osType));
        }
        for (int32_t i = 0; i < list->records.size; ++i) {
            const eFileType id = list->GetRecordType(i);
            if (itemTypes.Add(id) != kSuccess) return kCreateObjectError;
            if (id == list->selected) currentItem = itemTypes.size - 1;
            request.types.push_back(list->GetRecordName(i).ToUTF8());
            request.typePatterns.push_back(PatternsOf(list->GetRecordExtensions(i), list->records.data[i].osType));
        }
        request.allFilesItem = list->allFilesItem != 0;
        typeList = list;
    }
    zCString name(u"untitled");
    if (file.IsValid()) {
        name = file.GetFileName();
        if (list && SameUnits(name, file.GetNameWithoutExtension())) name += list->GetTypeExtensions(list->selected);
    } else if (list) {
        name += list->GetTypeExtensions(list->selected);
    }
    request.startFolder = StartFolder();
    request.name = name.ToUTF8();
    request.selectedType = currentItem;
    request.typeChanged = [this](int32_t index, const std::string& typed) {
        zCString renamed = FromUTF8(typed);
        SaveEventProc(index, renamed);
        return renamed.ToUTF8();
    };

    std::string folder;
    std::string chosenName;
    const zResult answer = FromAnswer(host::GetDialogs().Save(request, folder, chosenName));
    if (answer != kSuccess) return answer;
    if (folder.empty() || chosenName.empty()) return kHandledResult;
    // The folder as the dialog gave it, there or not: a save into a folder that is
    // missing fails at the write, which tells why.
    zCString path = FromUTF8(folder);
    if (path[path.Length() - 1] != u'/') path.Append(u'/');
    path += FromUTF8(chosenName);
    // The name is the user's text: kept whole, never split at ':' or '\'.
    (void)file.SetOSPath(path);
    if (list && itemTypes.size > 0) {
        // An extension the user typed that names an offered type chooses that type;
        // otherwise the chosen type's own extension is added to the name.
        eFileType id = OfferedTypeWithExtension(file.GetExtension());
        if (id == eNoFileType) {
            id = ItemType(currentItem);
            const std::vector<zCString> extensions = ExtensionsOf(list->GetTypeExtensions(id));
            if (!extensions.empty()) {
                path += extensions.front();
                (void)file.SetOSPath(path);
            }
        }
        list->selected = id;
        file.typeCode = list->GetTypeOSType(id);
    }
    zCFileDlg::lastFolder = folder;
    return kSuccess;
}

void zCFileDlg::SaveEventProc(int32_t index, zCString& name) {
    if (!typeList || itemTypes.size == 0) {
        currentItem = index;
        return;
    }
    const zCString oldExtension = typeList->GetTypeExtensions(ItemType(currentItem));
    zCString newExtension = typeList->GetTypeExtensions(ItemType(index));
    newExtension.MakeLower();
    if (EndsWithNoCase(name, oldExtension)) name.MidInPlace(0, name.Length() - oldExtension.Length());
    name += newExtension;
    currentItem = index;
}
