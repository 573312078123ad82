/*
 * Keeps one meter pointer per thread without owning it, so work reports only to the meter its own
 * thread installed.
 */
#include "framework/host/work_meter.h"

namespace host {
namespace {

thread_local WorkMeter* gMeter = nullptr;

}  // namespace

WorkMeter* CurrentWorkMeter() { return gMeter; }

WorkMeter* SetWorkMeter(WorkMeter* meter) {
    WorkMeter* previous = gMeter;
    gMeter = meter;
    return previous;
}

void MeterDone(int64_t done, int64_t total) {
    if (gMeter) gMeter->Done(done, total);
}

}  // namespace host
