// Feeds a news answer of the update server to the transfer manager's parser, as the
// manager does once the answer's signature holds.

#include <cstddef>
#include <cstdint>

#include "app/update/CKVUTransferManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kUpdateTextBodyLimit + 1) return 0;
    zCMemFile body;
    if (size > 0 && body.WriteBytes(data, static_cast<int32_t>(size)) != kSuccess) return 0;
    CKVUTransferManager manager;
    manager.state = CKVUTransferManager::kWaitingForNews;
    (void)manager.ParseResults(body);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    return 0;
}
