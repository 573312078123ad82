#pragma once
// Result codes: every fallible operation returns one; 0 is success. Callers pass up
// the first non-zero code they receive.

#include <cstdint>

using zResult = int32_t;

enum : zResult {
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
