/*
 * Switches file drops on or off for the listed windows and hands dropped paths to the application.
 * The setting is also stored, so it can be asked for later.
 */
#include "framework/shell/WindowDrops.h"

#include "framework/core/base/zError.h"
#include "framework/core/text/zCString.h"
#include "framework/shell/CAppMac.h"
#include "framework/shell/CMacWindow.h"

namespace {
bool gDropsEnabled = false;
}  // namespace

void SetWindowDropsEnabled(bool enabled) {
    gDropsEnabled = enabled;
    zCArray<CWindowBase*>& windows = GetWindowList();
    for (int32_t i = 0; i < windows.size; ++i) {
        auto* window = dynamic_cast<CMacWindow*>(windows.data[i]);
        // A window that has no host window is passed over.
        if (window && window->GetHostWindow()) window->GetHostWindow()->AcceptDrops(enabled);
    }
}

bool AreWindowDropsEnabled() { return gDropsEnabled; }

int32_t HandleDroppedFiles(CAppMac* app, const std::vector<std::string>& paths) {
    if (!app) return kSuccess;
    std::vector<zCString> documents(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) documents[i].AssignUTF8(paths[i]);
    // An empty drop is still passed on, as null with count 0; a nonzero answer is reported and
    // becomes kBadParameter.
    const int32_t answer =
        app->OpenDocuments(documents.empty() ? nullptr : documents.data(), static_cast<int32_t>(documents.size()));
    if (answer == 0) return kSuccess;
    ReportError(kBadParameter, "Zorvik drag & drop handler failed");
    return kBadParameter;
}
