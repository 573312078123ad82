#include "framework/FileIO/zCVolumeRef.h"

#include <new>

#include "framework/FileIO/zCocoaFileIO.h"

void zCVolumeRef::SetName(const zCString& name) {
    (void)volumeName.Assign(name);  // only out of memory fails: the text is then left short
    volumeName.Trim(zCString(u"\t \n\r"));
    isSet = 1;
}

zCVolumeRef& zCVolumeRef::Assign(const zCVolumeRef& other) {
    if (&other == this) return *this;
    (void)volumeName.Assign(other.volumeName);  // only out of memory fails: the text is then left short
    volumeRefNum = other.volumeRefNum;
    return *this;
}

zCFRef* zCVolumeRef::MakeFileRef(const zCString& relative) const {
    auto* file = new zCFRef();
    if (file) (void)file->AssignPath(volumeName + relative);  // only out of memory fails: the text is then left short
    return file;
}

zCFolderRef* zCVolumeRef::MakeFolderRef(const zCString& relative) const {
    auto* folder = new zCFolderRef();
    // The name is the system's text; the relative path is program-made.
    zCString below(relative);
    zPathText::ToSlashes(below);
    if (folder && folder->SetOSPath(volumeName + below) != kSuccess) {
        delete folder;
        folder = nullptr;
    }
    return folder;
}

int32_t IsVolumeAttributeSet(int16_t) { return 0; }

zResult ListVolumes(zCArray<zCVolumeRef*>& volumes) {
    VolumeList list;
    list.count = -1;
    GetVolumeList(list);
    const int32_t count = list.count;
    if (count < 1) return kSuccess;
    list.names = new (std::nothrow) char16_t*[size_t(count)]();
    list.refNums = new (std::nothrow) int32_t[size_t(count)]();
    zResult result = kSuccess;
    if (!list.names || !list.refNums) result = kOutOfMemory;
    const int32_t filled = result == kSuccess ? GetVolumeList(list) : 0;
    for (int32_t i = 0; i < filled && result == kSuccess; ++i) {
        auto* volume = new zCVolumeRef();
        if (!volume) {
            result = kCreateObjectError;
            break;
        }
        if (list.names[i]) {
            // The volume's path: its mount folder, ending in '/'.
            zCString name(list.names[i]);
            if (name.Length() == 0 || name[name.Length() - 1] != u'/') name.Append(u'/');
            volume->SetName(name);
        }
        volume->volumeRefNum = int16_t(list.refNums[i]);
        if (volumes.Add(volume) != kSuccess) {
            delete volume;
            result = kOutOfMemory;
        }
    }
    if (list.names) {
        for (int32_t i = 0; i < count; ++i) delete[] list.names[i];
    }
    delete[] list.names;
    delete[] list.refNums;
    return result;
}
