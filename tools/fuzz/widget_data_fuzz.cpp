// Feeds a resource file to the widget factory: every widget record is built by id and
// by name, with its data block, chunks and hierarchy of children read from the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/stream/zCFile.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/CWidget.h"
#include "tools/fuzz/fuzz_support.h"

namespace {

const std::string& InputFile() {
    static const std::string path = fuzz::InputFileFor("widget_data_fuzz");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::QuietAlert silent;
    host::SetAlert(&silent);
    zCFile file;
    if (!fuzz::OpenInputAsFile(InputFile(), data, size, &file)) return 0;
    zCResourceDirectory directory;
    (void)directory.Build(&file);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    CWidgetConstructor factory;
    const int32_t count = directory.entries.size < 8 ? directory.entries.size : 8;
    for (int32_t i = 0; i < count; ++i) {
        const zCResourceEntry* entry = directory.entries.data[i];
        delete factory.CreateFromRes(entry->id, kWidgetClassTag, nullptr, &file);
        delete factory.CreateByName(entry->name, &file);
        CWidget parent;
        factory.CreateFromResByName(entry->name, kWidgetClassTag, &parent, &file);
    }
    return 0;
}
