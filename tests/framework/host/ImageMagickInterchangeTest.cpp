// Files that another program (ImageMagick, installed by ./test) writes in each format
// load with the right pixels, and the files we write load in it with ours. Pictures
// travel between the two as PAM files, which both sides read and write plainly.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "framework/host/codecs.h"
#include "tests/support/CodecBuffers.h"
#include "tests/support/TempFolder.h"

namespace {

using host::CodecStatus;
using Bytes = std::vector<uint8_t>;

// The package's own program: a `convert` earlier on PATH may be another one.
const char kConvert[] = "/usr/bin/convert";

bool HaveConvert() {
    struct stat st;
    return stat(kConvert, &st) == 0;
}

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
};

// A 13 x 5 picture: colour ramps, with alpha opaque, partial and zero across columns.
Picture Sample(bool withAlpha) {
    Picture p{13, 5, {}};
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            uint32_t a = !withAlpha ? 255u : (x % 3 == 0 ? 255u : x % 3 == 1 ? uint32_t(40 + y * 30) : 0u);
            p.argb.push_back(a << 24 | uint32_t(50 + x * 12) << 16 | uint32_t(80 + y * 25) << 8 | uint32_t(200 - x * 5));
        }
    }
    return p;
}

bool WritePam(const std::string& path, const Picture& p) {
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (uint32_t v : p.argb) {
        const char rgba[4] = {char(v >> 16), char(v >> 8), char(v), char(v >> 24)};
        out.write(rgba, 4);
    }
    return bool(out);
}

// Reads a PAM of depth 1 to 4 (grey, grey + alpha, RGB, RGBA) at 8 bits.
bool ReadPam(const std::string& path, Picture& p) {
    std::ifstream in(path, std::ios::binary);
    std::string line, key;
    int depth = 0, maxval = 0;
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream fields(line);
        fields >> key;
        if (key == "WIDTH") fields >> p.width;
        if (key == "HEIGHT") fields >> p.height;
        if (key == "DEPTH") fields >> depth;
        if (key == "MAXVAL") fields >> maxval;
    }
    if (depth < 1 || depth > 4 || maxval != 255 || p.width <= 0 || p.height <= 0) return false;
    Bytes raw(size_t(p.width) * p.height * depth);
    if (!in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()))) return false;
    p.argb.clear();
    for (size_t i = 0; i < raw.size(); i += depth) {
        const uint8_t* s = raw.data() + i;
        uint32_t r = s[0], g = depth >= 3 ? s[1] : s[0], b = depth >= 3 ? s[2] : s[0];
        uint32_t a = depth == 2 ? s[1] : depth == 4 ? s[3] : 255;
        p.argb.push_back(a << 24 | r << 16 | g << 8 | b);
    }
    return true;
}

bool Convert(const std::string& from, const std::string& options, const std::string& to) {
    const std::string command = std::string(kConvert) + " '" + from + "' " + options + " '" + to + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}


class PictureTarget final : public host::PixelTarget {
public:
    explicit PictureTarget(Picture& p) : p_(p) {}
    void* Prepare(int32_t w, int32_t h, ptrdiff_t* rowBytes) override {
        p_.width = w;
        p_.height = h;
        p_.argb.assign(size_t(w) * h, 0);
        *rowBytes = ptrdiff_t(w) * 4;
        return p_.argb.data();
    }

private:
    Picture& p_;
};

struct Format {
    const char* extension;
    const char* codec;
    const char* options;  // for ImageMagick's writer
    bool alpha;           // the format keeps alpha
    int tolerance;        // per channel; 0 for lossless
};
// JPEG within 24 per channel: our writer's default quality (75) halves the chroma
// resolution, and these ramps change colour steeply from pixel to pixel.
const Format kFormats[] = {
    {"png", "PNG", "", true, 0},
    {"jpg", "JPEG", "-quality 92", false, 24},
    {"tif", "TIFF", "-compress lzw", true, 0},
    {"jp2", "JPEG 2000", "-quality 100", true, 0},
    {"webp", "WebP", "-define webp:lossless=true -define webp:exact=true", true, 0},
    {"bmp", "BMP", "", true, 0},
};

// The other layouts their writers choose on request, each read by another path of ours.
const Format kVariants[] = {
    {"jpg", "JPEG", "-interlace plane -quality 92", false, 24},        // progressive
    {"jpg", "JPEG", "-colorspace gray -quality 92", false, 24},        // grey
    {"jpg", "JPEG", "-colorspace cmyk -quality 95", false, 24},        // Adobe CMYK
    {"tif", "TIFF", "-type palette", false, 0},                        // 8-bit palette
    {"tif", "TIFF", "-depth 16 -compress zip", true, 0},               // 16-bit samples
    {"tif", "TIFF", "-define tiff:tile-geometry=16x16", true, 0},      // tiles
    {"tif", "TIFF", "-type palette -define tiff:tile-geometry=16x16", false, 0},  // palette tiles of 256 bytes
    {"tif", "TIFF", "-endian MSB", true, 0},                           // big-endian
    {"tif", "TIFF", "-colorspace gray", false, 0},                     // grey
    {"jp2", "JPEG 2000", "-depth 16 -quality 100", true, 0},           // 16-bit components
    {"j2k", "JPEG 2000", "-quality 100", true, 0},                     // bare codestream
    {"webp", "WebP", "-quality 90", false, 24},                        // lossy
    {"bmp", "BMP", "-type palette", false, 0},                         // 8-bit palette
    {"bmp", "BMP", "-type palette -compress rle", false, 0},           // RLE8
    {"bmp", "BMP", "-define bmp:format=bmp3 -alpha off", false, 0},    // 40-byte header, 24-bit
    {"bmp", "BMP", "-define bmp:format=bmp2 -alpha off", false, 0},    // OS/2 core header
    {"bmp", "BMP", "-define bmp:subtype=RGB565 -alpha off", false, 8}, // 5 and 6 bits a channel
};

// Same picture: alpha equal, and colour equal wherever the pixel is not transparent
// (a writer may drop colour that nothing shows).
void ExpectSame(const Picture& got, const Picture& want, int tolerance) {
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    for (size_t i = 0; i < want.argb.size(); ++i) {
        const uint32_t g = got.argb[i], w = want.argb[i];
        ASSERT_EQ(g >> 24, w >> 24) << "alpha at pixel " << i;
        if ((w >> 24) == 0) continue;
        for (int shift = 0; shift < 24; shift += 8) {
            ASSERT_LE(std::abs(int((g >> shift) & 0xFF) - int((w >> shift) & 0xFF)), tolerance)
                << "pixel " << i << std::hex << " got " << g << " want " << w;
        }
    }
}

// Has ImageMagick write the source with the options into a file named stem.extension in
// the folder, loads that file with ours and compares.
void CheckTheirFile(const TempFolder& folder, const std::string& stem, const Picture& source,
                    const std::string& options, const Format& f) {
    const std::string pam = folder.File(stem + ".pam");
    const std::string file = folder.File(stem + "." + f.extension);
    ASSERT_TRUE(WritePam(pam, source));
    ASSERT_TRUE(Convert(pam, options, file));
    const Bytes bytes = ReadFile(file);
    VectorSource src(bytes);
    Picture loaded;
    PictureTarget target(loaded);
    ASSERT_EQ(host::DecodeArgb(src, target), CodecStatus::kOk);
    ExpectSame(loaded, source, f.tolerance);
}

TEST(ImageMagickInterchangeTest, TheirFilesLoadWithTheRightPixels) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        CheckTheirFile(folder, "theirs", Sample(f.alpha), f.options, f);
    }
}

TEST(ImageMagickInterchangeTest, TheirOtherLayoutsLoadWithTheRightPixels) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    int n = 0;
    for (const Format& f : kVariants) {
        SCOPED_TRACE(std::string(f.extension) + " " + f.options);
        Picture source = Sample(f.alpha);
        if (std::strstr(f.options, "gray")) {
            // Their grey is the luminance; a grey picture stays itself.
            for (uint32_t& v : source.argb) v = (v & 0xFF000000u) | ((v >> 8) & 0xFF) * 0x010101u;
        }
        CheckTheirFile(folder, "variant" + std::to_string(n++), source, f.options, f);
    }
}

// Written without an alpha channel, every format loads opaque.
TEST(ImageMagickInterchangeTest, TheirFilesWithoutAlphaLoadOpaque) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        CheckTheirFile(folder, "opaque", Sample(false), std::string("-alpha off ") + f.options, f);
    }
}

TEST(ImageMagickInterchangeTest, OurFilesLoadInTheirs) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder folder;
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const Picture source = Sample(f.alpha);
        VectorSink sink;
        ASSERT_EQ(host::EncodeArgb(f.codec, source.argb.data(), source.width, source.height, source.width, sink),
                  CodecStatus::kOk);
        const std::string file = folder.File(std::string("ours.") + f.extension);
        const std::string pam = folder.File(std::string("back-") + f.extension + ".pam");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(sink.bytes.data()),
                                                    std::streamsize(sink.bytes.size()));
        ASSERT_TRUE(Convert(file, "-depth 8", pam));
        Picture loaded;
        ASSERT_TRUE(ReadPam(pam, loaded));
        ExpectSame(loaded, source, f.tolerance);
    }
}

}  // namespace
