// Loads the input as a size preset file (CKV3SizePreset::Load) from a file of its own.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/preset/CKV3SizePreset.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/platform/CAppBase.h"
#include "tools/fuzz/fuzz_support.h"

namespace {

// The application object with the shipped English header text.
CAppBase& PresetApp() {
    static fuzz::QuietAlert alert;
    static CAppBase* app = [] {
        host::SetAlert(&alert);
        auto* made = new CAppBase;
        // fuzzing: any failure is a fine answer; only crashes and leaks count
        (void)made->GetStringTable()->AddString(kSizePresetHeaderStringId, zCString(u"Kelvran Size Preset "),
                                          zCString(u"size preset header"));
        return made;
    }();
    return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PresetApp();
    if (size > (1u << 20)) return 0;
    static const std::string path = fuzz::InputFileFor("size_preset");
    zCFile input;
    if (!fuzz::OpenInputAsFile(path, data, size, &input)) return 0;
    (void)input.Close();  // fuzzing: any failure is a fine answer; only crashes and leaks count
    zCString text;
    text.AssignUTF8(path);
    CKV3SizePreset preset;
    (void)CKV3SizePreset::Load(preset, zCFRef(text));
    return 0;
}
