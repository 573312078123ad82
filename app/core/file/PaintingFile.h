#pragma once
// The painting file: the application's own document format. Two header lines, a bare
// version word, then tagged chunks (zChunk.h) to the end of the file, each chunk read
// back by its recorded size. The writer emits the chunks in the order of the tags below;
// the reader applies them to the running backbone, and also opens files of the earlier
// generation, whose second header line is a fixed name.

#include <cstdint>
#include <functional>

#include "app/core/swatch/SwatchFile.h"
#include "framework/FileIO/zFileStamp.h"
#include "framework/core/base/zResult.h"
#include "framework/core/stream/zCStream.h"
#include "framework/core/stream/zChunk.h"
#include "framework/core/text/zCString.h"

class CCanvas;
class CFileProgress;
class CPGXBackbone;
class CProjectInfo;
class zCFPath;
class zCFRef;
class zCProgress;

constexpr uint32_t kPaintingFileVersion = 0x00020500;
// Header line 2 is this string's first field in the interface language.
constexpr uint32_t kPaintingHeaderStringId = 0xB2D05E01;
constexpr uint32_t kPaintingOpenProgressStringId = 0xB2D05F05;
constexpr uint32_t kPaintingSaveProgressStringId = 0xB2D05F06;
// Header line 1, the same in every language (the trailing blank belongs to it).
inline constexpr char16_t kPaintingHeaderLine1[] = u"Tessivar Project file. ";
// Second header lines of the earlier generation.
inline constexpr char16_t kLegacyHeaderLines[2][9] = {u"Kelvran", u"Pigmorra"};
// Documents are 50..32000 pixels on each side.
constexpr int32_t kPaintingMinSide = 50;
constexpr int32_t kPaintingMaxSide = 32000;
// The thumbnail's longer side at most.
constexpr int32_t kPaintingThumbnailSide = 200;

// Calls visit(tag, position, size) for each chunk nested in the payload at `position`
// of `size` bytes, the stream standing at the nested chunk's payload, until visit
// answers true (or a code other than 0), which is then the answer. A nested chunk that
// cannot be read or runs past its container ends the walk quietly: the read itself
// refuses those.
template <typename Visit>
auto WalkNestedChunks(zCStream& stream, int64_t position, int64_t size, Visit&& visit)
    -> decltype(visit(uint32_t{}, int64_t{}, int64_t{})) {
    using Answer = decltype(visit(uint32_t{}, int64_t{}, int64_t{}));
    int64_t at = position;
    const int64_t end = position + size;
    while (end - at >= kChunkHeaderSize) {
        uint32_t tag = 0;
        int64_t nested = 0;
        if (stream.Seek(at) || stream.ReadU32(&tag) || stream.ReadI64(&nested)) return Answer{};
        if (nested < 0 || nested > end - at - kChunkHeaderSize) return Answer{};
        if (const Answer answer = visit(tag, at + kChunkHeaderSize, nested)) return answer;
        at += kChunkHeaderSize + nested;
    }
    return Answer{};
}

// ---- chunk tags, in the order the writer emits them ----
constexpr uint32_t kTag3002 = 0xFF003002;  // document: name (UTF-16, 0-terminated), i32 width, i32 height
constexpr uint32_t kTag3081 = 0xFF003081;  // thumbnail PNG
constexpr uint32_t kTag3B00 = 0xFF003B00;  // full-size composite PNG
constexpr uint32_t kTag3082 = 0xFF003082;  // one tool's settings block, its id first
constexpr uint32_t kTag3003 = 0xFF003003;  // current colour, alpha 0xFF
constexpr uint32_t kTag308E = 0xFF00308E;  // the sheen kept beside the colour (float)
constexpr uint32_t kTag3004 = 0xFF003004;  // the current tool's id
constexpr uint32_t kTag3083 = 0xFF003083;  // canvas zoom (float)
constexpr uint32_t kTag3084 = 0xFF003084;  // canvas rotation (float)
constexpr uint32_t kTag3085 = 0xFF003085;  // view rectangle's left, top
constexpr uint32_t kTag3101 = 0xFF003101;  // resolution (float)
constexpr uint32_t kTag3400 = 0xFF003400;  // measurement units
constexpr uint32_t kTag3086 = 0xFF003086;  // a paint layer's data container
constexpr uint32_t kTag308A = 0xFF00308A;  // one plane of a paint layer, inside its data container
constexpr uint32_t kTag3301 = 0xFF003301;  // a group marker's header container
constexpr uint32_t kTag3302 = 0xFF003302;  // a paint layer's header container
constexpr uint32_t kTag308B = 0xFF00308B;  // current layer index
constexpr uint32_t kTag300F = 0xFF00300F;  // tracing image shown
constexpr uint32_t kTag3010 = 0xFF003010;  // tracing colour picking
constexpr uint32_t kTag3012 = 0xFF003012;  // tracing fit mode
constexpr uint32_t kTag3090 = 0xFF003090;  // tracing opacity (float)
constexpr uint32_t kTag3091 = 0xFF003091;  // tracing scale (float)
constexpr uint32_t kTag3092 = 0xFF003092;  // tracing value (float)
constexpr uint32_t kTag3093 = 0xFF003093;  // tracing offset x, y
constexpr uint32_t kTag3011 = 0xFF003011;  // tracing image PNG
constexpr uint32_t kTag3500 = 0xFF003500;  // a reference image pane's container
constexpr uint32_t kTag3800 = 0xFF003800;  // a stencil's container
// kTag308F, the swatch list, comes with the swatch chunk's own code (SwatchFile.h).
constexpr uint32_t kTag3600 = 0xFF003600;  // the renderer's lighting flag
// Earlier generation only.
constexpr uint32_t kTag3005 = 0xFF003005;  // tool size in percent
constexpr uint32_t kTag3006 = 0xFF003006;  // the tool's stroke count
constexpr uint32_t kTag3007 = 0xFF003007;  // a layer setting this generation keeps no more
constexpr uint32_t kTag3008 = 0xFF003008;  // grain depth 0..1
constexpr uint32_t kTag3009 = 0xFF003009;  // paper gloss 0..1
constexpr uint32_t kTag300A = 0xFF00300A;  // paper sheen 0..1
constexpr uint32_t kTag300B = 0xFF00300B;  // colour image
constexpr uint32_t kTag300C = 0xFF00300C;  // amount image
constexpr uint32_t kTag300D = 0xFF00300D;  // alpha image
constexpr uint32_t kTag300E = 0xFF00300E;  // ignored

// The reader's values for the length of one open.
struct CPaintingReadState {
    uint32_t version = 0;
    // The layer entry the next layer chunk fills.
    int32_t layerCounter = 0;
    // Reference and stencil records met so far, and the names of the pictures that could
    // not be read, told together once the painting has opened.
    int32_t references = 0;
    int32_t stencils = 0;
    zCString unreadPictures;
    // Set while an open holds the painting it replaces aside: a new document then leaves
    // the undo history alone, which starts again only once the read is whole.
    bool keepsHistory = false;
    // Set while a failed open puts back the painting it held aside: that painting was in
    // memory a moment ago, so its document is not weighed against what memory is left.
    bool puttingBack = false;
    // Set once a document chunk has set its document up: a put-back that never got so far
    // left the failed open's painting in place.
    bool documentSetUp = false;
};

// What the open painting is, for an open to know whether failing could lose it: a
// painting set up new that nothing has changed (a failed open sets it up again), or the
// painting file it was last saved to or opened from, as that file stood then (a failed
// open reads it back while it still stands so). Either holds only while the painting has
// no unsaved changes; otherwise the open writes the painting aside first.
struct CPaintingOrigin {
    bool blank = false;
    // The painting file's path, empty for none, and the file as it stood.
    zCString path;
    zFileStamp stamp;
};

// The alert naming the pictures a painting opened without: its title, its text (^1 the
// names), and the names: the tracing image, reference image ^1, stencil ^1 (in the
// file's order) and the paper grain of layer ^1 (from the bottom).
constexpr uint32_t kUnreadPicturesTitleStringId = 0xB2D06230;
constexpr uint32_t kUnreadPicturesStringId = 0xB2D06231;
constexpr uint32_t kUnreadTracingStringId = 0xB2D06232;
constexpr uint32_t kUnreadReferenceStringId = 0xB2D06233;
constexpr uint32_t kUnreadStencilStringId = 0xB2D06234;
constexpr uint32_t kUnreadGrainStringId = 0xB2D06235;

// The thumbnail's size for a composite of width x height: scaled by
// s = max(width, height) / 200 (1 when not above 1), rounded half away from zero.
void PaintingThumbnailSize(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
// Header line 2 of the current interface language; empty without a string table.
zCString PaintingHeaderLine2();

// Writes the backbone's painting to the request's file under the request's name (an
// empty file asks with the save dialog). The file is written beside the target and
// replaces it only once all of it is written; only then does the painting take the
// request's name and file, so a failure leaves the previous file whole and the painting
// known by the name and file it had. 0 also without a canvas (nothing written).
zResult SavePaintingFile(CPGXBackbone& backbone, CProjectInfo& request);
// Writes the backbone's painting whole into the stream, as a save writes its file,
// leaving its project, the recent files and every file's icon alone; the work is told to
// the progress and bar when given. 0 also without a canvas (nothing written).
zResult WritePaintingInto(CPGXBackbone& backbone, zCStream& out, zCProgress* progress = nullptr,
                          CFileProgress* bar = nullptr);
// As SavePaintingFile, the painting's bytes going through the stream that `route` lays
// over the open file (a test puts a stream there that fails where it chooses).
using PaintingSaveRoute = zCStream& (*)(zCStream& file, void* context);
zResult SavePaintingFileThrough(CPGXBackbone& backbone, CProjectInfo& request, PaintingSaveRoute route,
                                void* context);
// The painting as one image file of the type the file's extension names; a null file
// asks with the save dialog first (a cancelled dialog gives 0).
zResult ExportCanvasImage(CCanvas& canvas, const zCFRef* file);

// What a file's header lines say it is: no painting file, a painting file saved in
// another interface language, or one this program reads.
enum class PaintingHeaderKind { kForeign, kOtherLanguage, kPainting };
PaintingHeaderKind ReadPaintingHeaderKind(const zCFPath& file);

// Opens the request's file (an empty one asks with the open dialog) into the backbone:
// a painting file of this generation or of the earlier one. 1 for an unreadable header
// line, 17 for a foreign header. A file of either generation is walked whole first: one
// cut short, with a chunk past its end, lacking a chunk every file of its generation
// holds (17: its document, this generation's always-written records and a paint layer,
// the earlier one's three layer pictures; or out of the order its read depends on: a
// record its document's set-up replaces before the document, a second document, a paint
// layer's header anywhere but right after that layer's data), or holding a document the
// canvas cannot hold changes nothing and answers the code met, as does one whose pictures are
// beyond their budget together (12, PaintingPictures.h); a chunk that fails as it is
// applied puts the open painting back as it was and answers its code.
// A painting that comes back only in part is told then, with why the open failed, in one
// alert, and 2 is answered. A copy the program kept of such a painting (KeptPaintings.h)
// opens with no file of its own.
zResult LoadPaintingFile(CPGXBackbone& backbone, CProjectInfo& request);
// Replaces the open painting by the one `make` sets up, whole or not at all, as a
// painting file opens: the open painting is set aside first and comes back as it was
// (its layers, pictures, name, file, modified mark and undo history) when `make` fails;
// a painting made whole starts its undo history afresh and keeps the origin its set-up
// gave it. The code of the step that failed, or 2 when it was told: the painting could
// not be set aside, naming `file` (a new painting, made from no file, when it names
// none), or came back only in part. The writing aside fills the first part of the bar's
// current piece of work, when given.
zResult ReplacePainting(CPGXBackbone& backbone, const zCFRef& file, const std::function<zResult()>& make,
                        zCProgress* progress = nullptr, CFileProgress* bar = nullptr);
// Removes the paintings that programs killed during an open left set aside; those of a
// program that runs, those kept and folders the program did not make stay.
void RemoveStalePaintingAsides();
// The current generation: opens the file again, checks the header, applies the chunks.
zResult ReadPaintingChunks(CPGXBackbone& backbone, CProjectInfo& request);
// Applies one chunk of this generation; the stream is the chunk's payload (position 0
// its first byte, its length the chunk's size).
zResult ApplyPaintingChunk(CPGXBackbone& backbone, zCStream* stream, uint32_t tag, int64_t size,
                           zCProgress* progress);
// Applies one chunk of the earlier generation, the stream as for ApplyPaintingChunk.
zResult ApplyLegacyPaintingChunk(CPGXBackbone& backbone, zCStream* stream, uint32_t tag, int64_t size);

// Gives the saved file its thumbnail (PNG bytes) where the desktop looks for it: the
// thumbnail cache. Failures are silent.
void SetFileCustomIcon(const zCFRef& file, const void* data, int64_t count);
