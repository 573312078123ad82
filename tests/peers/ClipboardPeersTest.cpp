// The system clipboard against another X11 program: xclip reads what we put, by type
// name, and we read what it puts. Runs on a virtual display (tests/e2e/with-xvfb.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/host/clipboard.h"
#include "framework/host/events.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/TempFolder.h"

// The toolkit's font lookup keeps its font configuration until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteWhole(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ClipboardPeersTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display";
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        ASSERT_TRUE(host::GetEventLoop().Start()) << host::GetEventLoop().GetStartError();
        clipboard = host::GetSystemClipboard();
        ASSERT_NE(clipboard, nullptr);
    }

    // Runs xclip with the arguments while our loop answers its requests; its output.
    std::string Xclip(const std::vector<std::string>& args, int32_t* status) {
        std::vector<std::string> command{"xclip", "-selection", "clipboard"};
        command.insert(command.end(), args.begin(), args.end());
        PeerProcess peer;
        const std::string output = folder.File("xclip.out");
        if (!peer.Start(command, output)) {
            *status = -1;
            return std::string();
        }
        *status = peer.Wait([] { host::GetEventLoop().ProcessPending(); });
        return ReadWhole(output);
    }

    // Our loop runs until the condition holds or 30 seconds pass: the news that another
    // program took the clipboard arrives as an event, as soon as a loaded machine runs xclip.
    static bool Eventually(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            host::GetEventLoop().ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    TempFolder folder;
    host::Clipboard* clipboard = nullptr;
};

TEST_F(ClipboardPeersTest, XclipReadsOurTextAndFlavoursByName) {
    ASSERT_EQ(clipboard->SetText(u"Kelvran \u00e9"), 0);
    int32_t status = -1;
    EXPECT_EQ(Xclip({"-o"}, &status), "Kelvran \xC3\xA9");
    EXPECT_EQ(status, 0);

    const std::vector<uint8_t> png = SolidPicture("PNG", 0x80FF8040u, 3, 2);
    const std::vector<uint8_t> own{0x86, 0x30, 0x00, 0xFF, 0x00, 0x00, 0x01, 0x7F, 0x0A, 0x0D};
    ASSERT_EQ(clipboard->PutFlavours({{"image/png", png}, {"com.Tessivar.Kelvran2.Layer", own}}), 0);
    EXPECT_EQ(Xclip({"-t", "image/png", "-o"}, &status), AsText(png));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Xclip({"-t", "com.Tessivar.Kelvran2.Layer", "-o"}, &status), AsText(own));
    EXPECT_EQ(status, 0);
}

TEST_F(ClipboardPeersTest, WeReadTheTextAndPngXclipPuts) {
    int32_t status = -1;
    WriteWhole(folder.File("text"), "from xclip \xC3\xA9");
    Xclip({"-i", folder.File("text")}, &status);
    ASSERT_EQ(status, 0);
    std::u16string text;
    EXPECT_TRUE(Eventually([&] { return clipboard->GetText(&text) == 0 && text == u"from xclip \u00e9"; }));

    const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF204080u, 4, 4);
    WriteWhole(folder.File("picture.png"), AsText(png));
    Xclip({"-t", "image/png", "-i", folder.File("picture.png")}, &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> types;
    EXPECT_TRUE(Eventually([&] {
        return clipboard->ListTypes(&types) == 0 && std::find(types.begin(), types.end(), "image/png") != types.end();
    }));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(clipboard->ReadFlavour("image/png", &bytes), 0);
    EXPECT_EQ(bytes, png);
    // Taking the clipboard back lets xclip's background copy end.
    clipboard->SetText(u"");
}

// A picture another program offers in a type only the toolkit reads, and which the
// toolkit will not allocate, is told as too large rather than as nothing held.
TEST_F(ClipboardPeersTest, APictureTooLargeForTheToolkitIsToldAsSuch) {
    const std::string header = "P4\n8192 8192\n";
    WriteWhole(folder.File("large.pbm"), header + std::string(size_t{8192} / 8 * 8192, '\0'));
    int32_t status = -1;
    Xclip({"-t", "image/x-portable-bitmap", "-i", folder.File("large.pbm")}, &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> types;
    EXPECT_TRUE(Eventually([&] {
        return clipboard->ListTypes(&types) == 0 &&
               std::find(types.begin(), types.end(), "image/x-portable-bitmap") != types.end();
    }));
    host::ClipboardImage image;
    EXPECT_EQ(clipboard->ReadConvertedImage({}, &image), 12);
    EXPECT_TRUE(image.pixels.empty());
    // Taking the clipboard back lets xclip's background copy end.
    clipboard->SetText(u"");
}

// A picture another program offers cut short, in a type only the toolkit reads, is told
// as damaged: not pasted in part from the toolkit's own image of it.
TEST_F(ClipboardPeersTest, APictureCutShortIsToldAsDamaged) {
    const std::vector<uint8_t> gif = StripedGif(40, 30);
    WriteWhole(folder.File("cut.gif"), AsText(std::vector<uint8_t>(gif.begin(), gif.begin() + gif.size() / 2)));
    int32_t status = -1;
    Xclip({"-t", "image/gif", "-i", folder.File("cut.gif")}, &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> types;
    EXPECT_TRUE(Eventually([&] {
        return clipboard->ListTypes(&types) == 0 && std::find(types.begin(), types.end(), "image/gif") != types.end();
    }));
    host::ClipboardImage image;
    EXPECT_EQ(clipboard->ReadConvertedImage({}, &image), 17);
    EXPECT_TRUE(image.pixels.empty());
    // Taking the clipboard back lets xclip's background copy end.
    clipboard->SetText(u"");
}

}  // namespace
