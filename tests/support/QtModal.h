#pragma once
// The toolkit's dialogs in tests: the widget application on the headless platform, and
// acting on the next modal dialog from inside its loop, as the user would. For the
// tests that link the toolkit themselves.

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <utility>

namespace qtmodal {

inline void NeedWidgetApplication() {
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "zorvik_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Runs `act` on the next modal dialog of the class once it shows.
template <class Dialog>
void WhenShown(std::function<void(Dialog&)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start(5);
}

}  // namespace qtmodal
