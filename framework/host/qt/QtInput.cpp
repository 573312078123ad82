/*
 * Reads the pointer and modifier keys from the toolkit and swaps the visible arrow for an override
 * cursor. Hiding and picture changes share two pieces of state: whether the override is in place,
 * and the picture it should show. A picture set while the arrow is visible is only stored, and the
 * next hide puts it up.
 */
#include "framework/host/qt/QtInput.h"

#include <algorithm>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include "framework/host/MemoryShort.h"

namespace host {

void QtInput::GetPointer(int32_t& x, int32_t& y) {
    const QPoint p = qGuiApp ? QCursor::pos() : QPoint(0, 0);
    x = p.x();
    y = p.y();
}

bool QtInput::WarpPointer(int32_t x, int32_t y) {
    if (!qGuiApp) return false;
    return RunUnlessMemoryShort([&] { QCursor::setPos(x, y); });
}

uint32_t QtInput::GetModifiers() {
    if (!qGuiApp) return 0;
    // Asks the window system for the keys held now, not the state as of the last event handled.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    uint32_t bits = 0;
    if (held & Qt::ShiftModifier) bits |= kModShift;
    if (held & Qt::ControlModifier) bits |= kModCtrl;
    if (held & Qt::AltModifier) bits |= kModAlt;
    if (held & Qt::MetaModifier) bits |= kModSuper;
    return bits;
}

// Memory that runs out inside the toolkit leaves the cursor as it was.
void QtInput::SetCursorVisible(bool visible) {
    // With hidden_ false, a call with visible true stops here, so no restore runs without its
    // matching set.
    if (!qGuiApp || hidden_ == !visible) return;
    // One override at most, so the toolkit's stack of cursors never nests.
    const bool changed = RunUnlessMemoryShort([visible, this] {
        if (visible)
            QGuiApplication::restoreOverrideCursor();
        else
            QGuiApplication::setOverrideCursor(HiddenCursor());
    });
    // Recorded only on success, so a failed call can be repeated.
    if (changed) hidden_ = !visible;
}

void QtInput::SetCursorPicture(const CursorPicture* picture) {
    if (!qGuiApp) return;
    // Without memory for the new picture, the last one stays.
    (void)RunUnlessMemoryShort([&] { TakeCursorPicture(picture); });
}

void QtInput::TakeCursorPicture(const CursorPicture* picture) {
    // Widening before multiplying avoids 32-bit overflow; a 32 x 32 picture needs at least 1024
    // pixels.
    const bool usable = picture && picture->width > 0 && picture->height > 0 &&
                        picture->pixels.size() >= size_t(picture->width) * size_t(picture->height);
    if (usable) {
        QImage image(picture->width, picture->height, QImage::Format_ARGB32);
        for (int32_t y = 0; y < picture->height; ++y)
            std::copy_n(picture->pixels.data() + size_t(y) * size_t(picture->width), picture->width,
                        reinterpret_cast<uint32_t*>(image.scanLine(y)));
        picture_.emplace(QPixmap::fromImage(image), picture->hotX, picture->hotY);
    } else {
        picture_.reset();
    }
    // Replaces the override in place, so a single restore still uncovers the arrow.
    if (hidden_) QGuiApplication::changeOverrideCursor(HiddenCursor());
}

QCursor QtInput::HiddenCursor() const { return picture_ ? *picture_ : QCursor(Qt::BlankCursor); }

}  // namespace host
