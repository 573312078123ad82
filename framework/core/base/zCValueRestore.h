#pragma once
// Sets a variable for the length of a block and puts the old (or a given) value back
// on every way out.

#include <cstdint>

template <class T>
class zCValueRestore {
public:
    // Stores `value` and restores the variable's present value.
    zCValueRestore(T* variable, T value) : saved(*variable), target(variable) { *variable = value; }
    // Stores `value` and restores `restoreTo`.
    zCValueRestore(T* variable, T value, T restoreTo) : saved(restoreTo), target(variable) { *variable = value; }
    ~zCValueRestore() { Restore(); }
    zCValueRestore(const zCValueRestore&) = delete;
    zCValueRestore& operator=(const zCValueRestore&) = delete;

    // Puts the saved value back now; later restores do nothing.
    void Restore() {
        if (armed && target) {
            *target = saved;
            target = nullptr;
        }
    }

    T saved;
    T* target;
    int32_t armed = 1;
};
