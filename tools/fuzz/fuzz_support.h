#pragma once
// What several fuzz targets share: an alert that shows nothing (read errors are
// reported, and here they are expected), a path to a file of the input, for the readers
// that take names as lines the way a file holds them, and the text targets' application.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/core/stream/zCBasePath.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCString.h"
#include "framework/host/alert.h"
#include "framework/platform/CAppBase.h"
#include "framework/text/startup/CTextLayerHooks.h"

namespace fuzz {

class QuietAlert : public host::Alert {
protected:
    void ShowAlert(host::AlertKind, const std::string&, const std::string&) override {}
};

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

// A file name private to this process for the target's input.
inline std::string InputFileFor(const char* target) {
    return "/tmp/" + std::string(target) + "." + std::to_string(getpid());
}

// Writes the input to the file and opens it read-only; false when either fails.
inline bool OpenInputAsFile(const std::string& path, const uint8_t* data, size_t size, zCFile* file) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    return file->Open(InputPath(path), zCFile::kReadOnly) == kSuccess;
}

// The one application object of a text target, made on first use with the text layer
// started (font engine, text tables, text widget classes) and alerts kept quiet.
inline CAppBase& AppWithTextLayer() {
    static QuietAlert alert;
    static CAppBase* app = [] {
        host::SetAlert(&alert);
        gAppLayerHooks.Install(GetTextLayerHooks());
        return new CAppBase;
    }();
    return *app;
}

}  // namespace fuzz
