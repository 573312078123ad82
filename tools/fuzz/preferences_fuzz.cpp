// Feeds a preferences file through a memory stream to the main backdrop's reader, with
// a backbone that holds every tool, so tool settings blocks reach the tools.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/CPGXBackdrop.h"
#include "app/paint/canvas/CProjectInfo.h"
#include "app/tools/ToolMessages.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"

namespace {

// One backbone for the whole run, with its canvas and tools made once.
struct Installed {
    CPGXBackbone backbone;
    zCServiceScope<zCCmdTarget> installed{gBackbone, &backbone};
    Installed() {
        Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr);
        CProjectInfo info(64, 48, zCString(u"fuzz"), zCString(u""), 0);
        Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Installed installed;
    if (size == 0 || size > (1u << 20)) return 0;
    CMemBlock block(static_cast<uint32_t>(size));
    if (!block.data) return 0;
    std::memcpy(block.data, data, size);
    zCMemFile stream(&block);
    CPGXBackdrop backdrop;
    (void)backdrop.ReadPreferencesFrom(&stream);  // fuzzing: any failure is a fine answer; only crashes and leaks count
    // Whatever the file said, the recent-files maximum stays within its bounds.
    int32_t maximum = 0;
    Query(MsgTo::kBackbone, kMsgRecentFilesMaximum, nullptr, &maximum);
    if (maximum < 0 || maximum > 100) __builtin_trap();
    return 0;
}
