/*
 * Prints an alert's title in brackets, then its text, to stderr, ignoring the kind.
 */
#include "framework/host/posix/PosixAlert.h"

#include <cstdio>

namespace host {

void PosixAlert::ShowAlert(AlertKind, const std::string& title, const std::string& text) {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace host
