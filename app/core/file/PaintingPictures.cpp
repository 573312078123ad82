#include "app/core/file/PaintingPictures.h"

#include "app/core/backdrop/PaneRoles.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/imagefiles/ImageStreams.h"

namespace {

// Reference records are followed into records nested this deep, as their reader does.
constexpr int32_t kDeepestReference = 8;

// A reference picture and the tracing image are kept as 32-bit pixels, a grain as
// 8-bit levels.
int64_t BytesPerPixel(PaintingPicture kind) { return kind == PaintingPicture::kGrain ? 1 : 4; }

}  // namespace

zResult CPaintingPictures::CountReference() {
    return ++references_ > kPaintingMostReferences ? kOutOfRange : kSuccess;
}

zResult CPaintingPictures::Add(PaintingPicture kind, int64_t width, int64_t height) {
    // Both sides are within the decoders' limits, so the product cannot overflow.
    bytes_ += width * height * BytesPerPixel(kind);
    return bytes_ > kPaintingPicturesBudget ? kOutOfRange : kSuccess;
}

zResult CPaintingPictures::AddPicture(zCStream& file, int64_t position, int64_t size, PaintingPicture kind) {
    zCStreamView picture(&file, position, size);
    int64_t width = 0;
    int64_t height = 0;
    const zResult sized = ReadImageSize(&picture, width, height);
    // A header beyond the decoders' own limits is larger than any budget.
    if (sized == kOutOfRange) return kOutOfRange;
    if (sized != kSuccess) return kSuccess;
    return Add(kind, width, height);
}

zResult CPaintingPictures::WeighReference(zCStream& file, int64_t position, int64_t size, int32_t depth) {
    return WalkNestedChunks(file, position, size, [&](uint32_t tag, int64_t at, int64_t nested) -> zResult {
        if (tag == kTag3500 && depth < kDeepestReference) return WeighReference(file, at, nested, depth + 1);
        if (tag == kTag3501) return AddPicture(file, at, nested, PaintingPicture::kReference);
        return kSuccess;
    });
}

zResult CPaintingPictures::Weigh(zCStream& file, uint32_t tag, int64_t position, int64_t size) {
    switch (tag) {
        case kTag3011:
            return AddPicture(file, position, size, PaintingPicture::kTracing);
        case kTag3500:
            if (zResult r = CountReference()) return r;
            return WeighReference(file, position, size, 0);
        case kTag3086:
            return WalkNestedChunks(file, position, size, [&](uint32_t nestedTag, int64_t at, int64_t nested) {
                return nestedTag == kTagLayerGrainPng ? AddPicture(file, at, nested, PaintingPicture::kGrain)
                                                      : kSuccess;
            });
        default:
            return kSuccess;
    }
}

zResult CPaintingPictures::WeighPainting(const zCArray<CBackdropPane*>& references, CCanvas* canvas, bool withTracing) {
    for (int32_t i = 0; i < references.size; ++i) {
        if (zResult r = CountReference()) return r;
        CReferenceRole* reference = PaneRole<CReferenceRole>(references.data[i]);
        const zCPoint size = reference ? reference->PictureSize() : zCPoint(0, 0);
        if (zResult r = Add(PaintingPicture::kReference, size.x, size.y)) return r;
    }
    if (!canvas) return kSuccess;
    if (withTracing && canvas->tracingImage)
        if (zResult r = Add(PaintingPicture::kTracing, canvas->tracingImage->width, canvas->tracingImage->height))
            return r;
    CLayerManager& layers = canvas->layerManager;
    for (int32_t i = 0; i < layers.CountAll(); ++i) {
        CLayerBase* layer = layers.GetLayer(i);
        if (!layer || layer->GetKind() != kLayerKindPaint) continue;
        const CImage8* grain = static_cast<CLayer*>(layer)->GetGrainImage();
        if (grain)
            if (zResult r = Add(PaintingPicture::kGrain, grain->width, grain->height)) return r;
    }
    return kSuccess;
}
