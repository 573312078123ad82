#include "framework/Network/zCSaveOrChoose.h"

#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCFile.h"

namespace {

// Opens what the reference names; nobody can be asked, so a reference without a file fails.
class PlainSaveOrChoose final : public zCSaveOrChoose {
public:
    zResult SaveOrChooseFile(zCFile& stream, zCFRef& file, int32_t access) override {
        zCString path = file.GetPathString();
        if (!file.IsValid() || path[path.Length() - 1] == '/') return kBadParameter;
        return stream.Open(file, access);
    }
};

}  // namespace

constinit zCServiceSlot<zCSaveOrChoose> gSaveOrChoose;

zCSaveOrChoose& GetSaveOrChoose() {
    static PlainSaveOrChoose plain;
    return gSaveOrChoose ? *gSaveOrChoose.Get() : plain;
}
