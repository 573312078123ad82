#pragma once
// Where a lower layer keeps a service that a layer above implements (the application's
// undo, its shell, a decoder): one pointer, null until something installs a service.
// The layer declares the slot beside the interface and defines it once; callers read
// it, the application installs its own at start-up, and a test installs a fake with
// zCServiceScope, which puts the previous service back on every way out so that no
// fake outlives its test.

#include <type_traits>

template <class Service>
class zCServiceSlot {
public:
    constexpr zCServiceSlot() = default;
    zCServiceSlot(const zCServiceSlot&) = delete;
    zCServiceSlot& operator=(const zCServiceSlot&) = delete;

    // The service installed, or null.
    Service* Get() const { return installed_; }
    Service* operator->() const { return installed_; }
    explicit operator bool() const { return installed_ != nullptr; }

    // Installs the service (null removes it) and returns the one it replaces.
    Service* Install(Service* service) {
        Service* previous = installed_;
        installed_ = service;
        return previous;
    }

private:
    Service* installed_ = nullptr;
};

// Installs a service in a slot for its own lifetime, then puts back the one it replaced,
// whatever was installed in between. A fake keeps one as its last member to install
// itself while it lives. Scopes on one slot end in the reverse order of their start.
template <class Service>
class zCServiceScope {
public:
    zCServiceScope(zCServiceSlot<Service>& slot, std::type_identity_t<Service>* service)
        : slot_(slot), previous_(slot.Install(service)) {}
    // Installs nothing: puts the service installed now back at the end, for a block that
    // installs through code of its own (a set-up that installs what it makes).
    explicit zCServiceScope(zCServiceSlot<Service>& slot) : slot_(slot), previous_(slot.Get()) {}
    ~zCServiceScope() { slot_.Install(previous_); }
    zCServiceScope(const zCServiceScope&) = delete;
    zCServiceScope& operator=(const zCServiceScope&) = delete;

private:
    zCServiceSlot<Service>& slot_;
    Service* previous_;
};
