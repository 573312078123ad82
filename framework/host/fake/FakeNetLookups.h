/*
 * Passes socket calls and numeric address parsing straight to another stack, and keeps name
 * lookups in a map of its own, keyed by id. StartLookup adds a pending entry, Answer completes
 * entries by name, and TakeLookup hands a completed result out once and removes it. Nothing here
 * times out, so a lookup the test never answers stays pending until it is cancelled.
 */
#pragma once
// A network stack whose name lookups are scripted: sockets go to the stack it
// replaces, lookups wait until the test answers them. Installs itself for its lifetime.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/host/net.h"

namespace host {

class FakeNetLookups final : public Net {
public:
    // The order matters: real_ is whatever GetNet gives while null is installed, read before
    // SetNet(this). Read afterwards, it would be this object and every forwarded call would
    // recurse without end.
    FakeNetLookups() : previous_(SetNet(nullptr)), real_(GetNet()) { SetNet(this); }
    ~FakeNetLookups() override { SetNet(previous_); }
    FakeNetLookups(const FakeNetLookups&) = delete;
    FakeNetLookups& operator=(const FakeNetLookups&) = delete;

    // Ends every pending lookup of `name` with these addresses (none: not found).
    void Answer(const std::string& name, const std::vector<uint32_t>& addresses) {
        for (auto& [id, lookup] : lookups_) {
            // Lookups already done keep their first addresses, even if not yet taken, and one
            // started later waits for another Answer.
            if (lookup.name == name && !lookup.done) {
                lookup.done = true;
                lookup.addresses = addresses;
            }
        }
    }
    // Every name asked for, in order.
    const std::vector<std::string>& Asked() const { return asked_; }
    int32_t Cancelled() const { return cancelled_; }

    NetHandle Open() override { return real_.Open(); }
    void Close(NetHandle handle) override { real_.Close(handle); }
    int32_t Connect(NetHandle handle, uint32_t address, uint16_t port) override {
        return real_.Connect(handle, address, port);
    }
    int32_t Listen(NetHandle handle, uint32_t address, uint16_t port, int32_t backlog) override {
        return real_.Listen(handle, address, port, backlog);
    }
    int32_t LocalAddress(NetHandle handle, uint32_t* address, uint16_t* port) override {
        return real_.LocalAddress(handle, address, port);
    }
    NetHandle Accept(NetHandle listener, uint32_t* address, uint16_t* port) override {
        return real_.Accept(listener, address, port);
    }
    int64_t Send(NetHandle handle, const void* data, int64_t count) override { return real_.Send(handle, data, count); }
    int64_t Receive(NetHandle handle, void* buffer, int64_t count) override {
        return real_.Receive(handle, buffer, count);
    }
    void Shutdown(NetHandle handle) override { real_.Shutdown(handle); }
    uint32_t Events(NetHandle handle, uint32_t interest, int32_t* error) override {
        return real_.Events(handle, interest, error);
    }
    bool ParseNumericAddress(const std::string& text, uint32_t* address) override {
        return real_.ParseNumericAddress(text, address);
    }
    uint64_t StartLookup(const std::string& name) override {
        asked_.push_back(name);
        lookups_[next_].name = name;
        // Ids count up from 1, so the first lookup is 1 and 0 is not handed out as an id.
        return next_++;
    }
    int32_t TakeLookup(uint64_t id, std::vector<uint32_t>* addresses) override {
        auto it = lookups_.find(id);
        // An id never started, already taken or cancelled counts as done, and `addresses` is left
        // untouched.
        if (it == lookups_.end()) return kLookupDone;
        if (!it->second.done) return kLookupPending;
        if (addresses) *addresses = it->second.addresses;
        // The result is gone after this even when `addresses` was null, so a second take of the
        // same id ends in the unknown-id case above.
        lookups_.erase(it);
        return kLookupDone;
    }
    void CancelLookup(uint64_t id) override {
        // erase returns how many entries it removed, so cancelling an unknown or already taken id
        // is not counted, while an answered one not yet taken is.
        if (lookups_.erase(id)) ++cancelled_;
    }

private:
    struct Lookup {
        std::string name;
        bool done = false;
        std::vector<uint32_t> addresses;
    };
    Net* previous_;
    Net& real_;
    std::map<uint64_t, Lookup> lookups_;
    std::vector<std::string> asked_;
    uint64_t next_ = 1;
    int32_t cancelled_ = 0;
};

}  // namespace host
