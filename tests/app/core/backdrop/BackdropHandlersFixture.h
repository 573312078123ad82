#pragma once
// The started application with its messages to the backbone going to a recording
// target, the panes and a recording stencil manager logging what the backdrop passes
// on, and keys pressed on the backdrop with the modifiers and language of the test.

#include <memory>
#include <string>
#include <vector>

#include "app/core/backdrop/CPGXBackdrop.h"
#include "framework/host/fake/FakeDialogs.h"
#include "framework/host/fake/FakeLauncher.h"
#include "framework/host/input.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/RecordingTarget.h"

namespace startuptest {

// A stencil manager that logs the messages it hears, as the panes do, and answers the
// cursor query with `cursorAnswer` (-100: leaves it).
class RecordingStencilStore : public CStencilStore {
public:
    explicit RecordingStencilStore(std::vector<std::string>* heard) : heard_(heard) {}
    void ConstrainPoint(zCFPoint&) override {}
    zResult ConstrainStroke(const zCFPoint&, zCArray<zCFPoint>&) override { return kSuccess; }
    zResult AttachView(CWidget*) override { return kSuccess; }
    zResult AddStencil(const zCString&) override { return kSuccess; }
    void FreeStencilImages() override {}
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (heard_) heard_->push_back("stencils " + RecordingPane::Hex(id));
        lastSender = sender;
        lastParam = param;
        lastSet = set;
        if (id == kMsgCursorQuery && param && cursorAnswer != -100) *reinterpret_cast<int32_t*>(param) = cursorAnswer;
        return 0;
    }
    int32_t cursorAnswer = -100;
    zCCmdTarget* lastSender = nullptr;
    int64_t lastParam = 0;
    int32_t lastSet = -1;

private:
    std::vector<std::string>* heard_;
};

class BackdropHandlersTest : public StartupTest {
protected:
    void SetUp() override {
        factory.missing.insert(CPaneKind::kAutoUpdate);
        factory.heard = &heard;
        factory.stencilStoreMaker = [this] {
            stencils = new RecordingStencilStore(&heard);
            return stencils;
        };
        ASSERT_EQ(Start(), kSuccess);
        backdrop = Backdrop();
        ASSERT_NE(backdrop, nullptr);
        recorder = std::make_unique<zCServiceScope<zCCmdTarget>>(gBackbone, &backbone);
        heard.clear();
    }
    void TearDown() override {
        recorder.reset();
        StartupTest::TearDown();
    }

    // Presses the key with the modifiers (the input unit's bits: Ctrl is Command) in the
    // language; the backbone's record starts afresh.
    int32_t Press(int32_t key, uint32_t modifiers = 0, uint32_t language = kFirstLanguageId) {
        input.modifiers = modifiers;
        app.languageId = language;
        backbone.messages.clear();
        handled = 0;
        const int32_t r = backdrop->OnKeyDown(&handled, key);
        input.modifiers = 0;
        return r;
    }
    bool Handled() const { return handled == reinterpret_cast<zHandledCell>(static_cast<CWidget*>(backdrop)); }
    // The set messages the backbone received.
    std::vector<RecordingTarget::Message> Sets() const {
        std::vector<RecordingTarget::Message> sets;
        for (const RecordingTarget::Message& m : backbone.messages)
            if (m.set) sets.push_back(m);
        return sets;
    }
    CWidget* TopCapture() const {
        const zCArray<CWidget*>& stack = backdrop->captureStack;
        return stack.size > 0 ? stack.data[stack.size - 1] : nullptr;
    }
    RecordingPane* PaneOf(CPaneKind kind) { return static_cast<RecordingPane*>(backdrop->Pane(kind)); }

    host::FakeDialogs dialogs;
    host::FakeLauncher launcher;
    RecordingTarget backbone;
    std::unique_ptr<zCServiceScope<zCCmdTarget>> recorder;
    std::vector<std::string> heard;
    RecordingStencilStore* stencils = nullptr;  // the backdrop's
    CPGXBackdrop* backdrop = nullptr;
    zHandledCell handled = 0;
};

}  // namespace startuptest
