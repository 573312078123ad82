#pragma once
// The memory the process may still take, as a test sets it while the gauge lives.

#include <cstdint>

#include "framework/host/memory.h"

class FixedMemory final : public host::MemoryGauge {
public:
    explicit FixedMemory(int64_t bytes) : bytes_(bytes), previous_(host::SetMemoryGauge(this)) {}
    ~FixedMemory() override { host::SetMemoryGauge(previous_); }
    FixedMemory(const FixedMemory&) = delete;
    FixedMemory& operator=(const FixedMemory&) = delete;
    int64_t AvailableBytes() override { return bytes_; }

private:
    int64_t bytes_;
    host::MemoryGauge* previous_;
};
