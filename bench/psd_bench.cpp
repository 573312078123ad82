/*
 * Encodes one synthetic picture to a temporary PSD, then repeatedly times two conversions of that
 * file: our decode and re-encode, and ImageMagick's. Setup, painting and the first encode happen
 * before the loop, so they stay out of both sums. The file type registry has to exist before the
 * first write and is cleared after the last. Both converters read the same source and write to
 * separate outputs, which are deleted at the end.
 */
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchRequire.h"
#include "bench/Beside.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/FileIO/types/zFileTypeRegistry.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"

// Reading and writing a 4000 x 3000 RGBA Photoshop file with PackBits data, file to
// file, timed beside ImageMagick converting the same file in the same iterations; the
// counter vs_imagemagick is the ratio of the two times.

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

using Clock = std::chrono::steady_clock;

// Painting-like content: runs of flat colour, short gradients and soft transparency.
void FillArt(CImage& image) {
    CImNav nav(&image, nullptr);
    // The fixed seed gives the same picture on every run, so timings stay comparable.
    uint32_t state = 12345;
    for (int32_t y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row(y);
        CPixel value = 0xFF000000;
        int32_t left = 0;
        for (int32_t x = 0; x < nav.width; ++x) {
            if (left == 0) {
                state = state * 1664525u + 1013904223u;
                // Bit 8 picks the kind of run: set gives 1 to 4 pixels, clear gives 1 to 300.
                left = 1 + int32_t((state >> 20) % ((state & 0x100) ? 4 : 300));
                // The shift leaves the top byte zero, so the OR sets alpha to exactly 0xFF, or to
                // 0x40 when bits 12 and 13 are both clear.
                value = (state & 0x3000) ? 0xFF000000u | (state >> 8) : (state >> 8) | 0x40000000u;
            }
            // The last three pixels of a run vary with x: a run of 300 is 297 equal pixels, then 3
            // changing ones.
            row[x] = (left < 4) ? value + CPixel(x) : value;
            --left;
        }
    }
}

// Returns an empty vector when the file can't be opened or is read short.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
    }
    return bytes;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first so the file is closed even after a short write; it also reports buffered
    // data that failed to flush.
    return std::fclose(f) == 0 && ok;
}

// Our read of the file and write of its image to another file.
bool ReadAndWrite(const std::string& from, const std::string& to) {
    std::vector<uint8_t> bytes = ReadFile(from);
    CMemBlock block{uint32_t(bytes.size())};
    block.CopyFrom(bytes.data(), bytes.size());
    zCMemFile in(&block);
    CImage image;
    zCPsdIO io;
    if (io.Read(&in, &image) != 0) return false;
    zCMemFile out;
    if (io.Write(&out, &image) != 0) return false;
    return WriteFile(to, out.GetBlock()->data, size_t(out.GetSize()));
}

void BM_PsdReadWriteRgbaRle(benchmark::State& state) {
    // The thumbnail is saved as "JPG", found through the registry the application builds.
    Require(BuildFileTypeRegistry());
    const char* magick = "/usr/bin/convert-im6.q16";
    char folder[] = "/tmp/psd-bench-XXXXXX";
    // mkdtemp fills in the X's in place, so folder must be a writable array.
    if (access(magick, X_OK) != 0 || !mkdtemp(folder)) {
        state.SkipWithError("ImageMagick's convert-im6.q16 or a temporary folder is missing");
        return;
    }
    const std::string source = std::string(folder) + "/source.psd";
    const std::string ours = std::string(folder) + "/ours.psd";
    const std::string theirs = std::string(folder) + "/theirs.psd";
    {
        CImage image(kWidth, kHeight);
        FillArt(image);
        zCMemFile out;
        Require(zCPsdIO().Write(&out, &image));
        WriteFile(source, out.GetBlock()->data, size_t(out.GetSize()));
    }
    double ourSeconds = 0;
    double theirSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool ok = ReadAndWrite(source, ours);
        const auto t1 = Clock::now();
        const bool magickOk = RunPeerProgram({magick, source, "-compress", "RLE", theirs});
        const auto t2 = Clock::now();
        if (!ok || !magickOk) {
            // Breaks instead of returning so that the cleanup below still runs.
            state.SkipWithError("a conversion failed");
            break;
        }
        ourSeconds += std::chrono::duration<double>(t1 - t0).count();
        theirSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // A ratio of summed times: 2 s against 4 s gives 0.5, and below 1 ours is faster.
    state.counters["vs_imagemagick"] = theirSeconds > 0 ? ourSeconds / theirSeconds : 0;
    std::remove(source.c_str());
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    // rmdir removes only an empty folder, so the files go first.
    rmdir(folder);
    ClearFileTypeRegistry();
}
// Without manual timing, the reported time covers both conversions; only the counter separates
// them.
BENCHMARK(BM_PsdReadWriteRgbaRle)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
