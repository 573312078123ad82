#include "framework/host/trace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

// The file, opened on the first question; null while the trace is off. Closed by the
// C library at exit, which writes what is buffered.
std::FILE* TraceFile() {
    static std::FILE* file = [] {
        const char* path = std::getenv("ZORVIK_PEN_TRACE");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}

}  // namespace

bool PenTraceOn() { return TraceFile() != nullptr; }

void PenTraceMark(const char* stage, char frame, double left, double top, double right, double bottom) {
    std::FILE* file = TraceFile();
    if (!file) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long us = static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
    std::fprintf(file, "%lld %s %c %.2f %.2f %.2f %.2f\n", us, stage, frame, left, top, right, bottom);
}

void PenTraceFlush() {
    if (std::FILE* file = TraceFile()) std::fflush(file);
}

}  // namespace host
