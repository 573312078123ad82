#pragma once
// CKV2DialControl: what the dial control and the radial selector share. Both are a
// control widget (record 4140) holding a label above (4143), a value area below (4141)
// and a disc made by code, 50 x 50 at y 14, centred and behind the other children. The
// disc lights under the pointer and carries a soft cut-out shadow; the control is as
// wide as its label, at least 54.

#include <cstdint>

#include "app/panes/kit/CKV2Control.h"
#include "framework/core/text/zCString.h"
#include "framework/widgets/widget/CWidgetBinding.h"

class CImWidget;
class CTimeStep;

constexpr uint32_t kDialRecordId = 4140;
constexpr uint32_t kDialValueAreaId = 4141;
constexpr uint32_t kDialLabelId = 4143;
constexpr uint32_t kDialValueTextId = 4144;
// The string whose first field's first character is the interface language's percent
// sign.
constexpr uint32_t kPercentSignStringId = 0xB2D05E15;

constexpr int32_t kDialSize = 50;
constexpr int32_t kDialTop = 14;
constexpr int32_t kDialNarrowest = 54;
constexpr int32_t kDialDisabledOpacity = 60;
// A drag on the value area starts past this many pixels up or down and moves the value
// (or the fraction of the options) by this much a pixel.
constexpr int32_t kDialDragSlack = 4;
constexpr float kDialDragStep = 0.01f;
// The resting and the lit fill of the discs.
constexpr uint32_t kDialRestColour = 0xFF999999u;
constexpr uint32_t kDialHoverColour = 0xFFA9C200u;

// The interface language's percent sign ("%" when the table has none).
zCString PercentSign();

class CKV2DialControl : public CKV2Control {
public:
    CKV2DialControl() = default;

    // The label shows the text; the control takes the label's width, at least 54.
    zResult SetLabel(const zCString& text, int32_t redraw);
    // The control widget's active flag.
    zResult SetEnabled(int32_t enable, int32_t arg, int32_t redraw) override;
    int32_t IsEnabled() override;
    zResult ResetLook() override { return kSuccess; }
    // Every child deaf, every child but the value area dimmed to 60, clicks reported as
    // the disabled control's.
    zResult Disable() override;

    int32_t liveUpdate = 1;
    uint32_t labelStringId = 0;

protected:
    // Takes the disc into the control widget: sized, centred at y 14 behind the other
    // children, with a resting hover step and the cut-out shadow, and its press and
    // heartbeat callbacks. The disc is deleted when it cannot be added; 24 when the
    // shadow cannot be made.
    zResult AdoptDisc(CImWidget* disc, WidgetPointCallback pressed, WidgetHeartbeatCallback heartbeat);
    // The disc while it lives in the control's tree; null otherwise.
    CWidget* Disc() const { return discBinding_.Widget(); }
    // Binds the value area's press callback; false without the area.
    bool ListenToValueArea(WidgetPointCallback pressed);
    CWidget* ValueArea() const { return widget ? widget->FindById(kDialValueAreaId) : nullptr; }
    // Label 4143 from the string table's entry for the id, the width following it.
    zResult TakeLabel(uint32_t stringId);
    // Runs the disc's hover step toward 255 (lit) or 0; the amount now.
    float StepHover(bool lit);
    // The disc's hover step, or null.
    CTimeStep* DiscStep();
    // The value to the owner; false when the owner deleted the control meanwhile.
    bool ReportValue(float value);
    // The pointer in the widget's coordinates.
    static zCPoint PointerIn(CWidget* target);

    CWidgetBinding discBinding_;
    CWidgetBinding areaBinding_;

private:
    zResult WidenToLabel(int32_t redraw);
};
