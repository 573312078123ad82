#pragma once
// The image widget that shows a source image turned by an angle and scaled, resampled
// into its own image (the widget's size). The source is fitted to the widget's width,
// times the scale; at half size or less the samples come from the source's Gaussian
// pyramid. It also maps points between the widget and the source.

#include <cstdint>

#include "framework/core/math/zCPoint.h"
#include "framework/imaging/transform/CGaussianPyramid.h"
#include "framework/widgets/image/CImWidget.h"

// 'rtwg'
constexpr uint32_t kRotaterWidgetClassTag = 0x72747767;

class CRotaterWidget : public CImWidget {
public:
    CRotaterWidget() = default;
    ~CRotaterWidget() override;

    uint32_t GetClassTag() override { return kRotaterWidgetClassTag; }

    // Takes the image as the source (the previous one is released unless it is the same
    // or held), decoding it when coded, and builds its pyramid; kBadParameter for null.
    [[nodiscard]] zResult SetSourceImage(CImage* image, int32_t redraw);
    // After the source's pixels changed.
    [[nodiscard]] zResult RebuildPyramid(int32_t redraw);
    // Radians; positive angles turn the picture clockwise on screen. Both mark the
    // widget for rendering and invalidate its bounds, presenting unless told not to.
    [[nodiscard]] zResult SetAngle(float radians, int32_t redraw = 1);
    [[nodiscard]] zResult SetScale(float factor, int32_t redraw = 1);
    float GetAngle() const { return angle; }
    float GetScale() const { return scale; }
    CImage* GetSourceImage() const { return source; }

    // Renders first when something changed since the last rendering.
    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;
    // With an own image and a usable source, renders the turned picture and clears the
    // dirty flag; otherwise 0 and nothing changes.
    [[nodiscard]] zResult RenderContent() override;
    [[nodiscard]] zResult RenderRotated();

    // The source pixel shown at a widget pixel, and the widget pixel where a source pixel
    // is shown; the point itself without an own image or a source.
    zCPoint WidgetToSourcePoint(const zCPoint& p);
    zCPoint SourceToWidgetPoint(const zCPoint& q);

    CImage* source = nullptr;
    int32_t dirty = 1;
    float angle = 0.0f;
    float scale = 1.0f;
    CGaussianPyramid pyramid;

private:
    // The fit of the source's width to the widget's, times the scale.
    float Fit() const;
    // Builds the pyramid; on success the widget renders again.
    [[nodiscard]] zResult SourceChanged();
};
