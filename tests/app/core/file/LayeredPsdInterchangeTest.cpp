// Layered files exchanged with the programs users trade them with: ImageMagick reads the
// layers we write (count, labels, offsets, pixels) and Pillow their names, boxes and the
// merged image; we read the layers ImageMagick writes from pictures (8 and 16 bits,
// packed and raw, smaller than the document at offsets, with and without transparency).
//
// Pillow 9's Photoshop reader names a layer's channels by the order they are stored in
// rather than by their ids, and skips a byte after channel data of odd length, so it
// cannot read the pixels of layers stored transparency first (the format's own order);
// those pixels are checked through ImageMagick.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/core/file/LayeredPsd.h"
#include "tests/app/core/file/PaintingFileFixture.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/StreamBytes.h"

namespace paintingfiletest {

namespace {

// ImageMagick's own programs: the names on PATH may belong to other packages.
std::string MagickTool(const char* name) {
    const std::string path = std::string("/usr/bin/") + name + "-im6.q16";
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// Runs the program to its end with its output in the file; true when it exits with 0.
bool RunTool(const std::vector<std::string>& args, const std::string& output) {
    PeerProcess process;
    if (!process.Start(args, output)) return false;
    return process.Wait([] {}, 60000) == 0;
}

std::string TextOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Names and boxes of the layers, one line each, then the merged image's RGB bytes into
// the second argument's file (the image as opened holds the merged image's tiles).
const char* kPillowLayers =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "for name, mode, box, tile in im.layers:\n"
    "    print('%s|%d,%d,%d,%d' % ((name,) + tuple(box)))\n"
    "open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())\n";

// The display's pixels as R G B A bytes (or R G B).
std::vector<uint8_t> DisplayBytes(CCanvas& canvas, bool alpha) {
    std::vector<uint8_t> out;
    CImNav nav(canvas.displayImage, nullptr);
    for (int32_t y = 0; y < nav.height; ++y)
        for (int32_t x = 0; x < nav.width; ++x) {
            const CPixel p = nav.At(x, y);
            out.insert(out.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            if (alpha) out.push_back(uint8_t(p >> 24));
        }
    return out;
}

}  // namespace

class LayeredPsdInterchange : public ::testing::Test {
protected:
    void SetUp() override {
        convert_ = MagickTool("convert");
        identify_ = MagickTool("identify");
        ASSERT_FALSE(convert_.empty() || identify_.empty()) << "ImageMagick is not installed";
    }
    std::string Convert(const std::vector<std::string>& args) {
        std::vector<std::string> all = {convert_};
        all.insert(all.end(), args.begin(), args.end());
        const std::string out = t.folder.File("convert.out");
        EXPECT_TRUE(RunTool(all, out)) << args.back();
        return TextOf(ReadWholeFile(out));
    }

    Installed t;
    std::string convert_;
    std::string identify_;
};

TEST_F(LayeredPsdInterchange, OurLayersAreReadByImageMagickAndPillow) {
    constexpr int32_t w = 64, h = 52;
    ASSERT_EQ(t.NewDocument(w, h), kSuccess);
    CLayerManager& layers = t.Canvas().layerManager;
    struct Entry {
        int32_t kind;
        const char* name;
        int32_t visible;
        float opacity;
    };
    const Entry entries[] = {{kLayerKindPaint, "Paper", 1, 1.0f},       {kLayerKindGroupEnd, "End", 1, 1.0f},
                             {kLayerKindPaint, "Hidden", 0, 1.0f},      {kLayerKindPaint, "Inside", 1, 0.5f},
                             {kLayerKindGroupOpen, "Group", 1, 1.0f},   {kLayerKindPaint, "", 1, 0.75f}};
    constexpr int32_t count = 6;
    for (int32_t i = 1; i < count; ++i) ASSERT_EQ(layers.AddLayer(0, 0, entries[i].kind, i), kSuccess);
    for (int32_t i = 0; i < count; ++i) {
        CLayerBase* entry = layers.GetLayer(i);
        zCString name;
        name.AssignUTF8(entries[i].name);
        entry->SetName(name);
        entry->SetVisible(entries[i].visible);
        entry->SetOpacity(entries[i].opacity);
        if (entries[i].kind == kLayerKindPaint)
            PaintBlock(entry, i * 5, i * 4, i * 5 + 20, i * 4 + 14, 0xFF000000u | (0x304050u * uint32_t(i + 1)), 90);
    }
    layers.UpdateGroupStates();
    // Each layer alone as the writer renders it, and the merged image.
    std::vector<std::vector<uint8_t>> expected;
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_EQ(t.Canvas().RenderFull(i, 0), kSuccess);
        expected.push_back(DisplayBytes(t.Canvas(), true));
    }
    ASSERT_EQ(t.Canvas().RenderFull(-2, 1), kSuccess);
    const std::vector<uint8_t> merged = DisplayBytes(t.Canvas(), false);
    const std::string path = t.folder.File("ours.psd");
    ASSERT_EQ(t.Save(path), kSuccess);

    const std::string listing = t.folder.File("identify.txt");
    ASSERT_TRUE(RunTool({identify_, "-format", "%s|%l|%X|%Y|%w|%h\\n", path}, listing));
    std::string want = "0||+0|+0|64|52\n";
    for (int32_t i = 0; i < count; ++i)
        want += std::to_string(i + 1) + "|" + (*entries[i].name ? entries[i].name : " ") + "|+0|+0|64|52\n";
    EXPECT_EQ(TextOf(ReadWholeFile(listing)), want);
    for (int32_t i = 0; i < count; ++i) {
        const std::string pixels = Convert({path + "[" + std::to_string(i + 1) + "]", "-depth", "8", "rgba:-"});
        // ImageMagick hands out a layer's pixels with its opacity applied to their alpha.
        const std::vector<uint8_t>& layer = expected[size_t(i)];
        const uint32_t opacity = uint32_t(entries[i].opacity * 255.0f + 0.5f);
        ASSERT_EQ(pixels.size(), layer.size()) << "layer " << i;
        int32_t wrong = 0;
        for (size_t k = 0; k < layer.size(); k += 4) {
            const int32_t alpha = int32_t((layer[k + 3] * opacity + 127) / 255);
            const int32_t got = uint8_t(pixels[k + 3]);
            const bool colourSame = layer[k + 3] == 0 || (uint8_t(pixels[k]) == layer[k] &&
                                                          uint8_t(pixels[k + 1]) == layer[k + 1] &&
                                                          uint8_t(pixels[k + 2]) == layer[k + 2]);
            if (got < alpha - 1 || got > alpha + 1 || !colourSame) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "layer " << i << " by ImageMagick";
    }

    const std::string script = t.folder.File("layers.py");
    WriteWholeFile(script, std::vector<uint8_t>(kPillowLayers, kPillowLayers + std::string(kPillowLayers).size()));
    const std::string pillowOut = t.folder.File("pillow.txt");
    const std::string pillowMerged = t.folder.File("pillow.rgb");
    ASSERT_TRUE(RunTool({"/usr/bin/python3", script, path, pillowMerged}, pillowOut));
    want.clear();
    for (const Entry& e : entries) want += std::string(*e.name ? e.name : " ") + "|0,0,64,52\n";
    EXPECT_EQ(TextOf(ReadWholeFile(pillowOut)), want);
    EXPECT_TRUE(ReadWholeFile(pillowMerged) == merged) << "the merged image by Pillow";
}

TEST_F(LayeredPsdInterchange, LayersImageMagickWritesAreReadByUs) {
    constexpr int32_t w = 64, h = 52;
    // The document's picture, a translucent or opaque 20 x 10 layer at (5, 7), and an
    // opaque 15 x 12 layer at (50, 45) that runs past the document's corner.
    std::vector<uint8_t> base, one, oneOpaque, two;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) base.insert(base.end(), {uint8_t(x * 3), uint8_t(y * 4), 100});
    const auto onePixel = [](int32_t x, int32_t y) {
        return std::vector<uint8_t>{200, uint8_t(x * 10), uint8_t(y * 20), uint8_t(x == 3 ? 0 : 128 + x)};
    };
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const std::vector<uint8_t> p = onePixel(x, y);
            one.insert(one.end(), p.begin(), p.end());
            oneOpaque.insert(oneOpaque.end(), p.begin(), p.begin() + 3);
        }
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 15; ++x) two.insert(two.end(), {10, 20, uint8_t(x * 15 + y)});
    WriteWholeFile(t.folder.File("base.raw"), base);
    WriteWholeFile(t.folder.File("one.raw"), one);
    WriteWholeFile(t.folder.File("one-opaque.raw"), oneOpaque);
    WriteWholeFile(t.folder.File("two.raw"), two);

    for (const char* depth : {"8", "16"}) {
        for (const char* compression : {"RLE", "None"}) {
            for (bool transparent : {true, false}) {
                const std::string name = std::string("im-") + depth + compression + (transparent ? "-alpha" : "") + ".psd";
                const std::string path = t.folder.File(name);
                Convert({"-size", "64x52", "-depth", "8", "rgb:" + t.folder.File("base.raw"), "(", "-size", "20x10",
                         "-depth", "8",
                         transparent ? "rgba:" + t.folder.File("one.raw") : "rgb:" + t.folder.File("one-opaque.raw"),
                         "-set", "label", "one", "-repage", "+5+7", ")", "(", "-size", "15x12", "-depth", "8",
                         "rgb:" + t.folder.File("two.raw"), "-set", "label", "two", "-repage", "+50+45", ")", "-depth",
                         depth, "-compress", compression, path});
                Installed reader;
                ASSERT_EQ(reader.Open(path), kSuccess) << name;
                EXPECT_EQ(reader.Canvas().width, w);
                EXPECT_EQ(reader.Canvas().height, h);
                CLayerManager& layers = reader.Canvas().layerManager;
                ASSERT_EQ(layers.CountAll(), 2) << name;
                EXPECT_EQ(layers.GetLayer(0)->GetName().ToUTF8(), "one") << name;
                EXPECT_EQ(layers.GetLayer(1)->GetName().ToUTF8(), "two") << name;
                CPaintCellNav first(static_cast<CLayer*>(layers.GetLayer(0))->GetCells());
                int32_t wrong = 0;
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        const CPaintCell* cell = first.Seek(x, y);
                        const CPixel got = cell ? cell->colour : 0;
                        CPixel want = 0;
                        if (x >= 5 && x < 25 && y >= 7 && y < 17) {
                            const std::vector<uint8_t> p = onePixel(x - 5, y - 7);
                            const uint32_t a = transparent ? p[3] : 255;
                            want = a << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                        }
                        // A transparent pixel's colour is not kept.
                        if ((want >> 24) == 0 ? (got >> 24) != 0 : got != want) ++wrong;
                    }
                EXPECT_EQ(wrong, 0) << name << ": layer one";
                CPaintCellNav second(static_cast<CLayer*>(layers.GetLayer(1))->GetCells());
                wrong = 0;
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        const CPaintCell* cell = second.Seek(x, y);
                        const CPixel got = cell ? cell->colour : 0;
                        const bool inside = x >= 50 && y >= 45;
                        const CPixel want = inside ? 0xFF000000u | 10u << 16 | 20u << 8 | uint32_t((x - 50) * 15 + y - 45) : 0;
                        if (inside ? got != want : (got >> 24) != 0) ++wrong;
                    }
                EXPECT_EQ(wrong, 0) << name << ": layer two, clipped at the corner";
            }
        }
    }
}

}  // namespace paintingfiletest
