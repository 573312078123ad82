/*
 * Keeps one process-wide slot for the program runner, which both accessors go through, with
 * SpawnProcessRunner as its default type.
 */
#include "framework/host/process.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/posix/SpawnProcessRunner.h"

namespace host {

namespace {
BackendSlot<ProcessRunner, SpawnProcessRunner> gProcessRunner;
}  // namespace

ProcessRunner& GetProcessRunner() { return gProcessRunner.Get(); }
ProcessRunner* SetProcessRunner(ProcessRunner* runner) { return gProcessRunner.Set(runner); }

}  // namespace host
