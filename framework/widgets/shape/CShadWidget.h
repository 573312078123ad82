#pragma once
// The coloured widget that paints its colour with an alpha fading out toward chosen
// sides along a Gaussian curve: a soft shadow without an image. The fade is separable,
// one factor per column and one per row, multiplied for each pixel. Only the colour's
// red, green and blue are used.

#include <cstdint>

#include "framework/core/base/CMemBlockT.h"
#include "framework/widgets/coloured/CCoWidget.h"

// 'shwg'
constexpr uint32_t kShadWidgetClassTag = 0x73687767;

// Sides the shadow fades toward.
enum : uint32_t {
    kShadowTop = 1,
    kShadowBottom = 2,
    kShadowLeft = 4,
    kShadowRight = 8,
};

class CShadWidget : public CCoWidget {
public:
    CShadWidget();
    ~CShadWidget() override = default;

    uint32_t GetClassTag() override { return kShadWidgetClassTag; }

    virtual uint32_t GetSides() { return sides; }
    // Each stores, marks the profiles stale and invalidates the bounds.
    [[nodiscard]] virtual zResult SetSides(uint32_t mask, int32_t redraw);
    [[nodiscard]] virtual zResult AddSides(uint32_t bits, int32_t redraw);
    [[nodiscard]] virtual zResult RemoveSides(uint32_t bits, int32_t redraw);
    virtual float GetRadius() { return radius; }
    // Below 0 the fade spans the whole width or height; else sigma is this many pixels.
    [[nodiscard]] virtual zResult SetRadius(float value, int32_t redraw);
    // Both profiles for the current size; 0 and still stale below 1 × 1, kOutOfMemory
    // when a profile cannot be had.
    [[nodiscard]] virtual zResult RebuildFalloff();

    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;
    [[nodiscard]] zResult SizeImageToWidget() override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;

    [[nodiscard]] static zResult ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                            CWidgetDataHolder* holder);
    static CShadWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CShadWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    uint32_t sides = kShadowBottom;
    CMemBlockT<float> horizontal;
    CMemBlockT<float> vertical;
    int32_t stale = 1;
    float radius = -1.0f;

private:
    [[nodiscard]] zResult Invalidated(int32_t redraw);
};

// One profile of n factors fading toward index 0 (near) and/or index n - 1 (far).
void FillShadowProfile(float* profile, int32_t n, bool near, bool far, float radius);
