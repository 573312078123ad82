#pragma once
// The image widget whose position has a fractional part: it sits on the whole-pixel
// part and shifts its picture by the fraction inside its own image, resampling a source
// image with 8-bit bilinear weights, so that moves smaller than a pixel look smooth.
// The own image is one pixel wider and taller than the source: the spare column and
// row take what the fraction pushes out.

#include <cstdint>

#include "framework/core/math/zCFPoint.h"
#include "framework/widgets/image/CImWidget.h"

// 'sbwg'
constexpr uint32_t kSubPixImWidgetClassTag = 0x73627767;

class CSubPixImWidget : public CImWidget {
public:
    CSubPixImWidget() = default;
    ~CSubPixImWidget() override;

    uint32_t GetClassTag() override { return kSubPixImWidgetClassTag; }

    // Each stores the float position and re-renders the picture at its fraction, also
    // when the whole-pixel position stays.
    [[nodiscard]] virtual zResult SetPositionF(float x, float y, int32_t redraw);
    [[nodiscard]] virtual zResult SetPositionFP(const zCFPoint& p, int32_t redraw);
    [[nodiscard]] virtual zResult SetXF(float x, int32_t redraw);
    [[nodiscard]] virtual zResult SetYF(float y, int32_t redraw);
    // Always presents.
    [[nodiscard]] virtual zResult MoveByF(float dx, float dy);
    [[nodiscard]] virtual zResult OffsetF(const zCFPoint& delta, int32_t redraw);

    using CImWidget::MoveBy;
    using CImWidget::SetPosition;
    using CImWidget::SetSize;
    [[nodiscard]] zResult SetPosition(int32_t x, int32_t y, int32_t redraw) override;
    [[nodiscard]] zResult SetX(int32_t x, int32_t redraw) override;
    [[nodiscard]] zResult SetY(int32_t y, int32_t redraw) override;
    // Moves by whole pixels and always presents, whatever the redraw flag.
    [[nodiscard]] zResult MoveBy(int32_t dx, int32_t dy, int32_t redraw) override;
    // The picture's size: the widget takes one more pixel each way.
    [[nodiscard]] zResult SetSize(int32_t width, int32_t height, int32_t redraw) override;
    [[nodiscard]] zResult SizeToImage(int32_t redraw) override;
    // The image becomes the source (released later unless held); it is not checked.
    [[nodiscard]] zResult SetImage(CImage* image, int32_t sizeToImage, int32_t redraw) override;
    [[nodiscard]] zResult SizeImageToWidget() override;
    // Resamples the source into the own image at the position's fraction.
    [[nodiscard]] zResult RenderContent() override;

    float GetXF() const { return xf; }
    float GetYF() const { return yf; }
    CImage* GetSource() const { return source; }

    float xf = 0.0f;
    float yf = 0.0f;
    CImage* source = nullptr;

private:
    // The stored bounds one pixel wider (or taller), so that the layout that follows
    // takes its size-changed path and renders again.
    void ForceRender(bool wider, bool taller);
};

// v moved toward u by weight / 256 on each channel, two channels per 32-bit word.
CPixel MixToward(CPixel v, CPixel u, uint32_t weight);
