#pragma once
// The pictures a painting holds beside its paint (reference pictures, the tracing image,
// the paint layers' grain pictures, the image stencils' shapes), weighed together from
// their headers before any of them is decoded, so that a file whose pictures would not
// fit in memory together is refused while the open painting stays; and weighed again,
// by the same rule, at every door that adds one to the open painting, so that what the
// program saves it opens again.

#include <cstdint>

#include "framework/core/base/zResult.h"
#include "framework/core/math/zCPoint.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zChunk.h"
#include "framework/core/text/zCString.h"

class CBackdropPane;
class CCanvas;
struct CPaintingChange;
template <typename T>
class zCArray;

// A reference record's picture, inside the record's container (kTag3500).
constexpr uint32_t kTag3501 = 0xFF003501;
// A stencil's record, and an image stencil's shape picture inside it.
constexpr uint32_t kTagStencilRecord = 0xFF003800;
constexpr uint32_t kTagStencilShape = 0xFF00380D;

// Walks a stencil's record of `limit` bytes as its reader does, one chunk after another
// until the record or the stream ends, a nested record (0xFF003800) opened where it
// stands: visit(tag, size) reads one chunk, the stream at its payload, and answers 0 to
// go on. A chunk running past the record or the stream is refused (17).
template <typename Visit>
zResult WalkStencilRecord(zCStream& stream, int64_t limit, Visit&& visit) {
    const int64_t length = stream.GetLength64();
    int64_t consumed = 0;
    while (!stream.IsAtEnd() && consumed < limit) {
        int64_t chunkStart = 0;
        if (zResult r = stream.GetPosition64(&chunkStart)) return r;
        uint32_t tag = 0;
        uint64_t rawSize = 0;
        if (zResult r = stream.ReadU32(&tag)) return r;
        if (zResult r = stream.ReadU64(&rawSize)) return r;
        const auto size = static_cast<int64_t>(rawSize);
        // What follows the record (the painting's or the undo step's next chunks) is
        // never a field.
        if (size <= 0 || size > length || size > limit - consumed - kChunkHeaderSize) return kInvalidFile;
        const int64_t skip = tag == kTagStencilRecord ? 0 : size;
        if (skip > 0)
            if (zResult r = visit(tag, size)) return r;
        if (zResult r = stream.Seek(chunkStart + skip + kChunkHeaderSize)) return r;
        consumed += skip + kChunkHeaderSize;
    }
    return kSuccess;
}


// The decoded bytes the pictures of one painting may take together. A reference
// picture is at most 8192 x 8192 (256 MiB decoded) and is usually a photograph of a
// few megapixels: a painting made here with a tracing image and several references
// takes a few hundred MiB at most, while the program with the painting, its undo and
// its display must stay well inside a gigabyte.
constexpr int64_t kPaintingPicturesBudget = int64_t{512} << 20;
// What one picture's decoder may hold beside the pictures while it decodes (rows, an
// inflater's window): the pictures are decoded one after another, so the largest such
// work is held on top of them. A progressive JPEG's coefficients or a JPEG 2000 file's
// sample planes grow with the picture and can pass it.
constexpr int64_t kPaintingDecodeAllowance = int64_t{64} << 20;
// The most reference panes one painting opens: each also keeps a display image as
// large as the window beside its picture.
constexpr int32_t kPaintingMostReferences = 32;
// The most image stencils one painting holds: each also keeps its coverage and the
// outline drawn over the canvas.
constexpr int32_t kPaintingMostStencils = 32;

// What one painting may hold, read by the reader, the weighers and every door alike:
// the constants above, unless a test lowers them so that its pictures stay small.
struct PaintingLimits {
    int64_t budget = kPaintingPicturesBudget;
    int64_t decodeAllowance = kPaintingDecodeAllowance;
    int32_t mostReferences = kPaintingMostReferences;
    int32_t mostStencils = kPaintingMostStencils;
};
const PaintingLimits& CurrentPaintingLimits();
// Puts other limits in force while it lives (tests), and the earlier ones back after.
class ScopedPaintingLimits {
public:
    explicit ScopedPaintingLimits(const PaintingLimits& limits);
    ~ScopedPaintingLimits();
    ScopedPaintingLimits(const ScopedPaintingLimits&) = delete;
    ScopedPaintingLimits& operator=(const ScopedPaintingLimits&) = delete;

private:
    PaintingLimits saved_;
};

// The alert refusing a change that would take the painting past a limit: its title, and
// its text for each limit: the pictures' budget (^1 the budget in MB), the most reference
// panes and the most image stencils (^1 the most). New layers passing the budget with
// the grains they save are told with a title and a budget text of their own.
constexpr uint32_t kPicturesTooLargeTitleStringId = 0xB2D061E0;
constexpr uint32_t kPicturesTooLargeStringId = 0xB2D061E1;
constexpr uint32_t kLayerGrainTooLargeTitleStringId = 0xB2D061E4;
constexpr uint32_t kLayerGrainTooLargeStringId = 0xB2D061E5;
constexpr uint32_t kTooManyReferencesStringId = 0xB2D06220;
constexpr uint32_t kTooManyStencilsStringId = 0xB2D06221;

// The pictures a painting holds beside its paint; each kind is weighed at the bytes a
// pixel of it takes once decoded.
enum class PaintingPicture : int32_t { kReference, kTracing, kGrain, kStencil };

class CPaintingPictures {
public:
    // defaultGrain: the grain the painting's first paint layer holds until the file
    // gives it one (CLayerManager::DefaultGrainSize).
    explicit CPaintingPictures(zCPoint defaultGrain = zCPoint(0, 0)) : defaultGrain_(defaultGrain) {}

    // Follows one chunk of the file (tag, its payload at `position`, `size` bytes long)
    // as the reader applies it, adding every picture the reader would decode from it:
    // the tracing image, each reference record's pictures, each grain picture a paint
    // layer's data or header chunk holds wherever it sits in them, each image stencil's
    // shape. 0, or 12 once the pictures so far are over the budget or the reference
    // panes or image stencils more than their most. A picture whose header cannot be
    // read weighs nothing: its own reader refuses it. The stream's position is not kept.
    zResult Weigh(zCStream& file, uint32_t tag, int64_t position, int64_t size);
    // After the file's last chunk: each paint layer that took no grain picture of its
    // own holds the grain it was given (the one below it, or the painting's first), and
    // writes it when saved, so it weighs as its own. 0 or 12.
    zResult Finish();

    // Counts one more reference pane: 12 once there are more than the limits' most references.
    zResult CountReference();
    // Counts one more image stencil: 12 once there are more than the limits' most stencils.
    zResult CountStencil();
    // Adds a picture of that kind and size: 12 once the pictures so far are over the
    // budget. The sides are at most the decoders' limits.
    zResult Add(PaintingPicture kind, int64_t width, int64_t height);

    // Adds what the open painting writes and reads back beside its layers: a picture and
    // a pane for each reference pane, the canvas's tracing image unless `withTracing` is
    // false (it is about to be replaced), the grain of each paint layer (one without its
    // own counts the grain the reader would give it: the one below, or the painting's
    // first), and a stencil and its shape for each size in `stencils`. The canvas and
    // the stencils may be null. The paint layers whose grains `change` (when given)
    // replaces weigh as if they held the grains it names. 12 as soon as the pictures are
    // over the budget or the panes or stencils too many.
    zResult WeighPainting(const zCArray<CBackdropPane*>& references, CCanvas* canvas, bool withTracing,
                          const zCArray<zCPoint>* stencils = nullptr, const CPaintingChange* change = nullptr);
    // Adds the pictures, panes and stencils weighed by `other`: 12 once past a limit.
    zResult Join(const CPaintingPictures& other);

    // The alert's text naming the limit the pictures weighed so far are past (the most
    // reference panes, the most image stencils, else the budget, told by the text
    // `budgetText`), its number in place.
    zCString PassedLimitText(uint32_t budgetText = kPicturesTooLargeStringId) const;

    // The size of the picture at the stream's position and what its decoder holds beside
    // its pixels when the reader decodes it as a picture of that kind; the header's
    // failure otherwise, and 12 for a picture whose bytes pass 64 bits.
    static zResult ReadDecodeCost(zCStream& picture, PaintingPicture kind, int64_t& width, int64_t& height,
                                  int64_t& work);
    // Keeps the largest decoder work met: weighed on top of the pictures from the next
    // one added.
    void AddWork(int64_t work);

    // Decoded bytes weighed so far.
    int64_t Bytes() const { return bytes_; }
    // The most any one picture's decoder holds beside its pixels while it decodes (a
    // progressive JPEG's coefficients): the pictures are decoded one after another, so
    // only the largest of these is ever held on top of the pictures kept.
    int64_t WorkBytes() const { return work_; }

private:
    zResult AddPicture(zCStream& file, int64_t position, int64_t size, PaintingPicture kind);
    zResult WeighReference(zCStream& file, int64_t position, int64_t size, int32_t depth);
    zResult WeighLayer(zCStream& file, int64_t position, int64_t size);
    zResult WeighStencil(zCStream& file, int64_t position, int64_t size);
    // The paint layer read last has taken all its chunks: one without a grain of its own
    // weighs the grain it was given.
    zResult EndLayer();
    zResult OverBudget() const;

    zCPoint defaultGrain_;
    int64_t bytes_ = 0;
    int64_t work_ = 0;
    int32_t references_ = 0;
    int32_t stencils_ = 0;
    // The layer chunks met so far: whether the last made a paint layer (a header chunk
    // after it reads into it), whether it took a grain of its own, the grain it holds,
    // and whether the painting's own first layer has been filled.
    bool inPaintLayer_ = false;
    bool ownGrain_ = false;
    zCPoint layerGrain_;
    bool firstLayerMet_ = false;
};
