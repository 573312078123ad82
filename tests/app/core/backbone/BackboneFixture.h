#pragma once
// The real backbone installed as the application's backbone, with a recording root
// widget, a recording canvas view for its canvas, a fake alert and a fake printer.

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/render/CKV3Renderer.h"
#include "app/tools/base/CToolBase.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/fake/FakePrint.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordingCanvasView.h"
#include "tests/support/RecordingTarget.h"

namespace backbonetest {

inline int64_t Address(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

struct Installed {
    FakeAppServices app;
    host::FakeAlert alert;
    host::FakePrint print;
    RecordingTarget root;
    RecordingView view;
    CPGXBackbone backbone;

    Installed() { backbone.CanvasHost().windowView = &view; }

    // The ids the root widget received.
    std::vector<uint32_t> RootIds() const { return root.Ids(); }
    bool RootGot(uint32_t id) const {
        for (const RecordingTarget::Message& m : root.messages)
            if (m.id == id) return true;
        return false;
    }
    std::vector<int32_t> ToolIds() const {
        std::vector<int32_t> ids;
        for (const auto& tool : backbone.GetTools()) ids.push_back(tool->GetToolId());
        return ids;
    }
    // A new painting of the size, as the new-painting pane sends it.
    int32_t NewDocument(int32_t width, int32_t height, float resolution = 72.0f) {
        CProjectInfo info(width, height, zCString(u"test"), zCString(u""), 0);
        info.resolution = resolution;
        return Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info);
    }

private:
    zCServiceScope<zCCmdTarget> backbone_{gBackbone, &backbone};
    zCServiceScope<zCCmdTarget> root_{gRootWidget, &root};
};

}  // namespace backbonetest
