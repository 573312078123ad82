#include "framework/host/qt/QtAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QWindow>

#include "framework/host/MemoryShort.h"
#include "framework/host/qt/QtWindowSystem.h"

namespace host {

void StayAboveCurrentWindow(QWidget& dialog) {
    QWindow* parent = DialogParentWindow();
    if (!parent) return;
    dialog.winId();  // makes the dialog's own window, which the parent is set on
    if (QWindow* own = dialog.windowHandle()) own->setTransientParent(parent);
}

void QtAlert::ShowAlert(AlertKind kind, const std::string& title, const std::string& text) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // An alert memory cannot show is not shown: an alert never throws.
    (void)RunUnlessMemoryShort([&] { ShowBox(kind, title, text); });
}

void QtAlert::ShowBox(AlertKind kind, const std::string& title, const std::string& text) {
    QMessageBox box;
    box.setIcon(kind == AlertKind::kPlain ? QMessageBox::NoIcon : QMessageBox::Warning);
    box.setWindowTitle(QString::fromUtf8(title.data(), qsizetype(title.size())));
    box.setText(QString::fromUtf8(title.data(), qsizetype(title.size())));
    box.setInformativeText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    StayAboveCurrentWindow(box);
    box.exec();
}

}  // namespace host
