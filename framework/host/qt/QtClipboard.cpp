#include "framework/host/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <new>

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

QImage DecodeOther(const QMimeData& data, const std::vector<std::string>& skip) {
    const QStringList formats = data.formats();
    for (const QString& format : formats) {
        if (!format.startsWith(QLatin1String("image/")) || Skipped(skip, format)) continue;
        QImage image;
        if (image.loadFromData(data.data(format))) return image;
    }
    if (formats.contains(QLatin1String(kToolkitImageType)) && !Skipped(skip, QLatin1String(kToolkitImageType)))
        return qvariant_cast<QImage>(data.imageData());
    return QImage();
}

}  // namespace

int32_t QtClipboard::GetText(std::u16string* text) {
    text->clear();
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return 0;
    try {
        const QString held = clipboard->text(QClipboard::Clipboard);
        text->assign(reinterpret_cast<const char16_t*>(held.utf16()), size_t(held.size()));
    } catch (const std::bad_alloc&) {
        text->clear();
        return 5;
    }
    return 0;
}

int32_t QtClipboard::SetText(const std::u16string& text) {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return 5;
    clipboard->setText(QString::fromUtf16(text.data(), qsizetype(text.size())), QClipboard::Clipboard);
    return 0;
}

int32_t QtClipboard::PutFlavours(const std::vector<ClipboardFlavour>& flavours) {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard) return 5;
    auto* data = new (std::nothrow) QMimeData;
    if (!data) return 5;
    for (const ClipboardFlavour& flavour : flavours) {
        data->setData(TypeName(flavour.type),
                      QByteArray(reinterpret_cast<const char*>(flavour.bytes.data()), qsizetype(flavour.bytes.size())));
    }
    // The clipboard owns the data from here on.
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return 0;
}

int32_t QtClipboard::ListTypes(std::vector<std::string>* types) {
    types->clear();
    const QMimeData* data = HeldData();
    if (!data) return 0;
    try {
        for (const QString& format : data->formats()) types->push_back(format.toStdString());
    } catch (const std::bad_alloc&) {
        types->clear();
        return 5;
    }
    return 0;
}

int32_t QtClipboard::ReadFlavour(const std::string& type, std::vector<uint8_t>* bytes) {
    bytes->clear();
    const QMimeData* data = HeldData();
    const QString name = TypeName(type);
    if (!data || !data->hasFormat(name)) return 2;
    const QByteArray held = data->data(name);
    try {
        bytes->assign(reinterpret_cast<const uint8_t*>(held.constData()),
                      reinterpret_cast<const uint8_t*>(held.constData()) + held.size());
    } catch (const std::bad_alloc&) {
        bytes->clear();
        return 5;
    }
    return 0;
}

int32_t QtClipboard::ReadConvertedImage(const std::vector<std::string>& skip, ClipboardImage* image) {
    const QMimeData* data = HeldData();
    if (!data) return 2;
    QImage decoded = DecodeOther(*data, skip);
    if (decoded.isNull() || CheckPictureSize(decoded.width(), decoded.height()) != CodecStatus::kOk) return 2;
    decoded = ConvertImageInBands(decoded, QImage::Format_ARGB32_Premultiplied);
    if (decoded.isNull()) return 5;
    const int32_t width = decoded.width();
    const int32_t height = decoded.height();
    try {
        image->pixels.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        image->pixels.clear();
        return 5;
    }
    image->width = width;
    image->height = height;
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(image->pixels.data() + size_t(y) * size_t(width), decoded.constScanLine(y),
                    size_t(width) * sizeof(uint32_t));
    }
    return 0;
}

}  // namespace host
