#pragma once
// A mounted volume: its name (the path of its mount folder, ending in '/') and its
// reference number, and file and folder references below it.

#include <cstdint>

#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zCFolderRef.h"
#include "framework/core/base/zCBaseObject.h"
#include "framework/core/containers/zCArray.h"

class zCVolumeRef : public zCBaseObject {
public:
    zCVolumeRef() = default;
    explicit zCVolumeRef(const zCString& name) { SetName(name); }
    virtual ~zCVolumeRef() = default;

    // Stores the name without blanks, tabs and line breaks at either end; marks it set.
    void SetName(const zCString& name);
    zCString GetName() const { return zCString(volumeName); }
    // Copies the name and the reference number (not the set mark).
    zCVolumeRef& Assign(const zCVolumeRef& other);
    // A new file reference whose path is the name immediately followed by the relative
    // path (no separator added); the caller deletes it. Null without memory.
    zCFRef* MakeFileRef(const zCString& relative) const;
    // A new folder reference set to the name followed by the relative path (whose ':'
    // and '\' separate); the caller deletes it. Null without memory.
    zCFolderRef* MakeFolderRef(const zCString& relative) const;

    int32_t isSet = 0;
    zCString volumeName;
    int32_t volumeRefNum = 0;
};

// Whether bit 0 of the volume's attribute word is set. This system keeps no such
// attributes: always 0.
int32_t IsVolumeAttributeSet(int16_t volumeRefNum);

// Appends a new reference per mounted volume, in the mount table's order: 0; 5 when
// memory runs out, 24 when a reference cannot be made (those appended stay).
zResult ListVolumes(zCArray<zCVolumeRef*>& volumes);
