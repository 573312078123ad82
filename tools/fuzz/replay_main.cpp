// Feeds every file of the given folders (or the given files) to the fuzz target once.
// Used by ctest to replay the committed corpus as a regression test.
//
// Under AddressSanitizer every allocation is watched: a single one above 256 MiB, or an
// input's allocations live together above 1 GiB, fails the replay at once, naming the
// input and the size. A small file must never cost that much, and a machine without
// the memory would only fail later and elsewhere.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#if defined(__SANITIZE_ADDRESS__)
#define ZORVIK_WATCH_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVIK_WATCH_ALLOCATIONS 1
#endif
#endif

#ifdef ZORVIK_WATCH_ALLOCATIONS
// The sanitizer runtime's own entry points; not every compiler ships their header.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
void __sanitizer_print_stack_trace();
}
#endif

namespace {

constexpr int64_t kLargestAllocation = int64_t{256} << 20;
constexpr int64_t kLargestLive = int64_t{1} << 30;

// The input being replayed, for the message; written only between inputs.
char gCurrentInput[4096] = "(before the first input)";

#ifdef ZORVIK_WATCH_ALLOCATIONS
std::atomic<int64_t> gLive{0};
// What was live when the current input began.
std::atomic<int64_t> gLiveAtStart{0};
thread_local bool tReporting = false;

[[noreturn]] void Fail(const char* what, int64_t bytes, int64_t bound) {
    tReporting = true;
    // No allocation from here on: the hook runs inside the allocator.
    char message[4500];
    const int n = std::snprintf(message, sizeof message,
                                "\n%s of %lld bytes (%lld MiB) while replaying %s: above the %lld MiB allowed\n", what,
                                static_cast<long long>(bytes), static_cast<long long>(bytes >> 20), gCurrentInput,
                                static_cast<long long>(bound >> 20));
    if (n > 0) (void)!write(STDERR_FILENO, message, static_cast<size_t>(n));
    __sanitizer_print_stack_trace();
    std::abort();
}

void OnAllocate(const volatile void*, size_t size) {
    if (tReporting) return;
    const auto bytes = static_cast<int64_t>(size);
    const int64_t live = gLive.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (bytes > kLargestAllocation) Fail("an allocation", bytes, kLargestAllocation);
    const int64_t own = live - gLiveAtStart.load(std::memory_order_relaxed);
    if (own > kLargestLive) Fail("allocations live together", own, kLargestLive);
}

void OnFree(const volatile void* p) {
    if (p) gLive.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

void WatchAllocations() { (void)__sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree); }
void StartInput() { gLiveAtStart.store(gLive.load(std::memory_order_relaxed), std::memory_order_relaxed); }
#else
void WatchAllocations() {}
void StartInput() {}
#endif

int RunFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::snprintf(gCurrentInput, sizeof gCurrentInput, "%s", path.c_str());
    StartInput();
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    WatchAllocations();
    int files = 0;
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (!entry.is_regular_file()) continue;
                failures += RunFile(entry.path());
                ++files;
            }
        } else {
            failures += RunFile(arg);
            ++files;
        }
    }
    std::printf("replayed %d inputs\n", files);
    return files > 0 && failures == 0 ? 0 : 1;
}
