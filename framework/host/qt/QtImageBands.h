#pragma once
// Large pictures handed to the toolkit a band at a time. The toolkit splits a large
// picture's conversion or blend over its own thread pool and waits for the pool; when
// the system cannot give the pool a thread (memory short) that wait never ends. Bands
// are kept small enough that the toolkit does each one on the calling thread.

#include <cstdint>

#include <QImage>
#include <QPainter>

namespace host {

// Draws the image over what the painter holds, its top-left corner at (x, y) in the
// painter's coordinates, as QPainter::drawImage would at that point.
void DrawImageInBands(QPainter& painter, int32_t x, int32_t y, const QImage& image);

// The image in that format, as QImage::convertToFormat gives it; a null image when
// memory is short or the image is null.
QImage ConvertImageInBands(const QImage& image, QImage::Format format);

}  // namespace host
