#pragma once
// The pictures a painting file brings beside its layers (reference pictures, the tracing
// image, the layers' grain pictures), weighed together from their headers before any of
// them is decoded, so that a file whose pictures would not fit in memory together is
// refused while the open painting stays.

#include <cstdint>

#include "framework/core/base/zResult.h"

class CBackdropPane;
class CCanvas;
class zCStream;
template <typename T>
class zCArray;

// A reference record's picture, inside the record's container (kTag3500).
constexpr uint32_t kTag3501 = 0xFF003501;

// The decoded bytes the pictures of one painting file may take together. A reference
// picture is at most 8192 x 8192 (256 MiB decoded) and is usually a photograph of a
// few megapixels: a painting made here with a tracing image and several references
// takes a few hundred MiB at most, while the program with the painting, its undo and
// its display must stay well inside a gigabyte.
constexpr int64_t kPaintingPicturesBudget = int64_t{512} << 20;
// The most reference panes one painting file opens: each also keeps a display image
// as large as the window beside its picture.
constexpr int32_t kPaintingMostReferences = 32;

// The alert refusing a picture that would take the painting past either limit: its title,
// and its text (^1 the budget in MiB, ^2 the most reference panes).
constexpr uint32_t kPicturesTooLargeTitleStringId = 0xB2D061E0;
constexpr uint32_t kPicturesTooLargeStringId = 0xB2D061E1;

// The pictures a painting file carries beside its layers; each kind is weighed at the
// bytes a pixel of it takes once decoded.
enum class PaintingPicture : int32_t { kReference, kTracing, kGrain };

class CPaintingPictures {
public:
    // Adds the pictures of one chunk of the file (tag, its payload at `position`, `size`
    // bytes long): 0, or 12 once the pictures so far are over the budget or the
    // references more than kPaintingMostReferences. A picture whose header cannot be
    // read weighs nothing: its own reader refuses it. The stream's position is not kept.
    zResult Weigh(zCStream& file, uint32_t tag, int64_t position, int64_t size);

    // Counts one more reference pane: 12 once there are more than kPaintingMostReferences.
    zResult CountReference();
    // Adds a picture of that kind and size: 12 once the pictures so far are over the
    // budget. The sides are at most the decoders' limits.
    zResult Add(PaintingPicture kind, int64_t width, int64_t height);

    // Adds what the open painting writes beside its layers: a picture and a pane for
    // each reference pane, the canvas's tracing image unless `withTracing` is false (it
    // is about to be replaced), and the grain of each paint layer. The canvas may be
    // null. 12 as soon as the pictures are over the budget or the panes too many.
    zResult WeighPainting(const zCArray<CBackdropPane*>& references, CCanvas* canvas, bool withTracing);

    // Decoded bytes weighed so far.
    int64_t Bytes() const { return bytes_; }

private:
    zResult AddPicture(zCStream& file, int64_t position, int64_t size, PaintingPicture kind);
    zResult WeighReference(zCStream& file, int64_t position, int64_t size, int32_t depth);

    int64_t bytes_ = 0;
    int32_t references_ = 0;
};
