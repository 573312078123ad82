// Reading the painting file back into the running backbone. Every chunk is handed to
// its handler as a view bounded by its payload, so no handler reads into the chunks
// around it, and the next chunk is found by the recorded size whatever the handler
// consumed.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/file/FileProgress.h"
#include "app/core/file/FileReports.h"
#include "app/core/file/KeptPaintings.h"
#include "app/core/file/LayeredPsd.h"
#include "app/core/file/PaintingFile.h"
#include "app/core/file/PaintingPictures.h"
#include "app/core/undo/CPGXUndoManager.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/layer/CLayerManager.h"
#include "app/paint/map/CPaintCellNav.h"
#include "app/paint/paper/CCanvasInfo.h"
#include "app/paint/render/CKV3Renderer.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/FileIO/zCPrivateTempFolder.h"
#include "framework/FileIO/zCSaveBeside.h"
#include "framework/FileIO/zFileHelpers.h"
#include "framework/core/app/zCProgress.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zAlloc.h"
#include "framework/core/base/zError.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/core/stream/zChunk.h"
#include "framework/host/memory.h"
#include "framework/imagefiles/ImageStreams.h"

namespace {

bool SameText(const zCString& a, const char16_t* b) {
    const zCString other(b);
    if (a.Length() != other.Length()) return false;
    for (int32_t i = 0; i < a.Length(); ++i)
        if (a[i] != other[i]) return false;
    return true;
}

bool SameText(const zCString& a, const zCString& b) {
    if (a.Length() != b.Length()) return false;
    for (int32_t i = 0; i < a.Length(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// One header line of 8-bit text without its line end; 1 when it cannot be read.
zResult ReadHeaderLine(zCStream& stream, zCString& line) {
    stream.SetTextMode8(1);
    if (stream.ReadCString(line) != kSuccess) return kGenericFailure;
    int32_t n = line.Length();
    while (n > 0 && (line[n - 1] == u'\n' || line[n - 1] == u'\r')) --n;
    line = line.Left(n);
    return kSuccess;
}

enum class HeaderKind { kCurrent, kLegacy };

// Both header lines: 1 unreadable, 17 foreign.
zResult ReadHeader(zCStream& stream, HeaderKind& kind) {
    zCString line;
    if (zResult r = ReadHeaderLine(stream, line)) return r;
    if (!SameText(line, kPaintingHeaderLine1)) return kInvalidFile;
    if (zResult r = ReadHeaderLine(stream, line)) return r;
    if (SameText(line, PaintingHeaderLine2())) {
        kind = HeaderKind::kCurrent;
        return kSuccess;
    }
    for (const char16_t* legacy : kLegacyHeaderLines) {
        if (SameText(line, legacy)) {
            kind = HeaderKind::kLegacy;
            return kSuccess;
        }
    }
    return kInvalidFile;
}

// The payload copied into memory, for records parsed from there.
zResult CopyPayload(zCStream* stream, int64_t size, CMemBlock& block) {
    if (size < 0 || size > INT32_MAX) return kOutOfMemory;
    if (!block.Resize(static_cast<uint32_t>(size), 0) && size > 0) return kOutOfMemory;
    if (size == 0) return kSuccess;
    if (!block.data) return kOutOfMemory;
    if (zResult r = stream->Seek(0)) return r;
    const int64_t before = stream->Tell();
    if (zResult r = stream->ReadBytes(block.data, static_cast<int32_t>(size))) return r;
    return stream->Tell() - before == size ? kSuccess : kStreamError;
}

// A float from outside that is used only when it is a finite number.
bool ReadFinite(zCStream* stream, float& value) { return stream->ReadFloat(&value) == kSuccess && std::isfinite(value); }

// The document record: refused a second time and outside 50..32000.
// The document record's size: the read's code, or 0 (the size may lie outside the
// painting sizes, which IsPaintingSize tells).
zResult ReadDocumentSize(zCStream* stream, int64_t size, int32_t& width, int32_t& height) {
    CMemBlock payload;
    if (zResult r = CopyPayload(stream, size, payload)) return r;
    zCMemFile record(&payload);
    zCString name;
    // The name is read past and not used: the document keeps the request's name.
    if (zResult r = record.ReadString(name)) return r;
    if (zResult r = record.ReadI32(&width)) return r;
    return record.ReadI32(&height);
}

bool IsPaintingSize(int32_t width, int32_t height) {
    return width >= kPaintingMinSide && width <= kPaintingMaxSide && height >= kPaintingMinSide &&
           height <= kPaintingMaxSide;
}

zResult ApplyDocument(CPGXBackbone& backbone, zCStream* stream, int64_t size, bool busyFlag) {
    CProjectInfo& project = backbone.GetProject();
    if (project.width != 0 || project.height != 0) return kInvalidFile;
    int32_t width = 0;
    int32_t height = 0;
    if (zResult r = ReadDocumentSize(stream, size, width, height)) return r;
    project.width = width;
    project.height = height;
    if (!IsPaintingSize(width, height)) return kInvalidFile;
    CKV3Renderer* renderer = busyFlag ? backbone.GetRenderer() : nullptr;
    if (renderer) renderer->suspended = 1;
    Send(MsgTo::kRoot, kMsgOpeningPainting, &backbone);
    // The set-up takes a project's file as a tracing image to load; the painting file
    // is none, so the document is set up without it and gets it back afterwards.
    const zCFRef file = project.file;
    project.file = zCFRef();
    const zResult result = Send(MsgTo::kBackbone, kMsgDocumentSetup, &backbone, &project);
    project.file = file;
    if (renderer) renderer->suspended = 0;
    if (result == kSuccess) backbone.PaintingReadState().documentSetUp = true;
    return result;
}

// Names a picture of the painting that could not be read; the open goes on without it.
void NoteUnread(CPaintingReadState& state, uint32_t nameId, int32_t number) {
    zCString name = PresetStringField(nameId);
    zCString text;
    name.Replace(zCString(u"^1"), text.FromInt(number));
    if (state.unreadPictures.Length() > 0) state.unreadPictures += u", ";
    state.unreadPictures += name;
}

bool RanOutOfMemory(zResult r) { return r == kOutOfMemory || r == kCreateObjectError; }

// What a picture the painting holds beside its paint (a reference, a stencil, the
// tracing image) answers the open when it could not be made: memory that ran out stops
// the open, for the painting would be saved without the picture; a damaged record is
// passed over and named (nameId, number) for the alert at the end of the open.
zResult PictureResult(CPGXBackbone& backbone, zResult r, uint32_t nameId, int32_t number) {
    if (RanOutOfMemory(r)) return kOutOfMemory;
    if (r != kSuccess) NoteUnread(backbone.PaintingReadState(), nameId, number);
    return kSuccess;
}

// The tracing image from a PNG payload. strict: every failure is returned; otherwise
// only memory that ran out.
zResult ApplyTracingImage(CPGXBackbone& backbone, zCStream* stream, int64_t size, bool strict) {
    std::unique_ptr<CImage> image(new CImage());
    if (!image) return kOutOfMemory;
    const auto answer = [&](zResult r) { return strict ? r : PictureResult(backbone, r, kUnreadTracingStringId, 0); };
    CMemBlock payload;
    if (zResult r = CopyPayload(stream, size, payload)) return answer(r);
    CCanvas* canvas = backbone.GetCanvas();
    zCMemFile bytes(&payload);
    // Any tracing image a painting takes is kept, whatever its size is now.
    if (zResult r = CCanvas::LoadKeptTracingPicture(&bytes, image.get())) return answer(r);
    CImage* handed = image.get();
    const zResult r = Send(MsgTo::kBackbone, kMsgSetTracingImage, &backbone, handed);
    // The canvas owns the image once it holds it.
    if (canvas && canvas->tracingImage == handed) image.release();
    return answer(r);
}

// The layer entry at the index for a chunk of the kind (0 paint, 1 marker): a missing
// entry is added at the end, and an entry of the other sort gets one of the right sort
// inserted before it, so that a file's markers never land on a paint layer.
CLayerBase* LayerEntryFor(CLayerManager& layers, int32_t index, int32_t kind, zResult& result) {
    result = kSuccess;
    CLayerBase* entry = layers.GetLayer(index);
    const bool paint = kind == kLayerKindPaint;
    if (entry && (entry->GetKind() == kLayerKindPaint) == paint) return entry;
    result = layers.AddLayer(0, 0, kind, entry ? index : layers.CountAll());
    if (result) return nullptr;
    entry = layers.GetLayer(index);
    if (!entry || (entry->GetKind() == kLayerKindPaint) != paint) result = kOutOfMemory;
    return result ? nullptr : entry;
}

// A layer chunk read into the layer at the index; a grain picture it could not decode is
// named for the alert at the end of the open.
zResult ReadLayerChunks(CPGXBackbone& backbone, CLayerBase& layer, int32_t index, zCStream* stream, int64_t size,
                        zCProgress* progress) {
    auto* paint = layer.GetKind() == kLayerKindPaint ? static_cast<CLayer*>(&layer) : nullptr;
    const int32_t unread = paint ? paint->unreadGrains : 0;
    const zResult r = layer.ReadChunks(stream, size, progress);
    CPaintingReadState& state = backbone.PaintingReadState();
    if (paint && paint->unreadGrains > unread)
        NoteUnread(state, kUnreadGrainStringId, index + 1);
    return r;
}

// The three earlier-format images of the current paint layer, cell by cell.
enum class LegacyImage { kColour, kAlpha, kAmount };

zResult ApplyLegacyImage(CLayer& layer, zCStream* stream, int64_t size, LegacyImage what) {
    CImage image;
    CMemBlock payload;
    if (zResult r = CopyPayload(stream, size, payload)) return r;
    CPaintCellMap* cells = layer.GetCells();
    // A picture larger than the layer is refused from its header, before it is decoded.
    zCMemFile bytes(&payload);
    if (zResult r = LoadImageWithin(&bytes, &image, std::max(cells->Width(), cells->Height()),
                                    int64_t{cells->Width()} * cells->Height()))
        return r;
    if (image.width != cells->Width() || image.height != cells->Height()) return kInvalidFile;
    if (!image.pixels) return kOutOfMemory;
    layer.contentRect = cells->bounds;
    // Colours of alpha 0 and zero values make no missing tile.
    CPaintCellNav nav(cells);
    for (int32_t y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(image.pixels) +
                                                            static_cast<int64_t>(y) * image.rowBytes);
        nav.MoveTo(0, y);
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t pixel = row[x];
            switch (what) {
                case LegacyImage::kColour:
                    nav.WriteField(pixel, CPaintCellNav::kColourPlane);
                    break;
                case LegacyImage::kAlpha:
                    nav.WriteField(pixel >> 24, CPaintCellNav::kGlossPlane);
                    break;
                case LegacyImage::kAmount: {
                    const uint32_t v = pixel & 0xFFFF;
                    nav.WriteField(((v * 43691u) >> 16) >> 1, CPaintCellNav::kAmountPlane);
                    break;
                }
            }
        }
    }
    // A tile memory could not make would leave the picture with a hole.
    return nav.dropped ? kOutOfMemory : kSuccess;
}

// The fewest payload bytes a layer's chunks take: a paint layer's data (the paper
// record, the plane count and five plane records of at least their 16-byte headers, each
// in its chunk) and a header (an empty name and the five fields, each in its chunk).
constexpr int64_t kLeastPaintLayerBytes = (kChunkHeaderSize + 40) + (kChunkHeaderSize + 4) + 5 * (kChunkHeaderSize + 16);
constexpr int64_t kLeastLayerHeaderBytes = (kChunkHeaderSize + 4) + 5 * (kChunkHeaderSize + 4);

// The earlier generation's tool numbers.
int32_t LegacyToolId(uint32_t number) {
    static constexpr int32_t kIds[8] = {4900, 4901, 4900, 4903, 4902, 4906, 4905, 4904};
    return number < 8 ? kIds[number] : 4900;
}

// The file's chunks, one view each: p + 12 + size past the file's end is 17.
struct ChunkHead {
    int64_t position = 0;
    uint32_t tag = 0;
    int64_t size = 0;
};

zResult ReadChunkHead(zCFile& file, int64_t length, ChunkHead& head) {
    if (zResult r = file.GetPosition64(&head.position)) return r;
    if (zResult r = file.ReadU32(&head.tag)) return r;
    if (zResult r = file.ReadI64(&head.size)) return r;
    if (head.size <= 0 || head.size > length - head.position - kChunkHeaderSize) return kInvalidFile;
    return kSuccess;
}

// Chunks whose pictures take the open's time as they decode: the bar moves through the
// chunk while they do.
bool HoldsPicture(uint32_t tag) { return tag == kTag3011 || tag == kTag3500 || tag == kTag3800; }

// Colour, file in the recent list, group states, a re-render: the result of the last.
zResult CloseOpen(CPGXBackbone& backbone) {
    Send(MsgTo::kBackbone, kMsgCurrentColour, &backbone, backbone.GetColour());
    const zCString path = backbone.GetProject().file.GetPathString();
    // A document without a file of its own (an opened Photoshop file) adds no empty
    // entry to the recent files.
    if (path.Length() > 0) Send(MsgTo::kBackbone, kMsgAddRecentFile, &backbone, &path);
    if (CCanvas* canvas = backbone.GetCanvas()) canvas->layerManager.UpdateGroupStates();
    return Send(MsgTo::kBackbone, kMsgRefreshCanvas, &backbone, 1);
}

// The request's file and name become the project's, its size 0 until the document chunk.
void BeginOpen(CPGXBackbone& backbone, CProjectInfo& request) {
    if (CCanvas* canvas = backbone.GetCanvas()) (void)canvas->ClearTracingImage(0);
    CProjectInfo& project = backbone.GetProject();
    if (&request != &project) {
        project.file = request.file;
        (void)project.name.Assign(request.name);  // only out of memory fails: the text is then left short
    }
    project.width = 0;
    project.height = 0;
}

// The chunks from the file's position to its end, each applied as it comes (as the
// earlier generation's when `legacy`): the code of the first that fails, or of the last
// step of the file.
zResult ApplyChunksToEnd(CPGXBackbone& backbone, zCFile& file, zCProgress* progress, CFileProgress* bar,
                         bool legacy = false) {
    CPaintingReadState& state = backbone.PaintingReadState();
    state.layerCounter = 0;
    state.references = 0;
    state.stencils = 0;
    state.unreadPictures = zCString();
    const int64_t length = file.GetLength64();
    zResult result = kSuccess;
    std::optional<CLayerManager::CReadBatch> batch;
    if (CCanvas* canvas = backbone.GetCanvas()) batch.emplace(canvas->layerManager);
    while (result == kSuccess && !file.IsAtEnd()) {
        ChunkHead head;
        result = ReadChunkHead(file, length, head);
        if (result) break;
        zCStreamView payload(&file, head.position + kChunkHeaderSize, head.size);
        const double whole = static_cast<double>(length);
        if (bar && HoldsPicture(head.tag))
            bar->Span(static_cast<double>(head.position) / whole,
                      static_cast<double>(head.position + kChunkHeaderSize + head.size) / whole);
        result = legacy ? ApplyLegacyPaintingChunk(backbone, &payload, head.tag, head.size)
                        : ApplyPaintingChunk(backbone, &payload, head.tag, head.size, progress);
        if (bar) bar->Span(0.0, 0.0);
        if (result == kSuccess) result = file.Seek(head.position + kChunkHeaderSize + head.size);
        if (bar) bar->Report(static_cast<double>(file.Tell()) / whole);
    }
    return result;
}

// The name of a painting set up new.
constexpr uint32_t kNewPaintingNameStringId = 0xB2D05E06;

// The painting an open replaces, kept so that the open failing at any point puts it back
// with its name, file, modified mark and undo history. What a failure could lose is
// written whole into a private file first; a painting without unsaved changes needs no
// copy: one set up new and blank is set up again, and one whose painting file still
// stands as it was last saved or opened is read back from that file. While it is held,
// a new document keeps the undo history.
class CPaintingAside {
public:
    // file: the file the open reads, named when the painting cannot be set aside (none
    // for a new painting);
    // progress and bar: the open's, the first part of whose current piece of work then
    // covers the writing (null: the writing is told to no one).
    // problem: why the file could not be opened, for the alert of a failed open whose
    // painting comes back only in part.
    explicit CPaintingAside(CPGXBackbone& backbone, const zCFRef& file = zCFRef(), zCProgress* progress = nullptr,
                            CFileProgress* bar = nullptr, FileProblem (*problem)(const zCBasePath&, zResult) = nullptr)
        : backbone_(backbone), opening_(file), progress_(progress), bar_(bar), problem_(problem) {}
    ~CPaintingAside() {
        backbone_.PaintingReadState().keepsHistory = false;
        (void)file_.Close();  // the file is only ever read back: nothing to report
    }
    CPaintingAside(const CPaintingAside&) = delete;
    CPaintingAside& operator=(const CPaintingAside&) = delete;

    // Keeps what puts the painting back. A painting that must be written aside and
    // cannot be is left untouched and the open refused: told here, naming the folder and
    // why, and answered 2.
    zResult Take() {
        CCanvas* canvas = backbone_.GetCanvas();
        if (!canvas) return kSuccess;
        const CProjectInfo& project = backbone_.GetProject();
        if (zResult r = name_.Assign(project.name)) return r;
        file_ref_ = project.file;
        modified_ = project.modified;
        resolution_ = project.resolution;
        units_ = project.units;
        origin_ = backbone_.PaintingOrigin();
        width_ = canvas->width;
        height_ = canvas->height;
        if (zResult r = TakeSettings()) return r;
        if (!modified_ && TakeBlank(*canvas)) {
            source_ = Source::kBlank;
        } else if (!modified_ && TakeOwnFile()) {
            source_ = Source::kOwnFile;
        } else {
            ClearFileWriteError();
            zResult r = folder_.CreateFile(kAsideFileStem, kAsideFileSuffix, file_, asideName_);
            int error = folder_.LastError();
            if (r == kSuccess) {
                const double from = bar_ ? bar_->Mapped(0.0) : 0.0;
                const double to = bar_ ? bar_->Mapped(1.0) : 1.0;
                const double written = from + (to - from) * kWritingShare;
                if (bar_) bar_->Within(from, written);
                r = WritePaintingInto(backbone_, file_, bar_ ? progress_ : nullptr, bar_);
                error = LastFileWriteError();
                if (bar_) bar_->Within(written, to);
            }
            if (r != kSuccess) {
                // What was written of it is no copy of the painting: it goes before the
                // alert, which the user may leave standing.
                (void)file_.Close();  // the file goes unread: nothing to report
                folder_.Remove();
                ReportAsideProblem(opening_, zCPrivateTempFolder::BaseFolder(), error, r);
                return kHandledResult;
            }
            written_ = FileStampOf(file_);
            source_ = Source::kAsideFile;
        }
        taken_ = true;
        backbone_.PaintingReadState().keepsHistory = true;
        held_.emplace();
        return kSuccess;
    }

    // Whether the painting was written aside.
    bool Written() const { return taken_ && source_ == Source::kAsideFile; }

    // The painting read is whole: its undo history starts here. One that cannot start
    // puts the painting set aside back and answers as PutBack.
    zResult Commit() {
        if (CCanvas* canvas = backbone_.GetCanvas())
            if (zResult r = backbone_.GetUndoManager().Init(canvas->width, canvas->height, canvas)) return PutBack(r);
        backbone_.PaintingReadState().keepsHistory = false;
        held_.reset();
        return kSuccess;
    }

    // The open has failed for `cause`: the painting comes back with its project's name,
    // file and modified mark, the window titled after it again, and `cause` is answered
    // for the caller to tell. One that comes back only in part keeps no file and is marked
    // as changed, so that no save replaces its file with the part, its history starts
    // afresh (its steps were of the whole), and the user is told in one alert why the open
    // failed and what came back: 2 is answered. One of which nothing comes back leaves a
    // new painting of its size in its place, never the failed open's painting under its
    // name. The copy written aside of a painting not brought back whole, when it is whole
    // itself, is moved into the user's data folder, or else kept where it is from every
    // later start's sweep, and the alert names it: it is the only whole copy.
    zResult PutBack(zResult cause) {
        if (!taken_) return cause;
        if (CCanvas* canvas = backbone_.GetCanvas()) (void)canvas->ClearTracingImage(0);
        CProjectInfo& project = backbone_.GetProject();
        project.width = 0;
        project.height = 0;
        bool fileChanged = false;
        CPaintingReadState& state = backbone_.PaintingReadState();
        state.puttingBack = true;
        state.documentSetUp = false;
        const zResult read = ReadBack(fileChanged);
        const bool setUp = source_ == Source::kBlank ? read == kSuccess : state.documentSetUp;
        const bool standIn = !setUp && SetUpNew() == kSuccess;
        state.puttingBack = false;
        state.unreadPictures = zCString();
        const bool whole = read == kSuccess && !fileChanged;
        std::string kept;
        CopyKept how = CopyKept::kNone;
        if (!whole && source_ == Source::kAsideFile) how = KeepCopy(read, kept);
        if (CCanvas* canvas = backbone_.GetCanvas()) {
            CPGXUndoManager& undo = backbone_.GetUndoManager();
            // The history kept is of a painting of this size; either call failing leaves
            // the painting back as it is, without a history to undo.
            if (whole)
                (void)undo.ResizeBlockMaps(canvas->width, canvas->height);
            else
                (void)undo.Init(canvas->width, canvas->height, canvas);
        }
        // only out of memory fails: the title is then left short
        (void)project.name.Assign(setUp ? name_ : PresetStringField(kNewPaintingNameStringId));
        project.file = whole ? file_ref_ : zCFRef();
        project.resolution = resolution_;
        project.units = units_;
        backbone_.PaintingOrigin() = whole ? origin_ : CPaintingOrigin();
        // The new painting in its place is blank: a later open needs no copy of it.
        if (standIn) backbone_.PaintingOrigin().blank = true;
        PutSettingsBack();
        Send(MsgTo::kBackbone, kMsgCurrentColour, &backbone_, backbone_.GetColour());
        if (CCanvas* canvas = backbone_.GetCanvas()) canvas->layerManager.UpdateGroupStates();
        (void)Send(MsgTo::kBackbone, kMsgRefreshCanvas, &backbone_, 1);
        int32_t modified = whole ? modified_ : standIn ? 0 : 1;
        Send(MsgTo::kBackbone, kMsgProjectModified, &backbone_, &modified);
        Send(MsgTo::kRoot, kMsgDocumentChanged, &backbone_);
        held_.reset();
        if (whole) return cause;
        // A new painting, made from no file, is told as a painting that could not be made.
        const zCString failure =
            opening_.IsValid()
                ? FileProblemText(opening_, false, problem_ ? problem_(opening_, cause) : FileProblem::kUnknown, cause)
                : PresetStringField(kDocumentSetupFailedStringId);
        ReportPutBackProblem(failure, name_, read, fileChanged, !setUp, how, kept);
        return kHandledResult;
    }

private:
    enum class Source { kAsideFile, kOwnFile, kBlank };
    // The part of the open's bar that writing the painting aside fills: about as long as
    // reading the file that replaces it.
    static constexpr double kWritingShare = 0.5;

    // The colour, the current tool, every tool's settings and the swatches, which a
    // painting file also sets, as they are now: a painting read back from its own file or
    // set up again would not bring them back.
    zResult TakeSettings() {
        if (zResult r = WriteSwatchChunk(backbone_.GetSwatches(), &swatches_)) return r;
        colour_ = backbone_.GetColour();
        colourParam_ = backbone_.GetColourParam();
        toolId_ = backbone_.GetCurrentTool() ? backbone_.GetCurrentTool()->GetToolId() : 0;
        for (const auto& tool : backbone_.GetTools()) {
            auto block = std::make_unique<zCMemFile>();
            if (!block) return kOutOfMemory;
            if (tool)
                if (zResult r = tool->WriteSettings(block.get())) return r;
            tools_.push_back(std::move(block));
        }
        return kSuccess;
    }

    void PutSettingsBack() {
        const auto& tools = backbone_.GetTools();
        for (size_t i = 0; i < tools.size() && i < tools_.size(); ++i)
            if (tools[i] && tools_[i]->Seek(0) == kSuccess)
                (void)tools[i]->ReadSettings(tools_[i].get());  // written by the tool a moment ago
        if (toolId_ != 0) Send(MsgTo::kBackbone, kMsgToolChanged, &backbone_, toolId_);
        backbone_.SetColour(colour_, colourParam_);
        CSwatchList& swatches = backbone_.GetSwatches();
        // An empty list writes no chunk.
        if (swatches_.GetSize() == 0)
            swatches.Clear();
        else if (swatches_.Seek(kChunkHeaderSize) == kSuccess)
            (void)ReadSwatchList(swatches, &swatches_);  // written from the list a moment ago
    }

    // A painting set up new that nothing has changed, with its paper to set it up again.
    bool TakeBlank(CCanvas& canvas) {
        if (!origin_.blank || canvas.tracingImage || canvas.layerManager.CountAll() != 1) return false;
        CLayerBase* layer = canvas.layerManager.GetLayer(0);
        if (!layer || layer->GetKind() != kLayerKindPaint) return false;
        (void)static_cast<CLayer*>(layer)->PaperSettings(&paper_, 0);  // reading the settings does not fail
        // A new painting's grain comes by its name, or is the default one when it has
        // none; the layer's own image goes with the layer once the open replaces it.
        paper_.grainImage = nullptr;
        width_ = canvas.width;
        height_ = canvas.height;
        return true;
    }

    // The painting's own file, open for the read back, when it still stands as the
    // painting was last saved to it or opened from it.
    bool TakeOwnFile() {
        if (origin_.path.Length() == 0 || !SameText(origin_.path, file_ref_.GetPathString())) return false;
        if (FileStampOf(file_ref_) != origin_.stamp) return false;
        zCFRef own(file_ref_);
        if (OpenFileAtPath(file_, own, zCFile::kReadOnly) != kSuccess) return false;
        if (FileStampOf(file_) == origin_.stamp) return true;
        (void)file_.Close();  // only read: nothing to report
        return false;
    }

    // A new painting of the painting's size, on the program's own paper, in place of one
    // of which nothing came back.
    zResult SetUpNew() {
        CProjectInfo info(width_, height_, PresetStringField(kNewPaintingNameStringId), zCString(u""), 0);
        info.resolution = resolution_;
        info.units = units_;
        return Send(MsgTo::kBackbone, kMsgDocumentSetup, &backbone_, &info);
    }

    // The copy written aside of a painting that could not be read back whole from it, as
    // far as it is whole itself: unchanged since it was written, and not read as damaged
    // (a read cut short by memory, a read error or a step failing for a reason of its own
    // leaves the copy whole; one that reads as damaged is no whole painting, and goes with
    // its folder). It is moved into the data folder, or else kept where it is; `kept`
    // names where it is then.
    CopyKept KeepCopy(zResult read, std::string& kept) {
        if (read == kInvalidFile || FileStampOf(file_) != written_) return CopyKept::kNone;
        return KeepAsideCopy(folder_, asideName_, name_, kept);
    }

    // The painting read back from what was kept: the read's code; fileChanged when its own
    // file no longer holds it.
    zResult ReadBack(bool& fileChanged) {
        if (source_ == Source::kBlank) {
            CProjectInfo info(width_, height_, name_, zCString(u""), 0);
            info.paper = &paper_;
            info.resolution = resolution_;
            info.units = units_;
            return Send(MsgTo::kBackbone, kMsgDocumentSetup, &backbone_, &info);
        }
        // Read from the file kept open since the painting was taken, so that a file put
        // in its place meanwhile is not read; one written over in place is not read either.
        // Either way the painting's file holds another painting now: nothing comes back
        // under its name.
        if (source_ == Source::kOwnFile &&
            (FileStampOf(file_) != origin_.stamp || FileStampOf(file_ref_) != origin_.stamp)) {
            fileChanged = true;
            return kSuccess;
        }
        HeaderKind kind = HeaderKind::kCurrent;
        uint32_t version = 0;
        if (zResult r = file_.Rewind()) return r;
        if (zResult r = ReadHeader(file_, kind)) return r;
        if (kind != HeaderKind::kCurrent) return kInvalidFile;
        if (zResult r = file_.ReadU32(&version)) return r;
        const zResult read = ApplyChunksToEnd(backbone_, file_, nullptr, nullptr);
        // A painting file's damaged pictures were missing from the painting as opened
        // too; pictures of a painting written aside a moment ago are not.
        if (read == kSuccess && source_ == Source::kAsideFile &&
            backbone_.PaintingReadState().unreadPictures.Length() > 0)
            return kInvalidFile;
        return read;
    }

    CPGXBackbone& backbone_;
    const zCFRef opening_;
    zCProgress* progress_;
    CFileProgress* bar_;
    FileProblem (*problem_)(const zCBasePath&, zResult);
    zCPrivateTempFolder folder_{kAsideFolderPrefix};
    zCFile file_;
    // The copy's name in the folder, when the painting was written aside, and its stamp
    // once written.
    zCString asideName_;
    zFileStamp written_;
    zCString name_;
    zCFRef file_ref_;
    int32_t modified_ = 0;
    float resolution_ = 72.0f;
    int32_t units_ = 0;
    CPaintingOrigin origin_;
    Source source_ = Source::kAsideFile;
    CCanvasInfo paper_;
    CPixel colour_;
    float colourParam_ = 0.0f;
    int32_t toolId_ = 0;
    std::vector<std::unique_ptr<zCMemFile>> tools_;
    zCMemFile swatches_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool taken_ = false;
    // While the painting is held aside the open tells its failure once, for its own
    // reason: the steps inside it (the set-up, the panes following the new document) do
    // not each raise an alert of their own.
    std::optional<zCHeldReports> held_;
};

// The kind a marker's header chunk gives its layer: its kind chunk's value, an open
// group start when it has none. Reads from the file's position.
int8_t MarkerKind(zCFile& file, const ChunkHead& head) {
    int8_t kind = kLayerKindGroupOpen;
    (void)WalkNestedChunks(file, head.position + kChunkHeaderSize, head.size, [&](uint32_t tag, int64_t, int64_t size) {
        if (tag != kTagLayerKind) return false;
        // A kind the layer refuses fails the read later; it opens no group here.
        int32_t value = -1;
        const bool refused = size < 4 || file.ReadI32(&value) || value < kLayerKindPaint || value > kLayerKindGroupEnd;
        kind = refused ? int8_t{-1} : static_cast<int8_t>(value);
        return true;
    });
    return kind;
}

// Whether every plane a paint layer's data container holds declares the painting's size,
// as the layer's read demands. Reads from the file's position.
bool PlanesHaveThePaintingsSize(zCFile& file, const ChunkHead& head, int32_t width, int32_t height) {
    bool sameSize = true;
    (void)WalkNestedChunks(file, head.position + kChunkHeaderSize, head.size, [&](uint32_t tag, int64_t, int64_t size) {
        if (tag != kTag308A || size < 8) return false;
        int32_t planeWidth = 0;
        int32_t planeHeight = 0;
        if (file.ReadI32(&planeWidth) || file.ReadI32(&planeHeight)) return true;
        sameSize = planeWidth == width && planeHeight == height;
        return !sameSize;
    });
    return sameSize;
}

// Whether an earlier-generation layer picture names the painting's size in its header,
// as the layer it fills demands; a header that cannot be read, or that names a picture
// beyond what the decoders take, is its loader's to refuse. Reads from the file's position.
bool LegacyPictureHasThePaintingsSize(zCFile& file, const ChunkHead& head, int32_t width, int32_t height) {
    zCStreamView picture(&file, head.position + kChunkHeaderSize, head.size);
    int64_t pictureWidth = 0;
    int64_t pictureHeight = 0;
    if (ReadImageSize(&picture, pictureWidth, pictureHeight) != kSuccess) return true;
    return pictureWidth == width && pictureHeight == height;
}

// A layer chunk as the read takes it: one too short to hold a layer, a marker of a kind
// no layer has, and a record with a chunk or plane running past its end are refused (17);
// the kind of each layer made is appended to `kinds`. A header chunk reads into the
// layer made last, of that layer's sort. Reads from the file's position.
zResult CheckLayerRecord(zCFile& file, const ChunkHead& head, std::vector<int8_t>& kinds) {
    bool paint = true;
    switch (head.tag) {
        case kTag3086:
            if (head.size < kLeastPaintLayerBytes) return kInvalidFile;
            kinds.push_back(kLayerKindPaint);
            break;
        case kTag3301: {
            if (head.size < kLeastLayerHeaderBytes) return kInvalidFile;
            const int8_t kind = MarkerKind(file, head);
            if (kind < 0) return kInvalidFile;
            kinds.push_back(kind);
            paint = false;
            break;
        }
        case kTag3302:
            // The record order keeps it right behind its paint layer's data.
            break;
        default:
            return kSuccess;
    }
    zCStreamView record(&file, head.position + kChunkHeaderSize, head.size);
    if (zResult r = record.Seek(0)) return r;
    return CLayerBase::WalkRecord(&record, head.size, paint);
}

// Whether the memory the process may still take holds the pictures the file's chunks
// will make, weighed before the open painting gives way (asking the allocator would prove
// nothing: a large block comes whatever is free, and its pages fail only when touched): a
// file whose pictures would run out of memory half-way is refused while the open painting
// stays.
zResult WeighMemory(int64_t bytes) { return bytes <= host::AvailableMemory() ? kSuccess : kOutOfMemory; }

// The chunks every painting file of the generation holds, whatever its painting holds.
// The format has no end mark: a file lacking one of them was cut short between two
// chunks, and opening it would show part of the painting under the file's name. This
// generation's writer always writes these records and a painting keeps at least one
// paint layer (its data container and its header); a file of the earlier one holds its
// document and its one layer's colour, alpha and amount pictures.
constexpr uint32_t kAlwaysWritten[] = {kTag3002, kTag3003, kTag308E, kTag3083, kTag3084, kTag3085,
                                       kTag3101, kTag3400, kTag3086, kTag3302, kTag308B, kTag300F,
                                       kTag3010, kTag3012, kTag3090, kTag3091, kTag3092, kTag3093};
constexpr uint32_t kLegacyAlwaysWritten[] = {kTag3002, kTag300B, kTag300D, kTag300C};

// Which of the chunks a whole file of the generation holds the walk has not met yet.
class CChunksOwed {
public:
    explicit CChunksOwed(HeaderKind kind)
        : tags_(kind == HeaderKind::kLegacy ? kLegacyAlwaysWritten : kAlwaysWritten),
          count_(kind == HeaderKind::kLegacy ? std::size(kLegacyAlwaysWritten) : std::size(kAlwaysWritten)),
          owed_((uint32_t{1} << count_) - 1) {
        static_assert(std::size(kAlwaysWritten) < 32 && std::size(kLegacyAlwaysWritten) < 32);
    }
    void Met(uint32_t tag) {
        for (size_t i = 0; i < count_; ++i)
            if (tags_[i] == tag) owed_ &= ~(uint32_t{1} << i);
    }
    bool Whole() const { return owed_ == 0; }

private:
    const uint32_t* tags_;
    size_t count_;
    uint32_t owed_;
};

// The order in which the reader depends on the records of a file of the generation.
// The document's set-up replaces the layers, the current layer, the tracing image and
// its fit, the reference panes, the stencils and the renderer's lighting (the earlier
// generation's layer settings and pictures, its tracing image and fit): a record of
// those before the one document would land in the open painting and be thrown away with
// it. A paint layer's header reads into the layer made last, so it follows its layer's
// data before any other layer record, and every paint layer has one; the current layer
// is clamped to the layers read so far, so no layer record follows it. Every other record
// reads the same wherever it stands.
class CRecordOrder {
public:
    explicit CRecordOrder(HeaderKind kind) : legacy_(kind == HeaderKind::kLegacy) {}

    // 17 when the record breaks the order.
    zResult Met(uint32_t tag) {
        if (tag == kTag3002) {
            if (document_) return kInvalidFile;
            document_ = true;
            return kSuccess;
        }
        if (legacy_) return !document_ && IsLegacyDocumentsOwn(tag) ? kInvalidFile : kSuccess;
        if (!document_ && IsDocumentsOwn(tag)) return kInvalidFile;
        switch (tag) {
            case kTag3086:
            case kTag3301:
                if (headerOwed_ || layerIndexMet_) return kInvalidFile;
                headerOwed_ = tag == kTag3086;
                return kSuccess;
            case kTag3302:
                if (!headerOwed_) return kInvalidFile;
                headerOwed_ = false;
                return kSuccess;
            case kTag308B:
                layerIndexMet_ = true;
                return kSuccess;
            default:
                return kSuccess;
        }
    }
    // After the last record: 17 when a paint layer lacks its header.
    zResult End() const { return headerOwed_ ? kInvalidFile : kSuccess; }

private:
    static bool IsDocumentsOwn(uint32_t tag) {
        switch (tag) {
            case kTag3086:
            case kTag3301:
            case kTag3302:
            case kTag308B:
            case kTag3011:
            case kTag3012:
            case kTag3500:
            case kTag3800:
            case kTag3600:
                return true;
            default:
                return false;
        }
    }
    static bool IsLegacyDocumentsOwn(uint32_t tag) {
        return (tag >= kTag3007 && tag <= kTag300D) || tag == kTag3011 || tag == kTag3012;
    }

    bool legacy_;
    bool document_ = false;
    // A paint layer's data has come without its header yet.
    bool headerOwed_ = false;
    bool layerIndexMet_ = false;
};

// Walks every chunk head before anything of the file is applied, so that a file cut
// short (inside a chunk, or between two so that a chunk every file of its generation
// holds is missing), a chunk running past the end, a file holding no document (which
// would leave the open painting under the file's name), records out of the order the
// read depends on (CRecordOrder: found before anything of the record is weighed, so a
// document after its layers is damaged whatever its size), a paint layer's plane or an
// earlier generation's layer picture of another size than the painting's (found before
// the size is weighed, so a document that disagrees with its layers is damaged whatever
// its size), groups nested deeper than
// kMaxGroupDepth, a layer record damaged in its chunks, a document the canvas cannot
// hold, or pictures that memory cannot hold leave the open painting as it was: the
// reader's own code for what it would have met (17 for a chunk past the end or past its
// layer record, a missing chunk, records out of order, a plane of another size or nesting
// too deep), the canvas's for a size it cannot hold, 12 for pictures beyond their budget
// together, 5 for pictures memory cannot hold.
// The file is left where it was.
zResult CheckWholeFile(CPGXBackbone& backbone, zCFile& file, HeaderKind generation) {
    int64_t start = 0;
    if (zResult r = file.GetPosition64(&start)) return r;
    const int64_t length = file.GetLength64();
    std::vector<int8_t> kinds;
    int32_t documentWidth = 0;
    int32_t documentHeight = 0;
    CPaintingPictures pictures(CLayerManager::DefaultGrainSize());
    CChunksOwed owed(generation);
    CRecordOrder order(generation);
    while (!file.IsAtEnd()) {
        ChunkHead head;
        if (zResult r = ReadChunkHead(file, length, head)) return r;
        if (zResult r = order.Met(head.tag)) return r;
        owed.Met(head.tag);
        if (zResult r = pictures.Weigh(file, head.tag, head.position + kChunkHeaderSize, head.size)) return r;
        if (head.tag == kTag3086 && documentWidth > 0 &&
            !PlanesHaveThePaintingsSize(file, head, documentWidth, documentHeight))
            return kInvalidFile;
        if (generation == HeaderKind::kLegacy && head.tag >= kTag300B && head.tag <= kTag300D && documentWidth > 0 &&
            !LegacyPictureHasThePaintingsSize(file, head, documentWidth, documentHeight))
            return kInvalidFile;
        if (zResult r = CheckLayerRecord(file, head, kinds)) return r;
        if (head.tag == kTag3002) {
            zCStreamView view(&file, head.position + kChunkHeaderSize, head.size);
            int32_t width = 0;
            int32_t height = 0;
            if (zResult r = ReadDocumentSize(&view, head.size, width, height)) return r;
            if (!IsPaintingSize(width, height)) return kInvalidFile;
            documentWidth = width;
            documentHeight = height;
        }
        if (zResult r = file.Seek(head.position + kChunkHeaderSize + head.size)) return r;
    }
    if (documentWidth == 0 || !owed.Whole()) return kInvalidFile;
    if (zResult r = order.End()) return r;
    if (GroupNestingDepth(kinds.data(), static_cast<int32_t>(kinds.size())) > kMaxGroupDepth) return kInvalidFile;
    // Weighed once every layer has agreed with the size: a size no layer has is damage,
    // not a painting memory cannot hold.
    if (CCanvas* canvas = backbone.GetCanvas())
        if (zResult r = canvas->CheckDocumentSize(documentWidth, documentHeight)) return r;
    if (zResult r = pictures.Finish()) return r;
    if (zResult r = WeighMemory(pictures.Bytes() + pictures.WorkBytes())) return r;
    return file.Seek(start);
}

// A file of the earlier generation, read whole or not at all as this generation's is: a
// chunk that fails leaves the open painting as it was and answers its code, for a
// painting opened without it would be saved so over its file.
zResult ReadLegacy(CPGXBackbone& backbone, zCFile& file, CProjectInfo& request) {
    if (zResult r = file.ReadU32(&backbone.PaintingReadState().version)) return r;
    if (zResult r = CheckWholeFile(backbone, file, HeaderKind::kLegacy)) return r;
    zCProgress progress(100, PresetStringField(kPaintingOpenProgressStringId), 0);
    CFileProgress bar(progress);
    CPaintingAside aside(backbone, request.file, &progress, &bar, PaintingOpenProblem);
    if (zResult r = aside.Take()) return r;
    BeginOpen(backbone, request);
    // As for this generation: after the writing aside the bar goes on by whole chunks.
    if (zResult r = ApplyChunksToEnd(backbone, file, aside.Written() ? nullptr : &progress, &bar, true))
        return aside.PutBack(r);
    if (zResult r = aside.Commit()) return r;
    // The painting read is whole and in place: a render that fails now is drawn again
    // with the next change.
    (void)CloseOpen(backbone);
    bar.Finish();
    return kSuccess;
}

// A layered Photoshop file. One that is not whole, of a size the canvas cannot hold, or
// whose read fails at any point leaves the open painting as it was. Read whole, the
// document keeps no file of its own, so that a save asks where to write instead of
// replacing the Photoshop file.
zResult ReadPhotoshop(CPGXBackbone& backbone, zCFile& file, CProjectInfo& request) {
    CCanvas& canvas = *backbone.GetCanvas();
    int32_t width = 0;
    int32_t height = 0;
    if (zResult r = CheckLayeredPsd(&file, width, height)) return r;
    if (zResult r = canvas.CheckDocumentSize(width, height)) return r;
    // The bar shows the painting's writing aside; the layers' reading tells it nothing.
    zCProgress progress(100, PresetStringField(kPaintingOpenProgressStringId), 0);
    CFileProgress bar(progress);
    CPaintingAside aside(backbone, request.file, &progress, &bar, PaintingOpenProblem);
    if (zResult r = aside.Take()) return r;
    BeginOpen(backbone, request);
    CProjectInfo& project = backbone.GetProject();
    const zCString path = project.file.GetPathString();
    if (zResult r = ReadLayeredPsd(&file, canvas, project)) return aside.PutBack(r);
    if (zResult r = aside.Commit()) return r;
    project.file = zCFRef();
    backbone.PaintingOrigin() = CPaintingOrigin();
    Send(MsgTo::kBackbone, kMsgAddRecentFile, &backbone, &path);
    // The painting read is whole and in place: a render that fails now is drawn again
    // with the next change, as after a painting file.
    (void)CloseOpen(backbone);
    bar.Finish();
    return kSuccess;
}

}  // namespace

void RemoveStalePaintingAsides() {
    zCPrivateTempFolder::RemoveStale(kAsideFolderPrefix, kAsideFileStem, kAsideFileSuffix);
}

PaintingHeaderKind ReadPaintingHeaderKind(const zCFPath& path) {
    zCFile file;
    if (file.Open(path, zCFile::kReadOnly) != kSuccess) return PaintingHeaderKind::kForeign;
    zCString line;
    if (ReadHeaderLine(file, line) != kSuccess || !SameText(line, kPaintingHeaderLine1))
        return PaintingHeaderKind::kForeign;
    HeaderKind kind = HeaderKind::kCurrent;
    if (file.Rewind() != kSuccess || ReadHeader(file, kind) != kSuccess) return PaintingHeaderKind::kOtherLanguage;
    return PaintingHeaderKind::kPainting;
}

zResult LoadPaintingFile(CPGXBackbone& backbone, CProjectInfo& request) {
    zCFile file;
    // A file that does not open fails at its first read.
    (void)OpenOrChooseFile(file, request.file, nullptr, zCFile::kReadOnly);
    // Saves killed part-way leave their files beside the painting.
    zCSaveBeside::RemoveStale(request.file);
    const zCString path = request.file.GetPathString();
    Send(MsgTo::kBackbone, kMsgRemoveRecentFile, &backbone, &path);
    if (backbone.GetCanvas() && IsPsdStream(&file)) return ReadPhotoshop(backbone, file, request);
    HeaderKind kind = HeaderKind::kCurrent;
    if (zResult r = ReadHeader(file, kind)) return r;
    if (kind == HeaderKind::kLegacy) {
        const zResult read = ReadLegacy(backbone, file, request);
        // The earlier generation's file is not what a save would write: the painting is
        // not read back from it.
        if (read == kSuccess) backbone.PaintingOrigin() = CPaintingOrigin();
        return read;
    }
    (void)file.Close();  // closing after use: the work it ends is already done or reported
    return ReadPaintingChunks(backbone, request);
}

zResult ReplacePainting(CPGXBackbone& backbone, const zCFRef& file, const std::function<zResult()>& make,
                        zCProgress* progress, CFileProgress* bar) {
    // The picture was read whole before: what failed is told in its code's own words.
    CPaintingAside aside(backbone, file, progress, bar, [](const zCBasePath& picture, zResult r) {
        return ReadProblem(picture, r, FileProblem::kUnknown);
    });
    if (zResult r = aside.Take()) return r;
    if (zResult r = make()) return aside.PutBack(r);
    return aside.Commit();
}

zResult ReadPaintingChunks(CPGXBackbone& backbone, CProjectInfo& request) {
    zCFile file;
    zCProgress progress(100, PresetStringField(kPaintingOpenProgressStringId), 0);
    CFileProgress bar(progress);
    if (zResult r = OpenOrChooseFile(file, request.file, nullptr, zCFile::kReadOnly)) return r;
    HeaderKind kind = HeaderKind::kCurrent;
    if (zResult r = ReadHeader(file, kind)) return r;
    if (kind != HeaderKind::kCurrent) return kInvalidFile;
    CPaintingReadState& state = backbone.PaintingReadState();
    if (zResult r = file.ReadU32(&state.version)) return r;
    if (zResult r = CheckWholeFile(backbone, file, HeaderKind::kCurrent)) return r;
    const zFileStamp stamp = FileStampOf(file);
    CPaintingAside aside(backbone, request.file, &progress, &bar, PaintingOpenProblem);
    if (zResult r = aside.Take()) return r;
    BeginOpen(backbone, request);
    // The layers tell the bar where the file's reading stands, which is not where the bar
    // stands after the writing aside: then the bar goes on by whole chunks.
    const zResult result = ApplyChunksToEnd(backbone, file, aside.Written() ? nullptr : &progress, &bar);
    if (result != kSuccess) return aside.PutBack(result);
    if (zResult r = aside.Commit()) return r;
    CPaintingOrigin& origin = backbone.PaintingOrigin();
    origin = CPaintingOrigin();
    CProjectInfo& project = backbone.GetProject();
    // A copy the program kept is no file of the user's: its first save asks where.
    if (IsKeptPainting(project.file, kAsideFolderPrefix)) project.file = zCFRef();
    origin.path = project.file.GetPathString();
    origin.stamp = stamp;
    Send(MsgTo::kBackbone, kMsgFitPage, &backbone);
    (void)CloseOpen(backbone);  // closing after use: the work it ends is already done or reported
    bar.Finish();
    // The painting opened without the pictures it could not read, and a save writes it
    // so: one alert names them. A failed open is told for its own reason.
    if (result == kSuccess && state.unreadPictures.Length() > 0) {
        zCString text = PresetStringField(kUnreadPicturesStringId);
        text.Replace(zCString(u"^1"), state.unreadPictures);
        ReportProblem(PresetStringField(kUnreadPicturesTitleStringId), text);
    }
    state.unreadPictures = zCString();
    return result;
}

zResult ApplyPaintingChunk(CPGXBackbone& backbone, zCStream* stream, uint32_t tag, int64_t size,
                           zCProgress* progress) {
    if (!stream) return kBadParameter;
    CCanvas* canvas = backbone.GetCanvas();
    CPaintingReadState& state = backbone.PaintingReadState();
    uint32_t u = 0;
    float f = 0;
    switch (tag) {
        case kTag3002:
            return ApplyDocument(backbone, stream, size, true);
        case kTag3003:
            if (stream->ReadU32(&u) == kSuccess) backbone.SetColour(u | 0xFF000000u, backbone.GetColourParam());
            return kSuccess;
        case kTag308E:
            if (ReadFinite(stream, f)) Send(MsgTo::kBackbone, kMsgSheen, &backbone, &f);
            return kSuccess;
        case kTag3082: {
            if (stream->ReadU32(&u) != kSuccess || stream->Seek(0) != kSuccess) return kSuccess;
            // A tool block the tool cannot read keeps the tool's own settings for what it
            // did not read; the painting itself still opens.
            if (CToolBase* tool = backbone.FindTool(static_cast<int32_t>(u))) (void)tool->ReadSettings(stream);
            return kSuccess;
        }
        case kTag3004:
            if (stream->ReadU32(&u) == kSuccess)
                Send(MsgTo::kBackbone, kMsgToolChanged, &backbone, static_cast<int32_t>(u));
            return kSuccess;
        case kTag3101:
            if (ReadFinite(stream, f)) Send(MsgTo::kBackbone, kMsgProjectResolution, &backbone, &f);
            return kSuccess;
        case kTag3400:
            if (stream->ReadU32(&u) == kSuccess) {
                int32_t units = static_cast<int32_t>(u);
                Send(MsgTo::kBackbone, kMsgProjectUnits, &backbone, &units);
            }
            return kSuccess;
        case kTag3086:
        case kTag3301: {
            if (!canvas) return kSuccess;
            // A layer is only made for a chunk that can hold one.
            if (size < (tag == kTag3086 ? kLeastPaintLayerBytes : kLeastLayerHeaderBytes)) return kInvalidFile;
            zResult r = kSuccess;
            CLayerBase* layer = LayerEntryFor(canvas->layerManager, state.layerCounter,
                                              tag == kTag3086 ? kLayerKindPaint : kLayerKindGroupOpen, r);
            if (!layer) return r;
            if (zResult read = ReadLayerChunks(backbone, *layer, state.layerCounter, stream, size, progress)) return read;
            ++state.layerCounter;
            return kSuccess;
        }
        case kTag3302: {
            if (!canvas) return kSuccess;
            // A header with no layer before it to read into belongs to none: the file is damaged.
            CLayerBase* layer = canvas->layerManager.GetLayer(state.layerCounter - 1);
            if (state.layerCounter == 0 || !layer) return kInvalidFile;
            return ReadLayerChunks(backbone, *layer, state.layerCounter - 1, stream, size, progress);
        }
        case kTag308B:
            if (canvas && stream->ReadU32(&u) == kSuccess) {
                const int32_t count = canvas->layerManager.CountAll();
                int64_t index = u;
                index = index > count - 1 ? count - 1 : index;
                canvas->layerManager.currentIndex = static_cast<int32_t>(index < 0 ? 0 : index);
            }
            return kSuccess;
        case kTag300F:
            if (stream->ReadU32(&u) == kSuccess)
                Send(MsgTo::kBackbone, kMsgShowTracingImage, &backbone, static_cast<int32_t>(u));
            return kSuccess;
        case kTag3010:
        case kTag3012:
            if (stream->ReadU32(&u) == kSuccess) {
                int32_t value = static_cast<int32_t>(u);
                Send(MsgTo::kBackbone, tag == kTag3010 ? kMsgTracingColourPick : kMsgTracingFitMode, &backbone, &value);
            }
            return kSuccess;
        case kTag3090:
        case kTag3091:
        case kTag3092:
            if (ReadFinite(stream, f)) {
                const MsgId<float*> msg = tag == kTag3090   ? kMsgTracingOpacity
                                          : tag == kTag3091 ? kMsgTracingScale
                                                            : kMsgTracingValue;
                Send(MsgTo::kBackbone, msg, &backbone, &f);
            }
            return kSuccess;
        case kTag3093: {
            zCPoint point;
            if (stream->ReadI32(&point.x) == kSuccess && stream->ReadI32(&point.y) == kSuccess)
                Send(MsgTo::kBackbone, kMsgTracingOffset, &backbone, &point);
            return kSuccess;
        }
        case kTag3011:
            return ApplyTracingImage(backbone, stream, size, false);
        case kTag3500: {
            CBackdropPaneLoadRequest request{stream, size};
            return PictureResult(backbone, Send(MsgTo::kRoot, kMsgAddReferencePane, &backbone, &request),
                                 kUnreadReferenceStringId, ++state.references);
        }
        case kTag3800: {
            CStencilLoadRequest request{stream, size};
            zResult r = Send(MsgTo::kRoot, kMsgLoadStencil, &backbone, &request);
            // A stencil made without its shape is named as one that could not be read.
            if (r == kSuccess && request.unreadShapes > 0) r = kInvalidFile;
            return PictureResult(backbone, r, kUnreadStencilStringId, ++state.stencils);
        }
        case kTag308F: {
            CMemBlock payload;
            if (CopyPayload(stream, size, payload) != kSuccess) return kSuccess;
            zCMemFile record(&payload);
            // Swatches are a convenience beside the painting: a damaged list keeps what was
            // read and does not stop the open.
            (void)ReadSwatchList(backbone.GetSwatches(), &record);
            return kSuccess;
        }
        case kTag3600:
            if (CKV3Renderer* renderer = backbone.GetRenderer())
                if (stream->ReadU32(&u) == kSuccess) renderer->lighting = u != 0;
            return kSuccess;
        default:
            // Zoom, rotation and view position are not restored; unknown tags are skipped.
            return kSuccess;
    }
}

zResult ApplyLegacyPaintingChunk(CPGXBackbone& backbone, zCStream* stream, uint32_t tag, int64_t size) {
    if (!stream) return kBadParameter;
    if (tag < kTag3002 || tag > kTag3012 || tag == kTag300E) return kSuccess;
    CCanvas* canvas = backbone.GetCanvas();
    CLayer* layer = nullptr;
    if (tag >= kTag3007 && tag <= kTag300D) {
        CLayerBase* current = canvas ? canvas->layerManager.GetLayer(canvas->layerManager.currentIndex) : nullptr;
        if (!current || current->GetKind() != kLayerKindPaint) return kSuccess;
        layer = static_cast<CLayer*>(current);
    }
    uint32_t u = 0;
    float f = 0;
    switch (tag) {
        case kTag3002:
            return ApplyDocument(backbone, stream, size, false);
        case kTag3003:
            if (zResult r = stream->ReadU32(&u)) return r;
            backbone.SetColour(u | 0xFF000000u, backbone.GetColourParam());
            return kSuccess;
        case kTag3004:
            if (zResult r = stream->ReadU32(&u)) return r;
            return Send(MsgTo::kBackbone, kMsgToolChanged, &backbone, LegacyToolId(u));
        case kTag3005:
            if (zResult r = stream->ReadU32(&u)) return r;
            if (CToolBase* tool = backbone.GetCurrentTool()) tool->SetSize(static_cast<float>(u) / 100.0f);
            return kSuccess;
        case kTag3006:
            if (zResult r = stream->ReadU32(&u)) return r;
            if (CToolBase* tool = backbone.GetCurrentTool()) return tool->SetStrokeCount(static_cast<int32_t>(u));
            return kSuccess;
        case kTag3007:
            // This generation's layers keep no such setting: read past.
            return stream->ReadU32(&u);
        case kTag3008:
        case kTag3009:
        case kTag300A: {
            if (zResult r = stream->ReadFloat(&f)) return r;
            if (std::isnan(f)) return kSuccess;
            f = f >= 1.0f ? 1.0f : (f <= 0.0f ? 0.0f : f);
            float& target = tag == kTag3008 ? layer->grainDepth : tag == kTag3009 ? layer->paperGloss : layer->paperSheen;
            target = f;
            return kSuccess;
        }
        case kTag300B:
            return ApplyLegacyImage(*layer, stream, size, LegacyImage::kColour);
        case kTag300D:
            return ApplyLegacyImage(*layer, stream, size, LegacyImage::kAlpha);
        case kTag300C:
            return ApplyLegacyImage(*layer, stream, size, LegacyImage::kAmount);
        case kTag300F:
            if (zResult r = stream->ReadU32(&u)) return r;
            return Send(MsgTo::kBackbone, kMsgShowTracingImage, &backbone, static_cast<int32_t>(u));
        case kTag3010:
        case kTag3012: {
            if (zResult r = stream->ReadU32(&u)) return r;
            int32_t value = static_cast<int32_t>(u);
            return Send(MsgTo::kBackbone, tag == kTag3010 ? kMsgTracingColourPick : kMsgTracingFitMode, &backbone,
                        &value);
        }
        case kTag3011:
            return ApplyTracingImage(backbone, stream, size, true);
        default:
            return kSuccess;
    }
}
