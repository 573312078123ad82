/*
 * Keeps process-wide heap figures, fed by the address sanitizer's malloc hook. The constructor
 * installs the hooks and resets the shared atomics, then OnMalloc raises the figures until Stop
 * clears the flag. The figures belong to no single object, so a second watch resets the first
 * one's. Without the sanitizer they stay zero.
 */
#include "tests/support/LargestAllocation.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define ZORVIK_WATCHES_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVIK_WATCHES_ALLOCATIONS 1
#endif
#endif

#ifdef ZORVIK_WATCHES_ALLOCATIONS
// The sanitizer's allocator interface; not every compiler ships its header.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_current_allocated_bytes();
}
#endif

namespace {

std::atomic<bool> gWatching{false};
std::atomic<size_t> gLargest{0};
std::atomic<size_t> gStart{0};
std::atomic<size_t> gPeak{0};

#ifdef ZORVIK_WATCHES_ALLOCATIONS
void Raise(std::atomic<size_t>& value, size_t to) {
    size_t was = value.load(std::memory_order_relaxed);
    // A failed exchange reloads `was`, so the loop ends once another thread has stored a value at
    // least as large.
    while (to > was && !value.compare_exchange_weak(was, to, std::memory_order_relaxed)) {
    }
}

void OnMalloc(const volatile void*, size_t size) {
    if (!gWatching.load(std::memory_order_relaxed)) return;
    Raise(gLargest, size);
    Raise(gPeak, __sanitizer_get_current_allocated_bytes());
}

// A free cannot raise the bytes held, so the peak needs sampling only on allocation.
void OnFree(const volatile void*) {}

// The sanitizer keeps only a few hooks and cannot remove one: installed once.
void InstallHooks() {
    static std::once_flag once;
    std::call_once(once, [] { __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree); });
}

size_t Held() { return __sanitizer_get_current_allocated_bytes(); }
#else
void InstallHooks() {}
size_t Held() { return 0; }
#endif

}  // namespace

LargestAllocation::LargestAllocation() {
    InstallHooks();
    gLargest = 0;
    gStart = Held();
    gPeak = gStart.load();
    // Switched on last, so that nothing is recorded before the figures are reset.
    gWatching = true;
}

LargestAllocation::~LargestAllocation() { Stop(); }

bool LargestAllocation::Available() {
#ifdef ZORVIK_WATCHES_ALLOCATIONS
    return true;
#else
    return false;
#endif
}

void LargestAllocation::Stop() { gWatching = false; }

size_t LargestAllocation::Largest() const { return gLargest; }

// The peak starts at `gStart` and is only raised, so the unsigned difference cannot wrap.
size_t LargestAllocation::PeakGrowth() const { return gPeak - gStart; }
