#pragma once
// A sorted array with binary search. The owner sets the compare function once; the
// elements stand in ascending order. The dictionary does not own what its elements
// point to.

#include <cstdint>

#include "framework/core/containers/zCArray.h"
#include "framework/core/base/zResult.h"

// Shows the developer alert for a dictionary used without a compare function.
void ReportMissingKeyFunction();

template <class T>
class zCDictionary : public zCArray<T> {
public:
    // Negative when `element` orders before `key`, 0 when equal, positive when after.
    using CompareFn = int32_t (*)(T key, T element, void* context);

    zCDictionary() = default;
    virtual ~zCDictionary() = default;

    virtual void SetKeyFunction(CompareFn compare, void* context) {
        compare_ = compare;
        context_ = context;
    }

    // kKeyNotFound when absent; otherwise removes that one element.
    virtual zResult RemoveKey(const T& key) {
        int32_t index = GetIndexOfElement(key);
        if (index < 0) return kKeyNotFound;
        this->RemoveAt(index, 1);
        return kSuccess;
    }

    // The index of an element equal to `key`, or -1.
    int32_t GetIndexOfElement(const T& key) const {
        int32_t n = this->size;
        if (n == 0 || !compare_) return -1;
        const T* data = this->data;
        if (n == 1) return Compare(key, data[0]) == 0 ? 0 : -1;
        int32_t c0 = Compare(key, data[0]);
        if (c0 == 0) return 0;
        int32_t cN = Compare(key, data[n - 1]);
        if (cN == 0) return n - 1;
        if (c0 > 0 || cN < 0) return -1;
        int32_t lo = 0;
        int32_t hi = n - 1;
        int32_t mid = n / 2;
        for (;;) {
            int32_t c = Compare(key, data[mid]);
            if (c == 0) return mid;
            if (c < 0) {
                if (mid + 1 == hi) return -1;
                lo = mid;
                mid = mid + (hi - mid) / 2;
            } else {
                if (mid - 1 == lo) return -1;
                hi = mid;
                mid = lo + (mid - lo) / 2;
            }
        }
    }

    // Inserts `key` at its sorted place: 0, kOutOfMemory, or kDuplicateKey when an
    // equal key is present and duplicates are refused.
    zResult AddKey(const T& key) {
        if (!compare_) {
            ReportMissingKeyFunction();
            return kSuccess;
        }
        int32_t n = this->size;
        if (n == 0) return this->Add(key);
        const T* data = this->data;
        if (n == 1) {
            int32_t c = Compare(key, data[0]);
            if (c > 0) return this->InsertAt(0, key);
            if (c == 0 && !allowDuplicates) return kDuplicateKey;
            return this->Add(key);
        }
        int32_t c0 = Compare(key, data[0]);
        if (c0 > 0) return this->InsertAt(0, key);
        if (c0 == 0) return allowDuplicates ? this->InsertAt(0, key) : kDuplicateKey;
        int32_t cN = Compare(key, data[n - 1]);
        if (cN < 0) return this->Add(key);
        if (cN == 0) return allowDuplicates ? this->Add(key) : kDuplicateKey;
        int32_t lo = 0;
        int32_t hi = n - 1;
        int32_t mid = n / 2;
        for (;;) {
            int32_t c = Compare(key, data[mid]);
            if (c == 0) return allowDuplicates ? this->InsertAt(mid, key) : kDuplicateKey;
            if (c < 0) {
                if (mid + 1 == hi) return this->InsertAt(hi, key);
                lo = mid;
                mid = mid + (hi - mid) / 2;
            } else {
                if (mid - 1 == lo) return this->InsertAt(mid, key);
                hi = mid;
                mid = lo + (mid - lo) / 2;
            }
        }
    }

    // 0 in every dictionary of the system: equal keys are refused.
    int32_t allowDuplicates = 0;

private:
    int32_t Compare(const T& key, const T& element) const { return compare_(key, element, context_); }

    CompareFn compare_ = nullptr;
    void* context_ = nullptr;
};
