/*
 * Prints alerts to standard error, flushed at once, and keeps the process-wide alert; setting null
 * brings this printing one back.
 */
#include "framework/host/posix/StderrAlert.h"

#include <cstdio>

namespace host {

void StderrAlert::Show(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

namespace {
StderrAlert gStderrAlert;
Alert* gAlert = nullptr;
}  // namespace

Alert& GetAlert() { return gAlert ? *gAlert : gStderrAlert; }
void SetAlert(Alert* alert) { gAlert = alert; }

}  // namespace host
