#pragma once
// The coloured widget that shows a 32-bit image, unscaled at its top-left corner: from
// the resource file, from the application's shared images, or as one cell of an image
// list. It can also paint its own image, cross-fade two images into it and keep it
// run-length coded. An image or list whose held mark is set belongs to a pool or list
// and is never deleted here; any other is deleted when replaced and with the widget.

#include <cstdint>

#include "framework/core/text/zCString.h"
#include "framework/widgets/coloured/CCoWidget.h"

class zCImageList;

// 'imwg'
constexpr uint32_t kImWidgetClassTag = 0x696D7767;

class CImWidget : public CCoWidget {
public:
    struct CImWidgetDataHolder : CWidgetDataHolder {
        int32_t listIndex = 0;
        zCString imageName;
        zCString listName;
        int32_t shared = 0;
        int32_t sizeToImage = 0;
    };

    CImWidget() = default;
    ~CImWidget() override;

    uint32_t GetClassTag() override { return kImWidgetClassTag; }

    [[nodiscard]] virtual zResult SizeToImage(int32_t redraw);
    // kBadParameter for a null or invalid image; else the image replaces the current one
    // (copied at the widget's size when scale-to-widget is set).
    [[nodiscard]] virtual zResult SetImage(CImage* image, int32_t sizeToImage, int32_t redraw);
    [[nodiscard]] virtual zResult SetImageList(zCImageList* list);
    [[nodiscard]] virtual zResult SetImageIndex(int32_t index, int32_t sizeToImage, int32_t redraw);
    [[nodiscard]] virtual zResult NextImage(int32_t sizeToImage, int32_t redraw);
    // Fills the image with the opaque colour; subclasses render their own content.
    [[nodiscard]] virtual zResult RenderContent();
    [[nodiscard]] virtual zResult CompressImage();
    [[nodiscard]] virtual zResult DecompressImage();
    // Mixes a and b at t (0 gives a, 1 gives b) into the widget's own image.
    [[nodiscard]] virtual zResult CrossFade(CImage* a, CImage* b, float t, int32_t refresh, int32_t redraw);
    [[nodiscard]] virtual zResult CrossFadeCells(int32_t indexA, int32_t indexB, float t, int32_t refresh,
                                                 int32_t redraw);
    virtual CImage* GetImage() { return image; }
    virtual int32_t GetImageIndex() { return list ? cellIndex : 0; }
    virtual zCImageList* GetImageList() { return list; }
    virtual int32_t GetScaleToWidget() { return scaleToWidget; }
    virtual void SetScaleToWidget(int32_t flag) { scaleToWidget = flag; }
    virtual int32_t IsImageCompressed();
    [[nodiscard]] virtual zResult RefreshEffects(int32_t redraw);

    [[nodiscard]] zResult SetSize(int32_t width, int32_t height, int32_t redraw) override;
    [[nodiscard]] zResult SetSize(const zCPoint& size, int32_t redraw) override {
        return SetSize(size.x, size.y, redraw);
    }
    [[nodiscard]] zResult SizeImageToWidget() override;
    [[nodiscard]] zResult ApplyEffect(CWidgetEffectBase* effect, int32_t redraw) override;
    [[nodiscard]] zResult RenderAlphaMask(CImage8* target) override;
    int32_t HitTest(zCPoint* point) override;
    [[nodiscard]] zResult Draw(const zCRect& area, CImage* target, int32_t opacity) override;
    [[nodiscard]] zResult ReadData(zCStream* stream) override;

    [[nodiscard]] static zResult ParseImageChunk(CWidget* widget, CChunkTag tag, zCMemFile* stream,
                                                 CWidgetDataHolder* holder);
    static CImWidget* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CImWidget* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    CImage* image = nullptr;
    zCImageList* list = nullptr;
    int32_t cellIndex = 0;
    int32_t scaleToWidget = 0;

protected:
    // Gives the widget an own image of its size (made, or resized with its content
    // lost); `changed` tells whether it was. kOutOfMemory when the pixels cannot be had.
    [[nodiscard]] zResult FitOwnImage(bool* changed);

private:
    void ReleaseImage();
    [[nodiscard]] zResult ShowNewImage(int32_t redraw);
};

// The coverage mix of two straight-alpha pixels at weight k (0..255) of b.
CPixel CrossFadePixel(CPixel a, CPixel b, int32_t k);
