#pragma once
// The pane kit's tests: the application's window through PaneHarness, a pane built on
// the kit's sheet record whose hooks write what is done to them into a log and answer
// what the test sets, and an owner that records what the controls tell it.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/panes/kit/CKV2Pane.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/transform/ImageStretch.h"
#include "framework/widgets/image/CImWidget.h"
#include "tests/support/PaneHarness.h"
#include "tests/support/RecordingTarget.h"

namespace kittest {

constexpr int32_t kSheetId = 4150;
constexpr int32_t kSheetHandleId = 4152;
constexpr uint32_t kPaneFrameId = 4151;

// The kit's sheet as a pane: an image root framed with the panel frame, a handle.
class SheetPane : public CKV2Pane {
public:
    SheetPane() {
        rootResourceId = kSheetId;
        rootKind = kPaneKindImage;
        handleId = kSheetHandleId;
    }

    zResult Setup() override {
        log.push_back("setup");
        CImage* frame = CImage::FindOrCreateFromRes(kPaneFrameId, nullptr, nullptr);
        auto* face = dynamic_cast<CImWidget*>(rootWidget);
        if (!frame || !face || !face->GetImage()) return kCreateObjectError;
        if (const zResult r = StretchImageNinePart(face->GetImage(), frame, 1)) return r;
        (void)face->RefreshEffects(0);
        return answers["setup"];
    }
    zResult OnShowing(int32_t, int32_t, intptr_t, intptr_t) override { return Note("showing"); }
    zResult OnShown() override { return Note("shown"); }
    zResult OnHiding(int32_t, int32_t, int32_t reason, int32_t) override {
        lastReason = reason;
        return Note("hiding");
    }
    zResult OnHidden(int32_t, int32_t) override { return Note("hidden"); }
    zResult OnHideFinished() override { return Note("hide finished"); }
    zResult OnPlacementChanging(int32_t, int32_t) override { return Note("placement changing"); }
    zResult OnPlacementChanged(int32_t) override { return Note("placement changed"); }
    zResult OnSlideFinished() override { return Note("slide finished"); }

    zResult Note(const std::string& hook) {
        log.push_back(hook);
        return answers[hook];
    }
    int Count(const std::string& hook) const {
        int n = 0;
        for (const std::string& entry : log) n += entry == hook ? 1 : 0;
        return n;
    }

    std::vector<std::string> log;
    // What each hook answers (0 unless set).
    std::map<std::string, zResult> answers;
    int32_t lastReason = 0;
};

class KitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(harness.Started(), kSuccess); }

    // A sheet pane made and created on the backdrop.
    SheetPane* MakeSheet(int32_t modal = 0) {
        auto* pane = new SheetPane();
        pane->modal = modal;
        panes.push_back(std::unique_ptr<SheetPane>(pane));
        EXPECT_EQ(pane->Create(harness.backdrop, nullptr), kSuccess);
        return pane;
    }

    // A shown sheet to put controls on.
    CWidget* Sheet() {
        if (!sheet_) {
            sheet_ = MakeSheet();
            (void)sheet_->Show(0, 0, 0, 0, nullptr);
        }
        return sheet_->rootWidget;
    }
    // A control's widget from its record, at (x, y) on the sheet.
    CWidget* Place(uint32_t record, int32_t x, int32_t y) {
        const bool image = record == 4120 || record == 4130 || record == 4165;
        CWidget* widget = image ? CImWidget::CreateFromRes(record, nullptr, nullptr)
                                : CWidget::CreateFromRes(record, nullptr, nullptr);
        EXPECT_NE(widget, nullptr) << record << " " << (harness.alerts.shown.empty() ? "" : harness.alerts.shown.back().text);
        if (!widget) return nullptr;
        EXPECT_EQ(Sheet()->AddChild(widget, 0), kSuccess);
        (void)widget->SetPosition(x, y, 0);
        return widget;
    }

    PaneHarness harness;
    std::vector<std::unique_ptr<SheetPane>> panes;

private:
    SheetPane* sheet_ = nullptr;
};

}  // namespace kittest
