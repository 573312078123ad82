// Files exchanged with the programs users trade Photoshop files with: Pillow and
// ImageMagick read what we write, and we read what ImageMagick writes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/imagefiles/psd/zCPsdIO.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImNav8.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/support/PsdFixture.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

// Handed to posix_spawn so that the child programs inherit this process's environment.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the program with its standard output sent to a file; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& args, const std::string& output) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the call. The cast is needed
    // because posix_spawn takes non-const pointers.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 1 in the child. Truncation matters because output names are
    // reused, and a shorter result would otherwise keep the tail of the previous one.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // Does not search PATH, so the first argument has to be a full path. Errors come back as the
    // return value, not through errno.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    // A child killed by a signal has no exit code and counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ImageMagick's own convert: the name on PATH may belong to another program.
std::string Magick() {
    for (const char* path : {"/usr/bin/convert-im6.q16", "/usr/bin/convert-im6.q16hdri", "/usr/bin/magick"}) {
        if (access(path, X_OK) == 0) return path;
    }
    // An empty string means that none was found, which the fixture turns into a failed test.
    return "";
}

// Writes the decoded pixels as raw bytes, converted to the mode given as the second argument, so
// that they can be compared without another file format in between.
const char* kPillowDump =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "im.load()\n"
    "sys.stdout.buffer.write(im.convert(sys.argv[2]).tobytes())\n";

// Prints the size stated by the thumbnail resource and the size of its JPEG.
const char* kPillowThumbnail =
    "import io, struct, sys\n"
    "from PIL import Image\n"
    "d = open(sys.argv[1], 'rb').read()\n"
    "end = 34 + struct.unpack('>I', d[30:34])[0]\n"
    "p = 34\n"
    "while p < end:\n"
    "    key, length = struct.unpack('>H', d[p + 4:p + 6])[0], struct.unpack('>I', d[p + 8:p + 12])[0]\n"
    "    if key == 1036:\n"
    "        w, h, j = struct.unpack('>I', d[p + 16:p + 20])[0], struct.unpack('>I', d[p + 20:p + 24])[0], struct.unpack('>I', d[p + 32:p + 36])[0]\n"
    "        im = Image.open(io.BytesIO(d[p + 40:p + 40 + j]))\n"
    "        print(w, h, im.format, im.size[0], im.size[1], end='')\n"
    "    p += 12 + length\n";

// Every pixel as R G B A bytes.
Bytes RgbaOf(CImage& image) {
    Bytes out;
    CImNav nav(&image, nullptr);
    for (int32_t y = 0; y < nav.height; ++y) {
        for (int32_t x = 0; x < nav.width; ++x) {
            const CPixel p = nav.At(x, y);
            // A pixel holds alpha in the top byte, then red, green and blue, so the bytes are
            // picked out in the order the other programs use.
            out.insert(out.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
        }
    }
    return out;
}

Bytes GreyOf(CImage8& image) {
    Bytes out;
    CImNav8 nav(&image, nullptr);
    // Copies width bytes from the start of each row, which keeps any padding between rows out of
    // the comparison.
    for (int32_t y = 0; y < nav.height; ++y) out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.width);
    return out;
}

// A pattern with runs and changes, so that files hold packed and literal blocks.
CPixel PatternPixel(int32_t x, int32_t y, bool translucent) {
    // Constant over five pixels, then a jump of 40: on row 0 the columns 0 to 4 give 0 and 5 to 9
    // give 40. These are the runs, while green changes at every pixel. Blue has one run of 20
    // pixels at the left.
    const uint32_t r = uint32_t(x / 5 * 40 + y) & 255;
    const uint32_t g = uint32_t(x * 7 + y * 3) & 255;
    const uint32_t b = x < 20 ? 0x80 : uint32_t(x * y) & 255;
    const uint32_t a = translucent ? (uint32_t(x + y * 9) * 13 & 255) : 255;
    return a << 24 | r << 16 | g << 8 | b;
}

class PsdInterchange : public ::testing::Test {
protected:
    void SetUp() override {
        magick_ = Magick();
        // A missing program fails the tests instead of skipping them. A fatal failure in SetUp
        // also keeps the test body from running, so magick_ is not empty when the tests use it.
        ASSERT_FALSE(magick_.empty()) << "ImageMagick's convert is not installed";
        ASSERT_FALSE(folder_.Path().empty());
        for (auto [name, text] : {std::pair{"dump.py", kPillowDump}, std::pair{"thumbnail.py", kPillowThumbnail}}) {
            // Stores the script without its terminating zero byte.
            WriteWholeFile(folder_.File(name), Bytes(text, text + std::string(text).size()));
        }
    }

    std::string Write(const std::string& name, CImageBase* image) {
        Bytes file;
        // Does not stop on failure; the bytes written so far are still stored, and the later
        // comparison fails as well.
        EXPECT_EQ(WritePsd(image, &file), 0) << name;
        const std::string path = folder_.File(name);
        WriteWholeFile(path, file);
        return path;
    }

    Bytes Pillow(const std::string& path, const char* mode) {
        const std::string out = path + ".pil";
        EXPECT_TRUE(RunProgram({"/usr/bin/python3", folder_.File("dump.py"), path, mode}, out)) << path;
        return ReadWholeFile(out);
    }

    // Returns the raw samples of the source, which may carry an index such as [1] to pick one
    // image from the file. All calls share one output file, so the result is read back before the
    // next run replaces it.
    Bytes ImageMagick(const std::string& source, const std::string& format) {
        const std::string out = folder_.File("im.out");
        // The format followed by a dash sends the samples to standard output, which RunProgram
        // redirects. The depth is forced to 8 bits so that there is one byte per sample.
        EXPECT_TRUE(RunProgram({magick_, source, "-depth", "8", format + ":-"}, out)) << source;
        return ReadWholeFile(out);
    }

    // ImageMagick writes the raw samples as a Photoshop file with the given options.
    std::string MagickWrites(const std::string& name, const std::string& rawFormat, int32_t depth,
                             const Bytes& samples, const std::vector<std::string>& options) {
        const std::string raw = folder_.File(name + ".raw");
        const std::string path = folder_.File(name);
        WriteWholeFile(raw, samples);
        // The size is fixed, so samples must hold 35 pixels in the given format and depth. MSB
        // says that 16-bit samples are stored high byte first.
        std::vector<std::string> args = {magick_, "-size", "7x5", "-depth", std::to_string(depth),
                                         "-endian", "MSB", rawFormat + ":" + raw};
        // The options act on the image already read, so they stand between the input and the
        // output path.
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(path);
        EXPECT_TRUE(RunProgram(args, folder_.File("log"))) << name;
        return path;
    }

    std::string magick_;
    TempFolder folder_;
};

// Covers runs and noise, each with and without transparency, since these lead to different packing
// and to different layouts. Both programs must return exactly the pixels that were written.
TEST_F(PsdInterchange, OurColourFilesReadPixelExact) {
    struct Case {
        const char* name;
        int32_t width, height;
        bool translucent;
        bool noise;
    };
    const Case cases[] = {
        {"opaque.psd", 61, 17, false, false},
        {"noise.psd", 23, 9, false, true},
        {"translucent.psd", 61, 17, true, false},
        {"translucent-noise.psd", 23, 9, true, true},
    };
    for (const Case& c : cases) {
        CImage image(c.width, c.height);
        {
            CImNav nav(&image, nullptr);
            // Restarts for each case, so every noisy image is the same on each run. The unsigned
            // arithmetic wraps around, as this generator needs.
            uint32_t seed = 12345;
            for (int32_t y = 0; y < c.height; ++y) {
                for (int32_t x = 0; x < c.width; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    // The upper 24 bits of the seed become the colour, with full alpha. The
                    // translucent case then replaces the alpha with the seed's low byte.
                    CPixel p = c.noise ? (seed >> 8) | 0xFF000000u : PatternPixel(x, y, c.translucent);
                    if (c.noise && c.translucent) p = (p & 0x00FFFFFFu) | (seed << 24);
                    nav.At(x, y) = p;
                }
            }
        }
        const std::string path = Write(c.name, &image);
        const Bytes expected = RgbaOf(image);
        EXPECT_EQ(Pillow(path, "RGBA"), expected) << c.name << " by Pillow";
        // A file with a layer: ImageMagick's layer image, which holds the pixels.
        const std::string which = c.translucent ? "[1]" : "[0]";
        // Choosing the wrong index would compare the merged image, where transparency may already
        // have been applied.
        EXPECT_EQ(ImageMagick(path + which, "rgba"), expected) << c.name << " by ImageMagick";
    }
    // The thumbnail is a JPEG of the size its resource states.
    CImage image(61, 17);
    const std::string path = Write("thumbnail.psd", &image);
    const std::string out = path + ".txt";
    ASSERT_TRUE(RunProgram({"/usr/bin/python3", folder_.File("thumbnail.py"), path}, out));
    const Bytes text = ReadWholeFile(out);
    // The resource and the JPEG inside it must agree. The longer side becomes 112, and the height
    // follows as 17 x 112 / 61 = 31.2, cut to 31.
    EXPECT_EQ(std::string(text.begin(), text.end()), "112 31 JPEG 112 31");
}

TEST_F(PsdInterchange, OurGreyFilesReadPixelExact) {
    for (bool noise : {false, true}) {
        CImage8 image(45, 11);
        {
            CImNav8 nav(&image, nullptr);
            for (int32_t y = 0; y < 11; ++y) {
                // The noisy values wrap to a byte. The others hold for nine pixels at a time and
                // peak at 4 x 50 + 10 = 210, which fits.
                for (int32_t x = 0; x < 45; ++x) nav.At(x, y) = uint8_t(noise ? (x * 97 + y * 31) * 57 : x / 9 * 50 + y);
            }
        }
        const std::string path = Write(noise ? "grey-noise.psd" : "grey.psd", &image);
        const Bytes expected = GreyOf(image);
        EXPECT_EQ(Pillow(path, "L"), expected) << "Pillow, noise " << noise;
        EXPECT_EQ(ImageMagick(path + "[0]", "gray"), expected) << "ImageMagick, noise " << noise;
    }
}

TEST_F(PsdInterchange, TheirFilesReadWithTheRightPixels) {
    // Must match the 7x5 size that MagickWrites passes on the command line.
    const int32_t pixels = 7 * 5;
    Bytes rgb, rgba, grey, rgb16, rgba16, grey16;
    for (int32_t i = 0; i < pixels; ++i) {
        const uint8_t r = uint8_t(i / 4 * 30), g = uint8_t(i * 37), b = uint8_t(i < 20 ? 9 : i * 5), a = uint8_t(i * 7 + 3);
        rgb.insert(rgb.end(), {r, g, b});
        rgba.insert(rgba.end(), {r, g, b, a});
        grey.push_back(g);
        // Each 16-bit sample is a high byte followed by an unrelated low byte. The reader has to
        // keep the high one, and the differing low bytes expose a swap.
        rgb16.insert(rgb16.end(), {r, uint8_t(i), g, 0xFF, b, 0});
        rgba16.insert(rgba16.end(), {r, 1, g, 2, b, 3, a, 4});
        grey16.insert(grey16.end(), {g, uint8_t(255 - i)});
    }
    struct Case {
        const char* name;
        const char* format;
        int32_t depth;
        const Bytes* samples;
        const char* compression;
    };
    const Case cases[] = {
        {"rgb-rle.psd", "rgb", 8, &rgb, "RLE"},       {"rgb-raw.psd", "rgb", 8, &rgb, "None"},
        {"rgba-rle.psd", "rgba", 8, &rgba, "RLE"},    {"rgba-raw.psd", "rgba", 8, &rgba, "None"},
        {"grey-rle.psd", "gray", 8, &grey, "RLE"},    {"grey-raw.psd", "gray", 8, &grey, "None"},
        {"rgb16-rle.psd", "rgb", 16, &rgb16, "RLE"},  {"rgb16-raw.psd", "rgb", 16, &rgb16, "None"},
        {"rgba16-rle.psd", "rgba", 16, &rgba16, "RLE"}, {"grey16-rle.psd", "gray", 16, &grey16, "RLE"},
    };
    for (const Case& c : cases) {
        const std::string path = MagickWrites(c.name, c.format, c.depth, *c.samples, {"-compress", c.compression});
        const Bytes file = ReadWholeFile(path);
        const int32_t channels = std::string(c.format) == "rgba" ? 4 : std::string(c.format) == "rgb" ? 3 : 1;
        const int32_t step = c.depth / 8;
        Bytes expected;
        for (int32_t i = 0; i < pixels; ++i) {
            // Finds the high byte of a sample. In 16-bit RGBA, channel 1 of pixel 2 is at (2 x 4 +
            // 1) x 2 = 18.
            auto sample = [&](int32_t ch) { return (*c.samples)[size_t(i * channels + ch) * step]; };
            // Grey is expected in all three colours, and files without an alpha channel read as
            // opaque.
            if (channels == 1) expected.insert(expected.end(), {sample(0), sample(0), sample(0), 255});
            else expected.insert(expected.end(), {sample(0), sample(1), sample(2), uint8_t(channels == 4 ? sample(3) : 255)});
        }
        CImage image;
        ASSERT_EQ(ReadPsd(file, &image), 0) << c.name;
        ASSERT_EQ(image.width, 7) << c.name;
        EXPECT_EQ(RgbaOf(image), expected) << c.name;
        // Grey files must also load into an 8-bit image.
        if (channels == 1) {
            CImage8 image8;
            ASSERT_EQ(ReadPsd(file, &image8), 0) << c.name;
            Bytes greys;
            // Red equals grey here, so every fourth byte of the expected pixels is the grey value.
            for (int32_t i = 0; i < pixels; ++i) greys.push_back(expected[size_t(i) * 4]);
            EXPECT_EQ(GreyOf(image8), greys) << c.name;
        }
    }
}

TEST_F(PsdInterchange, TheirCmykFilesAreNotRead) {
    Bytes rgb(7 * 5 * 3, 0x40);
    const std::string path = MagickWrites("cmyk.psd", "rgb", 8, rgb, {"-colorspace", "CMYK"});
    CImage image;
    // The file is well formed, but the reader answers 10 for its colour mode instead of loading
    // wrong colours.
    EXPECT_EQ(ReadPsd(ReadWholeFile(path), &image), 10);
}

}  // namespace
