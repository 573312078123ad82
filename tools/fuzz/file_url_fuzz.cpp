// Takes the input as a dropped URL: a file reference set from it either refuses it and
// stays as it was, or holds an absolute path without U+0000.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/FileIO/zCFRef.h"
#include "framework/FileIO/zPathConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zURLText url{std::string(reinterpret_cast<const char*>(data), size)};
    zCFRef ref(zCString(u"/kept"));
    if (ref.SetFromCFURL(url) != kSuccess) {
        if (ref.path.Length() != 5) std::abort();
        return 0;
    }
    const zCString path = ref.GetPath();
    if (path.Length() == 0 || path[0] != u'/') std::abort();
    for (int32_t i = 0; i < path.Length(); ++i) {
        if (path[i] == 0) std::abort();
    }
    ref.GetFileName();
    ref.GetFolderPath();
    return 0;
}
