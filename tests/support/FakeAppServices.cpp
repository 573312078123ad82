#include "tests/support/FakeAppServices.h"

FakeAppServices::FakeAppServices() : previous_(gApplication) { gApplication = this; }

FakeAppServices::~FakeAppServices() {
    for (CResourcePool& pool : pools) pool.DeleteAll();
    gApplication = previous_;
}

int32_t FakeAppServices::RouteCommand(uint32_t id, intptr_t p1, intptr_t p2) {
    commands.push_back({id, p1, p2});
    return onCommand ? onCommand(commands.back()) : commandAnswer;
}
