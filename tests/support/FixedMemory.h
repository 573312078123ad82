#pragma once
// The memory the process may still take, as a test sets it while the gauge lives; the
// test may also watch when it is asked.

#include <cstdint>
#include <functional>
#include <utility>

#include "framework/host/memory.h"

class FixedMemory final : public host::MemoryGauge {
public:
    explicit FixedMemory(int64_t bytes, std::function<void()> asked = nullptr)
        : bytes_(bytes), asked_(std::move(asked)), previous_(host::SetMemoryGauge(this)) {}
    ~FixedMemory() override { host::SetMemoryGauge(previous_); }
    FixedMemory(const FixedMemory&) = delete;
    FixedMemory& operator=(const FixedMemory&) = delete;
    int64_t AvailableBytes() override {
        if (asked_) asked_();
        return bytes_;
    }

private:
    int64_t bytes_;
    std::function<void()> asked_;
    host::MemoryGauge* previous_;
};
