#pragma once
// The widget that has a colour: it paints its bounds in that colour, plainly or
// through one of the layer blend modes, and is the base of every widget that paints
// something of its own. Its data block adds the colour and the widget's effects.

#include <cstdint>

#include "framework/imaging/pixel/CPixel.h"
#include "framework/widgets/widget/CWidget.h"

// 'cowg'
constexpr uint32_t kCoWidgetClassTag = 0x636F7767;

// The colour drawn at opacity 0..255: its red, green and blue, and as alpha the top
// byte of the 32-bit product (colour >> 8) * (opacity + 1). Carries out of the red and
// green bytes may add 1 to the alpha; drawings rely on that exact value.
inline CPixel EffectiveColour(CPixel colour, int32_t opacity) {
    const uint32_t product = (colour >> 8) * uint32_t(opacity + 1);
    return (colour & 0x00FFFFFFu) | (product & 0xFF000000u);
}

class CCoWidget : public CWidget {
public:
    CCoWidget();
    ~CCoWidget() override = default;

    uint32_t GetClassTag() override { return kCoWidgetClassTag; }

    // Stores a changed colour and marks the bounds dirty; presents when redraw is set.
    [[nodiscard]] virtual zResult SetColour(const CPixel& colour, int32_t redraw);
    virtual CPixel GetColour() { return colour; }
    virtual int32_t GetBlendMode() { return blendMode; }
    // The same for the blend mode (0 plain, 1..27 a layer mode), stored unchecked.
    [[nodiscard]] virtual zResult SetBlendMode(int32_t mode, int32_t redraw);

    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;
    // 1 when the opacity reaches the hit threshold, wherever the point is.
    int32_t HitTest(zCPoint* point) override;
    // The colour's alpha (255 when opaque) over the widget-sized top-left part.
    [[nodiscard]] zResult RenderAlphaMask(CImage8* target) override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;

    // The colour and the five effect tags; others go to CWidget's parser.
    [[nodiscard]] static zResult ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                            CWidgetDataHolder* holder);

    static CCoWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CCoWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    CPixel colour = 0xFFFFFFFFu;
    int32_t blendMode = 0;
};

// Fills the area of the alpha target from (0, 0) to the smaller of each size with the
// value; kOutOfMemory when no pixel is reachable, 0 for an empty area.
[[nodiscard]] zResult FillAlphaMask(CImage8* target, int32_t width, int32_t height, uint8_t value);
// 1 for a target alpha masks may be written into: present, valid and not coded.
bool IsUsableMaskTarget(CImage8* target);
