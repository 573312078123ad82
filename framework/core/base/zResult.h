#pragma once
// Result codes: every fallible operation returns one; 0 is success. Callers pass up
// the first non-zero code they receive.

#include <cstdint>
#include <type_traits>

// A thin wrapper over the 32-bit code, so the compiler reports every call whose result
// is dropped. It converts to and from int32_t implicitly and is stored as exactly those
// four bytes, so messages and files that carry a code are unchanged. A result ignored on
// purpose is written `(void)Call();` with a comment saying why.
struct [[nodiscard]] zResult {
    int32_t code;
    zResult() = default;
    constexpr zResult(int32_t v) noexcept : code(v) {}
    constexpr operator int32_t() const noexcept { return code; }
};
static_assert(sizeof(zResult) == sizeof(int32_t));
static_assert(std::is_trivially_copyable_v<zResult> && std::is_standard_layout_v<zResult>);

enum : int32_t {
    kSuccess = 0,
    kGenericFailure = 1,
    kHandledResult = 2,
    kCompletedSuccessfully = 3,
    kUserCancelled = 4,
    kOutOfMemory = 5,
    kBadParameter = 6,
    kObjectBusy = 7,
    kInvalidObject = 8,
    kFileNotFound = 9,
    kNotImplemented = 10,
    kPreferenceError = 11,
    kOutOfRange = 12,
    kBufferOverrun = 13,
    kFileOpenError = 14,
    kFileCloseError = 15,
    kStreamError = 16,
    kInvalidFile = 17,
    kFileExists = 18,
    kPathNameError = 19,
    kTextResourceError = 20,
    kResourceWriteError = 21,
    kResourceNotFound = 22,
    kResourceReadError = 23,
    kCreateObjectError = 24,
    kDamagedObject = 25,
    kBadTaste = 26,
    kNetworkFailureNonFatal = 27,
    kNetworkError = 28,
    kDuplicateKey = 29,
    kBadComparison = 30,
    kKeyNotFound = 31,
};

// The highest code with a message of its own; higher codes read as kGenericFailure.
constexpr zResult kLastResultCode = 31;
