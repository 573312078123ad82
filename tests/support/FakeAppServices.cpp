/*
 * Records routed commands, opens resource files below the test's folder and empties the resource
 * pools at the end. The pools are emptied in the destructor's body, while this object is still
 * installed as gApplication.
 */
#include "tests/support/FakeAppServices.h"

#include "framework/core/stream/zCFile.h"
#include "tests/support/StreamBytes.h"

FakeAppServices::FakeAppServices() = default;

FakeAppServices::~FakeAppServices() {
    for (CResourcePool& pool : pools) pool.DeleteAll();
}

int32_t FakeAppServices::RouteCommand(uint32_t id, intptr_t p1, intptr_t p2) {
    // Recorded before it is answered, so onCommand already finds it in the list.
    commands.push_back({id, p1, p2});
    return onCommand ? onCommand(commands.back()) : commandAnswer;
}

zResult FakeAppServices::OpenRelativeFile(zCFile& file, const zCString& relativePath, int32_t mode, int32_t base) {
    if (base != 0 || relativePath.Length() == 0) return kBadParameter;
    return file.Open(TextPath(resourcesFolder + "/" + relativePath.ToUTF8()), mode);
}
