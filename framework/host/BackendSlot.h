#pragma once
// Where a unit keeps its backend: the one last installed, else a default made on its
// first use. Installing returns the backend replaced, so whoever installs one for a
// while (a fake) can put it back.

namespace host {

template <class Unit, class Default>
class BackendSlot {
public:
    Unit& Get() {
        if (installed_) return *installed_;
        static Default fallback;
        return fallback;
    }
    // Null goes back to the default.
    Unit* Set(Unit* backend) {
        Unit* previous = installed_;
        installed_ = backend;
        return previous;
    }

private:
    Unit* installed_ = nullptr;
};

}  // namespace host
