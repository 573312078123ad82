#pragma once
// What the targets that open documents share: a backbone that refuses documents above
// 1024 x 1024, or the side its target gives (to keep each run small), with its canvas,
// tools and renderer made over a quiet canvas view, and the application object with the
// test's painting header line.

#include <cstdint>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "framework/platform/CAppBase.h"
#include "tests/support/QuietCanvasView.h"
#include "tools/fuzz/fuzz_support.h"

namespace fuzz {

constexpr int32_t kMaxDocumentSide = 1024;

class SmallBackbone : public CPGXBackbone {
public:
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (id == kMsgDocumentSetup && set) {
            const CProjectInfo* info = kMsgDocumentSetup.Arg(param);
            if (info && (info->width > maxSide || info->height > maxSide)) return kOutOfMemory;
        }
        return CPGXBackbone::HandleMessage(id, sender, param, set);
    }
    int32_t maxSide = kMaxDocumentSide;
};

// The backbone installed with its canvas made; the root widget is the caller's.
class HeadlessBackbone {
public:
    explicit HeadlessBackbone(int32_t maxSide = kMaxDocumentSide) {
        backbone.maxSide = maxSide;
        backbone.CanvasHost().windowView = &view;
        if (Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr) != kSuccess) __builtin_trap();
    }
    CCanvas& Canvas() { return *backbone.GetCanvas(); }

    QuietCanvasView view{320, 240};
    SmallBackbone backbone;

private:
    zCServiceScope<zCCmdTarget> scope_{gBackbone, &backbone};
};

// The application object, with quiet alerts and the test's header line.
inline CAppBase& DocumentApp() {
    static QuietAlert alert;
    static CAppBase* app = [] {
        host::SetAlert(&alert);
        auto* made = new CAppBase;
        // fuzzing: any failure is a fine answer; only crashes and leaks count
        (void)made->GetStringTable()->AddString(kPaintingHeaderStringId, zCString(u"Zorvik test painting"),
                                          zCString(u"painting header"));
        return made;
    }();
    return *app;
}

}  // namespace fuzz
