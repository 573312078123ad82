#pragma once
// The root of the framework's class tree. It holds no data and has no virtual
// operations, so plain value classes can derive from it at no cost. Objects made with
// new take their memory from the allocation hooks; a failed allocation gives null
// (the constructor is then not run), never an exception.

#include <cstddef>

class zCBaseObject {
public:
    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;
    static void* operator new[](size_t bytes) noexcept;
    static void operator delete[](void* block) noexcept;
    // Placement forms, so that containers can construct elements in their own buffers.
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

protected:
    zCBaseObject() = default;
    ~zCBaseObject() = default;
};
