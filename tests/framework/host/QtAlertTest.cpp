/*
 * These tests drive a real toolkit message box on the off-screen display and check what it
 * displayed. Since Show blocks until the box is dismissed, a timer is armed first; it fires inside
 * the modal loop, copies the box's state into a SeenAlert and accepts the box. The test then goes
 * on and compares the copy. The event loop has to be started before any window or box is made.
 */
#include "framework/host/qt/QtAlert.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "framework/host/events.h"
#include "framework/host/window.h"

namespace {

struct SeenAlert {
    std::string title;
    std::string text;
    QWindow* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
};

// Reads and dismisses the next message box from inside its modal loop.
void DismissNextAlert(SeenAlert& seen) {
    // Fires every 10 ms until a message box is the active modal widget, then deletes itself; the
    // referenced SeenAlert must live until then.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // The alert's title is the box's main text, not its window title.
        seen.title = box->text().toStdString();
        seen.text = box->informativeText().toStdString();
        seen.parent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
        seen.icon = box->icon();
        seen.seen = true;
        box->accept();
        timer->deleteLater();
    });
    timer->start(10);
}

TEST(QtAlert, ShowsTitleAndTextAboveTheCurrentWindowUntilDismissed) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_TRUE(host::GetEventLoop().Start());
    std::unique_ptr<host::Window> window = host::GetWindowSystem().MakeWindow(100, 80);
    ASSERT_TRUE(window);
    window->Show(true);
    window->SetTitle(u"over this");

    SeenAlert seen;
    DismissNextAlert(seen);
    host::QtAlert().Show(host::AlertKind::kWarning, "Error.", "A requested resource was not found.\nsystem.zrf");
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, "Error.");
    EXPECT_EQ(seen.text, "A requested resource was not found.\nsystem.zrf");
    ASSERT_NE(seen.parent, nullptr);
    EXPECT_EQ(seen.parent->title(), QStringLiteral("over this"));
}

// A notice is plain: no sign over it; a failure or a warning carries the warning sign.
TEST(QtAlert, CarriesTheSignOfItsKind) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_TRUE(host::GetEventLoop().Start());
    const struct {
        host::AlertKind kind;
        QMessageBox::Icon icon;
    } rows[] = {{host::AlertKind::kPlain, QMessageBox::NoIcon}, {host::AlertKind::kWarning, QMessageBox::Warning}};
    for (const auto& row : rows) {
        SeenAlert seen;
        // Starts from an icon that neither row expects, so NoIcon can only come from the box.
        seen.icon = QMessageBox::Critical;
        DismissNextAlert(seen);
        host::QtAlert().Show(row.kind, "Message", "The language takes effect at the next start.");
        ASSERT_TRUE(seen.seen) << int(row.kind);
        EXPECT_EQ(seen.icon, row.icon) << int(row.kind);
    }
}

}  // namespace
