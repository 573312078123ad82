// Feeds a resource file to the widget factory with the text layer started: text and
// edit-field records are built by id and by name, their text chunks read and rendered.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/stream/zCFile.h"
#include "framework/platform/CAppBase.h"
#include "framework/text/font/zCFont.h"
#include "framework/text/startup/CTextLayerHooks.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/WidgetData.h"
#include "tools/fuzz/fuzz_support.h"

namespace {

const std::string& InputFile() {
    static const std::string path = fuzz::InputFileFor("text_widget_data_fuzz");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAppBase& app = fuzz::AppWithTextLayer();
    zCFile file;
    if (!fuzz::OpenInputAsFile(InputFile(), data, size, &file)) return 0;
    zCResourceDirectory directory;
    (void)directory.Build(&file);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    CWidgetConstructor factory;
    const int32_t count = directory.entries.size < 8 ? directory.entries.size : 8;
    for (int32_t i = 0; i < count; ++i) {
        const zCResourceEntry* entry = directory.entries.data[i];
        delete factory.CreateFromRes(entry->id, WidgetTag("txwg"), nullptr, &file);
        delete factory.CreateFromRes(entry->id, WidgetTag("tewg"), nullptr, &file);
        delete factory.CreateByName(entry->name, &file);
    }
    app.GetResourcePool(kFontPoolKind)->DeleteAll();
    return 0;
}
