#include "framework/host/qt/QtClipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "framework/host/events.h"
#include "tests/support/PictureBytes.h"

namespace {

// The toolkit's clipboard on the off-screen display; null when the loop cannot start.
QClipboard* OffscreenClipboard() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!host::GetEventLoop().Start()) return nullptr;
    return QGuiApplication::clipboard();
}

QByteArray Bytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

TEST(QtClipboard, FlavoursPutAreReadBackThroughTheToolkit) {
    QClipboard* toolkit = OffscreenClipboard();
    ASSERT_NE(toolkit, nullptr);
    host::QtClipboard clipboard;
    const std::vector<uint8_t> own{0x86, 0x30, 0x00, 0xFF, 0, 1};
    ASSERT_EQ(clipboard.PutFlavours({{"image/png", {1, 2}}, {"com.Tessivar.Kelvran2.Layer", own}}), 0);
    const QMimeData* held = toolkit->mimeData();
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->hasFormat(QStringLiteral("com.Tessivar.Kelvran2.Layer"))) << "the name is kept as given";
    EXPECT_EQ(held->data(QStringLiteral("com.Tessivar.Kelvran2.Layer")), Bytes(own));
    EXPECT_EQ(held->data(QStringLiteral("image/png")), Bytes({1, 2}));

    std::vector<uint8_t> read;
    EXPECT_EQ(clipboard.ReadFlavour("com.Tessivar.Kelvran2.Layer", &read), 0);
    EXPECT_EQ(read, own);
    EXPECT_EQ(clipboard.ReadFlavour("image/tiff", &read), 2);
    EXPECT_TRUE(read.empty());
}

TEST(QtClipboard, TextGoesThroughTheToolkitsPlainText) {
    QClipboard* toolkit = OffscreenClipboard();
    ASSERT_NE(toolkit, nullptr);
    host::QtClipboard clipboard;
    ASSERT_EQ(clipboard.SetText(u"na\u00efve \U0001F58C"), 0);
    EXPECT_EQ(toolkit->text(), QString::fromUtf8("na\xC3\xAFve \xF0\x9F\x96\x8C"));
    toolkit->setText(QStringLiteral("from the toolkit"));
    std::u16string text;
    ASSERT_EQ(clipboard.GetText(&text), 0);
    EXPECT_TRUE(text == u"from the toolkit");
    std::vector<std::string> types;
    ASSERT_EQ(clipboard.ListTypes(&types), 0);
    EXPECT_NE(std::find(types.begin(), types.end(), "text/plain"), types.end());
}

TEST(QtClipboard, OtherImagesArriveDecodedAndPremultiplied) {
    QClipboard* toolkit = OffscreenClipboard();
    ASSERT_NE(toolkit, nullptr);
    host::QtClipboard clipboard;
    const std::vector<uint8_t> png = SolidPicture("PNG", 0x80402010u, 2, 1);
    ASSERT_FALSE(png.empty());
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), Bytes(png));
    toolkit->setMimeData(data);

    host::ClipboardImage image;
    EXPECT_EQ(clipboard.ReadConvertedImage({"image/png"}, &image), 2) << "a skipped type is left to the caller";
    ASSERT_EQ(clipboard.ReadConvertedImage({}, &image), 0);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    ASSERT_EQ(image.pixels.size(), 2u);
    const uint32_t p = image.pixels[0];
    EXPECT_EQ(p >> 24, 0x80u);
    EXPECT_LE((p >> 16) & 0xFF, 0x21u) << "red 0x40 at alpha 0x80 arrives premultiplied";

    QImage own(1, 1, QImage::Format_ARGB32);
    own.setPixel(0, 0, 0xFF112233u);
    toolkit->setImage(own);
    ASSERT_EQ(clipboard.ReadConvertedImage({"image/png"}, &image), 0) << "the toolkit's own image";
    EXPECT_EQ(image.pixels.at(0), 0xFF112233u);
}

// A raw PBM of width x height, its rows cut to `rows` of them.
std::vector<uint8_t> Pbm(int32_t width, int32_t height, int32_t rows) {
    const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.resize(bytes.size() + size_t(width + 7) / 8 * size_t(rows));
    return bytes;
}

// A GIF whose logical screen is width x height, holding one 1 x 1 frame.
std::vector<uint8_t> GifOfScreen(uint16_t width, uint16_t height) {
    std::vector<uint8_t> bytes{'G', 'I', 'F', '8', '9', 'a'};
    const uint8_t lo[] = {uint8_t(width & 0xFF), uint8_t(width >> 8), uint8_t(height & 0xFF), uint8_t(height >> 8)};
    bytes.insert(bytes.end(), std::begin(lo), std::end(lo));
    // A global table of two colours, then the frame: its descriptor, 2-bit codes, the end.
    const uint8_t rest[] = {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,
                            2,    2, 0x44, 1, 0, ';'};
    bytes.insert(bytes.end(), std::begin(rest), std::end(rest));
    return bytes;
}

// An XBM of width x height, its values cut to `values` of them.
std::vector<uint8_t> Xbm(int32_t width, int32_t height, int32_t values) {
    std::string text = "#define a_width " + std::to_string(width) + "\n#define a_height " + std::to_string(height) +
                       "\nstatic char a_bits[] = {\n";
    const int32_t all = (width + 7) / 8 * height;
    for (int32_t i = 0; i < values; ++i) text += i % 2 ? "0xff, " : "0x00, ";
    if (values == all) text += "};\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A picture offered in a type only the toolkit reads says why it could not be had: too
// large for the toolkit to allocate, beyond the largest picture, or damaged or cut
// short (though the toolkit's reader takes it); a type no reader takes is no picture at
// all.
TEST(QtClipboard, APictureTheToolkitCannotHaveSaysWhy) {
    QClipboard* toolkit = OffscreenClipboard();
    ASSERT_NE(toolkit, nullptr);
    host::QtClipboard clipboard;
    struct Row {
        const char* name;
        const char* type;
        std::vector<uint8_t> bytes;
        int32_t answer;
    } rows[] = {
        {"a PBM of 4 x 2", "image/x-portable-bitmap", Pbm(4, 2, 2), 0},
        {"a PBM of 8192 x 8192", "image/x-portable-bitmap", Pbm(8192, 8192, 8192), 12},
        {"a PBM of 30000 x 8000, its header alone", "image/x-portable-bitmap", Pbm(30000, 8000, 0), 12},
        {"a PBM beyond the largest picture", "image/x-portable-bitmap", Pbm(20000, 20000, 0), 12},
        {"a GIF of a 8000 x 8000 screen", "image/gif", GifOfScreen(8000, 8000), 12},
        {"a GIF of a 4 x 4 screen", "image/gif", GifOfScreen(4, 4), 0},
        {"a PBM cut short", "image/x-portable-bitmap", Pbm(64, 64, 10), 17},
        {"noise as a GIF", "image/gif", {'G', 'I', 'F', '8', '9', 'a', 1, 2}, 17},
        {"a GIF of 40 x 30", "image/gif", StripedGif(40, 30), 0},
        {"a GIF of 40 x 30 without its trailer", "image/gif", StripedGif(40, 30, StripedGif(40, 30).size() - 1), 0},
        {"a GIF of 40 x 30 cut in half", "image/gif", StripedGif(40, 30, StripedGif(40, 30).size() / 2), 17},
        {"a GIF cut before its frame's last block ends", "image/gif", StripedGif(40, 30, StripedGif(40, 30).size() - 3),
         17},
        {"an XBM of 16 x 8", "image/x-xbitmap", Xbm(16, 8, 16), 0},
        {"an XBM cut in half", "image/x-xbitmap", Xbm(16, 8, 8), 17},
        {"a type no reader takes", "image/x-kelvran-nothing", {1, 2, 3}, 2},
    };
    for (const Row& row : rows) {
        for (const bool withOwnImage : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (withOwnImage ? ", beside the toolkit's own image of it" : ""));
            // As the window system's clipboard offers another program's picture: also as
            // the toolkit's own image, which it makes from the bytes by its own rules.
            const QImage own = withOwnImage ? QImage::fromData(Bytes(row.bytes)) : QImage();
            if (withOwnImage && own.isNull()) continue;
            auto* data = new QMimeData;
            data->setData(QString::fromLatin1(row.type), Bytes(row.bytes));
            if (withOwnImage) data->setImageData(own);
            toolkit->setMimeData(data);
            host::ClipboardImage image;
            EXPECT_EQ(clipboard.ReadConvertedImage({}, &image), row.answer);
            EXPECT_EQ(image.pixels.empty(), row.answer != 0);
        }
    }
}

// Another program's flavour as the window system hands it over: its bytes arrive into a
// buffer of the toolkit's, which here cannot grow, and the toolkit throws.
class UnholdableData final : public QMimeData {
public:
    QStringList formats() const override { return {QStringLiteral("image/png")}; }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override { qBadAlloc(); }
};

TEST(QtClipboard, AFlavourMemoryCannotHoldReadsAsOutOfMemory) {
    QClipboard* toolkit = OffscreenClipboard();
    ASSERT_NE(toolkit, nullptr);
    toolkit->setMimeData(new UnholdableData);
    host::QtClipboard clipboard;
    std::vector<uint8_t> bytes{1, 2};
    EXPECT_EQ(clipboard.ReadFlavour("image/png", &bytes), 5);
    EXPECT_TRUE(bytes.empty());
    host::ClipboardImage image;
    EXPECT_EQ(clipboard.ReadConvertedImage({}, &image), 5);
    EXPECT_TRUE(image.pixels.empty());
}

}  // namespace
