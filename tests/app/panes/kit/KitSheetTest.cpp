// The kit's sheet: every control in each of its states on the panel frame, in English,
// French and German, saved as a picture (<build>/screenshots/kit-sheet-<language>.png)
// and measured: the labels fit their controls, the free buttons keep room beside their
// labels, the toggles their least width, the knob its size and the frame its corners.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panes/PaneMessages.h"
#include "app/panes/kit/CKV2Button.h"
#include "app/panes/kit/CKV2Checkbox.h"
#include "app/panes/kit/CKV2Slider.h"
#include "app/panes/kit/CKV2TextEdit.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/zCImageList.h"
#include "framework/text/edit/CTxEdWidget.h"
#include "framework/text/widgets/CTxWidget.h"
#include "framework/widgets/image/CSubPixImWidget.h"
#include "tests/app/panes/kit/KitFixture.h"

namespace kittest {

namespace {

// Every text widget in the subtree, with the widget whose width it must fit.
void CollectLabels(CWidget* control, CWidget* widget, std::vector<std::pair<CWidget*, CTxWidget*>>* labels) {
    for (int32_t i = 0; i < widget->GetChildCount(); ++i) {
        CWidget* child = widget->GetChildAt(i);
        if (auto* text = dynamic_cast<CTxWidget*>(child); text && text->IsVisible()) labels->emplace_back(widget, text);
        CollectLabels(control, child, labels);
    }
}

uint32_t PixelAt(CImage* image, int32_t x, int32_t y) {
    CImNav nav(image, nullptr);
    return nav.valid && nav.first ? nav.At(x, y) : 0;
}

}  // namespace

class KitSheetTest : public ::testing::TestWithParam<PaneHarness::Language> {
protected:
    template <class Control>
    Control* Add(uint32_t record, int32_t x, int32_t y, void* arg = nullptr) {
        const bool image = record == 4120 || record == 4130 || record == 4165;
        CWidget* widget = image ? CImWidget::CreateFromRes(record, nullptr, nullptr)
                                : CWidget::CreateFromRes(record, nullptr, nullptr);
        EXPECT_NE(widget, nullptr) << record;
        if (!widget) return nullptr;
        EXPECT_EQ(sheet.rootWidget->AddChild(widget, 0), kSuccess);
        (void)widget->SetPosition(x, y, 0);
        auto* control = new Control();
        controls.emplace_back(control);
        EXPECT_EQ(control->Attach(widget, &owner, arg, -1), kSuccess) << record;
        return control;
    }

    PaneHarness harness{GetParam()};
    SheetPane sheet;
    RecordingTarget owner;
    std::vector<std::unique_ptr<CKV2Control>> controls;
};

TEST_P(KitSheetTest, EveryControlInEveryStateFitsItsLabelsAndKeepsItsShape) {
    ASSERT_EQ(harness.Started(), kSuccess);
    harness.backdrop->paneAnimationEnabled = 0;
    ASSERT_EQ(sheet.Create(harness.backdrop, nullptr), kSuccess);
    ASSERT_EQ(sheet.Show(0, 0, 0, 0, nullptr), kSuccess);

    // Free buttons: resting, lit, disabled; the round button resting and lit.
    auto* resting = Add<CKV2FreeButton>(4120, 28, 28);
    auto* lit = Add<CKV2FreeButton>(4120, 148, 28);
    ASSERT_EQ(lit->SetHighlighted(1, 1, 0), kSuccess);
    auto* off = Add<CKV2FreeButton>(4120, 268, 28);
    ASSERT_EQ(off->SetEnabled(0, 1, 0), kSuccess);
    Add<CKV2FreeRound>(4165, 400, 27);
    auto* roundLit = Add<CKV2FreeRound>(4165, 436, 27);
    ASSERT_EQ(roundLit->SetHighlighted(1, 1, 0), kSuccess);

    // Push buttons rest below 240 so that the hover shows: resting, lit, disabled.
    for (int32_t i = 0; i < 3; ++i) {
        CImWidget* face = CImWidget::CreateFromRes(4165, nullptr, nullptr);
        ASSERT_NE(face, nullptr);
        ASSERT_EQ(face->SetImage(CImage::FindOrCreateFromRes(kFreeRoundNormalImageId, nullptr, nullptr), 0, 0), kSuccess);
        ASSERT_EQ(sheet.rootWidget->AddChild(face, 0), kSuccess);
        (void)face->SetPosition(28 + 40 * i, 70, 0);
        (void)face->SetOpacity(200, 0);
        auto* push = new CKV2Button();
        controls.emplace_back(push);
        ASSERT_EQ(push->Attach(face, &owner, nullptr, -1), kSuccess);
        if (i == 1) {
            ASSERT_EQ(push->SetHighlighted(1, 1, 0), kSuccess);
        }
        if (i == 2) {
            ASSERT_EQ(push->Disable(), kSuccess);
        }
    }

    // Check boxes: unchecked, checked, disabled.
    Add<CKV2Checkbox>(4100, 28, 112);
    auto* checked = Add<CKV2Checkbox>(4100, 188, 112);
    ASSERT_EQ(checked->SetChecked(1, 0), kSuccess);
    auto* greyBox = Add<CKV2Checkbox>(4100, 348, 112);
    ASSERT_EQ(greyBox->SetChecked(1, 0), kSuccess);
    ASSERT_EQ(greyBox->Disable(), kSuccess);

    // Toggles: off, on, disabled.
    const uint32_t toggleLabel = 4161;
    auto* labelId = const_cast<uint32_t*>(&toggleLabel);
    Add<CKV2ToggleControl>(4160, 24, 144, labelId);
    auto* on = Add<CKV2ToggleControl>(4160, 144, 144, labelId);
    float one = 1.0f;
    on->HandleMessage(kMsgControlSetValue, &owner, reinterpret_cast<intptr_t>(&one), 1);
    auto* greyToggle = Add<CKV2ToggleControl>(4160, 264, 144, labelId);
    ASSERT_EQ(greyToggle->Disable(), kSuccess);

    // Text fields: empty, holding a number, disabled.
    Add<CKV2TextEdit>(4130, 28, 204);
    auto* number = Add<CKV2TextEdit>(4130, 168, 204);
    ASSERT_EQ(number->GetEditWidget()->SetText(zCString(u"1024"), 1, 0), kSuccess);
    auto* greyField = Add<CKV2TextEdit>(4130, 308, 204);
    ASSERT_EQ(greyField->GetEditWidget()->SetText(zCString(u"72"), 1, 0), kSuccess);
    ASSERT_EQ(greyField->Disable(), kSuccess);

    // Sliders at 0, a half and 1, the middle one under the pointer; one disabled.
    std::vector<CKV2Slider*> sliders;
    const float values[] = {0.0f, 0.5f, 1.0f, 0.3f};
    for (int32_t i = 0; i < 4; ++i) {
        auto* slider = Add<CKV2Slider>(4110, 28 + 240 * (i % 2), 252 + 32 * (i / 2));
        ASSERT_EQ(slider->SetValue(values[i], 0), kSuccess);
        sliders.push_back(slider);
    }
    ASSERT_EQ(sliders[3]->Disable(), kSuccess);
    harness.MoveTo(PaneHarness::CentreOf(sliders[1]->knob));
    harness.RunFor(200);

    // The labels fit inside their controls.
    for (const auto& control : controls) {
        std::vector<std::pair<CWidget*, CTxWidget*>> labels;
        CollectLabels(control->widget, control->widget, &labels);
        for (const auto& [holder, label] : labels)
            EXPECT_LE(label->bounds.right, holder->GetWidth()) << label->GetText().ToUTF8();
    }
    // Free buttons keep 20 pixels beside their labels; toggles are 54 wide at least.
    for (CKV2FreeButton* button : {resting, lit, off}) {
        auto* label = button->widget->FindById(kFreeButtonLabelId);
        EXPECT_GE(button->widget->GetWidth(), label->GetWidth() + 20);
    }
    for (const auto& control : controls)
        if (control->kind == kControlToggle) {
            EXPECT_GE(control->widget->GetWidth(), 54);
        }
    // The knob's cells are 20 x 8.
    zCImageList* cells = sliders[0]->knob->GetImageList();
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->images.size, 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(cells->images.data[i]->width, 20);
        EXPECT_EQ(cells->images.data[i]->height, 8);
    }
    // The frame's corners are copied, not stretched.
    CImage* frame = CImage::FindOrCreateFromRes(kPaneFrameId, nullptr, nullptr);
    CImage* face = dynamic_cast<CImWidget*>(sheet.rootWidget)->GetImage();
    ASSERT_NE(frame, nullptr);
    const int32_t corner = frame->width / 3;
    for (int32_t y = 0; y < corner; ++y)
        for (int32_t x = 0; x < corner; ++x) {
            ASSERT_EQ(PixelAt(face, x, y), PixelAt(frame, x, y)) << x << "," << y;
            ASSERT_EQ(PixelAt(face, face->width - corner + x, face->height - corner + y),
                      PixelAt(frame, frame->width - corner + x, frame->height - corner + y))
                << x << "," << y;
        }

    const char* names[] = {"en", "fr", "de"};
    const std::string shot = harness.SavePaneShot(std::string("kit-sheet-") + names[static_cast<int>(GetParam())]);
    EXPECT_FALSE(shot.empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, KitSheetTest,
                         ::testing::Values(PaneHarness::Language::kEnglish, PaneHarness::Language::kFrench,
                                           PaneHarness::Language::kGerman));

}  // namespace kittest
