// Writing the painting file: the header, then every chunk in its order. Records are
// built in one reused memory stream and written as one data chunk each; layers, panes
// and stencils write their own containers. The file is written beside its target and
// replaces it only when whole.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/PaneRoles.h"
#include "app/core/file/FileProgress.h"
#include "app/core/file/LayeredPsd.h"
#include "app/core/file/PaintingFile.h"
#include "app/core/stencil/CStencilHandle.h"
#include "app/core/swatch/CSwatchInfo.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/paint/render/CKV3Renderer.h"
#include "app/tools/base/CToolBase.h"
#include "framework/FileIO/types/zCFTypeList.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/app/zCAppServices.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zChunk.h"
#include "framework/core/text/zCStringTable.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/transform/ImageScale.h"

namespace {

// A count the root answers; 65536 or more (or no answer) counts as 0.
int32_t RootCount(int32_t answered) { return answered < 0 || answered >= 65536 ? 0 : answered; }

// One memory stream for the records: each is written as one data chunk, and the
// stream is emptied again (a fresh 2048-byte block) afterwards.
class RecordChunks {
public:
    // Whether the stream could be made: memory may have run out emptying it.
    zResult Ready() const { return memory_ && memory_->GetBlock() ? kSuccess : kOutOfMemory; }
    zCMemFile& Memory() { return *memory_; }

    zResult Write(zCStream* file, uint32_t tag) {
        const int64_t size = memory_->GetSize();
        zResult result = size > INT32_MAX ? kOutOfMemory : kSuccess;
        if (result == kSuccess)
            result = WriteDataChunk(file, tag, memory_->GetBlock()->data, static_cast<int32_t>(size));
        Reset();
        return result;
    }
    void Reset() { memory_ = std::make_unique<zCMemFile>(); }

private:
    std::unique_ptr<zCMemFile> memory_ = std::make_unique<zCMemFile>();
};

bool HasPixels(const CImage* image) { return image && image->pixels && image->width > 0 && image->height > 0; }

// The image as PNG into the memory stream; its bytes stay there.
zResult EncodePng(zCMemFile& memory, CImage& image) { return SaveImageToMemFile(&memory, image, zCString(u"PNG")); }

zResult WriteDocumentRecord(zCStream* record, const zCString& name, const CProjectInfo& project) {
    zResult result = kSuccess;
    for (int32_t i = 0; result == kSuccess && i < name.Length(); ++i)
        result = record->WriteU16(static_cast<uint16_t>(name[i]));
    if (result == kSuccess) result = record->WriteU16(0);
    if (result == kSuccess) result = record->WriteI32(project.width);
    if (result == kSuccess) result = record->WriteI32(project.height);
    return result;
}

}  // namespace

void PaintingThumbnailSize(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight) {
    double s = std::max(static_cast<double>(width) / kPaintingThumbnailSide,
                        static_cast<double>(height) / kPaintingThumbnailSide);
    if (!(s > 1.0)) s = 1.0;
    outWidth = static_cast<int32_t>(std::round(width / s));
    outHeight = static_cast<int32_t>(std::round(height / s));
}

zCString PaintingHeaderLine2() {
    zCAppServices* app = gApplication.Get();
    zCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetStringField(kPaintingHeaderStringId, 0) : zCString(u"");
}

namespace {

// Steps a paint layer's Write advances its progress by: 1 when its planes are measured,
// then 4, 2, 2, 1 and 1 as they are written.
constexpr int32_t kLayerWriteSteps = 11;

// Each piece of the save weighs the bytes it handles: a picture its pixels' bytes, a
// paint layer its cells' bytes; records weigh little. The last share is the sync and
// rename that make the file whole.
constexpr double kRecordWork = 4096.0;
constexpr double kCellBytes = 10.0;
constexpr double kCommitShare = 0.02;

double PictureWork(int64_t width, int64_t height, int64_t bytesPerPixel) {
    return width > 0 && height > 0 ? static_cast<double>(width) * static_cast<double>(height) * bytesPerPixel : 0.0;
}

// The save's share of the work done so far, told to the progress bar (when there is one).
class SaveWork {
public:
    SaveWork(zCProgress* progress, CFileProgress* bar) : progress_(progress), bar_(bar) {}

    void SetTotal(double total) { total_ = total / (1.0 - kCommitShare); }

    // A piece of `work` begins: pictures coded meanwhile move the bar through its share.
    void Begin(double work) {
        from_ = Fraction(done_);
        done_ += work;
        if (bar_) bar_->Span(from_, Fraction(done_));
    }
    // The piece has ended.
    void End() {
        if (!bar_) return;
        bar_->Span(0.0, 0.0);
        bar_->Report(Fraction(done_));
    }
    // A paint layer advances the progress object itself by kLayerWriteSteps: its steps
    // are set to span the layer's share, and the pictures it codes (its grain) leave the
    // bar to them.
    void BeginLayer(double work) {
        Begin(work);
        if (!bar_ || !progress_) return;
        bar_->Span(0.0, 0.0);
        const double to = std::min(bar_->Mapped(Fraction(done_)), CFileProgress::kBeforeEnd);
        const double from =
            std::max(bar_->Mapped(from_), progress_->fraction < 0.0f ? 0.0 : static_cast<double>(progress_->fraction));
        if (to <= from) return;
        const double total = kLayerWriteSteps / (to - from);
        if (!(total < 0x40000000)) return;
        (void)progress_->SetStep(static_cast<int32_t>(std::ceil(from * total)), static_cast<int32_t>(total));
    }

private:
    double Fraction(double done) const { return total_ > 0.0 ? done / total_ : 0.0; }

    zCProgress* progress_;
    CFileProgress* bar_;
    double total_ = 0.0;
    double done_ = 0.0;
    double from_ = 0.0;
};

class PaintingWriter {
public:
    // The document record carries `name`. Without a progress and bar, the work is told
    // to no one.
    PaintingWriter(CPGXBackbone& backbone, const zCString& name, zCStream* file, zCProgress* progress,
                   CFileProgress* bar)
        : backbone_(backbone),
          name_(name),
          canvas_(*backbone.GetCanvas()),
          file_(file),
          progress_(progress),
          work_(progress, bar) {}

    // The work of the whole save, weighed before it begins.
    void Weigh(int32_t references, int32_t stencils) {
        const int64_t w = canvas_.width;
        const int64_t h = canvas_.height;
        double total = kRecordWork * 3;
        if (HasPixels(canvas_.displayImage))
            total += PictureWork(canvas_.displayImage->width, canvas_.displayImage->height, 4);
        if (HasPixels(canvas_.tracingImage))
            total += PictureWork(canvas_.tracingImage->width, canvas_.tracingImage->height, 4);
        CLayerManager& layers = canvas_.layerManager;
        for (int32_t i = 0; i < layers.CountAll(); ++i) total += LayerWork(layers.GetLayer(i));
        for (int32_t i = 0; i < references; ++i) total += ReferenceWork(i);
        total += stencils * (kRecordWork + PictureWork(w, h, 1));
        work_.SetTotal(total);
    }

    // Everything after the header; the thumbnail's PNG bytes are kept for the icon.
    zResult WriteChunks(int32_t references, int32_t stencils, std::vector<uint8_t>& thumbnail) {
        zCStream* f = file_;
        CProjectInfo& project = backbone_.GetProject();
        if (zResult r = records_.Ready()) return r;
        if (zResult r = WriteDocumentRecord(&records_.Memory(), name_, project)) return r;
        if (zResult r = records_.Write(f, kTag3002)) return r;
        work_.Begin(kRecordWork);
        work_.End();
        if (zResult r = WritePictures(thumbnail)) return r;
        work_.Begin(kRecordWork);
        if (zResult r = WriteTools()) return r;
        work_.End();
        zResult r = WriteU32Chunk(f, kTag3003, backbone_.GetColour() | 0xFF000000u);
        if (r == kSuccess) r = WriteFloatChunk(f, kTag308E, backbone_.GetColourParam());
        if (r == kSuccess && backbone_.GetCurrentTool())
            r = WriteU32Chunk(f, kTag3004, static_cast<uint32_t>(backbone_.GetCurrentTool()->GetToolId()));
        if (r == kSuccess) r = WriteFloatChunk(f, kTag3083, canvas_.zoom);
        if (r == kSuccess) r = WriteFloatChunk(f, kTag3084, canvas_.rotation);
        if (r == kSuccess) r = WritePointChunk(f, kTag3085, zCPoint(canvas_.viewRect.left, canvas_.viewRect.top));
        if (r == kSuccess) r = WriteFloatChunk(f, kTag3101, project.resolution);
        if (r == kSuccess) r = WriteU32Chunk(f, kTag3400, static_cast<uint32_t>(project.units));
        if (r) return r;
        CLayerManager& layers = canvas_.layerManager;
        for (int32_t i = 0; i < layers.CountAll(); ++i) {
            CLayerBase* layer = layers.GetLayer(i);
            if (!layer) continue;
            work_.BeginLayer(LayerWork(layer));
            // A picture pasted for a transform not yet baked is written as the bake
            // would leave it untransformed: the painting's layers are read at its size.
            CPlacedLayerCells placed;
            if (zResult r = placed.Place(dynamic_cast<CLayer*>(layer), zCPoint(canvas_.width, canvas_.height)))
                return r;
            if (zResult written = layer->Write(f, 0, progress_)) return written;
            work_.End();
        }
        const int32_t count = layers.CountAll();
        int32_t current = layers.currentIndex;
        current = current > count - 1 ? count - 1 : current;
        current = current < 0 ? 0 : current;
        r = WriteU32Chunk(f, kTag308B, static_cast<uint32_t>(current));
        if (r == kSuccess) r = WriteU32Chunk(f, kTag300F, static_cast<uint32_t>(canvas_.tracingShown));
        if (r == kSuccess) r = WriteU32Chunk(f, kTag3010, static_cast<uint32_t>(canvas_.tracingColourPick));
        if (r == kSuccess) r = WriteU32Chunk(f, kTag3012, static_cast<uint32_t>(canvas_.tracingFitMode));
        if (r == kSuccess) r = WriteFloatChunk(f, kTag3090, canvas_.tracingOpacity);
        if (r == kSuccess) r = WriteFloatChunk(f, kTag3091, canvas_.tracingScale);
        if (r == kSuccess) r = WriteFloatChunk(f, kTag3092, canvas_.tracingValue);
        if (r == kSuccess) r = WritePointChunk(f, kTag3093, canvas_.tracingOffset);
        if (r) return r;
        if (canvas_.tracingImage) {
            work_.Begin(HasPixels(canvas_.tracingImage)
                            ? PictureWork(canvas_.tracingImage->width, canvas_.tracingImage->height, 4)
                            : 0.0);
            if (zResult r = records_.Ready()) return r;
            if (zResult encoded = EncodePng(records_.Memory(), *canvas_.tracingImage)) {
                records_.Reset();
                return encoded;
            }
            if (zResult written = records_.Write(f, kTag3011)) return written;
            work_.End();
        }
        for (int32_t i = 0; i < references; ++i) {
            work_.Begin(ReferenceWork(i));
            CBackdropPaneQuery query{i, nullptr};
            Query(MsgTo::kRoot, kMsgTransientPaneAt, &backbone_, &query);
            if (query.pane) {
                CReferenceRole* record = PaneRole<CReferenceRole>(query.pane);
                if (zResult written = record ? record->WriteChunks(f) : kBadParameter) return written;
            }
            work_.End();
        }
        for (int32_t i = 0; i < stencils; ++i) {
            work_.Begin(kRecordWork + PictureWork(canvas_.width, canvas_.height, 1));
            CStencilQuery query{i, nullptr};
            Query(MsgTo::kRoot, kMsgStencilAt, &backbone_, &query);
            if (query.stencil)
                if (zResult written = query.stencil->Save(f, 1)) return written;
            work_.End();
        }
        work_.Begin(kRecordWork);
        if (zResult written = WriteSwatchChunk(backbone_.GetSwatches(), f)) return written;
        if (CKV3Renderer* renderer = backbone_.GetRenderer())
            if (zResult written = WriteU32Chunk(f, kTag3600, renderer->lighting != 0 ? 1u : 0u)) return written;
        work_.End();
        return kSuccess;
    }

private:
    double LayerWork(CLayerBase* layer) const {
        if (!dynamic_cast<CLayer*>(layer)) return kRecordWork;
        return kRecordWork + PictureWork(canvas_.width, canvas_.height, 1) * kCellBytes;
    }

    double ReferenceWork(int32_t index) {
        CBackdropPaneQuery query{index, nullptr};
        Query(MsgTo::kRoot, kMsgTransientPaneAt, &backbone_, &query);
        CReferenceRole* record = query.pane ? PaneRole<CReferenceRole>(query.pane) : nullptr;
        const zCPoint size = record ? record->PictureSize() : zCPoint(0, 0);
        return kRecordWork + PictureWork(size.x, size.y, 4);
    }

    // The thumbnail and the composite: a picture that cannot be made leaves its chunk out
    // and the save goes on; a chunk that cannot be written fails the save, since the file
    // would hold part of it.
    zResult WritePictures(std::vector<uint8_t>& thumbnail) {
        CImage* display = canvas_.displayImage;
        if (!HasPixels(display)) return kSuccess;
        int32_t w = 0;
        int32_t h = 0;
        PaintingThumbnailSize(display->width, display->height, w, h);
        work_.Begin(PictureWork(display->width, display->height, 4));
        {
            CImage small(w, h);
            if (records_.Ready() == kSuccess && small.valid && ScaleImage(&small, display, 1) == kSuccess &&
                EncodePng(records_.Memory(), small) == kSuccess) {
                const int64_t size = records_.Memory().GetSize();
                const auto* bytes = static_cast<const uint8_t*>(records_.Memory().GetBlock()->data);
                thumbnail.assign(bytes, bytes + size);
                if (zResult written = records_.Write(file_, kTag3081)) return written;
            }
            records_.Reset();
        }
        if (records_.Ready() == kSuccess && EncodePng(records_.Memory(), *display) == kSuccess) {
            if (zResult written = records_.Write(file_, kTag3B00)) return written;
        }
        records_.Reset();
        work_.End();
        return kSuccess;
    }

    zResult WriteTools() {
        for (const auto& tool : backbone_.GetTools()) {
            if (!tool) continue;
            if (zResult r = records_.Ready()) return r;
            if (zResult r = tool->WriteSettings(&records_.Memory())) {
                records_.Reset();
                return r;
            }
            if (zResult r = records_.Write(file_, kTag3082)) return r;
        }
        return kSuccess;
    }

    CPGXBackbone& backbone_;
    const zCString& name_;
    CCanvas& canvas_;
    zCStream* file_;
    zCProgress* progress_;
    SaveWork work_;
    RecordChunks records_;
};

}  // namespace

zResult SavePaintingFile(CPGXBackbone& backbone, CProjectInfo& request) {
    return SavePaintingFileThrough(
        backbone, request, [](zCStream& file, void*) -> zCStream& { return file; }, nullptr);
}

namespace {

// The reference panes and stencils the painting writes, once a stencil being moved has
// been applied.
void CountPictures(CPGXBackbone& backbone, int32_t& references, int32_t& stencils) {
    Send(MsgTo::kRoot, kMsgLayerOpStart, &backbone);
    references = 0;
    stencils = 0;
    Query(MsgTo::kRoot, kMsgTransientPaneCount, &backbone, &references);
    Query(MsgTo::kRoot, kMsgStencilCount, &backbone, &stencils);
    references = RootCount(references);
    stencils = RootCount(stencils);
}

// The painting is known by the name and file it was saved as, once that file is whole.
void TakeSavedFile(CProjectInfo& project, const CProjectInfo& request, const zCFRef& saved) {
    if (&request != &project)
        (void)project.name.Assign(request.name);  // only out of memory fails: the text is then left short
    project.file = saved;
}

// Header lines, version word, chunks, the document named `name`; the work told to the
// progress and bar when given.
zResult WriteWholePainting(CPGXBackbone& backbone, const zCString& name, zCStream& out, zCProgress* progress,
                           CFileProgress* bar, int32_t references, int32_t stencils,
                           std::vector<uint8_t>& thumbnail) {
    zResult r = out.WriteCString(zCString(kPaintingHeaderLine1), 1);
    if (r == kSuccess) r = out.WriteCString(PaintingHeaderLine2(), 1);
    if (r == kSuccess) r = out.WriteU32(kPaintingFileVersion);
    if (r) return r;
    PaintingWriter writer(backbone, name, &out, progress, bar);
    writer.Weigh(references, stencils);
    return writer.WriteChunks(references, stencils, thumbnail);
}

}  // namespace

zResult WritePaintingInto(CPGXBackbone& backbone, zCStream& out, zCProgress* progress, CFileProgress* bar) {
    if (!backbone.GetCanvas()) return kSuccess;
    int32_t references = 0;
    int32_t stencils = 0;
    CountPictures(backbone, references, stencils);
    std::vector<uint8_t> thumbnail;
    return WriteWholePainting(backbone, backbone.GetProject().name, out, progress, bar, references, stencils,
                              thumbnail);
}

zResult SavePaintingFileThrough(CPGXBackbone& backbone, CProjectInfo& request, PaintingSaveRoute route,
                                void* context) {
    CCanvas* canvas = backbone.GetCanvas();
    if (!canvas) return kSuccess;
    int32_t references = 0;
    int32_t stencils = 0;
    CountPictures(backbone, references, stencils);

    // The painting goes on being known by its own name and file until the request's file
    // is committed: a save that fails leaves it where it was.
    zCFRef target(request.file);
    if (!target.IsValid())
        if (zResult r = ChooseSaveFile(target, nullptr)) return r;
    zCFile file;
    zCSaveBeside beside;
    if (zResult r = beside.Begin(target, file)) return r;
    CProjectInfo& project = backbone.GetProject();
    // A Photoshop target gets the layered file, through the same replacing save.
    if (target.GetImportFileType() == ePhotoshopFile) {
        if (zResult r = WriteLayeredPsd(&file, *canvas, &request)) return r;
        if (zResult r = beside.Commit(file)) return r;
        TakeSavedFile(project, request, target);
        // A Photoshop file does not hold all of a painting: an open cannot read the
        // painting back from it.
        backbone.PaintingOrigin() = CPaintingOrigin();
        return kSuccess;
    }

    const int32_t steps = (canvas->tracingImage ? 1 : 0) + 10 * canvas->layerManager.CountAll() + 2 + references +
                          stencils + 1;
    zCProgress progress(steps, PresetStringField(kPaintingSaveProgressStringId), 0);
    CFileProgress bar(progress);
    zCStream& out = route(file, context);
    std::vector<uint8_t> thumbnail;
    if (zResult written =
            WriteWholePainting(backbone, request.name, out, &progress, &bar, references, stencils, thumbnail))
        return written;
    if (zResult committed = beside.Commit(file)) return committed;
    TakeSavedFile(project, request, target);
    CPaintingOrigin& origin = backbone.PaintingOrigin();
    origin = CPaintingOrigin();
    origin.path = project.file.GetPathString();
    origin.stamp = FileStampOf(project.file);
    bar.Finish();
    // After the rename, so that the thumbnail names the saved file as it now stands.
    if (!thumbnail.empty()) SetFileCustomIcon(project.file, thumbnail.data(), static_cast<int64_t>(thumbnail.size()));
    const zCString path = project.file.GetPathString();
    Send(MsgTo::kBackbone, kMsgAddRecentFile, &backbone, &path);
    return kSuccess;
}

zResult ExportCanvasImage(CCanvas& canvas, const zCFRef* file) {
    zCFRef target;
    if (file) {
        target = *file;
    } else {
        zCFTypeList types;
        (void)AddFileTypesToList(types, kFirstReadWriteType);  // no memory: the list offers fewer types
        const zResult chosen = ChooseSaveFile(target, &types);
        // The dialogs answer 2 when the user cancels.
        if (chosen == kHandledResult) return kSuccess;
        if (chosen) return chosen;
    }
    // Written beside the target and renamed over it, so a failed export leaves the
    // previous file.
    zCFile stream;
    zCSaveBeside beside;
    if (zResult r = beside.Begin(target, stream)) return r;
    // A Photoshop file keeps the layers. Either way the painting keeps its name and file.
    const eFileType type = target.GetExportFileType();
    const zResult written =
        type == ePhotoshopFile ? WriteLayeredPsd(&stream, canvas, nullptr) : canvas.ExportImage(&stream, type);
    if (written != kSuccess) return written;
    return beside.Commit(stream);
}
