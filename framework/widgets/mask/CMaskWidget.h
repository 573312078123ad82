#pragma once
// The coloured widget that paints its colour through an 8-bit mask, unscaled at its
// top-left corner: each mask byte is the colour's opacity there. The mask comes from
// the resource file, the shared images or a cell of a mask list, with the image
// widget's ownership rule (held objects are never deleted here).

#include <cstdint>

#include "framework/core/text/zCString.h"
#include "framework/widgets/coloured/CCoWidget.h"

class zCImageList8;

// 'mkwg'
constexpr uint32_t kMaskWidgetClassTag = 0x6D6B7767;

class CMaskWidget : public CCoWidget {
public:
    struct CMaskWidgetDataHolder : CWidgetDataHolder {
        int32_t listIndex = 0;
        zCString imageName;
        zCString listName;
        int32_t shared = 0;
        int32_t sizeToImage = 0;
    };

    CMaskWidget() = default;
    ~CMaskWidget() override;

    uint32_t GetClassTag() override { return kMaskWidgetClassTag; }

    [[nodiscard]] virtual zResult SizeToImage(int32_t redraw);
    // kBadParameter for a null or invalid mask; else it replaces the current one (copied
    // at the widget's size when scale-to-widget is set).
    [[nodiscard]] virtual zResult SetImage(CImage8* mask, int32_t sizeToImage, int32_t redraw);
    [[nodiscard]] virtual zResult SetImageList(zCImageList8* list);
    [[nodiscard]] virtual zResult SetImageIndex(int32_t index, int32_t sizeToImage, int32_t redraw);
    [[nodiscard]] virtual zResult NextImage(int32_t sizeToImage, int32_t redraw);
    // Fills the mask with the colour's alpha; the text widget renders text instead.
    [[nodiscard]] virtual zResult RenderContent();
    [[nodiscard]] virtual zResult CompressImage();
    [[nodiscard]] virtual zResult DecompressImage();
    virtual CImage8* GetImage() { return mask; }
    // The list's current cell, 0 without a list.
    virtual int32_t GetImageIndex();
    virtual zCImageList8* GetImageList() { return list; }
    virtual int32_t GetScaleToWidget() { return scaleToWidget; }
    virtual void SetScaleToWidget(int32_t flag) { scaleToWidget = flag; }
    virtual int32_t IsImageCompressed();
    [[nodiscard]] virtual zResult RefreshEffects(int32_t redraw);

    [[nodiscard]] zResult SizeImageToWidget() override;
    [[nodiscard]] zResult ApplyEffect(CWidgetEffectBase* effect, int32_t redraw) override;
    [[nodiscard]] zResult RenderAlphaMask(CImage8* target) override;
    int32_t HitTest(zCPoint* point) override;
    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;

    [[nodiscard]] static zResult ParseImageChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                                 CWidgetDataHolder* holder);
    static CMaskWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CMaskWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    CImage8* mask = nullptr;
    zCImageList8* list = nullptr;
    int32_t scaleToWidget = 0;

private:
    [[nodiscard]] zResult ShowNewMask(int32_t redraw);
};
