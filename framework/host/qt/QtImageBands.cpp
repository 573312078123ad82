#include "framework/host/qt/QtImageBands.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// The toolkit's blend splits a fill of 96 rows or more; a band of 32 stays one piece
// even where a clip cuts each row in two.
constexpr int kDrawRows = 32;
// Its conversion splits a picture of 2 x 65,536 pixels or more.
constexpr int64_t kConvertPixels = 65536;

}  // namespace

void DrawImageInBands(QPainter& painter, int32_t x, int32_t y, const QImage& image) {
    const int height = image.height();
    for (int top = 0; top < height; top += kDrawRows) {
        const int rows = std::min(kDrawRows, height - top);
        // A view of the rows, not a copy.
        const QImage band(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
        painter.drawImage(QPoint(x, y + top), band);
    }
}

QImage ConvertImageInBands(const QImage& image, QImage::Format format) {
    if (image.isNull()) return QImage();
    if (image.format() == format) return image;
    const int width = image.width();
    const int height = image.height();
    QImage converted(width, height, format);
    if (converted.isNull()) return QImage();
    const int rows = int(std::max<int64_t>(1, kConvertPixels / width));
    for (int top = 0; top < height; top += rows) {
        const int count = std::min(rows, height - top);
        QImage band(image.constScanLine(top), width, count, image.bytesPerLine(), image.format());
        if (image.colorCount() > 0) band.setColorTable(image.colorTable());
        const QImage done = band.convertToFormat(format);
        if (done.isNull()) return QImage();
        const size_t bytes = size_t(std::min(done.bytesPerLine(), converted.bytesPerLine()));
        for (int row = 0; row < count; ++row)
            std::memcpy(converted.scanLine(top + row), done.constScanLine(row), bytes);
    }
    converted.setDotsPerMeterX(image.dotsPerMeterX());
    converted.setDotsPerMeterY(image.dotsPerMeterY());
    converted.setDevicePixelRatio(image.devicePixelRatio());
    return converted;
}

}  // namespace host
