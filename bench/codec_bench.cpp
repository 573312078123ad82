/*
 * Times in-memory saving and loading of one generated picture through the framework's codecs and
 * through libvips. Static initialisation walks kTypes and registers a save and a load benchmark
 * for each entry. Both call Start before any codec, then time our work from t0 to t1 and libvips'
 * from t1 to t2. SaveOurs supplies the encoded bytes for the save timing and the input file for
 * the load. The picture is a shared static whose pixels libvips reads in place, so it must stay
 * alive and unchanged once filled.
 */
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/text/zCString.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

// Saving and loading a 4096 x 4096 picture in each file type, beside libvips doing the
// same with comparable settings on one thread, in the same iterations. The reported
// time is ours; the counter vs_libvips is ours / theirs. Both load the same file (ours).

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kSide = 4096;

void Start() {
    // The static makes the set-up run once per process, however many benchmarks call this.
    // VIPS_INIT has to come before the other libvips calls.
    static bool started = [] {
        if (VIPS_INIT("zorvik_bench_codecs") != 0) return false;
        vips_concurrency_set(1);
        // With its operation cache on, libvips could answer a repeated operation from an earlier
        // result, and later iterations would cost it almost nothing.
        vips_cache_set_max(0);
        return BuildFileTypeRegistry() == kSuccess;
    }();
    if (!started) vips_error_exit("start-up failed");
}

// Smooth colour ramps with a little noise and a varying alpha: a painting more than a
// photograph, and neither trivial nor random for the compressors.
CImage& Picture() {
    static CImage image(kSide, kSide);
    static bool filled = [] {
        CImNav nav(&image, nullptr);
        uint32_t state = 12345;
        for (int32_t y = 0; y < nav.height; ++y) {
            for (int32_t x = 0; x < nav.width; ++x) {
                state = state * 1664525u + 1013904223u;
                // Three of the top four bits give noise from 0 to 7; the high bits of such a
                // generator vary better than the low ones.
                const uint32_t noise = (state >> 28) & 7;
                // Alpha runs from 128 to 255: at the last pixel x + y is 8190, and 8190 >> 6 is
                // 127. No pixel is fully transparent.
                const uint32_t a = 128 + ((x + y) >> 6) % 128;
                // Here % binds before <<, and << before |, so each channel is reduced to a byte
                // before it is shifted. The ramps with noise can wrap: at x = 4095 the ramp is
                // 255, and noise 7 makes 262, stored as 6.
                nav.At(x, y) = a << 24 | ((x >> 4) + noise) % 256 << 16 | ((y >> 4) + noise) % 256 << 8 |
                               ((x + y) >> 5) % 256;
            }
        }
        return true;
    }();
    (void)filled;
    return image;
}

// Wraps the picture's memory without copying it. The caller owns the returned image and must unref
// it; null means libvips refused it.
VipsImage* VipsPicture() {
    CImNav nav(&Picture(), nullptr);
    // The bytes B, G, R, A per pixel; for timing, libvips may take them as R, G, B, A.
    return vips_image_new_from_memory(nav.first, size_t(nav.rowBytes) * nav.height, nav.width, nav.height, 4,
                                      VIPS_FORMAT_UCHAR);
}

struct Type {
    const char16_t* name;
    // libvips' saver into memory with settings like ours.
    int (*save)(VipsImage* in, void** buffer, size_t* length);
};

const Type kTypes[] = {
    {u"PNG", [](VipsImage* in, void** b, size_t* n) {
         // libpng's default, as ours: every row filter tried, zlib level 6.
         return vips_pngsave_buffer(in, b, n, "compression", 6, "filter", VIPS_FOREIGN_PNG_FILTER_ALL, nullptr);
     }},
    {u"JPEG", [](VipsImage* in, void** b, size_t* n) {
         // JPEG has no alpha, so only the first three bands are passed on. The pointer starts null
         // so that the unref below can be skipped when the extraction yields nothing.
         VipsImage* rgb = nullptr;
         int r = vips_extract_band(in, &rgb, 0, "n", 3, nullptr);
         if (r == 0) r = vips_jpegsave_buffer(rgb, b, n, "Q", 75, nullptr);
         if (rgb) g_object_unref(rgb);
         return r;
     }},
    {u"TIFF", [](VipsImage* in, void** b, size_t* n) {
         return vips_tiffsave_buffer(in, b, n, "compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW, "predictor",
                                     VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL, nullptr);
     }},
    {u"JPEG 2000", [](VipsImage* in, void** b, size_t* n) { return vips_jp2ksave_buffer(in, b, n, "Q", 75, nullptr); }},
    {u"WebP", [](VipsImage* in, void** b, size_t* n) {
         return vips_webpsave_buffer(in, b, n, "lossless", TRUE, "effort", 1, "Q", 25, nullptr);
     }},
    {u"BMP", [](VipsImage* in, void** b, size_t* n) {
         return vips_magicksave_buffer(in, b, n, "format", "bmp", nullptr);
     }},
};

// Returns our encoded file, or an empty vector when saving fails, which both callers take as the
// failure sign. The copy out of the stream is part of the time BM_Save reports.
std::vector<uint8_t> SaveOurs(const Type& type) {
    zCMemFile s;
    if (SaveImage(&s, Picture(), zCString(type.name)) != kSuccess) return {};
    const uint8_t* data = s.GetBlock()->data;
    return std::vector<uint8_t>(data, data + s.GetSize());
}

void BM_Save(benchmark::State& state, const Type& type) {
    Start();
    double ours = 0, theirs = 0;
    size_t ourBytes = 0, theirBytes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ourBytes = SaveOurs(type).size();
        const auto t1 = Clock::now();
        VipsImage* in = VipsPicture();
        void* buffer = nullptr;
        size_t length = 0;
        if (!in || type.save(in, &buffer, &length) != 0) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        // Freeing the buffer and the image comes before t2, so it counts in libvips' time, as the
        // release of our vector counts in ours.
        g_free(buffer);
        g_object_unref(in);
        const auto t2 = Clock::now();
        theirBytes = length;
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        // The benchmarks use manual time, so only our share is reported; libvips' share shows up
        // only in the ratio.
        state.SetIterationTime(mine);
        ours += mine;
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    if (ourBytes == 0) state.SkipWithError("our save failed");
    state.counters["vs_libvips"] = ours / theirs;
    state.counters["size_vs_libvips"] = double(ourBytes) / double(theirBytes);
}

void BM_Load(benchmark::State& state, const Type& type) {
    Start();
    // Encoded once, outside the loop, so that the load timing holds no saving. The vector must
    // outlive the libvips image, which reads from it directly.
    const std::vector<uint8_t> file = SaveOurs(type);
    if (file.empty()) {
        state.SkipWithError("our save failed");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Our loader takes a CMemBlock, so filling a fresh one from the file is counted in our
        // time.
        CMemBlock block(uint32_t(file.size()));
        block.CopyFrom(file.data(), file.size());
        CImage image;
        if (LoadImageFromMemBlock(&block, &image) != kSuccess) {
            state.SkipWithError("our load failed");
            break;
        }
        const auto t1 = Clock::now();
        VipsImage* in = vips_image_new_from_buffer(file.data(), file.size(), "", nullptr);
        VipsImage* memory = vips_image_new_memory();
        // Opening a buffer in libvips reads little more than the header; writing the image to
        // memory is what forces every pixel to be decoded, as our loader's result is compared with
        // a full decode.
        if (!in || vips_image_write(in, memory) != 0) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        g_object_unref(memory);
        g_object_unref(in);
        const auto t2 = Clock::now();
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(mine);
        ours += mine;
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["vs_libvips"] = ours / theirs;
}

// Runs during static initialisation, before main starts the benchmarks. kTypes has to stay above
// it, since dynamic initialisation within one file follows the order of definition.
const bool kRegistered = [] {
    for (const Type& type : kTypes) {
        std::string name;
        // Spaces become underscores so that a name is easy to pass in a filter: "JPEG 2000" gives
        // Save/JPEG_2000. The narrowing to char expects ASCII names.
        for (const char16_t* c = type.name; *c; ++c) name += char(*c == u' ' ? u'_' : *c);
        benchmark::RegisterBenchmark(("Save/" + name).c_str(), BM_Save, type)
            ->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Load/" + name).c_str(), BM_Load, type)
            ->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
