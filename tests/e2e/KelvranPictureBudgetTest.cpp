// Pictures a file or the clipboard brings, weighed before they are decoded, through the
// real window: a painting whose twelve reference pictures of 8192 x 4096 would take
// 1.5 GiB, opened with Ctrl+O, is refused as too large and the open painting stays; a
// 25000 x 25000 picture pasted from the clipboard is told as too large, one cut in half
// as damaged.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "tests/e2e/XvfbSession.h"

namespace {

std::string BudgetBytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class KelvranPictureBudget : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvran-budget-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    static bool Told(XvfbSession& session, const std::string& text) {
        return XvfbSession::WaitFor([&] { return session.Log().find(text) != std::string::npos; }, 20.0);
    }
    // How often the log holds the text so far.
    static size_t TimesTold(XvfbSession& session, const std::string& text) {
        const std::string log = session.Log();
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
        return count;
    }
    // The darkest grey (0 black .. 1 white) of 40 x 40 pixels of a screenshot at (x, y).
    static double Darkest(XvfbSession& session, const std::string& png, int32_t x, int32_t y) {
        std::string text;
        if (session.Run({"/usr/bin/convert-im6.q16", png, "-crop", "40x40+" + std::to_string(x) + "+" + std::to_string(y),
                         "+repage", "-colorspace", "gray", "-format", "%[fx:minima]", "info:"},
                        &text) != 0)
            return 2.0;
        return text.empty() ? 2.0 : std::atof(text.c_str());
    }

    std::string folder_;
};

TEST_F(KelvranPictureBudget, TwelveLargeReferencesAreRefusedAndHugeOrDamagedPastesAreTold) {
    const std::string corpus = ZORVIK_FUZZ_CORPUS_DIR;
    const std::string reference = BudgetBytesOf(corpus + "/reference_record/picture_8192");
    const std::string pasted = BudgetBytesOf(corpus + "/layer_paste/image_png_25000_square");
    ASSERT_GT(reference.size(), 1000u);
    ASSERT_GT(pasted.size(), 1000u);

    XvfbSession session("kelvran-picture-budget");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    std::string window = session.Window();
    ASSERT_EQ(session.Drag(400, 500, 800, 500, 20), 0) << session.Log();
    ASSERT_EQ(session.MoveAway(), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+s", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Save As", folder_ + "/p1.kvp")) << session.Log();
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return !(window = session.FindWindow("p1")).empty(); }, 30.0))
        << session.Log();

    // The saved painting with twelve reference records of 8192 x 4096 after it.
    std::string twelve = BudgetBytesOf(folder_ + "/p1.kvp");
    ASSERT_GT(twelve.size(), 1000u);
    for (int i = 0; i < 12; ++i) twelve += reference;
    std::ofstream(folder_ + "/twelve.kvp", std::ios::binary) << twelve;
    ASSERT_EQ(session.KeyIn(window, "ctrl+o", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Open", folder_ + "/twelve.kvp")) << session.Log();
    EXPECT_TRUE(Told(session, "\u201Ctwelve.kvp\u201D could not be opened: the pictures it holds are too large to "
                              "open together."))
        << session.Log();
    EXPECT_FALSE(session.FindWindow("p1").empty()) << "the painting keeps its window title";
    EXPECT_LT(Darkest(session, session.Screenshot("budget-refused"), 480, 480), 0.8) << "the stroke stays";

    // A whole 25000 x 25000 picture on the clipboard, pasted.
    const std::string png = folder_ + "/huge.png";
    std::ofstream(png, std::ios::binary) << pasted.substr(1);
    ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", png}), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+v"), 0);
    EXPECT_TRUE(Told(session, "The image on the clipboard is too large to paste.")) << session.Log();
    EXPECT_FALSE(session.FindWindow("p1").empty());

    // A picture cut in half on the clipboard, pasted: told as damaged.
    const std::string whole = folder_ + "/whole.png";
    ASSERT_EQ(session.Run({"/usr/bin/convert-im6.q16", "-size", "40x30", "gradient:red-blue", whole}), 0);
    const std::string picture = BudgetBytesOf(whole);
    ASSERT_GT(picture.size(), 200u);
    const std::string cut = folder_ + "/cut.png";
    std::ofstream(cut, std::ios::binary) << picture.substr(0, picture.size() / 2);
    ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-t", "image/png", "-i", cut}), 0);
    ASSERT_EQ(session.KeyIn(window, "ctrl+v"), 0);
    EXPECT_TRUE(Told(session, "What the clipboard holds is damaged or incomplete and could not be pasted."))
        << session.Log();
    EXPECT_FALSE(session.FindWindow("p1").empty());

    // Pictures only the toolkit reads, larger than it allocates: a PBM of 8192 x 8192 and
    // a GIF whose screen is 8000 x 8000 (one 1 x 1 frame), told as too large; an XBM cut
    // in half, which the toolkit reads blank where it was cut, as damaged; and valid
    // pictures of types nothing reads, as of a type not supported. Each told once.
    const char gifScreen[] =
        "GIF89a\x40\x1f\x40\x1f\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;";
    std::string xbm = "#define a_width 64\n#define a_height 64\nstatic char a_bits[] = {\n";
    for (int i = 0; i < 8 * 64 / 2; ++i) xbm += "0x55, ";
    const char tga[] = "\0\0\x02\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x18\0\x10\x80\xf0";
    const char icon[] = "\0\0\x01\0\x01\0\x01\x01\0\0\x01\0\x20\0\x30\0\0\0\x16\0\0\0"
                        "\x28\0\0\0\x01\0\0\0\x02\0\0\0\x01\0\x20\0\0\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"
                        "\0\0\0\0\x10\x80\xf0\xff\0\0\0\0";
    const std::string tooLarge = "The image on the clipboard is too large to paste.";
    const std::string damaged = "What the clipboard holds is damaged or incomplete and could not be pasted.";
    const std::string unsupported = "What the clipboard holds is of a type that is not supported and could not be pasted.";
    const struct {
        const char* type;
        std::string bytes;
        const std::string& told;
    } toolkitPictures[] = {
        {"image/x-portable-bitmap", "P4\n8192 8192\n" + std::string(size_t{8192} / 8 * 8192, '\0'), tooLarge},
        {"image/gif", std::string(gifScreen, sizeof gifScreen - 1), tooLarge},
        {"image/x-xbitmap", xbm, damaged},
        {"image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>", unsupported},
        {"image/x-tga", std::string(tga, sizeof tga - 1), unsupported},
        {"image/x-icon", std::string(icon, sizeof icon - 1), unsupported},
    };
    for (const auto& picture : toolkitPictures) {
        const std::string held = folder_ + "/held";
        std::ofstream(held, std::ios::binary) << picture.bytes;
        ASSERT_EQ(session.Run({"xclip", "-selection", "clipboard", "-t", picture.type, "-i", held}), 0);
        const size_t before = TimesTold(session, picture.told);
        ASSERT_EQ(session.KeyIn(window, "ctrl+v"), 0);
        EXPECT_TRUE(XvfbSession::WaitFor([&] { return TimesTold(session, picture.told) > before; }, 20.0))
            << picture.type << session.Log();
        EXPECT_EQ(TimesTold(session, picture.told), before + 1) << picture.type;
        EXPECT_FALSE(session.FindWindow("p1").empty());
    }

    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

}  // namespace

namespace {

// Two references of 8192 x 8191 leave the painting's pictures a few grains short of the
// budget: Ctrl+L four times either adds a layer, whose grain is written with it, or is
// refused as too large; the painting saved then opens again whole.
TEST_F(KelvranPictureBudget, NewLayersPastTheBudgetAreRefusedAndTheSavedPaintingOpensAgain) {
    XvfbSession session("kelvran-picture-budget-layers");
    std::string why;
    ASSERT_TRUE(session.Open(&why)) << why;
    std::string window = session.Window();
    const std::string picture = folder_ + "/large.png";
    // A white 1-bit PNG, a few kilobytes.
    const std::string onebit =
        "import struct, sys, zlib\n"
        "w, h = 8192, 8191\n"
        "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
        "data = zlib.compress((b'\\0' + b'\\xff' * (w // 8)) * h, 9)\n"
        "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 1, 0, 0, 0, 0))"
        " + chunk(b'IDAT', data) + chunk(b'IEND', b''))\n";
    ASSERT_EQ(session.Run({"python3", "-c", onebit, picture}, nullptr, 60.0), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(session.KeyIn(window, "ctrl+r", XvfbSession::KeyBrings::kDialog), 0);
        ASSERT_TRUE(session.AnswerFileDialog("Open", picture)) << session.Log();
    }
    ASSERT_EQ(session.MoveAway(), 0);
    EXPECT_EQ(session.Log().find("The picture could not be added."), std::string::npos) << "both references taken";
    for (int i = 0; i < 4; ++i) ASSERT_EQ(session.KeyIn(window, "ctrl+l"), 0) << session.Log();
    // The fourth layer's grain is refused, told as the layer's.
    EXPECT_TRUE(Told(session, "The layer could not be added.")) << session.Log();

    ASSERT_EQ(session.KeyIn(window, "ctrl+s", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Save As", folder_ + "/layers.kvp")) << session.Log();
    ASSERT_TRUE(XvfbSession::WaitFor([&] { return !(window = session.FindWindow("layers")).empty(); }, 60.0))
        << session.Log();
    ASSERT_EQ(session.KeyIn(window, "ctrl+o", XvfbSession::KeyBrings::kDialog), 0);
    ASSERT_TRUE(session.AnswerFileDialog("Open", folder_ + "/layers.kvp")) << session.Log();
    EXPECT_EQ(session.Log().find("too large to open together"), std::string::npos) << session.Log();
    EXPECT_FALSE(session.FindWindow("layers").empty());

    int status = 0;
    EXPECT_TRUE(session.TerminateDiscarding(&status)) << session.Log();
}

}  // namespace
