/*
 * Times two saves of one painting, before and after a stroke, and sets them against Pillow writing
 * the same pixels. The benchmark keeps its generated photographs in panes owned by a root widget,
 * which is registered as the program's root so that the save can ask it for them. Each pane then
 * writes its own record, with its picture as the first chunk inside. Once the timing is done, the
 * file is walked chunk by chunk and its decoded pictures are compared with those in the panes, so
 * the panes must stay unchanged until that check ends.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backbone/CPGXBackbone.h"
#include "app/core/backdrop/PaneRoles.h"
#include "app/core/file/PaintingFile.h"
#include "app/paint/PaintMessages.h"
#include "app/paint/canvas/CCanvas.h"
#include "app/paint/layer/CLayer.h"
#include "app/paint/map/CPaintCellNav.h"
#include "bench/BenchRequire.h"
#include "bench/PaintedLayers.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/FileIO/zCFRef.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/core/stream/zChunk.h"
#include "framework/host/alert.h"
#include "framework/imagefiles/EncodedPicture.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage.h"
#include "framework/platform/CAppBase.h"
#include "tests/support/QuietCanvasView.h"

// Saving a painting that holds two 8192 x 8191 photographs as reference pictures (536 MB
// of pixels) and three painted layers: the first save after the pictures came in, then a
// save after one stroke, beside Pillow writing the same two pictures as PNG at its
// default settings (its save calls alone timed, inside Python).
// x_pillow_first / x_pillow_stroke: our save over Pillow's (goals: 0.25 and 0.1);
// first_s, stroke_s, pillow_s in seconds; pictures_MB: the two pictures' PNG bytes in our
// file, pillow_MB in Pillow's files; rss_growth: the resident size after both saves over
// the size before them, less 1 (goal: 0.15 or less). The saved pictures are decoded again
// and compared with the photographs; a difference stops the run.
namespace {

constexpr int32_t kPhotoWidth = 8192;
constexpr int32_t kPhotoHeight = 8191;
constexpr int32_t kPhotos = 2;
constexpr int32_t kCanvasSide = 2048;
constexpr int32_t kLayers = 3;
// BenchReference writes this pair and CheckSavedPictures looks for it: the outer tag marks a
// pane's record, the inner one the picture's chunk, which has to come first inside it.
constexpr uint32_t kReferenceTag = 0xFF003500;
constexpr uint32_t kReferencePictureTag = 0xFF003501;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Swallows alerts, since an unattended run has nobody to answer them; failures show in the results
// given to Require.
class QuietAlert : public host::Alert {
protected:
    void ShowAlert(host::AlertKind, const std::string&, const std::string&) override {}
};

// A photograph as a camera gives it: smooth light over a few scales of detail, and sensor
// noise in every pixel.
void Photograph(CImage& image, uint32_t seed) {
    // Pixels between two points of the coarse light grid; each colour channel has a grid of its
    // own.
    constexpr int32_t kGrid = 64;
    std::vector<float> coarse[3];
    // The 2 extra points give the interpolation its right and lower neighbours. Here gw is 8192 /
    // 64 + 2 = 130; the last pixel, x = 8191, falls in cell 127 and reads points 127 and 128. For
    // the height, 8191 / 64 + 2 = 129, and the last row also reads points 127 and 128, the latter
    // being the last one there is.
    const int32_t gw = kPhotoWidth / kGrid + 2;
    const int32_t gh = kPhotoHeight / kGrid + 2;
    for (auto& plane : coarse) {
        plane.resize(static_cast<size_t>(gw) * gh);
        for (float& v : plane) v = static_cast<float>(NextBenchRandom(seed) & 0xFF);
    }
    void* locked = nullptr;
    Require(image.LockPixels(&locked));
    for (int32_t y = 0; y < kPhotoHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + static_cast<int64_t>(y) * image.rowBytes);
        const float fy = static_cast<float>(y) / kGrid;
        const int32_t gy = static_cast<int32_t>(fy);
        const float ty = fy - gy;
        for (int32_t x = 0; x < kPhotoWidth; ++x) {
            const float fx = static_cast<float>(x) / kGrid;
            const int32_t gx = static_cast<int32_t>(fx);
            const float tx = fx - gx;
            uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const std::vector<float>& p = coarse[c];
                // Bilinear blend: first along x on the grid rows above and below the pixel, then
                // along y by ty. At x = 96, fx is 1.5, so points 1 and 2 count half each.
                const float top = p[gy * gw + gx] * (1 - tx) + p[gy * gw + gx + 1] * tx;
                const float bottom = p[(gy + 1) * gw + gx] * (1 - tx) + p[(gy + 1) * gw + gx + 1] * tx;
                // The 3 * c shifts the wave by three pixels from one channel to the next, so the
                // fine detail is not plain grey.
                const float detail = 12.0f * std::sin(static_cast<float>(x + 3 * c) * 0.05f + static_cast<float>(y) * 0.031f);
                // The low three bits give 0 to 7, so the noise runs from -3 to 4.
                const float noise = static_cast<float>(static_cast<int32_t>(NextBenchRandom(seed) & 7) - 3);
                const float v = top * (1 - ty) + bottom * ty + detail + noise;
                // Light of 0 to 255 with detail of up to 12 either way and the noise can leave the
                // byte range, for example 255 + 12 + 4 = 271. The clamp comes before the cast
                // because converting a negative float to an unsigned integer is undefined.
                const uint32_t level = v < 0 ? 0u : (v > 255 ? 255u : static_cast<uint32_t>(v));
                // Channel 0 lands in bits 16 to 23, channel 1 in 8 to 15 and channel 2 in 0 to 7,
                // below the opaque alpha. The raw files for Pillow are unpacked in the same order.
                pixel |= level << (16 - 8 * c);
            }
            row[x] = pixel;
        }
    }
    Require(image.UnlockPixels());
}

// A reference pane's record as the pane writes it: the picture through its encoded
// record, then the pane's fields.
class BenchReference : public CBackdropPane, public CReferenceRole {
public:
    // The record's length is known only after the picture is encoded, so a zero holds its place
    // and is overwritten at the end. The length counts the bytes after the length field, not the
    // tag or the field itself; CheckSavedPictures relies on that to step to the next chunk.
    zResult WriteChunks(zCStream* stream) override {
        if (zResult r = stream->WriteU32(kReferenceTag)) return r;
        const int64_t sizeAt = stream->Tell();
        if (zResult r = stream->WriteI64(0)) return r;
        const int64_t start = stream->Tell();
        if (zResult r = encoded.WriteChunk(stream, kReferencePictureTag, picture, zCString(u"PNG"))) return r;
        if (zResult r = WriteFloatChunk(stream, 0xFF003502, 0.0f)) return r;
        const int64_t end = stream->Tell();
        if (zResult r = stream->Seek(sizeAt)) return r;
        if (zResult r = stream->WriteI64(end - start)) return r;
        // Without this, the next write would start just after the length field and overwrite the
        // picture's chunk.
        return stream->SeekToEnd();
    }
    zResult LoadImageData(zCStream*, int64_t) override { return kSuccess; }
    zCPoint PictureSize() override { return zCPoint(picture.width, picture.height); }

    CImage picture;
    // Kept with the pane, so both saves go through the same object rather than a new one for each
    // save.
    CEncodedPicture encoded;
};

class BenchRoot : public zCCmdTarget {
public:
    // Answers the two queries through which panes are found: how many there are, and which one has
    // a given index. An index outside the list yields a null pane, and other messages are ignored.
    int32_t HandleMessage(uint32_t id, zCCmdTarget*, int64_t param, int32_t) override {
        if (id == kMsgTransientPaneCount.id) {
            *kMsgTransientPaneCount.QueryArg(param) = static_cast<int32_t>(panes.size());
        } else if (id == kMsgTransientPaneAt.id) {
            CBackdropPaneQuery* q = kMsgTransientPaneAt.QueryArg(param);
            q->pane = q->index >= 0 && q->index < static_cast<int32_t>(panes.size())
                          ? panes[static_cast<size_t>(q->index)].get()
                          : nullptr;
        }
        return 0;
    }
    // Owns the panes; the query hands out bare pointers, so the list must not change while a save
    // is running.
    std::vector<std::unique_ptr<BenchReference>> panes;
};

// The second number in statm is the resident size in pages: with 4096-byte pages, 25000 pages are
// 102,400,000 bytes. The result is 0 if the file can't be opened or read.
int64_t ResidentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// Pillow's default PNG writing of the raw RGB files; its save time in seconds and the
// bytes it wrote, or -1 when Python or Pillow is missing.
double PillowSeconds(const std::vector<std::string>& raws, double& megabytes) {
    // The script goes to the shell inside double quotes, so its own strings use single quotes, and
    // the line breaks reach Python as real ones. The clock runs only around im.save, leaving out
    // the reading of the raw file, and the last line prints the two numbers parsed below.
    std::string command =
        "/usr/bin/python3 -c \"import sys, time, os\nfrom PIL import Image\nt = 0.0\nn = 0\n"
        "for raw in sys.argv[1:]:\n"
        "    im = Image.frombytes('RGB', (" + std::to_string(kPhotoWidth) + ", " + std::to_string(kPhotoHeight) +
        "), open(raw, 'rb').read())\n"
        "    s = time.perf_counter(); im.save(raw + '.png'); t += time.perf_counter() - s\n"
        "    n += os.path.getsize(raw + '.png')\n"
        "print(t, n)\"";
    for (const std::string& raw : raws) command += " '" + raw + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1.0;
    double seconds = -1.0;
    double bytes = 0.0;
    // popen starts a shell, so it succeeds even when Python is missing; that shows only here, as
    // output that does not parse or as a failing exit status.
    if (std::fscanf(pipe, "%lf %lf", &seconds, &bytes) != 2) seconds = -1.0;
    if (::pclose(pipe) != 0) seconds = -1.0;
    megabytes = bytes / 1e6;
    return seconds;
}

// The reference pictures of the saved file, decoded, must be the photographs; their
// PNG bytes.
int64_t CheckSavedPictures(const std::string& path, std::vector<std::unique_ptr<BenchReference>>& panes) {
    zCFile file;
    zCString text;
    text.AssignUTF8(path);
    Require(file.Open(zCFRef(text), zCFile::kReadOnly));
    const int64_t length = file.GetLength64();
    int64_t at = 0;
    // The header's two lines and the version word lie before the first chunk.
    {
        zCString line;
        Require(file.ReadCString(line));
        Require(file.ReadCString(line));
        uint32_t version = 0;
        Require(file.ReadU32(&version));
        at = file.Tell();
    }
    size_t found = 0;
    int64_t pngBytes = 0;
    // Visits the top-level chunks by their headers and skips over those of other kinds. The walk
    // ends when fewer bytes remain than a header needs.
    while (at + kChunkHeaderSize <= length) {
        uint32_t tag = 0;
        int64_t size = 0;
        // An absolute seek on each pass, because decoding a picture leaves the file position
        // somewhere inside the chunk.
        Require(file.Seek(at));
        Require(file.ReadU32(&tag));
        Require(file.ReadI64(&size));
        if (tag == kReferenceTag) {
            uint32_t inner = 0;
            int64_t pictureSize = 0;
            Require(file.ReadU32(&inner));
            Require(file.ReadI64(&pictureSize));
            // Confines the decoder to the picture's own bytes, so it cannot read on into the
            // pane's fields.
            zCStreamView picture(&file, file.Tell(), pictureSize);
            CImage decoded;
            Require(LoadImageFromStream(&picture, &decoded));
            // Pictures are matched by position, so the file must hold them in the order of the
            // panes. The count is tested before panes[found] is read, which makes a surplus
            // picture stop the run instead of indexing past the end.
            if (inner != kReferencePictureTag || found >= panes.size() ||
                PicturePrint(decoded) != PicturePrint(panes[found]->picture)) {
                std::fprintf(stderr, "reference picture %zu does not decode to its photograph\n", found);
                std::abort();
            }
            pngBytes += pictureSize;
            ++found;
        }
        at += kChunkHeaderSize + size;
    }
    // Catches pictures that are absent from the file; the loop alone would pass a file with none.
    if (found != panes.size()) std::abort();
    return pngBytes;
}

void BM_ReferencePhotographsSave(benchmark::State& state) {
    // A writable array, because mkdtemp replaces the X's in place.
    char folder[] = "/tmp/painting-pictures-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string base = folder;
    // Static, so the pointer handed to the host stays valid after this function returns.
    static QuietAlert alert;
    host::SetAlert(&alert);
    static CAppBase* app = new CAppBase;
    (void)app;
    Require(BuildFileTypeRegistry());
    QuietCanvasView view{1024, 768};
    BenchRoot root;
    CPGXBackbone backbone;
    // Declared after the backbone and the root, so these scopes end before the objects they refer
    // to are destroyed.
    zCServiceScope<zCCmdTarget> backboneScope{gBackbone, &backbone};
    zCServiceScope<zCCmdTarget> rootScope{gRootWidget, &root};
    backbone.CanvasHost().windowView = &view;
    Require(Send(MsgTo::kBackbone, kMsgCreateEngine, nullptr));
    CProjectInfo info(kCanvasSide, kCanvasSide, zCString(u"bench"), zCString(u""), 0);
    Require(Send(MsgTo::kBackbone, kMsgDocumentSetup, nullptr, &info));
    CCanvas& canvas = *backbone.GetCanvas();
    // Starts at 1 because the document setup already leaves one layer; two more make the three
    // painted below.
    for (int32_t i = 1; i < kLayers; ++i) Require(canvas.layerManager.AddLayer(0, 0, kLayerKindPaint, i));
    for (int32_t i = 0; i < kLayers; ++i) PaintBenchLayer(*static_cast<CLayer*>(canvas.layerManager.GetLayer(i)), i);
    Require(Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1));

    // The photographs, and the same pixels as raw RGB files for Pillow.
    std::vector<std::string> raws;
    for (int32_t p = 0; p < kPhotos; ++p) {
        auto pane = std::make_unique<BenchReference>();
        Require(pane->picture.Create(kPhotoWidth, kPhotoHeight));
        // The seeds are 7919 and 15838, so the two photographs differ from each other.
        Photograph(pane->picture, 7919u * static_cast<uint32_t>(p + 1));
        const std::string raw = base + "/photo" + std::to_string(p) + ".rgb";
        FILE* out = std::fopen(raw.c_str(), "wb");
        if (!out) std::abort();
        void* locked = nullptr;
        Require(pane->picture.LockPixels(&locked));
        // Three bytes a pixel without row padding, 8192 * 3 = 24576 a row, since Pillow's
        // frombytes expects exactly width * height * 3 bytes.
        std::vector<uint8_t> line(static_cast<size_t>(kPhotoWidth) * 3);
        for (int32_t y = 0; y < kPhotoHeight; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked) + static_cast<int64_t>(y) * pane->picture.rowBytes);
            for (int32_t x = 0; x < kPhotoWidth; ++x) {
                line[3 * x] = static_cast<uint8_t>(row[x] >> 16);
                line[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
                line[3 * x + 2] = static_cast<uint8_t>(row[x]);
            }
            if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) std::abort();
        }
        Require(pane->picture.UnlockPixels());
        std::fclose(out);
        raws.push_back(raw);
        root.panes.push_back(std::move(pane));
    }

    const std::string path = base + "/photographs.paint";
    zCString pathText;
    pathText.AssignUTF8(path);
    double first = 0;
    double stroke = 0;
    double pillow = 0;
    double pillowMegabytes = 0;
    int64_t pictures = 0;
    double growth = 0;
    for (auto _ : state) {
        CProjectInfo request;
        Require(request.name.Assign(u"bench"));
        request.file = zCFRef(pathText);
        // Taken with the photographs already in memory, so the growth leaves out their own pixels.
        const int64_t before = ResidentBytes();
        auto start = Clock::now();
        Require(SavePaintingFile(backbone, request));
        first = Since(start);
        // One stroke on the top layer, rendered as the canvas would.
        {
            CPaintCellNav nav(static_cast<CLayer*>(canvas.layerManager.GetLayer(kLayers - 1))->GetCells());
            // The stroke is a block of 600 by 30 cells, 18,000 in all. WriteCell moves on by one
            // cell, so MoveTo is needed only at the start of a row.
            for (int32_t y = 400; y < 430; ++y) {
                nav.MoveTo(300, y);
                for (int32_t x = 300; x < 900; ++x) {
                    CPaintCell c{};
                    c.colour = 0xFF8040C0u;
                    c.amount = 900;
                    nav.WriteCell(&c);
                }
            }
            Require(Send(MsgTo::kBackbone, kMsgRefreshCanvas, nullptr, 1));
        }
        // The clock restarts here, after painting and rendering, so the second figure covers the
        // save alone.
        start = Clock::now();
        Require(SavePaintingFile(backbone, request));
        stroke = Since(start);
        state.SetIterationTime(first + stroke);
        // Read before Pillow is started. A resident size going from 1.0 GB to 1.1 GB gives 0.1.
        growth = static_cast<double>(ResidentBytes()) / static_cast<double>(before) - 1.0;
        pillow = PillowSeconds(raws, pillowMegabytes);
    }
    // Reads what the second save left at the path, so the check covers the pictures as written
    // after the stroke.
    pictures = CheckSavedPictures(path, root.panes);
    state.counters["first_s"] = first;
    state.counters["stroke_s"] = stroke;
    state.counters["pillow_s"] = pillow;
    // A failed Pillow run returns -1, which would make the ratios negative, so they are left out.
    // A 3 s save against 12 s for Pillow gives 0.25.
    if (pillow > 0) {
        state.counters["x_pillow_first"] = first / pillow;
        state.counters["x_pillow_stroke"] = stroke / pillow;
        state.counters["pillow_MB"] = pillowMegabytes;
    }
    state.counters["pictures_MB"] = static_cast<double>(pictures) / 1e6;
    state.counters["file_MB"] = static_cast<double>(zCFRef(pathText).GetFileSize()) / 1e6;
    state.counters["rss_growth"] = growth;
    root.panes.clear();
    const std::string cleanup = "rm -rf '" + base + "'";
    if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "%s stays\n", base.c_str());
    ClearFileTypeRegistry();
}
// One iteration only: in a second one the path would already hold a painting and the panes would
// have been saved before, so its first save would no longer be a first save.
BENCHMARK(BM_ReferencePhotographsSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
