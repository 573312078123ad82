#pragma once
// The update panes on the application's window: the pane harness with a recording
// backbone (which also answers whether the painting has unsaved changes and what the
// automatic check is set to), the update kinds added to its pane factory, a recording
// web launcher and the window's root as the panes see it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/update/UpdateStatus.h"
#include "app/panes/CPaneKitFactory.h"
#include "app/panes/PaneKinds.h"
#include "app/update/panes/CKV2AutoUpdate.h"
#include "app/update/panes/CKV2Download.h"
#include "app/update/panes/CKV2Update.h"
#include "app/update/panes/UpdatePanes.h"
#include "framework/host/fake/FakeLauncher.h"
#include "framework/text/widgets/CTxWidget.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingBackbone.h"

// The program's factory: the kit's kinds and the update panes.
class UpdatePaneFactory : public CPaneKitFactory {
public:
    int32_t Provides(CPaneKind kind) override {
        return ProvidesUpdatePane(kind) ? 1 : CPaneKitFactory::Provides(kind);
    }
    CBackdropPane* MakePane(CPaneKind kind) override {
        return ProvidesUpdatePane(kind) ? MakeUpdatePane(kind) : CPaneKitFactory::MakePane(kind);
    }
};

// Answers the unsaved-changes and automatic-check queries; records the rest.
class UpdatePaneBackbone : public RecordingBackbone {
public:
    int32_t HandleMessage(uint32_t id, zCCmdTarget* sender, int64_t param, int32_t set) override {
        if (id == kMsgProjectModified && !set)
            if (int32_t* answer = kMsgProjectModified.Arg(param)) *answer = modified;
        if (id == kMsgAutoUpdateCheck) {
            if (int32_t* value = kMsgAutoUpdateCheck.Arg(param)) {
                if (set) {
                    autoCheck = *value;
                } else {
                    *value = autoCheck;
                }
            }
        }
        return RecordingBackbone::HandleMessage(id, sender, param, set);
    }
    int32_t modified = 0;
    int32_t autoCheck = 1;
};

class UpdatePaneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness.Started(), kSuccess);
        harness.backdrop->paneAnimationEnabled = 0;
        ASSERT_EQ(harness.backdrop->CreateUpdatePanes(), kSuccess);
        dialog = PaneIn<CKV2Update>(harness.backdrop);
        download = PaneIn<CKV2Download>(harness.backdrop);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(download, nullptr);
    }

    // Sends the message to the main backdrop, as the backbone forwards the manager's.
    int32_t ToRoot(uint32_t id, zCCmdTarget* sender, int64_t param) {
        return harness.backdrop->HandleMessage(id, sender, param, 1);
    }
    // A status line as the transfer manager sends it.
    void StatusLine(MsgId<uint32_t> id, const char16_t* text, uint32_t colour) {
        const zCString line(text);
        CUpdateStatusCarrier carrier(line);
        ToRoot(id, &carrier, colour);
    }
    // An answer array from its entries.
    static std::unique_ptr<zCArray<zCString>> Answer(const std::vector<std::u16string>& entries) {
        auto answer = std::make_unique<zCArray<zCString>>();
        for (const std::u16string& entry : entries) (void)answer->Add(zCString(entry.c_str()));
        return answer;
    }
    static std::string Text(CWidget* widget) {
        auto* text = dynamic_cast<CTxWidget*>(widget);
        return text ? text->GetText().ToUTF8() : std::string("<none>");
    }
    size_t Count(uint32_t id) const { return backbone.With(id).size(); }

    PaneHarness harness;
    UpdatePaneFactory factory;
    zCServiceScope<CPaneFactory> factoryInstalled{gPaneFactory, &factory};
    UpdatePaneBackbone backbone;
    host::FakeLauncher launcher;
    CKV2Update* dialog = nullptr;
    CKV2Download* download = nullptr;
};
