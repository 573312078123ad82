#pragma once
// Watches every allocation the process makes while it lives, libraries' mallocs
// included, through the address sanitizer's allocation hooks: the largest single
// allocation, and how far the bytes held rose above where they stood at the start.
// Builds without the sanitizer cannot see them: Available() is false there, and tests
// that need it skip.

#include <cstddef>

class LargestAllocation {
public:
    // Starts watching; one watch at a time.
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    static bool Available();
    // Stops watching; what was seen stays.
    void Stop();
    // The largest single allocation seen.
    size_t Largest() const;
    // The most the bytes held rose above their level at the start.
    size_t PeakGrowth() const;
};
