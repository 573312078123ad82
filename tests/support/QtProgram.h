#pragma once
// The painting program started in this process on the toolkit's display, as the shell
// starts it: the build's shipped resources copied into a private folder, the system
// resources loaded, the pen input state and the main window made (on a painting file,
// or a new painting). Header-only: the including target names the build's resources
// with ZORVIK_RESOURCES_DIR and ZORVIK_SYSTEM_RESOURCE and links the toolkit.
//
//   CopyQtProgramResources(folder.File("Resources"));
//   QWindow* window = nullptr;
//   ASSERT_EQ(StartQtProgram(app, folder.File("Resources"), zCString(u""), &window), kSuccess);

#include <QGuiApplication>
#include <QWindow>

#include <filesystem>
#include <string>

#include "app/core/app/CPGXApp.h"
#include "framework/core/base/zResult.h"
#include "framework/host/events.h"

// Copies the build's shipped resources into the folder `resources`.
inline void CopyQtProgramResources(const std::string& resources) {
    namespace fs = std::filesystem;
    std::error_code failed;
    fs::create_directories(resources, failed);
    for (const char* name : {"system.zsf", "version.zsf"})
        fs::copy_file(std::string(ZORVIK_RESOURCES_DIR) + "/" + name, resources + "/" + name,
                      fs::copy_options::overwrite_existing, failed);
    fs::copy_file(ZORVIK_SYSTEM_RESOURCE, resources + "/system.zrf", fs::copy_options::overwrite_existing, failed);
}

// Starts the toolkit (once per process) and the program with its resources in the
// folder `resources` (see CopyQtProgramResources); the toolkit's visible window in
// *window. The first failure; 24 when the toolkit cannot start or no window shows.
inline zResult StartQtProgram(CPGXApp& app, const std::string& resources, const zCString& path, QWindow** window) {
    *window = nullptr;
    if (!host::GetEventLoop().Start()) return kCreateObjectError;
    app.SetResourcesFolder(resources);
    if (const zResult r = app.LoadSystemResources()) return r;
    if (const zResult r = app.CreatePenInputState()) return r;
    if (const zResult r = app.CreateMainWindow(path)) return r;
    for (QWindow* shown : QGuiApplication::topLevelWindows())
        if (shown->isVisible()) *window = shown;
    return *window ? kSuccess : kCreateObjectError;
}
