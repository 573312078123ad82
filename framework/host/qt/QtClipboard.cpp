#include "framework/host/qt/QtClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "framework/host/MemoryShort.h"
#include "framework/host/codecs.h"
#include "framework/host/qt/QtImageBands.h"

namespace host {

namespace {

QClipboard* SystemClipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::clipboard();
}

const QMimeData* HeldData() {
    QClipboard* clipboard = SystemClipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

QString TypeName(const std::string& type) { return QString::fromUtf8(type.data(), qsizetype(type.size())); }

bool Skipped(const std::vector<std::string>& skip, const QString& format) {
    const std::string name = format.toStdString();
    return std::find(skip.begin(), skip.end(), name) != skip.end();
}

// The toolkit's in-process image, held when a program of this toolkit put a QImage.
constexpr const char* kToolkitImageType = "application/x-qt-image";

// The toolkit refuses a picture beyond its allocation limit only in its log: while one
// picture is decoded, that line is watched for (and still passed on). With the toolkit's
// image log turned off, such a picture reads as damaged.
class AllocationRefusalWatch {
public:
    AllocationRefusalWatch() : previous_(qInstallMessageHandler(&Note)) {
        refused_ = false;
        passOn_ = previous_;
    }
    ~AllocationRefusalWatch() { qInstallMessageHandler(previous_); }
    AllocationRefusalWatch(const AllocationRefusalWatch&) = delete;
    AllocationRefusalWatch& operator=(const AllocationRefusalWatch&) = delete;
    bool Refused() const { return refused_; }

private:
    static void Note(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.contains(QLatin1String("exceeds the current allocation limit"))) refused_ = true;
        if (const QtMessageHandler passOn = passOn_.load()) passOn(type, context, text);
    }
    // Any thread may log while the watch stands.
    static inline std::atomic<bool> refused_{false};
    static inline std::atomic<QtMessageHandler> passOn_{nullptr};
    QtMessageHandler previous_;
};

// The toolkit's XBM reader takes a file cut short as whole, the rows it lacks left blank:
// a body holding fewer values than its rows need is cut short.
bool XbmCutShort(const QByteArray& bytes, QSize size) {
    const qsizetype body = bytes.indexOf('{');
    if (body < 0 || !size.isValid()) return true;
    const int64_t needed = (int64_t{size.width()} + 7) / 8 * size.height();
    int64_t values = 0;
    for (qsizetype at = bytes.indexOf("0x", body); at >= 0 && values < needed; at = bytes.indexOf("0x", at + 2))
        ++values;
    return values < needed;
}

// The toolkit's GIF reader likewise takes a file cut inside its first frame as whole, the
// pixels it lacks left blank: the frame's data must end with its terminating block
// before the bytes do. Only the first frame is read, so only it is walked.
bool GifCutShort(const QByteArray& bytes) {
    const auto at = [&](qsizetype i) { return static_cast<uint8_t>(bytes.at(i)); };
    // The colour table a flags byte announces.
    const auto table = [](uint8_t flags) { return flags & 0x80 ? qsizetype{3} << ((flags & 7) + 1) : 0; };
    // Past the sub-blocks from `i` through their empty terminator; -1 when the bytes end first.
    const auto skipBlocks = [&](qsizetype i) -> qsizetype {
        while (i < bytes.size()) {
            const qsizetype count = at(i);
            i += 1 + count;
            if (count == 0) return i;
        }
        return -1;
    };
    constexpr qsizetype kScreenEnd = 13;  // the signature and the logical screen
    if (bytes.size() < kScreenEnd) return true;
    qsizetype i = kScreenEnd + table(at(10));
    while (i < bytes.size()) {
        const uint8_t introducer = at(i);
        if (introducer == 0x21) {
            i = skipBlocks(i + 2);
            if (i < 0) return true;
        } else if (introducer == 0x2C) {
            constexpr qsizetype kDescriptor = 10;
            if (i + kDescriptor > bytes.size()) return true;
            // The local table, then the code size byte, then the frame's data.
            i += kDescriptor + table(at(i + kDescriptor - 1)) + 1;
            return skipBlocks(i) < 0;
        } else {
            // The trailer before any frame, or a block no GIF holds: the reader's own to refuse.
            return false;
        }
    }
    return true;
}

// One held type through the toolkit's readers, as the clipboard's answer: 0 with the
// picture; 2 when no reader of the toolkit takes the type; 12 for a picture beyond the
// largest one (weighed from its header when the reader can tell its size) or beyond what
// the toolkit allocates; 17 when a reader of the type cannot decode the bytes or they
// are cut short.
int32_t DecodeHeld(const QString& format, QByteArray bytes, QImage* image) {
    const QList<QByteArray> readers = QImageReader::imageFormatsForMimeType(format.toLatin1());
    if (readers.isEmpty()) return 2;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return 2;
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && CheckPictureSize(size.width(), size.height()) == CodecStatus::kTooLarge) return 12;
    AllocationRefusalWatch watch;
    if (reader.read(image) && (!readers.contains("xbm") || !XbmCutShort(bytes, size)) &&
        (!readers.contains("gif") || !GifCutShort(bytes)))
        return 0;
    *image = QImage();
    return watch.Refused() ? 12 : 17;
}

// The first held image type (none of `skip`) the toolkit decodes, else the toolkit's own
// image; the answer of ReadConvertedImage. A picture too large is refused at once: every
// other type holds the same picture. So is a damaged one when no type is read: the
// toolkit's own image of another program's picture is that picture decoded again by the
// toolkit's own rules, which take a picture cut short in part.
int32_t DecodeOther(const QMimeData& data, const std::vector<std::string>& skip, QImage* image) {
    const QStringList formats = data.formats();
    int32_t answer = 2;
    for (const QString& format : formats) {
        if (!format.startsWith(QLatin1String("image/")) || Skipped(skip, format)) continue;
        const int32_t decoded = DecodeHeld(format, data.data(format), image);
        if (decoded == 0 || decoded == 12) return decoded;
        answer = std::max(answer, decoded);
    }
    if (answer == 2 && formats.contains(QLatin1String(kToolkitImageType)) &&
        !Skipped(skip, QLatin1String(kToolkitImageType))) {
        *image = qvariant_cast<QImage>(data.imageData());
        if (!image->isNull()) return 0;
    }
    return answer;
}

}  // namespace

int32_t QtClipboard::GetText(std::u16string* text) {
    text->clear();
    return IfMemoryShort(5, [&] {
        QClipboard* clipboard = SystemClipboard();
        if (!clipboard) return 0;
        const QString held = clipboard->text(QClipboard::Clipboard);
        text->assign(reinterpret_cast<const char16_t*>(held.utf16()), size_t(held.size()));
        return 0;
    });
}

int32_t QtClipboard::SetText(const std::u16string& text) {
    return IfMemoryShort(5, [&] {
        QClipboard* clipboard = SystemClipboard();
        if (!clipboard) return 5;
        clipboard->setText(QString::fromUtf16(text.data(), qsizetype(text.size())), QClipboard::Clipboard);
        return 0;
    });
}

int32_t QtClipboard::PutFlavours(const std::vector<ClipboardFlavour>& flavours) {
    return IfMemoryShort(5, [&] {
        QClipboard* clipboard = SystemClipboard();
        if (!clipboard) return 1;
        auto data = std::make_unique<QMimeData>();
        for (const ClipboardFlavour& flavour : flavours) {
            data->setData(TypeName(flavour.type), QByteArray(reinterpret_cast<const char*>(flavour.bytes.data()),
                                                             qsizetype(flavour.bytes.size())));
        }
        // The clipboard owns the data from here on. A window system that did not give the
        // clipboard to this program holds another program's item there.
        const QMimeData* put = data.get();
        clipboard->setMimeData(data.release(), QClipboard::Clipboard);
        return clipboard->mimeData(QClipboard::Clipboard) == put ? 0 : 1;
    });
}

int32_t QtClipboard::ListTypes(std::vector<std::string>* types) {
    types->clear();
    const int32_t answer = IfMemoryShort(5, [&] {
        const QMimeData* data = HeldData();
        if (!data) return 0;
        for (const QString& format : data->formats()) types->push_back(format.toStdString());
        return 0;
    });
    if (answer != 0) types->clear();
    return answer;
}

int32_t QtClipboard::ReadFlavour(const std::string& type, std::vector<uint8_t>* bytes) {
    bytes->clear();
    // The window system's bytes come through a buffer of the toolkit's that grows as
    // they arrive: a large flavour runs out of memory there first.
    const int32_t answer = IfMemoryShort(5, [&] {
        const QMimeData* data = HeldData();
        const QString name = TypeName(type);
        if (!data || !data->hasFormat(name)) return 2;
        const QByteArray held = data->data(name);
        bytes->assign(reinterpret_cast<const uint8_t*>(held.constData()),
                      reinterpret_cast<const uint8_t*>(held.constData()) + held.size());
        return 0;
    });
    if (answer != 0) bytes->clear();
    return answer;
}

namespace {

// ReadConvertedImage's answer; memory running out inside the toolkit is the caller's.
int32_t ReadConverted(const std::vector<std::string>& skip, ClipboardImage* image) {
    const QMimeData* data = HeldData();
    if (!data) return 2;
    QImage decoded;
    if (const int32_t answer = DecodeOther(*data, skip, &decoded)) return answer;
    if (CheckPictureSize(decoded.width(), decoded.height()) != CodecStatus::kOk) return 12;
    decoded = ConvertImageInBands(decoded, QImage::Format_ARGB32_Premultiplied);
    if (decoded.isNull()) return 5;
    const int32_t width = decoded.width();
    const int32_t height = decoded.height();
    image->pixels.resize(size_t(width) * size_t(height));
    image->width = width;
    image->height = height;
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(image->pixels.data() + size_t(y) * size_t(width), decoded.constScanLine(y),
                    size_t(width) * sizeof(uint32_t));
    }
    return 0;
}

}  // namespace

int32_t QtClipboard::ReadConvertedImage(const std::vector<std::string>& skip, ClipboardImage* image) {
    const int32_t answer = IfMemoryShort(5, [&] { return ReadConverted(skip, image); });
    if (answer == 5) *image = ClipboardImage();
    return answer;
}

}  // namespace host
