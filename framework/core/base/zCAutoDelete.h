#pragma once
// Guards a half-built object on a creation path: unless disarmed once the object has
// been handed over, it deletes the object and nulls the owner's variable on the way out.

#include <cstdint>

template <class T>
class zCAutoDelete {
public:
    explicit zCAutoDelete(T** target) : target(target) {}
    ~zCAutoDelete() {
        if (armed && target && *target) {
            delete *target;
            *target = nullptr;
        }
    }
    zCAutoDelete(const zCAutoDelete&) = delete;
    zCAutoDelete& operator=(const zCAutoDelete&) = delete;

    void Disarm() { armed = 0; }

    T** target;
    int32_t armed = 1;
};
