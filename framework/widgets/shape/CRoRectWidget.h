#pragma once
// The image widget that paints its own image: a rectangle in the widget colour with an
// optional border, an optional band along the top edge in the border colour (a title
// bar), and any of its corners rounded with an anti-aliased edge, transparent outside
// the rounding. The shape is rendered whenever the widget gets a new size or a setter
// asks for a rebuild; drawing, hit testing and effects are the image widget's.

#include <cstdint>

#include "framework/widgets/image/CImWidget.h"

// 'rrwg'
constexpr uint32_t kRoRectWidgetClassTag = 0x72727767;

// Corner bits of the corner mask.
enum : uint32_t {
    kCornerTopLeft = 1,
    kCornerTopRight = 2,
    kCornerBottomLeft = 4,
    kCornerBottomRight = 8,
};

class CRoRectWidget : public CImWidget {
public:
    CRoRectWidget() = default;
    ~CRoRectWidget() override = default;

    uint32_t GetClassTag() override { return kRoRectWidgetClassTag; }

    virtual float GetRadius() { return radius; }
    // Each setter stores its value unchecked, then ApplyChange(rebuild, present).
    [[nodiscard]] virtual zResult SetRadius(float value, int32_t rebuild, int32_t present);
    virtual float GetBorderWidth() { return borderWidth; }
    [[nodiscard]] virtual zResult SetBorderWidth(float value, int32_t rebuild, int32_t present);
    virtual float GetBarHeight() { return barHeight; }
    [[nodiscard]] virtual zResult SetBarHeight(float value, int32_t rebuild, int32_t present);
    virtual CPixel GetBorderColour() { return borderColour; }
    [[nodiscard]] virtual zResult SetBorderColour(const CPixel& value, int32_t rebuild, int32_t present);
    virtual uint32_t GetCornerMask() { return cornerMask; }
    [[nodiscard]] virtual zResult SetCornerMask(uint32_t mask, int32_t rebuild, int32_t present);
    [[nodiscard]] virtual zResult AddCorners(uint32_t bits, int32_t rebuild, int32_t present);
    [[nodiscard]] virtual zResult RemoveCorners(uint32_t bits, int32_t rebuild, int32_t present);
    // The widget colour through the coloured widget's setter, then ApplyChange.
    [[nodiscard]] virtual zResult SetFillColour(const CPixel& value, int32_t rebuild, int32_t present);

    // With rebuild, a fresh image of the widget's size is rendered and the effects are
    // applied again (the first failure is returned); then the bounds are marked dirty
    // and, with present, shown.
    [[nodiscard]] zResult ApplyChange(int32_t rebuild, int32_t present);

    // The image is always the painted shape: these change nothing and answer 0.
    [[nodiscard]] zResult SetImage(CImage* image, int32_t sizeToImage, int32_t redraw) override;
    [[nodiscard]] zResult SetImageList(zCImageList* list) override;
    [[nodiscard]] zResult SetImageIndex(int32_t index, int32_t sizeToImage, int32_t redraw) override;
    [[nodiscard]] zResult NextImage(int32_t sizeToImage, int32_t redraw) override;
    // Paints the shape into the image; with rounded corners the image is then kept
    // run-length coded.
    [[nodiscard]] zResult RenderContent() override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;

    // The shape chunks; others go to the coloured widget's parser, so image chunks are
    // refused.
    [[nodiscard]] static zResult ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                            CWidgetDataHolder* holder);
    static CRoRectWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CRoRectWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    float radius = 20.0f;
    float borderWidth = 0.0f;
    float barHeight = 0.0f;
    CPixel borderColour = 0xFF000000u;
    uint32_t cornerMask = kCornerTopLeft | kCornerTopRight | kCornerBottomLeft | kCornerBottomRight;
};

// The coverage (0..255 for f in 0..1) of a fractional length: f × 255 rounded half
// away from zero.
int32_t CoverageOf(float f);
