#include "framework/core/base/zCServiceSlot.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Service {
    virtual ~Service() = default;
};
struct Fake : Service {};

TEST(ServiceSlot, InstallAnswersTheServiceReplaced) {
    zCServiceSlot<Service> slot;
    Fake a, b;
    EXPECT_FALSE(slot);
    EXPECT_EQ(slot.Install(&a), nullptr);
    EXPECT_EQ(slot.Get(), &a);
    EXPECT_EQ(slot.Install(&b), &a);
    EXPECT_EQ(slot.Install(nullptr), &b);
    EXPECT_EQ(slot.Get(), nullptr);
}

// Whatever happens inside a scope (a nested scope, a plain install by the code under
// test), the service in place before it is back after it.
TEST(ServiceSlot, ScopesPutBackWhatWasInstalledBefore) {
    Fake outer, inner, stray;
    struct Case {
        const char* name;
        Service* before;
        bool installs;    // false: the form that only keeps what is there
        Service* scoped;  // what an installing scope installs
        Service* during;  // installed by the code inside the scope, when not null
    } cases[] = {
        {"fake over none", nullptr, true, &inner, nullptr},
        {"fake over a service", &outer, true, &inner, nullptr},
        {"null over a service", &outer, true, nullptr, nullptr},
        {"fake, then another installed inside", &outer, true, &inner, &stray},
        {"kept service replaced inside", &outer, false, nullptr, &stray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zCServiceSlot<Service> slot;
        slot.Install(c.before);
        {
            std::optional<zCServiceScope<Service>> scope;
            if (c.installs)
                scope.emplace(slot, c.scoped);
            else
                scope.emplace(slot);
            EXPECT_EQ(slot.Get(), c.installs ? c.scoped : c.before);
            if (c.during) slot.Install(c.during);
        }
        EXPECT_EQ(slot.Get(), c.before);
    }
}

// A fake that keeps its scope as a member installs itself while it lives.
TEST(ServiceSlot, AFakeWithAScopeMemberInstallsItselfForItsLifetime) {
    static zCServiceSlot<Service> slot;
    struct SelfInstalling : Service {
        zCServiceScope<Service> installed_{slot, this};
    };
    {
        SelfInstalling first;
        EXPECT_EQ(slot.Get(), &first);
        {
            SelfInstalling second;
            EXPECT_EQ(slot.Get(), &second);
        }
        EXPECT_EQ(slot.Get(), &first);
    }
    EXPECT_EQ(slot.Get(), nullptr);
}

}  // namespace
