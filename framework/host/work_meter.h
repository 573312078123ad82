#pragma once
// How far a long piece of work inside a codec has come (rows of a picture encoded or
// decoded), told to whoever installed a meter on the calling thread. The work runs on
// other threads too, but the meter is only ever called on the thread that installed it.

#include <cstdint>

namespace host {

class WorkMeter {
public:
    virtual ~WorkMeter() = default;
    // done of total units of the current picture are finished; done never decreases
    // within one picture and reaches total when it is whole.
    virtual void Done(int64_t done, int64_t total) = 0;
};

// The meter of this thread, null when none is installed.
WorkMeter* CurrentWorkMeter();
// Installs a meter for this thread and returns the one it replaces; null removes it.
WorkMeter* SetWorkMeter(WorkMeter* meter);

// Tells the meter of this thread, when there is one.
void MeterDone(int64_t done, int64_t total);

// Installs a meter for a scope and puts the previous one back at its end.
class ScopedWorkMeter {
public:
    explicit ScopedWorkMeter(WorkMeter* meter) : previous_(SetWorkMeter(meter)) {}
    ~ScopedWorkMeter() { SetWorkMeter(previous_); }
    ScopedWorkMeter(const ScopedWorkMeter&) = delete;
    ScopedWorkMeter& operator=(const ScopedWorkMeter&) = delete;

private:
    WorkMeter* previous_;
};

}  // namespace host
