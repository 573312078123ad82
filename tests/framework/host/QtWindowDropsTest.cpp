/*
 * This checks which file drops reach a host window's listener. The test finds the QWindow behind
 * the host window by its title, sends it drag and drop events directly, and compares the path
 * lists the listener collected. Nothing is reported until drops are enabled. After that each drop
 * gives one call, which holds only the local files.
 */
#include "framework/host/window.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/host/events.h"

namespace {

class DropListener final : public host::WindowListener {
public:
    void OnCloseRequest() override {}
    void OnResized(int32_t, int32_t) override {}
    void OnExposed() override {}
    // Each call adds its own list, so the tests can tell one drop reported twice from one drop
    // with more paths.
    void OnDrop(const std::vector<std::string>& paths) override { drops.push_back(paths); }
    std::vector<std::vector<std::string>> drops;
};

// The toolkit's window behind a host window of this title on the off-screen display.
QWindow* ToolkitWindowTitled(const QString& title) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title() == title) return window;
    }
    return nullptr;
}

// Drags the URLs over the window and drops them there, as the window system would;
// whether the window took the drag.
bool DragAndDrop(QWindow& window, const QList<QUrl>& urls) {
    // Both events only point to this data, which is fine on the stack because sendEvent delivers
    // before it returns.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &enter);
    // The drop is sent even if the drag was refused, so the listener is also tested against a drop
    // nobody agreed to.
    QDropEvent drop(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &drop);
    return enter.isAccepted();
}

TEST(QtWindowDrops, LocalFilesArriveAsPathsOncePerDrop) {
    // The 0 keeps a platform already set in the environment. Qt reads the variable when its
    // application object is created, so it has to be set before the start.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_TRUE(host::GetEventLoop().Start());
    std::unique_ptr<host::Window> window = host::GetWindowSystem().MakeWindow(40, 30);
    ASSERT_TRUE(window);
    DropListener listener;
    window->SetListener(&listener);
    ASSERT_TRUE(window->SetTitle(u"drop target"));
    QWindow* toolkit = ToolkitWindowTitled(QStringLiteral("drop target"));
    ASSERT_NE(toolkit, nullptr);

    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.kvr")),
                            QUrl(QStringLiteral("https://example.org/picture.png")),
                            QUrl::fromLocalFile(QString::fromUtf8("/tmp/\xC3\xA9t\xC3\xA9.png"))};
    EXPECT_FALSE(DragAndDrop(*toolkit, files)) << "no drops before they are enabled";
    EXPECT_TRUE(listener.drops.empty());

    window->AcceptDrops(true);
    struct Row {
        const char* name;
        QList<QUrl> urls;
        std::vector<std::string> paths;
    };
    // A drop without any local file still arrives, as one call with an empty list.
    const Row rows[] = {
        {"files and a web link", files, {"/tmp/a b.kvr", "/tmp/\xC3\xA9t\xC3\xA9.png"}},
        {"only web links", {QUrl(QStringLiteral("https://example.org/"))}, {}},
        {"an empty list", {}, {}},
    };
    for (const Row& row : rows) {
        listener.drops.clear();
        EXPECT_TRUE(DragAndDrop(*toolkit, row.urls)) << row.name;
        ASSERT_EQ(listener.drops.size(), 1u) << row.name;
        EXPECT_EQ(listener.drops[0], row.paths) << row.name;
    }
    // The listener is declared after the window and dies first, so the window must let go of it
    // here.
    window->SetListener(nullptr);
}

}  // namespace
