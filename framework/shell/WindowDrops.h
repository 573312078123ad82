#pragma once
// Files dropped on the application's windows, handed to the application's
// OpenDocuments. The windows take drops once the application has started.

#include <cstdint>
#include <string>
#include <vector>

class CAppMac;

// Every window, open now or made later, takes drops (true) or refuses them.
void SetWindowDropsEnabled(bool enabled);
bool AreWindowDropsEnabled();

// One drop: OpenDocuments once with the paths (UTF-8), none for a drop that names no
// file. A non-zero answer is reported as 6 with "Zorvik drag & drop handler failed".
// Answers 0, or 6 after such a report; 0 without an application.
int32_t HandleDroppedFiles(CAppMac* app, const std::vector<std::string>& paths);
