#include "framework/FileIO/zCFileDlg.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "framework/host/dialogs.h"

namespace {

zResult FromAnswer(host::DialogAnswer answer) {
    switch (answer) {
        case host::DialogAnswer::kChosen:
            return kSuccess;
        case host::DialogAnswer::kCancelled:
            return kHandledResult;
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

}  // namespace

std::string zCFileDlg::StartFolder() const {
    if (startPath.Length() == 0) return std::string();
    zCFRef start(startPath);
    const zFSRef* ref = start.GetFSRef();
    if (!ref || ref->path.empty()) return std::string();
    std::error_code error;
    std::string folder = ref->path;
    if (!std::filesystem::is_directory(folder, error)) folder = std::filesystem::path(folder).parent_path().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

eFileType zCFileDlg::ItemType(int32_t index) const {
    if (index >= itemTypes.size) index = itemTypes.size - 1;
    if (index < 0) index = 0;
    return itemTypes.data[index];
}

zResult zCFileDlg::RunOpenDialog(zCString& path, zCFTypeList* list) {
    startPath.Assign(path.IsAllocated() ? path : zCString(u""));
    typeList = list;
    host::OpenDialogRequest request;
    request.startFolder = StartFolder();
    if (typeList) {
        request.showFile = [this](const std::string& item) { return OpenFilterProc(FromUTF8(item), false) != 0; };
    }
    std::string chosen;
    const zResult answer = FromAnswer(host::GetDialogs().Open(request, chosen));
    if (answer != kSuccess) return answer;
    if (chosen.empty()) return kHandledResult;
    zCFRef file;
    const zFSRef ref{chosen};
    if (file.SetFromFSRef(&ref) != kSuccess) return kCreateObjectError;
    path.Assign(file.GetPath());
    return kSuccess;
}

int32_t zCFileDlg::OpenFilterProc(const zCString& itemPath, bool isFolder) const {
    if (!typeList || isFolder || itemPath.Length() == 0) return 1;
    zCFRef item;
    item.SetOSPath(itemPath);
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
    startPath.Assign(file.GetPathString());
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
                text.Append(u" (*");
                text.Append(extensions);
                text.Append(u")");
            }
            if (itemTypes.Add(id) != kSuccess) return kCreateObjectError;
            if (id == list->selected) currentItem = itemTypes.size - 1;
            request.types.push_back(text.ToUTF8());
        }
        for (int32_t i = 0; i < list->records.size; ++i) {
            const eFileType id = list->GetRecordType(i);
            if (itemTypes.Add(id) != kSuccess) return kCreateObjectError;
            if (id == list->selected) currentItem = itemTypes.size - 1;
            request.types.push_back(list->GetRecordName(i).ToUTF8());
        }
        request.allFilesItem = list->allFilesItem != 0;
        typeList = list;
    }
    zCString name(u"untitled");
    if (file.IsValid()) {
        name = file.GetFileName();
        if (list && SameUnits(name, file.GetNameWithoutExtension())) name.Append(list->GetTypeExtensions(list->selected));
    } else if (list) {
        name.Append(list->GetTypeExtensions(list->selected));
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
    zCFRef chosen;
    const zFSRef ref{folder};
    if (chosen.SetFromFSRef(&ref) != kSuccess) return kCreateObjectError;
    zCString path = chosen.GetPath();
    if (path[path.Length() - 1] != u'/') path.Append(u'/');
    path.Append(FromUTF8(chosenName));
    // The name is the user's text: kept whole, never split at ':' or '\'.
    file.SetOSPath(path);
    if (list && itemTypes.size > 0) {
        const eFileType id = ItemType(currentItem);
        list->selected = id;
        file.SetFileType(id, 1, list->GetTypeExtensions(id), list->GetTypeOSType(id));
    }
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
    name.Append(newExtension);
    currentItem = index;
}
