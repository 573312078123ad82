#include "framework/host/qt/QtInput.h"

#include <QCursor>
#include <QGuiApplication>

namespace host {

void QtInput::GetPointer(int32_t& x, int32_t& y) {
    const QPoint p = qGuiApp ? QCursor::pos() : QPoint(0, 0);
    x = p.x();
    y = p.y();
}

bool QtInput::WarpPointer(int32_t x, int32_t y) {
    if (!qGuiApp) return false;
    QCursor::setPos(x, y);
    return true;
}

uint32_t QtInput::GetModifiers() {
    if (!qGuiApp) return 0;
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    uint32_t bits = 0;
    if (held & Qt::ShiftModifier) bits |= kModShift;
    if (held & Qt::ControlModifier) bits |= kModCtrl;
    if (held & Qt::AltModifier) bits |= kModAlt;
    if (held & Qt::MetaModifier) bits |= kModSuper;
    return bits;
}

void QtInput::SetCursorVisible(bool visible) {
    if (!qGuiApp || hidden_ == !visible) return;
    // One override at most, so the toolkit's stack of cursors never nests.
    if (visible)
        QGuiApplication::restoreOverrideCursor();
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    hidden_ = !visible;
}

}  // namespace host
