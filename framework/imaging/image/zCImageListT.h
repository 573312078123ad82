#pragma once
// The body shared by the image lists of both depths (zCImageList, zCImageList8): an
// ordered list of images, loadable from a record that names them.
//
// An exclusive list owns its images and deletes them when emptied or destroyed. A
// shared list only refers to images that the application's image pool owns; adding an
// image that nothing holds yet registers it there. Every image in a list has its held
// flag set, so that no other holder deletes it.
//
// Record type data: i32 exclusivity (non-zero: exclusive), i32 count (0 or less: none),
// then count UTF-16 lines, each the resource name of one image record.

#include <cstdint>

#include "framework/core/resource/CResourcePool.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/containers/zCArray.h"
#include "framework/core/resource/zCResourceObject.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/text/zCString.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zReadSupport.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/base/zResult.h"
#include "framework/imaging/image/CImageBase.h"

class zCResourceDirectory;

// The application's resource pool that holds loaded lists.
constexpr int32_t kListPoolKind = 0;

// List is the concrete list class, which its creators make.
template <class List, class Image, uint32_t kTypeTag>
class zCImageListT : public zCResourceObject {
public:
    explicit zCImageListT(uint32_t exclusiveFlag = 1) : zCResourceObject(kTypeTag), exclusive(exclusiveFlag) {}
    ~zCImageListT() override { (void)RemoveAll(); }  // emptying cannot fail
    zCImageListT(const zCImageListT&) = delete;
    zCImageListT& operator=(const zCImageListT&) = delete;

    // Loads the list from its record and its images from the same stream; the record's
    // exclusivity replaces the flag. A null stream, or the system resource stream,
    // stands for the system resource file with the application's directory.
    // kBadParameter without any resource stream; the scan's code (22 when absent);
    // 23 when an image cannot be loaded (the images before it stay, the name is
    // reported with 22).
    virtual zResult GetFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
        zResourceSource source;
        zResourceRecord record;
        const zResult result = LocateResource(this, kTypeTag, id, stream, directory, &source, &record);
        return result == kSuccess ? ReadEntries(source.stream, record) : result;
    }
    virtual zResult GetFromRes(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
        zResourceSource source;
        zResourceRecord record;
        const zResult result = LocateResource(this, kTypeTag, name, stream, directory, &source, &record);
        return result == kSuccess ? ReadEntries(source.stream, record) : result;
    }

    // A new list loaded from its record; null when it cannot be made or loaded.
    static List* CreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
        return CreateLoadedResource<List>(id, stream, directory);
    }
    static List* CreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
        return CreateLoadedResource<List>(name, stream, directory);
    }
    // The list registered in the application's list pool under the id or name, else a
    // new one loaded and registered there. Null when loading or registering fails, and
    // when what is registered there is not a list of this class.
    static List* FindOrCreateFromRes(uint32_t id, zCStream* stream, zCResourceDirectory* directory) {
        return FindOrCreatePooledResource<List>(kListPoolKind, id, stream, directory);
    }
    static List* FindOrCreateFromResByName(const zCString& name, zCStream* stream, zCResourceDirectory* directory) {
        return FindOrCreatePooledResource<List>(kListPoolKind, name, stream, directory);
    }

    // Appends the image and sets its held flag. A shared list first registers an image
    // that nothing holds in the application's image pool; when that fails its code is
    // returned and nothing is added (kBadParameter without an application, and for a
    // null image). kOutOfMemory when the list cannot grow.
    zResult Add(Image* image) {
        if (!image) return kBadParameter;
        if (!exclusive && image->held == 0) {
            CResourcePool* pool = gApplication ? gApplication->GetResourcePool(kImagePoolKind) : nullptr;
            if (!pool) return kBadParameter;
            const zResult result = pool->Add(image);
            if (result != kSuccess) return result;
        }
        const zResult result = images.Add(image);
        if (result != kSuccess) return result;
        image->held = 1;
        return kSuccess;
    }

    // Empties the list; an exclusive list deletes its images first.
    zResult RemoveAll() {
        if (exclusive) {
            for (int32_t i = 0; i < images.size; ++i) {
                Image* image = images.data[i];
                if (!image) continue;
                // An image added twice is deleted once.
                for (int32_t j = i + 1; j < images.size; ++j) {
                    if (images.data[j] == image) images.data[j] = nullptr;
                }
                delete image;
            }
        }
        images.RemoveAll();
        return kSuccess;
    }

    zCArray<Image*> images;
    // Kept for the list's users; nothing here reads it.
    int32_t currentIndex = 0;
    uint32_t exclusive;

private:
    // One name line of the record, less its line end; 23 when it runs past the record.
    static zResult ReadName(zCStream* stream, const zResourceRecord& record, zCString* name) {
        if (stream->Tell() >= record.end) return kResourceReadError;
        const zResult result = stream->ReadString(*name);
        if (result != kSuccess) return result;
        if (stream->Tell() > record.end) return kResourceReadError;
        RemoveLineEnd(*name);
        return kSuccess;
    }

    // The image the list takes under that name: for a shared list the one the
    // application holds, else a new one loaded from the stream (and, for a shared list,
    // registered in the pool). *created says whether it is new.
    Image* TakeImage(const zCString& name, zCStream* stream, bool* created) {
        *created = false;
        if (!exclusive) {
            if (Image* held = dynamic_cast<Image*>(FindPooledResource(kImagePoolKind, name))) return held;
        }
        Image* image = Image::CreateFromResByName(name, stream, nullptr);
        if (!image) return nullptr;
        *created = true;
        if (!exclusive) {
            CResourcePool* pool = gApplication ? gApplication->GetResourcePool(kImagePoolKind) : nullptr;
            // A failure here shows again in Add, which then refuses the image.
            if (pool) (void)pool->Add(image);
        }
        return image;
    }

    zResult ReadEntries(zCStream* stream, const zResourceRecord& record) {
        int32_t word = 0;
        zResult result = ReadRecordI32(stream, record, &word);
        if (result != kSuccess) {
            ReportError(kResourceReadError, "Error reading exclusivity");
            return result;
        }
        exclusive = word != 0 ? 1 : 0;
        int32_t count = 0;
        result = ReadRecordI32(stream, record, &count);
        if (result != kSuccess) {
            ReportError(kResourceReadError, "Error reading number of entries");
            return result;
        }
        // Loading an image moves the stream to its record, so every name is read first.
        // The array grows name by name: a damaged count runs out of record, not memory.
        zCArray<zCString> names;
        for (int32_t i = 0; i < count; ++i) {
            zCString name;
            result = ReadName(stream, record, &name);
            if (result == kSuccess) result = names.Add(name);
            if (result != kSuccess) return result;
        }
        for (int32_t i = 0; i < names.size; ++i) {
            bool created = false;
            Image* image = TakeImage(names.data[i], stream, &created);
            if (!image) {
                ReportError(kResourceNotFound, names.data[i].ToSystemCString());
                return kResourceReadError;
            }
            result = Add(image);
            if (result != kSuccess) {
                if (created && image->held == 0) delete image;
                return result;
            }
        }
        return kSuccess;
    }
};
