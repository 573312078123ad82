#include "app/core/file/PaintingPictures.h"

#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/PaneRoles.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerBase.h"
#include "app/paint/layer/CSystemLayerClipboard.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/imagefiles/ImageStreams.h"

namespace {

// Reference records are followed into records nested this deep, as their reader does.
constexpr int32_t kDeepestReference = 8;

// A reference picture and the tracing image are kept as 32-bit pixels, a grain as
// 8-bit levels, a stencil's shape as 8-bit levels with its halved copies beside it.
int64_t BytesPerPixel(PaintingPicture kind) {
    switch (kind) {
        case PaintingPicture::kGrain:
            return 1;
        case PaintingPicture::kStencil:
            return 2;
        default:
            return 4;
    }
}

PaintingLimits gLimits;

// The grain the change gives the layer, in place of `grain`, when it replaces the layer's;
// false when the change takes the layer away.
bool ReplacedGrain(const CPaintingChange& change, const void* layer, zCPoint& grain) {
    if (layer == change.grainLayer) grain = zCPoint(change.grainWidth, change.grainHeight);
    for (int32_t i = 0; change.replacedGrains && i < change.replacedCount; ++i) {
        const CLayerGrain& replaced = change.replacedGrains[i];
        if (replaced.layer != layer) continue;
        if (replaced.removed) return false;
        grain = replaced.grain;
    }
    return true;
}

// Whether the tracing picture's header names a size the reader takes (CCanvas::
// LoadKeptTracingPicture): one beyond the decoders' limits or the reader's is passed
// over unread. One whose header cannot be read is left to the weighing of pictures.
bool TracingPictureTaken(zCStream& file, int64_t position, int64_t size) {
    zCStreamView picture(&file, position, size);
    int64_t width = 0;
    int64_t height = 0;
    const zResult sized = ReadImageSize(&picture, width, height);
    if (sized == kOutOfRange) return false;
    if (sized != kSuccess) return true;
    constexpr int32_t kSide = CLayer::kLargestPaintingSide;
    return PictureWithin(width, height, CCanvas::kTracingLargestSide, CCanvas::TracingPixelsFor(kSide, kSide));
}

static_assert(CLayer::kLargestPaintingSide == CPGXBackbone::kMaxCanvasSide,
              "a layer read keeps the grains of the largest painting");
static_assert(kPastedImageMostWork == kPaintingPicturesBudget + kPaintingDecodeAllowance,
              "a paste's decoder holds no more than any other door's");

}  // namespace

const PaintingLimits& CurrentPaintingLimits() { return gLimits; }

ScopedPaintingLimits::ScopedPaintingLimits(const PaintingLimits& limits) : saved_(gLimits) { gLimits = limits; }

ScopedPaintingLimits::~ScopedPaintingLimits() { gLimits = saved_; }

zResult CPaintingPictures::CountReference() {
    return ++references_ > gLimits.mostReferences ? kOutOfRange : kSuccess;
}

zResult CPaintingPictures::CountStencil() { return ++stencils_ > gLimits.mostStencils ? kOutOfRange : kSuccess; }

zCString CPaintingPictures::PassedLimitText(uint32_t budgetText) const {
    uint32_t id = budgetText;
    int64_t limit = gLimits.budget >> 20;
    if (references_ > gLimits.mostReferences) {
        id = kTooManyReferencesStringId;
        limit = gLimits.mostReferences;
    } else if (stencils_ > gLimits.mostStencils) {
        id = kTooManyStencilsStringId;
        limit = gLimits.mostStencils;
    }
    zCString text = PresetStringField(id);
    zCString number;
    number.FromInt(static_cast<int32_t>(limit));
    text.Replace(zCString(u"^1"), number);
    return text;
}

zResult CPaintingPictures::Add(PaintingPicture kind, int64_t width, int64_t height) {
    // A Photoshop header's sides take up to 32 bits each: bytes past what 64 bits hold,
    // beside those counted before, count as the most there is.
    const int64_t perPixel = BytesPerPixel(kind);
    if (width > 0 && height > (INT64_MAX - bytes_) / perPixel / width) {
        bytes_ = INT64_MAX;
    } else {
        bytes_ += width * height * perPixel;
    }
    return OverBudget();
}

zResult CPaintingPictures::OverBudget() const {
    if (bytes_ > gLimits.budget) return kOutOfRange;
    return bytes_ + work_ > gLimits.budget + gLimits.decodeAllowance ? kOutOfRange : kSuccess;
}

zResult CPaintingPictures::ReadDecodeCost(zCStream& picture, PaintingPicture kind, int64_t& width,
                                          int64_t& height, int64_t& work) {
    // References and the tracing image are decoded into 32-bit pixels, grains and shapes
    // into 8-bit levels.
    const int32_t bits = kind == PaintingPicture::kReference || kind == PaintingPicture::kTracing ? 32 : 8;
    int64_t cost = 0;
    work = 0;
    if (zResult r = ReadImageCost(&picture, bits, width, height, cost)) return r;
    // A picture whose bytes pass 64 bits (as a Photoshop header's sides may name) is
    // beyond any budget, as one beyond the decoders' own limits is.
    if (cost == INT64_MAX) return kOutOfRange;
    work = cost - width * height * (bits / 8);
    return kSuccess;
}

void CPaintingPictures::AddWork(int64_t work) {
    if (work > work_) work_ = work;
}

zResult CPaintingPictures::AddPicture(zCStream& file, int64_t position, int64_t size, PaintingPicture kind) {
    zCStreamView picture(&file, position, size);
    int64_t width = 0;
    int64_t height = 0;
    int64_t work = 0;
    const zResult sized = ReadDecodeCost(picture, kind, width, height, work);
    // A header beyond the decoders' own limits is larger than any budget.
    if (sized == kOutOfRange) return kOutOfRange;
    if (sized != kSuccess) return kSuccess;
    AddWork(work);
    return Add(kind, width, height);
}

zResult CPaintingPictures::WeighReference(zCStream& file, int64_t position, int64_t size, int32_t depth) {
    return WalkNestedChunks(file, position, size, [&](uint32_t tag, int64_t at, int64_t nested) -> zResult {
        if (tag == kTag3500 && depth < kDeepestReference) return WeighReference(file, at, nested, depth + 1);
        if (tag == kTag3501) return AddPicture(file, at, nested, PaintingPicture::kReference);
        return kSuccess;
    });
}

zResult CPaintingPictures::EndLayer() {
    if (!inPaintLayer_) return kSuccess;
    inPaintLayer_ = false;
    return ownGrain_ ? kSuccess : Add(PaintingPicture::kGrain, layerGrain_.x, layerGrain_.y);
}

zResult CPaintingPictures::WeighLayer(zCStream& file, int64_t position, int64_t size) {
    zCStreamView record(&file, position, size);
    // The layer's own walk, so that every grain it decodes is weighed wherever it sits;
    // a grain larger than any layer keeps is dropped by the read and weighs nothing.
    // Where the walk stops the read stops too.
    (void)CLayer::WalkGrains(&record, size, [&](int64_t at, int64_t bytes) -> zResult {
        zCStreamView picture(&record, at, bytes);
        int64_t width = 0;
        int64_t height = 0;
        int64_t work = 0;
        if (ReadDecodeCost(picture, PaintingPicture::kGrain, width, height, work) != kSuccess) return kSuccess;
        if (!CLayer::KeepsGrain(width, height)) return kSuccess;
        AddWork(work);
        ownGrain_ = true;
        layerGrain_ = zCPoint(static_cast<int32_t>(width), static_cast<int32_t>(height));
        return Add(PaintingPicture::kGrain, width, height);
    });
    return OverBudget();
}

zResult CPaintingPictures::WeighStencil(zCStream& file, int64_t position, int64_t size) {
    zCStreamView record(&file, position, size);
    bool counted = false;
    // The stencil reader's own walk: each shape it meets is decoded in turn.
    (void)WalkStencilRecord(record, size, [&](uint32_t tag, int64_t bytes) -> zResult {
        if (tag != kTagStencilShape) return kSuccess;
        int64_t at = 0;
        if (zResult r = record.GetPosition64(&at)) return r;
        if (!counted) {
            counted = true;
            if (zResult r = CountStencil()) return r;
        }
        // A shape the reader cannot decode weighs nothing; the record's next one still does.
        (void)AddPicture(record, at, bytes, PaintingPicture::kStencil);
        return OverBudget();
    });
    if (zResult r = OverBudget()) return r;
    return stencils_ > gLimits.mostStencils ? kOutOfRange : kSuccess;
}

zResult CPaintingPictures::Weigh(zCStream& file, uint32_t tag, int64_t position, int64_t size) {
    switch (tag) {
        case kTag3011:
            // A tracing picture the reader passes over unread weighs nothing.
            if (!TracingPictureTaken(file, position, size)) return kSuccess;
            return AddPicture(file, position, size, PaintingPicture::kTracing);
        case kTag3500:
            if (zResult r = CountReference()) return r;
            return WeighReference(file, position, size, 0);
        case kTag3800:
            return WeighStencil(file, position, size);
        case kTag3086: {
            if (zResult r = EndLayer()) return r;
            // The painting's first paint layer is its own, holding the painting's first
            // grain; each later one is given the grain of the paint layer below it.
            if (!firstLayerMet_) layerGrain_ = defaultGrain_;
            firstLayerMet_ = true;
            inPaintLayer_ = true;
            ownGrain_ = false;
            return WeighLayer(file, position, size);
        }
        case kTag3301:
            // A marker's header reads no grain, nor does a header chunk after it.
            return EndLayer();
        case kTag3302:
            // A header chunk reads into the layer read last.
            return inPaintLayer_ ? WeighLayer(file, position, size) : kSuccess;
        default:
            return kSuccess;
    }
}

zResult CPaintingPictures::Finish() {
    if (zResult r = EndLayer()) return r;
    // A file without a paint layer keeps the painting's own with its first grain.
    if (!firstLayerMet_) {
        firstLayerMet_ = true;
        return Add(PaintingPicture::kGrain, defaultGrain_.x, defaultGrain_.y);
    }
    return kSuccess;
}

zResult CPaintingPictures::WeighPainting(const zCArray<CBackdropPane*>& references, CCanvas* canvas, bool withTracing,
                                         const zCArray<zCPoint>* stencils, const CPaintingChange* change) {
    for (int32_t i = 0; i < references.size; ++i) {
        if (zResult r = CountReference()) return r;
        CReferenceRole* reference = PaneRole<CReferenceRole>(references.data[i]);
        const zCPoint size = reference ? reference->PictureSize() : zCPoint(0, 0);
        if (zResult r = Add(PaintingPicture::kReference, size.x, size.y)) return r;
    }
    for (int32_t i = 0; stencils && i < stencils->size; ++i) {
        if (zResult r = CountStencil()) return r;
        if (zResult r = Add(PaintingPicture::kStencil, stencils->data[i].x, stencils->data[i].y)) return r;
    }
    if (!canvas) return kSuccess;
    if (withTracing && canvas->tracingImage)
        if (zResult r = Add(PaintingPicture::kTracing, canvas->tracingImage->width, canvas->tracingImage->height))
            return r;
    // Each paint layer writes its grain and reads it back as its own; one without a grain
    // is given, when read back, the grain of the paint layer below it.
    CLayerManager& layers = canvas->layerManager;
    zCPoint below = defaultGrain_;
    for (int32_t i = 0; i < layers.CountAll(); ++i) {
        CLayerBase* layer = layers.GetLayer(i);
        if (!layer || layer->GetKind() != kLayerKindPaint) continue;
        const CImage8* held = static_cast<CLayer*>(layer)->GetGrainImage();
        zCPoint grain = held ? zCPoint(held->width, held->height) : zCPoint(0, 0);
        if (change && !ReplacedGrain(*change, layer, grain)) continue;
        if (grain.x > 0 && grain.y > 0) below = grain;
        if (zResult r = Add(PaintingPicture::kGrain, below.x, below.y)) return r;
    }
    return kSuccess;
}

zResult CPaintingPictures::Join(const CPaintingPictures& other) {
    references_ += other.references_;
    stencils_ += other.stencils_;
    bytes_ += other.bytes_;
    AddWork(other.work_);
    if (references_ > gLimits.mostReferences || stencils_ > gLimits.mostStencils) return kOutOfRange;
    return OverBudget();
}
