// Feeds a resource file to the widget factory with the text layer started: text and
// edit-field records are built by id and by name, their text chunks read and rendered.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/core/resource/zCResourceDirectory.h"
#include "framework/core/stream/zCBasePath.h"
#include "framework/core/stream/zCFile.h"
#include "framework/host/alert.h"
#include "framework/platform/CAppBase.h"
#include "framework/text/font/zCFont.h"
#include "framework/text/startup/CTextLayerHooks.h"
#include "framework/widgets/factory/CWidgetConstructor.h"
#include "framework/widgets/widget/CWidget.h"
#include "framework/widgets/widget/WidgetData.h"

namespace {

// Names are lines, read as a file reads them: the input goes through a real file.
class InputPath : public zCBasePath {
public:
    explicit InputPath(std::string utf8) : utf8_(std::move(utf8)) {}
    int32_t IsValid() const override { return 1; }
    zCString GetPathString() const override {
        zCString text;
        text.AssignUTF8(utf8_);
        return text;
    }

private:
    std::string utf8_;
};

// Reports are many and expected: keep them off the terminal.
class SilentAlert : public host::Alert {
public:
    void Show(const std::string&, const std::string&) override {}
};

const std::string& InputFile() {
    static const std::string path = "/tmp/text_widget_data_fuzz." + std::to_string(getpid());
    return path;
}

CAppBase& App() {
    static SilentAlert silent;
    static CAppBase* app = [] {
        host::SetAlert(&silent);
        gAppLayerHooks = GetTextLayerHooks();
        return new CAppBase;
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CAppBase& app = App();
    FILE* out = std::fopen(InputFile().c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    zCFile file;
    if (file.Open(InputPath(InputFile()), zCFile::kReadOnly) != kSuccess) return 0;
    zCResourceDirectory directory;
    directory.Build(&file);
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
