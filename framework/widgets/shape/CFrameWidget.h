#pragma once
// The coloured widget whose area is split into two disjoint sets of rectangles: the
// frame, painted in the frame colour, and the interior, painted in the widget colour.
// Callers add and remove frame rectangles (borders, outlines, separators) without
// child widgets. After every size change the interior is the widget's rectangle minus
// the frame.

#include <cstdint>

#include "framework/imaging/draw/CRegion.h"
#include "framework/widgets/coloured/CCoWidget.h"

// 'fmwg'
constexpr uint32_t kFrameWidgetClassTag = 0x666D7767;

class CFrameWidget : public CCoWidget {
public:
    CFrameWidget() = default;
    ~CFrameWidget() override = default;

    uint32_t GetClassTag() override { return kFrameWidgetClassTag; }

    // Stores the colour and invalidates the bounds (also when unchanged).
    [[nodiscard]] virtual zResult SetFrameColour(const CPixel& value, int32_t redraw);
    virtual CPixel GetFrameColour() { return frameColour; }
    // When set (the default) a size change drops every frame rectangle; when clear
    // they keep their positions.
    virtual void SetClearOnResize(int32_t flag) { clearOnResize = flag; }
    // Rectangles in the widget's own coordinates move between the two regions;
    // kOutOfMemory when a region runs out of memory.
    [[nodiscard]] virtual zResult AddFrameRect(const zCRect& r, int32_t redraw);
    [[nodiscard]] virtual zResult RemoveFrameRect(const zCRect& r, int32_t redraw);
    // The whole widget becomes interior.
    [[nodiscard]] virtual zResult ClearFrame(int32_t redraw);

    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;
    [[nodiscard]] zResult SizeImageToWidget() override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;

    [[nodiscard]] static zResult ParseChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                            CWidgetDataHolder* holder);
    static CFrameWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CFrameWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    CPixel frameColour = 0xFF000000u;
    CRegion frame;
    CRegion interior;
    int32_t clearOnResize = 1;

private:
    [[nodiscard]] zResult ResetInterior();
    // Takes the rectangle out of one region and into the other, then invalidates it; a
    // failure leaves it taken out of the first.
    [[nodiscard]] zResult MoveRect(CRegion& from, CRegion& to, const zCRect& r, int32_t redraw);
};
